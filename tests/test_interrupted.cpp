// The built runner when things go wrong around it: stopped dead at each command it gives the at
// queue or the wake alarm's manager, started on a copied install folder, on a folder where
// another user left files, or across a minute boundary. Whatever happened, the next update leaves
// exactly one wake-up and one wake alarm, stop leaves none, and no job of another program or
// another install folder is ever removed.
//
// Stand-ins first on the PATH hand each call on (at, atq, atrm to the real at queue; systemctl and
// systemd-run to a stand-in user manager that keeps its one timer as a file) and, at the chosen
// call, kill the runner with SIGKILL just before or just after the command took effect.

#include "at_queue.h"
#include "core/files.h"
#include "system/run_host_program.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A Wednesday far enough ahead that atd never runs the jobs the tests register under faketime.
constexpr const char* Wednesday1030 = "2035-01-03 10:30:00";

constexpr const char* Settings = "[Settings]\r\nNumberOfTimes = 1\r\n\r\n\r\n[0]\r\n0 = 1\r\n"
                                 "1 = 1\r\n2 = 1\r\n3 = 1\r\n4 = 1\r\n5 = 1\r\n6 = 1\r\n"
                                 "Path = \\Tools\\task\r\nArg = \r\nHour = 11\r\nMinute = 15\r\n"
                                 "Period = 0\r\nRepetition = 0\r\n";

// Counts the calls of every stand-in; at call KILL_AT it kills its caller, the runner, before
// (KILL_WHEN=before) or after the real command ran. Reading a job back (at -c) changes nothing
// and is not counted: tests running beside this one add jobs to the queue that a start reads
// once, and the count of a start stays the same.
std::string StandIn(const std::string& real, const std::string& uncounted) {
    return "#!/bin/sh\n" + uncounted +
           // The runner may run two at once: one counts at a time.
           "n=$({ flock 9; n=$(cat \"$STAND_IN/count\" 2>/dev/null || echo 0); n=$((n + 1));\n"
           "      echo $n > \"$STAND_IN/count\"; echo $n; } 9>\"$STAND_IN/count.lock\")\n"
           "if [ \"$n\" = \"${KILL_AT:-0}\" ] && [ \"$KILL_WHEN\" = before ]; then\n"
           "    touch \"$STAND_IN/killed\"; kill -9 $PPID; exit 1\nfi\n" +
           real +
           "\nrc=$?\n"
           "if [ \"$n\" = \"${KILL_AT:-0}\" ] && [ \"$KILL_WHEN\" = after ]; then\n"
           "    touch \"$STAND_IN/killed\"; kill -9 $PPID\nfi\n"
           "exit $rc\n";
}

// The user manager's side: one timer, kept as the file "timer".
constexpr const char* Systemctl = R"(case "$*" in
*show*) echo 257; true ;;
*stop*) if [ -e "$STAND_IN/timer" ]; then rm "$STAND_IN/timer"; else (exit 5); fi ;;
*) (exit 1) ;;
esac)";
constexpr const char* SystemdRun = R"(if [ -e "$STAND_IN/timer" ]; then
    echo "Unit already loaded" >&2; (exit 1)
else
    echo "$*" > "$STAND_IN/timer"
fi)";

class Interrupted : public ::testing::Test {
  protected:
    testutil::TempDir home, root, standIn, runtime, otherHome;
    testutil::ScopedEnv homeEnv{"TIDEWAKE_HOME", home.path.string()};
    testutil::ScopedEnv rootEnv{"TIDEWAKE_ROOT", root.path.string()};
    testutil::ScopedEnv display{"DISPLAY", std::nullopt};
    testutil::ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    testutil::ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path.string()};
    testutil::ScopedEnv standInEnv{"STAND_IN", standIn.path.string()};
    std::optional<testutil::ScopedEnv> path;
    std::map<std::string, std::string> real; // the real at commands
    int managerSocket = -1;
    long foreignJob = -1;

    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 0);
