// Starting programs: ShellExecuteEx and CreateProcessW.
//
// A program is started detached: the starter forks a child that leaves the session and forks the
// program itself, so the program is adopted by init, outlives the starter and never becomes a
// zombie of a long-lived starter. A pipe carries back the program's process id, or the error of
// its exec, so a file that cannot be started is reported as a failure.
//
// Not implemented: verbs other than "open", lpDirectory and nShow (programs start in the user's
// home folder and show their windows as they please), environment blocks, inherited handles,
// process and thread attributes, waiting on a started process.

#include "system/shell.h"

#include "core/files.h"
#include "run_host_program.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

thread_local DWORD LastError = 0;

struct SpawnReport {
    char kind; // 'p': the program's process id follows; 'e': exec's errno follows
    int value;
};

DWORD ErrorFromErrno(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
    }
}

// The folder a program starts in: the user's home, or "/" without one.
const char* StartFolder() {
    const char* home = std::getenv("HOME");
    return home && *home == '/' ? home : "/";
}

// The steps below run between fork and exec: async-signal-safe calls only, on what the starter
// prepared before it forked.

// In the program's own process: its standard streams go to /dev/null, it moves to its folder and
// becomes the program. When exec fails, its errno goes back through the report pipe.
[[noreturn]] void BecomeProgram(char* const* args, const char* folder, int report) {
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0), dup2(null, 1), dup2(null, 2);
        if (null > 2) close(null);
    }
    if (chdir(folder) != 0 && chdir("/") != 0) {
    }
    // The programs set SIGPIPE aside for themselves; a started program gets the default.
    signal(SIGPIPE, SIG_DFL);
    execve(args[0], args, environ);
    const SpawnReport failed{'e', errno};
    if (write(report, &failed, sizeof failed) < 0) {
    }
    _exit(127);
}

// In the starter's child: it leaves the session, forks the program, reports the program's
// process id (or the fork's errno) and ends, so that init adopts the program.
[[noreturn]] void StartProgramAndLeave(char* const* args, const char* folder, int report) {
    setsid();
    const pid_t program = fork();
    if (program == 0) BecomeProgram(args, folder, report);
    const SpawnReport started = program > 0 ? SpawnReport{'p', program} : SpawnReport{'e', errno};
    if (write(report, &started, sizeof started) < 0) {
    }
    _exit(0);
}

// What the reports say: the program's process id, or why it did not start.
struct SpawnOutcome {
    pid_t pid = -1;
    int execError = 0;
};

// Reads the reports until every writer is gone: the child after its report, the program at its
// exec.
SpawnOutcome ReadSpawnReports(int report) {
    SpawnOutcome outcome;
    SpawnReport r{};
    ssize_t n;
    while ((n = read(report, &r, sizeof r)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n != sizeof r) break;
        if (r.kind == 'p')
            outcome.pid = r.value;
        else
            outcome.execError = r.value ? r.value : EIO;
    }
    return outcome;
}

// The starter's child has ended once it reported; waiting for it keeps it from staying a zombie.
void ReapStarterChild(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// Starts argv[0] with argv as its words; returns its process id, or -1 with LastError set.
pid_t SpawnDetached(const std::vector<std::string>& argv) {
    const std::vector<char*> args = PointerList(argv);
    const char* folder = StartFolder();
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        LastError = ERROR_NOT_ENOUGH_MEMORY;
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) StartProgramAndLeave(args.data(), folder, report[1]);
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        LastError = ErrorFromErrno(errno);
        return -1;
    }
    const SpawnOutcome outcome = ReadSpawnReports(report[0]);
    close(report[0]);
    ReapStarterChild(child);
    if (outcome.execError || outcome.pid < 0) {
        LastError = ErrorFromErrno(outcome.execError ? outcome.execError : EAGAIN);
        return -1;
    }
    return outcome.pid;
}

// A started process's handle (and its thread's) is its process id.
HANDLE ProcessHandle(pid_t pid) {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(pid));
}

std::vector<std::string> Words(LPCWSTR text) {
    std::vector<std::string> words;
    if (text)
        for (const std::u16string& w : CommandLineToWords(text))
            words.push_back(WideToUtf8(w));
    return words;
}

} // namespace

DWORD GetLastError() {
    return LastError;
}
void SetLastError(DWORD dwErrCode) {
    LastError = dwErrCode;
}

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) {
    if (!info || !info->lpFile || !*info->lpFile) {
        LastError = ERROR_FILE_NOT_FOUND;
        return FALSE;
    }
    if (info->lpVerb && *info->lpVerb && _wcsicmp(info->lpVerb, u"open") != 0) {
        LastError = ERROR_NO_ASSOCIATION;
        return FALSE;
    }
    const std::string file = DevicePathToHost(info->lpFile);
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) {
        LastError = ErrorFromErrno(errno);
        return FALSE;
    }

    std::vector<std::string> argv;
    if (S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) {
        argv.push_back(file);
        for (std::string& word : Words(info->lpParameters))
            argv.push_back(std::move(word));
    } else {
        // A document (or a folder) goes to the program the desktop has for its type.
        const std::string opener = FindInPath("xdg-open");
        if (opener.empty()) {
            LastError = ERROR_NO_ASSOCIATION;
            return FALSE;
        }
        argv = {opener, file};
    }

    const pid_t pid = SpawnDetached(argv);
    if (pid < 0) return FALSE;
    info->hInstApp = reinterpret_cast<HINSTANCE>(SE_SUCCESS);
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = ProcessHandle(pid);
    return TRUE;
}

BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, void*, void*, BOOL, DWORD,
                    void*, LPCWSTR, STARTUPINFOW*, PROCESS_INFORMATION* lpProcessInformation) {
    if (!lpApplicationName || !*lpApplicationName) {
        LastError = ERROR_FILE_NOT_FOUND;
        return FALSE;
    }
    std::vector<std::string> argv{DevicePathToHost(lpApplicationName)};
    for (std::string& word : Words(lpCommandLine))
        argv.push_back(std::move(word));
    const pid_t pid = SpawnDetached(argv);
    if (pid < 0) return FALSE;
    if (lpProcessInformation) {
        lpProcessInformation->hProcess = ProcessHandle(pid);
        lpProcessInformation->hThread = ProcessHandle(pid);
        lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
        lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
    }
    return TRUE;
}
