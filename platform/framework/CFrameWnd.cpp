/*
 * Runs a frame window: loads its menu, accelerators and icon under one resource ID, stacks control
 * bars around the view and routes commands. LoadFrame builds and attaches the Qt window, then
 * sends WM_CREATE, during which OnCreate makes the view. Menu items post WM_COMMAND, while
 * accelerators send it after checking that the command is enabled. OnCmdMsg offers a command to
 * the view, then the frame, then the application. Menu items refresh their state when their popup
 * opens, control bars when OnIdleUpdateCmdUI is called.
 */
#include "CFrameWnd.h"

#include "AfxIds.h"
#include "CCmdUI.h"
#include "CControlBar.h"
#include "CDocument.h"
#include "CStatusBar.h"
#include "CView.h"
#include "CWinApp.h"
#include "HelpWindow.h"
#include "X11.h"
#include "PlatformAccess.h"
#include "QtHost.h"
#include "Resources.h"
#include "StringTable.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
END_MESSAGE_MAP()

namespace {

// Swallows the shortcut events Qt's own shortcut handling sends a menu item: an item's shortcut
// is shown and read, and acts through the accelerator table alone (never inside an open menu,
// and Ctrl+C is Copy's there).
class CShortcutShownOnly : public QObject {
public:
    explicit CShortcutShownOnly(QObject* pParent) : QObject(pParent) {}

protected:
    bool eventFilter(QObject* pWatched, QEvent* e) override
    {
        return e->type() == QEvent::Shortcut || QObject::eventFilter(pWatched, e);
    }
};

// The enabling object of a menu item.
class CMenuCmdUI : public CCmdUI {
public:
    CMenuCmdUI(UINT nID, QAction* pAction) : CCmdUI(nID), m_pAction(pAction) {}
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        m_pAction->setEnabled(bOn);
    }

private:
    QAction* m_pAction;
};

} // namespace

void CFrameWnd::LoadMenu(UINT nIDResource)
{
    const CMenuResource* pMenu = AfxFindMenu(nIDResource);
    // The cast relies on LoadFrame having attached a CQtFrame before this is called.
    auto* pFrame = static_cast<CQtFrame*>(GetWidget(AfxPlatformKey()));
    if (!pMenu)
        return;
    for (const CMenuPopupResource& popup : pMenu->popups) {
        QMenu* pPopup = pFrame->menuBar()->addMenu(QString::fromUtf8(popup.lpszText));
        std::vector<std::pair<UINT, QAction*>> actions;
        for (const CMenuItemResource& item : popup.items) {
            if (item.nID == 0) {
                pPopup->addSeparator();
                continue;
            }
            // The text after the tab is the shortcut: the item's shortcut, which Qt draws in the
            // shortcut column and screen readers read as its key binding, apart from its name.
            // It acts only through the accelerator table, outside menus.
            const QString text = QString::fromUtf8(item.lpszText);
            // In "&Copy\tCtrl+C" the tab is at 5, so the name is the first five characters.
            // Without a tab the index is -1, for which left() returns the whole text.
            const qsizetype nTab = text.indexOf(u'\t');
            QAction* pAction = pPopup->addAction(text.left(nTab));
            if (nTab >= 0) {
                pAction->setShortcut(QKeySequence(text.mid(nTab + 1)));
                pAction->setShortcutContext(Qt::WidgetShortcut);
                // The action is the filter's parent and deletes it along with itself.
                pAction->installEventFilter(new CShortcutShownOnly(pAction));
            }
            const UINT nID = item.nID;
            AfxSetHelpContext(pAction, HID_BASE_COMMAND + nID);
            // Posted, so the command runs from the message loop and not inside Qt's signal, while
            // the menu may still be closing.
            QObject::connect(pAction, &QAction::triggered, pFrame, [this, nID] { PostMessage(WM_COMMAND, nID); });
            QObject::connect(pAction, &QAction::hovered, pFrame,
                             [this, nID] { SetMessageText(AfxLoadString(nID).SpanExcluding("\n")); });
            actions.emplace_back(nID, pAction);
        }
        AfxHelpOnF1(pPopup, [pPopup] { return AfxHelpContextOf(pPopup->activeAction()); });
        // The lambda keeps its own copy of the list, since the local one ends with this round of
        // the loop. Asking here means the states are current each time the popup opens.
        QObject::connect(pPopup, &QMenu::aboutToShow, pFrame, [this, actions] {
            for (const auto& [nID, pAction] : actions) {
                CMenuCmdUI ui(nID, pAction);
                ui.DoUpdate(this);
            }
        });
        QObject::connect(pPopup, &QMenu::aboutToHide, pFrame,
                         [this] { SetMessageText(AfxLoadString(AFX_IDS_IDLEMESSAGE)); });
    }
}

