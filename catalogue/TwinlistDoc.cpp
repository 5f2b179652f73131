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
    m_posFinger = nullptr;
    if (m_pWatch)
        m_pWatch->OnListsEmptied();
}

void CTwinlistDoc::AddFile(const CFindRecord& record, const CString& strDir)
{
    m_heap.Follow();
    const CString& strName = record.name;
    const auto newEntry = [&](const CString& strEntryName) {
        return std::make_unique<CFileEntry>(strEntryName, record.wr_time, record.wr_date, record.size, strDir, 0,
                                            record.id);
    };
    const auto repeated = [&] {
        CFileEntry* pFound = m_catalogue.GetAt(m_posFinger);
        if (pFound->m_bMark == 0) {
            AddDuplicate(std::make_unique<CFileEntry>(pFound->m_strName, pFound->m_wTime, pFound->m_wDate,
                                                      pFound->m_lSize, pFound->m_strDir, 0, pFound->m_id));
            pFound->m_bMark = 1;
        }
        // The names are the same bytes: every entry of a name holds one copy of it.
        AddDuplicate(newEntry(pFound->m_strName));
    };

    if (m_catalogue.IsEmpty()) {
        m_catalogue.AddHead(newEntry(strName));
        return;
    }
    if (!m_posFinger)
        m_posFinger = m_catalogue.GetHeadPosition();

    // The walks from the finger stop where the name index says; the finger ends where they would.
    const int nOrder = m_catalogue.CompareWith(strName, m_posFinger);
    bool bEqual = nOrder == 0;
    if (nOrder > 0) {
        m_posFinger = m_catalogue.FindFirstNotLess(strName, &bEqual);
        if (!m_posFinger)
            m_catalogue.AddTail(newEntry(strName));
        else if (!bEqual)
            m_catalogue.InsertBefore(m_posFinger, newEntry(strName));
        else
            repeated();
    } else {
        if (nOrder < 0)
            m_posFinger = m_catalogue.FindLastNotGreater(strName, &bEqual);
        if (!m_posFinger)
            m_catalogue.AddHead(newEntry(strName));
        else if (!bEqual)
            m_catalogue.InsertAfter(m_posFinger, newEntry(strName));
        else
            repeated();
    }
}

void CTwinlistDoc::AddDuplicate(std::unique_ptr<CFileEntry> pEntry)
{
    if (m_pWatch)
        m_pWatch->OnDuplicateAdded(*pEntry);
    if (m_duplicates.IsEmpty()) {
        m_duplicates.AddHead(std::move(pEntry));
        return;
    }
    // Where the walk from the head over smaller names stops.
    const POSITION pos = m_duplicates.FindFirstNotLess(pEntry->m_strName);
    if (!pos)
        m_duplicates.AddTail(std::move(pEntry));
    else
        m_duplicates.InsertBefore(pos, std::move(pEntry));
}
