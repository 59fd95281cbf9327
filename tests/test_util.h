// Small helpers shared by the tests: private temporary folders, files, environment variables and
// the at daemon.
#pragma once

#include "core/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace testutil {

#ifndef TIDEWAKE_TEST_TAG
#define TIDEWAKE_TEST_TAG ""
#endif

// The folders below folder (itself and its own folders) that a runner may have used as its
// install folder: the ones that hold the runner's link or the known-jobs file of the at jobs it
// made.
inline std::vector<std::string> InstallFoldersIn(const std::filesystem::path& folder) {
    std::vector<std::string> homes;
    const auto isHome = [](const std::filesystem::path& f) {
        std::error_code ec;
        return std::filesystem::symlink_status(f / "Tidewake.exe", ec).type() !=
                   std::filesystem::file_type::not_found ||
               std::filesystem::symlink_status(f / ".at-jobs", ec).type() !=
                   std::filesystem::file_type::not_found;
    };
    if (isHome(folder)) homes.push_back(folder.string());
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_directory(ec) && !entry.is_symlink(ec) && isHome(entry.path()))
            homes.push_back(entry.path().string());
    return homes;
}

// Whether a process other than this one runs with one of the install folders (a runner that Setup
// started, or that atd started for one of their jobs): its environment names it.
inline bool RunnerOfAnyRuns(const std::vector<std::string>& homes) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos ||
            std::atol(pid.c_str()) == getpid())
            continue;
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        for (std::string variable; std::getline(in, variable, '\0');)
            for (const std::string& home : homes)
                if (variable == "TIDEWAKE_HOME=" + home) return true;
    }
    return false;
}

// Ends what a test left in the at queue for the install folders below folder: once the runners
// still working there have ended (for a bounded time), the built runner's stop clears each
// folder's wake-up through the layer's own calls, without a display, so no box shows.
inline void EndWakeUps(const std::filesystem::path& folder) {
    const char* bin = std::getenv("TIDEWAKE_BIN");
    if (!bin) return;
    const std::vector<std::string> homes = InstallFoldersIn(folder);
    if (homes.empty()) return;
    for (int i = 0; i < 100 && RunnerOfAnyRuns(homes); ++i)
        usleep(100000);
    // The runner gets this process's environment without a session, and the folder to clear.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "XDG_RUNTIME_DIR" &&
            name != "DBUS_SESSION_BUS_ADDRESS" && name != "TIDEWAKE_LOG_SOCKET" &&
            name != "TIDEWAKE_HOME")
            environment.emplace_back(entry);
    }
    environment.emplace_back();
    std::string runner = std::string(bin) + "/Tidewake.exe", verb = "stop";
    char* argv[] = {runner.data(), verb.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    for (int fd = 0; fd < 3; ++fd)
        posix_spawn_file_actions_addopen(&quiet, fd, "/dev/null", O_RDWR, 0);
    for (const std::string& home : homes) {
        environment.back() = "TIDEWAKE_HOME=" + home;
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        // A folder the test left unusable has nothing to clear; the check of the queue after the
        // run names whatever stays.
        pid_t pid = 0;
        if (posix_spawn(&pid, runner.c_str(), &quiet, nullptr, argv, envp.data()) == 0)
            waitpid(pid, nullptr, 0);
    }
    posix_spawn_file_actions_destroy(&quiet);
}

// A folder of its own for one test, removed with everything in it at the end, and with it the
// wake-ups that runners registered for it. Its name carries the tag of the build that made it, so
// that the check of the at queue after a test run tells this build's folders from another's.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string templ =
            (std::filesystem::temp_directory_path() / ("tidewake-test-" TIDEWAKE_TEST_TAG "XXXXXX"))
                .string();
        if (!mkdtemp(templ.data())) std::abort();
        path = templ;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        EndWakeUps(path);
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The pieces of text that each end with the separator.
inline std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        pieces.push_back(text.substr(start, end - start));
    return pieces;
}

// Sets (or, with nullopt, unsets) an environment variable for the life of the object.
struct ScopedEnv {
    std::string name;
    std::optional<std::string> old;
    ScopedEnv(std::string n, const std::optional<std::string>& value) : name(std::move(n)) {
        if (const char* v = std::getenv(name.c_str())) old = v;
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    ~ScopedEnv() {
        if (old)
            setenv(name.c_str(), old->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// Sets the local time zone (TZ) for the life of the object; the C library reads it again both
// times.
struct ScopedZone {
    struct TzsetOnExit {
        ~TzsetOnExit() { tzset(); }
    } reread; // destroyed last, after TZ is restored
    ScopedEnv zone;
    explicit ScopedZone(const std::optional<std::string>& value) : zone("TZ", value) { tzset(); }
};

// Points the device's install folder and root at host folders (nullopt: unset) for the life of
// the object. The mapping reads its folders once, so it reads them again now and once more after
// the environment is put back.
struct FolderEnv {
    struct ResetOnExit {
        ~ResetOnExit() { ResetFolderMapping(); }
    } reset; // destroyed last, after the variables below are restored
    ScopedEnv home, root;
    FolderEnv(const std::optional<std::string>& homeValue,
              const std::optional<std::string>& rootValue)
        : home("TIDEWAKE_HOME", homeValue), root("TIDEWAKE_ROOT", rootValue) {
        ResetFolderMapping();
    }
};

// Takes what the programs log, for the life of the object: the lines go to a socket of its own
// folder (TIDEWAKE_LOG_SOCKET) instead of the system log.
struct LogListener {
    TempDir folder;
    int fd = -1;
    std::optional<ScopedEnv> socketEnv;
    LogListener() {
        const std::string path = folder / "log.socket";
        fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            std::abort();
        socketEnv.emplace("TIDEWAKE_LOG_SOCKET", path);
    }
    ~LogListener() { close(fd); }
    LogListener(const LogListener&) = delete;
    LogListener& operator=(const LogListener&) = delete;
    // The lines logged since the last call, each as sent: "<priority>tidewake[pid]: text".
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        char buffer[4096];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            lines.emplace_back(buffer, static_cast<std::size_t>(n));
        return lines;
    }
    // Their texts alone.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const std::string& line : Lines()) {
            const std::size_t colon = line.find("]: ");
            texts.push_back(colon == std::string::npos ? line : line.substr(colon + 3));
        }
        return texts;
    }
};

// Starts atd when it is not running (as root directly, otherwise through sudo -n).
inline bool EnsureAtd() {
    if (std::system("pgrep -x atd >/dev/null 2>&1") == 0) return true;
    // In the foreground, as the project's scripts start it: its timer is absolute.
    const char* start = geteuid() == 0
                            ? "setsid /usr/sbin/atd -f </dev/null >/dev/null 2>&1 &"
                            : "sudo -n setsid /usr/sbin/atd -f </dev/null >/dev/null 2>&1 &";
    if (std::system(start) != 0) return false;
    for (int i = 0; i < 50; ++i) {
        if (std::system("pgrep -x atd >/dev/null 2>&1") == 0) return true;
        usleep(100000);
    }
    return false;
}

} // namespace testutil
