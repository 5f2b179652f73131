#pragma once
// The host file system behind the drive map.

#include "DirectoryReader.h"
#include "DriveMap.h"
#include "DrivePath.h"
#include "FileSystem.h"
#include "PathOnDrive.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One deletion, holding everything it uses: it runs on a thread of its own, which a drive that
// stopped answering may keep past the caller's wait.
struct CDeleteJob {
    struct CResult {
        CDeleteResult result;
        std::string hidden{}; // with LeftAs: the private name the file has now
    };
    CResult Run() const;

    CPathOnDrive file;
    bool bExpected = false; // the rest is checked only with an expectation
    CFileIdentity id;
    std::uint64_t size = 0;
    bool bNamedTwice = false;
    bool bWasReadOnly = false;
    std::vector<CPathOnDrive> others;
    std::function<void(const std::string& hidden)> onMoved;
    // Shared with the caller, which may stop waiting: the file is then not unlinked, goes back if
    // it moved, and the signals held for it are let through.
    struct CControl {
        std::atomic<bool> bAbandoned{false};
        int nSignals = 0; // signals for this job: 0 not held yet, 1 held, 2 let through
    };
    std::shared_ptr<CControl> pControl = std::make_shared<CControl>();
};

class CPosixFileSystem : public CFileSystem {
public:
    // Without a map of its own, the map in force is read at each call.
    explicit CPosixFileSystem(const CDriveMap* pDriveMap = nullptr);
    ~CPosixFileSystem() override;

    int FindFirst(const CString& pattern, UINT attrib, CFindRecord& record) override;
    int FindNext(CFindRecord& record) override;
    void ReleaseDirectories() override;
    CDeleteOutcome Delete(const CString& path, const CFileExpectation* pExpected = nullptr) override;
    CRestoreReport RestoreInterruptedDeletions() override;
    std::vector<char> GetDrives() override;
    // The name under /dev/disk/by-label whose device holds the drive's directory, its \xHH read
    // as bytes; the directory where none does.
    CString GetVolumeLabel(char chLetter) override;

    // Called once Delete has moved the file to its private name (tests: a signal, a clash), on
    // the deletion's own thread.
    std::function<void(const std::string& hidden)> onMoved;

private:
    // Where a parsed drive path or pattern leads: its drive's directory and the components below
    // it; nothing where it did not parse or its drive has no directory.
    std::optional<CPathOnDrive> OnDrive(std::optional<CDrivePath> parsed) const;
    const CDriveMap& DriveMap() const { return m_pDriveMap ? *m_pDriveMap : AfxGetDriveMap(); }
    // Starts reading the labels of letters, each on a thread of its own.
    void AskLabels(const std::vector<char>& letters);

    // One drive's label, read on a thread of its own, which a drive that stopped answering may
    // keep past the caller's wait.
    struct CLabelAsk {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<std::string> label;
    };
    std::map<char, std::shared_ptr<CLabelAsk>> m_labelAsks; // of the drives offered last
    std::chrono::steady_clock::time_point m_labelDeadline;

    const CDriveMap* m_pDriveMap;
    std::unique_ptr<CDirectoryReader> m_pReader; // while a search runs
};
