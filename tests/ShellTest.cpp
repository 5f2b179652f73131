// The application shell through the real framework: start-up state, shortcut keys, prompts,
// the About box, ending during a search, and the profile file.

#include "AfxIds.h"
#include "AppFixture.h"
#include "CDialog.h"
#include "CFrameWnd.h"
#include "CToolBar.h"
#include "FileDialog.h"
#include "MainFrame.h"
#include "MemoryFileSystem.h"
#include "MessageBox.h"
#include "PlatformAccess.h"
#include "ProfileFile.h"
#include "ResourceTables.h"
#include "Resources.h"
#include "TwinlistApp.h"
#include "WinMain.h"
#include "TempTree.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QTest>
#include <QToolButton>

#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The window comes from the global application object, not from app, so a call is valid only while
// an application with a CMainFrame as its main window is running.
CMainFrame* Frame(const CAppFixture& app) { return static_cast<CMainFrame*>(AfxGetApp()->m_pMainWnd); }

// Gives null for a command that has no button. StartUpState relies on this for ID_APP_EXIT, which
// is in the menu but not among the five toolbar buttons.
QToolButton* Button(const CAppFixture& app, UINT nID)
{
    for (const auto& b : Frame(app)->m_wndToolBar.GetButtons(AfxPlatformKey()))
        if (b.nID == nID)
            return b.pButton;
    return nullptr;
}

// Records what each command leaves behind, so a key can be matched to the command it gave.
class Observed {
public:
    // Each responder logs one word and then declines: the dialog is cancelled, a box answers IDNO,
    // File > Open returns FALSE. A command thus goes no further than its first question, and the
    // log tells which question that was.
    explicit Observed(CAppFixture& app)
        : m_app(app), m_dialogs([this](CDialog& d) { log.push_back("dialog"); d.EndDialog(IDCANCEL); }),
          m_boxes([this](const CString& text, UINT) {
              // The delete question is told from other boxes by its opening words alone. If that
              // text changes, Ctrl+E is logged as "box" and ShortcutKeys fails.
              log.push_back(text.View().starts_with("Delete File:") ? "delete" : "box");
              return IDNO;
          }),
          m_open([this](CString&) {
              log.push_back("open");
              return FALSE;
          }),
          m_use(m_mem)
    {
        m_mem.AddFile("c:\\x");
        // A search is seen by its directory reads. The only file is c:\x, so a walk of c has one
        // directory to read and logs "search" once.
        m_mem.onFindFirst = [this](const CString&) { log.push_back("search"); };
    }
    // Every command enabled that can be: drives chosen, a line highlighted.
    void Ready()
    {
        CTwinlistDoc* pDoc = m_app.Doc();
        pDoc->m_strDrives = "c\n";
        pDoc->m_bDrivesChosen = TRUE;
        // Emptied before the append, so a second call of Ready on the same document still leaves
        // exactly one entry, in step with m_nMarked = 1 below.
        pDoc->EmptyLists();
        pDoc->m_duplicates.Append(std::make_unique<CFileEntry>(CString("x"), 0, 0, 0, CString("c:\\"), 0xFF), 0);
        pDoc->m_nMarked = 1;
        // A size other than {0, 0}, so that Result can tell when a command has reset the document.
        pDoc->m_sizeDoc = CSize{0, 7};
    }
    // Joins the logged words with commas: "dialog" followed by "box" would read "dialog,box".
    // Nothing logged and an untouched size give the empty string, which the tests read as "the key
    // did nothing".
    std::string Result() const
    {
        std::string s;
        for (const auto& l : log)
            s += (s.empty() ? "" : ",") + l;
        // New asks nothing and so logs nothing; it is recognised by the size going from the {0, 7}
        // of Ready to {0, 0}. Without a call of Ready first, a document of size {0, 0} would also
        // read as "new".
        if (m_app.Doc()->m_sizeDoc == CSize{0, 0})
            s += (s.empty() ? "" : ",") + std::string("new");
        return s;
    }
    std::vector<std::string> log;
    // Lets a test put its own onFindFirst in place of the one set above. After that, searches no
    // longer log "search".
    CMemoryFileSystem& Mem() { return m_mem; }

private:
    // The order of these members matters: m_use refers to m_mem, so it is declared after it, which
    // makes it start later and end earlier than the file system it puts in use. The responders
    // write to log, which is declared before them and outlives them.
    CAppFixture& m_app;
    CMemoryFileSystem m_mem;
    CDialog::CDriverScope m_dialogs;
    CMessageBoxResponderScope m_boxes;
    CFileDialogResponderScope m_open;
    CFileSystemOverride m_use;
};

} // namespace

