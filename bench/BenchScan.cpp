// Runs the real Search command headless over drives c, d, ... mapped to the given directories
// and prints the result text, the counts, the wall time of the command and the peak memory.
// TWINLIST_BENCH_LIST=FILE also writes the list the search found, a line per line of it, with
// every field an entry keeps, so that two builds can be compared byte for byte.

#include "../tests/ForwardingFileSystem.h"
#include "AfxIds.h"
#include "CFrameWnd.h"
#include "CStatusBar.h"
#include "DriveMap.h"
#include "FileSystem.h"
#include "TwinlistApp.h"
#include "TwinlistDoc.h"
#include "TwinlistView.h"
#include "WinMain.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Counts what the walker asks of the file system on its way to the host's.
class CCountingFileSystem : public CForwardingFileSystem {
public:
    explicit CCountingFileSystem(CFileSystem& inner) : CForwardingFileSystem(inner)
    {
        m_inner.pump = [this] { return Pump(); };
    }
    ~CCountingFileSystem() override { m_inner.pump = nullptr; }
    int FindFirst(const CString& pattern, UINT attrib, CFindRecord& record) override
    {
        ++nDirectories;
        return Count(m_inner.FindFirst(pattern, attrib, record), record);
    }
    int FindNext(CFindRecord& record) override { return Count(m_inner.FindNext(record), record); }
    // The journal of whoever runs the bench is left alone: only the walk is measured.
    CRestoreReport RestoreInterruptedDeletions() override { return {}; }

    long nDirectories = 0;
    long nFiles = 0;

private:
    int Count(int nResult, const CFindRecord& record)
    {
        if (nResult == 0 && !(record.attrib & _A_SUBDIR))
            ++nFiles;
        return nResult;
    }
};

double ThreadProcessorMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// A message that posts itself again each time a pump of the search hands it over: the longest
// time between two such pumps is the longest the window went without answering.
class CPumpGapMeter : public CWnd {
public:
    explicit CPumpGapMeter(const CTwinlistDoc* pDoc) : m_pDoc(pDoc) { PostMessage(kTick); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kTick)
            return CWnd::WindowProc(message, wParam, lParam);
        const auto now = std::chrono::steady_clock::now();
        if (m_nPumps++ > 0) {
            m_longest = std::max(m_longest, now - m_last);
            // A long gap with little processor time of the window's own was the thread waiting
            // (for a processor, a lock), not working. The thread's processor time is a system
            // call, read every 16 pumps and after a long gap: it would take a tenth of the
            // window thread's time if read at each.
            if (const double dGapMs = std::chrono::duration<double, std::milli>(now - m_last).count(); dGapMs >= 15) {
                const double dCpuMs = ThreadProcessorMilliseconds();
                std::printf("gap: %.1f ms, the window thread's processor time in it (and the %ld pumps before) %.1f ms, "
                            "at pump %ld, %d lines\n",
                            dGapMs, m_nPumps - m_nCpuPump - 1, dCpuMs - m_dCpuMs, m_nPumps, m_pDoc->m_duplicates.GetCount());
                m_nCpuPump = 0;
            }
        }
        if (m_nPumps - m_nCpuPump >= 16 || m_nCpuPump == 0) {
            m_dCpuMs = ThreadProcessorMilliseconds();
            m_nCpuPump = m_nPumps;
        }
        m_last = now;
        if (m_pDoc->m_bSearching)
            PostMessage(kTick);
        return 0;
    }
    double LongestMilliseconds() const { return std::chrono::duration<double, std::milli>(m_longest).count(); }
    long Pumps() const { return m_nPumps; }

private:
    static constexpr UINT kTick = 0x0400;
    const CTwinlistDoc* m_pDoc;
    long m_nPumps = 0;
    double m_dCpuMs = 0; // the window thread's processor time at pump m_nCpuPump
    long m_nCpuPump = 0;
    std::chrono::steady_clock::time_point m_last;
    std::chrono::steady_clock::duration m_longest{};
};

// The bytes of a name or directory with tabs, line breaks, backslashes and other bytes below
// 0x20 written as \xHH: one line of the file per entry.
void WriteBytes(std::FILE* f, std::string_view bytes)
{
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b == '\\')
            std::fprintf(f, "\\x%02X", b);
        else
            std::fputc(ch, f);
    }
}

