#pragma once
// The main window: the list view between the bars.

#include "CFrameWnd.h"
#include "CStatusBar.h"

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)

public:
    CMainFrame();
    ~CMainFrame() override;

    CStatusBar m_wndStatusBar;

    int OnCreate(LPCREATESTRUCT lpCreateStruct);

    DECLARE_MESSAGE_MAP()
};
