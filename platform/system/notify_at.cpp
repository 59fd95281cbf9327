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
// What each job was found to be is remembered in the install folder (at_job_record.cpp), so a
// listing reads back only the jobs it has not met. A listing holds a lock on that record, waited
// for a bounded time, from atq to its writing; registering and clearing take it only to change
// the record, so the runner's two threads register and clear side by side. Without the record
// (locked too long, damaged, not the user's own file) a listing reads every job and nothing is
// remembered.
//
// Threads: the functions here may run on any thread. The runner lists and clears on a second
// thread while its first one reads settings.ini, and registers, once the listing is done, while
// the second one still clears: a registration and a clearing may run at the same time, each
// taking the record's lock only to change it. What a listing leaves for the fetches after it is
// guarded by a mutex; the programs set SIGPIPE aside once, at start, for the host programs'
// pipes.
//
// Not implemented: user notifications (dialogs, sounds), event and period triggers, replacing
// an existing notification through CeSetUserNotificationEx, end times.

#include "system/notify.h"

#include "system/at_job.h"
#include "system/timed_start.h"
#include "system/wake_alarm.h"
#include "core/files.h"
#include "core/second_thread.h"
#include "run_host_program.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr std::string_view JobMarker = "# Tidewake notification";
// How long a registration, a listing or a clearing waits for another one's hold on the record.
constexpr DWORD RecordWaitMs = 5000;

// What the last listing found of each job, by number; a later fetch of the same job uses it.
std::mutex ListedJobsMutex;
std::map<long, std::optional<AtJobRecord>> ListedJobs;

// A notification's handle is its at job number (numbers start at 1, so no handle is null).
HANDLE JobHandle(long job) {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(job));
}

long JobOfHandle(HANDLE h) {
    // A handle of the table stands for an object, never a job, however small its value.
    if (IsTaggedHandle(h)) return -1;
    const auto value = reinterpret_cast<std::uintptr_t>(h);
    return value <= 0x7FFFFFFF ? static_cast<long>(value) : -1;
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

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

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
    // at is handed the start in UTC (SubmitJob) and keeps that zone for the job: the application
    // gets the registering program's zone back.
    if (const char* zone = std::getenv("TZ"))
        set("TZ", zone);
    else
        script += "unset TZ\n";
    set(NotificationStartVariable, AtJobStartText(t.stStartTime));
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
            record.home = DecodeAtJobText(value), haveHome = true;
        } else if (key == "type") {
            record.type = static_cast<DWORD>(std::strtoul(std::string(value).c_str(), nullptr, 10));
        } else if (key == "event") {
            record.event =
                static_cast<DWORD>(std::strtoul(std::string(value).c_str(), nullptr, 10));
        } else if (key == "application") {
            record.application = Utf8ToWide(DecodeAtJobText(value));
        } else if (key == "arguments") {
            record.arguments = Utf8ToWide(DecodeAtJobText(value));
        } else if (key == "start") {
            if (const std::optional<SYSTEMTIME> start = ParseAtJobStart(value)) {
                record.start = *start;
                haveStart = true;
            }
        }
    }
    if (!haveHome || !haveStart || !SameFolder(record.home, home)) return std::nullopt;
    return record;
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

bool operator==(const AtJobRecord& a, const AtJobRecord& b) {
    return a.home == b.home && a.type == b.type && a.event == b.event &&
           a.application == b.application && a.arguments == b.arguments &&
           AtJobStartText(a.start) == AtJobStartText(b.start);
}

