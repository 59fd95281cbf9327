// The schedule preview: every run of the task in the editor on one day, earliest first.

#include "setup.h"

#include "window/dialog.h"
#include "texts.h"

namespace {

HWND CreateTimesTree(HWND dlg) {
    RECT rc{};
    GetClientRect(dlg, &rc);
    return CreateWindowExW(
        0, WC_TREEVIEWW, nullptr,
        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | TVS_HASBUTTONS | TVS_HASLINES |
            TVS_LINESATROOT | TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS,
        2, 2, rc.right - rc.left - 4, rc.bottom - rc.top - 4, dlg, nullptr, AppInstance, nullptr);
}

BOOL StartPreview(HWND dlg) {
    if (!StartDialogScreen(dlg, strPreviewName, IDR_PREVIEW_MENU, u"", strKeyClose)) return FALSE;

    const HWND tree = CreateTimesTree(dlg);
    SetWindowAccessibleName(tree, strRunTimesName);
    const TaskTiming t = CurrentTiming;
    for (int i = 0; i <= t.repetition; ++i) {
        const int minute = i * t.period + 60 * t.hour + t.minute;
        WCHAR text[6];
        CopyToRoom(RunTimeText(minute), text, std::size(text));
        InsertTreeItem(tree, TVI_ROOT, text);
    }
    SendMessageW(tree, TVM_SORTCHILDREN, 1, 0);
    return TRUE;
}

} // namespace

std::u16string RunTimeText(int minuteOfDay) {
    const auto twoDigits = [](int value) {
        std::string digits = std::to_string(value);
        // The tree orders rows as text, so the leading zero keeps them in time order; without it
        // "10:00" would sort before "7:05".
        if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
        return Utf8ToWide(digits);
    };
    return twoDigits(minuteOfDay / 60) + u":" + twoDigits(minuteOfDay % 60);
}

HTREEITEM InsertTreeItem(HWND treeView, HTREEITEM parent, LPCWSTR text) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_SORT;
    // No TVIF_PARAM here: the picker's OnFolderSelected acts only on items that carry FolderItem,
    // so selecting a file row added through this function does not refill the file list.
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.pszText = const_cast<LPWSTR>(text);
    ins.item.iImage = 0;
    ins.item.iSelectedImage = 2;
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(treeView, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

INT_PTR PreviewProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: return StartPreview(hDlg);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        // The preview changes nothing, so OK ends it with the same result as closing.
        case IDOK:
        // Esc and the window's close button cancel as the Cancel key does.
        case IDCANCEL:
        case IDM_CANCEL: EndDialog(hDlg, IDCANCEL); return FALSE;
        }
        return FALSE;
    }
    return FALSE;
}
