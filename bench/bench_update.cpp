// "Tidewake.exe update" end to end beside the at work it does, done by hand on one job: listing
// the queue, reading the one job back, removing it and submitting a new one. Twenty jobs of
// another program stand in the user's queue throughout, as on a machine where the user has jobs
// of their own. The runs take turns, so each side sees the same machine, and the end of the run
// sets the runner's times against the by-hand ones and their targets.
//
// TIDEWAKE_BENCH_BEFORE may name another build of Tidewake.exe, which then runs in the same turns,
// so a change is measured against the program before it in one run.
//
// BM_FirstListing gives an update's time when the known-jobs file (.at-jobs) is missing and 1000
// jobs of another program stand in the queue, each of which is read back.
//
// What a run is made of: the by-hand benchmark gives each at command's time (counters), the start
// benchmark the runner's start and end alone (--version), and bench_runner the loading and the
// search in a running process.
#include "bench_common.h"
#include "system/run_host_program.h"
#include "test_util.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int OtherJobs = 20;
constexpr const char* Script = "# a job like the runner's\ncd / || exit 1\nexec '/bin/true' "
                               "'tidecall'\n";

long SubmitJob(const std::string& script) {
    const HostRunResult r = RunHostProgram({"at", "-t", "203501031115"}, script);
    const std::size_t pos = r.err.find("job ");
    return pos == std::string::npos ? -1 : std::atol(r.err.c_str() + pos + 4);
}

// Jobs of another program in the queue for the whole run.
struct OtherProgramsJobs {
    std::vector<long> jobs;
    explicit OtherProgramsJobs(int count = OtherJobs) {
        for (int i = 0; i < count; ++i)
            jobs.push_back(SubmitJob("/usr/bin/true\n"));
    }
    ~OtherProgramsJobs() {
        for (const long job : jobs)
            RunHostProgram({"atrm", std::to_string(job)});
    }
};

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// An install folder with its tasks and a link to the runner, planned once.
struct Install {
    testutil::TempDir home;
    std::string runner = home / "Tidewake.exe";
    Install(const std::string& program, int tasks) {
        fs::create_symlink(program, runner);
        testutil::WriteFile(home / "settings.ini", ManyTasks(tasks));
        Run("update");
    }
    ~Install() { Run("stop"); }
    void Run(const char* verb) const {
        const std::vector<std::string> env = Environment();
        RunHostProgram({runner, verb}, {}, &env);
    }
    std::vector<std::string> Environment() const {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with("TIDEWAKE_HOME=")) env.emplace_back(*e);
        env.push_back("TIDEWAKE_HOME=" + home.path.string());
        return env;
    }
};

void RunnerUpdate(benchmark::State& state, std::string program) {
    if (!testutil::EnsureAtd()) return state.SkipWithError("atd is not running");
    const OtherProgramsJobs others;
    const Install install(program, static_cast<int>(state.range(0)));
    const std::vector<std::string> env = install.Environment();
    for (auto _ : state) {
        const HostRunResult r = RunHostProgram({install.runner, "update"}, {}, &env);
        if (r.exitCode != 0) return state.SkipWithError("update failed");
    }
    state.counters["tasks"] = static_cast<double>(state.range(0));
}

void SameAtWorkByHand(benchmark::State& state) {
    if (!testutil::EnsureAtd()) return state.SkipWithError("atd is not running");
    const OtherProgramsJobs others;
    long job = SubmitJob(Script);
    std::map<std::string, double> spent;
    for (auto _ : state) {
        auto t = Clock::now();
        const auto lap = [&](const char* name) {
            const auto now = Clock::now();
            spent[name] += Milliseconds(now - t);
            t = now;
        };
        benchmark::DoNotOptimize(RunHostProgram({"atq"}).out);
        lap("atq_ms");
        benchmark::DoNotOptimize(RunHostProgram({"at", "-c", std::to_string(job)}).out);
        lap("at_c_ms");
        RunHostProgram({"atrm", std::to_string(job)});
        lap("atrm_ms");
        job = SubmitJob(Script);
        lap("at_t_ms");
    }
    RunHostProgram({"atrm", std::to_string(job)});
    for (const auto& [name, ms] : spent)
        state.counters[name] = ms / static_cast<double>(state.iterations());
}

// The first listing of a big queue: an update with 1000 jobs of another program in the queue and
// no record of them (.at-jobs removed before each run), so every job is read back.
constexpr int FirstListingJobs = 1000;

void FirstListing(benchmark::State& state, std::string program) {
    if (!testutil::EnsureAtd()) return state.SkipWithError("atd is not running");
    const OtherProgramsJobs others(FirstListingJobs);
    const Install install(program, 10);
    const std::vector<std::string> env = install.Environment();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(install.home / ".at-jobs");
        state.ResumeTiming();
        const HostRunResult r = RunHostProgram({install.runner, "update"}, {}, &env);
        if (r.exitCode != 0) return state.SkipWithError("update failed");
    }
    state.counters["foreign_jobs"] = FirstListingJobs;
}

// The runner's start and end alone: --version touches nothing.
void RunnerStart(benchmark::State& state, std::string program) {
    for (auto _ : state)
        benchmark::DoNotOptimize(RunHostProgram({program, "--version"}).out);
}

struct Target {
    int tasks;
    double ratio;
};
constexpr Target Targets[] = {{10, 1.3}, {1000, 1.6}};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* before = std::getenv("TIDEWAKE_BENCH_BEFORE");
    std::vector<std::pair<std::string, std::string>> runners{{"after", TIDEWAKE_EXE}};
    if (before && *before) runners.insert(runners.begin(), {"before", before});

    // Turn about: by hand, then each runner, for each task count, twice.
    for (int round = 0; round < 2; ++round)
        for (const Target& target : Targets) {
            benchmark::RegisterBenchmark("BM_SameAtWorkByHand", SameAtWorkByHand)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(2)
                ->UseRealTime();
            for (const auto& [name, program] : runners)
                benchmark::RegisterBenchmark(("BM_RunnerUpdate_" + name).c_str(), RunnerUpdate,
                                             program)
                    ->Arg(target.tasks)
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(2)
                    ->UseRealTime();
        }
    for (const auto& [name, program] : runners)
        benchmark::RegisterBenchmark(("BM_FirstListing_" + name).c_str(), FirstListing, program)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
    for (const auto& [name, program] : runners)
        benchmark::RegisterBenchmark(("BM_RunnerStart_" + name).c_str(), RunnerStart, program)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1)
            ->UseRealTime();

    MeanTimes summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();

    const double byHand = summary.Mean("BM_SameAtWorkByHand/min_time:2.000/real_time");
    if (byHand <= 0) return 0;
    std::printf("\n%-36s %10s %10s %8s %8s\n", "update against the same at work", "runner",
                "by hand", "ratio", "target");
    for (const auto& [name, program] : runners)
        for (const Target& target : Targets) {
            const double runner =
                summary.Mean("BM_RunnerUpdate_" + name + "/" + std::to_string(target.tasks) +
                             "/min_time:2.000/real_time");
            if (runner <= 0) continue;
            const double ratio = runner / byHand;
            std::printf("%-36s %7.1f ms %7.1f ms %7.2fx %7.1fx %s\n",
                        (name + ", " + std::to_string(target.tasks) + " tasks").c_str(), runner,
                        byHand, ratio, target.ratio, ratio <= target.ratio ? "met" : "NOT MET");
        }
    return 0;
}
