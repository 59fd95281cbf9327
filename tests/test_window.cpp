// The windowing layer as a program meets it: what the list view and the soft-key bar send to
// their parents and in which order, menus, the message queue, destroying windows, and drawing.
// Everything runs on Qt's offscreen platform; the user is played through drive.h.

#include "aygshell.h"
#include "drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr WCHAR ParentClass[] = u"WindowTestParent";
constexpr int ListId = 7;
// The row height the parent answers WM_MEASUREITEM with.
UINT RowHeightAnswer = 30;

// What the parent windows are told, one line per message, in order. Owner drawing goes to Draws
// instead: painting happens whenever Qt gets round to it.
std::vector<std::string> Log;
std::vector<DRAWITEMSTRUCT> Draws;

// Painted by the parent into the rows it draws, so pictures of the list show where rows went.
constexpr COLORREF SelectedRowColor = RGB(200, 0, 0);
constexpr COLORREF RowColor = RGB(0, 160, 0);

// A WM_CREATE parameter that makes the procedure refuse the window.
int RefuseCreation;

std::string States(UINT state) {
    std::string s;
    if (state & LVIS_SELECTED) s += 'S';
    if (state & LVIS_FOCUSED) s += 'F';
    return s.empty() ? "-" : s;
}

std::string TitleOf(HWND hwnd) {
    WCHAR title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    std::string s;
    for (const WCHAR* c = title; *c; ++c)
        s += static_cast<char>(*c);
    return s;
}

std::string Notification(WPARAM id, const NMHDR* hdr) {
    std::string line;
    if (hdr->code == LVN_ITEMCHANGED) {
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(hdr);
        line = "LVN_ITEMCHANGED " + std::to_string(nm->iItem) + " from " + States(nm->uOldState) +
               " to " + States(nm->uNewState);
        if (nm->uChanged != LVIF_STATE) line += " without LVIF_STATE";
    } else if (hdr->code == NM_CLICK) {
        line = "NM_CLICK";
    } else {
        line = "WM_NOTIFY code " + std::to_string(static_cast<int>(hdr->code));
    }
    if (hdr->idFrom != id || GetDlgCtrlID(hdr->hwndFrom) != static_cast<int>(id))
        line += " from the wrong control";
    return line;
}

LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        return cs->lpCreateParams == &RefuseCreation ? -1 : 0;
    }
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        Log.push_back("WM_MEASUREITEM type " + std::to_string(mis->CtlType) + " id " +
                      std::to_string(mis->CtlID));
        mis->itemHeight = RowHeightAnswer;
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        Draws.push_back(*dis);
        HBRUSH brush =
            CreateSolidBrush((dis->itemState & ODS_SELECTED) ? SelectedRowColor : RowColor);
        FillRect(dis->hDC, &dis->rcItem, brush);
        DeleteObject(brush);
        return TRUE;
    }
    case WM_NOTIFY:
        Log.push_back(Notification(wParam, reinterpret_cast<const NMHDR*>(lParam)));
        return 0;
    case WM_COMMAND:
        Log.push_back("WM_COMMAND " + std::to_string(LOWORD(wParam)) +
                      (HIWORD(wParam) || lParam ? " with extra bits" : ""));
        return 0;
    case WM_DESTROY: Log.push_back("WM_DESTROY " + TitleOf(hwnd)); return 0;
    }
    if (msg >= WM_USER && msg < WM_USER + 100) {
        Log.push_back("WM_USER+" + std::to_string(msg - WM_USER) + " " + std::to_string(wParam));
        return static_cast<LRESULT>(wParam * 2);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Every test starts with an empty log and queue and leaves no window behind.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = ParentClass;
        RegisterClassW(&wc); // 0 from the second test on: the class stays registered
        RowHeightAnswer = 30;
        DiscardMessages();
        Log.clear();
        Draws.clear();
    }
    void TearDown() override {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            DestroyWindow(*it);
        DiscardMessages();
        PumpMessages(); // lets Qt delete the widgets of the destroyed windows
        DiscardMessages();
    }

    // A screen of its own: a top-level window of the recording class.
    HWND MakeScreen(LPCWSTR title = u"screen", void* param = nullptr) {
        HWND hwnd = CreateWindowExW(0, ParentClass, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), param);
        if (hwnd) made_.push_back(hwnd);
        return hwnd;
    }
    HWND MakeChild(HWND parent, LPCWSTR title, int id) {
        return CreateWindowExW(0, ParentClass, title, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent,
                               reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)),
                               GetModuleHandleW(nullptr), nullptr);
    }

  private:
    std::vector<HWND> made_;
};

