/*
 * Reads the kernel's mount table and works out which host directories a mount shows. ReadMountInfo
 * fetches the text and ParseMountInfo turns it into CMount records, so the other functions work on
 * a snapshot. ViewedDirectories uses the type, source and options of one record to find
 * directories that an overlay or FUSE mount shows again. ContinuesMount follows parent ids through
 * the records to tell whether one mount merely carries on another's tree.
 */
#include "MountTable.h"

#include <libmount/libmount.h>

#include <pwd.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

std::vector<CMount> ParseMountInfo(std::string_view mountinfo)
{
    std::vector<CMount> mounts;
    if (mountinfo.empty())
        return mounts;
    // fmemopen reads from this copy in place, so it must outlive the stream; declared first, it is
    // destroyed last.
    std::string text(mountinfo);
    const std::unique_ptr<FILE, decltype(&std::fclose)> stream(fmemopen(text.data(), text.size(), "r"), &std::fclose);
    const std::unique_ptr<libmnt_table, decltype(&mnt_unref_table)> table(mnt_new_table(), &mnt_unref_table);
    const std::unique_ptr<libmnt_iter, decltype(&mnt_free_iter)> it(mnt_new_iter(MNT_ITER_FORWARD), &mnt_free_iter);
    if (!stream || !table || !it)
        return mounts;
    // A positive result tells libmount to skip a malformed line and carry on with the rest of the
    // table.
    mnt_table_set_parser_errcb(table.get(), [](libmnt_table*, const char*, int) { return 1; });
    mnt_table_parse_stream(table.get(), stream.get(), "mountinfo");
    const auto string = [](const char* p) { return std::string(p ? p : ""); };
    libmnt_fs* fs = nullptr;
    while (mnt_table_next_fs(table.get(), it.get(), &fs) == 0) {
        const dev_t devno = mnt_fs_get_devno(fs);
        CMount m;
        m.nId = static_cast<std::uint64_t>(mnt_fs_get_id(fs));
        m.nParent = static_cast<std::uint64_t>(mnt_fs_get_parent_id(fs));
        m.device = std::to_string(major(devno)) + ":" + std::to_string(minor(devno));
        m.root = string(mnt_fs_get_root(fs));
        m.point = string(mnt_fs_get_target(fs));
        m.type = string(mnt_fs_get_fstype(fs));
        m.source = string(mnt_fs_get_source(fs));
        m.options = string(mnt_fs_get_fs_options(fs));
        m.bPseudo = mnt_fs_is_pseudofs(fs) != 0;
        m.bNetwork = mnt_fs_is_netfs(fs) != 0;
        mounts.push_back(std::move(m));
    }
    return mounts;
}

