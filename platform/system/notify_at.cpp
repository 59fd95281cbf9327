// The notification database over the user's at queue (atd).
//
// A notification is an at job. Its script starts with a record of the trigger in comment lines,
// which is how a job made here is read back (at -c), followed by the commands that start the
// application: every word single-quoted, so no path or argument is ever interpreted by the
// shell. at keeps most of the environment of the registering process, but not the desktop
// session's variables; the script sets those again, so a program started by the job finds the
// user's desktop. A job records the install folder it belongs to, and only the jobs of this
// install folder carry a trigger: two installs (or two test runs) never touch each other's
// entries. Jobs of the user that this layer did not make are listed without a trigger record.
// Jobs that atd is running already are no longer registered and are not listed.
//
// Reading a job back costs a run of at -c, so a listing reads no job it need not: the jobs this
// install folder registered are kept, with their triggers, in the install folder (.at-jobs), and
// a remembered job that atq shows at its time is taken from there; the other jobs of the user are
// listed without a record, unread. A remembered job at another time is read back. The whole queue
// is read, and the record made anew, when that record is missing or garbled, when a remembered
// job is gone from the queue, or when a remembered number now belongs to a job that is not this
// install's. Registering, clearing and listing hold a lock on that file, so a listing never misses
// a job registered meanwhile.
//
// Not implemented: user notifications (dialogs, sounds), event and period triggers, replacing
// an existing notification through CeSetUserNotificationEx, end times.

#include "system/notify.h"

#include "system/at_job.h"
#include "core/files.h"
#include "host.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr std::string_view JobMarker = "# Tidewake notification";
constexpr double OneMinuteOfDay = 1.0 / 1440;

// What the last listing read back, by job number; a later fetch of the same job uses it.
std::map<long, std::optional<AtJobRecord>> KnownJobs;

// A notification's handle is its at job number (numbers start at 1, so no handle is null).
HANDLE JobHandle(long job) {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(job));
}

long JobOfHandle(HANDLE h) {
    const auto value = reinterpret_cast<std::uintptr_t>(h);
    return value <= 0x7FFFFFFF ? static_cast<long>(value) : -1;
}

// Header values stay on one line: '%', control characters and DEL are written as %XX.
std::string Encode(std::string_view text) {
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

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Decode(std::string_view text) {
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

// atq lists only the user's own jobs, but root's atq lists everybody's.
bool IsOwnJob(const std::string& owner) {
    if (geteuid() != 0) return true;
    static const std::string root = [] {
        const passwd* pw = getpwuid(0);
        return std::string(pw ? pw->pw_name : "root");
    }();
    return owner == root;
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

// The environment at keeps for a job: this process's, less what belongs to it alone.
std::vector<std::string> JobEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        if (!BelongsToRegisteringProgram(entry.substr(0, entry.find('=')))) env.emplace_back(entry);
    }
    return env;
}

} // namespace

std::string AtJobScript(const CE_NOTIFICATION_TRIGGER& t) {
    const std::u16string application = t.lpszApplication ? t.lpszApplication : u"";
    const std::u16string arguments = t.lpszArguments ? t.lpszArguments : u"";
    const SYSTEMTIME& s = t.stStartTime;
    char start[40];
    std::snprintf(start, sizeof start, "%04u-%02u-%02u %02u:%02u:%02u", s.wYear, s.wMonth, s.wDay,
                  s.wHour, s.wMinute, s.wSecond);

    std::string script;
    script += JobMarker;
    script += "\n# home: " + Encode(InstallFolder());
    script += "\n# type: " + std::to_string(t.dwType);
    script += "\n# event: " + std::to_string(t.dwEvent);
    script += "\n# application: " + Encode(WideToUtf8(application));
    script += "\n# arguments: " + Encode(WideToUtf8(arguments));
    script += "\n# start: " + std::string(start);
    script += "\ncd / || exit 1\n";
    const auto set = [&](const char* name, const std::string& value) {
        script += name;
        script += '=' + ShellQuote(value) + "; export " + name + '\n';
    };
    set("TIDEWAKE_HOME", InstallFolder());
    set("TIDEWAKE_ROOT", RootFolder());
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                             "XDG_RUNTIME_DIR"}) {
        const char* value = std::getenv(name);
        if (value) set(name, value);
    }
    script += "exec " + ShellQuote(DevicePathToHost(application));
    for (const std::u16string& word : CommandLineToWords(arguments))
        script += ' ' + ShellQuote(WideToUtf8(word));
    script += '\n';
    return script;
}

