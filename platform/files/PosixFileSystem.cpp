#include "PosixFileSystem.h"

#include "DrivePath.h"
#include "Identity.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace {

// Closes a descriptor when it goes out of scope.
class CFd {
public:
    explicit CFd(int fd) : m_fd(fd) {}
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    ~CFd()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int Get() const { return m_fd; }
    void Reset(int fd)
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

constexpr int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The enumeration of one directory: the reading threads' record of it, and the batch of entries
// taken from it last.
class CPosixFindState : public CFindState {
public:
    std::shared_ptr<CDirectoryReader::CItem> pItem;
    std::vector<CEntry> batch;
    std::size_t nNext = 0; // the next entry of the batch
    std::size_t nHanded = 0; // entries handed out since the wait hook last ran
};

// Inside a large directory the wait hook runs after this many entries even when none had to be
// waited for, so the caller keeps answering.
constexpr std::size_t kEntriesPerBatch = 1024;

} // namespace

CPosixFileSystem::CPosixFileSystem(const CDriveMap* pDriveMap) : m_pDriveMap(pDriveMap) {}

CPosixFileSystem::~CPosixFileSystem() = default;

int CPosixFileSystem::FindFirst(const CString& pattern, UINT attrib, CFindRecord& record)
{
    record.state.reset();
    const auto parsed = ParseDrivePattern(pattern);
    const CString* root = parsed ? DriveMap().Root(parsed->chLetter) : nullptr;
    if (!root)
        return -1;
    if (!m_pReader) {
        try {
            m_pReader = std::make_unique<CDirectoryReader>();
        } catch (const std::system_error&) {
            throw std::bad_alloc(); // no thread to be had: the system is out of resources
        }
    }
    auto state = std::make_unique<CPosixFindState>();
    state->pItem = m_pReader->Begin(CDirectory{std::string(root->View()), parsed->components}, attrib);
    record.state = std::move(state);
    return FindNext(record);
}

int CPosixFileSystem::FindNext(CFindRecord& record)
{
    auto* state = dynamic_cast<CPosixFindState*>(record.state.get());
    if (!state || !m_pReader) {
        record.state.reset();
        return -1;
    }
    if (state->nHanded >= kEntriesPerBatch) {
        state->nHanded = 0;
        if (!KeepWaiting()) {
            record.state.reset();
            return FIND_INTERRUPTED;
        }
    }
    if (state->nNext == state->batch.size()) {
        state->nNext = 0;
        switch (m_pReader->Take(state->pItem, state->batch, record.directory, [this] { return KeepWaiting(); })) {
        case CDirectoryReader::CNext::Entry:
            break;
        case CDirectoryReader::CNext::End:
            record.state.reset();
            return -1;
        case CDirectoryReader::CNext::Interrupted:
            record.state.reset();
            return FIND_INTERRUPTED;
        }
    }
    CEntry& e = state->batch[state->nNext++];
    ++state->nHanded;
    record.name = std::move(e.name);
    record.attrib = e.attrib;
    record.wr_time = e.wTime;
    record.wr_date = e.wDate;
    record.size = e.size;
    record.id = e.id;
    return 0;
}

void CPosixFileSystem::ReleaseDirectories() { m_pReader.reset(); }

namespace {

// The mount a directory is on; 0 when the system cannot tell.
std::uint64_t MountId(int fd)
{
    struct statx stx;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &stx) != 0 || !(stx.stx_mask & STATX_MNT_ID))
        return 0;
    return stx.stx_mnt_id;
}

// Whether a file checked by name is the file that was found, as it was found.
bool IsExpected(const struct statx& stx, const CFileExpectation& expected)
{
    return IdentityOf(stx) == expected.id && stx.stx_size == expected.size && (!expected.bNamedTwice || stx.stx_nlink > 1);
}

