// Modal dialogs: their controls, WM_INITDIALOG and the focus, ending them, their owners, nesting,
// the quit message, SHInitDialog's Done button, closing, and item texts.

#include "window/recorder.h"
#include "window/window_internal.h"
#include "test_util.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace windowtest {
namespace {

// How a test's dialog behaves. The dialog gets it as its init parameter.
struct DialogScript {
    // Opens this dialog's lines in Log, so that a test with nested dialogs can tell "outer" from
    // "inner".
    std::string name = "dialog";
    // What the procedure returns for WM_INITDIALOG: TRUE lets the dialog manager place the focus,
    // FALSE leaves the focus where the procedure put it.
    BOOL initAnswer = TRUE;
    // Runs inside WM_INITDIALOG, after hwnd below is set and the dialog is entered in OpenScripts.
    // wParam is the message's own: the control that is to get the focus.
    std::function<void(HWND dlg, WPARAM wParam)> onInit;
    // A command the test handles itself; true when it did.
    std::function<bool(HWND dlg, WORD id)> onCommand;
    // The procedure's answer to WM_CLOSE. True claims the message as handled, so no cancel command
    // follows and the dialog stays.
    bool keepOpenOnClose = false;
    // It keeps its value after the dialog has ended, which lets a test ask IsWindow about the
    // handle afterwards.
    HWND hwnd = nullptr; // once WM_INITDIALOG came
};

// Posted by a test to a dialog: its procedure ends the dialog with lParam, as a program's
// procedure ends its dialogs while handling a message.
constexpr UINT EndWith = WM_USER + 50;
// What Run ends a dialog with that the steps left open.
constexpr INT_PTR LeftOpen = -1000;
// The answer of a dialog that got a wrong init parameter.
constexpr INT_PTR WrongParameter = -1001;

// The scripts that Open has handed to a dialog. They are locals of the test bodies, so an entry
// can outlive its script; the procedure compares the addresses before it follows a pointer it was
// given.
std::vector<DialogScript*> KnownScripts;
// The dialogs between their WM_INITDIALOG and their WM_DESTROY. With dialogs nested it holds one
// entry for each, which is how the one procedure serves them all.
std::map<HWND, DialogScript*> OpenScripts;

// Every dialog's procedure: records what its dialog is told as "<name> <message>" and does what
// the dialog's script says; OK and Cancel end the dialog with their ids.
INT_PTR ScriptedDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Handled ahead of the lookup below, because the dialog is not in OpenScripts until this
    // message has entered it.
    if (msg == WM_INITDIALOG) {
        auto* script = reinterpret_cast<DialogScript*>(lParam);
        // The pointer is looked up before it is used: a wrong init parameter then gives a log line
        // and the result -1001 instead of a crash.
        if (std::find(KnownScripts.begin(), KnownScripts.end(), script) == KnownScripts.end()) {
            Log.push_back("WM_INITDIALOG with a wrong lParam");
            EndDialog(hwnd, WrongParameter);
            return FALSE;
        }
        // Entered before onInit runs, since what onInit does to the controls can send messages
        // back into this procedure, and those must find their script.
        OpenScripts[hwnd] = script;
        script->hwnd = hwnd;
        Log.push_back(script->name + " WM_INITDIALOG");
        if (script->onInit) script->onInit(hwnd, wParam);
        return script->initAnswer;
    }
    // A dialog without an entry gets a message before WM_INITDIALOG or after WM_DESTROY. That goes
    // into Log, where it upsets a test's comparison with the lines it expects.
    const auto found = OpenScripts.find(hwnd);
    if (found == OpenScripts.end()) {
        Log.push_back("message " + std::to_string(msg) + " outside WM_INITDIALOG..WM_DESTROY");
        return FALSE;
    }
    // Refers to the test's own object and not to the map's entry, so it stays good while nested
    // dialogs add and remove entries.
    DialogScript& script = *found->second;
    switch (msg) {
    case WM_COMMAND:
        // What FocusNotification picks out is dropped before it is logged, so the expected logs
        // need not list it.
        if (FocusNotification(wParam)) return FALSE;
        // Logged before onCommand runs, because onCommand may run a whole nested dialog: "outer
        // WM_COMMAND 65 BN_CLICKED" has to stand before "inner WM_INITDIALOG".
        Log.push_back(script.name + " " + CommandLine(hwnd, wParam, lParam));
        // A command the script has handled stops here, so a script could also keep OK or Cancel
        // from ending the dialog.
        if (script.onCommand && script.onCommand(hwnd, LOWORD(wParam))) return TRUE;
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(hwnd, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE: Log.push_back(script.name + " WM_CLOSE"); return script.keepOpenOnClose;
    // Not logged, so a dialog ended through EndLater leaves no trace in Log beyond what the test
    // itself caused.
    case EndWith: EndDialog(hwnd, static_cast<INT_PTR>(lParam)); return TRUE;
    // From here on a message to this window counts as out of place and is logged as such.
    case WM_DESTROY: OpenScripts.erase(found); return FALSE;
    }
    return FALSE;
}

// Posts and returns at once, so the step that calls it finishes first and the dialog ends from its
// own loop. A negative result such as -7 survives the casts to LPARAM and back.
void EndLater(HWND dlg, INT_PTR result) {
    PostMessageW(dlg, EndWith, 0, static_cast<LPARAM>(result));
}

// The expected logs spell these ids as numbers, "65 BN_CLICKED" for MoreId and "63 EN_CHANGE" for
// NameEditId, so a changed id needs those strings changed too.
constexpr int NoteId = 61;
constexpr int PlainEditId = 62;
constexpr int NameEditId = 63;
constexpr int DailyId = 64;
constexpr int MoreId = 65;

// A form: a static text and an edit without tab stops, then the controls with tab stops.
constexpr DWORD Shown = WS_VISIBLE;
// The order of the rows is the tab order that the tests count on: NameEditId is the first tab stop
// and IDCANCEL the last, so Tab on Cancel wraps to the edit. The length of "Alarm" matters as
// well, as a full selection of it is 0 to 5.
const DLGITEMTEMPLATE_ROW FormItems[] = {
    {WC_STATICW, u"Name", NoteId, Shown | SS_LEFT, 4, 4, 40, 10},
    {WC_EDITW, u"plain", PlainEditId, Shown | WS_BORDER, 50, 4, 60, 12},
    {WC_EDITW, u"Alarm", NameEditId, Shown | WS_BORDER | WS_TABSTOP, 4, 20, 100, 12},
    {WC_BUTTONW, u"Daily", DailyId, Shown | BS_AUTOCHECKBOX | WS_TABSTOP, 4, 36, 60, 12},
    {WC_BUTTONW, u"More", MoreId, Shown | BS_PUSHBUTTON | WS_TABSTOP, 4, 52, 40, 14},
    {WC_BUTTONW, u"OK", IDOK, Shown | BS_PUSHBUTTON | WS_TABSTOP, 4, 70, 40, 14},
    {WC_BUTTONW, u"Cancel", IDCANCEL, Shown | BS_PUSHBUTTON | WS_TABSTOP, 50, 70, 40, 14},
};
// The size is in dialog units. At three pixels to a unit, 160 by 120 becomes a client area of 480
// by 360.
const DLGTEMPLATE Form{DS_SETFONT, u"Tahoma", 9, 0, 0, 160, 120, FormItems, std::size(FormItems)};

// Neither control has WS_TABSTOP, which brings out what the dialog manager falls back on: the
// static text cannot take the focus, so the edit gets it.
const DLGITEMTEMPLATE_ROW NoTabStopItems[] = {
    {WC_STATICW, u"Name", NoteId, Shown | SS_LEFT, 4, 4, 40, 10},
    {WC_EDITW, u"plain", PlainEditId, Shown | WS_BORDER, 50, 4, 60, 12},
};
const DLGTEMPLATE NoTabStops{
    0, nullptr, 0, 0, 0, 160, 40, NoTabStopItems, std::size(NoTabStopItems)};

// Every test has an owner screen of its own for its dialogs.
class DialogTest : public WindowTest {
  protected:
    // The queue is emptied and Log cleared last, so that what creating the owner caused does not
    // show up in a test's expected lines.
    void SetUp() override {
        WindowTest::SetUp();
        owner_ = MakeScreen(u"owner");
        ASSERT_TRUE(owner_);
        PumpMessages();
        Log.clear();
    }
    // Both containers point at locals of the test body, which are gone by now. Emptied, they
    // cannot match a later script that happens to get the same address.
    void TearDown() override {
        WindowTest::TearDown();
        KnownScripts.clear();
        OpenScripts.clear();
    }

