#include "TempTree.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>

CTempTree::CTempTree()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "twinlist-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
}

CTempTree::~CTempTree()
{
    std::error_code ec;
    // Read-only directories would keep their files: make everything writable first.
    for (auto it = std::filesystem::recursive_directory_iterator(m_root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(m_root, ec);
}

void CTempTree::File(const std::string& relative, const std::string& contents) const
{
    const auto path = Path(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void CTempTree::Dir(const std::string& relative) const { std::filesystem::create_directories(Path(relative)); }

namespace {

// Each test process keeps what the program keeps between runs (its journal of deletions) in a
// directory of its own, never the user's: what one test leaves there concerns no other.
struct CStateOfThisProcess {
    CStateOfThisProcess() { setenv("XDG_STATE_HOME", tree.Root().c_str(), 1); }
    CTempTree tree;
};
const CStateOfThisProcess s_state;

} // namespace
