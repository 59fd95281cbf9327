#include "task_runs.h"

#include "shell.h"

int LaunchDueTasks(const SYSTEMTIME& now) {
    LoadIniFile(*SettingsStore, SettingsPath);
    const int count = GetIniNumber(*SettingsStore, SettingsSection, NumberOfTimesKey);
    for (const int index : TaskSectionsBelow(*SettingsStore, count)) {
        WCHAR section[12];
        _itow(index, section, 10);
        double base;
        if (!TaskRunsOn(section, now.wDayOfWeek) || !FirstRunOfDay(section, now, base)) continue;
        // Every run in this minute starts the program again (period 0 runs them all at once).
        // Only hour and minute count, not the date a run falls on.
        ForEachRunOfDay(section, base, [&](const SYSTEMTIME& t) {
            if (t.wHour == now.wHour && t.wMinute == now.wMinute)
                LaunchProgram(SettingsStore->GetValue(section, PathKey, nullptr),
                              SettingsStore->GetValue(section, ArgKey, nullptr));
            return true;
        });
    }
    return 0;
}

void LaunchProgram(LPCWSTR file, LPCWSTR parameters) {
    SHELLEXECUTEINFO info{};
    info.cbSize = 60;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = nullptr;
    info.lpVerb = u"open";
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = u"";
    info.nShow = SW_HIDE;
    ShellExecuteEx(&info);
}
