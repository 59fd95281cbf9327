// Setup as far as its main window shown with its tasks, then the end: the start-up that a user
// waits for, without the wait for the user.
#include "testing/drive.h"
#include "probe_clock.h"
#include "setup.h"

int main() {
    if (!CreateMainWindow(GetModuleHandleW(nullptr), SW_SHOW)) return 1;
    PumpMessages();
    ReportWindowShown();
    return 0;
}
