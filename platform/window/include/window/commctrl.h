// The common controls that Setup creates: their class names, styles, messages and records.
#pragma once

#include "window/window.h"

// ---- list view ----

inline constexpr WCHAR WC_LISTVIEWW[] = u"SysListView32";

// Control styles stay in the low 16 bits, below WS_TABSTOP (0x00010000) and the other WS_ bits, so
// both kinds can be joined in one dwStyle.
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
constexpr DWORD LVS_NOSCROLL = 0x2000;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;

// The highest message here, LVM_GETITEMTEXTW, is 0x1000 + 115 = 0x1073, which stays below the tree
// view's range at TV_FIRST (0x1100).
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

// Bits for LVITEMW::mask, which tells which of pszText, iImage, lParam and state count in a call.
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;

constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;

// Zero, so it cannot be tested with &; it means that no state narrows the search.
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;

constexpr int LVIR_BOUNDS = 0;

// Not interchangeable with the LVIF_ bits: 0x0001 is the text in an item's mask but the format in
// a column's.
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;

// Notification codes are negative numbers held unsigned, to compare equal with NMHDR::code: -100
// becomes 0xFFFFFF9C, and LVN_ITEMCHANGED, -101, becomes 0xFFFFFF9B.
constexpr UINT LVN_FIRST = static_cast<UINT>(-100);
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;

struct LVITEMW {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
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
    // Must stay the first member: WM_NOTIFY carries a pointer to the NMHDR, which a handler casts
    // to this record once it has checked the code.
    NMHDR hdr;
    int iItem;
    int iSubItem;
    // A row has just become selected when LVIS_SELECTED is set here and clear in uOldState;
    // testing one alone does not show a change.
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
// Changes how the message's wParam is read: as a button's position instead of its command id.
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

// ---- up-down control ----

inline constexpr WCHAR UPDOWN_CLASSW[] = u"msctls_updown32";

constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ARROWKEYS = 0x0020;

// Both limits travel in one lParam, the upper in the low word and the lower in the high word: 1 to
// 10 is MAKELPARAM(10, 1), or 0x0001000A.
constexpr UINT UDM_SETRANGE = WM_USER + 101;
constexpr UINT UDM_GETRANGE = WM_USER + 102;
constexpr UINT UDM_SETPOS = WM_USER + 103;
constexpr UINT UDM_GETPOS = WM_USER + 104;
constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;

// ---- tree view ----

inline constexpr WCHAR WC_TREEVIEWW[] = u"SysTreeView32";

using HTREEITEM = struct HTREEITEM__*;

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;

// A reinterpret_cast is not allowed in a constant expression, hence a function and macros where
// the other values are constexpr. The signed parameter keeps the value negative at pointer width.
inline HTREEITEM TreeItemConstant(std::intptr_t value) {
    return reinterpret_cast<HTREEITEM>(value);
}
// Markers, not items: TVI_ROOT stands in for hParent, the other three for hInsertAfter. They must
// never be dereferenced.
#define TVI_ROOT TreeItemConstant(-0x10000)
#define TVI_FIRST TreeItemConstant(-0x0FFFF)
#define TVI_LAST TreeItemConstant(-0x0FFFE)
#define TVI_SORT TreeItemConstant(-0x0FFFD)

constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;

constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
constexpr UINT TVM_SORTCHILDREN = TV_FIRST + 19;
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;

// These are choices, not bits, so compare them with ==. To walk a whole tree, start at TVGN_ROOT,
// go down by TVGN_CHILD and along by TVGN_NEXT until null.
constexpr WPARAM TVGN_ROOT = 0x0000;
constexpr WPARAM TVGN_NEXT = 0x0001;
constexpr WPARAM TVGN_PARENT = 0x0003;
constexpr WPARAM TVGN_CHILD = 0x0004;
constexpr WPARAM TVGN_CARET = 0x0009;

struct TVITEMW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};

struct TVINSERTSTRUCTW {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMW item;
};

constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
constexpr UINT TVM_EXPAND = TV_FIRST + 2;
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;

constexpr WPARAM TVE_COLLAPSE = 0x0001;
constexpr WPARAM TVE_EXPAND = 0x0002;
// Equals TVE_COLLAPSE | TVE_EXPAND, so a test with & would take a toggle for either one; compare
// whole values.
constexpr WPARAM TVE_TOGGLE = 0x0003;

constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_EXPANDED = 0x0020;

constexpr DWORD TVS_SINGLEEXPAND = 0x0400;

constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

constexpr UINT TVN_FIRST = static_cast<UINT>(-400);
constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;
constexpr UINT TVN_ITEMEXPANDEDW = TVN_FIRST - 55;

// TVN_SELCHANGEDW and TVN_ITEMEXPANDEDW: the items with their handle, state and item data.
struct NMTREEVIEWW {
    NMHDR hdr;
    // Read it by hdr.code: a TVC_ cause for a selection, a TVE_ action for an expansion. The value
    // 1 is TVC_BYMOUSE in the first and TVE_COLLAPSE in the second.
    UINT action;
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
};
