#pragma once
// The host file system behind the drive map.

#include "DriveMap.h"
#include "FileSystem.h"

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
    int Delete(const CString& path, const CFileExpectation* pExpected = nullptr) override;
    std::vector<char> GetDrives() override;
    // The name under /dev/disk/by-label whose device holds the drive's directory.
    CString GetVolumeLabel(char chLetter) override;

    struct CEntry;

private:
    const CDriveMap& DriveMap() const { return m_pDriveMap ? *m_pDriveMap : AfxGetDriveMap(); }
    // A descriptor of the directory, opened one component at a time below the drive's root
    // without following links; -1 when it cannot be opened. bOwned tells whether the caller
    // must close it (directories deeper than the kept chain).
    int OpenDirectory(const CString& root, const std::vector<std::string>& components, bool& bOwned);
    void CloseChain();

    const CDriveMap* m_pDriveMap;
    // The directories from the root down to the last one enumerated stay open, so that a
    // subdirectory opens with one lookup of its own name. The chain is bounded: a deep tree
    // never pins a descriptor per level.
    struct CLink {
        std::string name;
        int fd;
    };
    std::string m_chainRoot;
    std::uint64_t m_nChainDev = 0;
    std::vector<CLink> m_chain;
    // Entry buffers of finished enumerations, kept for the next ones.
    std::vector<std::vector<CEntry>> m_spare;
    std::vector<char> m_direntBuffer;
};
