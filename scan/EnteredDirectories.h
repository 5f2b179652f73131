#pragma once
// The directories one search has entered, by identity (device and inode), across all its
// drives: a directory met a second time, by a bind mount or because it moved during the walk,
// is not walked again, so no file is listed as its own duplicate.

#include "FileSystem.h"

#include <cstdint>
#include <unordered_set>

class CEnteredDirectories {
public:
    // TRUE the first time a directory is entered, FALSE when it was entered before. A directory
    // whose identity could not be read is always entered.
    bool Enter(const CFileIdentity& directory)
    {
        return directory.ino == 0 ||
               m_entered.insert(Key{directory.dev, directory.ino, directory.mtimeNs, directory.btimeNs}).second;
    }

private:
    // Device and inode; where inode numbers may repeat (FUSE), the listing adds the directory's
    // last write and birth, which a second road to it or a move does not change.
    struct Key {
        std::uint64_t dev;
        std::uint64_t ino;
        std::int64_t mtimeNs;
        std::int64_t btimeNs;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Key& k) const
        {
            return std::hash<std::uint64_t>()((k.ino * 0x9E3779B97F4A7C15ull ^ k.dev) + static_cast<std::uint64_t>(k.mtimeNs));
        }
    };
    std::unordered_set<Key, Hash> m_entered;
};
