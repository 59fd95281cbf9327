// The text of an at job that the notification database writes, and reading its record back.
// Used inside the device layer, and by the tests and fuzz targets of the reader.
#pragma once

#include "system/notify.h"

#include <optional>
#include <map>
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
// folder `home`; none for any other job, and for any text that is no such job.
std::optional<AtJobRecord> ParseAtJobScript(std::string_view script, std::string_view home);

// The record of the jobs an install folder registered (.at-jobs in it): a heading, then a line a
// job with its number and its trigger, so that a listing that finds a remembered job in the queue
// at its time needs not read the job back. Parsing gives none for any text that is not such a
// record (an empty file too), so that a listing reads the whole queue instead.
using AtJobList = std::map<long, AtJobRecord>;
std::string AtJobListText(const AtJobList& jobs);
std::optional<AtJobList> ParseAtJobList(std::string_view text, std::string_view home);

bool operator==(const AtJobRecord& a, const AtJobRecord& b);
