// Task lists for the benchmarks, and the reporter that sets their times against targets.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// count tasks, every day at 23:<index % 60> with a few repetitions, so that nothing is due at
// the benchmarks' "now" and every task is searched in full.
inline std::string ManyTasks(int count) {
    std::string s = "[Settings]\r\nNumberOfTimes = " + std::to_string(count) + "\r\n";
    for (int i = 0; i < count; ++i) {
        s += "\r\n\r\n[" + std::to_string(i) + "]\r\n";
        for (int d = 0; d < 7; ++d)
            s += std::to_string(d) + " = " + (d % 2 ? "1" : "0") + "\r\n";
        s += "Path = \\Program Files\\Tools\\task" + std::to_string(i) +
             ".exe\r\nArg = --quiet\r\nHour = 9\r\nMinute = " + std::to_string(i % 60) +
             "\r\nPeriod = 15\r\nRepetition = 4\r\n";
    }
    return s;
}

// Whether a run ended without its figures: Google Benchmark 1.8 (Debian 13) tells it by the run's
// skipped, which replaced the error_occurred of 1.7 (Debian 12).
template <typename Run> bool RunFailed(const Run& run) {
    if constexpr (requires { run.skipped; })
        return run.skipped != decltype(run.skipped){};
    else
        return run.error_occurred;
}

// Prints the benchmarks as Google Benchmark does, and keeps each one's mean real time over its
// runs, by name, in milliseconds, for a summary against targets at the end.
class MeanTimes : public benchmark::ConsoleReporter {
  public:
    MeanTimes() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!RunFailed(run) && run.run_type == Run::RT_Iteration) {
                auto& [sum, count] = times_[run.run_name.str()];
                sum += run.GetAdjustedRealTime();
                ++count;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    double Mean(const std::string& name) const {
        const auto found = times_.find(name);
        return found == times_.end() ? 0 : found->second.first / found->second.second;
    }

  private:
    std::map<std::string, std::pair<double, int>> times_;
};
