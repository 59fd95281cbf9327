// What the layer asks of the systemd user manager beside the wake alarm: the timer that re-plans
// after a change of time zone, and the desktop session a timed start opens its tasks on. Against
// stand-ins for systemd-run and systemctl in PATH that note their words and answer as the real
// ones do (or too slowly), with a runtime folder whose manager's socket is a plain socket. The
// real manager's answers are checked in the containers (tests/container/).
#include "system/time_change.h"
#include "system/timed_start.h"
#include "system/user_manager.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

namespace fs = std::filesystem;

// The stand-ins: each notes its words, one per line and "--" after the last, in calls; what they
// answer comes from STAND_IN_MODE ("", "exists", "refuse", "slow") and, for show-environment,
// the file environment.
constexpr char StandIn[] = R"(#!/bin/sh
dir=$(dirname "$0")
for word in "$@"; do printf '%s\n' "$word"; done >>"$dir/calls"
echo -- >>"$dir/calls"
case "$STAND_IN_MODE" in
slow) exec sleep 30 ;;
exists) echo "Failed to start transient timer unit: Unit x.timer already exists." >&2; exit 1 ;;
refuse) echo "Failed to start transient timer unit: Access denied" >&2; exit 1 ;;
esac
for word in "$@"; do [ "$word" = show-environment ] && exec cat "$dir/environment"; done
exit 0
)";

