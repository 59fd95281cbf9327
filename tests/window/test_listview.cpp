// The list view as the program's task list has it: what it asks and tells its parent, owner
// drawing, item texts, inserting and deleting, scrolling.

#include "window/recorder.h"

#include <algorithm>

namespace windowtest {
namespace {

// The list is driven through window messages, and the helpers here wrap the ones the tests repeat.
// A test first calls MakeList, which makes the parent screen and the rows, then acts on the list
// by message or by a simulated tap or key. It compares what reached the parent, in Log or Draws,
// and what the list answers about itself. Both records keep growing, so a test clears them right
// before the action it wants to judge.
class ListViewTest : public WindowTest {
  protected:
    // A list of 200 x height pixels at the screen's top left, with the rows given.
    HWND MakeList(int rows, int height = 200, DWORD style = OwnerDrawnListStyle) {
        // Each call makes a new screen, so a test that builds lists in a loop gives every list a
        // parent of its own, and screen_ holds only the latest.
        screen_ = MakeScreen();
        // For a child window the menu argument carries the control id. The cast through intptr_t
        // widens the int to pointer size first.
        HWND list = CreateWindowExW(0, WC_LISTVIEWW, nullptr, style, 0, 0, 200, height, screen_,
                                    reinterpret_cast<HMENU>(static_cast<std::intptr_t>(ListId)),
                                    GetModuleHandleW(nullptr), nullptr);
        // The text ends in a single character counted up from '0', so row 3 is "Row 3". Only rows
        // 0 to 9 get a digit this way; longer lists insert their own texts.
        for (int i = 0; i < rows; ++i)
            Insert(list, i, u"Row " + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        return list;
    }
    // The text is taken by value because pszText wants a writable pointer. The copy lives until
    // SendMessageW has returned. The result is the index the row really got, which can differ from
    // the one asked for.
    static LRESULT Insert(HWND list, int at, std::u16string text) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = at;
        item.pszText = text.data();
        return SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    // The buffer starts uninitialized, so this relies on the list writing a terminator even for a
    // row that does not exist. One test reads row 0 of an empty list this way and expects an empty
    // text. The buffer has room for 63 characters and the terminator.
    static std::u16string Text(HWND list, int row) {
        WCHAR buffer[64];
        LVITEMW item{};
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    // The mask names the bits to touch and state gives their new values; bits outside the mask
    // stay as they are. With LVIS_SELECTED alone in the mask the focus is left alone. Row -1
    // applies the change to all rows.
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
        // The search starts after the given row, so -1 begins at row 0 and each answer is the next
        // starting point. With rows 0 and 2 selected, i goes from -1 to 0, then 2, then -1, which
        // ends the loop.
        for (int i = -1; (i = static_cast<int>(SendMessageW(
                              list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
            walked.push_back(i);
        std::vector<int> byState;
        const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED) ==
                LVIS_SELECTED)
                byState.push_back(i);
        // A mismatch fails the test but does not stop it: the walked rows are still returned for
        // the caller's own comparison.
        EXPECT_EQ(walked, byState) << "LVM_GETNEXTITEM and LVM_GETITEMSTATE disagree";
        return walked;
    }
    static RECT RowRect(HWND list, int row) {
        // The left field carries the question in: LVIR_BOUNDS asks for the whole row. The list
        // then overwrites it with the answer in client coordinates.
        RECT rc{LVIR_BOUNDS, 0, 0, 0};
        EXPECT_TRUE(SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                                 reinterpret_cast<LPARAM>(&rc)));
        return rc;
    }

    HWND screen_ = nullptr;
};

// The measure request is sent during creation, so Log is compared twice: once straight after
// MakeList, and again after rows were added, messages pumped and the window painted. The second
// look must find the same entries, which shows that the height is kept and not asked for per row
// or per paint.
TEST_F(ListViewTest, OwnerDrawnListAsksItsParentForTheRowHeightOnceWhileBeingCreated) {
    struct Case {
        const char* name;
        DWORD style;
        UINT answer;
        std::vector<std::string> log;
    };
    const std::string measure =
        "WM_MEASUREITEM type " + std::to_string(ODT_LISTVIEW) + " id " + std::to_string(ListId);
    // Two different heights show that the parent's answer is used and not a built-in height. The
    // last style lacks LVS_OWNERDRAWFIXED, so its log is empty although an answer of 30 is ready.
    const Case cases[] = {
        {"owner drawn, tall rows", OwnerDrawnListStyle, 30, {measure}},
        {"owner drawn, short rows", OwnerDrawnListStyle, 11, {measure}},
        {"drawn by the list itself", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 30, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the log and setting the answer have to come before MakeList, since the parent
        // is asked while CreateWindowExW is still running.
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

        // Only an owner-drawn list takes its height from the parent. With an answer of 11, row 0
        // covers 0 to 11 and row 3 covers 33 to 44. Row 0 starting at 0 also means that no column
        // header takes space above it.
        if (c.style & LVS_OWNERDRAWFIXED) {
            const LONG h = static_cast<LONG>(c.answer);
            EXPECT_EQ(RowRect(list, 0).top, 0);
            EXPECT_EQ(RowRect(list, 0).bottom, h);
            EXPECT_EQ(RowRect(list, 3).top, 3 * h);
            EXPECT_EQ(RowRect(list, 3).bottom, 4 * h);
        }
    }
}

// All steps act on the same list, so each one starts from the selection and focus the step before
// it left. In the log S stands for selected, F for focused and - for neither. The changes must
// come before NM_CLICK, so that a parent handling the click already finds the new selection.
TEST_F(ListViewTest, TapsChangeTheSelectionAndThenReportTheClick) {
    HWND list = MakeList(4); // rows of 30 pixels: 0..119, nothing from 120 to 199
    struct Step {
        const char* name;
        int y;
        std::vector<std::string> log;
        std::vector<int> selected;
    };
    // The row is y divided by 30: 45 is row 1, 100 is row 3, and 29 is the last pixel line of row
    // 0. The tap at 170 takes away only S, so row 0 keeps F. That is why the next tap, at 75,
    // reports row 0 going from F to nothing before row 2 gains both.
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
    // The log entries of this tap do not matter, as each step clears the log before its key.
    UserTap(list, 50, 45); // row 1, and the list gets the focus
    struct Step {
        const char* name;
        int key;
        std::vector<std::string> log;
        int selected;
    };
    // A move gives two notifications, the old row losing its state first. At either end the key
    // gives none at all and does not wrap round, so the same row stays selected.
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
        // The braces make a vector holding this one row, not a vector of that length.
        EXPECT_EQ(Selected(list), std::vector<int>{s.selected});
    }
}

// What the device sends a list for the user's taps and keys, sent straight to it: the list's own
// reaction, with nothing of the toolkit's between.
TEST_F(ListViewTest, KeyAndMouseMessagesMoveTheSelectionAsTheUserDoes) {
    HWND list = MakeList(4); // rows of 30 pixels: 0..119, nothing from 120 to 199
    // This matches a change by its row only and not by the states before and after. A move from
    // row 1 to row 2 therefore reads as changed(1), for the row losing its state, then changed(2).
    const auto changed = [](int row) {
        return Message{WM_NOTIFY, sent | id | lparam, 0, row, LVN_ITEMCHANGED};
    };
    const Message click{WM_NOTIFY, sent | id, 0, 0, NM_CLICK};
    // Mouse messages carry client coordinates packed into one value, x in the low word and y in
    // the high word.
    const auto at = [](int x, int y) {
        return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
    };
    struct Step {
        const char* name;
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        std::vector<Message> seen;
        std::vector<int> selected;
    };
    // The steps build on each other. The four rows take 120 of the 200 pixels, so a page reaches
    // past either end and stops at row 3 or row 0. The press at 170 clears the selection but
    // leaves the focus on row 3. Up therefore counts from there: row 3 changes because it loses
    // the focus, and row 2 becomes the selected one.
    const Step steps[] = {
        {"a press on row 1 chooses it, then reports the click",
         WM_LBUTTONDOWN,
         MK_LBUTTON,
         at(50, 45),
         {changed(1), click},
         {1}},
        {"the release tells nothing", WM_LBUTTONUP, 0, at(50, 45), {}, {1}},
        {"down moves to the next row", WM_KEYDOWN, VK_DOWN, 1, {changed(1), changed(2)}, {2}},
        {"home goes to the first row", WM_KEYDOWN, VK_HOME, 1, {changed(2), changed(0)}, {0}},
        {"page down stops at the last row", WM_KEYDOWN, VK_NEXT, 1, {changed(0), changed(3)}, {3}},
        {"page up stops at the first row", WM_KEYDOWN, VK_PRIOR, 1, {changed(3), changed(0)}, {0}},
        {"end goes to the last row", WM_KEYDOWN, VK_END, 1, {changed(0), changed(3)}, {3}},
        {"a key that moves nothing tells nothing", WM_KEYDOWN, VK_LEFT, 1, {}, {3}},
        {"a character tells nothing", WM_CHAR, u'a', 1, {}, {3}},
        {"a press below the rows clears the selection and keeps the focus",
         WM_LBUTTONDOWN,
         MK_LBUTTON,
         at(50, 170),
         {changed(3), click},
         {}},
        {"up from the focused row without a selection",
         WM_KEYDOWN,
         VK_UP,
         1,
         {changed(3), changed(2)},
         {2}},
    };
    for (const Step& s : steps) {
        // Without this the messages of making the list, or of the step before, would stand in
        // front of the expected sequence.
        ResetRecorder();
        SendMessageW(list, s.msg, s.wParam, s.lParam);
        ExpectSequence(s.seen, s.name);
        EXPECT_EQ(Selected(list), s.selected) << s.name;
    }
    EXPECT_EQ(GetFocus(), list);
}

// A procedure put in front of the list's sees the user's keys and taps as the list's messages, and
// what it keeps from the list never reaches it.
WNDPROC ListsOwnProc = nullptr;
// A window procedure gets no pointer to the test, so what it saw and the procedure it forwards to
// live at namespace scope.
std::vector<std::string> SubclassSaw;

// A message is recorded before it is decided whether the list gets it, so a key that is held back
// still shows in SubclassSaw. ListsOwnProc must hold the replaced procedure before a message
// arrives here, since everything else is forwarded to it.
LRESULT KeepDownFromTheList(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KEYDOWN) SubclassSaw.push_back("WM_KEYDOWN " + std::to_string(wParam));
    if (msg == WM_LBUTTONDOWN) SubclassSaw.push_back("WM_LBUTTONDOWN");
    // Returning here without calling the list's procedure is what keeps the key from it.
    if (msg == WM_KEYDOWN && wParam == VK_DOWN) return 0;
    return CallWindowProcW(ListsOwnProc, hwnd, msg, wParam, lParam);
}

TEST_F(ListViewTest, ASubclassSeesTheUsersInputAsMessagesAndMayKeepItFromTheList) {
    HWND list = MakeList(4);
    // The call returns the procedure it replaces, which is the one to forward to.
    ListsOwnProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeepDownFromTheList)));
    ASSERT_TRUE(ListsOwnProc);
    SubclassSaw.clear();
    struct Step {
        const char* name;
        int key; // 0: a tap on row 2
        std::vector<std::string> saw;
        std::vector<int> selected;
    };
    // The last step also proves the one before it. From row 2, up leads to row 1 only if the list
    // never saw the down key; otherwise it would have gone to row 3 and come back to row 2.
    const Step steps[] = {
        {"a tap goes through to the list", 0, {"WM_LBUTTONDOWN"}, {2}},
        {"down is kept from the list", VK_DOWN, {"WM_KEYDOWN " + std::to_string(VK_DOWN)}, {2}},
        {"up goes through", VK_UP, {"WM_KEYDOWN " + std::to_string(VK_UP)}, {1}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        SubclassSaw.clear();
        if (s.key)
            UserPressKey(list, s.key);
        else
            UserTap(list, 50, 75);
        EXPECT_EQ(SubclassSaw, s.saw);
        EXPECT_EQ(Selected(list), s.selected);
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
    // Without LVS_SINGLESEL, selecting one row leaves the others selected.
    const DWORD multi = WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED;
    // Within a case the steps add up on one list. Under single selection, row 2 takes the
    // selection from row 0, selecting it again is silent, and giving row 3 the focus does not move
    // it. Under multiple selection, row -1 selects everything, yet row 2 was selected already and
    // so is not reported: only 0, 1 and 3 are.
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
        // Each case starts with a new list, so no selection carries over from the other style.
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
    // The row is selected before anything has been painted, so the very first paint must already
    // mark it.
    SetState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
    struct Case {
        const char* name;
        void (*paint)(HWND list);
    };
    // The first way uses the paint that is still due from creating the list, so it has to stay
    // first. The lambdas capture nothing, which lets them convert to plain function pointers.
    const Case cases[] = {
        {"first paint, pumped", [](HWND) { PumpMessages(); }},
        {"InvalidateRect, then UpdateWindow",
         [](HWND list) {
             // This marks the whole list for painting and the next call paints it at once, without
             // waiting for the queue.
             InvalidateRect(list, nullptr, TRUE);
             UpdateWindow(list);
         }},
        {"LVM_REDRAWITEMS, then pumped",
         [](HWND list) {
             // The range names all six rows, including 4 and 5, which are out of sight. The parent
             // must still be asked for rows 0 to 3 only.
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
            // Only the selected bit is compared; other state bits, such as focus, may be set or
            // not.
            EXPECT_EQ(d.itemState & ODS_SELECTED, row == 2 ? ODS_SELECTED : 0u);
            // The rectangle handed to the parent must agree with the one the list reports, also
            // for row 3, which the lower edge cuts at 100.
            const RECT rc = RowRect(list, row);
            EXPECT_EQ(d.rcItem.left, rc.left);
            EXPECT_EQ(d.rcItem.top, rc.top);
            EXPECT_EQ(d.rcItem.right, rc.right);
            EXPECT_EQ(d.rcItem.bottom, rc.bottom);
        }
        // This checks the order too, and that no row is drawn twice in one paint.
        EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3}));
    }

