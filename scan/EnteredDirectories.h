#pragma once
// The directories one search has entered, by identity (device and inode), across all its
// drives: a directory met a second time, by a bind mount or because it moved during the walk,
// is not walked again, so no file is listed as its own duplicate.

#include "FileSystem.h"
#include "GrowingHashTable.h"

#include <cstdint>

class CEnteredDirectories {
public:
    // TRUE the first time a directory is entered, FALSE when it was entered before. A directory
    // whose identity could not be read is always entered. Throws std::bad_alloc when the table
    // cannot grow.
    bool Enter(const CFileIdentity& directory);

private:
    // Device and inode; where inode numbers may repeat (FUSE), the listing adds the directory's
    // last write and birth, which a second road to it or a move does not change. A slot with
    // inode 0 is empty.
    struct CKey {
        std::uint64_t dev;
        std::uint64_t ino;
        std::int64_t mtimeNs;
        std::int64_t btimeNs;
        bool operator==(const CKey&) const = default;
    };
    struct CKeyTraits {
        using Key = CKey;
        static bool IsEmpty(const CKey& key) { return key.ino == 0; }
        static std::uint64_t Hash(const CKey& key);
        static bool Matches(const CKey& slot, const CKey& key) { return slot == key; }
    };

    CGrowingHashTable<CKey, CKeyTraits> m_entered;
};