bool WriteList(const char* pszPath, CFileEntryList& list)
{
    std::FILE* f = std::fopen(pszPath, "w");
    if (!f)
        return false;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const CFileEntry& e = *list.GetNext(pos);
        WriteBytes(f, e.m_strName.View());
        std::fputc('\t', f);
        WriteBytes(f, e.m_strDir.View());
        std::fprintf(f, "\t%llu\t%04X\t%04X\t%d\t%llu:%llu\t%lld\t%lld\t%lld\n", static_cast<unsigned long long>(e.m_lSize),
                     e.m_wDate, e.m_wTime, e.m_bReadOnly ? 1 : 0, static_cast<unsigned long long>(e.m_id.dev),
                     static_cast<unsigned long long>(e.m_id.ino), static_cast<long long>(e.m_id.mtimeNs),
                     static_cast<long long>(e.m_id.ctimeNs), static_cast<long long>(e.m_id.btimeNs));
    }
    return std::fclose(f) == 0;
}

// The resident size now, from /proc/self/statm.
long ResidentKib()
{
    long nPages = 0;
    long nResident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &nPages, &nResident) != 2)
            nResident = 0;
        std::fclose(f);
    }
    return nResident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 25) {
        std::fprintf(stderr, "usage: %s DIR [DIR...]   (drives c, d, ... in this order)\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string mapping;
    std::string drives;
    for (int i = 1; i < argc; ++i) {
        const char letter = static_cast<char>('c' + i - 1);
        mapping += std::string(i > 1 ? "," : "") + letter + "=" + argv[i];
        drives += std::string(1, letter) + "\n";
    }
    bool bBad = false;
    AfxSetDriveMap(CDriveMap::FromText(mapping, [&](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        bBad = true;
    }));
    if (bBad)
        return 2;

    CGuiSession session(argv[0]);
    CTwinlistApp app;
    app.m_pszAppName = "Twinlist";
    app.InitInstance();
    auto* pFrame = static_cast<CFrameWnd*>(app.m_pMainWnd);
    auto* pDoc = static_cast<CTwinlistDoc*>(pFrame->GetActiveDocument());
    pDoc->m_strDrives = CString(drives);
    pDoc->m_bDrivesChosen = TRUE;

    CCountingFileSystem counting(AfxGetFileSystem());
    CFileSystemOverride use(counting);
    app.PumpWaitingMessages();
    // TWINLIST_BENCH_REPEAT=N searches N times in the one program, as a user who keeps it open
    // does, and prints the resident size after each: what a search leaves to the next.
    const char* repeat = std::getenv("TWINLIST_BENCH_REPEAT");
    for (int i = 1, n = repeat ? std::atoi(repeat) : 1; i < n; ++i) {
        pFrame->SendMessage(WM_COMMAND, ID_FILE_SEARCH);
        app.PumpWaitingMessages();
        const struct mallinfo2 heap = mallinfo2();
        std::printf("search %d: resident_kib: %ld heap_kib: %zu in_use_kib: %zu mapped_kib: %zu\n", i, ResidentKib(),
                    heap.arena / 1024, heap.uordblks / 1024, heap.hblkhd / 1024);
        std::fflush(stdout);
    }
    counting.nFiles = counting.nDirectories = 0;
    const CPumpGapMeter meter(pDoc);
    const auto start = std::chrono::steady_clock::now();
    const double dStartCpuMs = ThreadProcessorMilliseconds();
    pFrame->SendMessage(WM_COMMAND, ID_FILE_SEARCH);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double dWindowCpuMs = ThreadProcessorMilliseconds() - dStartCpuMs;
    if (repeat) {
        app.PumpWaitingMessages();
        std::printf("search %d: resident_kib: %ld\n", std::atoi(repeat), ResidentKib());
    }

    auto* pStatusBar = dynamic_cast<CStatusBar*>(pFrame->GetDescendantWindow(AFX_IDW_STATUS_BAR));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("result: %s\n", pStatusBar ? pStatusBar->GetPaneText(0).GetString() : "");
    std::printf("files: %ld directories: %ld seconds: %.3f peak_rss_kib: %ld\n", counting.nFiles, counting.nDirectories,
                seconds, usage.ru_maxrss);
    std::printf("pumps: %ld longest_gap_ms: %.1f\n", meter.Pumps(), meter.LongestMilliseconds());
    std::printf("window_thread_seconds: %.3f per_file_us: %.2f\n", dWindowCpuMs / 1e3,
                counting.nFiles ? dWindowCpuMs * 1e3 / static_cast<double>(counting.nFiles) : 0.0);
    if (const char* pszList = std::getenv("TWINLIST_BENCH_LIST"); pszList && !WriteList(pszList, pDoc->m_duplicates)) {
        std::fprintf(stderr, "cannot write the list to %s\n", pszList);
        return 1;
    }
    app.ExitInstance();
    return 0;
}