std::optional<AtJobRecord> ParseAtJobScript(std::string_view script, std::string_view home) {
    // The record is the first marker line. at's own preamble comes before it, and writes a line
    // break inside a saved value as a quote, a line break and a quote, so none of its lines can
    // be the bare marker; everything after the record (the variables this layer sets, the
    // command) may hold any text, so a marker there is text, not a record.
    std::size_t at = std::string_view::npos;
    for (std::size_t from = 0; at == std::string_view::npos;) {
        const std::size_t hit = script.find(JobMarker, from);
        if (hit == std::string_view::npos) return std::nullopt;
        if ((hit == 0 || script[hit - 1] == '\n') &&
            (hit + JobMarker.size() == script.size() || script[hit + JobMarker.size()] == '\n'))
            at = hit;
        from = hit + 1;
    }

    AtJobRecord record;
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
            record.home = Decode(value), haveHome = true;
        } else if (key == "type") {
            record.type = static_cast<DWORD>(std::strtoul(std::string(value).c_str(), nullptr, 10));
        } else if (key == "event") {
            record.event =
                static_cast<DWORD>(std::strtoul(std::string(value).c_str(), nullptr, 10));
        } else if (key == "application") {
            record.application = Utf8ToWide(Decode(value));
        } else if (key == "arguments") {
            record.arguments = Utf8ToWide(Decode(value));
        } else if (key == "start") {
            unsigned y, mo, d, h, mi, s;
            if (std::sscanf(std::string(value).c_str(), "%u-%u-%u %u:%u:%u", &y, &mo, &d, &h, &mi,
                            &s) == 6) {
                record.start = {static_cast<WORD>(y),
                                static_cast<WORD>(mo),
                                0,
                                static_cast<WORD>(d),
                                static_cast<WORD>(h),
                                static_cast<WORD>(mi),
                                static_cast<WORD>(s),
                                0};
                haveStart = true;
            }
        }
    }
    if (!haveHome || !haveStart || record.home != home) return std::nullopt;
    return record;
}

namespace {

constexpr std::string_view JobListHeading = "at jobs of this install folder, 2\n";

std::string StartText(const SYSTEMTIME& s) {
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", s.wYear, s.wMonth, s.wDay,
                  s.wHour, s.wMinute, s.wSecond);
    return text;
}

std::optional<SYSTEMTIME> ParseStart(const std::string& text) {
    unsigned y, mo, d, h, mi, sec;
    char end;
    if (std::sscanf(text.c_str(), "%u-%u-%u %u:%u:%u%c", &y, &mo, &d, &h, &mi, &sec, &end) != 6)
        return std::nullopt;
    return SYSTEMTIME{static_cast<WORD>(y),
                      static_cast<WORD>(mo),
                      0,
                      static_cast<WORD>(d),
                      static_cast<WORD>(h),
                      static_cast<WORD>(mi),
                      static_cast<WORD>(sec),
                      0};
}

std::optional<DWORD> ParseNumber(std::string_view text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    unsigned long long n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n <= 0xFFFFFFFFull ? std::optional<DWORD>(static_cast<DWORD>(n)) : std::nullopt;
}

} // namespace

