#include "runner.h"

CSimpleIniW* SettingsStore = nullptr;
SYSTEMTIME PlannedTime;

void ResetPlannedTime() {
    PlannedTime = {1900, 1, 0, 1, 0, 0, 0, 0};
}

int RunnerMain(int argc, WCHAR** argv) {
    // The device's start-up code ends the list with a null entry; a start without any verb is
    // taken as an empty word, which is no verb.
    const WCHAR* verb = argc > 1 && argv[1] ? argv[1] : u"";
    const bool timed = _wcsicmp(verb, TideCallVerb) == 0;

    PowerPolicyNotify(PPN_UNATTENDEDMODE, TRUE);
    ResetPlannedTime();
    SYSTEMTIME now;
    GetLocalTime(&now);
    now.wSecond = 0;
    now.wMilliseconds = 0;

    if (timed || _wcsicmp(verb, u"update") == 0) {
        ClearOwnNotifications(RunnerPath);
        ComputeNextRun(now);
        RegisterWakeUp(RunnerPath, TideCallVerb);
        // The next wake-up is in place before any task starts, so a task that fails or takes
        // long cannot cost the schedule.
        if (timed) LaunchDueTasks(now);
    } else if (_wcsicmp(verb, u"message") == 0) {
        MessageBoxW(nullptr, u"message", u"", MB_OK | MB_TOPMOST);
    } else {
        ClearOwnNotifications(RunnerPath);
        MessageBoxW(nullptr, u"Очистка уведомлений", u"", MB_OK | MB_TOPMOST);
    }

    PowerPolicyNotify(PPN_UNATTENDEDMODE, FALSE);
    return 0;
}
