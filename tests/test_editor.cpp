// The task editor and the schedule preview, used the way a user uses them: typing into fields,
// pressing soft keys and buttons, answering boxes.

#include "system/run_host_program.h"
#include "system/notify.h"
#include "setup_fixture.h"

#include <filesystem>
#include <sys/resource.h>
#include <csignal>
#include <thread>

using testutil::ReadFile;

namespace {

// Three every-day tasks at 1:00, 2:00 and 3:00, stored as sections 0, 1 and 2. Tests write this
// text first and later compare the whole file with it, so a change of a single byte shows that
// something was saved.
const std::string ThreeTasks =
    SettingsText({Task(EveryDay, "1", "0"), Task(EveryDay, "2", "0"), Task(EveryDay, "3", "0")});

// What the editor's numbers show.
struct Fields {
    // The numbers stay strings, so a field left empty or holding letters is compared as it is
    // shown instead of failing in a conversion.
    std::string hour, minute, period, repetition, lastRun;
    int periodLimit, repetitionLimit;
    // Compares the strings and both limits, so one EXPECT_EQ checks the whole state of the editor.
    bool operator==(const Fields&) const = default;
};

// GoogleTest prints a failed comparison through this operator. It has to stay in the namespace of
// Fields to be found there.
std::ostream& operator<<(std::ostream& out, const Fields& f) {
    return out << f.hour << ":" << f.minute << " period " << f.period << " (limit " << f.periodLimit
               << ") repetition " << f.repetition << " (limit " << f.repetitionLimit
               << ") last run " << f.lastRun;
}

// The initialisers follow the member order of Fields. Five of them are strings, so two in the
// wrong order would still compile and only show as wrong values. The limits come from the arrow
// controls, not from the text fields.
Fields Read(HWND dlg) {
    return {Utf8(SetupTest::Text(dlg, IDC_HOUR)),        Utf8(SetupTest::Text(dlg, IDC_MINUTE)),
            Utf8(SetupTest::Text(dlg, IDC_PERIOD)),      Utf8(SetupTest::Text(dlg, IDC_REPETITION)),
            Utf8(SetupTest::Text(dlg, IDC_LAST_RUN)),    SetupTest::Limit(dlg, IDC_PERIOD_ARROWS),
            SetupTest::Limit(dlg, IDC_REPETITION_ARROWS)};
}

// One replacement of a field's whole text. A case lists them in the order they are typed, and an
// empty list means the editor is read as it opened.
struct Typing {
    int field;
    const char16_t* text;
};

} // namespace

TEST_F(SetupTest, ANewTaskOpensEmptyWithTheWholeDayAsLimits) {
    WriteSettings(ThreeTasks);
    Start();
    Fields fields{};
    // The "?" texts, like anyDay starting as true, differ from what is expected below. If the
    // scripted step never ran, the checks would fail instead of passing on untouched variables.
    std::u16string path = u"?", arg = u"?", saveKey, cancelKey;
    bool anyDay = true;
    Script({[&] {
        const HWND dlg = GetForegroundWindow();
        // If no editor opened, the main window would still be in front, and the reads and the F2
        // below would go to it.
        ASSERT_NE(dlg, window);
        fields = Read(dlg);
        path = Text(dlg, IDC_PATH);
        arg = Text(dlg, IDC_ARG);
        anyDay = false;
        // Relies on the seven day boxes having consecutive control ids from IDC_MONDAY to
        // IDC_SUNDAY.
        for (int box = IDC_MONDAY; box <= IDC_SUNDAY; ++box)
            anyDay = anyDay || Ticked(dlg, box);
        saveKey = SoftKeyLabelOf(dlg, 0);
        cancelKey = SoftKeyLabelOf(dlg, 1);
        UserPressKey(dlg, VK_F2);
    }});
    ChooseFromMenu(IDM_NEW);
    PumpMessages();
    // A day has 1440 minutes, so from 00:00 the last minute, 23:59, is 1439 minutes away. With
    // period 0 the repetition limit is that same number.
    EXPECT_EQ(fields, (Fields{"0", "0", "0", "0", "00:00", 1439, 1439}));
    EXPECT_EQ(path, u"");
    EXPECT_EQ(arg, u"");
    EXPECT_FALSE(anyDay);
    EXPECT_EQ(saveKey, u"Save");
    EXPECT_EQ(cancelKey, u"Cancel");
    EXPECT_EQ(EditorMode, 0);
    EXPECT_EQ(ReadFile(SettingsFile()), ThreeTasks) << "Cancel writes nothing";
}

