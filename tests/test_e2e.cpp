// The built programs, started the way a user, Setup or atd starts them, with a private install
// folder, faketime for the clock and the real at queue.
#include "at_queue.h"
#include "core/files.h"
#include "system/run_host_program.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <set>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A Wednesday far enough ahead that atd never runs the jobs the tests register under faketime.
constexpr const char* Wednesday1030 = "2035-01-03 10:30:00";

std::string TaskSection(int index, const std::string& hour, const std::string& minute,
                        const std::string& path, const std::string& arg = "",
                        const std::string& period = "0", const std::string& repetition = "0") {
    std::string s = "\r\n\r\n[" + std::to_string(index) + "]\r\n";
    for (int d = 0; d < 7; ++d)
        s += std::to_string(d) + " = 1\r\n";
    return s + "Path = " + path + "\r\nArg = " + arg + "\r\nHour = " + hour +
           "\r\nMinute = " + minute + "\r\nPeriod = " + period + "\r\nRepetition = " + repetition +
           "\r\n";
}

struct Job {
    long number;
    std::string atqLine;
    std::string script;
};

class EndToEnd : public ::testing::Test {
  protected:
    testutil::TempDir home, root;
    testutil::ScopedEnv homeEnv{"TIDEWAKE_HOME", home.path.string()};
    testutil::ScopedEnv rootEnv{"TIDEWAKE_ROOT", root.path.string()};
    testutil::ScopedEnv display{"DISPLAY", std::nullopt};
    testutil::ScopedEnv wayland{"WAYLAND_DISPLAY", std::nullopt};
    // No session: the runner arms no wake alarm with the user's own managers.
    testutil::ScopedEnv runtime{"XDG_RUNTIME_DIR", std::nullopt};
    testutil::ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};

    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        // faketime preloads its library ahead of the sanitizer's runtime, which is harmless here.
        setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 0);
