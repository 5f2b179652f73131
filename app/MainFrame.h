#pragma once
// The main window: toolbar, the list view, status bar.

#include "CFrameWnd.h"
#include "CStatusBar.h"
#include "CToolBar.h"

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)

public:
    CMainFrame();
    ~CMainFrame() override;

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;

    int OnCreate(LPCREATESTRUCT lpCreateStruct);

    DECLARE_MESSAGE_MAP()
};
