#pragma once
// The list box of a dialog, driven by list-box messages.

#include "CWnd.h"

constexpr UINT LB_INSERTSTRING = 1026;
constexpr UINT LB_DELETESTRING = 1027;
constexpr UINT LB_SETSEL = 1030;
constexpr UINT LB_GETTEXT = 1034;
constexpr UINT LB_GETTEXTLEN = 1035;
constexpr UINT LB_GETCOUNT = 1036;
constexpr UINT LB_DIR = 1038;
constexpr UINT LB_GETSELCOUNT = 1041;
constexpr UINT LB_GETSELITEMS = 1042;
constexpr int LB_ERR = -1;

// Attributes of LB_DIR: the drive listing, and the volume-label listing.
constexpr UINT DDL_DRIVES = 0x4000;
constexpr UINT DDL_VOLUMELABEL = 0x0008;

class CListBox : public CWnd {
public:
    // The drive listing appends "[-x-]" per drive in letter order; the volume-label listing
    // (pattern "x:\*.*") appends the drive's label in 8.3 form. Both return the index of the last
    // entry added, LB_ERR when none was.
    int Dir(UINT attr, const char* lpszWildCard);
    int GetCount() const;
    int GetTextLen(int nIndex) const;
    int GetText(int nIndex, CString& rString) const;
    int DeleteString(int nIndex);
    int InsertString(int nIndex, const CString& text);
    int SetSel(int nIndex, BOOL bSelect = TRUE);
    int GetSelCount() const;
    int GetSelItems(int nMaxItems, int* rgIndex) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The 8.3 form of a label: a dot after the eighth character when it is longer.
CString AfxLabelIn83Form(const CString& label);