    // Blocks until the dialog has ended and returns its result. The script is registered first
    // because WM_INITDIALOG arrives while DialogBoxIndirectParamW is still running.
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
        // Shared with the queued steps, which can outlast this call: a step that comes up after
        // the return still reads a live flag, and does not touch the script or the test's locals,
        // which may be gone.
        auto running = std::make_shared<bool>(true);
        // Queued before the dialog opens, since Open below does not return until the dialog has
        // ended. The dialog's own loop is what runs them.
        for (std::function<void()>& step : steps)
            UserLater([running, step = std::move(step)] {
                if (*running) step();
            });
        // Queued behind the steps, so it finds the flag still set only if none of them brought the
        // dialog to its end.
        UserLater([running, &script] {
            if (!*running) return;
            // Two ways to hang need two ways out: a window that still exists can be told to end,
            // while a destroyed one can no longer receive EndWith.
            if (IsWindow(script.hwnd)) {
                ADD_FAILURE() << script.name << " was left open";
                EndLater(script.hwnd, LeftOpen);
            } else {
                // Gone without its loop noticing: a message of no window wakes the loop.
                ADD_FAILURE() << script.name << " is gone but its loop waits on";
                PostMessageW(nullptr, WM_USER + 51, 0, 0);
            }
        });
        // Without an owner of its own the dialog goes over the test's screen. The flag is cleared
        // straight after, which turns the steps left over into no-ops.
        const INT_PTR result = Open(t, owner ? owner : owner_, script);
        *running = false;
        return result;
    }

