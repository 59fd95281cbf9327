// The local heap and handles.
//
// The handles this layer gives out are a notification's at job number and a started process's
// id. Neither holds a host resource (a started program runs detached and is never waited for),
// so closing one releases nothing. Mutexes (sync.cpp) hold a lock file, which closing releases.
//
// Not implemented: LocalReAlloc, LocalSize, moveable memory.

#include "core/device.h"

#include <cstdlib>

HLOCAL LocalAlloc(UINT uFlags, std::size_t uBytes) {
    return (uFlags & LMEM_ZEROINIT) ? std::calloc(1, uBytes ? uBytes : 1)
                                    : std::malloc(uBytes ? uBytes : 1);
}

HLOCAL LocalFree(HLOCAL hMem) {
    std::free(hMem);
    return nullptr;
}

BOOL CloseHandle(HANDLE hObject) {
    if (CloseMutexHandle(hObject)) return TRUE;
    return hObject ? TRUE : FALSE;
}
