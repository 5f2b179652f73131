/*
 * Turns the text of the mount table into CMount records and works out from them which directories
 * a mount is a view of. ReadMountInfo fetches the text and ParseMountInfo splits it, so a text
 * from elsewhere can be parsed without reading /proc. ViewedDirectories chooses by a record's type
 * between the mount's own options, the command line of the program serving it, and its source.
 * ContinuesMount follows ids from record to record, so its list should come from one reading of
 * the table. No state is kept between calls.
 */
#include "MountTable.h"

#include <libmount/libmount.h>

#include <dirent.h>
#include <limits.h>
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
    // POSIX lets fmemopen fail for a size of zero, so empty text is answered here.
    if (mountinfo.empty())
        return mounts;
    // fmemopen wants a writable buffer and reads from it in place. Declared before the stream,
    // this copy is destroyed after it.
    std::string text(mountinfo);
    const std::unique_ptr<FILE, decltype(&std::fclose)> stream(fmemopen(text.data(), text.size(), "r"), &std::fclose);
    const std::unique_ptr<libmnt_table, decltype(&mnt_unref_table)> table(mnt_new_table(), &mnt_unref_table);
    const std::unique_ptr<libmnt_iter, decltype(&mnt_free_iter)> it(mnt_new_iter(MNT_ITER_FORWARD), &mnt_free_iter);
    if (!stream || !table || !it)
        return mounts;
    // A positive return tells libmount to drop the bad line and go on; a negative one would abort
    // the parse.
    mnt_table_set_parser_errcb(table.get(), [](libmnt_table*, const char*, int) { return 1; });
    mnt_table_parse_stream(table.get(), stream.get(), "mountinfo");
    // libmount gives a null pointer for a field that is not there, and a std::string must not be
    // built from null.
    const auto string = [](const char* p) { return std::string(p ? p : ""); };
    libmnt_fs* fs = nullptr;
    // The entries belong to the table, so their strings are copied before it is released. The end
    // of the table and an error both give a nonzero result and end the loop.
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

