#include "wake_notice.h"

#include "core/files.h"
#include "common/kept_files.h"
#include "setup.h"
#include "texts.h"

WakeAlarmState (*CheckWakeAlarmService)() = CheckWakeAlarm;

namespace {

struct Reason {
    WakeAlarmState state;
    LPCWSTR* text;
};
const Reason Reasons[] = {
    {WakeAlarmState::NoSession, &strNoWakeNoSession},
    {WakeAlarmState::NoUserManager, &strNoWakeNoManager},
    {WakeAlarmState::SystemdTooOld, &strNoWakeOldSystemd},
    {WakeAlarmState::NoClock, &strNoWakeNoClock},
    {WakeAlarmState::NotAllowed, &strNoWakeNotAllowed},
};

// The state as the notice file keeps it.
const char* WordOf(WakeAlarmState state) {
    for (const WakeAlarmStateWord& w : WakeAlarmStateWords)
        if (w.state == state) return w.word;
    return "";
}

} // namespace

void TellWhyTasksDoNotWakeTheMachine() {
    const WakeAlarmState state = CheckWakeAlarmService();
    // A kept file: one that is not this user's own regular file (a link, another user's) is
    // neither believed nor written through, and the reason is told again.
    std::string told;
    ReadKeptFile(WakeNoticePath, told);
    for (const Reason& r : Reasons) {
        if (r.state != state) continue;
        const std::string line = std::string(WordOf(r.state)) + "\n";
        if (told == line) return;
        // Told once: a box at every start would only teach the user to close it unread.
        ReplaceKeptFile(WakeNoticePath, line);
        ShowWarning(*r.text);
        return;
    }
    if (!told.empty()) ReplaceKeptFile(WakeNoticePath, "");
}
