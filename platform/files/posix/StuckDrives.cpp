/*
 * Counts unfinished calls per root under one mutex, so that callers can tell which drives are
 * still busy.
 */
#include "StuckDrives.h"

#include <new>

void CStuckDrives::Add(const std::string& root) noexcept
{
    const std::lock_guard lock(m_mutex);
    try {
        ++m_calls[root];
    } catch (const std::bad_alloc&) {
    }
}

bool CStuckDrives::AddFirst(const std::string& root)
{
    const std::lock_guard lock(m_mutex);
    return m_calls.try_emplace(root, 1).second;
}

void CStuckDrives::Remove(const std::string& root)
{
    const std::lock_guard lock(m_mutex);
    // Entries go at zero, so presence alone means pending calls: after two Adds, Holds stays true
    // until the second Remove.
    if (const auto it = m_calls.find(root); it != m_calls.end() && --it->second == 0)
        m_calls.erase(it);
}

bool CStuckDrives::Holds(const std::string& root)
{
    const std::lock_guard lock(m_mutex);
    return m_calls.contains(root);
}