// ---- list view ----

constexpr DWORD OwnerDrawnListStyle =
    WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED;

class ListViewTest : public WindowTest {
  protected:
    // A list of 200 x height pixels at the screen's top left, with the rows given.
    HWND MakeList(int rows, int height = 200, DWORD style = OwnerDrawnListStyle) {
        screen_ = MakeScreen();
        HWND list = CreateWindowExW(0, WC_LISTVIEWW, nullptr, style, 0, 0, 200, height, screen_,
                                    reinterpret_cast<HMENU>(static_cast<std::intptr_t>(ListId)),
                                    GetModuleHandleW(nullptr), nullptr);
        for (int i = 0; i < rows; ++i)
            Insert(list, i, u"Row " + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        return list;
    }
    static LRESULT Insert(HWND list, int at, std::u16string text) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = at;
        item.pszText = text.data();
        return SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    static std::u16string Text(HWND list, int row) {
        WCHAR buffer[64];
        LVITEMW item{};
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    static void SetState(HWND list, int row, UINT state, UINT mask) {
        LVITEMW item{};
        item.state = state;
        item.stateMask = mask;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
    }
    // The selected rows as LVM_GETNEXTITEM walks them; LVM_GETITEMSTATE must say the same.
    static std::vector<int> Selected(HWND list) {
        std::vector<int> walked;
        for (int i = -1; (i = static_cast<int>(SendMessageW(
                              list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
            walked.push_back(i);
        std::vector<int> byState;
        const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED) ==
                LVIS_SELECTED)
                byState.push_back(i);
        EXPECT_EQ(walked, byState) << "LVM_GETNEXTITEM and LVM_GETITEMSTATE disagree";
        return walked;
    }
    static RECT RowRect(HWND list, int row) {
        RECT rc{LVIR_BOUNDS, 0, 0, 0};
        EXPECT_TRUE(SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                                 reinterpret_cast<LPARAM>(&rc)));
        return rc;
    }

    HWND screen_ = nullptr;
};

TEST_F(ListViewTest, OwnerDrawnListAsksItsParentForTheRowHeightOnceWhileBeingCreated) {
    struct Case {
        const char* name;
        DWORD style;
        UINT answer;
        std::vector<std::string> log;
    };
    const std::string measure =
        "WM_MEASUREITEM type " + std::to_string(ODT_LISTVIEW) + " id " + std::to_string(ListId);
    const Case cases[] = {
        {"owner drawn, tall rows", OwnerDrawnListStyle, 30, {measure}},
        {"owner drawn, short rows", OwnerDrawnListStyle, 11, {measure}},
        {"drawn by the list itself", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 30, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log.clear();
        RowHeightAnswer = c.answer;
        HWND list = MakeList(0, 200, c.style);
        ASSERT_TRUE(list);
        // Already asked before CreateWindowExW returned: nothing has been pumped yet.
        EXPECT_EQ(Log, c.log);

        for (int i = 0; i < 4; ++i)
            Insert(list, i, u"row");
        PumpMessages();
        UpdateWindow(list);
        EXPECT_EQ(Log, c.log) << "asked again later";

        if (c.style & LVS_OWNERDRAWFIXED) {
            const LONG h = static_cast<LONG>(c.answer);
            EXPECT_EQ(RowRect(list, 0).top, 0);
            EXPECT_EQ(RowRect(list, 0).bottom, h);
            EXPECT_EQ(RowRect(list, 3).top, 3 * h);
            EXPECT_EQ(RowRect(list, 3).bottom, 4 * h);
        }
    }
}

TEST_F(ListViewTest, TapsChangeTheSelectionAndThenReportTheClick) {
    HWND list = MakeList(4); // rows of 30 pixels: 0..119, nothing from 120 to 199
    struct Step {
        const char* name;
        int y;
        std::vector<std::string> log;
        std::vector<int> selected;
    };
    const Step steps[] = {
        {"first tap selects and focuses the row",
         45,
         {"LVN_ITEMCHANGED 1 from - to SF", "NM_CLICK"},
         {1}},
        {"tapping a row further down deselects the old row first",
         100,
         {"LVN_ITEMCHANGED 1 from SF to -", "LVN_ITEMCHANGED 3 from - to SF", "NM_CLICK"},
         {3}},
        {"tapping a row further up deselects the old row first too",
         5,
         {"LVN_ITEMCHANGED 3 from SF to -", "LVN_ITEMCHANGED 0 from - to SF", "NM_CLICK"},
         {0}},
        {"tapping the selected row again changes nothing", 29, {"NM_CLICK"}, {0}},
        {"tapping below the last row clears the selection and keeps the focus",
         170,
         {"LVN_ITEMCHANGED 0 from SF to F", "NM_CLICK"},
         {}},
        {"tapping a row after that",
         75,
         {"LVN_ITEMCHANGED 0 from F to -", "LVN_ITEMCHANGED 2 from - to SF", "NM_CLICK"},
         {2}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Log.clear();
        UserTap(list, 50, s.y);
        EXPECT_EQ(Log, s.log);
        EXPECT_EQ(Selected(list), s.selected);
    }
    EXPECT_EQ(GetFocus(), list);
}

TEST_F(ListViewTest, ArrowKeysMoveTheSelection) {
    HWND list = MakeList(4);
    UserTap(list, 50, 45); // row 1, and the list gets the focus
    struct Step {
        const char* name;
        int key;
        std::vector<std::string> log;
        int selected;
    };
    const Step steps[] = {
        {"down", VK_DOWN, {"LVN_ITEMCHANGED 1 from SF to -", "LVN_ITEMCHANGED 2 from - to SF"}, 2},
        {"down to the last row",
         VK_DOWN,
         {"LVN_ITEMCHANGED 2 from SF to -", "LVN_ITEMCHANGED 3 from - to SF"},
         3},
        {"down on the last row stays", VK_DOWN, {}, 3},
        {"up", VK_UP, {"LVN_ITEMCHANGED 3 from SF to -", "LVN_ITEMCHANGED 2 from - to SF"}, 2},
        {"up again",
         VK_UP,
         {"LVN_ITEMCHANGED 2 from SF to -", "LVN_ITEMCHANGED 1 from - to SF"},
         1},
        {"up to the first row",
         VK_UP,
         {"LVN_ITEMCHANGED 1 from SF to -", "LVN_ITEMCHANGED 0 from - to SF"},
         0},
        {"up on the first row stays", VK_UP, {}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Log.clear();
        UserPressKey(list, s.key);
        EXPECT_EQ(Log, s.log);
        EXPECT_EQ(Selected(list), std::vector<int>{s.selected});
    }
}

TEST_F(ListViewTest, ProgramSetStateNotifiesAndKeepsASingleSelection) {
    struct Step {
        int row;
        UINT state;
        UINT mask;
        std::vector<std::string> log;
        std::vector<int> selected;
    };
    struct Case {
        const char* name;
        DWORD style;
        std::vector<Step> steps;
    };
    const DWORD multi = WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED;
    const Case cases[] = {
        {"single selection",
         OwnerDrawnListStyle,
         {
             {0, LVIS_SELECTED, LVIS_SELECTED, {"LVN_ITEMCHANGED 0 from - to S"}, {0}},
             {2,
              LVIS_SELECTED,
              LVIS_SELECTED,
              {"LVN_ITEMCHANGED 0 from S to -", "LVN_ITEMCHANGED 2 from - to S"},
              {2}},
             {2, LVIS_SELECTED, LVIS_SELECTED, {}, {2}},
             {3, LVIS_FOCUSED, LVIS_FOCUSED, {"LVN_ITEMCHANGED 3 from - to F"}, {2}},
             {-1, 0, LVIS_SELECTED, {"LVN_ITEMCHANGED 2 from S to -"}, {}},
         }},
        {"multiple selection",
         multi,
         {
             {0, LVIS_SELECTED, LVIS_SELECTED, {"LVN_ITEMCHANGED 0 from - to S"}, {0}},
             {2, LVIS_SELECTED, LVIS_SELECTED, {"LVN_ITEMCHANGED 2 from - to S"}, {0, 2}},
             {0, 0, LVIS_SELECTED, {"LVN_ITEMCHANGED 0 from S to -"}, {2}},
             {-1,
              LVIS_SELECTED,
              LVIS_SELECTED,
              {"LVN_ITEMCHANGED 0 from - to S", "LVN_ITEMCHANGED 1 from - to S",
               "LVN_ITEMCHANGED 3 from - to S"},
              {0, 1, 2, 3}},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND list = MakeList(4, 200, c.style);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const Step& s = c.steps[i];
            Log.clear();
            SetState(list, s.row, s.state, s.mask);
            EXPECT_EQ(Log, s.log);
            EXPECT_EQ(Selected(list), s.selected);
        }
    }
}

TEST_F(ListViewTest, ParentDrawsTheVisibleRowsWithOnlyTheSelectedOneMarked) {
    HWND list = MakeList(6, 100); // rows 0..2 whole, row 3 in part, rows 4 and 5 out of sight
    SetState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
    struct Case {
        const char* name;
        void (*paint)(HWND list);
    };
    const Case cases[] = {
        {"first paint, pumped", [](HWND) { PumpMessages(); }},
        {"InvalidateRect, then UpdateWindow",
         [](HWND list) {
             InvalidateRect(list, nullptr, TRUE);
             UpdateWindow(list);
         }},
        {"LVM_REDRAWITEMS, then pumped",
         [](HWND list) {
             SendMessageW(list, LVM_REDRAWITEMS, 0, 5);
             PumpMessages();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Draws.clear();
        c.paint(list);
        std::vector<int> rows;
        for (const DRAWITEMSTRUCT& d : Draws) {
            const int row = static_cast<int>(d.itemID);
            SCOPED_TRACE("row " + std::to_string(row));
            rows.push_back(row);
            EXPECT_EQ(d.CtlType, ODT_LISTVIEW);
            EXPECT_EQ(d.CtlID, static_cast<UINT>(ListId));
            EXPECT_EQ(d.hwndItem, list);
            EXPECT_EQ(d.itemState & ODS_SELECTED, row == 2 ? ODS_SELECTED : 0u);
            const RECT rc = RowRect(list, row);
            EXPECT_EQ(d.rcItem.left, rc.left);
            EXPECT_EQ(d.rcItem.top, rc.top);
            EXPECT_EQ(d.rcItem.right, rc.right);
            EXPECT_EQ(d.rcItem.bottom, rc.bottom);
        }
        EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3}));
    }

    // What the parent drew is what shows, and a tap moves the mark.
    struct Probe {
        int y;
        COLORREF before;
        COLORREF after;
    };
    const Probe probes[] = {
        {15, RowColor, SelectedRowColor},
        {45, RowColor, RowColor},
        {75, SelectedRowColor, RowColor},
        {95, RowColor, RowColor},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE("y " + std::to_string(p.y));
        EXPECT_EQ(ScreenPixel(list, 10, p.y), p.before);
    }
    UserTap(list, 10, 15);
    PumpMessages();
    for (const Probe& p : probes) {
        SCOPED_TRACE("after the tap, y " + std::to_string(p.y));
        EXPECT_EQ(ScreenPixel(list, 10, p.y), p.after);
    }
}

TEST_F(ListViewTest, ItemTextIsCutToTheBufferAndTerminated) {
    HWND list = MakeList(0);
    Insert(list, 0, u"Alarm clock");
    struct Case {
        const char* name;
        int row;
        int room;
        std::u16string text;
    };
    const Case cases[] = {
        {"room for the terminator only", 0, 1, u""},   {"cut", 0, 6, u"Alarm"},
        {"one character short", 0, 11, u"Alarm cloc"}, {"exactly enough", 0, 12, u"Alarm clock"},
        {"more than enough", 0, 20, u"Alarm clock"},   {"no such row", 5, 20, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WCHAR buffer[32];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        LVITEMW item{};
        item.pszText = buffer;
        item.cchTextMax = c.room;
        const LRESULT n = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(c.row),
                                       reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(n, static_cast<LRESULT>(c.text.size()));
        EXPECT_EQ(std::u16string(buffer), c.text);
        EXPECT_EQ(buffer[c.room], u'#') << "wrote past the room it was given";
    }
}

TEST_F(ListViewTest, InsertingPastTheEndAppendsAndDeletingAllEmpties) {
    HWND list = MakeList(0);
    struct Case {
        int at;
        LPCWSTR text;
        LRESULT index;
    };
    const Case inserts[] = {
        {0, u"A", 0}, {0, u"B", 0}, {99, u"C", 2}, {1, u"D", 1}, {4, u"E", 4},
    };
    for (const Case& c : inserts) {
        SCOPED_TRACE(std::to_string(c.at));
        EXPECT_EQ(Insert(list, c.at, c.text), c.index);
    }
    const std::u16string order[] = {u"B", u"D", u"A", u"C", u"E"};
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Text(list, i), order[i]) << "row " << i;

    SetState(list, 3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_ALL), -1);
    EXPECT_EQ(Selected(list), std::vector<int>{});
    RECT rc{};
    EXPECT_FALSE(SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rc)));
    EXPECT_EQ(Text(list, 0), u"");

    // Empty again, it takes rows as at the start, with no state left over.
    EXPECT_EQ(Insert(list, 3, u"F"), 0);
    EXPECT_EQ(Text(list, 0), u"F");
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED | LVIS_FOCUSED), 0);
}

// ---- menus ----

TEST(Menu, BuildsByPositionAndFindsItemsByCommandInsidePopups) {
    HMENU popup = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(popup, MF_STRING, 201, u"New task"));
    ASSERT_TRUE(AppendMenuW(popup, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuW(popup, MF_STRING | MF_GRAYED, 202, u"Delete"));
    ASSERT_TRUE(InsertMenuW(popup, 0, MF_BYPOSITION | MF_STRING, 200, u"Edit"));
    HMENU menu = CreateMenu();
    ASSERT_TRUE(
        InsertMenuW(menu, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"Menu"));
    ASSERT_TRUE(InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, 101, u"Done"));
    ASSERT_TRUE(InsertMenuW(menu, 50, MF_BYPOSITION | MF_STRING, 102, u"Last"));
    // menu: Done 101, Menu (popup), Last 102
    // popup: Edit 200, New task 201, separator, Delete 202 (grayed)