#endif
        if (!testutil::EnsureAtd()) GTEST_SKIP() << "atd is not running and cannot be started";
        const char* bin = std::getenv("TIDEWAKE_BIN");
        ASSERT_TRUE(bin) << "TIDEWAKE_BIN names the folder of the built programs";
        // The install folder holds the runner under its device name, as an install does.
        fs::create_symlink(fs::path(bin) / "Tidewake.exe", home.path / "Tidewake.exe");
        fs::create_directories(root.path / "Tools");
        // A program for tasks: writes its words one per line, then moves the file into place, so
        // a reader never sees half of it.
        testutil::WriteFile(root / "Tools/record.sh",
                            "#!/bin/sh\nout=\"$(dirname \"$0\")/started.$$\"\n"
                            "printf '%s\\n' \"$@\" > \"$out.tmp\"\nmv \"$out.tmp\" \"$out.txt\"\n");
        fs::permissions(root / "Tools/record.sh", fs::perms::owner_all);
    }

    void TearDown() override {
        if (IsSkipped()) return;
        // Any other word clears this install's notifications; whatever a failed test or a late
        // timed start left behind goes too.
        Runner("stop");
        for (const Job& job : Jobs())
            RunHostProgram({"atrm", std::to_string(job.number)});
    }

    HostRunResult Runner(const std::string& verb, const char* fakeTime = Wednesday1030) {
        const std::string exe = home / "Tidewake.exe";
        if (!fakeTime) return RunHostProgram({exe, verb});
        return RunHostProgram({"faketime", fakeTime, exe, verb});
    }

    void WriteSettings(int count, const std::string& sections) {
        testutil::WriteFile(home / "settings.ini", "[Settings]\r\nNumberOfTimes = " +
                                                       std::to_string(count) + "\r\n" + sections);
    }

    // The at jobs of this install folder.
    std::vector<Job> Jobs() {
        std::vector<Job> jobs;
        const HostRunResult atq = RunHostProgram({"atq"});
        std::istringstream lines(atq.out);
        for (std::string line; std::getline(lines, line);) {
            Job job{std::atol(line.c_str()), line, {}};
            job.script = testutil::ReadAtJob(job.number).value_or("");
            if (job.script.find("\n# home: " + home.path.string() + "\n") != std::string::npos)
                jobs.push_back(job);
        }
        return jobs;
    }

    // What the recording program wrote at its starts, waiting up to the given time for count
    // of them.
    std::vector<std::string> Started(std::size_t count, std::chrono::seconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        std::vector<std::string> outputs;
        while (true) {
            outputs.clear();
            for (const auto& entry : fs::directory_iterator(root.path / "Tools"))
                if (entry.path().extension() == ".txt")
                    outputs.push_back(testutil::ReadFile(entry.path().string()));
            if (outputs.size() >= count || std::chrono::steady_clock::now() > until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return outputs;
    }
};

TEST_F(EndToEnd, UpdateKeepsExactlyOneWakeUpForTheEarliestRun) {
    WriteSettings(2, TaskSection(0, "12", "0", "\\Tools\\record.sh") +
                         TaskSection(1, "11", "15", "\\Tools\\record.sh"));
    const HostRunResult first = Runner("update");
    ASSERT_TRUE(first.started);
    EXPECT_EQ(first.exitCode, 0);

    std::vector<Job> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(jobs[0].atqLine.find("Jan  3 11:15:00 2035"), std::string::npos) << jobs[0].atqLine;
    EXPECT_NE(jobs[0].script.find("\nexec '" + (home / "Tidewake.exe") + "' 'tidecall'\n"),
              std::string::npos)
        << jobs[0].script;
    // The job runs from a folder that always exists.
    EXPECT_NE(jobs[0].script.find("\ncd / || exit 1\n"), std::string::npos);
    // It tells the runner the minute it was set for, so that a late start knows what it missed.
    EXPECT_NE(jobs[0].script.find("\nTIDEWAKE_NOTIFICATION_START='2035-01-03 11:15:00'; export "
                                  "TIDEWAKE_NOTIFICATION_START\n"),
              std::string::npos)
        << jobs[0].script;

    // A second start replaces the entry rather than adding one.
    WriteSettings(1, TaskSection(0, "9", "5", "\\Tools\\record.sh"));
    EXPECT_EQ(Runner("update").exitCode, 0);
    jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(jobs[0].atqLine.find("Jan  4 09:05:00 2035"), std::string::npos) << jobs[0].atqLine;

    // "message" leaves it; without a display its box goes to standard error.
    const HostRunResult message = Runner("message");
    EXPECT_EQ(message.exitCode, 0);
    EXPECT_EQ(message.err, "message\n");
    EXPECT_EQ(Jobs().size(), 1u);

    // Any other word clears it and says so.
    const HostRunResult other = Runner("Halt");
    EXPECT_EQ(other.exitCode, 0);
    EXPECT_EQ(other.err, "Очистка уведомлений\n");
    EXPECT_TRUE(Jobs().empty());
}

// Starts that overlap (two quick saves in Setup, a save while atd starts the runner) each clear
// and register; the planning lock keeps them from both leaving a wake-up.
TEST_F(EndToEnd, SimultaneousStartsLeaveExactlyOneWakeUp) {
    WriteSettings(1, TaskSection(0, "11", "15", "\\Tools\\record.sh"));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::thread> starts;
        std::vector<int> exitCodes(6, -1);
        for (int i = 0; i < 6; ++i)
            starts.emplace_back(
                [&, i] { exitCodes[i] = Runner(i % 2 ? "update" : "tidecall").exitCode; });
        for (std::thread& t : starts)
            t.join();
        EXPECT_EQ(exitCodes, std::vector<int>(6, 0));
        const std::vector<Job> jobs = Jobs();
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_NE(jobs[0].atqLine.find("Jan  3 11:15:00 2035"), std::string::npos)
            << jobs[0].atqLine;
    }
}

// A negative period steps back into yesterday; a minute in the past made atd start the runner
// at once, over and over.
TEST_F(EndToEnd, AMinuteInThePastIsNeverPlanned) {
    WriteSettings(1, TaskSection(0, "0", "0", "\\Tools\\record.sh", "", "-1", "1"));
    const HostRunResult update = Runner("update");
    EXPECT_EQ(update.exitCode, 0) << update.err;
    const std::vector<Job> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(jobs[0].atqLine.find("Jan  4 00:00:00 2035"), std::string::npos) << jobs[0].atqLine;
}

