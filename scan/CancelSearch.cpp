/*
 * Stops a search by clearing the flag its directory walk reads after each entry, and decides when
 * Search and Cancel Search are enabled.
 */
#include "CCmdUI.h"
#include "TwinlistDoc.h"
#include "TwinlistView.h"

void CTwinlistView::OnCancelSearch() { GetDocument()->m_bSearching = FALSE; }

void CTwinlistView::OnUpdateSearch(CCmdUI* pCmdUI)
{
    const CTwinlistDoc* pDoc = GetDocument();
    // m_pEntered stays set until OnSearch unwinds, so a cancelled search that is still returning
    // cannot have another started inside it.
    pCmdUI->Enable(pDoc->m_bDrivesChosen == TRUE && pDoc->m_bSearching == FALSE && m_pEntered == nullptr &&
                   pDoc->m_bDeleting == FALSE);
}

void CTwinlistView::OnUpdateCancelSearch(CCmdUI* pCmdUI) { pCmdUI->Enable(GetDocument()->m_bSearching == TRUE); }

void CTwinlistView::OnCloseDuringCommand()
{
    OnCancelSearch();
    m_bStopDeleting = true;
}
