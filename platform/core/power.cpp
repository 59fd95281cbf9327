// The power manager: unattended mode, held as a logind sleep inhibitor while the runner works.
//
// Not implemented: every power message other than PPN_UNATTENDEDMODE (they are accepted and
// ignored); power states and requirements; a count of nested unattended-mode requests (one
// inhibitor is held however often TRUE comes); asking the user for authorisation when polkit
// wants it; inhibitors other than "sleep".
//
// The runner starts every few minutes and mostly finds nothing to do, so nothing here may cost it
// at start-up: libsystemd is never linked, only loaded on the first request, and only after a
// stat() has shown that a system bus is there to talk to. Any failure leaves the machine without
// an inhibitor and says nothing: the runner does not look at the result.

#include "core/device.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// libsystemd's bus objects, only ever handled by pointer.
struct SdBus;
struct SdBusMessage;

// Laid out as libsystemd's sd_bus_error.
struct SdBusError {
    const char* name;
    const char* message;
    int needFree;
};

using SdBusOpenSystemFn = int (*)(SdBus** ret);
using SdBusCallMethodFn = int (*)(SdBus* bus, const char* destination, const char* path,
                                  const char* interface, const char* member, SdBusError* error,
                                  SdBusMessage** reply, const char* types, ...);
using SdBusMessageReadFn = int (*)(SdBusMessage* m, const char* types, ...);
using SdBusMessageUnrefFn = SdBusMessage* (*)(SdBusMessage* m);
using SdBusErrorFreeFn = void (*)(SdBusError* e);
using SdBusUnrefFn = SdBus* (*)(SdBus* bus);

struct SdBusApi {
    SdBusOpenSystemFn openSystem;
    SdBusCallMethodFn callMethod;
    SdBusMessageReadFn messageRead;
    SdBusMessageUnrefFn messageUnref;
    SdBusErrorFreeFn errorFree;
    SdBusUnrefFn closeUnref;
};

// The inhibitor: logind releases it when the last copy of this descriptor is closed.
int InhibitorFd = -1;

// Where sd_bus_open_system will connect: the address in the environment when it names a socket
// path, the standard socket otherwise.
std::string SystemBusSocketPath() {
    constexpr std::string_view UnixPath = "unix:path=";
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (address && std::strncmp(address, UnixPath.data(), UnixPath.size()) == 0) {
        std::string path(address + UnixPath.size());
        // Further keys (",guid=...") and further addresses (";...") follow the path.
        return path.substr(0, path.find_first_of(",;"));
    }
    return "/run/dbus/system_bus_socket";
}

bool SystemBusPresent() {
    struct stat st;
    return stat(SystemBusSocketPath().c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Loads libsystemd once per process; nullptr when it or one of its functions is missing.
const SdBusApi* LoadSdBus() {
    static bool tried = false;
    static SdBusApi api;
    static bool loaded = false;
    if (tried) return loaded ? &api : nullptr;
    tried = true;

    void* lib = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    api.openSystem = reinterpret_cast<SdBusOpenSystemFn>(dlsym(lib, "sd_bus_open_system"));
    api.callMethod = reinterpret_cast<SdBusCallMethodFn>(dlsym(lib, "sd_bus_call_method"));
    api.messageRead = reinterpret_cast<SdBusMessageReadFn>(dlsym(lib, "sd_bus_message_read"));
    api.messageUnref = reinterpret_cast<SdBusMessageUnrefFn>(dlsym(lib, "sd_bus_message_unref"));
    api.errorFree = reinterpret_cast<SdBusErrorFreeFn>(dlsym(lib, "sd_bus_error_free"));
    api.closeUnref = reinterpret_cast<SdBusUnrefFn>(dlsym(lib, "sd_bus_flush_close_unref"));
    if (!api.closeUnref)
        api.closeUnref = reinterpret_cast<SdBusUnrefFn>(dlsym(lib, "sd_bus_unref"));
    if (!api.openSystem || !api.callMethod || !api.messageRead || !api.messageUnref ||
        !api.errorFree || !api.closeUnref) {
        dlclose(lib);
        return nullptr;
    }
    loaded = true;
    return &api;
}

// Asks logind for a blocking sleep inhibitor; -1 when there is none to be had.
int TakeSleepInhibitor() {
    if (!SystemBusPresent()) return -1;
    const SdBusApi* sd = LoadSdBus();
    if (!sd) return -1;

    SdBus* bus = nullptr;
    if (sd->openSystem(&bus) < 0 || !bus) return -1;

    SdBusError error = {nullptr, nullptr, 0};
    SdBusMessage* reply = nullptr;
    int fd = -1;
    int r = sd->callMethod(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss",
                           "sleep", "Tidewake", "Running scheduled tasks", "block");
    if (r >= 0 && reply) {
        int replyFd = -1;
        // The descriptor read from the reply belongs to the reply and dies with it. Our copy is
        // close-on-exec, so the programs the runner starts do not hold the machine awake after it.
        if (sd->messageRead(reply, "h", &replyFd) >= 0 && replyFd >= 0)
            fd = fcntl(replyFd, F_DUPFD_CLOEXEC, 3);
    }
    if (reply) sd->messageUnref(reply);
    sd->errorFree(&error);
    sd->closeUnref(bus);
    return fd;
}

} // namespace

BOOL PowerPolicyNotify(DWORD dwMessage, DWORD dwData) {
    if (dwMessage != PPN_UNATTENDEDMODE) return TRUE;
    if (dwData) {
        if (InhibitorFd < 0) InhibitorFd = TakeSleepInhibitor();
    } else if (InhibitorFd >= 0) {
        close(InhibitorFd);
        InhibitorFd = -1;
    }
    return TRUE;
}
