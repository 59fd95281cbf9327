// "Tidewake.exe update" with 1000 tasks, end to end, beside the at work it does done by hand:
// listing the queue, reading the one job back, removing it and submitting a new one. The runner's
// own start-up and planning should be small beside that work.
#include "bench_common.h"
#include "system/host.h"
#include "test_util.h"

#include <benchmark/benchmark.h>

#include <sstream>

namespace {

long SubmitJob(const std::string& script) {
    const HostRunResult r = RunHostProgram({"at", "-t", "203501031115"}, script);
    const std::size_t pos = r.err.find("job ");
    return pos == std::string::npos ? -1 : std::atol(r.err.c_str() + pos + 4);
}

void BM_RunnerUpdate1000(benchmark::State& state) {
    if (!testutil::EnsureAtd()) return state.SkipWithError("atd is not running");
    testutil::TempDir home;
    testutil::ScopedEnv env("TIDEWAKE_HOME", home.path.string());
    std::filesystem::create_symlink(TIDEWAKE_EXE, home / "Tidewake.exe");
    testutil::WriteFile(home / "settings.ini", ManyTasks(1000));
    RunHostProgram({home / "Tidewake.exe", "update"});
    for (auto _ : state)
        RunHostProgram({home / "Tidewake.exe", "update"});
    RunHostProgram({home / "Tidewake.exe", "stop"});
}
BENCHMARK(BM_RunnerUpdate1000)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_SameAtWorkByHand(benchmark::State& state) {
    if (!testutil::EnsureAtd()) return state.SkipWithError("atd is not running");
    const std::string script = "# a job like the runner's\ncd / || exit 1\nexec '/bin/true' "
                               "'tidecall'\n";
    long job = SubmitJob(script);
    for (auto _ : state) {
        const HostRunResult list = RunHostProgram({"atq"});
        benchmark::DoNotOptimize(list.out);
        const HostRunResult read = RunHostProgram({"at", "-c", std::to_string(job)});
        benchmark::DoNotOptimize(read.out);
        RunHostProgram({"atrm", std::to_string(job)});
        job = SubmitJob(script);
    }
    RunHostProgram({"atrm", std::to_string(job)});
}
BENCHMARK(BM_SameAtWorkByHand)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
