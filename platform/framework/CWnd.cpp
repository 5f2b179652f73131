/*
 * Gives each window object a numeric handle, a place in a parent and child tree, and a Qt widget
 * to act on. A message finds its window through FromHandle, and WindowProc routes it to OnCommand,
 * a message-map entry or DefWindowProc. The widget pointer is null before Attach and after Qt
 * deletes the widget, so the methods that use the widget test it first.
 */
#include "CWnd.h"

#include "Accessible.h"

#include "CCmdUI.h"
#include "PlatformAccess.h"
#include "ScopedOverride.h"

#include <QWidget>

#include <algorithm>
#include <unordered_map>

namespace {

// Handles count up from 1 and are not handed out again when a window goes, so a message still
// queued for a destroyed window finds nothing rather than reaching a newer one.
struct CHandleMap {
    std::unordered_map<HWND, CWnd*> windows;
    HWND nLast = 0;
};

CHandleMap& Handles()
{
    // Built on first use, so a window constructed during static initialisation already finds the
    // map.
    static CHandleMap map;
    return map;
}

} // namespace

CWnd::CWnd()
{
    CHandleMap& h = Handles();
    m_hWnd = ++h.nLast;
    h.windows.emplace(m_hWnd, this);
}

CWnd::~CWnd()
{
    Handles().windows.erase(m_hWnd);
    // Children are orphaned, not deleted: whoever owns them still has to destroy them, and their
    // destructors must not reach back to this parent.
    for (CWnd* pChild : m_children)
        pChild->m_pParent = nullptr;
    if (m_pParent)
        std::erase(m_pParent->m_children, this);
    QWidget* pWidget = m_pWidget;
    // Cleared before the delete, because the widget's destroyed signal runs the lambda from Attach
    // while this destructor is still active.
    m_pWidget = nullptr;
    delete pWidget;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    const auto& windows = Handles().windows;
    const auto it = windows.find(hWnd);
    return it == windows.end() ? nullptr : it->second;
}

void CWnd::Attach(QWidget* pWidget, CWnd* pParent, UINT nID)
{
    m_pWidget = pWidget;
    m_nID = nID;
    m_pParent = pParent;
    if (pParent)
        pParent->m_children.push_back(this);
    // A widget deleted by its Qt parent first must not be deleted again.
    QObject::connect(pWidget, &QObject::destroyed, [this, pWidget] {
        // The comparison keeps the late destruction of an earlier widget from clearing a newer
        // one.
        if (m_pWidget == pWidget)
            m_pWidget = nullptr;
    });
}

CWnd* CWnd::GetDescendantWindow(UINT nID) const
{
    // Depth first: a child's whole subtree is searched before its next sibling, so with duplicate
    // IDs the first one met on that path wins.
    for (CWnd* pChild : m_children) {
        if (pChild->m_nID == nID)
            return pChild;
        if (CWnd* pFound = pChild->GetDescendantWindow(nID))
            return pFound;
    }
    return nullptr;
}

void CWnd::GetClientRect(CRect* pRect) const
{
    *pRect = {};
    if (m_pWidget)
        *pRect = CRect{0, 0, m_pWidget->width(), m_pWidget->height()};
}

void CWnd::GetWindowRect(CRect* pRect) const
{
    *pRect = {};
    if (m_pWidget) {
        // Right and bottom are exclusive, so they are computed from the size: left 10 and width
        // 100 give right 110, where QRect::right() would give 109. The position is relative to the
        // Qt parent when there is one.
        const QRect r = m_pWidget->geometry();
        *pRect = CRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight)
{
    if (m_pWidget)
        m_pWidget->setGeometry(x, y, nWidth, nHeight);
}

void CWnd::Invalidate(BOOL)
{
    if (!m_pWidget)
        return;
    m_pWidget->update();
    AfxAccessibleItemsChanged(m_pWidget);
}

void CWnd::InvalidateTree()
{
    Invalidate();
    for (CWnd* pChild : m_children)
        pChild->InvalidateTree();
}

void CWnd::UpdateWindow()
{
    // Paints before returning, whereas the update() in Invalidate only schedules a paint.
    if (m_pWidget)
        m_pWidget->repaint();
}

void CWnd::SetWindowText(const CString& text)
{
    if (m_pWidget)
        m_pWidget->setWindowTitle(QString::fromUtf8(text.GetString(), text.GetLength()));
}

CString CWnd::GetWindowText() const
{
    return m_pWidget ? CString(m_pWidget->windowTitle().toUtf8().toStdString()) : CString();
}

void CWnd::ShowWindow(BOOL bShow)
{
    if (m_pWidget)
        m_pWidget->setVisible(bShow);
}

BOOL CWnd::IsWindowVisible() const { return m_pWidget && m_pWidget->isVisible(); }

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

// Runs the handler at once and returns its result; the queue is not involved, so messages posted
// earlier are still waiting.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) { return WindowProc(message, wParam, lParam); }

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Records the message being handled, so that Default() can pass it on without being given its
    // arguments.
    const CScopedOverride<MSG> current(m_current, MSG{m_hWnd, message, wParam, lParam});
    if (message == WM_COMMAND)
        return OnCommand(wParam, lParam) ? 0 : DefWindowProc(message, wParam, lParam);
    if (const AFX_MSGMAP_ENTRY* e = FindEntry(message, 0, AfxSig::Message))
        return e->pfn(this, wParam, lParam, nullptr);
    return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    // A command is checked against its enabling when it arrives, not only when a menu or the
    // toolbar was last refreshed: a second click queued behind the first, or a command taken
    // by a pump inside another, does nothing while the command is disabled.
    const UINT nID = static_cast<UINT>(wParam & 0xFFFF);
    CCmdUI state(nID);
    state.DoUpdate(this);
    return state.IsEnabled() && OnCmdMsg(nID, CN_COMMAND, nullptr);
}

LRESULT CWnd::Default() { return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam); }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE)
        DestroyWindow();
    return 0;
}

void CWnd::DestroyWindow()
{
    // Only hides the widget. The object, its handle and its place in the tree last until the
    // destructor runs.
    if (m_pWidget)
        m_pWidget->hide();
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    QWidget* pWidget = pParent ? pParent->GetControlWidget(AfxPlatformKey(), static_cast<int>(nID)) : nullptr;
    if (!pWidget)
        return FALSE;
    // From here the control is deleted with this window, unless its Qt parent deletes it first.
    Attach(pWidget, pParent, nID);
    return TRUE;
}
