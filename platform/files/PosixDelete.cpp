// Deleting one file of the list: only while it is still the file that was found, never as its
// own copy, never another file in its place, and never leaving it under a name of ours.

#include "BoundedCall.h"
#include "DrivePath.h"
#include "DeletionJournal.h"
#include "Fd.h"
#include "FileSystemKind.h"
#include "Identity.h"
#include "MountTable.h"
#include "NoReplace.h"
#include "PosixFileSystem.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <random>

namespace {

constexpr unsigned kFields = kStatxFields | STATX_NLINK;
constexpr long kOverlayMagic = 0x794c7630;

// The mount a directory is on; 0 when the system cannot tell.
std::uint64_t MountId(int fd)
{
    struct statx stx;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &stx) != 0 || !(stx.stx_mask & STATX_MNT_ID))
        return 0;
    return stx.stx_mnt_id;
}

// The directory that holds a drive path's last component, opened without following a link and
// without leaving the drive's mount (a mount placed over a directory since the search, a link
// that replaced one, cannot lead elsewhere); a directory bind-mounted onto itself is the same
// tree and may be crossed.
CFd OpenDirectoryOf(const CDeleteTarget& target)
{
    const std::vector<std::string>& components = target.components;
    CFd dirFd(open(target.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.Get() < 0)
        return dirFd;
    const std::uint64_t nMount = MountId(dirFd.Get());
    std::vector<CMount> mounts; // read the first time a mount is met on the way
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        dirFd.Reset(openat(dirFd.Get(), components[i].c_str(), kOpenDirectory));
        if (dirFd.Get() < 0)
            return dirFd;
        const std::uint64_t nHere = MountId(dirFd.Get());
        if (nHere == nMount)
            continue;
        if (mounts.empty())
            mounts = ParseMountInfo(ReadMountInfo());
        if (!ContinuesMount(mounts, nMount, nHere))
            return CFd();
    }
    return dirFd;
}

bool IsExpected(const struct statx& stx, const CDeleteJob& job)
{
    CFileIdentity now = IdentityOf(stx);
    if (job.bWasReadOnly)
        now.ctimeNs = job.id.ctimeNs; // made writable since, so that it could go
    return now == job.id && stx.stx_size == job.size && (!job.bNamedTwice || stx.stx_nlink > 1);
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

// The host directory that holds a file, as the journal records it.
std::string HostDirectory(const CDeleteTarget& target)
{
    std::string dir = target.root;
    for (std::size_t i = 0; i + 1 < target.components.size(); ++i)
        dir += (dir.empty() || dir.back() != '/' ? "/" : "") + target.components[i];
    return dir;
}

// Tells the journal when a deletion has ended, however it ends.
class CJournalled {
public:
    CJournalled(CDeletionJournal& journal, std::string hidden) : m_journal(journal), m_hidden(std::move(hidden)) {}
    CJournalled(const CJournalled&) = delete;
    CJournalled& operator=(const CJournalled&) = delete;
    ~CJournalled() { m_journal.Ended(m_hidden); }

private:
    CDeletionJournal& m_journal;
    std::string m_hidden;
};

// A name of our own in the file's directory for the moment between the last check and the
// unlink: hidden, so no walk lists it, and of 128 random bits, so no one else has it.
std::string PrivateName()
{
    std::random_device random;
    char text[40];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", random(), random(), random(), random());
    return std::string(".twinlist-delete-") + text;
}

bool Exists(int dirFd, const std::string& name)
{
    struct statx stx;
    return statx(dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &stx) == 0 || errno != ENOENT;
}

// Whether a file of an overlay lies in its lower layer only: the upper directory has nothing of
// that name. Moving it would copy it whole into the upper layer first.
bool InLowerLayer(int dirFd, const std::string& name)
{
    struct statfs sfs;
    if (fstatfs(dirFd, &sfs) != 0 || sfs.f_type != kOverlayMagic)
        return false;
    const std::uint64_t nMount = MountId(dirFd);
    for (const CMount& m : ParseMountInfo(ReadMountInfo())) {
        if (m.nId != nMount)
            continue;
        const auto upper = OptionValue(m.options, "upperdir");
        if (!upper)
            return true; // no upper layer: everything is in a lower one
        struct statx stx;
        char here[PATH_MAX + 1];
        const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(dirFd)).c_str(), here, PATH_MAX);
        // Layers out of reach from here (a container's own root, made outside it): no telling,
        // and the file is treated as any other.
        if (statx(AT_FDCWD, upper->c_str(), 0, STATX_TYPE, &stx) != 0 || n <= 0)
            return false;
        const std::string dir(here, static_cast<std::size_t>(n));
        if (!IsWithin(dir, m.point))
            return false;
        const std::string below = m.point == "/" ? dir : dir.substr(m.point.size());
        const std::string inUpper = *upper + (m.root == "/" ? "" : m.root) + below + "/" + name;
        return statx(AT_FDCWD, inUpper.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &stx) != 0 || !S_ISREG(stx.stx_mode);
    }
    return false;
}

