// The common controls that Setup creates: their class names, styles, messages and records.
#pragma once

#include "window.h"

// ---- list view ----

inline constexpr WCHAR WC_LISTVIEWW[] = u"SysListView32";

// A control's own styles take the low 16 bits, so they can be ORed with the general window styles
// in the high half.
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
constexpr DWORD LVS_NOSCROLL = 0x2000;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;

constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
constexpr UINT LVM_REDRAWITEMS = LVM_FIRST + 21;
constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_SETITEMCOUNT = LVM_FIRST + 47;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;

constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;

constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;

// Zero sets no bit: it means no filter and cannot be tested for with &.
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;

constexpr int LVIR_BOUNDS = 0;

// These bits select LVCOLUMNW fields and don't mix with the LVIF_ ones: 0x0004 is text here but
// LVIF_PARAM for an item.
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;

// Notification codes count down from a negative base, kept unsigned: with a 32-bit UINT, -100
// becomes 0xFFFFFF9C and LVN_ITEMCHANGED 0xFFFFFF9B.
constexpr UINT LVN_FIRST = static_cast<UINT>(-100);
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;

struct LVITEMW {
    // LVIF_ bits naming the fields that take part in the call.
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    // The LVIS_ bits of state that count; selecting a row without touching its focus takes
    // LVIS_SELECTED alone here.
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};

struct LVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
};

// LVN_ITEMCHANGED: a row's state changed (uChanged holds LVIF_STATE).
struct NMLISTVIEW {
    // Must stay first: WM_NOTIFY passes an NMHDR pointer, which the receiver casts to this record.
    NMHDR hdr;
    int iItem;
    int iSubItem;
    // A row has just become selected when LVIS_SELECTED is set here and clear in uOldState.
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};

// ---- toolbar messages that the soft-key bar answers ----

constexpr UINT TB_GETBUTTONINFOW = WM_USER + 63;
constexpr UINT TB_SETBUTTONINFOW = WM_USER + 64;
constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;

constexpr DWORD TBIF_TEXT = 0x00000002;
constexpr DWORD TBIF_COMMAND = 0x00000020;
// Makes the message's wParam a button position instead of a command identifier.
constexpr DWORD TBIF_BYINDEX = 0x80000000;

struct TBBUTTONINFOW {
    UINT cbSize;
    DWORD dwMask;
    int idCommand;
    int iImage;
    BYTE fsState;
    BYTE fsStyle;
    WORD cx;
    std::uintptr_t lParam;
    LPWSTR pszText;
    int cchText;
};
