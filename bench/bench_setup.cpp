// Setup with 1000 tasks: refilling the task list, and the start of the program to its main
// window shown beside the start of a minimal Qt Widgets program that shows one empty window.
#include "bench_common.h"
#include "drive.h"
#include "files.h"
#include "host.h"
#include "setup.h"
#include "test_util.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Refilling the list of 1000 tasks: from a settings.ini that Setup holds already (arg 0), and
// from one written anew, as after a save (arg 1).
void BM_FillTaskList1000(benchmark::State& state) {
    testutil::TempDir home;
    testutil::FolderEnv folders(home.path.string(), std::nullopt);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string tasks = ManyTasks(1000);
    testutil::WriteFile(home / "settings.ini", tasks);
    const HWND window = CreateMainWindow(GetModuleHandleW(nullptr), SW_SHOW);
    PumpMessages();
    for (auto _ : state) {
        if (state.range(0)) {
            state.PauseTiming();
            testutil::WriteFile(home / "settings.ini.new", tasks);
            std::filesystem::rename(home / "settings.ini.new", home / "settings.ini");
            ForgetLoadedSettings();
            state.ResumeTiming();
        }
        FillTaskList(TaskList, window);
        // The rows on the screen are drawn as part of the refill a user sees.
        UpdateWindow(TaskList);
    }
    DestroyWindow(window);
    DiscardMessages();
}
BENCHMARK(BM_FillTaskList1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the editor on a task of 1000 and closing it again with its Cancel key.
void BM_OpenAndCloseEditor(benchmark::State& state) {
    testutil::TempDir home;
    testutil::FolderEnv folders(home.path.string(), std::nullopt);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testutil::WriteFile(home / "settings.ini", ManyTasks(1000));
    const HWND window = CreateMainWindow(GetModuleHandleW(nullptr), SW_SHOW);
    PumpMessages();
    SelectedTask = 500;
    for (auto _ : state) {
        UserLater([] { UserPressKey(GetForegroundWindow(), VK_F2); });
        EditorMode = 1;
        benchmark::DoNotOptimize(OpenTaskEditor());
    }
    DestroyWindow(window);
    DiscardMessages();
}
BENCHMARK(BM_OpenAndCloseEditor)->Unit(benchmark::kMillisecond)->UseRealTime();

int AnswerYes(LPCWSTR, LPCWSTR, UINT) {
    return IDYES;
}

// Deleting the first of 1000 tasks: the question answered, 999 tasks moved down, the file saved,
// the runner started and the list filled again.
void BM_DeleteFirstOf1000(benchmark::State& state) {
    testutil::TempDir home;
    testutil::FolderEnv folders(home.path.string(), std::nullopt);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string tasks = ManyTasks(1000);
    testutil::WriteFile(home / "settings.ini", tasks);
    const HWND window = CreateMainWindow(GetModuleHandleW(nullptr), SW_SHOW);
    PumpMessages();
    SetMessageBoxWatcher(AnswerYes);
    for (auto _ : state) {
        state.PauseTiming();
        testutil::WriteFile(home / "settings.ini", tasks);
        SettingsIni.Reset();
        ForgetLoadedSettings();
        FillTaskList(TaskList, window);
        state.ResumeTiming();
        DeleteSelectedTask();
    }
    SetMessageBoxWatcher(nullptr);
    DestroyWindow(window);
    DiscardMessages();
}
BENCHMARK(BM_DeleteFirstOf1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two starts run turn about, so both see the same machine.
void RunProbe(benchmark::State& state, const char* probe) {
    testutil::TempDir home;
    testutil::ScopedEnv env("TIDEWAKE_HOME", home.path.string());
    testutil::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    testutil::WriteFile(home / "settings.ini", ManyTasks(1000));
    for (auto _ : state) {
        const HostRunResult r = RunHostProgram({probe});
        if (r.exitCode != 0) return state.SkipWithError("the probe failed");
    }
}

void BM_SetupStartToWindow1000(benchmark::State& state) {
    RunProbe(state, SETUP_START_PROBE);
}
void BM_MinimalQtStartToWindow(benchmark::State& state) {
    RunProbe(state, QT_MINIMAL_PROBE);
}
BENCHMARK(BM_MinimalQtStartToWindow)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_SetupStartToWindow1000)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_MinimalQtStartToWindow)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_SetupStartToWindow1000)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
