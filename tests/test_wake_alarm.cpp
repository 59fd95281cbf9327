// The wake alarm's way through KDE's power manager, on a private session bus with a stand-in for
// the manager that takes the calls as the real one does. The systemd way has its tests in a
// container with a real user manager (tests/container/).
#include "system/run_host_program.h"
#include "system/wake_alarm.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <thread>

namespace {

// A private session bus for the life of the object.
struct PrivateBus {
    std::string address;
    pid_t pid = -1;
    PrivateBus() {
        const HostRunResult r = RunHostProgram(
            {"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"}, {},
            nullptr, 5000);
        const std::vector<std::string> lines = testutil::Split(r.out, '\n');
        if (lines.size() < 2) return;
        address = lines[0];
        pid = std::atoi(lines[1].c_str());
    }
    ~PrivateBus() {
        if (pid > 0) kill(pid, SIGTERM);
    }
};

struct WakeAlarmTest : ::testing::Test {
    testutil::TempDir home, runtime, scratch;
    testutil::FolderEnv folders{home.path.string(), std::nullopt};
    // A session without a systemd user manager: the runtime folder has no manager's socket.
    testutil::ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path.string()};
    PrivateBus bus;
    testutil::ScopedEnv busEnv{"DBUS_SESSION_BUS_ADDRESS", bus.address};
    pid_t manager = -1;

    void SetUp() override {
        if (bus.address.empty()) GTEST_SKIP() << "dbus-daemon cannot start a bus";
    }
    void TearDown() override {
        if (manager > 0) {
            kill(manager, SIGTERM);
            waitpid(manager, nullptr, 0);
        }
    }

    std::string CallLog() const { return scratch / "calls"; }