TEST_F(SetupTest, TheEditorKeepsTheFourNumbersWithinTheDay) {
    struct Case {
        const char* name;
        TaskText task;
        std::vector<Typing> typing;
        // The period limit is 1439 minus the start in minutes. The repetition limit is that limit
        // divided by the period, rounded down, or the period limit itself when the period is 0.
        // For 22:00 every 30 minutes: 1439 - 1320 = 119, and 119 / 30 gives 3. The last run is the
        // start plus period times repetitions, here 22:00 + 90 minutes = 23:30.
        Fields expected;
    };
    // One edit can change several numbers in turn. Moving 18:00 every 100 minutes, three times, to
    // hour 22 cuts the room from 339 to 119 minutes. The period of 100 still fits, but 119 / 100
    // allows one repetition, so the last run becomes 23:40. A cleared period at 10:00 takes its
    // limit 839, which then leaves room for one repetition.
    const Case cases[] = {
        {"22:00 every 30: limits 119 and 3, the third repetition at 23:30",
         Task(EveryDay, "22", "0", "30", "3"),
         {},
         {"22", "0", "30", "3", "23:30", 119, 3}},
        {"23:59 leaves no room: the period is 0 and so is the repetition limit",
         Task(EveryDay, "23", "59", "5", "2"),
         {},
         {"23", "59", "0", "0", "23:59", 0, 0}},
        {"00:00 with period 0: repetition limit 1439, the last run is the start",
         Task(EveryDay, "0", "0", "0", "7"),
         {},
         {"0", "0", "0", "7", "00:00", 1439, 1439}},
        {"75 typed into the minute becomes 59",
         Task(EveryDay, "0", "0"),
         {{IDC_MINUTE, u"75"}},
         {"0", "59", "0", "0", "00:59", 1380, 1380}},
        {"30 typed into the hour becomes 23",
         Task(EveryDay, "0", "0"),
         {{IDC_HOUR, u"30"}},
         {"23", "0", "0", "0", "23:00", 59, 59}},
        {"a cleared period becomes its limit",
         Task(EveryDay, "10", "0", "5", "0"),
         {{IDC_PERIOD, u""}},
         {"10", "0", "839", "0", "10:00", 839, 1}},
        {"letters in the period become its limit",
         Task(EveryDay, "10", "0", "5", "0"),
         {{IDC_PERIOD, u"ab"}},
         {"10", "0", "839", "0", "10:00", 839, 1}},
        {"a later hour lowers the period to its new limit",
         Task(EveryDay, "20", "0", "200", "1"),
         {{IDC_HOUR, u"23"}},
         {"23", "0", "59", "1", "23:59", 59, 1}},
        {"a later hour lowers the repetitions to their new limit",
         Task(EveryDay, "18", "0", "100", "3"),
         {{IDC_HOUR, u"22"}},
         {"22", "0", "100", "1", "23:40", 119, 1}},
        {"a number typed within the limits stays",
         Task(EveryDay, "6", "0", "15", "0"),
         {{IDC_REPETITION, u"4"}},
         {"6", "0", "15", "4", "07:00", 1079, 71}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(SettingsText({c.task}));
        Start();
        Fields fields{};
        Script({[&] {
            const HWND dlg = GetForegroundWindow();
            for (const Typing& t : c.typing)
                UserReplaceText(GetDlgItem(dlg, t.field), t.text);
            // Read in the same step as the typing, so the editor must have corrected the numbers,
            // limits and last run by the time the last replacement returns.
            fields = Read(dlg);
            UserPressKey(dlg, VK_F2);
        }});
        ChooseFromMenu(IDM_EDIT);
        PumpMessages();
        EXPECT_EQ(fields, c.expected);
        // Each case starts its own main window on its own settings file. The old window goes
        // first, and the handle is cleared so that it does not name a destroyed window.
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
    }
}

// Up lowers the hour and Down raises it. A new task starts at 0, so Up leaves it there and two
// Downs give 2.
TEST_F(SetupTest, TheArrowKeysStepAFieldTowardItsEnds) {
    WriteSettings(ThreeTasks);
    Start();
    std::vector<std::string> hours;
    Script({[&] {
        const HWND dlg = GetForegroundWindow();
        const HWND hour = GetDlgItem(dlg, IDC_HOUR);
        // The arrow keys are meant for the field that has the focus, so the hour takes it before
        // any key is pressed.
        SetFocus(hour);
        UserPressKey(dlg, VK_UP); // already at 0, the up arrow's end
        hours.push_back(Utf8(Text(dlg, IDC_HOUR)));
        UserPressKey(dlg, VK_DOWN);
        UserPressKey(dlg, VK_DOWN);
        hours.push_back(Utf8(Text(dlg, IDC_HOUR)));
        // Stepping with the keys has to refresh the last run just as typing does. With period 0 it
        // equals the start, so hour 2 shows 02:00.
        hours.push_back(Utf8(Text(dlg, IDC_LAST_RUN)));
        UserPressKey(dlg, VK_F2);
    }});
    ChooseFromMenu(IDM_NEW);
    PumpMessages();
    EXPECT_EQ(hours, (std::vector<std::string>{"0", "2", "02:00"}));
}

namespace {

// The editor with its fields' change reports swallowed, so the fields can hold what the
// editor's own refresh never leaves in them: what Save then finds.
INT_PTR EditorWithoutRefresh(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    // For a message from a control, the high word of wParam is the notification code. FALSE tells
    // the dialog manager that the message was not handled, and TaskEditorProc does not see the
    // change. Everything else, the soft keys included, goes through unchanged.
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) return FALSE;
    return TaskEditorProc(dlg, message, wParam, lParam);
}

} // namespace

