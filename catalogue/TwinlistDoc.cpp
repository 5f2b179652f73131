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
    m_catalogue.DeleteAll();
    m_duplicates.DeleteAll();
    if (m_pWatch)
        m_pWatch->OnListsEmptied();
}

void CTwinlistDoc::AddFile(const CFindRecord& record, const CString& strDir)
{
    m_heap.Follow();
    const auto [pFound, bNew] = m_catalogue.FindOrAdd(record.name.View(), [&] {
        return std::make_unique<CFileEntry>(record.name, record.wr_time, record.wr_date, record.size, strDir, 0,
                                            record.id, (record.attrib & _A_RDONLY) != 0);
    });
    if (bNew)
        return;
    if (pFound->m_bMark == 0) {
        AddDuplicate(std::make_unique<CFileEntry>(pFound->m_strName, pFound->m_wTime, pFound->m_wDate, pFound->m_lSize,
                                                  pFound->m_strDir, 0, pFound->m_id, pFound->m_bReadOnly));
        pFound->m_bMark = 1;
    }
    // The names are the same bytes: every entry of a name holds one copy of it.
    AddDuplicate(std::make_unique<CFileEntry>(pFound->m_strName, record.wr_time, record.wr_date, record.size, strDir, 0,
                                              record.id));
}

void CTwinlistDoc::AddDuplicate(std::unique_ptr<CFileEntry> pEntry)
{
    if (m_pWatch)
        m_pWatch->OnDuplicateAdded(*pEntry);
    // It waits, and goes in front of every entry of its name when the list is next read.
    m_duplicates.Append(std::move(pEntry));
}
