/*
 * Attaches a bar's widget to its window object, then registers it with a frame parent, bottom by
 * style.
 */
#include "CControlBar.h"

#include "AfxIds.h"
#include "CFrameWnd.h"
#include "PlatformAccess.h"

void CControlBar::Dock(CWnd* pParentWnd, QWidget* pWidget, DWORD dwStyle, UINT nID)
{
    Attach(pWidget, pParentWnd, nID);
    if (auto* pFrame = dynamic_cast<CFrameWnd*>(pParentWnd))
        pFrame->AddControlBar(AfxPlatformKey(), this, (dwStyle & CBRS_BOTTOM) != 0);
}
