// Help: F1, context help's click and the help window, on the help file the program ships.

#include "AfxIds.h"
#include "AppFixture.h"
#include "CDialog.h"
#include "CFrameWnd.h"
#include "DrivesDlg.h"
#include "HelpWindow.h"
#include "MainFrame.h"
#include "MessageBox.h"
#include "PlatformAccess.h"
#include "Resource.h"
#include "Resources.h"
#include "TempTree.h"
#include "TwinlistApp.h"
#include "TwinlistView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the help window shows: its title (empty when no help window shows) and the headings
// in sight, top to bottom, and whether it shows the end of the help file.
struct CShownHelp {
    std::string title;
    std::vector<std::string> headings;
    bool bAtEnd = false;

    // A topic is shown when its heading is the first in sight, or, for a topic too near the end
    // to be scrolled to the top, in sight.
    bool Shows(const std::string& topic) const
    {
        return !headings.empty() && (headings.front() == topic ||
                                     (bAtEnd && std::find(headings.begin(), headings.end(), topic) != headings.end()));
    }
};

CShownHelp ShownHelp()
{
    for (QWidget* pWidget : QApplication::allWidgets()) {
        auto* pBrowser = qobject_cast<QTextBrowser*>(pWidget);
        if (!pBrowser || !pBrowser->isVisible())
            continue;
        CShownHelp shown{pBrowser->windowTitle().toStdString(), {}, false};
        const int nTop = pBrowser->verticalScrollBar()->value();
        const int nBottom = nTop + pBrowser->viewport()->height();
        shown.bAtEnd = nTop == pBrowser->verticalScrollBar()->maximum();
        const QAbstractTextDocumentLayout* pLayout = pBrowser->document()->documentLayout();
        for (QTextBlock b = pBrowser->document()->begin(); b.isValid(); b = b.next())
            if (b.blockFormat().headingLevel() == 2)
                if (const QRectF r = pLayout->blockBoundingRect(b); r.top() >= nTop && r.bottom() <= nBottom)
                    shown.headings.push_back(b.text().toStdString());
        return shown;
    }
    return {};
}

void CloseHelp()
{
    for (QWidget* pWidget : QApplication::allWidgets())
        if (auto* pBrowser = qobject_cast<QTextBrowser*>(pWidget))
            pBrowser->close();
}

QWidget* MainWidget() { return AfxGetMainWnd()->GetWidget(AfxPlatformKey()); }

QToolButton* Button(UINT nID)
{
    for (const auto& b : static_cast<CMainFrame*>(AfxGetMainWnd())->m_wndToolBar.GetButtons(AfxPlatformKey()))
        if (b.nID == nID)
            return b.pButton;
    return nullptr;
}

} // namespace

