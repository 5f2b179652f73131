// Delete Files on real temporary files, the message boxes answered by a responder.

#include "AppFixture.h"
#include "DriveMap.h"
#include "MemoryFileSystem.h"
#include "MessageBox.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test works on its own temporary tree, mapped as drive c, so searches and deletes run
// through the host's real file system unless a test overrides it.
class DeleteFiles : public testing::Test {
protected:
    void SetUp() override { CAppFixture::MapDriveC(tree.Root().string()); }

    // Searches drive c and highlights every line.
    void SearchAndHighlightAll()
    {
        app.Search("c\n");
        // Writing the marks directly goes round the view, so the count of marked lines has to be
        // set to match here.
        for (POSITION pos = app.Doc()->m_duplicates.GetHeadPosition(); pos;)
            app.Doc()->m_duplicates.GetNext(pos)->m_bMark = 0xFF;
        app.Doc()->m_nMarked = app.Doc()->m_duplicates.GetCount();
    }

    // The host path of a line: drive c's directory and the rest with slashes.
    fs::path HostPath(const CFileEntry* e) const
    {
        std::string rest(e->m_strDir.View().substr(3));
        for (char& c : rest)
            if (c == '\\')
                c = '/';
        return tree.Root() / (rest + std::string(e->m_strName.View()));
    }

    // These point at the entries in the list itself; take the paths and texts needed from them
    // before a command deletes lines.
    std::vector<const CFileEntry*> Lines() const
    {
        std::vector<const CFileEntry*> out;
        for (POSITION pos = app.Doc()->m_duplicates.GetHeadPosition(); pos;)
            out.push_back(app.Doc()->m_duplicates.GetNext(pos));
        return out;
    }

    CTempTree tree;
    CAppFixture app;
};

} // namespace

TEST_F(DeleteFiles, AnswerSequences)
{
    struct Case {
        const char* what;
        std::vector<int> answers;                 // one per question, in list order
        std::function<void(const fs::path&)> change; // done to the first line's file after the search
        std::vector<bool> lineGone;               // per line: removed from the list
        std::vector<bool> fileExists;             // per line: its file is still there afterwards
        int nQuestions;
        const char* failure; // the first line of the message shown after the last Yes, or null
    };
    const auto removeFile = [](const fs::path& p) { fs::remove(p); };
    const auto readOnly = [](const fs::path& p) { fs::permissions(p, fs::perms::owner_read); };
    const auto rewrite = [](const fs::path& p) { std::ofstream(p, std::ios::app) << "more"; };
    // The old path still leads to the same file, now through a link, so a refusal has to come from
    // the link and not from a missing file.
    const auto linkDir = [](const fs::path& p) {
        const fs::path dir = p.parent_path();
        fs::rename(dir, dir.string() + ".moved");
        fs::create_directory_symlink(dir.string() + ".moved", dir);
    };
    const char* const kRefused = "This is a read-only file or file not found:";
    const char* const kChanged = "This file has changed since the search, or is no longer the file that was found, and was not deleted:";
    const char* const kLastCopy = "This is the last copy of the file, so it was not deleted:";
    const std::vector<Case> cases = {
        {"every answer No", {IDNO, IDNO, IDNO, IDNO}, nullptr, {0, 0, 0, 0}, {1, 1, 1, 1}, 4, nullptr},
        {"Cancel at the first question", {IDCANCEL}, nullptr, {0, 0, 0, 0}, {1, 1, 1, 1}, 1, nullptr},
        {"Yes, No, Yes, Cancel", {IDYES, IDNO, IDYES, IDCANCEL}, nullptr, {1, 0, 1, 0}, {0, 1, 0, 1}, 4, nullptr},
        {"Yes on both copies of a name", {IDYES, IDYES, IDCANCEL}, nullptr, {1, 0, 0, 0}, {0, 1, 1, 1}, 3, kLastCopy},
        {"Yes on a file deleted since the search", {IDYES, IDNO, IDNO, IDNO}, removeFile, {0, 0, 0, 0}, {0, 1, 1, 1}, 4, kRefused},
        {"Yes on a read-only file", {IDYES, IDNO, IDNO, IDNO}, readOnly, {0, 0, 0, 0}, {1, 1, 1, 1}, 4, kRefused},
        {"Yes on a file rewritten since the search", {IDYES, IDNO, IDNO, IDNO}, rewrite, {0, 0, 0, 0}, {1, 1, 1, 1}, 4, kChanged},
        {"Yes where a directory became a link", {IDYES, IDNO, IDNO, IDNO}, linkDir, {0, 0, 0, 0}, {1, 1, 1, 1}, 4, kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* dir : {"x", "y"}) {
            fs::remove_all(tree.Path(std::string(dir) + ".moved"));
            fs::remove_all(tree.Path(dir));
            tree.File(std::string(dir) + "/one.txt", dir);
            tree.File(std::string(dir) + "/two.txt", dir);
        }
        SearchAndHighlightAll();
        const std::vector<const CFileEntry*> before = Lines();
        ASSERT_EQ(before.size(), 4u);
        std::vector<fs::path> paths;
        std::vector<std::string> questions;
        for (const CFileEntry* e : before) {
            paths.push_back(HostPath(e));
            questions.push_back("Delete File:\n" + std::string((e->m_strDir + e->m_strName).View()));
        }
        if (c.change)
            c.change(paths[0]);

        std::vector<std::string> shown;
        std::size_t nAnswer = 0;
        CMessageBoxResponderScope responder([&](const CString& text, UINT nType) {
            shown.emplace_back(text.View());
            // A notice is answered without using up an answer, so the answers stay in step with
            // the questions; when they run out, No deletes nothing more.
            if (nType == (MB_OK | MB_ICONINFORMATION))
                return IDOK;
            EXPECT_EQ(nType, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
            return nAnswer < c.answers.size() ? c.answers[nAnswer++] : IDNO;
        });
        app.PostCommand(ID_FILE_DELETEFILES);
        app.Pump();

        // The questions, and after the last Yes the reason it was not done, with the path.
        std::vector<std::string> expectedShown(questions.begin(), questions.begin() + c.nQuestions);
        if (c.failure) {
            // base() of the reverse search is one past the last Yes. For Yes, Yes, Cancel nYes is
            // 2: shown[0] and shown[1] are questions and shown[2] is the notice about the second.
            // No case expects an earlier notice, which would shift this index.
            const std::size_t nYes = std::find(c.answers.rbegin(), c.answers.rend(), IDYES).base() - c.answers.begin();
            ASSERT_GT(shown.size(), nYes);
            const std::string failure = shown[nYes];
            // Skipping 13 characters leaves the path, as "Delete File:" and its line break are
            // that long. The comparison is with the start of the text, so more may follow the
            // path.
            EXPECT_EQ(failure.rfind(std::string(c.failure) + "\n" + questions[nYes - 1].substr(13), 0), 0u) << failure;
            shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(nYes));
        }
        EXPECT_EQ(shown, expectedShown);

        int nRemaining = 0;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // Through the link the moved file is still reached under its old path.
            EXPECT_EQ(fs::exists(paths[i]), c.fileExists[i]) << paths[i];
            nRemaining += c.lineGone[i] ? 0 : 1;
        }
        // The lines left are the ones not deleted, still highlighted.
        EXPECT_EQ(app.Doc()->m_duplicates.GetCount(), nRemaining);
        EXPECT_EQ(app.Doc()->m_nMarked, nRemaining);
        for (const CFileEntry* e : Lines())
            EXPECT_NE(e->m_bMark, 0);
        if (const fs::path dir = paths[0].parent_path(); fs::is_symlink(dir)) {
            // The file behind the link survives.
            EXPECT_TRUE(fs::exists(dir.string() + ".moved/" + paths[0].filename().string()));
            fs::remove(dir);
        }
        // The read-only case took the write permission away from one file; which of the two
        // directories came first in the list is not assumed, so both are restored.
        for (const char* dir : {"x", "y"}) {
            if (fs::exists(tree.Path(std::string(dir) + "/one.txt")))
                fs::permissions(tree.Path(std::string(dir) + "/one.txt"), fs::perms::owner_all);
        }
    }
}

