// The handheld shell: the soft-key menu bar at the foot of a screen, and the full-screen frame of
// a dialog.
#pragma once

#include "window/commctrl.h"

constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;
constexpr DWORD SHCMBF_HIDDEN = 0x0002;
constexpr DWORD SHCMBF_HMENU = 0x0010;

struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    // With SHCMBF_HMENU the menu's handle, which the bar then owns. The device's field is 32 bits
    // wide; here it must hold a handle.
    UINT_PTR nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;
    COLORREF clrBk;
};

// Makes the soft-key bar of the parent's screen from a menu: its first two top-level items are
// the left and the right key. A plain item sends WM_COMMAND with its id to the parent; an item
// that is a popup opens it, and its items send their ids the same way. A screen has one bar: an
// earlier bar of the same parent is destroyed with its menu. The bar's window is returned in
// hwndMB.
BOOL SHCreateMenuBar(SHMENUBARINFO* pmbi);
// The soft-key bar of a window's screen, or null.
HWND SHFindMenuBar(HWND hwnd);

// Message of the bar window: the menu it was made from.
constexpr UINT SHCMBM_GETMENU = WM_USER + 402;

// ---- the dialog frame ----

constexpr DWORD SHIDIM_FLAGS = 0x0001;
constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
constexpr DWORD SHIDIF_SIZEDLG = 0x0002;
constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
constexpr DWORD SHIDIF_SIPDOWN = 0x0008;

struct SHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};

// Makes a dialog a full screen of the handheld: sized to the screen, and with SHIDIF_DONEBUTTON
// a Done button in its title bar that sends WM_COMMAND IDOK to the dialog.
BOOL SHInitDialog(SHINITDLGINFO* pshidi);

// ---- the shell's own words ----

// The words the shell shows of its own, in the program's language: the label of the Done button
// in a dialog's title bar ("ok" until given) and the title of a message box whose caption is
// empty ("Setup" until given). A null leaves its word as it was; screens that show already take
// the new label.
void SetShellTexts(LPCWSTR doneButton, LPCWSTR untitledBoxTitle);
