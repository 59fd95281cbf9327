#include "runner_fixture.h"

#include <algorithm>
#include <functional>
#include <sys/stat.h>

namespace {

// Holds copies of the strings, so a record stays valid after the caller's buffers are gone.
struct Box {
    std::u16string text, caption;
    UINT type;
};
// Global because the handler is a plain function with nowhere to keep a state of its own.
std::vector<Box> Boxes;

// Answers OK at once, so a run never waits for a user. A null text or caption is recorded as an
// empty string, so the two look the same to the tests.
int RecordBox(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    Boxes.push_back({text ? text : u"", caption ? caption : u"", type});
    return IDOK;
}

// The calls of one start, with the details of the notification steps left out. The old
// wake-ups' removal ("clear") runs beside the registration, once they are listed: whether it was
// done is checked on its own.
std::vector<std::string> Steps() {
    std::vector<std::string> steps;
    for (const std::string& call : fake::Current().calls) {
        // A call without a space gives npos, and substr then takes the whole of it as the word.
        const std::string word = call.substr(0, call.find(' '));
        if (word == "alloc" || word == "free" || word == "get" || word == "clear") continue;
        // These calls are kept in full and every time they occur. Others are cut to their first
        // word, and a run of the same word counts once, so the expected steps do not depend on how
        // many calls a listing takes.
        if (word == "power" || word == "shell" || word == "set")
            steps.push_back(call);
        else if (steps.empty() || steps.back() != word)
            steps.push_back(word);
    }
    // The handler does not write to the call log, so "box" goes last whenever it was shown, and
    // once for any number of boxes.
    if (!Boxes.empty()) steps.push_back("box");
    return steps;
}

class EntryTest : public RunnerTest {
  protected:
    void SetUp() override {
        RunnerTest::SetUp();
        Boxes.clear();
        SetMessageBoxHandler(RecordBox);
        // Due at every minute of every day, so a timed start always has one task to open and
        // always finds a next run.
        TaskText everyMinute;
        everyMinute.period = "1";
        everyMinute.repetition = "1439";
        WriteTasks({everyMinute});
    }
    // The handler is process-wide, so it is taken out before the fixture goes.
    void TearDown() override {
        SetMessageBoxHandler(nullptr);
        RunnerTest::TearDown();
    }
    // Takes the words by value because argv needs writable strings. The pointers lead into them,
    // so words must not change once argv is filled. As in a C main, the closing null is not
    // counted in argc.
    int Run(std::vector<std::u16string> words) {
        std::vector<WCHAR*> argv;
        for (std::u16string& w : words)
            argv.push_back(w.data());
        const int argc = static_cast<int>(argv.size());
        argv.push_back(nullptr);
        return RunnerMain(argc, argv.data());
    }
};

TEST_F(EntryTest, Verbs) {
    // The wake alarm goes and comes with the at job, and the timer that follows changes of the
    // time zone stands beside it.
    const std::vector<std::string> replan = {"power 3 1", "disarm", "list",     "set",
                                             "arm",       "follow", "power 3 0"};
    const std::vector<std::string> timed = {"power 3 1", "timed",  "disarm", "list",     "set",
                                            "arm",       "follow", "shell",  "power 3 0"};
    const std::vector<std::string> message = {"power 3 1", "power 3 0", "box"};
    const std::vector<std::string> clearOnly = {"power 3 1", "disarm",    "list",
                                                "unfollow",  "power 3 0", "box"};
    struct Case {
        const char* name;
        std::vector<std::u16string> argv;
        std::vector<std::string> steps;
        const char16_t* box;
    };
    const Case cases[] = {
        {"update re-plans without starting tasks", {u"Tidewake.exe", u"update"}, replan, nullptr},
        {"UPDATE in capitals", {u"Tidewake.exe", u"UPDATE"}, replan, nullptr},
        {"Update with a capital first letter", {u"Tidewake.exe", u"Update"}, replan, nullptr},
        {"words after the verb are ignored",
         {u"Tidewake.exe", u"update", u"message"},
         replan,
         nullptr},
        {"tidecall registers before it starts the due task",
         {u"Tidewake.exe", u"TideCall"},
         timed,
         nullptr},
        {"message shows its box and touches no notification",
         {u"Tidewake.exe", u"message"},
         message,
         u"message"},
        {"another word clears and registers nothing",
         {u"Tidewake.exe", u"stop"},
         clearOnly,
         u"Очистка уведомлений"},
        {"an empty word is another word",
         {u"Tidewake.exe", u""},
         clearOnly,
         u"Очистка уведомлений"},
        {"no verb at all is taken as an empty word",
         {u"Tidewake.exe"},
         clearOnly,
         u"Очистка уведомлений"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        const long old = fake::Add(RunnerPath).handle; // an old wake-up of the runner
        Boxes.clear();
        NewStart();

        EXPECT_EQ(Run(c.argv), 0);
        EXPECT_EQ(Steps(), c.steps);
        const bool cleared =
            std::none_of(fake::Current().entries.begin(), fake::Current().entries.end(),
                         [&](const fake::Entry& e) { return e.handle == old; });
        EXPECT_EQ(cleared, c.box == nullptr || c.steps != message) << "the old wake-up goes";
        if (c.box) {
            ASSERT_EQ(Boxes.size(), 1u);
            EXPECT_EQ(Boxes[0].text, c.box);
            EXPECT_EQ(Boxes[0].caption, u"");
            EXPECT_EQ(Boxes[0].type, MB_OK | MB_TOPMOST);
            EXPECT_EQ(Boxes[0].type, 0x40000u);
        } else {
            EXPECT_TRUE(Boxes.empty());
        }
    }
}

TEST_F(EntryTest, FailuresOfTheNotificationStepsAreToldAndTheDueTaskStillStarts) {
    struct Case {
        const char* name;
        bool failList, failRegister;
        std::vector<std::u16string> argv;
        int exitCode;
        std::vector<std::string> told;
        // The first row expects one launch although listing and registering both fail: trouble
        // with the next wake-up must not cost the task that is due now.
        std::size_t launches;
    };
    const std::vector<Case> cases = {
        {"listing and registering fail on a timed start",
         true,
         true,
         {u"Tidewake.exe", u"tidecall"},
         1,
         {"wake-ups could not be cleared", "could not be registered"},
         1},
        {"registering fails on update",
         false,
         true,
         {u"Tidewake.exe", u"update"},
         1,
         {"could not be registered: the schedule is off"},
         0},
        {"any other word that could clear nothing says so",
         true,
         false,
         {u"Tidewake.exe", u"stop"},
         1,
         {"wake-ups could not be cleared"},
         0},
        {"nothing fails: nothing is told", false, false, {u"Tidewake.exe", u"tidecall"}, 0, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        fake::Current().failList = c.failList;
        fake::Current().failRegister = c.failRegister;
        NewStart();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(c.argv), c.exitCode);
        const std::string told = testing::internal::GetCapturedStderr();
        for (const std::string& words : c.told)
            EXPECT_NE(told.find(words), std::string::npos) << told;
        // With no expected words the loop above checks nothing, so silence needs a check of its
        // own.
        if (c.told.empty()) {
            EXPECT_EQ(told, "");
        }
        EXPECT_EQ(fake::Current().launches.size(), c.launches);
    }
}

TEST_F(EntryTest, SettingsOthersMayChangeGiveNoTaskAndAreTold) {
    // The task of the fixture is due at every minute: a trusted file would plan and start it.
    const std::string settings = home / "settings.ini";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* told;
    };
    const std::vector<Case> cases = {
        {"everybody may write the file", [&] { chmod(settings.c_str(), 0666); },
         "other users may write it"},
        {"the group may write the file", [&] { chmod(settings.c_str(), 0620); },
         "other users may write it"},
        {"everybody may write its folder", [&] { chmod(home.path.c_str(), 0777); },
         "may replace it in its folder"},
        {"a FIFO in its place is refused at once, without waiting for a writer",
         [&] {
             unlink(settings.c_str());
             mkfifo(settings.c_str(), 0600);
         },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the row before: an open folder mode or a changed file would otherwise stay and
        // give the next row a second reason for refusal.
        chmod(home.path.c_str(), 0700);
        unlink(settings.c_str());
        TaskText everyMinute;
        everyMinute.period = "1";
        everyMinute.repetition = "1439";
        WriteTasks({everyMinute});
        // Comes after WriteTasks, so it is the finished, valid file that is spoiled.
        c.make();
        fake::Reset();
        NewStart();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run({u"Tidewake.exe", u"tidecall"}), 1);
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        // Told once, though both the search and the launcher looked at the file.
        EXPECT_EQ(told.find("no task"), told.rfind("no task")) << told;
        // Neither a later start nor the one due now may come from the refused file.
        EXPECT_TRUE(fake::Current().registered.empty());
        EXPECT_TRUE(fake::Current().launches.empty());
    }
    chmod(home.path.c_str(), 0700);
}

// The timer that re-plans after a change of time zone stands while a wake-up does, and goes with
// it: left standing after "stop", a change of zone would bring the schedule back.
TEST_F(EntryTest, TheTimerThatFollowsTimeZonesGoesAndComesWithTheWakeUp) {
    EXPECT_EQ(Run({u"Tidewake.exe", u"update"}), 0);
    EXPECT_EQ(fake::Current().followCommand, std::u16string(RunnerPath) + u" update");
    EXPECT_EQ(Run({u"Tidewake.exe", u"stop"}), 0);
    EXPECT_EQ(fake::Current().followCommand, u"");

    EXPECT_EQ(Run({u"Tidewake.exe", u"tidecall"}), 0);
    EXPECT_EQ(fake::Current().followCommand, std::u16string(RunnerPath) + u" update");
    fake::Current().failRegister = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({u"Tidewake.exe", u"update"}), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(fake::Current().followCommand, u"") << "no wake-up: nothing to follow for";
    fake::Current().failRegister = false;

    EXPECT_EQ(Run({u"Tidewake.exe", u"update"}), 0);
    WriteTasks({});
    EXPECT_EQ(Run({u"Tidewake.exe", u"update"}), 0);
    EXPECT_EQ(fake::Current().followCommand, u"") << "nothing planned";

    // A timer that cannot be removed is told, and "stop" ends with 1.
    TaskText daily;
    WriteTasks({daily});
    EXPECT_EQ(Run({u"Tidewake.exe", u"update"}), 0);
    fake::Current().failUnfollow = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({u"Tidewake.exe", u"stop"}), 1);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("tidewake-replan-test.timer could not be removed"), std::string::npos)
        << told;
}

