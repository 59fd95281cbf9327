// What a timed start learns beside its command line: the minute its at job was set for (the job
// sets a variable for it) and the desktop session of the user's systemd user manager.
//
// Not implemented: desktops that publish their session elsewhere than in the user manager (a
// desktop without systemd keeps its variables to itself).

#include "system/timed_start.h"

#include "core/eventlog.h"
#include "system/at_job.h"
#include "user_manager.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

// A manager that does not tell its environment within this long holds up no task: they open on
// the wake-up's desktop.
constexpr int DesktopTimeLimitMs = 1000;

bool IsDisplayVariable(std::string_view name) {
    return name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "XAUTHORITY";
}

std::u16string Shown(const char* value) {
    return value ? Utf8ToWide(value) : u"none";
}

} // namespace

bool TakeNotificationStartTime(SYSTEMTIME* start) {
    const char* text = std::getenv(NotificationStartVariable);
    std::optional<SYSTEMTIME> parsed;
    if (text) parsed = ParseAtJobStart(text);
    unsetenv(NotificationStartVariable);
    double day = 0;
    if (!parsed || !SystemTimeToVariantTime(&*parsed, &day) || !VariantTimeToSystemTime(day, start))
        return false;
    start->wSecond = start->wMilliseconds = 0;
    return true;
}

void UseDesktopOfUserManager() {
    if (!UserManagerReachable()) return;
    const HostRunResult r = Systemctl({"show-environment"}, DesktopTimeLimitMs);
    if (r.exitCode != 0) {
        if (r.timedOut)
            LogEvent(LogLevel::Warning,
                     u"the systemd user manager did not tell its environment in time: the tasks "
                     u"open on the desktop the wake-up saved");
        return;
    }
    const std::map<std::string, std::string> manager = ParseManagerEnvironment(
        r.out, std::vector<std::string>(std::begin(DesktopVariables), std::end(DesktopVariables)));
    const bool namesDisplay = manager.count("DISPLAY") || manager.count("WAYLAND_DISPLAY");
    std::u16string changed, kept;
    for (const char* name : DesktopVariables) {
        const char* saved = std::getenv(name);
        const auto found = manager.find(name);
        const std::u16string was = u" (the wake-up had " + Shown(saved) + u")";
        if (found != manager.end()) {
            if (saved && found->second == saved) continue;
            changed += (changed.empty() ? u"" : u", ") + Utf8ToWide(name) + u"=" +
                       Utf8ToWide(found->second) + was;
            setenv(name, found->second.c_str(), 1);
        } else if (saved && IsDisplayVariable(name)) {
            if (namesDisplay) {
                changed += (changed.empty() ? u"" : u", ") + Utf8ToWide(name) + u" unset" + was;
                unsetenv(name);
            } else {
                kept += (kept.empty() ? u"" : u", ") + Utf8ToWide(name) + u"=" + Shown(saved);
            }
        }
    }
    if (!changed.empty())
        LogEvent(LogLevel::Info,
                 u"the tasks open on the desktop of the systemd user manager: " + changed);
    if (!kept.empty())
        LogEvent(LogLevel::Info, u"the systemd user manager names no display: the tasks open on "
                                 u"the one the wake-up saved, " +
                                     kept);
}
