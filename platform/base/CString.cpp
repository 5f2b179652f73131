/*
 * Keeps text in a reference-counted block, a header followed by the bytes and a closing NUL, which
 * copies share. A null m_pRep stands for the empty string. Operations that change the text build a
 * new block, fill it and only then release the old one, so other holders keep what they had.
 * SetString and GetBufferSetLength write in place instead when the block has a single owner, lies
 * on the heap and fits their length test.
 */
#include "CString.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

CString::Rep* CString::Allocate(std::size_t nLength)
{
    // Length and capacity are stored in 32 bits; the margin of 32 leaves room for the NUL and the
    // rounding below.
    if (nLength > std::numeric_limits<std::uint32_t>::max() - sizeof(Rep) - 32)
        throw std::bad_alloc();
    // The size the heap hands out anyway for this request (in steps of 16, less its own 8-byte
    // header), so that the room is there for a later, longer SetString.
    const std::size_t nSize = std::max<std::size_t>(24, ((sizeof(Rep) + nLength + 1 + 8 + 15) & ~std::size_t{15}) - 8);
    // If header and text take 30 bytes, 30 + 1 + 8 + 15 = 54 rounds down to 48, less 8 gives 40:
    // nine bytes to spare after the NUL.
    auto* pRep = static_cast<Rep*>(::operator new(nSize));
    pRep->nRefs = 1;
    pRep->nLength = static_cast<std::uint32_t>(nLength);
    pRep->nCapacity = static_cast<std::uint32_t>(nSize - sizeof(Rep) - 1);
    pRep->Data()[nLength] = '\0';
    return pRep;
}

void CString::Release() noexcept
{
    // A block marked kInStorage belongs to whoever supplied the memory, so the last reference
    // leaves it alone.
    if (m_pRep && --m_pRep->nRefs == 0 && m_pRep->nCapacity != Rep::kInStorage)
        ::operator delete(m_pRep);
    m_pRep = nullptr;
}

CString CString::InStorage(void* pStorage, std::string_view bytes)
{
    // The storage must be aligned for Rep, hold the header, the bytes and a NUL, and outlive every
    // string that comes to share it.
    auto* pRep = static_cast<Rep*>(pStorage);
    pRep->nRefs = 1;
    pRep->nLength = static_cast<std::uint32_t>(bytes.size());
    pRep->nCapacity = Rep::kInStorage;
    std::memcpy(pRep->Data(), bytes.data(), bytes.size());
    pRep->Data()[bytes.size()] = '\0';
    CString s;
    s.m_pRep = bytes.empty() ? nullptr : pRep;
    return s;
}

void CString::Assign(const char* pch, std::size_t nLength)
{
    if (nLength == 0) {
        Release();
        return;
    }
    // Copying comes before Release because pch may point into the block about to be freed.
    Rep* pRep = Allocate(nLength);
    std::memcpy(pRep->Data(), pch, nLength);
    Release();
    m_pRep = pRep;
}

void CString::SetString(const char* pch, int nLength)
{
    // A shared block must not be overwritten, as the other holders would see the change; one in
    // storage has the marker in place of a real capacity.
    if (nLength > 0 && m_pRep && m_pRep->nRefs == 1 && m_pRep->nCapacity != Rep::kInStorage &&
        static_cast<std::uint32_t>(nLength) <= m_pRep->nCapacity) {
        std::memmove(m_pRep->Data(), pch, static_cast<std::size_t>(nLength)); // pch may lie in the buffer
        m_pRep->nLength = static_cast<std::uint32_t>(nLength);
        m_pRep->Data()[nLength] = '\0';
        return;
    }
    Assign(pch, nLength > 0 ? static_cast<std::size_t>(nLength) : 0);
}

CString::CString(const char* psz) { Assign(psz, psz ? std::strlen(psz) : 0); }
CString::CString(const char* pch, int nLength) { Assign(pch, nLength > 0 ? static_cast<std::size_t>(nLength) : 0); }
CString::CString(std::string_view sv) { Assign(sv.data(), sv.size()); }

CString::CString(const CString& other) noexcept : m_pRep(other.m_pRep)
{
    if (m_pRep)
        ++m_pRep->nRefs;
}

CString::CString(CString&& other) noexcept : m_pRep(other.m_pRep) { other.m_pRep = nullptr; }

