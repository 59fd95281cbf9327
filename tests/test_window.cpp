// The windowing layer as a program meets it: what the list view, the soft-key bar and the dialog
// controls send to their parents and in which order, menus, modal dialogs, the message queue,
// destroying windows, and drawing. Everything runs on Qt's offscreen platform; the user is played
// through drive.h.

#include "window/aygshell.h"
#include "window/dialog.h"
#include "testing/drive.h"
#include "window/resources.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QImage>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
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
// Copies of what WM_DRAWITEM delivered. Tests may read the ids, states and rectangles later, but
// not draw through hDC, which belongs to a paint that is over by then.
std::vector<DRAWITEMSTRUCT> Draws;

// Painted by the parent into the rows it draws, so pictures of the list show where rows went.
constexpr COLORREF SelectedRowColor = RGB(200, 0, 0);
constexpr COLORREF RowColor = RGB(0, 160, 0);

// A WM_CREATE parameter that makes the procedure refuse the window.
int RefuseCreation;

// Turns item state bits into the short form used in the log: "SF" for selected and focused, "S" or
// "F" for one of them, "-" for neither. Other bits are dropped, so a notification carrying them
// reads the same.
std::string States(UINT state) {
    std::string s;
    if (state & LVIS_SELECTED) s += 'S';
    if (state & LVIS_FOCUSED) s += 'F';
    return s.empty() ? "-" : s;
}

// Narrows each UTF-16 unit to one char, which is right only for ASCII titles, and reads at most 63
// characters because of the buffer. Window titles in these tests have to stay within both limits.
std::string TitleOf(HWND hwnd) {
    WCHAR title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    std::string s;
    for (const WCHAR* c = title; *c; ++c)
        s += static_cast<char>(*c);
    return s;
}

// Builds the log line for one WM_NOTIFY. The expected lines in the tests name no control, so a
// sender whose id or handle does not fit wParam adds "from the wrong control", which makes the
// comparison fail.
std::string Notification(WPARAM id, const NMHDR* hdr) {
    std::string line;
    if (hdr->code == LVN_ITEMCHANGED) {
        // The cast holds because LVN_ITEMCHANGED comes with an NMLISTVIEW, whose first member is
        // the NMHDR that was passed in.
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

// Window procedure of the recording screens and children. It writes what tests compare into Log or
// Draws, gives the answers the controls wait for, and leaves the rest to DefWindowProcW, which is
// how WM_CLOSE gets to destroy a window.
LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The variable's address is the signal, not its value. Answering -1 to WM_CREATE makes
        // CreateWindowExW fail and return null.
        return cs->lpCreateParams == &RefuseCreation ? -1 : 0;
    }
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        Log.push_back("WM_MEASUREITEM type " + std::to_string(mis->CtlType) + " id " +
                      std::to_string(mis->CtlID));
        // The answer travels back in the structure: the list reads itemHeight after the message
        // returns.
        mis->itemHeight = RowHeightAnswer;
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Recorded before painting. The fill below uses the row rectangle the list supplied, so a
        // pixel read from the list later shows whether that rectangle and the selected state were
        // right.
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
        // A command from a menu has zero in both the high word and lParam. Anything else there
        // means it came from a control or accelerator, and the suffix makes the expected line fail
        // to match.
        Log.push_back("WM_COMMAND " + std::to_string(LOWORD(wParam)) +
                      (HIWORD(wParam) || lParam ? " with extra bits" : ""));
        return 0;
    // The title can still be read while WM_DESTROY is handled, and it is what tells windows apart
    // in the log.
    case WM_DESTROY: Log.push_back("WM_DESTROY " + TitleOf(hwnd)); return 0;
    }
    if (msg >= WM_USER && msg < WM_USER + 100) {
        Log.push_back("WM_USER+" + std::to_string(msg - WM_USER) + " " + std::to_string(wParam));
        // The answer depends on the argument so that a test can see it come back: sending 21 must
        // return 42, which DefWindowProcW would not give.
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
        // Messages from an earlier test go before the log is cleared, so nothing queued for an old
        // window can be logged in this one.
        DiscardMessages();
        Log.clear();
        Draws.clear();
    }
    void TearDown() override {
        // Destroys in reverse order of creation. Windows the test already destroyed are still
        // listed; DestroyWindow answers FALSE for them and does nothing, so tests need not take
        // them off the list.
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
        // A refused window gives null and is not listed, so TearDown meets no null handle.
        if (hwnd) made_.push_back(hwnd);
        return hwnd;
    }
    // Children are not added to made_: destroying the parent destroys them too.
    HWND MakeChild(HWND parent, LPCWSTR title, int id) {
        return CreateWindowExW(0, ParentClass, title, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent,
                               reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)),
                               GetModuleHandleW(nullptr), nullptr);
    }

  private:
    // Top-level windows made by MakeScreen, in order of creation, for TearDown to destroy.
    std::vector<HWND> made_;
};

// ---- list view ----

constexpr DWORD OwnerDrawnListStyle =
    WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED;

// Helpers that talk to a list view only through messages, as a program would. Its parent is a
// recording screen, so notifications end up in Log and owner drawing in Draws.
class ListViewTest : public WindowTest {
  protected:
    // A list of 200 x height pixels at the screen's top left, with the rows given.
    HWND MakeList(int rows, int height = 200, DWORD style = OwnerDrawnListStyle) {
        // Every call makes a new screen, and screen_ points at the latest. Earlier screens stay
        // until TearDown, so a test can make several lists in a loop.
        screen_ = MakeScreen();
        HWND list = CreateWindowExW(0, WC_LISTVIEWW, nullptr, style, 0, 0, 200, height, screen_,
                                    reinterpret_cast<HMENU>(static_cast<std::intptr_t>(ListId)),
                                    GetModuleHandleW(nullptr), nullptr);
        for (int i = 0; i < rows; ++i)
            Insert(list, i, u"Row " + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        return list;
    }
    // Takes the text by value because pszText is not const. The string is gone when Insert
    // returns, so the list must have copied it while handling the message; Text() reads it back
    // later.
    static LRESULT Insert(HWND list, int at, std::u16string text) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = at;
        item.pszText = text.data();
        return SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    static std::u16string Text(HWND list, int row) {
        // Not initialised: the list has to write a terminator even when the row does not exist, or
        // the string built from the buffer would be garbage.
        WCHAR buffer[64];
        LVITEMW item{};
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    // Only the bits in mask change, to their values in state. For example state 0 with mask
    // LVIS_SELECTED deselects. A row of -1 addresses every row.
    static void SetState(HWND list, int row, UINT state, UINT mask) {
        LVITEMW item{};
        item.state = state;
        item.stateMask = mask;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
    }
    // The selected rows as LVM_GETNEXTITEM walks them; LVM_GETITEMSTATE must say the same.
    static std::vector<int> Selected(HWND list) {
        // The walk starts before the first row with -1 and feeds each row found back in as the
        // next starting point, until the list answers -1. The two message paths are compared on
        // every call, so each test that asks for the selection also checks that they agree.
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
        // LVM_GETITEMRECT reads which rectangle is wanted from the left member and then overwrites
        // the structure, so LVIR_BOUNDS has to be put there before each call.
        RECT rc{LVIR_BOUNDS, 0, 0, 0};
        EXPECT_TRUE(SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                                 reinterpret_cast<LPARAM>(&rc)));
        return rc;
    }

    HWND screen_ = nullptr;
};

// A program may compute its layout from the row height right after creating the list, so the
// question must come during CreateWindowExW, exactly once, and not at all for a list that draws
// itself.
TEST_F(ListViewTest, OwnerDrawnListAsksItsParentForTheRowHeightOnceWhileBeingCreated) {
    struct Case {
        const char* name;
        // Without LVS_OWNERDRAWFIXED the expected log is empty.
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
        // MakeList builds a new screen and list per case, so the log has to start empty here for
        // its one measuring line to stand alone.
        Log.clear();
        RowHeightAnswer = c.answer;
        HWND list = MakeList(0, 200, c.style);
        ASSERT_TRUE(list);
        // Already asked before CreateWindowExW returned: nothing has been pumped yet.
        EXPECT_EQ(Log, c.log);

        for (int i = 0; i < 4; ++i)
            Insert(list, i, u"row");
        // Inserting, pumping and painting are the moments at which a list that measures late would
        // ask, so the log is compared again after them.
        PumpMessages();
        UpdateWindow(list);
        EXPECT_EQ(Log, c.log) << "asked again later";

        // Rows lie edge to edge from 0. With the answer 11, row 3 must span 33 to 44; a list that
        // enforced a height of its own would show it here.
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
    // The steps run on one list without a reset, so the "from" state in each log is what the step
    // before left behind.
    struct Step {
        const char* name;
        int y;
        std::vector<std::string> log;
        std::vector<int> selected;
    };
    // With rows of 30 pixels, y 45 is row 1, 100 is row 3, 5 and 29 are row 0, 75 is row 2, and
    // 170 is past the last row's end at 120. The row that loses its state is reported before the
    // one that gains it, and NM_CLICK comes last, so a program handling the click already sees the
    // new selection.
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
    // The taps alone gave the list the focus; no call to SetFocus was made.
    EXPECT_EQ(GetFocus(), list);
}

TEST_F(ListViewTest, ArrowKeysMoveTheSelection) {
    HWND list = MakeList(4);
    // Arrow keys start from the focused row, so a row must be chosen first. The lines this tap
    // logs are dropped by the clear in the loop.
    UserTap(list, 50, 45); // row 1, and the list gets the focus
    struct Step {
        const char* name;
        int key;
        std::vector<std::string> log;
        int selected;
    };
    // Follows rows 1, 2, 3, 3, 2, 1, 0, 0. At either end the key must not wrap round, and since no
    // state changes no notification may be sent.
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

// Setting a state by message notifies the parent just as a tap does, but only for rows whose state
// really changes, and no NM_CLICK follows.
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
    // Same list without LVS_SINGLESEL, so selecting a row must leave the others selected.
    const DWORD multi = WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED;
    // Selection and focus move apart here: after row 3 gets LVIS_FOCUSED, row 2 is still the
    // selected one. With row -1 in the multiple list, rows 0, 1 and 3 are reported and row 2 is
    // not, because it was selected already.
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
        // The steps of a case build on each other, so a failure in one can make the later ones
        // fail as well; the step number in the trace shows the first.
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
    // Selected before anything is pumped, so the very first paint must already mark row 2.
    SetState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
    struct Case {
        // Different ways to cause a painting; each must end with the same four rows drawn.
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
        // Draws is emptied first, so that what is compared comes from this way of painting only.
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
            // Both sides are masked or plain flag values, so other state bits, such as focus, may
            // be set without failing the test.
            EXPECT_EQ(d.itemState & ODS_SELECTED, row == 2 ? ODS_SELECTED : 0u);
            // The rectangle given for drawing must equal the one LVM_GETITEMRECT reports, or a
            // program would draw beside the place where taps are taken.
            const RECT rc = RowRect(list, row);
            EXPECT_EQ(d.rcItem.left, rc.left);
            EXPECT_EQ(d.rcItem.top, rc.top);
            EXPECT_EQ(d.rcItem.right, rc.right);
            EXPECT_EQ(d.rcItem.bottom, rc.bottom);
        }
        // Requires each row in sight once and in order: row 3 is drawn although only 10 of its 30
        // pixels show, and rows 4 and 5, below the 100 pixels, are not drawn at all.
        EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3}));
    }

    // What the parent drew is what shows, and a tap moves the mark.
    struct Probe {
        int y;
        COLORREF before;
        COLORREF after;
    };
    // One point per visible row: y 15 is row 0, 45 row 1, 75 row 2 and 95 row 3. The tap on row 0
    // swaps the colours of rows 0 and 2 and must leave the other two.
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
    // The tap changes the selection at once, but the repainting waits for the pump, so the pixels
    // are read after it.
    UserTap(list, 10, 15);
    PumpMessages();
    for (const Probe& p : probes) {
        SCOPED_TRACE("after the tap, y " + std::to_string(p.y));
        EXPECT_EQ(ScreenPixel(list, 10, p.y), p.after);
    }
}

