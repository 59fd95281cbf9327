// The soft-key bar: made from a menu, labelled with it, and choosing its commands by keys and taps.

#include "window/recorder.h"

#include <algorithm>

namespace windowtest {
namespace {

// The ids differ across the bar and its popup because items are looked up by command from the
// outer menu. The expected log texts are built from them as well.
constexpr UINT CmdDone = 101;
constexpr UINT CmdNew = 201;
constexpr UINT CmdExit = 202;
constexpr UINT CmdDelete = 203;

// A screen whose bar is made from: Done (left key, a plain item) and Menu (right key, a popup of
// New, a separator, Exit, and Delete grayed).
class SoftKeyTest : public WindowTest {
  protected:
    // The popup goes into the menu before the bar is made, since the bar is made from the finished
    // menu. Each test starts with this bar and nothing open.
    void SetUp() override {
        WindowTest::SetUp();
        screen_ = MakeScreen();
        HMENU popup = CreatePopupMenu();
        AppendMenuW(popup, MF_STRING, CmdNew, u"New");
        AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(popup, MF_STRING, CmdExit, u"Exit");
        AppendMenuW(popup, MF_STRING | MF_GRAYED, CmdDelete, u"Delete");
        menu_ = CreateMenu();
        InsertMenuW(menu_, 0, MF_BYPOSITION | MF_STRING, CmdDone, u"Done");
        InsertMenuW(menu_, 1, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"Menu");
        bar_ = MakeBar(screen_, menu_);
        ASSERT_TRUE(bar_);
    }

    // Returns the new bar, or null if it could not be made. The menu then belongs to the bar: it
    // is gone once another bar takes this one's place.
    static HWND MakeBar(HWND parent, HMENU menu) {
        SHMENUBARINFO mbi{};
        mbi.cbSize = sizeof(mbi);
        mbi.hwndParent = parent;
        // The flag says that nToolBarId holds a menu handle and not the id of a resource.
        mbi.dwFlags = SHCMBF_HMENU;
        mbi.nToolBarId = reinterpret_cast<UINT_PTR>(menu);
        mbi.hInstRes = GetModuleHandleW(nullptr);
        return SHCreateMenuBar(&mbi) ? mbi.hwndMB : nullptr;
    }
    static std::u16string Label(HWND bar, int index) {
        WCHAR buffer[32];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        TBBUTTONINFOW info{};
        info.cbSize = sizeof(info);
        // TBIF_BYINDEX makes the message's wParam a position, 0 for the left key and 1 for the
        // right, where it would otherwise be a command id.
        info.dwMask = TBIF_BYINDEX | TBIF_TEXT;
        info.pszText = buffer;
        info.cchText = 32;
        // On success the answer is the index that was asked for. Anything else gives a text that
        // no expected label equals, so the failure shows in the comparison.
        if (SendMessageW(bar, TB_GETBUTTONINFOW, static_cast<WPARAM>(index),
                         reinterpret_cast<LPARAM>(&info)) != index)
            return u"(failed)";
        return buffer;
    }

