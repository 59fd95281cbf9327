// The wake alarm beside the at job: what wakes a suspended machine for the runner's next start.
//
// Two ways, tried in order. The systemd user manager runs a transient timer with WakeSystem=
// (systemd 254 and later grant local users' managers the capability it needs); the timer starts
// nothing but /bin/true, as atd starts the runner itself. Where the manager is missing or refuses,
// KDE's power manager schedules the wake-up on the session bus (dbus-send, never a shell). The
// timer's name is made from the install folder, so clearing finds it without any record and two
// installs never touch each other's; the power manager's cookie is kept in the install folder.
// Every call to a manager has a time limit: a bus that does not answer costs a start seconds at
// most, never the at job.
//
// Not implemented: a GNOME way (GNOME has none), the kernel's wakealarm file (root's alone).

#include "system/wake_alarm.h"

#include "core/eventlog.h"
#include "core/files.h"
#include "user_manager.h"

#include <cstdlib>
#include <ctime>
#include <dirent.h>

namespace {

// The first systemd whose user managers may wake the machine.
constexpr int FirstWakingSystemd = 254;

constexpr char PowerService[] = "org.kde.Solid.PowerManagement";
constexpr char PowerPath[] = "/org/kde/Solid/PowerManagement";
// Where the power manager calls back when it woke the machine; nothing answers there, as atd
// starts the runner.
constexpr char CallbackService[] = "org.quillmoor.Tidewake";

// The session bus: the session's address, or the user bus in the runtime folder. Empty when
// there is none; dbus-send is never left to start a bus of its own.
std::string SessionBusAddress() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return address;
    const std::string runtime = RuntimeFolder();
    if (!runtime.empty() && IsSocket(runtime + "/bus")) return "unix:path=" + runtime + "/bus";
    return {};
}

bool HasSession() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return (runtime && *runtime) || !SessionBusAddress().empty();
}

// Whether the kernel knows a real-time clock, the only thing that can wake a suspended machine.
bool HasRealTimeClock() {
    DIR* dir = opendir("/sys/class/rtc");
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir))
        if ((found = std::string_view(entry->d_name).starts_with("rtc"))) break;
    closedir(dir);
    return found;
}

// The user manager's version, 0 when it cannot be told.
int ManagerVersion() {
    const HostRunResult r = Systemctl({"show", "--property=Version", "--value"});
    return r.exitCode == 0 ? std::atoi(r.out.c_str()) : 0;
}

// Why the manager refused a timer that wakes the machine, told by what refused it first. A
// systemd before 254 never gives a user manager CAP_WAKE_ALARM, so the kernel refuses it the
// alarm clock whatever clock the machine has; a later one gives it to the managers of local
// users, and the kernel then refuses only when it has no real-time clock to wake the machine by.
WakeAlarmState SystemdRefusal(std::string& detail) {
    const int version = ManagerVersion();
    if (version > 0) detail = "systemd " + std::to_string(version);
    if (version > 0 && version < FirstWakingSystemd) return WakeAlarmState::SystemdTooOld;
    if (!HasRealTimeClock()) return WakeAlarmState::NoClock;
    return WakeAlarmState::NotAllowed;
}

HostRunResult StartTimer(const std::string& unit, const std::string& calendar) {
    return RunHostProgram({"systemd-run", "--user", "--no-ask-password", "--quiet", "--collect",
                           "--unit=" + unit, "--description=Tidewake wakes the machine",
                           "--on-calendar=" + calendar, "--timer-property=WakeSystem=yes",
                           "--timer-property=AccuracySec=1s",
                           "--timer-property=RemainAfterElapse=no", "/bin/true"},
                          {}, nullptr, UserManagerTimeLimitMs);
}

bool StopTimer() {
    return StopUserUnit(WakeAlarmUnitName() + ".timer");
}

// A call to the power manager; the reply's value, or the error's name in *error.
HostRunResult CallPowerManager(const std::string& bus, const std::string& method,
                               const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"dbus-send",
                                     "--bus=" + bus,
                                     "--print-reply",
                                     "--reply-timeout=" + std::to_string(UserManagerTimeLimitMs),
                                     std::string("--dest=") + PowerService,
                                     PowerPath,
                                     std::string(PowerService) + "." + method};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunHostProgram(argv, {}, nullptr, UserManagerTimeLimitMs + 500);
}

// Whether a call went unanswered: dbus-send gave up waiting for the reply, or was stopped.
bool DidNotAnswer(const HostRunResult& r) {
    return r.timedOut || (r.exitCode != 0 && (r.err.find("NoReply") != std::string::npos ||
                                              r.err.find("Timeout") != std::string::npos));
}

