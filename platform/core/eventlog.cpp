// The system log over syslog(3). Nothing is buffered: every line is sent when it is logged.
//
// Not implemented: event sources, categories and binary data of a desktop event log.

#include "core/eventlog.h"

#include <cstdio>
#include <syslog.h>

namespace {

void OpenLog() {
    static const bool opened = (openlog("tidewake", LOG_PID, LOG_USER), true);
    (void)opened;
}

int Priority(LogLevel level) {
    switch (level) {
    case LogLevel::Error: return LOG_ERR;
    case LogLevel::Warning: return LOG_WARNING;
    case LogLevel::Info: return LOG_INFO;
    }
    return LOG_INFO;
}

} // namespace

void LogEvent(LogLevel level, std::u16string_view text) {
    OpenLog();
    const std::string line = WideToUtf8(text);
    syslog(Priority(level), "%s", line.c_str());
}

void ReportProblem(std::u16string_view text) {
    const std::string line = "Tidewake: " + WideToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    LogEvent(LogLevel::Error, text);
}
