// The fixture of the runner's logic tests: a private install folder with a settings.ini written
// from a compact description, a fresh run state and a fresh stand-in system.
#pragma once

#include "fake_system.h"
#include "files.h"
#include "runner.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// One task as the test writes it: flags Sunday first, as stored ("0" to "6").
struct TaskText {
    std::string days = "1111111";
    std::string hour = "0", minute = "0", period = "0", repetition = "0";
    std::string path = "\\Windows\\app.exe";
    std::string arg = "";
};

constexpr const char* EveryDay = "1111111";

inline TaskText Task(const char* days, const char* hour, const char* minute,
                     const char* period = "0", const char* repetition = "0",
                     const char* path = "\\Windows\\app.exe", const char* arg = "") {
    return {days, hour, minute, period, repetition, path, arg};
}

inline std::string SettingsText(const std::vector<TaskText>& tasks,
                                std::optional<long long> count = std::nullopt) {
    std::string s = "[Settings]\r\nNumberOfTimes = " +
                    std::to_string(count ? *count : static_cast<long long>(tasks.size())) + "\r\n";
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const TaskText& t = tasks[i];
        s += "\r\n\r\n[" + std::to_string(i) + "]\r\n";
        for (int d = 0; d < 7; ++d)
            s += std::to_string(d) + " = " + t.days[d] + "\r\n";
        s += "Path = " + t.path + "\r\nArg = " + t.arg + "\r\nHour = " + t.hour +
             "\r\nMinute = " + t.minute + "\r\nPeriod = " + t.period +
             "\r\nRepetition = " + t.repetition + "\r\n";
    }
    return s;
}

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
        ResetPlannedTime();
    }
};
