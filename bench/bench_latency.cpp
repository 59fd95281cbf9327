// How late a task's program starts after its minute, on the real atd: a task runs every minute,
// its program (start_time_probe) records the moment it started, and the delay past each whole
// minute is the time atd, the job's shell, the runner's start, its re-plan and its launch took.
// The runner's own share is measured apart: started directly, as atd would, in a minute at which
// a task is due, from its start to its task's program started. Takes about seven minutes.
//   bench_latency [minutes, at least 5]
#include "system/run_host_program.h"
#include "test_util.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double LatencyTarget = 0.1; // seconds after the minute, median
constexpr double ShareTarget = 0.05;  // seconds of the runner's own, median

long long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// settings.ini with ten tasks: the first opens the probe at hour:minute and then every minute
// for the given number of runs; nine others run in the evening, as a user's other tasks would.
std::string Settings(int hour, int minute, int repetitions, const std::string& record) {
    std::string s = "[Settings]\r\nNumberOfTimes = 10\r\n";
    for (int i = 0; i < 10; ++i) {
        s += "\r\n\r\n[" + std::to_string(i) + "]\r\n";
        for (int d = 0; d < 7; ++d)
            s += std::to_string(d) + " = 1\r\n";
        if (i == 0)
            s += "Path = \\probe\r\nArg = " + record + "\r\nHour = " + std::to_string(hour) +
                 "\r\nMinute = " + std::to_string(minute) +
                 "\r\nPeriod = " + std::to_string(repetitions > 0 ? 1 : 0) +
                 "\r\nRepetition = " + std::to_string(repetitions) + "\r\n";
        else
            s += "Path = \\Program Files\\Tools\\task" + std::to_string(i) +
                 ".exe\r\nArg = --quiet\r\nHour = 21\r\nMinute = " + std::to_string(i) +
                 "\r\nPeriod = 0\r\nRepetition = 0\r\n";
    }
    return s;
}

std::vector<long long> Recorded(const std::string& path) {
    std::vector<long long> starts;
    std::FILE* in = std::fopen(path.c_str(), "r");
    if (!in) return starts;
    for (long long t; std::fscanf(in, "%lld", &t) == 1;)
        starts.push_back(t);
    std::fclose(in);
    return starts;
}

std::tm LocalNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

} // namespace

int main(int argc, char** argv) {
    const int minutes = std::max(5, argc > 1 ? std::atoi(argv[1]) : 5);
    if (!testutil::EnsureAtd()) {
        std::fprintf(stderr, "atd is not running\n");
        return 1;
    }
    testutil::TempDir home, root;
    const testutil::FolderEnv folders(home.path.string(), root.path.string());
    fs::copy_file(START_TIME_PROBE, root / "probe");
    fs::create_symlink(TIDEWAKE_EXE, home / "Tidewake.exe");
    const std::string runner = home / "Tidewake.exe";

    // The runner's own share: started as atd starts it, in a minute at which the probe is due,
    // to the probe's start. Samples whose minute turned meanwhile are dropped.
    std::vector<double> shares;
    const std::string direct = home / "direct.txt";
    while (shares.size() < 20) {
        const std::tm now = LocalNow();
        if (now.tm_sec > 55) {
            std::this_thread::sleep_for(std::chrono::seconds(6));
            continue;
        }
        testutil::WriteFile(home / "settings.ini", Settings(now.tm_hour, now.tm_min, 0, direct));
        fs::remove(direct);
        const long long started = NowNs();
        RunHostProgram({runner, "tidecall"});
        for (int i = 0; i < 200 && Recorded(direct).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::vector<long long> probe = Recorded(direct);
        if (!probe.empty() && LocalNow().tm_min == now.tm_min)
            shares.push_back(static_cast<double>(probe.front() - started) / 1e9);
    }

    // Whole minutes on the real atd: the probe every minute from the next on.
    const std::string record = home / "minutes.txt";
    // The runs stay within one day, as a task's runs do: near midnight the first waits for it.
    std::tm next = LocalNow();
    if (next.tm_hour == 23 && next.tm_min + minutes >= 59)
        std::this_thread::sleep_for(
            std::chrono::seconds(60 * (60 - next.tm_min) - next.tm_sec + 1));
    next = LocalNow();
    if (next.tm_sec > 50) std::this_thread::sleep_for(std::chrono::seconds(12)), next = LocalNow();
    int minute = next.tm_min + 1, hour = next.tm_hour;
    if (minute == 60) minute = 0, hour += 1;
    testutil::WriteFile(home / "settings.ini", Settings(hour, minute, minutes - 1, record));
    RunHostProgram({runner, "update"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(minutes + 2);
    while (Recorded(record).size() < static_cast<std::size_t>(minutes) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    RunHostProgram({runner, "stop"});

    std::vector<double> delays;
    for (const long long t : Recorded(record))
        delays.push_back(static_cast<double>(t % 60'000'000'000LL) / 1e9);
    std::printf("start after the minute, real atd: %zu minutes:", delays.size());
    for (const double d : delays)
        std::printf(" %.3f", d);
    std::printf(" s\n");
    const double delay = Median(delays), share = Median(shares);
    std::printf("%-44s %8.3f s %8.3f s %s\n", "a task's program, median after its minute", delay,
                LatencyTarget, delays.size() >= 5 && delay <= LatencyTarget ? "met" : "NOT MET");
    std::printf("%-44s %8.3f s %8.3f s %s\n", "the runner's own share, median of 20", share,
                ShareTarget, share < ShareTarget ? "met" : "NOT MET");
    std::sort(shares.begin(), shares.end());
    std::printf("runner's share: %.3f to %.3f s\n", shares.front(), shares.back());
    return 0;
}
