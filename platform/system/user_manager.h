// The systemd user manager as the device layer meets it: whether one runs for this user, its
// commands with a time limit, the names of this install folder's units, and what it says of its
// environment. Used inside platform/ only (and by the tests and fuzz targets of the reader).
#pragma once

#include "run_host_program.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A manager gets this long to answer one call: one that does not answer costs a start seconds at
// most, never its at job.
constexpr int UserManagerTimeLimitMs = 2000;

// Whether the path names a socket.
bool IsSocket(const std::string& path);
// The runtime folder of the user's session ($XDG_RUNTIME_DIR when it is an absolute path), or
// an empty text.
std::string RuntimeFolder();
// The user manager listens on its private socket in the runtime folder; without it there is no
// manager to ask, and asking would only cost time.
bool UserManagerReachable();

// systemctl --user with the words, within the time limit.
HostRunResult Systemctl(const std::vector<std::string>& words,
                        int timeLimitMs = UserManagerTimeLimitMs);
// Stops a unit of the user manager; true when it is gone (also when there was none).
bool StopUserUnit(const std::string& unit);
// Whether a transient unit could not be made because one of its name stands already.
bool UnitStandsAlready(const HostRunResult& made);

// The name of one of this install folder's units, "tidewake-<kind>-<hash of the folder>": letters
// and digits whatever the folder's path holds, so that two installs never touch each other's.
std::string InstallUnitName(std::string_view kind);

// The variables named in `wanted` as `systemctl --user show-environment` prints them: one
// "NAME=value" line each, a value with special characters in the shell's $'...' quoting (or, from
// some versions, "..."). The output is the manager's, which any program of the user may set: a
// value that is not well quoted, holds a control character or is longer than a path may be is
// left out, as is a name given twice.
std::map<std::string, std::string> ParseManagerEnvironment(std::string_view output,
                                                           const std::vector<std::string>& wanted);
