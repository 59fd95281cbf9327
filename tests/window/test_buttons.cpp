// Buttons and check boxes: clicks arrive through the queue; checks by the box or by the program.

#include "window/recorder.h"

namespace windowtest {
namespace {

// Each case makes a fresh button, gives it one input and reads the result in two stages. The check
// state has to be right as soon as the input returns, while Log must still be empty; only
// PumpMessages brings the single BN_CLICKED. A click that was sent instead of posted would fail at
// the first of the two Log checks.
TEST_F(ControlTest, ButtonClicksArriveThroughTheQueueAndAutoCheckBoxesToggle) {
    // EnterKey: Enter's WM_KEYDOWN sent straight to the control; Press and PressOff: the button's
    // WM_LBUTTONDOWN and WM_LBUTTONUP alone, released on it or beside it.
    enum How { Message, Tap, EnterKey, Press, PressOff };
    struct Case {
        const char* name;
        DWORD style;
        How how;
        // The check state set before the input and the one expected after it. Push buttons and
        // group boxes stay at BST_UNCHECKED throughout, so for them only `clicked` tells the
        // outcomes apart.
        WPARAM before;
        WPARAM after;
        bool clicked;
    };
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
        {"push button, Enter presses it", BS_PUSHBUTTON, EnterKey, BST_UNCHECKED, BST_UNCHECKED,
         true},
        {"auto check box, Enter is the dialog's", BS_AUTOCHECKBOX, EnterKey, BST_UNCHECKED,
         BST_UNCHECKED, false},
        {"group box, Enter", BS_GROUPBOX, EnterKey, BST_UNCHECKED, BST_UNCHECKED, false},
        {"push button, pressed and released", BS_PUSHBUTTON, Press, BST_UNCHECKED, BST_UNCHECKED,
         true},
        {"push button, released beside it", BS_PUSHBUTTON, PressOff, BST_UNCHECKED, BST_UNCHECKED,
         false},
        {"auto check box, pressed and released", BS_AUTOCHECKBOX, Press, BST_UNCHECKED, BST_CHECKED,
         true},
        {"auto check box, released beside it", BS_AUTOCHECKBOX, PressOff, BST_UNCHECKED,
         BST_UNCHECKED, false},
        {"group box, pressed and released", BS_GROUPBOX, Press, BST_UNCHECKED, BST_UNCHECKED,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND button = Make(WC_BUTTONW, u"Press", 41, c.style | WS_TABSTOP);
        ASSERT_TRUE(button);
        SendMessageW(button, BM_SETCHECK, c.before, 0);
        EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.before));
        // Pumped before the input, so that anything BM_SETCHECK had posted shows up here and is
        // not taken for the click's notification.
        PumpMessages();
        EXPECT_EQ(Log, std::vector<std::string>{}) << "setting the check is no click";

        if (c.how == Message) {
            SendMessageW(button, BM_CLICK, 0, 0);
        } else if (c.how == EnterKey) {
            // The lParam of 1 is a repeat count of one with the previous-state bit clear: a first
            // press, not a held key.
            SendMessageW(button, WM_KEYDOWN, VK_RETURN, 1);
        } else {
            // A client rectangle starts at 0,0, so rc.right and rc.bottom are the width and
            // height.
            RECT rc{};
            GetClientRect(button, &rc);
            // On the check box's box, at the left.
            const int x = rc.bottom / 2;
            // Half the height serves for x as well as y: in a button 40 pixels high the point is
            // 20,20, near the left edge however wide the button is.
            const int y = rc.bottom / 2;
            if (c.how == Tap) {
                UserTap(button, x, y);
            } else {
                SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
                // The release beside the button keeps y and goes 20 pixels past the right edge, so
                // only the horizontal position makes it miss.
                const int upX = c.how == Press ? x : rc.right + 20;
                SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(upX, y));
            }
        }
        EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.after));
        EXPECT_EQ(Log, std::vector<std::string>{}) << "clicks are posted, not sent";
        PumpMessages();
        EXPECT_EQ(Log, c.clicked ? std::vector<std::string>{"WM_COMMAND 41 BN_CLICKED"}
                                 : std::vector<std::string>{});
        // Id and Log are shared by all cases: the next one makes its own control 41 and expects an
        // empty Log before its input.
        DestroyWindow(button);
        Log.clear();
    }
}

