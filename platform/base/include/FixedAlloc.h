#pragma once
// Objects of one size, many and small, carved from large chunks: no allocator header per
// object, and objects made one after another lie side by side. A freed object's place goes to
// the next one made; the chunks stay until the program ends. A class takes it over by
// DECLARE_FIXED_ALLOC in its body and IMPLEMENT_FIXED_ALLOC in one source file.
// Under AddressSanitizer each object is an allocation of its own, so that it keeps its checks.

#include <cstddef>
#include <mutex>

class CFixedAlloc {
public:
    // nAllocSize: the objects' size; nBlockCount: how many objects one chunk holds.
    constexpr CFixedAlloc(std::size_t nAllocSize, std::size_t nBlockCount)
        : m_nAllocSize(nAllocSize < sizeof(CFree) ? sizeof(CFree) : nAllocSize), m_nBlockCount(nBlockCount)
    {
    }
    CFixedAlloc(const CFixedAlloc&) = delete;
    CFixedAlloc& operator=(const CFixedAlloc&) = delete;

    // Throws std::bad_alloc when a new chunk cannot be had.
    void* Alloc();
    void Free(void* p) noexcept;

private:
    struct CFree {
        CFree* pNext;
    };
    const std::size_t m_nAllocSize;
    const std::size_t m_nBlockCount;
    std::mutex m_mutex; // objects may be made and destroyed on any thread
    CFree* m_pFree = nullptr;
};

// Objects of a class derived from this one keep the global allocation functions.
#define DECLARE_FIXED_ALLOC(class_name)                                                                               \
public:                                                                                                               \
    static void* operator new(std::size_t nSize)                                                                      \
    {                                                                                                                 \
        return nSize == sizeof(class_name) ? s_alloc.Alloc() : ::operator new(nSize);                                 \
    }                                                                                                                 \
    static void operator delete(void* p, std::size_t nSize) noexcept                                                  \
    {                                                                                                                 \
        if (nSize == sizeof(class_name))                                                                              \
            s_alloc.Free(p);                                                                                          \
        else                                                                                                          \
            ::operator delete(p);                                                                                     \
    }                                                                                                                 \
                                                                                                                      \
private:                                                                                                              \
    static CFixedAlloc s_alloc;

#define IMPLEMENT_FIXED_ALLOC(class_name, block_count)                                                                \
    constinit CFixedAlloc class_name::s_alloc(sizeof(class_name), block_count);
