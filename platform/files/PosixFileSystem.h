#pragma once
// The host file system behind the drive map.

#include "DirectoryReader.h"
#include "DriveMap.h"
#include "FileSystem.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPosixFileSystem : public CFileSystem {
public:
    // Without a map of its own, the map in force is read at each call.
    explicit CPosixFileSystem(const CDriveMap* pDriveMap = nullptr);
    ~CPosixFileSystem() override;

    int FindFirst(const CString& pattern, UINT attrib, CFindRecord& record) override;
    int FindNext(CFindRecord& record) override;
    void ReleaseDirectories() override;
    CDeleteOutcome Delete(const CString& path, const CFileExpectation* pExpected = nullptr) override;
    std::vector<char> GetDrives() override;
    // The name under /dev/disk/by-label whose device holds the drive's directory.
    CString GetVolumeLabel(char chLetter) override;

    // Called once Delete has moved the file to its private name (tests: a signal, a clash).
    std::function<void(const std::string& hidden)> onMoved;

private:
    CDeleteResult CheckOthers(int dirFd, const struct statx& moved, const std::vector<CString>& others,
                              const std::string& hidden);
    const CDriveMap& DriveMap() const { return m_pDriveMap ? *m_pDriveMap : AfxGetDriveMap(); }

    const CDriveMap* m_pDriveMap;
    std::unique_ptr<CDirectoryReader> m_pReader; // while a search runs
};
