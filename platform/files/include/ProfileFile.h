#pragma once
// The profile file: sections of key=value lines, names kept byte for byte. It is kept as the
// lines it was read as: comments, blank lines, other sections and keys before the first section
// stay as they were, and only the keys set change.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The most a profile is read of: larger, it is no profile of ours.
constexpr std::size_t kMaxProfileBytes = 1024 * 1024;

class CProfileFile {
public:
    // Reads the file; a missing or unreadable file, or no path, reads as empty. One that is not a
    // regular file (a FIFO, a device) or is larger than kMaxProfileBytes reads as empty and is
    // left alone: it is never opened so that it waits, read past that size, or written.
    explicit CProfileFile(std::string path);

    std::optional<std::string> Get(const std::string& section, const std::string& key) const;
    // Changes the key's line where it stands, adds it at the end of its section, or adds the
    // section at the end of the file.
    void Set(const std::string& section, const std::string& key, const std::string& value);
    // Writes the file: through a symbolic link to its target, into a new file beside the target
    // that is renamed over it. FALSE when it cannot; the file is then as it was.
    bool Save() const;

    const std::string& GetPath() const { return m_path; }
    // Why the file is left alone; nothing when it is not.
    const std::optional<std::string>& LeftAlone() const { return m_leftAlone; }

private:
    // The line of key in section; with pEnd, also where a new key of the section goes (past the
    // end of the file when there is no such section).
    std::optional<std::size_t> Find(const std::string& section, const std::string& key, std::size_t* pEnd) const;

    std::string m_path;
    std::vector<std::string> m_lines;
    std::optional<std::string> m_leftAlone;
};

// Where the program's profile lives: $XDG_CONFIG_HOME (else the home directory's .config) /
// NAME.INI, the name being the executable's in upper case. Empty when there is no home directory.
std::string AfxProfilePath();
