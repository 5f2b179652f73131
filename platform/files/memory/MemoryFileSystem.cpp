/*
 * Keeps a tree of nodes for each drive letter in memory and answers searches, deletions and label
 * queries from it. Paths are parsed into a letter and components, which Lookup walks; the calls
 * that build the tree let it create what is missing, while searches, moves and deletions only
 * look. FindFirst copies a directory's children into the record's state, and FindNext hands them
 * out one at a time. One shared counter numbers the nodes, and that number is what ties a found
 * record to the file Delete is later asked for.
 */
#include "MemoryFileSystem.h"

#include "DrivePath.h"

#include <algorithm>
#include <string>

// A file or a directory, told apart only by _A_SUBDIR in attrib. The default makes a node that
// Lookup creates on the way to a deeper path a directory. Children are held by pointer, so a Node*
// stays good while its parent's vector grows or shrinks.
struct CMemoryFileSystem::Node {
    std::string name;
    BYTE attrib = _A_SUBDIR;
    std::uint64_t size = 0;
    WORD wTime = 0;
    WORD wDate = 0;
    bool bUnreadable = false;
    int nWaits = 0;        // a slow directory: waits before its first entry
    bool bEndless = false; // a listing that never ends
    std::uint64_t ino = 0;
    std::vector<std::unique_ptr<Node>> children;

    // Names match byte for byte, so "A" and "a" are two entries here.
    Node* Child(const std::string& n)
    {
        const auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c->name == n; });
        return it == children.end() ? nullptr : it->get();
    }
};

namespace {

struct CMemoryEntry {
    CString name;
    BYTE attrib;
    std::uint64_t size;
    WORD wTime;
    WORD wDate;
    std::uint64_t ino;
};

// Holds copies of the entries rather than pointers to nodes, so files may be deleted or moved
// between two FindNext calls without upsetting the search; it still returns entries that have gone
// meanwhile.
class CMemoryFindState : public CFindState {
public:
    std::vector<CMemoryEntry> entries;
    std::size_t next = 0;
    bool bEndless = false;
    std::uint64_t nGenerated = 0;
};

// An endless listing hands its entries over in batches of this many, as the host's does.
constexpr std::uint64_t kEndlessBatch = 1024;

// A directory path, the root (x:\) included.
std::optional<CDrivePath> ParseDirectory(const CString& path)
{
    return ParseDrivePattern(path + (path.View().ends_with('\\') ? "*.*" : "\\*.*"));
}

// Setting bit 0x20 folds upper case to lower: 'C' (0x43) becomes 'c' (0x63) and gives 2.
// Characters next to the letters stay outside the range: '[' (0x5B) becomes 0x7B, past 'z', and
// gives -1.
int LetterIndex(char ch)
{
    const char lower = static_cast<char>(ch | 0x20);
    return lower >= 'a' && lower <= 'z' ? lower - 'a' : -1;
}

} // namespace

// Defined here, where Node is complete: destroying a unique_ptr to it needs the full type.
CMemoryFileSystem::CMemoryFileSystem() = default;
CMemoryFileSystem::~CMemoryFileSystem() = default;

// With bCreate, null comes back only for a bad letter; without it, also for a missing drive or
// component, and the tree is left unchanged. No components means the drive's root.
CMemoryFileSystem::Node* CMemoryFileSystem::Lookup(const std::vector<std::string>& components, char chLetter, bool bCreate)
{
    const int nDrive = LetterIndex(chLetter);
    if (nDrive < 0)
        return nullptr;
    if (!m_drives[nDrive]) {
        if (!bCreate)
            return nullptr;
        m_drives[nDrive] = std::make_unique<Node>();
        m_drives[nDrive]->ino = ++m_nLastIno;
    }
    Node* node = m_drives[nDrive].get();
    for (const std::string& c : components) {
        Node* child = node->Child(c);
        if (!child) {
            if (!bCreate)
                return nullptr;
            node->children.push_back(std::make_unique<Node>());
            child = node->children.back().get();
            child->name = c;
            child->ino = ++m_nLastIno;
        }
        node = child;
    }
    return node;
}

