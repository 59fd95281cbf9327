// Reading the real at queue in tests, which other test runs on the machine change meanwhile.
#pragma once

#include "system/run_host_program.h"

#include <optional>
#include <string>

namespace testutil {

// A job's script as at -c prints it, or nothing when the job is not there. at -c gives up when
// another job's spool file vanishes while it looks (a concurrent test run's job removed or run):
// only "Cannot find jobid" says the job is gone, anything else is read again.
inline std::optional<std::string> ReadAtJob(long job) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const HostRunResult r = RunHostProgram({"at", "-c", std::to_string(job)});
        if (r.started && r.exitCode == 0) return r.out;
        if (!r.started || r.err.find("Cannot find jobid") != std::string::npos) break;
    }
    return std::nullopt;
}

} // namespace testutil