// Without at the schedule is off: the runner says so and ends with a failure.
TEST_F(EndToEnd, AWakeUpThatCannotBeRegisteredIsTold) {
    WriteSettings(1, TaskSection(0, "11", "15", "\\Tools\\record.sh"));
    // faketime itself needs date.
    fs::create_directories(root.path / "bin");
    fs::create_symlink(FindInPath("date"), root.path / "bin/date");
    const HostRunResult r = RunHostProgram({"env", "PATH=" + (root / "bin"), FindInPath("faketime"),
                                            Wednesday1030, home / "Tidewake.exe", "update"});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("could not be cleared"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the wake-up for 2035-01-03 11:15 could not be registered"),
              std::string::npos)
        << r.err;
}

// Without a manager that can wake the machine the at job still stands: the runner ends normally
// and says nothing on standard error; the log and the install folder keep the reason.
TEST_F(EndToEnd, AWakeAlarmThatCannotBeArmedCostsNothing) {
    testutil::TempDir runtime; // a runtime folder without a user manager or a bus in it
    struct Case {
        const char* name;
        std::optional<std::string> runtimeFolder;
        const char* record;
    };
    const Case cases[] = {
        {"no session at all", std::nullopt, "none no-session\n"},
        {"a session without a user manager", runtime.path.string(), "none no-user-manager\n"},
    };
    WriteSettings(1, TaskSection(0, "11", "15", "\\Tools\\record.sh"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::ScopedEnv folder("XDG_RUNTIME_DIR", c.runtimeFolder);
        const HostRunResult r = Runner("update");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        const std::vector<Job> jobs = Jobs();
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_NE(jobs[0].atqLine.find("Jan  3 11:15:00 2035"), std::string::npos);
        EXPECT_EQ(testutil::ReadFile(home / ".wake-alarm"), c.record);
    }
}

// A first start that cannot link the runner into the install folder says so and ends with 1: the
// wake-ups name that link. Here the link's path is one character past what the system takes,
// while the folder's own path and the shorter link to Setup.exe are fine.
TEST(RunnerProgram, AnInstallFolderThatCannotHoldTheRunnersLinkIsTold) {
    const char* bin = std::getenv("TIDEWAKE_BIN");
    ASSERT_TRUE(bin) << "TIDEWAKE_BIN names the folder of the built programs";
    testutil::TempDir temp;
    // PATH_MAX counts the terminator: home + "/Tidewake.exe" is one character too long.
    const std::size_t homeLength = PATH_MAX - std::strlen("/Tidewake.exe");
    std::string home = temp.path.string();
    while (homeLength - home.size() > 256)
        home += '/' + std::string(100, 'd');
    home += '/' + std::string(homeLength - home.size() - 1, 'd');
    testutil::ScopedEnv homeEnv{"TIDEWAKE_HOME", home};
    testutil::ScopedEnv runtime{"XDG_RUNTIME_DIR", std::nullopt};
    testutil::ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};

    const HostRunResult r = RunHostProgram({(fs::path(bin) / "Tidewake.exe").string(), "stop"});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("the install folder has no " + home + "/Tidewake.exe (a link to "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(std::strerror(ENAMETOOLONG)), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_symlink(home + "/Setup.exe")) << "the other link is made all the same";
}

// Without TIDEWAKE_HOME and HOME (a service, a cron line with a bare environment) the runner knows
// no install folder: it says so and ends with 1, and makes nothing below "/".
TEST(RunnerProgram, WithoutAnyInstallFolderItSaysWhy) {
    const char* bin = std::getenv("TIDEWAKE_BIN");
    ASSERT_TRUE(bin) << "TIDEWAKE_BIN names the folder of the built programs";
    const std::vector<std::string> bare = {"PATH=/usr/bin:/bin"};
    for (const char* verb : {"update", "tidecall", "stop"}) {
        SCOPED_TRACE(verb);
        const HostRunResult r =
            RunHostProgram({(fs::path(bin) / "Tidewake.exe").string(), verb}, {}, &bare);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("there is no install folder: neither TIDEWAKE_HOME nor HOME is set"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists("/.local/share/tidewake"));
    }
}

