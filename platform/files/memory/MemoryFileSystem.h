#pragma once
// A file system held in memory, for tests: entries come back in the order they were added,
// subdirectories yield "." and ".." first as the old find service did, directories can be
// made unreadable, slow or endless, and a hook runs at each enumeration start.

#include "FileSystem.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMemoryFileSystem : public CFileSystem {
public:
    CMemoryFileSystem();
    ~CMemoryFileSystem() override;

    // Paths are x:\dir\name; missing directories on the way are created.
    void AddDirectory(const CString& path, BYTE attrib = _A_SUBDIR);
    void AddFile(const CString& path, std::uint64_t size = 0, WORD wTime = 0, WORD wDate = 0, BYTE attrib = _A_ARCH);
    void SetUnreadable(const CString& path);
    // A directory whose reading makes its enumeration wait nWaits times (the pump runs each time)
    // before the first entry, as a slow drive would.
    void SetSlow(const CString& path, int nWaits);
    // A directory whose listing never ends: after its own entries come files endless1, endless2,
    // ... in batches, the pump running between them.
    void SetEndless(const CString& path);
    // Removes a file or a whole directory; false when there is none.
    bool Remove(const CString& path);
    // Moves a file or a whole directory to another name (its inode stays); false when there is
    // none or the new name is taken.
    bool Move(const CString& from, const CString& to);
    // Called with each pattern that FindFirst is given, before it is read.
    std::function<void(const CString& pattern)> onFindFirst;
    // The patterns FindFirst was given, in order.
    std::vector<CString> patterns;

    int FindFirst(const CString& pattern, UINT attrib, CFindRecord& record) override;
    int FindNext(CFindRecord& record) override;
    CDeleteOutcome Delete(const CString& path, const CFileExpectation* pExpected = nullptr) override;
    std::vector<char> GetDrives() override;
    CString GetVolumeLabel(char chLetter) override;
    // A drive's label; an unreadable root gives none.
    void SetVolumeLabel(char chLetter, const CString& label);

private:
    struct Node;
    Node* Lookup(const std::vector<std::string>& components, char chLetter, bool bCreate);
    std::unique_ptr<Node> Detach(const CString& path);
    std::unique_ptr<Node> m_drives[26];
    std::uint64_t m_nLastIno = 0;
    CString m_labels[26];
};
