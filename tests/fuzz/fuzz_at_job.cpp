// The at job reader. Every input is read three times:
// - as the text `at -c` prints, by ParseAtJobScript for a fixed install folder: it must not
//   crash, and a record it returns belongs to that folder;
// - as the makings of a trigger, an install folder and a desktop session (libFuzzer's
//   FuzzedDataProvider takes them from the bytes): the script AtJobScript writes, behind a
//   preamble like at's, must read back as the same record, whatever bytes the texts hold. The
//   session's variables and the texts may also carry a whole forged record ("# Tidewake
//   notification", its lines and a line feed before it); the job's own record must still win.
// - as the record of an install folder's jobs (.at-jobs): it must not crash, and a record it
//   reads, written again, reads back as the same jobs.

#include "system/at_job.h"
#include "core/files.h"
#include "fuzz_util.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr std::string_view kHome = "/home/user/.local/share/tidewake";
constexpr const char* kDesktopVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",
                                             "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};

// Host text ends at its first NUL, as an environment value or a C string does.
std::string CText(std::string text) {
    return text.substr(0, text.find('\0'));
}

// A device text ends at its first NUL character, as a trigger's LPWSTR does.
std::u16string WideCText(const std::string& bytes) {
    std::u16string text = Utf8ToWide(bytes);
    return text.substr(0, text.find(u'\0'));
}

// A record of its own for another program, at a minute of its own.
std::string ForgedRecord(const std::string& home) {
    return "\n# Tidewake notification\n# home: " + home +
           "\n# type: 2\n# event: 0\n# application: \\forged.exe\n# arguments: forged\n"
           "# start: 2001-02-03 04:05:06\nexec /forged\n";
}

// Text that may hold a forged record somewhere in it.
std::string MaybeForged(FuzzedDataProvider& in, std::string text, const std::string& home) {
    if (in.ConsumeBool())
        text.insert(in.ConsumeIntegralInRange<std::size_t>(0, text.size()), ForgedRecord(home));
    return CText(text);
}

// How at saves a variable of the registering process in front of the job's script: a line
// break becomes a quote, a line break and a quote; other characters but letters, digits and a
// few signs get a backslash.
std::string AtVariable(std::string_view name, std::string_view value) {
    std::string line = std::string(name) + '=';
    for (const unsigned char c : value) {
        if (c == '\n') {
            line += "\"\n\"";
            continue;
        }
        if (!std::isalnum(c) && std::string_view("%/{[]=}@+#,.:-_").find(static_cast<char>(c)) ==
                                    std::string_view::npos)
            line += '\\';
        line += static_cast<char>(c);
    }
    return line + "; export " + std::string(name) + '\n';
}

std::string AtPreamble(const std::string& saved) {
    return "#!/bin/sh\n# atrun uid=1000 gid=1000\n# mail user 0\numask 22\n" +
           AtVariable("SAVED", saved) +
           "cd /home/user || {\n\t echo 'Execution directory inaccessible' >&2\n\t exit 1\n}\n";
}

void ReadAnyText(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<AtJobRecord> record = ParseAtJobScript(text, kHome);
    if (record && record->home != kHome)
        fuzz::Fail("a record of \"%s\" read for \"%s\"", fuzz::Printable(record->home).c_str(),
                   std::string(kHome).c_str());
}

void WrittenAndReadBack(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);

    // A relative folder is taken from the working folder and trailing slashes go: the record
    // holds the folder the mapping uses.
    const std::string homeSetting = CText(in.ConsumeRandomLengthString(64));
    setenv("TIDEWAKE_HOME", homeSetting.empty() ? "/h" : homeSetting.c_str(), 1);
    ResetFolderMapping();
    const std::string home = InstallFolder();

    for (const char* name : kDesktopVariables) {
        if (in.ConsumeBool())
            setenv(name, MaybeForged(in, in.ConsumeRandomLengthString(64), home).c_str(), 1);
        else
            unsetenv(name);
    }
    std::u16string application =
        WideCText(MaybeForged(in, in.ConsumeRandomLengthString(128), home));
    std::u16string arguments = WideCText(MaybeForged(in, in.ConsumeRandomLengthString(128), home));
    const std::string saved = MaybeForged(in, in.ConsumeRandomLengthString(64), home);

    CE_NOTIFICATION_TRIGGER trigger{};
    trigger.dwSize = 52;
    trigger.dwType = in.ConsumeIntegral<DWORD>();
    trigger.dwEvent = in.ConsumeIntegral<DWORD>();
    trigger.lpszApplication = in.ConsumeBool() ? application.data() : nullptr;
    trigger.lpszArguments = in.ConsumeBool() ? arguments.data() : nullptr;
    SYSTEMTIME& s = trigger.stStartTime;
    for (WORD* field : {&s.wYear, &s.wMonth, &s.wDay, &s.wHour, &s.wMinute, &s.wSecond})
        *field = in.ConsumeIntegral<WORD>();
    if (!trigger.lpszApplication) application.clear();
    if (!trigger.lpszArguments) arguments.clear();

    const std::string text = AtPreamble(saved) + AtJobScript(trigger);
    const std::optional<AtJobRecord> record = ParseAtJobScript(text, home);
    if (!record) fuzz::Fail("a job made here is not read back:\n%s", fuzz::Printable(text).c_str());
    const SYSTEMTIME& r = record->start;
    const bool same = record->home == home && record->type == trigger.dwType &&
                      record->event == trigger.dwEvent && record->application == application &&
                      record->arguments == arguments && r.wYear == s.wYear &&
                      r.wMonth == s.wMonth && r.wDay == s.wDay && r.wHour == s.wHour &&
                      r.wMinute == s.wMinute && r.wSecond == s.wSecond;
    if (!same)
        fuzz::Fail("read back differently:\n  home \"%s\" application \"%s\" arguments \"%s\" "
                   "start %s\nfrom:\n%s",
                   fuzz::Printable(record->home).c_str(),
                   fuzz::Printable(record->application).c_str(),
                   fuzz::Printable(record->arguments).c_str(), fuzz::Show(r).c_str(),
                   fuzz::Printable(text).c_str());
}

// A record that reads, written again, reads back as the same jobs: a listing never keeps a record
// that it would read as other jobs.
void JobListReadBack(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<AtJobList> jobs = ParseAtJobList(text, kHome);
    if (!jobs) return;
    for (const auto& [job, record] : *jobs)
        if (job <= 0 || record.home != kHome) std::abort();
    const std::string written = AtJobListText(*jobs);
    if (ParseAtJobList(written, kHome) != jobs) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadAnyText(data, size);
    WrittenAndReadBack(data, size);
    JobListReadBack(data, size);
    return 0;
}
