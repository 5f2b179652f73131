#pragma once
// The status bar: pane 0 for messages, then indicator panes as wide as their texts.

#include "CControlBar.h"

#include <vector>

class CStatusBar : public CControlBar {
public:
    CStatusBar();
    ~CStatusBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
    // Pane ids: ID_SEPARATOR for the message pane, else a string id whose text sizes the pane.
    // FALSE when a string is missing.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    BOOL SetPaneText(int nIndex, const CString& text, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    int GetCount() const { return static_cast<int>(m_panes.size()); }

    // Indicator panes show their text only while their enabling says so.
    void OnUpdateCmdUI(CFrameWnd* pTarget) override;

    struct CPane {
        UINT nID;
        CString text;     // what the pane shows now
        CString fullText; // an indicator's text, which also sets its width
    };
    const std::vector<CPane>& GetPanes() const { return m_panes; }

private:
    std::vector<CPane> m_panes;
};
