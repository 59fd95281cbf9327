// Running a host program and collecting what it prints, with the input, environment and time
// limit its caller gives: the at queue's commands (at, atq, atrm), the user manager's (systemctl,
// systemd-run) and the calls to the power manager and the session bus (dbus-send).
//
// Safe on any thread: it keeps no state. A program that exits before it has read its input makes
// the write fail with EPIPE rather than end this process, as the programs' start-up code sets
// SIGPIPE aside for the whole process once (startup.cpp, winstartup.cpp).
//
// Not implemented: other working folders.

#include "run_host_program.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::string FindInPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        std::string candidate;
        candidate.reserve(dir.size() + name.size() + 2);
        candidate.append(dir.empty() ? std::string_view(".") : dir).append("/").append(name);
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos) return {};
        dirs.remove_prefix(colon + 1);
    }
}

namespace {

using Clock = std::chrono::steady_clock;

// A pipe: what goes into its write end comes out of its read end. -1 marks an end that is closed.
struct Pipe {
    int read = -1;
    int write = -1;
};

// The pipes of the program's standard input, output and error.
struct ProgramPipes {
    Pipe in, out, err;
};

void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool OpenPipe(Pipe& pipe) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    pipe = {ends[0], ends[1]};
    return true;
}

// The ends the program uses: once it has them, this process closes its copies, so the program's
// exit is what ends its outputs.
void CloseProgramEnds(ProgramPipes& pipes) {
    Close(pipes.in.read);
    Close(pipes.out.write);
    Close(pipes.err.write);
}

void CloseOwnEnds(ProgramPipes& pipes) {
    Close(pipes.in.write);
    Close(pipes.out.read);
    Close(pipes.err.read);
}

bool OpenProgramPipes(ProgramPipes& pipes) {
    if (OpenPipe(pipes.in) && OpenPipe(pipes.out) && OpenPipe(pipes.err)) return true;
    CloseProgramEnds(pipes);
    CloseOwnEnds(pipes);
    return false;
}

// Starts the program on the pipes' program ends, in "/", with the given environment or this
// process's. Its process id, or -1 when it could not be started.
pid_t StartOnPipes(const std::string& program, const std::vector<std::string>& argv,
                   const std::vector<std::string>* environment, const ProgramPipes& pipes) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes.in.read, 0);
    posix_spawn_file_actions_adddup2(&actions, pipes.out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, pipes.err.write, 2);
    posix_spawn_file_actions_addchdir_np(&actions, "/");

    std::vector<char*> args = PointerList(argv);
    std::vector<char*> env;
    if (environment) env = PointerList(*environment);

    // The program gets SIGPIPE's default, which this process set aside for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(),
                               environment ? env.data() : environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// How long one wait for the pipes may last: until the deadline, or without end when there is no
// time limit.
int WaitLeft(Clock::time_point deadline, int timeLimitMs) {
    if (timeLimitMs < 0) return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

// Writes what the pipe takes of the input after what was written already; the input's end is
// closed once all of it is written, or when the program will take no more.
void WriteSomeInput(int& fd, const std::string& input, std::size_t& written) {
    const ssize_t n = write(fd, input.data() + written, input.size() - written);
    if (n > 0) written += static_cast<std::size_t>(n);
    if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == input.size()) Close(fd);
}

// Adds what the pipe holds to the sink; the end is closed at the end of the output.
void ReadSomeOutput(int& fd, std::string& sink) {
    char buffer[8192];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0)
        sink.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR)
        Close(fd);
}

// Feeds the input and drains both outputs together, so that neither side can block the other.
// False when the time limit ran out first.
bool ExchangeWithProgram(ProgramPipes& pipes, const std::string& input, int timeLimitMs,
                         HostRunResult& result) {
    std::size_t written = 0;
    if (input.empty()) Close(pipes.in.write);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs);
    while (pipes.in.write >= 0 || pipes.out.read >= 0 || pipes.err.read >= 0) {
        pollfd fds[3] = {
            {pipes.in.write, POLLOUT, 0}, {pipes.out.read, POLLIN, 0}, {pipes.err.read, POLLIN, 0}};
        const int ready = poll(fds, 3, WaitLeft(deadline, timeLimitMs));
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0 && timeLimitMs >= 0) return false;
        if (pipes.in.write >= 0 && fds[0].revents) WriteSomeInput(pipes.in.write, input, written);
        if (pipes.out.read >= 0 && fds[1].revents) ReadSomeOutput(pipes.out.read, result.out);
        if (pipes.err.read >= 0 && fds[2].revents) ReadSomeOutput(pipes.err.read, result.err);
    }
    return true;
}

// The exit status of the ended program, -1 when it did not exit normally.
int WaitForExitStatus(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// The words as the null-ended list of pointers that exec takes.
std::vector<char*> PointerList(const std::vector<std::string>& words) {
    std::vector<char*> pointers;
    pointers.reserve(words.size() + 1);
    for (const std::string& w : words)
        pointers.push_back(const_cast<char*>(w.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

HostRunResult RunHostProgram(const std::vector<std::string>& argv, const std::string& input,
                             const std::vector<std::string>* environment, int timeLimitMs) {
    HostRunResult result;
    if (argv.empty()) return result;
    const std::string program = FindInPath(argv[0]);
    if (program.empty()) return result;
    ProgramPipes pipes;
    if (!OpenProgramPipes(pipes)) return result;

    const pid_t pid = StartOnPipes(program, argv, environment, pipes);
    CloseProgramEnds(pipes);
    if (pid < 0) {
        CloseOwnEnds(pipes);
        return result;
    }
    result.started = true;
    if (!ExchangeWithProgram(pipes, input, timeLimitMs, result)) {
        // Its outputs may also be held open by a child it left behind; the program itself is
        // what the caller waited for.
        kill(pid, SIGKILL);
        result.timedOut = true;
    }
    CloseOwnEnds(pipes);
    const int status = WaitForExitStatus(pid);
    result.exitCode = result.timedOut ? -1 : status;
    return result;
}
