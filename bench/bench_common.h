// Task lists for the benchmarks.
#pragma once

#include <string>

// count tasks, every day at 23:<index % 60> with a few repetitions, so that nothing is due at
// the benchmarks' "now" and every task is searched in full.
inline std::string ManyTasks(int count) {
    std::string s = "[Settings]\r\nNumberOfTimes = " + std::to_string(count) + "\r\n";
    for (int i = 0; i < count; ++i) {
        s += "\r\n\r\n[" + std::to_string(i) + "]\r\n";
        for (int d = 0; d < 7; ++d) s += std::to_string(d) + " = " + (d % 2 ? "1" : "0") + "\r\n";
        s += "Path = \\Program Files\\Tools\\task" + std::to_string(i) +
             ".exe\r\nArg = --quiet\r\nHour = 9\r\nMinute = " + std::to_string(i % 60) +
             "\r\nPeriod = 15\r\nRepetition = 4\r\n";
    }
    return s;
}