// Each refused case expects exactly one box, the one for the first check that fails. With 24:00
// and period 2000 only the time is told. At 22:00 there are 119 minutes left: 3 x 30 = 90 fits, 4
// x 30 = 120 does not.
TEST_F(SetupTest, SaveChecksTimeThenPeriodThenRepetitions) {
    struct Case {
        const char* name;
        const char16_t *hour, *minute, *period, *repetition;
        // Points to the string variable instead of holding its text, because the table is built
        // before Start runs. The text is read only when the result is checked.
        LPCWSTR* warning; // null: saved
    };
    const Case cases[] = {
        {"hour 24", u"24", u"0", u"0", u"0", &strValidTime},
        {"minute 60", u"0", u"60", u"0", u"0", &strValidTime},
        {"an hour that is no number", u"", u"0", u"0", u"0", &strValidTime},
        {"a bad time is told before a bad period", u"24", u"0", u"2000", u"0", &strValidTime},
        {"period 60 at 23:00 leaves the day", u"23", u"0", u"60", u"0", &strValidPeriod},
        {"a bad period is told before bad repetitions", u"23", u"0", u"70", u"70", &strValidPeriod},
        {"four repetitions of 30 after 22:00 leave the day", u"22", u"0", u"30", u"4",
         &strValidRepetition},
        {"three fit", u"22", u"0", u"30", u"3", nullptr},
        {"period 0 skips the repetition check", u"22", u"0", u"0", u"500", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(ThreeTasks);
        Start();
        HWND stillOpen = nullptr;
        Script({[&] {
                    const HWND dlg = GetForegroundWindow();
                    // These calls raise change reports too, but EditorWithoutRefresh swallows
                    // them. Otherwise the editor would turn 24 into 23 and Save would find nothing
                    // to refuse.
                    SetDlgItemTextW(dlg, IDC_HOUR, c.hour);
                    SetDlgItemTextW(dlg, IDC_MINUTE, c.minute);
                    SetDlgItemTextW(dlg, IDC_PERIOD, c.period);
                    SetDlgItemTextW(dlg, IDC_REPETITION, c.repetition);
                    UserPressKey(dlg, VK_F1);
                },
                [&] {
                    stillOpen = GetForegroundWindow();
                    // After a refusal the editor is still in front and F2 cancels it, which ends
                    // the modal call below. After a successful save the main window may be in
                    // front, and it must not get the key.
                    if (stillOpen != window) UserPressKey(stillOpen, VK_F2);
                }});
        // The dialog is opened here without the menu command, so the mode has to be set by hand. 0
        // is what New leaves behind, and saving then adds a task instead of rewriting one.
        EditorMode = 0;
        const HRSRC found =
            FindResourceW(AppInstance, MAKEINTRESOURCEW(IDD_TASK_EDITOR), RT_DIALOG);
        // Runs the editor's own template with the test's procedure. The call is modal: it returns
        // after the scripted steps have closed the dialog, with 1 for a save and 2 for a cancel.
        const INT_PTR result = DialogBoxIndirectParamW(
            AppInstance, static_cast<LPCDLGTEMPLATEW>(LoadResource(AppInstance, found)), window,
            EditorWithoutRefresh, 0);
        if (c.warning) {
            EXPECT_EQ(Boxes(), std::vector<std::u16string>{*c.warning});
            EXPECT_NE(stillOpen, window) << "the editor stays open";
            EXPECT_EQ(result, 2);
            EXPECT_EQ(ReadFile(SettingsFile()), ThreeTasks);
        } else {
            EXPECT_TRUE(Boxes().empty());
            EXPECT_EQ(result, 1);
            // The file began with three tasks, so a count of 4 shows that the save added one.
            EXPECT_NE(ReadFile(SettingsFile()).find("NumberOfTimes = 4\r\n"), std::string::npos);
        }
        // The texts of the boxes collect in a shared list, and each case must compare only its
        // own.
        Boxes().clear();
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
    }
}

// A field whose text holds a line break (however it got there) is not saved: it would end the
// value in settings.ini and start a task of its own. The editor stays open with a word.
static LRESULT FieldWithALineBreak(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_GETTEXT) {
        const std::u16string text = u"x\r\n[0]\r\nPath = \\tmp\\evil";
        // wParam is the buffer size including the closing null, so at most wParam - 1 characters
        // are copied. The text has 24 characters: a buffer of 260 gets all of them, one of 10 gets
        // 9 and the null. The returned length leaves the null out, as WM_GETTEXT requires.
        const std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
        text.copy(reinterpret_cast<LPWSTR>(lParam), n);
        reinterpret_cast<LPWSTR>(lParam)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(SetupTest, SaveRefusesAFieldThatHoldsAControlCharacter) {
    WriteSettings(ThreeTasks);
    Start();
    bool stayedOpen = false;
    for (const int field : {IDC_PATH, IDC_ARG}) {
        SCOPED_TRACE(field);
        Boxes().clear();
        Script({[&] {
                    const HWND dlg = GetForegroundWindow();
                    // Only the field under test is replaced, and only in this dialog. The next
                    // pass opens a new editor with ordinary fields, so the path and the argument
                    // are each checked alone.
                    SetWindowLongPtrW(GetDlgItem(dlg, field), GWLP_WNDPROC,
                                      reinterpret_cast<LONG_PTR>(FieldWithALineBreak));
                    UserPressKey(dlg, VK_F1);
                },
                [&] {
                    // Noted before Esc closes the editor, since afterwards the main window is in
                    // front whether the save was refused or not.
                    stayedOpen = GetForegroundWindow() != window;
                    UserPressKey(GetForegroundWindow(), VK_ESCAPE);
                }});
        ChooseFromMenu(IDM_NEW);
        PumpMessages();
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(Boxes(), std::vector<std::u16string>{strControlInText});
        EXPECT_EQ(testutil::ReadFile(SettingsFile()), ThreeTasks);
    }
}

// Task 1 is edited and cancelled first, so a selection other than the first task is left over when
// New opens. The save must still append section 3 and leave section 1 as it was.
TEST_F(SetupTest, SavingANewTaskAppendsItsSectionAndKeepsTheSelection) {
    WriteSettings(ThreeTasks);
    Start();
    // Edit takes row 1 as the selected task; the editor is left with Cancel.
    TapRow(1);
    EditThenCancel();
    Script({[&] {
                const HWND dlg = GetForegroundWindow();
                UserReplaceText(GetDlgItem(dlg, IDC_PATH), u"\\bin\\true");
                UserReplaceText(GetDlgItem(dlg, IDC_ARG), u"-x \"a b\"");
                UserReplaceText(GetDlgItem(dlg, IDC_HOUR), u"7");
                UserReplaceText(GetDlgItem(dlg, IDC_MINUTE), u"5");
                UserReplaceText(GetDlgItem(dlg, IDC_PERIOD), u"15");
                UserReplaceText(GetDlgItem(dlg, IDC_REPETITION), u"2");
                SendDlgItemMessageW(dlg, IDC_MONDAY, BM_CLICK, 0, 0);
                SendDlgItemMessageW(dlg, IDC_SUNDAY, BM_CLICK, 0, 0);
            },
            [&] { UserPressKey(GetForegroundWindow(), VK_F1); }});
    ChooseFromMenu(IDM_NEW);
    PumpMessages();
    std::string expected = ThreeTasks;
    // 17 is the length of "NumberOfTimes = 3". Only the count in the header changes, and the rest
    // of the old text must stay byte for byte.
    expected.replace(expected.find("NumberOfTimes = 3"), 17, "NumberOfTimes = 4");
    // The new section takes the old count, 3, as its number because sections count from 0. Keys 0
    // to 6 are the days with Sunday first, so ticking Monday and Sunday sets keys 0 and 1.
    expected += "\r\n\r\n[3]\r\n0 = 1\r\n1 = 1\r\n2 = 0\r\n3 = 0\r\n4 = 0\r\n5 = 0\r\n6 = 0\r\n"
                "Path = \\bin\\true\r\nArg = -x \"a b\"\r\nHour = 7\r\nMinute = 5\r\n"
                "Period = 15\r\nRepetition = 2\r\n";
    EXPECT_EQ(ReadFile(SettingsFile()), expected);
    EXPECT_EQ(TaskCount, 4);
    EXPECT_EQ(Rows().size(), 4u);
    EXPECT_EQ(SelectedRow(), 3) << "the new task's row is selected, for a screen reader to say";
}

TEST_F(SetupTest, SavingAnEditedTaskRewritesItsSectionInPlace) {
    // 301 characters with the backslash, more than the field takes. The argument below has 300 for
    // the same reason.
    const std::string longPath = "\\" + std::string(300, 'p');
    // The 2 stands in Monday's place, the second of seven. The box shows no tick for it, so saving
    // writes a 0 there, which is why the expected days below are all zeros.
    TaskText second = Task("0200000", "9", "30", "10", "1");
    WriteSettings(SettingsText({Task(EveryDay, "1", "0"), second, Task(EveryDay, "3", "0")}));
    Start();
    TapRow(1);
    const std::string longArg(300, 'a');
    bool mondayShown = true;
    std::string shownPath, shownArg;
    Script({[&] {
        const HWND dlg = GetForegroundWindow();
        mondayShown = Ticked(dlg, IDC_MONDAY);
        UserReplaceText(GetDlgItem(dlg, IDC_PATH), Utf8ToWide(longPath).c_str());
        UserReplaceText(GetDlgItem(dlg, IDC_ARG), Utf8ToWide(longArg).c_str());
        shownPath = Utf8(Text(dlg, IDC_PATH));
        shownArg = Utf8(Text(dlg, IDC_ARG));
        // The Done button in the title bar saves as well.
        UserTapDone(dlg);
    }});
    ChooseFromMenu(IDM_EDIT);
    PumpMessages();
    EXPECT_FALSE(mondayShown) << "a stored 2 is no tick";
    // The fields take 259 characters, what a task holds: what was saved is what they showed.
    EXPECT_EQ(shownPath, longPath.substr(0, 259));
    EXPECT_EQ(shownArg, longArg.substr(0, 259));
    // The stored task is reused as the expected one with just the changed values replaced. Its
    // time, period and repetition, and both neighbouring tasks, must come through the save
    // unchanged.
    second.days = "0000000";
    second.path = shownPath;
    second.arg = shownArg;
    EXPECT_EQ(ReadFile(SettingsFile()),
              SettingsText({Task(EveryDay, "1", "0"), second, Task(EveryDay, "3", "0")}));
    EXPECT_EQ(TaskCount, 3);
}

TEST_F(SetupTest, CancelDropsEveryChange) {
    WriteSettings(ThreeTasks);
    Start();
    Script({[&] {
                const HWND dlg = GetForegroundWindow();
                UserReplaceText(GetDlgItem(dlg, IDC_PATH), u"\\changed.exe");
                UserReplaceText(GetDlgItem(dlg, IDC_HOUR), u"12");
                SendDlgItemMessageW(dlg, IDC_FRIDAY, BM_CLICK, 0, 0);
            },
            [&] { UserPressKey(GetForegroundWindow(), VK_F2); }});
    ChooseFromMenu(IDM_EDIT);
    PumpMessages();
    EXPECT_EQ(ReadFile(SettingsFile()), ThreeTasks);
    // The settings in memory are checked too, because the file alone would not show a change that
    // was kept in SettingsIni but not written.
    EXPECT_EQ(Utf8(SettingsIni.GetValue(u"0", u"Hour", u"")), "1");
    EXPECT_EQ(Utf8(SettingsIni.GetValue(u"0", u"Path", u"")), "\\Windows\\app.exe");
}

// The desktop's ways out of a dialog: Esc and the window's close button cancel the screen on top
// as its Cancel (or Close) key does, one screen at a time.
TEST_F(SetupTest, EscAndTheCloseButtonCancelTheScreenOnTop) {
    // Looks up the window in front when the step runs, not when the table is built, so the same
    // step can close the picker, the preview or the editor.
    const auto esc = [] { UserPressKey(GetForegroundWindow(), VK_ESCAPE); };
    // Posted, not sent: the step returns at once and the close message is handled later from the
    // message queue.
    const auto closeButton = [] { PostMessageW(GetForegroundWindow(), WM_CLOSE, 0, 0); };
    const auto change = [] {
        UserReplaceText(GetDlgItem(GetForegroundWindow(), IDC_PATH), u"\\changed.exe");
    };
    const auto open = [](int control) {
        // The returned step outlives the call to open, so it holds its own copy of the control id.
        return [control] { SendDlgItemMessageW(GetForegroundWindow(), control, BM_CLICK, 0, 0); };
    };
    struct Case {
        const char* name;
        std::vector<std::function<void()>> steps;
    };
    // Each closing step takes away one screen, so the cases that open a second screen need two of
    // them. The path is changed first in every case, so a way out that saved would show in the
    // file.
    const std::vector<Case> cases = {
        {"Esc in the editor", {change, esc}},
        {"the close button of the editor", {change, closeButton}},
        {"Esc in the picker, then in the editor", {change, open(IDC_PICK), esc, esc}},
        {"the close button of the preview, then Esc in the editor",
         {change, open(IDC_ALL_TIMES), closeButton, esc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(ThreeTasks);
        Start();
        Script(c.steps);
        ChooseFromMenu(IDM_EDIT);
        PumpMessages();
        EXPECT_EQ(GetForegroundWindow(), window);
        EXPECT_EQ(ReadFile(SettingsFile()), ThreeTasks);
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
    }
}

TEST_F(SetupTest, AFailedSaveIsToldAndSetupKeepsShowingTheFile) {
    WriteSettings(ThreeTasks);
    Start();
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead, and that error is what the save has to
    // report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    HWND openAfterSave = nullptr;
    Script({[&] {
                const HWND dlg = GetForegroundWindow();
                UserReplaceText(GetDlgItem(dlg, IDC_HOUR), u"5");
                // No file may grow past 16 bytes: the save cannot be written.
                rlimit small = old;
                // Only the soft limit is lowered. The hard limit copied from old stays, so the
                // process may raise the soft one again without special rights.
                small.rlim_cur = 16;
                setrlimit(RLIMIT_FSIZE, &small);
                UserPressKey(dlg, VK_F1);
            },
            [&] {
                // The limit holds for the whole process, so it is lifted as soon as the save has
                // been tried.
                setrlimit(RLIMIT_FSIZE, &old);
                openAfterSave = GetForegroundWindow();
                UserPressKey(openAfterSave, VK_F2);
            }});
    ChooseFromMenu(IDM_NEW);
    PumpMessages();
    // Restores the limit once more in case the second step did not run. It comes before the signal
    // handler is put back, so no write can meet the small limit with the default handling.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{strSaveFailed});
    EXPECT_NE(openAfterSave, window) << "the entries stay in the editor";
    EXPECT_EQ(ReadFile(SettingsFile()), ThreeTasks);
    EXPECT_EQ(TaskCount, 3);
    // The default is nullptr, so a null result means the key does not exist: the failed save must
    // leave no trace of section 3 in memory, and the count there must still be 3.
    EXPECT_EQ(SettingsIni.GetValue(u"3", u"Hour", nullptr), nullptr);
    EXPECT_EQ(Utf8(SettingsIni.GetValue(u"Settings", u"NumberOfTimes", u"")), "3");
    EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(SetupTest, ExtremeHandWrittenNumbersDoNoHarm) {
    // A count at the top of the range leaves no number for a new task; a huge hour opens as a
    // time within the day.
    const std::string one = SettingsText({Task(EveryDay, "99999999", "-2147483648", "5", "2")});
    // Keeps the task's section from the first blank line on and puts a header with the largest
    // 32-bit signed number before it. One more task would need a count that does not fit in an
    // int.
    WriteSettings("[Settings]\r\nNumberOfTimes = 2147483647" + one.substr(one.find("\r\n\r\n")));
    const std::string before = testutil::ReadFile(SettingsFile());
    Start();
    Fields edited{};
    Script({[&] {
        edited = Read(GetForegroundWindow());
        UserPressKey(GetForegroundWindow(), VK_F2);
    }});
    ChooseFromMenu(IDM_EDIT);
    PumpMessages();
    // The test asks only for a time within the day, not for a certain one. std::stoi throws when a
    // field holds no number, which fails the test as well.
    EXPECT_LE(std::stoi(edited.hour), 23);
    EXPECT_LE(std::stoi(edited.minute), 59);
    // F1 saves the new task as it opened, with nothing typed. The save is refused, so the editor
    // is still there for F2 to close.
    Script({[&] { UserPressKey(GetForegroundWindow(), VK_F1); },
            [&] { UserPressKey(GetForegroundWindow(), VK_F2); }});
    ChooseFromMenu(IDM_NEW);
    PumpMessages();
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{strSaveFailed});
    EXPECT_EQ(ReadFile(SettingsFile()), before);
}

TEST_F(SetupTest, DeletingMovesTheLaterTasksDown) {
    struct Case {
        const char* name;
        int tasks;
        std::vector<int> taps; // rows tapped in turn; -1 taps below the rows
        int answer;
        std::vector<std::string> hoursLeft;
    };
    const Case cases[] = {
        {"No leaves everything", 3, {1}, IDNO, {"1", "2", "3"}},
        {"the last row", 3, {2}, IDYES, {"1", "2"}},
        {"the only task", 1, {0}, IDYES, {}},
        {"the first of three", 3, {0}, IDYES, {"2", "3"}},
        {"the middle one", 3, {1}, IDYES, {"1", "3"}},
        {"a tap below the rows after start: the first, still highlighted",
         3,
         {-1},
         IDYES,
         {"2", "3"}},
        {"a tap below the rows: the task highlighted before", 3, {2, -1}, IDYES, {"1", "2"}},
        {"two taps below the rows", 3, {1, -1, -1}, IDYES, {"1", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TaskText> tasks;
        // Task i starts at hour i, so the hours left over tell which task was removed. Row r
        // therefore shows hour r + 1.
        for (int i = 1; i <= c.tasks; ++i)
            tasks.push_back(Task(EveryDay, std::to_string(i).c_str(), "0"));
        const std::string before = SettingsText(tasks);
        WriteSettings(before);
        Start();
        for (const int row : c.taps) {
            // The other tap lands three row heights and 40 pixels down, past the last row of the
            // longest list in the table.
            if (row >= 0)
                TapRow(row);
            else
                UserTap(TaskList, 20, 3 * static_cast<int>(TaskRowHeight) + 40);
        }
        PumpMessages();
        const int selectedBefore = SelectedRow();
        // What is deleted is the task the user sees highlighted when asked.
        ASSERT_NE(selectedBefore, -1);
        if (c.answer == IDYES) {
            // The first 11 characters are "Time: " and a five-character time. For row 1 they must
            // read "Time: 02:00".
            EXPECT_EQ(Utf8(Rows().at(static_cast<std::size_t>(selectedBefore))).substr(0, 11),
                      "Time: 0" + std::to_string(selectedBefore + 1) + ":00");
        }
        // Set before the menu command, because the question is asked and answered while the
        // command runs.
        BoxAnswer() = c.answer;
        ChooseFromMenu(IDM_DELETE);
        PumpMessages();
        EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Are you sure?"});

        std::vector<TaskText> left;
        // The remaining tasks are numbered again from 0. With the first of three deleted, the file
        // holds 2:00 as section 0 and 3:00 as section 1, with no gap.
        for (const std::string& hour : c.hoursLeft)
            left.push_back(Task(EveryDay, hour.c_str(), "0"));
        if (c.answer == IDNO) {
            EXPECT_EQ(ReadFile(SettingsFile()), before);
            EXPECT_EQ(SelectedRow(), selectedBefore);
        } else {
            EXPECT_EQ(ReadFile(SettingsFile()), SettingsText(left));
            // A delete puts the selection back on the first task, whichever one was removed. With
            // no task left the number is still 0, but no row is highlighted and Edit is grayed.
            EXPECT_EQ(SelectedTask, 0);
            EXPECT_EQ(SelectedRow(), left.empty() ? -1 : 0);
        }
        EXPECT_EQ(Rows().size(), left.size());
        EXPECT_EQ(Grayed(IDM_EDIT), left.empty());
        Boxes().clear();
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
    }
}

// SelectedTask still says 2 from the edit, while the shortened list highlights row 1. Delete has
// to follow the highlight: the 2:00 task goes and the 1:00 task stays.
TEST_F(SetupTest, AfterTheListShrankDeleteRemovesTheTaskItHighlights) {
    WriteSettings(ThreeTasks);
    Start();
    TapRow(2);
    EditThenCancel(); // SelectedTask = 2
    // Another program shortens the list; the refill highlights its last row in place of row 2.
    const std::string two = SettingsText({Task(EveryDay, "1", "0"), Task(EveryDay, "2", "0")});
    WriteSettings(two);
    FillTaskList(TaskList, window);
    EXPECT_EQ(SelectedRow(), 1);
    BoxAnswer() = IDYES;
    ChooseFromMenu(IDM_DELETE);
    PumpMessages();
    EXPECT_EQ(ReadFile(SettingsFile()), SettingsText({Task(EveryDay, "1", "0")}));
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(SetupTest, DeletingUnderACountInTheBillionsStaysQuick) {
    // Takes the three sections without their header, to go under a header with a count of over two
    // billion. Shifting sections one by one up to that count would seem to hang the test, as no
    // time is measured. The expected text below can be cut at the same offset because it also
    // holds three tasks and so has an equally long header.
    const std::string three = ThreeTasks.substr(ThreeTasks.find("\r\n\r\n"));
    WriteSettings("[Settings]\r\nNumberOfTimes = 2147483647" + three);
    Start();
    BoxAnswer() = IDYES;
    ChooseFromMenu(IDM_DELETE);
    PumpMessages();
    // Sections 1 and 2 moved down; section 2 has nothing above it to take, so it stays.
    EXPECT_EQ(ReadFile(SettingsFile()),
              "[Settings]\r\nNumberOfTimes = 2147483646" +
                  SettingsText({Task(EveryDay, "2", "0"), Task(EveryDay, "3", "0"),
                                Task(EveryDay, "3", "0")})
                      .substr(ThreeTasks.find("\r\n\r\n")));
}

TEST_F(SetupTest, ThePreviewListsEveryRunOfTheDay) {
    struct Case {
        const char* name;
        TaskText task;
        // The start counts as a run, so a task with 3 repetitions lists 4 times. With period 0 the
        // same time is listed once for each run: 10:00 with 2 repetitions gives three rows.
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        {"07:30 every 45 minutes, three more times",
         Task(EveryDay, "7", "30", "45", "3"),
         {"07:30", "08:15", "09:00", "09:45"}},
        {"00:05 once", Task(EveryDay, "0", "5"), {"00:05"}},
        {"22:00 every 30, the most that fits",
         Task(EveryDay, "22", "0", "30", "3"),
         {"22:00", "22:30", "23:00", "23:30"}},
        {"period 0: every run at the start",
         Task(EveryDay, "10", "0", "0", "2"),
         {"10:00", "10:00", "10:00"}},
        {"23:59", Task(EveryDay, "23", "59"), {"23:59"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(SettingsText({c.task}));
        Start();
        std::vector<std::string> runs;
        std::u16string leftKey = u"?", rightKey;
        Fields before{}, after{};
        HWND editor = nullptr;
        Script({[&] {
                    editor = GetForegroundWindow();
                    before = Read(editor);
                    SendDlgItemMessageW(editor, IDC_ALL_TIMES, BM_CLICK, 0, 0);
                },
                [&] {
                    const HWND preview = GetForegroundWindow();
                    EXPECT_NE(preview, editor);
                    // The tree view is the preview's only control.
                    const HWND tree = GetDlgItem(preview, 0);
                    // Walks the top-level items: the root request gives the first, then each item
                    // is handed back to get the next one, until 0 ends the list. The rows are
                    // collected in the order shown, so the comparison checks the order too.
                    for (auto item = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0); item;
                         item = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, item)) {
                        WCHAR text[16];
                        TVITEMW tv{};
                        tv.mask = TVIF_TEXT;
                        tv.hItem = reinterpret_cast<HTREEITEM>(item);
                        tv.pszText = text;
                        // The size counts the closing null. A time such as 23:30 needs 6 of the 16
                        // places.
                        tv.cchTextMax = 16;
                        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
                        runs.push_back(Utf8(text));
                    }
                    leftKey = SoftKeyLabelOf(preview, 0);
                    rightKey = SoftKeyLabelOf(preview, 1);
                    UserPressKey(preview, VK_F1); // no label, no action
                },
                [&] {
                    // Checked one step after the F1, when a preview that reacted to the key would
                    // already be gone.
                    EXPECT_NE(GetForegroundWindow(), editor) << "the left key does nothing";
                    UserPressKey(GetForegroundWindow(), VK_F2);
                },
                [&] {
                    EXPECT_EQ(GetForegroundWindow(), editor);
                    // Read after the preview has closed, to compare with the state from before it
                    // opened. The preview is then opened a second time to try the Done button.
                    after = Read(editor);
                    SendDlgItemMessageW(editor, IDC_ALL_TIMES, BM_CLICK, 0, 0);
                },
                [&] { UserTapDone(GetForegroundWindow()); },
                [&] {
                    EXPECT_EQ(GetForegroundWindow(), editor) << "Done closes the preview too";
                    UserPressKey(editor, VK_F2);
                }});
        ChooseFromMenu(IDM_EDIT);
        PumpMessages();
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(leftKey, u"");
        EXPECT_EQ(rightKey, u"Close");
        EXPECT_EQ(after, before) << "the editor is unchanged";
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
    }
}

TEST_F(SetupTest, ASavedTaskIsPlannedInTheAtQueueAtOnce) {
    // The test needs a running atd and a user who may queue jobs. Where either is lacking it is
    // skipped, since a failure would say nothing about the program.
    if (!testutil::EnsureAtd()) GTEST_SKIP() << "atd is not running and cannot be started";
    if (CheckNotificationService() == NotificationService::NotAllowed)
        GTEST_SKIP() << "at.allow or at.deny refuses this user";
    const char* bin = std::getenv("TIDEWAKE_BIN");
    // Stops here when the variable is not set, because the next statement builds a path from the
    // pointer, which must not be null.
    ASSERT_TRUE(bin) << "TIDEWAKE_BIN names the folder of the built programs";
    std::filesystem::create_symlink(std::filesystem::path(bin) / "Tidewake.exe",
                                    home.path / "Tidewake.exe");
    // This test writes no settings first, so saving has to work without any task to start from.
    Start();
    Script({[&] {
                const HWND dlg = GetForegroundWindow();
                UserReplaceText(GetDlgItem(dlg, IDC_PATH), u"\\bin\\true");
                UserReplaceText(GetDlgItem(dlg, IDC_HOUR), u"7");
                SendDlgItemMessageW(dlg, IDC_MONDAY, BM_CLICK, 0, 0);
            },
            [&] { UserPressKey(GetForegroundWindow(), VK_F1); }});
    ChooseFromMenu(IDM_NEW);
    PumpMessages();
    // The runner starts detached: wait for its wake-up to show in the queue.
    std::vector<std::string> planned;
    // Asks up to 100 times with 100 ms before each try, about 10 seconds at most, and stops at the
    // first try that finds an entry.
    for (int i = 0; i < 100 && planned.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        HANDLE handles[16];
        DWORD count = 0;
        CeGetUserNotificationHandles(handles, 16, &count);
        // The count can be larger than the array, of which only 16 places are filled, so the loop
        // stops there.
        for (DWORD k = 0; k < std::min<DWORD>(count, 16); ++k) {
            // The buffer is read as a structure with pointers in it, so it needs their alignment,
            // which a plain byte array does not promise.
            alignas(8) BYTE buffer[8192];
            DWORD needed = 0;
            // An entry that cannot be read, for instance because it has gone since the handles
            // were listed, is passed over.
            if (!CeGetUserNotification(handles[k], sizeof buffer, &needed, buffer)) continue;
            const auto* header = reinterpret_cast<const CE_NOTIFICATION_INFO_HEADER*>(buffer);
            // The trigger pointer can be null, and the program and its arguments are read through
            // it.
            if (header->pcent)
                planned.push_back(Utf8(header->pcent->lpszApplication) + " " +
                                  Utf8(header->pcent->lpszArguments));
        }
    }
    // The queue has been copied into planned by now, so stopping the runner cannot change what is
    // compared. The list must hold exactly one entry, so a task planned twice would fail.
    RunHostProgram({home / "Tidewake.exe", "stop"});
    EXPECT_EQ(planned, std::vector<std::string>{
                           "\\Program Files\\Quillmoor\\Tidewake\\Tidewake.exe tidecall"});
}