// The copy in r is left unmarked, so both Yes answers find another copy remaining and neither is
// refused as the last. One line of the name stays in the list, and with no marked line the command
// is disabled.
TEST_F(DeleteFiles, AllDeletedDisablesTheCommand)
{
    tree.File("p/a");
    tree.File("q/a");
    tree.File("r/a");
    SearchAndHighlightAll();
    for (const CFileEntry* e : Lines())
        if (e->m_strDir == "c:\\r\\")
            const_cast<CFileEntry*>(e)->m_bMark = 0; // r's copy stays
    app.Doc()->m_nMarked = 2;
    EXPECT_TRUE(app.IsEnabled(ID_FILE_DELETEFILES));
    CMessageBoxResponderScope responder([](const CString&, UINT) { return IDYES; });
    app.PostCommand(ID_FILE_DELETEFILES);
    app.Pump();
    EXPECT_EQ(app.Doc()->m_duplicates.GetCount(), 1);
    EXPECT_EQ(app.Doc()->m_nMarked, 0);
    EXPECT_EQ(app.Doc()->m_catalogue.GetCount(), 1); // the catalogue keeps the name
    EXPECT_FALSE(app.IsEnabled(ID_FILE_DELETEFILES));
    EXPECT_FALSE(fs::exists(tree.Path("p/a")));
    EXPECT_FALSE(fs::exists(tree.Path("q/a")));
    EXPECT_TRUE(fs::exists(tree.Path("r/a")));
}

