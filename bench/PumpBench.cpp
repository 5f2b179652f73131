// The walker's one-message pump when nothing waits, with the status text changed before each
// call as the walk does: what it costs per call. With two per directory this gives the pump's
// share of a search (50,000 directories: 100,000 calls).

#include "AfxIds.h"
#include "CStatusBar.h"
#include "Message.h"
#include "TwinlistApp.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_PumpWithNothingWaiting(benchmark::State& state)
{
    CTwinlistApp app;
    app.m_pszAppName = "Twinlist";
    app.InitInstance();
    app.PumpWaitingMessages();
    auto* pStatusBar = dynamic_cast<CStatusBar*>(app.m_pMainWnd->GetDescendantWindow(AFX_IDW_STATUS_BAR));
    const CString texts[2] = {CString("Searching c:\\one\\directory\\*.*..."), CString("Searching c:\\another\\*.*...")};
    int n = 0;
    MSG msg;
    for (auto _ : state) {
        pStatusBar->SetPaneText(0, texts[++n & 1], TRUE);
        if (::PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    app.ExitInstance();
}

} // namespace

BENCHMARK(BM_PumpWithNothingWaiting);
