#include "task_runs.h"

#include "system/shell.h"

int LaunchDueTasks(const SYSTEMTIME& now) {
    LoadTaskSettings();
    const int count = GetIniNumber(*SettingsStore, SettingsSection, NumberOfTimesKey);
    for (const TaskSection& task : TaskSectionsBelow(*SettingsStore, count)) {
        TaskValues values;
        ReadTask(*task.keys, values);
        double base;
        if (now.wDayOfWeek > 6 || !values.runsOn[now.wDayOfWeek] ||
            !FirstRunOfDay(values, now, base))
            continue;
        // Every run in this minute starts the program again (period 0 runs them all at once).
        // Only hour and minute count, not the date a run falls on.
        ForEachRunOfDay(values, base, [&](const SYSTEMTIME& t) {
            if (t.wHour == now.wHour && t.wMinute == now.wMinute)
                LaunchProgram(values.path, values.arg);
            return true;
        });
    }
    return 0;
}

void LaunchProgram(LPCWSTR file, LPCWSTR parameters) {
    SHELLEXECUTEINFO info{};
    info.cbSize = SHELLEXECUTEINFO_SIZE;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = nullptr;
    info.lpVerb = u"open";
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = u"";
    info.nShow = SW_HIDE;
    ShellExecuteEx(&info);
}