// Members go away in reverse order of declaration, so the environment variables are put back
// before the temporary folders they point into are destroyed. A new folder member belongs above
// the variables that name it.
struct UserManagerTest : ::testing::Test {
    testutil::TempDir home, runtime, tools;
    // The home folder stands for \Program Files\Quillmoor\Tidewake, so Tidewake.exe is expected
    // directly inside it. No root folder is given, and the timer's words then carry
    // TIDEWAKE_ROOT=/.
    testutil::FolderEnv folders{home.path.string(), std::nullopt};
    testutil::ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path.string()};
    // The scripts' folder comes first so that they are found before the system's own tools. The
    // rest of PATH has to stay, because the scripts themselves call dirname, cat and sleep.
    testutil::ScopedEnv path{"PATH", tools.path.string() + ":" + std::getenv("PATH")};
    testutil::ScopedEnv mode{"STAND_IN_MODE", ""};
    // -1 while there is no socket. A test that closes it early sets it back to -1, so that
    // TearDown does not close a descriptor number that has since been reused.
    int manager = -1;

    void SetUp() override {
        for (const char* name : {"systemd-run", "systemctl"}) {
            testutil::WriteFile(tools / name, StandIn);
            // A search of PATH passes over a file without the execute bit and would go on to the
            // system's own tool.
            fs::permissions(tools / name, fs::perms::owner_all);
        }
        fs::create_directories(runtime.path / "systemd");
        const std::string socketPath = runtime / "systemd/private";
        // Nothing listens or accepts on this socket: binding it creates the socket file, which is
        // all these tests offer as a sign of a manager. SOCK_CLOEXEC keeps the descriptor out of
        // the programs the tests start.
        manager = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The copy stops one byte short of the array, and the zeroed address supplies the
        // terminating NUL.
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(manager, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    void TearDown() override { close(manager); }
};

TEST_F(UserManagerTest, TheTimerStartsTheRunnersReplanThroughTheInstallFolder) {
    const std::string unit = TimeChangeUnitName();
    // With a start position of 0, rfind can match only at the very beginning, so this is a test
    // for the prefix.
    EXPECT_EQ(unit.rfind("tidewake-replan-", 0), 0u) << unit;
    EXPECT_EQ(FollowTimeChanges(u"\\Program Files\\Quillmoor\\Tidewake\\Tidewake.exe", u"update"),
              TimeChangeWatch::Following);
    const std::string calls = testutil::ReadFile(tools / "calls");
    // The whole file is compared, so the words, their order and the number of calls all count: a
    // second call would add lines. The first "--" is a word of the command itself, ending the
    // options before the program and its argument; the last one is the mark the script adds after
    // each call.
    EXPECT_EQ(calls, "--user\n--no-ask-password\n--quiet\n--collect\n--unit=" + unit +
                         "\n--description=Tidewake plans again after a change of time zone or "
                         "clock\n--on-timezone-change\n--on-clock-change\n--setenv=TIDEWAKE_HOME=" +
                         home.path.string() + "\n--setenv=TIDEWAKE_ROOT=/\n--\n" +
                         (home / "Tidewake.exe") + "\nupdate\n--\n");
}

// A failing exit is not always a refusal: the message that the unit already exists counts as
// Following, while another error gives Refused. Running out of time also gives Refused, but the
// timer may have been made by then, so a stop has to follow.
TEST_F(UserManagerTest, WhatTheManagerMakesOfTheTimer) {
    struct Case {
        const char* name;
        const char* mode;
        TimeChangeWatch watch;
        bool stopped; // a timer that may stand half-made is stopped
    };
    const Case cases[] = {
        {"made", "", TimeChangeWatch::Following, false},
        {"one stands already (a re-plan after a re-plan)", "exists", TimeChangeWatch::Following,
         false},
        {"refused", "refuse", TimeChangeWatch::Refused, false},
        {"no answer within the time limit", "slow", TimeChangeWatch::Refused, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::ScopedEnv answer("STAND_IN_MODE", c.mode);
        // The scripts append to this file, so without the removal a stop noted in one row would
        // still be found in the next.
        fs::remove(tools / "calls");
        EXPECT_EQ(
            FollowTimeChanges(u"\\Program Files\\Quillmoor\\Tidewake\\Tidewake.exe", u"update"),
            c.watch);
        const std::string calls = testutil::ReadFile(tools / "calls");
        // The line breaks around the words make "stop" and the unit name match as whole words, one
        // directly after the other. In the slow row the stop hangs as well, but the script notes
        // its words before it sleeps, so the call is still seen.
        EXPECT_EQ(calls.find("\nstop\n" + TimeChangeUnitName() + ".timer\n") != std::string::npos,
                  c.stopped)
            << calls;
    }
}

TEST_F(UserManagerTest, WithoutAManagerNothingIsAsked) {
    close(manager);
    manager = -1;
    // Closing a bound socket leaves its file in place, so the file has to be removed for the
    // manager to be gone.
    fs::remove(runtime / "systemd/private");
    EXPECT_EQ(FollowTimeChanges(u"\\Program Files\\Quillmoor\\Tidewake\\Tidewake.exe", u"update"),
              TimeChangeWatch::NoUserManager);
    // With no manager there is no timer to stop, and that counts as success.
    EXPECT_TRUE(StopFollowingTimeChanges());
    // Each script creates this file as soon as it runs, so its absence shows that neither was
    // started.
    EXPECT_FALSE(fs::exists(tools / "calls"));
}

TEST_F(UserManagerTest, StoppingTheTimer) {
    EXPECT_TRUE(StopFollowingTimeChanges());
    EXPECT_NE(
        testutil::ReadFile(tools / "calls").find("\nstop\n" + TimeChangeUnitName() + ".timer\n"),
        std::string::npos);
    // The same request now gets no answer within the time limit, and the result has to say that
    // the stop is not confirmed.
    testutil::ScopedEnv answer("STAND_IN_MODE", "slow");
    EXPECT_FALSE(StopFollowingTimeChanges());
}

// The desktop the user has now: what the manager names replaces what the wake-up saved.
TEST_F(UserManagerTest, ATimedStartTakesTheDesktopOfTheUserManager) {
    const std::string bus = "unix:path=" + (runtime / "bus");
    struct Case {
        const char* name;
        const char* manager;                                 // what show-environment prints
        // Both lists are indexed by the position in DesktopVariables, so each row needs an entry
        // for every variable there; an empty optional means unset.
        std::vector<std::optional<std::string>> saved, used; // DesktopVariables, in order
        const char* told;                                    // a part of the log's line, or null
    };
    const std::optional<std::string> none;
    const std::string rt = runtime.path.string();
    // Once the manager names a display, the saved display variables it leaves out are unset: in
    // the first row wayland-0 goes, while the bus address stays although the manager names none.
    // If it names no display, DISPLAY and XAUTHORITY stay as saved, yet a bus address it gives is
    // still taken, as unix:path=/b is. A value that cannot be accepted counts as not named.
    const Case cases[] = {
        {"a new login on another display: the old session's variables go",
         "HOME=/home/u\nDISPLAY=:1\nXAUTHORITY=/run/user/1000/.mutter-Xwaylandauth.Q\n",
         {":0", "wayland-0", "/home/u/.Xauthority", bus, rt},
         {":1", none, "/run/user/1000/.mutter-Xwaylandauth.Q", bus, rt},
         "the tasks open on the desktop of the systemd user manager: DISPLAY=:1 (the wake-up had "
         ":0), WAYLAND_DISPLAY unset (the wake-up had wayland-0), XAUTHORITY="
         "/run/user/1000/.mutter-Xwaylandauth.Q (the wake-up had /home/u/.Xauthority)"},
        {"a plan from a shell without a desktop",
         "WAYLAND_DISPLAY=wayland-0\nDBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus\n",
         {none, none, none, none, rt},
         {none, "wayland-0", none, "unix:path=/run/user/1000/bus", rt},
         "WAYLAND_DISPLAY=wayland-0 (the wake-up had none)"},
        {"values in the shell's quotes",
         "DISPLAY=:0\nXAUTHORITY=$'/tmp/it\\'s here\\x21'\n",
         {":0", none, none, none, rt},
         {":0", none, "/tmp/it's here!", none, rt},
         "XAUTHORITY=/tmp/it's here! (the wake-up had none)"},
        {"the manager names no display: the wake-up's stays",
         "PATH=/usr/bin\nDBUS_SESSION_BUS_ADDRESS="
         "unix:path=/b\n",
         {":0", none, "/home/u/.Xauthority", bus, rt},
         {":0", none, "/home/u/.Xauthority", "unix:path=/b", rt},
         "names no display: the tasks open on the one the wake-up saved, DISPLAY=:0, "
         "XAUTHORITY=/home/u/.Xauthority"},
        {"the same desktop: nothing to tell",
         "DISPLAY=:0\n",
         {":0", none, none, none, rt},
         {":0", none, none, none, rt},
         nullptr},
        {"a value with a line break in it is nobody's display",
         "DISPLAY=$':1\\n'\n",
         {":0", none, none, none, rt},
         {":0", none, none, none, rt},
         "names no display: the tasks open on the one the wake-up saved, DISPLAY=:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new listener for each row, so that the row expecting silence does not see lines from
        // the rows before it.
        testutil::LogListener log;
        testutil::WriteFile(tools / "environment", c.manager);
        std::deque<testutil::ScopedEnv> saved; // never moved: each puts its variable back
        for (std::size_t i = 0; i < std::size(DesktopVariables); ++i)
            saved.emplace_back(DesktopVariables[i], c.saved[i]);
        // This changes the environment of the test process itself, which is why the results are
        // read back with getenv; the saved variables undo it at the end of the row.
        UseDesktopOfUserManager();
        for (std::size_t i = 0; i < std::size(DesktopVariables); ++i) {
            const char* now = std::getenv(DesktopVariables[i]);
            // The optional keeps an unset variable apart from one set to an empty string.
            EXPECT_EQ(now ? std::optional<std::string>(now) : std::nullopt, c.used[i])
                << DesktopVariables[i];
        }
        const std::vector<std::string> texts = log.Texts();
        if (c.told) {
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
                return t.find(c.told) != std::string::npos;
            })) << testing::PrintToString(texts);
        } else {
            EXPECT_TRUE(texts.empty()) << testing::PrintToString(texts);
        }
    }
}

