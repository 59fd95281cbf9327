// The at queue as the tests read it. atq and at -c give up ("Cannot stat in ...") when a spool
// file vanishes while they look through the spool, which happens whenever a test beside this
// one, or atd, removes a job: they are asked again.
#pragma once

#include "system/run_host_program.h"

#include <string>
#include <vector>

namespace testutil {

inline HostRunResult AskAt(const std::vector<std::string>& argv) {
    HostRunResult r;
    for (int attempt = 0; attempt < 10; ++attempt) {
        r = RunHostProgram(argv);
        if (!r.started || r.exitCode == 0 || r.err.find("Cannot stat") == std::string::npos) break;
    }
    return r;
}

} // namespace testutil