    // In front when a test body starts, and expected in front again once the last dialog over it
    // has ended.
    HWND owner_ = nullptr;
};

TEST_F(DialogTest, ControlsExistBeforeInitDialogWhichGetsTheInitParameter) {
    DialogScript script;
    // Checked from inside WM_INITDIALOG, which is what shows that the controls exist by then with
    // their parents, ids, texts and sizes. A failed ASSERT_TRUE leaves just this lambda, and the
    // dialog runs on.
    script.onInit = [](HWND dlg, WPARAM wParam) {
        for (const DLGITEMTEMPLATE_ROW& row : FormItems) {
            SCOPED_TRACE(Narrow(row.text));
            HWND control = GetDlgItem(dlg, row.id);
            ASSERT_TRUE(control);
            EXPECT_EQ(GetParent(control), dlg);
            EXPECT_EQ(GetDlgCtrlID(control), row.id);
            EXPECT_EQ(TextOf(control), row.text);
            // Three pixels to a dialog unit.
            RECT rc{};
            // The client area is the template's full size even for the edits with WS_BORDER: 60 by
            // 12 units make 180 by 36 pixels.
            GetClientRect(control, &rc);
            EXPECT_EQ(rc.right, row.cx * 3);
            EXPECT_EQ(rc.bottom, row.cy * 3);
        }
        RECT rc{};
        GetClientRect(dlg, &rc);
        EXPECT_EQ(rc.right, 480);
        EXPECT_EQ(rc.bottom, 360);
        // The static text and the plain edit come first in the template but have no tab stop, so
        // the third row is the one announced.
        EXPECT_EQ(reinterpret_cast<HWND>(wParam), GetDlgItem(dlg, NameEditId))
            << "wParam is the control to get the focus";
    };
    // The step captures script by reference and reads hwnd when it runs. At the time the list is
    // built there is no window yet.
    EXPECT_EQ(Run(&Form, script, {[&] { EndLater(script.hwnd, IDOK); }}), IDOK);
    EXPECT_EQ(Log, std::vector<std::string>{"dialog WM_INITDIALOG"})
        << "WM_INITDIALOG is the first message the procedure gets";
    EXPECT_FALSE(IsWindow(script.hwnd)) << "the dialog is destroyed when it ends";
    EXPECT_EQ(GetDlgItem(script.hwnd, NameEditId), nullptr);
}

// The first two rows differ in who moved the focus, and TRUE overrides the procedure either way.
// The third row makes the same move as the second, but FALSE lets it stand.
TEST_F(DialogTest, InitDialogAnswerDecidesWhereTheFocusGoes) {
    struct Case {
        const char* name;
        const DLGTEMPLATE* dialog;
        BOOL answer;
        int movedTo;       // where the procedure puts the focus itself; 0: nowhere
        bool makesTabStop; // the procedure makes a control with a tab stop of its own
        int expected;
    };
    // Must differ from the ids in the templates, or GetDlgItem could find another control in place
    // of the one made here.
    constexpr int MadeId = 70;
    const Case cases[] = {
        {"TRUE: the first control with a tab stop", &Form, TRUE, 0, false, NameEditId},
        {"TRUE, after the procedure moved it", &Form, TRUE, DailyId, false, NameEditId},
        {"FALSE: where the procedure put it", &Form, FALSE, DailyId, false, DailyId},
        {"TRUE without any tab stop: the first control that takes it", &NoTabStops, TRUE, 0, false,
         PlainEditId},
        {"TRUE: a control that the procedure made counts", &NoTabStops, TRUE, 0, true, MadeId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript script;
        script.initAnswer = c.answer;
        // In the last row the plain edit is older and can take the focus, yet the made control
        // wins by its tab stop. The search for the focus must therefore happen after the procedure
        // has answered, over the controls as they are then.
        script.onInit = [&](HWND dlg, WPARAM) {
            if (c.movedTo) SetFocus(GetDlgItem(dlg, c.movedTo));
            if (c.makesTabStop)
                CreateWindowExW(0, WC_EDITW, u"made", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 4, 20, 60,
                                24, dlg, reinterpret_cast<HMENU>(MadeId), nullptr, nullptr);
        };
        // Runs once the dialog waits for the user, when WM_INITDIALOG has been answered and the
        // focus is settled.
        Run(c.dialog, script, {[&] {
                EXPECT_EQ(GetFocus(), GetDlgItem(script.hwnd, c.expected));
                EndLater(script.hwnd, IDOK);
            }});
    }
}

TEST_F(DialogTest, DialogBoxReturnsTheValueGivenToEndDialog) {
    // Click and Tap end the dialog through the button's command and the procedure, End through a
    // posted EndWith, and EndWhileStarting by EndDialog within WM_INITDIALOG.
    enum How { Click, Tap, End, EndWhileStarting };
    struct Case {
        const char* name;
        How how;
        int arg; // the button, or the value to end with
        INT_PTR result;
        std::vector<std::string> log;
    };
    const std::string init = "dialog WM_INITDIALOG";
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
        // The other rows leave onInit empty, and the procedure skips an empty one.
        if (c.how == EndWhileStarting)
            script.onInit = [&](HWND dlg, WPARAM) { EndDialog(dlg, c.arg); };
        const INT_PTR result = Run(&Form, script, {[&] {
            HWND dlg = script.hwnd;
            // A button in the Click and Tap rows alone. In the others arg is a result and no
            // control's id, so button and rc go unused there.
            HWND button = GetDlgItem(dlg, c.arg);
            RECT rc{};
            GetClientRect(button, &rc);
            switch (c.how) {
            case Click: SendMessageW(button, BM_CLICK, 0, 0); break;
            case Tap: UserTap(button, rc.right / 2, rc.bottom / 2); break;
            case End: EndLater(dlg, c.arg); break;
            // A dialog ended in WM_INITDIALOG must return without waiting for the user. Its step
            // is still queued then and later finds the flag cleared, so reaching this line means
            // that the loop ran.
            case EndWhileStarting: ADD_FAILURE() << "the dialog showed"; break;
            }
        }});
        EXPECT_EQ(result, c.result);
        // The two ways to press OK must look the same to the procedure: one WM_COMMAND with id 1
        // and BN_CLICKED.
        EXPECT_EQ(Log, c.log);
        EXPECT_FALSE(IsWindow(script.hwnd));
        EXPECT_EQ(GetForegroundWindow(), owner_);
    }
    EXPECT_FALSE(EndDialog(owner_, IDOK)) << "the owner is no dialog";
}