// SIGTERM, SIGINT and SIGHUP wait while a file is under its private name, in whatever thread they
// arrive: the last one to arrive takes effect once every deletion under way has unlinked its
// file or put it back, or has been given up by its caller (a drive that stopped answering must
// not keep the program from ending). One that a thread took just before the last hold ended
// takes effect from its handler.
class CSignalsDeferred {
public:
    explicit CSignalsDeferred(std::shared_ptr<CDeleteJob::CControl> pControl) : m_pControl(std::move(pControl))
    {
        const std::lock_guard lock(Mutex());
        if (m_pControl->nSignals != 0)
            return; // given up already
        m_pControl->nSignals = 1;
        if (s_nHolders++ > 0)
            return;
        s_nPending = 0;
        struct sigaction held = {};
        held.sa_handler = OnSignal;
        sigfillset(&held.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &held, &s_old[i]);
    }
    CSignalsDeferred(const CSignalsDeferred&) = delete;
    CSignalsDeferred& operator=(const CSignalsDeferred&) = delete;
    ~CSignalsDeferred() { Release(*m_pControl); }

    // Lets the signals held for one job through (once), and raises a pending one when no job holds
    // them any more.
    static void Release(CDeleteJob::CControl& control)
    {
        int nPending = 0;
        {
            const std::lock_guard lock(Mutex());
            const bool bHeld = control.nSignals == 1;
            control.nSignals = 2;
            if (!bHeld || --s_nHolders > 0)
                return;
            for (std::size_t i = 0; i < std::size(kSignals); ++i)
                sigaction(kSignals[i], &s_old[i], nullptr);
            nPending = s_nPending;
        }
        if (nPending)
            raise(nPending);
    }

private:
    static void OnSignal(int nSignal)
    {
        s_nPending = nSignal;
        if (s_nHolders > 0)
            return;
        for (std::size_t i = 0; i < std::size(kSignals); ++i) // late: every hold has ended
            if (kSignals[i] == nSignal)
                sigaction(nSignal, &s_old[i], nullptr);
        raise(nSignal);
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    static inline std::atomic<int> s_nHolders{0};
    static inline volatile std::sig_atomic_t s_nPending = 0;
    static inline struct sigaction s_old[std::size(kSignals)];
    std::shared_ptr<CDeleteJob::CControl> m_pControl;
};

// Whether two directories are on one file system mounted twice (one disk image on two loop
// devices): different devices, one identity that the file system gives itself.
bool OnOneFileSystemMountedTwice(int dirFd, int otherFd)
{
    struct statfs a;
    struct statfs b;
    struct stat sa;
    struct stat sb;
    static const fsid_t none{};
    return fstat(dirFd, &sa) == 0 && fstat(otherFd, &sb) == 0 && sa.st_dev != sb.st_dev && fstatfs(dirFd, &a) == 0 &&
           fstatfs(otherFd, &b) == 0 && a.f_type == b.f_type && std::memcmp(&a.f_fsid, &b.f_fsid, sizeof a.f_fsid) == 0 &&
           std::memcmp(&a.f_fsid, &none, sizeof none) != 0;
}

// Whether another line still leads to a copy of its own. None may show the private name (a view
// of this very directory would), nor be this file through a second mount of its file system
// (whose caches need not show the rename). And a copy counts only where the kernel vouches for
// it: a file under its own name on a local kernel file system, of another identity or a link that
// stays when this name goes. A FUSE or network file system may answer from a cache, showing the
// old name of the file just renamed.
CDeleteResult CheckOthers(int dirFd, const struct statx& moved, const std::vector<CDeleteTarget>& others,
                          const std::string& hidden)
{
    bool bProof = false;
    bool bUnproven = false; // a copy shown where only a daemon or a server says so
    for (const CDeleteTarget& other : others) {
        const CFd otherFd = OpenDirectoryOf(other);
        if (otherFd.Get() < 0)
            continue;
        if (Exists(otherFd.Get(), hidden))
            return CDeleteResult::LastCopy; // that line is this file, seen through another road
        struct statx stx;
        if (statx(otherFd.Get(), other.components.back().c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO, &stx) != 0 ||
            !S_ISREG(stx.stx_mode))
            continue;
        if (stx.stx_ino == moved.stx_ino && OnOneFileSystemMountedTwice(dirFd, otherFd.Get()))
            return CDeleteResult::LastCopy;
        if (!IsKernelLocal(otherFd.Get()))
            bUnproven = true;
        else if (!IdentityOf(stx).SameFile(IdentityOf(moved)) || moved.stx_nlink > 1)
            bProof = true; // another file, or this one under another name that stays (a hard link)
    }
    return bProof ? CDeleteResult::Deleted : bUnproven ? CDeleteResult::Unproven : CDeleteResult::LastCopy;
}

} // namespace

