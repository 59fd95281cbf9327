#include "runner.h"

int wmain(int argc, WCHAR** argv) {
    // Asking how to use the program touches nothing: any other unknown word would clear the
    // schedule.
    if (AnswerAboutRunner(argc, argv)) return 0;
    PrepareInstall();
    SettingsStore = NewSettingsIni();
    // The store goes back to the system with the process's memory: freeing a thousand tasks'
    // entries one by one would add most of a millisecond to every start, after the plan.
    return RunnerMain(argc, argv);
}
