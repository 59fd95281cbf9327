// Named mutexes over lock files: flock(2) on "<name>.lock" in the install folder. The kernel
// drops the lock with the process, so a runner that dies holding it never blocks the next one.
//
// A lock file is a file kept beside settings.ini: one that is not this user's own regular file is
// not used (a lock another user holds would stop the programs for as long as they like). A wait
// with a time limit tries the lock every few milliseconds until the limit.
//
// Not implemented: unnamed mutexes, initial ownership, recursive ownership, events and semaphores.

#include "core/device.h"

#include "core/files.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <sys/file.h>
#include <unistd.h>

namespace {

// How often a wait with a time limit tries the lock again.
constexpr std::chrono::milliseconds LockRetryInterval(5);

// What a mutex handle stands for, in the table of handles.
struct Mutex {
    int fd = -1;
};

Mutex* MutexOf(HANDLE h) {
    return static_cast<Mutex*>(TaggedObject(h, HandleKind::Mutex));
}

} // namespace

std::u16string MutexLockFile(LPCWSTR lpName) {
    // The name is a name, not a path: separators and dots do not lead out of the folder.
    std::u16string file = TIDEWAKE_INSTALL_FOLDER u".";
    for (const WCHAR* c = lpName; c && *c; ++c)
        file += (*c == u'\\' || *c == u'/') ? u'_' : *c;
    return file + u".lock";
}

HANDLE CreateMutexW(void*, BOOL bInitialOwner, LPCWSTR lpName) {
    if (bInitialOwner || !lpName || !*lpName) return nullptr;
    const int fd = OpenKeptFile(MutexLockFile(lpName).c_str(), O_RDWR | O_CREAT);
    if (fd < 0) return nullptr;
    auto* mutex = new Mutex;
    mutex->fd = fd;
    return AddTaggedHandle(HandleKind::Mutex, mutex);
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    Mutex* mutex = MutexOf(hHandle);
    if (!mutex) return WAIT_FAILED;
    return WaitForLockFile(mutex->fd, dwMilliseconds);
}

DWORD WaitForLockFile(int fd, DWORD dwMilliseconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
    const int how = dwMilliseconds == INFINITE ? LOCK_EX : LOCK_EX | LOCK_NB;
    for (;;) {
        if (flock(fd, how) == 0) return WAIT_OBJECT_0;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || Clock::now() >= deadline) break;
        std::this_thread::sleep_for(LockRetryInterval);
    }
    return errno == EWOULDBLOCK ? WAIT_TIMEOUT : WAIT_FAILED;
}

BOOL ReleaseMutex(HANDLE hMutex) {
    Mutex* mutex = MutexOf(hMutex);
    return mutex && flock(mutex->fd, LOCK_UN) == 0 ? TRUE : FALSE;
}

bool CloseMutexHandle(HANDLE hObject) {
    auto* mutex = static_cast<Mutex*>(RemoveTaggedHandle(hObject, HandleKind::Mutex));
    if (!mutex) return false;
    close(mutex->fd);
    delete mutex;
    return true;
}
