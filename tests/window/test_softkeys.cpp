// The soft-key bar: made from a menu, labelled with it, and choosing its commands by keys and taps.

#include "window/recorder.h"
#include "window/window_internal.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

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
        bar_ = MakeSoftKeyBar(screen_, menu_);
        ASSERT_TRUE(bar_);
    }

    static std::u16string Label(HWND bar, int index) {
        WCHAR buffer[32];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        TBBUTTONINFOW info{};
        info.cbSize = sizeof(info);
        info.dwMask = TBIF_BYINDEX | TBIF_TEXT;
        info.pszText = buffer;
        info.cchText = 32;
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

TEST_F(SoftKeyTest, KeysAndTapsChooseCommandsThatArriveThroughTheQueue) {
    // BarRelease, BarKey: the bar's own WM_LBUTTONUP and WM_KEYDOWN messages, sent straight to it.
    enum Kind { Key, SoftKeyTap, Tap, BarRelease, BarKey };
    struct Action {
        Kind kind;
        int a; // the key, the soft key's index or the tap's or the release's x
        int y = 0;
    };
    // Right above the right soft key, in the client area: the last item of the right popup,
    // which sits on the bar at the right edge.
    RECT client{};
    GetClientRect(screen_, &client);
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
        {"the bar's own F1 presses the left key", {{BarKey, VK_F1}}, {done}, false},
        {"its own F2 opens the popup", {{BarKey, VK_F2}}, {}, true},
        {"its other keys do nothing", {{BarKey, VK_RETURN}}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
            case BarKey: SendMessageW(bar_, WM_KEYDOWN, static_cast<WPARAM>(a.a), 1); break;
            }
        }
        EXPECT_EQ(Log, std::vector<std::string>{}) << "commands are posted, not sent";
        EXPECT_EQ(IsPopupMenuOpen(screen_), c.open);
        PumpMessages();
        EXPECT_EQ(Log, c.log);
        EXPECT_EQ(IsPopupMenuOpen(screen_), c.open);

        if (IsPopupMenuOpen(screen_)) UserPressKey(screen_, VK_ESCAPE);
        if (c.enable) EnableMenuItem(menu_, c.enable, MF_BYCOMMAND | MF_GRAYED);
        if (c.gray) EnableMenuItem(menu_, c.gray, MF_BYCOMMAND | MF_ENABLED);
    }
}

// What an edit's procedure got while it had the focus under the menu.
std::vector<std::string> EditSaw;
WNDPROC EditDefault = nullptr;

LRESULT RecordingEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETFOCUS: EditSaw.push_back("WM_SETFOCUS"); break;
    case WM_KILLFOCUS: EditSaw.push_back("WM_KILLFOCUS"); break;
    case WM_KEYDOWN: EditSaw.push_back("WM_KEYDOWN " + std::to_string(wParam)); break;
    case WM_CHAR: EditSaw.push_back("WM_CHAR " + std::to_string(wParam)); break;
    default: break;
    }
    return CallWindowProcW(EditDefault, hwnd, msg, wParam, lParam);
}

// The menu has the keyboard while it is open, also for a key that comes to the control under it,
// but never the focus: the control keeps it, hears nothing of the menu, and types again after it.
TEST_F(SoftKeyTest, TheMenuHasTheKeysWhileTheControlUnderItKeepsTheFocus) {
    const HWND edit =
        CreateWindowExW(0, WC_EDITW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 200, 40,
                        screen_, reinterpret_cast<HMENU>(5), GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(edit);
    EditDefault = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingEditProc)));
    SetFocus(edit);
    PumpMessages();
    EditSaw.clear();
    Log.clear();

    // The key that opens the menu comes to the edit first, which leaves it to the screen.
    UserPressKey(screen_, VK_F2);
    ASSERT_TRUE(IsPopupMenuOpen(screen_));
    EXPECT_EQ(EditSaw, std::vector<std::string>{"WM_KEYDOWN " + std::to_string(VK_F2)});
    EditSaw.clear();
    EXPECT_EQ(GetFocus(), edit);
    // Down and a letter as the window system gives them to the edit's own widget.
    QWidget* editWidget = LiveWindow(edit)->widget;
    for (const auto& [key, text] :
         {std::pair{Qt::Key_Down, QString()}, std::pair{Qt::Key_X, QStringLiteral("x")}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(editWidget, &press);
    }
    EXPECT_EQ(GetFocus(), edit);
    UserPressKey(screen_, VK_RETURN);
    EXPECT_FALSE(IsPopupMenuOpen(screen_));
    PumpMessages();
    EXPECT_EQ(Log, std::vector<std::string>{"WM_COMMAND " + std::to_string(CmdExit)})
        << "Down, though it came to the edit, moved the menu's highlight";
    EXPECT_EQ(EditSaw, std::vector<std::string>{})
        << "the edit heard nothing while the menu was open";
    EXPECT_EQ(GetFocus(), edit);

    UserType(screen_, u"y");
    EXPECT_EQ(TextOf(edit), u"y");
    // (The driver types a character with no key of its own.)
    EXPECT_EQ(EditSaw, (std::vector<std::string>{"WM_KEYDOWN 0", "WM_CHAR 121"}));
}

