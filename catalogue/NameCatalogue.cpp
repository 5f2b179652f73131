/*
 * Destroys the entries while the arena still holds their memory.
 */
#include "NameCatalogue.h"

void CNameCatalogue::DeleteAll()
{
    m_slots.Clear([](CSlot& slot) { slot.pEntry->~CFileEntry(); });
    m_arena.Reset();
}
