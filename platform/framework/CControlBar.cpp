/*
 * Attaches a bar's widget before handing the bar to a parent frame, whose AddControlBar reads that
 * widget to place it in the layout.
 */
#include "CControlBar.h"

#include "AfxIds.h"
#include "CFrameWnd.h"
#include "HelpWindow.h"
#include "PlatformAccess.h"

#include <QWidget>

void CControlBar::Dock(CWnd* pParentWnd, QWidget* pWidget, DWORD dwStyle, UINT nID)
{
    Attach(pWidget, pParentWnd, nID);
    AfxSetHelpContext(pWidget, HID_BASE_CONTROL + nID);
    if (auto* pFrame = dynamic_cast<CFrameWnd*>(pParentWnd))
        pFrame->AddControlBar(AfxPlatformKey(), this, (dwStyle & CBRS_BOTTOM) != 0);
}