CDeleteJob::CResult CDeleteJob::Run() const
{
    const CFd dirFd = OpenDirectoryOf(file);
    if (pControl->bAbandoned)
        return {CDeleteResult::NoAnswer};
    if (dirFd.Get() < 0)
        return {CDeleteResult::Refused};
    const std::string& name = file.components.back();
    struct statx checked;
    if (statx(dirFd.Get(), name.c_str(), AT_SYMLINK_NOFOLLOW, kFields, &checked) != 0 || !S_ISREG(checked.stx_mode) ||
        !(checked.stx_mode & S_IWUSR))
        return {CDeleteResult::Refused};
    if (bExpected && !IsExpected(checked, *this))
        return {CDeleteResult::Changed}; // edited, replaced or named twice since it was found
    if (InLowerLayer(dirFd.Get(), name))
        return {CDeleteResult::LowerLayer};

    // The name may be exchanged for another file's between that check and an unlink by name.
    // So the file moves to a private name first, is checked there, and only then goes. The
    // journal knows of it first: should the program end meanwhile, the next start puts it back.
    const CSignalsDeferred signals(pControl);
    const std::string hidden = PrivateName();
    struct statx dir;
    if (statx(dirFd.Get(), "", AT_EMPTY_PATH, STATX_INO, &dir) != 0)
        return {CDeleteResult::Refused};
    CDeletionJournal& journal = CDeletionJournal::Instance();
    if (!journal.Record({HostDirectory(file), name, hidden, makedev(dir.stx_dev_major, dir.stx_dev_minor), checked.stx_ino}))
        return {CDeleteResult::NoJournal};
    const CJournalled journalled(journal, hidden);
    if (!RenameNoReplace(dirFd.Get(), name, hidden)) {
        journal.Clear(hidden);
        return {CDeleteResult::Refused};
    }
    if (onMoved)
        onMoved(hidden);
    struct statx moved;
    CDeleteResult result = CDeleteResult::Deleted;
    // Asked afresh: a FUSE drive may still hold the link count of a move made by a hard link.
    if (statx(dirFd.Get(), hidden.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC, kFields, &moved) != 0 ||
        !IsSameVersion(moved, checked))
        result = CDeleteResult::Changed; // another file was under the name by then
    else if (bExpected)
        result = CheckOthers(dirFd.Get(), moved, others, hidden);
    if (result == CDeleteResult::Deleted && pControl->bAbandoned)
        result = CDeleteResult::NoAnswer; // the caller has reported it not done: so it stays
    if (result == CDeleteResult::Deleted && unlinkat(dirFd.Get(), hidden.c_str(), 0) == 0) {
        journal.Clear(hidden);
        return {CDeleteResult::Deleted};
    }
    if (result == CDeleteResult::Deleted)
        result = CDeleteResult::Refused;
    // It goes back, untouched; where its name was taken meanwhile, or the file system cannot
    // give it back without the risk of replacing another file, it says where it is, and the
    // journal keeps it for a later start.
    if (!MoveBack(dirFd.Get(), hidden, name))
        return {CDeleteResult::LeftAs, hidden};
    journal.Clear(hidden);
    return {result};
}