// Only a start by the wake-up asks the user manager for the desktop and tells missed runs;
// Setup's starts with the same verb do neither.
TEST_F(EntryTest, OnlyTheWakeUpsStartIsATimedStart) {
    testutil::LogListener log;
    for (const bool byWakeUp : {false, true}) {
        SCOPED_TRACE(byWakeUp);
        fake::Reset();
        // Two minutes ago.
        SYSTEMTIME now;
        GetLocalTime(&now);
        double day = 0;
        SystemTimeToVariantTime(&now, &day);
        SYSTEMTIME wakeUp;
        VariantTimeToSystemTime(day - 2.0 / 1440, &wakeUp);
        if (byWakeUp) fake::Current().notificationStart = wakeUp;
        NewStart();
        EXPECT_EQ(Run({u"Tidewake.exe", u"tidecall"}), 0);
        const std::vector<std::string>& calls = fake::Current().calls;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "desktop"), byWakeUp ? 1 : 0);
        // The fixture's task runs every minute: a wake-up two minutes late missed two runs (three
        // when a minute began meanwhile).
        std::size_t missed = 0;
        for (const std::string& text : log.Texts())
            missed += text.starts_with("did not start");
        if (byWakeUp) {
            EXPECT_GE(missed, 2u);
            EXPECT_LE(missed, 3u);
        } else {
            EXPECT_EQ(missed, 0u);
        }
    }
}

