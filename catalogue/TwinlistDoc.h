#pragma once
// The one document: the drive choice, the catalogue of distinct names, the duplicate list, and
// the flags and counts the commands steer by.

#include "CDocument.h"
#include "CString.h"
#include "DuplicateWatch.h"
#include "FileEntryList.h"
#include "FileSystem.h"
#include "NameCatalogue.h"
#include "SharedHeap.h"
#include "Types.h"

#include <cstdint>
#include <memory>

class CTwinlistDoc : public CDocument {
    DECLARE_DYNCREATE(CTwinlistDoc)

public:
    CTwinlistDoc();
    ~CTwinlistDoc() override;

    BOOL OnNewDocument() override;
    void Serialize(CArchive& ar) override;

    // Enters one found file, with its details: a new name goes into the catalogue; a repeated
    // name puts the file (and, the first time, the catalogued file) into the duplicate list.
    // Running out of memory leaves both lists as they were: never a name on a single line.
    void AddFile(const CFindRecord& record, const CString& strDir);
    // Takes an entry just made for the duplicate list, where it goes in front of every entry of
    // its name: how the view's tests plant lines. AddFile does the same for both its lines only
    // once it has room for both.
    void AddDuplicate(std::unique_ptr<CFileEntry> pEntry);
    // Empties both lists, destroying their entries.
    void EmptyLists();

    CSize m_sizeDoc;               // scroll extent of the duplicate list, set by the view's paint
    CString m_strDrives;           // each chosen drive's letter and "\n"
    BOOL m_bDrivesChosen = FALSE;  // TRUE when m_strDrives was not empty after the drive dialog
    BOOL m_bSearching = FALSE;     // TRUE while a search runs; clearing it cancels the search
    BOOL m_bDeleting = FALSE;      // TRUE while Delete Files waits for a drive: nothing else acts on the lines
    int m_nMarked = 0;             // highlighted entries of m_duplicates
    CNameCatalogue m_catalogue;      // one entry per distinct name
    CFileEntryList m_duplicates{10}; // every file of a repeated name, ascending, newest first
    CDuplicateWatch* m_pWatch = nullptr; // told of each new duplicate; the view's, not owned

private:
    CSharedHeap m_heap; // one heap for every thread, from the document's making on
    // Lines made this search: within a name their order, which is the walk's, since a line is
    // made when the walk reaches its file (the first-found one just before the second).
    std::uint32_t m_nLinesMade = 0;

public:
    DECLARE_MESSAGE_MAP()
};