TEST_F(ListViewTest, ItemTextIsCutToTheBufferAndTerminated) {
    // The list starts empty so that the one row inserted next has a known text of 11 characters.
    HWND list = MakeList(0);
    Insert(list, 0, u"Alarm clock");
    struct Case {
        const char* name;
        int row;
        int room;
        std::u16string text;
    };
    // The room counts the terminator: 12 takes all of "Alarm clock", 11 leaves ten characters, and
    // 1 leaves only the terminator. The answer is the number of characters copied, not the length
    // of the full text.
    const Case cases[] = {
        {"room for the terminator only", 0, 1, u""},   {"cut", 0, 6, u"Alarm"},
        {"one character short", 0, 11, u"Alarm cloc"}, {"exactly enough", 0, 12, u"Alarm clock"},
        {"more than enough", 0, 20, u"Alarm clock"},   {"no such row", 5, 20, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WCHAR buffer[32];
        // A filler that the text does not contain, so an untouched place can be told from a
        // written one.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        LVITEMW item{};
        item.pszText = buffer;
        item.cchTextMax = c.room;
        const LRESULT n = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(c.row),
                                       reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(n, static_cast<LRESULT>(c.text.size()));
        EXPECT_EQ(std::u16string(buffer), c.text);
        // The first place past the room must still hold the filler. The largest room is 20, so the
        // index stays inside the 32 characters.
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
    // Traced: A; then B A; 99 is past the end, so C is appended as row 2, giving B A C; D at 1
    // gives B D A C; E at 4 equals the count and goes last. The answer is the row really used, not
    // the one asked for.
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

    // Row 3 gets both states before the list is emptied, so a selection or focus kept by row
    // number would be found by the checks that follow.
    SetState(list, 3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
    // A search with no condition from before the first row answers -1 only if there is no row at
    // all.
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_ALL), -1);
    EXPECT_EQ(Selected(list), std::vector<int>{});
    // Filled with zeros, which is LVIR_BOUNDS in the left member; with no row 0 the message must
    // answer FALSE.
    RECT rc{};
    EXPECT_FALSE(SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rc)));
    EXPECT_EQ(Text(list, 0), u"");

    // Empty again, it takes rows as at the start, with no state left over.
    EXPECT_EQ(Insert(list, 3, u"F"), 0);
    EXPECT_EQ(Text(list, 0), u"F");
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED | LVIS_FOCUSED), 0);
}

// A program inserts many rows and scrolls at once, without returning to its message loop. The list
// must therefore know its full scroll range at the moment it is asked, not after a later layout.
TEST_F(ListViewTest, TheScrollRangeFollowsRowsChangedWithoutAPause) {
    HWND list = MakeList(0);
    // The index of the first row in view; 0 means the list is not scrolled.
    const auto top = [list] { return SendMessageW(list, LVM_GETTOPINDEX, 0, 0); };
    const auto ensureVisible = [list](int row) {
        SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    };
    for (int i = 0; i < 40; ++i)
        Insert(list, i, u"Row");
    // No message has been handled since the rows came: the last one is still reached.
    ensureVisible(39);
    // Forty rows of 30 pixels make 1200 pixels in a list 200 high, so the last row can lie inside
    // the client area only if the view really moved.
    const RECT last = RowRect(list, 39);
    RECT client{};
    GetClientRect(list, &client);
    EXPECT_GT(top(), 0);
    EXPECT_LE(last.bottom, client.bottom);
    EXPECT_GE(last.top, 0);

    // Rows taken away pull the view back within what is left.
    for (int i = 39; i >= 5; --i)
        SendMessageW(list, LVM_DELETEITEM, static_cast<WPARAM>(i), 0);
    // Rows went from the last to row 5, so that the indices still to be deleted stayed valid. The
    // five left need 150 of the 200 pixels, so the old scroll position far below must not survive.
    const RECT firstLeft = RowRect(list, 0);
    EXPECT_GE(firstLeft.bottom, 0) << "the view stays below the rows that are left";
    ensureVisible(0);
    EXPECT_EQ(top(), 0);

    for (int i = 5; i < 40; ++i)
        Insert(list, i, u"Row");
    // Growing again after shrinking must extend the range as well, not only the first filling.
    ensureVisible(39);
    // Remembered to show that pumping the waiting messages does not move the view a second time.
    const LRESULT scrolled = top();
    EXPECT_GT(scrolled, 0);
    // Handling the messages that wait changes nothing the program has seen.
    PumpMessages();
    EXPECT_EQ(top(), scrolled);
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(top(), 0);
}

// ---- menus ----

TEST(Menu, BuildsByPositionAndFindsItemsByCommandInsidePopups) {
    // The popup is built before the bar menu that will hold it. Its appended items are New task,
    // separator and Delete, and the insert at position 0 then puts Edit in front of them.
    HMENU popup = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(popup, MF_STRING, 201, u"New task"));
    ASSERT_TRUE(AppendMenuW(popup, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuW(popup, MF_STRING | MF_GRAYED, 202, u"Delete"));
    ASSERT_TRUE(InsertMenuW(popup, 0, MF_BYPOSITION | MF_STRING, 200, u"Edit"));
    HMENU menu = CreateMenu();
    // For MF_POPUP the id argument carries the popup's handle instead of a command. From here on
    // the outer menu owns the popup.
    ASSERT_TRUE(
        InsertMenuW(menu, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"Menu"));
    // Inserted at 0, so the popup added just before moves to position 1.
    ASSERT_TRUE(InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, 101, u"Done"));
    // A position past the end is no error: the item is appended.
    ASSERT_TRUE(InsertMenuW(menu, 50, MF_BYPOSITION | MF_STRING, 102, u"Last"));
    // menu: Done 101, Menu (popup), Last 102
    // popup: Edit 200, New task 201, separator, Delete 202 (grayed)

    EXPECT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(GetMenuItemCount(popup), 4);
    // The same handle must come back, since programs use it to change the popup later. Position 0
    // is a plain item and 3 is past the end; both give null.
    EXPECT_EQ(GetSubMenu(menu, 1), popup);
    EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
    EXPECT_EQ(GetSubMenu(menu, 3), nullptr);
    // A popup has no command id, which GetMenuItemID reports as -1; a separator, as in the next
    // table, reports the id 0 it was made with.
    const UINT ids[] = {101, static_cast<UINT>(-1), 102};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetMenuItemID(menu, i), ids[i]) << "position " << i;
    const UINT popupIds[] = {200, 201, 0, 202};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetMenuItemID(popup, i), popupIds[i]) << "popup position " << i;

    // The answer of GetMenuState and EnableMenuItem when the item does not exist.
    const UINT none = static_cast<UINT>(-1);
    struct StateCase {
        const char* name;
        HMENU menu;
        UINT item;
        UINT flags;
        UINT state;
    };
    // MF_STRING and MF_ENABLED are both 0, so a plain enabled item is expected to have no bit set.
    // The comparison is exact. By command the search goes down into popups; by position it stays
    // in the menu given, so the same number means another item there.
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
    // "New task" has 8 characters and needs a room of 9. The room of 4 leaves "New", and the
    // answer counts copied characters without the terminator.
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
    // Position 1 of the popup is New task, 201. It is grayed through the popup and read back by
    // command through the outer menu, so both ways must reach the same item.
    EXPECT_EQ(EnableMenuItem(popup, 1, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(menu, 201, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, 999, MF_BYCOMMAND | MF_GRAYED), none);

    // Destroying the menu destroys the popup it holds.
    EXPECT_TRUE(DestroyMenu(menu));
    // -1 is the answer for a handle that is no menu any more, where an empty menu would answer 0.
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
    // Builds the menu completely before the bar is made from it. The base class has to be set up
    // first because MakeScreen needs its window class and puts the screen on the list for
    // TearDown.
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
        // The bar takes the menu over: the test that replaces the bar shows menu_ destroyed with
        // it. For that reason no test destroys menu_ itself.
        bar_ = MakeBar(screen_, menu_);
        ASSERT_TRUE(bar_);
    }

    // With SHCMBF_HMENU, nToolBarId holds a menu handle rather than a resource id. The new bar
    // comes back in hwndMB; null stands for failure.
    static HWND MakeBar(HWND parent, HMENU menu) {
        SHMENUBARINFO mbi{};
        mbi.cbSize = sizeof(mbi);
        mbi.hwndParent = parent;
        mbi.dwFlags = SHCMBF_HMENU;
        mbi.nToolBarId = reinterpret_cast<UINT_PTR>(menu);
        mbi.hInstRes = GetModuleHandleW(nullptr);
        return SHCreateMenuBar(&mbi) ? mbi.hwndMB : nullptr;
    }
    // Reads a soft key's label through TB_GETBUTTONINFOW, which answers the button's index on
    // success. The marker text returned otherwise equals no label in these tests, so a failed read
    // cannot pass unnoticed.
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
    // A window without a bar of its own must find the one of the screen it lies on, as a control
    // does when asking for its menu.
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
    // Overwrites the caller's buffer but spares the terminator. If the bar had kept the pointer,
    // the label would now read "XXXX".
    std::fill(std::begin(text), std::end(text) - 1, u'X');
    EXPECT_EQ(Label(bar_, 0), u"Save");
    EXPECT_EQ(Label(bar_, 1), u"Menu");

    // A short buffer gets the label cut and terminated.
    WCHAR shortBuffer[8];
    std::fill(std::begin(shortBuffer), std::end(shortBuffer), u'#');
    // The structure is used again for reading, now with a buffer and its size instead of a text to
    // set.
    info.dwMask = TBIF_BYINDEX | TBIF_TEXT;
    info.pszText = shortBuffer;
    // Room for two characters and the terminator: "Menu" becomes "Me", and the fourth place keeps
    // its filler.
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
    // Key presses a key on the screen, SoftKeyTap taps a soft key by its index, and Tap taps a
    // point of the client area.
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
    // Close above the bar, where the last item, Delete, lies. The point is taken from the client
    // rectangle instead of fixed numbers, because the popup is placed from the bottom right.
    const Action tapLastItem{Tap, client.right - 10, client.bottom - 8};
    // The top left corner of the screen, far from a popup that opens at the bottom right.
    const Action tapBeside{Tap, 10, 10};

    struct Case {
        const char* name;
        std::vector<Action> actions;
        std::vector<std::string> log;
        // Whether the popup is still open once the actions are done. Tapping a grayed item leaves
        // it open, while choosing an item or tapping elsewhere closes it.
        bool open;
        UINT enable = 0; // a command enabled before the actions
        UINT gray = 0;   // a command grayed before the actions
    };
    const std::string done = "WM_COMMAND " + std::to_string(CmdDone);
    const std::string created = "WM_COMMAND " + std::to_string(CmdNew);
    const std::string exited = "WM_COMMAND " + std::to_string(CmdExit);
    const std::string deleted = "WM_COMMAND " + std::to_string(CmdDelete);
    // The popup opens with New marked. Down skips the separator to Exit; down again passes grayed
    // Delete and wraps to New. Up from New wraps to the end and passes Delete to Exit, unless
    // Delete was enabled beforehand, when it stops there.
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
        // The state is changed in the menu before the popup opens, and must be picked up without
        // telling the bar.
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
        // Nothing may arrive while the user acts. A program would otherwise be called from inside
        // the handling of a key, perhaps to destroy the very bar that is calling.
        EXPECT_EQ(Log, std::vector<std::string>{}) << "commands are posted, not sent";
        EXPECT_EQ(IsPopupMenuOpen(screen_), c.open);
        PumpMessages();
        EXPECT_EQ(Log, c.log);
        // Asked a second time, since handling the messages must neither open nor close the popup.
        EXPECT_EQ(IsPopupMenuOpen(screen_), c.open);

        // All cases share one screen. A popup left open would take the next case's keys, and a
        // state left changed would alter which items it can reach, so both are put back.
        if (IsPopupMenuOpen(screen_)) UserPressKey(screen_, VK_ESCAPE);
        if (c.enable) EnableMenuItem(menu_, c.enable, MF_BYCOMMAND | MF_GRAYED);
        if (c.gray) EnableMenuItem(menu_, c.gray, MF_BYCOMMAND | MF_ENABLED);
    }
}

