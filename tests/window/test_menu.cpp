// Menus: building them by position, finding items by command inside popups, states and texts.

#include "window/recorder.h"

#include <algorithm>

namespace windowtest {
namespace {

// The test builds a menu holding a popup, then asks about both. Lookups by command start at the
// outer menu and go down into the popup, while lookups by position stay in the menu they are
// given. The later checks depend on the order built here, and on the states until EnableMenuItem
// changes them.
TEST(Menu, BuildsByPositionAndFindsItemsByCommandInsidePopups) {
    HMENU popup = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(popup, MF_STRING, 201, u"New task"));
    ASSERT_TRUE(AppendMenuW(popup, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuW(popup, MF_STRING | MF_GRAYED, 202, u"Delete"));
    ASSERT_TRUE(InsertMenuW(popup, 0, MF_BYPOSITION | MF_STRING, 200, u"Edit"));
    HMENU menu = CreateMenu();
    // With MF_POPUP the id argument carries the popup's handle, so this item has no command of its
    // own.
    ASSERT_TRUE(
        InsertMenuW(menu, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"Menu"));
    // Inserting at 0 pushes the popup to position 1. The 50 in the next call lies past the end and
    // appends at position 2.
    ASSERT_TRUE(InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, 101, u"Done"));
    ASSERT_TRUE(InsertMenuW(menu, 50, MF_BYPOSITION | MF_STRING, 102, u"Last"));
    // menu: Done 101, Menu (popup), Last 102
    // popup: Edit 200, New task 201, separator, Delete 202 (grayed)

    EXPECT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(GetMenuItemCount(popup), 4);
    EXPECT_EQ(GetSubMenu(menu, 1), popup);
    EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
    EXPECT_EQ(GetSubMenu(menu, 3), nullptr);
    // The item that opens the popup answers -1 in place of an id; the separator further down
    // answers its 0.
    const UINT ids[] = {101, static_cast<UINT>(-1), 102};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetMenuItemID(menu, i), ids[i]) << "position " << i;
    const UINT popupIds[] = {200, 201, 0, 202};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetMenuItemID(popup, i), popupIds[i]) << "popup position " << i;

    const UINT none = static_cast<UINT>(-1);
    struct StateCase {
        const char* name;
        HMENU menu;
        UINT item;
        UINT flags;
        UINT state;
    };
    // MF_STRING is 0, so a plain, enabled item has no state bits set. That differs from the
    // all-ones value for an item that is not found, which has to be tested for before single bits
    // are.
    const StateCase states[] = {
        {"plain item by command", menu, 101, MF_BYCOMMAND, MF_STRING},
        {"grayed item by command, found inside the popup", menu, 202, MF_BYCOMMAND, MF_GRAYED},
        {"plain item by command inside the popup", menu, 200, MF_BYCOMMAND, MF_STRING},
        {"popup by position", menu, 1, MF_BYPOSITION, MF_POPUP},
        {"appended item by position", menu, 2, MF_BYPOSITION, MF_STRING},
        {"separator by position", popup, 2, MF_BYPOSITION, MF_SEPARATOR},
        {"grayed item by position", popup, 3, MF_BYPOSITION, MF_GRAYED},
        {"no such command", menu, 999, MF_BYCOMMAND, none},
        {"position past the end", menu, 3, MF_BYPOSITION, none},
    };
    for (const StateCase& c : states) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetMenuState(c.menu, c.item, c.flags), c.state);
    }

    struct StringCase {
        const char* name;
        UINT item;
        UINT flags;
        int room;
        std::u16string text;
    };
    // "New task" has 8 characters, so 9 places hold it with its terminator and 4 leave "New".
    const StringCase strings[] = {
        {"popup by position", 1, MF_BYPOSITION, 20, u"Menu"},
        {"by command inside the popup", 201, MF_BYCOMMAND, 20, u"New task"},
        {"exactly enough room", 201, MF_BYCOMMAND, 9, u"New task"},
        {"cut", 201, MF_BYCOMMAND, 4, u"New"},
        {"room for the terminator only", 201, MF_BYCOMMAND, 1, u""},
    };
    for (const StringCase& c : strings) {
        SCOPED_TRACE(c.name);
        WCHAR buffer[32];
        // The fill shows both whether a terminator was written and whether the call went past its
        // room.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(GetMenuStringW(menu, c.item, buffer, c.room, c.flags),
                  static_cast<int>(c.text.size()));
        EXPECT_EQ(std::u16string(buffer), c.text);
        EXPECT_EQ(buffer[c.room], u'#') << "wrote past the room it was given";
    }
    WCHAR untouched[4] = u"abc";
    EXPECT_EQ(GetMenuStringW(menu, 999, untouched, 4, MF_BYCOMMAND), 0);

    // EnableMenuItem answers the old state.
    EXPECT_EQ(EnableMenuItem(menu, 202, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, 202, MF_BYCOMMAND), MF_STRING);
    // The item is grayed by its position in the popup and read back by its command from the outer
    // menu: both ways reach the same item.
    EXPECT_EQ(EnableMenuItem(popup, 1, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(menu, 201, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, 999, MF_BYCOMMAND | MF_GRAYED), none);

    // Destroying the menu destroys the popup it holds.
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_EQ(GetMenuItemCount(menu), -1);
    EXPECT_EQ(GetMenuItemCount(popup), -1);
}

} // namespace
} // namespace windowtest
