// Setup's main window and task list, driven as a user drives them.

#include "setup_fixture.h"

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using testutil::ReadFile;

namespace {

// Holds the exact bytes expected after a first start, CRLF line ends included, because the tests
// compare the whole file. It also serves as input when a test empties the list.
const std::string NoTask = "[Settings]\r\nNumberOfTimes = 0\r\n";

// Task takes weekdays, hour, minute, period, repetition and path, in that order. The weekday
// string starts with Sunday: "0111110" sets Monday to Friday and "1000001" sets Sunday and
// Saturday. Whatever is left out gets the fixture's defaults.
std::string ThreeTasks() {
    return SettingsText({Task("0111110", "7", "30", "15", "2", "\\usr\\bin\\xterm"),
                         Task("1000001", "12", "5"), Task(EveryDay, "21", "0")});
}

} // namespace

TEST_F(SetupTest, FirstStartCreatesSettingsWithNoTask) {
    Start();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ReadFile(SettingsFile()), NoTask);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Grayed(IDM_EDIT));
    EXPECT_TRUE(Grayed(IDM_DELETE));
    EXPECT_FALSE(Grayed(IDM_NEW));
    EXPECT_FALSE(Grayed(IDM_EXIT));
    EXPECT_EQ(SoftKeyLabel(0), u"");
    EXPECT_EQ(SoftKeyLabel(1), u"Menu");
    WCHAR title[64];
    GetWindowTextW(window, title, 64);
    EXPECT_EQ(std::u16string(title), u"Setup Tidewake");
}

// Each broken file is met twice in a row. The second round finds settings.ini.unreadable already
// taken, so Setup has to choose the name ending in -2 and leave the earlier copy as it was.
TEST_F(SetupTest, AFileThatCannotBeLoadedIsKeptAsideBeforeANewOneIsWritten) {
    struct Case {
        const char* name;
        std::string bytes;
        mode_t mode;
    };
    // In the first case a lone byte E9 is followed by a carriage return. In UTF-8, E9 must be
    // followed by two continuation bytes, so decoding fails although the rest of the file is well
    // formed.
    const Case cases[] = {
        {"bytes that are not UTF-8", "[Settings]\r\nNumberOfTimes = 1\r\n[0]\r\nPath = caf\xE9\r\n",
         0600},
        {"no read permission", ThreeTasks(), 0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode == 0 && geteuid() == 0) continue; // root reads every file
        for (const char* keptAs : {"settings.ini.unreadable", "settings.ini.unreadable-2"}) {
            WriteSettings(c.bytes);
            // The mode is set only after the file has been written, since mode 0000 would also
            // keep the test itself from filling it.
            chmod(SettingsFile().c_str(), c.mode);
            Start();
            // A file kept aside may still have mode 0000, so read access is given back before its
            // bytes are compared.
            chmod((home / keptAs).c_str(), 0600);
            EXPECT_EQ(ReadFile(home / keptAs), c.bytes) << keptAs;
            EXPECT_EQ(ReadFile(SettingsFile()), NoTask);
            EXPECT_TRUE(Rows().empty());
            // An empty list alone would say the tasks are gone.
            EXPECT_EQ(Boxes(), std::vector<std::u16string>{
                                   FillInName(strSettingsUnreadable, Utf8ToWide(keptAs))});
            // The recorded message boxes outlive a start. Without clearing them here, the next
            // round would compare its one expected text with two.
            Boxes().clear();
            DestroyWindow(window);
            window = nullptr;
            ResetSetup();
        }
        // Both names must be free again before the next case, which expects the numbering to begin
        // without a suffix.
        std::remove((home / "settings.ini.unreadable").c_str());
        std::remove((home / "settings.ini.unreadable-2").c_str());
    }
}

TEST_F(SetupTest, ABrokenFileThatCannotBeMovedIsLeftWhole) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    const std::string bytes = "NumberOfTimes = caf\xE9\r\n";
    WriteSettings(bytes);
    // Taking the folder's write bit away blocks renaming and creating files in it, but not writing
    // into a file that already exists. The byte comparison below therefore also catches a Setup
    // that overwrites the broken file in place.
    chmod(home.path.c_str(), 0500);
    Start();
    // Entries can be removed from a folder only with write access to it, so access is restored
    // before the test ends.
    chmod(home.path.c_str(), 0700);
    EXPECT_EQ(ReadFile(SettingsFile()), bytes);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Grayed(IDM_EDIT));
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{strSettingsLeftUnread});
}