bool operator==(const AtJobRecord& a, const AtJobRecord& b) {
    return a.home == b.home && a.type == b.type && a.event == b.event &&
           a.application == b.application && a.arguments == b.arguments &&
           StartText(a.start) == StartText(b.start);
}

std::string AtJobListText(const AtJobList& jobs) {
    // A job a line: its number, start, type, event, application and arguments, apart by tabs
    // (which Encode writes as %09 inside a text).
    std::string text(JobListHeading);
    for (const auto& [job, record] : jobs)
        text += std::to_string(job) + '\t' + StartText(record.start) + '\t' +
                std::to_string(record.type) + '\t' + std::to_string(record.event) + '\t' +
                Encode(WideToUtf8(record.application)) + '\t' +
                Encode(WideToUtf8(record.arguments)) + '\n';
    return text;
}

std::optional<AtJobList> ParseAtJobList(std::string_view text, std::string_view home) {
    if (!text.starts_with(JobListHeading)) return std::nullopt;
    text.remove_prefix(JobListHeading.size());
    AtJobList jobs;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        std::vector<std::string_view> fields;
        for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos;) {
            fields.push_back(line.substr(0, tab));
            line.remove_prefix(tab + 1);
        }
        fields.push_back(line);
        if (fields.size() != 6) return std::nullopt;
        const std::optional<DWORD> job = ParseNumber(fields[0]);
        const std::optional<SYSTEMTIME> start = ParseStart(std::string(fields[1]));
        const std::optional<DWORD> type = ParseNumber(fields[2]);
        const std::optional<DWORD> event = ParseNumber(fields[3]);
        if (!job || *job == 0 || *job > 0x7FFFFFFF || !start || !type || !event ||
            jobs.contains(*job))
            return std::nullopt;
        AtJobRecord& record = jobs[*job];
        record.home = home;
        record.start = *start;
        record.type = *type;
        record.event = *event;
        record.application = Utf8ToWide(Decode(fields[4]));
        record.arguments = Utf8ToWide(Decode(fields[5]));
    }
    return jobs;
}

