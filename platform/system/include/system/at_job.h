// The text of an at job that the notification database writes and reads its trigger back from
// (at_job_script.cpp), and the known-jobs file of what the queue's jobs were found to be
// (known_jobs.cpp). Used inside the device layer, and by the tests and fuzz targets of the readers.
#pragma once

#include "system/notify.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

// The trigger as a job's header (the trigger header) holds it.
struct AtJobTrigger {
    std::string home; // the install folder the job belongs to
    DWORD type = 0;
    DWORD event = 0;
    std::u16string application;
    std::u16string arguments;
    SYSTEMTIME start{};
};

// The script that at runs for a trigger: the trigger header in comment lines, then the commands
// that start the application for the current install folder.
std::string AtJobScript(const CE_NOTIFICATION_TRIGGER& trigger);

// The trigger header of a job's text as `at -c` prints it, when the job was made here for the
// install folder `home`; none for any other job, and for any text that is no such job. The folder a
// job names counts as `home` when it is that very folder under another spelling (a trailing slash,
// "//", "/./", a symbolic link on the way), as jobs of older versions may spell it.
std::optional<AtJobTrigger> ParseAtJobScript(std::string_view script, std::string_view home);
// Whether two host paths name the same existing folder: the same text, or the same device and
// inode.
bool SameFolder(std::string_view a, std::string_view b);

// Splits what one `at -c` prints for several jobs into the text of each, in order. at begins
// every job with "#!/bin/sh" and "# atrun uid=...": each piece runs from such a head to the next
// one. Text before the first head belongs to no job and is left out.
std::vector<std::string_view> SplitAtJobTexts(std::string_view out);

// The environment at keeps for a job: this process's, less the variables that choose how this one
// program runs (Qt's display platform) and those the script sets itself.
std::vector<std::string> AtJobEnvironment();

bool operator==(const AtJobTrigger& a, const AtJobTrigger& b);

// Header values stay on one line: '%', control characters and DEL are written as %XX.
std::string EncodeAtJobText(std::string_view text);
std::string DecodeAtJobText(std::string_view text);
// A start time as a job's header and the known-jobs file write it, "YYYY-MM-DD HH:MM:SS", and back;
// none for any other text.
std::string AtJobStartText(const SYSTEMTIME& start);
std::optional<SYSTEMTIME> ParseAtJobStart(std::string_view text);
// A number as atq and the known-jobs file write it: decimal digits only, at most 19; none for any
// other text.
std::optional<unsigned long long> ParseDecimal(std::string_view text);

// ---- the known-jobs file (known_jobs.cpp) ----

// The install folder a known-jobs file belongs to: its path and the folder itself, so that a copy,
// a restore from a backup or a move is another install folder.
struct InstallIdentity {
    std::string home;
    unsigned long long device = 0, inode = 0;
};
InstallIdentity CurrentInstallIdentity();

// What a job of the queue was found to be when it was read back, and the time atq showed for it
// then: with a trigger, this install's; without, another program's (or another install's).
struct KnownJob {
    std::string shown;
    std::optional<AtJobTrigger> own;
    bool operator==(const KnownJob&) const = default;
};
using KnownJobs = std::map<long, KnownJob>;

// The known jobs as .at-jobs keeps them: a heading, the install folder, a line a job, and a
// checksum. Parsing gives none for any text that is not a whole file of this install folder.
std::string KnownJobsText(const KnownJobs& jobs, const InstallIdentity& install);
std::optional<KnownJobs> ParseKnownJobs(std::string_view text, const InstallIdentity& install);

// One line of atq: the job, the time it shows, its queue ("=" while atd runs it) and its owner.
struct QueuedJob {
    long job = 0;
    std::string shown, queue, owner;
};

// What reading a job back (at -c) found.
enum class JobReading { Own, Other, Unreadable };
struct JobReadBack {
    JobReading reading = JobReading::Unreadable;
    AtJobTrigger trigger; // for Own
};

// The waiting jobs of the queue sorted into this install's and the others, each in the queue's
// order, and what to remember of them. A job that the known-jobs file knows as another's at
// the time atq shows is taken from the file; every other job is read back, all of them in one
// call of read, and so is every job the file calls this install's: only a job read back now is
// ever taken for this install's, to be removed. A job that cannot be read counts as another's
// this time and is not remembered. A job the file does not know, numbered below one it calls
// another's, means that at has handed out its numbers again (its spool was emptied), and that job
// may be this install's: the file is not used.
struct QueueSorting {
    std::vector<long> own, other;
    KnownJobs known;
};
using JobReader = std::function<std::map<long, JobReadBack>(const std::vector<long>& jobs)>;
QueueSorting SortQueue(const std::vector<QueuedJob>& queue, const KnownJobs* remembered,
                       const JobReader& read);

// The known-jobs file, locked for as long as the object lives, waited for a bounded time. Without
// a usable file (not the user's own, locked too long, damaged, another folder's) the known jobs
// are unknown: a listing reads every job, and a change is not kept until a listing writes the
// file anew.
class KnownJobsFile {
  public:
    KnownJobsFile();
    ~KnownJobsFile();
    KnownJobsFile(const KnownJobsFile&) = delete;
    KnownJobsFile& operator=(const KnownJobsFile&) = delete;

    // The remembered jobs, or none when they are unknown.
    const KnownJobs* Jobs() const { return jobs_ ? &*jobs_ : nullptr; }

    // Keeps these jobs as the known ones from now on. A write that fails part-way leaves a file
    // whose checksum fails, which no listing uses.
    void Keep(const KnownJobs& jobs);
    void Add(long job, KnownJob known);
    void Remove(long job);

  private:
    InstallIdentity install_;
    int fd_ = -1;
    std::string text_; // what the file holds
    std::optional<KnownJobs> jobs_;
};
