/*
 * Remembers visited directories in a hash table, whose FindOrAdd both tests and records in one
 * lookup.
 */
#include "EnteredDirectories.h"

std::uint64_t CEnteredDirectories::CKeyTraits::Hash(const CKey& key)
{
    const std::uint64_t h =
        (key.ino * 0x9E3779B97F4A7C15ull) ^ (key.dev + static_cast<std::uint64_t>(key.mtimeNs) * 0xC2B2AE3D27D4EB4Full);
    return h ^ (h >> 29);
}

bool CEnteredDirectories::Enter(const CFileIdentity& directory)
{
    // A stored key with inode 0 would read as an empty slot.
    if (directory.ino == 0)
        return true;
    const CKey key{directory.dev, directory.ino, directory.mtimeNs, directory.btimeNs};
    return m_entered.FindOrAdd(key, [&] { return key; }).second;
}
