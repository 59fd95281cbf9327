#include "runner.h"

namespace {

constexpr char RunnerHelp[] =
    "Usage: Tidewake.exe VERB\n"
    "The runner of Tidewake: it keeps one timed wake-up in your at queue and opens each of your\n"
    "tasks at its minute. Setup starts it after every change; atd starts it at each wake-up.\n"
    "\n"
    "Verbs (in any letter case):\n"
    "  update      plan the next run of all tasks and register its wake-up\n"
    "  tidecall    plan as update does, then open the tasks due at this minute\n"
    "  message     show a message box\n"
    "  other word  remove the runner's wake-up: no task starts until the next update\n"
    "  --help      show this text and touch nothing\n"
    "  --version   show the version and touch nothing\n"
    "\n"
    "Environment:\n"
    "  TIDEWAKE_HOME  the install folder (default: ${XDG_DATA_HOME:-~/.local/share}/tidewake)\n"
    "  TIDEWAKE_ROOT  the host folder of the device's \"\\\" (default: /)\n"
    "\n"
    "Files, in the install folder:\n"
    "  settings.ini    the tasks, as Setup writes them; refused when others may change it\n"
    "  .planning.lock  lets runners that start together plan one at a time\n"
    "  .at-jobs        what each job of your at queue was found to be, so a job is read once\n"
    "  .wake-alarm     how the last wake alarm was armed, and alarms still to take back\n"
    "\n"
    "Each plan, each start of a task and every failure goes to the system log: journalctl -t\n"
    "tidewake. Exit status: 0 when the verb did what it asks; 1 when the schedule is off or in\n"
    "doubt (the reason is on standard error and in the log).\n";

} // namespace

int wmain(int argc, WCHAR** argv) {
    // Asking how to use the program touches nothing: any other unknown word would clear the
    // schedule.
    if (AnswerAboutProgram(argc > 1 && argv[1] ? argv[1] : u"", RunnerHelp,
                           "Tidewake " TIDEWAKE_VERSION "\n"))
        return 0;
    // A link that cannot be made has been reported; the verb is still done, but a wake-up names
    // the link, so the schedule is in doubt.
    const bool prepared = PrepareInstall();
    SettingsStore = NewSettingsIni();
    // The store goes back to the system with the process's memory: freeing a thousand tasks'
    // entries one by one would add most of a millisecond to every start, after the plan.
    const int status = RunnerMain(argc, argv);
    return prepared ? status : 1;
}
