#pragma once
// The program's resources besides strings: menus, accelerator tables, dialog templates and
// images, registered once at start as tables.

#include "Types.h"

#include <span>

// A menu: popups of items; an item with id 0 is a separator.
struct CMenuItemResource {
    const char* lpszText; // "&Drives...\tCtrl+D": the part after the tab is shown only
    UINT nID;
};
struct CMenuPopupResource {
    const char* lpszText;
    std::span<const CMenuItemResource> items;
};
struct CMenuResource {
    UINT nID;
    std::span<const CMenuPopupResource> popups;
};

// Accelerator entries, searched in table order: the first entry that matches a key wins.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
struct CAcceleratorResource {
    UINT nID;
    std::span<const ACCEL> entries;
};

// Dialog templates, in dialog units.
enum class CControlKind { PushButton, DefPushButton, LText, Icon, ListBox };
struct CDialogItemResource {
    CControlKind kind;
    int nID;
    const char* lpszText; // for an icon: unused, nIconID names the image
    int x, y, cx, cy;
    UINT nIconID = 0;
};
struct CDialogResource {
    UINT nID;
    const char* lpszCaption;
    const char* lpszFontName;
    int nPointSize;
    int x, y, cx, cy; // cx and cy 0: sized to hold the controls
    std::span<const CDialogItemResource> items;
};

// Images: BMP and ICO file contents.
struct CImageResource {
    UINT nID;
    std::span<const unsigned char> bytes;
};

struct CResourceTables {
    std::span<const CMenuResource> menus;
    std::span<const CAcceleratorResource> accelerators;
    std::span<const CDialogResource> dialogs;
    std::span<const CImageResource> bitmaps;
    std::span<const CImageResource> icons;
};

void AfxSetResources(const CResourceTables& tables);
const CMenuResource* AfxFindMenu(UINT nID);
const CAcceleratorResource* AfxFindAccelerators(UINT nID);
const CDialogResource* AfxFindDialog(UINT nID);
const CImageResource* AfxFindBitmap(UINT nID);
const CImageResource* AfxFindIcon(UINT nID);
