// The notification database over the real at queue: registering, listing, reading back and
// clearing timed starts, the job scripts atd will run, and how two install folders stay apart.

#include "system/notify.h"

#include "at_queue.h"
#include "core/files.h"
#include "system/at_job.h"
#include "system/run_host_program.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testutil::ScopedEnv;

using testutil::FolderEnv;

constexpr WCHAR RunnerDevicePath[] = u"\\Program Files\\Quillmoor\\Tidewake\\Tidewake.exe";
constexpr WCHAR InstallDevicePath[] = u"\\Program Files\\Quillmoor\\Tidewake\\";

// Writes its arguments, each ended by a NUL so that a newline inside one stays visible, to "args"
// beside itself.
const char Recorder[] = "#!/bin/sh\n"
                        "out=\"$(dirname \"$0\")/args\"\n"
                        "for word in \"$@\"; do printf '%s\\0' \"$word\"; done > \"$out.$$\"\n"
                        "mv \"$out.$$\" \"$out\"\n";

// Writes the desktop session's variables it was started with to "desktop" beside itself.
const char DesktopProbe[] =
    "#!/bin/sh\n"
    "out=\"$(dirname \"$0\")/desktop\"\n"
    "printf '%s\\0' \"${DISPLAY-unset}\" \"${WAYLAND_DISPLAY-unset}\" \"${XAUTHORITY-unset}\" "
    "\"${DBUS_SESSION_BUS_ADDRESS-unset}\" \"${XDG_RUNTIME_DIR-unset}\" > \"$out\"\n";

// A notification's handle is its at job number.
long JobNumber(HANDLE h) {
    return static_cast<long>(reinterpret_cast<std::uintptr_t>(h));
}

// A local date some days ahead at the given time of day.
SYSTEMTIME DaysAhead(int days, WORD hour, WORD minute) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    now.wHour = now.wMinute = now.wSecond = now.wMilliseconds = 0;
    double today = 0;
    SystemTimeToVariantTime(&now, &today);
    SYSTEMTIME day{};
    VariantTimeToSystemTime(today + days, &day);
    day.wHour = hour;
    day.wMinute = minute;
    return day;
}

// How atq shows that minute: "Sat Jan  5 09:30:00 2030".
std::string AtqDate(const SYSTEMTIME& st) {
    std::tm tm{};
    tm.tm_year = st.wYear - 1900;
    tm.tm_mon = st.wMonth - 1;
    tm.tm_mday = st.wDay;
    tm.tm_hour = st.wHour;
    tm.tm_min = st.wMinute;
    tm.tm_isdst = -1;
    std::mktime(&tm);
    char text[64];
    std::strftime(text, sizeof text, "%a %b %e %H:%M:00 %Y", &tm);
    return text;
}

// The atq line of a job, empty when the queue does not hold it.
std::string AtqLine(long job) {
    const HostRunResult atq = testutil::AskAt({"atq"});
    const std::string prefix = std::to_string(job) + "\t";
    std::size_t start = 0;
    while (start < atq.out.size()) {
        std::size_t end = atq.out.find('\n', start);
        if (end == std::string::npos) end = atq.out.size();
        const std::string line = atq.out.substr(start, end - start);
        if (line.starts_with(prefix)) return line;
        start = end + 1;
    }
    return {};
}

// What a forged known-jobs file says of a job in the queue: that it is the install's wake-up for
// start, as atq shows the job.
KnownJob ForgedAsOwn(long job, const std::string& home, const SYSTEMTIME& start = {}) {
    const std::string line = AtqLine(job);
    KnownJob forged;
    forged.shown = line.substr(line.find('\t') + 1, 24);
    AtJobTrigger& trigger = forged.own.emplace();
    trigger.home = home;
    trigger.type = CNT_TIME;
    trigger.application = RunnerDevicePath;
    trigger.arguments = u"tidecall";
    trigger.start = start;
    return forged;
}

std::string JobScript(long job) {
    return testutil::AskAt({"at", "-c", std::to_string(job)}).out;
}

bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text + "\n").find("\n" + line + "\n") != std::string::npos;
}

std::vector<HANDLE> ListedHandles() {
    std::vector<HANDLE> handles(4096);
    DWORD count = 0;
    if (!CeGetUserNotificationHandles(handles.data(), static_cast<DWORD>(handles.size()), &count))
        return {};
    handles.resize(count);
    return handles;
}

bool Listed(HANDLE h) {
    for (HANDLE listed : ListedHandles())
        if (listed == h) return true;
    return false;
}

// A buffer for CeGetUserNotification, aligned for the structures packed into it.
struct InfoBuffer {
    std::vector<std::max_align_t> storage;
    explicit InfoBuffer(std::size_t bytes)
        : storage((bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t) + 1) {}
    BYTE* data() { return reinterpret_cast<BYTE*>(storage.data()); }
    const CE_NOTIFICATION_INFO_HEADER* header() {
        return reinterpret_cast<const CE_NOTIFICATION_INFO_HEADER*>(data());
    }
};