// EndLater has the procedure end the dialog while it handles a message. Here the call comes from a
// step, with no message of the dialog under way, and the loop still has to notice the end before
// it runs anything more.
TEST_F(DialogTest, EndDialogFromOutsideTheProcedureEndsTheDialog) {
    DialogScript script;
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
    // A dialog may name a control as its owner. The window to hide and bring back is then the
    // screen the control is on.
    HWND control = MakeChild(owner_, u"a control of the owner", 9);
    ASSERT_TRUE(control);
    for (HWND owner : {owner_, control}) {
        SCOPED_TRACE(owner == owner_ ? "owned by the screen" : "owned by a control on it");
        // On the second round this also shows that the first dialog gave the front back.
        EXPECT_EQ(GetForegroundWindow(), owner_);
        DialogScript script;
        Run(&NoTabStops, script, {[&] {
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
        EXPECT_TRUE(IsWindowVisible(owner_));
    }
}

// The inner dialog runs its own loop inside the outer one's WM_COMMAND. Step one clicks More and
// stays in that call until the inner dialog has ended; step two runs in the inner loop, and step
// three in the outer loop again.
TEST_F(DialogTest, ADialogOpenedFromADialogNestsAndGivesTheFrontBack) {
    DialogScript outer;
    outer.name = "outer";
    DialogScript inner;
    inner.name = "inner";
    INT_PTR innerResult = 0;
    outer.onCommand = [&](HWND dlg, WORD id) {
        if (id != MoreId) return false;
        // Open and not Run: the steps queued for the outer dialog serve the inner one too, as
        // whichever loop is running takes the next.
        innerResult = Open(&NoTabStops, dlg, inner);
        EXPECT_EQ(GetForegroundWindow(), dlg) << "the outer dialog is in front again at once";
        return true;
    };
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
    // The two dialogs end with different values, 5 and 6, so a result handed to the wrong loop
    // would show.
    EXPECT_EQ(innerResult, 5);
    EXPECT_EQ(result, 6);
    EXPECT_EQ(GetForegroundWindow(), owner_);
    EXPECT_EQ(Log,
              (std::vector<std::string>{"outer WM_INITDIALOG", "outer WM_COMMAND 65 BN_CLICKED",
                                        "inner WM_INITDIALOG"}));
}

// Not nested, the first step posts the quit and the second is skipped, as the dialog is over.
// Nested, the first step opens the inner dialog and the second posts the quit in its loop, from
// where it has to get through both dialogs to the test's own loop.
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
            // Reached once Open has returned, so it shows that the quit ended the inner loop and
            // control came back through the outer dialog's procedure.
            innerEnded = true;
            return true;
        };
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
        // Starts at a value that is not posted, so the 6 below must come from the quit message.
        int code = -1;
        EXPECT_TRUE(PumpMessages(&code));
        EXPECT_EQ(code, 6);
        // A dialog loop that takes the quit has to hand it on to the loop around it, but one quit
        // may arrive there just once, even after passing two dialogs.
        EXPECT_FALSE(PumpMessages()) << "the quit came twice";
        Log.clear();
    }
}