TEST_F(SoftKeyTest, ASecondBarReplacesTheFirst) {
    // A second menu with other commands and labels, so that a leftover of the first bar would show
    // as a wrong label or a wrong id.
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, 302, u"Help");
    HMENU menu = CreateMenu();
    AppendMenuW(menu, MF_STRING, 301, u"Back");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"Options");

    UserPressKey(screen_, VK_F2); // the old bar's popup is open when the new bar comes
    HWND bar = MakeBar(screen_, menu);
    ASSERT_TRUE(bar);
    EXPECT_NE(bar, bar_);
    // Replacing the bar destroys the old window and, with it, its menu and the open popup.
    // Programs may therefore not go on using the old handles.
    EXPECT_FALSE(IsWindow(bar_));
    EXPECT_EQ(GetMenuItemCount(menu_), -1) << "the old bar's menu lives on";
    EXPECT_FALSE(IsPopupMenuOpen(screen_));
    EXPECT_EQ(SHFindMenuBar(screen_), bar);
    EXPECT_EQ(Label(bar, 0), u"Back");
    EXPECT_EQ(Label(bar, 1), u"Options");

    // F1 sends 301 directly. F2 and return open the new popup and choose its first item, 302,
    // which also shows that the popup opened before the change no longer takes keys.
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
    // The three posted messages are still waiting at this point although they came first.
    EXPECT_EQ(Log, std::vector<std::string>{"WM_USER+4 21"});

    // A value no quit code here uses. PumpMessages answers FALSE without a quit and must then
    // leave the variable alone.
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
    // Posted before the third message but delivered after it: a quit is a mark on the queue that
    // is taken only when no other message is left.
    PostQuitMessage(3);
    PostMessageW(screen, WM_USER + 3, 3, 0);

    int code = -1;
    // TRUE says that a quit was taken, and its code comes back through the pointer.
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
    // GetMessageW answers FALSE for WM_QUIT, which is what ends a program's loop; the exit code is
    // in wParam. The message posted before is still handed out first.
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 5);
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 9u);
}

// Fixtures rely on this between tests: neither a waiting message nor a quit may reach the next
// one.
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
            // A posted close waits like other posted messages, so the window must live until the
            // pump runs. Sent, it takes effect before SendMessageW returns.
            EXPECT_TRUE(IsWindow(screen));
            PumpMessages();
        } else {
            SendMessageW(screen, WM_CLOSE, 0, 0);
        }
        EXPECT_FALSE(IsWindow(screen));
        // Each case makes a new window and expects a single WM_DESTROY. The handle stays on the
        // fixture's list, where destroying it again does nothing.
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
    // Still queued when its window goes. It must be dropped and not delivered, which the empty log
    // at the end confirms.
    PostMessageW(grandchild, WM_USER + 1, 1, 0);
    Log.clear();

    EXPECT_TRUE(DestroyWindow(parent));
    // Four lines for five windows: the list has its own window procedure, so its end is not
    // recorded here.
    ASSERT_EQ(Log.size(), 4u);
    EXPECT_EQ(Log[0], "WM_DESTROY parent");
    // The position of a line in the log, or 4, the size of the log, if it is missing. A result
    // below 4 thus means the line was found.
    auto at = [](const std::string& line) {
        return std::find(Log.begin(), Log.end(), line) - Log.begin();
    };
    // The parent is told first, then its children, and each child before its own children. Which
    // of A and B goes first is left open, so the checks don't depend on it.
    EXPECT_LT(at("WM_DESTROY child A"), 4);
    EXPECT_LT(at("WM_DESTROY child B"), at("WM_DESTROY grandchild"));
    EXPECT_LT(at("WM_DESTROY grandchild"), 4);
    for (HWND hwnd : {parent, a, b, grandchild, list})
        EXPECT_FALSE(IsWindow(hwnd));

    // Gone windows answer nothing and get nothing, posted before or after.
    Log.clear();
    // The recording procedure would answer 4 to this message, so 0 shows that it was not called.
    EXPECT_EQ(SendMessageW(b, WM_USER + 2, 2, 0), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(a, WM_USER + 3, 3, 0));
    EXPECT_FALSE(DestroyWindow(parent));
    PumpMessages();
    EXPECT_EQ(Log, std::vector<std::string>{});
}

TEST_F(WindowTest, CreationFailsWhenTheProcedureRefusesTheWindow) {
    // Passes the address that ParentProc looks for in WM_CREATE and refuses.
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
    // A refused child still linked to its parent would be destroyed here too and add a line of its
    // own.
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
    // The members are left, top, right and bottom, with the last two outside: columns 2 to 5 and
    // rows 3 to 7 are filled, a width of 4 and a height of 5.
    const RECT rc{2, 3, 6, 8};
    EXPECT_TRUE(FillRect(dc_, &rc, red));
    DeleteObject(red);
    struct Probe {
        const char* name;
        int x, y;
        COLORREF color;
    };
    // Checks the first and last pixel that belong to the rectangle and the nearest ones that
    // don't, one on each side.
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
    // Default selects no brush and tests what a new device context starts with; Hollow selects the
    // null brush, which paints nothing.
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

        // Null stands for the default case, in which nothing is selected, restored or deleted.
        HBRUSH brush = c.brush == Solid    ? CreateSolidBrush(Blue)
                       : c.brush == Hollow ? GetStockObject(NULL_BRUSH)
                                           : nullptr;
        HGDIOBJ old = brush ? SelectObject(dc_, brush) : nullptr;
        if (brush) {
            // SelectObject answers the object it replaces, so this also shows that the brush of
            // the case before was taken out again.
            EXPECT_EQ(old, GetStockObject(WHITE_BRUSH));
        }
        // Right and bottom are outside here as well: the frame runs through columns 2 and 9 and
        // rows 3 and 8, and the inside is columns 3 to 8 and rows 4 to 7.
        EXPECT_TRUE(Rectangle(dc_, 2, 3, 10, 9));
        if (brush) {
            // The old brush goes back before the new one is deleted, because a brush must not be
            // deleted while a device context still uses it. The same picture also serves the next
            // case.
            EXPECT_EQ(SelectObject(dc_, old), brush);
            DeleteObject(brush);
        }

        struct Probe {
            const char* name;
            int x, y;
            COLORREF color;
        };
        // Four corners and four edges in the pen colour, two inside points at opposite corners,
        // and a point just outside on each side, where the green laid down first must be
        // untouched.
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

// Callers save the answer to put the colour back later, so it must be the colour in force before
// the call. Two changes in a row show that it is not merely the initial colour.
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
    // Shared by the picture's size and the loops that read its pixels, which must not go beyond
    // it.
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
    // Each text but the last is too large for the rectangle in some direction. A count of -1 means
    // the text ends at its terminator; a count of 0 means no characters, even though the string
    // holds some.
    const Case cases[] = {
        {"one line running past the right edge", u"WWWWWWWWWWWWWWWWWWWW", -1, DT_SINGLELINE, true},
        {"centred line wider than the rectangle on both sides", u"MMMMMMMMMMMMMMMMMMMM", -1,
         DT_SINGLELINE | DT_CENTER | DT_VCENTER, true},
        {"lines running past the bottom", u"H\nH\nH\nH\nH\nH\nH\nH", -1, DT_LEFT, true},
        {"words wrapping past the bottom", u"Wake up Wake up Wake up Wake up Wake up", -1,
         DT_WORDBREAK, true},
        {"a count of nothing draws nothing", u"WWWW", 0, DT_SINGLELINE, false},
    };
    // 40 by 30 pixels, with at least 30 pixels of picture on every side, so text that is not
    // clipped has somewhere to show.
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
            // A copy, because DrawTextW takes a rectangle it may change, while box is still needed
            // to tell inside from outside.
            RECT rc = box;
            DrawTextW(dc_, c.text.c_str(), c.count, &rc, c.format);

            int inkInside = 0;
            int touchedOutside = 0;
            for (int y = 0; y < Size; ++y) {
                for (int x = 0; x < Size; ++x) {
                    const COLORREF p = GetPixel(dc_, x, y);
                    const bool inside =
                        x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                    // Only pixels of exactly the text colour count as ink. Smoothed edges are
                    // blends and don't count, nor does the yellow background.
                    if (inside && p == Red) ++inkInside;
                    // Outside, anything but white is an error, so neither letters, their smoothed
                    // edges nor the opaque background may pass the rectangle.
                    if (!inside && p != White) ++touchedOutside;
                }
            }
            EXPECT_EQ(inkInside > 0, c.ink) << inkInside << " pixels in the text colour";
            EXPECT_EQ(touchedOutside, 0);
        }
    }
}

// ---- the program's icon ----

