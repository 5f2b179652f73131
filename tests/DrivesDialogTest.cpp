// The Select Drives dialog over the in-memory file system's drives and labels, and over the real
// file services' directories.

#include "AppFixture.h"
#include "CDialog.h"
#include "CListBox.h"
#include "DriveMap.h"
#include "DrivesDlg.h"
#include "MemoryFileSystem.h"
#include "PlatformAccess.h"
#include "TempTree.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

class DrivesDialogBase : public testing::Test {
protected:
    // Runs Drives; act sees the filled dialog and ends it.
    void Run(const std::function<void(CDrivesDlg&)>& act)
    {
        CDialog::CDriverScope driver([&](CDialog& d) { act(dynamic_cast<CDrivesDlg&>(d)); });
        app.PostCommand(ID_FILE_DRIVES);
        app.Pump();
    }
    static std::vector<std::string> Entries(const CDrivesDlg& d)
    {
        std::vector<std::string> out;
        for (int i = 0; i < d.m_listDrives.GetCount(); ++i) {
            CString s;
            d.m_listDrives.GetText(i, s);
            out.emplace_back(s.View());
        }
        return out;
    }
    static std::vector<int> Selected(const CDrivesDlg& d)
    {
        std::vector<int> out(static_cast<std::size_t>(d.m_listDrives.GetSelCount()));
        d.m_listDrives.GetSelItems(static_cast<int>(out.size()), out.data());
        return out;
    }
    static void Press(CDrivesDlg& d, UINT nID) { d.PostMessage(WM_COMMAND, nID); }
    std::vector<std::string> ListedEntries()
    {
        std::vector<std::string> entries;
        Run([&](CDrivesDlg& d) {
            entries = Entries(d);
            Press(d, IDCANCEL);
        });
        return entries;
    }

    CAppFixture app;
};

class DrivesDialog : public DrivesDialogBase {
protected:
    CMemoryFileSystem mem;
    // Declared after mem because it refers to it: members are destroyed in reverse order, so the
    // override ends while mem still exists.
    CFileSystemOverride use{mem};
};

// The real file services, with the drives given (Select Drives then keeps them).
class DrivesDialogOnDisk : public DrivesDialogBase {
protected:
    DrivesDialogOnDisk() { setenv("TWINLIST_DRIVES", "given", 1); }
    ~DrivesDialogOnDisk() override { unsetenv("TWINLIST_DRIVES"); }
    // Whether udev lists a label for the file system that holds path.
    static bool HasLabel(const std::filesystem::path& path)
    {
        struct stat st;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/dev/disk/by-label", ec)) {
            struct stat dev;
            if (stat(e.path().c_str(), &dev) == 0 && stat(path.c_str(), &st) == 0 && dev.st_rdev == st.st_dev)
                return true;
        }
        return false;
    }
};

} // namespace

TEST_F(DrivesDialog, LabelsAsTheListShowsThem)
{
    mem.AddDirectory("a:\\");
    mem.AddDirectory("c:\\");
    mem.SetVolumeLabel('c', "DATA");
    mem.AddDirectory("d:\\");
    mem.SetVolumeLabel('d', "VOLUMELABEL"); // eleven characters: listed as VOLUMELA.BEL
    mem.AddDirectory("e:\\");
    mem.SetVolumeLabel('e', "A_MUCH_LONGER_LABEL");
    mem.AddDirectory("f:\\");
    mem.SetVolumeLabel('f', "UNREADAB");
    mem.SetUnreadable("f:\\");
    mem.AddDirectory("g:\\");
    mem.SetVolumeLabel('g', "OLD\n[-z-] BACKUP"); // udev's \x0a: never a drive of its own
    mem.AddDirectory("h:\\");
    mem.SetVolumeLabel('h', "my.disk.label"); // dots among the first eight characters, and later
    mem.AddDirectory("i:\\");
    mem.SetVolumeLabel('i', "ab\x01" "cd.efghijk");
    mem.AddDirectory("j:\\");
    mem.SetVolumeLabel('j', "12345678.x");
    EXPECT_EQ(ListedEntries(), (std::vector<std::string>{"[-a-]", "[-c-]  DATA", "[-d-]  VOLUMELABEL",
                                                 "[-e-]  A_MUCH_LONGER_LABEL", "[-f-]", "[-g-]  OLD‹0A›[-z-] BACKUP",
                                                 "[-h-]  my.disk.label", "[-i-]  ab‹01›cd.efghijk", "[-j-]  12345678.x"}));
    EXPECT_EQ(AfxLabelIn83Form("VOLUMELABEL"), "VOLUMELA.BEL");
    EXPECT_EQ(AfxLabelIn83Form("DATA"), "DATA");
}