TEST(Shell, StartUpState)
{
    CAppFixture app;
    EXPECT_EQ(app.Pane0(), "For Help, press F1");
    EXPECT_EQ(std::string(Frame(app)->GetWindowText().View()), "Twinlist - Twinlist");
    // One idle pass brings the toolbar buttons up to date with their commands before their enabled
    // state is compared below.
    AfxGetApp()->OnIdle(0);
    struct Case {
        UINT nID;
        bool bEnabled;
    };
    const Case cases[] = {{ID_FILE_DRIVES, true},       {ID_FILE_SEARCH, false}, {ID_FILE_CANCELSEARCH, false},
                          {ID_FILE_DELETEFILES, false}, {ID_APP_ABOUT, true},    {ID_APP_EXIT, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(app.IsEnabled(c.nID), c.bEnabled) << c.nID;
        // A command without a button is checked through IsEnabled only.
        if (QToolButton* pButton = Button(app, c.nID)) {
            EXPECT_EQ(pButton->isEnabled(), c.bEnabled) << "button " << c.nID;
        }
    }
    // The menu items, in menu order, as they are when their popup opens.
    auto* pWindow = static_cast<QMainWindow*>(Frame(app)->GetWidget(AfxPlatformKey()));
    std::vector<std::string> items;
    for (QAction* pPopup : pWindow->menuBar()->actions()) {
        // The signal is emitted by hand because no popup is really opened. The items take their
        // state at that moment, so reading them without it could show a stale one.
        emit pPopup->menu()->aboutToShow();
        // Each item becomes its text, a tab and the shortcut if it has one, and a mark if
        // disabled, as in "&Search...\tCtrl+S (grayed)". Separators are left out, so the expected
        // list holds the commands of both menus in one run.
        for (QAction* pAction : pPopup->menu()->actions())
            if (!pAction->isSeparator())
                items.push_back(pAction->text().toStdString() +
                                (pAction->shortcut().isEmpty() ? "" : "\t" + pAction->shortcut().toString().toStdString()) +
                                (pAction->isEnabled() ? "" : " (grayed)"));
    }
    EXPECT_EQ(items, (std::vector<std::string>{"&Drives...\tCtrl+D", "&Search...\tCtrl+S (grayed)",
                                               "&Cancel Search...\tCtrl+C (grayed)", "D&elete Files...\tCtrl+E (grayed)",
                                               "E&xit", "&About Twinlist..."}));
    // The buttons as screen readers know them.
    std::vector<std::string> names;
    for (const auto& b : Frame(app)->m_wndToolBar.GetButtons(AfxPlatformKey()))
        names.push_back(b.pButton->accessibleName().toStdString() + ": " + b.pButton->accessibleDescription().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Drives: Display dialog box to select drive(s) to search",
                                               "Search: Begin search for duplicate filenames on selected drives",
                                               "Cancel Search: Stop search for duplicate files",
                                               "Delete Files: Delete highlighted files",
                                               "About: Display program information, version number and copyright"}));
    EXPECT_EQ(Frame(app)->m_wndToolBar.GetButtons(AfxPlatformKey()).size(), 5u);
}