#endif
        if (!testutil::EnsureAtd()) GTEST_SKIP() << "atd is not running and cannot be started";
        const char* bin = std::getenv("TIDEWAKE_BIN");
        ASSERT_TRUE(bin) << "TIDEWAKE_BIN names the folder of the built programs";
        fs::create_symlink(fs::path(bin) / "Tidewake.exe", home.path / "Tidewake.exe");
        fs::create_symlink(fs::path(bin) / "Tidewake.exe", otherHome.path / "Tidewake.exe");
        testutil::WriteFile(home / "settings.ini", Settings);
        testutil::WriteFile(otherHome / "settings.ini", Settings);
        fs::permissions(home.path, fs::perms::owner_all, fs::perm_options::replace);

        for (const char* at : {"at", "atq", "atrm"}) {
            real[at] = FindInPath(at);
            WriteStandIn(at, "\"" + real[at] + "\" \"$@\"",
                         "[ \"$1\" = -c ] && exec \"" + real[at] + "\" \"$@\"\n");
        }
        WriteStandIn("systemctl", Systemctl);
        WriteStandIn("systemd-run", SystemdRun);
        path.emplace("PATH", standIn.path.string() + ":" + std::getenv("PATH"));

        // The user manager answers on its socket in the runtime folder.
        fs::create_directories(runtime / "systemd");
        managerSocket = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = runtime / "systemd/private";
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, socketPath.c_str());
        ASSERT_EQ(bind(managerSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

        // Another program's job, and another install folder's wake-up.
        const HostRunResult plain = RunHostProgram({"at", "-t", "203502011200"}, "true\n");
        const std::size_t job = plain.err.find("job ");
        ASSERT_NE(job, std::string::npos) << plain.err;
        foreignJob = std::atol(plain.err.c_str() + job + 4);
        ASSERT_EQ(Runner("update", otherHome.path.string()).exitCode, 0);
    }

    void TearDown() override {
        if (managerSocket >= 0) close(managerSocket);
        if (IsSkipped()) return;
        Runner("stop");
        Runner("stop", otherHome.path.string());
        RunHostProgram({"atrm", std::to_string(foreignJob)});
    }

    // The one task at 10:30 instead of 11:15.
    void WriteTaskAt1030() {
        std::string at1030 = Settings;
        at1030.replace(at1030.find("Hour = 11\r\nMinute = 15"), 22, "Hour = 10\r\nMinute = 30");
        testutil::WriteFile(home / "settings.ini", at1030);
    }

    void WriteStandIn(const std::string& name, const std::string& real,
                      const std::string& uncounted = {}) {
        testutil::WriteFile(standIn / name, StandIn(real, uncounted));
        fs::permissions(standIn / name, fs::perms::owner_all);
    }

    HostRunResult Runner(const std::string& verb, const std::string& folder = {}) {
        std::vector<std::string> argv = {"env"};
        if (!folder.empty()) argv.push_back("TIDEWAKE_HOME=" + folder);
        argv.insert(argv.end(),
                    {"faketime", Wednesday1030,
                     (folder.empty() ? home.path.string() : folder) + "/Tidewake.exe", verb});
        return RunHostProgram(argv);
    }

    // The runner started with its kill at the given call of a stand-in.
    HostRunResult KilledRunner(const std::string& verb, int call, const char* when) {
        fs::remove(standIn / "count");
        fs::remove(standIn / "killed");
        const testutil::ScopedEnv at("KILL_AT", std::to_string(call));
        const testutil::ScopedEnv phase("KILL_WHEN", when);
        return Runner(verb);
    }

    // How many calls of the stand-ins a start makes after an update, at the fewest: at asks again
    // when a spool file vanishes while it looks (a test beside this one removed a job), and such
    // a start makes one call more than the ones it is counted for.
    int CallsOf(const std::string& verb) {
        int fewest = std::numeric_limits<int>::max();
        for (int round = 0; round < 3; ++round) {
            Runner("update");
            fs::remove(standIn / "count");
            Runner(verb);
            fewest = std::min(fewest, std::atoi(testutil::ReadFile(standIn / "count").c_str()));
        }
        return fewest;
    }

    // The at jobs of an install folder, by the home their scripts name.
    std::vector<long> JobsOf(const std::string& folder) {
        std::vector<long> jobs;
        std::istringstream lines(testutil::AskAt({"atq"}).out);
        for (std::string line; std::getline(lines, line);) {
            const long job = std::atol(line.c_str());
            const std::string script = testutil::AskAt({"at", "-c", std::to_string(job)}).out;
            if (script.find("\n# home: " + folder + "\n") != std::string::npos) jobs.push_back(job);
        }
        return jobs;
    }

    bool QueueHolds(long job) {
        return testutil::AskAt({"at", "-c", std::to_string(job)}).exitCode == 0;
    }

    void ExpectOthersUntouched() {
        EXPECT_TRUE(QueueHolds(foreignJob)) << "another program's job";
        EXPECT_EQ(JobsOf(otherHome.path.string()).size(), 1u) << "another install's wake-up";
    }
};

