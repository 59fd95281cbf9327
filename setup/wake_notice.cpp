#include "wake_notice.h"

#include "core/files.h"
#include "setup.h"
#include "texts.h"

WakeAlarmState (*CheckWakeAlarmService)() = CheckWakeAlarm;

namespace {

constexpr WCHAR NoticePath[] = TIDEWAKE_INSTALL_FOLDER u".wake-notice";

struct Reason {
    WakeAlarmState state;
    const char* word; // as the notice file keeps it
    LPCWSTR* text;
};
const Reason Reasons[] = {
    {WakeAlarmState::NoSession, "no-session", &strNoWakeNoSession},
    {WakeAlarmState::NoUserManager, "no-user-manager", &strNoWakeNoManager},
    {WakeAlarmState::SystemdTooOld, "systemd-too-old", &strNoWakeOldSystemd},
    {WakeAlarmState::NoClock, "no-clock", &strNoWakeNoClock},
    {WakeAlarmState::NotAllowed, "not-allowed", &strNoWakeNotAllowed},
};

} // namespace

void TellWhyTasksDoNotWakeTheMachine() {
    const WakeAlarmState state = CheckWakeAlarmService();
    // A kept file: one that is not this user's own regular file (a link, another user's) is
    // neither believed nor written through, and the reason is told again.
    std::string told;
    ReadKeptFile(NoticePath, told);
    for (const Reason& r : Reasons) {
        if (r.state != state) continue;
        const std::string line = std::string(r.word) + "\n";
        if (told == line) return;
        // Told once: a box at every start would only teach the user to close it unread.
        ReplaceKeptFile(NoticePath, line);
        ShowWarning(*r.text);
        return;
    }
    if (!told.empty()) ReplaceKeptFile(NoticePath, "");
}