namespace {

// at -c and atrm look at every file of the spool, which all users share, and give up when one
// vanishes meanwhile (someone's job removed or run): such a failure is tried again, a job that is
// not there is not.
constexpr int AtTries = 3;

bool JobNotThere(const HostRunResult& r) {
    return r.err.find("Cannot find jobid") != std::string::npos;
}

JobReadBack ReadBack(std::string_view text) {
    JobReadBack back;
    const std::optional<AtJobRecord> record = ParseAtJobScript(text, InstallFolder());
    back.reading = record ? JobReading::Own : JobReading::Other;
    if (record) back.record = *record;
    return back;
}

JobReadBack ReadJob(long job) {
    for (int attempt = 0; attempt < AtTries; ++attempt) {
        const HostRunResult r = RunHostProgram({"at", "-c", std::to_string(job)});
        if (r.started && r.exitCode == 0) return ReadBack(r.out);
        if (!r.started || JobNotThere(r)) break;
    }
    return {};
}

// The jobs at -c reported not there: a line "Cannot find jobid N" each. None when its standard
// error says anything else (a spool file that vanished while it looked).
std::optional<std::vector<long>> JobsNotThere(std::string_view err) {
    constexpr std::string_view Prefix = "Cannot find jobid ";
    std::vector<long> jobs;
    while (!err.empty()) {
        const std::size_t end = err.find('\n');
        const std::string_view line = err.substr(0, end);
        err.remove_prefix(end == std::string_view::npos ? err.size() : end + 1);
        if (line.empty()) continue;
        if (!line.starts_with(Prefix)) return std::nullopt;
        jobs.push_back(std::strtol(std::string(line.substr(Prefix.size())).c_str(), nullptr, 10));
    }
    return jobs;
}

// Reads the jobs back with one at -c for all of them: at prints them one after the other, in the
// order asked, and goes on past a job that is not there. When the texts cannot be told apart
// (a job's own text holds at's head of a job) each job is read alone.
std::map<long, JobReadBack> ReadJobsTogether(const std::vector<long>& jobs) {
    std::map<long, JobReadBack> backs;
    if (jobs.size() > 1) {
        std::vector<std::string> argv{"at", "-c"};
        for (const long job : jobs)
            argv.push_back(std::to_string(job));
        for (int attempt = 0; attempt < AtTries; ++attempt) {
            const HostRunResult r = RunHostProgram(argv);
            if (!r.started) return backs;
            const std::optional<std::vector<long>> missing = JobsNotThere(r.err);
            if (!missing || (r.exitCode != 0 && missing->empty())) continue;
            std::vector<long> found;
            for (const long job : jobs)
                if (std::find(missing->begin(), missing->end(), job) == missing->end())
                    found.push_back(job);
            const std::vector<std::string_view> texts = SplitAtJobTexts(r.out);
            if (texts.size() != found.size()) break;
            for (std::size_t i = 0; i < found.size(); ++i)
                backs[found[i]] = ReadBack(texts[i]);
            return backs;
        }
    }
    for (const long job : jobs)
        backs[job] = ReadJob(job);
    return backs;
}

// How many at -c read a big queue side by side, and the fewest jobs worth one of them.
constexpr unsigned MostReaders = 8;
constexpr std::size_t JobsPerReader = 16;

// Reads the jobs back. at -c looks through the whole spool for each job it is given, so reading
// a queue of n jobs costs n times n looks whether one call reads them or each job has its own:
// the jobs are shared out among a few calls side by side, each given its share at once.
std::map<long, JobReadBack> ReadJobs(const std::vector<long>& jobs) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t readers = std::min<std::size_t>(
        {MostReaders, cores, (jobs.size() + JobsPerReader - 1) / JobsPerReader});
    if (readers <= 1) return ReadJobsTogether(jobs);
    const std::size_t share = (jobs.size() + readers - 1) / readers;
    std::vector<std::future<std::map<long, JobReadBack>>> reading;
    std::map<long, JobReadBack> backs;
    for (std::size_t from = 0; from < jobs.size(); from += share) {
        const std::vector<long> part(
            jobs.begin() + static_cast<std::ptrdiff_t>(from),
            jobs.begin() + static_cast<std::ptrdiff_t>(std::min(jobs.size(), from + share)));
        reading.push_back(StartOnSecondThread([part] { return ReadJobsTogether(part); }));
    }
    for (auto& part : reading)
        backs.merge(part.get());
    return backs;
}

// The record of the queue's jobs (.at-jobs in the install folder), locked for as long as the
// object lives. Without a usable file (not the user's own, locked too long,
// damaged, another folder's) the record is unknown: a listing reads every job, and a change is
// not kept until a listing writes the record anew.
class JobRecord {
  public:
    JobRecord() : install_(CurrentInstallIdentity()) {
        fd_ = OpenKeptFile(AtJobRecordPath, O_RDWR | O_CREAT);
        if (fd_ < 0) return;
        if (WaitForLockFile(fd_, RecordWaitMs) != WAIT_OBJECT_0) {
            close(fd_);
            fd_ = -1;
            return;
        }
        text_ = ReadAll();
        jobs_ = ParseKnownJobs(text_, install_);
    }
    ~JobRecord() {
        if (fd_ >= 0) close(fd_); // which unlocks
    }
    JobRecord(const JobRecord&) = delete;
    JobRecord& operator=(const JobRecord&) = delete;

