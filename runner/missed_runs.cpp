// The runs that a late timed start did not open. As on the device, a start opens only what is due
// at its own minute; on this host a start comes late when the machine slept or was off at its
// minute (no wake alarm, or a machine that ignored it) or atd was stopped, and the runs between
// are lost. The log tells each, so that `journalctl -t tidewake` answers "did my task run?" for
// them too.

#include "task_runs.h"

#include "core/eventlog.h"

#include <algorithm>

namespace {

// How many missed runs get a line of their own; the rest share one.
constexpr std::size_t MissedRunLines = 10;
// The most missed runs counted: a machine off for a year, with a thousand tasks every minute,
// would otherwise keep the start busy for minutes after its tasks were opened.
constexpr long MissedRunsCounted = 100000;

struct MissedRun {
    SYSTEMTIME time;
    std::size_t task;
};

// "06:45" of the date's text.
std::u16string HourMinuteText(const SYSTEMTIME& t) {
    const std::u16string date = WideDateMinuteText(t);
    return date.substr(date.rfind(u' ') + 1);
}

} // namespace

void ReportMissedRuns(const SYSTEMTIME& wakeUp, const SYSTEMTIME& now) {
    LoadTaskSettings();
    const int count = GetIniNumber(*SettingsStore, SettingsSection, NumberOfTimesKey);
    std::vector<TaskValues> tasks;
    for (const TaskSection& section : TaskSectionsBelow(*SettingsStore, count)) {
        tasks.emplace_back();
        ReadTask(*section.keys, tasks.back());
    }
    SYSTEMTIME firstDay = wakeUp, lastDay = now;
    firstDay.wHour = firstDay.wMinute = lastDay.wHour = lastDay.wMinute = 0;
    double day = 0, last = 0;
    if (tasks.empty() || !SystemTimeToVariantTime(&firstDay, &day) ||
        !SystemTimeToVariantTime(&lastDay, &last))
        return;

    // The runs of minutes that the clock skipped just before now were started now, not missed.
    SYSTEMTIME skippedFrom = now;
    MinutesSkippedBefore(now, skippedFrom);
    const std::u16string came = u" (the timed start came at " + WideDateMinuteText(now) + u")";
    long seen = 0; // the runs missed, up to MissedRunsCounted
    std::size_t told = 0;
    long rest = 0; // the runs missed past the lines of their own
    std::vector<bool> restOfTask(tasks.size());
    SYSTEMTIME restEnd{};
    const auto toRest = [&](const MissedRun& run) {
        ++rest;
        restOfTask[run.task] = true;
        if (IsEarlier(restEnd, run.time)) restEnd = run.time;
    };
    // The earliest of the runs kept for lines get them; the others join the rest.
    std::vector<MissedRun> kept;
    const auto keepEarliest = [&](std::size_t room) {
        std::stable_sort(kept.begin(), kept.end(), [](const MissedRun& a, const MissedRun& b) {
            return IsEarlier(a.time, b.time);
        });
        for (std::size_t i = room; i < kept.size(); ++i)
            toRest(kept[i]);
        if (kept.size() > room) kept.resize(room);
    };
    // Day by day, so that the lines come in the order of the runs.
    for (; day < last + 0.5 && seen < MissedRunsCounted; day += 1) {
        SYSTEMTIME date;
        if (!VariantTimeToSystemTime(day, &date)) break;
        const std::size_t room = MissedRunLines - told;
        for (std::size_t i = 0; i < tasks.size() && seen < MissedRunsCounted; ++i) {
            double base;
            if (date.wDayOfWeek > 6 || !tasks[i].runsOn[date.wDayOfWeek] ||
                !FirstRunOfDay(tasks[i], date, base))
                continue;
            ForEachRunOfDay(tasks[i], base, [&](const SYSTEMTIME& t) {
                if (IsEarlier(t, wakeUp) || !IsEarlier(t, skippedFrom)) return true;
                ++seen;
                if (room == 0) {
                    toRest({t, i});
                } else {
                    kept.push_back({t, i});
                    if (kept.size() >= 4 * MissedRunLines) keepEarliest(room);
                }
                return seen < MissedRunsCounted;
            });
        }
        keepEarliest(room);
        for (const MissedRun& run : kept)
            LogEvent(LogLevel::Warning,
                     u"did not start " + ProgramText(tasks[run.task].path, tasks[run.task].arg) +
                         u" at " + WideDateMinuteText(run.time) +
                         u": the machine was asleep or off at " + HourMinuteText(run.time) +
                         u", or atd was stopped" + came);
        told += kept.size();
        kept.clear();
    }
    if (rest == 0) return;
    WCHAR number[34];
    const std::u16string runs = _itow(static_cast<int>(rest), number, 10);
    const std::u16string because =
        u" either: the machine was asleep or off, or atd was stopped" + came;
    // Counting stopped part-way through a day, task after task: how far the runs went is not known.
    if (seen >= MissedRunsCounted) {
        LogEvent(LogLevel::Warning, u"did not start more than " + runs + u" more runs before " +
                                        WideDateMinuteText(now) + because);
        return;
    }
    const long tasksInRest = std::count(restOfTask.begin(), restOfTask.end(), true);
    LogEvent(LogLevel::Warning, u"did not start " + runs +
                                    (rest == 1 ? u" more run of " : u" more runs of ") +
                                    _itow(static_cast<int>(tasksInRest), number, 10) +
                                    (tasksInRest == 1 ? u" task up to " : u" tasks up to ") +
                                    WideDateMinuteText(restEnd) + because);
}