// At each call the runner makes, before and after it takes effect, during an update and during a
// stop: the next update leaves one wake-up and one alarm, and stop then leaves none.
TEST_F(Interrupted, AKillAtAnyCallLeavesNothingTheNextStartCannotMend) {
    ASSERT_EQ(Runner("update").exitCode, 0);
    const int updateCalls = CallsOf("update");
    const int stopCalls = CallsOf("stop");
    ASSERT_GT(updateCalls, 3);
    ASSERT_GT(stopCalls, 1);
    for (const std::string verb : {"update", "stop"}) {
        for (int call = 1; call <= (verb == "update" ? updateCalls : stopCalls); ++call) {
            for (const char* when : {"before", "after"}) {
                SCOPED_TRACE(verb + " killed " + when + " call " + std::to_string(call));
                ASSERT_EQ(Runner("update").exitCode, 0);
                const HostRunResult killed = KilledRunner(verb, call, when);
                ASSERT_TRUE(fs::exists(standIn / "killed"))
                    << "the runner was killed: " << killed.exitCode << killed.err;

                EXPECT_EQ(Runner("update").exitCode, 0);
                EXPECT_EQ(JobsOf(home.path.string()).size(), 1u) << "one wake-up";
                EXPECT_TRUE(fs::exists(standIn / "timer")) << "one alarm";
                ExpectOthersUntouched();

                EXPECT_EQ(Runner("stop").exitCode, 0);
                EXPECT_EQ(JobsOf(home.path.string()).size(), 0u) << "stop leaves no wake-up";
                EXPECT_FALSE(fs::exists(standIn / "timer")) << "and no alarm";
                ExpectOthersUntouched();
            }
        }
    }
}

// A copy of the install folder (cp -a, a backup restored elsewhere) carries the original's record
// of its jobs: the copy must not take the original's wake-up for its own.
TEST_F(Interrupted, ACopiedInstallFolderLeavesTheOriginalsWakeUp) {
    ASSERT_EQ(Runner("update").exitCode, 0);
    const std::vector<long> original = JobsOf(home.path.string());
    ASSERT_EQ(original.size(), 1u);
    testutil::TempDir copyParent;
    const std::string copy = copyParent / "copy";
    fs::copy(home.path, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);

    EXPECT_EQ(Runner("stop", copy).exitCode, 0);
    EXPECT_EQ(JobsOf(home.path.string()), original);
    EXPECT_EQ(Runner("update", copy).exitCode, 0);
    EXPECT_EQ(JobsOf(copy).size(), 1u);
    EXPECT_EQ(JobsOf(home.path.string()), original);
    EXPECT_EQ(Runner("stop", copy).exitCode, 0);
    EXPECT_EQ(JobsOf(copy).size(), 0u);
}