// The name the file was kept under takes the place of the first "%s" of the text, also of one
// from language.ini; the text is never taken as a format.
TEST_F(SetupTest, TheNameAnUnreadableFileWasKeptUnderIsTold) {
    struct Case {
        const char* name;
        std::string language;
        std::u16string told;
    };
    // The third case would expose a printf-style call: %d and %n would then consume arguments
    // nobody passed, and %n would even write through one. With plain replacement, "%s %s %d %n"
    // changes in its first two characters only.
    const Case cases[] = {
        {"the built-in text", "",
         u"settings.ini could not be read, so it was kept as settings.ini.unreadable and the list "
         u"starts empty; nothing was saved over it"},
        {"a text of language.ini", "strSettingsUnreadable = Unlesbar, nun %s\r\n",
         u"Unlesbar, nun settings.ini.unreadable"},
        {"only the first %s is filled in, and other % stay",
         "strSettingsUnreadable = %s %s %d %n\r\n", u"settings.ini.unreadable %s %d %n"},
        {"a text without %s", "strSettingsUnreadable = Unlesbar\r\n", u"Unlesbar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files must be in place before Start, because the box with the text is already
        // recorded when Start returns.
        WriteLanguage(c.language);
        WriteSettings("NumberOfTimes = caf\xE9\r\n");
        Start();
        EXPECT_EQ(Boxes(), std::vector<std::u16string>{c.told});
        Boxes().clear();
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
        // A leftover copy would push the next case to the name ending in -2, and its expected text
        // would no longer match.
        std::remove((home / "settings.ini.unreadable").c_str());
    }
}

TEST_F(SetupTest, RowsSumUpEachTask) {
    // One character more than the 299 that a file name may show, so the cut removes exactly one.
    const std::string longName(300, 'n');
    // The text before the digits takes 20 characters: 12 for the time line with its newline and 8
    // for "Period: ". With 480 digits that makes 500, so a limit of 499 drops the last digit and
    // everything after it.
    const std::string longPeriod(480, '9');
    const std::u16string longRow =
        u"Time: 00:00\nPeriod: " + Utf8ToWide(longPeriod) + u" min\nRepetition: 0\nDays: \n";
    struct Case {
        const char* name;
        std::string settings;
        std::u16string row;
    };
    // Hour and minute are handled as text: one character gets a leading 0, so "5" gives 05 and "x"
    // gives 0x, longer ones keep their first two, so "0007" gives 00 and "seven" gives se, and a
    // missing value stays empty instead of becoming 00. A weekday counts only when its character
    // is 1, which is why the 2 in "2000000" lists no day.
    const Case cases[] = {
        {"hour 7 minute 5 show as 07:05; Sunday, Monday, Wednesday list Monday first",
         SettingsText({Task("1101000", "7", "5", "15", "2", "\\Windows\\calc.exe")}),
         u"Time: 07:05\nPeriod: 15 min\nRepetition: 2\nDays: Mo, We, Su\nProgramm: calc.exe"},
        {"12:30, no weekday, a path without a backslash shows whole",
         SettingsText({Task("0000000", "12", "30", "0", "0", "calc.exe")}),
         u"Time: 12:30\nPeriod: 0 min\nRepetition: 0\nDays: \nProgramm: calc.exe"},
        {"a path ending in a backslash shows an empty name; every day",
         SettingsText({Task(EveryDay, "23", "59", "1", "3", "\\Windows\\")}),
         u"Time: 23:59\nPeriod: 1 min\nRepetition: 3\nDays: Mo, Tu, We, Th, Fr, Sa, Su\n"
         u"Programm: "},
        {"a hand-edited hour 0007 is cut to its two characters of room",
         SettingsText({Task("0000000", "0007", "5")}),
         u"Time: 00:05\nPeriod: 0 min\nRepetition: 0\nDays: \nProgramm: app.exe"},
        {"words for numbers show as stored, the hour cut to two characters",
         SettingsText({Task("2000000", "seven", "x", "ten", "many")}),
         u"Time: se:0x\nPeriod: ten min\nRepetition: many\nDays: \nProgramm: app.exe"},
        {"a file name of 300 characters is cut to 299",
         SettingsText({Task("0000000", "0", "0", "0", "0", ("\\dir\\" + longName).c_str())}),
         u"Time: 00:00\nPeriod: 0 min\nRepetition: 0\nDays: \nProgramm: " +
             Utf8ToWide(longName.substr(0, 299))},
        {"a row longer than 499 characters is cut to 499",
         SettingsText({Task("0000000", "0", "0", longPeriod.c_str(), "0", "\\a.exe")}),
         (longRow + u"Programm: a.exe").substr(0, 499)},
        {"a section without keys shows its values as nothing",
         "[Settings]\r\nNumberOfTimes = 1\r\n[0]\r\nPath = \\x\\y.exe\r\n",
         u"Time: :\nPeriod:  min\nRepetition: \nDays: \nProgramm: y.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.settings);
        Start();
        const std::vector<std::u16string> rows = Rows();
        // This has to stop the test on a mismatch, because the next line reads rows[0].
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(Utf8(rows[0]), Utf8(c.row));
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
    }
}

TEST_F(SetupTest, TheListShowsTheSectionsThereAreWhateverTheCountClaims) {
    const std::string all = SettingsText({Task(EveryDay, "1", "0"), Task(EveryDay, "2", "0")});
    // Cuts off the [Settings] header with its count and keeps the text from the first blank line
    // on, so that each case can put its own count in front of the same two sections. If there were
    // no blank line, substr would throw.
    const std::string two = all.substr(all.find("\r\n\r\n"));
    struct Case {
        const char* name;
        std::string count;
        std::string sections;
        std::size_t rows;
        bool tasksInMenu;
    };
    // The count is an upper limit, and one that is missing, negative or not a number gives no
    // rows. The list also ends after the last section, but a gap still takes a row: sections 0 and
    // 2 with a count of 3 give three rows, although only two sections exist.
    const Case cases[] = {
        {"count far beyond the sections", "NumberOfTimes = 2147483647\r\n", two, 2, true},
        {"count below the sections", "NumberOfTimes = 1\r\n", two, 1, true},
        {"count in words", "NumberOfTimes = many\r\n", two, 0, false},
        {"no count at all", "", two, 0, false},
        {"negative count", "NumberOfTimes = -5\r\n", two, 0, false},
        {"a gap: the missing section shows as an empty row", "NumberOfTimes = 3\r\n",
         "[0]\r\nHour = 1\r\n[2]\r\nHour = 3\r\n", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings("[Settings]\r\n" + c.count + c.sections);
        Start();
        const std::vector<std::u16string> rows = Rows();
        EXPECT_EQ(rows.size(), c.rows);
        EXPECT_EQ(Grayed(IDM_EDIT), !c.tasksInMenu);
        // Three rows occur only in the case with the gap, where row 1 is the missing section. Its
        // time line, "Time: :" and a newline, is 8 characters long.
        if (rows.size() == 3) {
            EXPECT_EQ(Utf8(rows[1]).substr(0, 8), "Time: :\n");
        }
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
    }
}

TEST_F(SetupTest, TheMenuFollowsTheTaskCountAcrossZeroBothWays) {
    Start();
    ASSERT_TRUE(Grayed(IDM_EDIT));
    // The handle is kept to show later that crossing zero replaces the whole bar instead of
    // changing its items.
    const HWND firstBar = SHFindMenuBar(window);

    WriteSettings(SettingsText({Task(EveryDay, "8", "0")}));
    // The file is changed behind the running window and the list filled by hand. A fill reads the
    // file again and brings the menu in line with the new count, without a restart.
    FillTaskList(TaskList, window);
    EXPECT_FALSE(Grayed(IDM_EDIT));
    EXPECT_FALSE(Grayed(IDM_DELETE));
    EXPECT_EQ(MenuBarHasTasks, 1);
    EXPECT_FALSE(IsWindow(firstBar)) << "the earlier bar is gone";

    // Taken after the first rebuild. Going from one task to two must leave this very bar in place.
    const HWND tasksBar = SHFindMenuBar(window);
    WriteSettings(SettingsText({Task(EveryDay, "8", "0"), Task(EveryDay, "9", "0")}));
    FillTaskList(TaskList, window);
    EXPECT_EQ(SHFindMenuBar(window), tasksBar) << "no rebuild while the count stays above 0";

    WriteSettings(NoTask);
    FillTaskList(TaskList, window);
    EXPECT_TRUE(Grayed(IDM_EDIT));
    EXPECT_TRUE(Grayed(IDM_DELETE));
    EXPECT_EQ(MenuBarHasTasks, 0);
}

TEST_F(SetupTest, StartingWithTasksEnablesEditAndDelete) {
    WriteSettings(ThreeTasks());
    Start();
    EXPECT_FALSE(Grayed(IDM_EDIT));
    EXPECT_FALSE(Grayed(IDM_DELETE));
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_EQ(SelectedRow(), 0) << "the first fill selects SelectedTask";
}

TEST_F(SetupTest, ExitEndsTheLoopWithCodeZeroAndLeavesTheWindow) {
    WriteSettings(ThreeTasks());
    Start();
    ChooseFromMenu(IDM_EXIT);
    EXPECT_FALSE(IsPopupMenuOpen(window));
    // Starts at a value no correct run yields, so that the 0 below proves the exit code was really
    // delivered. PumpMessages returns true when it meets the quit message and false when the queue
    // merely runs empty.
    int code = -1;
    EXPECT_TRUE(PumpMessages(&code));
    EXPECT_EQ(code, 0);
    // Choosing Exit ends the loop without destroying the window, unlike WM_CLOSE in the next test,
    // after which the handle is dead.
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(ReadFile(SettingsFile()), ThreeTasks()) << "nothing is written at exit";
}

TEST_F(SetupTest, ClosingTheWindowEndsTheProgramTheSameWay) {
    Start();
    PostMessageW(window, WM_CLOSE, 0, 0);
    int code = -1;
    EXPECT_TRUE(PumpMessages(&code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(IsWindow(window));
    // The window has already destroyed itself, so the fixture must not go on holding its handle.
    window = nullptr;
}

TEST_F(SetupTest, TheLeftSoftKeyHasNoLabelAndDoesNothing) {
    WriteSettings(ThreeTasks());
    Start();
    // The key and the tap on the bar are two ways to the same soft key, and neither may have an
    // effect.
    UserPressKey(window, VK_F1);
    UserTapSoftKey(window, 0);
    EXPECT_FALSE(PumpMessages());
    EXPECT_TRUE(IsWindow(window));
    EXPECT_FALSE(IsPopupMenuOpen(window));
    EXPECT_EQ(Rows().size(), 3u);
}

// Edit and Delete act on the highlighted task, and a task is always highlighted: a tap below the
// rows, which takes the list view's highlight away, leaves it where it was.
TEST_F(SetupTest, EditTakesTheHighlightedRowWhichATapBelowTheRowsLeavesWhereItIs) {
    // Three rows fill the list from the top, so 40 pixels past three row heights lands on empty
    // space. Pumping lets the list view finish its reaction before the next step runs.
    const auto tapBelow = [] {
        UserTap(TaskList, 20, 3 * static_cast<int>(TaskRowHeight) + 40);
        PumpMessages();
    };
    struct Case {
        const char* name;
        std::vector<std::function<void()>> steps;
        int task;
    };
    const std::vector<Case> cases = {
        {"after start", {}, 0},
        {"after start, a tap below the rows", {tapBelow}, 0},
        {"a tapped row", {[] { TapRow(2); }}, 2},
        {"a tapped row, then a tap below the rows", {[] { TapRow(2); }, tapBelow}, 2},
        {"an arrow key, then a tap below the rows",
         {[] { TapRow(0); }, [this] { UserPressKey(window, VK_DOWN); }, tapBelow},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(ThreeTasks());
        Start();
        for (const auto& step : c.steps)
            step();
        EXPECT_EQ(SelectedRow(), c.task) << "the highlight shows the task";
        EditThenCancel();
        // Checked after the editor has been opened and cancelled, so neither of the two may move
        // the task away from the highlighted row.
        EXPECT_EQ(SelectedTask, c.task);
        EXPECT_EQ(EditorMode, 1);
        EXPECT_EQ(SelectedRow(), c.task);
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
    }
}

TEST_F(SetupTest, AFillSelectsTheRowOfSelectedTaskAgain) {
    WriteSettings(ThreeTasks());
    Start();
    // Set directly, without a tap, so the highlight can only come from the fill itself.
    SelectedTask = 2;
    FillTaskList(TaskList, window);
    EXPECT_EQ(SelectedRow(), 2);
    // The file shrank under Setup: the last row stands for the task past it.
    SelectedTask = 7;
    FillTaskList(TaskList, window);
    EXPECT_EQ(SelectedRow(), 2);
    // The corrected index is stored too, not just shown: with three tasks, 7 becomes 2. Otherwise
    // the highlight and the task that Edit acts on would differ.
    EXPECT_EQ(SelectedTask, 2);
}

TEST_F(SetupTest, ASelectedRowShowsInTheHighlightColours) {
    WriteSettings(ThreeTasks());
    Start();
    TapRow(1);
    // The pixels are read at x = 400, to the right of the short row texts, so that no letter is
    // hit. Half a row height gives the middle of a row, and h - 1 is the last pixel line of row 0.
    const int h = static_cast<int>(TaskRowHeight);
    EXPECT_EQ(ScreenPixel(TaskList, 400, h + h / 2), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(ScreenPixel(TaskList, 400, h / 2), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(ScreenPixel(TaskList, 400, h - 1), RGB(0, 0, 0)) << "the frame under row 0";
    EXPECT_EQ(ScreenPixel(TaskList, 400, 2 * h + h / 2), GetSysColor(COLOR_WINDOW));
}

TEST_F(SetupTest, ARowIsDrawnCutAfterItsCharacter127) {
    // The name is made of short numbered words so that the text can wrap and stays visible. The
    // lines before the name and "Programm: " take 83 characters, so character 127 is the o of
    // "word7" and 128 its r. Were character 128 a blank, the two pictures compared below could
    // look alike.
    std::string name;
    for (int i = 0; name.size() < 200; ++i)
        name += "word" + std::to_string(i) + " ";
    WriteSettings(SettingsText({Task(EveryDay, "8", "0", "0", "0", ("\\" + name).c_str())}));
    Start();
    const std::u16string row = Rows().at(0);
    ASSERT_GT(row.size(), 140u);

    const int width = 480, height = static_cast<int>(TaskRowHeight);
    // Sends the draw request straight to the main window with a picture of the test's own as
    // target. The item state stays zero, which asks for an unselected row and so matches the plain
    // colours of rowOf. The caller must delete the returned picture.
    const auto drawnRow = [&] {
        HDC hdc = CreatePictureDC(width, height);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTVIEW;
        dis.itemID = 0;
        dis.hwndItem = TaskList;
        dis.hDC = hdc;
        dis.rcItem = RECT{0, 0, width, height};
        SendMessageW(window, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
        return hdc;
    };
    // Builds the expected picture by hand. The rectangle starts at -1, so its left and top edges
    // fall outside and only the right and bottom lines show, as in the frame of a real row.
    const auto rowOf = [&](std::size_t length) {
        HDC hdc = CreatePictureDC(width, height);
        RECT rc{0, 0, width, height};
        Rectangle(hdc, -1, -1, width, height);
        DrawTextW(hdc, row.c_str(), static_cast<int>(length), &rc, DT_WORDBREAK);
        return hdc;
    };
    const auto same = [&](HDC a, HDC b) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (GetPixel(a, x, y) != GetPixel(b, x, y)) return false;
        return true;
    };
    HDC drawn = drawnRow();
    HDC cut = rowOf(127);
    HDC longer = rowOf(128);
    EXPECT_TRUE(same(drawn, cut));
    // Guards the check above: it shows that a single extra character changes the picture, so
    // equality at 127 really means the cut is there.
    EXPECT_FALSE(same(drawn, longer));
    for (HDC hdc : {drawn, cut, longer})
        DeletePictureDC(hdc);
}

namespace {

// A stand-in for the at service check: its answer, and what it saw when asked.
NotificationService ServiceAnswer = NotificationService::Ready;
int ChecksMade = 0;
bool ListShownWhenChecked = false;

NotificationService AnswerService() {
    ++ChecksMade;
    // TaskList is null until the list exists, so that is tested first. The parent is asked because
    // the check must wait until the main window is on screen.
    ListShownWhenChecked = TaskList && IsWindowVisible(GetParent(TaskList));
    return ServiceAnswer;
}

} // namespace

TEST_F(SetupTest, AtStartItWarnsOnceWhenTasksCannotStartAtTheirTime) {
    struct Case {
        const char* name;
        NotificationService answer;
        // Points to the text variable instead of holding its value, because a start may replace
        // the texts from language.ini. It is read only at the comparison, after the start.
        LPCWSTR* warning; // null: none
    };
    const Case cases[] = {
        {"at is ready: no warning", NotificationService::Ready, nullptr},
        {"no at command", NotificationService::NoAtCommand, &strNoWakeUpsNoAt},
        {"atd is not running", NotificationService::NoDaemon, &strNoWakeUpsNoDaemon},
        {"at refuses the user", NotificationService::NotAllowed, &strNoWakeUpsNotAllowed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(ThreeTasks());
        ServiceAnswer = c.answer;
        ChecksMade = 0;
        // Must be set before the window is created, since the check is already due at the first
        // pump.
        CheckWakeUpService = AnswerService;
        // The window is created directly instead of through Start, which leaves a moment to look
        // before any message is handled. The check comes with the messages: the counter is 0 here
        // and 1 after pumping.
        window = CreateMainWindow(GetModuleHandleW(nullptr), SW_SHOW);
        EXPECT_EQ(ChecksMade, 0) << "nothing is checked before the window shows";
        PumpMessages();
        EXPECT_EQ(ChecksMade, 1);
        EXPECT_TRUE(ListShownWhenChecked);
        EXPECT_EQ(Boxes(), c.warning ? std::vector<std::u16string>{*c.warning}
                                     : std::vector<std::u16string>{});
        EXPECT_EQ(Rows().size(), 3u);

        // Saving a task re-plans the wake-up but asks no more.
        Script({[] { UserPressKey(GetForegroundWindow(), VK_F1); }});
        // The key press is scripted beforehand because it is meant for the editor, which is in the
        // foreground only once this choice has opened it. F1 saves there, which gives the fourth
        // row.
        ChooseFromMenu(IDM_NEW);
        PumpMessages();
        EXPECT_EQ(Rows().size(), 4u);
        EXPECT_EQ(ChecksMade, 1);
        EXPECT_EQ(Boxes().size(), c.warning ? 1u : 0u);

        Boxes().clear();
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
    }
}

TEST_F(SetupTest, TheStartCheckAsksTheRealAtService) {
    if (!testutil::EnsureAtd()) GTEST_SKIP() << "atd is not running and cannot be started";
    if (CheckNotificationService() == NotificationService::NotAllowed)
        GTEST_SKIP() << "at.allow or at.deny refuses this user";
    struct Case {
        const char* name;
        std::optional<std::string> path; // PATH while Setup starts; nullopt: as it is
        std::vector<std::u16string> boxes;
    };
    const Case cases[] = {
        {"atd runs: no warning", std::nullopt, {}},
        {"at is not found in PATH", root.path.string(), {strNoWakeUpsNoAt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives until the end of the round, so the changed PATH covers the whole start and the old
        // value is back before the next one.
        std::optional<testutil::ScopedEnv> path;
        if (c.path) path.emplace("PATH", c.path);
        // Puts the real check in place for each round, so that the result depends on the at
        // command and daemon of this machine.
        CheckWakeUpService = CheckNotificationService;
        Start();
        EXPECT_EQ(Boxes(), c.boxes);
        Boxes().clear();
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
    }
}

TEST_F(SetupTest, AtStartItWarnsWhenOthersMayChangeSettingsAndStillShowsTheTasks) {
    struct Case {
        const char* name;
        mode_t file, folder;
        bool warned;
    };
    // Only write bits for group or others matter: 0660 and 0602 each have one, while 0644 and 0755
    // merely allow reading. A writable folder counts as well, since whoever may write there can
    // replace a file whose own mode is 0600. Each warned case loosens just one of the two modes,
    // so the cause is clear.
    const Case cases[] = {
        {"the user's own file in a private folder", 0600, 0700, false},
        {"others may read file and folder", 0644, 0755, false},
        {"the group may write the file", 0660, 0700, true},
        {"everybody may write the file", 0602, 0700, true},
        {"the group may write the folder", 0600, 0770, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(ThreeTasks());
        chmod(SettingsFile().c_str(), c.file);
        chmod(home.path.c_str(), c.folder);
        Start();
        chmod(home.path.c_str(), 0700);
        EXPECT_EQ(Boxes(), c.warned ? std::vector<std::u16string>{strSettingsUnsafe}
                                    : std::vector<std::u16string>{});
        // The warning does not block anything: the tasks are listed whether or not a box was
        // shown.
        EXPECT_EQ(Rows().size(), 3u);
        Boxes().clear();
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
    }
}

TEST_F(SetupTest, AtStartItWarnsWhenSettingsBelongToAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    WriteSettings(ThreeTasks());
    // The test runs as user 0 here, so any other owner id will do. A failed chown must stop the
    // test, because the file would still belong to the user and no warning would be due.
    ASSERT_EQ(chown(SettingsFile().c_str(), 65534, 65534), 0);
    Start();
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{strSettingsUnsafe});
    EXPECT_EQ(Rows().size(), 3u);
}
