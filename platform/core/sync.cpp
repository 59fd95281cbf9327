// Named mutexes over lock files: flock(2) on "<name>.lock" in the install folder. The kernel
// drops the lock with the process, so a runner that dies holding it never blocks the next one.
//
// Not implemented: unnamed mutexes, initial ownership, recursive ownership, time-outs other than
// INFINITE and 0, events and semaphores.

#include "core/device.h"

#include "core/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A mutex handle points at one of these; the tag tells it from the other handles of the layer.
struct Mutex {
    static constexpr unsigned Tag = 0x4D555458; // "MUTX"
    unsigned tag = Tag;
    int fd = -1;
};

Mutex* MutexOf(HANDLE h) {
    auto* mutex = static_cast<Mutex*>(h);
    // Other handles of this layer are small numbers (job numbers, process ids), never pointers.
    if (reinterpret_cast<std::uintptr_t>(h) <= 0xFFFFFFFF) return nullptr;
    return mutex->tag == Mutex::Tag ? mutex : nullptr;
}

} // namespace

HANDLE CreateMutexW(void*, BOOL bInitialOwner, LPCWSTR lpName) {
    if (bInitialOwner || !lpName || !*lpName) return nullptr;
    // The name is a name, not a path: separators and dots do not lead out of the folder.
    std::u16string file = TIDEWAKE_INSTALL_FOLDER u".";
    for (const WCHAR* c = lpName; *c; ++c)
        file += (*c == u'\\' || *c == u'/') ? u'_' : *c;
    file += u".lock";
    const int fd = open(DevicePathToHost(file).c_str(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return nullptr;
    auto* mutex = new Mutex;
    mutex->fd = fd;
    return mutex;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    Mutex* mutex = MutexOf(hHandle);
    if (!mutex || (dwMilliseconds != INFINITE && dwMilliseconds != 0)) return WAIT_FAILED;
    const int how = dwMilliseconds == 0 ? LOCK_EX | LOCK_NB : LOCK_EX;
    int rc;
    while ((rc = flock(mutex->fd, how)) != 0 && errno == EINTR) {
    }
    return rc == 0 ? WAIT_OBJECT_0 : WAIT_FAILED;
}

BOOL ReleaseMutex(HANDLE hMutex) {
    Mutex* mutex = MutexOf(hMutex);
    return mutex && flock(mutex->fd, LOCK_UN) == 0 ? TRUE : FALSE;
}

bool CloseMutexHandle(HANDLE hObject) {
    Mutex* mutex = MutexOf(hObject);
    if (!mutex) return false;
    close(mutex->fd);
    mutex->tag = 0;
    delete mutex;
    return true;
}