// Each key is posted to the view as a key message and pumped through the framework, then matched
// to its command by what Observed has recorded. Rows with an empty result are keys that must do
// nothing even though Ready has enabled what it can.
TEST(Shell, ShortcutKeys)
{
    struct Case {
        UINT vk;
        // Modifier flags, combined with the repeat count of 1 in the LPARAM of the posted message.
        LPARAM mods;
        const char* result; // what the command left behind, empty for nothing
    };
    // The last row is D without Ctrl: it must not open the dialog that Ctrl+D opens.
    const Case cases[] = {
        {'C', KF_CONTROL, ""},        {'D', KF_CONTROL, "dialog"}, {'E', KF_CONTROL, "delete"},
        {'N', KF_CONTROL, "new"},     {'O', KF_CONTROL, "open"},   {'S', KF_CONTROL, "search"},
        {'V', KF_CONTROL, ""},        {VK_BACK, KF_ALT, ""},       {VK_DELETE, KF_SHIFT, ""},
        {VK_F1, 0, "box"},            {VK_F1, KF_SHIFT, ""},    {VK_F6, 0, ""},
        {VK_F6, KF_SHIFT, ""},        {VK_INSERT, KF_CONTROL, ""}, {VK_INSERT, KF_SHIFT, ""},
        {'X', KF_CONTROL, ""},        {'Z', KF_CONTROL, ""},       {'D', 0, ""},
    };
    CAppFixture app;
    for (const Case& c : cases) {
        // Made anew for each key, so the log starts empty and the responders of the last key are
        // gone. Ready is repeated too, because a command such as New changes the document that the
        // next key would find.
        Observed observed(app);
        observed.Ready();
        app.View()->PostMessage(WM_KEYDOWN, c.vk, 1 | c.mods);
        app.Pump();
        EXPECT_EQ(observed.Result(), c.result) << "key " << c.vk << " mods " << (c.mods >> 32);
    }
    // A disabled command's shortcut does nothing.
    Observed observed(app);
    observed.Ready();
    // The drive string and the list entry stay as Ready left them: clearing this flag and the
    // highlight count is enough to disable Search and Delete Files.
    app.Doc()->m_bDrivesChosen = FALSE;
    app.Doc()->m_nMarked = 0;
    app.View()->PostMessage(WM_KEYDOWN, 'S', 1 | KF_CONTROL);
    app.View()->PostMessage(WM_KEYDOWN, 'E', 1 | KF_CONTROL);
    app.Pump();
    EXPECT_EQ(observed.Result(), "");
}

// The keys are posted from within the walk, when the search reads its directory, so they are
// handled while the search is still running.
TEST(Shell, ShortcutsDoNothingDuringASearch)
{
    CAppFixture app;
    Observed observed(app);
    observed.Ready();
    // Replaces the handler that logs "search", which is why the expected result is empty although
    // a search does run.
    observed.Mem().onFindFirst = [&](const CString&) {
        app.View()->PostMessage(WM_KEYDOWN, 'D', 1 | KF_CONTROL);
        app.View()->PostMessage(WM_KEYDOWN, 'C', 1 | KF_CONTROL);
    };
    app.PostCommand(ID_FILE_SEARCH);
    app.Pump();
    EXPECT_EQ(observed.Result(), "");
    // The count shows that the walk reached its end: c:\x is the one file scanned. Had Ctrl+C
    // cancelled the search, the pane would read "Scan terminated early".
    EXPECT_EQ(app.Pane0(), "0 found out of 1 scanned");
}

