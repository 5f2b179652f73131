#pragma once
// The scalar types, message numbers and small geometry records the program is written against.

#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

// Window messages the framework and the program exchange through the queue.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
// The wheel: wParam's high word holds the signed turn, WHEEL_DELTA a notch; lParam the point.
constexpr UINT WM_MOUSEWHEEL = 0x020A;
// The platform's own: a screen reader asks for the default action of item wParam of a window
// that draws its own items.
constexpr UINT WM_ACCDODEFAULTACTION = 0x0380;
constexpr int WHEEL_DELTA = 120;

// Modifier keys held with a key, in the bits above the repeat count and flags of WM_KEYDOWN's lParam.
constexpr LPARAM KF_CONTROL = LPARAM(1) << 32;
constexpr LPARAM KF_SHIFT = LPARAM(1) << 33;
constexpr LPARAM KF_ALT = LPARAM(1) << 34;

// Virtual-key codes; letters and digits are their ASCII capitals.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F6 = 0x75;

// Message-box styles and answers.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// What a window is created with; the program reads nothing of it.
struct CREATESTRUCT {
    const char* lpszName;
};
using LPCREATESTRUCT = CREATESTRUCT*;

// A colour as red, green and blue bytes.
using COLORREF = DWORD;
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return r | (g << 8) | (static_cast<DWORD>(b) << 16); }
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>(c >> 16); }

struct CPoint {
    int x = 0;
    int y = 0;
};

struct CSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const CSize&) const = default;
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// Coordinates travel in lParam as two 32-bit halves, so long lists keep exact positions.
inline LPARAM MAKELPARAM32(int lo, int hi)
{
    return static_cast<LPARAM>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(hi)) << 32) |
                               static_cast<std::uint32_t>(lo));
}
inline int LOPARAM32(LPARAM l) { return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(l))); }
inline int HIPARAM32(LPARAM l) { return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(l) >> 32)); }
