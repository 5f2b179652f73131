/*
 * Counts calls per root under one lock, so that Holds stays true until Remove has undone each
 * counted Add.
 */
#include "LeftBehind.h"

#include <new>

CLeftBehind& CLeftBehind::Instance()
{
    static CLeftBehind leftBehind;
    return leftBehind;
}

void CLeftBehind::Add(const std::string& root) noexcept
{
    const std::lock_guard lock(m_mutex);
    // An exception leaving a noexcept function would end the program, so without memory the call
    // goes uncounted; Remove accepts a root that has no entry.
    try {
        ++m_calls[root];
    } catch (const std::bad_alloc&) {
    }
}

void CLeftBehind::Remove(const std::string& root)
{
    const std::lock_guard lock(m_mutex);
    if (const auto it = m_calls.find(root); it != m_calls.end() && --it->second == 0)
        m_calls.erase(it);
}

bool CLeftBehind::Holds(const std::string& root)
{
    const std::lock_guard lock(m_mutex);
    return m_calls.contains(root);
}