TEST(Shell, PromptsWhileAButtonIsHeldOrAnItemHighlighted)
{
    CAppFixture app;
    // Runs before Ready, while no drives are chosen, so the Search button is set to disabled and
    // the Drives button to enabled.
    AfxGetApp()->OnIdle(0);
    Observed observed(app);
    observed.Ready();
    QToolButton* pDrives = Button(app, ID_FILE_DRIVES);
    ASSERT_NE(pDrives, nullptr);

    // Press and release are sent separately because the prompt is shown only in between. Both pane
    // checks come before the pump: the release itself brings the idle text back, not the command
    // that follows.
    QTest::mousePress(pDrives, Qt::LeftButton);
    EXPECT_EQ(app.Pane0(), "Display dialog box to select drive(s) to search");
    QTest::mouseRelease(pDrives, Qt::LeftButton);
    EXPECT_EQ(app.Pane0(), "For Help, press F1");
    app.Pump();
    EXPECT_EQ(observed.Result(), "dialog");

    // The same observer serves the whole test, so the word left by the first click has to go
    // before the second one is judged.
    observed.log.clear();
    QTest::mousePress(pDrives, Qt::LeftButton);
    // The position is relative to the button, so (-20, -20) lies outside it and Qt does not count
    // the release as a click.
    QTest::mouseRelease(pDrives, Qt::LeftButton, {}, QPoint(-20, -20)); // let go off the button
    app.Pump();
    EXPECT_EQ(observed.Result(), "");
    EXPECT_EQ(app.Pane0(), "For Help, press F1");

    QToolButton* pSearch = Button(app, ID_FILE_SEARCH); // disabled
    // A marker text that is neither a prompt nor the idle text: if the disabled button touched the
    // pane at all, even to restore it, the marker would be gone.
    app.StatusBar()->SetPaneText(0, "unchanged");
    QTest::mouseClick(pSearch, Qt::LeftButton);
    app.Pump();
    EXPECT_EQ(app.Pane0(), "unchanged");
    EXPECT_EQ(observed.Result(), "");

    auto* pWindow = static_cast<QMainWindow*>(Frame(app)->GetWidget(AfxPlatformKey()));
    QMenu* pFile = pWindow->menuBar()->findChildren<QMenu*>().front();
    // Highlights the first item, Drives, without opening the menu; its prompt is the same as the
    // button's. As the menu never opened, the signal that it closes is emitted by hand as well.
    pFile->actions().front()->hover();
    EXPECT_EQ(app.Pane0(), "Display dialog box to select drive(s) to search");
    emit pFile->aboutToHide();
    EXPECT_EQ(app.Pane0(), "For Help, press F1");
}

TEST(Shell, AboutBox)
{
    CAppFixture app;
    // Three ways to leave the box: Esc, Return, and 0 for the window's close box.
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return), 0}) {
        std::string caption;
        std::string text;
        // The caption and labels are read before the dialog is told to close, while its widgets
        // certainly exist.
        CDialog::CDriverScope driver([&](CDialog& d) {
            caption = d.GetWidget(AfxPlatformKey())->windowTitle().toStdString();
            // The label texts are joined without a separator, which is why the expected text has
            // "1.5Free" where one label ends and the next begins.
            for (QLabel* pLabel : d.GetWidget(AfxPlatformKey())->findChildren<QLabel*>())
                text += pLabel->text().toStdString();
            if (key)
                QTest::keyClick(d.GetWidget(AfxPlatformKey()), static_cast<Qt::Key>(key));
            else
                d.GetWidget(AfxPlatformKey())->close(); // the close box
        });
        app.PostCommand(ID_APP_ABOUT);
        app.Pump();
        EXPECT_EQ(caption, "About Twinlist - Twinlist");
        EXPECT_EQ(text, "Twinlist Version 1.5Free software under the MIT licence");
    }
}