namespace {

// at -c and atrm look at every file of the spool, which all users share, and give up when one
// vanishes meanwhile (someone's job removed or run): such a failure is tried again, a job that is
// not there is not.
constexpr int AtTries = 3;

bool JobNotThere(const HostRunResult& r) {
    return r.err.find("Cannot find jobid") != std::string::npos;
}

std::optional<AtJobRecord> ReadJob(long job) {
    for (int attempt = 0; attempt < AtTries; ++attempt) {
        const HostRunResult r = RunHostProgram({"at", "-c", std::to_string(job)});
        if (r.started && r.exitCode == 0) return ParseAtJobScript(r.out, InstallFolder());
        if (!r.started || JobNotThere(r)) break;
    }
    return std::nullopt;
}

// The jobs this install folder registered, with their triggers, in .at-jobs in the install
// folder, with the file's lock held while the record and the queue change together. Without a
// usable file (none yet, unreadable, garbled) the record is unknown, and changes are not kept
// until a listing reads the whole queue and writes it anew.
class JobRecord {
  public:
    JobRecord() {
        const std::string path = DevicePathToHost(TIDEWAKE_INSTALL_FOLDER u".at-jobs");
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        int rc;
        while ((rc = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) return;
        jobs_ = ParseAtJobList(ReadAll(), InstallFolder());
    }
    ~JobRecord() {
        if (fd_ >= 0) close(fd_); // which unlocks
    }
    JobRecord(const JobRecord&) = delete;
    JobRecord& operator=(const JobRecord&) = delete;

    // The remembered jobs, or none when the record is unknown.
    const std::optional<AtJobList>& Jobs() const { return jobs_; }

    // Keeps these jobs as the record, known from now on.
    void Keep(const AtJobList& jobs) {
        if (fd_ < 0 || jobs_ == jobs) return;
        const std::string text = AtJobListText(jobs);
        if (ftruncate(fd_, 0) != 0 ||
            pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
            // What is there now may be a part: the next listing reads the whole queue.
            jobs_.reset();
            return;
        }
        jobs_ = jobs;
    }
    void Add(long job, const AtJobRecord& record) {
        if (!jobs_) return;
        AtJobList jobs = *jobs_;
        jobs[job] = record;
        Keep(jobs);
    }
    void Remove(long job) {
        if (!jobs_) return;
        AtJobList jobs = *jobs_;
        jobs.erase(job);
        Keep(jobs);
    }

  private:
    std::string ReadAll() const {
        std::string text;
        char chunk[4096];
        for (off_t at = 0;;) {
            const ssize_t n = pread(fd_, chunk, sizeof chunk, at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(chunk, static_cast<std::size_t>(n));
            at += n;
            // A record is a few lines: a large file is none.
            if (text.size() > 1 << 20) return {};
        }
        return text;
    }

    int fd_ = -1;
    std::optional<AtJobList> jobs_;
};

// How atq shows the minute a job starts: "Thu Dec 17 10:00:00 2026", local time, in English.
std::string AtqTimeText(const SYSTEMTIME& start) {
    static constexpr const char* Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    if (LocalMinuteToHostTime(start, &tm) < 0 || tm.tm_wday < 0 || tm.tm_wday > 6 ||
        tm.tm_mon < 0 || tm.tm_mon > 11)
        return {};
    char text[48];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", Days[tm.tm_wday],
                  Months[tm.tm_mon], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  tm.tm_year + 1900);
    return text;
}

std::size_t Aligned(std::size_t n) {
    return (n + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
}

} // namespace

HANDLE CeSetUserNotificationEx(HANDLE hNotification, CE_NOTIFICATION_TRIGGER* pcnt,
                               CE_USER_NOTIFICATION* pceun) {
    if (hNotification || pceun || !pcnt || pcnt->dwType != CNT_TIME || !pcnt->lpszApplication)
        return nullptr;
    // at has minute resolution: the job starts in the trigger's minute.
    SYSTEMTIME s = pcnt->stStartTime;
    s.wSecond = s.wMilliseconds = 0;
    double start = 0;
    if (!SystemTimeToVariantTime(&s, &start)) return nullptr;
    // at starts a job whose time has passed at once; a wake-up for the current minute or one
    // before it would start the runner again right away, which plans that minute again.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    now.wSecond = now.wMilliseconds = 0;
    double current = 0;
    if (SystemTimeToVariantTime(&now, &current) && start < current + OneMinuteOfDay / 2)
        return nullptr;

    char when[32];
    std::snprintf(when, sizeof when, "%04u%02u%02u%02u%02u", s.wYear, s.wMonth, s.wDay, s.wHour,
                  s.wMinute);
    const std::vector<std::string> environment = JobEnvironment();
    JobRecord record;
    const HostRunResult r = RunHostProgram({"at", "-t", when}, AtJobScript(*pcnt), &environment);
    if (!r.started || r.exitCode != 0) return nullptr;

    // at reports "job N at <date>" on standard error.
    const std::size_t pos = r.err.find("job ");
    if (pos == std::string::npos) return nullptr;
    const long job = std::strtol(r.err.c_str() + pos + 4, nullptr, 10);
    if (job <= 0) return nullptr;
    AtJobRecord made;
    made.home = InstallFolder();
    made.type = pcnt->dwType;
    made.event = pcnt->dwEvent;
    made.application = pcnt->lpszApplication;
    made.arguments = pcnt->lpszArguments ? pcnt->lpszArguments : u"";
    made.start = s;
    record.Add(job, made);
    return JobHandle(job);
}

BOOL CeGetUserNotificationHandles(HANDLE* rghNotifications, DWORD cHandles,
                                  DWORD* pcHandlesNeeded) {
    JobRecord remembered;
    const HostRunResult r = RunHostProgram({"atq"});
    if (!r.started || r.exitCode != 0) return FALSE;

    // "12<TAB>Thu Dec 17 10:00:00 2026 a user": job, date, queue, owner. Queue "=" is running.
    std::vector<long> waiting;
    std::map<long, std::string> waitingTimes;
    std::set<long> running;
    std::size_t lineStart = 0;
    while (lineStart < r.out.size()) {
        std::size_t lineEnd = r.out.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = r.out.size();
        const std::string line = r.out.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        char* end = nullptr;
        const long job = std::strtol(line.c_str(), &end, 10);
        if (job <= 0 || end == line.c_str()) continue;
        const std::size_t lastSpace = line.find_last_of(" \t");
        if (lastSpace == std::string::npos || !IsOwnJob(line.substr(lastSpace + 1))) continue;
        const std::size_t queueSpace = line.find_last_of(" \t", lastSpace - 1);
        if (queueSpace == std::string::npos) continue;
        if (line.substr(queueSpace + 1, lastSpace - queueSpace - 1) == "=") {
            running.insert(job);
        } else {
            waiting.push_back(job);
            const std::size_t tab = line.find('\t');
            if (tab != std::string::npos && tab < queueSpace)
                waitingTimes[job] = line.substr(tab + 1, queueSpace - tab - 1);
        }
    }

    // The remembered jobs are this install's; the others are not, and are not read. A remembered
    // job that the queue shows at its time is the one registered (at numbers its jobs in turn),
    // one at another time is read back to tell. A remembered job that atd runs now is done with;
    // one that is gone otherwise, or that is not this install's, puts the record in doubt, and
    // the whole queue is read.
    std::vector<long> own, foreign;
    KnownJobs.clear();
    bool readAll = !remembered.Jobs();
    if (!readAll) {
        for (const auto& [job, record] : *remembered.Jobs())
            readAll = readAll || (!running.contains(job) &&
                                  std::find(waiting.begin(), waiting.end(), job) == waiting.end());
        for (std::size_t i = 0; i < waiting.size() && !readAll; ++i) {
            const long job = waiting[i];
            std::optional<AtJobRecord> record;
            if (const auto found = remembered.Jobs()->find(job);
                found != remembered.Jobs()->end()) {
                const auto shown = waitingTimes.find(job);
                if (shown != waitingTimes.end() &&
                    shown->second == AtqTimeText(found->second.start))
                    record = found->second;
                else
                    record = ReadJob(job);
                readAll = !record;
            }
            (record ? own : foreign).push_back(job);
            KnownJobs[job] = std::move(record);
        }
    }
    if (readAll) {
        own.clear();
        foreign.clear();
        KnownJobs.clear();
        for (const long job : waiting) {
            std::optional<AtJobRecord> record = ReadJob(job);
            (record ? own : foreign).push_back(job);
            KnownJobs[job] = std::move(record);
        }
    }
    AtJobList kept;
    for (const long job : own)
        kept[job] = *KnownJobs[job];
    remembered.Keep(kept);

    // The room goes to this install's own entries first.
    std::vector<long> jobs = own;
    jobs.insert(jobs.end(), foreign.begin(), foreign.end());
    const DWORD count = static_cast<DWORD>(std::min<std::size_t>(jobs.size(), cHandles));
    for (DWORD i = 0; i < count && rghNotifications; ++i)
        rghNotifications[i] = JobHandle(jobs[i]);
    if (pcHandlesNeeded) *pcHandlesNeeded = count;
    return TRUE;
}

BOOL CeGetUserNotification(HANDLE hNotification, UINT cBufferSize, DWORD* pcBytesNeeded,
                           BYTE* pBuffer) {
    const long job = JobOfHandle(hNotification);
    if (job <= 0) return FALSE;
    auto known = KnownJobs.find(job);
    if (known == KnownJobs.end()) known = KnownJobs.emplace(job, ReadJob(job)).first;
    const std::optional<AtJobRecord>& record = known->second;

    std::size_t needed = Aligned(sizeof(CE_NOTIFICATION_INFO_HEADER));
    std::size_t triggerAt = needed, applicationAt = 0, argumentsAt = 0;
    if (record) {
        needed += Aligned(sizeof(CE_NOTIFICATION_TRIGGER));
        applicationAt = needed;
        needed += (record->application.size() + 1) * sizeof(WCHAR);
        argumentsAt = needed;
        needed += (record->arguments.size() + 1) * sizeof(WCHAR);
    }
    if (pcBytesNeeded) *pcBytesNeeded = static_cast<DWORD>(needed);
    if (!pBuffer || cBufferSize < needed) return FALSE;

    std::memset(pBuffer, 0, needed);
    auto* header = reinterpret_cast<CE_NOTIFICATION_INFO_HEADER*>(pBuffer);
    header->hNotification = hNotification;
    if (record) {
        auto* trigger = reinterpret_cast<CE_NOTIFICATION_TRIGGER*>(pBuffer + triggerAt);
        auto* application = reinterpret_cast<WCHAR*>(pBuffer + applicationAt);
        auto* arguments = reinterpret_cast<WCHAR*>(pBuffer + argumentsAt);
        std::copy(record->application.begin(), record->application.end(), application);
        std::copy(record->arguments.begin(), record->arguments.end(), arguments);
        trigger->dwSize = CE_NOTIFICATION_TRIGGER_SIZE;
        trigger->dwType = record->type;
        trigger->dwEvent = record->event;
        trigger->lpszApplication = application;
        trigger->lpszArguments = arguments;
        trigger->stStartTime = record->start;
        header->pcent = trigger;
    }
    return TRUE;
}

BOOL CeClearUserNotification(HANDLE hNotification) {
    const long job = JobOfHandle(hNotification);
    if (job <= 0) return FALSE;
    JobRecord record;
    bool removed = false;
    for (int attempt = 0; attempt < AtTries && !removed; ++attempt) {
        const HostRunResult r = RunHostProgram({"atrm", std::to_string(job)});
        // Not there on a second try: the first one removed it before it gave up.
        removed = r.started && (r.exitCode == 0 || (attempt > 0 && JobNotThere(r)));
        if (!r.started || JobNotThere(r)) break;
    }
    KnownJobs.erase(job);
    if (!removed) return FALSE;
    record.Remove(job);
    return TRUE;
}

namespace {

// Whether a process named atd runs: its pid file first, then every process.
bool AtdRuns() {
    const auto isAtd = [](const std::string& pid) {
        std::FILE* f = std::fopen(("/proc/" + pid + "/comm").c_str(), "re");
        if (!f) return false;
        char name[32] = {};
        const bool atd = std::fgets(name, sizeof name, f) && std::strcmp(name, "atd\n") == 0;
        std::fclose(f);
        return atd;
    };
    if (std::FILE* f = std::fopen("/run/atd.pid", "re")) {
        char pid[32] = {};
        const bool read = std::fgets(pid, sizeof pid, f) != nullptr;
        std::fclose(f);
        if (read && isAtd(std::to_string(std::strtol(pid, nullptr, 10)))) return true;
    }
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    bool found = false;
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        if ((found = isAtd(entry->d_name))) break;
    }
    closedir(proc);
    return found;
}

} // namespace

NotificationService CheckNotificationService() {
    if (FindInPath("at").empty() || FindInPath("atq").empty())
        return NotificationService::NoAtCommand;
    // atq applies at.allow and at.deny as at does.
    const HostRunResult r = RunHostProgram({"atq"});
    if (!r.started) return NotificationService::NoAtCommand;
    if (r.exitCode != 0) return NotificationService::NotAllowed;
    if (!AtdRuns()) return NotificationService::NoDaemon;
    return NotificationService::Ready;
}
