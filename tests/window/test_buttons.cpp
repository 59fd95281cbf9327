// Buttons and check boxes: clicks arrive through the queue; checks by the box or by the program.

#include "window/recorder.h"

namespace windowtest {
namespace {

TEST_F(ControlTest, ButtonClicksArriveThroughTheQueueAndAutoCheckBoxesToggle) {
    enum How { Message, Tap };
    struct Case {
        const char* name;
        DWORD style;
        How how;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND button = Make(WC_BUTTONW, u"Press", 41, c.style | WS_TABSTOP);
        ASSERT_TRUE(button);
        SendMessageW(button, BM_SETCHECK, c.before, 0);
        EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.before));
        PumpMessages();
        EXPECT_EQ(Log, std::vector<std::string>{}) << "setting the check is no click";

        if (c.how == Message) {
            SendMessageW(button, BM_CLICK, 0, 0);
        } else {
            RECT rc{};
            GetClientRect(button, &rc);
            // On the check box's box, at the left.
            UserTap(button, rc.bottom / 2, rc.bottom / 2);
        }
        EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.after));
        EXPECT_EQ(Log, std::vector<std::string>{}) << "clicks are posted, not sent";
        PumpMessages();
        EXPECT_EQ(Log, c.clicked ? std::vector<std::string>{"WM_COMMAND 41 BN_CLICKED"}
                                 : std::vector<std::string>{});
        DestroyWindow(button);
        Log.clear();
    }
}

TEST_F(ControlTest, ManualCheckBoxTakesTheProgramsCheckAndLeavesClicksToIt) {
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

} // namespace
} // namespace windowtest
