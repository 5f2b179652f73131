/*
 * Gives the main window its toolbar and status bar while the window is being created. The base
 * class goes first, then the toolbar, then the status bar; a failure in one of them returns -1,
 * which makes the window's creation fail.
 */
#include "MainFrame.h"

#include "AfxIds.h"
#include "Resource.h"
#include "TwinlistView.h"

#include <iterator>

IMPLEMENT_DYNCREATE(CMainFrame)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

namespace {

// Each button takes the next image of toolbar.bmp, in this order; ID_SEPARATOR is a gap.
const UINT kButtons[] = {ID_FILE_DRIVES, ID_SEPARATOR, ID_FILE_SEARCH, ID_FILE_CANCELSEARCH,
                         ID_SEPARATOR,   ID_FILE_DELETEFILES, ID_SEPARATOR, ID_APP_ABOUT};
// The leading ID_SEPARATOR makes pane 0, which takes the status text.
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

} // namespace

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The || chain stops at the first failure, so the images and buttons go only to a bar that
    // exists.
    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_BORDER_BOTTOM, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadBitmap(IDR_MAINFRAME) || !m_wndToolBar.SetButtons(kButtons, std::size(kButtons)))
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_BORDER_TOP, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, std::size(kIndicators)))
        return -1;
    return 0;
}
