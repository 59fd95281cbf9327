// The known-jobs file (.at-jobs in the install folder): what the jobs of the user's at queue were
// found to be, the file itself, locked while it is used, and the sorting of the queue into this
// install's jobs and everybody else's.
//
// Reading a job back is a run of at -c, and a listing would pay one for every job of the queue.
// The file remembers, by job number and the time atq shows, what each job was found to be when
// it was read: this install's (with its trigger) or another program's. A job is read once in its
// life; a job the file does not know is always read, whatever the file says of others. The file
// is a hint and never the authority: it names the install folder it belongs to (its path and the
// folder itself, so a copy, a restore or a move is another folder), and ends with a checksum of
// everything above it, so a file that was cut, damaged, written for another folder or of an
// older kind is not used at all, and the queue is read whole.
//
// Not implemented: the known jobs of other users (each user's queue is their own).

#include "system/at_job.h"

#include "core/files.h"
#include "text_hash.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a registration, a listing or a clearing waits for another one's hold on the file.
constexpr DWORD KnownJobsWaitMs = 5000;

constexpr std::string_view KnownJobsHeading = "at jobs of this install folder, 3\n";
constexpr std::string_view OwnWord = "own", OtherWord = "other";

std::string ChecksumLine(std::string_view text) {
    char line[40];
    std::snprintf(line, sizeof line, "sum\t%016llx\n",
                  static_cast<unsigned long long>(TextHash(text)));
    return line;
}

std::string IdentityLine(const InstallIdentity& install) {
    return "home\t" + EncodeAtJobText(install.home) + '\t' + std::to_string(install.device) + '\t' +
           std::to_string(install.inode) + '\n';
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos;) {
        fields.push_back(line.substr(0, tab));
        line.remove_prefix(tab + 1);
    }
    fields.push_back(line);
    return fields;
}

std::optional<DWORD> ParseDword(std::string_view text) {
    const std::optional<unsigned long long> n = ParseDecimal(text);
    return n && *n <= 0xFFFFFFFFull ? std::optional<DWORD>(static_cast<DWORD>(*n)) : std::nullopt;
}

// One job's line: "<job> <shown> other", or "<job> <shown> own <start> <type> <event>
// <application> <arguments>", apart by tabs.
bool ParseJobLine(std::string_view line, const std::string& home, KnownJobs& jobs) {
    const std::vector<std::string_view> f = Fields(line);
    if (f.size() < 3) return false;
    const std::optional<unsigned long long> job = ParseDecimal(f[0]);
    if (!job || *job == 0 || *job > 0x7FFFFFFF || jobs.contains(static_cast<long>(*job)))
        return false;
    KnownJob known;
    known.shown = DecodeAtJobText(f[1]);
    if (f[2] == OtherWord && f.size() == 3) {
        jobs[static_cast<long>(*job)] = std::move(known);
        return true;
    }
    if (f[2] != OwnWord || f.size() != 8) return false;
    const std::optional<SYSTEMTIME> start = ParseAtJobStart(f[3]);
    const std::optional<DWORD> type = ParseDword(f[4]), event = ParseDword(f[5]);
    if (!start || !type || !event) return false;
    AtJobTrigger& trigger = known.own.emplace();
    trigger.home = home;
    trigger.start = *start;
    trigger.type = *type;
    trigger.event = *event;
    trigger.application = Utf8ToWide(DecodeAtJobText(f[6]));
    trigger.arguments = Utf8ToWide(DecodeAtJobText(f[7]));
    jobs[static_cast<long>(*job)] = std::move(known);
    return true;
}

} // namespace

InstallIdentity CurrentInstallIdentity() {
    InstallIdentity install;
    install.home = InstallFolder();
    struct stat st {};
    if (stat(install.home.c_str(), &st) == 0) {
        install.device = st.st_dev;
        install.inode = st.st_ino;
    }
    return install;
}

std::string KnownJobsText(const KnownJobs& jobs, const InstallIdentity& install) {
    std::string text(KnownJobsHeading);
    text += IdentityLine(install);
    for (const auto& [job, known] : jobs) {
        text += std::to_string(job) + '\t' + EncodeAtJobText(known.shown) + '\t';
        if (!known.own) {
            text += std::string(OtherWord) + '\n';
            continue;
        }
        const AtJobTrigger& r = *known.own;
        text += std::string(OwnWord) + '\t' + AtJobStartText(r.start) + '\t' +
                std::to_string(r.type) + '\t' + std::to_string(r.event) + '\t' +
                EncodeAtJobText(WideToUtf8(r.application)) + '\t' +
                EncodeAtJobText(WideToUtf8(r.arguments)) + '\n';
    }
    return text + ChecksumLine(text);
}