// Each way of asking shows the topic of what it asked about, at the top of the help window.
TEST(Help, EachWayOfAskingShowsItsTopic)
{
    struct Case {
        const char* what;
        std::function<CShownHelp(CAppFixture&)> ask;
        const char* topic;
    };
    const std::vector<Case> cases = {
        {"F1 in the window",
         [](CAppFixture& app) {
             QTest::keyClick(MainWidget(), Qt::Key_F1);
             app.Pump();
             return ShownHelp();
         },
         "The Twinlist window"},
        {"the help command", [](CAppFixture& app) {
             app.PostCommand(ID_HELP);
             app.Pump();
             return ShownHelp();
         }, "The Twinlist window"},
        {"context help, a click on the Delete Files button",
         [](CAppFixture& app) {
             app.PostCommand(ID_CONTEXT_HELP);
             app.Pump();
             QTest::mouseClick(Button(ID_FILE_DELETEFILES), Qt::LeftButton);
             return ShownHelp();
         },
         "File > Delete Files"},
        {"context help, a click on the status bar",
         [](CAppFixture& app) {
             app.PostCommand(ID_CONTEXT_HELP);
             app.Pump();
             QTest::mouseClick(app.StatusBar()->GetWidget(AfxPlatformKey()), Qt::LeftButton);
             return ShownHelp();
         },
         "The status bar"},
        {"context help, a click on Search in the File menu",
         [](CAppFixture& app) {
             app.PostCommand(ID_CONTEXT_HELP);
             app.Pump();
             QMenu* pFile = static_cast<QMainWindow*>(MainWidget())->menuBar()->findChildren<QMenu*>().front();
             pFile->popup(QPoint(0, 0));
             QAction* pSearch = pFile->actions().at(1);
             QTest::mouseClick(pFile, Qt::LeftButton, {}, pFile->actionGeometry(pSearch).center());
             EXPECT_FALSE(pFile->isVisible());
             return ShownHelp();
         },
         "File > Search"},
        {"F1 in the File menu on Cancel Search",
         [](CAppFixture&) {
             QMenu* pFile = static_cast<QMainWindow*>(MainWidget())->menuBar()->findChildren<QMenu*>().front();
             pFile->popup(QPoint(0, 0));
             pFile->setActiveAction(pFile->actions().at(2));
             QTest::keyClick(pFile, Qt::Key_F1);
             EXPECT_FALSE(pFile->isVisible());
             return ShownHelp();
         },
         "File > Cancel Search"},
        {"F1 in Select Drives",
         [](CAppFixture& app) {
             CShownHelp shown; // while the dialog is open: the help window goes with it
             CDialog::CDriverScope driver([&](CDialog& d) {
                 QTest::keyClick(d.GetControlWidget(AfxPlatformKey(), IDC_DRIVELIST), Qt::Key_F1);
                 shown = ShownHelp();
                 d.EndDialog(IDCANCEL);
             });
             app.PostCommand(ID_FILE_DRIVES);
             app.Pump();
             return shown;
         },
         "File > Drives and the Select Drives dialog"},
        {"F1 in a question",
         [](CAppFixture&) {
             CShownHelp shown; // while the box is open: the help window goes with it
             QTimer::singleShot(0, [&] {
                 auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                 ASSERT_NE(pBox, nullptr);
                 QTest::keyClick(pBox, Qt::Key_F1);
                 shown = ShownHelp();
                 pBox->done(QMessageBox::No);
             });
             AfxMessageBox("Delete File:\nc:\\a.txt", MB_YESNOCANCEL | MB_ICONEXCLAMATION);
             return shown;
         },
         "Questions and messages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAppFixture app;
        AfxGetApp()->m_pszHelpFilePath = HELPFILE;
        const CShownHelp shown = c.ask(app);
        EXPECT_EQ(shown.title, "Twinlist Help");
        EXPECT_TRUE(shown.Shows(c.topic)) << (shown.headings.empty() ? "no heading" : shown.headings.front());
        CloseHelp();
    }
}

// A help file that is missing, no regular file (a FIFO would hold the window in its open), or
// too large to lay out without holding the window for seconds is reported, and nothing shown.
TEST(Help, AHelpFileThatCannotBeShownIsReported)
{
    CTempTree tree;
    const std::string fifo = tree.Path("fifo.html").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = tree.Path("large.html").string();
    std::ofstream(large) << "<html><body>" << std::string(kMaxHelpBytes, 'x') << "</body></html>";
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"/nonexistent/twinlist.html", "Cannot find the help file /nonexistent/twinlist.html."},
        {fifo, "Cannot find the help file " + fifo + "."},
        {large, "The help file " + large + " is too large to show."},
    };
    for (const auto& c : cases) {
        CAppFixture app;
        AfxGetApp()->m_pszHelpFilePath = CString(c.file);
        std::string message;
        CMessageBoxResponderScope responder([&](const CString& text, UINT) {
            message = text.GetString();
            return IDOK;
        });
        app.PostCommand(ID_HELP);
        app.Pump();
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(ShownHelp().title, "") << c.file;
    }
}

// Every command of the menus and the toolbar, every dialog, the window and its bars have a
// topic in the help file.
TEST(Help, EveryCommandAndWindowHasATopic)
{
    std::ifstream in(HELPFILE);
    std::stringstream text;
    text << in.rdbuf();
    const std::string html = text.str();
    const auto hasTopic = [&](DWORD dwContext) {
        return html.find("<a name=\"" + AfxHelpAnchor(dwContext).toStdString() + "\"></a>") != std::string::npos;
    };
    CAppFixture app;
    for (const CMenuPopupResource& popup : AfxFindMenu(IDR_MAINFRAME)->popups)
        for (const CMenuItemResource& item : popup.items) {
            if (item.nID != 0) {
                EXPECT_TRUE(hasTopic(HID_BASE_COMMAND + item.nID)) << item.lpszText;
            }
        }
    for (const auto& b : static_cast<CMainFrame*>(AfxGetMainWnd())->m_wndToolBar.GetButtons(AfxPlatformKey()))
        EXPECT_TRUE(hasTopic(HID_BASE_COMMAND + b.nID)) << b.nID;
    for (DWORD dwContext : {HID_BASE_RESOURCE + IDR_MAINFRAME, HID_BASE_RESOURCE + IDD_DRIVES,
                            HID_BASE_RESOURCE + IDD_ABOUTBOX, HID_BASE_PROMPT, HID_BASE_CONTROL + AFX_IDW_TOOLBAR,
                            HID_BASE_CONTROL + AFX_IDW_STATUS_BAR, HID_BASE_COMMAND + ID_HELP,
                            HID_BASE_COMMAND + ID_CONTEXT_HELP})
        EXPECT_TRUE(hasTopic(dwContext)) << std::hex << dwContext;
}