void CMemoryFileSystem::AddDirectory(const CString& path, BYTE attrib)
{
    if (const auto p = ParseDirectory(path))
        Lookup(p->components, p->chLetter, true)->attrib = attrib;
}

void CMemoryFileSystem::AddFile(const CString& path, std::uint64_t size, WORD wTime, WORD wDate, BYTE attrib)
{
    if (const auto p = ParseDrivePath(path)) {
        Node* node = Lookup(p->components, p->chLetter, true);
        node->attrib = attrib;
        node->size = size;
        node->wTime = wTime;
        node->wDate = wDate;
        // A fresh number even when the path already existed, so adding a file again counts as
        // replacing it: Delete with an expectation from before then answers Changed, even at the
        // same size.
        node->ino = ++m_nLastIno;
    }
}

void CMemoryFileSystem::SetSlow(const CString& path, int nWaits)
{
    if (const auto p = ParseDirectory(path))
        Lookup(p->components, p->chLetter, true)->nWaits = nWaits;
}

void CMemoryFileSystem::SetEndless(const CString& path)
{
    if (const auto p = ParseDirectory(path))
        Lookup(p->components, p->chLetter, true)->bEndless = true;
}

void CMemoryFileSystem::SetUnreadable(const CString& path)
{
    if (const auto p = ParseDirectory(path))
        Lookup(p->components, p->chLetter, true)->bUnreadable = true;
}

// Takes the node out of its parent with its whole subtree and passes ownership to the caller;
// dropping the result destroys it all.
std::unique_ptr<CMemoryFileSystem::Node> CMemoryFileSystem::Detach(const CString& path)
{
    const auto p = ParseDrivePath(path);
    if (!p)
        return nullptr;
    std::vector<std::string> parent(p->components.begin(), p->components.end() - 1);
    Node* dir = Lookup(parent, p->chLetter, false);
    if (!dir)
        return nullptr;
    const auto it = std::find_if(dir->children.begin(), dir->children.end(),
                                 [&](const auto& c) { return c->name == p->components.back(); });
    if (it == dir->children.end())
        return nullptr;
    std::unique_ptr<Node> node = std::move(*it);
    dir->children.erase(it);
    return node;
}

bool CMemoryFileSystem::Remove(const CString& path) { return Detach(path) != nullptr; }

bool CMemoryFileSystem::Move(const CString& from, const CString& to)
{
    const auto target = ParseDrivePath(to);
    if (!target)
        return false;
    std::vector<std::string> parent(target->components.begin(), target->components.end() - 1);
    Node* dir = Lookup(parent, target->chLetter, false);
    // The target is checked before the source is detached, so a missing parent or a taken name
    // leaves the tree as it was. The moved node keeps its number and thus its identity.
    if (!dir || dir->Child(target->components.back()))
        return false;
    std::unique_ptr<Node> node = Detach(from);
    if (!node)
        return false;
    node->name = target->components.back();
    dir->children.push_back(std::move(node));
    return true;
}

int CMemoryFileSystem::FindFirst(const CString& pattern, UINT attrib, CFindRecord& record)
{
    record.state.reset();
    patterns.push_back(pattern);
    // Runs before the lookup, so a change the hook makes to the tree shows in this very search.
    if (onFindFirst)
        onFindFirst(pattern);
    const auto p = ParseDrivePattern(pattern);
    Node* dir = p ? Lookup(p->components, p->chLetter, false) : nullptr;
    if (!dir || !(dir->attrib & _A_SUBDIR) || dir->bUnreadable)
        return -1;
    record.directory = CFileIdentity{0, dir->ino};
    for (int i = 0; i < dir->nWaits; ++i)
        if (!Pump())
            return FIND_INTERRUPTED;
    auto state = std::make_unique<CMemoryFindState>();
    state->bEndless = dir->bEndless;
    // A drive's root has no "." and ".." entries, as on DOS drives.
    if (!p->components.empty()) {
        state->entries.push_back({CString("."), _A_SUBDIR, 0, 0, 0, 0});
        state->entries.push_back({CString(".."), _A_SUBDIR, 0, 0, 0, 0});
    }
    for (const auto& c : dir->children) {
        // Hidden, system and volume entries are left out whatever attrib asks for; directories
        // come only when it includes _A_SUBDIR, and read-only files always do.
        if ((c->attrib & (_A_HIDDEN | _A_SYSTEM | _A_VOLID)) || ((c->attrib & _A_SUBDIR) && !(attrib & _A_SUBDIR)))
            continue;
        state->entries.push_back({CString(c->name), c->attrib, c->size, c->wTime, c->wDate, c->ino});
    }
    record.state = std::move(state);
    return FindNext(record);
}