// One folder is one install whatever path reached it: TIDEWAKE_HOME or HOME with a trailing
// slash, "//", "/./" or a link to the folder. Each start under another spelling leaves the one
// wake-up, naming the folder itself, and a job an older version wrote under another spelling is
// taken as the install's own.
TEST_F(Interrupted, OneFolderUnderEverySpellingHasOneWakeUp) {
    const std::string folder = home.path.string();
    testutil::TempDir links;
    fs::create_symlink(home.path, links / "linked");
    // HOME leads to the install folder through XDG's default: HOME/.local/share/tidewake.
    fs::create_directories(links / "user/.local/share");
    fs::create_symlink(home.path, links / "user/.local/share/tidewake");
    const std::string user = links / "user";
    struct Spelling {
        const char* name;
        std::vector<std::string> env;
    };
    const Spelling spellings[] = {
        {"as it is", {"TIDEWAKE_HOME=" + folder}},
        {"a trailing slash", {"TIDEWAKE_HOME=" + folder + "/"}},
        {"a double slash",
         {"TIDEWAKE_HOME=" + fs::path(folder).parent_path().string() + "//" +
          fs::path(folder).filename().string()}},
        {"a dot",
         {"TIDEWAKE_HOME=" + fs::path(folder).parent_path().string() + "/./" +
          fs::path(folder).filename().string()}},
        {"a link to the folder", {"TIDEWAKE_HOME=" + (links / "linked")}},
        {"HOME", {"-u", "TIDEWAKE_HOME", "-u", "XDG_DATA_HOME", "HOME=" + user}},
        {"HOME with a trailing slash",
         {"-u", "TIDEWAKE_HOME", "-u", "XDG_DATA_HOME", "HOME=" + user + "/"}},
    };
    // Every job whose header names this folder, under any spelling.
    const auto jobsOfFolder = [&] {
        std::vector<long> jobs;
        std::istringstream lines(testutil::AskAt({"atq"}).out);
        for (std::string line; std::getline(lines, line);) {
            const long job = std::atol(line.c_str());
            const std::string script = testutil::AskAt({"at", "-c", std::to_string(job)}).out;
            const std::size_t at = script.find("\n# home: ");
            if (at == std::string::npos) continue;
            const std::size_t end = script.find('\n', at + 9);
            std::error_code ec;
            if (fs::equivalent(script.substr(at + 9, end - at - 9), home.path, ec))
                jobs.push_back(job);
        }
        return jobs;
    };
    const auto run = [&](const Spelling& s, const char* verb) {
        std::vector<std::string> argv = {"env"};
        argv.insert(argv.end(), s.env.begin(), s.env.end());
        argv.insert(argv.end(), {"faketime", Wednesday1030, links / "linked/Tidewake.exe", verb});
        return RunHostProgram(argv);
    };
    for (const Spelling& s : spellings) {
        SCOPED_TRACE(s.name);
        const HostRunResult r = run(s, "update");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(jobsOfFolder().size(), 1u);
        EXPECT_EQ(JobsOf(folder).size(), 1u) << "the header names the folder itself";
    }

    // A job of an older version that spelled the folder with a trailing slash.
    const std::vector<long> ours = JobsOf(folder);
    ASSERT_EQ(ours.size(), 1u);
    std::string script = testutil::AskAt({"at", "-c", std::to_string(ours[0])}).out;
    script.replace(script.find("\n# home: " + folder + "\n"), 9 + folder.size() + 1,
                   "\n# home: " + folder + "/\n");
    ASSERT_EQ(RunHostProgram({"at", "-t", "203501041115"}, script).exitCode, 0);
    ASSERT_EQ(jobsOfFolder().size(), 2u);
    EXPECT_EQ(run(spellings[1], "update").exitCode, 0);
    EXPECT_EQ(jobsOfFolder().size(), 1u);
    EXPECT_EQ(run(spellings[4], "stop").exitCode, 0);
    EXPECT_TRUE(jobsOfFolder().empty());
    ExpectOthersUntouched();
}

