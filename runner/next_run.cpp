#include "task_runs.h"

#include <ctime>

void ReadTask(const SectionKeys& keys, TaskValues& task) {
    TaskTexts texts;
    ReadTaskTexts(keys, texts);
    task = {};
    for (int day = 0; day < 7; ++day)
        task.runsOn[day] = _wtoi(texts.days[day]) == 1;
    task.hour = _wtoi(texts.hour);
    task.minute = _wtoi(texts.minute);
    task.period = _wtoi(texts.period);
    task.repetition = _wtoi(texts.repetition);
    task.path = texts.path;
    task.arg = texts.arg;
}

bool FirstRunOfDay(const TaskValues& task, const SYSTEMTIME& now, double& dayNumber) {
    SYSTEMTIME base = now;
    // An hour or minute outside its range (or below 0, which wraps in the 16-bit fields) is no
    // time of day; the conversion refuses it and the task has no run.
    base.wHour = static_cast<WORD>(task.hour);
    base.wMinute = static_cast<WORD>(task.minute);
    base.wSecond = 0;
    return SystemTimeToVariantTime(&base, &dayNumber) != FALSE;
}

bool IsEarlier(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    const WORD left[5] = {a.wYear, a.wMonth, a.wDay, a.wHour, a.wMinute};
    const WORD right[5] = {b.wYear, b.wMonth, b.wDay, b.wHour, b.wMinute};
    for (int i = 0; i < 5; ++i)
        if (left[i] != right[i]) return left[i] < right[i];
    return false;
}

bool MinutesSkippedBefore(const SYSTEMTIME& now, SYSTEMTIME& first) {
    const long long moment = LocalMinuteToHostTime(now);
    if (moment < 0) return false;
    const std::time_t before = static_cast<std::time_t>(moment) - 60;
    std::tm shown{};
    if (!localtime_r(&before, &shown)) return false;
    SYSTEMTIME previous{static_cast<WORD>(shown.tm_year + 1900),
                        static_cast<WORD>(shown.tm_mon + 1),
                        0,
                        static_cast<WORD>(shown.tm_mday),
                        static_cast<WORD>(shown.tm_hour),
                        static_cast<WORD>(shown.tm_min),
                        0,
                        0};
    double day = 0;
    if (!SystemTimeToVariantTime(&previous, &day) ||
        !VariantTimeToSystemTime(day + OneMinute, &first))
        return false;
    return IsEarlier(first, now);
}

namespace {

// The task's next run after now's minute. Of today's runs only those after the current minute
// count (a timed start never plans the minute it runs in), judged by their whole date: a negative
// period steps back into yesterday, and a minute in the past would make atd start the runner at
// once, over and over. Later days give their first run only; today's weekday comes back one week
// later.
bool NextRunOfTask(const TaskValues& task, const SYSTEMTIME& now, SYSTEMTIME& run) {
    double base;
    if (!FirstRunOfDay(task, now, base)) return false;
    const int today = now.wDayOfWeek;

    bool found = false;
    if (today <= 6 && task.runsOn[today]) {
        ForEachRunOfDay(task, base, [&](const SYSTEMTIME& t) {
            found = IsEarlier(now, t);
            if (found) run = t;
            return !found;
        });
    }
    for (int day = today + 1; !found && day <= 6; ++day)
        if (task.runsOn[day]) found = VariantTimeToSystemTime(base + (day - today), &run);
    for (int day = 0; !found && day <= today && day <= 6; ++day)
        if (task.runsOn[day]) found = VariantTimeToSystemTime(base + (day - today) + 7, &run);
    return found;
}

} // namespace

int ComputeNextRun(const SYSTEMTIME& now) {
    LoadTaskSettings();
    const int count = GetIniNumber(*SettingsStore, SettingsSection, NumberOfTimesKey);
    for (const TaskSection& task : TaskSectionsBelow(*SettingsStore, count)) {
        TaskValues values;
        ReadTask(*task.keys, values);
        SYSTEMTIME run;
        if (!NextRunOfTask(values, now, run)) continue;
        // Of several tasks with the same run, the one with the lowest index stays.
        if (PlannedTime.wYear == NothingPlannedYear || IsEarlier(run, PlannedTime)) {
            PlannedTime.wYear = run.wYear;
            PlannedTime.wMonth = run.wMonth;
            PlannedTime.wDay = run.wDay;
            PlannedTime.wHour = run.wHour;
            PlannedTime.wMinute = run.wMinute;
        }
    }
    return 0;
}
