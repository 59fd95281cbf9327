// The notification database over the user's at queue (atd): the four notification calls and
// the check that the queue can be used.
//
// A notification is an at job (at_job_script.cpp writes its script and reads its trigger back).
// Only the jobs of this install folder carry a trigger; jobs of the user that this layer did not
// make are listed without one. Jobs that atd is running already are no longer registered and are
// not listed.
//
// What each job was found to be is remembered in the known-jobs file (known_jobs.cpp), so a
// listing reads back only the jobs it has not met (at_queue.cpp). A listing holds a lock on that
// file, waited for a bounded time, from atq to its writing; registering and clearing take it
// only to change the file, so the runner's two threads register and clear side by side. Without
// the file (locked too long, damaged, not the user's own file) a listing reads every job and
// nothing is remembered.
//
// Threads: the functions here may run on any thread. The runner lists and clears on a second
// thread while its first one reads settings.ini, and registers, once the listing is done, while
// the second one still clears: a registration and a clearing may run at the same time, each
// taking the known-jobs file's lock only to change it. What a listing leaves for the fetches
// after it is guarded by a mutex; the programs set SIGPIPE aside once, at start, for the host
// programs' pipes.
//
// Not implemented: user notifications (dialogs, sounds), event and period triggers, replacing
// an existing notification through CeSetUserNotificationEx, end times.

#include "system/notify.h"

#include "system/wake_alarm.h"
#include "at_queue.h"
#include "core/second_thread.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <future>
#include <map>
#include <mutex>
#include <optional>

namespace {

// What the last listing found of each job, by number; a later fetch of the same job uses it.
std::mutex ListedJobsMutex;
std::map<long, std::optional<AtJobTrigger>> ListedJobs;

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

std::size_t Aligned(std::size_t n) {
    return (n + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
}

// The trigger as it was registered, as a job's trigger header keeps it.
AtJobTrigger HeaderOf(const CE_NOTIFICATION_TRIGGER& t, const SYSTEMTIME& start) {
    AtJobTrigger made;
    made.home = InstallFolder();
    made.type = t.dwType;
    made.event = t.dwEvent;
    made.application = t.lpszApplication;
    made.arguments = t.lpszArguments ? t.lpszArguments : u"";
    made.start = start;
    return made;
}

// Submits the job for the trigger at the start's minute and keeps it in the known-jobs file; its
// number, or 0. The file is taken only to add the job, so a clearing beside this (the runner's
// second thread) goes on meanwhile; a listing that meets the job before it is in the file, or
// after this process ended before writing it, reads it back.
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
    std::vector<std::string> environment = AtJobEnvironment();
    std::erase_if(environment, [](const std::string& e) { return e.starts_with("TZ="); });
    environment.emplace_back("TZ=UTC");
    const HostRunResult r = RunHostProgram({"at", "-t", when}, AtJobScript(trigger), &environment);
    if (!r.started || r.exitCode != 0) return 0;
    // at reports "job N at <date>" on standard error.
    const std::size_t pos = r.err.find("job ");
    if (pos == std::string::npos) return 0;
    const long job = std::strtol(r.err.c_str() + pos + 4, nullptr, 10);
    if (job <= 0) return 0;
    KnownJobsFile known;
    known.Add(job, KnownJob{AtqTimeText(start), HeaderOf(trigger, start)});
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
    KnownJobsFile file;
    // The jobs the file calls this install's are read back whatever it says, as they are the
    // ones a re-plan removes: beside atq, so that the listing takes no longer for it.
    std::vector<long> claimed;
    if (const KnownJobs* known = file.Jobs())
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
    const QueueSorting sorting = SortQueue(OwnQueue(r.out), file.Jobs(), read);
    file.Keep(sorting.known);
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
std::optional<AtJobTrigger> TriggerOf(long job) {
    {
        const std::lock_guard<std::mutex> lock(ListedJobsMutex);
        const auto listed = ListedJobs.find(job);
        if (listed != ListedJobs.end()) return listed->second;
    }
    const JobReadBack back = ReadJob(job);
    std::optional<AtJobTrigger> trigger;
    if (back.reading == JobReading::Own) trigger = back.trigger;
    const std::lock_guard<std::mutex> lock(ListedJobsMutex);
    ListedJobs[job] = trigger;
    return trigger;
}

} // namespace

BOOL CeGetUserNotification(HANDLE hNotification, UINT cBufferSize, DWORD* pcBytesNeeded,
                           BYTE* pBuffer) {
    const long job = JobOfHandle(hNotification);
    if (job <= 0) return FALSE;
    const std::optional<AtJobTrigger> found = TriggerOf(job);

    std::size_t needed = Aligned(sizeof(CE_NOTIFICATION_INFO_HEADER));
    std::size_t triggerAt = needed, applicationAt = 0, argumentsAt = 0;
    if (found) {
        needed += Aligned(sizeof(CE_NOTIFICATION_TRIGGER));
        applicationAt = needed;
        needed += (found->application.size() + 1) * sizeof(WCHAR);
        argumentsAt = needed;
        needed += (found->arguments.size() + 1) * sizeof(WCHAR);
    }
    if (pcBytesNeeded) *pcBytesNeeded = static_cast<DWORD>(needed);
    if (!pBuffer || cBufferSize < needed) return FALSE;

    std::memset(pBuffer, 0, needed);
    auto* header = reinterpret_cast<CE_NOTIFICATION_INFO_HEADER*>(pBuffer);
    header->hNotification = hNotification;
    if (found) {
        auto* trigger = reinterpret_cast<CE_NOTIFICATION_TRIGGER*>(pBuffer + triggerAt);
        auto* application = reinterpret_cast<WCHAR*>(pBuffer + applicationAt);
        auto* arguments = reinterpret_cast<WCHAR*>(pBuffer + argumentsAt);
        std::copy(found->application.begin(), found->application.end(), application);
        std::copy(found->arguments.begin(), found->arguments.end(), arguments);
        trigger->dwSize = CE_NOTIFICATION_TRIGGER_SIZE;
        trigger->dwType = found->type;
        trigger->dwEvent = found->event;
        trigger->lpszApplication = application;
        trigger->lpszArguments = arguments;
        trigger->stStartTime = found->start;
        header->pcent = trigger;
    }
    return TRUE;
}

BOOL CeClearUserNotification(HANDLE hNotification) {
    const long job = JobOfHandle(hNotification);
    if (job <= 0) return FALSE;
    // Only a job whose text, read back since the queue was last listed, names this install
    // folder is removed: what the known-jobs file says of a job is not enough.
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
    KnownJobsFile known;
    known.Remove(job);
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