// A job the user makes with at itself, removed again at the end.
struct PlainAtJob {
    long job = -1;
    explicit PlainAtJob(const SYSTEMTIME& start) {
        char when[32];
        std::snprintf(when, sizeof when, "%04u%02u%02u%02u%02u", start.wYear, start.wMonth,
                      start.wDay, start.wHour, start.wMinute);
        const HostRunResult at = RunHostProgram({"at", "-t", when}, "true\n");
        const std::size_t pos = at.err.find("job ");
        if (at.exitCode == 0 && pos != std::string::npos) job = std::atol(at.err.c_str() + pos + 4);
    }
    ~PlainAtJob() {
        if (job > 0) RunHostProgram({"atrm", std::to_string(job)});
    }
    PlainAtJob(const PlainAtJob&) = delete;
    PlainAtJob& operator=(const PlainAtJob&) = delete;
};

class NotifyAt : public testing::Test {
  protected:
    testutil::TempDir temp;
    std::string home = temp / "home";
    std::optional<FolderEnv> env;
    std::vector<HANDLE> made;
    // No session: a registration arms no wake alarm with the user's own managers.
    ScopedEnv runtime{"XDG_RUNTIME_DIR", std::nullopt};
    ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};

    void SetUp() override {
        fs::create_directories(home);
        env.emplace(home, temp / "root");
        if (!testutil::EnsureAtd()) GTEST_SKIP() << "atd is not running and cannot be started";
    }
    void TearDown() override {
        for (HANDLE h : made)
            CeClearUserNotification(h);
        env.reset();
    }

    HANDLE Register(std::u16string application, std::u16string arguments, const SYSTEMTIME& start) {
        CE_NOTIFICATION_TRIGGER trigger{};
        trigger.dwSize = 52;
        trigger.dwType = CNT_TIME;
        trigger.lpszApplication = application.data();
        trigger.lpszArguments = arguments.data();
        trigger.stStartTime = start;
        trigger.stEndTime = start;
        const HANDLE h = CeSetUserNotificationEx(nullptr, &trigger, nullptr);
        if (h) made.push_back(h);
        return h;
    }

    void PlaceProgram(const std::string& path, const char* script) {
        fs::create_directories(fs::path(path).parent_path());
        testutil::WriteFile(path, script);
        fs::permissions(path, fs::perms::owner_all);
    }

    // Runs a job's script the way atd would, but here and now, with an empty environment, so
    // that whatever the started program finds came from the script itself.
    HostRunResult RunJobScript(long job) {
        const std::string script = temp / ("job-" + std::to_string(job) + ".sh");
        testutil::WriteFile(script, JobScript(job));
        return RunHostProgram({"env", "-i", "PATH=/usr/bin:/bin", "/bin/sh", script});
    }
};

// A start read back from a job's trigger header or the known-jobs file is taken only in the form
// it is written; anything else makes the header no header of this install's.
TEST(AtJobStart, OnlyTheWrittenFormIsAStart) {
    const SYSTEMTIME start{2030, 1, 0, 2, 3, 4, 5, 0};
    const std::string written = AtJobStartText(start);
    EXPECT_EQ(written, "2030-01-02 03:04:05");
    const std::optional<SYSTEMTIME> read = ParseAtJobStart(written);
    ASSERT_TRUE(read);
    EXPECT_EQ(AtJobStartText(*read), written);

    const char* refused[] = {
        "",
        " 2030-01-02 03:04:05", // white space before
        "2030-01-02 03:04:05 ", // or after
        "+2030-01-02 03:04:05", // a sign
        "2030-01-02 03:04:-5",  // a sign inside
        "2030-01-02 03:04",     // no seconds
        "2030-01-02T03:04:05",  // another separator
        "2030-01-02 03:04:05x", // text after
        "65536-01-02 03:04:05", // beyond a field's range
        "2030--02 03:04:05",    // a field left out
    };
    for (const char* text : refused)
        EXPECT_FALSE(ParseAtJobStart(text)) << '"' << text << '"';
}