// A file or link that is not the user's own beside settings.ini is refused, not used: the runner
// says why, ends with 1, and neither the queue nor the file a link leads to changes.
TEST_F(Interrupted, AKeptFileThatIsNotTheUsersOwnIsRefused) {
    ASSERT_EQ(Runner("update").exitCode, 0);
    const std::vector<long> before = JobsOf(home.path.string());
    testutil::TempDir elsewhere;
    const std::string victim = elsewhere / "precious";
    testutil::WriteFile(victim, "keep me\n");
    struct Case {
        const char* name;
        const char* file;
        bool needsRoot;
    };
    const Case cases[] = {
        {"a link in place of the wake alarm's record", ".wake-alarm", false},
        {"a link in place of the planning lock", ".planning.lock", false},
        {"the planning lock of another user", ".planning.lock", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) continue;
        const std::string kept = home / c.file;
        fs::remove(kept);
        if (c.needsRoot) {
            testutil::WriteFile(kept, "");
            ASSERT_EQ(chown(kept.c_str(), 65534, 65534), 0);
        } else {
            fs::create_symlink(victim, kept);
        }
        for (const char* verb : {"update", "stop"}) {
            const HostRunResult r = Runner(verb);
            EXPECT_EQ(r.exitCode, 1) << verb;
            EXPECT_NE(r.err.find(kept), std::string::npos) << r.err;
            EXPECT_EQ(JobsOf(home.path.string()), before) << verb;
        }
        EXPECT_EQ(testutil::ReadFile(victim), "keep me\n");
        fs::remove(kept);
    }
    ExpectOthersUntouched();
}

