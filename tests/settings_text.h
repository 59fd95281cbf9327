// settings.ini as the tests write it: tasks from a compact description, in the file's layout.
#pragma once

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
