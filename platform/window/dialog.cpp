// Modal dialogs from templates and the dialog helpers.
//
// The dialog manager's keys are cases of the dialog's window procedure: Tab and Shift+Tab move the
// focus through the controls in the template's order (GetNextDlgTabItem); Enter that no control
// takes presses the dialog's default, which is always IDOK (a push button with the focus takes
// Enter itself, controls.cpp, as it does on the desktop); Esc is the cancel command.
//
// Not implemented: modeless dialogs, dialog templates in the device's binary form, dialog
// messages (DM_...), default push buttons other than IDOK (DM_SETDEFID), IsDialogMessage and
// WM_GETDLGCODE (the keys a control leaves reach the dialog through its screen, screen.cpp), and
// the arrow keys moving the focus within a group.

#include "window/dialog.h"
#include "window_internal.h"

#include <QApplication>
#include <QFont>

#include <algorithm>
#include <map>

namespace {

inline constexpr WCHAR DialogClass[] = u"#32770";

// The device's VGA screens have twice the usual dots per inch: a template's point is two pixels.
constexpr int VgaPixelsPerPoint = 2;
// One pixel more than the doubled size, so that a template's text looks as it did on the device.
constexpr int DialogFontExtraPixels = 1;

struct Dialog {
    DLGPROC proc = nullptr;
    bool ended = false;
    INT_PTR result = 0;
};

std::map<HWND, Dialog>& Dialogs() {
    static std::map<HWND, Dialog> dialogs;
    return dialogs;
}

Dialog* DialogOf(HWND hwnd) {
    const auto found = Dialogs().find(hwnd);
    return found == Dialogs().end() || !LiveWindow(hwnd) ? nullptr : &found->second;
}

// The focus that the keyboard moves, as the dialog manager gives it: an edit's text is selected.
void FocusFromKeyboard(HWND control) {
    SetFocus(control);
    if (LiveWindow(control) && (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
        SendMessageW(control, EM_SETSEL, 0, -1);
}

// The window procedure of every dialog: the dialog's own procedure first, then the defaults.
LRESULT DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Dialog* dialog = DialogOf(hwnd); dialog && dialog->proc) {
        const INT_PTR handled = dialog->proc(hwnd, msg, wParam, lParam);
        if (msg == WM_INITDIALOG) return handled;
        if (handled) return handled;
    }
    switch (msg) {
    case WM_CLOSE:
        // As the device does: closing a dialog is its cancel command, which it may ignore.
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_TAB) {
            if (const HWND next = GetNextDlgTabItem(hwnd, GetFocus(), GetKeyState(VK_SHIFT) < 0))
                FocusFromKeyboard(next);
            return 0;
        }
        if (wParam == VK_ESCAPE) {
            PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
            return 0;
        }
        // Held down, Enter repeats: one save, not one for each repeat.
        if (wParam == VK_RETURN) {
            if (!(lParam & KeyWasDown)) PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_DESTROY: Dialogs().erase(hwnd); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

int Pixels(short dialogUnits) {
    return dialogUnits * DialogUnitPixels;
}

} // namespace

bool IsDialogWindow(HWND hwnd) {
    return DialogOf(hwnd) != nullptr;
}

void RegisterDialogClass() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DialogWindowProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = DialogClass;
    RegisterClassW(&wc);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate,
                                HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    EnsureApplication();
    if (!hDialogTemplate) return -1;
    const DLGTEMPLATE& t = *hDialogTemplate;
    HWND dlg = CreateWindowExW(0, DialogClass, nullptr, t.style & ~(WS_CHILD | WS_VISIBLE),
                               Pixels(t.x), Pixels(t.y), Pixels(t.cx), Pixels(t.cy), hWndParent,
                               nullptr, hInstance, nullptr);
    if (!dlg) return -1;
    Dialogs()[dlg].proc = lpDialogFunc;
    if (t.pointSize > 0) {
        QFont font = LiveWindow(dlg)->widget->font();
        font.setPixelSize(t.pointSize * VgaPixelsPerPoint + DialogFontExtraPixels);
        LiveWindow(dlg)->widget->setFont(font);
    }
    HWND firstTabStop = nullptr;
    for (int i = 0; i < t.count; ++i) {
        const DLGITEMTEMPLATE_ROW& item = t.items[i];
        HWND control = CreateWindowExW(
            0, item.className, item.text, item.style | WS_CHILD, Pixels(item.x), Pixels(item.y),
            Pixels(item.cx), Pixels(item.cy), dlg,
            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)), hInstance, nullptr);
        if (!firstTabStop && control && (item.style & WS_TABSTOP)) firstTabStop = control;
    }

    // The dialog's screen takes the place of its owner's until it ends, in the same desktop window.
    HWND__* owner = LiveWindow(TopLevelOf(hWndParent));
    HWND__* self = LiveWindow(dlg);
    const HWND focusBefore = GetFocus();
    // A dialog without a caption shows the program's, as the handheld's title bar does.
    if (owner && owner->screen && self->text.empty())
        SetScreenTitle(self->screen, ScreenTitle(owner->screen));
    ShowWindow(dlg, SW_SHOW);
    if (owner && owner->screen) ShowScreen(owner->screen, false);

    // TRUE asks for the focus in the first control that takes it: the first with a tab stop, also
    // among the controls that WM_INITDIALOG made.
    if (SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), dwInitParam))
        if (const HWND first = FirstTabStop(dlg)) FocusFromKeyboard(first);

    MSG msg{};
    for (Dialog* d = DialogOf(dlg); d && !d->ended; d = DialogOf(dlg)) {
        if (!GetMessageW(&msg, nullptr, 0, 0)) {
            // The program is ending: the quit goes on to the loop around this one.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    const Dialog* d = DialogOf(dlg);
    const INT_PTR result = d && d->ended ? d->result : IDCANCEL;
    if (owner && LiveWindow(owner) && owner->screen) ShowScreen(owner->screen, true);
    DestroyWindow(dlg);
    // The focus goes back where it was before the dialog opened.
    if (LiveWindow(focusBefore))
        SetFocus(focusBefore);
    else if (owner && LiveWindow(owner))
        SetFocus(owner);
    return result;
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
    Dialog* dialog = DialogOf(hDlg);
    if (!dialog) return FALSE;
    dialog->ended = true;
    dialog->result = nResult;
    // The dialog's loop may be waiting for a message: this one lets it see that it has ended.
    PostMessageW(hDlg, WM_NULL, 0, 0);
    return TRUE;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    HWND__* w = LiveWindow(hDlg);
    if (!w) return nullptr;
    for (HWND child : w->children)
        if ((child->style & WS_CHILD) && child->id == nIDDlgItem) return child;
    return nullptr;
}

BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
    return SetWindowTextW(GetDlgItem(hDlg, nIDDlgItem), lpString);
}

UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
    const HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item) {
        CopyTextOut(u"", lpString, cchMax);
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, lpString, cchMax));
}

LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return SendMessageW(GetDlgItem(hDlg, nIDDlgItem), Msg, wParam, lParam);
}

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    const std::vector<HWND> order = TabOrder(hDlg);
    if (order.empty()) return nullptr;
    const auto n = static_cast<std::ptrdiff_t>(order.size());
    const std::ptrdiff_t at = std::find(order.begin(), order.end(), hCtl) - order.begin();
    if (at == n) return bPrevious ? order.back() : order.front();
    return order[static_cast<std::size_t>((at + (bPrevious ? n - 1 : 1)) % n)];
}
