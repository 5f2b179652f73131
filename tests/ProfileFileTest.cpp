// The profile file on real files: what saving keeps, where it writes, and what it never touches.

#include "MountNamespace.h"
#include "ProfileFile.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sets the recent file as the program does, and saves.
bool SaveRecent(const fs::path& p, const std::string& file)
{
    // The constructor reads the file, Set changes the value in memory, and Save reports whether it
    // reached the disk, which the tests below rely on for refused writes.
    CProfileFile profile(p.string());
    profile.Set("Recent File List", "File1", file);
    return profile.Save();
}

} // namespace

TEST(ProfileFile, SavingKeepsEveryLineItDoesNotOwn)
{
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    // Each case sets File1 to "new" and compares the whole file byte for byte. In the third, File1
    // lands after File2=two but before the blank line, so the gap ahead of [Other] survives. In
    // the last, the existing lines keep their CR LF endings while the added ones end in LF.
    const std::vector<Case> cases = {
        {"no file yet", "", "[Recent File List]\nFile1=new\n"},
        {"comments, blank lines, keys before any section and other sections stay",
         "; mine\ntop=1\n\n[Other]\nk=v\n\n[Recent File List]\nFile1=old\nFile2=two\n\n; tail\n",
         "; mine\ntop=1\n\n[Other]\nk=v\n\n[Recent File List]\nFile1=new\nFile2=two\n\n; tail\n"},
        {"a key missing from its section goes after the section's last key",
         "[Recent File List]\nFile2=two\n\n[Other]\nk=v\n", "[Recent File List]\nFile2=two\nFile1=new\n\n[Other]\nk=v\n"},
        {"a section missing goes at the end", "[Other]\r\nk=v\r\n", "[Other]\r\nk=v\r\n[Recent File List]\nFile1=new\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTempTree tree;
        const fs::path p = tree.Path("TWINLIST.INI");
        // An empty "before" creates no file at all, so the first case saves to a path that does
        // not exist yet.
        if (!c.before.empty())
            tree.File("TWINLIST.INI", c.before);
        ASSERT_TRUE(SaveRecent(p, "new"));
        EXPECT_EQ(Contents(p), c.after);
        // A second object reads the value back, so it comes from the disk and not from the first
        // one's memory.
        EXPECT_EQ(CProfileFile(p.string()).Get("Recent File List", "File1"), "new");
        EXPECT_EQ(std::distance(fs::directory_iterator(tree.Root()), fs::directory_iterator()), 1); // no file left beside
    }
}

TEST(ProfileFile, LinksAreWrittenThroughAndNeverPlanted)
{
    CTempTree tree;
    // The profile is a link to the user's real file: the file changes, the link stays.
    tree.File("dotfiles/twinlist.ini", "[Recent File List]\nFile1=old\n");
    fs::create_symlink(tree.Path("dotfiles/twinlist.ini"), tree.Path("TWINLIST.INI"));
    // A link planted where a temporary file of a fixed name would go must lead nowhere.
    tree.File("victim", "precious");
    fs::create_symlink(tree.Path("victim"), tree.Path("TWINLIST.INI.new"));
    // A temporary file could go beside the link or beside the file it points to, so both places
    // get a planted link to the victim.
    fs::create_symlink(tree.Path("victim"), tree.Path("dotfiles/twinlist.ini.new"));

    ASSERT_TRUE(SaveRecent(tree.Path("TWINLIST.INI"), "new"));
    // Replacing the link itself by a rename would leave a regular file here and the old text in
    // dotfiles.
    EXPECT_TRUE(fs::is_symlink(tree.Path("TWINLIST.INI")));
    EXPECT_EQ(Contents(tree.Path("dotfiles/twinlist.ini")), "[Recent File List]\nFile1=new\n");
    EXPECT_EQ(Contents(tree.Path("victim")), "precious");
}

TEST(ProfileFile, AReadOnlyDirectoryLosesNothing)
{
    CTempTree tree;
    tree.File("config/TWINLIST.INI", "[Recent File List]\nFile1=old\n");
    const fs::path dir = tree.Path("config");
    const fs::path p = dir / "TWINLIST.INI";
    // True when the save reports failure, the old text is intact and no temporary file remains. It
    // returns a bool so that it can serve both the permission route and the mount route below.
    const auto check = [&] {
        return !SaveRecent(p, "new") && Contents(p) == "[Recent File List]\nFile1=old\n" &&
               std::distance(fs::directory_iterator(dir), fs::directory_iterator()) == 1;
    };
    if (geteuid() != 0) {
        // Without write permission no entry can be created or renamed in the directory, though its
        // file can still be listed and read.
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_TRUE(check());
        // Restored so that the directory's entries can be removed again.
        fs::permissions(dir, fs::perms::owner_all);
        return;
    }
    // Root writes anywhere a permission would stop others: a read-only mount stops it too.
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] {
            // Only a mount point can be remounted read-only, so the directory is first bound onto
            // itself. The flag needs the second call because Linux ignores it on the first bind.
            return mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                   mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        },
        check);
    if (result == CNamespaceResult::Unavailable)
        GTEST_SKIP() << "a read-only mount needs a mount namespace";
    EXPECT_EQ(result, CNamespaceResult::Passed);
}

