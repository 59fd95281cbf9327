// Edits: every change told to the parent at once, typing by the user's keys and by character
// messages alone, and number edits refusing letters.

#include "window/recorder.h"
#include "window/window_internal.h"

#include <QApplication>
#include <QClipboard>

#include <functional>

namespace windowtest {
namespace {

// Each row's text and number are the state the next row starts from, so adding, removing or moving
// a row changes what the later ones must expect.
TEST_F(ControlTest, EditsSendEveryChangeAtOnceWithTheirIdAndHandle) {
    HWND text = Make(WC_EDITW, u"", 21, WS_BORDER, 0);
    HWND number = Make(WC_EDITW, u"", 22, WS_BORDER | ES_NUMBER, 1);
    ASSERT_TRUE(text && number);
    const std::string textChanged = "WM_COMMAND 21 EN_CHANGE";
    const std::string numberChanged = "WM_COMMAND 22 EN_CHANGE";
    // One after the other, on the same two edits.
    struct Step {
        const char* name;
        std::function<void()> act;
        // The exact entries the step must add, in order and one for each notification; an empty
        // list means the parent hears nothing.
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
             // UserType is given the screen and not an edit, so the focus decides where the
             // characters land.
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
             // The loop also visits the literal's closing zero, which the check on c skips. Four
             // messages remain: three characters make "ok!", Backspace's leaves "ok", and each of
             // the four counts as a change.
             for (const char16_t c : u"ok!\b")
                 if (c) SendMessageW(text, WM_CHAR, c, 1);
         },
         {textChanged, textChanged, textChanged, textChanged},
         u"ok",
         u""},
        {"a character beyond the first plane comes in two halves and is typed whole",
         [&] {
             // 0xD83D and 0xDE00 are the surrogate pair of U+1F600: 0x10000 + 0x3D * 0x400 +
             // 0x200. The single expected change shows that no half is reported by itself.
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
             // One change for two messages: the refused letter leaves the text as it was and so is
             // not reported.
             SendMessageW(number, WM_CHAR, u'x', 1);
             SendMessageW(number, WM_CHAR, u'4', 1);
         },
         {numberChanged},
         u"ok\U0001F600",
         u"4"},
        {"clearing them",
         [&] {
             // The log must list the changes in the order of these two calls. Both edits are empty
             // for the rows that follow.
             SetWindowTextW(text, u"");
             SetWindowTextW(number, u"");
         },
         {textChanged, numberChanged},
         u"",
         u""},
        {"a number refuses the letters typed into it",
         [&] {
             // Of the five characters only 1 and 2 enter, which gives two changes and "12".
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
        {"typing stops at the text limit, without a change for what is refused",
         [&] {
             // The limit stays on the edit, so a row added after this one would run under it. Here
             // w, x and y enter with a change each, and z, the fourth, is refused silently.
             SendMessageW(text, EM_LIMITTEXT, 3, 0);
             UserReplaceText(text, u"wxyz");
         },
         {textChanged, textChanged, textChanged},
         u"wxy",
         u"9"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Drops what creating the edits or the previous step logged, so that the comparison sees
        // this step alone.
        Log.clear();
        s.act();
        // Nothing has pumped the queue yet, so a notification that was posted instead of sent
        // would be missing here and turn up in the second comparison.
        EXPECT_EQ(Log, s.log) << "sent while it happens";
        PumpMessages();
        EXPECT_EQ(Log, s.log) << "nothing more comes through the queue";
        // Both edits are compared after every step, which also catches a step that changes the
        // wrong one.
        EXPECT_EQ(TextOf(text), s.text);
        EXPECT_EQ(TextOf(number), s.number);
    }
}

// An edit keeps one line, however the text comes: of what comes in only the part before its first
// line break stays, where it goes in, and no other control character enters.
TEST_F(ControlTest, AnEditKeepsOneLineWithoutControlCharactersWhicheverWayTextComesIn) {
    HWND text = Make(WC_EDITW, u"", 21, WS_BORDER, 0);
    HWND number = Make(WC_EDITW, u"", 22, WS_BORDER | ES_NUMBER, 1);
    ASSERT_TRUE(text && number);
    // Fills the application's real clipboard and then pastes by message, so each paste overwrites
    // what an earlier case left there.
    const auto paste = [](HWND edit, const char16_t* clipboard) {
        QApplication::clipboard()->setText(ToQString(clipboard));
        SendMessageW(edit, WM_PASTE, 0, 0);
    };
    struct Case {
        const char* name;
        HWND edit;
        const char16_t* before; // the edit's text, the caret after its second character
        std::function<void(HWND)> act;
        std::u16string after;
    };
    // Unlike the steps of the test above, these cases don't build on each other: the loop sets the
    // text and caret anew for each.
    const Case cases[] = {
        {"the program's text stops at its first line break", text, u"",
         [](HWND e) { SetWindowTextW(e, u"x.exe\r\n[0]\r\nPath = evil"); }, u"x.exe"},
        {"other control characters are dropped", text, u"",
         [](HWND e) {
             // The literal is split because a hex escape takes in every hex digit after it:
             // "\x01c" would be read as one character 0x1C, and the c would be lost. The tab,
             // 0x01, 0x7F and 0x9F go, leaving "abcd".
             SetWindowTextW(e, u"a\tb\x01"
                               u"c\x7F\x9F"
                               u"d");
         },
         u"abcd"},
        {"a paste goes in at the caret, up to its first line break", text, u"abcd",
         [&](HWND e) { paste(e, u"x\ny"); }, u"abxcd"},
        {"a paste over the selection, up to a line separator", text, u"abcd",
         [&](HWND e) {
             // From 0 to -1 selects the whole text, so the paste replaces "abcd" instead of going
             // in at the caret. U+2028 counts as a line break, and only "p" stays.
             SendMessageW(e, EM_SETSEL, 0, -1);
             paste(e, u"p\u2028q");
         },
         u"p"},
        {"a paste of a line break alone adds nothing", text, u"abcd",
         [&](HWND e) { paste(e, u"\r\nxyz"); }, u"abcd"},
        {"Ctrl+V pastes as WM_PASTE does", text, u"ab",
         [](HWND e) {
             // With the caret at the end of "ab", the first line "cd" is added and "ef" is
             // dropped.
             QApplication::clipboard()->setText(QStringLiteral("cd\nef"));
             SetFocus(e);
             DeliverUserKey(e, 'V', 0, true);
         },
         u"abcd"},
        {"a typed control character of the second range types nothing", text, u"ab",
         [](HWND e) { SendMessageW(e, WM_CHAR, 0x85, 1); }, u"ab"},
        {"a number pasted with a line break keeps its first line's digits", number, u"",
         [&](HWND e) { paste(e, u"12\n34"); }, u"12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowTextW(c.edit, c.before);
        // Must follow the text, since setting a text moves the caret. Start and end are equal, so
        // nothing is selected: pasting "x" into "abcd" gives "abxcd". In an empty edit the caret
        // can only be at 0.
        SendMessageW(c.edit, EM_SETSEL, 2, 2);
        c.act(c.edit);
        // Lets queued messages run before the text is read, so a late change would show too.
        PumpMessages();
        EXPECT_EQ(TextOf(c.edit), c.after);
    }
}

} // namespace
} // namespace windowtest