    EXPECT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(GetMenuItemCount(popup), 4);
    EXPECT_EQ(GetSubMenu(menu, 1), popup);
    EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
    EXPECT_EQ(GetSubMenu(menu, 3), nullptr);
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
    EXPECT_EQ(EnableMenuItem(popup, 1, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(menu, 201, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, 999, MF_BYCOMMAND | MF_GRAYED), none);

    // Destroying the menu destroys the popup it holds.
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_EQ(GetMenuItemCount(menu), -1);
    EXPECT_EQ(GetMenuItemCount(popup), -1);
}

// ---- the soft-key bar ----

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
        bar_ = MakeBar(screen_, menu_);
        ASSERT_TRUE(bar_);
    }

    static HWND MakeBar(HWND parent, HMENU menu) {
        SHMENUBARINFO mbi{};
        mbi.cbSize = sizeof(mbi);
        mbi.hwndParent = parent;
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
    std::fill(std::begin(text), std::end(text) - 1, u'X');
    EXPECT_EQ(Label(bar_, 0), u"Save");
    EXPECT_EQ(Label(bar_, 1), u"Menu");

    // A short buffer gets the label cut and terminated.
    WCHAR shortBuffer[8];
    std::fill(std::begin(shortBuffer), std::end(shortBuffer), u'#');
    info.dwMask = TBIF_BYINDEX | TBIF_TEXT;
    info.pszText = shortBuffer;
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
    enum Kind { Key, SoftKeyTap, Tap };
    struct Action {
        Kind kind;
        int a; // the key, the soft key's index or the tap's x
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

// ---- the message queue and destroying windows ----

TEST_F(WindowTest, PostedMessagesWaitForThePumpAndComeInOrder) {
    HWND screen = MakeScreen();
    EXPECT_TRUE(PostMessageW(screen, WM_USER + 1, 10, 0));
    EXPECT_TRUE(PostMessageW(screen, WM_USER + 2, 20, 0));
    EXPECT_TRUE(PostMessageW(screen, WM_USER + 3, 30, 0));
    EXPECT_EQ(Log, std::vector<std::string>{});

    // A sent message is handled at once, ahead of what is queued, and its answer comes back.
    EXPECT_EQ(SendMessageW(screen, WM_USER + 4, 21, 0), 42);
    EXPECT_EQ(Log, std::vector<std::string>{"WM_USER+4 21"});

    int code = -1;
    EXPECT_FALSE(PumpMessages(&code));
    EXPECT_EQ(code, -1);
    EXPECT_EQ(Log, (std::vector<std::string>{"WM_USER+4 21", "WM_USER+1 10", "WM_USER+2 20",
                                             "WM_USER+3 30"}));
    Log.clear();
    EXPECT_FALSE(PumpMessages());
    EXPECT_EQ(Log, std::vector<std::string>{}) << "delivered twice";
}

TEST_F(WindowTest, QuitComesOnceTheQueueIsEmpty) {
    HWND screen = MakeScreen();
    PostMessageW(screen, WM_USER + 1, 1, 0);
    PostMessageW(screen, WM_USER + 2, 2, 0);
    PostQuitMessage(3);
    PostMessageW(screen, WM_USER + 3, 3, 0);

    int code = -1;
    EXPECT_TRUE(PumpMessages(&code));
    EXPECT_EQ(code, 3);
    EXPECT_EQ(Log, (std::vector<std::string>{"WM_USER+1 1", "WM_USER+2 2", "WM_USER+3 3"}));

    // The quit is taken once.
    code = -1;
    EXPECT_FALSE(PumpMessages(&code));
    EXPECT_EQ(code, -1);

    // The loop of a program sees the same.
    PostMessageW(screen, WM_USER + 5, 5, 0);
    PostQuitMessage(9);
    MSG msg{};
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 5);
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 9u);
}