std::string ReadMountInfo()
{
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares text only, so dir must carry no trailing slash unless it is "/" itself. The slash test
// after the prefix keeps "/ab" out of "/a".
bool IsWithin(const std::string& path, const std::string& dir)
{
    if (path == dir || dir == "/")
        return true;
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

namespace {

// The kernel writes a space, tab, newline, backslash, comma and "=" inside an option's value as
// a backslash and three octal digits.
std::string Unescape(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A first digit of at most 3 keeps the value within a byte (\377 is 255). "\040" gives 0 *
        // 64 + 4 * 8 + 0 = 32, a space; anything else is copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' && s[i + 2] <= '7' &&
            s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits an overlay's lowerdir at its unescaped colons (a colon inside a layer's name is "\:").
std::vector<std::string> Layers(const std::string& lowerdir)
{
    std::vector<std::string> layers(1);
    for (std::size_t i = 0; i < lowerdir.size(); ++i) {
        // Runs on text that OptionValue has already unescaped: the kernel's "a\134:b" arrives as
        // "a\:b" and stays one layer, "a:b".
        if (lowerdir[i] == '\\' && i + 1 < lowerdir.size()) {
            layers.back() += lowerdir[++i];
        } else if (lowerdir[i] == ':') {
            layers.emplace_back();
        } else {
            layers.back() += lowerdir[i];
        }
    }
    return layers;
}

bool IsThisHost(std::string host)
{
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host == "localhost" || host == "::1" || host == "ip6-localhost" || host.rfind("localhost.", 0) == 0 ||
        host.rfind("127.", 0) == 0)
        return true;
    // Zeroed and one byte longer than gethostname may fill, so a cut name still ends in a NUL.
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 && host == name;
}

// The directory a remote path names on this machine: absolute as it stands, else below the
// user's home (sshfs host: and host:dir start there).
std::string HostPath(const std::string& user, const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    const passwd* pw = user.empty() ? getpwuid(getuid()) : getpwnam(user.c_str());
    if (!pw || !pw->pw_dir)
        return {};
    // Copied because pw points to storage that a later passwd lookup may overwrite.
    const std::string home = pw->pw_dir;
    return path.empty() ? home : home + "/" + path;
}

} // namespace

std::optional<std::string> OptionValue(const std::string& options, std::string_view name)
{
    char* value = nullptr;
    std::size_t nSize = 0;
    // value points into options and has no terminator of its own, so nSize bounds it. It stays
    // null for an option written without "=", which counts as no value.
    if (mnt_optstr_get_option(options.c_str(), std::string(name).c_str(), &value, &nSize) != 0 || !value)
        return std::nullopt;
    return Unescape(std::string_view(value, nSize));
}

std::vector<std::string> ViewedDirectories(const CMount& mount)
{
    std::vector<std::string> dirs;
    if (mount.type == "overlay") {
        if (const auto lower = OptionValue(mount.options, "lowerdir"))
            dirs = Layers(*lower);
        for (const char* option : {"upperdir", "workdir"})
            if (const auto dir = OptionValue(mount.options, option))
                dirs.push_back(*dir);
        return dirs;
    }
    if (mount.type != "fuse" && mount.type.rfind("fuse.", 0) != 0)
        return dirs; // fuseblk and the rest sit on a device of their own
    if (!mount.source.empty() && mount.source[0] == '/') {
        dirs.push_back(mount.source); // bindfs and other mirrors of a directory
        return dirs;
    }
    // [user@]host:path, the form of sshfs and its kind; host may be [::1].
    std::string rest = mount.source;
    std::string user;
    // An '@' after the first colon belongs to the path: "host:a@b" has no user.
    if (const auto at = rest.find('@'); at != std::string::npos && at < rest.find(':')) {
        user = rest.substr(0, at);
        rest = rest.substr(at + 1);
    }
    // In "[::1]:/d" the "]:" is at 4 and the colon at 5. A missing "]:" makes npos + 1 wrap to 0,
    // which the next test refuses along with an empty host.
    const std::size_t colon = rest.size() && rest[0] == '[' ? rest.find("]:") + 1 : rest.find(':');
    if (colon == 0 || colon == std::string::npos || !IsThisHost(rest.substr(0, colon)))
        return dirs;
    if (const std::string path = HostPath(user, rest.substr(colon + 1)); !path.empty())
        dirs.push_back(path);
    return dirs;
}

bool ContinuesMount(const std::vector<CMount>& mounts, std::uint64_t nMount, std::uint64_t nOther)
{
    const auto find = [&](std::uint64_t nId) -> const CMount* {
        for (const CMount& m : mounts)
            if (m.nId == nId)
                return &m;
        return nullptr;
    };
    // The limit ends the walk should the parent ids form a loop.
    for (int nDepth = 0; nDepth < 64 && nOther != nMount; ++nDepth) {
        const CMount* pOther = find(nOther);
        const CMount* pParent = pOther ? find(pOther->nParent) : nullptr;
        if (!pParent || pOther->device != pParent->device || !IsWithin(pOther->point, pParent->point))
            return false;
        // With the parent's root "/data" shown at "/mnt", a mount at "/mnt/a" must have root
        // "/data/a" to be the same tree. The "/" cases keep a slash from being lost or doubled.
        const std::string below = pParent->point == "/" ? pOther->point : pOther->point.substr(pParent->point.size());
        const std::string shown = pParent->root == "/" ? below : pParent->root + below;
        if (pOther->root != shown)
            return false;
        nOther = pParent->nId;
    }
    return nOther == nMount;
}
