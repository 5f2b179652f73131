#pragma once
// The main frame window: the view in the middle, control bars at the edges, and the route of
// commands from the view through the frame to the application.

#include "CObject.h"
#include "CWnd.h"

#include <memory>
#include <vector>

class CControlBar;
class CDocument;
class CView;
class QVBoxLayout;

// What the document template hands the frame at creation.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
};

class CFrameWnd : public CWnd {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Makes the window with the title of string nIDResource (its first part) and sends WM_CREATE;
    // FALSE when OnCreate fails.
    virtual BOOL LoadFrame(UINT nIDResource, CCreateContext* pContext);

    CView* GetActiveView() const { return m_pView.get(); }
    CDocument* GetActiveDocument() const;
    // Caption: the frame's title, " - ", the document's title.
    void OnUpdateFrameTitle();

    // Route: the view (and its document), the frame, then the application.
    BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) override;
    // Shortcut keys: the first accelerator entry that matches a key sends its command, when the
    // command is enabled; a matched key goes no further either way. TRUE when it matched.
    BOOL TranslateAccelerator(const MSG* pMsg);
    // Refreshes every control bar from the enabling handlers.
    void OnIdleUpdateCmdUI();
    // Text into the status bar's message pane, when there is a status bar.
    void SetMessageText(const CString& text);

    void DestroyWindow() override;

    // Where children go, and the docking of bars and the view.
    QWidget* GetClientArea(CPlatformKey) const;
    void AddControlBar(CPlatformKey, CControlBar* pBar, bool bBottom);
    void SetViewWidget(CPlatformKey, QWidget* pWidget);

protected:
    // The framework's creation step: makes the view from the creation context.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    // Closing while a command runs (a pump dispatched the close) cancels that command through the
    // view and closes once it has returned; otherwise the window goes and the program ends.
    void OnClose();
    // The indicator panes show their text while their lock is on.
    void OnUpdateKeyIndicator(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

    UINT m_nIDResource = 0;

private:
    void LoadMenu(UINT nIDResource);

    CCreateContext* m_pContext = nullptr;
    const struct CAcceleratorResource* m_pAccelerators = nullptr;
    std::unique_ptr<CView> m_pView;
    std::vector<CControlBar*> m_controlBars;
    QVBoxLayout* m_pLayout = nullptr;
    int m_nTopBars = 0;
};
