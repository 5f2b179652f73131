#pragma once
// A file system that hands every call to another: a test's own file system overrides only the
// calls it watches or changes.

#include "FileSystem.h"

#include <vector>

class CForwardingFileSystem : public CFileSystem {
public:
    explicit CForwardingFileSystem(CFileSystem& inner) : m_inner(inner) {}
    int FindFirst(const CString& pattern, UINT attrib, CFindRecord& record) override
    {
        return m_inner.FindFirst(pattern, attrib, record);
    }
    int FindNext(CFindRecord& record) override { return m_inner.FindNext(record); }
    void ReleaseDirectories() override { m_inner.ReleaseDirectories(); }
    CDeleteOutcome Delete(const CString& path, const CFileExpectation* pExpected) override
    {
        return m_inner.Delete(path, pExpected);
    }
    CRestoreReport RestoreInterruptedDeletions() override { return m_inner.RestoreInterruptedDeletions(); }
    std::vector<char> GetDrives() override { return m_inner.GetDrives(); }
    CString GetVolumeLabel(char chLetter) override { return m_inner.GetVolumeLabel(chLetter); }

protected:
    CFileSystem& m_inner;
};
