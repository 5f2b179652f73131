#pragma once
// Counted 8-bit string with value semantics. Copies share one immutable buffer until one of
// them is changed, so the thousands of entries of one directory hold one directory string.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CString {
public:
    CString() noexcept = default;
    CString(const char* psz);
    CString(const char* pch, int nLength);
    CString(std::string_view sv);
    CString(const CString& other) noexcept;
    CString(CString&& other) noexcept;
    CString& operator=(const CString& other) noexcept;
    CString& operator=(CString&& other) noexcept;
    ~CString();

    int GetLength() const { return m_pRep ? static_cast<int>(m_pRep->nLength) : 0; }
    bool IsEmpty() const { return GetLength() == 0; }
    void Empty();

    // The bytes, always followed by a terminating zero.
    const char* GetString() const { return m_pRep ? m_pRep->Data() : ""; }
    operator const char*() const { return GetString(); }
    std::string_view View() const { return {GetString(), static_cast<std::size_t>(GetLength())}; }
    char GetAt(int nIndex) const { return GetString()[nIndex]; }

    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    // The part before the first character that occurs in pszCharSet.
    CString SpanExcluding(const char* pszCharSet) const;
    // Index of the first occurrence, or -1.
    int Find(char ch) const;
    int Find(const char* pszSub) const;

    CString& operator+=(const CString& s);
    CString& operator+=(const char* psz);
    CString& operator+=(char ch);
    CString& Append(const char* pch, int nLength);
    // Replaces the contents by the bytes, in its own buffer where that is unshared and large
    // enough: a string given one name after another allocates only for the longest.
    void SetString(const char* pch, int nLength);

    // Writable bytes of an unshared buffer of exactly nLength bytes (contents kept up to the
    // old length), or null for length 0; for in-place conversions.
    char* GetBufferSetLength(int nLength);

    // Replaces the contents by printf-style formatted text.
    void Format(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char* b);
    friend CString operator+(const char* a, const CString& b);
    friend bool operator==(const CString& a, const CString& b) { return a.View() == b.View(); }
    friend bool operator==(const CString& a, const char* b) { return a.View() == std::string_view(b); }

    // True when both share one buffer (what directory strings of one directory do).
    bool SharesBufferWith(const CString& other) const { return m_pRep && m_pRep == other.m_pRep; }

    // A string whose buffer lies in storage of the caller's, of StorageFor(bytes) bytes, where
    // it is made: no allocation of its own. Copies share it as any buffer is shared; none of
    // them frees it, and none may live longer than the storage.
    static std::size_t StorageFor(std::string_view bytes) { return sizeof(Rep) + bytes.size() + 1; }
    static CString InStorage(void* pStorage, std::string_view bytes);

private:
    struct Rep {
        std::uint32_t nRefs;
        std::uint32_t nLength;
        std::uint32_t nCapacity; // bytes the buffer holds, the terminating zero apart; kInStorage
        static constexpr std::uint32_t kInStorage = ~std::uint32_t{0}; // a caller's storage: never freed, never written again
        char* Data() { return reinterpret_cast<char*>(this + 1); }
        const char* Data() const { return reinterpret_cast<const char*>(this + 1); }
    };
    static Rep* Allocate(std::size_t nLength);
    void Release() noexcept;
    void Assign(const char* pch, std::size_t nLength);

    Rep* m_pRep = nullptr;
};