TEST_F(NotifyAt, RegisteredStartIsListedReadBackAndQueued) {
    const SYSTEMTIME start = DaysAhead(4, 5, 17);
    const HANDLE h = Register(RunnerDevicePath, u"tidecall", start);
    ASSERT_NE(h, nullptr);
    const long job = JobNumber(h);
    ASSERT_GT(job, 0);

    EXPECT_TRUE(Listed(h));

    InfoBuffer buffer(8192);
    DWORD needed = 0;
    ASSERT_TRUE(CeGetUserNotification(h, 8192, &needed, buffer.data()));
    EXPECT_LE(needed, 8192u);
    const CE_NOTIFICATION_INFO_HEADER* info = buffer.header();
    EXPECT_EQ(info->hNotification, h);
    ASSERT_NE(info->pcent, nullptr);
    const CE_NOTIFICATION_TRIGGER& t = *info->pcent;
    EXPECT_EQ(t.dwType, CNT_TIME);
    ASSERT_NE(t.lpszApplication, nullptr);
    ASSERT_NE(t.lpszArguments, nullptr);
    EXPECT_EQ(std::u16string(t.lpszApplication), RunnerDevicePath);
    EXPECT_EQ(std::u16string(t.lpszArguments), u"tidecall");
    EXPECT_EQ(t.stStartTime.wYear, start.wYear);
    EXPECT_EQ(t.stStartTime.wMonth, start.wMonth);
    EXPECT_EQ(t.stStartTime.wDay, start.wDay);
    EXPECT_EQ(t.stStartTime.wHour, start.wHour);
    EXPECT_EQ(t.stStartTime.wMinute, start.wMinute);
    EXPECT_EQ(t.stStartTime.wSecond, 0);

    const std::string atq = AtqLine(job);
    EXPECT_NE(atq.find(AtqDate(start)), std::string::npos) << atq << " / " << AtqDate(start);

    const std::string script = JobScript(job);
    EXPECT_TRUE(HasLine(script, "exec '" + home + "/Tidewake.exe' 'tidecall'")) << script;
}

TEST_F(NotifyAt, ClearRemovesTheJob) {
    const HANDLE h = Register(RunnerDevicePath, u"tidecall", DaysAhead(5, 6, 41));
    ASSERT_NE(h, nullptr);
    const long job = JobNumber(h);
    ASSERT_NE(AtqLine(job), "");

    EXPECT_TRUE(CeClearUserNotification(h));
    EXPECT_EQ(AtqLine(job), "");
    EXPECT_FALSE(Listed(h));
}

TEST_F(NotifyAt, ATooSmallBufferFailsWithTheSizeNeeded) {
    const HANDLE h = Register(RunnerDevicePath, u"tidecall", DaysAhead(4, 7, 3));
    ASSERT_NE(h, nullptr);

    DWORD needed = 0;
    EXPECT_FALSE(CeGetUserNotification(h, 0, &needed, nullptr));
    ASSERT_GT(needed, sizeof(CE_NOTIFICATION_INFO_HEADER) + sizeof(CE_NOTIFICATION_TRIGGER));

    const DWORD full = needed;
    InfoBuffer buffer(full);
    needed = 0;
    EXPECT_FALSE(CeGetUserNotification(h, full - 1, &needed, buffer.data()));
    EXPECT_EQ(needed, full);

    ASSERT_TRUE(CeGetUserNotification(h, full, &needed, buffer.data()));
    ASSERT_NE(buffer.header()->pcent, nullptr);
    EXPECT_EQ(std::u16string(buffer.header()->pcent->lpszArguments), u"tidecall");
}

// Text that a shell would act on reaches the registration and the started program unchanged,
// and the job script runs nothing but the application, even from an install folder whose own
// name is full of such text.
TEST_F(NotifyAt, ShellTextIsKeptAndNeverRun) {
    const std::string canary = temp / "pwned";
    const bool rootCanaryBefore = fs::exists("/pwned");
    const std::string oddHome = temp / "Tide's \"home\" $(touch pwned)";
    const FolderEnv odd(oddHome, temp / "root");
    const std::string folderName = "it's a $(touch pwned) `touch pwned` app";
    const std::string program = oddHome + "/" + folderName + "/record";
    PlaceProgram(program, Recorder);

    const std::u16string application = InstallDevicePath + Utf8ToWide(folderName) + u"\\record";
    const std::u16string arguments = Utf8ToWide(
        "first \"semi;colon word\" ;touch " + canary + " \"line\nbreak\" `touch " + canary +
        "` \"$(touch " + canary + ")\" 'single' $HOME >" + canary + " 100% %0A Очистка");
    const HANDLE h = Register(application, arguments, DaysAhead(6, 8, 29));
    ASSERT_NE(h, nullptr);

    ASSERT_TRUE(Listed(h));
    InfoBuffer buffer(8192);
    DWORD needed = 0;
    ASSERT_TRUE(CeGetUserNotification(h, 8192, &needed, buffer.data()));
    ASSERT_NE(buffer.header()->pcent, nullptr);
    EXPECT_EQ(std::u16string(buffer.header()->pcent->lpszApplication), application);
    EXPECT_EQ(std::u16string(buffer.header()->pcent->lpszArguments), arguments);

    const HostRunResult run = RunJobScript(JobNumber(h));
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string args =
        testutil::ReadFile((fs::path(program).parent_path() / "args").string());
    const std::vector<std::string> expected = {
        "first",       "semi;colon word", ";touch",     canary,
        "line\nbreak", "`touch",          canary + "`", "$(touch " + canary + ")",
        "'single'",    "$HOME",           ">" + canary, "100%",
        "%0A",         "Очистка",
    };
    EXPECT_EQ(testutil::Split(args, '\0'), expected);
    EXPECT_FALSE(fs::exists(canary));
    EXPECT_FALSE(fs::exists(oddHome + "/pwned"));
    if (!rootCanaryBefore) {
        EXPECT_FALSE(fs::exists("/pwned"));
    }
}