// However long the machine was off, the log gets a few lines of their own and one for the rest.
TEST_F(EntryTest, MissedRunsAreToldWithinBounds) {
    testutil::LogListener log;
    TaskText everyMinute;
    everyMinute.period = "1";
    everyMinute.repetition = "1439";
    const SYSTEMTIME now = At(2035, 1, 17, 10, 30);
    struct Case {
        const char* name;
        SYSTEMTIME wakeUp;
        int tasks;
        std::size_t lines;
        const char* last; // the text of the last line, or null
    };
    const Case cases[] = {
        {"on time: nothing missed", now, 1, 0, nullptr},
        {"a wake-up after now (the clock was set back): nothing missed", At(2035, 1, 17, 11, 0), 1,
         0, nullptr},
        {"ten minutes late: ten lines", At(2035, 1, 17, 10, 20), 1, 10,
         "did not start \\Windows\\app.exe at 2035-01-17 10:29: the machine was asleep or off at "
         "10:29, or atd was stopped (the timed start came at 2035-01-17 10:30)"},
        {"eleven minutes late: ten lines and one for the last", At(2035, 1, 17, 10, 19), 1, 11,
         "did not start 1 more run of 1 task up to 2035-01-17 10:29 either: the machine was "
         "asleep or off, or atd was stopped (the timed start came at 2035-01-17 10:30)"},
        {"off for two weeks, a task every minute", At(2035, 1, 3, 10, 30), 1, 11,
         "did not start 20150 more runs of 1 task up to 2035-01-17 10:29 either: the machine was "
         "asleep or off, or atd was stopped (the timed start came at 2035-01-17 10:30)"},
        {"off for two weeks, a hundred tasks every minute: counted up to a limit",
         At(2035, 1, 3, 10, 30), 100, 11,
         "did not start more than 99990 more runs before 2035-01-17 10:30 either: the machine was "
         "asleep or off, or atd was stopped (the timed start came at 2035-01-17 10:30)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTasks(std::vector<TaskText>(c.tasks, everyMinute));
        NewStart();
        log.Lines();
        ReportMissedRuns(c.wakeUp, now);
        const std::vector<std::string> texts = log.Texts();
        EXPECT_EQ(texts.size(), c.lines);
        if (texts.empty()) continue;
        if (c.last) {
            EXPECT_EQ(texts.back(), c.last);
        }
        EXPECT_EQ(texts.front(), "did not start \\Windows\\app.exe at " + Show(c.wakeUp) +
                                     ": the machine was asleep or off at " +
                                     Show(c.wakeUp).substr(11) +
                                     ", or atd was stopped (the timed start came at 2035-01-17 "
                                     "10:30)");
    }
}

// The runs of the minutes the clock skips are started at the first minute after the gap: a
// wake-up planned for one of them comes on time, and the runs before the gap it missed are told.
TEST_F(EntryTest, TheRunsOfSkippedMinutesAreNotToldAsMissed) {
    testutil::LogListener log;
    testutil::ScopedZone zone(std::string("Europe/Berlin"));
    WriteTasks({Task(EveryDay, "2", "30"), Task(EveryDay, "1", "30")});
    const SYSTEMTIME now = At(2027, 3, 28, 3, 0);
    struct Case {
        const char* name;
        SYSTEMTIME wakeUp;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"the wake-up of 02:30, which the clock skipped, at 03:00: nothing missed",
         At(2027, 3, 28, 2, 30),
         {}},
        {"the wake-up of 01:00 at 03:00: 01:30 missed, 02:30 started now",
         At(2027, 3, 28, 1, 0),
         {"did not start \\Windows\\app.exe at 2027-03-28 01:30: the machine was asleep or off at "
          "01:30, or atd was stopped (the timed start came at 2027-03-28 03:00)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewStart();
        log.Lines();
        ReportMissedRuns(c.wakeUp, now);
        EXPECT_EQ(log.Texts(), c.lines);
    }
}

// An empty list of entries shows two things at once: the old wake-up was removed and no new one
// took its place.
TEST_F(EntryTest, NoTaskLeavesNoNotification) {
    WriteTasks({});
    fake::Add(RunnerPath);
    EXPECT_EQ(Run({u"Tidewake.exe", u"update"}), 0);
    EXPECT_TRUE(fake::Current().entries.empty());
    EXPECT_TRUE(fake::Current().registered.empty());
}

TEST_F(EntryTest, PlannedTimeIsResetAtEveryStart) {
    // A leftover planned time of an earlier start must not be registered.
    WriteTasks({});
    // The third field is the day of week, so this is 1 Jan 2030. With no tasks, a registration
    // could come only from this leftover.
    PlannedTime = {2030, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(Run({u"Tidewake.exe", u"update"}), 0);
    EXPECT_TRUE(fake::Current().registered.empty());
}

} // namespace
