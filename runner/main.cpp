#include "runner.h"

int wmain(int argc, WCHAR** argv) {
    // Asking how to use the program touches nothing: any other unknown word would clear the
    // schedule.
    if (AnswerAboutRunner(argc, argv)) return 0;
    // A link that cannot be made has been reported; the verb is still done, but a wake-up names
    // the link, so the schedule is in doubt.
    const bool prepared = PrepareInstall();
    // Without an install folder there are no tasks and no wake-up of this install to touch.
    if (!InstallFolderNamed()) return 1;
    SettingsStore = NewSettingsIni();
    // The store goes back to the system with the process's memory: freeing a thousand tasks'
    // entries one by one would add most of a millisecond to every start, after the plan.
    const int status = RunnerMain(argc, argv);
    return prepared ? status : 1;
}