TEST_F(WindowTest, DiscardMessagesForgetsTheQueueAndTheQuit) {
    HWND screen = MakeScreen();
    PostMessageW(screen, WM_USER + 1, 1, 0);
    PostQuitMessage(4);
    DiscardMessages();
    EXPECT_FALSE(PumpMessages());
    EXPECT_EQ(Log, std::vector<std::string>{});
}

TEST_F(WindowTest, CloseThroughDefWindowProcDestroysTheWindow) {
    struct Case {
        const char* name;
        bool post;
    };
    const Case cases[] = {{"sent", false}, {"posted", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log.clear();
        HWND screen = MakeScreen(u"closing");
        if (c.post) {
            PostMessageW(screen, WM_CLOSE, 0, 0);
            EXPECT_TRUE(IsWindow(screen));
            PumpMessages();
        } else {
            SendMessageW(screen, WM_CLOSE, 0, 0);
        }
        EXPECT_FALSE(IsWindow(screen));
        EXPECT_EQ(Log, std::vector<std::string>{"WM_DESTROY closing"});
    }
}

TEST_F(WindowTest, DestroyingAWindowDestroysItsChildrenAfterIt) {
    HWND parent = MakeScreen(u"parent");
    HWND a = MakeChild(parent, u"child A", 1);
    HWND b = MakeChild(parent, u"child B", 2);
    HWND grandchild = MakeChild(b, u"grandchild", 3);
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, nullptr, OwnerDrawnListStyle, 0, 0, 100, 100,
                                parent, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(4)),
                                GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(a && b && grandchild && list);
    EXPECT_EQ(GetParent(grandchild), b);
    EXPECT_EQ(GetDlgCtrlID(grandchild), 3);
    PostMessageW(grandchild, WM_USER + 1, 1, 0);
    Log.clear();

    EXPECT_TRUE(DestroyWindow(parent));
    ASSERT_EQ(Log.size(), 4u);
    EXPECT_EQ(Log[0], "WM_DESTROY parent");
    auto at = [](const std::string& line) {
        return std::find(Log.begin(), Log.end(), line) - Log.begin();
    };
    EXPECT_LT(at("WM_DESTROY child A"), 4);
    EXPECT_LT(at("WM_DESTROY child B"), at("WM_DESTROY grandchild"));
    EXPECT_LT(at("WM_DESTROY grandchild"), 4);
    for (HWND hwnd : {parent, a, b, grandchild, list})
        EXPECT_FALSE(IsWindow(hwnd));

    // Gone windows answer nothing and get nothing, posted before or after.
    Log.clear();
    EXPECT_EQ(SendMessageW(b, WM_USER + 2, 2, 0), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(a, WM_USER + 3, 3, 0));
    EXPECT_FALSE(DestroyWindow(parent));
    PumpMessages();
    EXPECT_EQ(Log, std::vector<std::string>{});
}

