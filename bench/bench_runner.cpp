// The runner's next-run search and due-task search over 1000 tasks, the file already loaded.
#include "bench_common.h"
#include "core/files.h"
#include "runner.h"
#include "test_util.h"

#include <benchmark/benchmark.h>

namespace {

SYSTEMTIME Wednesday(int hour, int minute) {
    return {2026, 12, 3, 16, static_cast<WORD>(hour), static_cast<WORD>(minute), 0, 0};
}

// Loads 1000 tasks, then takes the file away: the searches' own loads then find nothing to
// overlay and the store keeps the loaded tasks.
void LoadedTasks(testutil::TempDir& home) {
    setenv("TIDEWAKE_HOME", home.path.c_str(), 1);
    ResetFolderMapping();
    testutil::WriteFile(home / "settings.ini", ManyTasks(1000));
    delete SettingsStore;
    SettingsStore = NewSettingsIni();
    LoadIniFile(*SettingsStore, SettingsPath);
    std::filesystem::remove(home / "settings.ini");
}

void BM_NextRunAndDueTasks1000(benchmark::State& state) {
    testutil::TempDir home;
    LoadedTasks(home);
    // 10:30: the tasks' runs of today (09:xx to 10:xx) are over or coming, nothing is due.
    const SYSTEMTIME now = Wednesday(10, 30);
    for (auto _ : state) {
        ResetPlannedTime();
        ComputeNextRun(now);
        LaunchDueTasks(now);
        benchmark::DoNotOptimize(PlannedTime);
    }
}
BENCHMARK(BM_NextRunAndDueTasks1000)->Unit(benchmark::kMicrosecond);

void BM_LoadSettings1000(benchmark::State& state) {
    testutil::TempDir home;
    setenv("TIDEWAKE_HOME", home.path.c_str(), 1);
    ResetFolderMapping();
    testutil::WriteFile(home / "settings.ini", ManyTasks(1000));
    for (auto _ : state) {
        CSimpleIniW* ini = NewSettingsIni();
        LoadIniFile(*ini, SettingsPath);
        delete ini;
    }
}
BENCHMARK(BM_LoadSettings1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
