#include "task_runs.h"

bool TaskRunsOn(LPCWSTR section, int weekday) {
    WCHAR key[12];
    _itow(weekday, key, 10);
    return GetIniNumber(*SettingsStore, section, key) == 1;
}

bool FirstRunOfDay(LPCWSTR section, const SYSTEMTIME& now, double& dayNumber) {
    SYSTEMTIME base = now;
    // An hour or minute outside its range (or below 0, which wraps in the 16-bit fields) is no
    // time of day; the conversion refuses it and the task has no run.
    base.wHour = static_cast<WORD>(GetIniNumber(*SettingsStore, section, HourKey));
    base.wMinute = static_cast<WORD>(GetIniNumber(*SettingsStore, section, MinuteKey));
    base.wSecond = 0;
    return SystemTimeToVariantTime(&base, &dayNumber) != FALSE;
}

namespace {

bool IsEarlier(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    const WORD left[5] = {a.wYear, a.wMonth, a.wDay, a.wHour, a.wMinute};
    const WORD right[5] = {b.wYear, b.wMonth, b.wDay, b.wHour, b.wMinute};
    for (int i = 0; i < 5; ++i)
        if (left[i] != right[i]) return left[i] < right[i];
    return false;
}

// The task's next run after now's minute. Today only runs after the current minute count (a
// timed start never plans the minute it runs in), judged by hour and minute alone; later days
// give their first run only; today's weekday comes back one week later.
bool NextRunOfTask(LPCWSTR section, const SYSTEMTIME& now, SYSTEMTIME& run) {
    double base;
    if (!FirstRunOfDay(section, now, base)) return false;
    const int today = now.wDayOfWeek;

    bool found = false;
    if (TaskRunsOn(section, today)) {
        ForEachRunOfDay(section, base, [&](const SYSTEMTIME& t) {
            found = t.wHour > now.wHour || (t.wHour == now.wHour && t.wMinute > now.wMinute);
            if (found) run = t;
            return !found;
        });
    }
    for (int day = today + 1; !found && day <= 6; ++day)
        if (TaskRunsOn(section, day)) found = VariantTimeToSystemTime(base + (day - today), &run);
    for (int day = 0; !found && day <= today; ++day)
        if (TaskRunsOn(section, day))
            found = VariantTimeToSystemTime(base + (day - today) + 7, &run);
    return found;
}

} // namespace

int ComputeNextRun(const SYSTEMTIME& now) {
    LoadIniFile(*SettingsStore, SettingsPath);
    const int count = GetIniNumber(*SettingsStore, SettingsSection, NumberOfTimesKey);
    for (const int index : TaskSectionsBelow(*SettingsStore, count)) {
        WCHAR section[12];
        _itow(index, section, 10);
        SYSTEMTIME run;
        if (!NextRunOfTask(section, now, run)) continue;
        // Of several tasks with the same run, the one with the lowest index stays.
        if (PlannedTime.wYear == 1900 || IsEarlier(run, PlannedTime)) {
            PlannedTime.wYear = run.wYear;
            PlannedTime.wMonth = run.wMonth;
            PlannedTime.wDay = run.wDay;
            PlannedTime.wHour = run.wHour;
            PlannedTime.wMinute = run.wMinute;
        }
    }
    return 0;
}
