// Helpers of the device layer for running host programs (atq, at, xdg-open...). Used inside
// platform/ only.
#pragma once

#include <string>
#include <vector>

struct HostRunResult {
    bool started = false;  // the program could be executed at all
    int exitCode = -1;     // its exit status, -1 when it did not exit normally
    std::string out;       // what it wrote to standard output
    std::string err;       // and to standard error
    bool timedOut = false; // it was killed because it ran past its time limit
};

// Runs a program (searched in PATH when the name has no slash) with the given words, feeds it
// input on standard input, collects both outputs and waits for it. The working folder is "/",
// so nothing depends on the caller's current folder. No shell is involved.
// The program gets this process's environment, or the given one ("NAME=value" entries).
// With a time limit (milliseconds) a program that has not ended by then is killed: a service
// that does not answer must not hold up the caller.
HostRunResult RunHostProgram(const std::vector<std::string>& argv, const std::string& input = {},
                             const std::vector<std::string>* environment = nullptr,
                             int timeLimitMs = -1);

// The words as the null-ended list of pointers that exec takes; it points into words.
std::vector<char*> PointerList(const std::vector<std::string>& words);

// The full path of a program found in PATH, or an empty string.
std::string FindInPath(const std::string& name);