int CMemoryFileSystem::FindNext(CFindRecord& record)
{
    auto* state = dynamic_cast<CMemoryFindState*>(record.state.get());
    if (state && state->bEndless && state->next >= state->entries.size()) {
        // The real entries come first, then made-up ones. The pump runs before number 1024, 2048
        // and so on, so giving up at the first check means "endless1023" was the last name
        // returned.
        if (++state->nGenerated % kEndlessBatch == 0 && !Pump()) {
            record.state.reset();
            return FIND_INTERRUPTED;
        }
        record.name = CString("endless" + std::to_string(state->nGenerated));
        record.attrib = _A_ARCH;
        record.size = 0;
        // Complementing counts down from the top of the 64-bit range (1 gives 0xFFFFFFFFFFFFFFFE),
        // far from the numbers nodes get by counting up.
        record.id = CFileIdentity{0, ~state->nGenerated};
        record.nameHash = NameHash(record.name.View());
        return 0;
    }
    if (!state || state->next >= state->entries.size()) {
        record.state.reset();
        return -1;
    }
    const CMemoryEntry& e = state->entries[state->next++];
    record.name = e.name;
    record.attrib = e.attrib;
    record.size = e.size;
    record.wr_time = e.wTime;
    record.wr_date = e.wDate;
    // The times in the identity stay zero, which is why Delete compares only the number and the
    // size.
    record.id = CFileIdentity{0, e.ino, 0};
    // Hashed as the host's reading threads hash a file's name, so that the catalogue's use of it
    // is tried on every walk.
    record.nameHash = (e.attrib & _A_SUBDIR) ? 0 : NameHash(e.name.View());
    return 0;
}

CDeleteOutcome CMemoryFileSystem::Delete(const CString& path, const CFileExpectation* pExpected)
{
    const auto p = ParseDrivePath(path);
    Node* node = p ? Lookup(p->components, p->chLetter, false) : nullptr;
    if (!node || (node->attrib & (_A_SUBDIR | _A_RDONLY)))
        return {CDeleteResult::Refused};
    // Every file here has one name: one named twice by the list is never deleted.
    if (pExpected && (pExpected->id.ino != node->ino || pExpected->size != node->size || pExpected->bNamedTwice))
        return {CDeleteResult::Changed};
    // One surviving copy is enough: another node that exists and is no directory. Its size is not
    // compared. An empty list of others gives LastCopy, since nothing in it can qualify.
    if (pExpected && std::none_of(pExpected->others.begin(), pExpected->others.end(), [&](const CString& other) {
            const auto o = ParseDrivePath(other);
            const Node* copy = o ? Lookup(o->components, o->chLetter, false) : nullptr;
            return copy && copy != node && !(copy->attrib & _A_SUBDIR);
        }))
        return {CDeleteResult::LastCopy};
    return {Remove(path) ? CDeleteResult::Deleted : CDeleteResult::Refused};
}

std::vector<char> CMemoryFileSystem::GetDrives()
{
    std::vector<char> letters;
    for (int i = 0; i < 26; ++i)
        if (m_drives[i])
            letters.push_back(static_cast<char>('a' + i));
    return letters;
}

void CMemoryFileSystem::SetVolumeLabel(char chLetter, const CString& label)
{
    // A label may be set before its drive exists; GetVolumeLabel returns it only once the drive
    // has a root node that is not marked unreadable.
    if (const int n = LetterIndex(chLetter); n >= 0)
        m_labels[n] = label;
}

CString CMemoryFileSystem::GetVolumeLabel(char chLetter)
{
    const int n = LetterIndex(chLetter);
    if (n < 0 || !m_drives[n] || m_drives[n]->bUnreadable)
        return {};
    return m_labels[n];
}