// A manager that hangs holds no task up past its time limit: the wake-up's desktop stays.
TEST_F(UserManagerTest, AManagerThatDoesNotAnswerLeavesTheWakeUpsDesktop) {
    testutil::LogListener log;
    testutil::ScopedEnv answer("STAND_IN_MODE", "slow");
    testutil::ScopedEnv display("DISPLAY", ":0");
    UseDesktopOfUserManager();
    EXPECT_STREQ(std::getenv("DISPLAY"), ":0");
    const std::vector<std::string> texts = log.Texts();
    // Fatal on a mismatch, because the next line reads the first element.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("did not tell its environment in time"), std::string::npos);
}

TEST(ManagerEnvironment, ItsOutputIsReadAsUntrustedText) {
    const std::vector<std::string> wanted = {"DISPLAY", "XAUTHORITY"};
    using Found = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        // A std::string because one row has a NUL inside: its length of 13 counts the ten
        // characters of DISPLAY=:0, the NUL, the x and the line break.
        std::string output;
        Found found;
    };
    // In the row with the shell's escapes, \x41 and \101 are the hexadecimal and octal forms of A,
    // hence the AA. A malformed value drops its name altogether instead of being cut short, and it
    // still counts as a first mention, so a good line after it does not help. An empty value is
    // kept, which differs from a name that is absent.
    const Case cases[] = {
        {"plain lines, other names left out",
         "LANG=C\nDISPLAY=:0\nXAUTHORITY=/x/y\n",
         {{"DISPLAY", ":0"}, {"XAUTHORITY", "/x/y"}}},
        {"the last line without a line break", "DISPLAY=:0", {{"DISPLAY", ":0"}}},
        {"$'...' with the shell's escapes",
         "XAUTHORITY=$'/a b\\'\\\\\\x41\\101\\\"'\n",
         {{"XAUTHORITY", "/a b'\\AA\""}}},
        {"\"...\" with backslashes", "XAUTHORITY=\"/a \\\"b\\\\\"\n", {{"XAUTHORITY", "/a \"b\\"}}},
        {"an escape the shell does not know", "DISPLAY=$':\\q'\n", {}},
        {"a quote that ends the word early", "DISPLAY=$':0'x'\n", {}},
        {"a half escape at the end", "DISPLAY=$':0\\'\n", {}},
        {"a quote in a plain value", "DISPLAY=:0'\n", {}},
        {"a control character, written or escaped", "DISPLAY=:0\t1\nXAUTHORITY=$'/x\\001'\n", {}},
        {"a name given twice counts for neither",
         "DISPLAY=:0\nDISPLAY=:1\nXAUTHORITY=/x\n",
         {{"XAUTHORITY", "/x"}}},
        {"a name given badly, then well", "DISPLAY=$'\\q'\nDISPLAY=:1\n", {}},
        {"a value longer than a path", "DISPLAY=" + std::string(5000, 'x') + "\n", {}},
        {"a name that only starts like a wanted one", "DISPLAYX=:0\n DISPLAY=:0\n", {}},
        {"an empty value", "DISPLAY=\n", {{"DISPLAY", ""}}},
        {"a NUL in the text", std::string("DISPLAY=:0\0x\n", 13), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing whole maps makes a name that should have been left out fail the row just as a
        // missing one does.
        EXPECT_EQ(ParseManagerEnvironment(c.output, wanted), c.found);
    }
}

