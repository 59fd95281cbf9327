// Edits: every change told to the parent at once, typing by the user's keys and by character
// messages alone, and number edits refusing letters.

#include "window/recorder.h"

#include <functional>

namespace windowtest {
namespace {

// The steps form one running story: each starts from the text the step before it left in the two
// edits, so moving or dropping a step changes what later ones must expect. Each step compares the
// recorded messages twice, right after its action and again after the queue is pumped. A
// notification that was posted instead of sent fails the first comparison, and an extra one
// arriving late fails the second.
TEST_F(ControlTest, EditsSendEveryChangeAtOnceWithTheirIdAndHandle) {
    // The ids 21 and 22 are the ones the expected log strings carry, so they must change together.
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
             // UserType gets the screen and not an edit, so the focus decides which edit takes the
             // keys.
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
        {"character messages alone type, and Backspace's takes one back",
         [&] {
             // The range covers the literal's closing null too, which the check below skips. Four
             // messages remain, and the text goes "o", "ok", "ok!", "ok", with one change for
             // each.
             for (const char16_t c : u"ok!\b")
                 if (c) SendMessageW(text, WM_CHAR, c, 1);
         },
         {textChanged, textChanged, textChanged, textChanged},
         u"ok",
         u""},
        {"a character beyond the first plane comes in two halves and is typed whole",
         [&] {
             // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower
             // ten, 0x200, give 0xDE00. One change is expected for the pair, so the first half
             // alone must report nothing.
             SendMessageW(text, WM_CHAR, 0xD83D, 1);
             SendMessageW(text, WM_CHAR, 0xDE00, 1);
         },
         {textChanged},
         u"ok\U0001F600",
         u""},
        {"Enter's and Tab's characters type nothing",
         [&] {
             SendMessageW(text, WM_CHAR, u'\r', 1);
             SendMessageW(text, WM_CHAR, u'\t', 1);
         },
         {},
         u"ok\U0001F600",
         u""},
        {"a number's character messages: the letter refused",
         [&] {
             SendMessageW(number, WM_CHAR, u'x', 1);
             SendMessageW(number, WM_CHAR, u'4', 1);
         },
         {numberChanged},
         u"ok\U0001F600",
         u"4"},
        {"clearing them",
         [&] {
             SetWindowTextW(text, u"");
             SetWindowTextW(number, u"");
         },
         {textChanged, numberChanged},
         u"",
         u""},
        {"a number refuses the letters typed into it",
         [&] {
             SetFocus(number);
             // Five keys, but only "1" and "2" are taken, hence two changes.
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
        {"typing stops at the text limit, without a change for what is refused",
         [&] {
             // The edit was emptied earlier, so w, x and y fill the limit of three and z is
             // refused.
             SendMessageW(text, EM_LIMITTEXT, 3, 0);
             UserReplaceText(text, u"wxyz");
         },
         {textChanged, textChanged, textChanged},
         u"wxy",
         u"9"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Cleared before the action, so that messages from creating the edits or from earlier
        // steps are not counted.
        Log.clear();
        s.act();
        EXPECT_EQ(Log, s.log) << "sent while it happens";
        PumpMessages();
        EXPECT_EQ(Log, s.log) << "nothing more comes through the queue";
        // Both edits are checked after every step, so a change that lands in the wrong one shows.
        EXPECT_EQ(TextOf(text), s.text);
        EXPECT_EQ(TextOf(number), s.number);
    }
}

} // namespace
} // namespace windowtest
