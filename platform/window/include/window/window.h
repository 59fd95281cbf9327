// The device's windowing: window classes and procedures, messages and the message loop, menus,
// and the drawing operations that owner-drawn controls use. Names and values are the device's
// own; underneath stands Qt 6 Widgets, which no caller ever sees.
//
// Every top-level window is a handheld screen of 480 x 640 pixels: a title bar on top, the
// window's client area, and the soft-key bar at the foot (aygshell.h) once one is made.
#pragma once

#include "core/device.h"

#include <cstdint>

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ATOM = WORD;
using COLORREF = DWORD;
using HMENU = struct HMENU__*;
using HDC = struct HDC__*;
using HGDIOBJ = struct HGDIOBJ__*;
using HBRUSH = HGDIOBJ;
using HPEN = HGDIOBJ;
using HICON = struct HICON__*;
using HCURSOR = HICON;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr WORD LOWORD(std::uintptr_t v) {
    return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(std::uintptr_t v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr LONG MAKELONG(WORD low, WORD high) {
    return static_cast<LONG>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(low, high)));
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(MAKELONG(low, high));
}
// The point of a mouse message: client coordinates, signed.
constexpr int GET_X_LPARAM(LPARAM lp) {
    return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lp)));
}
constexpr int GET_Y_LPARAM(LPARAM lp) {
    return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lp)));
}
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}
// A resource named by number.
inline LPCWSTR MAKEINTRESOURCEW(WORD id) {
    return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(id));
}

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

struct CREATESTRUCTW {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

// The header of every WM_NOTIFY message.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    std::uintptr_t itemData;
};

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    std::uintptr_t itemData;
};

// ---- messages ----

// Only the messages the layer sends or answers are declared: a plain window's client area is
// drawn by the layer on its class's background, so a procedure never gets painting or sizing
// messages. The user's keys and taps reach the window that has the focus, or the one under the
// tap, as key and mouse messages; what its procedure leaves to DefWindowProcW gets the control's
// built-in handling (an edit takes the text, a button presses), and keys nobody takes go on to
// the screen: F1 and F2 press the soft keys, and Tab, Esc and Enter become the WM_KEYDOWN of the
// screen's window (a dialog's moves the focus, cancels, presses its default).
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
// wParam's low word: WA_INACTIVE as the window loses the keyboard to another, WA_ACTIVE as it
// gets it back.
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_INITDIALOG = 0x0110;
// What a dialog control wants of the dialog manager: DLGC_... flags.
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_COMMAND = 0x0111;
// The mouse moved over the window: wParam MK_LBUTTON while the left button is held.
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
// Pastes the clipboard's text into an edit at its caret.
constexpr UINT WM_PASTE = 0x0302;
// A mouse message's wParam: the left button is down.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr UINT WM_USER = 0x0400;

// Notification codes every control may send in WM_NOTIFY.
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT NM_SETFOCUS = static_cast<UINT>(-7);
constexpr UINT NM_KILLFOCUS = static_cast<UINT>(-8);

// Owner-drawn control types and item states.
constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_LISTVIEW = 102;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_FOCUS = 0x0010;

// Virtual keys. On the handheld F1 and F2 are the two soft keys.
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;

// ---- window classes and windows ----

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// The instance handle of the running program.
HINSTANCE GetModuleHandleW(LPCWSTR lpModuleName);

// The program's entry point, called by the start-up code with the instance, no previous
// instance, the command line after the program's name and SW_SHOW.
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd);

// Registers a class by name; a name registered already keeps its first class (result 0).
ATOM RegisterClassW(const WNDCLASSW* lpWndClass);

// Creates a window of a registered class. The procedure gets WM_CREATE (with a CREATESTRUCTW)
// before the call returns; a WM_CREATE answer of -1 destroys the window again and the result is
// null. A window without WS_CHILD is a screen of its own; CW_USEDEFAULT makes it fill the space
// between the title bar and the soft-key bar. For a child, hMenu carries the control id.
HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle,
                     int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                     HINSTANCE hInstance, void* lpParam);
