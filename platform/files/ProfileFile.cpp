#include "ProfileFile.h"

#include "UserDirectories.h"
#include "posix/Fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// A line without the carriage return a file written elsewhere may end it with.
std::string_view Bare(std::string_view line)
{
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// The section a header line opens ("[name]"), or nothing.
std::optional<std::string_view> SectionOf(std::string_view line)
{
    line = Bare(line);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
        return line.substr(1, line.size() - 2);
    return std::nullopt;
}

// The key of a key=value line, or nothing.
std::optional<std::string_view> KeyOf(std::string_view line)
{
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return line.substr(0, eq);
}

// Where a link at path finally leads (path itself when it is no link): the file to replace.
std::filesystem::path Target(std::filesystem::path path)
{
    std::error_code ec;
    for (int nHops = 0; nHops < 40 && std::filesystem::is_symlink(path, ec); ++nHops) {
        const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
        if (ec)
            break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

} // namespace

CProfileFile::CProfileFile(std::string path) : m_path(std::move(path))
{
    if (m_path.empty())
        return;
    // Opening a FIFO would wait for a writer, and a device would never end: only a regular file
    // of a profile's size is read. O_NONBLOCK changes nothing for a regular file.
    const CFd fd(open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0)
        return;
    struct stat st;
    if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_leftAlone = "it is not a regular file";
        return;
    }
    const std::string text = ReadAll(fd.Get(), kMaxProfileBytes);
    if (text.size() > kMaxProfileBytes) {
        m_leftAlone = "it is larger than a profile can be (1 MiB)";
        return;
    }
    // Lines as getline gives them: a last line without its line feed counts, an empty end not.
    for (std::size_t nStart = 0; nStart < text.size();) {
        const std::size_t nEnd = std::min(text.find('\n', nStart), text.size());
        m_lines.emplace_back(text, nStart, nEnd - nStart);
        nStart = nEnd + 1;
    }
}

std::optional<std::size_t> CProfileFile::Find(const std::string& section, const std::string& key, std::size_t* pEnd) const
{
    bool bInSection = false;
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (const auto name = SectionOf(m_lines[i])) {
            if (bInSection && pEnd)
                return found; // *pEnd was set at the section's last key
            bInSection = *name == section;
            if (bInSection && pEnd)
                *pEnd = i + 1;
            continue;
        }
        if (!bInSection)
            continue;
        const auto k = KeyOf(m_lines[i]);
        if (!k)
            continue;
        if (*k == key && !found)
            found = i;
        if (pEnd)
            *pEnd = i + 1;
    }
    return found;
}

std::optional<std::string> CProfileFile::Get(const std::string& section, const std::string& key) const
{
    const auto i = Find(section, key, nullptr);
    if (!i)
        return std::nullopt;
    return std::string(Bare(m_lines[*i]).substr(key.size() + 1));
}

void CProfileFile::Set(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string line = key + "=" + value;
    std::size_t nEnd = m_lines.size() + 1; // past the end: no such section
    if (const auto i = Find(section, key, &nEnd)) {
        m_lines[*i] = line;
    } else if (nEnd <= m_lines.size()) {
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(nEnd), line);
    } else {
        m_lines.push_back("[" + section + "]");
        m_lines.push_back(line);
    }
}

bool CProfileFile::Save() const
{
    if (m_path.empty() || m_leftAlone)
        return false;
    // Through a link to its target; a new file beside the target, made afresh (never a name
    // that is already there, link or not), renamed over it: a failed write leaves the old file.
    const std::filesystem::path target = Target(m_path);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    std::string temp = target.string() + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    std::string text;
    for (const std::string& line : m_lines)
        text += line + "\n";
    struct stat st;
    const mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    const bool bWritten = WriteAll(fd, text) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    if (close(fd) != 0 || !bWritten || std::rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string AfxProfilePath()
{
    std::string dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        dir = xdg;
    } else {
        const std::string home = HomeDirectory();
        if (home.empty())
            return {};
        dir = home + "/.config";
    }
    std::error_code ec;
    std::string name = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
    if (name.empty())
        name = "twinlist";
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return dir + "/" + name + ".INI";
}