BOOL CFrameWnd::TranslateAccelerator(const MSG* pMsg)
{
    if (!m_pAccelerators || pMsg->message != WM_KEYDOWN)
        return FALSE;
    BYTE fHeld = 0;
    if (pMsg->lParam & KF_CONTROL)
        fHeld |= FCONTROL;
    if (pMsg->lParam & KF_SHIFT)
        fHeld |= FSHIFT;
    if (pMsg->lParam & KF_ALT)
        fHeld |= FALT;
    for (const ACCEL& a : m_pAccelerators->entries) {
        // The held modifiers must match exactly: Ctrl+Shift+C does not set off an entry for
        // Ctrl+C. Other bits of fVirt are masked out of the comparison.
        if (a.key != pMsg->wParam || (a.fVirt & (FCONTROL | FSHIFT | FALT)) != fHeld)
            continue;
        // Asked afresh at the key press, because the menu's own state dates from the last time its
        // popup opened.
        CCmdUI ui(a.cmd);
        ui.DoUpdate(this);
        if (ui.IsEnabled())
            SendMessage(WM_COMMAND, a.cmd);
        // A matching key is used up even when its command is disabled, so it does not go on to the
        // focused window as ordinary input.
        return TRUE;
    }
    return FALSE;
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI)
{
    const CLockKey key = pCmdUI->m_nID == ID_INDICATOR_CAPS  ? CLockKey::Caps
                         : pCmdUI->m_nID == ID_INDICATOR_NUM ? CLockKey::Num
                                                             : CLockKey::Scroll;
    pCmdUI->Enable(AfxIsLockOn(key));
}

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd()
{
    // The view's widget lives inside ours: the view goes first.
    m_pView.reset();
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, CCreateContext* pContext)
{
    m_nIDResource = nIDResource;
    auto* pFrame = new CQtFrame(this);
    auto* pClient = new QWidget(pFrame);
    // Must exist before WM_CREATE is sent: AddControlBar and SetViewWidget place nothing without
    // it.
    m_pLayout = new QVBoxLayout(pClient);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
    pFrame->setCentralWidget(pClient);
    // The size asked for, within the screen it opens on at any scale (800 by 500 at a scale of 2
    // does not fit a 1280-pixel-wide screen).
    QSize size(800, 500);
    if (const QScreen* pScreen = pFrame->screen())
        size = size.boundedTo(pScreen->availableGeometry().size());
    pFrame->resize(size);
    // Attached before LoadMenu, which fetches the widget to reach its menu bar.
    Attach(pFrame, nullptr, 0);
    AfxSetHelpContext(pFrame, HID_BASE_RESOURCE + nIDResource);
    LoadMenu(nIDResource);
    m_pAccelerators = AfxFindAccelerators(nIDResource);
    if (const QImage icon = AfxLoadImage(AfxFindIcon(nIDResource)); !icon.isNull())
        pFrame->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    // Lent to OnCreate for the length of the WM_CREATE call and cleared right after, so no pointer
    // to the caller's context is kept.
    m_pContext = pContext;
    CREATESTRUCT cs{nullptr};
    const LRESULT nResult = SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    m_pContext = nullptr;
    // Only -1 counts as failure; OnCreate returns it when the view cannot be made.
    if (nResult == -1)
        return FALSE;
    OnUpdateFrameTitle();
    return TRUE;
}

