// Deleting a task: the later tasks move down one section each, so the numbering has no gap.

#include "setup.h"

#include "common/install.h"
#include "texts.h"

void DeleteSelectedTask() {
    if (MessageBoxW(nullptr, strAreYouSure, strQuestionCaption, MB_YESNO | MB_ICONEXCLAMATION) !=
        IDYES)
        return;
    FindSelectedTask();
    // The file may have shrunk under Setup: there is no task at that index to delete.
    if (SelectedTask < 0 || SelectedTask >= TaskCount) return;

    // The task the user chose is the one that holds what its row shows; another program may have
    // moved, changed or deleted it since.
    const StoredTask chosen = ReadStoredTask(SelectedTask);
    // Without the lock the user was told already, and the list still shows what it showed.
    if (!BeginSettingsChange()) {
        if (RefreshNotice) RefillTaskList();
        return;
    }
    const int task = FindStoredTask(chosen, SelectedTask);
    if (task < 0) {
        EndSettingsChange();
        RefreshNotice = strTaskChanged;
        return RefillTaskList();
    }

    // Past the last section that exists nothing moves (a key that is missing leaves the value
    // below it as it was), so a hand-written count in the billions costs no more than the file.
    const std::vector<TaskSection> tasks = TaskSectionsBelow(SettingsIni, TaskCount);
    const int lastMove = std::min(TaskCount - 1, tasks.empty() ? 0 : tasks.back().index);
    WCHAR from[16];
    WCHAR to[16];
    for (int i = task; i < lastMove; ++i) {
        _itow(i, to, 10);
        _itow(i + 1, from, 10);
        for (const TaskKey& key : TaskKeys)
            if (LPCWSTR value = SettingsIni.GetValue(from, key.name, nullptr))
                SettingsIni.SetValue(to, key.name, value);
    }
    WCHAR number[16];
    SettingsIni.SetValue(SettingsSection, NumberOfTimesKey, _itow(TaskCount - 1, number, 10));
    SettingsIni.Delete(_itow(TaskCount - 1, number, 10), nullptr, false);
    // After a failed save the refill shows the old list, which is what the file holds.
    SaveTasks();
    StartRunner(RunnerPath, TideCallVerb);
    SelectedTask = 0;
    RefillTaskList();
}
