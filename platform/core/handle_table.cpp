// The table of the handles that stand for an object of this layer: a mutex's lock file, a folder
// search. A handle is the object's address, entered in the table with the kind of its object
// when it is made and taken out when it is closed; a handle is taken for an object only while
// the table holds it as that kind. Every other value a caller may pass (an at job number, a
// process id, a closed handle, INVALID_HANDLE_VALUE, a stray number) is no object, whatever
// its size, and nothing is read through it.
//
// The runner's second thread closes handles while the first makes them: the table has a lock.
//
// Not implemented: handle inheritance, duplication, reference counts (a handle is closed once).

#include "core/device.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex TableMutex;
// Never destroyed: a handle closed while the process ends still finds the table whole.
std::unordered_map<HANDLE, HandleKind>& Table() {
    static auto* table = new std::unordered_map<HANDLE, HandleKind>;
    return *table;
}

} // namespace

HANDLE AddTaggedHandle(HandleKind kind, void* object) {
    if (!object) return nullptr;
    const std::lock_guard<std::mutex> lock(TableMutex);
    Table()[object] = kind;
    return object;
}

void* TaggedObject(HANDLE h, HandleKind kind) {
    const std::lock_guard<std::mutex> lock(TableMutex);
    const auto it = Table().find(h);
    return it != Table().end() && it->second == kind ? h : nullptr;
}

bool IsTaggedHandle(HANDLE h) {
    const std::lock_guard<std::mutex> lock(TableMutex);
    return Table().contains(h);
}

void* RemoveTaggedHandle(HANDLE h, HandleKind kind) {
    const std::lock_guard<std::mutex> lock(TableMutex);
    const auto it = Table().find(h);
    if (it == Table().end() || it->second != kind) return nullptr;
    Table().erase(it);
    return h;
}
