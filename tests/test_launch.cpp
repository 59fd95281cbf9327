/*
 * Checks which tasks LaunchDueTasks starts for a given minute, in what order and with what launch
 * data. Each test writes task settings through the fixture, passes in a fixed date and time, and
 * then reads the attempts recorded in fake::Current().launches. That record is shared state, so
 * the table-driven tests reset it for each row. The settings have to be written before the launch
 * call, and the table rows also call NewStart between the two.
 */
#include "runner_fixture.h"

namespace {

const SYSTEMTIME Wednesday1030 = At(2026, 12, 16, 10, 30);

// Keeps the order of the launches, so a comparison with a list checks sequence as well as content.
// An attempt without a path shows up as an empty string.
std::vector<std::u16string> LaunchedFiles() {
    std::vector<std::u16string> files;
    for (const fake::Launch& l : fake::Current().launches)
        files.push_back(l.file);
    return files;
}

struct LaunchCase {
    const char* name;
    std::vector<TaskText> tasks;
    SYSTEMTIME now;
    std::size_t launches;
    // Left out by rows whose section count needs no override; the last row uses it to claim far
    // more sections than the single one written.
    std::optional<long long> count = std::nullopt;
};

TEST_F(RunnerTest, DueTasksAreStartedOncePerRunInTheMinute) {
    // The zero stands at index 3, which is Wednesday when Sunday is 0, as in SYSTEMTIME. The
    // handwritten sections below use the same index in "3 = 1".
    const TaskText notToday = Task("1110111", "10", "30"); // every day but Wednesday
    // A repetition count comes on top of the first run: 10:00 with period 15 and 3 repetitions
    // runs at 10:00, 10:15, 10:30 and 10:45, so 10:50 finds nothing. With period 0 the runs fall
    // together, giving 1 + 2 = 3 starts. 23:50 plus 20 minutes wraps to 00:10. With period 720 the
    // runs alternate between 10:30 and 22:30, so half of 1440 runs, 720, match.
    const LaunchCase cases[] = {
        {"10:00 every 15 minutes, 3 repetitions, start at 10:30 -> once (run 2)",
         {Task(EveryDay, "10", "0", "15", "3")},
         Wednesday1030,
         1},
        {"the same task at 10:50 -> nothing",
         {Task(EveryDay, "10", "0", "15", "3")},
         At(2026, 12, 16, 10, 50),
         0},
        {"period 0, repetition 2, due now -> three times",
         {Task(EveryDay, "10", "30", "0", "2")},
         Wednesday1030,
         3},
        {"not flagged for today -> not started, though set for other days",
         {notToday},
         Wednesday1030,
         0},
        {"repetition -1 -> no run at all",
         {Task(EveryDay, "10", "30", "0", "-1")},
         Wednesday1030,
         0},
        {"a run pushed past midnight starts when its hour and minute come",
         {Task(EveryDay, "23", "50", "20", "2")},
         At(2026, 12, 16, 0, 10),
         1},
        {"a huge repetition with period 0 starts no more than 1440 times",
         {Task(EveryDay, "10", "30", "0", "2000000000")},
         Wednesday1030,
         1440},
        {"a huge repetition with period 720 starts no more often than Setup's values allow",
         {Task(EveryDay, "10", "30", "720", "2147483647")},
         Wednesday1030,
         720},
        {"hour 25 -> nothing", {Task(EveryDay, "25", "30", "0", "0")}, Wednesday1030, 0},
        {"NumberOfTimes 2147483647 with one section",
         {Task(EveryDay, "10", "30", "0", "0")},
         Wednesday1030,
         1,
         2147483647},
    };
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The check below counts the whole record, so launches left from the previous row would be
        // added to this row's.
        fake::Reset();
        WriteTasks(c.tasks, c.count);
        NewStart();
        LaunchDueTasks(c.now);
        EXPECT_EQ(fake::Current().launches.size(), c.launches);
    }
}

TEST_F(RunnerTest, LaunchRecordAndParameters) {
    // The third section is appended by hand so that it has no Arg line at all. The count is given
    // as 3 because the task list holds only two.
    WriteSettings(
        SettingsText({Task(EveryDay, "10", "30", "0", "0", "\\My Documents\\a b.exe",
                           "\"x y\" $(rm -rf ~) `id`; z"),
                      Task(EveryDay, "10", "30", "0", "0", "\\Windows\\empty-arg.exe", "")},
                     3) +
        "\r\n\r\n[2]\r\n3 = 1\r\nHour = 10\r\nMinute = 30\r\nPath = \\Windows\\no-arg.exe\r\n");
    LaunchDueTasks(Wednesday1030);

    const auto& launches = fake::Current().launches;
    // Stops the test here on a wrong count, since the lines below index up to launches[2].
    ASSERT_EQ(launches.size(), 3u);
    EXPECT_EQ(launches[0].file, u"\\My Documents\\a b.exe");
    // Quotes, semicolon and shell syntax must arrive character for character.
    EXPECT_EQ(launches[0].parameters, u"\"x y\" $(rm -rf ~) `id`; z");
    // These fields must not vary with the section's path or argument.
    for (const fake::Launch& l : launches) {
        EXPECT_EQ(l.cbSize, 60u);
        EXPECT_EQ(l.fMask, 0x40u);
        EXPECT_EQ(l.verb, u"open");
        EXPECT_EQ(l.directory, u"");
        EXPECT_EQ(l.nShow, 0);
    }
    // An empty Arg is handed on as empty parameters, a missing Arg as none at all.
    EXPECT_TRUE(launches[1].parametersGiven);
    EXPECT_EQ(launches[1].parameters, u"");
    EXPECT_FALSE(launches[2].parametersGiven);
}