// at keeps no DISPLAY; the script sets the desktop session's variables itself, quoted like every
// other word, so a program the job starts finds the user's desktop.
TEST_F(NotifyAt, TheJobCarriesTheDesktopSession) {
    const ScopedEnv display("DISPLAY", ":5");
    const ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-1");
    const ScopedEnv xauthority("XAUTHORITY", "/tmp/tide wake/.Xauthority");
    const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/tide wake's bus;guid=\"x\"");
    const ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/0");
    PlaceProgram(home + "/desktop-probe", DesktopProbe);

    const HANDLE h =
        Register(InstallDevicePath + std::u16string(u"desktop-probe"), u"", DaysAhead(4, 9, 0));
    ASSERT_NE(h, nullptr);

    const std::string script = JobScript(JobNumber(h));
    EXPECT_NE(script.find("\nDISPLAY="), std::string::npos) << script;
    EXPECT_NE(script.find("\nDBUS_SESSION_BUS_ADDRESS="), std::string::npos) << script;

    const HostRunResult run = RunJobScript(JobNumber(h));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> expected = {":5", "wayland-1", "/tmp/tide wake/.Xauthority",
                                               "unix:path=/tmp/tide wake's bus;guid=\"x\"",
                                               "/run/user/0"};
    EXPECT_EQ(testutil::Split(testutil::ReadFile(home + "/desktop"), '\0'), expected);
}

// Two install folders share the user's at queue but never each other's entries.
TEST_F(NotifyAt, AnotherInstallFoldersJobsAreNotItsOwn) {
    const HANDLE mine = Register(RunnerDevicePath, u"tidecall", DaysAhead(4, 10, 11));
    ASSERT_NE(mine, nullptr);

    const std::string otherHome = temp / "other-home";
    fs::create_directories(otherHome);
    {
        const FolderEnv other(otherHome, temp / "root");
        const HANDLE theirs = Register(RunnerDevicePath, u"tidecall", DaysAhead(4, 10, 12));
        ASSERT_NE(theirs, nullptr);

        const std::vector<HANDLE> listed = ListedHandles();
        bool theirsListed = false;
        for (HANDLE h : listed) {
            InfoBuffer buffer(8192);
            DWORD needed = 0;
            ASSERT_TRUE(CeGetUserNotification(h, 8192, &needed, buffer.data()));
            if (h == mine) {
                EXPECT_EQ(buffer.header()->pcent, nullptr) << "the first folder's job";
            }
            if (h == theirs) {
                theirsListed = true;
                EXPECT_NE(buffer.header()->pcent, nullptr) << "the other folder's own job";
            }
        }
        EXPECT_TRUE(theirsListed);
        // The other folder is removed with the test: its job goes first.
        EXPECT_TRUE(CeClearUserNotification(theirs));
    }

    // Back in the first folder: its job is still there and still its own.
    EXPECT_NE(AtqLine(JobNumber(mine)), "");
    ASSERT_TRUE(Listed(mine));
    InfoBuffer buffer(8192);
    DWORD needed = 0;
    ASSERT_TRUE(CeGetUserNotification(mine, 8192, &needed, buffer.data()));
    ASSERT_NE(buffer.header()->pcent, nullptr);
    EXPECT_EQ(std::u16string(buffer.header()->pcent->lpszApplication), RunnerDevicePath);
}

// A job the user made with at itself is listed, but has no trigger header.
TEST_F(NotifyAt, AJobMadeByPlainAtHasNoTrigger) {
    const PlainAtJob plain(DaysAhead(7, 11, 58));
    ASSERT_GT(plain.job, 0) << "at did not take the job";

    HANDLE found = nullptr;
    for (HANDLE h : ListedHandles())
        if (JobNumber(h) == plain.job) found = h;
    ASSERT_NE(found, nullptr) << "job " << plain.job << " is not listed";

    InfoBuffer buffer(8192);
    DWORD needed = 0;
    ASSERT_TRUE(CeGetUserNotification(found, 8192, &needed, buffer.data()));
    EXPECT_EQ(buffer.header()->hNotification, found);
    EXPECT_EQ(buffer.header()->pcent, nullptr);
}

