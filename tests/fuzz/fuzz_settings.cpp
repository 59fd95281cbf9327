// settings.ini as the runner meets it. The file's bytes are written to a private install folder
// and loaded the way the runner loads them; then a timed start's steps run at a generated moment
// (clear, next-run search, registration, due-task search) over the stand-in system, so nothing
// is really registered or started.
//
// An input is six bytes of moment, then the bytes of settings.ini:
//   year   1601 + (b0 * 256 + b1) % 8399
//   month  1 + b2 % 12
//   day    1 + b3 % (the days of that month)
//   hour   b4 % 24
//   minute b5 % 60
// so any prefix is a real local time with its weekday, as GetLocalTime gives one.
//
// Properties:
// - a planned minute is a real date strictly after now's minute: a minute in the past would
//   make atd start the runner at once, over and over;
// - the wake-up registered is the planned minute;
// - a file that loads, saved and loaded again, gives the same task values (what Setup writes
//   back is what the runner then reads).

#include "fake_system.h"
#include "core/files.h"
#include "fuzz_util.h"
#include "runner.h"
#include "common/settings.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kMomentBytes = 6;
constexpr WCHAR kSavedAgainPath[] = u"\\Program Files\\Quillmoor\\Tidewake\\saved-again.ini";

int DaysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

SYSTEMTIME Moment(const std::uint8_t* b) {
    const int year = 1601 + (b[0] * 256 + b[1]) % 8399;
    const int month = 1 + b[2] % 12;
    SYSTEMTIME t{static_cast<WORD>(year),
                 static_cast<WORD>(month),
                 0,
                 static_cast<WORD>(1 + b[3] % DaysInMonth(year, month)),
                 static_cast<WORD>(b[4] % 24),
                 static_cast<WORD>(b[5] % 60),
                 0,
                 0};
    double day = 0;
    SYSTEMTIME withWeekday{};
    if (!SystemTimeToVariantTime(&t, &day) || !VariantTimeToSystemTime(day, &withWeekday))
        fuzz::Fail("the moment %s is no date", fuzz::Show(t).c_str());
    t.wDayOfWeek = withWeekday.wDayOfWeek;
    return t;
}

void WriteSettings(const std::uint8_t* data, std::size_t size) {
    const std::string path = InstallFolder() + "/settings.ini";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fuzz::Fail("cannot write %s", path.c_str());
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) fuzz::Fail("cannot write %s", path.c_str());
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

bool SameMinute(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return !IsEarlier(a, b) && !IsEarlier(b, a);
}

// The runner's start: a fresh store, a fresh stand-in system, nothing planned.
void NewStart() {
    delete SettingsStore;
    SettingsStore = NewSettingsIni();
    ResetPlannedTime();
    fake::Reset();
}

// The timed start's steps at now, as RunnerMain takes them for "tidecall".
void TimedStart(const SYSTEMTIME& now) {
    NewStart();
    ClearOwnNotifications(RunnerPath);
    ComputeNextRun(now);
    const SYSTEMTIME planned = PlannedTime;
    RegisterWakeUp(RunnerPath, TideCallVerb);

    if (planned.wYear != 1900) {
        double day = 0;
        if (!SystemTimeToVariantTime(&planned, &day))
            fuzz::Fail("planned %s is no date", fuzz::Show(planned).c_str());
        if (!IsEarlier(now, planned))
            fuzz::Fail("planned %s is not after now %s", fuzz::Show(planned).c_str(),
                       fuzz::Show(now).c_str());
        const std::vector<SYSTEMTIME>& registered = fake::Current().registered;
        if (registered.size() != 1 || !SameMinute(registered[0], planned))
            fuzz::Fail("planned %s but %zu wake-ups registered", fuzz::Show(planned).c_str(),
                       registered.size());
    } else if (!fake::Current().registered.empty()) {
        fuzz::Fail("nothing planned but a wake-up registered");
    }

    LaunchDueTasks(now);
}

// What the runner reads of a file: the count, and each task's texts by index (null: absent).
struct TaskValuesRead {
    int count = 0;
    std::vector<std::pair<int, std::vector<std::optional<std::u16string>>>> tasks;
    bool operator==(const TaskValuesRead&) const = default;
};

TaskValuesRead ReadValues(const CSimpleIniW& ini) {
    TaskValuesRead read;
    read.count = GetIniNumber(ini, SettingsSection, NumberOfTimesKey);
    for (const TaskSection& task : TaskSectionsBelow(ini, read.count)) {
        TaskTexts texts;
        ReadTaskTexts(*task.keys, texts);
        std::vector<std::optional<std::u16string>> values;
        for (LPCWSTR text : texts.days)
            values.push_back(text ? std::optional<std::u16string>(text) : std::nullopt);
        for (LPCWSTR text :
             {texts.path, texts.arg, texts.hour, texts.minute, texts.period, texts.repetition})
            values.push_back(text ? std::optional<std::u16string>(text) : std::nullopt);
        read.tasks.emplace_back(task.index, std::move(values));
    }
    return read;
}

std::string Describe(const TaskValuesRead& read) {
    std::string out = "count " + std::to_string(read.count);
    for (const auto& [index, values] : read.tasks) {
        out += "\n  [" + std::to_string(index) + "]";
        for (const auto& value : values)
            out += value ? " \"" + fuzz::Printable(*value) + "\"" : " (absent)";
    }
    return out;
}

void SavedAndLoadedAgain() {
    CSimpleIniW* first = NewSettingsIni();
    if (LoadIniFile(*first, SettingsPath) >= 0) {
        if (SaveIniFile(*first, kSavedAgainPath) != SI_OK)
            fuzz::Fail("a loaded file cannot be saved");
        CSimpleIniW* second = NewSettingsIni();
        if (LoadIniFile(*second, kSavedAgainPath) < 0) fuzz::Fail("a saved file cannot be loaded");
        const TaskValuesRead before = ReadValues(*first), after = ReadValues(*second);
        if (!(before == after))
            fuzz::Fail("saving changes the task values\nloaded: %s\nsaved and loaded: %s",
                       Describe(before).c_str(), Describe(after).c_str());
        delete second;
    }
    delete first;
}

// One harmless task at 10:00 every day must be planned: otherwise the private folder is not one
// the runner reads from, and every input would test nothing.
void CheckTheFolderIsRead() {
    const std::string text = "[Settings]\r\nNumberOfTimes = 1\r\n[0]\r\n0 = 1\r\n1 = 1\r\n2 = 1\r\n"
                             "3 = 1\r\n4 = 1\r\n5 = 1\r\n6 = 1\r\nHour = 10\r\n";
    WriteSettings(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const std::uint8_t morning[kMomentBytes] = {0x01, 0x9F, 4, 14, 9, 0}; // 2016-05-15 09:00
    TimedStart(Moment(morning));
    if (PlannedTime.wYear == 1900 || PlannedTime.wHour != 10)
        fuzz::Fail("the runner reads no tasks from %s", InstallFolder().c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TIDEWAKE_HOME", fuzz::PrivateFolder().c_str(), 1);
    setenv("TIDEWAKE_ROOT", fuzz::PrivateFolder().c_str(), 1);
    ResetFolderMapping();
    CheckTheFolderIsRead();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kMomentBytes) return -1;
    const SYSTEMTIME now = Moment(data);
    WriteSettings(data + kMomentBytes, size - kMomentBytes);
    TimedStart(now);
    SavedAndLoadedAgain();
    return 0;
}
