// The user's at queue through at's own commands: listing it (atq) and reading its jobs back
// (at -c), the jobs of a long queue read by a few calls side by side.

#include "at_queue.h"
#include "core/second_thread.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <future>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace {

// Whether a job that atq lists for this owner is the user's own.
bool IsOwnJob(const std::string& owner) {
    if (geteuid() != 0) return true;
    static const std::string root = [] {
        const passwd* pw = getpwuid(0);
        return std::string(pw ? pw->pw_name : "root");
    }();
    return owner == root;
}

JobReadBack ReadBack(std::string_view text) {
    JobReadBack back;
    const std::optional<AtJobTrigger> trigger = ParseAtJobScript(text, InstallFolder());
    back.reading = trigger ? JobReading::Own : JobReading::Other;
    if (trigger) back.trigger = *trigger;
    return back;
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

std::vector<QueuedJob> ParseAtqListing(std::string_view listing) {
    // "12<TAB>Thu Dec 17 10:00:00 2026 a user": job, date, queue, owner. Queue "=" is running.
    std::vector<QueuedJob> jobs;
    while (!listing.empty()) {
        const std::size_t end = listing.find('\n');
        const std::string_view line = listing.substr(0, end);
        listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);

        const std::size_t tab = line.find('\t');
        const std::optional<unsigned long long> job = ParseDecimal(line.substr(0, tab));
        if (!job || *job == 0 || *job > 0x7FFFFFFF || tab == std::string_view::npos) continue;
        const std::size_t ownerSpace = line.find_last_of(' ');
        if (ownerSpace == std::string_view::npos || ownerSpace <= tab) continue;
        const std::size_t queueSpace = line.find_last_of(' ', ownerSpace - 1);
        if (queueSpace == std::string_view::npos || queueSpace <= tab) continue;
        QueuedJob queued;
        queued.job = static_cast<long>(*job);
        queued.shown = line.substr(tab + 1, queueSpace - tab - 1);
        queued.queue = line.substr(queueSpace + 1, ownerSpace - queueSpace - 1);
        queued.owner = line.substr(ownerSpace + 1);
        jobs.push_back(std::move(queued));
    }
    return jobs;
}

} // namespace

bool JobNotThere(const HostRunResult& r) {
    return r.err.find("Cannot find jobid") != std::string::npos;
}

JobReadBack ReadJob(long job) {
    for (int attempt = 0; attempt < AtTries; ++attempt) {
        const HostRunResult r = RunHostProgram({"at", "-c", std::to_string(job)});
        if (r.started && r.exitCode == 0) return ReadBack(r.out);
        if (!r.started || JobNotThere(r)) break;
    }
    return {};
}

namespace {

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

} // namespace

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

std::vector<QueuedJob> OwnQueue(std::string_view listing) {
    std::vector<QueuedJob> queue = ParseAtqListing(listing);
    std::erase_if(queue, [](const QueuedJob& q) { return !IsOwnJob(q.owner); });
    return queue;
}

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
