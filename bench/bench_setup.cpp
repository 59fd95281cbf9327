// Setup with 1000 tasks: refilling the task list, and the start of the program to its main
// window shown beside the start of a plain Qt Widgets program that reads the same file and shows
// the same rows (the reference), and of a minimal one that shows one empty window.
#include "bench_common.h"
#include "probe_clock.h"
#include "testing/drive.h"
#include "core/files.h"
#include "system/run_host_program.h"
#include "setup.h"
#include "wake_notice.h"
#include "test_util.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include <utility>

namespace {

// Setup's main window over 1000 tasks in a private install folder, without a display.
struct SetupWith1000Tasks {
    testutil::TempDir home;
    testutil::FolderEnv folders{home.path.string(), std::nullopt};
    const std::string tasks = ManyTasks(1000);
    HWND window = nullptr;
    SetupWith1000Tasks() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // What is timed is Setup's own work, not the at queue's answer to its start-up check.
        CheckWakeUpService = [] { return NotificationService::Ready; };
        CheckWakeAlarmService = [] { return WakeAlarmState::Ready; };
        testutil::WriteFile(home / "settings.ini", tasks);
        window = CreateMainWindow(GetModuleHandleW(nullptr), SW_SHOW);
        PumpMessages();
    }
    ~SetupWith1000Tasks() {
        DestroyWindow(window);
        DiscardMessages();
    }
};

// Refilling the list of 1000 tasks: from a settings.ini that Setup holds already (arg 0), and
// from one written anew, as after a save (arg 1).
void BM_FillTaskList1000(benchmark::State& state) {
    SetupWith1000Tasks setup;
    for (auto _ : state) {
        if (state.range(0)) {
            state.PauseTiming();
            testutil::WriteFile(setup.home / "settings.ini.new", setup.tasks);
            std::filesystem::rename(setup.home / "settings.ini.new", setup.home / "settings.ini");
            ForgetLoadedSettings();
            state.ResumeTiming();
        }
        FillTaskList(TaskList, setup.window);
        // The rows on the screen are drawn as part of the refill a user sees.
        UpdateWindow(TaskList);
    }
}
BENCHMARK(BM_FillTaskList1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the editor on a task of 1000 and closing it again with its Cancel key.
void BM_OpenAndCloseEditor(benchmark::State& state) {
    SetupWith1000Tasks setup;
    SelectedTask = 500;
    for (auto _ : state) {
        UserLater([] { UserPressKey(GetForegroundWindow(), VK_F2); });
        EditorMode = 1;
        benchmark::DoNotOptimize(OpenTaskEditor());
    }
}
BENCHMARK(BM_OpenAndCloseEditor)->Unit(benchmark::kMillisecond)->UseRealTime();

int AnswerYes(LPCWSTR, LPCWSTR, UINT) {
    return IDYES;
}

// Deleting the first of 1000 tasks: the question answered, 999 tasks moved down, the file saved,
// the runner started and the list filled again.
void BM_DeleteFirstOf1000(benchmark::State& state) {
    SetupWith1000Tasks setup;
    SetMessageBoxWatcher(AnswerYes);
    for (auto _ : state) {
        state.PauseTiming();
        testutil::WriteFile(setup.home / "settings.ini", setup.tasks);
        SettingsIni.Reset();
        ForgetLoadedSettings();
        FillTaskList(TaskList, setup.window);
        state.ResumeTiming();
        DeleteSelectedTask();
    }
    SetMessageBoxWatcher(nullptr);
}
BENCHMARK(BM_DeleteFirstOf1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the program picker on a folder of many programs, to its first list shown (then closed
// with Cancel).
void BM_OpenPickerOnFolderOf(benchmark::State& state) {
    SetupWith1000Tasks setup;
    testutil::TempDir device;
    testutil::FolderEnv folders(setup.home.path.string(), device.path.string());
    std::filesystem::create_directories(device.path / "Big");
    for (long i = 0; i < state.range(0); ++i)
        std::fclose(std::fopen((device / ("Big/file" + std::to_string(i) + ".exe")).c_str(), "w"));
    const std::u16string path = u"\\Big\\file7.exe";
    for (auto _ : state) {
        path.copy(PickedPath, path.size());
        PickedPath[path.size()] = 0;
        UserLater([] { UserPressKey(GetForegroundWindow(), VK_F2); });
        benchmark::DoNotOptimize(OpenDialog(IDD_PICKER, setup.window, ProgramPickerProc));
    }
    state.counters["files"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_OpenPickerOnFolderOf)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The two starts run turn about, so both see the same machine. Each is timed from the moment the
// probe is started to its window shown, as the probe reports it ("to shown"), and to the probe's
// end ("whole run", with the program's exit).
void RunProbe(benchmark::State& state, const char* probe) {
    testutil::TempDir home;
    testutil::ScopedEnv env("TIDEWAKE_HOME", home.path.string());
    testutil::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    testutil::WriteFile(home / "settings.ini", ManyTasks(1000));
    const bool toShown = state.range(0) == 0;
    for (auto _ : state) {
        const long long started = MonotonicNanoseconds();
        testutil::ScopedEnv clock("PROBE_STARTED_NS", std::to_string(started));
        const HostRunResult r = RunHostProgram({probe});
        const long long ended = MonotonicNanoseconds();
        if (r.exitCode != 0) return state.SkipWithError("the probe failed");
        const long long shown = std::atoll(r.out.c_str());
        if (shown <= 0) return state.SkipWithError("the probe did not report its window");
        state.SetIterationTime(static_cast<double>(toShown ? shown : ended - started) / 1e9);
    }
    state.SetLabel(toShown ? "to shown" : "whole run");
}

// The probes to their window shown, twice each, then to their end; every round turn about. The
// reference is a plain Qt program that reads the same file and shows the same rows; the minimal
// one shows an empty window.
const std::pair<const char*, const char*> Probes[] = {
    {"BM_MinimalQtStartToWindow", QT_MINIMAL_PROBE},
    {"BM_ReferenceQtStartToWindow1000", QT_REFERENCE_PROBE},
    {"BM_SetupStartToWindow1000", SETUP_START_PROBE},
};
const bool StartsRegistered = [] {
    for (const int measure : {0, 0, 1})
        for (const auto& [name, probe] : Probes)
            benchmark::RegisterBenchmark(name, RunProbe, probe)
                ->Arg(measure)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(2)
                ->UseManualTime();
    return true;
}();

// Setup's start to its window, against the reference's, may take at most this many times as long.
constexpr double StartTarget = 1.1;

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MeanTimes summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();
    const std::string shown = "/0/min_time:2.000/manual_time";
    const double setup = summary.Mean(std::string("BM_SetupStartToWindow1000") + shown);
    const double reference = summary.Mean(std::string("BM_ReferenceQtStartToWindow1000") + shown);
    if (setup <= 0 || reference <= 0) return 0;
    const double ratio = setup / reference;
    std::printf("\nSetup to its window, 1000 tasks: %.1f ms, the plain Qt program with the same "
                "rows: %.1f ms: %.2fx (target at most %.1fx) %s\n",
                setup, reference, ratio, StartTarget, ratio <= StartTarget ? "met" : "NOT MET");
    return 0;
}
