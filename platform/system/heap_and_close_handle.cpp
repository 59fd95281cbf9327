// The local heap, and closing the handles this layer gives out.
//
// The handles this layer gives out are a notification's at job number, a started process's id,
// and the handles of the table of handles (handle_table.cpp). A number holds no host resource (a
// started program runs detached and is never waited for), so closing one releases nothing. A
// mutex (sync.cpp) holds a lock file, which closing releases; a folder search is closed by
// FindClose.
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
