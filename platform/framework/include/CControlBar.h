#pragma once
// A bar docked at an edge of the frame: toolbar or status bar.

#include "CWnd.h"

class CFrameWnd;

class CControlBar : public CWnd {
public:
    // Refreshes the bar's items from the enabling handlers of the route that starts at pTarget.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget) = 0;

protected:
    // Docks the widget in the frame at the side the style names.
    void Dock(CWnd* pParentWnd, QWidget* pWidget, DWORD dwStyle, UINT nID);
};
