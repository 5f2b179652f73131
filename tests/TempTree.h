#pragma once
// A temporary directory tree on disk, removed with everything in it at the end.

#include <filesystem>
#include <string>

class CTempTree {
public:
    CTempTree();
    CTempTree(const CTempTree&) = delete;
    CTempTree& operator=(const CTempTree&) = delete;
    ~CTempTree();

    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path Path(const std::string& relative) const { return m_root / relative; }
    // Makes a file (and its directories) with the given contents.
    void File(const std::string& relative, const std::string& contents = "") const;
    void Dir(const std::string& relative) const;

private:
    std::filesystem::path m_root;
};

// The whole contents of a file, as CTempTree::File writes them; empty when it cannot be read.
std::string Contents(const std::filesystem::path& path);
