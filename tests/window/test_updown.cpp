// The up-down control over a number edit, as the program's time fields have it.

#include "window/recorder.h"

#include <utility>

namespace windowtest {
namespace {

// Ties an up-down control to a number edit and checks that the position, the edit's text and the
// EN_CHANGE its parent hears stay in step. SetUp makes both windows and joins them; tests then set
// a range, set a position, and move it by messages, keys or typed text. The position can be read
// from the edit, so what stands there decides what Pos answers and where the next arrow step
// starts. SetPos overwrites that text, which is why tests call it before they put in a text of
// their own.
constexpr int BuddyId = 31;
constexpr int ArrowsId = 32;

// An up-down control over a number edit, as the program's time fields have them.
class UpDownTest : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        buddy_ = Make(WC_EDITW, u"", BuddyId, WS_BORDER | ES_NUMBER, 0);
        // UDS_SETBUDDYINT makes the control write its position into the edit, and UDS_ARROWKEYS
        // lets the edit's up and down keys step it.
        arrows_ = Make(UPDOWN_CLASSW, u"", ArrowsId, UDS_SETBUDDYINT | UDS_ARROWKEYS, 1);
        ASSERT_TRUE(buddy_ && arrows_);
        // The edit must exist by now. The answer is the previous buddy, so 0 also shows that none
        // was attached before.
        EXPECT_EQ(SendMessageW(arrows_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy_), 0), 0);
        Log.clear();
    }

    // The up arrow moves toward upper, the down arrow toward lower.
    void SetRange(short upper, short lower) {
        // The upper end goes into the low word and the lower end into the high word. The casts to
        // WORD keep a negative end in its own half: -10 becomes 0xFFF6 and does not spill over.
        SendMessageW(arrows_, UDM_SETRANGE, 0,
                     MAKELONG(static_cast<WORD>(upper), static_cast<WORD>(lower)));
    }
    LRESULT SetPos(short pos) {
        return SendMessageW(arrows_, UDM_SETPOS, 0, MAKELONG(static_cast<WORD>(pos), 0));
    }
    // UDM_GETPOS: the position, and whether the high word says the buddy holds no position.
    std::pair<int, bool> Pos() {
        const auto answer = static_cast<std::uintptr_t>(SendMessageW(arrows_, UDM_GETPOS, 0, 0));
        // The cast back to short restores the sign: a low word of 0xFFFD is -3, not 65533.
        return {static_cast<short>(LOWORD(answer)), HIWORD(answer) != 0};
    }

    HWND buddy_ = nullptr;
    HWND arrows_ = nullptr;
    // How Log writes the buddy's EN_CHANGE, here "WM_COMMAND 31 EN_CHANGE".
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
    // Both ranges have the ends 1 and 20, only swapped, so the same steps and limits must hold
    // when upper is the smaller number.
    for (const Range& r : {Range{"up counts up", 20, 1}, Range{"up counts down", 1, 20}}) {
        SetRange(r.upper, r.lower);
        EXPECT_EQ(SendMessageW(arrows_, UDM_GETRANGE, 0, 0),
                  MAKELONG(static_cast<WORD>(r.upper), static_cast<WORD>(r.lower)));
        // The first range's steps end at 20, so this gives both rounds the same start and makes
        // before true.
        SetPos(10);
        int before = 10;
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(r.name) + ", " + s.name);
            Log.clear();
            // The answer is the old position as it was kept, not as it was asked for: after the 25
            // it is 20.
            EXPECT_EQ(SetPos(s.pos), before) << "UDM_SETPOS answers the old position";
            EXPECT_EQ(TextOf(buddy_), Utf16(s.kept));
            EXPECT_EQ(Log, std::vector<std::string>{changed_}) << "the buddy tells its parent";
            EXPECT_EQ(Pos(), std::make_pair(static_cast<int>(s.kept), false));
            before = s.kept;
        }
    }
}

TEST_F(UpDownTest, GetPosReadsTheBuddyAndTellsWhenItHoldsNoPosition) {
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
        // Has to come before the text is set, since setting a position writes the buddy and would
        // wipe the case's text.
        SetPos(10);
        SetWindowTextW(buddy_, c.text.c_str());
        EXPECT_EQ(Pos(), std::make_pair(c.pos, c.error));
        EXPECT_EQ(TextOf(buddy_), c.text) << "reading changes no text";
    }
}

TEST_F(UpDownTest, SignedTextsReadBackAsPositions) {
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
    // A minus sign belongs to a number but a plus sign does not, so "+5" is refused although 5 is
    // in range. Refused texts answer 0, the position set before each case.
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
        int key;
        std::u16string text; // the buddy's afterwards
    };
    struct Case {
        const char* name;
        short upper;
        short lower;
        std::vector<Press> presses; // from position 1
    };
    // Up means toward upper, not toward larger numbers. With upper 0 and lower 3, up takes 1 to 0
    // and stops there, and down then counts 1, 2, 3 and stops again.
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
        // The key is pressed on the screen, so the focus decides that the buddy gets it.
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
            before = p.text;
        }
    }
}