    // What the parent drew is what shows, and a tap moves the mark.
    struct Probe {
        int y;
        COLORREF before;
        COLORREF after;
    };
    // The heights fall in rows 0, 1, 2 and 3; 95 lies in the ten lines of row 3 that show. The tap
    // at 15 moves the selection from row 2 to row 0, so only those two colors swap.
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
    // The tap changes the state, but the pixels follow only when the waiting paint is handled.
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
    // "Alarm clock" has 11 characters and needs 12 places with its terminator. Room for 11
    // therefore loses the last letter, and room for 6 leaves "Alarm". A missing row answers 0 and
    // still gives an empty, terminated text.
    const Case cases[] = {
        {"room for the terminator only", 0, 1, u""},   {"cut", 0, 6, u"Alarm"},
        {"one character short", 0, 11, u"Alarm cloc"}, {"exactly enough", 0, 12, u"Alarm clock"},
        {"more than enough", 0, 20, u"Alarm clock"},   {"no such row", 5, 20, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WCHAR buffer[32];
        // The fill holds no terminator, so one found later was written by the list. It also makes
        // the first place past the given room recognizable; the largest room is 20, well inside
        // the 32.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        LVITEMW item{};
        item.pszText = buffer;
        item.cchTextMax = c.room;
        const LRESULT n = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(c.row),
                                       reinterpret_cast<LPARAM>(&item));
        // The count leaves out the terminator and is that of the text after cutting.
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
    // The rows grow as A; B A; B A C; B D A C; B D A C E. The 99 lies past the end and becomes
    // index 2, while 4 equals the count at that time and so appends as well.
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

    // This gives the list a selection and a focus to lose, so the checks below can tell whether
    // deleting all rows drops them.
    SetState(list, 3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
    // Starting at -1 with LVNI_ALL asks for the first row of any state, so -1 means there is none.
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

TEST_F(ListViewTest, TheScrollRangeFollowsRowsChangedWithoutAPause) {
    HWND list = MakeList(0);
    const auto top = [list] { return SendMessageW(list, LVM_GETTOPINDEX, 0, 0); };
    // FALSE says that a row showing only in part is not enough: the list must scroll until it is
    // in view as a whole.
    const auto ensureVisible = [list](int row) {
        SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    };
    for (int i = 0; i < 40; ++i)
        Insert(list, i, u"Row");
    // No message has been handled since the rows came: the last one is still reached.
    ensureVisible(39);
    const RECT last = RowRect(list, 39);
    RECT client{};
    GetClientRect(list, &client);
    EXPECT_GT(top(), 0);
    EXPECT_LE(last.bottom, client.bottom);
    EXPECT_GE(last.top, 0);

    // Rows taken away pull the view back within what is left.
    for (int i = 39; i >= 5; --i)
        SendMessageW(list, LVM_DELETEITEM, static_cast<WPARAM>(i), 0);
    const RECT firstLeft = RowRect(list, 0);
    EXPECT_GE(firstLeft.bottom, 0) << "the view stays below the rows that are left";
    ensureVisible(0);
    EXPECT_EQ(top(), 0);

    // The range has to grow again after it shrank, once more with no message handled in between.
    for (int i = 5; i < 40; ++i)
        Insert(list, i, u"Row");
    ensureVisible(39);
    // The position is kept to compare it after pumping, since a late update of the range could
    // otherwise move the view.
    const LRESULT scrolled = top();
    EXPECT_GT(scrolled, 0);
    // Handling the messages that wait changes nothing the program has seen.
    PumpMessages();
    EXPECT_EQ(top(), scrolled);
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(top(), 0);
}

} // namespace
} // namespace windowtest
