// The text of an at job that the notification database writes, and reading its record back.
// Used inside the device layer, and by the tests and fuzz targets of the reader.
#pragma once

#include "system/notify.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

// The trigger as a job records it in its header.
struct AtJobRecord {
    std::string home; // the install folder the job belongs to
    DWORD type = 0;
    DWORD event = 0;
    std::u16string application;
    std::u16string arguments;
    SYSTEMTIME start{};
};

// The script that at runs for a trigger: the record in comment lines, then the commands that
// start the application for the current install folder.
std::string AtJobScript(const CE_NOTIFICATION_TRIGGER& trigger);

// The record of a job's text as `at -c` prints it, when the job was made here for the install
// folder `home`; none for any other job, and for any text that is no such job. The folder a job
// names counts as `home` when it is that very folder under another spelling (a trailing slash,
// "//", "/./", a symbolic link on the way), as jobs of older versions may spell it.
std::optional<AtJobRecord> ParseAtJobScript(std::string_view script, std::string_view home);
// Whether two host paths name the same existing folder: the same text, or the same device and
// inode.
bool SameFolder(std::string_view a, std::string_view b);

// Splits what one `at -c` prints for several jobs into the text of each, in order. at begins
// every job with "#!/bin/sh" and "# atrun uid=...": each piece runs from such a head to the next
// one. Text before the first head belongs to no job and is left out.
std::vector<std::string_view> SplitAtJobTexts(std::string_view out);

bool operator==(const AtJobRecord& a, const AtJobRecord& b);

// Header values stay on one line: '%', control characters and DEL are written as %XX.
std::string EncodeAtJobText(std::string_view text);
std::string DecodeAtJobText(std::string_view text);
// A start time as a job's header and the record write it, "YYYY-MM-DD HH:MM:SS", and back; none
// for any other text.
std::string AtJobStartText(const SYSTEMTIME& start);
std::optional<SYSTEMTIME> ParseAtJobStart(std::string_view text);

// ---- the record of the queue's jobs (at_job_record.cpp) ----

// The install folder a record belongs to: its path and the folder itself, so that a copy, a
// restore from a backup or a move is another install folder.
struct InstallIdentity {
    std::string home;
    unsigned long long device = 0, inode = 0;
};
InstallIdentity CurrentInstallIdentity();

// What a job of the queue was found to be when it was read back, and the time atq showed for it
// then: with a trigger, this install's; without, another program's (or another install's).
struct KnownJob {
    std::string shown;
    std::optional<AtJobRecord> own;
    bool operator==(const KnownJob&) const = default;
};
using KnownJobs = std::map<long, KnownJob>;

// The record as it is kept in .at-jobs: a heading, the install folder, a line a job, and a
// checksum. Parsing gives none for any text that is not a whole record of this install folder.
std::string KnownJobsText(const KnownJobs& jobs, const InstallIdentity& install);
std::optional<KnownJobs> ParseKnownJobs(std::string_view text, const InstallIdentity& install);

// One line of atq: the job, the time it shows, its queue ("=" while atd runs it) and its owner.
struct QueuedJob {
    long job = 0;
    std::string shown, queue, owner;
};
std::vector<QueuedJob> ParseAtqListing(std::string_view listing);

// What reading a job back (at -c) found.
enum class JobReading { Own, Other, Unreadable };
struct JobReadBack {
    JobReading reading = JobReading::Unreadable;
    AtJobRecord record; // for Own
};

// The waiting jobs of the queue sorted into this install's and the others, each in the queue's
// order, and what to remember of them. A job that the remembered record knows as another's at
// the time atq shows is taken from the record; every other job is read back, all of them in one
// call of read, and so is every job the record calls this install's: only a job read back now is
// ever taken for this install's, to be removed. A job that cannot be read counts as another's
// this time and is not remembered. A job the record does not know, numbered below one it calls
// another's, means that at has handed out its numbers again (its spool was emptied), and that job
// may be this install's: the record is not used.
struct QueueSorting {
    std::vector<long> own, other;
    KnownJobs known;
};
using JobReader = std::function<std::map<long, JobReadBack>(const std::vector<long>& jobs)>;
QueueSorting SortQueue(const std::vector<QueuedJob>& queue, const KnownJobs* remembered,
                       const JobReader& read);
