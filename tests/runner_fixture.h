// The fixture of the runner's logic tests: a private install folder with a settings.ini written
// from a compact description, a fresh run state and a fresh stand-in system.
#pragma once

#include "fake_system.h"
#include "core/files.h"
#include "runner.h"
#include "settings_text.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// A local time with its day of week filled in.
inline SYSTEMTIME At(int y, int mo, int d, int h, int mi) {
    SYSTEMTIME st{static_cast<WORD>(y), static_cast<WORD>(mo), 0, static_cast<WORD>(d),
                  static_cast<WORD>(h), static_cast<WORD>(mi), 0, 0};
    double day = 0;
    SystemTimeToVariantTime(&st, &day);
    SYSTEMTIME back{};
    VariantTimeToSystemTime(day, &back);
    st.wDayOfWeek = back.wDayOfWeek;
    return st;
}

inline std::string Show(const SYSTEMTIME& t) {
    if (t.wYear == 1900) return "none";
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute);
    return text;
}

class RunnerTest : public ::testing::Test {
  protected:
    testutil::TempDir home;
    testutil::ScopedEnv homeEnv{"TIDEWAKE_HOME", home.path.string()};

    void SetUp() override {
        ResetFolderMapping();
        fake::Reset();
        SettingsStore = NewSettingsIni();
        ForgetLoadedTaskSettings();
        ResetPlannedTime();
    }
    void TearDown() override {
        delete SettingsStore;
        SettingsStore = nullptr;
        ResetFolderMapping();
    }
    void WriteSettings(const std::string& text) {
        testutil::WriteFile(home / "settings.ini", text);
    }
    void WriteTasks(const std::vector<TaskText>& tasks,
                    std::optional<long long> count = std::nullopt) {
        WriteSettings(SettingsText(tasks, count));
    }
    // A fresh store, as a new start of the runner has.
    void NewStart() {
        delete SettingsStore;
        SettingsStore = NewSettingsIni();
        ForgetLoadedTaskSettings();
        ResetPlannedTime();
    }
};
