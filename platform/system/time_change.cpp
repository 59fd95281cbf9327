// The timer that re-plans after a change of time zone or a jump of the clock: a transient timer
// of the systemd user manager with OnTimezoneChange= and OnClockChange= (systemd 242 and later),
// whose service starts the given program through the install folder, as the at job does. Its name
// is made from the install folder, like the wake alarm's, so stopping it needs no record and two
// installs never touch each other's. The timer has no time of its own: it stands until it is
// stopped or the user manager ends (at the user's last logout, unless the user lingers), and the
// next re-plan then makes it again.
//
// Not implemented: following zone changes without a user manager (nothing else tells a user's
// program of them); the timer keeps the environment the manager gives its services.

#include "system/time_change.h"

#include "core/eventlog.h"
#include "core/files.h"
#include "user_manager.h"

TimeChangeWatch FollowTimeChanges(LPCWSTR application, LPCWSTR arguments) {
    if (!UserManagerReachable()) return TimeChangeWatch::NoUserManager;
    std::vector<std::string> argv = {
        "systemd-run",
        "--user",
        "--no-ask-password",
        "--quiet",
        "--collect",
        "--unit=" + TimeChangeUnitName(),
        "--description=Tidewake plans again after a change of time zone or clock",
        "--on-timezone-change",
        "--on-clock-change",
        "--setenv=TIDEWAKE_HOME=" + InstallFolder(),
        "--setenv=TIDEWAKE_ROOT=" + RootFolder(),
        "--",
        DevicePathToHost(application ? application : u"")};
    for (const std::u16string& word : CommandLineToWords(arguments ? arguments : u""))
        argv.push_back(WideToUtf8(word));
    const HostRunResult r = RunHostProgram(argv, {}, nullptr, UserManagerTimeLimitMs);
    if (r.exitCode == 0 || UnitStandsAlready(r)) return TimeChangeWatch::Following;
    // A timed-out start may stand half-made.
    if (r.timedOut) StopFollowingTimeChanges();
    return TimeChangeWatch::Refused;
}

void FollowTimeChangesReported(LPCWSTR application, LPCWSTR arguments) {
    switch (FollowTimeChanges(application, arguments)) {
    case TimeChangeWatch::Following: return;
    case TimeChangeWatch::NoUserManager:
        LogEvent(LogLevel::Warning,
                 u"changes of the time zone are not followed: there is no systemd user manager; "
                 u"after one, the next start comes at its hour of the old zone until the next "
                 u"re-plan");
        return;
    case TimeChangeWatch::Refused:
        LogEvent(LogLevel::Warning,
                 u"changes of the time zone are not followed: the systemd user manager did not "
                 u"make the timer " +
                     Utf8ToWide(TimeChangeUnitName()) +
                     u".timer; after one, the next start comes at its hour of the old zone until "
                     u"the next re-plan");
        return;
    }
}

bool StopFollowingTimeChanges() {
    return !UserManagerReachable() || StopUserUnit(TimeChangeUnitName() + ".timer");
}

std::string TimeChangeUnitName() {
    return InstallUnitName("replan");
}
