// How the runner reads one task and its runs of a day; shared by the next-run search and the
// launcher.
#pragma once

#include "runner.h"

// However large a task's repetition, the times of day of its runs repeat after at most 1440
// steps (one per minute of the day), so the runner never looks at more runs than that. It is
// also the most runs in one minute that Setup's own values allow (period 0, 1439 repetitions).
inline constexpr long MaxRunsLookedAt = MinutesInDay;
// A minute as a day number counts it: a day is 1.
inline constexpr double OneMinute = 1.0 / MinutesInDay;

// One task's values as the runner uses them. An absent value counts as 0, an absent Path or
// Arg as no text.
struct TaskValues {
    bool runsOn[7]; // weekday flags, Sunday first: set when the value converts to 1
    int hour, minute, period, repetition;
    LPCWSTR path, arg;
};

// A task's program as the log names it: the file, and its parameters after a space.
std::u16string ProgramText(LPCWSTR file, LPCWSTR parameters);
// A date and minute as the log names them: "2027-01-04 06:45".
std::u16string WideDateMinuteText(const SYSTEMTIME& t);

// The values the runner plans with, from the texts of a task's section: a weekday runs when its
// text converts to 1, and the numbers convert as _wtoi does (0 for an absent or odd text).
void ReadTask(const SectionKeys& keys, TaskValues& task);

// The day number of the task's first run on now's date. False when Hour and Minute make no time
// of day, which leaves the task without runs.
bool FirstRunOfDay(const TaskValues& task, const SYSTEMTIME& now, double& dayNumber);

// Visits run k = 0, 1, ... up to the task's repetition (but no more than MaxRunsLookedAt of
// them) of the day starting at dayNumber: the local time of the day number, advanced by one
// period after each run. Stops early when visit returns false, or at a day number beyond the
// calendar.
template <class Visit> void ForEachRunOfDay(const TaskValues& task, double dayNumber, Visit visit) {
    const double period = task.period;
    const double repetition = task.repetition;
    if (!(0 < repetition + 1)) return;
    const long runs =
        repetition + 1 < MaxRunsLookedAt ? static_cast<long>(repetition + 1) : MaxRunsLookedAt;
    const double step = period * OneMinute;
    for (long k = 0; k < runs; ++k) {
        SYSTEMTIME t;
        if (!VariantTimeToSystemTime(dayNumber, &t) || !visit(t)) return;
        dayNumber += step;
    }
}

// The first of the minutes that the clock skipped just before now's minute (daylight saving
// began, and now is the first minute after the gap): false when the minute before now was shown.
bool MinutesSkippedBefore(const SYSTEMTIME& now, SYSTEMTIME& first);