std::optional<KnownJobs> ParseKnownJobs(std::string_view text, const InstallIdentity& install) {
    // The checksum line is the last: what comes before it is what it sums.
    if (text.empty() || text.back() != '\n') return std::nullopt;
    const std::size_t sumAt = text.rfind('\n', text.size() - 2);
    if (sumAt == std::string_view::npos) return std::nullopt;
    const std::string_view body = text.substr(0, sumAt + 1);
    if (text.substr(sumAt + 1) != ChecksumLine(body)) return std::nullopt;

    std::string_view rest = body;
    if (!rest.starts_with(KnownJobsHeading)) return std::nullopt;
    rest.remove_prefix(KnownJobsHeading.size());
    const std::string identity = IdentityLine(install);
    if (!rest.starts_with(identity)) return std::nullopt;
    rest.remove_prefix(identity.size());

    KnownJobs jobs;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        if (!ParseJobLine(rest.substr(0, end), install.home, jobs)) return std::nullopt;
        rest.remove_prefix(end + 1);
    }
    return jobs;
}

KnownJobsFile::KnownJobsFile() : install_(CurrentInstallIdentity()) {
    fd_ = OpenKeptFile(KnownJobsPath, O_RDWR | O_CREAT);
    if (fd_ < 0) return;
    if (WaitForLockFile(fd_, KnownJobsWaitMs) != WAIT_OBJECT_0) {
        close(fd_);
        fd_ = -1;
        return;
    }
    // A file that cannot be read whole is a damaged one: its jobs are unknown.
    ReadWholeFile(fd_, text_);
    jobs_ = ParseKnownJobs(text_, install_);
}

KnownJobsFile::~KnownJobsFile() {
    if (fd_ >= 0) close(fd_); // which unlocks
}

void KnownJobsFile::Keep(const KnownJobs& jobs) {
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

void KnownJobsFile::Add(long job, KnownJob known) {
    if (!jobs_) return;
    KnownJobs jobs = *jobs_;
    jobs[job] = std::move(known);
    Keep(jobs);
}

void KnownJobsFile::Remove(long job) {
    if (!jobs_) return;
    KnownJobs jobs = *jobs_;
    jobs.erase(job);
    Keep(jobs);
}

QueueSorting SortQueue(const std::vector<QueuedJob>& queue, const KnownJobs* remembered,
                       const JobReader& read) {
    // A job atd runs now is no longer registered.
    std::vector<const QueuedJob*> waiting;
    for (const QueuedJob& queued : queue)
        if (queued.queue != "=") waiting.push_back(&queued);
    if (remembered) {
        // Jobs made since the file was written have higher numbers than every job it met.
        long highestOther = 0;
        for (const auto& [job, known] : *remembered)
            if (!known.own) highestOther = job;
        const auto renumbered = [&](const QueuedJob* queued) {
            return queued->job < highestOther && !remembered->contains(queued->job);
        };
        if (std::any_of(waiting.begin(), waiting.end(), renumbered)) remembered = nullptr;
    }

    QueueSorting sorting;
    std::vector<long> unread;
    for (const QueuedJob* queued : waiting) {
        if (remembered) {
            const auto found = remembered->find(queued->job);
            if (found != remembered->end() && found->second.shown == queued->shown &&
                !found->second.own) {
                sorting.known[queued->job] = found->second;
                continue;
            }
        }
        unread.push_back(queued->job);
    }
    const std::map<long, JobReadBack> backs =
        unread.empty() ? std::map<long, JobReadBack>{} : read(unread);
    for (const QueuedJob* queued : waiting) {
        if (!sorting.known.contains(queued->job)) {
            const auto back = backs.find(queued->job);
            if (back != backs.end() && back->second.reading != JobReading::Unreadable)
                sorting.known[queued->job] =
                    KnownJob{queued->shown, back->second.reading == JobReading::Own
                                                ? std::optional<AtJobTrigger>(back->second.trigger)
                                                : std::nullopt};
        }
        // A job that could not be read is nobody's this time, and is read again next time.
        const auto known = sorting.known.find(queued->job);
        (known != sorting.known.end() && known->second.own ? sorting.own : sorting.other)
            .push_back(queued->job);
    }
    return sorting;
}