TEST(ProgramIcon, TheFirstIconGroupIsEveryWindowsIconInAllItsSizes) {
    // Two plain squares as PNG files, as the build embeds the program's images.
    const auto png = [](int size, QColor colour) {
        // Two different colours will tell the images apart: if one size were scaled from the
        // other, the colour would give it away.
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    // These arrays own the PNG bytes. The table below only points into them, so they have to live
    // until the resources are taken back.
    const QByteArray large = png(32, Qt::red);
    const QByteArray small = png(16, Qt::blue);
    const ICONGROUP_IMAGE images[] = {
        {32, reinterpret_cast<const BYTE*>(large.constData()),
         static_cast<std::size_t>(large.size())},
        {16, reinterpret_cast<const BYTE*>(small.constData()),
         static_cast<std::size_t>(small.size())},
    };
    const ICONGROUP group{2, images};
    const RESOURCE table[] = {{RESOURCE_TYPE_GROUP_ICON, 5, &group, sizeof group}};
    // Registering the table is the whole step under test: the icon must be set on the application
    // without a window asking for it.
    SetProgramResources(GetModuleHandleW(nullptr), table, std::size(table));

    const QIcon icon = QApplication::windowIcon();
    // Sorted by width before comparing, so the test does not depend on the order in which the icon
    // lists its sizes.
    QList<QSize> sizes = icon.availableSizes();
    std::sort(sizes.begin(), sizes.end(),
              [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
    EXPECT_EQ(sizes, (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    // The middle pixel of the small image and a point inside the large one are read at their exact
    // sizes, so no scaling is involved.
    EXPECT_EQ(icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    EXPECT_EQ(icon.pixmap(32, 32).toImage().pixelColor(8, 8), QColor(Qt::red));
    // The program's resources outlast this test, while the table and images are local. They are
    // therefore unregistered before the function returns.
    SetProgramResources(GetModuleHandleW(nullptr), nullptr, 0);
}

// ---- the controls of dialogs ----

std::string Narrow(std::u16string_view text) {
    // Drops the high byte of each unit, so it is meant for ASCII texts, which all texts passed to
    // it here are.
    std::string s;
    for (const char16_t c : text)
        s += static_cast<char>(c);
    return s;
}

// Widening char by char is enough, since a decimal number consists only of ASCII digits and
// perhaps a minus sign.
std::u16string Utf16(int value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string TextOf(HWND hwnd) {
    // Zero-filled, so a window that gives no text reads as empty. Texts longer than 63 characters
    // would be cut.
    WCHAR text[64] = {};
    GetWindowTextW(hwnd, text, 64);
    return text;
}

// One WM_COMMAND as a line: the id, the notification, and whether lParam is the parent's control
// of that id. Commands from no control (the Done button, menus) are the id alone.
std::string CommandLine(HWND parent, WPARAM wParam, LPARAM lParam) {
    const WORD id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    std::string line = "WM_COMMAND " + std::to_string(id);
    // Without a control the code should be 0. If it isn't, it is written out and the line no
    // longer equals the plain one a test expects.
    if (!lParam) return code ? line + " code " + std::to_string(code) + " from no control" : line;
    switch (code) {
    case BN_CLICKED: line += " BN_CLICKED"; break;
    case EN_CHANGE: line += " EN_CHANGE"; break;
    default: line += " code " + std::to_string(code); break;
    }
    // Looks the control up by the id in the message. This needs ids that are unique within the
    // parent, because GetDlgItem finds one control per id.
    if (reinterpret_cast<HWND>(lParam) != GetDlgItem(parent, id)) line += " from the wrong control";
    return line;
}

// Edits tell their parent when the focus comes and goes, which is whenever Qt gets round to
// activating a screen; the logs leave those out.
bool FocusNotification(WPARAM wParam) {
    return HIWORD(wParam) == EN_SETFOCUS || HIWORD(wParam) == EN_KILLFOCUS;
}

constexpr WCHAR ControlParentClass[] = u"WindowTestControlParent";

// Records commands only, in the form of CommandLine, where ParentProc would log just the id. A
// command is answered with 0; the rest goes to the default procedure.
LRESULT ControlParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        if (!FocusNotification(wParam)) Log.push_back(CommandLine(hwnd, wParam, lParam));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A screen that records the commands of the controls a test puts on it, one under the other.
class ControlTest : public WindowTest {
  protected:
    // Registering the class again in later tests fails harmlessly, because the class of the first
    // time stays. Pumping before the log is cleared takes the messages of the screen's appearance
    // out of the tests' way.
    void SetUp() override {
        WindowTest::SetUp();
        WNDCLASSW wc{};
        wc.lpfnWndProc = ControlParentProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = ControlParentClass;
        RegisterClassW(&wc);
        screen_ = CreateWindowExW(0, ControlParentClass, u"controls", WS_VISIBLE, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(screen_);
        PumpMessages();
        Log.clear();
    }
    void TearDown() override {
        // This screen was not made by MakeScreen, so the base class does not know it. It goes
        // first, and the base then pumps and discards what its end leaves behind.
        DestroyWindow(screen_);
        WindowTest::TearDown();
    }

    // A visible control 150 x 30 pixels at the left, `row` rows of 40 pixels down.
    HWND Make(LPCWSTR cls, LPCWSTR text, int id, DWORD style, int row = 0) {
        // Row 0 starts at y 10, row 1 at 50 and row 2 at 90. Controls are 30 high, so neighbouring
        // rows are 10 pixels apart and a tap meets only one.
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10 + 40 * row, 150,
                               30, screen_, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)),
                               GetModuleHandleW(nullptr), nullptr);
    }

    HWND screen_ = nullptr;
};

// ---- edits ----

TEST_F(ControlTest, EditsSendEveryChangeAtOnceWithTheirIdAndHandle) {
    // A plain edit beside a number edit: each step checks both texts, so a change that reached the
    // wrong edit shows.
    HWND text = Make(WC_EDITW, u"", 21, WS_BORDER, 0);
    HWND number = Make(WC_EDITW, u"", 22, WS_BORDER | ES_NUMBER, 1);
    ASSERT_TRUE(text && number);
    const std::string textChanged = "WM_COMMAND 21 EN_CHANGE";
    const std::string numberChanged = "WM_COMMAND 22 EN_CHANGE";
    // One after the other, on the same two edits.
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> log;
        std::u16string text;   // the text edit's afterwards
        std::u16string number; // the number edit's afterwards
    };
    // Setting a text reports a change even if it is the same text; typing reports one per accepted
    // character. Replacing "abc" by "xy" gives two: x takes the place of the selected text, then y
    // is added. In the number edit a refused letter changes nothing and keeps the selection, so in
    // "x9" the 9 still replaces all of "12".
    const Step steps[] = {
        {"the program sets a text",
         [&] { SetWindowTextW(text, u"Wake"); },
         {textChanged},
         u"Wake",
         u""},
        {"the same text again",
         [&] { SetWindowTextW(text, u"Wake"); },
         {textChanged},
         u"Wake",
         u""},
        {"through the dialog helper",
         [&] { SetDlgItemTextW(screen_, 21, u"up"); },
         {textChanged},
         u"up",
         u""},
        {"an empty text", [&] { SetWindowTextW(text, u""); }, {textChanged}, u"", u""},
        {"typing: a change for every character",
         [&] {
             SetFocus(text);
             UserType(screen_, u"abc");
         },
         {textChanged, textChanged, textChanged},
         u"abc",
         u""},
        {"replacing: the new text typed over the old",
         [&] { UserReplaceText(text, u"xy"); },
         {textChanged, textChanged},
         u"xy",
         u""},
        {"deleting everything", [&] { UserReplaceText(text, u""); }, {textChanged}, u"", u""},
        {"a number refuses the letters typed into it",
         [&] {
             SetFocus(number);
             UserType(screen_, u"a1b2c");
         },
         {numberChanged, numberChanged},
         u"",
         u"12"},
        {"a letter typed over a number leaves it",
         [&] { UserReplaceText(number, u"x"); },
         {},
         u"",
         u"12"},
        {"a digit after the refused letter replaces it",
         [&] { UserReplaceText(number, u"x9"); },
         {numberChanged},
         u"",
         u"9"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Log.clear();
        s.act();
        // Compared before pumping: unlike button clicks, edit changes are sent and reach the
        // parent during the action itself.
        EXPECT_EQ(Log, s.log) << "sent while it happens";
        PumpMessages();
        EXPECT_EQ(Log, s.log) << "nothing more comes through the queue";
        EXPECT_EQ(TextOf(text), s.text);
        EXPECT_EQ(TextOf(number), s.number);
    }
}

// ---- buttons ----

TEST_F(ControlTest, ButtonClicksArriveThroughTheQueueAndAutoCheckBoxesToggle) {
    enum How { Message, Tap };
    struct Case {
        const char* name;
        DWORD style;
        How how;
        // The check state set before the click and the one expected after it; only automatic check
        // boxes change it.
        WPARAM before;
        WPARAM after;
        bool clicked;
    };
    // A group box is made from the button class too, but neither a message nor a tap may turn it
    // into a click.
    const Case cases[] = {
        {"push button, BM_CLICK", BS_PUSHBUTTON, Message, BST_UNCHECKED, BST_UNCHECKED, true},
        {"push button, tapped", BS_PUSHBUTTON, Tap, BST_UNCHECKED, BST_UNCHECKED, true},
        {"default push button, BM_CLICK", BS_DEFPUSHBUTTON, Message, BST_UNCHECKED, BST_UNCHECKED,
         true},
        {"auto check box, BM_CLICK checks", BS_AUTOCHECKBOX, Message, BST_UNCHECKED, BST_CHECKED,
         true},
        {"auto check box, BM_CLICK unchecks", BS_AUTOCHECKBOX, Message, BST_CHECKED, BST_UNCHECKED,
         true},
        {"auto check box, tapped", BS_AUTOCHECKBOX, Tap, BST_UNCHECKED, BST_CHECKED, true},
        {"group box, BM_CLICK", BS_GROUPBOX, Message, BST_UNCHECKED, BST_UNCHECKED, false},
        {"group box, tapped", BS_GROUPBOX, Tap, BST_UNCHECKED, BST_UNCHECKED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND button = Make(WC_BUTTONW, u"Press", 41, c.style | WS_TABSTOP);
        ASSERT_TRUE(button);
        // Sets the starting state by message. A program does this while filling a form and must
        // not get a BN_CLICKED for it.
        SendMessageW(button, BM_SETCHECK, c.before, 0);
        EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.before));
        PumpMessages();
        EXPECT_EQ(Log, std::vector<std::string>{}) << "setting the check is no click";

        if (c.how == Message) {
            SendMessageW(button, BM_CLICK, 0, 0);
        } else {
            // The tap is as far from the left edge as from the top, half the height, which lies on
            // the check mark's box and equally inside a push button.
            RECT rc{};
            GetClientRect(button, &rc);
            // On the check box's box, at the left.
            UserTap(button, rc.bottom / 2, rc.bottom / 2);
        }
        // The check has changed already while the command still waits in the queue, so a program
        // that handles the command reads the new state.
        EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.after));
        EXPECT_EQ(Log, std::vector<std::string>{}) << "clicks are posted, not sent";
        PumpMessages();
        EXPECT_EQ(Log, c.clicked ? std::vector<std::string>{"WM_COMMAND 41 BN_CLICKED"}
                                 : std::vector<std::string>{});
        // The next case uses id 41 again. With the old button still there, CommandLine could look
        // up the wrong one and the tap could land on it.
        DestroyWindow(button);
        Log.clear();
    }
}

TEST_F(ControlTest, ManualCheckBoxTakesTheProgramsCheckAndLeavesClicksToIt) {
    // With BS_CHECKBOX the program decides what a click means. Starting from checked makes a
    // control that toggles by itself visible after one click.
    HWND box = Make(WC_BUTTONW, u"Daily", 42, BS_CHECKBOX | WS_TABSTOP);
    ASSERT_TRUE(box);
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    // A click is reported; the check stays as the program left it.
    SendMessageW(box, BM_CLICK, 0, 0);
    PumpMessages();
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_EQ(Log, std::vector<std::string>{"WM_COMMAND 42 BN_CLICKED"});
    SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
}

// ---- up-down ----

constexpr int BuddyId = 31;
constexpr int ArrowsId = 32;

// An up-down control over a number edit, as the program's time fields have them.
class UpDownTest : public ControlTest {
  protected:
    // Attaches the arrows to the edit after both exist. UDM_SETBUDDY answers the previous buddy,
    // here none. The log is cleared last, as attaching may write to the edit.
    void SetUp() override {
        ControlTest::SetUp();
        buddy_ = Make(WC_EDITW, u"", BuddyId, WS_BORDER | ES_NUMBER, 0);
        arrows_ = Make(UPDOWN_CLASSW, u"", ArrowsId, UDS_SETBUDDYINT | UDS_ARROWKEYS, 1);
        ASSERT_TRUE(buddy_ && arrows_);
        EXPECT_EQ(SendMessageW(arrows_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy_), 0), 0);
        Log.clear();
    }

    // The up arrow moves toward upper, the down arrow toward lower.
    void SetRange(short upper, short lower) {
        // UDM_SETRANGE takes the upper end in the low word and the lower end in the high word.
        // Going through WORD keeps a negative end's 16 bits from spilling into the other half.
        SendMessageW(arrows_, UDM_SETRANGE, 0,
                     MAKELONG(static_cast<WORD>(upper), static_cast<WORD>(lower)));
    }
    // Answers the position before the call. With UDS_SETBUDDYINT the new one is written into the
    // buddy as text.
    LRESULT SetPos(short pos) {
        return SendMessageW(arrows_, UDM_SETPOS, 0, MAKELONG(static_cast<WORD>(pos), 0));
    }
    // UDM_GETPOS: the position, and whether the high word says the buddy holds no position.
    std::pair<int, bool> Pos() {
        // The cast to short brings the sign back: a low word of 0xFFFD is -3, not 65533. A high
        // word other than 0 reports that the buddy's text could not be used.
        const auto answer = static_cast<std::uintptr_t>(SendMessageW(arrows_, UDM_GETPOS, 0, 0));
        return {static_cast<short>(LOWORD(answer)), HIWORD(answer) != 0};
    }

    HWND buddy_ = nullptr;
    HWND arrows_ = nullptr;
    // What the screen logs each time the buddy's text changes.
    const std::string changed_ = "WM_COMMAND " + std::to_string(BuddyId) + " EN_CHANGE";
};

TEST_F(UpDownTest, SetPosWritesTheBuddyAndStaysWithinTheRange) {
    struct Step {
        const char* name;
        short pos;
        short kept;
    };
    // Every step moves the position, so the buddy's text changes every time.
    const Step steps[] = {
        {"within", 5, 5},         {"above the range", 25, 20}, {"the lower end", 1, 1},
        {"within again", 12, 12}, {"below the range", -4, 1},  {"the upper end", 20, 20},
    };
    struct Range {
        const char* name;
        short upper;
        short lower;
    };
    // The same steps run with the ends swapped. In the second range upper is 1 and lower 20, so
    // keeping a position within the range must not rely on upper being the larger number.
    for (const Range& r : {Range{"up counts up", 20, 1}, Range{"up counts down", 1, 20}}) {
        SetRange(r.upper, r.lower);
        EXPECT_EQ(SendMessageW(arrows_, UDM_GETRANGE, 0, 0),
                  MAKELONG(static_cast<WORD>(r.upper), static_cast<WORD>(r.lower)));
        // Gives both ranges the same start, so that the first step's old position is 10 in either.
        SetPos(10);
        int before = 10;
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(r.name) + ", " + s.name);
            Log.clear();
            // The old position is the one kept, not the one asked for: after 25 was cut to 20, the
            // next call answers 20.
            EXPECT_EQ(SetPos(s.pos), before) << "UDM_SETPOS answers the old position";
            EXPECT_EQ(TextOf(buddy_), Utf16(s.kept));
            EXPECT_EQ(Log, std::vector<std::string>{changed_}) << "the buddy tells its parent";
            EXPECT_EQ(Pos(), std::make_pair(static_cast<int>(s.kept), false));
            before = s.kept;
        }
    }
}