// The counterpart of the automatic check boxes above: with BS_CHECKBOX a click only notifies, and
// changing the check is left to the program's BM_SETCHECK.
TEST_F(ControlTest, ManualCheckBoxTakesTheProgramsCheckAndLeavesClicksToIt) {
    HWND box = Make(WC_BUTTONW, u"Daily", 42, BS_CHECKBOX | WS_TABSTOP);
    ASSERT_TRUE(box);
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    // A click is reported; the check stays as the program left it.
    SendMessageW(box, BM_CLICK, 0, 0);
    // Log is compared once, after this pump, and must hold one entry. That also shows that the
    // BM_SETCHECK before the click told the parent nothing.
    PumpMessages();
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_EQ(Log, std::vector<std::string>{"WM_COMMAND 42 BN_CLICKED"});
    SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
}

// What the test driver finds cut short on a screen: the texts of controls 150 pixels wide, and
// the title. The screen's own title "controls" fits.
TEST_F(ControlTest, TextsTooWideForTheirControlsAreFoundCut) {
    const std::u16string wide(40, u'W');
    struct Case {
        const char* name;
        LPCWSTR cls;
        DWORD style;
        std::u16string text;
        bool cut;
    };
    const Case cases[] = {
        {"a push button's caption that fits", WC_BUTTONW, BS_PUSHBUTTON, u"Save", false},
        {"one that does not", WC_BUTTONW, BS_PUSHBUTTON, wide, true},
        {"a check box's label that fits", WC_BUTTONW, BS_AUTOCHECKBOX, u"Monday", false},
        {"one that does not", WC_BUTTONW, BS_AUTOCHECKBOX, wide, true},
        {"a group box's title that fits", WC_BUTTONW, BS_GROUPBOX, u"Time", false},
        {"one that does not", WC_BUTTONW, BS_GROUPBOX, wide, true},
        {"a single-line static text that fits", WC_STATICW, SS_CENTERIMAGE, u"Period", false},
        {"one that does not", WC_STATICW, SS_CENTERIMAGE, u"Wiederholungen der Aufgabe", true},
        {"a static text that wraps into its height", WC_STATICW, 0, u"two words", false},
        {"one with more lines than its height", WC_STATICW, 0, u"one two three four five six",
         true},
        {"one with a word wider than itself", WC_STATICW, 0, wide, true},
        {"an empty text", WC_STATICW, 0, u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One control exists at a time, so the expected count is 1 or 0 and cut[0] can only be
        // this control.
        HWND control = Make(c.cls, c.text.c_str(), 43, c.style);
        ASSERT_TRUE(control);
        const std::vector<CutText> cut = FindCutTexts(screen_);
        // An assertion rather than an expectation, because cut[0] is read next and an empty vector
        // has no such element.
        ASSERT_EQ(cut.size(), c.cut ? 1u : 0u);
        if (c.cut) {
            EXPECT_EQ(cut[0].window, control);
            EXPECT_EQ(cut[0].text, c.text);
            EXPECT_GT(cut[0].needed, cut[0].room);
        }
        // FindCutTexts searches the whole screen, so a control left here would be counted in the
        // next case and in the title check below.
        DestroyWindow(control);
    }

    // With the controls gone, the one text found must be the screen's own title, now 40 letters W.
    SetWindowTextW(screen_, wide.c_str());
    const std::vector<CutText> cut = FindCutTexts(screen_);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].text, wide) << "the title";
}

} // namespace
} // namespace windowtest
