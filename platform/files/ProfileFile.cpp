#include "ProfileFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

CProfileFile::CProfileFile(std::string path) : m_path(std::move(path))
{
    std::ifstream in(m_path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            m_sections.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos || m_sections.empty())
            continue;
        m_sections.back().keys.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
}

std::optional<std::string> CProfileFile::Get(const std::string& section, const std::string& key) const
{
    for (const CSection& s : m_sections)
        if (s.name == section)
            for (const auto& [k, v] : s.keys)
                if (k == key)
                    return v;
    return std::nullopt;
}

void CProfileFile::Set(const std::string& section, const std::string& key, const std::string& value)
{
    auto s = std::find_if(m_sections.begin(), m_sections.end(), [&](const CSection& x) { return x.name == section; });
    if (s == m_sections.end()) {
        m_sections.push_back({section, {}});
        s = m_sections.end() - 1;
    }
    for (auto& [k, v] : s->keys) {
        if (k == key) {
            v = value;
            return;
        }
    }
    s->keys.emplace_back(key, value);
}

bool CProfileFile::Save() const
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ec);
    // Written beside and renamed over, so a failed write never leaves half a file.
    const std::string temp = m_path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        for (const CSection& s : m_sections) {
            out << '[' << s.name << "]\n";
            for (const auto& [k, v] : s.keys)
                out << k << '=' << v << '\n';
        }
        if (!out.flush())
            return false;
    }
    return std::rename(temp.c_str(), m_path.c_str()) == 0;
}

std::string AfxProfilePath()
{
    std::string dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        dir = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = std::string(home) + "/.config";
    else
        dir = ".";
    std::error_code ec;
    std::string name = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
    if (name.empty())
        name = "twinlist";
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return dir + "/" + name + ".INI";
}