    // Starts the stand-in power manager and waits until it owns its name.
    void StartManager(const char* mode) {
        const std::string program =
            std::string(std::getenv("TIDEWAKE_BIN")) + "/stand_in_power_manager";
        const std::string log = CallLog();
        manager = fork();
        ASSERT_GE(manager, 0);
        if (manager == 0) {
            execl(program.c_str(), program.c_str(), mode, log.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100; ++i) {
            const HostRunResult r = RunHostProgram(
                {"dbus-send", "--bus=" + bus.address, "--print-reply",
                 "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                 "org.freedesktop.DBus.NameHasOwner", "string:org.kde.Solid.PowerManagement"});
            if (r.out.find("boolean true") != std::string::npos) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FAIL() << "the stand-in power manager did not take its name";
    }

    std::string Record() const { return testutil::ReadFile(home / ".wake-alarm"); }
};

// 2035-01-03 10:30 local time, and the second the machine should wake for it.
constexpr SYSTEMTIME Start1030{2035, 1, 0, 3, 10, 30, 0, 0};
std::string WakeSecond() {
    std::tm local{};
    local.tm_year = 2035 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 3;
    local.tm_hour = 10;
    local.tm_min = 29;
    local.tm_isdst = -1;
    return std::to_string(std::mktime(&local));
}

TEST_F(WakeAlarmTest, ThePowerManagerWakesTheMachineAMinuteAheadAndClearingTakesItBack) {
    // The interface's time is unsigned; a manager that declares it signed is asked again.
    for (const char* mode : {"unsigned", "signed"}) {
        SCOPED_TRACE(mode);
        StartManager(mode);
        const WakeAlarmOutcome armed = ArmWakeAlarm(Start1030);
        EXPECT_EQ(armed.way, WakeAlarmWay::KdePowerManagement);
        EXPECT_EQ(armed.state, WakeAlarmState::Ready);
        EXPECT_EQ(armed.wakeAt, "2035-01-03 10:29:00");
        EXPECT_EQ(armed.detail, "cookie 7");
        EXPECT_EQ(Record(), "kde 7\n");

        EXPECT_TRUE(ClearWakeAlarm());
        EXPECT_EQ(testutil::ReadFile(CallLog()),
                  "scheduleWakeup org.quillmoor.Tidewake /org/quillmoor/Tidewake " + WakeSecond() +
                      "\nclearWakeup 7\n");
        // A second clear has nothing left to take back.
        EXPECT_TRUE(ClearWakeAlarm());
        EXPECT_EQ(testutil::Split(testutil::ReadFile(CallLog()), '\n').size(), 2u);

        TearDown();
        manager = -1;
        std::filesystem::remove(CallLog());
    }
}

// A clearing that the power manager does not answer in time leaves its alarm standing: the record
// keeps it until a later clearing takes it back, whatever is armed in between.
TEST_F(WakeAlarmTest, AnAlarmWhoseClearingTimedOutIsKeptUntilItIsCleared) {
    StartManager("slow-clear");
    ASSERT_EQ(ArmWakeAlarm(Start1030).detail, "cookie 7");
    EXPECT_FALSE(ClearWakeAlarm());
    EXPECT_EQ(Record(), "none cleared\nuncleared kde 7\n");
    ASSERT_EQ(ArmWakeAlarm(Start1030).detail, "cookie 8");
    EXPECT_EQ(Record(), "kde 8\nuncleared kde 7\n");

    EXPECT_TRUE(ClearWakeAlarm());
    const std::string calls = testutil::ReadFile(CallLog());
    EXPECT_NE(calls.find("clearWakeup 7\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("clearWakeup 8\n"), std::string::npos) << calls;
    EXPECT_EQ(Record(), "none cleared\n");
}

TEST_F(WakeAlarmTest, WithoutAPowerManagerThatAnswersThereIsNoAlarm) {
    struct Case {
        const char* name;
        const char* mode; // null: nothing owns the name
    };
    const Case cases[] = {
        {"nothing owns the power manager's name", nullptr},
        {"the power manager never answers", "silent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode) StartManager(c.mode);
        const WakeAlarmOutcome armed = ArmWakeAlarm(Start1030);
        EXPECT_EQ(armed.way, WakeAlarmWay::None);
        EXPECT_EQ(armed.state, WakeAlarmState::NoUserManager);
        EXPECT_EQ(Record(), "none no-user-manager\n");
        EXPECT_TRUE(ClearWakeAlarm());
        TearDown();
        manager = -1;
    }
}

TEST_F(WakeAlarmTest, WithoutASessionNothingIsAsked) {
    testutil::ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    testutil::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    EXPECT_EQ(ArmWakeAlarm(Start1030).state, WakeAlarmState::NoSession);
    EXPECT_EQ(CheckWakeAlarm(), WakeAlarmState::NoSession);
    EXPECT_EQ(Record(), "none no-session\n");
}

// A manager that does not answer must not hold up the runner: the program that asks it is
// killed at its time limit, also when a child of it still holds its output open.
TEST(HostProgramTimeLimit, AProgramPastItsLimitIsKilled) {
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{"sleep", "30"},
          std::vector<std::string>{"sh", "-c", "sleep 30 & exec sleep 30"}}) {
        SCOPED_TRACE(argv.back());
        const HostRunResult r = RunHostProgram(argv, {}, nullptr, 200);
        EXPECT_TRUE(r.started);
        EXPECT_TRUE(r.timedOut);
        EXPECT_EQ(r.exitCode, -1);
    }
    const HostRunResult quick = RunHostProgram({"sh", "-c", "echo done"}, {}, nullptr, 10000);
    EXPECT_FALSE(quick.timedOut);
    EXPECT_EQ(quick.exitCode, 0);
    EXPECT_EQ(quick.out, "done\n");
}

// Each install folder has an alarm of its own, so two never clear each other's.
TEST_F(WakeAlarmTest, EachInstallFolderHasItsOwnTimerName) {
    const std::string mine = WakeAlarmUnitName();
    EXPECT_EQ(mine, WakeAlarmUnitName());
    testutil::TempDir other;
    testutil::FolderEnv otherFolders{other.path.string() + "/with 'quote' $(x)", std::nullopt};
    const std::string theirs = WakeAlarmUnitName();
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirs.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos)
        << theirs;
}

} // namespace
