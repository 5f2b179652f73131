#pragma once
// Platform-internal: drives holding calls that have not returned (a drive that stopped answering
// keeps them), counted by the drive's directory, so that such a drive is not given one more call
// for each time it is tried again. Any thread may ask at any time.

#include <mutex>
#include <string>
#include <unordered_map>

class CStuckDrives {
public:
    // One more call in root. Called while a search ends, also one that ran out of memory:
    // without memory for the record, that drive is simply not held back.
    void Add(const std::string& root) noexcept;
    // One more call in root where it holds none; false where it holds one already.
    bool AddFirst(const std::string& root);
    // One call in root has returned.
    void Remove(const std::string& root);
    bool Holds(const std::string& root);

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, int> m_calls;
};
