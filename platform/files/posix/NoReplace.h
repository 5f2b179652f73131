#pragma once
// Platform-internal: renames within a directory that never replace a file.

#include <string>

// Renames from to to unless to exists. Where the file system has no such rename (FUSE ones),
// a hard link to the new name, which fails where it exists, then the old name's removal; where
// it has no hard links either, to is checked absent first, which is safe only for a name no
// one else can know (a private one).
bool RenameNoReplace(int dirFd, const std::string& from, const std::string& to);

// Gives a file its own name back from a private one: never over a file that took the name
// meanwhile, so never a check followed by a rename. FALSE leaves it under the private name.
bool MoveBack(int dirFd, const std::string& hidden, const std::string& name);
