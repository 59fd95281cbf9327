// The system log: what the programs record for a user who later asks what ran and why not. On
// this host it is syslog (the journal where there is one), under the identifier "tidewake".
#pragma once

#include "core/device.h"

#include <string_view>

enum class LogLevel { Error, Warning, Info };

// One line in the system log.
void LogEvent(LogLevel level, std::u16string_view text);
// A problem the user must learn of: one line on standard error and in the system log.
void ReportProblem(std::u16string_view text);