TEST(ProfileFile, WhatIsNoProfileIsLeftAlone)
{
    // Read without waiting (a FIFO's open waits for a writer), never past a profile's size (a
    // link to /dev/zero never ends), and never written over: the keys set are not saved.
    const std::string line = "[Recent File List]\nFile1=old\n";
    const std::string big = line + std::string(kMaxProfileBytes, ';');
    // Exactly kMaxProfileBytes long, the largest size still accepted, while the one above exceeds
    // it by the 29 bytes of the two lines.
    const std::string full = line + std::string(kMaxProfileBytes - line.size(), ';');
    const struct {
        const char* what;
        // Returns void, as ASSERT_EQ requires in the FIFO's lambda; a failure there leaves that
        // lambda only, not the test.
        std::function<void(const fs::path&)> make;
        bool bLeftAlone;
    } cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, true},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, true},
        {"a directory", [](const fs::path& p) { fs::create_directory(p); }, true},
        {"a file past 1 MiB", [&](const fs::path& p) { std::ofstream(p, std::ios::binary) << big; }, true},
        {"a file of 1 MiB", [&](const fs::path& p) { std::ofstream(p, std::ios::binary) << full; }, false},
    };
    for (const auto& c : cases) {
        CTempTree tree;
        const fs::path p = tree.Path("TWINLIST.INI");
        c.make(p);
        // symlink_status does not follow the link, so a link replaced by a regular file would show
        // as a changed type.
        const auto before = fs::symlink_status(p).type();
        // Contents are read for regular files only: opening the FIFO here would block and
        // /dev/zero would never end.
        const std::string contents = fs::is_regular_file(p) ? Contents(p) : "";
        CProfileFile profile(p.string());
        EXPECT_EQ(profile.LeftAlone().has_value(), c.bLeftAlone) << c.what;
        const auto expected = c.bLeftAlone ? std::nullopt : std::optional<std::string>("old");
        EXPECT_EQ(profile.Get("Recent File List", "File1"), expected) << c.what;
        profile.Set("Recent File List", "File1", "new");
        EXPECT_EQ(profile.Save(), !c.bLeftAlone) << c.what;
        if (c.bLeftAlone) {
            EXPECT_EQ(fs::symlink_status(p).type(), before) << c.what;
            EXPECT_EQ(fs::is_regular_file(p) ? Contents(p) : "", contents) << c.what;
            EXPECT_EQ(std::distance(fs::directory_iterator(tree.Root()), fs::directory_iterator()), 1) << c.what;
        }
    }
}

TEST(ProfileFile, WithoutHomeThePasswordEntrysHomeAndNeverTheCurrentDirectory)
{
    // Copied into strings before unsetenv, since the pointers getenv returns may not outlive a
    // change to the environment.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::string xdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    const std::string path = AfxProfilePath();
    // Put back before the checks, so that a failure cannot leave later tests without them.
    if (!home.empty())
        setenv("HOME", home.c_str(), 1);
    if (!xdg.empty())
        setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    // A relative path would resolve against the current directory.
    EXPECT_TRUE(path.empty() || path.front() == '/') << path;
    EXPECT_NE(path.find("/.config/"), std::string::npos) << path;
}
