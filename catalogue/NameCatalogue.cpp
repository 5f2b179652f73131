#include "NameCatalogue.h"

CFileEntry* CNameCatalogue::Find(std::string_view name) const
{
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : it->get();
}

void CNameCatalogue::Add(std::unique_ptr<CFileEntry> pEntry) { m_entries.insert(std::move(pEntry)); }
