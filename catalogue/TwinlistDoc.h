#pragma once
// The one document: the drive choice, the catalogue of distinct names, the duplicate list, and
// the flags and counts the commands steer by.

#include "CDocument.h"
#include "CString.h"
#include "DuplicateWatch.h"
#include "FileEntryList.h"
#include "FileSystem.h"
#include "HugePageHeap.h"
#include "NameCatalogue.h"
#include "Types.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class CTwinlistDoc : public CDocument {
    DECLARE_DYNCREATE(CTwinlistDoc)

public:
    CTwinlistDoc();
    ~CTwinlistDoc() override;

    BOOL OnNewDocument() override;
    void Serialize(CArchive& ar) override;

    // Enters one found file: a new name goes into the catalogue; a repeated name puts the file
    // (and, the first time, the catalogued file) into the duplicate list.
    void AddFile(const CFindRecord& record, const CString& strDir);
    // Takes an entry just made for the duplicate list, where it goes in front of every entry of
    // its name; one without its details enters once they are known.
    void AddDuplicate(std::unique_ptr<CFileEntry> pEntry);
    // Enters the lines whose details were asked for, waiting for them (the file system's wait
    // hook keeps the window answering); a line whose file is gone is left out. FALSE when the
    // file system gave up waiting: the lines still without details are left out.
    BOOL TakeDetails();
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
    // Enters a line that has its details.
    void Enter(std::unique_ptr<CFileEntry> pEntry, std::uint32_t nFound);

    CHugePageHeap m_heap; // the lists' memory in huge pages where the system grants them
    std::uint32_t m_nLinesMade = 0; // lines made this search: their order, within a name
    // Lines whose details are asked for, by the number the answer brings; taken ones are null.
    struct CAwaiting {
        std::unique_ptr<CFileEntry> pEntry;
        std::uint32_t nFound;
    };
    std::deque<CAwaiting> m_awaiting; // in blocks: no growth copies them all at once
    std::vector<CFileDetails> m_answers;

public:
    DECLARE_MESSAGE_MAP()
};
