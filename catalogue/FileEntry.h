#pragma once
// One found file.

#include "CObject.h"
#include "CString.h"
#include "FileSystem.h"
#include "FixedAlloc.h"
#include "Types.h"

#include <cstdint>

class CFileEntry : public CObject {
public:
    CFileEntry(const CString& strName, WORD wTime, WORD wDate, std::uint64_t lSize, const CString& strDir, BYTE bMark,
               const CFileIdentity& id = {}, bool bReadOnly = false)
        : m_strName(strName), m_wTime(wTime), m_wDate(wDate), m_lSize(lSize), m_strDir(strDir), m_bMark(bMark),
          m_bReadOnly(bReadOnly), m_id(id)
    {
    }

    CString m_strName; // exactly as the find service gave it
    WORD m_wTime;      // DOS time word of the last write
    WORD m_wDate;      // DOS date word of the last write
    std::uint64_t m_lSize;
    CString m_strDir; // drive, colon, path, trailing backslash: m_strDir + m_strName is the path
    // In the catalogue: 1 once the name has gone to the duplicate list. In the duplicate list:
    // the highlight, 0 or not 0.
    BYTE m_bMark;
    // It was read-only when found: making it writable, which changes its change time, is then
    // no change of the file.
    bool m_bReadOnly;
    // The file as it was found: deletion goes ahead only while it is still that file.
    CFileIdentity m_id;

    // A search makes a million of them, one after another.
    DECLARE_FIXED_ALLOC(CFileEntry)
};
