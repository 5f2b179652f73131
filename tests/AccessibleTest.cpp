// What a screen reader reads, through Qt's accessibility interfaces in the process: the list and
// its lines, the status bar's panes. The same through the desktop's accessibility bus, with
// what pane 0 announces: accessibility/atspi.py.

#include "AppFixture.h"
#include "CStatusBar.h"
#include "PlatformAccess.h"

#include <QAccessible>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Entries go straight into the document's list without a search. The interface pointers fetched at
// the start are kept to the end, so each later change to the list has to show through them.
TEST(Accessible, TheListReadsItsLinesAndTogglesThemAsAClickDoes)
{
    CAppFixture app;
    for (int i = 0; i < 3; ++i)
        app.Doc()->m_duplicates.Append(std::make_unique<CFileEntry>(CString("n") + CString(std::to_string(i).c_str()),
                                                                     0, 0, 1048576, CString("C:\\Dir\\"), 0),
                                       i);
    QAccessibleInterface* pList = QAccessible::queryAccessibleInterface(app.View()->GetWidget(AfxPlatformKey()));
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->role(), QAccessible::List);
    // ASSERT rather than EXPECT, because child(1) below is used and needs the second line to
    // exist.
    ASSERT_EQ(pList->childCount(), 3);
    QAccessibleInterface* pLine = pList->child(1);
    ASSERT_NE(pLine, nullptr);
    EXPECT_EQ(pList->child(1), pLine); // made once
    EXPECT_EQ(pList->indexOfChild(pLine), 1);
    EXPECT_EQ(pLine->role(), QAccessible::ListItem);
    // For entry n1 the size is 1048576 / 1024 = 1024.000KB, the name gets a capital and the
    // directory is lower-cased.
    EXPECT_EQ(pLine->text(QAccessible::Name).toStdString(), "N1, 1980.00.00  00:00, 1024.000KB, c:\\dir\\");
    EXPECT_FALSE(pLine->state().selected);

    ASSERT_NE(pLine->actionInterface(), nullptr);
    pLine->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(app.Doc()->m_nMarked, 0); // through the queue, as a click
    // The count and the line's selected state change only when the queued toggle is dispatched
    // here.
    app.Pump();
    EXPECT_EQ(app.Doc()->m_nMarked, 1);
    EXPECT_TRUE(pLine->state().selected);
    pLine->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    app.Pump();
    EXPECT_EQ(app.Doc()->m_nMarked, 0);

    // Two removals from the tail take n2 and then n1, the line pLine stands for. The interface
    // object must outlive its line, since isValid is still called on it and has to answer false.
    app.Doc()->m_duplicates.RemoveAt(app.Doc()->m_duplicates.GetTailPosition());
    app.Doc()->m_duplicates.RemoveAt(app.Doc()->m_duplicates.GetTailPosition());
    EXPECT_EQ(pList->childCount(), 1);
    EXPECT_FALSE(pLine->isValid());
}

TEST(Accessible, TheStatusBarReadsItsPanes)
{
    CAppFixture app;
    QAccessibleInterface* pBar = QAccessible::queryAccessibleInterface(app.StatusBar()->GetWidget(AfxPlatformKey()));
    ASSERT_NE(pBar, nullptr);
    EXPECT_EQ(pBar->role(), QAccessible::StatusBar);
    ASSERT_EQ(pBar->childCount(), 4);
    // No command has run yet, so this is the text that startup leaves in pane 0.
    EXPECT_EQ(pBar->child(0)->text(QAccessible::Name).toStdString(), "For Help, press F1");
    EXPECT_EQ(pBar->indexOfChild(pBar->child(3)), 3);
}