TEST_F(RunnerTest, DueTasksStartInIndexOrderAndAFailureDoesNotStopTheRest) {
    // The sections stand in the file in reverse order; the index decides. Task 1 has no Path
    // and cannot be opened; task 2 still starts.
    WriteSettings("[Settings]\r\nNumberOfTimes = 3\r\n"
                  "[2]\r\n3 = 1\r\nHour = 10\r\nMinute = 30\r\nPath = \\two.exe\r\n"
                  "[1]\r\n3 = 1\r\nHour = 10\r\nMinute = 30\r\n"
                  "[0]\r\n3 = 1\r\nHour = 10\r\nMinute = 30\r\nPath = \\zero.exe\r\n");
    LaunchDueTasks(Wednesday1030);
    // The failed attempt is recorded too, so task 1 keeps its place between the others as an empty
    // path.
    EXPECT_EQ(LaunchedFiles(), (std::vector<std::u16string>{u"\\zero.exe", u"", u"\\two.exe"}));
    // An empty string alone could also mean an empty path; fileGiven tells that none was handed
    // over.
    EXPECT_FALSE(fake::Current().launches[1].fileGiven);
}

// On the nights the clock changes: the runs of the minutes the clock skipped start at the first
// minute after the gap, once each, beside that minute's own; the hour the clock repeats starts
// its runs by their hour and minute alone.
TEST_F(RunnerTest, TheRunsOfSkippedMinutesStartAfterTheGap) {
    struct Case {
        const char* name;
        const char* zone;
        std::vector<TaskText> tasks;
        SYSTEMTIME now;
        std::size_t launches;
    };
    // In Berlin the clock jumps from 02:00 to 03:00, so a task from 02:00 with period 15 and 4
    // repetitions has 02:00, 02:15, 02:30 and 02:45 skipped; with its own 03:00 run that makes 5.
    // Lord Howe skips only 02:00 to 02:30, so its first minute after the gap is 02:30.
    const Case cases[] = {
        {"Berlin, 03:00 after the gap: 02:00, 02:30, 02:59 and 03:00, not 01:59 or 03:01",
         "Europe/Berlin",
         {Task(EveryDay, "2", "0"), Task(EveryDay, "2", "30"), Task(EveryDay, "2", "59"),
          Task(EveryDay, "3", "0"), Task(EveryDay, "1", "59"), Task(EveryDay, "3", "1")},
         At(2027, 3, 28, 3, 0),
         4},
        {"Berlin, every 15 minutes from 02:00: its four skipped runs and 03:00's",
         "Europe/Berlin",
         {Task(EveryDay, "2", "0", "15", "4")},
         At(2027, 3, 28, 3, 0),
         5},
        {"Berlin, 03:01 is no first minute after a gap",
         "Europe/Berlin",
         {Task(EveryDay, "2", "30")},
         At(2027, 3, 28, 3, 1),
         0},
        {"Berlin, 02:30 of the repeated hour: that minute's run",
         "Europe/Berlin",
         {Task(EveryDay, "2", "30"), Task(EveryDay, "3", "30")},
         At(2027, 10, 31, 2, 30),
         1},
        {"New York, 03:00 after the gap",
         "America/New_York",
         {Task(EveryDay, "2", "30")},
         At(2027, 3, 14, 3, 0),
         1},
        {"Lord Howe, 02:30 after its half-hour gap: 02:15, not 01:59",
         "Australia/Lord_Howe",
         {Task(EveryDay, "2", "15"), Task(EveryDay, "1", "59")},
         At(2027, 10, 3, 2, 30),
         1},
        {"UTC has no gap", "UTC", {Task(EveryDay, "2", "30")}, At(2027, 3, 28, 3, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be in place before the launch: 03:00 on 28 March 2027 follows a gap in Berlin but
        // not in UTC. The object lives for one row only.
        testutil::ScopedZone zone(c.zone);
        fake::Reset();
        WriteTasks(c.tasks);
        NewStart();
        LaunchDueTasks(c.now);
        EXPECT_EQ(fake::Current().launches.size(), c.launches);
    }
}

} // namespace