// The record of the queue's jobs is only a hint: whatever stands in its place (a folder, a FIFO, a
// link a dotfile manager made, another user's file), the runner plans without it, says so in the
// log, and leaves it and whatever it leads to as they were.
TEST_F(Interrupted, AnOddJobRecordIsPlannedAround) {
    testutil::TempDir elsewhere;
    const std::string victim = elsewhere / "precious";
    testutil::WriteFile(victim, "keep me\n");
    const std::string record = home / ".at-jobs";
    const std::string socketPath = runtime / "log.socket";
    const int log = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(log, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(log, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const testutil::ScopedEnv logEnv("TIDEWAKE_LOG_SOCKET", socketPath);
    struct Case {
        const char* name;
        std::function<void()> make;
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"a folder", [&] { fs::create_directory(record); }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(record.c_str(), 0600), 0); }},
        {"a link to /dev/null", [&] { fs::create_symlink("/dev/null", record); }},
        {"a link to a file of the user", [&] { fs::create_symlink(victim, record); }},
        {"a file of another user",
         [&] {
             testutil::WriteFile(record, "");
             ASSERT_EQ(chown(record.c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) continue;
        fs::remove(record);
        c.make();
        const fs::file_status before = fs::symlink_status(record);
        for (int start = 0; start < 2; ++start) {
            const HostRunResult r = Runner("update");
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(JobsOf(home.path.string()).size(), 1u);
        }
        std::string said;
        char buffer[4096];
        for (ssize_t n; (n = recv(log, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            said.append(buffer, static_cast<std::size_t>(n));
        EXPECT_NE(said.find(record + " is not used"), std::string::npos) << said;
        EXPECT_EQ(Runner("stop").exitCode, 0);
        EXPECT_TRUE(JobsOf(home.path.string()).empty());
        EXPECT_EQ(fs::symlink_status(record).type(), before.type());
        EXPECT_EQ(testutil::ReadFile(victim), "keep me\n");
        fs::remove(record);
    }
    close(log);
    ExpectOthersUntouched();
}

// A planning lock that stays held (a stopped runner of the user's, say) is waited for a bounded
// time; then the runner reports and ends with 1, the wake-up left as it was.
TEST_F(Interrupted, AStuckPlanningLockIsWaitedForABoundedTime) {
    ASSERT_EQ(Runner("update").exitCode, 0);
    const std::vector<long> before = JobsOf(home.path.string());
    const int lock = open((home / ".planning.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    const HostRunResult r = Runner("update");
    close(lock);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("planning for too long"), std::string::npos) << r.err;
    EXPECT_EQ(JobsOf(home.path.string()), before);
}

// A re-plan slower than the lock wait (atq takes 20 s): a runner started meanwhile for a new save
// gives up, and the slow one plans that save before it lets go; a stop started meanwhile says it
// removed nothing, and does not show its box.
TEST_F(Interrupted, ASaveDuringAReplanSlowerThanTheLockWaitIsPlanned) {
    ASSERT_EQ(Runner("update").exitCode, 0);
    WriteStandIn("atq", "if [ -e \"$STAND_IN/slow\" ]; then rm \"$STAND_IN/slow\"\n"
                        "  env -u LD_PRELOAD -u FAKETIME sleep 20\nfi\n\"" +
                            real["atq"] + "\" \"$@\"");
    testutil::WriteFile(standIn / "slow", "");
    HostRunResult slow, saved, stopped;
    std::thread slowRunner([&] { slow = Runner("update"); });
    for (int i = 0; i < 200 && fs::exists(standIn / "slow"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string at1120 = Settings;
    at1120.replace(at1120.find("Minute = 15"), 11, "Minute = 20");
    testutil::WriteFile(home / "settings.ini", at1120);
    std::thread saver([&] { saved = Runner("update"); });
    std::thread stopper([&] { stopped = Runner("stop"); });
    saver.join();
    stopper.join();
    slowRunner.join();

    EXPECT_EQ(slow.exitCode, 0) << slow.err;
    EXPECT_EQ(saved.exitCode, 1);
    EXPECT_NE(saved.err.find("asked to plan again"), std::string::npos) << saved.err;
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_EQ(stopped.err.find("Очистка уведомлений"), std::string::npos) << stopped.err;
    const std::vector<long> jobs = JobsOf(home.path.string());
    ASSERT_EQ(jobs.size(), 1u);
    const std::string atq = testutil::AskAt({"atq"}).out;
    EXPECT_NE(atq.find(std::to_string(jobs[0]) + "\tWed Jan  3 11:20:00 2035"), std::string::npos)
        << atq;
    ExpectOthersUntouched();
}

// An update whose clearing takes so long that the planned minute begins before it registers: the
// wake-up for that minute is registered all the same (atd starts it at once).
TEST_F(Interrupted, AReplanAcrossAMinuteBoundaryKeepsTheWakeUp) {
    WriteTaskAt1030();
    // atq is slow: the runner starts at 10:29:59 and registers after 10:30 began.
    WriteStandIn("atq", "sleep 1.5; \"" + real["atq"] + "\" \"$@\"");
    const HostRunResult r =
        RunHostProgram({"faketime", "2035-01-03 10:29:59", (home / "Tidewake.exe"), "update"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<long> jobs = JobsOf(home.path.string());
    ASSERT_EQ(jobs.size(), 1u);
    const std::string line = testutil::AskAt({"atq"}).out;
    EXPECT_NE(line.find(std::to_string(jobs[0]) + "\tWed Jan  3 10:30:00 2035"), std::string::npos)
        << line;
}

// The same, but the wake-up of that very minute stood when the runner listed the queue: atd
// starts that one at the minute, so the runner plans the run after it rather than start the
// minute's runs a second time.
TEST_F(Interrupted, AReplanAcrossTheMinuteOfAStandingWakeUpPlansTheRunAfterIt) {
    WriteTaskAt1030();
    ASSERT_EQ(RunHostProgram({"faketime", "2035-01-03 10:20:00", (home / "Tidewake.exe"), "update"})
                  .exitCode,
              0);
    ASSERT_EQ(JobsOf(home.path.string()).size(), 1u);
    WriteStandIn("atq", "sleep 1.5; \"" + real["atq"] + "\" \"$@\"");
    const HostRunResult r =
        RunHostProgram({"faketime", "2035-01-03 10:29:59", (home / "Tidewake.exe"), "update"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<long> jobs = JobsOf(home.path.string());
    ASSERT_EQ(jobs.size(), 1u);
    const std::string line = testutil::AskAt({"atq"}).out;
    EXPECT_NE(line.find(std::to_string(jobs[0]) + "\tThu Jan  4 10:30:00 2035"), std::string::npos)
        << line;
}

} // namespace