// Asking the runner how to use it, or its version, touches nothing: before, any unknown word
// cleared the schedule.
TEST_F(EndToEnd, HelpAndVersionLeaveTheQueueAsItWas) {
    WriteSettings(1, TaskSection(0, "11", "15", "\\Tools\\record.sh"));
    ASSERT_EQ(Runner("update").exitCode, 0);
    const std::vector<Job> before = Jobs();
    ASSERT_EQ(before.size(), 1u);
    for (const char* word : {"--help", "--version", "--HELP"}) {
        SCOPED_TRACE(word);
        const HostRunResult r = Runner(word);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(
            r.out.find(std::string(word) == "--version" ? "Tidewake 1." : "Usage: Tidewake.exe"),
            std::string::npos)
            << r.out;
        const std::vector<Job> after = Jobs();
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].number, before[0].number);
    }
}

// A timed start leaves its history in the system log: the plan, each task started, each task that
// could not be started and why. The log goes to a socket the test listens on.
TEST_F(EndToEnd, ATimedStartTellsTheLogWhatItPlannedAndStarted) {
    testutil::LogListener log;
    WriteSettings(3, TaskSection(0, "10", "30", "\\Tools\\record.sh", "one two") +
                         TaskSection(1, "10", "30", "\\Tools\\missing.sh") +
                         TaskSection(2, "11", "15", "\\Tools\\record.sh"));
    EXPECT_EQ(Runner("tidecall").exitCode, 0);

    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("tidewake["), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(": no wake alarm for the start at 2035-01-03 11:15: the runner has no "
                            "session of the user"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(": planned the next start for 2035-01-03 11:15"), std::string::npos)
        << lines[1];
    // Without a user manager nothing follows a change of time zone.
    EXPECT_NE(lines[2].find(": changes of the time zone are not followed: there is no systemd user "
                            "manager"),
              std::string::npos)
        << lines[2];
    EXPECT_NE(lines[3].find(": started \\Tools\\record.sh one two"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find(": could not start \\Tools\\missing.sh: not found"), std::string::npos)
        << lines[4];
}

// A timed start that comes after its wake-up's minute (the machine slept, atd was stopped) opens
// what is due now, and the log names each run it skipped, up to a limit and then in one line.
TEST_F(EndToEnd, ALateTimedStartTellsTheLogOfTheRunsItMissed) {
    testutil::LogListener log;
    // Every 5 minutes from 10:00; the wake-up was for 10:05, the start came at 10:30.
    WriteSettings(2, TaskSection(0, "10", "0", "\\Tools\\record.sh", "every five", "5", "20") +
                         TaskSection(1, "10", "10", "\\Tools\\record.sh", "ten past"));
    const HostRunResult r =
        RunHostProgram({"env", "TIDEWAKE_NOTIFICATION_START=2035-01-03 10:05:00", "faketime",
                        Wednesday1030, home / "Tidewake.exe", "tidecall"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Only the run of 10:30 was opened.
    const std::vector<std::string> started = Started(1, std::chrono::seconds(10));
    EXPECT_EQ(started, std::vector<std::string>{"every\nfive\n"});

    std::vector<std::string> missed;
    for (const std::string& text : log.Texts())
        if (text.starts_with("did not start")) missed.push_back(text);
    const std::string why = ", or atd was stopped (the timed start came at 2035-01-03 10:30)";
    const std::vector<std::string> expected = {
        "did not start \\Tools\\record.sh every five at 2035-01-03 10:05: the machine was asleep "
        "or "
        "off at 10:05" +
            why,
        "did not start \\Tools\\record.sh every five at 2035-01-03 10:10: the machine was asleep "
        "or "
        "off at 10:10" +
            why,
        "did not start \\Tools\\record.sh ten past at 2035-01-03 10:10: the machine was asleep or "
        "off at 10:10" +
            why,
        "did not start \\Tools\\record.sh every five at 2035-01-03 10:15: the machine was asleep "
        "or "
        "off at 10:15" +
            why,
        "did not start \\Tools\\record.sh every five at 2035-01-03 10:20: the machine was asleep "
        "or "
        "off at 10:20" +
            why,
        "did not start \\Tools\\record.sh every five at 2035-01-03 10:25: the machine was asleep "
        "or "
        "off at 10:25" +
            why,
    };
    EXPECT_EQ(missed, expected);
}

// The days the clock changes, in zones with daylight saving: a run whose minute the clock skips
// is registered for the first minute after the gap and starts there, once; a run in the hour the
// clock repeats is registered for its first pass, and a re-plan in the second pass plans the next
// day's. Each start is given as a moment (in UTC), so that either pass of the repeated hour can be
// named; atq is read in UTC too.
TEST_F(EndToEnd, EveryRunOnceAcrossTheChangesOfTheClock) {
    struct Case {
        const char* zone;
        const char* hour;
        const char* minute;
        const char* verb;
        const char* startUtc;
        const char* plannedUtc; // as atq shows it in UTC
        std::size_t starts;
    };
    const Case cases[] = {
        {"Europe/Berlin", "2", "30", "update", "2027-03-27 02:15", "Sun Mar 28 01:00:00 2027", 0},
        {"Europe/Berlin", "2", "30", "tidecall", "2027-03-28 01:00", "Mon Mar 29 00:30:00 2027", 1},
        {"Europe/Berlin", "2", "30", "update", "2027-10-30 01:15", "Sun Oct 31 00:30:00 2027", 0},
        {"Europe/Berlin", "2", "30", "tidecall", "2027-10-31 00:30", "Mon Nov  1 01:30:00 2027", 1},
        {"Europe/Berlin", "2", "30", "update", "2027-10-31 01:10", "Mon Nov  1 01:30:00 2027", 0},
        {"America/New_York", "2", "30", "update", "2027-03-13 12:00", "Sun Mar 14 07:00:00 2027",
         0},
        {"America/New_York", "2", "30", "tidecall", "2027-03-14 07:00", "Mon Mar 15 06:30:00 2027",
         1},
        {"America/New_York", "1", "30", "update", "2027-11-06 12:00", "Sun Nov  7 05:30:00 2027",
         0},
        {"America/New_York", "1", "30", "update", "2027-11-07 06:10", "Mon Nov  8 06:30:00 2027",
         0},
        {"Australia/Lord_Howe", "2", "15", "update", "2027-10-02 00:00", "Sat Oct  2 15:30:00 2027",
         0},
        {"Australia/Lord_Howe", "2", "15", "tidecall", "2027-10-02 15:30",
         "Sun Oct  3 15:15:00 2027", 1},
        {"Australia/Lord_Howe", "1", "45", "update", "2027-04-03 00:00", "Sat Apr  3 14:45:00 2027",
         0},
        {"Australia/Lord_Howe", "1", "45", "update", "2027-04-03 15:05", "Sun Apr  4 15:15:00 2027",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.verb + " at " + c.startUtc + " UTC");
        for (const auto& entry : fs::directory_iterator(root.path / "Tools"))
            if (entry.path().extension() == ".txt") fs::remove(entry.path());
        WriteSettings(1, TaskSection(0, c.hour, c.minute, "\\Tools\\record.sh"));
        const HostRunResult moment =
            RunHostProgram({"date", "-u", "-d", std::string(c.startUtc) + " UTC", "+%s"});
        const long long offset = std::atoll(moment.out.c_str()) - std::time(nullptr);
        const testutil::ScopedEnv zone("TZ", c.zone);
        const HostRunResult r =
            RunHostProgram({"faketime", "-f", "+" + std::to_string(offset) + "s",
                            (home / "Tidewake.exe"), c.verb});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const testutil::ScopedEnv utc("TZ", "UTC");
        const std::vector<Job> jobs = Jobs();
        ASSERT_EQ(jobs.size(), 1u);
        const HostRunResult atq = RunHostProgram({"atq"});
        EXPECT_NE(atq.out.find(std::to_string(jobs[0].number) + "\t" + c.plannedUtc),
                  std::string::npos)
            << atq.out;
        EXPECT_EQ(Started(c.starts, std::chrono::seconds(c.starts ? 10 : 0)).size(), c.starts);
        // The job gives the runner its zone back.
        EXPECT_NE(jobs[0].script.find(std::string("TZ='") + c.zone + "'; export TZ"),
                  std::string::npos);
    }
}

TEST_F(EndToEnd, VerbsAsTheyArriveOnTheCommandLine) {
    WriteSettings(1, TaskSection(0, "11", "0", "\\Tools\\record.sh"));
    // A verb in double quotes, or with white space around it in one word (a script's "$verb "),
    // is the bare verb: the device's start-up code splits at white space. Before, these were
    // "any other word" and removed the wake-up.
    for (const char* word :
         {"\"UPDATE\"", "update ", " update", "update\n", "\tUpdate\r\n", "update now"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(word)));
        const HostRunResult r = Runner(word);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(Jobs().size(), 1u);
    }

    // A start without any verb clears and says so, and ends normally.
    const HostRunResult bare = RunHostProgram({"faketime", Wednesday1030, home / "Tidewake.exe"});
    EXPECT_EQ(bare.exitCode, 0);
    EXPECT_EQ(bare.err, "Очистка уведомлений\n");
    EXPECT_TRUE(Jobs().empty());
}

TEST_F(EndToEnd, NoTaskLeavesNoWakeUp) {
    EXPECT_EQ(Runner("update").exitCode, 0); // no settings.ini at all
    EXPECT_TRUE(Jobs().empty());
    WriteSettings(0, TaskSection(0, "11", "0", "\\Tools\\record.sh"));
    EXPECT_EQ(Runner("tidecall").exitCode, 0);
    EXPECT_TRUE(Jobs().empty());
}

TEST_F(EndToEnd, TideCallStartsTheDueTaskWithItsWordsUntouched) {
    // Text that a shell would act on reaches the program as plain words.
    const std::string arg = "plain \"two words\" $(touch pwned) `touch pwned2` ;touch pwned3 "
                            "'q' a&&b >out|x";
    fs::create_directories(root.path / "My Tools");
    fs::copy_file(root.path / "Tools/record.sh", root.path / "My Tools/rec $(x).sh");
    WriteSettings(2, TaskSection(0, "10", "0", "\\Tools\\record.sh", arg, "15", "3") +
                         TaskSection(1, "10", "30", "\\My Tools\\rec $(x).sh", "second"));
    const std::vector<fs::path> shellFolders = {root.path, "/",
                                                std::getenv("HOME") ? std::getenv("HOME") : "/"};
    std::set<fs::path> existedBefore;
    for (const fs::path& folder : shellFolders)
        for (const char* name : {"pwned", "pwned2", "pwned3", "out"})
            if (fs::exists(folder / name)) existedBefore.insert(folder / name);

    const HostRunResult r = Runner("tidecall");
    EXPECT_EQ(r.exitCode, 0);

    const std::vector<std::string> started = Started(1, std::chrono::seconds(10));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], "plain\ntwo words\n$(touch\npwned)\n`touch\npwned2`\n;touch\npwned3\n"
                          "'q'\na&&b\n>out|x\n");
    // The program in the folder with a blank and "$(x)" in its name ran from there.
    std::vector<std::string> second;
    for (const auto& entry : fs::directory_iterator(root.path / "My Tools"))
        if (entry.path().extension() == ".txt") second.push_back(testutil::ReadFile(entry.path()));
    for (int i = 0; i < 100 && second.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const auto& entry : fs::directory_iterator(root.path / "My Tools"))
            if (entry.path().extension() == ".txt")
                second.push_back(testutil::ReadFile(entry.path()));
    }
    EXPECT_EQ(second, std::vector<std::string>{"second\n"});
    // A shell would have run in "/" (the at job) or the home folder (a started program).
    for (const fs::path& folder : shellFolders)
        for (const char* name : {"pwned", "pwned2", "pwned3", "out"})
            EXPECT_EQ(fs::exists(folder / name), existedBefore.count(folder / name) > 0)
                << folder / name;

    // The next wake-up was registered: the 10:45 run.
    const std::vector<Job> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(jobs[0].atqLine.find("Jan  3 10:45:00 2035"), std::string::npos) << jobs[0].atqLine;
}

