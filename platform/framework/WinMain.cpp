#include "WinMain.h"

#include "Accessible.h"
#include "Ansi.h"
#include "AfxIds.h"
#include "CWinApp.h"
#include "DriveMap.h"
#include "FileSystem.h"
#include "StringTable.h"
#include "X11.h"

#include <QApplication>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QTextLayout>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

class CLockKeyWatch : public QObject {
protected:
    bool eventFilter(QObject* pWatched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            const int nKey = static_cast<QKeyEvent*>(e)->key();
            // A message with no window: taking it ends the wait, and the idle update after it
            // reads the locks again. Caps Lock goes off on its release, hence both.
            if (nKey == Qt::Key_CapsLock || nKey == Qt::Key_NumLock || nKey == Qt::Key_ScrollLock)
                ::PostMessage(0, WM_NULL);
        }
        return QObject::eventFilter(pWatched, e);
    }
};

// The desktop's style, but greyed menu items take the highlight as the others do, so that the
// status bar shows their prompt too.
class CStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* pOption, const QWidget* pWidget,
                  QStyleHintReturn* pReturn) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, pOption, pWidget, pReturn);
    }
};

// Whether the application's font, or a font Qt falls back on, has a glyph for cp: laid out
// alone, the character gets no glyph 0 (the box). Asked once a character.
bool HasGlyph(char32_t cp)
{
    static std::mutex mutex;
    static std::unordered_map<char32_t, bool> known;
    const std::lock_guard lock(mutex);
    if (const auto it = known.find(cp); it != known.end())
        return it->second;
    QTextLayout layout(QString::fromUcs4(&cp, 1), QApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool bDrawn = true;
    for (const QGlyphRun& run : layout.glyphRuns())
        for (const quint32 glyph : run.glyphIndexes())
            bDrawn &= glyph != 0;
    return known[cp] = bDrawn;
}

} // namespace

CGuiSession::CGuiSession(const char* lpszArgv0)
{
    m_argv[0] = const_cast<char*>(lpszArgv0 ? lpszArgv0 : "twinlist");
    m_argv[1] = nullptr;
    m_pApp = std::make_unique<QApplication>(m_argc, m_argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(new CStyle); // the application takes it over
    AfxInstallAccessibility();
    AfxSetGlyphTest(&HasGlyph);
    m_pLockKeyWatch = std::make_unique<CLockKeyWatch>();
    m_pApp->installEventFilter(m_pLockKeyWatch.get());
}

CGuiSession::~CGuiSession()
{
    AfxSetGlyphTest(nullptr); // it asks the application's fonts
    m_pApp->removeEventFilter(m_pLockKeyWatch.get());
}

namespace {

const char* Variable(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// Whether the Wayland compositor named by WAYLAND_DISPLAY takes a connection.
bool WaylandAnswers(const char* display)
{
    std::string path = display;
    if (path.front() != '/') {
        const char* runtime = Variable("XDG_RUNTIME_DIR");
        if (!runtime)
            return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool bAnswers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bAnswers;
}

} // namespace

BOOL AfxCheckDisplay()
{
    // Qt aborts on a display it cannot open; each display is tried here first, and the one that
    // answers is the one Qt is told to use: Wayland natively where it answers, else X.
    const char* platform = Variable("QT_QPA_PLATFORM");
    const std::string forced = platform ? platform : "";
    if (platform && forced.rfind("wayland", 0) != 0 && forced.rfind("xcb", 0) != 0)
        return TRUE; // offscreen and the like need no display
    const char* wayland = Variable("WAYLAND_DISPLAY");
    const char* x = Variable("DISPLAY");
    const bool bWayland = wayland && WaylandAnswers(wayland);
    const bool bX = x && AfxX11DisplayOpens();
    const bool bUsable = forced.rfind("wayland", 0) == 0 ? bWayland : forced.rfind("xcb", 0) == 0 ? bX : bWayland || bX;
    if (!bUsable) {
        if (!wayland && !x)
            std::fprintf(stderr, "twinlist: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)\n");
        else
            std::fprintf(stderr, "twinlist: no display answers (Wayland display %s, X display %s)\n",
                         wayland ? wayland : "not set", x ? x : "not set");
        return FALSE;
    }
    if (!platform)
        setenv("QT_QPA_PLATFORM", bWayland ? (bX ? "wayland;xcb" : "wayland") : "xcb", 1);
    return TRUE;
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
    const int nStatus = AfxRunInstance(pApp);
    AfxWaitForDeletions();
    return nStatus;
}

int AfxRunInstance(CWinApp* pApp)
{
    if (!pApp->InitInstance())
        return pApp->ExitInstance();
    if (!pApp->m_pMainWnd) {
        pApp->ExitInstance();
        return 1;
    }
    return pApp->Run();
}