TEST_F(UpDownTest, GetPosReadsTheBuddyAndTellsWhenItHoldsNoPosition) {
    // Upper 50, lower 1, so 0 and 51 are the nearest numbers outside.
    SetRange(50, 1);
    struct Case {
        const char* name;
        std::u16string text;
        int pos;
        bool error;
    };
    // Before each case the position is 10; a text that is no position leaves it.
    const Case cases[] = {
        {"within", u"25", 25, false},
        {"the lower end", u"1", 1, false},
        {"the upper end", u"50", 50, false},
        {"leading zeros", u"007", 7, false},
        {"empty", u"", 10, true},
        {"letters", u"ten", 10, true},
        {"digits then letters", u"12a", 10, true},
        {"below the range", u"0", 10, true},
        {"a negative number below the range", u"-1", 10, true},
        {"above the range", u"51", 10, true},
        {"more digits than any position has", u"100000000000", 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the position every time. Otherwise a valid text of an earlier case would have
        // moved it and the error cases could not expect 10.
        SetPos(10);
        SetWindowTextW(buddy_, c.text.c_str());
        EXPECT_EQ(Pos(), std::make_pair(c.pos, c.error));
        // A text such as "007" or "51" stays as typed: reading must neither tidy it nor bring it
        // into the range while the user may still be editing.
        EXPECT_EQ(TextOf(buddy_), c.text) << "reading changes no text";
    }
}

TEST_F(UpDownTest, SignedTextsReadBackAsPositions) {
    // A range across zero, so that both signs are valid positions.
    SetRange(10, -10);
    SetPos(-3);
    EXPECT_EQ(TextOf(buddy_), u"-3");
    EXPECT_EQ(Pos(), std::make_pair(-3, false));
    struct Case {
        const char* name;
        std::u16string text;
        int pos;
        bool error;
    };
    // A minus sign is read, a plus sign is not. A refused text reports the error and leaves the
    // position at 0, where the loop set it.
    const Case cases[] = {
        {"a negative number", u"-1", -1, false},
        {"the lower end", u"-10", -10, false},
        {"a plus sign is no number", u"+5", 0, true},
        {"below the range", u"-11", 0, true},
        {"a sign alone", u"-", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPos(0);
        SetWindowTextW(buddy_, c.text.c_str());
        EXPECT_EQ(Pos(), std::make_pair(c.pos, c.error));
    }
}

TEST_F(UpDownTest, ArrowKeysInTheBuddyStepTowardTheEndsAndStopThere) {
    struct Press {
        // One key and the text expected after it; the presses of a case follow each other without
        // a reset.
        int key;
        std::u16string text; // the buddy's afterwards
    };
    struct Case {
        const char* name;
        short upper;
        short lower;
        std::vector<Press> presses; // from position 1
    };
    // Up moves toward the upper end even if that is the smaller number: with upper 0 and lower 3,
    // up from 1 gives 0 and down gives 2. At an end the key does nothing and does not wrap.
    const Case cases[] = {
        {"up counts up",
         3,
         0,
         {{VK_UP, u"2"},
          {VK_UP, u"3"},
          {VK_UP, u"3"},
          {VK_DOWN, u"2"},
          {VK_DOWN, u"1"},
          {VK_DOWN, u"0"},
          {VK_DOWN, u"0"}}},
        {"up counts down",
         0,
         3,
         {{VK_UP, u"0"},
          {VK_UP, u"0"},
          {VK_DOWN, u"1"},
          {VK_DOWN, u"2"},
          {VK_DOWN, u"3"},
          {VK_DOWN, u"3"},
          {VK_UP, u"2"}}},
    };
    for (const Case& c : cases) {
        SetRange(c.upper, c.lower);
        SetPos(1);
        // The arrow keys work through the buddy, so it must have the focus; the key press is given
        // to the screen and goes to the focused control.
        SetFocus(buddy_);
        std::u16string before = u"1";
        for (std::size_t i = 0; i < c.presses.size(); ++i) {
            const Press& p = c.presses[i];
            SCOPED_TRACE(std::string(c.name) + ", press " + std::to_string(i + 1));
            Log.clear();
            UserPressKey(screen_, p.key);
            EXPECT_EQ(TextOf(buddy_), p.text);
            // At an end nothing changes, so the buddy has nothing to tell.
            EXPECT_EQ(Log, p.text == before ? std::vector<std::string>{}
                                            : std::vector<std::string>{changed_});
            // Kept to tell a press that changes the text, which must log one change, from one at
            // the end of the range, which must log none.
            before = p.text;
        }
    }
}

TEST_F(UpDownTest, ArrowsGoOnFromWhatTheUserTyped) {
    SetRange(20, 0);
    SetPos(2);
    UserReplaceText(buddy_, u"7");
    UserPressKey(screen_, VK_UP);
    // The control had 2 while the buddy said 7. The step starts from the text, so up gives 8 and
    // not 3.
    EXPECT_EQ(TextOf(buddy_), u"8");
    // A text that is no position: the arrows go on from the last position.
    UserReplaceText(buddy_, u"");
    UserPressKey(screen_, VK_UP);
    // The empty text gives no number, so the step starts from the last position, 8.
    EXPECT_EQ(TextOf(buddy_), u"9");
    UserReplaceText(buddy_, u"99");
    UserPressKey(screen_, VK_DOWN);
    // 99 is outside 0 to 20 and is treated like no number: the last position, 9, steps down to 8.
    // It is not cut to 20 first.
    EXPECT_EQ(TextOf(buddy_), u"8");

    // Without UDS_ARROWKEYS the buddy's arrow keys are its own.
    HWND plain = Make(WC_EDITW, u"", 33, WS_BORDER | ES_NUMBER, 2);
    // The same arrangement on another pair of controls with only UDS_SETBUDDYINT, so the style is
    // the one difference.
    HWND arrows = Make(UPDOWN_CLASSW, u"", 34, UDS_SETBUDDYINT, 3);
    SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(plain), 0);
    SendMessageW(arrows, UDM_SETRANGE, 0, MAKELONG(20, 0));
    SendMessageW(arrows, UDM_SETPOS, 0, MAKELONG(5, 0));
    SetFocus(plain);
    UserPressKey(screen_, VK_UP);
    EXPECT_EQ(TextOf(plain), u"5");
    // Both the text and the position are checked, since either could have moved alone.
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(SendMessageW(arrows, UDM_GETPOS, 0, 0))), 5);
}

TEST_F(UpDownTest, SetBuddyAnswersThePreviousBuddy) {
    // A second number edit with its own id, so the log shows which of the two was written to.
    HWND other = Make(WC_EDITW, u"", 33, WS_BORDER | ES_NUMBER, 2);
    ASSERT_TRUE(other);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(arrows_, UDM_GETBUDDY, 0, 0)), buddy_);
    EXPECT_EQ(reinterpret_cast<HWND>(
                  SendMessageW(arrows_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(other), 0)),
              buddy_);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(arrows_, UDM_GETBUDDY, 0, 0)), other);

    // The position goes to the new buddy only.
    SetRange(9, 0);
    SetPos(4);
    EXPECT_EQ(TextOf(other), u"4");
    // buddy_ was never given a position, so its text must still be empty after the other one got
    // the 4.
    EXPECT_EQ(TextOf(buddy_), u"");
    EXPECT_EQ(Log, std::vector<std::string>{"WM_COMMAND 33 EN_CHANGE"});

    // Without a buddy the control keeps its position itself.
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(arrows_, UDM_SETBUDDY, 0, 0)), other);
    // With no buddy to write to or read from, 6 is kept inside the control, and the edit that was
    // released keeps its 4.
    SetPos(6);
    EXPECT_EQ(Pos(), std::make_pair(6, false));
    EXPECT_EQ(TextOf(other), u"4");
}

TEST_F(UpDownTest, TheOldBuddysArrowKeysNoLongerStepTheControl) {
    HWND other = Make(WC_EDITW, u"", 33, WS_BORDER | ES_NUMBER, 2);
    // Replaces the buddy given in SetUp. The control must stop listening to the old edit's keys at
    // this moment, not merely start listening to the new one's.
    SendMessageW(arrows_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(other), 0);
    SetRange(9, 0);
    SetPos(4);
    Log.clear();
    SetFocus(buddy_);
    UserPressKey(screen_, VK_UP);
    // Up in the old buddy would have made it 5 if the old connection were still there.
    EXPECT_EQ(Pos(), std::make_pair(4, false));
    EXPECT_EQ(TextOf(other), u"4");
    EXPECT_EQ(Log, std::vector<std::string>{});
    // The new buddy's keys step it.
    SetFocus(other);
    UserPressKey(screen_, VK_UP);
    EXPECT_EQ(TextOf(other), u"5");
}

// ---- tree view ----

class TreeViewTest : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        // Made anew for every test; the sort test replaces it several times and keeps tree_
        // pointing at the one in use.
        tree_ = MakeTree();
        ASSERT_TRUE(tree_);
    }
    // Each tree gets the same id and place. Tests address trees by handle only, so two of them can
    // exist together.
    HWND MakeTree() { return Make(WC_TREEVIEWW, nullptr, 51, WS_BORDER | TVS_HASLINES, 2); }

    // Takes the tree as an argument for tests that use two. As in the list view, the text is a
    // local copy, so the tree has to keep its own. Returns null if nothing was inserted.
    static HTREEITEM Insert(HWND tree, HTREEITEM parent, HTREEITEM after, std::u16string text,
                            LPARAM param) {
        TVINSERTSTRUCTW ins{};
        ins.hParent = parent;
        ins.hInsertAfter = after;
        ins.item.mask = TVIF_TEXT | TVIF_PARAM;
        ins.item.pszText = text.data();
        ins.item.lParam = param;
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    }
    HTREEITEM Insert(HTREEITEM parent, HTREEITEM after, std::u16string text, LPARAM param) {
        return Insert(tree_, parent, after, std::move(text), param);
    }
    // Wraps TVM_GETNEXTITEM, where code says in which direction to go from item. Null comes back
    // when there is nothing there.
    HTREEITEM Next(WPARAM code, HTREEITEM item) {
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree_, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    LRESULT Count() { return SendMessageW(tree_, TVM_GETCOUNT, 0, 0); }
    // The parent's children in order (null: the roots), each as its text and its param.
    std::vector<std::string> Children(HTREEITEM parent) {
        // Reads the level by walking from the first child along the siblings. The limit of 50
        // keeps a tree whose siblings form a ring from hanging the test; it is well above what the
        // tests insert.
        std::vector<std::string> out;
        for (HTREEITEM i = parent ? Next(TVGN_CHILD, parent) : Next(TVGN_ROOT, nullptr);
             i && out.size() < 50; i = Next(TVGN_NEXT, i)) {
            WCHAR text[32] = {};
            TVITEMW item{};
            item.mask = TVIF_TEXT | TVIF_PARAM;
            item.hItem = i;
            item.pszText = text;
            item.cchTextMax = 32;
            SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            // Text and param together tell items with equal texts apart, for example "b#0" and
            // "b#3".
            out.push_back(Narrow(text) + "#" + std::to_string(item.lParam));
        }
        return out;
    }

    HWND tree_ = nullptr;
};