// The name in mixed differs in case, so it is no duplicate and has no line. Its file must survive,
// which shows that neither the question nor the deletion changed the case of the path. This needs
// a host file system that tells case apart.
TEST_F(DeleteFiles, TheExactPathIsAskedAboutAndDeleted)
{
    tree.File("MiXed/File.TXT", "1");
    tree.File("other/File.TXT", "2");
    tree.File("mixed/file.txt", "another file"); // what a lower-cased path would name
    SearchAndHighlightAll();
    std::vector<std::string> shown;
    CMessageBoxResponderScope responder([&](const CString& text, UINT) {
        shown.emplace_back(text.View());
        return text == "Delete File:\nc:\\MiXed\\File.TXT" ? IDYES : IDNO;
    });
    app.PostCommand(ID_FILE_DELETEFILES);
    app.Pump();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Delete File:\nc:\\MiXed\\File.TXT"), shown.end());
    EXPECT_FALSE(fs::exists(tree.Path("MiXed/File.TXT")));
    EXPECT_TRUE(fs::exists(tree.Path("mixed/file.txt")));
    EXPECT_TRUE(fs::exists(tree.Path("other/File.TXT")));
}

TEST(DeleteFilesDuringSearch, WorksOnTheListSoFarAndTheSearchGoesOn)
{
    CAppFixture app;
    CMemoryFileSystem mem;
    CFileSystemOverride use(mem);
    mem.AddFile("c:\\A\\dup", 1);
    mem.AddFile("c:\\B\\dup", 2);
    mem.AddFile("c:\\C\\dup", 3);
    mem.AddFile("c:\\C\\other");
    // Runs as the search opens C, when A and B have been read and B's file, the newer, is at the
    // head of the list. The command is posted and not run on the spot, so it takes effect when
    // messages are next dispatched.
    mem.onFindFirst = [&](const CString& pattern) {
        if (pattern == "c:\\C\\*.*") { // the first pair is listed by now: highlight and delete its top line
            CFileEntry* e = app.Doc()->m_duplicates.GetAt(app.Doc()->m_duplicates.GetHeadPosition());
            e->m_bMark = 0xFF;
            app.Doc()->m_nMarked = 1;
            app.PostCommand(ID_FILE_DELETEFILES);
        }
    };
    CMessageBoxResponderScope responder([](const CString&, UINT) { return IDYES; });
    app.Doc()->m_strDrives = "c\n";
    app.Doc()->m_bDrivesChosen = TRUE;
    app.PostCommand(ID_FILE_SEARCH);
    app.Pump();
    // C's file joins A's, which makes two lines. The second 2 fits the names dup and other, not
    // the four files that were read.
    EXPECT_EQ(app.Pane0(), "2 found out of 2 scanned");
    EXPECT_EQ(app.Doc()->m_nMarked, 0);
    EXPECT_EQ(mem.Remove("c:\\B\\dup"), false); // the newest of the pair so far went
    EXPECT_EQ(mem.Remove("c:\\A\\dup"), true);
}

TEST(DeleteFilesQuestion, ALongPathShowsWholeOnLinesOfItsOwn)
{
    CAppFixture app;
    CMemoryFileSystem mem;
    CFileSystemOverride use(mem);
    std::string dir = "c:\\";
    // The directory part comes to 3 + 10 * 60 + 30 * 61 = 2433 characters and the name to 154, so
    // the width computed below is 2587 / 30 = 86, not 64.
    for (int i = 0; i < 40; ++i)
        dir += "directory_" + std::to_string(i) + std::string(48, 'd') + "\\";
    const std::string name = std::string(150, 'n') + ".txt"; // longer than a line
    mem.AddFile(CString(dir + name));
    // A second file of the name is needed, or the long path would have no line in the list.
    mem.AddFile(CString("c:\\short\\" + name));
    app.Search("c\n");
    for (POSITION pos = app.Doc()->m_duplicates.GetHeadPosition(); pos;)
        app.Doc()->m_duplicates.GetNext(pos)->m_bMark = 0xFF;
    app.Doc()->m_nMarked = 2;
    std::string question;
    CMessageBoxResponderScope responder([&](const CString& text, UINT) {
        if (text.View().find("directory_0") != std::string_view::npos)
            question = text.View();
        return IDNO;
    });
    app.PostCommand(ID_FILE_DELETEFILES);
    app.Pump();
    ASSERT_EQ(question.rfind("Delete File:\n", 0), 0u);
    // Lines of 64 characters, or longer where the path would take more than about 30 of them.
    const std::size_t nWidth = std::max<std::size_t>(64, (dir + name).size() / 30);
    std::string joined;
    std::size_t nLines = 0;
    // Starts behind the 13 characters of the heading. At the last line no break is found, end
    // becomes the size of the text and start passes it, which ends the loop.
    for (std::size_t start = 13; start <= question.size(); ++nLines) {
        const std::size_t end = std::min(question.find('\n', start), question.size());
        const std::string line = question.substr(start, end - start);
        EXPECT_LE(line.size(), nWidth) << line;
        // Lines break after a separator, or inside the name where it is longer than a line.
        EXPECT_TRUE(line.back() == '\\' || end == question.size() || line.size() == nWidth) << line;
        joined += line;
        start = end + 1;
    }
    EXPECT_EQ(joined, dir + name); // nothing cut
    EXPECT_GT(nLines, 1u);
}
