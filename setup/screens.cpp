// The screens' shared parts: the warning box, the soft keys of a screen, and a dialog of Setup's
// resources made a full screen and shown over its owner.

#include "setup.h"

#include "texts.h"

#include <iterator>

void ShowWarning(LPCWSTR text) {
    MessageBoxW(nullptr, text, u"", MB_OK | MB_ICONEXCLAMATION);
}

void RelabelSoftKeys(HWND menuBar, LPCWSTR left, LPCWSTR right) {
    WCHAR label[16];
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_BYINDEX | TBIF_TEXT;
    info.pszText = label;
    LPCWSTR labels[] = {left, right};
    for (WPARAM key = 0; key < 2; ++key) {
        CopyToRoom(labels[key] ? labels[key] : u"", label, std::size(label));
        SendMessageW(menuBar, TB_SETBUTTONINFOW, key, reinterpret_cast<LPARAM>(&info));
    }
}

BOOL StartDialogScreen(HWND dlg, LPCWSTR name, WORD menuId, LPCWSTR leftKey, LPCWSTR rightKey) {
    SHINITDLGINFO init{SHIDIM_FLAGS, dlg,
                       SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
    if (!SHInitDialog(&init)) return FALSE;
    SetWindowAccessibleName(dlg, name);
    SHMENUBARINFO mbi{};
    mbi.cbSize = sizeof mbi;
    mbi.hwndParent = dlg;
    mbi.nToolBarId = menuId;
    mbi.hInstRes = AppInstance;
    SHCreateMenuBar(&mbi);
    RelabelSoftKeys(mbi.hwndMB, leftKey, rightKey);
    return TRUE;
}

INT_PTR OpenDialog(WORD templateId, HWND owner, DLGPROC procedure) {
    const HRSRC found = FindResourceW(AppInstance, MAKEINTRESOURCEW(templateId), RT_DIALOG);
    const auto* dialog = static_cast<LPCDLGTEMPLATEW>(LoadResource(AppInstance, found));
    return DialogBoxIndirectParamW(AppInstance, dialog, owner, procedure, 0);
}
