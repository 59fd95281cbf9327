// Menus: the bar of a screen's soft keys and the popups they open, made in code or from a menu
// template of the program's resources.
//
// Not implemented: check marks, bitmaps, owner-drawn items, menu item info records, menus that
// belong to a window of their own (only the soft-key bar shows menus).

#include "window/resources.h"
#include "window_internal.h"

#include <unordered_map>

// Keeps a table of live menus, keyed by handle, in which a handle is the address of the menu
// object the table owns. Menus are built empty and filled through InsertMenuW, which AppendMenuW
// and LoadMenuW also end in. Calls that take a handle look it up in the table before following it,
// so a null or destroyed one yields a failure value. A popup hangs in its parent as an item
// holding the popup's handle, and destroying the parent destroys it too.
struct HMENU__ {
    bool popup = false;
    std::vector<MenuItem> items;
};

namespace {

std::unordered_map<HMENU, std::unique_ptr<HMENU__>>& Menus() {
    static std::unordered_map<HMENU, std::unique_ptr<HMENU__>> menus;
    return menus;
}

// The handle is compared as a key before it is dereferenced, so a stale pointer is never read.
HMENU__* LiveMenu(HMENU menu) {
    return menu && Menus().contains(menu) ? menu : nullptr;
}

HMENU NewMenu(bool popup) {
    auto menu = std::make_unique<HMENU__>();
    menu->popup = popup;
    // The address is taken first because the move leaves `menu` null.
    HMENU handle = menu.get();
    Menus().emplace(handle, std::move(menu));
    return handle;
}

// The index of an item by position or by command id (searched in popups too), with the menu that
// holds it; -1 when there is none.
int FindItem(HMENU& menu, UINT item, UINT flags) {
    HMENU__* m = LiveMenu(menu);
    if (!m) return -1;
    if (flags & MF_BYPOSITION) return item < m->items.size() ? static_cast<int>(item) : -1;
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (it.popup) {
            // The search runs on a copy, so `menu` changes only on a match. With a bar of item 10
            // and a popup of items 20 and 21, looking for 21 returns 1 and `menu` becomes the
            // popup.
            HMENU sub = it.popup;
            const int found = FindItem(sub, item, flags);
            if (found >= 0) {
                menu = sub;
                return found;
            }
        } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

// The vector belongs to the menu: the pointer dies with DestroyMenu, and an insertion can move the
// items in it.
const std::vector<MenuItem>* MenuItems(HMENU menu) {
    HMENU__* m = LiveMenu(menu);
    return m ? &m->items : nullptr;
}

HMENU CreateMenu() {
    return NewMenu(false);
}

HMENU CreatePopupMenu() {
    return NewMenu(true);
}

BOOL DestroyMenu(HMENU hMenu) {
    HMENU__* m = LiveMenu(hMenu);
    if (!m) return FALSE;
    for (const MenuItem& item : m->items)
        if (item.popup) DestroyMenu(item.popup);
    // Erasing frees the menu, so it comes after the walk over its items.
    Menus().erase(hMenu);
    return TRUE;
}

BOOL InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    HMENU__* m = LiveMenu(hMenu);
    if (!m) return FALSE;
    MenuItem item;
    // MF_BYPOSITION says how to read uPosition and is no property of the item, so it is not
    // stored.
    item.flags = uFlags & ~MF_BYPOSITION;
    if (uFlags & MF_POPUP) {
        item.popup = LiveMenu(reinterpret_cast<HMENU>(uIDNewItem));
        // A menu holding itself would make FindItem recurse without end.
        if (!item.popup || item.popup == hMenu) return FALSE;
    } else {
        item.id = uIDNewItem;
    }
    if (!(uFlags & MF_SEPARATOR) && lpNewItem) item.text = lpNewItem;
    std::size_t at = m->items.size();
    if (uFlags & MF_BYPOSITION) {
        at = std::min<std::size_t>(uPosition, m->items.size());
    } else {
        HMENU in = hMenu;
        const int found = FindItem(in, uPosition, MF_BYCOMMAND);
        // An id that is unknown, or found only inside a popup, leaves the new item at the end of
        // this menu.
        if (found >= 0 && in == hMenu) at = static_cast<std::size_t>(found);
    }
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return TRUE;
}

BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    // The largest UINT is clamped to the item count, so in a menu of three items the new one goes
    // in at index 3.
    return InsertMenuW(hMenu, static_cast<UINT>(-1), (uFlags & ~MF_BYPOSITION) | MF_BYPOSITION,
                       uIDNewItem, lpNewItem);
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    HMENU menu = hMenu;
    const int i = FindItem(menu, uId, uFlags);
    if (i < 0) return static_cast<UINT>(-1);
    return menu->items[static_cast<std::size_t>(i)].flags;
}

UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    HMENU menu = hMenu;
    // uEnable carries both the lookup mode and the new state bits.
    const int i = FindItem(menu, uIDEnableItem, uEnable);
    if (i < 0) return static_cast<UINT>(-1);
    UINT& flags = menu->items[static_cast<std::size_t>(i)].flags;
    const UINT old = flags & (MF_GRAYED | MF_DISABLED);
    // With neither bit in uEnable both are cleared, which enables the item; a grayed item then
    // returns MF_GRAYED as its old state.
    flags = (flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return old;
}

int GetMenuItemCount(HMENU hMenu) {
    HMENU__* m = LiveMenu(hMenu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
    HMENU__* m = LiveMenu(hMenu);
    if (!m || nPos < 0 || static_cast<std::size_t>(nPos) >= m->items.size())
        return static_cast<UINT>(-1);
    const MenuItem& item = m->items[static_cast<std::size_t>(nPos)];
    // A popup has no command id, so it gives the same -1 as a bad position.
    return item.popup ? static_cast<UINT>(-1) : static_cast<UINT>(item.id);
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
    HMENU__* m = LiveMenu(hMenu);
    if (!m || nPos < 0 || static_cast<std::size_t>(nPos) >= m->items.size()) return nullptr;
    return m->items[static_cast<std::size_t>(nPos)].popup;
}

int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
    HMENU menu = hMenu;
    const int i = FindItem(menu, uIDItem, flags);
    if (i < 0) return 0;
    const std::u16string& text = menu->items[static_cast<std::size_t>(i)].text;
    // Without a usable buffer the result is the text's full length, which lets a caller size one.
    if (!lpString || cchMax <= 0) return static_cast<int>(text.size());
    return CopyTextOut(text, lpString, cchMax);
}

HMENU LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName) {
    const HRSRC found = FindResourceW(hInstance, lpMenuName, RT_MENU);
    const auto* menu =
        static_cast<const MENU_TEMPLATE*>(LockResource(LoadResource(hInstance, found)));
    if (!menu) return nullptr;
    // The template is a flat list, so the bar gets no popups; it lives until DestroyMenu is called
    // on it.
    HMENU bar = CreateMenu();
    for (int i = 0; i < menu->count; ++i)
        AppendMenuW(bar, MF_STRING, menu->items[i].id, menu->items[i].text);
    return bar;
}
