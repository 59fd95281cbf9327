// The program picker: the device's folders as a tree, the files of the selected folder as a list
// filtered by extension, and the chosen file's full path handed back to the editor.

#include "setup.h"

#include "core/files.h"
#include "texts.h"

#include <vector>

namespace {

HWND FolderTree = nullptr;
HWND FileList = nullptr;
HWND ExtensionBox = nullptr;
HTREEITEM RootItem = nullptr;
std::u16string PickerFolder;
std::u16string PickerFilter;

constexpr LPARAM FolderItem = 1;
// The picker handles extensions of up to this many characters.
constexpr std::size_t ExtensionRoom = 8;

// What an entry of the extension box stands for, kept as its item data: the two fixed entries
// show interface texts, so their meaning cannot be read from what they show.
constexpr LPARAM ExtensionEntry = 0;
constexpr LPARAM AllFilesEntry = 1;
constexpr LPARAM ProgramsEntry = 2;
constexpr LPARAM PathExtensionEntry = 3; // the extension of the path the picker started from
// The filters of the fixed entries, as the file list takes them.
constexpr WCHAR AllFilesFilter[] = u"All";
constexpr WCHAR ProgramsFilter[] = u"exe";

bool IsDirectory(const WIN32_FIND_DATAW& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Calls visit for every entry of a folder search until it returns false.
template <class Visit> void ForEachEntry(const std::u16string& pattern, Visit visit) {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!visit(entry)) break;
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

int FolderIcon(const std::u16string& path) {
    SHFILEINFO info{};
    SHGetFileInfo(path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    return info.iIcon;
}

std::u16string ItemText(HWND tree, HTREEITEM item) {
    WCHAR text[PathRoom] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = PathRoom;
    if (item) SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

HTREEITEM NextItem(HWND tree, WPARAM which, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, which, reinterpret_cast<LPARAM>(item)));
}

std::u16string FolderPathOf(HTREEITEM item) {
    std::u16string path;
    if (!item) return path;
    for (; item; item = NextItem(FolderTree, TVGN_PARENT, item)) {
        const std::u16string text = ItemText(FolderTree, item);
        if (text == u"\\") continue;
        path = path.empty() ? text : text + u"\\" + path;
    }
    return path + u"\\";
}

// Gives a folder item one placeholder child when the folder has a subfolder, hidden or not, so
// that it shows an expand button; expanding replaces it with the real subfolders.
int AddPlaceholder(HWND tree, HTREEITEM item, const std::u16string& folder,
                   const std::u16string& name) {
    int added = 0;
    ForEachEntry(folder + name + u"\\*", [&](const WIN32_FIND_DATAW& entry) {
        if (!IsDirectory(entry)) return true;
        InsertTreeItem(tree, item, entry.cFileName);
        added = 1;
        return false;
    });
    return added;
}

int ListSubfolders(const std::u16string& folder, const std::u16string& pattern, HTREEITEM parent) {
    int count = 0;
    ForEachEntry(folder + pattern, [&](const WIN32_FIND_DATAW& entry) {
        if (!IsDirectory(entry) || (entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)) return true;
        const int icon = FolderIcon(folder + entry.cFileName);
        TVINSERTSTRUCTW ins{};
        ins.hParent = parent;
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        ins.item.pszText = const_cast<LPWSTR>(entry.cFileName);
        ins.item.iImage = ins.item.iSelectedImage = icon;
        ins.item.lParam = FolderItem;
        const auto item = reinterpret_cast<HTREEITEM>(
            SendMessageW(FolderTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
        AddPlaceholder(FolderTree, item, folder, entry.cFileName);
        ++count;
        return true;
    });
    // One sort when all are in gives the order a sort after each would.
    SendMessageW(FolderTree, TVM_SORTCHILDREN, 1, reinterpret_cast<LPARAM>(parent));
    return count;
}

HTREEITEM FindSibling(HWND tree, HTREEITEM item, const std::u16string& name) {
    for (; item; item = NextItem(tree, TVGN_NEXT, item))
        if (ItemText(tree, item) == name) return item;
    return nullptr;
}

// Expands the tree down a folder path and selects its last folder. Where a folder of the path is
// not in the tree (missing, hidden, or named in another case) the walk stops at the last folder
// it found, and that folder is selected: the file list always shows the folder the tree shows.
HTREEITEM SelectFolder(HWND tree, const std::u16string& folder) {
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(RootItem));
    HTREEITEM reached = RootItem;
    HTREEITEM candidate = NextItem(tree, TVGN_CHILD, RootItem);
    std::u16string component;
    for (std::size_t i = 1; i < folder.size(); ++i) {
        if (folder[i] != u'\\') {
            component += folder[i];
            continue;
        }
        if (component.empty()) continue;
        const HTREEITEM found = FindSibling(tree, candidate, component);
        component.clear();
        if (!found) break;
        reached = found;
        if (i + 1 < folder.size()) {
            SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(found));
            candidate = NextItem(tree, TVGN_CHILD, found);
        }
    }
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(reached));
    return reached;
}

void SplitPath(std::u16string_view path, std::u16string& folder, std::u16string& name) {
    folder.clear();
    name.clear();
    if (path.empty()) return;
    if (path.front() == u'\\') path.remove_prefix(1);
    for (const WCHAR c : path) {
        if (c != u'\\') {
            name += c;
            continue;
        }
        if (!folder.empty()) folder += u'\\';
        folder += name;
        name.clear();
    }
    folder = u"\\" + folder + u"\\";
}

std::u16string ExtensionOf(std::u16string_view name) {
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos || dot == 0) return {};
    return std::u16string(name.substr(dot + 1));
}

