// The list view with a long duplicate list, scrolled to the end of a 1,000-pixel-high view:
// one repaint, and one click (toggle and repaint request), each measured alone.

#include "CFrameWnd.h"
#include "TwinlistApp.h"
#include "TwinlistDoc.h"
#include "TwinlistView.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct CSetup {
    explicit CSetup(int nEntries)
    {
        app.m_pszAppName = "Twinlist";
        app.InitInstance();
        auto* pFrame = static_cast<CFrameWnd*>(app.m_pMainWnd);
        pView = static_cast<CTwinlistView*>(pFrame->GetActiveView());
        CTwinlistDoc* pDoc = pView->GetDocument();
        char name[32];
        for (int i = 0; i < nEntries; ++i) {
            std::snprintf(name, sizeof name, "file%08d.dat", i / 2);
            pDoc->m_duplicates.Append(std::make_unique<CFileEntry>(CString(name), 0, 0, 1234, CString("c:\\some\\dir\\"), 0),
                                      static_cast<std::uint32_t>(i));
        }
        CRect rcFrame;
        CRect rcView;
        pFrame->GetWindowRect(&rcFrame);
        pView->GetClientRect(&rcView);
        pFrame->MoveWindow(rcFrame.left, rcFrame.top, 1000, 1000 + rcFrame.Height() - rcView.Height());
        app.PumpWaitingMessages();
        pView->UpdateWindow(); // measures the font and sets the scroll range
        pView->SendMessage(WM_KEYDOWN, VK_END, 1);
        app.PumpWaitingMessages();
    }
    ~CSetup() { app.ExitInstance(); }
    CTwinlistApp app;
    CTwinlistView* pView = nullptr;
};

CSetup& Setup()
{
    static CSetup setup(1000000);
    return setup;
}

void BM_RepaintAtTheEnd(benchmark::State& state)
{
    CSetup& s = Setup();
    for (auto _ : state)
        s.pView->UpdateWindow();
    CRect rc;
    s.pView->GetClientRect(&rc);
    state.counters["view_height_px"] = rc.Height();
    state.counters["scroll_y"] = s.pView->GetScrollPosition().y;
}

void BM_ClickAtTheEnd(benchmark::State& state)
{
    CSetup& s = Setup();
    CRect rc;
    s.pView->GetClientRect(&rc);
    for (auto _ : state)
        s.pView->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM32(10, rc.bottom / 2));
}

// A click and the repaint it asks for, as a person sees it.
void BM_ClickAndRepaintAtTheEnd(benchmark::State& state)
{
    CSetup& s = Setup();
    CRect rc;
    s.pView->GetClientRect(&rc);
    for (auto _ : state) {
        s.pView->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM32(10, rc.bottom / 2));
        s.pView->UpdateWindow();
    }
}

} // namespace

BENCHMARK(BM_RepaintAtTheEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickAtTheEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClickAndRepaintAtTheEnd)->Unit(benchmark::kMillisecond);