// The end is asked for from inside the first directory read, so the walk is on the stack when the
// message arrives. It has to return through its own levels before the program may end.
TEST(Shell, EndingDuringASearchUnwindsTheWalkFirst)
{
    struct Case {
        const char* what;
        std::function<void(CAppFixture&)> end;
        bool bWindowGoes; // a quit leaves the window to the end of the main loop
    };
    const std::vector<Case> cases = {
        {"close box", [](CAppFixture&) { ::PostMessage(AfxGetApp()->m_pMainWnd->GetSafeHwnd(), WM_CLOSE); }, true},
        {"Exit", [](CAppFixture& app) { app.PostCommand(ID_APP_EXIT); }, true},
        {"quit taken by a pump", [](CAppFixture&) { PostQuitMessage(0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAppFixture app;
        CMemoryFileSystem mem;
        CFileSystemOverride use(mem);
        // Twenty directories and the root make 21 reads for a complete walk. Fewer than 5 patterns
        // afterwards therefore means that the walk broke off and did not just run out.
        for (int i = 0; i < 20; ++i)
            mem.AddFile(CString(("c:\\d" + std::to_string(i) + "\\f").c_str()));
        bool bPosted = false;
        mem.onFindFirst = [&](const CString&) {
            // Only the first read asks for the end; later ones must not add a second request to
            // the queue that is examined below.
            if (!bPosted)
                c.end(app);
            bPosted = true;
        };
        app.Doc()->m_strDrives = "c\n";
        app.Doc()->m_bDrivesChosen = TRUE;
        app.PostCommand(ID_FILE_SEARCH);
        app.Pump();
        EXPECT_EQ(app.Pane0(), "Scan terminated early");
        EXPECT_LT(mem.patterns.size(), 5u);
        MSG msg;
        // The quit must still be in the queue after the pump. In the third case the walk's own
        // pump has already taken it, so it has to be posted again for the main loop to see it.
        ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_QUIT); // the program ends once the walk has unwound
        EXPECT_EQ(AfxGetApp()->m_pMainWnd->IsWindowVisible(), !c.bWindowGoes);
    }
}

TEST(Shell, ProfileFile)
{
    CTempTree config;
    // Set before the first fixture starts, so the profile is looked for and written in the
    // temporary tree and not in the user's own configuration.
    setenv("XDG_CONFIG_HOME", config.Root().c_str(), 1);
    // Returns the text of the first file ending in ".INI", or "none". The comparison is
    // case-sensitive, and notes.twl, which lies in the same directory, is passed over.
    const auto profile = [&] {
        for (const auto& e : std::filesystem::directory_iterator(config.Root()))
            if (e.path().extension() == ".INI") {
                std::ifstream in(e.path());
                std::stringstream s;
                s << in.rdbuf();
                return s.str();
            }
        return std::string("none");
    };
    {
        // A scope of its own: the application starts and ends here, and the profile is looked at
        // only after the end.
        CAppFixture app;
    }
    EXPECT_EQ(profile(), "none"); // Open never used: nothing written

    config.File("notes.twl", "ignored");
    const std::string path = config.Path("notes.twl").string();
    // File > Open, the dialog answered with notes.twl.
    const auto openNotes = [&](CAppFixture& app) {
        CFileDialogResponderScope open([&](CString& rPath) {
            rPath = CString(path);
            return TRUE;
        });
        // The responder lives until this lambda returns, so the command has to be pumped here,
        // while the answer is still in place.
        app.PostCommand(ID_FILE_OPEN);
        app.Pump();
    };
    {
        CAppFixture app;
        openNotes(app);
        EXPECT_EQ(std::string(Frame(app)->GetWindowText().View()), "Twinlist - notes.twl");
    }
    EXPECT_EQ(profile(), "[Recent File List]\nFile1=" + path + "\n");
    {
        CAppFixture app; // read back at start, written again unchanged
        EXPECT_EQ(AfxGetApp()->GetRecentFiles().size(), 1u);
    }
    EXPECT_EQ(profile(), "[Recent File List]\nFile1=" + path + "\n");

    // A profile that is no file of ours, here a FIFO (its open would wait for a writer): the
    // program starts, says so in one line, and leaves it as it is.
    const std::string ini = AfxProfilePath();
    // The regular file has to go first, as mkfifo fails when the name is taken.
    std::filesystem::remove(ini);
    ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
    // Capturing starts before the fixture and stops after it has gone, so messages from both the
    // start and the end of the program are included.
    testing::internal::CaptureStderr();
    {
        CAppFixture app;
        // Opening a file gives the program a recent file to save, so that leaving the profile
        // alone is put to the test and not just reading it.
        openNotes(app);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("twinlist: the profile " + ini + " is not read and not written: it is not a regular file\n"),
              std::string::npos) << said;
    // Also rules out a save that puts a new file in the place of the old one: the name would then
    // lead to a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(ini));
    // The directory goes with config at the end of this test, so later tests must not be sent to
    // it.
    unsetenv("XDG_CONFIG_HOME");
}

TEST(Shell, GreyedMenuItemsShowTheirPromptUnderThePointer)
{
    CAppFixture app;
    auto* pWindow = static_cast<QMainWindow*>(Frame(app)->GetWidget(AfxPlatformKey()));
    QMenu* pFile = pWindow->menuBar()->findChildren<QMenu*>().front();
    // The menu is really opened here, because the item's place is needed to move the pointer onto
    // it.
    pFile->popup(QPoint(0, 0));
    QAction* pSearch = pFile->actions().at(1);
    ASSERT_FALSE(pSearch->isEnabled());
    const QPoint at = pFile->actionGeometry(pSearch).center();
    // Two moves, 2 pixels apart, so that the second one is a change of position within the open
    // menu.
    QTest::mouseMove(pFile, at - QPoint(0, 2));
    QTest::mouseMove(pFile, at);
    EXPECT_EQ(app.Pane0(), "Begin search for duplicate filenames on selected drives");
    pFile->hide();
}

TEST(Shell, MenuItemShortcutsAreShownOnly)
{
    // What Qt's own shortcut handling sends a menu item when its keys are pressed (in the real
    // window: inside the open menu) triggers nothing; the accelerator table alone acts on keys,
    // outside menus, and there Ctrl+C is Copy's.
    CAppFixture app;
    // Empties the queue, so that a message found in the loop can only come from the shortcut event
    // just sent.
    app.Pump();
    auto* pWindow = static_cast<QMainWindow*>(Frame(app)->GetWidget(AfxPlatformKey()));
    QMenu* pFile = pWindow->menuBar()->findChildren<QMenu*>().front();
    int nWithShortcut = 0;
    for (QAction* pAction : pFile->actions()) {
        if (pAction->shortcut().isEmpty())
            continue;
        ++nWithShortcut;
        // Forced on, or a grayed item such as Search would pass merely because it is disabled.
        pAction->setEnabled(true);
        QShortcutEvent shortcut(pAction->shortcut(), 0);
        QCoreApplication::sendEvent(pAction, &shortcut);
        MSG msg;
        EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) << pAction->text().toStdString() << " gave " << msg.wParam;
    }
    // Keeps the loop from passing with nothing tested: Drives, Search, Cancel Search and Delete
    // Files each show a shortcut.
    EXPECT_GE(nWithShortcut, 4);
}

TEST(Shell, LockKeysWakeTheIdleUpdate)
{
    CAppFixture app;
    // With the queue empty, a message found below was caused by the lock key. It is taken out
    // again, as the press and the release are checked in turn.
    app.Pump();
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_CapsLock, Qt::NoModifier);
        QCoreApplication::sendEvent(app.View()->GetWidget(AfxPlatformKey()), &key);
        MSG msg;
        EXPECT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) << type;
    }
}

