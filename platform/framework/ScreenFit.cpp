#include "ScreenFit.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The start of a span of length n inside [low, low + room), as near as it can be to at.
int Clamp(int at, int n, int low, int room) { return std::max(low, std::min(at, low + room - n)); }

} // namespace

void AfxFitToScreen(QWidget* pWindow)
{
    const QScreen* pScreen = pWindow->screen();
    const QWindow* pHandle = pWindow->windowHandle();
    if (!pScreen || !pHandle)
        return;
    const QRect area = pScreen->availableGeometry();
    // Zero until a window manager has framed the window. At a scale other than 1 the frame's
    // device pixels are rounded to ours: one more on each side covers what that may lose.
    const int nSlack = pWindow->devicePixelRatioF() == 1.0 ? 0 : 1;
    const QMargins frame = pHandle->frameMargins() + QMargins(nSlack, nSlack, nSlack, nSlack);
    const QSize client = pWindow->size().boundedTo(area.size().shrunkBy(frame)).expandedTo(pWindow->minimumSize());
    if (client != pWindow->size())
        pWindow->resize(client);
    const QSize whole = client.grownBy(frame);
    const QPoint at = pWindow->frameGeometry().topLeft();
    const QPoint inside(Clamp(at.x(), whole.width(), area.left(), area.width()),
                        Clamp(at.y(), whole.height(), area.top(), area.height()));
    if (inside != at)
        pWindow->move(inside); // a window's position is its frame's
}