TEST_F(EndToEnd, AbsurdTaskCountsFinishWithAWakeUp) {
    WriteSettings(2147483647,
                  TaskSection(0, "11", "0", "\\Tools\\record.sh", "", "0", "2000000000"));
    EXPECT_EQ(Runner("update").exitCode, 0);
    EXPECT_EQ(Jobs().size(), 1u);
}

TEST_F(EndToEnd, AnotherInstallsWakeUpIsLeftAlone) {
    WriteSettings(1, TaskSection(0, "11", "0", "\\Tools\\record.sh"));
    EXPECT_EQ(Runner("update").exitCode, 0);
    const std::vector<Job> mine = Jobs();
    ASSERT_EQ(mine.size(), 1u);

    testutil::TempDir otherHome;
    {
        testutil::ScopedEnv otherEnv{"TIDEWAKE_HOME", otherHome.path.string()};
        fs::create_symlink(home.path / "Tidewake.exe", otherHome.path / "Tidewake.exe");
        EXPECT_EQ(RunHostProgram({"faketime", Wednesday1030, otherHome / "Tidewake.exe", "stop"})
                      .exitCode,
                  0);
    }
    const std::vector<Job> after = Jobs();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].number, mine[0].number);
}

TEST_F(EndToEnd, AtdStartsTheRunnerAtThePlannedMinute) {
    // The real clock: a task in the next minute (or the one after, if this minute is nearly
    // over), registered by "update"; atd starts the runner with "tidecall", which opens it.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int ahead = local.tm_sec < 50 ? 1 : 2;
    std::time_t then = now + ahead * 60;
    std::tm due{};
    localtime_r(&then, &due);
    WriteSettings(1, TaskSection(0, std::to_string(due.tm_hour), std::to_string(due.tm_min),
                                 "\\Tools\\record.sh", "fired by atd"));
    ASSERT_EQ(Runner("update", nullptr).exitCode, 0);
    ASSERT_EQ(Jobs().size(), 1u);

    const std::vector<std::string> started = Started(1, std::chrono::seconds(60 * ahead + 60));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], "fired\nby\natd\n");
    // The fired runner planned the same task for the next day.
    std::vector<Job> jobs;
    for (int i = 0; i < 100 && jobs.size() != 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        jobs = Jobs();
        std::erase_if(jobs,
                      [](const Job& j) { return j.atqLine.find(" = ") != std::string::npos; });
    }
    ASSERT_EQ(jobs.size(), 1u);
}

} // namespace

