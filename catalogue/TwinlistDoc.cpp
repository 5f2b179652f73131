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
    m_duplicates.DeleteAll();
    m_catalogue.DeleteAll();
    m_nLinesMade = 0;
    if (m_pWatch)
        m_pWatch->OnListsEmptied();
}

void CTwinlistDoc::AddFile(const CFindRecord& record, const CString& strDir)
{
    const bool bReadOnly = (record.attrib & _A_RDONLY) != 0;
    for (int i = 0; i < record.nUpcoming; ++i)
        m_catalogue.Prefetch(record.upcoming[i]);
    const std::string_view name = record.name.View();
    const std::uint64_t nHash = record.nameHash != 0 ? record.nameHash : NameHash(name);
    const auto [pFound, bNew] = m_catalogue.FindOrAdd(name, nHash, [&](const CString& strName) {
        return CFileEntry(strName, record.wr_time, record.wr_date, record.size, strDir, 0, record.id, bReadOnly);
    });
    if (bNew)
        return;
    CFileEntry& e = *pFound;
    // Everything that may run out of memory comes first: the name's first line never enters
    // without the one that repeats it. The names are the same bytes: every entry of a name
    // holds one copy of it.
    std::unique_ptr<CFileEntry> pFirst;
    if (e.m_bMark == 0)
        pFirst = std::make_unique<CFileEntry>(e.m_strName, e.m_wTime, e.m_wDate, e.m_lSize, e.m_strDir, 0, e.m_id,
                                              e.m_bReadOnly);
    auto pNew = std::make_unique<CFileEntry>(e.m_strName, record.wr_time, record.wr_date, record.size, strDir, 0, record.id,
                                             bReadOnly);
    if (m_pWatch) {
        if (pFirst)
            m_pWatch->OnDuplicateAdded(*pFirst);
        m_pWatch->OnDuplicateAdded(*pNew);
    }
    m_duplicates.MakeRoom(pFirst ? 2 : 1);
    // Unmerged until the list is next read; then they go in front of every entry of their name.
    if (pFirst) {
        m_duplicates.Append(std::move(pFirst), m_nLinesMade++);
        e.m_bMark = 1;
    }
    m_duplicates.Append(std::move(pNew), m_nLinesMade++);
}

void CTwinlistDoc::AddDuplicate(std::unique_ptr<CFileEntry> pEntry)
{
    if (m_pWatch)
        m_pWatch->OnDuplicateAdded(*pEntry);
    m_duplicates.Append(std::move(pEntry), m_nLinesMade++);
}