// The number after the reply's type word ("   uint32 7"), or -1.
long long ReplyNumber(const std::string& out, std::string_view type) {
    const std::size_t at = out.find(std::string(type) + ' ');
    if (at == std::string::npos) return -1;
    char* end = nullptr;
    const long long n = std::strtoll(out.c_str() + at + type.size() + 1, &end, 10);
    return end != out.c_str() + at + type.size() + 1 ? n : -1;
}

// Asks KDE's power manager to wake the machine at the given time; the cookie, or -1. The
// interface declares the time as an unsigned number; one that takes a signed one is asked again.
long long ScheduleKdeWakeUp(const std::string& bus, std::time_t when) {
    for (const char* type : {"uint64:", "int64:"}) {
        const HostRunResult r =
            CallPowerManager(bus, "scheduleWakeup",
                             {std::string("string:") + CallbackService,
                              "objpath:/org/quillmoor/Tidewake", type + std::to_string(when)});
        if (r.exitCode == 0) return ReplyNumber(r.out, "uint32");
        if (r.err.find("UnknownMethod") == std::string::npos) break;
    }
    return -1;
}

// The record file: its first line says how the last alarm was armed ("systemd", "kde COOKIE" or
// "none STATE"); a line "uncleared kde COOKIE" follows for each alarm of the power manager that
// a clearing could not take back (the manager did not answer in time), so that the next clearing
// asks again instead of an arming forgetting it.
struct AlarmRecord {
    std::string armed;
    std::vector<long long> uncleared;
};

constexpr std::string_view UnclearedPrefix = "uncleared kde ";

AlarmRecord ReadRecord() {
    AlarmRecord record;
    std::string text;
    if (!ReadKeptFile(WakeAlarmRecordPath, text)) return record;
    std::string_view rest = text;
    for (bool first = true; !rest.empty(); first = false) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (first)
            record.armed = line;
        else if (line.starts_with(UnclearedPrefix))
            record.uncleared.push_back(
                std::atoll(std::string(line.substr(UnclearedPrefix.size())).c_str()));
    }
    return record;
}

// A record that is not the user's own file (a link, another user's) is neither read nor written.
void WriteRecord(const AlarmRecord& record) {
    std::string text = record.armed + '\n';
    for (const long long cookie : record.uncleared)
        text += std::string(UnclearedPrefix) + std::to_string(cookie) + '\n';
    ReplaceKeptFile(WakeAlarmRecordPath, text);
}

// Keeps how the alarm was armed, beside the alarms still to be taken back; written only when it
// changes, so a re-plan that arms the same way pays no write to disk.
void WriteArmed(const std::string& armed) {
    AlarmRecord record = ReadRecord();
    if (record.armed == armed) return;
    record.armed = armed;
    WriteRecord(record);
}

std::string LocalText(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

} // namespace

std::string WakeAlarmUnitName() {
    return InstallUnitName("wake");
}

WakeAlarmOutcome ArmWakeAlarm(const SYSTEMTIME& start) {
    WakeAlarmOutcome outcome;
    const long long at = LocalMinuteToHostTime(start);
    const std::time_t minute = static_cast<std::time_t>(at);
    if (at < 0) {
        outcome.state = WakeAlarmState::NotAllowed;
        return outcome;
    }
    // A start that is less than the lead away: the machine is awake now, and wakes at the minute
    // should it sleep before.
    std::time_t when = minute - WakeAlarmLeadSeconds;
    if (when <= std::time(nullptr)) when = minute;
    outcome.wakeAt = LocalText(when);

    if (!HasSession()) {
        outcome.state = WakeAlarmState::NoSession;
        WriteArmed("none no-session");
        return outcome;
    }
    outcome.state = WakeAlarmState::NoUserManager;
    if (UserManagerReachable()) {
        std::tm utc{};
        gmtime_r(&when, &utc);
        char calendar[40];
        std::strftime(calendar, sizeof calendar, "%Y-%m-%d %H:%M:%S UTC", &utc);
        const std::string unit = WakeAlarmUnitName();
        HostRunResult r = StartTimer(unit, calendar);
        // An alarm that a timed-out clear left standing is replaced, so one alarm stands.
        if (UnitStandsAlready(r) && StopTimer()) r = StartTimer(unit, calendar);
        if (r.exitCode == 0) {
            outcome.way = WakeAlarmWay::SystemdTimer;
            outcome.state = WakeAlarmState::Ready;
            outcome.detail = unit + ".timer";
            WriteArmed("systemd");
            return outcome;
        }
        // A refused timer is gone already (--collect); a timed-out start may stand half-made.
        if (r.timedOut) StopTimer();
        outcome.state = SystemdRefusal(outcome.detail);
    }

    const std::string bus = SessionBusAddress();
    if (!bus.empty()) {
        const long long cookie = ScheduleKdeWakeUp(bus, when);
        if (cookie >= 0) {
            outcome.way = WakeAlarmWay::KdePowerManagement;
            outcome.state = WakeAlarmState::Ready;
            outcome.detail = "cookie " + std::to_string(cookie);
            WriteArmed("kde " + std::to_string(cookie));
            return outcome;
        }
    }
    for (const WakeAlarmStateWord& w : WakeAlarmStateWords)
        if (w.state == outcome.state) WriteArmed(std::string("none ") + w.word);
    return outcome;
}

