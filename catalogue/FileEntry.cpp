#include "FileEntry.h"

// 1,024 entries a chunk: under the size the allocator would map on its own, so chunks come
// from the heap, which a search reuses.
IMPLEMENT_FIXED_ALLOC(CFileEntry, 1024)