// The wake-up's minute reaches the runner through its at job's variable, once: a task that the
// runner starts does not inherit it, so a task that starts the runner is no timed start.
TEST(NotificationStart, TheWakeUpsMinuteIsTakenOnce) {
    struct Case {
        const char* name;
        std::optional<std::string> variable;
        bool found;
    };
    const Case cases[] = {
        {"the at job's minute", "2035-01-03 10:30:00", true},
        {"a month that does not exist", "2035-13-03 10:30:00", false},
        {"not a time", "soon", false},
        {"no variable", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::ScopedEnv variable(NotificationStartVariable, c.variable);
        SYSTEMTIME start{};
        EXPECT_EQ(TakeNotificationStartTime(&start), c.found);
        // The variable is gone after the call even when its text could not be read as a time.
        EXPECT_EQ(std::getenv(NotificationStartVariable), nullptr);
        if (c.found) {
            // The first 3 is the day of the week, counted from Sunday as 0, and the second is the
            // day of the month. The variable's text has no weekday, so the function has to work it
            // out.
            const SYSTEMTIME expected{2035, 1, 3, 3, 10, 30, 0, 0}; // a Wednesday
            // SYSTEMTIME is eight 16-bit fields without padding, so comparing bytes compares every
            // field, the milliseconds included.
            EXPECT_EQ(std::memcmp(&start, &expected, sizeof start), 0);
        }
        SYSTEMTIME again{};
        EXPECT_FALSE(TakeNotificationStartTime(&again));
    }
}

} // namespace
