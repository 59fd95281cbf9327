// The text of an at job: the script that at runs for a trigger, the environment at keeps with it,
// and reading a job's trigger back from what `at -c` prints.
//
// The script starts with the trigger in comment lines (the trigger header), which is how a job
// made here is read back, followed by the commands that start the application: every word
// single-quoted, so no path or argument is ever interpreted by the shell. at keeps most of the
// environment of the registering process, but not the desktop session's variables; the script
// sets those again, so a program started by the job finds the user's desktop. The header names
// the install folder the job belongs to, and only a job of this install folder reads back with a
// trigger: two installs (or two test runs) never take each other's jobs for their own.

#include "system/at_job.h"

#include "system/timed_start.h"
#include "core/files.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

extern char** environ;

namespace {

constexpr std::string_view JobMarker = "# Tidewake notification";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::string EncodeAtJobText(std::string_view text) {
    std::string out;
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '%') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string DecodeAtJobText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<unsigned long long> ParseDecimal(std::string_view text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    unsigned long long n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n;
}

namespace {

// A word for /bin/sh that stands for exactly its text.
std::string ShellQuote(std::string_view word) {
    std::string out = "'";
    for (const char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

// Whether a variable of the registering process chooses how that one program runs rather than
// belonging to the user's session. at saves the environment of the process that registers a
// job, and a task would inherit it: a Setup served over VNC (QT_QPA_PLATFORM=vnc) would serve
// every Qt program its tasks open over VNC too. Qt's platform variables choose a display for one
// program; without them Qt finds the desktop session from DISPLAY and WAYLAND_DISPLAY, as a
// program opened from the desktop's menu does. The desktop-wide theme (QT_QPA_PLATFORMTHEME)
// stays. TIDEWAKE_HOME and TIDEWAKE_ROOT are set by the job itself.
bool BelongsToRegisteringProgram(std::string_view name) {
    if (name.starts_with("TIDEWAKE_")) return true;
    return name.starts_with("QT_QPA_") && name != "QT_QPA_PLATFORMTHEME";
}

} // namespace

std::vector<std::string> AtJobEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        if (!BelongsToRegisteringProgram(entry.substr(0, entry.find('=')))) env.emplace_back(entry);
    }
    return env;
}

std::string AtJobScript(const CE_NOTIFICATION_TRIGGER& t) {
    const std::u16string application = t.lpszApplication ? t.lpszApplication : u"";
    const std::u16string arguments = t.lpszArguments ? t.lpszArguments : u"";

    std::string script;
    script += JobMarker;
    script += "\n# home: " + EncodeAtJobText(InstallFolder());
    script += "\n# type: " + std::to_string(t.dwType);
    script += "\n# event: " + std::to_string(t.dwEvent);
    script += "\n# application: " + EncodeAtJobText(WideToUtf8(application));
    script += "\n# arguments: " + EncodeAtJobText(WideToUtf8(arguments));
    script += "\n# start: " + AtJobStartText(t.stStartTime);
    script += "\ncd / || exit 1\n";
    const auto set = [&](const char* name, const std::string& value) {
        script += name;
        script += '=' + ShellQuote(value) + "; export " + name + '\n';
    };
    set("TIDEWAKE_HOME", InstallFolder());
    set("TIDEWAKE_ROOT", RootFolder());
    // at is handed the start in UTC (SubmitJob, notify_at.cpp) and keeps that zone for the job: the
    // application gets the registering program's zone back.
    if (const char* zone = std::getenv("TZ"))
        set("TZ", zone);
    else
        script += "unset TZ\n";
    set(NotificationStartVariable, AtJobStartText(t.stStartTime));
    for (const char* name : DesktopVariables)
        if (const char* value = std::getenv(name)) set(name, value);
    script += "exec " + ShellQuote(DevicePathToHost(application));
    for (const std::u16string& word : CommandLineToWords(arguments))
        script += ' ' + ShellQuote(WideToUtf8(word));
    script += '\n';
    return script;
}

std::optional<AtJobTrigger> ParseAtJobScript(std::string_view script, std::string_view home) {
    // The trigger header is the first marker line. at's own preamble comes before it, and writes
    // a line
    // break inside a saved value as a quote, a line break and a quote, so none of its lines can
    // be the bare marker; everything after the header (the variables this layer sets, the
    // command) may hold any text, so a marker there is text, not a header.
    std::size_t at = std::string_view::npos;
    for (std::size_t from = 0; at == std::string_view::npos;) {
        const std::size_t hit = script.find(JobMarker, from);
        if (hit == std::string_view::npos) return std::nullopt;
        if ((hit == 0 || script[hit - 1] == '\n') &&
            (hit + JobMarker.size() == script.size() || script[hit + JobMarker.size()] == '\n'))
            at = hit;
        from = hit + 1;
    }

    AtJobTrigger trigger;
    bool haveHome = false, haveStart = false;
    std::string_view rest = script.substr(at + JobMarker.size());
    while (!rest.empty()) {
        if (rest.front() == '\n') rest.remove_prefix(1);
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        if (!line.starts_with("# ")) break;
        const std::size_t colon = line.find(": ");
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(2, colon - 2), value = line.substr(colon + 2);
        if (key == "home") {
            trigger.home = DecodeAtJobText(value), haveHome = true;
        } else if (key == "type") {
            trigger.type =
                static_cast<DWORD>(std::strtoul(std::string(value).c_str(), nullptr, 10));
        } else if (key == "event") {
            trigger.event =
                static_cast<DWORD>(std::strtoul(std::string(value).c_str(), nullptr, 10));
        } else if (key == "application") {
            trigger.application = Utf8ToWide(DecodeAtJobText(value));
        } else if (key == "arguments") {
            trigger.arguments = Utf8ToWide(DecodeAtJobText(value));
        } else if (key == "start") {
            if (const std::optional<SYSTEMTIME> start = ParseAtJobStart(value)) {
                trigger.start = *start;
                haveStart = true;
            }
        }
    }
    if (!haveHome || !haveStart || !SameFolder(trigger.home, home)) return std::nullopt;
    return trigger;
}

bool SameFolder(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // A path with a NUL names no file.
    if (a.find('\0') != std::string_view::npos || b.find('\0') != std::string_view::npos)
        return false;
    struct stat sa {
    }, sb{};
    return stat(std::string(a).c_str(), &sa) == 0 && stat(std::string(b).c_str(), &sb) == 0 &&
           S_ISDIR(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::vector<std::string_view> SplitAtJobTexts(std::string_view out) {
    constexpr std::string_view Head = "#!/bin/sh\n# atrun uid=";
    std::vector<std::string_view> texts;
    std::size_t start = std::string_view::npos;
    for (std::size_t at = 0; (at = out.find(Head, at)) != std::string_view::npos; ++at) {
        if (at != 0 && out[at - 1] != '\n') continue;
        if (start != std::string_view::npos) texts.push_back(out.substr(start, at - start));
        start = at;
    }
    if (start != std::string_view::npos) texts.push_back(out.substr(start));
    return texts;
}

std::string AtJobStartText(const SYSTEMTIME& s) {
    return DateMinuteText(s, /*withSeconds=*/true);
}

std::optional<SYSTEMTIME> ParseAtJobStart(std::string_view text) {
    // The text comes from the at spool or the install folder, where anyone who can write there
    // may have put it: only what AtJobStartText writes is a start, digits and the separators
    // exactly (no signs, no white space, nothing after the seconds).
    constexpr char Separators[] = "-- ::";
    WORD fields[6] = {};
    for (int i = 0; i < 6; ++i) {
        std::size_t digits = 0;
        unsigned long value = 0;
        for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
            value = value * 10 + static_cast<unsigned>(text[digits] - '0');
            if (value > 0xFFFF) return std::nullopt;
        }
        if (digits == 0) return std::nullopt;
        fields[i] = static_cast<WORD>(value);
        text.remove_prefix(digits);
        if (i == 5) break;
        if (text.empty() || text.front() != Separators[i]) return std::nullopt;
        text.remove_prefix(1);
    }
    if (!text.empty()) return std::nullopt;
    return SYSTEMTIME{fields[0], fields[1], 0, fields[2], fields[3], fields[4], fields[5], 0};
}

bool operator==(const AtJobTrigger& a, const AtJobTrigger& b) {
    return a.home == b.home && a.type == b.type && a.event == b.event &&
           a.application == b.application && a.arguments == b.arguments &&
           AtJobStartText(a.start) == AtJobStartText(b.start);
}
