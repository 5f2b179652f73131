#pragma once
// The status bar: pane 0 for messages, then indicator panes as wide as their texts.

#include "CControlBar.h"

#include <chrono>
#include <functional>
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

    // Told of every text a pane takes, when it takes it: for tests that follow what a command
    // showed step by step.
    std::function<void(int nIndex, const CString& text)> onPaneText;

    // How often, at most, a screen reader hears of pane 0's changes: a search changes it for
    // every directory. Its last text is always told.
    void SetReaderInterval(std::chrono::milliseconds interval) { m_readerInterval = interval; }
    std::chrono::milliseconds GetReaderInterval() const { return m_readerInterval; }

private:
    // A screen reader hears of a pane's new text.
    void TellReaders(int nIndex) const;

    std::vector<CPane> m_panes;
    std::chrono::milliseconds m_readerInterval{1000};
};