// The extensions Extensions.txt lists, each as a line gives it: at most ExtensionRoom - 1
// characters at a time, so that a longer line gives its rest as the next piece, and up to its
// first line end. It is read as every file kept beside settings.ini is: only this user's own
// regular file that nobody else may write, never through a link, and within a size no list of
// extensions comes near; anything else lists nothing.
std::vector<std::u16string> ReadExtensions() {
    constexpr std::size_t ExtensionsSizeLimit = 64 * 1024;
    std::vector<std::u16string> entries;
    std::string bytes;
    if (!ReadKeptFile(ExtensionsPath, bytes, nullptr, ExtensionsSizeLimit)) return entries;
    const std::u16string text = Utf8ToWide(bytes);
    std::u16string piece;
    const auto endPiece = [&] {
        entries.push_back(piece.substr(0, piece.find_first_of(std::u16string_view(u"\r\n\0", 3))));
        piece.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const WCHAR c = text[i];
        // A character past the basic plane takes two halves and goes whole to the next piece when
        // only one half would fit.
        const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size();
        if (pair && piece.size() + 2 > ExtensionRoom - 1) endPiece();
        piece += c;
        if (pair) piece += text[++i];
        if (c == u'\n' || piece.size() >= ExtensionRoom - 1) endPiece();
    }
    if (!piece.empty()) endPiece();
    return entries;
}

void FillExtensionBox(HWND box, const std::u16string& extension) {
    const auto add = [box](LPCWSTR text, LPARAM entry) {
        const LRESULT at = SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        SendMessageW(box, CB_SETITEMDATA, static_cast<WPARAM>(at), entry);
    };
    add(strExtAll ? strExtAll : AllFilesFilter, AllFilesEntry);
    add(strExtExe ? strExtExe : ProgramsFilter, ProgramsEntry);
    const bool programs = EqualIgnoringCase(extension, ProgramsFilter);
    if (!programs) add(extension.c_str(), PathExtensionEntry);
    for (const std::u16string& entry : ReadExtensions()) {
        if (entry.empty() || EqualIgnoringCase(entry, ProgramsFilter)) continue;
        add(entry.c_str(), ExtensionEntry);
    }
    const LPARAM selected = programs ? ProgramsEntry : PathExtensionEntry;
    const auto count = SendMessageW(box, CB_GETCOUNT, 0, 0);
    for (WPARAM i = 0; static_cast<LRESULT>(i) < count; ++i)
        if (SendMessageW(box, CB_GETITEMDATA, i, 0) == selected) {
            SendMessageW(box, CB_SETCURSEL, i, 0);
            break;
        }
}