TEST_F(WindowTest, CreationFailsWhenTheProcedureRefusesTheWindow) {
    EXPECT_EQ(MakeScreen(u"refused", &RefuseCreation), nullptr);
    HWND screen = MakeScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(CreateWindowExW(0, ParentClass, u"refused child", WS_CHILD, 0, 0, 10, 10, screen,
                              nullptr, GetModuleHandleW(nullptr), &RefuseCreation),
              nullptr);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", nullptr, WS_VISIBLE, 0, 0, 10, 10, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr),
              nullptr);
    // Destroying the screen finds no trace of the refused child.
    Log.clear();
    DestroyWindow(screen);
    EXPECT_EQ(Log, std::vector<std::string>{"WM_DESTROY screen"});
}

// ---- drawing ----

// A white picture of 20 x 20 pixels to draw into.
class PictureTest : public ::testing::Test {
  protected:
    void SetUp() override { dc_ = CreatePictureDC(20, 20); }
    void TearDown() override { DeletePictureDC(dc_); }

    HDC dc_ = nullptr;
};

constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Green = RGB(0, 255, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);

TEST_F(PictureTest, FillRectStopsBeforeTheRightAndBottomEdges) {
    HBRUSH red = CreateSolidBrush(Red);
    const RECT rc{2, 3, 6, 8};
    EXPECT_TRUE(FillRect(dc_, &rc, red));
    DeleteObject(red);
    struct Probe {
        const char* name;
        int x, y;
        COLORREF color;
    };
    const Probe probes[] = {
        {"top left corner", 2, 3, Red},         {"bottom right corner", 5, 7, Red},
        {"right edge column", 6, 5, White},     {"bottom edge row", 4, 8, White},
        {"left of the rectangle", 1, 5, White}, {"above the rectangle", 4, 2, White},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(GetPixel(dc_, p.x, p.y), p.color);
    }
}