TEST_F(TreeViewTest, SortedInsertsFindTheirPlaceByTextWhateverTheOrder) {
    struct Case {
        const char* name;
        std::vector<std::u16string> inserts; // each item's param is its place in this list
        std::vector<std::string> order;
    };
    // The order ignores case and compares character by character: "10" comes before "10:00", which
    // continues it, and "9" comes after both because 9 is greater than 1. Among equal texts the
    // one inserted earlier stays first, so b, B, b keep the params 0, 1, 3.
    const Case cases[] = {
        {"already in order", {u"alpha", u"Bravo", u"charlie"}, {"alpha#0", "Bravo#1", "charlie#2"}},
        {"reversed", {u"charlie", u"Bravo", u"alpha"}, {"alpha#2", "Bravo#1", "charlie#0"}},
        {"case does not count",
         {u"delta", u"Charlie", u"bravo", u"Alpha"},
         {"Alpha#3", "bravo#2", "Charlie#1", "delta#0"}},
        {"equal texts keep their insert order",
         {u"b", u"B", u"a", u"b", u"A"},
         {"a#2", "A#4", "b#0", "B#1", "b#3"}},
        {"a shorter text before the longer it begins",
         {u"Alarms", u"Alarm", u"Al", u""},
         {"#3", "Al#2", "Alarm#1", "Alarms#0"}},
        {"times of day by their characters",
         {u"9", u"10:00", u"09:30", u"10"},
         {"09:30#2", "10#3", "10:00#1", "9#0"}},
    };
    for (const Case& c : cases) {
        // Items are looked at after the whole burst of inserts, or after every one.
        enum Mode { Roots, UnderAParent, LookedAtEveryTime };
        // Reading after every insert and reading only at the end must give the same order, so a
        // tree that puts off its sorting may neither skip it nor do it wrongly when asked halfway.
        for (const Mode mode : {Roots, UnderAParent, LookedAtEveryTime}) {
            const bool underAParent = mode == UnderAParent;
            SCOPED_TRACE(std::string(c.name) + (underAParent ? ", under a parent"
                                                : mode == LookedAtEveryTime
                                                    ? ", looked at every time"
                                                    : ", roots"));
            // Each mode starts with a new, empty tree. The old one goes first so that trees don't
            // pile up on the screen.
            DestroyWindow(tree_);
            tree_ = MakeTree();
            HTREEITEM parent = underAParent ? Insert(TVI_ROOT, TVI_LAST, u"parent", 99) : TVI_ROOT;
            for (std::size_t i = 0; i < c.inserts.size(); ++i) {
                EXPECT_TRUE(Insert(parent, TVI_SORT, c.inserts[i], static_cast<LPARAM>(i)));
                // The result is not used: the call only makes the tree show its order between two
                // inserts.
                if (mode == LookedAtEveryTime) Children(nullptr);
            }
            EXPECT_EQ(Children(underAParent ? parent : nullptr), c.order);
            if (underAParent) {
                EXPECT_EQ(Children(nullptr), std::vector<std::string>{"parent#99"});
            }
            // One more in the mode with a parent, since the parent counts as an item too.
            EXPECT_EQ(Count(), static_cast<LRESULT>(c.inserts.size() + (underAParent ? 1 : 0)));
        }
    }
}

TEST_F(TreeViewTest, FirstLastAndAfterAnItemPlaceItemsAmongTheirSiblings) {
    // The two items the others are placed around. Their params show the order of insertion, which
    // differs from the order expected.
    HTREEITEM b = Insert(TVI_ROOT, TVI_LAST, u"b", 1);
    HTREEITEM d = Insert(TVI_ROOT, TVI_LAST, u"d", 2);
    ASSERT_TRUE(b && d);
    Insert(TVI_ROOT, TVI_FIRST, u"a", 3);
    Insert(TVI_ROOT, b, u"c", 4);
    Insert(TVI_ROOT, d, u"e", 5);
    Insert(nullptr, TVI_LAST, u"f", 6);
    // a goes before b, c right after b and e after d, though d was last. A null parent means the
    // roots, just as TVI_ROOT does, so f ends up behind e.
    const std::vector<std::string> roots = {"a#3", "b#1", "c#4", "d#2", "e#5", "f#6"};
    EXPECT_EQ(Children(nullptr), roots);

    HTREEITEM b2 = Insert(b, TVI_LAST, u"b2", 7);
    Insert(b, TVI_FIRST, u"b1", 8);
    Insert(b, b2, u"b3", 9);
    Insert(b2, TVI_LAST, u"deep", 10);
    EXPECT_EQ(Children(b), (std::vector<std::string>{"b1#8", "b2#7", "b3#9"}));
    EXPECT_EQ(Children(b2), std::vector<std::string>{"deep#10"});
    EXPECT_EQ(Children(nullptr), roots) << "children showed up among the roots";
    // Six roots, three children of b and one grandchild.
    EXPECT_EQ(Count(), 10);

    // A parent that is no item of this tree makes nothing.
    HWND otherTree = MakeTree();
    // A real item, but of the other tree. It must be refused as a parent here, or one tree would
    // hold items the other destroys.
    HTREEITEM foreign = Insert(otherTree, TVI_ROOT, TVI_LAST, u"foreign", 11);
    ASSERT_TRUE(foreign);
    // Only its address is used, as a handle that belongs to no tree.
    int notAnItem = 0;
    EXPECT_EQ(Insert(foreign, TVI_LAST, u"lost", 12), nullptr);
    EXPECT_EQ(Insert(reinterpret_cast<HTREEITEM>(&notAnItem), TVI_LAST, u"lost", 13), nullptr);
    // Neither refused insert may change the count of this tree, nor add to the other one.
    EXPECT_EQ(Count(), 10);
    EXPECT_EQ(SendMessageW(otherTree, TVM_GETCOUNT, 0, 0), 1);
}

TEST_F(TreeViewTest, GetNextItemWalksRootsSiblingsChildrenAndParents) {
    EXPECT_EQ(Next(TVGN_ROOT, nullptr), nullptr) << "an empty tree has no root";
    // a (a1, a2 (a2x)), b
    HTREEITEM a = Insert(TVI_ROOT, TVI_LAST, u"a", 0);
    HTREEITEM b = Insert(TVI_ROOT, TVI_LAST, u"b", 0);
    HTREEITEM a1 = Insert(a, TVI_LAST, u"a1", 0);
    HTREEITEM a2 = Insert(a, TVI_LAST, u"a2", 0);
    HTREEITEM a2x = Insert(a2, TVI_LAST, u"a2x", 0);
    ASSERT_TRUE(a && b && a1 && a2 && a2x);
    // Supplies a handle that is no item; asking for its neighbour must answer null.
    int notAnItem = 0;
    const HTREEITEM none = nullptr;
    struct Case {
        const char* name;
        WPARAM code;
        HTREEITEM from;
        HTREEITEM found;
    };
    // The walk never leaves a level by itself: after the last child comes null, not the parent's
    // next sibling. TVGN_ROOT gives the first root from anywhere.
    const Case cases[] = {
        {"the first root", TVGN_ROOT, none, a},
        {"the first root, asked from deep down", TVGN_ROOT, a2x, a},
        {"the next root", TVGN_NEXT, a, b},
        {"after the last root", TVGN_NEXT, b, none},
        {"the next child", TVGN_NEXT, a1, a2},
        {"after the last child", TVGN_NEXT, a2, none},
        {"the first child", TVGN_CHILD, a, a1},
        {"a grandchild", TVGN_CHILD, a2, a2x},
        {"a leaf has no child", TVGN_CHILD, b, none},
        {"the parent of a child", TVGN_PARENT, a1, a},
        {"the parent of a grandchild", TVGN_PARENT, a2x, a2},
        {"a root has no parent", TVGN_PARENT, a, none},
        {"no such item", TVGN_NEXT, reinterpret_cast<HTREEITEM>(&notAnItem), none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Next(c.code, c.from), c.found);
    }
}

TEST_F(TreeViewTest, GetItemCutsTheTextToTheRoomAndGivesTheParam) {
    HTREEITEM item = Insert(TVI_ROOT, TVI_LAST, u"Wake up", 42);
    HTREEITEM child = Insert(item, TVI_LAST, u"child", 7);
    ASSERT_TRUE(item && child);
    struct Case {
        const char* name;
        int room;
        std::u16string text;
    };
    // "Wake up" has 7 characters and needs 8 places with the terminator; 7 places hold "Wake u".
    const Case cases[] = {
        {"room for the terminator only", 1, u""}, {"cut", 5, u"Wake"},
        {"one character short", 7, u"Wake u"},    {"exactly enough", 8, u"Wake up"},
        {"more than enough", 20, u"Wake up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WCHAR buffer[32];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        TVITEMW info{};
        info.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
        info.hItem = item;
        info.pszText = buffer;
        info.cchTextMax = c.room;
        EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info)));
        EXPECT_EQ(std::u16string(buffer), c.text);
        EXPECT_EQ(buffer[c.room], u'#') << "wrote past the room it was given";
        EXPECT_EQ(info.lParam, 42);
        // Says whether there are children, since TVIF_CHILDREN was asked for; this item has one.
        EXPECT_EQ(info.cChildren, 1);
    }

    TVITEMW info{};
    // Without TVIF_TEXT no buffer is given, so pszText stays null and must not be written to.
    info.mask = TVIF_PARAM | TVIF_CHILDREN;
    info.hItem = child;
    // Preset to something else, so that the 0 expected for a leaf has to be written by the tree.
    info.cChildren = 5;
    EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(info.lParam, 7);
    EXPECT_EQ(info.cChildren, 0);

    int notAnItem = 0;
    info.hItem = reinterpret_cast<HTREEITEM>(&notAnItem);
    EXPECT_FALSE(SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info)));
}