// Destroys the window and its children; each gets WM_DESTROY, the parent before its children.
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
HWND GetParent(HWND hWnd);
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_CHILD = 5;
// A window's first child (GW_CHILD) or its next sibling (GW_HWNDNEXT), in the order made.
HWND GetWindow(HWND hWnd, UINT uCmd);
int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);
int GetDlgCtrlID(HWND hWnd);
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL IsWindowVisible(HWND hWnd);
// Paints at once what needs painting.
BOOL UpdateWindow(HWND hWnd);
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL GetClientRect(HWND hWnd, RECT* lpRect);
BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString);
int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
// Gives a window the name that screen readers say for it, in place of the one it has by its text
// or its label: for a button whose caption is symbols (">>"), say. An empty or null name gives it
// back the name it has by itself. FALSE for a handle that names no window.
BOOL SetWindowAccessibleName(HWND hWnd, LPCWSTR lpszName);
// Gives a control what screen readers tell after its name and role: a state its rows cannot
// show, such as a list that is empty. An empty or null text takes it away. A screen's own
// description is its soft keys. FALSE for a handle that names no window.
BOOL SetWindowAccessibleDescription(HWND hWnd, LPCWSTR lpszDescription);
HWND SetFocus(HWND hWnd);
HWND GetFocus();
// Whether a key was down when the key or tap being handled happened: the high bit (a negative
// value) while it was. The layer knows VK_SHIFT and VK_CONTROL; any other key reads as up.
SHORT GetKeyState(int nVirtKey);
// The wait cursor (LoadCursorW with no instance and IDC_WAIT) shows while it is set; SetCursor
// with none takes it away again.
#define IDC_WAIT MAKEINTRESOURCEW(32514)
HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
HCURSOR SetCursor(HCURSOR hCursor);

// The window of the screen the user sees: the screen shown last that is still there.
HWND GetForegroundWindow();

// ---- messages and the message loop ----

// Calls the window's procedure at once and returns its answer; 0 for a window that is gone.
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Queues a message for the message loop.
BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Waits for the next queued message, handling the user's input and painting meanwhile. FALSE
// when the message is WM_QUIT. The filters must be none.
BOOL GetMessageW(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
// Like GetMessageW without waiting: FALSE when no message is queued.
BOOL PeekMessageW(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
BOOL TranslateMessage(const MSG* lpMsg);
LRESULT DispatchMessageW(const MSG* lpMsg);
// Asks the message loop to end: once no other message is queued, GetMessageW returns FALSE with
// the exit code in wParam.
void PostQuitMessage(int nExitCode);

// What a window procedure does with what it does not handle itself: WM_CLOSE destroys the
// window; an input message gets the control's built-in handling; the rest is answered 0.
LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Subclassing: GWLP_WNDPROC replaces a window's procedure and answers the one before, which the
// new one calls with CallWindowProcW for what it leaves to it. Other indexes answer 0.
constexpr int GWLP_WNDPROC = -4;
LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// ---- menus ----

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and the popups it holds.
BOOL DestroyMenu(HMENU hMenu);
// With MF_POPUP, uIDNewItem is the popup's handle. A position past the end appends.
BOOL InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
// The flags of an item (MF_GRAYED, MF_SEPARATOR, MF_POPUP...), or -1 when there is no such item.
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
int GetMenuItemCount(HMENU hMenu);
UINT GetMenuItemID(HMENU hMenu, int nPos);
HMENU GetSubMenu(HMENU hMenu, int nPos);
int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags);

// ---- drawing ----

constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_3DLIGHT = 22;
// The colours of the desktop's palette, light or dark; they follow a change of the palette.
DWORD GetSysColor(int nIndex);
// A brush of a system colour, which always paints in the colour as it is then; never deleted.
HBRUSH GetSysColorBrush(int nIndex);

constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
// The stock objects are never deleted.
HGDIOBJ GetStockObject(int i);
HBRUSH CreateSolidBrush(COLORREF color);
constexpr int PS_SOLID = 0;
// A solid pen one pixel wide (any other style or width: null).
HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
BOOL DeleteObject(HGDIOBJ ho);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
COLORREF GetTextColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);

// Fills left..right-1, top..bottom-1.
int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
// The dotted frame that shows the keyboard focus on a control, in the window's text colour.
BOOL DrawFocusRect(HDC hDC, const RECT* lprc);
// The frame in the current pen around left..right-1, top..bottom-1, the inside in the current
// brush.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOPREFIX = 0x0800;
// Draws cchText characters (-1: up to the terminator) in the rectangle; a line feed starts a new
// line unless DT_SINGLELINE is given. Returns the height of the text drawn.
int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, RECT* lprc, UINT format);
