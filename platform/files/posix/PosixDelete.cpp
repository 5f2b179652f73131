// Deleting one file of the list: only while it is still the file that was found, never as its
// own copy, never another file in its place, and never leaving it under a name of ours.

#include "BoundedCall.h"
#include "CopyProof.h"
#include "DeletionJournal.h"
#include "DirectoryOf.h"
#include "DrivePath.h"
#include "Fd.h"
#include "FileSystemIdentity.h"
#include "Identity.h"
#include "NoReplace.h"
#include "OverlayLayer.h"
#include "PosixFileSystem.h"
#include "SignalsDeferred.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>

namespace {

constexpr unsigned kFields = kStatxFields | STATX_NLINK;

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
    const std::string hidden = NewPrivateName();
    // The mount table is read once for the deletion, and each disk is asked once what it is.
    const std::vector<CMount> mounts = ParseMountInfo(ReadMountInfo());
    CUuids uuids;
    const CDirectoryInFileSystem place = DirectoryInFileSystem(dirFd.Get(), mounts, uuids);
    if (place.fileSystem.empty())
        return {CDeleteResult::Refused};
    CDeletionJournal& journal = CDeletionJournal::Instance();
    const std::string dir = file.HostPath(file.components.size() - 1); // the journal's host directory
    CJournalEntry entry{.dir = dir,
                        .name = name,
                        .hidden = hidden,
                        .fileSystem = place.fileSystem,
                        .pathInFileSystem = place.path,
                        .ino = checked.stx_ino,
                        .btimeNs = IdentityOf(checked).btimeNs,
                        .size = checked.stx_size,
                        .owner = {}}; // Record writes in its own
    if (!journal.Record(std::move(entry)))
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
        result = CheckOthers(dirFd.Get(), moved, others, hidden, mounts, uuids);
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

CDeleteOutcome CPosixFileSystem::Delete(const CString& path, const CFileExpectation* pExpected)
{
    // Everything the deletion needs is taken here, on the caller's thread: the deletion itself
    // runs where a drive that stopped answering cannot stop the caller, and may outlive it.
    auto file = OnDrive(ParseDrivePath(path));
    if (!file)
        return {CDeleteResult::Refused};
    CDeleteJob job{std::move(*file), pExpected != nullptr, {}, 0, false, false, {}, onMoved};
    if (pExpected) {
        job.id = pExpected->id;
        job.size = pExpected->size;
        job.bNamedTwice = pExpected->bNamedTwice;
        job.bWasReadOnly = pExpected->bWasReadOnly;
        for (const CString& other : pExpected->others)
            if (auto target = OnDrive(ParseDrivePath(other)))
                job.others.push_back(std::move(*target));
    }
    const auto pControl = job.pControl;
    const auto result =
        CallBounded<CDeleteJob::CResult>([job = std::move(job)] { return job.Run(); },
                                         std::chrono::duration_cast<std::chrono::milliseconds>(kDeleteTimeout), pump);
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
    const auto report =
        CallBounded<CRestoreReport>([] { return CDeletionJournal::Instance().Replay(); },
                                    std::chrono::duration_cast<std::chrono::milliseconds>(kDeleteTimeout), pump);
    return report ? *report : CRestoreReport{};
}

void AfxWaitForDeletions() { CDeletionJournal::Instance().WaitForDeletions(std::chrono::seconds(1)); }
