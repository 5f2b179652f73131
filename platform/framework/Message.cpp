#include "Message.h"

#include "CWinApp.h"
#include "CWnd.h"
#include "ScopedOverride.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <deque>

namespace {

struct CQueue {
    std::deque<MSG> messages;
    int nDispatchDepth = 0;
    bool bWaiting = false; // GetMessage waits inside Qt's event loop
    std::chrono::steady_clock::time_point lastNative{};
};

CQueue& Queue()
{
    static CQueue queue;
    return queue;
}

// About a frame: native input and paints reach Qt this often while a pump runs.
constexpr auto kNativeInterval = std::chrono::milliseconds(15);

} // namespace

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CQueue& q = Queue();
    q.messages.push_back(MSG{hWnd, message, wParam, lParam});
    // Only a GetMessage waiting inside Qt needs waking: everywhere else the queue is read before
    // any wait, so a message posted from the program's own code costs no Qt event and no
    // system call (a message that posts itself again at every pump of a search did).
    if (q.bWaiting)
        if (auto* app = QCoreApplication::instance())
            QCoreApplication::postEvent(app, new QEvent(QEvent::None));
    return TRUE;
}

void PostQuitMessage(int nExitCode) { PostMessage(0, WM_QUIT, static_cast<WPARAM>(nExitCode), 0); }

void AfxProcessNativeEvents()
{
    Queue().lastNative = std::chrono::steady_clock::now();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

BOOL GetMessage(MSG* pMsg)
{
    CQueue& q = Queue();
    bool bIdleDone = false;
    while (q.messages.empty()) {
        if (!bIdleDone) {
            bIdleDone = true;
            if (CWinApp* app = AfxGetApp())
                app->OnIdle(0);
            AfxProcessNativeEvents();
            continue;
        }
        q.lastNative = std::chrono::steady_clock::now();
        const CScopedOverride<bool> waiting(q.bWaiting, true);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    *pMsg = q.messages.front();
    q.messages.pop_front();
    return pMsg->message != WM_QUIT;
}

BOOL PeekMessage(MSG* pMsg, HWND, UINT, UINT, UINT wRemoveMsg)
{
    CQueue& q = Queue();
    if (std::chrono::steady_clock::now() - q.lastNative >= kNativeInterval)
        AfxProcessNativeEvents();
    if (q.messages.empty())
        return FALSE;
    *pMsg = q.messages.front();
    if (wRemoveMsg & PM_REMOVE)
        q.messages.pop_front();
    return TRUE;
}

BOOL TranslateMessage(const MSG* pMsg)
{
    if (pMsg->message != WM_KEYDOWN)
        return FALSE;
    const auto vk = static_cast<UINT>(pMsg->wParam);
    const bool bPrintable = (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || vk == ' ';
    if (!bPrintable || (pMsg->lParam & (KF_CONTROL | KF_ALT)))
        return FALSE;
    const bool bShift = (pMsg->lParam & KF_SHIFT) != 0;
    const UINT ch = (vk >= 'A' && vk <= 'Z' && !bShift) ? vk + ('a' - 'A') : vk;
    PostMessage(pMsg->hwnd, WM_CHAR, ch, pMsg->lParam);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* pMsg)
{
    CQueue& q = Queue();
    if (pMsg->message == WM_QUIT) {
        // Only a pump inside a handler dispatches a quit: the main loop ends on it instead.
        if (CWinApp* app = AfxGetApp())
            app->DeferEnding(WM_QUIT);
        return 0;
    }
    CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
    if (!pWnd)
        return 0;
    const CScopedOverride<int> depth(q.nDispatchDepth, q.nDispatchDepth + 1);
    return pWnd->WindowProc(pMsg->message, pMsg->wParam, pMsg->lParam);
}

int AfxGetDispatchDepth() { return Queue().nDispatchDepth; }

bool AfxPumpWhileWaiting()
{
    MSG msg;
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return true;
}