// Whether the file now under the private name is the one checked under its own name. Renaming
// changed its change time, so that is left out here; everything else must be as checked.
bool IsSameVersion(const struct statx& moved, const struct statx& checked)
{
    const CFileIdentity a = IdentityOf(moved);
    const CFileIdentity b = IdentityOf(checked);
    return S_ISREG(moved.stx_mode) && a.SameFile(b) && a.mtimeNs == b.mtimeNs && a.btimeNs == b.btimeNs &&
           moved.stx_size == checked.stx_size && moved.stx_nlink == checked.stx_nlink;
}

// A name of our own in the file's directory for the moment between the last check and the
// unlink; hidden, so no walk lists it.
std::string PrivateName()
{
    std::random_device random;
    return ".twinlist-delete-" + std::to_string(random()) + std::to_string(random());
}

} // namespace

int CPosixFileSystem::Delete(const CString& path, const CFileExpectation* pExpected)
{
    const auto parsed = ParseDrivePath(path);
    const CString* root = parsed ? DriveMap().Root(parsed->chLetter) : nullptr;
    if (!root)
        return -1;
    CFd dirFd(open(root->GetString(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.Get() < 0)
        return -1;
    // Each directory below the root is opened without following a link and must be on the
    // drive's own mount: a directory replaced by a link, or a mount placed over one since the
    // search, cannot lead the deletion elsewhere.
    const std::uint64_t nMount = MountId(dirFd.Get());
    for (std::size_t i = 0; i + 1 < parsed->components.size(); ++i) {
        const int child = openat(dirFd.Get(), parsed->components[i].c_str(), kOpenDirectory);
        if (child < 0)
            return -1;
        dirFd.Reset(child);
        if (MountId(child) != nMount)
            return -1;
    }
    const char* name = parsed->components.back().c_str();
    constexpr unsigned kFields = kStatxFields | STATX_NLINK;
    struct statx checked;
    if (statx(dirFd.Get(), name, AT_SYMLINK_NOFOLLOW, kFields, &checked) != 0 || !S_ISREG(checked.stx_mode) ||
        !(checked.stx_mode & S_IWUSR))
        return -1;
    if (pExpected && !IsExpected(checked, *pExpected))
        return -1; // edited, replaced or named twice since it was found

    // The name may be exchanged for another file's between that check and an unlink by name.
    // So the file moves to a private name first, is checked there, and only then goes.
    const std::string hidden = PrivateName();
    if (renameat2(dirFd.Get(), name, dirFd.Get(), hidden.c_str(), RENAME_NOREPLACE) != 0)
        return -1;
    struct statx moved;
    if (statx(dirFd.Get(), hidden.c_str(), AT_SYMLINK_NOFOLLOW, kFields, &moved) != 0 || !IsSameVersion(moved, checked)) {
        // Another file was under the name by then: it goes back, untouched.
        renameat2(dirFd.Get(), hidden.c_str(), dirFd.Get(), name, RENAME_NOREPLACE);
        return -1;
    }
    return unlinkat(dirFd.Get(), hidden.c_str(), 0) == 0 ? 0 : -1;
}

std::vector<char> CPosixFileSystem::GetDrives()
{
    // Asked when the drives are offered: a disk plugged in since the last time is there too.
    if (!m_pDriveMap)
        AfxRefreshDriveMap();
    return DriveMap().Letters();
}

namespace {

// udev writes special characters of a label as \xHH.
std::string DecodeLabel(const std::string& name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

} // namespace

CString CPosixFileSystem::GetVolumeLabel(char chLetter)
{
    const CString* root = DriveMap().Root(chLetter);
    struct stat rootStat;
    if (!root || stat(root->GetString(), &rootStat) != 0)
        return {};
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/disk/by-label", ec)) {
        struct stat dev;
        if (stat(e.path().c_str(), &dev) == 0 && S_ISBLK(dev.st_mode) && dev.st_rdev == rootStat.st_dev)
            return CString(DecodeLabel(e.path().filename().string()));
    }
    return {};
}
