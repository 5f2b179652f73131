/*
 * Finds menus, accelerators, dialogs, bitmaps and icons by ID in tables that AfxSetResources
 * installs.
 */
#include "Resources.h"

namespace {

CResourceTables& Tables()
{
    static CResourceTables tables;
    return tables;
}

template <class T>
const T* Find(std::span<const T> table, UINT nID)
{
    // A linear search: the first of any duplicate IDs wins, and the result points into the table
    // itself.
    for (const T& r : table)
        if (r.nID == nID)
            return &r;
    return nullptr;
}

} // namespace

// Copies only the spans, so the arrays behind them must outlive every lookup and every pointer
// returned.
void AfxSetResources(const CResourceTables& tables) { Tables() = tables; }
const CMenuResource* AfxFindMenu(UINT nID) { return Find(Tables().menus, nID); }
const CAcceleratorResource* AfxFindAccelerators(UINT nID) { return Find(Tables().accelerators, nID); }
const CDialogResource* AfxFindDialog(UINT nID) { return Find(Tables().dialogs, nID); }
const CImageResource* AfxFindBitmap(UINT nID) { return Find(Tables().bitmaps, nID); }
const CImageResource* AfxFindIcon(UINT nID) { return Find(Tables().icons, nID); }
