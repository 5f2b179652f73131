/*
 * Shows a local HTML help file in a single text browser, made on first use, reused while it is
 * open and deleted when closed. An event filter catches plain F1, asks a callback for the context
 * and passes it to the application's WinHelp. Contexts are kept as a dynamic property on widgets
 * and actions, and AfxShowHelp turns one into the URL fragment the browser scrolls to.
 */
#include "HelpWindow.h"

#include "CWinApp.h"
#include "CWnd.h"
#include "PlatformAccess.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>

#include <filesystem>

namespace {

constexpr char kContextProperty[] = "afxHelpContext";

// The pointer clears itself when the browser is deleted, by its own close or together with its
// owner, so a null here tells AfxShowHelp to build a new one.
QPointer<QTextBrowser>& TheWindow()
{
    static QPointer<QTextBrowser> pWindow;
    return pWindow;
}

// A window of about 80 average characters by 35 lines, never larger than the screen.
QSize HelpWindowSize(const QWidget& window)
{
    // The limit is nine tenths of the available area: on 1920 by 1080 the window gets at most 1728
    // by 972.
    const QFontMetrics fm = window.fontMetrics();
    QSize size(fm.averageCharWidth() * 80, fm.lineSpacing() * 35);
    if (const QScreen* pScreen = window.screen())
        size = size.boundedTo(pScreen->availableGeometry().size() * 9 / 10);
    return size;
}

class CF1Filter : public QObject {
public:
    CF1Filter(std::function<DWORD()> context, QObject* pParent) : QObject(pParent), m_context(std::move(context)) {}

protected:
    bool eventFilter(QObject* pWatched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F1 ||
            static_cast<QKeyEvent*>(e)->modifiers() != Qt::NoModifier)
            return QObject::eventFilter(pWatched, e);
        // The context is taken while the menus are still open, because closing them can clear the
        // highlighted item a callback may look at.
        const DWORD dwContext = m_context();
        while (QWidget* pPopup = QApplication::activePopupWidget())
            pPopup->close();
        if (CWinApp* pApp = AfxGetApp())
            pApp->WinHelp(dwContext);
        return true;
    }

private:
    std::function<DWORD()> m_context;
};

} // namespace

// The program /opt/x/bin/app gives /opt/x/share/app/app.html, and /opt/x/app gives
// /opt/x/app.html. The result is empty when the link cannot be read, and the file itself is not
// looked for here.
CString AfxDefaultHelpFilePath()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return CString();
    const std::string name = exe.filename().string();
    const std::filesystem::path dir = exe.parent_path();
    const std::filesystem::path file = dir.filename() == "bin" ? dir.parent_path() / "share" / name / (name + ".html")
                                                               : dir / (name + ".html");
    return CString(file.string().c_str());
}

QString AfxHelpAnchor(DWORD dwContext) { return "0x" + QString::number(dwContext, 16).toUpper(); }

CHelpShown AfxShowHelp(const QString& file, DWORD dwContext)
{
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable())
        return CHelpShown::Missing;
    if (info.size() > kMaxHelpBytes)
        return CHelpShown::TooLarge;
    // A window outside the open dialog would take no input while the dialog is up.
    QWidget* pOwner = QApplication::activeModalWidget();
    if (!pOwner)
        if (CWnd* pMainWnd = AfxGetMainWnd())
            pOwner = pMainWnd->GetWidget(AfxPlatformKey());
    QPointer<QTextBrowser>& pWindow = TheWindow();
    const bool bNew = !pWindow;
    if (bNew) {
        pWindow = new QTextBrowser(pOwner);
        pWindow->setAttribute(Qt::WA_DeleteOnClose);
        pWindow->setOpenLinks(true);
        pWindow->setOpenExternalLinks(false); // the help file opens nothing outside itself
        auto* pEsc = new QShortcut(QKeySequence(Qt::Key_Escape), pWindow);
        QObject::connect(pEsc, &QShortcut::activated, pWindow, &QWidget::close);
    }
    // Qt::Window makes the browser a top-level window instead of a child drawn inside its owner.
    // Changing the parent also hides it, which the show() below undoes.
    if (pWindow->parentWidget() != pOwner || bNew)
        pWindow->setParent(pOwner, Qt::Window);
    pWindow->verticalScrollBar()->setValue(0); // where a context has no topic
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    if (dwContext != 0)
        url.setFragment(AfxHelpAnchor(dwContext));
    pWindow->setSource(url);
    // The title comes from the loaded document, so this must follow setSource.
    pWindow->setWindowTitle(pWindow->documentTitle());
    if (bNew)
        pWindow->resize(HelpWindowSize(*pWindow));
    pWindow->show();
    pWindow->raise();
    pWindow->activateWindow();
    return CHelpShown::Shown;
}

void AfxSetHelpContext(QObject* pObject, DWORD dwContext) { pObject->setProperty(kContextProperty, dwContext); }

// Only widgets lead on to a parent; an action is asked for its own property alone. A context
// explicitly set to 0 ends the search too.
DWORD AfxHelpContextOf(const QObject* pObject)
{
    for (; pObject; pObject = pObject->isWidgetType() ? static_cast<const QWidget*>(pObject)->parentWidget() : nullptr)
        if (const QVariant v = pObject->property(kContextProperty); v.isValid())
            return v.toUInt();
    return 0;
}

// The filter is a child of the widget and is deleted with it.
void AfxHelpOnF1(QWidget* pWidget, std::function<DWORD()> context)
{
    pWidget->installEventFilter(new CF1Filter(std::move(context), pWidget));
}