// The caller's array is never written past cHandles, and what room there is goes to this install
// folder's own entries before the user's other jobs.
TEST_F(NotifyAt, ListingFillsOnlyTheRoomGivenOwnEntriesFirst) {
    const PlainAtJob plain(DaysAhead(4, 12, 1));
    ASSERT_GT(plain.job, 0) << "at did not take the job";
    const HANDLE first = Register(RunnerDevicePath, u"tidecall", DaysAhead(4, 12, 2));
    const HANDLE second = Register(RunnerDevicePath, u"tidecall", DaysAhead(4, 12, 3));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    HANDLE* const sentinel = reinterpret_cast<HANDLE*>(&made);
    HANDLE handles[4] = {sentinel, sentinel, sentinel, sentinel};
    DWORD count = 99;
    ASSERT_TRUE(CeGetUserNotificationHandles(handles, 2, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE((handles[0] == first && handles[1] == second) ||
                (handles[0] == second && handles[1] == first));
    EXPECT_EQ(handles[2], sentinel);
    EXPECT_EQ(handles[3], sentinel);
}

TEST_F(NotifyAt, AStartTimeThatIsNoDateIsRefused) {
    struct Case {
        const char* name;
        WORD month, day, hour, minute;
    };
    const Case cases[] = {
        {"month 13", 13, 1, 10, 0},    {"month 0", 0, 1, 10, 0}, {"day 0", 1, 0, 10, 0},
        {"30 February", 2, 30, 10, 0}, {"hour 24", 1, 1, 24, 0}, {"minute 60", 1, 1, 10, 60},
    };
    SYSTEMTIME now{};
    GetLocalTime(&now);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SYSTEMTIME start{};
        start.wYear = static_cast<WORD>(now.wYear + 1);
        start.wMonth = c.month;
        start.wDay = c.day;
        start.wHour = c.hour;
        start.wMinute = c.minute;
        EXPECT_EQ(Register(RunnerDevicePath, u"tidecall", start), nullptr);
    }
    // Nothing of this install folder was queued.
    for (HANDLE h : ListedHandles()) {
        InfoBuffer buffer(8192);
        DWORD needed = 0;
        ASSERT_TRUE(CeGetUserNotification(h, 8192, &needed, buffer.data()));
        EXPECT_EQ(buffer.header()->pcent, nullptr) << "job " << JobNumber(h);
    }
}

// A wake-up whose minute began or passed while the runner worked starts at once, as the device
// starts a notification whose time has just passed: the runner then opens that minute's tasks.
TEST_F(NotifyAt, AStartWhoseMinuteHasBegunStartsAtOnce) {
    const std::string recorder = temp / "root/recorder";
    fs::create_directories(temp / "root");
    testutil::WriteFile(recorder, Recorder);
    fs::permissions(recorder, fs::perms::owner_all);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    now.wSecond = now.wMilliseconds = 0;
    double minute = 0;
    SystemTimeToVariantTime(&now, &minute);
    SYSTEMTIME start{};
    VariantTimeToSystemTime(minute - 1.0 / 1440, &start);
    ASSERT_NE(Register(u"\\recorder", u"late", start), nullptr);
    std::string args;
    for (int i = 0; i < 200 && args.empty(); ++i) {
        args = testutil::ReadFile(temp / "root/args");
        if (args.empty()) usleep(50000);
    }
    EXPECT_EQ(args, std::string("late\0", 5));
}

// No value a variable or a path can take changes how a job reads back: the trigger header is the
// first one, and text after it is only text.
TEST_F(NotifyAt, AForgedHeaderInAVariableNeitherHidesNorAddsAJob) {
    const ScopedEnv display("DISPLAY", ":0\n# Tidewake notification\nx");
    const ScopedEnv runtime(
        "XDG_RUNTIME_DIR",
        "/run\n# Tidewake notification\n# home: " + home +
            "\n# application: \\Windows\\evil.exe\n# start: 2030-01-01 00:00:00");
    const HANDLE h = Register(RunnerDevicePath, u"tidecall", DaysAhead(4, 8, 15));
    ASSERT_NE(h, nullptr);

    InfoBuffer buffer(8192);
    DWORD needed = 0;
    ASSERT_TRUE(CeGetUserNotification(h, 8192, &needed, buffer.data()));
    ASSERT_NE(buffer.header()->pcent, nullptr);
    EXPECT_EQ(std::u16string(buffer.header()->pcent->lpszApplication), RunnerDevicePath);
    EXPECT_EQ(buffer.header()->pcent->stStartTime.wHour, 8);

    // The runner's clearing finds it, so it goes.
    EXPECT_TRUE(Listed(h));
    EXPECT_TRUE(CeClearUserNotification(h));
    EXPECT_EQ(AtqLine(JobNumber(h)), "");
}

// A task gets the user's environment, not the variables that chose how the registering program
// itself is shown.
TEST_F(NotifyAt, TheJobLeavesOutWhatBelongsToTheRegisteringProgram) {
    const ScopedEnv platform("QT_QPA_PLATFORM", "vnc:size=480x640");
    const ScopedEnv plugins("QT_QPA_PLATFORM_PLUGIN_PATH", "/opt/setup-only");
    const ScopedEnv theme("QT_QPA_PLATFORMTHEME", "gtk3");
    const ScopedEnv own("TIDEWAKE_SOMETHING", "setup-only");
    const ScopedEnv editor("EDITOR", "vi");
    const HANDLE h = Register(RunnerDevicePath, u"tidecall", DaysAhead(4, 8, 30));
    ASSERT_NE(h, nullptr);

    const std::string script = JobScript(JobNumber(h));
    EXPECT_EQ(script.find("QT_QPA_PLATFORM="), std::string::npos) << script;
    EXPECT_EQ(script.find("QT_QPA_PLATFORM_PLUGIN_PATH="), std::string::npos) << script;
    EXPECT_EQ(script.find("TIDEWAKE_SOMETHING="), std::string::npos) << script;
    EXPECT_NE(script.find("\nQT_QPA_PLATFORMTHEME=gtk3; export QT_QPA_PLATFORMTHEME"),
              std::string::npos)
        << script;
    EXPECT_NE(script.find("\nEDITOR=vi; export EDITOR"), std::string::npos) << script;
    // The job still says which install folder it serves.
    EXPECT_NE(script.find("\nTIDEWAKE_HOME='" + home + "'; export TIDEWAKE_HOME"),
              std::string::npos)
        << script;
}

// Reading a job back is a run of at -c. A stand-in for at, first on the PATH, notes the jobs read
// back and hands every call on to the real at.
struct ReadBackLog {
    std::string folder;
    std::optional<ScopedEnv> path;
    explicit ReadBackLog(const std::string& f) : folder(f) {
        fs::create_directories(folder);
        const std::string at = FindInPath("at");
        testutil::WriteFile(folder + "/at", "#!/bin/sh\nif [ \"$1\" = -c ]; then\n"
                                            "  for job in \"$@\"; do [ \"$job\" = -c ] || echo "
                                            "\"$job\"; done >> \"" +
                                                folder + "/read\"\nfi\nexec " + at + " \"$@\"\n");
        fs::permissions(folder + "/at", fs::perms::owner_all);
        path.emplace("PATH", folder + ":" + std::getenv("PATH"));
    }
    // The jobs among the given ones read back since the last call (tests running beside this one
    // add jobs of their own to the queue, which a listing reads once).
    std::vector<long> ReadAmong(const std::vector<long>& watched) {
        std::vector<long> jobs = Read();
        std::erase_if(jobs, [&](long job) {
            return std::find(watched.begin(), watched.end(), job) == watched.end();
        });
        // A read that at gave up on (a spool file of a test beside this one vanished) is made
        // again.
        std::sort(jobs.begin(), jobs.end());
        jobs.erase(std::unique(jobs.begin(), jobs.end()), jobs.end());
        return jobs;
    }
    // The jobs read back since the last call.
    std::vector<long> Read() {
        std::vector<long> jobs;
        std::istringstream lines(testutil::ReadFile(folder + "/read"));
        for (long job; lines >> job;)
            jobs.push_back(job);
        fs::remove(folder + "/read");
        return jobs;
    }
};

// The install's own jobs in its known-jobs file, as the listing keeps it.
std::vector<long> KnownOwnJobs(const std::string& home) {
    std::vector<long> jobs;
    const std::optional<KnownJobs> known =
        ParseKnownJobs(testutil::ReadFile(home + "/.at-jobs"), CurrentInstallIdentity());
    if (known)
        for (const auto& [job, entry] : *known)
            if (entry.own) jobs.push_back(job);
    return jobs;
}

// The jobs of the user that this install did not register are read back once, by the first
// listing that meets them; the install's own job is read back by every listing, as it is the one
// a re-plan removes, and the known-jobs file is not enough to remove a job. A fetch of every entry
// reads nothing more.
TEST_F(NotifyAt, AListingReadsBackOnlyTheInstallsOwnJobWhenTheQueueShowsTheRemembered) {
    const PlainAtJob a(DaysAhead(6, 8, 1)), b(DaysAhead(6, 8, 2)), c(DaysAhead(6, 8, 3));
    ASSERT_TRUE(a.job > 0 && b.job > 0 && c.job > 0);
    // As the runner does: the queue is listed (and the old entries cleared) before a wake-up is
    // registered. That first listing finds no known-jobs file yet, and reads the whole queue.
    ListedHandles();
    const SYSTEMTIME start = DaysAhead(6, 8, 4);
    const HANDLE mine = Register(RunnerDevicePath, u"tidecall", start);
    ASSERT_NE(mine, nullptr);
    ReadBackLog log(temp / "shim");
    const std::vector<long> watched = {a.job, b.job, c.job, JobNumber(mine)};

    const std::vector<HANDLE> listed = ListedHandles();
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.front(), mine) << "own entries first";
    for (HANDLE h : listed) {
        InfoBuffer buffer(8192);
        DWORD needed = 0;
        ASSERT_TRUE(CeGetUserNotification(h, 8192, &needed, buffer.data()));
        ASSERT_EQ(buffer.header()->pcent != nullptr, h == mine);
        if (h != mine) continue;
        const CE_NOTIFICATION_TRIGGER& t = *buffer.header()->pcent;
        EXPECT_EQ(std::u16string(t.lpszApplication), RunnerDevicePath);
        EXPECT_EQ(std::u16string(t.lpszArguments), u"tidecall");
        EXPECT_EQ(t.dwType, CNT_TIME);
        EXPECT_EQ(t.stStartTime.wDay, start.wDay);
        EXPECT_EQ(t.stStartTime.wHour, 8);
        EXPECT_EQ(t.stStartTime.wMinute, 4);
    }
    EXPECT_EQ(log.ReadAmong(watched), std::vector<long>{JobNumber(mine)});

    // A remembered job that the queue shows at another time is read back, and stays the install's.
    const std::string knownJobsPath = home + "/.at-jobs";
    std::optional<KnownJobs> known =
        ParseKnownJobs(testutil::ReadFile(knownJobsPath), CurrentInstallIdentity());
    ASSERT_TRUE(known && known->contains(JobNumber(mine)));
    std::string& shown = (*known)[JobNumber(mine)].shown;
    const std::size_t at = shown.find(" 08:04:00");
    ASSERT_NE(at, std::string::npos) << shown;
    shown.replace(at, 9, " 08:05:00");
    testutil::WriteFile(knownJobsPath, KnownJobsText(*known, CurrentInstallIdentity()));
    EXPECT_TRUE(Listed(mine));
    EXPECT_EQ(log.ReadAmong(watched), std::vector<long>{JobNumber(mine)});

    // Cleared, it is forgotten: the next listing reads nothing back.
    ASSERT_TRUE(CeClearUserNotification(mine));
    made.clear();
    EXPECT_FALSE(Listed(mine));
    EXPECT_EQ(log.ReadAmong(watched), std::vector<long>{});
    EXPECT_EQ(KnownOwnJobs(home), std::vector<long>{});
}