// A finger dragged over the items lights the one under it and chooses the one it leaves; one
// lifted beside the items chooses nothing and leaves the menu open.
TEST_F(SoftKeyTest, ADragOverTheItemsChoosesWhereTheFingerLeaves) {
    struct Case {
        const char* name;
        std::vector<int> path; // the rows the finger passes, from the press to the release
        int highlighted;       // the item lit before the release
        std::vector<std::string> log;
        bool open;
    };
    // The rows of New, the separator, Exit and Delete (gray).
    constexpr int New = 0, Separator = 1, Exit = 2, Delete = 3, Beside = -1;
    const std::string created = "WM_COMMAND " + std::to_string(CmdNew);
    const std::string exited = "WM_COMMAND " + std::to_string(CmdExit);
    const Case cases[] = {
        {"from New to Exit", {New, Exit}, Exit, {exited}, false},
        {"over the separator and the gray item back to New",
         {New, Exit, Separator, Delete, New},
         New,
         {created},
         false},
        {"the separator lights nothing", {Exit, Separator}, Exit, {}, true},
        {"off the items", {New, Beside}, New, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log.clear();
        UserPressKey(screen_, VK_F2);
        QWidget* panel = ScreenPopup(LiveWindow(screen_)->screen);
        ASSERT_TRUE(panel);
        QAccessibleInterface* items = QAccessible::queryAccessibleInterface(panel);
        ASSERT_TRUE(items);
        // The middle of a row, in the panel; beside: left of the popup, which is on the right.
        const auto at = [&](int row) {
            return row == Beside ? QPoint(-40, 20)
                                 : panel->mapFromGlobal(items->child(row)->rect().center());
        };
        const auto send = [&](QEvent::Type type, QPoint point) {
            const Qt::MouseButton button =
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(type, QPointF(point), QPointF(panel->mapToGlobal(point)), button, held,
                          Qt::NoModifier);
            QApplication::sendEvent(panel, &e);
        };
        send(QEvent::MouseButtonPress, at(c.path.front()));
        for (int row : c.path)
            send(QEvent::MouseMove, at(row));
        EXPECT_TRUE(items->child(c.highlighted)->state().selected);
        send(QEvent::MouseButtonRelease, at(c.path.back()));
        PumpMessages();
        EXPECT_EQ(Log, c.log);
        EXPECT_EQ(IsPopupMenuOpen(screen_), c.open);
        if (IsPopupMenuOpen(screen_)) UserPressKey(screen_, VK_ESCAPE);
    }
}

TEST_F(SoftKeyTest, ASecondBarReplacesTheFirst) {
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, 302, u"Help");
    HMENU menu = CreateMenu();
    AppendMenuW(menu, MF_STRING, 301, u"Back");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"Options");

    UserPressKey(screen_, VK_F2); // the old bar's popup is open when the new bar comes
    HWND bar = MakeSoftKeyBar(screen_, menu);
    ASSERT_TRUE(bar);
    EXPECT_NE(bar, bar_);
    EXPECT_FALSE(IsWindow(bar_));
    EXPECT_EQ(GetMenuItemCount(menu_), -1) << "the old bar's menu lives on";
    EXPECT_FALSE(IsPopupMenuOpen(screen_));
    EXPECT_EQ(SHFindMenuBar(screen_), bar);
    EXPECT_EQ(Label(bar, 0), u"Back");
    EXPECT_EQ(Label(bar, 1), u"Options");

    UserPressKey(screen_, VK_F1);
    UserPressKey(screen_, VK_F2);
    UserPressKey(screen_, VK_RETURN);
    PumpMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"WM_COMMAND 301", "WM_COMMAND 302"}));
}

} // namespace
} // namespace windowtest
