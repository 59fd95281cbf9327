#include "runner.h"

int wmain(int argc, WCHAR** argv) {
    SettingsStore = NewSettingsIni();
    const int rc = RunnerMain(argc, argv);
    delete SettingsStore;
    SettingsStore = nullptr;
    return rc;
}