namespace {

// The drive path of the directory of path (X:\dir\), for a name in it.
CString DirectoryPart(const CString& path)
{
    const std::size_t nSlash = path.View().rfind('\\');
    return nSlash == std::string_view::npos ? path : path.Left(static_cast<int>(nSlash) + 1);
}

// How long a deletion waits for a drive's answer before it says it got none.
constexpr auto kDeleteTimeout = std::chrono::seconds(5);

} // namespace

std::optional<CDeleteTarget> CPosixFileSystem::Target(const CString& path) const
{
    const auto parsed = ParseDrivePath(path);
    const CString* root = parsed ? DriveMap().Root(parsed->chLetter) : nullptr;
    if (!root)
        return std::nullopt;
    return CDeleteTarget{std::string(root->View()), std::move(parsed->components)};
}

CDeleteOutcome CPosixFileSystem::Delete(const CString& path, const CFileExpectation* pExpected)
{
    // Everything the deletion needs is taken here, on the caller's thread: the deletion itself
    // runs where a drive that stopped answering cannot stop the caller, and may outlive it.
    auto file = Target(path);
    if (!file)
        return {CDeleteResult::Refused};
    CDeleteJob job{std::move(*file), pExpected != nullptr, {}, 0, false, false, {}, onMoved};
    if (pExpected) {
        job.id = pExpected->id;
        job.size = pExpected->size;
        job.bNamedTwice = pExpected->bNamedTwice;
        job.bWasReadOnly = pExpected->bWasReadOnly;
        for (const CString& other : pExpected->others)
            if (auto target = Target(other))
                job.others.push_back(std::move(*target));
    }
    const auto pControl = job.pControl;
    const auto result = CallBounded<CDeleteJob::CResult>([job = std::move(job)] { return job.Run(); },
                                                          std::chrono::duration_cast<std::chrono::milliseconds>(kDeleteTimeout),
                                                          onWait);
    if (!result) {
        pControl->bAbandoned = true;
        CSignalsDeferred::Release(*pControl);
        return {CDeleteResult::NoAnswer};
    }
    if (result->result == CDeleteResult::LeftAs)
        return {CDeleteResult::LeftAs, DirectoryPart(path) + CString(result->hidden)};
    return {result->result};
}

CRestoreReport CPosixFileSystem::RestoreInterruptedDeletions()
{
    const auto report = CallBounded<CRestoreReport>([] { return CDeletionJournal::Instance().Replay(); },
                                                    std::chrono::duration_cast<std::chrono::milliseconds>(kDeleteTimeout),
                                                    onWait);
    return report ? *report : CRestoreReport{};
}

void AfxWaitForDeletions() { CDeletionJournal::Instance().WaitForDeletions(std::chrono::seconds(1)); }
