// Setup as far as its main window shown with its tasks, then the end: the start-up that a user
// waits for, without the wait for the user. The start-up checks of the at service and of wake
// alarms, which come after the window shows and may open a box, answer "ready".
#include "testing/drive.h"
#include "probe_clock.h"
#include "setup.h"
#include "wake_notice.h"

int main() {
    CheckWakeUpService = [] { return NotificationService::Ready; };
    CheckWakeAlarmService = [] { return WakeAlarmState::Ready; };
    if (!CreateMainWindow(GetModuleHandleW(nullptr), SW_SHOW)) return 1;
    PumpMessages();
    ReportWindowShown();
    return 0;
}
