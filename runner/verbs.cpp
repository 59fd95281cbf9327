// The runner's verbs: one table says what each word does and what --help says of it, so a verb
// cannot be added without its line in the help. The manual page (packaging/tidewake.1.in)
// describes each verb too: a new one needs its paragraph there as well. The verbs that change the
// wake-up share the planning lock, the re-plan and the loading of settings.ini, which are here
// too.

#include "runner.h"
#include "task_runs.h"

#include "core/eventlog.h"
#include "core/files.h"
#include "common/kept_files.h"
#include "core/second_thread.h"
#include "system/notify.h"
#include "system/time_change.h"
#include "system/timed_start.h"
#include "system/wake_alarm.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

CSimpleIniW* SettingsStore = nullptr;
SYSTEMTIME PlannedTime;

namespace {

// How long a runner waits for another one's re-plan: a re-plan takes milliseconds, or a few
// seconds when a wake alarm's manager is slow to answer. A lock held longer is stuck.
constexpr DWORD PlanningWaitMs = 15000;

// Set when this start refused settings.ini, so the refusal is told once.
bool SettingsRefused = false;

// The version of settings.ini that SettingsStore holds: a timed start plans and then launches
// from one reading of the file, unless the file changed in between.
std::optional<DeviceFileIdentity> LoadedSettings;

LPCWSTR TrustProblem(FileTrust trust) {
    switch (trust) {
    case FileTrust::OwnedByOther: return u"it belongs to another user";
    case FileTrust::OthersMayWrite: return u"other users may write it";
    case FileTrust::FolderOthersMayWrite: return u"other users may replace it in its folder";
    case FileTrust::NotRegularFile: return u"it is not a regular file";
    case FileTrust::Link: return u"it is a symbolic link";
    case FileTrust::Trusted:
    case FileTrust::Missing: break;
    }
    return nullptr;
}

// Clears the runner's notifications; a failure is told, as an old wake-up may then stand on.
// listed is called once the old ones are known.
bool ClearReported(const ListedWakeUps& listed = nullptr) {
    const HRESULT rc = ClearOwnNotifications(RunnerPath, listed);
    if (rc == S_OK) return true;
    ReportProblem(rc == E_OUTOFMEMORY
                      ? u"the runner's wake-ups could not be cleared: out of memory"
                      : u"the runner's wake-ups could not be cleared: the at queue cannot be read");
    return false;
}

// The files the runner keeps beside settings.ini. Another user could have put a file or a link
// in their place (in a sticky shared folder, say): the runner then refuses to plan rather than
// take their lock or write through their link. A file that is only a hint (the known-jobs file:
// without it every job is read back) is done without, and an odd one (a folder, a
// FIFO, a link a dotfile manager made) is planned around and told.
bool KeptFilesAreOwn() {
    for (const KeptFile& kept : KeptFiles) {
        if (kept.keeper != Keeper::Runner) continue;
        const LPCWSTR problem = TrustProblem(CheckKeptFile(kept.path));
        if (!problem) continue;
        const std::u16string unused =
            Utf8ToWide(DevicePathToHost(kept.path)) + u" is not used, as " + problem;
        if (!kept.onlyAHint) {
            ReportProblem(u"the wake-up is left as it is: " + unused);
            return false;
        }
        LogEvent(LogLevel::Warning, unused + u": every job of the at queue is read back");
    }
    return true;
}

// A runner that gives up waiting for another one's re-plan leaves word in the planning lock's
// file (any byte in it) for the holder, which plans once more before it lets go: a save in Setup
// while a slow re-plan holds the lock is planned all the same.
bool LeaveWordForHolder() {
    const int fd = OpenKeptFile(PlanningLockPath, O_WRONLY);
    if (fd < 0) return false;
    const bool left = pwrite(fd, "\n", 1, 0) == 1;
    close(fd);
    return left;
}

// Whether word was left since the last look, which takes it.
bool TakeWord() {
    const int fd = OpenKeptFile(PlanningLockPath, O_RDWR);
    if (fd < 0) return false;
    struct stat st {};
    const bool word = fstat(fd, &st) == 0 && st.st_size > 0 && ftruncate(fd, 0) == 0;
    close(fd);
    return word;
}

// How long a runner that left word waits on for the lock: a holder that looked for word just
// before lets go at once.
constexpr DWORD AfterWordWaitMs = 2000;
// At most so many re-plans on word, should runners keep giving up while this one plans.
constexpr int WordTurns = 8;

bool ReplanFromNow();

// Runs the steps that change the runner's wake-ups while holding the planning lock. Without the
// lock file (a full disk, a folder that cannot be written) they go on alone rather than leave
// the schedule off; a lock that another runner holds too long, or a kept file that is not the
// user's own, leaves everything as it is and is reported. A re-planning runner that gives up
// leaves word for the holder (askHolder).
template <class Steps> bool WhilePlanningLocked(Steps steps, bool askHolder) {
    if (!KeptFilesAreOwn()) return false;
    const HANDLE planning = CreateMutexW(nullptr, FALSE, PlanningMutexName);
    if (planning && WaitForSingleObject(planning, PlanningWaitMs) != WAIT_OBJECT_0) {
        const bool asked = askHolder && LeaveWordForHolder();
        if (!asked || WaitForSingleObject(planning, AfterWordWaitMs) != WAIT_OBJECT_0) {
            CloseHandle(planning);
            ReportProblem(u"the wake-up is left as it is: another runner of this install folder "
                          u"has been planning for too long (" +
                          Utf8ToWide(DevicePathToHost(PlanningLockPath)) + u" stays locked)" +
                          (asked ? u"; it was asked to plan again when it is done" : u""));
            return false;
        }
    }
    // Word left before these steps is answered by them.
    if (planning) TakeWord();
    bool ok = steps();
    for (int turn = 0; planning && turn < WordTurns && TakeWord(); ++turn) {
        LogEvent(LogLevel::Info, u"another runner asked for a new plan while this one planned");
        ok = ReplanFromNow() && ok;
    }
    if (planning) {
        ReleaseMutex(planning);
        CloseHandle(planning);
    }
    return ok;
}

// The moment the runner was started, to the minute.
std::time_t StartedMinute = 0;

// How near its minute a wake-up of the planned minute stands when the clearing might not remove
// it in time: a clearing takes seconds, or as long as a slow queue makes it take.
constexpr std::time_t CloseToItsMinute = 600;

bool SameMinute(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return !IsEarlier(a, b) && !IsEarlier(b, a);
}

// Plans the earliest run after the planned minute instead of it.
void PlanAfterPlanned() {
    SYSTEMTIME from = PlannedTime;
    double day = 0;
    if (SystemTimeToVariantTime(&from, &day)) VariantTimeToSystemTime(day, &from);
    ResetPlannedTime();
    ComputeNextRun(from);
}

// A planned minute whose runs start without a new wake-up is not registered, as its runs would
// start twice: the minute of a repeated hour whose first pass the clock has already left behind
// (its runs started then), and a minute whose own wake-up stood at the listing and that began
// before the clearing had removed that wake-up (atd may have started it). stood holds the minutes
// of the wake-ups listed; cleared waits for the clearing and tells whether it went through.
void SkipRunsStartedElsewhere(const std::vector<SYSTEMTIME>& stood,
                              const std::function<bool()>& cleared) {
    // Each turn plans a later minute; a day of minutes is more than a repeated hour holds.
    for (int turn = 0; turn < 24 * 60 && PlannedTime.wYear != NothingPlannedYear; ++turn) {
        const long long moment = LocalMinuteToHostTime(PlannedTime);
        if (moment < 0) return;
        bool startedElsewhere = moment < StartedMinute;
        if (!startedElsewhere &&
            std::any_of(stood.begin(), stood.end(),
                        [](const SYSTEMTIME& t) { return SameMinute(t, PlannedTime); }) &&
            moment - std::time(nullptr) < CloseToItsMinute)
            startedElsewhere = !cleared() || std::time(nullptr) >= moment;
        if (!startedElsewhere) return;
        LogEvent(LogLevel::Info, u"the runs at " + WideDateMinuteText(PlannedTime) +
                                     u" have started already: the next run is planned");
        PlanAfterPlanned();
    }
}

// The re-plan: the old wake-up goes, the next run is found and registered. False when something
// went wrong that leaves the schedule off or in doubt.
bool Replan(const SYSTEMTIME& now) {
    // The old wake-up is cleared on a second thread while this one finds the next run and, once
    // the old wake-ups are listed, registers the new one beside their removal: the at commands
    // spend their time waiting for at, and with many tasks reading settings.ini takes as long. A
    // wake-up registered after the listing is not among those removed; should the runner be
    // stopped between the two, the next start finds both and removes the old. The clearing
    // touches neither SettingsStore nor PlannedTime.
    std::promise<std::vector<SYSTEMTIME>> listed;
    std::future<std::vector<SYSTEMTIME>> listing = listed.get_future();
    const auto tellListed = [&listed](const std::vector<SYSTEMTIME>& stood) {
        listed.set_value(stood);
    };
    // Without a second thread the clearing runs first, alone.
    std::future<bool> clearing = StartOnSecondThread([&] { return ClearReported(tellListed); });
    bool ok = true;
    ComputeNextRun(now);
    const std::vector<SYSTEMTIME> stood = listing.get();
    // Waits for the clearing, once: what it gave is part of ok from then on.
    const auto cleared = [&] {
        if (clearing.valid()) ok = clearing.get() && ok;
        return ok;
    };
    SkipRunsStartedElsewhere(stood, cleared);
    if (PlannedTime.wYear != NothingPlannedYear && !IsEarlier(now, PlannedTime)) {
        // A run is always planned after now's minute; a minute that began since then is fine.
        ReportProblem(u"the wake-up for " + WideDateMinuteText(PlannedTime) +
                      u" was not registered: that minute is not after " + WideDateMinuteText(now));
        ok = false;
    } else if (RegisterWakeUp(RunnerPath, TideCallVerb) != S_OK) {
        ReportProblem(u"the wake-up for " + WideDateMinuteText(PlannedTime) +
                      u" could not be registered: the schedule is off until the next update "
                      u"(is atd running, and may this user use at?)");
        ok = false;
    } else if (PlannedTime.wYear == NothingPlannedYear) {
        LogEvent(LogLevel::Info, u"nothing planned: no task has a coming run");
    } else {
        LogEvent(LogLevel::Info, u"planned the next start for " + WideDateMinuteText(PlannedTime));
        // The at queue keeps the minute as an absolute time: after a change of time zone it would
        // come at the old zone's hour, so a change re-plans.
        FollowTimeChangesReported(RunnerPath, UpdateVerb);
    }
    if ((!ok || PlannedTime.wYear == NothingPlannedYear) && !StopFollowingTimeChanges())
        LogEvent(LogLevel::Warning, u"the timer that plans again after a change of time zone "
                                    u"could not be removed: its manager did not answer in time");
    cleared();
    return ok && !SettingsRefused;
}

// The local minute now, and the moment the runner started in it.
SYSTEMTIME CurrentMinute() {
    SYSTEMTIME now;
    StartedMinute = std::time(nullptr) / 60 * 60;
    GetLocalTime(&now);
    now.wSecond = 0;
    now.wMilliseconds = 0;
    return now;
}

// A re-plan for a runner that asked for one: from the clock as it is now.
bool ReplanFromNow() {
    ResetPlannedTime();
    return Replan(CurrentMinute());
}

} // namespace