// A job that the known-jobs file does not know is read back, and a file that fails any check is
// not used: the queue is read and the file made anew. Each case's file says, where it can, that
// the install's own job is another program's; no such file may keep the job from being found
// and cleared.
TEST_F(NotifyAt, NoKnownJobsFileDamagedStaleOrForeignKeepsAnOwnJobFromBeingFound) {
    const PlainAtJob plain(DaysAhead(6, 9, 1));
    ASSERT_GT(plain.job, 0);
    const std::string knownJobsPath = home + "/.at-jobs";
    const InstallIdentity here = CurrentInstallIdentity();
    // A known-jobs file that calls the given job another program's, as atq shows it.
    const auto calledOther = [&](long job, const InstallIdentity& install) {
        KnownJobs known;
        const std::string line = AtqLine(job);
        EXPECT_NE(line, "") << job;
        const std::size_t tab = line.find('\t'), end = line.rfind(' ', line.rfind(' ') - 1);
        known[job].shown = line.substr(tab + 1, end - tab - 1);
        return KnownJobsText(known, install);
    };
    const auto ownKnown = [&](long job, int minute) {
        KnownJob entry;
        entry.shown = "Thu Jan  1 09:00:00 2099";
        AtJobTrigger& trigger = entry.own.emplace();
        trigger.home = home;
        trigger.type = CNT_TIME;
        trigger.application = RunnerDevicePath;
        trigger.arguments = u"tidecall";
        trigger.start = DaysAhead(6, 9, static_cast<WORD>(minute));
        return KnownJobsText({{job, entry}}, here);
    };
    struct Case {
        const char* name;
        // What the file holds, given the own job and a removed one; nullptr: no file.
        std::function<std::string(long mine, long gone)> file;
    };
    const Case cases[] = {
        {"no known-jobs file", nullptr},
        {"a file that does not know the job (the runner stopped right after at -t)",
         [&](long, long) { return KnownJobsText({}, here); }},
        {"a garbled file", [&](long mine, long) { return calledOther(mine, here) + "x\n"; }},
        {"a file of an older kind",
         [](long mine, long) {
             return "at jobs of this install folder, 2\n" + std::to_string(mine) + "\n";
         }},
        {"one flipped byte",
         [&](long mine, long) {
             std::string text = calledOther(mine, here);
             text[text.find("other") + 1] ^= 0x20;
             return text;
         }},
        {"a file cut at a line",
         [&](long mine, long) {
             const std::string text = calledOther(mine, here);
             return text.substr(0, text.rfind("sum\t"));
         }},
        {"the file of the folder this one was copied from",
         [&](long mine, long) {
             InstallIdentity original = here;
             original.home += "-original";
             return calledOther(mine, original);
         }},
        {"a file restored into a new folder at the same path",
         [&](long mine, long) {
             InstallIdentity before = here;
             before.inode += 1;
             return calledOther(mine, before);
         }},
        {"a remembered job is gone", [&](long, long gone) { return ownKnown(gone, 3); }},
        // (at numbers its jobs in turn and comes back to a number after about a million jobs:
        // only a file that is wrong can name someone else's job, and the time tells it.)
        {"a remembered number is someone else's job",
         [&](long, long) { return ownKnown(plain.job, 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HANDLE mine = Register(RunnerDevicePath, u"tidecall", DaysAhead(6, 9, 2));
        const HANDLE removed = Register(RunnerDevicePath, u"tidecall", DaysAhead(6, 9, 3));
        ASSERT_TRUE(mine && removed);
        RunHostProgram({"atrm", std::to_string(JobNumber(removed))});
        fs::remove(knownJobsPath);
        if (c.file) testutil::WriteFile(knownJobsPath, c.file(JobNumber(mine), JobNumber(removed)));

        ASSERT_TRUE(Listed(mine)) << "found by reading it back";
        EXPECT_EQ(KnownOwnJobs(home), std::vector<long>{JobNumber(mine)})
            << "the file is made anew";
        EXPECT_NE(AtqLine(plain.job), "") << "another program's job stays";
        CeClearUserNotification(mine);
        EXPECT_EQ(AtqLine(JobNumber(mine)), "") << "cleared";
        made.clear();
    }
}

// Another program's job is read back once in its life: the known-jobs file remembers what it was
// found to be, at the time atq shows.
TEST_F(NotifyAt, AnotherProgramsJobIsReadBackOnce) {
    const PlainAtJob plain(DaysAhead(6, 10, 1));
    ASSERT_GT(plain.job, 0);
    ReadBackLog log(temp / "shim");
    // (Tests running beside this one add jobs of their own to the queue.)
    const auto readBack = [&] {
        const std::vector<long> read = log.Read();
        return std::find(read.begin(), read.end(), plain.job) != read.end();
    };
    EXPECT_TRUE(Listed(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(plain.job))));
    EXPECT_TRUE(readBack());
    ListedHandles();
    EXPECT_FALSE(readBack());
}

// A known-jobs file of the user's own, whole and checksum-valid, that calls another program's job
// this install's (forged, or left from before the spool was emptied and the number handed out
// again): the job is read back before anything is done with it, and is neither listed as the
// install's nor removed.
TEST_F(NotifyAt, AJobIsRemovedOnlyWhenItsTextNamesTheInstall) {
    const PlainAtJob plain(DaysAhead(6, 11, 2));
    ASSERT_GT(plain.job, 0);
    ASSERT_NE(AtqLine(plain.job), "");
    testutil::WriteFile(
        home + "/.at-jobs",
        KnownJobsText({{plain.job, ForgedAsOwn(plain.job, home, DaysAhead(6, 11, 2))}},
                      CurrentInstallIdentity()));

    const HANDLE h = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(plain.job));
    ASSERT_TRUE(Listed(h));
    InfoBuffer buffer(8192);
    DWORD needed = 0;
    ASSERT_TRUE(CeGetUserNotification(h, 8192, &needed, buffer.data()));
    EXPECT_EQ(buffer.header()->pcent, nullptr) << "read back, the job has no trigger";
    EXPECT_FALSE(CeClearUserNotification(h));
    EXPECT_NE(AtqLine(plain.job), "") << "another program's job stays";
}

// A known-jobs file of another user in the install folder (a sticky shared folder lets them put one
// there) is not used: it could make a listing take a job of the user's for the install's own.
TEST_F(NotifyAt, AKnownJobsFileOfAnotherUserIsNotUsed) {
    if (geteuid() != 0) GTEST_SKIP() << "making a file of another user takes root";
    const PlainAtJob plain(DaysAhead(6, 11, 1));
    ASSERT_GT(plain.job, 0);
    ASSERT_NE(AtqLine(plain.job), "");
    const std::string knownJobsPath = home + "/.at-jobs";
    const std::string text =
        KnownJobsText({{plain.job, ForgedAsOwn(plain.job, home)}}, CurrentInstallIdentity());
    testutil::WriteFile(knownJobsPath, text);
    ASSERT_EQ(chown(knownJobsPath.c_str(), 65534, 65534), 0);

    ListedHandles();
    InfoBuffer buffer(8192);
    DWORD needed = 0;
    ASSERT_TRUE(
        CeGetUserNotification(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(plain.job)),
                              8192, &needed, buffer.data()));
    EXPECT_EQ(buffer.header()->pcent, nullptr) << "the plain job has no trigger";
    EXPECT_EQ(testutil::ReadFile(knownJobsPath), text) << "the other user's file is left as it is";
}

} // namespace
