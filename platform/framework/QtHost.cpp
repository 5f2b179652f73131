/*
 * Connects Qt widgets to the CWnd behind them. Keys, left clicks, wheel turns and the close box
 * are packed into messages and posted, so they are handled when the queue is read and not inside
 * the Qt event. Painting, resizing and tooltip texts call the window directly. The widgets hold a
 * plain pointer to the CWnd, which must stay valid as long as they receive events.
 */
#include "QtHost.h"

#include "CWnd.h"
#include "Resources.h"
#include "ScreenFit.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdint>

QImage AfxLoadImage(const CImageResource* pResource)
{
    QImage image;
    if (pResource)
        image.loadFromData(pResource->bytes.data(), static_cast<int>(pResource->bytes.size()));
    return image;
}

UINT AfxVirtualKeyFromQt(int nQtKey)
{
    // Qt numbers these keys by their ASCII codes, as virtual keys are, so no table is needed.
    // Letters come out as capitals whatever Shift is; TranslateMessage settles the case later.
    if ((nQtKey >= Qt::Key_A && nQtKey <= Qt::Key_Z) || (nQtKey >= Qt::Key_0 && nQtKey <= Qt::Key_9))
        return static_cast<UINT>(nQtKey);
    if (nQtKey >= Qt::Key_F1 && nQtKey <= Qt::Key_F24)
        return VK_F1 + static_cast<UINT>(nQtKey - Qt::Key_F1);
    switch (nQtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return ' ';
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

// The bits travel in the message's lParam, where TranslateMessage reads them: Control or Alt keeps
// a key from also producing a WM_CHAR.
LPARAM AfxKeyModifiers(Qt::KeyboardModifiers modifiers)
{
    LPARAM l = 0;
    if (modifiers & Qt::ControlModifier)
        l |= KF_CONTROL;
    if (modifiers & Qt::ShiftModifier)
        l |= KF_SHIFT;
    if (modifiers & Qt::AltModifier)
        l |= KF_ALT;
    return l;
}

namespace {

// The 1 in lParam is the repeat count, as in Windows. Keys without a virtual-key code post
// nothing.
void PostKey(CWnd* pWnd, QKeyEvent* e)
{
    const UINT vk = AfxVirtualKeyFromQt(e->key());
    if (vk == 0)
        return;
    ::PostMessage(pWnd->GetSafeHwnd(), WM_KEYDOWN, vk, 1 | AfxKeyModifiers(e->modifiers()));
}

} // namespace

CQtCanvas::CQtCanvas(CWnd* pWnd, QWidget* pParent) : QWidget(pParent), m_pWnd(pWnd)
{
    setFocusPolicy(Qt::StrongFocus);
    // The window background a list is drawn on.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

bool CQtCanvas::event(QEvent* e)
{
    if (e->type() != QEvent::ToolTip)
        return QWidget::event(e);
    const auto* pHelp = static_cast<QHelpEvent*>(e);
    const CString text = m_pWnd->GetToolTipText(CPoint{pHelp->pos().x(), pHelp->pos().y()});
    // An empty text also takes down a tip left over from another spot.
    if (text.IsEmpty()) {
        QToolTip::hideText();
        e->ignore();
    } else {
        QToolTip::showText(pHelp->globalPos(), QString::fromUtf8(text.GetString(), text.GetLength()), this);
    }
    return true;
}

// Qt lets a widget be painted only during its paint event, so this cannot wait in the queue.
void CQtCanvas::paintEvent(QPaintEvent*) { m_pWnd->OnPaint(); }

void CQtCanvas::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    ::PostMessage(m_pWnd->GetSafeHwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM32(p.x(), p.y()));
}

void CQtCanvas::keyPressEvent(QKeyEvent* e) { PostKey(m_pWnd, e); }

void CQtCanvas::wheelEvent(QWheelEvent* e)
{
    // The signed turn goes in the upper half of the low 32 bits: -120 becomes 0xFF88 and then
    // 0xFF880000. Without the unsigned step, the sign would spread into the bits above.
    const auto nTurn = static_cast<std::uint16_t>(static_cast<short>(e->angleDelta().y()));
    const QPoint p = e->position().toPoint();
    ::PostMessage(m_pWnd->GetSafeHwnd(), WM_MOUSEWHEEL, static_cast<WPARAM>(nTurn) << 16, MAKELPARAM32(p.x(), p.y()));
    e->accept();
}

void CQtCanvas::resizeEvent(QResizeEvent*) { m_pWnd->OnSize(); }

CQtFrame::CQtFrame(CWnd* pWnd) : m_pWnd(pWnd) {}

bool CQtFrame::event(QEvent* e)
{
    // The frame's size is known only once the window manager has framed the shown window, which
    // it tells by moving it: the first moments after showing, the window is fitted again at each
    // move and resize. Later ones are the user's.
    const auto now = std::chrono::steady_clock::now();
    // Until the first Show, m_fitUntil is the clock's epoch, so earlier moves are not fitted. Each
    // later Show starts a new two seconds.
    if (e->type() == QEvent::Show) {
        m_fitUntil = now + std::chrono::seconds(2);
        AfxFitToScreen(this);
    } else if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && now < m_fitUntil) {
        // Fitting can itself cause a move or resize and lead back here; it ends because
        // AfxFitToScreen changes only a size or position that differs.
        AfxFitToScreen(this);
    }
    return QMainWindow::event(e);
}

void CQtFrame::closeEvent(QCloseEvent* e)
{
    // Ignoring the event keeps the window open, and whoever handles WM_CLOSE decides what happens.
    e->ignore();
    ::PostMessage(m_pWnd->GetSafeHwnd(), WM_CLOSE);
}

void CQtFrame::keyPressEvent(QKeyEvent* e) { PostKey(m_pWnd, e); }