TEST_F(TreeViewTest, SortChildrenSortsOneLevelOrEverythingBelow) {
    // c, a, b (z, y (x2, x1)), A, inserted in this order.
    Insert(TVI_ROOT, TVI_LAST, u"c", 1);
    Insert(TVI_ROOT, TVI_LAST, u"a", 2);
    HTREEITEM b = Insert(TVI_ROOT, TVI_LAST, u"b", 3);
    Insert(TVI_ROOT, TVI_LAST, u"A", 4);
    Insert(b, TVI_LAST, u"z", 5);
    HTREEITEM y = Insert(b, TVI_LAST, u"y", 6);
    Insert(y, TVI_LAST, u"x2", 7);
    Insert(y, TVI_LAST, u"x1", 8);
    ASSERT_TRUE(b && y);

    // wParam 0 sorts only the direct children of b. The roots and the children of y are
    // deliberately out of order, so sorting too much shows in the checks after it.
    EXPECT_TRUE(SendMessageW(tree_, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(b)));
    EXPECT_EQ(Children(b), (std::vector<std::string>{"y#6", "z#5"}));
    EXPECT_EQ(Children(nullptr), (std::vector<std::string>{"c#1", "a#2", "b#3", "A#4"}));
    EXPECT_EQ(Children(y), (std::vector<std::string>{"x2#7", "x1#8"}));

    // The roots, equal texts in the order they were; the children go with their parents.
    EXPECT_TRUE(SendMessageW(tree_, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
    // a was inserted before A and stays before it, as their texts are equal when case is ignored.
    // The subtree of b moves along with it unchanged.
    EXPECT_EQ(Children(nullptr), (std::vector<std::string>{"a#2", "A#4", "b#3", "c#1"}));
    EXPECT_EQ(Children(b), (std::vector<std::string>{"y#6", "z#5"}));
    EXPECT_EQ(Children(y), (std::vector<std::string>{"x2#7", "x1#8"}));

    // Recursing from the roots, as the program's preview does, reaches the grandchildren.
    EXPECT_TRUE(SendMessageW(tree_, TVM_SORTCHILDREN, 1, 0));
    // A null lParam means the roots here, and wParam 1 carries the sorting down through b to y,
    // whose children swap.
    EXPECT_EQ(Children(y), (std::vector<std::string>{"x1#8", "x2#7"}));
    EXPECT_EQ(Count(), 8);

    int notAnItem = 0;
    EXPECT_FALSE(SendMessageW(tree_, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(&notAnItem)));
}

// ---- modal dialogs ----

// How a test's dialog behaves. The dialog gets it as its init parameter.
struct DialogScript {
    std::string name = "dialog";
    // What the procedure returns for WM_INITDIALOG: TRUE lets the dialog manager set the focus,
    // FALSE says the procedure has set it.
    BOOL initAnswer = TRUE;
    // Runs inside WM_INITDIALOG, when the controls exist but the dialog is not yet shown. wParam
    // is the control that is to get the focus.
    std::function<void(HWND dlg, WPARAM wParam)> onInit;
    // A command the test handles itself; true when it did.
    std::function<bool(HWND dlg, WORD id)> onCommand;
    // Makes the procedure claim WM_CLOSE for itself, so that no cancel command follows.
    bool keepOpenOnClose = false;
    HWND hwnd = nullptr; // once WM_INITDIALOG came
};

// Posted by a test to a dialog: its procedure ends the dialog with lParam, as a program's
// procedure ends its dialogs while handling a message.
constexpr UINT EndWith = WM_USER + 50;
// What Run ends a dialog with that the steps left open.
constexpr INT_PTR LeftOpen = -1000;
// The answer of a dialog that got a wrong init parameter.
constexpr INT_PTR WrongParameter = -1001;

// The scripts that dialogs of this test were opened with. The procedure compares the init
// parameter with them before using it as a pointer, so a wrong value gives a failure instead of a
// crash.
std::vector<DialogScript*> KnownScripts;
// From each dialog's window to its script, from WM_INITDIALOG until WM_DESTROY. A window that is
// not in here has no business getting messages, and the procedure logs it.
std::map<HWND, DialogScript*> OpenScripts;

// Every dialog's procedure: records what its dialog is told as "<name> <message>" and does what
// the dialog's script says; OK and Cancel end the dialog with their ids.
INT_PTR ScriptedDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        auto* script = reinterpret_cast<DialogScript*>(lParam);
        // Compares pointers only. The dialog is ended at once with a result no test expects, as
        // there is no script to go on with.
        if (std::find(KnownScripts.begin(), KnownScripts.end(), script) == KnownScripts.end()) {
            Log.push_back("WM_INITDIALOG with a wrong lParam");
            EndDialog(hwnd, WrongParameter);
            return FALSE;
        }
        // Entered before onInit runs, because what onInit does, such as SetFocus, can send the
        // procedure further messages that need the script.
        OpenScripts[hwnd] = script;
        script->hwnd = hwnd;
        Log.push_back(script->name + " WM_INITDIALOG");
        if (script->onInit) script->onInit(hwnd, wParam);
        return script->initAnswer;
    }
    const auto found = OpenScripts.find(hwnd);
    // Catches messages before WM_INITDIALOG or after WM_DESTROY. The extra log line makes the
    // comparison in the test fail.
    if (found == OpenScripts.end()) {
        Log.push_back("message " + std::to_string(msg) + " outside WM_INITDIALOG..WM_DESTROY");
        return FALSE;
    }
    DialogScript& script = *found->second;
    switch (msg) {
    case WM_COMMAND:
        if (FocusNotification(wParam)) return FALSE;
        Log.push_back(script.name + " " + CommandLine(hwnd, wParam, lParam));
        // The script has the first say. Only if it did not handle the command do OK and Cancel end
        // the dialog with their ids.
        if (script.onCommand && script.onCommand(hwnd, LOWORD(wParam))) return TRUE;
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(hwnd, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    // TRUE means the message is dealt with and the dialog stays. FALSE leaves it to the default
    // handling, which posts the Cancel command.
    case WM_CLOSE: Log.push_back(script.name + " WM_CLOSE"); return script.keepOpenOnClose;
    case EndWith: EndDialog(hwnd, static_cast<INT_PTR>(lParam)); return TRUE;
    // The entry goes with the window, since a later window could get the same handle value.
    case WM_DESTROY: OpenScripts.erase(found); return FALSE;
    }
    return FALSE;
}

// Posts the request, so the dialog is ended from within its own procedure when its loop gets to
// the message, and the calling step can finish first.
void EndLater(HWND dlg, INT_PTR result) {
    PostMessageW(dlg, EndWith, 0, static_cast<LPARAM>(result));
}

constexpr int NoteId = 61;
constexpr int SkippedEditId = 62;
constexpr int NameEditId = 63;
constexpr int DailyId = 64;
constexpr int MoreId = 65;

// A form: a static text and an edit without tab stops, then the controls with tab stops.
constexpr DWORD Shown = WS_VISIBLE;
// Each row gives class, text, id, style, then left, top, width and height in dialog units. The
// order matters: the first row with WS_TABSTOP, the name edit, is the one to get the focus,
// although another edit stands before it.
const DLGITEMTEMPLATE_ROW FormItems[] = {
    {WC_STATICW, u"Name", NoteId, Shown | SS_LEFT, 4, 4, 40, 10},
    {WC_EDITW, u"skipped", SkippedEditId, Shown | WS_BORDER, 50, 4, 60, 12},
    {WC_EDITW, u"Alarm", NameEditId, Shown | WS_BORDER | WS_TABSTOP, 4, 20, 100, 12},
    {WC_BUTTONW, u"Daily", DailyId, Shown | BS_AUTOCHECKBOX | WS_TABSTOP, 4, 36, 60, 12},
    {WC_BUTTONW, u"More", MoreId, Shown | BS_PUSHBUTTON | WS_TABSTOP, 4, 52, 40, 14},
    {WC_BUTTONW, u"OK", IDOK, Shown | BS_PUSHBUTTON | WS_TABSTOP, 4, 70, 40, 14},
    {WC_BUTTONW, u"Cancel", IDCANCEL, Shown | BS_PUSHBUTTON | WS_TABSTOP, 50, 70, 40, 14},
};
const DLGTEMPLATE Form{DS_SETFONT, u"Tahoma", 9, 0, 0, 160, 120, FormItems, std::size(FormItems)};

const DLGITEMTEMPLATE_ROW NoTabStopItems[] = {
    {WC_STATICW, u"Name", NoteId, Shown | SS_LEFT, 4, 4, 40, 10},
    {WC_EDITW, u"skipped", SkippedEditId, Shown | WS_BORDER, 50, 4, 60, 12},
};
// The same first two rows alone, so nothing in this dialog can take the focus by default. It also
// serves as a plain dialog with no buttons.
const DLGTEMPLATE NoTabStops{
    0, nullptr, 0, 0, 0, 160, 40, NoTabStopItems, std::size(NoTabStopItems)};

// Every test has an owner screen of its own for its dialogs.
class DialogTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        owner_ = MakeScreen(u"owner");
        ASSERT_TRUE(owner_);
        // Lets the owner come to the front before a test starts, and drops what was logged
        // meanwhile.
        PumpMessages();
        Log.clear();
    }
    void TearDown() override {
        // The base class goes first: a dialog that is destroyed with its owner still gets
        // WM_DESTROY then, and its procedure must find its script.
        WindowTest::TearDown();
        KnownScripts.clear();
        OpenScripts.clear();
    }

    // Announces the script before the dialog is made, because WM_INITDIALOG arrives while
    // DialogBoxIndirectParamW is still running. The call returns only when the dialog has ended.
    static INT_PTR Open(const DLGTEMPLATE* t, HWND owner, DialogScript& script) {
        KnownScripts.push_back(&script);
        return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t, owner, ScriptedDialogProc,
                                       reinterpret_cast<LPARAM>(&script));
    }

    // Runs the dialog over the owner. The steps act in it one at a time, whenever it waits for
    // the user; once it has ended, steps left over do nothing. A dialog that the steps leave open
    // is ended with LeftOpen, so that the test fails instead of waiting for ever.
    INT_PTR Run(const DLGTEMPLATE* t, DialogScript& script,
                std::vector<std::function<void()>> steps, HWND owner = nullptr) {
        // Shared with the queued steps, which may still be waiting when Run has returned. The flag
        // then lives on in them and tells them to do nothing.
        auto running = std::make_shared<bool>(true);
        for (std::function<void()>& step : steps)
            UserLater([running, step = std::move(step)] {
                if (*running) step();
            });
        // Comes after the test's steps. The reference to script is used only while running is
        // true, that is while the caller's script certainly exists.
        UserLater([running, &script] {
            if (!*running) return;
            if (IsWindow(script.hwnd)) {
                ADD_FAILURE() << script.name << " was left open";
                EndLater(script.hwnd, LeftOpen);
            } else {
                // Gone without its loop noticing: a message of no window wakes the loop.
                ADD_FAILURE() << script.name << " is gone but its loop waits on";
                PostMessageW(nullptr, WM_USER + 51, 0, 0);
            }
        });
        // Blocks here in the dialog's own loop; the steps queued above run from inside it.
        const INT_PTR result = Open(t, owner ? owner : owner_, script);
        *running = false;
        return result;
    }

    HWND owner_ = nullptr;
};

TEST_F(DialogTest, ControlsExistBeforeInitDialogWhichGetsTheInitParameter) {
    DialogScript script;
    script.onInit = [](HWND dlg, WPARAM wParam) {
        // Checks from inside WM_INITDIALOG, since programs fill their controls there and need them
        // all to exist by then.
        for (const DLGITEMTEMPLATE_ROW& row : FormItems) {
            SCOPED_TRACE(Narrow(row.text));
            HWND control = GetDlgItem(dlg, row.id);
            // Leaves only the lambda on failure, so the dialog still opens and the step after it
            // can end it.
            ASSERT_TRUE(control);
            EXPECT_EQ(GetParent(control), dlg);
            EXPECT_EQ(GetDlgCtrlID(control), row.id);
            EXPECT_EQ(TextOf(control), row.text);
            // Three pixels to a dialog unit.
            RECT rc{};
            GetClientRect(control, &rc);
            EXPECT_EQ(rc.right, row.cx * 3);
            EXPECT_EQ(rc.bottom, row.cy * 3);
        }
        RECT rc{};
        GetClientRect(dlg, &rc);
        // 160 by 120 units at three pixels each.
        EXPECT_EQ(rc.right, 480);
        EXPECT_EQ(rc.bottom, 360);
        EXPECT_EQ(reinterpret_cast<HWND>(wParam), GetDlgItem(dlg, NameEditId))
            << "wParam is the control to get the focus";
    };
    // Ends the dialog by the private message, which the procedure does not log. That is why the
    // log holds just the one line.
    EXPECT_EQ(Run(&Form, script, {[&] { EndLater(script.hwnd, IDOK); }}), IDOK);
    EXPECT_EQ(Log, std::vector<std::string>{"dialog WM_INITDIALOG"})
        << "WM_INITDIALOG is the first message the procedure gets";
    EXPECT_FALSE(IsWindow(script.hwnd)) << "the dialog is destroyed when it ends";
    EXPECT_EQ(GetDlgItem(script.hwnd, NameEditId), nullptr);
}