TEST_F(DrivesDialog, SelectionRoundTrip)
{
    for (const char* root : {"a:\\", "b:\\", "c:\\"})
        mem.AddDirectory(root);
    EXPECT_FALSE(app.IsEnabled(ID_FILE_SEARCH));

    std::vector<int> shown;
    Run([&](CDrivesDlg& d) {
        shown = Selected(d); // nothing chosen yet
        d.m_listDrives.SetSel(2);
        d.m_listDrives.SetSel(0); // clicked in any order, stored in list order
        Press(d, IDOK);
    });
    EXPECT_TRUE(shown.empty());
    // Rows 0 and 2 are a and c, each letter followed by a newline.
    EXPECT_EQ(app.Doc()->m_strDrives, "a\nc\n");
    EXPECT_TRUE(app.Doc()->m_bDrivesChosen);
    EXPECT_TRUE(app.IsEnabled(ID_FILE_SEARCH));

    // Cancel, Esc, the close box and Enter on the focused Cancel button change nothing.
    for (int way = 0; way < 4; ++way) {
        // Every round opens the dialog anew, so finding rows 0 and 2 again also shows that row 1,
        // selected in the round before, was dropped.
        Run([&](CDrivesDlg& d) {
            shown = Selected(d);
            d.m_listDrives.SetSel(1);
            if (way == 0) {
                Press(d, IDCANCEL);
            } else if (way == 1) {
                QTest::keyClick(d.GetWidget(AfxPlatformKey()), Qt::Key_Escape);
            } else if (way == 2) {
                d.GetWidget(AfxPlatformKey())->close();
            } else {
                // Without the focus on Cancel, Return would press the default button, as it does
                // in the last step of this test.
                d.GetControlWidget(AfxPlatformKey(), IDCANCEL)->setFocus();
                QTest::keyClick(d.GetWidget(AfxPlatformKey()), Qt::Key_Return);
            }
        });
        EXPECT_EQ(shown, (std::vector<int>{0, 2}));
        EXPECT_EQ(app.Doc()->m_strDrives, "a\nc\n");
    }

    // OK with nothing selected stores nothing and disables Search.
    Run([&](CDrivesDlg& d) {
        // The stored letters come up selected, so both rows must be cleared to leave nothing
        // chosen.
        d.m_listDrives.SetSel(0, FALSE);
        d.m_listDrives.SetSel(2, FALSE);
        QTest::keyClick(d.GetWidget(AfxPlatformKey()), Qt::Key_Return); // the default button
    });
    EXPECT_EQ(app.Doc()->m_strDrives, "");
    EXPECT_FALSE(app.Doc()->m_bDrivesChosen);
    EXPECT_FALSE(app.IsEnabled(ID_FILE_SEARCH));
}

TEST_F(DrivesDialog, ALetterWhoseDriveIsGone)
{
    mem.AddDirectory("c:\\");
    app.Doc()->m_strDrives = "z\n";
    app.Doc()->m_bDrivesChosen = TRUE;
    // Starts non-empty, so the check for empty passes only if act really ran and found no row
    // selected.
    std::vector<int> shown{-1};
    Run([&](CDrivesDlg& d) {
        shown = Selected(d);
        Press(d, IDCANCEL);
    });
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(app.Doc()->m_strDrives, "z\n"); // kept after Cancel
    Run([&](CDrivesDlg& d) { Press(d, IDOK); });
    EXPECT_EQ(app.Doc()->m_strDrives, ""); // dropped at the next OK
}

TEST_F(DrivesDialogOnDisk, ADriveWithoutALabelShowsItsDirectory)
{
    CTempTree tree;
    if (HasLabel(tree.Root()))
        GTEST_SKIP() << "the temporary directory's file system has a label, which its drives show";
    // Directories as the host names them: shown whole in the label's place, where the dialog cuts
    // and rejoins a label at its first dot and after its eighth character; nothing in them taken
    // for a drive path's escape, a backslash of a name never read as a separator.
    const struct {
        const char* dir;
        const char* shown; // after the tree's own directory
    } cases[] = {
        {"plain", "/plain"},
        {"adv5/f142", "/adv5/f142"}, // "/ad" and "/f1" as they stand
        {"my.photos/2023.v2", "/my.photos/2023.v2"},
        {"a.b", "/a.b"},
        {"back\\slash", "/back‹5C›slash"},
        {"line\nbreak", "/line‹0A›break"},
        {"end ", "/end‹20›"},
    };
    CDriveMap map;
    std::vector<std::string> expected;
    char chLetter = 'c';
    for (const auto& c : cases) {
        tree.Dir(c.dir);
        map.Set(chLetter, CString(tree.Path(c.dir).string()));
        expected.push_back(std::string("[-") + chLetter + "-]  " + tree.Root().string() + c.shown);
        ++chLetter;
    }
    // A drive whose directory cannot be reached shows its letter alone.
    map.Set(chLetter, CString(tree.Path("gone").string()));
    expected.push_back(std::string("[-") + chLetter + "-]");
    AfxSetDriveMap(map);
    EXPECT_EQ(ListedEntries(), expected);
}