// The built Setup, started as a user starts it, without a display: it opens its main window,
// creating the settings file of a first start, and keeps running until it is told to end.
TEST(SetupProgram, AFirstStartCreatesTheSettingsFileAndKeepsRunning) {
    const char* bin = std::getenv("TIDEWAKE_BIN");
    ASSERT_TRUE(bin) << "TIDEWAKE_BIN names the folder of the built programs";
    testutil::TempDir home;
    testutil::ScopedEnv homeEnv{"TIDEWAKE_HOME", home.path.string()};
    testutil::ScopedEnv platform{"QT_QPA_PLATFORM", "offscreen"};
    const std::string exe = (fs::path(bin) / "Setup.exe").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string settings = home / "settings.ini";
    for (int i = 0; i < 200 && testutil::ReadFile(settings).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "Setup ended by itself";
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    EXPECT_EQ(testutil::ReadFile(settings), "[Settings]\r\nNumberOfTimes = 0\r\n");
}

// Setup answers --help and --version on standard output and opens no window: no settings.ini is
// made, as a real start would.
TEST(SetupProgram, HelpAndVersionTouchNothing) {
    const char* bin = std::getenv("TIDEWAKE_BIN");
    ASSERT_TRUE(bin) << "TIDEWAKE_BIN names the folder of the built programs";
    testutil::TempDir home;
    testutil::ScopedEnv homeEnv{"TIDEWAKE_HOME", home.path.string()};
    testutil::ScopedEnv platform{"QT_QPA_PLATFORM", "offscreen"};
    const std::string exe = (fs::path(bin) / "Setup.exe").string();
    const struct {
        const char* word;
        const char* says;
    } cases[] = {{"--help", "Usage: Setup.exe"}, {"--version", "Setup 1."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const HostRunResult r = RunHostProgram({exe, c.word});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_TRUE(fs::is_empty(home.path));
    }
}