TEST_F(DialogTest, InitDialogAnswerDecidesWhereTheFocusGoes) {
    struct Case {
        const char* name;
        const DLGTEMPLATE* dialog;
        BOOL answer;
        int movedTo;  // where the procedure puts the focus itself; 0: nowhere
        int expected; // 0: on none of the dialog's controls
    };
    // With TRUE the default wins even over a focus the procedure has set; with FALSE the
    // procedure's choice stays. Without a tab stop there is no default control and the focus goes
    // to none of them.
    const Case cases[] = {
        {"TRUE: the first control with a tab stop", &Form, TRUE, 0, NameEditId},
        {"TRUE, after the procedure moved it", &Form, TRUE, DailyId, NameEditId},
        {"FALSE: where the procedure put it", &Form, FALSE, DailyId, DailyId},
        {"TRUE without any tab stop", &NoTabStops, TRUE, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript script;
        script.initAnswer = c.answer;
        script.onInit = [&](HWND dlg, WPARAM) {
            if (c.movedTo) SetFocus(GetDlgItem(dlg, c.movedTo));
        };
        // The focus is looked at in a step, when the dialog waits for the user, because it is
        // decided only after onInit has returned.
        Run(c.dialog, script, {[&] {
                if (c.expected)
                    EXPECT_EQ(GetFocus(), GetDlgItem(script.hwnd, c.expected));
                else
                    EXPECT_NE(GetParent(GetFocus()), script.hwnd);
                EndLater(script.hwnd, IDOK);
            }});
    }
}

TEST_F(DialogTest, DialogBoxReturnsTheValueGivenToEndDialog) {
    // Click sends BM_CLICK, Tap touches the button, End ends the dialog by a posted message, and
    // EndWhileStarting calls EndDialog inside WM_INITDIALOG.
    enum How { Click, Tap, End, EndWhileStarting };
    struct Case {
        const char* name;
        How how;
        int arg; // the button, or the value to end with
        INT_PTR result;
        std::vector<std::string> log;
    };
    const std::string init = "dialog WM_INITDIALOG";
    // IDOK is 1 and IDCANCEL 2, which are the ids in the logs. Results such as 0 and -7 must come
    // through unchanged; neither may be taken for a failure or for a dialog that has not ended.
    const Case cases[] = {
        {"the OK button", Click, IDOK, IDOK, {init, "dialog WM_COMMAND 1 BN_CLICKED"}},
        {"the Cancel button", Click, IDCANCEL, IDCANCEL, {init, "dialog WM_COMMAND 2 BN_CLICKED"}},
        {"a tap on OK", Tap, IDOK, IDOK, {init, "dialog WM_COMMAND 1 BN_CLICKED"}},
        {"zero", End, 0, 0, {init}},
        {"a value of the program's own", End, 12345, 12345, {init}},
        {"a negative value", End, -7, -7, {init}},
        {"ended while it starts", EndWhileStarting, 77, 77, {init}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log.clear();
        DialogScript script;
        if (c.how == EndWhileStarting)
            script.onInit = [&](HWND dlg, WPARAM) { EndDialog(dlg, c.arg); };
        const INT_PTR result = Run(&Form, script, {[&] {
            HWND dlg = script.hwnd;
            // For the End cases the number is a result and no control has it, so the button is
            // null; it is used only by Click and Tap.
            HWND button = GetDlgItem(dlg, c.arg);
            RECT rc{};
            GetClientRect(button, &rc);
            switch (c.how) {
            case Click: SendMessageW(button, BM_CLICK, 0, 0); break;
            case Tap: UserTap(button, rc.right / 2, rc.bottom / 2); break;
            case End: EndLater(dlg, c.arg); break;
            // A dialog ended during WM_INITDIALOG must not reach the point where it waits for the
            // user, so no step may run.
            case EndWhileStarting: ADD_FAILURE() << "the dialog showed"; break;
            }
        }});
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Log, c.log);
        EXPECT_FALSE(IsWindow(script.hwnd));
        // The owner is in front again by the time the call returns, not after some later message.
        EXPECT_EQ(GetForegroundWindow(), owner_);
    }
    EXPECT_FALSE(EndDialog(owner_, IDOK)) << "the owner is no dialog";
}

TEST_F(DialogTest, EndDialogFromOutsideTheProcedureEndsTheDialog) {
    DialogScript script;
    // Set only by the second step. If the first step's EndDialog did not end the loop, that step
    // would run in a live dialog and set it.
    bool ranInside = false;
    // The second step runs only if it finds the dialog still going.
    const INT_PTR result =
        Run(&Form, script,
            {[&] { EndDialog(script.hwnd, 8); }, [&] { ranInside = IsWindow(script.hwnd); }});
    EXPECT_EQ(result, 8);
    EXPECT_FALSE(ranInside) << "the next step ran in the ended dialog";
    EXPECT_EQ(GetForegroundWindow(), owner_);
}

TEST_F(DialogTest, TheOwnersScreenMakesWayForTheDialogAndComesBack) {
    // Owning by a control must work like owning by its screen: the screen it lies on is what gives
    // way and returns.
    HWND control = MakeChild(owner_, u"a control of the owner", 9);
    ASSERT_TRUE(control);
    for (HWND owner : {owner_, control}) {
        SCOPED_TRACE(owner == owner_ ? "owned by the screen" : "owned by a control on it");
        EXPECT_EQ(GetForegroundWindow(), owner_);
        DialogScript script;
        Run(&NoTabStops, script, {[&] {
            // The dialog has a screen of its own in front while it runs, whichever owner was
            // given.
            EXPECT_EQ(GetForegroundWindow(), script.hwnd);
            // With the dialog's own screen put away nothing is in front: the owner's screen
            // is hidden, not merely covered.
            ShowWindow(script.hwnd, SW_HIDE);
            EXPECT_EQ(GetForegroundWindow(), nullptr);
            ShowWindow(script.hwnd, SW_SHOW);
            EXPECT_EQ(GetForegroundWindow(), script.hwnd);
            EndLater(script.hwnd, IDOK);
        }},
            owner);
        EXPECT_EQ(GetForegroundWindow(), owner_);
        // Being visible again is checked apart from being in front, because the owner was hidden.
        EXPECT_TRUE(IsWindowVisible(owner_));
    }
}

TEST_F(DialogTest, ADialogOpenedFromADialogNestsAndGivesTheFrontBack) {
    DialogScript outer;
    outer.name = "outer";
    DialogScript inner;
    inner.name = "inner";
    INT_PTR innerResult = 0;
    // The inner dialog runs inside the outer one's WM_COMMAND, so the outer procedure is still
    // waiting for Open to return when the later steps act.
    outer.onCommand = [&](HWND dlg, WORD id) {
        if (id != MoreId) return false;
        innerResult = Open(&NoTabStops, dlg, inner);
        EXPECT_EQ(GetForegroundWindow(), dlg) << "the outer dialog is in front again at once";
        return true;
    };
    // Step one clicks More, whose command opens the inner dialog. Step two runs in the inner loop
    // and ends it with 5. Step three finds the outer loop running again and ends it with 6.
    const INT_PTR result = Run(&Form, outer,
                               {[&] {
                                    EXPECT_EQ(GetForegroundWindow(), outer.hwnd);
                                    SendDlgItemMessageW(outer.hwnd, MoreId, BM_CLICK, 0, 0);
                                },
                                [&] {
                                    EXPECT_EQ(GetForegroundWindow(), inner.hwnd);
                                    EXPECT_NE(inner.hwnd, outer.hwnd);
                                    EXPECT_TRUE(IsWindow(outer.hwnd));
                                    // Neither the outer dialog nor the owner shows behind the inner
                                    // one.
                                    ShowWindow(inner.hwnd, SW_HIDE);
                                    EXPECT_EQ(GetForegroundWindow(), nullptr);
                                    ShowWindow(inner.hwnd, SW_SHOW);
                                    EndLater(inner.hwnd, 5);
                                },
                                [&] {
                                    EXPECT_FALSE(IsWindow(inner.hwnd));
                                    EXPECT_EQ(GetForegroundWindow(), outer.hwnd);
                                    EndLater(outer.hwnd, 6);
                                }});
    EXPECT_EQ(innerResult, 5);
    EXPECT_EQ(result, 6);
    EXPECT_EQ(GetForegroundWindow(), owner_);
    // The inner dialog opens while the outer command is being handled. Ending either one with
    // EndLater logs nothing.
    EXPECT_EQ(Log,
              (std::vector<std::string>{"outer WM_INITDIALOG", "outer WM_COMMAND 65 BN_CLICKED",
                                        "inner WM_INITDIALOG"}));
}

TEST_F(DialogTest, AQuitEndsTheDialogsAndReachesTheLoopAroundThem) {
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "from a dialog inside a dialog" : "from a dialog");
        DialogScript outer;
        outer.name = "outer";
        DialogScript inner;
        inner.name = "inner";
        bool innerEnded = false;
        outer.onCommand = [&](HWND dlg, WORD id) {
            if (id != MoreId) return false;
            Open(&NoTabStops, dlg, inner);
            // Reached only if the inner call returns after the quit. If it didn't, the outer
            // dialog could not end either.
            innerEnded = true;
            return true;
        };
        // Without nesting the first step quits and the second finds the dialog ended and does
        // nothing. With nesting the first step opens the inner dialog and the second quits from
        // its loop.
        Run(&Form, outer,
            {[&] {
                 if (nested)
                     SendDlgItemMessageW(outer.hwnd, MoreId, BM_CLICK, 0, 0);
                 else
                     PostQuitMessage(6);
             },
             [&] { PostQuitMessage(6); }});
        EXPECT_FALSE(IsWindow(outer.hwnd));
        EXPECT_EQ(innerEnded, nested);
        EXPECT_EQ(GetForegroundWindow(), owner_);
        int code = -1;
        // A dialog's loop that takes the quit has to put it back for the loop around it, through
        // both levels when nested. The program's own loop must then see it once, with its code 6.
        EXPECT_TRUE(PumpMessages(&code));
        EXPECT_EQ(code, 6);
        EXPECT_FALSE(PumpMessages()) << "the quit came twice";
        Log.clear();
    }
}

TEST_F(DialogTest, NoTemplateGivesMinusOneWithoutCallingTheProcedure) {
    DialogScript script;
    // -1 is the answer for a dialog that could not be made. No procedure call means that nothing
    // is logged and the owner never leaves the front.
    EXPECT_EQ(Open(nullptr, owner_, script), -1);
    EXPECT_EQ(Log, std::vector<std::string>{});
    EXPECT_EQ(GetForegroundWindow(), owner_);
}

TEST_F(DialogTest, TheDoneButtonOfSHInitDialogSendsOk) {
    struct Case {
        const char* name;
        DWORD flags;
        std::vector<std::string> log;
        INT_PTR result;
    };
    const std::string init = "dialog WM_INITDIALOG";
    // With the button, the tap sends command 1 with no control behind it and ends the dialog
    // before the second step. Without it the tap does nothing, and the second step ends the dialog
    // with 99.
    const Case cases[] = {
        {"with a Done button",
         SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN,
         {init, "dialog WM_COMMAND 1"},
         IDOK},
        {"without", SHIDIF_SIZEDLGFULLSCREEN, {init}, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log.clear();
        DialogScript script;
        script.onInit = [&](HWND dlg, WPARAM) {
            // The members are the mask, the dialog and the flags; SHIDIM_FLAGS says that the flags
            // are to be used.
            SHINITDLGINFO info{SHIDIM_FLAGS, dlg, c.flags};
            EXPECT_TRUE(SHInitDialog(&info));
        };
        const INT_PTR result = Run(&NoTabStops, script,
                                   {[&] {
                                        // A full screen between the title bar and the soft keys.
                                        RECT rc{};
                                        GetClientRect(script.hwnd, &rc);
                                        EXPECT_EQ(rc.right, 480);
                                        EXPECT_EQ(rc.bottom, 640 - 32 - 40);
                                        UserTapDone(script.hwnd);
                                    },
                                    [&] { EndLater(script.hwnd, 99); }});
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Log, c.log);
    }
    EXPECT_FALSE(SHInitDialog(nullptr));
}

TEST_F(DialogTest, ClosingADialogIsItsCancelCommand) {
    struct Case {
        const char* name;
        bool keepOpen;
        std::vector<std::string> log;
        INT_PTR result;
    };
    const std::string init = "dialog WM_INITDIALOG";
    const std::string close = "dialog WM_CLOSE";
    // Let through, WM_CLOSE turns into command 2 without a control, and the procedure ends the
    // dialog with IDCANCEL. If kept, the dialog goes on until the second step ends it with 5.
    const Case cases[] = {
        {"the procedure lets it through", false, {init, close, "dialog WM_COMMAND 2"}, IDCANCEL},
        {"the procedure keeps the dialog", true, {init, close}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log.clear();
        DialogScript script;
        script.keepOpenOnClose = c.keepOpen;
        const INT_PTR result = Run(&Form, script,
                                   {[&] {
                                        SendMessageW(script.hwnd, WM_CLOSE, 0, 0);
                                        // Unlike a plain window, a dialog must survive WM_CLOSE
                                        // itself: destroying it would leave
                                        // DialogBoxIndirectParamW waiting for an EndDialog.
                                        EXPECT_TRUE(IsWindow(script.hwnd))
                                            << "closing destroyed it";
                                        EXPECT_EQ(Log.back(), close) << "the cancel is posted";
                                    },
                                    [&] { EndLater(script.hwnd, 5); }});
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Log, c.log);
    }
}

TEST_F(DialogTest, DialogItemTextsGoInAndComeOutCutToTheRoom) {
    struct Case {
        const char* name;
        int id;
        LPCWSTR set; // null: the text stays
        int room;
        std::u16string text;
    };
    // The cases depend on their order: one with a null text reads what an earlier case set. "Wake
    // up" is set once and then read with room for 8, 7 and 1 characters.
    const Case cases[] = {
        {"the template's text of an edit", NameEditId, nullptr, 32, u"Alarm"},
        {"an edit", NameEditId, u"Wake up", 32, u"Wake up"},
        {"exactly enough room", NameEditId, nullptr, 8, u"Wake up"},
        {"one character short", NameEditId, nullptr, 7, u"Wake u"},
        {"room for the terminator only", NameEditId, nullptr, 1, u""},
        {"an empty text", NameEditId, u"", 32, u""},
        {"a static text", NoteId, u"Every day", 32, u"Every day"},
        {"a check box, cut", DailyId, u"Weekly", 4, u"Wee"},
        {"no such control", 999, nullptr, 32, u""},
    };
    DialogScript script;
    Run(&Form, script, {[&] {
        const HWND dlg = script.hwnd;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.set) {
                EXPECT_TRUE(SetDlgItemTextW(dlg, c.id, c.set));
            }
            WCHAR buffer[40];
            std::fill(std::begin(buffer), std::end(buffer), u'#');
            // Answers the number of characters copied. For an id that does not exist it is 0, and
            // the buffer is still terminated.
            EXPECT_EQ(GetDlgItemTextW(dlg, c.id, buffer, c.room), c.text.size());
            EXPECT_EQ(std::u16string(buffer), c.text);
            EXPECT_EQ(buffer[c.room], u'#') << "wrote past the room it was given";
        }
        // With no control of that id the text has nowhere to go, and the call must say so.
        EXPECT_FALSE(SetDlgItemTextW(dlg, 999, u"lost"));
        EndLater(dlg, IDOK);
    }});
    // The edit told the dialog of both texts set into it.
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "dialog WM_COMMAND 63 EN_CHANGE"), 2);
}

} // namespace
