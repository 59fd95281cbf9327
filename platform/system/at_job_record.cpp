// The record of what the jobs of the user's at queue were found to be (.at-jobs in the install
// folder), and the sorting of the queue into this install's jobs and everybody else's.
//
// Reading a job back is a run of at -c, and a listing would pay one for every job of the queue.
// The record remembers, by job number and the time atq shows, what each job was found to be
// when it was read: this install's (with its trigger) or another program's. A job is read once
// in its life; a job the record does not know is always read, whatever the record says of
// others. The record is a hint and never the authority: it names the install folder it belongs to
// (its path and the folder itself, so a copy, a restore or a move is another folder), and ends
// with a checksum of everything above it, so a record that was cut, damaged, written for another
// folder or of an older kind is not used at all, and the queue is read whole.
//
// Not implemented: records of other users (each user's queue is their own).

#include "system/at_job.h"

#include "core/files.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr std::string_view RecordHeading = "at jobs of this install folder, 3\n";
constexpr std::string_view OwnWord = "own", OtherWord = "other";

// FNV-1a, 64 bits: enough to tell a damaged record from a whole one.
std::uint64_t Checksum(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

std::string ChecksumLine(std::string_view text) {
    char line[40];
    std::snprintf(line, sizeof line, "sum\t%016llx\n",
                  static_cast<unsigned long long>(Checksum(text)));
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

std::optional<unsigned long long> ParseDecimal(std::string_view text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    unsigned long long n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n;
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
    AtJobRecord& record = known.own.emplace();
    record.home = home;
    record.start = *start;
    record.type = *type;
    record.event = *event;
    record.application = Utf8ToWide(DecodeAtJobText(f[6]));
    record.arguments = Utf8ToWide(DecodeAtJobText(f[7]));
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
    std::string text(RecordHeading);
    text += IdentityLine(install);
    for (const auto& [job, known] : jobs) {
        text += std::to_string(job) + '\t' + EncodeAtJobText(known.shown) + '\t';
        if (!known.own) {
            text += std::string(OtherWord) + '\n';
            continue;
        }
        const AtJobRecord& r = *known.own;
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
    if (!rest.starts_with(RecordHeading)) return std::nullopt;
    rest.remove_prefix(RecordHeading.size());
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

QueueSorting SortQueue(const std::vector<QueuedJob>& queue, const KnownJobs* remembered,
                       const JobReader& read) {
    // A job atd runs now is no longer registered.
    std::vector<const QueuedJob*> waiting;
    for (const QueuedJob& queued : queue)
        if (queued.queue != "=") waiting.push_back(&queued);
    if (remembered) {
        // Jobs made since the record was written have higher numbers than every job it met.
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
                                                ? std::optional<AtJobRecord>(back->second.record)
                                                : std::nullopt};
        }
        // A job that could not be read is nobody's this time, and is read again next time.
        const auto known = sorting.known.find(queued->job);
        (known != sorting.known.end() && known->second.own ? sorting.own : sorting.other)
            .push_back(queued->job);
    }
    return sorting;
}
