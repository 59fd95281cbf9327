/*
 * Checks the search for the next start: ComputeNextRun reads the settings file and lowers
 * PlannedTime to the earliest run after the given minute. The tests write a file, pass in a fixed
 * time and compare the plan as text, where "none" means that it still has its reset value. Because
 * the search keeps an earlier plan it finds, the tables call NewStart before each case, while the
 * last two tests carry state over on purpose.
 */
#include "runner_fixture.h"

namespace {

// Flags are written Sunday first: "0" Sunday ... "6" Saturday.
constexpr const char* Every = EveryDay;
constexpr const char* MondayOnly = "0100000";
// The position of the 1, counted from 0, is the wDayOfWeek of the day: 3 for Wednesday.
constexpr const char* WednesdayOnly = "0001000";
constexpr const char* FridayOnly = "0000010";
constexpr const char* SaturdayOnly = "0000001";
constexpr const char* SundayOnly = "1000000";
constexpr const char* NoDay = "0000000";

// 16 December 2026 is a Wednesday; so is 30 December 2026.
const SYSTEMTIME Wednesday1030 = At(2026, 12, 16, 10, 30);

// The expected text is the date and time as Show prints them, or "none".
struct NextRunCase {
    const char* name;
    std::vector<TaskText> tasks;
    SYSTEMTIME now;
    const char* expected;
    std::optional<long long> count = std::nullopt; // NumberOfTimes, when not the task count
};

// Today a task has a run at its start time plus n periods, for n from 0 to Repetition, and only a
// run after the current minute counts. Later days offer the first run alone. From 10:00 every 15
// minutes, three repetitions reach 10:45; two end at 10:30, which is the current minute, so the
// answer is Thursday 10:00.
TEST_F(RunnerTest, NextRunOfTasks) {
    // A later run found in today's series is taken even when a later day's first run would come
    // sooner. Period 1500 is 25 hours, so run 1 is Thursday 11:00, and it is expected although
    // Thursday 10:00 comes before it. Period 100000 is 69 days and 640 minutes, which leads from
    // 10:00 on 16 December to 20:40 on 23 February. Steps of 7 from midnight reach 10:30 at run
    // 90, the current minute, so run 91 at 10:37 is the answer.
    const NextRunCase cases[] = {
        {"wednesday 10:30, task at 10:30 every day -> thursday 10:30 (the current minute never "
         "counts)",
         {Task(Every, "10", "30")},
         Wednesday1030,
         "2026-12-17 10:30"},
        {"10:00 every 15 minutes, 3 repetitions -> today 10:45",
         {Task(Every, "10", "0", "15", "3")},
         Wednesday1030,
         "2026-12-16 10:45"},
        {"10:00 every 15 minutes, 2 repetitions -> thursday 10:00 (later days use the first run)",
         {Task(Every, "10", "0", "15", "2")},
         Wednesday1030,
         "2026-12-17 10:00"},
        {"monday only 09:00 -> next monday",
         {Task(MondayOnly, "9", "0")},
         Wednesday1030,
         "2026-12-21 09:00"},
        {"wednesday only 09:00 -> wednesday one week later",
         {Task(WednesdayOnly, "9", "0")},
         Wednesday1030,
         "2026-12-23 09:00"},
        {"wednesday only 11:00 -> today",
         {Task(WednesdayOnly, "11", "0")},
         Wednesday1030,
         "2026-12-16 11:00"},
        {"friday only 08:00 -> this friday",
         {Task(FridayOnly, "8", "0")},
         Wednesday1030,
         "2026-12-18 08:00"},
        {"no flag set -> nothing planned", {Task(NoDay, "11", "0")}, Wednesday1030, "none"},
        {"NumberOfTimes 0 -> nothing, whatever sections remain",
         {Task(Every, "11", "0")},
         Wednesday1030,
         "none",
         0},
        {"negative NumberOfTimes -> nothing", {Task(Every, "11", "0")}, Wednesday1030, "none", -5},
        {"repetition -1: today's runs are skipped, later days as usual",
         {Task(Every, "11", "0", "0", "-1")},
         Wednesday1030,
         "2026-12-17 11:00"},
        {"saturday: the later-this-week search is empty, next week runs sunday to saturday",
         {Task(SaturdayOnly, "9", "0")},
         At(2026, 12, 19, 10, 30),
         "2026-12-26 09:00"},
        {"saturday, task on sunday -> tomorrow",
         {Task(SundayOnly, "9", "0")},
         At(2026, 12, 19, 10, 30),
         "2026-12-20 09:00"},
        {"wednesday 30 december, monday task -> monday 4 january of the next year",
         {Task(MondayOnly, "9", "0")},
         At(2026, 12, 30, 10, 30),
         "2027-01-04 09:00"},
        {"sunday 28 february 2027 -> monday 1 march",
         {Task(MondayOnly, "9", "0")},
         At(2027, 2, 28, 10, 30),
         "2027-03-01 09:00"},
        {"leap day: sunday 27 february 2028, tuesday task -> tuesday 29 february",
         {Task("0010000", "9", "0")},
         At(2028, 2, 27, 10, 30),
         "2028-02-29 09:00"},
        {"minute steps summed a hair below a whole minute still give that minute: 10:00 every "
         "minute -> 10:31",
         {Task(Every, "10", "0", "1", "100")},
         Wednesday1030,
         "2026-12-16 10:31"},
        {"seven-minute steps from 06:03 -> 10:36",
         {Task(Every, "6", "3", "7", "500")},
         Wednesday1030,
         "2026-12-16 10:36"},
        {"the earlier of two tasks wins, whatever its index",
         {Task(Every, "12", "0"), Task(Every, "11", "0"), Task(Every, "11", "30")},
         Wednesday1030,
         "2026-12-16 11:00"},
        {"a run pushed past midnight counts by its time of day and carries its own date",
         {Task(Every, "10", "0", "1500", "1")},
         Wednesday1030,
         "2026-12-17 11:00"},
        {"a run past midnight is judged by its whole date: 00:00 tomorrow comes before 23:00",
         {Task(Every, "23", "0", "60", "3")},
         At(2026, 12, 16, 23, 30),
         "2026-12-17 00:00"},
        {"period -1 steps into yesterday: 00:00 and yesterday 23:59 are both past -> tomorrow",
         {Task(Every, "0", "0", "-1", "1")},
         Wednesday1030,
         "2026-12-17 00:00"},
        {"period -1 at midnight: the current minute and yesterday's 23:59 never count",
         {Task(Every, "0", "0", "-1", "1")},
         At(2026, 12, 16, 0, 0),
         "2026-12-17 00:00"},
        {"hour 25 gives no run; the other task is planned",
         {Task(Every, "25", "0"), Task(Every, "18", "0")},
         Wednesday1030,
         "2026-12-16 18:00"},
        {"minute -3 gives no run", {Task(Every, "11", "-3")}, Wednesday1030, "none"},
        {"words for numbers count as 0: midnight, every day",
         {Task(Every, "seven", "x")},
         Wednesday1030,
         "2026-12-17 00:00"},
        {"period 100000 and a huge repetition: run 1 falls 69 days later at 20:40, a time of day "
         "after now's, and carries its own date",
         {Task(Every, "10", "0", "100000", "2000000000")},
         Wednesday1030,
         "2027-02-23 20:40"},
        {"a huge repetition with a small period finds today's next run",
         {Task(Every, "0", "0", "7", "2147483647")},
         Wednesday1030,
         "2026-12-16 10:37"},
        {"a huge repetition that never reaches a later minute today -> tomorrow",
         {Task(Every, "10", "0", "1440", "2000000000")},
         Wednesday1030,
         "2026-12-17 10:00"},
        {"NumberOfTimes 2147483647 with two sections",
         {Task(NoDay, "9", "0"), Task(Every, "12", "0")},
         Wednesday1030,
         "2026-12-16 12:00",
         2147483647},
    };
    for (const NextRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTasks(c.tasks, c.count);
        // Without a new start, an earlier run planned by the case before would stay, as the search
        // never moves the plan to a later time.
        NewStart();
        ComputeNextRun(c.now);
        EXPECT_EQ(Show(PlannedTime), c.expected);
        // Only the date and time of day are written; the rest keeps the values of the reset.
        EXPECT_EQ(PlannedTime.wDayOfWeek, 0);
        // The time passed in has its own fields for these; zero shows that the result was not made
        // by copying a whole record.
        EXPECT_EQ(PlannedTime.wSecond, 0);
        EXPECT_EQ(PlannedTime.wMilliseconds, 0);
    }
}

// The text is the file's whole content, byte for byte, so a case can hold what WriteTasks would
// not produce.
struct FileCase {
    const char* name;
    std::string text;
    const char* expected;
};

TEST_F(RunnerTest, NextRunFromFilesAsTheyStand) {
    // The body of a section without its header, so that each case can put it under a name of its
    // own. It is set for every day at 11:00, so wherever the section counts as a task, today 11:00
    // is the result.
    const std::string task = "0 = 1\r\n1 = 1\r\n2 = 1\r\n3 = 1\r\n4 = 1\r\n5 = 1\r\n6 = 1\r\n"
                             "Path = \\a.exe\r\nArg = \r\nHour = 11\r\nMinute = 0\r\n"
                             "Period = 0\r\nRepetition = 0\r\n";
    // Valid indexes run from 0 to NumberOfTimes minus 1: a count of 7 ends at section 6, and
    // section 1000 needs a count of 1001. Gaps are allowed, so section 3 is found with 0 to 2
    // absent. A flag is set when its value reads as the number 1, whether written 01 or with a
    // space before it. A missing Minute counts as 0. One invalid byte discards the whole file,
    // including the complete task that stands before it.
    const FileCase cases[] = {
        {"a UTF-8 byte-order mark is an encoding mark, not part of the first header",
         "\xEF\xBB\xBF[Settings]\r\nNumberOfTimes = 1\r\n[0]\r\n" + task, "2026-12-16 11:00"},
        {"names in other letter case are found",
         "[settings]\r\nnumberoftimes = 1\r\n[0]\r\n0 = 1\r\n1 = 1\r\n2 = 1\r\n3 = 1\r\n4 = 1\r\n"
         "5 = 1\r\n6 = 1\r\nHOUR = 11\r\nminute = 5\r\n",
         "2026-12-16 11:05"},
        {"a section 7 in a file whose NumberOfTimes is 7 is ignored",
         "[Settings]\r\nNumberOfTimes = 7\r\n[7]\r\n" + task, "none"},
        {"section names with a sign or a leading zero are no tasks",
         "[Settings]\r\nNumberOfTimes = 9\r\n[01]\r\n" + task + "[+2]\r\n" + task, "none"},
        {"a four-digit index is looked up",
         "[Settings]\r\nNumberOfTimes = 1001\r\n[1000]\r\n" + task, "2026-12-16 11:00"},
        {"weekday flag 01 and ' 1' count as set",
         "[Settings]\r\nNumberOfTimes = 2\r\n[0]\r\n3 = 01\r\nHour = 13\r\n[1]\r\n3 =  1\r\n"
         "Hour = 12\r\n",
         "2026-12-16 12:00"},
        {"weekday flag 2, -1, empty and a word do not count",
         "[Settings]\r\nNumberOfTimes = 4\r\n[0]\r\n3 = 2\r\nHour = 13\r\n[1]\r\n3 = -1\r\n"
         "Hour = 13\r\n[2]\r\n3 = \r\nHour = 13\r\n[3]\r\n3 = yes\r\nHour = 13\r\n",
         "none"},
        {"a key given twice: the later value counts",
         "[Settings]\r\nNumberOfTimes = 1\r\n[0]\r\n3 = 1\r\nHour = 13\r\nHour = 14\r\n",
         "2026-12-16 14:00"},
        {"fewer sections than NumberOfTimes says",
         "[Settings]\r\nNumberOfTimes = 5\r\n[3]\r\n" + task, "2026-12-16 11:00"},
        {"an empty file gives no tasks", "", "none"},
        {"bytes that are not UTF-8 make the file unreadable",
         "[Settings]\r\nNumberOfTimes = 1\r\n[0]\r\n" + task + "Arg = \xFF\r\n", "none"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.text);
        NewStart();
        ComputeNextRun(Wednesday1030);
        EXPECT_EQ(Show(PlannedTime), c.expected);
    }
}

// No file is written before the call, so the search has to cope with its absence and leave the
// plan as it was reset.
TEST_F(RunnerTest, NoSettingsFileGivesNothingPlanned) {
    ComputeNextRun(Wednesday1030);
    EXPECT_EQ(Show(PlannedTime), "none");
}

TEST_F(RunnerTest, AnEqualRunDoesNotReplaceThePlannedOne) {
    // The planned time already holds a run; a task with the same run leaves it, an earlier one
    // lowers it, a later one does not.
    WriteTasks({Task(Every, "11", "0")});
    PlannedTime = At(2026, 12, 16, 11, 0);
    // The search leaves the weekday at 0, so the plan prepared by hand is given the same value.
    PlannedTime.wDayOfWeek = 0;
    PlannedTime.wSecond = 42; // untouched by the search, so the equal run did not copy
    ComputeNextRun(Wednesday1030);
    EXPECT_EQ(PlannedTime.wSecond, 42);

    // NewStart is left out here and below so that the plan carries over: 10:45 replaces the 11:00
    // held so far, and 12:00 then fails to replace 10:45.
    WriteTasks({Task(Every, "10", "45")});
    ComputeNextRun(Wednesday1030);
    EXPECT_EQ(Show(PlannedTime), "2026-12-16 10:45");

    WriteTasks({Task(Every, "12", "0")});
    ComputeNextRun(Wednesday1030);
    EXPECT_EQ(Show(PlannedTime), "2026-12-16 10:45");
}

TEST_F(RunnerTest, AChangedFileReplacesWhatTheStoreHeld) {
    // A timed start loads the file twice when it changed in between: the new version alone
    // counts, and a key it no longer has (here the count of tasks) is gone.
    WriteTasks({Task(Every, "11", "0")});
    ComputeNextRun(Wednesday1030);
    // The new text has neither a count nor weekday flags. If the old keys survived beside it, the
    // count of 1 and the seven flags would join the new hour and plan today 12:00.
    WriteSettings("[0]\r\nHour = 12\r\n");
    // Only the plan is reset, not the store, since the store's handling of old keys is what is
    // tested. Without the reset, the 11:00 from the first search would still stand and hide the
    // result.
    ResetPlannedTime();
    ComputeNextRun(Wednesday1030);
    EXPECT_EQ(Show(PlannedTime), "none");
}

} // namespace
