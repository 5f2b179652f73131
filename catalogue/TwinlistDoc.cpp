#include "TwinlistDoc.h"

IMPLEMENT_DYNCREATE(CTwinlistDoc)

CTwinlistDoc::CTwinlistDoc() = default;

CTwinlistDoc::~CTwinlistDoc() = default;

BEGIN_MESSAGE_MAP(CTwinlistDoc, CDocument)
END_MESSAGE_MAP()

BOOL CTwinlistDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    m_sizeDoc = CSize{0, 0};
    return TRUE;
}

// The document has no stored form.
void CTwinlistDoc::Serialize(CArchive&) {}

void CTwinlistDoc::EmptyLists()
{
    // The lines first: they share their names' buffers, which lie beside the catalogue's entries.
    m_awaiting.clear();
    m_duplicates.DeleteAll();
    m_catalogue.DeleteAll();
    m_answers.clear();
    m_nLinesMade = 0;
    if (m_pWatch)
        m_pWatch->OnListsEmptied();
}

namespace {

std::unique_ptr<CFileEntry> MakeEntry(const CString& strName, WORD wTime, WORD wDate, std::uint64_t lSize, const CString& strDir,
                                      const CFileIdentity& id, bool bReadOnly, bool bDetails, std::uint32_t nPlace)
{
    auto pEntry = std::make_unique<CFileEntry>(strName, wTime, wDate, lSize, strDir, 0, id, bReadOnly);
    pEntry->m_bDetails = bDetails;
    pEntry->m_nPlace = nPlace;
    return pEntry;
}

} // namespace

void CTwinlistDoc::AddFile(const CFindRecord& record, const CString& strDir)
{
    m_heap.Follow();
    const bool bReadOnly = (record.attrib & _A_RDONLY) != 0;
    const auto [pFound, bNew] = m_catalogue.FindOrAdd(record.name.View(), [&](const CString& strName) {
        return CFileEntry(strName, record.wr_time, record.wr_date, record.size, strDir, 0, record.id, bReadOnly);
    });
    if (bNew) {
        pFound->m_bDetails = record.bDetails;
        pFound->m_nPlace = record.nPlace;
        return;
    }
    const CFileEntry& e = *pFound;
    if (e.m_bMark == 0) {
        AddDuplicate(MakeEntry(e.m_strName, e.m_wTime, e.m_wDate, e.m_lSize, e.m_strDir, e.m_id, e.m_bReadOnly, e.m_bDetails,
                               e.m_nPlace));
        pFound->m_bMark = 1;
    }
    // The names are the same bytes: every entry of a name holds one copy of it.
    AddDuplicate(MakeEntry(e.m_strName, record.wr_time, record.wr_date, record.size, strDir, record.id, bReadOnly,
                           record.bDetails, record.nPlace));
}

void CTwinlistDoc::AddDuplicate(std::unique_ptr<CFileEntry> pEntry)
{
    const std::uint32_t nFound = m_nLinesMade++;
    if (pEntry->m_bDetails) {
        Enter(std::move(pEntry), nFound);
        return;
    }
    const std::uint64_t nCookie = m_awaiting.size();
    AfxGetFileSystem().AskDetails(pEntry->m_nPlace, pEntry->m_strName, nCookie);
    m_awaiting.push_back(CAwaiting{std::move(pEntry), nFound});
}

void CTwinlistDoc::Enter(std::unique_ptr<CFileEntry> pEntry, std::uint32_t nFound)
{
    if (m_pWatch)
        m_pWatch->OnDuplicateAdded(*pEntry);
    // It waits, and goes in front of every entry of its name when the list is next read.
    m_duplicates.Append(std::move(pEntry), nFound);
}

BOOL CTwinlistDoc::TakeDetails()
{
    CDetailsTaken taken = CDetailsTaken::AllTaken;
    while (!m_awaiting.empty()) {
        taken = AfxGetFileSystem().TakeDetails(m_answers);
        for (const CFileDetails& d : m_answers) {
            if (d.nCookie >= m_awaiting.size() || !m_awaiting[d.nCookie].pEntry)
                continue;
            CAwaiting& line = m_awaiting[d.nCookie];
            if (d.bFound) {
                CFileEntry& e = *line.pEntry;
                e.m_wTime = d.wr_time;
                e.m_wDate = d.wr_date;
                e.m_lSize = d.size;
                e.m_id = d.id;
                e.m_bReadOnly = (d.attrib & _A_RDONLY) != 0;
                e.m_bDetails = true;
                Enter(std::move(line.pEntry), line.nFound);
            }
            line.pEntry.reset();
        }
        m_answers.clear();
        if (taken != CDetailsTaken::Coming) {
            // Answered, or given up: a line without its details cannot be shown. Their memory
            // goes before the lines are put in order.
            std::deque<CAwaiting>().swap(m_awaiting);
            std::vector<CFileDetails>().swap(m_answers);
        }
    }
    return taken == CDetailsTaken::GivenUp ? FALSE : TRUE;
}
