// The combo box as a drop-down list: CBS_SORT's order, CB_SELECTSTRING's search, and CBN_SELENDOK
// coming through the message loop when the user picks an entry.

#include "window/recorder.h"

namespace windowtest {
namespace {

constexpr int ComboId = 71;

class ComboBoxTest : public ControlTest {
  protected:
    HWND MakeCombo(DWORD style) {
        HWND box = Make(WC_COMBOBOXW, nullptr, ComboId, CBS_DROPDOWNLIST | WS_TABSTOP | style);
        EXPECT_TRUE(box);
        return box;
    }
    static LRESULT Add(HWND box, LPCWSTR text) {
        return SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    static std::vector<std::string> Entries(HWND box) {
        std::vector<std::string> out;
        const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            WCHAR text[64] = {};
            SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            out.push_back(Narrow(text));
        }
        return out;
    }
    static LRESULT Current(HWND box) { return SendMessageW(box, CB_GETCURSEL, 0, 0); }

    // A box of three entries that shows its first, where each way of picking starts.
    HWND MakeThreeShowingFirst() {
        HWND box = MakeCombo(0);
        for (LPCWSTR text : {u"once", u"daily", u"weekly"})
            Add(box, text);
        SendMessageW(box, CB_SETCURSEL, 0, 0);
        return box;
    }

    // One key of a pick: what the box then tells its owner, and the entry it shows.
    struct PickStep {
        const char* name;
        int key;
        bool picks; // the box posts CBN_SELENDOK
        LRESULT current;
    };

    // Presses each step's key with `press`: the pick shows at once, and its CBN_SELENDOK comes
    // only through the message queue.
    template <typename Press>
    void ExpectPicks(HWND box, std::initializer_list<PickStep> steps, Press press) {
        const Message selEndOk{WM_COMMAND, posted | wparam | lparam | id,
                               MAKEWPARAM(ComboId, CBN_SELENDOK), reinterpret_cast<LPARAM>(box),
                               CBN_SELENDOK};
        for (const PickStep& s : steps) {
            SCOPED_TRACE(s.name);
            press(s.key);
            EXPECT_EQ(Current(box), s.current) << "the pick shows at once";
            ExpectSequence({}, "nothing is sent while the key is down");
            PumpRecorded();
            ExpectSequence(s.picks ? std::vector<Message>{selEndOk} : std::vector<Message>{},
                           "the pick comes through the queue");
        }
    }
};

TEST_F(ComboBoxTest, AddStringSortsWithoutCaseAndPutsEqualTextsAfterAndNeverPicks) {
    struct Adding {
        LPCWSTR text;
        LRESULT sorted;   // the index CB_ADDSTRING answers with CBS_SORT
        LRESULT unsorted; // and without
    };
    const Adding adds[] = {
        {u"daily", 0, 0},    {u"Weekly", 1, 1},
        {u"at start", 0, 2}, {u"Daily", 2, 3}, // equal to "daily" but for case: after it
        {u"", 0, 4},         {u"monthly", 4, 5},
    };
    for (const DWORD style : {static_cast<DWORD>(CBS_SORT), DWORD{0}}) {
        SCOPED_TRACE(style ? "CBS_SORT" : "in the order added");
        HWND box = MakeCombo(style);
        for (const Adding& a : adds) {
            SCOPED_TRACE(Narrow(a.text));
            EXPECT_EQ(Add(box, a.text), style ? a.sorted : a.unsorted);
            if (Current(box) == CB_ERR)
                SendMessageW(box, CB_SETCURSEL, 0, 0); // "daily" is picked from the first add on
        }
        EXPECT_EQ(Entries(box), style ? (std::vector<std::string>{"", "at start", "daily", "Daily",
                                                                  "monthly", "Weekly"})
                                      : (std::vector<std::string>{"daily", "Weekly", "at start",
                                                                  "Daily", "", "monthly"}));
        // The picked entry stayed "daily" while entries went in before it.
        WCHAR text[16] = {};
        GetWindowTextW(box, text, 16);
        EXPECT_EQ(std::u16string(text), u"daily");
        EXPECT_EQ(Current(box), style ? 2 : 0);
        ExpectSequence({}, "adding and CB_SETCURSEL tell the parent nothing");
        PumpRecorded();
        ExpectSequence({}, "nor through the queue");
        DestroyWindow(box);
    }
}

TEST_F(ComboBoxTest, SelectStringFindsTheFirstPrefixAfterTheStartGoingRoundWithoutCase) {
    HWND box = MakeCombo(0);
    for (LPCWSTR text : {u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"monthly"})
        Add(box, text);
    struct Case {
        const char* name;
        int start;
        LPCWSTR prefix;
        LRESULT found; // CB_ERR: the selection stays at 1
    };
    const Case cases[] = {
        {"from the top", -1, u"Mon", 0},
        {"case does not count", -1, u"tHU", 3},
        {"the whole text", -1, u"Wednesday", 2},
        {"after the start only", 0, u"mon", 4},
        {"going round past the end", 4, u"mon", 0},
        {"the start itself comes last", 3, u"thu", 3},
        {"an empty prefix takes the next entry", 2, u"", 3},
        {"an empty prefix going round", 4, u"", 0},
        {"a prefix longer than any text", -1, u"Mondays", CB_ERR},
        {"no entry begins with it", -1, u"day", CB_ERR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendMessageW(box, CB_SETCURSEL, 1, 0);
        EXPECT_EQ(SendMessageW(box, CB_SELECTSTRING, static_cast<WPARAM>(c.start),
                               reinterpret_cast<LPARAM>(c.prefix)),
                  c.found);
        EXPECT_EQ(Current(box), c.found == CB_ERR ? 1 : c.found);
        PumpRecorded();
        ExpectSequence({}, "the program's choice is told to nobody");
    }
}

TEST_F(ComboBoxTest, AUsersPickIsPostedAsSelEndOk) {
    HWND box = MakeThreeShowingFirst();
    SetFocus(box);
    ExpectPicks(box,
                {
                    {"down picks the next entry", VK_DOWN, true, 1},
                    {"down again", VK_DOWN, true, 2},
                    {"down on the last entry picks nothing", VK_DOWN, false, 2},
                    {"up", VK_UP, true, 1},
                },
                [&](int key) { UserPressKey(screen_, key); });
}

// The device's key messages, sent straight to the box: the same picks as the user's keys.
TEST_F(ComboBoxTest, KeyMessagesPickAsTheUsersKeysDo) {
    HWND box = MakeThreeShowingFirst();
    ExpectPicks(box,
                {
                    {"down picks the next entry", VK_DOWN, true, 1},
                    {"end picks the last", VK_END, true, 2},
                    {"down on the last entry picks nothing", VK_DOWN, false, 2},
                    {"home picks the first", VK_HOME, true, 0},
                    {"up on the first entry picks nothing", VK_UP, false, 0},
                    {"page down picks the next", VK_NEXT, true, 1},
                    {"a key that moves nothing picks nothing", VK_LEFT, false, 1},
                },
                [&](int key) { SendMessageW(box, WM_KEYDOWN, static_cast<WPARAM>(key), 1); });
}

} // namespace
} // namespace windowtest
