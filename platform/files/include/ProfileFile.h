#pragma once
// The profile file: sections of key=value lines, names kept byte for byte.

#include <optional>
#include <string>
#include <utility>
#include <vector>

class CProfileFile {
public:
    // Reads the file; a missing or unreadable file reads as empty.
    explicit CProfileFile(std::string path);

    std::optional<std::string> Get(const std::string& section, const std::string& key) const;
    void Set(const std::string& section, const std::string& key, const std::string& value);
    // Writes the file back, other sections and keys as they were; FALSE when it cannot.
    bool Save() const;

private:
    struct CSection {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys;
    };
    std::string m_path;
    std::vector<CSection> m_sections;
};

// Where the program's profile lives: $XDG_CONFIG_HOME (else ~/.config) / NAME.INI, the name
// being the executable's in upper case.
std::string AfxProfilePath();