// The messages the device sends for a tap on an arrow and for the buddy's arrow keys, sent
// straight to the controls.
TEST_F(UpDownTest, MouseMessagesOnTheArrowsAndTheBuddysKeysStepIt) {
    SetRange(3, 0);
    SetPos(1);
    RECT rc{};
    GetClientRect(arrows_, &rc);
    // A quarter of the way down lies in the upper half, the up arrow; three quarters lies in the
    // lower half, the down arrow. Taking both from the client height keeps them right for any
    // size.
    const LPARAM upArrow = MAKELPARAM(5, static_cast<WORD>(rc.bottom / 4));
    const LPARAM downArrow = MAKELPARAM(5, static_cast<WORD>(rc.bottom * 3 / 4));
    const Message change{WM_COMMAND, sent | wparam | id, MAKEWPARAM(BuddyId, EN_CHANGE), 0,
                         EN_CHANGE};
    struct Step {
        const char* name;
        HWND to; // null: the up-down
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        std::vector<Message> seen;
        std::u16string text; // the buddy's afterwards
    };
    // The text goes 1, 2, 2, 3, 3, 2, 2, 1, 1. A press steps at once and its release adds nothing;
    // the up-down's own keys step it just as the buddy's do.
    const Step steps[] = {
        {"a press on the up arrow steps up",
         nullptr,
         WM_LBUTTONDOWN,
         MK_LBUTTON,
         upArrow,
         {change},
         u"2"},
        {"its release steps no more", nullptr, WM_LBUTTONUP, 0, upArrow, {}, u"2"},
        {"the buddy's up key steps up", buddy_, WM_KEYDOWN, VK_UP, 1, {change}, u"3"},
        {"at the end nothing changes", buddy_, WM_KEYDOWN, VK_UP, 1, {}, u"3"},
        {"a press on the down arrow steps down",
         nullptr,
         WM_LBUTTONDOWN,
         MK_LBUTTON,
         downArrow,
         {change},
         u"2"},
        {"and its release", nullptr, WM_LBUTTONUP, 0, downArrow, {}, u"2"},
        {"the up-down's own down key", nullptr, WM_KEYDOWN, VK_DOWN, 1, {change}, u"1"},
        {"the buddy's other keys are no steps", buddy_, WM_KEYDOWN, VK_LEFT, 1, {}, u"1"},
    };
    for (const Step& s : steps) {
        ResetRecorder();
        SendMessageW(s.to ? s.to : arrows_, s.msg, s.wParam, s.lParam);
        ExpectSequence(s.seen, s.name);
        EXPECT_EQ(TextOf(buddy_), s.text) << s.name;
    }
}

TEST_F(UpDownTest, ArrowsGoOnFromWhatTheUserTyped) {
    SetRange(20, 0);
    SetPos(2);
    UserReplaceText(buddy_, u"7");
    UserPressKey(screen_, VK_UP);
    EXPECT_EQ(TextOf(buddy_), u"8");
    // A text that is no position: the arrows go on from the last position.
    UserReplaceText(buddy_, u"");
    UserPressKey(screen_, VK_UP);
    EXPECT_EQ(TextOf(buddy_), u"9");
    // 99 is above 20 and so no position. The last good one was 9, and down from there gives 8, not
    // 98 or 19.
    UserReplaceText(buddy_, u"99");
    UserPressKey(screen_, VK_DOWN);
    EXPECT_EQ(TextOf(buddy_), u"8");

    // Without UDS_ARROWKEYS the buddy's arrow keys are its own.
    HWND plain = Make(WC_EDITW, u"", 33, WS_BORDER | ES_NUMBER, 2);
    HWND arrows = Make(UPDOWN_CLASSW, u"", 34, UDS_SETBUDDYINT, 3);
    SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(plain), 0);
    SendMessageW(arrows, UDM_SETRANGE, 0, MAKELONG(20, 0));
    SendMessageW(arrows, UDM_SETPOS, 0, MAKELONG(5, 0));
    SetFocus(plain);
    UserPressKey(screen_, VK_UP);
    // The key must change neither the text nor, in the next check, the position the control
    // reports.
    EXPECT_EQ(TextOf(plain), u"5");
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(SendMessageW(arrows, UDM_GETPOS, 0, 0))), 5);
}

TEST_F(UpDownTest, SetBuddyAnswersThePreviousBuddy) {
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
    EXPECT_EQ(TextOf(buddy_), u"");
    // One entry for the whole test so far: changing the buddy writes nothing into the new edit
    // until SetPos does.
    EXPECT_EQ(Log, std::vector<std::string>{"WM_COMMAND 33 EN_CHANGE"});

    // Without a buddy the control keeps its position itself.
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(arrows_, UDM_SETBUDDY, 0, 0)), other);
    SetPos(6);
    EXPECT_EQ(Pos(), std::make_pair(6, false));
    // The detached edit keeps the last number written to it while the control moves on to 6.
    EXPECT_EQ(TextOf(other), u"4");
}

TEST_F(UpDownTest, TheOldBuddysArrowKeysNoLongerStepTheControl) {
    HWND other = Make(WC_EDITW, u"", 33, WS_BORDER | ES_NUMBER, 2);
    SendMessageW(arrows_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(other), 0);
    SetRange(9, 0);
    SetPos(4);
    // SetPos has just changed the new buddy, so its EN_CHANGE must go before the log can prove the
    // key press silent.
    Log.clear();
    SetFocus(buddy_);
    UserPressKey(screen_, VK_UP);
    // Read through the new buddy, whose text must still be 4 after a key in the old one.
    EXPECT_EQ(Pos(), std::make_pair(4, false));
    EXPECT_EQ(TextOf(other), u"4");
    EXPECT_EQ(Log, std::vector<std::string>{});
    // The new buddy's keys step it.
    SetFocus(other);
    UserPressKey(screen_, VK_UP);
    EXPECT_EQ(TextOf(other), u"5");
}

} // namespace
} // namespace windowtest