bool ClearWakeAlarm() {
    const bool timerCleared = !UserManagerReachable() || StopTimer();
    const AlarmRecord before = ReadRecord();
    AlarmRecord record = before;
    std::vector<long long> cookies = record.uncleared;
    if (record.armed.starts_with("kde ")) cookies.push_back(std::atoll(record.armed.c_str() + 4));
    record.uncleared.clear();
    const std::string bus = SessionBusAddress();
    for (const long long cookie : cookies) {
        // A power manager that is gone took its wake-ups with it.
        if (bus.empty()) break;
        const HostRunResult r =
            CallPowerManager(bus, "clearWakeup", {"int32:" + std::to_string(cookie)});
        if (DidNotAnswer(r)) record.uncleared.push_back(cookie);
    }
    // The power manager's alarms that stand are kept as uncleared; a timer that could not be
    // stopped keeps the record as it was.
    if (record.armed.starts_with("kde ") || (record.armed == "systemd" && timerCleared))
        record.armed = "none cleared";
    if (record.armed != before.armed || record.uncleared != before.uncleared) WriteRecord(record);
    return timerCleared && record.uncleared.empty();
}

WakeAlarmState CheckWakeAlarm() {
    if (!HasSession()) return WakeAlarmState::NoSession;
    // A refusal that the last arming met is the system's own answer.
    const std::string armed = ReadRecord().armed;
    for (const WakeAlarmStateWord& w : WakeAlarmStateWords)
        if (armed == std::string("none ") + w.word) return w.state;

    // Told in the order the arming meets them: an old systemd refuses before a clock is asked.
    const WakeAlarmState clock =
        HasRealTimeClock() ? WakeAlarmState::Ready : WakeAlarmState::NoClock;
    WakeAlarmState state = WakeAlarmState::NoUserManager;
    if (UserManagerReachable()) {
        const int version = ManagerVersion();
        if (version >= FirstWakingSystemd) return clock;
        if (version > 0) state = WakeAlarmState::SystemdTooOld;
    }
    const std::string bus = SessionBusAddress();
    if (!bus.empty()) {
        const HostRunResult r = RunHostProgram(
            {"dbus-send", "--bus=" + bus, "--print-reply",
             "--reply-timeout=" + std::to_string(UserManagerTimeLimitMs),
             "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.NameHasOwner", std::string("string:") + PowerService},
            {}, nullptr, UserManagerTimeLimitMs + 500);
        if (r.exitCode == 0 && r.out.find("boolean true") != std::string::npos) return clock;
    }
    return state;
}

namespace {

LPCWSTR WakeAlarmProblem(WakeAlarmState state) {
    switch (state) {
    case WakeAlarmState::NoSession:
        return u"the runner has no session of the user (no runtime folder, no session bus)";
    case WakeAlarmState::NoUserManager:
        return u"there is no systemd user manager, and no KDE power management on the session bus";
    case WakeAlarmState::SystemdTooOld:
        return u"this systemd keeps wake alarms from users (254 and later allow them)";
    case WakeAlarmState::NoClock: return u"the machine has no real-time clock that can wake it";
    case WakeAlarmState::NotAllowed: return u"the system refused it";
    case WakeAlarmState::Ready: break;
    }
    return u"";
}

} // namespace

void ArmWakeAlarmReported(const SYSTEMTIME& start) {
    const WakeAlarmOutcome alarm = ArmWakeAlarm(start);
    const std::u16string forStart = u" for the start at " + Utf8ToWide(DateMinuteText(start));
    const std::u16string wakes = u"the machine wakes at " + Utf8ToWide(alarm.wakeAt) + forStart;
    switch (alarm.way) {
    case WakeAlarmWay::SystemdTimer:
        LogEvent(LogLevel::Info, wakes + u": systemd user timer " + Utf8ToWide(alarm.detail));
        return;
    case WakeAlarmWay::KdePowerManagement:
        LogEvent(LogLevel::Info, wakes + u": KDE power management, " + Utf8ToWide(alarm.detail));
        return;
    case WakeAlarmWay::None: break;
    }
    std::u16string text = u"no wake alarm" + forStart + u": " + WakeAlarmProblem(alarm.state);
    if (!alarm.detail.empty()) text += u" (" + Utf8ToWide(alarm.detail) + u")";
    LogEvent(LogLevel::Warning, text + u"; a start due while the machine sleeps is missed");
}