bool Matches(const WIN32_FIND_DATAW& entry, const std::u16string& filter) {
    if (IsDirectory(entry)) return false;
    if (filter == AllFilesFilter) return true;
    const std::u16string extension = ExtensionOf(entry.cFileName);
    return extension.size() < ExtensionRoom && EqualIgnoringCase(extension, filter);
}

void FillFileList(HWND list, const std::u16string& folder, const std::u16string& select,
                  const std::u16string& filter) {
    SendMessageW(list, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    HTREEITEM remembered = nullptr;
    // Programs are what a search for "*.exe" finds, whatever the device calls a program.
    const bool programs = EqualIgnoringCase(filter, ProgramsFilter);
    ForEachEntry(folder + (programs ? u"*.exe" : u"*"), [&](const WIN32_FIND_DATAW& entry) {
        if (programs ? IsDirectory(entry) : !Matches(entry, filter)) return true;
        const HTREEITEM item = InsertTreeItem(list, TVI_ROOT, entry.cFileName);
        if (entry.cFileName == select) remembered = item;
        return true;
    });
    SendMessageW(list, TVM_SORTCHILDREN, 0, 0);
    if (remembered)
        SendMessageW(list, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(remembered));
    SetCursor(nullptr);
}

// The filter of the entry the extension box shows: a fixed entry's own, or the extension the
// entry names.
std::u16string SelectedFilter() {
    const auto current = SendMessageW(ExtensionBox, CB_GETCURSEL, 0, 0);
    switch (SendMessageW(ExtensionBox, CB_GETITEMDATA, static_cast<WPARAM>(current), 0)) {
    case AllFilesEntry: return AllFilesFilter;
    case ProgramsEntry: return ProgramsFilter;
    }
    WCHAR text[ExtensionRoom] = {};
    GetWindowTextW(ExtensionBox, text, ExtensionRoom);
    return text;
}

HWND CreateTree(HWND dlg, DWORD style, int x, int y, int width, int height) {
    return CreateWindowExW(0, WC_TREEVIEWW, nullptr, style, x, y, width, height, dlg, nullptr,
                           AppInstance, nullptr);
}

// The picker's controls: two trees with borders and a horizontal scroll bar, the folder tree with
// lines and buttons, and a sorted box of extensions.
constexpr DWORD TreeStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS;
constexpr DWORD FileListStyle = TreeStyle | TVS_SINGLEEXPAND;
constexpr DWORD FolderTreeStyle = TreeStyle | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
constexpr DWORD ExtensionBoxStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_SORT | CBS_DISABLENOSCROLL;

BOOL StartPicker(HWND dlg) {
    if (!StartDialogScreen(dlg, strPickerName, IDR_PICKER_MENU, strKeySelect, strKeyCancel))
        return FALSE;
    RECT rc{};
    GetClientRect(dlg, &rc);
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    const int h = H / 2, t = (W - 4) / 3;
    FileList = CreateTree(dlg, FileListStyle, 2, h + 22, W - 4, h - 26);
    FolderTree = CreateTree(dlg, FolderTreeStyle, 2, 2, W - 4, h - 26);
    CreateWindowExW(0, u"STATIC", strTextExt, WS_CHILD | WS_VISIBLE, 2, h - 16, t - 2, 60, dlg,
                    nullptr, AppInstance, nullptr);
    ExtensionBox = CreateWindowExW(0, u"COMBOBOX", nullptr, ExtensionBoxStyle, t + 2, h - 16,
                                   t - 10, (W - 4) / 2, dlg, nullptr, AppInstance, nullptr);
    SetWindowAccessibleName(FileList, strFilesName);
    SetWindowAccessibleName(FolderTree, strFoldersName);

    TVINSERTSTRUCTW ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    ins.item.pszText = const_cast<LPWSTR>(u"\\");
    ins.item.lParam = FolderItem;
    RootItem = reinterpret_cast<HTREEITEM>(
        SendMessageW(FolderTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    ListSubfolders(u"\\", u"*", RootItem);
    SendMessageW(FolderTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(RootItem));

    std::u16string folder, name;
    SplitPath(PickedPath, folder, name);
    // The folder the tree could reach is the one listed.
    folder = FolderPathOf(SelectFolder(FolderTree, folder));
    PickerFolder = folder;
    std::u16string extension(CutToRoom(ExtensionOf(name), ExtensionRoom));
    if (extension.empty()) extension = ProgramsFilter;
    FillExtensionBox(ExtensionBox, extension);
    FillFileList(FileList, folder, name, extension);
    return TRUE;
}

void OnFolderSelected(const NMTREEVIEWW& nm) {
    if (nm.itemNew.lParam != FolderItem) return;
    PickerFolder = FolderPathOf(nm.itemNew.hItem);
    PickerFilter = SelectedFilter();
    FillFileList(FileList, PickerFolder, u"", PickerFilter);
}

void OnFolderExpanded(const NMTREEVIEWW& nm) {
    const HTREEITEM item = nm.itemNew.hItem;
    const std::u16string folder = FolderPathOf(item);
    for (HTREEITEM child; (child = NextItem(FolderTree, TVGN_CHILD, item));)
        SendMessageW(FolderTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child));
    ListSubfolders(folder, u"*", item);
}

void OnFilterChanged() {
    const auto current = SendMessageW(ExtensionBox, CB_GETCURSEL, 0, 0);
    SendMessageW(ExtensionBox, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
    PickerFilter = SelectedFilter();
    FillFileList(FileList, PickerFolder, u"", PickerFilter);
}

void SelectFile(HWND dlg) {
    const HTREEITEM folderItem = NextItem(FolderTree, TVGN_CARET, nullptr);
    const HTREEITEM fileItem = NextItem(FileList, TVGN_CARET, nullptr);
    const std::u16string name = ItemText(FileList, fileItem);
    if (!name.empty()) {
        PickerFolder = FolderPathOf(folderItem);
        const std::u16string path =
            PickerFolder == u"\\" ? u"\\" + name : u"\\" + PickerFolder + name;
        // A path cut short would name another file: the user picks again.
        if (path.size() >= PathRoom) return ShowWarning(strPathTooLong);
        // Nor can a task hold a line break: the name is shown, but not taken.
        if (HoldsControlCharacter(path)) return ShowWarning(strControlInName);
        CopyToRoom(path, PickedPath, PathRoom);
    }
    EndDialog(dlg, IDOK);
}

} // namespace

INT_PTR ProgramPickerProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return StartPicker(hDlg);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDM_SELECT: SelectFile(hDlg); return TRUE;
        // Esc and the window's close button cancel as the Cancel key does.
        case IDCANCEL:
        case IDM_CANCEL: EndDialog(hDlg, IDCANCEL); return FALSE;
        }
        if (HIWORD(wParam) == CBN_SELENDOK) OnFilterChanged();
        return FALSE;
    case WM_NOTIFY: {
        const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(lParam);
        // A double click on a file chooses it, as Select does.
        if (nm->hdr.code == NM_DBLCLK && nm->hdr.hwndFrom == FileList) SelectFile(hDlg);
        if (nm->hdr.code == TVN_SELCHANGEDW) OnFolderSelected(*nm);
        if (nm->hdr.code == TVN_ITEMEXPANDEDW) OnFolderExpanded(*nm);
        return FALSE;
    }
    }
    return FALSE;
}