void ResetPlannedTime() {
    PlannedTime = {NothingPlannedYear, 1, 0, 1, 0, 0, 0, 0};
}

bool LoadTaskSettings() {
    const FileTrust trust = CheckDeviceFileTrust(SettingsPath);
    if (LPCWSTR problem = TrustProblem(trust)) {
        if (!SettingsRefused)
            ReportProblem(u"no task is planned or started from " +
                          Utf8ToWide(DevicePathToHost(SettingsPath)) + u": " + problem);
        SettingsRefused = true;
        return false;
    }
    DeviceFileIdentity file{};
    const bool found = GetDeviceFileIdentity(SettingsPath, &file);
    if (found && LoadedSettings == file) return true;
    // A load adds the file to what the store holds: another version goes into an empty store, so
    // that a key or a task removed in between is gone.
    SettingsStore->Reset();
    LoadedSettings.reset();
    if (LoadIniFile(*SettingsStore, SettingsPath) >= 0 && found) LoadedSettings = file;
    return true;
}

void ForgetLoadedTaskSettings() {
    LoadedSettings.reset();
}

namespace {

// What a start with each verb does.

bool PlanNextRun(const SYSTEMTIME& now) {
    return WhilePlanningLocked([&] { return Replan(now); }, /*askHolder=*/true);
}

bool PlanAndOpenDueTasks(const SYSTEMTIME& now) {
    // A start by the wake-up knows the minute it was planned for; Setup's starts do not.
    SYSTEMTIME wakeUp;
    const bool timed = TakeNotificationStartTime(&wakeUp);
    const bool ok = PlanNextRun(now);
    // The next wake-up is in place before any task starts, so a task that fails or takes long
    // cannot cost the schedule.
    if (timed) UseDesktopOfUserManager();
    LaunchDueTasks(now);
    // A wake-up that came late opened only what is due now: the log tells what it missed.
    if (timed && IsEarlier(wakeUp, now)) ReportMissedRuns(wakeUp, now);
    return ok;
}

bool ShowMessageBox(const SYSTEMTIME&) {
    MessageBoxW(nullptr, u"message", u"", MB_OK | MB_TOPMOST);
    return true;
}

// The timer that re-plans after a change of time zone goes with the wake-up: left standing, a
// change would bring the schedule back.
bool StopFollowingReported() {
    if (StopFollowingTimeChanges()) return true;
    ReportProblem(u"the timer " + Utf8ToWide(TimeChangeUnitName()) +
                  u".timer could not be removed (its manager did not answer in time): a change of "
                  u"time zone would plan the tasks again");
    return false;
}

bool RemoveWakeUp(const SYSTEMTIME&) {
    const bool ok = WhilePlanningLocked(
        [] {
            const bool cleared = ClearReported();
            return StopFollowingReported() && cleared;
        },
        /*askHolder=*/false);
    // The box tells of a clearing only when there was one; why not is said above.
    if (!ok) return false;
    LogEvent(LogLevel::Info, u"the wake-up was removed: no task starts until the next update");
    MessageBoxW(nullptr, u"Очистка уведомлений", u"", MB_OK | MB_TOPMOST);
    return true;
}

std::string HelpText();

std::string VersionText() {
    return "Tidewake " TIDEWAKE_VERSION "\n";
}

struct RunnerVerb {
    LPCWSTR word;     // matched in any letter case; null in the row that takes every other word
    const char* help; // its line in --help
    // What a start with it does: false when the schedule is left off or in doubt. Null for the
    // questions about the runner, which are answered before any start and touch nothing.
    bool (*start)(const SYSTEMTIME& now);
    std::string (*answer)(); // the answer to such a question
};

// Every word the runner takes, in the order --help lists them. Any word without a row of its own
// removes the wake-up, so the questions about the runner have rows too: without one, --help
// would clear the schedule.
constexpr RunnerVerb RunnerVerbs[] = {
    {UpdateVerb, "plan the next run of all tasks and register its wake-up", PlanNextRun, nullptr},
    {TideCallVerb, "plan as update does, then open the tasks due at this minute",
     PlanAndOpenDueTasks, nullptr},
    {u"message", "show a message box", ShowMessageBox, nullptr},
    {nullptr, "remove the runner's wake-up: no task starts until the next update", RemoveWakeUp,
     nullptr},
    {u"--help", "show this text and touch nothing", nullptr, HelpText},
    {u"--version", "show the version and touch nothing", nullptr, VersionText},
};

// The row of the word: the verb it names, or the row of every other word.
const RunnerVerb& FindVerb(LPCWSTR word) {
    const RunnerVerb* otherWord = nullptr;
    for (const RunnerVerb& verb : RunnerVerbs) {
        if (!verb.word)
            otherWord = &verb;
        else if (_wcsicmp(word, verb.word) == 0)
            return verb;
    }
    return *otherWord;
}

constexpr char HelpBeforeVerbs[] =
    "Usage: Tidewake.exe VERB\n"
    "The runner of Tidewake: it keeps one timed wake-up in your at queue and opens each of your\n"
    "tasks at its minute. Setup starts it after every change; atd starts it at each wake-up.\n"
    "\n"
    "Verbs (in any letter case):\n";

// Where the verbs' lines begin, after the verb: a longer verb keeps two spaces before its line.
constexpr std::size_t HelpVerbWidth = 12;

constexpr char HelpAfterVerbs[] =
    "\n"
    "Environment:\n"
    "  TIDEWAKE_HOME  the install folder (default: ${XDG_DATA_HOME:-~/.local/share}/tidewake)\n"
    "  TIDEWAKE_ROOT  the host folder of the device's \"\\\" (default: /)\n"
    "\n"
    "Files, in the install folder:\n"
    "  settings.ini    the tasks, as Setup writes them; refused when others may change it\n";

constexpr char HelpAfterFiles[] =
    "\n"
    "Each plan, each start of a task and every failure goes to the system log: journalctl -t\n"
    "tidewake. Exit status: 0 when the verb did what it asks; 1 when the schedule is off or in\n"
    "doubt (the reason is on standard error and in the log).\n";

std::string HelpText() {
    std::string text = HelpBeforeVerbs;
    for (const RunnerVerb& verb : RunnerVerbs) {
        std::string word = verb.word ? WideToUtf8(verb.word) : "other word";
        word.resize(std::max(HelpVerbWidth, word.size() + 2), ' ');
        text += "  " + word + verb.help + "\n";
    }
    return text + HelpAfterVerbs + KeptFilesHelp({Keeper::Runner}) + HelpAfterFiles;
}

// The word a start was given: the device's start-up code ends the list with a null entry, and a
// start without any verb is taken as an empty word.
LPCWSTR VerbWord(int argc, WCHAR** argv) {
    return argc > 1 && argv[1] ? argv[1] : u"";
}

} // namespace

std::vector<LPCWSTR> RunnerVerbWords() {
    std::vector<LPCWSTR> words;
    for (const RunnerVerb& verb : RunnerVerbs)
        if (verb.word) words.push_back(verb.word);
    return words;
}

bool AnswerAboutRunner(int argc, WCHAR** argv) {
    const RunnerVerb& verb = FindVerb(VerbWord(argc, argv));
    if (!verb.answer) return false;
    std::fputs(verb.answer().c_str(), stdout);
    std::fflush(stdout);
    return true;
}

int RunnerMain(int argc, WCHAR** argv) {
    if (AnswerAboutRunner(argc, argv)) return 0;
    const RunnerVerb& verb = FindVerb(VerbWord(argc, argv));
    SettingsRefused = false;
    ForgetLoadedTaskSettings();

    PowerPolicyNotify(PPN_UNATTENDEDMODE, TRUE);
    ResetPlannedTime();
    const SYSTEMTIME now = CurrentMinute();
    const bool ok = verb.start(now);
    PowerPolicyNotify(PPN_UNATTENDEDMODE, FALSE);
    return ok ? 0 : 1;
}
