// The user's at queue through at's own commands (at_queue.cpp), for the notification calls.
// Used inside platform/system only.
#pragma once

#include "system/at_job.h"
#include "run_host_program.h"

// at -c and atrm look at every file of the spool, which all users share, and give up when one
// vanishes meanwhile (someone's job removed or run): such a failure is tried again, a job that is
// not there is not.
constexpr int AtTries = 3;
// Whether at -c or atrm failed for a job that is not there.
bool JobNotThere(const HostRunResult& r);

// Reads one job back with at -c; Unreadable when it cannot be read.
JobReadBack ReadJob(long job);
// Reads the jobs back. at -c looks through the whole spool for each job it is given, so reading
// a queue of n jobs costs n times n looks whether one call reads them or each job has its own:
// the jobs are shared out among a few calls side by side, each given its share at once.
std::map<long, JobReadBack> ReadJobs(const std::vector<long>& jobs);

// The user's own jobs of an atq listing: atq lists only the user's own, but root's lists
// everybody's.
std::vector<QueuedJob> OwnQueue(std::string_view listing);
// How atq shows the minute a job starts: "Thu Dec 17 10:00:00 2026", local time, in English.
std::string AtqTimeText(const SYSTEMTIME& start);
