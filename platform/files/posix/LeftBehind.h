#pragma once
// Platform-internal: the calls into a drive that reading threads of an ended walk were left in
// (a drive that stopped answering), by the drive's directory. A new walk reads nothing of such a
// drive until they have returned: a drive that stopped answering keeps the threads that were in
// it, not one more for each search that tries it again. Any thread may ask at any time.

#include <mutex>
#include <string>
#include <unordered_map>

class CLeftBehind {
public:
    static CLeftBehind& Instance();
    // Called while a search ends, also one that ran out of memory: without memory for the
    // record, that drive is simply not held back.
    void Add(const std::string& root) noexcept;
    void Remove(const std::string& root);
    bool Holds(const std::string& root);

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, int> m_calls;
};