// Calls Open directly, since no loop would come to run the steps of Run. The empty Log shows that
// the procedure was not called, and the front window that the owner was not put away.
TEST_F(DialogTest, NoTemplateGivesMinusOneWithoutCallingTheProcedure) {
    DialogScript script;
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
    // The Done button's command has no BN_CLICKED in its line, unlike a click on the form's OK
    // control. Without the flag the tap does nothing, so the second step gets its turn and ends
    // the dialog with 99.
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
        // SHInitDialog is called while WM_INITDIALOG is handled, so its sizing is done before the
        // first step measures the dialog.
        script.onInit = [&](HWND dlg, WPARAM) {
            SHINITDLGINFO info{SHIDIM_FLAGS, dlg, c.flags};
            EXPECT_TRUE(SHInitDialog(&info));
        };
        const INT_PTR result = Run(&NoTabStops, script,
                                   {[&] {
                                        // A full screen between the title bar and the soft keys.
                                        RECT rc{};
                                        GetClientRect(script.hwnd, &rc);
                                        EXPECT_EQ(rc.right, 480);
                                        // That is 568. The template's 40 units would give a height
                                        // of 120, so this one can come only from
                                        // SHIDIF_SIZEDLGFULLSCREEN.
                                        EXPECT_EQ(rc.bottom, 640 - 32 - 40);
                                        UserTapDone(script.hwnd);
                                    },
                                    [&] { EndLater(script.hwnd, 99); }});
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Log, c.log);
    }
    EXPECT_FALSE(SHInitDialog(nullptr));
}

TEST_F(DialogTest, EnterPressesTheDefaultUnlessAPushButtonHasTheFocus) {
    struct Case {
        const char* name;
        int focus; // the control with the focus
        int vk;
        std::vector<std::string> log;
        INT_PTR result;
    };
    const std::string init = "dialog WM_INITDIALOG";
    // The log tells the two ways apart: the default pressed for another control is "WM_COMMAND 1"
    // without a notification, while a button pressed by its own key reports BN_CLICKED.
    const Case cases[] = {
        {"Enter in an edit: the default, OK",
         NameEditId,
         VK_RETURN,
         {init, "dialog WM_COMMAND 1"},
         IDOK},
        {"Enter on a check box: the default, and no tick",
         DailyId,
         VK_RETURN,
         {init, "dialog WM_COMMAND 1"},
         IDOK},
        {"Enter on a push button presses that button",
         MoreId,
         VK_RETURN,
         {init, "dialog WM_COMMAND 65 BN_CLICKED"},
         5},
        {"Enter on Cancel presses Cancel",
         IDCANCEL,
         VK_RETURN,
         {init, "dialog WM_COMMAND 2 BN_CLICKED"},
         IDCANCEL},
        {"Space on a push button presses it too",
         MoreId,
         VK_SPACE,
         {init, "dialog WM_COMMAND 65 BN_CLICKED"},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log.clear();
        DialogScript script;
        // OK and Cancel end the dialog in the first step, and the second is then skipped. More
        // does not end it, so a result of 5 means that the key's command left the dialog open.
        const INT_PTR result =
            Run(&Form, script,
                {[&] {
                     SetFocus(GetDlgItem(script.hwnd, c.focus));
                     UserPressKey(script.hwnd, c.vk);
                 },
                 [&] {
                     EXPECT_EQ(SendDlgItemMessageW(script.hwnd, DailyId, BM_GETCHECK, 0, 0),
                               BST_UNCHECKED);
                     EndLater(script.hwnd, 5);
                 }});
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Log, c.log);
    }
}

// The dialog manager's keys are the dialog's: Esc and Enter sent to it as key messages, as the
// device sends what no control took.
TEST_F(DialogTest, EscAndEnterMessagesToTheDialogCancelAndPressTheDefault) {
    // The key data of a key held down: its previous state (bit 30) is down.
    constexpr LPARAM Held = 1 | (LPARAM{1} << 30);
    struct Case {
        const char* name;
        int vk;
        LPARAM keyData;
        std::vector<std::string> log;
        INT_PTR result;
    };
    const std::string init = "dialog WM_INITDIALOG";
    // A key data of 1 is a repeat count of one with the previous-state bit clear, a fresh press.
    // Held sets bit 30 as well, and Enter must then give no command, so the second step ends the
    // dialog with 5.
    const Case cases[] = {
        {"Esc cancels", VK_ESCAPE, 1, {init, "dialog WM_COMMAND 2"}, IDCANCEL},
        {"Enter presses the default", VK_RETURN, 1, {init, "dialog WM_COMMAND 1"}, IDOK},
        {"Enter held down presses nothing again", VK_RETURN, Held, {init}, 5},
        {"another key is no command", VK_DOWN, 1, {init}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log.clear();
        DialogScript script;
        // Sent to the dialog window itself and not to the control with the focus, so the answer
        // comes from the dialog's own key handling.
        const INT_PTR result = Run(
            &Form, script,
            {[&] { SendMessageW(script.hwnd, WM_KEYDOWN, static_cast<WPARAM>(c.vk), c.keyData); },
             [&] { EndLater(script.hwnd, 5); }});
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Log, c.log);
    }
}

