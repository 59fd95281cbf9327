// Dialogs and the basic controls they hold: modal dialogs made from templates, edits, buttons,
// check boxes, group boxes and static texts.
#pragma once

#include "window/resources.h"

using INT_PTR = std::intptr_t;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// ---- templates ----

inline constexpr WCHAR WC_BUTTONW[] = u"Button";
inline constexpr WCHAR WC_EDITW[] = u"Edit";
inline constexpr WCHAR WC_STATICW[] = u"Static";

constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_FIXEDSYS = 0x0008;

// One control of a dialog template; position and size in dialog units.
struct DLGITEMTEMPLATE_ROW {
    LPCWSTR className;
    LPCWSTR text;
    WORD id;
    DWORD style;
    short x, y, cx, cy;
};

// A dialog template as the program's resources hold it: the dialog's style, font and place in
// dialog units, and its controls in tab order. A dialog unit is 3 pixels either way: a template
// 160 units wide fills the screen's 480 pixels.
struct DLGTEMPLATE {
    DWORD style;
    LPCWSTR font;
    WORD pointSize;
    short x, y, cx, cy;
    const DLGITEMTEMPLATE_ROW* items;
    int count;
};
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;

constexpr int DialogUnitPixels = 3;

// ---- dialogs ----

// Shows a modal dialog over its owner's screen and returns the value given to EndDialog; -1
// when the dialog could not be made. The procedure gets WM_INITDIALOG (lParam = dwInitParam)
// after the controls exist; TRUE puts the focus on the first control with WS_TABSTOP. The owner's
// screen comes back when the dialog ends.
INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate,
                                HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Ends a modal dialog with the given result once its procedure returns.
BOOL EndDialog(HWND hDlg, INT_PTR nResult);
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
// The control that Tab (bPrevious FALSE) or Shift+Tab (TRUE) moves the focus to from hCtl: the
// next or previous of the dialog's controls that take the focus now, wrapping round, counting
// those with WS_TABSTOP when any has it. With hCtl null or not among them, the first or last;
// null when no control takes the focus.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);

// ---- buttons ----

constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_CHECKBOX = 0x0002;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD BS_TYPEMASK = 0x000F;
constexpr DWORD BS_CENTER = 0x0300;
constexpr DWORD BS_VCENTER = 0x0C00;
constexpr DWORD BS_MULTILINE = 0x2000;

constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;
constexpr WORD BN_CLICKED = 0;

// ---- edits ----

constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_NUMBER = 0x2000;

// The most characters a user can enter (wParam; 0: as many as an edit holds, 32,767 on this
// layer), and the limit now.
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
// The selection: EM_GETSEL answers MAKELONG(start, end) and fills the two DWORDs its wParam and
// lParam point to, where given; EM_SETSEL selects from wParam to lParam, -1 as the end meaning the
// text's end and -1 as the start meaning no selection (the caret stays).
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;

// WM_GETDLGCODE: the control's text is selected when the keyboard brings the focus to it.
constexpr LRESULT DLGC_HASSETSEL = 0x0008;

constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;

// ---- static texts ----

constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_CENTERIMAGE = 0x0200;

// ---- combo boxes ----

inline constexpr WCHAR WC_COMBOBOXW[] = u"ComboBox";

constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_DISABLENOSCROLL = 0x0800;

constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
// A value of the program's own kept with an entry, 0 until set; it moves with its entry when a
// later entry sorts before it.
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr LRESULT CB_ERR = -1;
constexpr WORD CBN_SELENDOK = 9;
