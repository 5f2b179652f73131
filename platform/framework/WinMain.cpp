#include "WinMain.h"

#include "AfxIds.h"
#include "CWinApp.h"
#include "DriveMap.h"
#include "StringTable.h"
#include "X11.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

CGuiSession::CGuiSession(const char* lpszArgv0)
{
    m_argv[0] = const_cast<char*>(lpszArgv0 ? lpszArgv0 : "twinlist");
    m_argv[1] = nullptr;
    m_pApp = std::make_unique<QApplication>(m_argc, m_argv);
    QApplication::setQuitOnLastWindowClosed(false);
}

CGuiSession::~CGuiSession() = default;

BOOL AfxCheckDisplay()
{
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (set("QT_QPA_PLATFORM") || set("WAYLAND_DISPLAY"))
        return TRUE;
    if (!set("DISPLAY")) {
        std::fprintf(stderr, "twinlist: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)\n");
        return FALSE;
    }
    // Qt would abort on a display it cannot open; say so plainly instead.
    if (AfxX11DisplayOpens())
        return TRUE;
    std::fprintf(stderr, "twinlist: cannot open the display %s\n", std::getenv("DISPLAY"));
    return FALSE;
}

int AfxWinMain(int argc, char** argv)
{
    // The drive map is read now, so that a malformed TWINLIST_DRIVES is told at start-up.
    AfxGetDriveMap();
    if (!AfxCheckDisplay())
        return 1;
    CGuiSession session(argc > 0 ? argv[0] : nullptr);
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return 1;
    if (pApp->m_pszAppName.IsEmpty())
        pApp->m_pszAppName = AfxLoadString(AFX_IDS_APP_TITLE);
    if (!pApp->InitInstance())
        return pApp->ExitInstance();
    return pApp->Run();
}