// Tab is the dialog's too: its WM_KEYDOWN moves the focus through the controls with tab stops in
// the template's order, wrapping round, past those that cannot take the focus now.
TEST_F(DialogTest, TabMovesTheFocusThroughTheTabStopsInTheTemplatesOrder) {
    struct Case {
        const char* name;
        const DLGTEMPLATE* form;
        int from;    // the control with the focus; 0 for none
        int hidden;  // a control hidden, so unable to take the focus; 0 for none
        bool byUser; // the user's Tab key in the focused control, else the dialog's message
        int to;
    };
    // The hidden row starts at the edit, passes DailyId and lands on MoreId. The plain edit's row
    // does not go on from its own place among the tab stops but starts them from the first.
    const Case cases[] = {
        {"the next tab stop", &Form, NameEditId, 0, false, DailyId},
        {"the user's key reaches the dialog through the control", &Form, NameEditId, 0, true,
         DailyId},
        {"past the last, the first", &Form, IDCANCEL, 0, false, NameEditId},
        {"from a control without a tab stop, the first", &Form, PlainEditId, 0, false, NameEditId},
        {"a hidden control is passed over", &Form, NameEditId, DailyId, true, MoreId},
        {"without tab stops, the controls that take the focus", &NoTabStops, 0, 0, false,
         PlainEditId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript script;
        // With TRUE the dialog manager would focus a control itself, and a row with 0 in from
        // would no longer start without a focus.
        script.initAnswer = FALSE;
        Run(c.form, script, {[&] {
                // Hidden before the focus is set, so the key press finds the controls in their
                // final state.
                if (c.hidden) ShowWindow(GetDlgItem(script.hwnd, c.hidden), SW_HIDE);
                if (c.from) SetFocus(GetDlgItem(script.hwnd, c.from));
                // Both routes must come to the same move: the user's key goes in through the
                // focused control, the message straight to the dialog.
                if (c.byUser)
                    UserPressKey(script.hwnd, VK_TAB);
                else
                    SendMessageW(script.hwnd, WM_KEYDOWN, VK_TAB, 1);
                EXPECT_EQ(GetFocus(), GetDlgItem(script.hwnd, c.to));
                EndLater(script.hwnd, 5);
            }});
    }
}

// The keyboard's focus selects an edit's text (DLGC_HASSETSEL), so typing replaces it: the first
// focus of a dialog and Tab; a tap leaves the caret where it lands.
TEST_F(DialogTest, TheFirstFocusAndTabSelectAnEditsTextAndATapDoesNot) {
    const auto selection = [](HWND edit) {
        // Neither number is an expected result, so an EM_GETSEL that filled in nothing would fail
        // the comparison.
        DWORD start = 9, end = 9;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        return std::pair{start, end};
    };
    DialogScript script;
    Run(&Form, script, {[&] {
        const HWND name = GetDlgItem(script.hwnd, NameEditId);
        EXPECT_EQ(SendMessageW(name, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL, DLGC_HASSETSEL);
        EXPECT_EQ(GetFocus(), name);
        EXPECT_EQ(selection(name), (std::pair<DWORD, DWORD>{0, 5})) << "as the dialog opened";
        // Shrinks the selection to a caret, so that the full selection found after Tab must be a
        // new one and not the first one left over.
        SendMessageW(name, EM_SETSEL, 2, 2);
        EXPECT_EQ(selection(name), (std::pair<DWORD, DWORD>{2, 2}));
        // SetFocus goes to the last tab stop, from where a single Tab wraps round to the edit.
        SetFocus(GetDlgItem(script.hwnd, IDCANCEL));
        UserPressKey(script.hwnd, VK_TAB);
        EXPECT_EQ(GetFocus(), name);
        EXPECT_EQ(selection(name), (std::pair<DWORD, DWORD>{0, 5})) << "Tab, past the last";
        // Typed over the selection 0 to 5, this replaces "Alarm". Without the selection the old
        // letters would remain beside the new ones.
        UserType(script.hwnd, u"Wake");
        EXPECT_EQ(TextOf(name), u"Wake") << "what is typed replaces it";
        // Selects the text once more, 0 to 4 for "Wake", so that the tap has a selection to undo.
        SetFocus(GetDlgItem(script.hwnd, IDCANCEL));
        UserPressKey(script.hwnd, VK_TAB);
        EXPECT_EQ(selection(name), (std::pair<DWORD, DWORD>{0, 4}));
        UserTap(name, 2, 6);
        const auto [start, end] = selection(name);
        EXPECT_EQ(start, end) << "a tap selects nothing";
        EndLater(script.hwnd, 5);
    }});
}

// The soft keys' menu over a dialog has the keys while it is open, and closing it moves no focus:
// the control that had the focus has it still, and no other control was visited meanwhile (as a Tab
// would visit the edit after it and select its text).
TEST_F(DialogTest, TheMenuOverADialogMovesNoFocusAsItOpensAndCloses) {
    DialogScript script;
    Run(&Form, script, {[&] {
        const HWND dlg = script.hwnd;
        HMENU popup = CreatePopupMenu();
        AppendMenuW(popup, MF_STRING, 301, u"Help");
        HMENU menu = CreateMenu();
        AppendMenuW(menu, MF_STRING, IDOK, u"Save");
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"Menu");
        // A failure here leaves the step before its EndLater. The guard in Run then ends the
        // dialog, so the test does not hang.
        ASSERT_TRUE(MakeSoftKeyBar(dlg, menu));
        const HWND name = GetDlgItem(dlg, NameEditId);
        const HWND cancel = GetDlgItem(dlg, IDCANCEL);
        // The caret serves as a marker. The edit is the next tab stop after Cancel, and a visit by
        // Tab would turn 2,2 into 0,5.
        SendMessageW(name, EM_SETSEL, 2, 2);
        SetFocus(cancel);
        // Closes the menu once with Esc and once with the key that opened it. Esc must go to the
        // menu alone, because in the dialog it is the cancel command and would end it.
        for (const int closer : {VK_ESCAPE, VK_F2}) {
            UserPressKey(dlg, VK_F2);
            EXPECT_TRUE(IsPopupMenuOpen(dlg));
            UserPressKey(dlg, VK_TAB);
            EXPECT_EQ(GetFocus(), cancel) << "Tab is the menu's while it is open";
            UserPressKey(dlg, closer);
            EXPECT_FALSE(IsPopupMenuOpen(dlg));
            EXPECT_EQ(GetFocus(), cancel);
            DWORD start = 9, end = 9;
            SendMessageW(name, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
            EXPECT_EQ((std::pair{start, end}), (std::pair<DWORD, DWORD>{2, 2}))
                << "the edit after the focus was not visited";
        }
        EndLater(dlg, 5);
    }});
}

// Shift+Tab goes the other way.
TEST_F(DialogTest, TheNextTabItemBackwardsWrapsToTheLast) {
    DialogScript script;
    Run(&Form, script, {[&] {
        const HWND dlg = script.hwnd;
        const auto item = [dlg](int id) { return GetDlgItem(dlg, id); };
        // From the check box back to the edit before it. From the edit the step back passes over
        // the plain edit and the static text, which have no tab stop, and wraps to Cancel.
        EXPECT_EQ(GetNextDlgTabItem(dlg, item(DailyId), TRUE), item(NameEditId));
        EXPECT_EQ(GetNextDlgTabItem(dlg, item(NameEditId), TRUE), item(IDCANCEL));
        // With no control to start from, going backwards begins at the end.
        EXPECT_EQ(GetNextDlgTabItem(dlg, nullptr, TRUE), item(IDCANCEL));
        EXPECT_EQ(GetNextDlgTabItem(nullptr, item(DailyId), FALSE), nullptr);
        EndLater(dlg, 5);
    }});
}

TEST_F(DialogTest, EnterOutsideADialogPressesNothing) {
    // The owner's screen is no dialog: Enter there is no command, and nothing breaks.
    HWND control = MakeChild(owner_, u"a control of the owner", 9);
    ASSERT_TRUE(control);
    SetFocus(control);
    UserPressKey(owner_, VK_RETURN);
    PumpMessages();
    EXPECT_EQ(Log, std::vector<std::string>{});
    EXPECT_TRUE(IsWindow(owner_));
}

// The procedure's answer to WM_CLOSE decides: FALSE brings a WM_COMMAND with IDCANCEL, which ends
// the dialog as the Cancel button would, while TRUE brings nothing and leaves the second step to
// end it with 5.
TEST_F(DialogTest, ClosingADialogIsItsCancelCommand) {
    struct Case {
        const char* name;
        bool keepOpen;
        std::vector<std::string> log;
        INT_PTR result;
    };
    const std::string init = "dialog WM_INITDIALOG";
    const std::string close = "dialog WM_CLOSE";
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
                                        // The send has returned when the next two checks run.
                                        // Window and Log show that the cancel is still waiting in
                                        // the queue, to be delivered by the loop after this step.
                                        SendMessageW(script.hwnd, WM_CLOSE, 0, 0);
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
    // The rows share one dialog and build on each other, so their order matters: "Wake up", set in
    // the second, is what the next three read. It has 7 characters, so a room of 8 fits it with
    // its terminator and a room of 7 cuts it to "Wake u".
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
            // Longer than the largest room in the table, 32, so that buffer[c.room] below is still
            // inside it.
            WCHAR buffer[40];
            std::fill(std::begin(buffer), std::end(buffer), u'#');
            // The count is that of the characters copied, without the terminator. For a missing
            // control it is 0, and the buffer still gets its terminator.
            EXPECT_EQ(GetDlgItemTextW(dlg, c.id, buffer, c.room), c.text.size());
            EXPECT_EQ(std::u16string(buffer), c.text);
            EXPECT_EQ(buffer[c.room], u'#') << "wrote past the room it was given";
        }
        EXPECT_FALSE(SetDlgItemTextW(dlg, 999, u"lost"));
        EndLater(dlg, IDOK);
    }});
    // The edit told the dialog of both texts set into it.
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "dialog WM_COMMAND 63 EN_CHANGE"), 2);
}

} // namespace
TEST_F(DialogTest, TheDoneButtonShowsTheWordTheProgramGivesIt) {
    struct Case {
        const char* name;
        LPCWSTR given;
        std::string shown;
    };
    // The word outlives the dialog and the call that set it, so the rows depend on their order:
    // the third passes null and still sees "Fertig". The last one puts "ok" back for the tests
    // that follow.
    const Case cases[] = {
        {"the shell's own word", nullptr, "ok"},
        {"the program's word", u"Fertig", "Fertig"},
        {"a null leaves it as it was", nullptr, "Fertig"},
        {"and back", u"ok", "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the dialog opens, so the button that SHInitDialog brings up already has the
        // word.
        SetShellTexts(c.given, nullptr);
        DialogScript script;
        script.onInit = [](HWND dlg, WPARAM) {
            SHINITDLGINFO info{SHIDIM_FLAGS, dlg, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
            SHInitDialog(&info);
        };
        std::string shown;
        Run(&NoTabStops, script, {[&] {
            // A missing button makes the cast give null, which becomes a text that matches no row
            // and so a plain test failure.
            const auto* done =
                qobject_cast<QPushButton*>(ScreenDoneButton(LiveWindow(script.hwnd)->screen));
            shown = done ? done->text().toStdString() : "no Done button";
            EndLater(script.hwnd, IDOK);
        }});
        EXPECT_EQ(shown, c.shown);
    }
}

namespace {

// What the box that shows says: its title and its buttons.
struct ShownBox {
    std::string title, yes, no;
};
// A global, because the watcher is a plain function and has no other way to hand over what it saw.
ShownBox SeenBox;

// Called while the box is up. It reads the title and the buttons from the Qt widget and not from
// its arguments, and its answer becomes the box's result.
int LookAtBox(LPCWSTR, LPCWSTR, UINT) {
    // Takes the visible message box among the top-level windows. Qt returns null for a button that
    // a box does not have, so this fits boxes with Yes and No.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            SeenBox = {box->windowTitle().toStdString(),
                       box->button(QMessageBox::Yes)->text().toStdString(),
                       box->button(QMessageBox::No)->text().toStdString()};
    return IDNO;
}

} // namespace

TEST_F(WindowTest, BoxesSpeakTheUsersLanguage) {
    struct Case {
        const char* name;
        std::optional<std::string> lang;
        LPCWSTR untitled;
        ShownBox shown;
    };
    // Both the language and the title outlast their row. The last row returns to English and to
    // "Setup", the title that the first row expects without setting one.
    const Case cases[] = {
        {"English for the locale C, the shell's own title",
         "C.UTF-8",
         nullptr,
         {"Setup", "&Yes", "&No"}},
        {"German for a German locale: Qt's buttons, the program's title",
         "de_DE.UTF-8",
         u"Einrichtung",
         {"Einrichtung", "&Ja", "&Nein"}},
        {"Japanese", "ja_JP.UTF-8", u"設定", {"設定", "はい(&Y)", "いいえ(&N)"}},
        {"a language Qt has no words for keeps them English",
         "eo.UTF-8",
         u"Agordo",
         {"Agordo", "&Yes", "&No"}},
        {"back to English", "C.UTF-8", u"Setup", {"Setup", "&Yes", "&No"}},
    };
    SetMessageBoxWatcher(LookAtBox);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const testutil::ScopedEnv lang("LANG", c.lang);
            // These two outrank LANG when the language of messages is chosen, so a value from the
            // machine's own environment would hide the row's language.
            const testutil::ScopedEnv all("LC_ALL", std::nullopt),
                messages("LC_MESSAGES", std::nullopt);
            // The row's variables are needed just for this call. They are gone again when the box
            // opens, which must then speak the language loaded here.
            LoadToolkitTranslations();
        }
        SetShellTexts(nullptr, c.untitled);
        // Emptied so that a box the watcher did not see fails the checks and does not pass on the
        // texts of the row before.
        SeenBox = {};
        EXPECT_EQ(MessageBoxW(nullptr, u"Delete?", u"", MB_YESNO), IDNO);
        EXPECT_EQ(SeenBox.title, c.shown.title);
        EXPECT_EQ(SeenBox.yes, c.shown.yes);
        EXPECT_EQ(SeenBox.no, c.shown.no);
    }
    // The watcher goes first, then the translations are loaded again under the restored
    // environment, so that later tests do not inherit either.
    SetMessageBoxWatcher(nullptr);
    LoadToolkitTranslations();
}

} // namespace windowtest
