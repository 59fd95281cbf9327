// How long a probe took from its start to its window shown: the benchmark puts the moment it
// starts the probe in PROBE_STARTED_NS (CLOCK_MONOTONIC, in nanoseconds), and the probe, once its
// window is shown, writes the nanoseconds passed since to standard output.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>

inline long long MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

inline void ReportWindowShown() {
    const char* started = std::getenv("PROBE_STARTED_NS");
    if (!started) return;
    std::printf("%lld\n", MonotonicNanoseconds() - std::atoll(started));
    std::fflush(stdout);
}
