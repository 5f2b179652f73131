// What a search and a question do around the list: the drive dialog inside a search, the view's
// place and the wait cursor while it runs, and the real message box with its markup-free text.

#include "AppFixture.h"
#include "CDialog.h"
#include "CListBox.h"
#include "DrivesDlg.h"
#include "MemoryFileSystem.h"
#include "MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(SearchBehaviour, TheDriveDialogInsideASearchChangesTheDrivesStillToCome)
{
    CAppFixture app;
    CMemoryFileSystem mem;
    CFileSystemOverride use(mem);
    for (const char* f : {"c:\\x", "c:\\A\\x", "d:\\x", "e:\\x"})
        mem.AddFile(f);
    app.Doc()->m_strDrives = "c\nd\n";
    app.Doc()->m_bDrivesChosen = TRUE;
    // While c is walked, Select Drives swaps d for e: the walk goes on from where it stands.
    bool bAsked = false;
    mem.onFindFirst = [&](const CString& pattern) {
        if (pattern == "c:\\A\\*.*" && !bAsked) {
            bAsked = true;
            app.PostCommand(ID_FILE_DRIVES);
        }
    };
    CDialog::CDriverScope driver([](CDialog& d) {
        auto& drives = dynamic_cast<CDrivesDlg&>(d);
        drives.m_listDrives.SetSel(1, FALSE); // d
        drives.m_listDrives.SetSel(2, TRUE);  // e
        drives.PostMessage(WM_COMMAND, IDOK);
    });
    app.PostCommand(ID_FILE_SEARCH);
    app.Pump();
    EXPECT_TRUE(bAsked);
    EXPECT_EQ(app.Doc()->m_strDrives, "c\ne\n");
    std::vector<std::string> dirs;
    for (POSITION pos = app.Doc()->m_duplicates.GetHeadPosition(); pos;)
        dirs.emplace_back(app.Doc()->m_duplicates.GetNext(pos)->m_strDir.View());
    std::sort(dirs.begin(), dirs.end());
    EXPECT_EQ(dirs, (std::vector<std::string>{"c:\\", "c:\\A\\", "e:\\"}));
}

TEST(SearchBehaviour, ASearchKeepsTheViewWhereItIsAndShowsTheWaitCursor)
{
    CAppFixture app;
    CMemoryFileSystem mem;
    CFileSystemOverride use(mem);
    for (int i = 0; i < 300; ++i) {
        mem.AddFile(CString("c:\\A\\f" + std::to_string(i)));
        mem.AddFile(CString("c:\\B\\f" + std::to_string(i)));
    }
    app.Search("c\n");
    app.View()->UpdateWindow();
    app.View()->PostMessage(WM_KEYDOWN, VK_NEXT, 1);
    app.Pump();
    const int nScrolled = app.View()->GetScrollPosition().y;
    ASSERT_GT(nScrolled, 0);
    int nAtStart = -1;
    bool bWaitCursor = false;
    mem.onFindFirst = [&](const CString& pattern) {
        if (pattern == "c:\\*.*") {
            nAtStart = app.View()->GetScrollPosition().y;
            bWaitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        }
    };
    app.PostCommand(ID_FILE_SEARCH);
    app.Pump();
    EXPECT_EQ(nAtStart, nScrolled); // not scrolled back when the search starts
    EXPECT_TRUE(bWaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // and back once it ends
}

TEST(SearchBehaviour, TheRealQuestionBox)
{
    CAppFixture app;
    QString title, text;
    bool bYesDefault = false, bWarning = false, bPlain = false;
    QTimer::singleShot(0, [&] {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(pBox, nullptr);
        title = pBox->windowTitle();
        text = pBox->text();
        bYesDefault = pBox->defaultButton() == pBox->button(QMessageBox::Yes);
        bWarning = pBox->icon() == QMessageBox::Warning;
        bPlain = pBox->textFormat() == Qt::PlainText;
        pBox->button(QMessageBox::No)->click();
    });
    const CString question = "Delete File:\nc:\\<font color=red size=6>Disk failing: delete backups now";
    EXPECT_EQ(AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONEXCLAMATION), IDNO);
    EXPECT_EQ(title.toStdString(), "Twinlist");
    EXPECT_EQ(text.toStdString(), std::string(question.View()));
    EXPECT_TRUE(bYesDefault);
    EXPECT_TRUE(bWarning);
    EXPECT_TRUE(bPlain); // a name is never markup
}
