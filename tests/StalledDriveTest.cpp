// A drive whose file system stopped answering (a real FUSE daemon stopped with SIGSTOP): Delete
// Files, Select Drives and File > Open keep the window answering, give up after a few seconds, and the
// deletion given up never happens later.

#include "AfxIds.h"
#include "AppFixture.h"
#include "CDialog.h"
#include "DriveMap.h"
#include "DrivesDlg.h"
#include "FileDialog.h"
#include "MessageBox.h"
#include "TempTree.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// bindfs over a directory, in the foreground of a child process of ours.
class CMirror {
public:
    CMirror(const fs::path& source, const fs::path& mountpoint) : m_mountpoint(mountpoint)
    {
        m_pid = fork();
        if (m_pid == 0) {
            execlp("bindfs", "bindfs", "-f", source.c_str(), mountpoint.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100 && !Mounted(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    CMirror(const CMirror&) = delete;
    CMirror& operator=(const CMirror&) = delete;
    ~CMirror()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGCONT);
        umount2(m_mountpoint.c_str(), MNT_DETACH);
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    bool Mounted() const
    {
        struct statx stx;
        return m_pid > 0 && statx(AT_FDCWD, m_mountpoint.c_str(), 0, STATX_TYPE, &stx) == 0 &&
               (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    }
    void Stop() const { kill(m_pid, SIGSTOP); }
    void Resume() const { kill(m_pid, SIGCONT); }

private:
    fs::path m_mountpoint;
    pid_t m_pid = -1;
};

// How late a timer due 100 ms after now fires, while what follows runs.
class CTimerLateness {
public:
    CTimerLateness()
        : m_start(Clock::now())
    {
        QTimer::singleShot(100, [this] { m_fired = Clock::now(); });
    }
    std::chrono::milliseconds Late() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_fired - m_start) - std::chrono::milliseconds(100);
    }

private:
    Clock::time_point m_start;
    Clock::time_point m_fired = Clock::time_point::max();
};

} // namespace

TEST(StalledDrive, TheWindowAnswersWhileADriveDoesNot)
{
    CTempTree tree;
    tree.File("data/x/dup", "on the stalled drive");
    tree.File("plain/dup", "the other copy");
    tree.Dir("mirror");
    const CMirror mirror(tree.Path("data"), tree.Path("mirror"));
    if (!mirror.Mounted())
        GTEST_SKIP() << "bindfs and FUSE are needed";
    CDriveMap map;
    map.Set('c', CString(tree.Path("plain").string()));
    map.Set('d', CString(tree.Path("mirror").string()));
    AfxSetDriveMap(map);
    // Select Drives reads the mount table again unless the drives were given.
    setenv("TWINLIST_DRIVES", "given", 1);
    const std::unique_ptr<void, void (*)(void*)> unset(&map, [](void*) { unsetenv("TWINLIST_DRIVES"); });
    CAppFixture app;
    app.Search("c\nd\n");
    ASSERT_EQ(app.Doc()->m_duplicates.GetCount(), 2);
    for (POSITION pos = app.Doc()->m_duplicates.GetHeadPosition(); pos;) {
        CFileEntry* e = app.Doc()->m_duplicates.GetNext(pos);
        e->m_bMark = e->m_strDir.GetAt(0) == 'd' ? 0xFF : 0;
    }
    app.Doc()->m_nMarked = 1;

    mirror.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // what the kernel had cached expires

    // Delete Files: Yes, and the window keeps answering while the drive does not.
    std::unique_ptr<CTimerLateness> pLateness;
    std::string reported;
    CMessageBoxResponderScope responder([&](const CString& text, UINT) {
        if (text.View().rfind("Delete File:", 0) == 0) {
            pLateness = std::make_unique<CTimerLateness>();
            return IDYES;
        }
        reported = text.View();
        return IDOK;
    });
    const auto started = Clock::now();
    app.PostCommand(ID_FILE_DELETEFILES);
    app.Pump();
    const auto waited = Clock::now() - started;
    ASSERT_TRUE(pLateness);
    EXPECT_LT(pLateness->Late().count(), 400);
    EXPECT_EQ(reported.rfind("The drive did not answer within a few seconds", 0), 0u) << reported;
    EXPECT_LT(waited, std::chrono::seconds(8));
    EXPECT_EQ(app.Doc()->m_duplicates.GetCount(), 2); // nothing was deleted: the line stays
    EXPECT_TRUE(app.IsEnabled(ID_FILE_DELETEFILES));

    // Select Drives: the stalled drive is listed without a label, and the window answers meanwhile.
    const CTimerLateness drivesLateness;
    std::vector<std::string> entries;
    {
        CDialog::CDriverScope driver([&](CDialog& d) {
            auto& drives = dynamic_cast<CDrivesDlg&>(d);
            for (int i = 0; i < drives.m_listDrives.GetCount(); ++i) {
                CString s;
                drives.m_listDrives.GetText(i, s);
                entries.emplace_back(s.View());
            }
            drives.PostMessage(WM_COMMAND, IDCANCEL);
        });
        app.PostCommand(ID_FILE_DRIVES);
        app.Pump();
    }
    EXPECT_LT(drivesLateness.Late().count(), 400);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "[-d-]"), entries.end());

    // File > Open of a file on that drive: the same.
    reported.clear();
    const CTimerLateness openLateness;
    {
        CFileDialogResponderScope pick([&](CString& rPath) {
            rPath = CString((tree.Path("mirror") / "x/dup").string());
            return TRUE;
        });
        app.PostCommand(ID_FILE_OPEN);
        app.Pump();
    }
    EXPECT_LT(openLateness.Late().count(), 400);
    EXPECT_EQ(reported, "Cannot open the file " + (tree.Path("mirror") / "x/dup").string() + ": the drive did not answer.");

    // The drive answers again: the deletion given up does not happen after all.
    mirror.Resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(fs::exists(tree.Path("data/x/dup")));
    for (const auto& e : fs::directory_iterator(tree.Path("data/x")))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST(StalledDrive, SelectDrivesAsksEveryLabelAtOnce)
{
    // Eight drives whose FUSE programs have stopped: the labels are asked all at once, so the
    // dialog waits one limit, not one per drive, and a second opening asks none of them again
    // while the first calls are still in them (no more threads left behind).
    CTempTree tree;
    std::vector<std::unique_ptr<CMirror>> mirrors;
    CDriveMap map;
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        tree.File("data" + n + "/f");
        tree.Dir("mirror" + n);
        mirrors.push_back(std::make_unique<CMirror>(tree.Path("data" + n), tree.Path("mirror" + n)));
        if (!mirrors.back()->Mounted())
            GTEST_SKIP() << "bindfs and FUSE are needed";
        map.Set(static_cast<char>('c' + i), CString(tree.Path("mirror" + n).string()));
    }
    AfxSetDriveMap(map);
    setenv("TWINLIST_DRIVES", "given", 1);
    const std::unique_ptr<void, void (*)(void*)> unset(&map, [](void*) { unsetenv("TWINLIST_DRIVES"); });
    CAppFixture app;
    for (const auto& m : mirrors)
        m->Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // what the kernel had cached expires

    const auto threads = [] { return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()); };
    std::vector<double> seconds;
    std::vector<long> nThreads;
    for (int nOpening = 0; nOpening < 2; ++nOpening) {
        int nEntries = 0;
        CDialog::CDriverScope driver([&](CDialog& d) {
            nEntries = dynamic_cast<CDrivesDlg&>(d).m_listDrives.GetCount();
            d.PostMessage(WM_COMMAND, IDCANCEL);
        });
        const auto started = Clock::now();
        app.PostCommand(ID_FILE_DRIVES);
        app.Pump();
        seconds.push_back(std::chrono::duration<double>(Clock::now() - started).count());
        nThreads.push_back(threads());
        EXPECT_EQ(nEntries, 8);
    }
    std::printf("Select Drives with eight stalled drives: %.1f s and %.1f s; threads %ld, then %ld\n", seconds[0],
                seconds[1], nThreads[0], nThreads[1]);
    std::fflush(stdout);
    EXPECT_LT(seconds[0], 4.0);
    EXPECT_LT(seconds[1], 4.0);
    EXPECT_LE(nThreads[1], nThreads[0]);
    for (const auto& m : mirrors)
        m->Resume();
}