TEST(Shell, ShiftF1EntersContextHelpUntilAClickOrEsc)
{
    CAppFixture app;
    Observed observed(app);
    QWidget* pCanvas = app.View()->GetWidget(AfxPlatformKey());
    // Esc is tried first, then the click. The observer is shared, so the log is cleared and the
    // document set up again for each round.
    for (const bool bClick : {false, true}) {
        observed.log.clear();
        observed.Ready();
        app.View()->PostMessage(WM_KEYDOWN, VK_F1, 1 | KF_SHIFT);
        app.Pump();
        EXPECT_EQ(app.Pane0(), "Select an object on which to get Help");
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
        if (bClick)
            QTest::mouseClick(pCanvas, Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::keyClick(pCanvas, Qt::Key_Escape);
        app.Pump();
        // Checked after the pump in both rounds: either way out must remove the help cursor, or
        // the next round would start with it still set.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(app.Pane0(), "For Help, press F1");
        // The click asks for help and toggles nothing; Esc only leaves.
        EXPECT_EQ(observed.Result(), bClick ? "box" : "");
        EXPECT_EQ(app.Doc()->m_nMarked, 1);
    }
}

TEST(Shell, OpenShowsTheDialogColoursAndTellsWhatFailed)
{
    CAppFixture app;
    QColor ground;
    QTimer watch;
    // The dialog runs its own modal loop inside Pump, so the test cannot reach it from the
    // outside. The timer keeps looking every 10 ms until a modal window is there, notes its colour
    // and closes it.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* pDialog = QApplication::activeModalWidget()) {
            ground = pDialog->palette().color(QPalette::Window);
            pDialog->close();
        }
    });
    watch.start(10);
    // Qt's dialog writes no settings file of its own.
    const QString qtSettings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/QtProject.conf";
    const QFileInfo before(qtSettings);
    app.PostCommand(ID_FILE_OPEN);
    app.Pump();
    // ground starts as an invalid colour, so this also fails if no dialog ever appeared.
    EXPECT_EQ(ground, QColor(192, 192, 192));
    const QFileInfo after(qtSettings);
    EXPECT_EQ(after.exists(), before.exists());
    EXPECT_EQ(after.lastModified(), before.lastModified());

    std::vector<std::string> boxes;
    CMessageBoxResponderScope answer([&](const CString& text, UINT) {
        boxes.emplace_back(text.GetString());
        return IDOK;
    });
    CFileDialogResponderScope pick([](CString& rPath) {
        // The line feed in the name must come out as ‹0A› in the message, so that a file name
        // cannot break the text into lines of its own.
        rPath = "/nonexistent/list\n.twl";
        return TRUE;
    });
    app.PostCommand(ID_FILE_OPEN);
    app.Pump();
    EXPECT_EQ(boxes, std::vector<std::string>{"Cannot open the file /nonexistent/list‹0A›.twl: No such file or directory."});

    // A pipe that no program writes to: refused at once, never waited on.
    const std::string fifo = testing::TempDir() + "twinlist-open-fifo";
    ::unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Only the message about the pipe may be left for the comparison at the end.
    boxes.clear();
    // Takes over from pick, which is still in scope: the message expected below names the pipe and
    // not the path that pick gives.
    CFileDialogResponderScope pickFifo([&](CString& rPath) {
        rPath = CString(fifo);
        return TRUE;
    });
    app.PostCommand(ID_FILE_OPEN);
    app.Pump();
    ::unlink(fifo.c_str());
    EXPECT_EQ(boxes, std::vector<std::string>{"Cannot open the file " + fifo + ": it is not a regular file."});
}

TEST(Shell, AMainWindowThatCannotBeMadeEndsTheProgramWithStatusOne)
{
    std::vector<std::string> boxes;
    CMessageBoxResponderScope answer([&](const CString& text, UINT) {
        boxes.emplace_back(text.GetString());
        return IDOK;
    });
    // The derived constructor runs after that of CTwinlistApp, so the tables without bitmaps are
    // the ones in force when the main window is made. Only the bitmaps are emptied; the other
    // resources stay as they are.
    struct CNoToolbarImages : CTwinlistApp {
        CNoToolbarImages()
        {
            CResourceTables tables = TwinlistResources();
            tables.bitmaps = {};
            AfxSetResources(tables);
        }
    } app;
    app.m_pszAppName = "Twinlist";
    // The failure has to come back as a return value, after exactly one message box, and not as a
    // program that runs on without a window.
    EXPECT_EQ(AfxRunInstance(&app), 1);
    EXPECT_EQ(boxes, std::vector<std::string>{"Failed to create empty document."});
}