    // The remembered jobs, or none when the record is unknown.
    const KnownJobs* Jobs() const { return jobs_ ? &*jobs_ : nullptr; }

    // Keeps these jobs as the record, known from now on. A write that fails part-way leaves a
    // record whose checksum fails, which no listing uses.
    void Keep(const KnownJobs& jobs) {
        if (fd_ < 0) return;
        const std::string text = KnownJobsText(jobs, install_);
        if (text == text_) return;
        if (ftruncate(fd_, 0) != 0 ||
            pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
            jobs_.reset();
            text_.clear();
            return;
        }
        jobs_ = jobs;
        text_ = text;
    }
    void Add(long job, KnownJob known) {
        if (!jobs_) return;
        KnownJobs jobs = *jobs_;
        jobs[job] = std::move(known);
        Keep(jobs);
    }
    void Remove(long job) {
        if (!jobs_) return;
        KnownJobs jobs = *jobs_;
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
            if (text.size() > KeptFileSizeLimit) return {};
        }
        return text;
    }

    InstallIdentity install_;
    int fd_ = -1;
    std::string text_; // what the file holds
    std::optional<KnownJobs> jobs_;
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

// The user's own jobs of an atq listing: atq lists only the user's own, but root's lists
// everybody's.
std::vector<QueuedJob> OwnQueue(std::string_view listing) {
    std::vector<QueuedJob> queue = ParseAtqListing(listing);
    std::erase_if(queue, [](const QueuedJob& q) { return !IsOwnJob(q.owner); });
    return queue;
}

