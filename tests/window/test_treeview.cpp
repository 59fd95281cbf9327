// The tree view: placing and sorting items, walking them, reading them, and what it tells its
// parent when the program or the user selects and opens items.

#include "window/recorder.h"

namespace windowtest {
namespace {

// The tests drive a tree view through window messages alone and read it back the same way. Insert
// builds the tree, Next steps from item to item, and Children turns one level into strings such as
// "b#1" that a test compares as a list. TreeViewTest starts each test on an empty tree, and
// TreeNotifyTest swaps it for a visible one holding four items, so that it can also compare what
// the parent was told with an expected sequence. That comparison depends on order: set-up and
// focus changes come first, then the recorder is reset, then the action under test runs. Most
// tables of steps run on one tree, so a step starts from the state the one before it left.
class TreeViewTest : public ControlTest {
  protected:
    // A failed ASSERT_TRUE here keeps the test body from running, so the tests can use tree_
    // without checking it again.
    void SetUp() override {
        ControlTest::SetUp();
        tree_ = MakeTree();
        ASSERT_TRUE(tree_);
    }
    // Each call makes another window. Tests call it again for a second tree beside tree_, or for
    // an empty one after destroying the old.
    HWND MakeTree() { return Make(WC_TREEVIEWW, nullptr, 51, WS_BORDER | TVS_HASLINES, 2); }

