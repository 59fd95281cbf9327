// A task's program for the start latency benchmark: appends the wall-clock time it started at, in
// nanoseconds since the epoch, as a line to the file its first argument names.
#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (argc < 2) return 2;
    std::FILE* out = std::fopen(argv[1], "a");
    if (!out) return 1;
    std::fprintf(out, "%lld\n", static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
    return std::fclose(out) == 0 ? 0 : 1;
}