std::size_t Aligned(std::size_t n) {
    return (n + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
}

// The trigger as it was registered, as a job's record keeps it.
AtJobRecord RecordOf(const CE_NOTIFICATION_TRIGGER& t, const SYSTEMTIME& start) {
    AtJobRecord made;
    made.home = InstallFolder();
    made.type = t.dwType;
    made.event = t.dwEvent;
    made.application = t.lpszApplication;
    made.arguments = t.lpszArguments ? t.lpszArguments : u"";
    made.start = start;
    return made;
}

// Submits the job for the trigger at the start's minute and keeps it in the record; its number,
// or 0. The record is taken only to add the job, so a clearing beside this (the runner's second
// thread) goes on meanwhile; a listing that meets the job before it is in the record, or after
// this process ended before writing it, reads it back.
long SubmitJob(const CE_NOTIFICATION_TRIGGER& trigger, const SYSTEMTIME& start) {
    // at -t takes a minute of at's local time, and refuses one that the clock skips or takes the
    // second pass of one it shows twice: it is given the moment the minute stands for, in UTC,
    // where every minute is one moment. The digits of the date and minute: YYYYMMDDhhmm.
    const long long moment = LocalMinuteToHostTime(start);
    std::tm utc{};
    const std::time_t t = static_cast<std::time_t>(moment);
    if (moment < 0 || !gmtime_r(&t, &utc)) return 0;
    char when[32];
    std::snprintf(when, sizeof when, "%04d%02d%02d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min);
    std::vector<std::string> environment = JobEnvironment();
    std::erase_if(environment, [](const std::string& e) { return e.starts_with("TZ="); });
    environment.emplace_back("TZ=UTC");
    const HostRunResult r = RunHostProgram({"at", "-t", when}, AtJobScript(trigger), &environment);
    if (!r.started || r.exitCode != 0) return 0;
    // at reports "job N at <date>" on standard error.
    const std::size_t pos = r.err.find("job ");
    if (pos == std::string::npos) return 0;
    const long job = std::strtol(r.err.c_str() + pos + 4, nullptr, 10);
    if (job <= 0) return 0;
    JobRecord record;
    record.Add(job, KnownJob{AtqTimeText(start), RecordOf(trigger, start)});
    return job;
}

} // namespace

HANDLE CeSetUserNotificationEx(HANDLE hNotification, CE_NOTIFICATION_TRIGGER* pcnt,
                               CE_USER_NOTIFICATION* pceun) {
    if (hNotification || pceun || !pcnt || pcnt->dwType != CNT_TIME || !pcnt->lpszApplication)
        return nullptr;
    // at has minute resolution: the job starts in the trigger's minute. A minute that has begun
    // or passed meanwhile starts the job at once, as the device starts a notification whose time
    // has just passed.
    SYSTEMTIME s = pcnt->stStartTime;
    s.wSecond = s.wMilliseconds = 0;
    double start = 0;
    if (!SystemTimeToVariantTime(&s, &start)) return nullptr;

    const long job = SubmitJob(*pcnt, s);
    if (job <= 0) return nullptr;
    // A machine that sleeps is woken for the job where the system lets the user do so.
    ArmWakeAlarmReported(s);
    return JobHandle(job);
}

BOOL CeGetUserNotificationHandles(HANDLE* rghNotifications, DWORD cHandles,
                                  DWORD* pcHandlesNeeded) {
    JobRecord record;
    // The jobs the record calls this install's are read back whatever it says, as they are the
    // ones a re-plan removes: beside atq, so that the listing takes no longer for it.
    std::vector<long> claimed;
    if (const KnownJobs* known = record.Jobs())
        for (const auto& [job, entry] : *known)
            if (entry.own) claimed.push_back(job);
    std::future<std::map<long, JobReadBack>> early;
    if (!claimed.empty()) early = StartOnSecondThread([claimed] { return ReadJobs(claimed); });
    // atq, too, gives up when a spool file vanishes while it looks.
    HostRunResult r;
    for (int attempt = 0; attempt < AtTries && (attempt == 0 || (r.started && r.exitCode != 0));
         ++attempt)
        r = RunHostProgram({"atq"});
    std::map<long, JobReadBack> readEarly;
    if (early.valid()) readEarly = early.get();
    if (!r.started || r.exitCode != 0) return FALSE;

    const auto read = [&readEarly](const std::vector<long>& jobs) {
        std::map<long, JobReadBack> backs;
        std::vector<long> rest;
        for (const long job : jobs) {
            const auto found = readEarly.find(job);
            if (found != readEarly.end() && found->second.reading != JobReading::Unreadable)
                backs[job] = found->second;
            else
                rest.push_back(job);
        }
        backs.merge(ReadJobs(rest));
        return backs;
    };
    const QueueSorting sorting = SortQueue(OwnQueue(r.out), record.Jobs(), read);
    record.Keep(sorting.known);
    {
        const std::lock_guard<std::mutex> lock(ListedJobsMutex);
        ListedJobs.clear();
        for (const long job : sorting.other)
            ListedJobs[job] = std::nullopt;
        for (const long job : sorting.own)
            ListedJobs[job] = sorting.known.at(job).own;
    }

    // The room goes to this install's own entries first.
    std::vector<long> jobs = sorting.own;
    jobs.insert(jobs.end(), sorting.other.begin(), sorting.other.end());
    const DWORD count = static_cast<DWORD>(std::min<std::size_t>(jobs.size(), cHandles));
    for (DWORD i = 0; i < count && rghNotifications; ++i)
        rghNotifications[i] = JobHandle(jobs[i]);
    if (pcHandlesNeeded) *pcHandlesNeeded = count;
    return TRUE;
}

namespace {

// What the last listing found of a job, or what reading it back finds now.
std::optional<AtJobRecord> TriggerOf(long job) {
    {
        const std::lock_guard<std::mutex> lock(ListedJobsMutex);
        const auto listed = ListedJobs.find(job);
        if (listed != ListedJobs.end()) return listed->second;
    }
    const JobReadBack back = ReadJob(job);
    std::optional<AtJobRecord> trigger;
    if (back.reading == JobReading::Own) trigger = back.record;
    const std::lock_guard<std::mutex> lock(ListedJobsMutex);
    ListedJobs[job] = trigger;
    return trigger;
}

} // namespace

BOOL CeGetUserNotification(HANDLE hNotification, UINT cBufferSize, DWORD* pcBytesNeeded,
                           BYTE* pBuffer) {
    const long job = JobOfHandle(hNotification);
    if (job <= 0) return FALSE;
    const std::optional<AtJobRecord> record = TriggerOf(job);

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
    // Only a job whose text, read back since the queue was last listed, names this install
    // folder is removed: what the record says of a job is not enough.
    if (!TriggerOf(job)) return FALSE;
    bool removed = false;
    for (int attempt = 0; attempt < AtTries && !removed; ++attempt) {
        const HostRunResult r = RunHostProgram({"atrm", std::to_string(job)});
        // Not there on a second try: the first one removed it before it gave up.
        removed = r.started && (r.exitCode == 0 || (attempt > 0 && JobNotThere(r)));
        if (!r.started || JobNotThere(r)) break;
    }
    {
        const std::lock_guard<std::mutex> lock(ListedJobsMutex);
        ListedJobs.erase(job);
    }
    if (!removed) return FALSE;
    // A listing meanwhile drops a remembered job that is gone.
    JobRecord record;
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
