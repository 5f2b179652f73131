#pragma once
// Puts a value in a slot for the lifetime of the scope; the previous value returns afterwards.
// Tests use it to answer dialogs and to install file systems.

#include <utility>

template <class T>
class CScopedOverride {
public:
    CScopedOverride(T& slot, T value) : m_slot(slot), m_previous(std::move(slot)) { m_slot = std::move(value); }
    CScopedOverride(const CScopedOverride&) = delete;
    CScopedOverride& operator=(const CScopedOverride&) = delete;
    ~CScopedOverride() { m_slot = std::move(m_previous); }

private:
    T& m_slot;
    T m_previous;
};
