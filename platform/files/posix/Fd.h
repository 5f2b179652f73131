#pragma once
// Platform-internal: a descriptor closed when it goes out of scope.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>

// Directories on the way to a file: never through a link.
constexpr int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class CFd {
public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    CFd(CFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    CFd& operator=(CFd&& other) noexcept
    {
        Reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    ~CFd() { Reset(-1); }
    int Get() const { return m_fd; }
    void Reset(int fd)
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Writes all of text to fd, again where a signal broke in; false on any failure.
inline bool WriteAll(int fd, const std::string& text)
{
    for (std::size_t nDone = 0; nDone < text.size();) {
        const ssize_t n = write(fd, text.data() + nDone, text.size() - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        nDone += static_cast<std::size_t>(n);
    }
    return true;
}

// What fd gives up to its end or a failure, again where a signal broke in; reading stops once
// more than nLimit bytes are read (so that a caller can tell too much from enough).
inline std::string ReadAll(int fd, std::size_t nLimit = std::numeric_limits<std::size_t>::max())
{
    std::string text;
    char buffer[65536];
    while (text.size() <= nLimit) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}
