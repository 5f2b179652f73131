#pragma once
// Platform-internal: the Qt widgets under our windows. Each turns native input into messages
// posted to our queue; paint is the one thing delivered directly.

#include "Message.h"

#include <QImage>
#include <QMainWindow>
#include <QWidget>

#include <chrono>

class CWnd;
struct CImageResource;

// The image a bitmap or icon resource holds; a null image when there is none or it cannot be read.
QImage AfxLoadImage(const CImageResource* pResource);

// Translates a Qt key to a virtual-key code, 0 when it has none.
UINT AfxVirtualKeyFromQt(int nQtKey);
LPARAM AfxKeyModifiers(Qt::KeyboardModifiers modifiers);

// The drawing surface of a view: paints through the window, posts mouse and keys.
class CQtCanvas : public QWidget {
public:
    CQtCanvas(CWnd* pWnd, QWidget* pParent);
    CWnd* GetWnd() const { return m_pWnd; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    CWnd* m_pWnd;
};

// The main window: its close box posts WM_CLOSE instead of closing. It opens inside the screen,
// its frame included.
class CQtFrame : public QMainWindow {
public:
    explicit CQtFrame(CWnd* pWnd);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    CWnd* m_pWnd;
    // Until when the window is fitted to the screen as the window manager frames it.
    std::chrono::steady_clock::time_point m_fitUntil;
};
