// Where the keyboard focus goes when a program's window shows, and how lists and trees show that
// they have it.

#include "window/recorder.h"

namespace windowtest {
namespace {

constexpr int StaticId = 81;
constexpr int ListId = 82;
constexpr int EditId = 83;

class FocusTest : public WindowTest {
  protected:
    // A screen made hidden, with controls made before it shows, as a program's main window.
    HWND MakeHiddenScreen() {
        screen_ =
            CreateWindowExW(0, ParentClass, u"main", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        return screen_;
    }
    HWND Child(LPCWSTR cls, int id, DWORD style, int y) {
        return CreateWindowExW(0, cls, u"", WS_CHILD | style, 10, y, 200, 100, screen_,
                               reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)),
                               GetModuleHandleW(nullptr), nullptr);
    }
    void TearDown() override {
        DestroyWindow(screen_);
        WindowTest::TearDown();
    }
    HWND screen_ = nullptr;
};

TEST_F(FocusTest, AWindowShowsWithTheFocusInItsFirstControl) {
    struct Case {
        const char* name;
        DWORD listStyle, editStyle;
        bool focusEditFirst; // the program put the focus itself before showing
        int expected;        // 0: the focus stays off the screen's controls
    };
    const Case cases[] = {
        {"the first control that takes the focus, a static text passed over", WS_VISIBLE,
         WS_VISIBLE, false, ListId},
        {"a tab stop goes first", WS_VISIBLE, WS_VISIBLE | WS_TABSTOP, false, EditId},
        {"a hidden control is passed over", 0, WS_VISIBLE, false, EditId},
        {"where the program put it stays", WS_VISIBLE, WS_VISIBLE, true, EditId},
        {"no control that takes it: none", 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(MakeHiddenScreen());
        Child(WC_STATICW, StaticId, WS_VISIBLE, 0);
        const HWND list = Child(WC_LISTVIEWW, ListId, c.listStyle | LVS_REPORT, 10);
        const HWND edit = Child(WC_EDITW, EditId, c.editStyle, 120);
        ASSERT_TRUE(list && edit);
        if (c.focusEditFirst) SetFocus(edit);
        ShowWindow(screen_, SW_SHOW);
        PumpMessages();
        if (c.expected)
            EXPECT_EQ(GetFocus(), GetDlgItem(screen_, c.expected));
        else
            EXPECT_TRUE(GetFocus() != list && GetFocus() != edit);
        // Shown again after hiding, the focus stays where the user left it.
        SetFocus(edit);
        ShowWindow(screen_, SW_HIDE);
        ShowWindow(screen_, SW_SHOW);
        PumpMessages();
        EXPECT_EQ(GetFocus(), edit);
        DestroyWindow(screen_);
        screen_ = nullptr;
    }
}

// The colour at the middle of the left edge of a control's drawing, where the focus frame runs.
COLORREF LeftEdge(HWND control) {
    RECT rc{};
    GetClientRect(control, &rc);
    return ScreenPixel(control, 0, rc.bottom / 2);
}

TEST_F(FocusTest, ListsAndTreesShowTheFocusOnlyWhileTheyHaveIt) {
    struct Case {
        const char* name;
        LPCWSTR cls;
        DWORD style;
    };
    const Case cases[] = {
        {"an owner-drawn list without rows", WC_LISTVIEWW, OwnerDrawnListStyle},
        {"a list of text rows", WC_LISTVIEWW, WS_VISIBLE | LVS_REPORT},
        {"a tree without items", WC_TREEVIEWW, WS_VISIBLE | TVS_HASLINES},
        {"a tree of items", WC_TREEVIEWW, WS_VISIBLE | TVS_HASLINES | TVS_SHOWSELALWAYS},
    };
    const COLORREF focusColor = GetSysColor(COLOR_HIGHLIGHT);
    // One screen for every case: it stays the active window while controls come and go.
    screen_ = MakeScreen();
    ASSERT_TRUE(screen_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND control = Child(c.cls, ListId, c.style & ~WS_CHILD, 10);
        const HWND other = Child(WC_EDITW, EditId, WS_VISIBLE, 120);
        ASSERT_TRUE(control && other);
        if (std::u16string_view(c.cls) == WC_TREEVIEWW && (c.style & TVS_SHOWSELALWAYS)) {
            TVINSERTSTRUCTW ins{};
            ins.hParent = TVI_ROOT;
            ins.hInsertAfter = TVI_LAST;
            ins.item.mask = TVIF_TEXT;
            ins.item.pszText = const_cast<LPWSTR>(u"07:30");
            const LPARAM item =
                SendMessageW(control, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins));
            SendMessageW(control, TVM_SELECTITEM, TVGN_CARET, item);
        } else if (std::u16string_view(c.cls) == WC_LISTVIEWW && !(c.style & LVS_OWNERDRAWFIXED)) {
            LVITEMW row{};
            row.mask = LVIF_TEXT;
            row.pszText = const_cast<LPWSTR>(u"07:30");
            SendMessageW(control, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
        }
        SetFocus(other);
        PumpMessages();
        const COLORREF unfocused = LeftEdge(control);
        EXPECT_NE(unfocused, focusColor) << "no frame without the focus";
        SetFocus(control);
        PumpMessages();
        EXPECT_EQ(LeftEdge(control), focusColor) << "the frame shows with the focus";
        SetFocus(other);
        PumpMessages();
        EXPECT_EQ(LeftEdge(control), unfocused) << "and goes with it";
        DestroyWindow(control);
        DestroyWindow(other);
    }
}

// The taps a screen's own procedure got, before its class's procedure.
int ScreenTaps = 0;
WNDPROC ScreenDefault = nullptr;

LRESULT CountingTapsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONDOWN) ++ScreenTaps;
    return CallWindowProcW(ScreenDefault, hwnd, msg, wParam, lParam);
}

// A tap on a window of the program's own class takes the focus from its controls, also one on a
// static text, which leaves its taps to the window under it; a tap on a control gives it the focus.
TEST_F(FocusTest, ATapOnTheWindowOrItsStaticTextTakesTheFocusFromAControl) {
    screen_ = MakeScreen();
    ASSERT_TRUE(screen_);
    const HWND label = Child(WC_STATICW, StaticId, WS_VISIBLE, 0);
    const HWND edit = Child(WC_EDITW, EditId, WS_VISIBLE | WS_TABSTOP, 120);
    ASSERT_TRUE(label && edit);
    ScreenDefault = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(screen_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingTapsProc)));
    struct Case {
        const char* name;
        int y;          // where the tap lands in the screen's client area
        HWND* focused;  // where the focus is after it
        bool screenHas; // the screen's procedure got the tap as its WM_LBUTTONDOWN
    };
    HWND screen = screen_;
    HWND editHandle = edit;
    const Case cases[] = {
        {"on the window beside its controls", 300, &screen, true},
        {"on the static text", 20, &screen, true},
        {"on the edit", 140, &editHandle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFocus(edit);
        PumpMessages();
        ScreenTaps = 0;
        UserTap(screen_, 50, c.y);
        PumpMessages();
        EXPECT_EQ(GetFocus(), *c.focused);
        EXPECT_EQ(ScreenTaps, c.screenHas ? 1 : 0);
    }
}

} // namespace
} // namespace windowtest