    HWND screen_ = nullptr;
    HMENU menu_ = nullptr;
    HWND bar_ = nullptr;
};

// The bar is looked up from its screen, from a child of it and from a screen that has none. After
// that its labels are read, replaced and cut, and at the end a key press shows that the command
// behind the changed label is still the old one.
TEST_F(SoftKeyTest, BarIsFoundFromItsScreenAndLabelledWithTheMenu) {
    EXPECT_EQ(SHFindMenuBar(screen_), bar_);
    HWND child = MakeChild(screen_, u"child", 1);
    EXPECT_EQ(SHFindMenuBar(child), bar_);
    EXPECT_EQ(SHFindMenuBar(MakeScreen(u"screen without a bar")), nullptr);
    EXPECT_EQ(reinterpret_cast<HMENU>(SendMessageW(bar_, SHCMBM_GETMENU, 0, 0)), menu_);

    EXPECT_EQ(Label(bar_, 0), u"Done");
    EXPECT_EQ(Label(bar_, 1), u"Menu");

    // The bar keeps its own copy of a new label.
    WCHAR text[] = u"Save";
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_BYINDEX | TBIF_TEXT;
    info.pszText = text;
    EXPECT_TRUE(SendMessageW(bar_, TB_SETBUTTONINFOW, 0, reinterpret_cast<LPARAM>(&info)));
    // Overwriting the caller's text after the call, all but its terminator, would show in the
    // label if the bar had kept only the pointer.
    std::fill(std::begin(text), std::end(text) - 1, u'X');
    EXPECT_EQ(Label(bar_, 0), u"Save");
    EXPECT_EQ(Label(bar_, 1), u"Menu");

    // A short buffer gets the label cut and terminated.
    WCHAR shortBuffer[8];
    std::fill(std::begin(shortBuffer), std::end(shortBuffer), u'#');
    info.dwMask = TBIF_BYINDEX | TBIF_TEXT;
    info.pszText = shortBuffer;
    // Room for 3 holds "Me" and the terminator, so index 3 is the first place that must stay as it
    // was.
    info.cchText = 3;
    EXPECT_EQ(SendMessageW(bar_, TB_GETBUTTONINFOW, 1, reinterpret_cast<LPARAM>(&info)), 1);
    EXPECT_EQ(std::u16string(shortBuffer), u"Me");
    EXPECT_EQ(shortBuffer[3], u'#');

    // Relabelling changes no command.
    UserPressKey(screen_, VK_F1);
    PumpMessages();
    EXPECT_EQ(Log, std::vector<std::string>{"WM_COMMAND 101"});
}

// Each case plays its actions on the bar from SetUp, looks at the log and the popup before any
// message is pumped, then pumps and looks again. A command must be missing at the first look and
// there at the second.
TEST_F(SoftKeyTest, KeysAndTapsChooseCommandsThatArriveThroughTheQueue) {
    // BarRelease: the bar's own WM_LBUTTONUP message, sent straight to it.
    enum Kind { Key, SoftKeyTap, Tap, BarRelease };
    struct Action {
        Kind kind;
        int a; // the key, the soft key's index or the tap's or the release's x
        int y = 0;
    };
    // Right above the right soft key, in the client area: the last item of the right popup,
    // which sits on the bar at the right edge.
    RECT client{};
    GetClientRect(screen_, &client);
    // The point is measured from the lower right corner, so it follows the size of the client
    // area. The last item is Delete, which makes the same tap choose a command or do nothing,
    // depending on whether Delete is enabled.
    const Action tapLastItem{Tap, client.right - 10, client.bottom - 8};
    const Action tapBeside{Tap, 10, 10};

    struct Case {
        const char* name;
        std::vector<Action> actions;
        std::vector<std::string> log;
        bool open;
        UINT enable = 0; // a command enabled before the actions
        UINT gray = 0;   // a command grayed before the actions
    };
    const std::string done = "WM_COMMAND " + std::to_string(CmdDone);
    const std::string created = "WM_COMMAND " + std::to_string(CmdNew);
    const std::string exited = "WM_COMMAND " + std::to_string(CmdExit);
    const std::string deleted = "WM_COMMAND " + std::to_string(CmdDelete);
    // The popup opens with New marked. Down goes over the separator to Exit, and down again passes
    // the grayed Delete and wraps to New. Up from New passes Delete as well and lands on Exit;
    // with Delete enabled it stops there. A tap on a grayed item leaves the popup open, while one
    // beside it closes it.
    const Case cases[] = {
        {"left key sends the plain item's command", {{Key, VK_F1}}, {done}, false},
        {"left key twice sends it twice", {{Key, VK_F1}, {Key, VK_F1}}, {done, done}, false},
        {"right key opens the popup", {{Key, VK_F2}}, {}, true},
        {"return chooses the first item", {{Key, VK_F2}, {Key, VK_RETURN}}, {created}, false},
        {"down skips the separator",
         {{Key, VK_F2}, {Key, VK_DOWN}, {Key, VK_RETURN}},
         {exited},
         false},
        {"down wraps round past the grayed item",
         {{Key, VK_F2}, {Key, VK_DOWN}, {Key, VK_DOWN}, {Key, VK_RETURN}},
         {created},
         false},
        {"up wraps round past the grayed item",
         {{Key, VK_F2}, {Key, VK_UP}, {Key, VK_RETURN}},
         {exited},
         false},
        {"an item enabled before opening can be reached",
         {{Key, VK_F2}, {Key, VK_UP}, {Key, VK_RETURN}},
         {deleted},
         false,
         CmdDelete},
        {"escape closes without a command", {{Key, VK_F2}, {Key, VK_ESCAPE}}, {}, false},
        {"the right key closes its popup again", {{Key, VK_F2}, {Key, VK_F2}}, {}, false},
        {"keys reach the bar again after the popup closed",
         {{Key, VK_F2}, {Key, VK_ESCAPE}, {Key, VK_F1}},
         {done},
         false},
        {"a grayed plain item sends nothing", {{Key, VK_F1}}, {}, false, 0, CmdDone},
        {"tapping the left key", {{SoftKeyTap, 0}}, {done}, false},
        {"tapping the right key opens the popup", {{SoftKeyTap, 1}}, {}, true},
        {"tapping opens, the keys choose",
         {{SoftKeyTap, 1}, {Key, VK_DOWN}, {Key, VK_RETURN}},
         {exited},
         false},
        {"tapping an item chooses it", {{SoftKeyTap, 1}, tapLastItem}, {deleted}, false, CmdDelete},
        {"tapping a grayed item does nothing", {{SoftKeyTap, 1}, tapLastItem}, {}, true},
        {"tapping beside the popup closes it", {{SoftKeyTap, 1}, tapBeside}, {}, false},
        {"the release message on the bar's left half presses the left key",
         {{BarRelease, 60}},
         {done},
         false},
        {"on its right half it opens the popup", {{BarRelease, 420}}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The item's state is set before the popup opens, and the log is cleared after that, so it
        // holds only what the actions cause.
        if (c.enable) EnableMenuItem(menu_, c.enable, MF_BYCOMMAND | MF_ENABLED);
        if (c.gray) EnableMenuItem(menu_, c.gray, MF_BYCOMMAND | MF_GRAYED);
        Log.clear();
        for (const Action& a : c.actions) {
            switch (a.kind) {
            case Key: UserPressKey(screen_, a.a); break;
            case SoftKeyTap: UserTapSoftKey(screen_, a.a); break;
            case Tap: UserTap(screen_, a.a, a.y); break;
            case BarRelease:
                SendMessageW(bar_, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(a.a), 20));
                break;
            }
        }
        EXPECT_EQ(Log, std::vector<std::string>{}) << "commands are posted, not sent";
        EXPECT_EQ(IsPopupMenuOpen(screen_), c.open);
        PumpMessages();
        EXPECT_EQ(Log, c.log);
        EXPECT_EQ(IsPopupMenuOpen(screen_), c.open);

        // The cases share one bar, so each one puts back what it changed. A popup left open would
        // take the next case's keys, and a changed state would alter which items they reach.
        if (IsPopupMenuOpen(screen_)) UserPressKey(screen_, VK_ESCAPE);
        if (c.enable) EnableMenuItem(menu_, c.enable, MF_BYCOMMAND | MF_GRAYED);
        if (c.gray) EnableMenuItem(menu_, c.gray, MF_BYCOMMAND | MF_ENABLED);
    }
}

TEST_F(SoftKeyTest, ASecondBarReplacesTheFirst) {
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, 302, u"Help");
    HMENU menu = CreateMenu();
    AppendMenuW(menu, MF_STRING, 301, u"Back");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"Options");

    UserPressKey(screen_, VK_F2); // the old bar's popup is open when the new bar comes
    HWND bar = MakeBar(screen_, menu);
    ASSERT_TRUE(bar);
    EXPECT_NE(bar, bar_);
    // Making the new bar destroys the old window together with its menu and closes the popup that
    // was open, so bar_ and menu_ must not be used any more.
    EXPECT_FALSE(IsWindow(bar_));
    EXPECT_EQ(GetMenuItemCount(menu_), -1) << "the old bar's menu lives on";
    EXPECT_FALSE(IsPopupMenuOpen(screen_));
    EXPECT_EQ(SHFindMenuBar(screen_), bar);
    EXPECT_EQ(Label(bar, 0), u"Back");
    EXPECT_EQ(Label(bar, 1), u"Options");

    // F1 sends Back's 301, F2 opens the new popup and return takes its first item, 302. The log is
    // not cleared in this test, so a command from the old bar's popup would show up here too.
    UserPressKey(screen_, VK_F1);
    UserPressKey(screen_, VK_F2);
    UserPressKey(screen_, VK_RETURN);
    PumpMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"WM_COMMAND 301", "WM_COMMAND 302"}));
}

} // namespace
} // namespace windowtest