// If the file cannot be opened the result is an empty string, which ParseMountInfo turns into an
// empty list.
std::string ReadMountInfo()
{
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsWithin(const std::string& path, const std::string& dir)
{
    if (path == dir || dir == "/")
        return true;
    // The character after the prefix must be a slash: /data holds /data/x, but not /database,
    // where a "b" stands at index 5. So dir must come without a trailing slash; "/" is handled
    // above for that reason.
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

namespace {

// The kernel writes a space, tab, newline, backslash, comma and "=" inside an option's value as
// a backslash and three octal digits.
std::string Unescape(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A first digit of at most 3 keeps the value within one byte: \377 is 255. Any other
        // backslash stays as it is, so "\:" reaches Layers intact.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' && s[i + 2] <= '7' &&
            s[i + 3] >= '0' && s[i + 3] <= '7') {
            // For \054 this is 0 * 64 + 5 * 8 + 4 = 44, a comma. The result is not scanned again,
            // so a decoded backslash cannot start a new escape.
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
    // One empty layer to begin with, so that back() is valid from the first character. "/a\:b:/c"
    // gives "/a:b" and "/c".
    std::vector<std::string> layers(1);
    for (std::size_t i = 0; i < lowerdir.size(); ++i) {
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
    // An IPv6 address comes in brackets, which keep its colons apart from the one before the path:
    // "[::1]" becomes "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host == "localhost" || host == "::1" || host == "ip6-localhost" || host.rfind("localhost.", 0) == 0 ||
        host.rfind("127.", 0) == 0)
        return true;
    // The call is told of one byte less than there is, so the zero at the end stays whatever it
    // writes.
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 && host == name;
}

// The directory a remote path names on this machine: absolute as it stands, else below the
// user's home (sshfs host: and host:dir start there).
std::string HostPath(const std::string& user, const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    // Without a user in the source, the home is that of the user running this process. An unknown
    // user gives an empty path, which ViewedDirectories leaves out.
    const passwd* pw = user.empty() ? getpwuid(getuid()) : getpwnam(user.c_str());
    if (!pw || !pw->pw_dir)
        return {};
    const std::string home = pw->pw_dir;
    return path.empty() ? home : home + "/" + path;
}

// A process's command line, split into its arguments, with the directory it runs in.
struct CProcess {
    std::vector<std::string> args;
    std::string cwd;
};

std::vector<CProcess> ProcessesNamed(std::string_view name)
{
    std::vector<CProcess> found;
    struct CCloseDir {
        void operator()(DIR* dir) const { closedir(dir); }
    };
    const std::unique_ptr<DIR, CCloseDir> proc(opendir("/proc"));
    if (!proc)
        return found;
    while (const dirent* d = readdir(proc.get())) {
        if (d->d_name[0] < '1' || d->d_name[0] > '9')
            continue;
        const std::string dir = std::string("/proc/") + d->d_name;
        std::ifstream in(dir + "/cmdline", std::ios::binary);
        CProcess p;
        // Each argument in cmdline ends in a zero byte. Empty arguments are kept, so the positions
        // stay those the program saw.
        for (std::string arg; std::getline(in, arg, '\0');)
            p.args.push_back(arg);
        // Kernel threads have an empty command line, and a process that has ended since readdir
        // can no longer be read.
        if (p.args.empty())
            continue;
        const std::string& program = p.args[0];
        // Without a slash rfind gives npos, and npos + 1 wraps to 0: the whole name is taken.
        const std::string_view base = std::string_view(program).substr(program.rfind('/') + 1);
        if (base != name)
            continue;
        char cwd[PATH_MAX + 1];
        // readlink writes no terminating zero, so the string is built from the returned length.
        // Where the link cannot be read cwd stays empty, and absolute arguments still resolve.
        const ssize_t n = readlink((dir + "/cwd").c_str(), cwd, PATH_MAX);
        p.cwd = n > 0 ? std::string(cwd, static_cast<std::size_t>(n)) : std::string();
        found.push_back(std::move(p));
    }
    return found;
}

// path as the process at cwd means it, made absolute without asking any file system (a FUSE
// mount point may not answer) and without a trailing slash.
std::string Absolute(const std::string& cwd, std::string path)
{
    if (path.empty() || path[0] != '/')
        path = cwd + "/" + path;
    // Stops at one character, so that "/" itself survives.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// The directories a FUSE file system that joins directories (fuse-overlayfs, mergerfs,
// unionfs-fuse) shows at point: its mount table entry does not tell, so they are read from the
// command line of the program that serves it. Empty where no such program is seen.
std::vector<std::string> JoinedDirectories(const std::string& type, const std::string& point)
{
    std::vector<std::string> dirs;
    // "fuse.mergerfs" gives "mergerfs", the name the serving process is looked up by.
    const std::string program = type.substr(type.find('.') + 1);
    for (const CProcess& p : ProcessesNamed(program)) {
        std::vector<std::string> positional;
        std::string options;
        for (std::size_t i = 1; i < p.args.size(); ++i) {
            const std::string& arg = p.args[i];
            // Options come as "-o list" or "-olist" and may be repeated; all are joined by commas
            // into one list that OptionValue can search.
            if (arg == "-o" && i + 1 < p.args.size())
                options += "," + p.args[++i];
            else if (arg.rfind("-o", 0) == 0)
                options += "," + arg.substr(2);
            else if (!arg.empty() && arg[0] != '-')
                positional.push_back(arg);
        }
        // The last positional argument is taken as the mount point. Comparing it picks out the
        // process serving this mount from others of the same program.
        if (positional.empty() || Absolute(p.cwd, positional.back()) != point)
            continue;
        if (program == "fuse-overlayfs") {
            for (const char* option : {"lowerdir", "upperdir", "workdir"})
                if (const auto value = OptionValue(options, option))
                    for (const std::string& dir : SplitAt(*value, ':'))
                        dirs.push_back(Absolute(p.cwd, dir));
        } else if (positional.size() >= 2) {
            // branch[=mode]:branch[=mode]...
            for (const std::string& branch : SplitAt(positional[positional.size() - 2], ':'))
                dirs.push_back(Absolute(p.cwd, branch.substr(0, branch.rfind('='))));
        }
    }
    return dirs;
}

} // namespace

std::optional<std::string> OptionValue(const std::string& options, std::string_view name)
{
    char* value = nullptr;
    std::size_t nSize = 0;
    // An option that stands without a value counts as absent, like one not in the list. The value
    // found points into options and has no terminator, hence nSize and the copy made by Unescape.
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
    // Decided before the source is looked at: a source starting with a slash would otherwise be
    // taken for the one directory shown.
    if (mount.type == "fuse.fuse-overlayfs" || mount.type == "fuse.mergerfs" || mount.type == "fuse.unionfs" ||
        mount.type == "fuse.unionfs-fuse")
        return JoinedDirectories(mount.type, mount.point);
    if (!mount.source.empty() && mount.source[0] == '/') {
        dirs.push_back(mount.source); // bindfs and other mirrors of a directory
        return dirs;
    }
    // [user@]host:path, the form of sshfs and its kind; host may be [::1].
    std::string rest = mount.source;
    std::string user;
    // An "@" after the first colon is part of the path, as in "host:/a@b", and names no user.
    if (const auto at = rest.find('@'); at != std::string::npos && at < rest.find(':')) {
        user = rest.substr(0, at);
        rest = rest.substr(at + 1);
    }
    // In "[::1]:/data" the "]:" is at 4, so colon is 5 and the path starts at 6. A bracket never
    // closed gives npos + 1 = 0, which the next test turns away along with an empty host.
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
    // Climbs from nOther towards nMount, one parent at a time. The limit ends the climb even if
    // the parent ids in the list form a circle.
    for (int nDepth = 0; nDepth < 64 && nOther != nMount; ++nDepth) {
        const CMount* pOther = find(nOther);
        const CMount* pParent = pOther ? find(pOther->nParent) : nullptr;
        if (!pParent || pOther->device != pParent->device || !IsWithin(pOther->point, pParent->point))
            return false;
        // Example: a parent with root /vol mounted at /home, and a mount at /home/u. below is "/u"
        // and shown is "/vol/u", so the mount's own root must be /vol/u for the walk to go on. A
        // parent at "/" is set apart because cutting one character would lose the leading slash.
        const std::string below = pParent->point == "/" ? pOther->point : pOther->point.substr(pParent->point.size());
        const std::string shown = pParent->root == "/" ? below : pParent->root + below;
        if (pOther->root != shown)
            return false;
        nOther = pParent->nId;
    }
    return nOther == nMount;
}