CString& CString::operator=(const CString& other) noexcept
{
    // Counting up first keeps the block alive when both sides already share it, self-assignment
    // included.
    if (other.m_pRep)
        ++other.m_pRep->nRefs;
    Release();
    m_pRep = other.m_pRep;
    return *this;
}

CString& CString::operator=(CString&& other) noexcept
{
    if (this != &other) {
        Release();
        m_pRep = other.m_pRep;
        other.m_pRep = nullptr;
    }
    return *this;
}

CString::~CString() { Release(); }

void CString::Empty() { Release(); }

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

CString CString::Mid(int nFirst, int nCount) const
{
    const int nLength = GetLength();
    if (nFirst < 0)
        nFirst = 0;
    if (nFirst >= nLength || nCount <= 0)
        return {};
    // Comparing with the remainder avoids overflow in nFirst + nCount. For six characters, Mid(4,
    // 5) is cut to two.
    if (nCount > nLength - nFirst)
        nCount = nLength - nFirst;
    if (nFirst == 0 && nCount == nLength)
        return *this;
    return CString(GetString() + nFirst, nCount);
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const
{
    const int nLength = GetLength();
    if (nCount >= nLength)
        return *this;
    // A negative nCount puts the start past the end, and Mid returns an empty string.
    return Mid(nLength - nCount, nCount);
}

CString CString::SpanExcluding(const char* pszCharSet) const
{
    return Left(static_cast<int>(std::strcspn(GetString(), pszCharSet)));
}

int CString::Find(char ch) const
{
    const auto n = View().find(ch);
    return n == std::string_view::npos ? -1 : static_cast<int>(n);
}

int CString::Find(const char* pszSub) const
{
    const auto n = View().find(pszSub);
    return n == std::string_view::npos ? -1 : static_cast<int>(n);
}

CString& CString::Append(const char* pch, int nLength)
{
    if (nLength <= 0)
        return *this;
    const std::size_t nOld = static_cast<std::size_t>(GetLength());
    Rep* pRep = Allocate(nOld + static_cast<std::size_t>(nLength));
    if (nOld)
        std::memcpy(pRep->Data(), GetString(), nOld);
    std::memcpy(pRep->Data() + nOld, pch, static_cast<std::size_t>(nLength));
    Release();
    m_pRep = pRep;
    return *this;
}

CString& CString::operator+=(const CString& s)
{
    const CString keep(s); // s may be *this
    return Append(keep.GetString(), keep.GetLength());
}

CString& CString::operator+=(const char* psz) { return Append(psz, static_cast<int>(std::strlen(psz))); }
CString& CString::operator+=(char ch) { return Append(&ch, 1); }

char* CString::GetBufferSetLength(int nLength)
{
    if (nLength <= 0) {
        Release();
        return nullptr;
    }
    // Callers write through the returned pointer, so the block must have no other holder. Another
    // length takes a new block, where bytes past the old text are uninitialised.
    if (!m_pRep || m_pRep->nRefs != 1 || m_pRep->nCapacity == Rep::kInStorage ||
        m_pRep->nLength != static_cast<std::uint32_t>(nLength)) {
        Rep* pRep = Allocate(static_cast<std::size_t>(nLength));
        const int nKeep = GetLength() < nLength ? GetLength() : nLength;
        if (nKeep)
            std::memcpy(pRep->Data(), GetString(), static_cast<std::size_t>(nKeep));
        Release();
        m_pRep = pRep;
    }
    return m_pRep->Data();
}

CString operator+(const CString& a, const CString& b)
{
    // r shares a's block only until Append gives it a new one, so a stays unchanged.
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, const char* b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const char* a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

void CString::Format(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    va_list copy;
    va_copy(copy, args);
    // Measuring uses up its argument list, hence the copy; the result excludes the NUL, and a
    // negative one, an error, leaves the string empty.
    const int nLength = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    if (nLength <= 0) {
        va_end(args);
        Empty();
        return;
    }
    Rep* pRep = Allocate(static_cast<std::size_t>(nLength));
    std::vsnprintf(pRep->Data(), static_cast<std::size_t>(nLength) + 1, pszFormat, args);
    va_end(args);
    // Released only after formatting, since an argument may point into this string's own text.
    Release();
    m_pRep = pRep;
}
