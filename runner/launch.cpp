#include "task_runs.h"

#include "core/eventlog.h"
#include "system/shell.h"

namespace {

// Why a program could not be started, in words for the log.
std::u16string StartFailure(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return u"not found";
    case ERROR_ACCESS_DENIED: return u"not executable, or not permitted";
    case ERROR_NO_ASSOCIATION: return u"no program opens this kind of document";
    case ERROR_NOT_ENOUGH_MEMORY: return u"out of memory";
    }
    WCHAR number[34];
    return u"error " + std::u16string(_itow(static_cast<int>(error), number, 10));
}

} // namespace

std::u16string WideDateMinuteText(const SYSTEMTIME& t) {
    return Utf8ToWide(DateMinuteText(t));
}

std::u16string ProgramText(LPCWSTR file, LPCWSTR parameters) {
    return std::u16string(file ? file : u"") +
           (parameters && *parameters ? u" " + std::u16string(parameters) : u"");
}

int LaunchDueTasks(const SYSTEMTIME& now) {
    LoadTaskSettings();
    const int count = GetIniNumber(*SettingsStore, SettingsSection, NumberOfTimesKey);
    // The runs of minutes that the clock skipped just before now start now, once each.
    SYSTEMTIME skippedFrom{};
    const bool skipped = MinutesSkippedBefore(now, skippedFrom);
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
            if ((t.wHour == now.wHour && t.wMinute == now.wMinute) ||
                (skipped && !IsEarlier(t, skippedFrom) && IsEarlier(t, now)))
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
    // The log answers "did my task run, and if not, why?".
    const std::u16string task = ProgramText(file, parameters);
    if (ShellExecuteEx(&info))
        LogEvent(LogLevel::Info, u"started " + task);
    else
        LogEvent(LogLevel::Error,
                 u"could not start " + task + u": " + StartFailure(GetLastError()));
}
