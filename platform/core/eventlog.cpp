// The system log over syslog(3), under the identifier "tidewake". Where TIDEWAKE_LOG_SOCKET names
// a datagram socket, the lines go there instead, in the same form syslog sends them to /dev/log,
// so that a test can read back what a program logged without a system logger.
//
// Not implemented: event sources, categories and binary data of a desktop event log.

#include "core/eventlog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

namespace {

int Priority(LogLevel level) {
    switch (level) {
    case LogLevel::Error: return LOG_ERR;
    case LogLevel::Warning: return LOG_WARNING;
    case LogLevel::Info: return LOG_INFO;
    }
    return LOG_INFO;
}

bool SendToStandIn(const char* socketPath, int priority, const std::string& line) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(socketPath) >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, socketPath);
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    char head[64];
    std::snprintf(head, sizeof head, "<%d>tidewake[%d]: ", LOG_USER | priority,
                  static_cast<int>(getpid()));
    const std::string datagram = head + line;
    const bool sent = sendto(fd, datagram.data(), datagram.size(), 0,
                             reinterpret_cast<const sockaddr*>(&address), sizeof address) >= 0;
    close(fd);
    return sent;
}

} // namespace

void LogEvent(LogLevel level, std::u16string_view text) {
    const std::string line = WideToUtf8(text);
    if (const char* standIn = std::getenv("TIDEWAKE_LOG_SOCKET"); standIn && *standIn) {
        SendToStandIn(standIn, Priority(level), line);
        return;
    }
    static const bool opened = (openlog("tidewake", LOG_PID, LOG_USER), true);
    (void)opened;
    syslog(Priority(level), "%s", line.c_str());
}

void ReportProblem(std::u16string_view text) {
    const std::string line = "Tidewake: " + WideToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    LogEvent(LogLevel::Error, text);
}