TEST_F(PictureTest, RectangleFramesInTheBlackPenAndFillsWithTheBrush) {
    enum Brush { Default, Solid, Hollow };
    struct Case {
        const char* name;
        Brush brush;
        COLORREF inside;
    };
    const Case cases[] = {
        {"the stock white brush by default", Default, White},
        {"a selected solid brush", Solid, Blue},
        {"the null brush leaves the inside alone", Hollow, Green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Green everywhere first, so that white shows.
        HBRUSH green = CreateSolidBrush(Green);
        const RECT all{0, 0, 20, 20};
        FillRect(dc_, &all, green);
        DeleteObject(green);

        HBRUSH brush = c.brush == Solid    ? CreateSolidBrush(Blue)
                       : c.brush == Hollow ? GetStockObject(NULL_BRUSH)
                                           : nullptr;
        HGDIOBJ old = brush ? SelectObject(dc_, brush) : nullptr;
        if (brush) {
            EXPECT_EQ(old, GetStockObject(WHITE_BRUSH));
        }
        EXPECT_TRUE(Rectangle(dc_, 2, 3, 10, 9));
        if (brush) {
            EXPECT_EQ(SelectObject(dc_, old), brush);
            DeleteObject(brush);
        }

        struct Probe {
            const char* name;
            int x, y;
            COLORREF color;
        };
        const Probe probes[] = {
            {"top left corner", 2, 3, Black},
            {"top right corner", 9, 3, Black},
            {"bottom left corner", 2, 8, Black},
            {"bottom right corner", 9, 8, Black},
            {"top edge", 5, 3, Black},
            {"left edge", 2, 5, Black},
            {"right edge", 9, 5, Black},
            {"bottom edge", 5, 8, Black},
            {"inside by the top left", 3, 4, c.inside},
            {"inside by the bottom right", 8, 7, c.inside},
            {"right of the frame", 10, 5, Green},
            {"below the frame", 5, 9, Green},
            {"left of the frame", 1, 5, Green},
            {"above the frame", 5, 2, Green},
        };
        for (const Probe& p : probes) {
            SCOPED_TRACE(p.name);
            EXPECT_EQ(GetPixel(dc_, p.x, p.y), p.color);
        }
    }
}

TEST_F(PictureTest, ColourSettersAnswerTheOldColour) {
    EXPECT_EQ(GetTextColor(dc_), Black);
    EXPECT_EQ(SetTextColor(dc_, Red), Black);
    EXPECT_EQ(GetTextColor(dc_), Red);
    EXPECT_EQ(SetTextColor(dc_, Blue), Red);
    EXPECT_EQ(GetTextColor(dc_), Blue);

    EXPECT_EQ(GetBkColor(dc_), White);
    EXPECT_EQ(SetBkColor(dc_, Green), White);
    EXPECT_EQ(GetBkColor(dc_), Green);
    EXPECT_EQ(SetBkColor(dc_, Black), Green);
    EXPECT_EQ(GetBkColor(dc_), Black);
}

// A white picture of 120 x 120 pixels, room for text to run past its rectangle.
class TextPictureTest : public ::testing::Test {
  protected:
    static constexpr int Size = 120;
    void SetUp() override { dc_ = CreatePictureDC(Size, Size); }
    void TearDown() override { DeletePictureDC(dc_); }

    HDC dc_ = nullptr;
};

TEST_F(TextPictureTest, DrawTextDrawsInTheTextColourOnlyInsideItsRectangle) {
    struct Case {
        const char* name;
        std::u16string text;
        int count;
        UINT format;
        bool ink;
    };
    const Case cases[] = {
        {"one line running past the right edge", u"WWWWWWWWWWWWWWWWWWWW", -1, DT_SINGLELINE, true},
        {"centred line wider than the rectangle on both sides", u"MMMMMMMMMMMMMMMMMMMM", -1,
         DT_SINGLELINE | DT_CENTER | DT_VCENTER, true},
        {"lines running past the bottom", u"H\nH\nH\nH\nH\nH\nH\nH", -1, DT_LEFT, true},
        {"words wrapping past the bottom", u"Wake up Wake up Wake up Wake up Wake up", -1,
         DT_WORDBREAK, true},
        {"a count of nothing draws nothing", u"WWWW", 0, DT_SINGLELINE, false},
    };
    const RECT box{30, 40, 70, 70};
    for (const Case& c : cases) {
        // An opaque background is yellow, so that it shows where it goes too.
        for (const int mode : {TRANSPARENT, OPAQUE}) {
            SCOPED_TRACE(std::string(c.name) + (mode == OPAQUE ? ", opaque" : ", transparent"));
            HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            const RECT all{0, 0, Size, Size};
            FillRect(dc_, &all, white);
            SetTextColor(dc_, Red);
            SetBkColor(dc_, RGB(255, 255, 0));
            SetBkMode(dc_, mode);
            RECT rc = box;
            DrawTextW(dc_, c.text.c_str(), c.count, &rc, c.format);

            int inkInside = 0;
            int touchedOutside = 0;
            for (int y = 0; y < Size; ++y) {
                for (int x = 0; x < Size; ++x) {
                    const COLORREF p = GetPixel(dc_, x, y);
                    const bool inside =
                        x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                    if (inside && p == Red) ++inkInside;
                    if (!inside && p != White) ++touchedOutside;
                }
            }
            EXPECT_EQ(inkInside > 0, c.ink) << inkInside << " pixels in the text colour";
            EXPECT_EQ(touchedOutside, 0);
        }
    }
}

} // namespace