    // Takes the tree as an argument so that a test can also fill a tree other than tree_. The text
    // comes by value because pszText wants a writable pointer; that buffer is gone once the call
    // returns. The result is null when the tree refuses the item.
    static HTREEITEM Insert(HWND tree, HTREEITEM parent, HTREEITEM after, std::u16string text,
                            LPARAM param) {
        TVINSERTSTRUCTW ins{};
        ins.hParent = parent;
        ins.hInsertAfter = after;
        // The mask names the fields that count; the rest of the item stays zeroed.
        ins.item.mask = TVIF_TEXT | TVIF_PARAM;
        ins.item.pszText = text.data();
        ins.item.lParam = param;
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    }
    HTREEITEM Insert(HTREEITEM parent, HTREEITEM after, std::u16string text, LPARAM param) {
        return Insert(tree_, parent, after, std::move(text), param);
    }
    // The code is one of the TVGN_ values. For TVGN_ROOT and TVGN_CARET the answer does not depend
    // on the item, so callers may pass null.
    HTREEITEM Next(WPARAM code, HTREEITEM item) {
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree_, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    // Counts the items of every level, not the roots alone: six roots, three children and one
    // grandchild give 10.
    LRESULT Count() { return SendMessageW(tree_, TVM_GETCOUNT, 0, 0); }
    // The parent's children in order (null: the roots), each as its text and its param.
    std::vector<std::string> Children(HTREEITEM parent) {
        std::vector<std::string> out;
        // The first item comes from TVGN_ROOT or TVGN_CHILD and the others from TVGN_NEXT. The
        // limit of 50 ends the walk even if sibling links ran in a circle; a level with more items
        // would come back cut short.
        for (HTREEITEM i = parent ? Next(TVGN_CHILD, parent) : Next(TVGN_ROOT, nullptr);
             i && out.size() < 50; i = Next(TVGN_NEXT, i)) {
            // The room of 32 includes the terminator, so texts in these tests must stay within 31
            // characters to be read whole.
            WCHAR text[32] = {};
            TVITEMW item{};
            item.mask = TVIF_TEXT | TVIF_PARAM;
            item.hItem = i;
            item.pszText = text;
            item.cchTextMax = 32;
            SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            out.push_back(Narrow(text) + "#" + std::to_string(item.lParam));
        }
        return out;
    }

    // The helpers read this at each call, so a test or derived fixture can put another tree here
    // and go on using them.
    HWND tree_ = nullptr;
};

TEST_F(TreeViewTest, SortedInsertsFindTheirPlaceByTextWhateverTheOrder) {
    struct Case {
        const char* name;
        std::vector<std::u16string> inserts; // each item's param is its place in this list
        std::vector<std::string> order;
    };
    // Because the param is the insert position, the expected order also shows how ties are
    // settled. For "b", "B", "a", "b", "A" the two a's come first as 2, 4 and then the b's as 0,
    // 1, 3. Digits are compared as characters, so "10" comes before "9", and "10" before "10:00"
    // because it is the beginning of it.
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
        // Reading between inserts needs the order to be right at every point, while the other two
        // modes only need it at the end. A tree that put its sorting off until it was read would
        // have to pass both ways.
        for (const Mode mode : {Roots, UnderAParent, LookedAtEveryTime}) {
            const bool underAParent = mode == UnderAParent;
            SCOPED_TRACE(std::string(c.name) + (underAParent ? ", under a parent"
                                                : mode == LookedAtEveryTime
                                                    ? ", looked at every time"
                                                    : ", roots"));
            // Each round needs an empty tree, or the items of the round before would be in the
            // order and in the count.
            DestroyWindow(tree_);
            tree_ = MakeTree();
            // The param 99 lies outside the insert positions, so the parent cannot be mistaken for
            // one of the sorted items.
            HTREEITEM parent = underAParent ? Insert(TVI_ROOT, TVI_LAST, u"parent", 99) : TVI_ROOT;
            for (std::size_t i = 0; i < c.inserts.size(); ++i) {
                EXPECT_TRUE(Insert(parent, TVI_SORT, c.inserts[i], static_cast<LPARAM>(i)));
                // The strings are thrown away; only the reading matters. In this mode the items
                // are roots, hence the null.
                if (mode == LookedAtEveryTime) Children(nullptr);
            }
            // Children knows the roots by null, not by TVI_ROOT, which it would take for an item
            // and ask for its first child.
            EXPECT_EQ(Children(underAParent ? parent : nullptr), c.order);
            if (underAParent) {
                // The sorted items must all have stayed under the parent.
                EXPECT_EQ(Children(nullptr), std::vector<std::string>{"parent#99"});
            }
            // The parent counts too: three inserts under it make 4.
            EXPECT_EQ(Count(), static_cast<LRESULT>(c.inserts.size() + (underAParent ? 1 : 0)));
        }
    }
}

TEST_F(TreeViewTest, FirstLastAndAfterAnItemPlaceItemsAmongTheirSiblings) {
    HTREEITEM b = Insert(TVI_ROOT, TVI_LAST, u"b", 1);
    HTREEITEM d = Insert(TVI_ROOT, TVI_LAST, u"d", 2);
    ASSERT_TRUE(b && d);
    // From b, d this gives a, b, d; then c goes in behind b, e behind d, which was last until
    // then, and f at the end.
    Insert(TVI_ROOT, TVI_FIRST, u"a", 3);
    Insert(TVI_ROOT, b, u"c", 4);
    Insert(TVI_ROOT, d, u"e", 5);
    // A null parent means the roots, just as TVI_ROOT does.
    Insert(nullptr, TVI_LAST, u"f", 6);
    const std::vector<std::string> roots = {"a#3", "b#1", "c#4", "d#2", "e#5", "f#6"};
    EXPECT_EQ(Children(nullptr), roots);

    // b2 goes in first so that b1 has something to be put before and b3 something to follow. The
    // item under b2 must not show up when b's own children are read.
    HTREEITEM b2 = Insert(b, TVI_LAST, u"b2", 7);
    Insert(b, TVI_FIRST, u"b1", 8);
    Insert(b, b2, u"b3", 9);
    Insert(b2, TVI_LAST, u"deep", 10);
    EXPECT_EQ(Children(b), (std::vector<std::string>{"b1#8", "b2#7", "b3#9"}));
    EXPECT_EQ(Children(b2), std::vector<std::string>{"deep#10"});
    EXPECT_EQ(Children(nullptr), roots) << "children showed up among the roots";
    EXPECT_EQ(Count(), 10);

    // A parent that is no item of this tree makes nothing.
    HWND otherTree = MakeTree();
    // This handle is a real item, only of another tree, so a check that it is some valid item is
    // not enough; the tree must know its own.
    HTREEITEM foreign = Insert(otherTree, TVI_ROOT, TVI_LAST, u"foreign", 11);
    ASSERT_TRUE(foreign);
    // A non-null address that was never an item. The tree has to look it up among its items before
    // using what it points to.
    int notAnItem = 0;
    EXPECT_EQ(Insert(foreign, TVI_LAST, u"lost", 12), nullptr);
    EXPECT_EQ(Insert(reinterpret_cast<HTREEITEM>(&notAnItem), TVI_LAST, u"lost", 13), nullptr);
    EXPECT_EQ(Count(), 10);
    // The refused child must not have landed in the tree that does own the parent.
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
    // A null handle among these would equal "none" in the table below and turn the meaning of its
    // rows around.
    ASSERT_TRUE(a && b && a1 && a2 && a2x);
    int notAnItem = 0;
    const HTREEITEM none = nullptr;
    struct Case {
        const char* name;
        WPARAM code;
        HTREEITEM from;
        HTREEITEM found;
    };
    // TVGN_ROOT gives the first root wherever it is asked from. TVGN_NEXT stays on its level:
    // after a2 comes nothing, although b is the next item further out.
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
    // The room counts the terminator. "Wake up" has 7 characters, so it needs 8; room for 7 leaves
    // "Wake u", and room for 5 leaves "Wake".
    const Case cases[] = {
        {"room for the terminator only", 1, u""}, {"cut", 5, u"Wake"},
        {"one character short", 7, u"Wake u"},    {"exactly enough", 8, u"Wake up"},
        {"more than enough", 20, u"Wake up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WCHAR buffer[32];
        // The filler makes any write show. A missing terminator would let the text run on into it,
        // and a write past the room would replace the one at that index. The largest room is 20,
        // so that index stays inside the 32.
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
        EXPECT_EQ(info.cChildren, 1);
    }

    TVITEMW info{};
    info.mask = TVIF_PARAM | TVIF_CHILDREN;
    info.hItem = child;
    // Starts at a value that is not the answer, so that the 0 below shows the tree wrote the
    // field. The mask leaves the text out, so the null pszText is not used.
    info.cChildren = 5;
    EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(info.lParam, 7);
    EXPECT_EQ(info.cChildren, 0);

    int notAnItem = 0;
    // Everything but the handle stays as in the call that just succeeded, so the handle alone is
    // the reason for the refusal.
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

    // With wParam 0 only the direct children of b change places. The roots and the children of y
    // keep their insert order, which the two checks after it show.
    EXPECT_TRUE(SendMessageW(tree_, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(b)));
    EXPECT_EQ(Children(b), (std::vector<std::string>{"y#6", "z#5"}));
    EXPECT_EQ(Children(nullptr), (std::vector<std::string>{"c#1", "a#2", "b#3", "A#4"}));
    EXPECT_EQ(Children(y), (std::vector<std::string>{"x2#7", "x1#8"}));

    // The roots, equal texts in the order they were; the children go with their parents.
    EXPECT_TRUE(SendMessageW(tree_, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
    // a was inserted before A and the two compare equal, so a stays in front.
    EXPECT_EQ(Children(nullptr), (std::vector<std::string>{"a#2", "A#4", "b#3", "c#1"}));
    EXPECT_EQ(Children(b), (std::vector<std::string>{"y#6", "z#5"}));
    EXPECT_EQ(Children(y), (std::vector<std::string>{"x2#7", "x1#8"}));

    // Recursing from the roots, as the program's preview does, reaches the grandchildren.
    EXPECT_TRUE(SendMessageW(tree_, TVM_SORTCHILDREN, 1, 0));
    // The item 0 stands for the roots here, and wParam 1 makes the sort go down through b to y.
    EXPECT_EQ(Children(y), (std::vector<std::string>{"x1#8", "x2#7"}));
    // Sorting moves items and must neither lose nor double any of the 8.
    EXPECT_EQ(Count(), 8);

    int notAnItem = 0;
    EXPECT_FALSE(SendMessageW(tree_, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(&notAnItem)));
}

// What the tree tells its parent when items are selected and opened: one notification for every
// change, sent while it happens, nothing for a change that changes nothing, and nothing more
// through the queue. The layer sends no TVN_SELCHANGINGW nor TVN_ITEMEXPANDINGW.
class TreeNotifyTest : public TreeViewTest {
  protected:
    // The control id, which the expected notifications carry as their wparam.
    static constexpr int TallId = 52;
    void SetUp() override {
        TreeViewTest::SetUp();
        // The base fixture's tree goes away first; the helpers then work on the new one through
        // tree_.
        DestroyWindow(tree_);
        // Tall enough for every row: a (a1, a2), b.
        tree_ = CreateWindowExW(0, WC_TREEVIEWW, nullptr, WS_CHILD | WS_VISIBLE | TVS_HASLINES, 10,
                                10, 150, 300, screen_,
                                reinterpret_cast<HMENU>(static_cast<std::intptr_t>(TallId)),
                                GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(tree_);
        // The tests start from this state: a closed with two children, b without any, nothing
        // selected.
        a_ = Insert(TVI_ROOT, TVI_LAST, u"a", 1);
        a1_ = Insert(a_, TVI_LAST, u"a1", 2);
        a2_ = Insert(a_, TVI_LAST, u"a2", 3);
        b_ = Insert(TVI_ROOT, TVI_LAST, u"b", 4);
        ASSERT_TRUE(a_ && a1_ && a2_ && b_);
        PumpMessages(); // the widget shows the items
        // Comes after the inserts and the pumping, so that nothing they caused counts in a test.
        ResetRecorder();
    }
    // Builds the notification a test expects. The flags name the fields to compare, with "sent"
    // asking that it came by a direct call, not through the queue. The lparam field holds the item
    // selected, null when the selection was cleared.
    static Message Selected(HTREEITEM item, UINT how) {
        return {WM_NOTIFY,       sent | wparam | lparam | id | action,
                TallId,          reinterpret_cast<LPARAM>(item),
                TVN_SELCHANGEDW, how};
    }
    // The action is the direction the item went, TVE_EXPAND or TVE_COLLAPSE. A toggle is also
    // expected as one of these two.
    static Message Expanded(HTREEITEM item, WPARAM how) {
        return {WM_NOTIFY,
                sent | wparam | lparam | id | action,
                TallId,
                reinterpret_cast<LPARAM>(item),
                TVN_ITEMEXPANDEDW,
                static_cast<UINT>(how)};
    }
    // The state the tree reports for the item: TVIS_SELECTED and TVIS_EXPANDED.
    UINT State(HTREEITEM item) {
        TVITEMW info{};
        info.mask = TVIF_STATE;
        info.hItem = item;
        // Only these two bits are asked for, so a test can compare the whole value: 0 means closed
        // and not selected.
        info.stateMask = TVIS_SELECTED | TVIS_EXPANDED;
        SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
        return info.state;
    }

    HTREEITEM a_ = nullptr, a1_ = nullptr, a2_ = nullptr, b_ = nullptr;
};

TEST_F(TreeNotifyTest, ProgramsSelectAndExpandAreToldAtOnceWithTheActionUnknown) {
    struct Step {
        const char* name;
        UINT msg;
        WPARAM wParam;
        HTREEITEM item;
        LRESULT answer;
        std::vector<Message> sequence;
    };
    // The steps build on each other. Selecting a2 leaves its parent closed, which is why the later
    // expand still has a change to tell. A request that changes nothing still answers TRUE; FALSE
    // is for one that cannot be done, such as opening b, which has no children.
    const Step steps[] = {
        {"select a root", TVM_SELECTITEM, TVGN_CARET, a_, TRUE, {Selected(a_, TVC_UNKNOWN)}},
        {"select it again: no change, nothing told", TVM_SELECTITEM, TVGN_CARET, a_, TRUE, {}},
        {"select another root", TVM_SELECTITEM, TVGN_CARET, b_, TRUE, {Selected(b_, TVC_UNKNOWN)}},
        {"select a child of a closed item",
         TVM_SELECTITEM,
         TVGN_CARET,
         a2_,
         TRUE,
         {Selected(a2_, TVC_UNKNOWN)}},
        {"select nothing",
         TVM_SELECTITEM,
         TVGN_CARET,
         nullptr,
         TRUE,
         {Selected(nullptr, TVC_UNKNOWN)}},
        {"TVGN_ROOT is no selection", TVM_SELECTITEM, TVGN_ROOT, a_, FALSE, {}},
        {"expand", TVM_EXPAND, TVE_EXPAND, a_, TRUE, {Expanded(a_, TVE_EXPAND)}},
        {"expand an open item: nothing told", TVM_EXPAND, TVE_EXPAND, a_, TRUE, {}},
        {"collapse", TVM_EXPAND, TVE_COLLAPSE, a_, TRUE, {Expanded(a_, TVE_COLLAPSE)}},
        {"collapse a closed item: nothing told", TVM_EXPAND, TVE_COLLAPSE, a_, TRUE, {}},
        {"toggle opens", TVM_EXPAND, TVE_TOGGLE, a_, TRUE, {Expanded(a_, TVE_EXPAND)}},
        {"toggle closes", TVM_EXPAND, TVE_TOGGLE, a_, TRUE, {Expanded(a_, TVE_COLLAPSE)}},
        {"an item without children does not expand", TVM_EXPAND, TVE_EXPAND, b_, FALSE, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(SendMessageW(tree_, s.msg, s.wParam, reinterpret_cast<LPARAM>(s.item)), s.answer);
        // Checked before any pumping, so a notification that only came through the queue would be
        // missing here. The pumping after it then shows that none comes late or twice.
        ExpectSequence(s.sequence, "during the SendMessage");
        PumpRecorded();
        ExpectSequence({}, "through the queue");
    }
    // The table selected nothing in its fifth step and closed a in its last toggle, so both checks
    // find the tree as it began.
    EXPECT_EQ(Next(TVGN_CARET, nullptr), nullptr);
    EXPECT_EQ(State(a_), 0u);

    // The notified state is the one the tree reports afterwards.
    SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a_));
    SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a1_));
    ExpectSequence({Expanded(a_, TVE_EXPAND), Selected(a1_, TVC_UNKNOWN)}, "expand, then select");
    // Equality with the one bit also shows that a, though open, is not selected.
    EXPECT_EQ(State(a_), static_cast<UINT>(TVIS_EXPANDED));
    EXPECT_EQ(State(a1_), static_cast<UINT>(TVIS_SELECTED));
    EXPECT_EQ(Next(TVGN_CARET, nullptr), a1_);
}

// As on the device, a tree that gets the keyboard with nothing selected starts on its first item,
// told as the program's choice is; one that has a selection keeps it.
TEST_F(TreeNotifyTest, TheFocusStartsOnTheFirstItemWhenNoneIsSelected) {
    // The focus needs somewhere else to be, so that giving it to the tree is a real change each
    // time.
    const HWND other = CreateWindowExW(0, WC_BUTTONW, u"other", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                       screen_, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetFocus(other);
    // Drops what moving the focus to the button may have recorded; only the tree's gain of it
    // counts.
    ResetRecorder();
    SetFocus(tree_);
    ExpectSequence({Selected(a_, TVC_UNKNOWN)}, "the first focus");
    EXPECT_EQ(Next(TVGN_CARET, nullptr), a_);

    // b, not a, because a tree that wrongly went back to its first item would then be noticed.
    SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b_));
    SetFocus(other);
    ResetRecorder();
    SetFocus(tree_);
    ExpectSequence({}, "a focus that finds a selection");
    EXPECT_EQ(Next(TVGN_CARET, nullptr), b_);

    // TVI_ROOT deletes every item, so a_, b_ and the other handles must not be used after this.
    SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    SetFocus(other);
    ResetRecorder();
    SetFocus(tree_);
    ExpectSequence({}, "an empty tree has nothing to start on");
    EXPECT_EQ(Next(TVGN_CARET, nullptr), nullptr);
}

TEST_F(TreeNotifyTest, UsersTapsAndKeysAreToldAsTheProgramsAre) {
    enum Kind { Tap, Key };
    struct Step {
        const char* name;
        Kind kind;
        int arg; // the key, or the y of the tap
        std::vector<Message> sequence;
        HTREEITEM caret;
    };
    // One walk through the tree, each step starting at the caret of the last. Right opens a and,
    // once it is open, moves to a1; left moves from a child to a and then closes it. With a
    // closed, the row below it is b, so down skips a1 and a2.
    const Step steps[] = {
        {"a tap on the first row selects it", Tap, 5, {Selected(a_, TVC_BYMOUSE)}, a_},
        {"right opens the selected item", Key, VK_RIGHT, {Expanded(a_, TVE_EXPAND)}, a_},
        {"right on an open item goes to its first child",
         Key,
         VK_RIGHT,
         {Selected(a1_, TVC_BYKEYBOARD)},
         a1_},
        {"down goes to the next child", Key, VK_DOWN, {Selected(a2_, TVC_BYKEYBOARD)}, a2_},
        {"left on a child goes to its parent", Key, VK_LEFT, {Selected(a_, TVC_BYKEYBOARD)}, a_},
        {"left closes the open item", Key, VK_LEFT, {Expanded(a_, TVE_COLLAPSE)}, a_},
        {"down passes the closed item's children",
         Key,
         VK_DOWN,
         {Selected(b_, TVC_BYKEYBOARD)},
         b_},
        {"down on the last row: no change, nothing told", Key, VK_DOWN, {}, b_},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.kind == Tap)
            UserTap(tree_, 40, s.arg);
        else
            UserPressKey(tree_, s.arg);
        ExpectSequence(s.sequence, "while the user acts");
        PumpRecorded();
        ExpectSequence({}, "through the queue");
        // Read after the pumping, so it is the caret the tree settled on, also for steps that tell
        // nothing.
        EXPECT_EQ(Next(TVGN_CARET, nullptr), s.caret);
    }
}

// The device's key messages, sent straight to the tree: the caret moves and items open and close
// as for the user's keys.
TEST_F(TreeNotifyTest, KeyMessagesMoveTheCaretAndOpenAndCloseItems) {
    // These keys need an item to start from; the reset then drops the notification this selection
    // sends.
    SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a_));
    ResetRecorder();
    struct Step {
        const char* name;
        int key;
        std::vector<Message> sequence;
        HTREEITEM caret;
    };
    // While a is open the rows are a, a1, a2, b. End therefore goes to b and up from there to a2,
    // not to a. After left has closed a, the caret is on the first row, where up and home have
    // nowhere to go.
    const Step steps[] = {
        {"right opens the item", VK_RIGHT, {Expanded(a_, TVE_EXPAND)}, a_},
        {"right again goes to its first child", VK_RIGHT, {Selected(a1_, TVC_BYKEYBOARD)}, a1_},
        {"end goes to the last item shown", VK_END, {Selected(b_, TVC_BYKEYBOARD)}, b_},
        {"up goes to the open item's last child", VK_UP, {Selected(a2_, TVC_BYKEYBOARD)}, a2_},
        {"left goes to the parent", VK_LEFT, {Selected(a_, TVC_BYKEYBOARD)}, a_},
        {"left again closes it", VK_LEFT, {Expanded(a_, TVE_COLLAPSE)}, a_},
        {"up on the first item: nothing told", VK_UP, {}, a_},
        {"home on the first item: nothing told", VK_HOME, {}, a_},
        {"a key that moves nothing", VK_F1, {}, a_},
    };
    for (const Step& s : steps) {
        // The message goes to the window itself, so no focus is needed. The lParam of 1 is a
        // repeat count of one.
        SendMessageW(tree_, WM_KEYDOWN, static_cast<WPARAM>(s.key), 1);
        ExpectSequence(s.sequence, s.name);
        EXPECT_EQ(Next(TVGN_CARET, nullptr), s.caret) << s.name;
    }
}

