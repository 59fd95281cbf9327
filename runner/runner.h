// What the runner's files share: the run state of one start, the start itself (verbs.cpp, whose
// table says what each verb does), the search for the next run (next_run.cpp), the wake-ups
// (wakeup.cpp) and the opening of due tasks (launch.cpp, missed_runs.cpp).
#pragma once

#include "core/device.h"
#include "common/install.h"
#include "common/settings.h"

#include <functional>
#include <vector>

// The run state of one start.
extern CSimpleIniW* SettingsStore; // the task settings, loaded by ComputeNextRun and LaunchDueTasks
extern SYSTEMTIME PlannedTime;     // the earliest coming run, or NothingPlannedYear

// The verb that re-plans without opening tasks.
inline constexpr WCHAR UpdateVerb[] = u"update";

// The year of PlannedTime that means nothing is planned.
constexpr WORD NothingPlannedYear = 1900;

// The words the runner takes, in the order --help lists them, the questions about the runner
// among them; every other word removes the wake-up.
std::vector<LPCWSTR> RunnerVerbWords();

// Answers a question about the runner (--help, --version) on standard output: true when argv[1]
// is one. It touches nothing, so the program asks before it prepares the install folder.
bool AnswerAboutRunner(int argc, WCHAR** argv);

// The whole start: the verb is argv[1] (an absent one counts as an empty word). SettingsStore
// must exist. 0 when the start did what its verb asks; 1 when a failure left the schedule off or
// in doubt (it has been reported on standard error and in the system log).
int RunnerMain(int argc, WCHAR** argv);

// Sets PlannedTime to 1 January of NothingPlannedYear.
void ResetPlannedTime();

// Whether a comes before b, by year, month, day, hour and minute.
bool IsEarlier(const SYSTEMTIME& a, const SYSTEMTIME& b);

// Loads settings.ini into SettingsStore, unless others may change the file: a file that another
// user could write would let them start any program as this user, so it gives no tasks and the
// refusal is reported (once per start). False when it was refused.
bool LoadTaskSettings();
// Forgets which version of settings.ini SettingsStore holds: the next LoadTaskSettings reads the
// file. Each start of the runner begins so.
void ForgetLoadedTaskSettings();

// Lowers PlannedTime to the earliest coming run after now's minute of the tasks in settings.ini.
int ComputeNextRun(const SYSTEMTIME& now);

// Removes every notification whose application is the given path, whatever its letter case.
// When listed is given, it is called once, as soon as the notifications to remove are known (or
// the listing failed), with their start times: a notification registered after that is not among
// them.
using ListedWakeUps = std::function<void(const std::vector<SYSTEMTIME>& stood)>;
HRESULT ClearOwnNotifications(LPCWSTR application, const ListedWakeUps& listed = nullptr);
// Registers a notification that starts the application with the arguments at PlannedTime.
HRESULT RegisterWakeUp(LPCWSTR application, LPCWSTR arguments);

// Opens every task with a run at now's hour and minute, in the order of the tasks.
int LaunchDueTasks(const SYSTEMTIME& now);
// Opens one task's file with its parameters through the shell.
void LaunchProgram(LPCWSTR file, LPCWSTR parameters);
// Tells the system log of the runs from the wake-up's minute up to now's, which a timed start
// that came late did not open: one line for each of the first few, one for the rest.
void ReportMissedRuns(const SYSTEMTIME& wakeUp, const SYSTEMTIME& now);