QWidget* CFrameWnd::GetClientArea(CPlatformKey) const
{
    auto* pFrame = static_cast<CQtFrame*>(GetWidget(AfxPlatformKey()));
    return pFrame ? pFrame->centralWidget() : nullptr;
}

void CFrameWnd::AddControlBar(CPlatformKey, CControlBar* pBar, bool bBottom)
{
    m_controlBars.push_back(pBar);
    // The bar is already in the list, so it gets idle updates even when there is no layout to
    // place it in.
    if (!m_pLayout)
        return;
    // Top bars fill the positions from 0 to m_nTopBars - 1, the view follows, and bottom bars go
    // at the end. With two top bars the view is inserted at 2, ahead of bottom bars added earlier.
    if (bBottom) {
        m_pLayout->addWidget(pBar->GetWidget(AfxPlatformKey()));
    } else {
        m_pLayout->insertWidget(m_nTopBars++, pBar->GetWidget(AfxPlatformKey()));
    }
}

void CFrameWnd::SetViewWidget(CPlatformKey, QWidget* pWidget)
{
    // The stretch of 1 gives the view the spare height; the bars are added with none.
    if (m_pLayout)
        m_pLayout->insertWidget(m_nTopBars, pWidget, 1);
}

int CFrameWnd::OnCreate(LPCREATESTRUCT)
{
    // A frame without a view class is allowed and counts as created.
    if (!m_pContext || !m_pContext->m_pNewViewClass)
        return 0;
    std::unique_ptr<CObject> pObject(m_pContext->m_pNewViewClass->CreateObject());
    auto* pView = dynamic_cast<CView*>(pObject.get());
    if (!pView)
        return -1;
    // Ownership moves to m_pView in two steps; without the release both pointers would delete the
    // view. Until the cast has succeeded, pObject deletes an object of the wrong class.
    pObject.release();
    m_pView.reset(pView);
    if (!m_pView->Create(this, AFX_IDW_PANE_FIRST, m_pContext->m_pCurrentDoc))
        return -1;
    m_pView->GetWidget(AfxPlatformKey())->setFocus();
    return 0;
}

CDocument* CFrameWnd::GetActiveDocument() const { return m_pView ? m_pView->GetDocument() : nullptr; }

void CFrameWnd::OnUpdateFrameTitle()
{
    // Only the part before the first line break is shown, followed by " - " and the document's
    // title when there is a document.
    const CString title = AfxLoadString(m_nIDResource).SpanExcluding("\n");
    const CDocument* pDoc = GetActiveDocument();
    SetWindowText(pDoc ? title + " - " + pDoc->GetTitle() : title);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI)
{
    // The first taker ends the search, so a view's handler hides one for the same ID in the frame
    // or the application.
    if (m_pView && m_pView->OnCmdMsg(nID, nCode, pCmdUI))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pCmdUI))
        return TRUE;
    CWinApp* pApp = AfxGetApp();
    return pApp && pApp->OnCmdMsg(nID, nCode, pCmdUI);
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    for (CControlBar* pBar : m_controlBars)
        pBar->OnUpdateCmdUI(this);
}

void CFrameWnd::SetMessageText(const CString& text)
{
    // Looked up at each call, so a text set while there is no status bar is simply dropped.
    if (auto* pBar = dynamic_cast<CStatusBar*>(GetDescendantWindow(AFX_IDW_STATUS_BAR)))
        pBar->SetPaneText(0, text);
}

void CFrameWnd::OnClose()
{
    // A depth above 1 means another dispatch is still running further down the stack, and
    // destroying the window would take it away from under that code. The application remembers the
    // close and posts it again once the depth is back to 0.
    if (AfxGetDispatchDepth() > 1) {
        if (CWinApp* pApp = AfxGetApp())
            pApp->DeferEnding(WM_CLOSE);
        return;
    }
    DestroyWindow();
}

void CFrameWnd::DestroyWindow()
{
    CWnd::DestroyWindow();
    CWinApp* pApp = AfxGetApp();
    // Only the application's main window ends the message loop; another frame just goes away.
    if (pApp && pApp->m_pMainWnd == this)
        PostQuitMessage(0);
}