TEST_F(TreeNotifyTest, ADoubleClickOnAnItemIsToldAfterWhatItsFirstClickDid) {
    // The flags leave out lparam and action, so the 0 here is not compared and the test does not
    // say which item was hit.
    const Message doubleClick{WM_NOTIFY, sent | wparam | id, TallId, 0, NM_DBLCLK};
    struct Case {
        const char* name;
        int y;
        std::vector<Message> sequence;
        HTREEITEM caret;
    };
    // The second case runs on the tree the first one left, with a selected and open. Its y of 280
    // is still inside the window, 300 high, but below the four rows, so the caret must stay on a.
    const Case cases[] = {
        {"on an item with children: selects, opens, then tells the double click",
         5,
         {Selected(a_, TVC_BYMOUSE), Expanded(a_, TVE_EXPAND), doubleClick},
         a_},
        {"beside the items: nothing to act on, nothing told", 280, {}, a_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDoubleTap(tree_, 40, c.y);
        ExpectSequence(c.sequence, "while the user double-clicks");
        PumpRecorded();
        ExpectSequence({}, "through the queue");
        EXPECT_EQ(Next(TVGN_CARET, nullptr), c.caret);
    }
}

// The device's double-click message, sent straight to the tree: the tree tells it for an item
// under the point and for nothing beside the items.
TEST_F(TreeNotifyTest, ADoubleClickMessageOnAnItemIsToldAndBesideThemNothing) {
    const Message doubleClick{WM_NOTIFY, sent | wparam | id, TallId, 0, NM_DBLCLK};
    struct Case {
        const char* name;
        int y;
        std::vector<Message> sequence;
    };
    // No click came before the message, so the double click is all that is told: nothing is
    // selected or opened here, unlike when the user double-clicks.
    const Case cases[] = {
        {"on an item", 5, {doubleClick}},
        {"beside the items", 280, {}},
    };
    for (const Case& c : cases) {
        ResetRecorder();
        // The point is packed with x in the low word and y in the high one, in the tree's own
        // coordinates.
        SendMessageW(tree_, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(40, static_cast<WORD>(c.y)));
        ExpectSequence(c.sequence, c.name);
    }
}

} // namespace
} // namespace windowtest
