/*
 * Answers the notification, memory, shell and wake-alarm calls from one in-memory state instead of
 * the real system. Most calls take the one lock and append a short line to the call log, then
 * either fail because the state says so or change that state. Entries put in by Add, directly or
 * through CeSetUserNotificationEx, are what listing, reading and clearing then work on. The log,
 * counters and recorded arguments stay readable until Reset.
 */
#include "fake_system.h"

#include "system/notify.h"
#include "system/shell.h"
#include "system/time_change.h"
#include "system/timed_start.h"

#include <algorithm>
#include <mutex>
#include <cstdlib>
#include <cstring>

namespace fake {

// The runner registers on one thread while it clears on another, as on the real system.
std::recursive_mutex Lock;

// Hands out the shared state without locking it; the calls below hold Lock for as long as they use
// the reference.
System& Current() {
    static System system;
    return system;
}

// Assigns a fresh state over the old one, so handle numbering, failure flags and the log all start
// again. It takes no lock, so no other thread may be inside a call here.
void Reset() {
    Current() = System{};
}

// CeSetUserNotificationEx calls this with Lock already held, which works because the mutex is
// recursive. The reference points into the entry list: finish with it before entries are added or
// cleared.
Entry& Add(std::u16string application, std::u16string arguments) {
    const std::lock_guard<std::recursive_mutex> hold(fake::Lock);
    System& s = Current();
    Entry e;
    e.handle = s.nextHandle++;
    e.application = std::move(application);
    e.arguments = std::move(arguments);
    s.entries.push_back(e);
    return s.entries.back();
}

} // namespace fake

using fake::Current;

// The request is logged even when it is made to fail, but only a request that gets past the flag
// counts as live. The memory comes back zeroed and the flags argument is ignored.
HLOCAL LocalAlloc(UINT, std::size_t bytes) {
    const std::lock_guard<std::recursive_mutex> hold(fake::Lock);
    Current().calls.push_back("alloc " + std::to_string(bytes));
    if (Current().failAlloc) return nullptr;
    ++Current().liveAllocations;
    return std::calloc(1, bytes);
}

HLOCAL LocalFree(HLOCAL mem) {
    const std::lock_guard<std::recursive_mutex> hold(fake::Lock);
    Current().calls.push_back("free");
    --Current().liveAllocations;
    std::free(mem);
    return nullptr;
}

BOOL CloseHandle(HANDLE h) {
    const std::lock_guard<std::recursive_mutex> hold(fake::Lock);
    // The runner's planning lock is a real one, even over the stand-in.
    if (CloseMutexHandle(h)) return TRUE;
    // Reached only for handles that are not mutexes, so closing the planning lock does not change
    // this count.
    ++Current().closedHandles;
    return TRUE;
}

BOOL PowerPolicyNotify(DWORD message, DWORD data) {
    const std::lock_guard<std::recursive_mutex> hold(fake::Lock);
    Current().calls.push_back("power " + std::to_string(message) + " " + std::to_string(data));
    return TRUE;
}

// Lists handles in the order they were added and stops when the room is used up: with three
// entries and room for two, count becomes 2, not 3. A forced failure leaves both outputs
// untouched.
BOOL CeGetUserNotificationHandles(HANDLE* handles, DWORD room, DWORD* count) {
    const std::lock_guard<std::recursive_mutex> hold(fake::Lock);
    Current().calls.push_back("list " + std::to_string(room));
    if (Current().failList) return FALSE;
    DWORD n = 0;
    for (const fake::Entry& e : Current().entries) {
        if (n == room) break;
        handles[n++] = reinterpret_cast<HANDLE>(e.handle);
    }
    *count = n;
    return TRUE;
}

// Works in two steps: a buffer that is too small gets FALSE, but needed already holds the full
// size for a second call. An unknown handle or a forced failure returns before needed is written.
BOOL CeGetUserNotification(HANDLE h, UINT size, DWORD* needed, BYTE* buffer) {
    const std::lock_guard<std::recursive_mutex> hold(fake::Lock);
    const long handle = static_cast<long>(reinterpret_cast<std::intptr_t>(h));
    Current().calls.push_back("get " + std::to_string(handle) + " " + std::to_string(size));
    if (Current().failGet.count(handle)) return FALSE;
    auto it = std::find_if(Current().entries.begin(), Current().entries.end(),
                           [&](const fake::Entry& e) { return e.handle == handle; });
    if (it == Current().entries.end()) return FALSE;

    const std::size_t header = sizeof(CE_NOTIFICATION_INFO_HEADER);
    const std::size_t trigger = sizeof(CE_NOTIFICATION_TRIGGER);
    // The 2 is for the two terminating zeros: texts of 3 and 2 characters take (3 + 2 + 2) * 2 =
    // 14 bytes.
    const std::size_t texts = (it->application.size() + it->arguments.size() + 2) * sizeof(WCHAR);
    const std::size_t total = header + trigger + texts + it->padding;
    *needed = static_cast<DWORD>(total);
    if (total > size) return FALSE;

    std::memset(buffer, 0xCD, size); // whatever the caller reads must have been written
    auto* info = reinterpret_cast<CE_NOTIFICATION_INFO_HEADER*>(buffer);
    info->hNotification = h;
    info->dwStatus = 0;
    info->pceun = nullptr;
    info->pcent = nullptr;
    // Without a trigger pcent stays null, though the size asked for still includes the trigger and
    // both texts.
    if (it->hasTrigger) {
        auto* t = reinterpret_cast<CE_NOTIFICATION_TRIGGER*>(buffer + header);
        auto* app = reinterpret_cast<WCHAR*>(buffer + header + trigger);
        // Skips the application text and its zero: after a text of 3 characters the arguments
        // start at app + 4.
        auto* args = app + it->application.size() + 1;
        std::copy(it->application.begin(), it->application.end(), app);
        app[it->application.size()] = 0;
        std::copy(it->arguments.begin(), it->arguments.end(), args);
        args[it->arguments.size()] = 0;
        // A fixed value, independent of the sizeof used for the layout above.
        t->dwSize = 52;
        t->dwType = it->type;
        // Both text pointers lead into the caller's buffer and last only as long as it does.
        t->lpszApplication = it->hasApplication ? app : nullptr;
        t->lpszArguments = args;
        t->stStartTime = it->start;
        info->pcent = t;
    }
    return TRUE;
}

// Clearing a handle that is not in the list still succeeds; a forced failure keeps the entry.
BOOL CeClearUserNotification(HANDLE h) {
    const std::lock_guard<std::recursive_mutex> hold(fake::Lock);
    const long handle = static_cast<long>(reinterpret_cast<std::intptr_t>(h));
    Current().calls.push_back("clear " + std::to_string(handle));
    if (Current().failClear.count(handle)) return FALSE;
    std::erase_if(Current().entries, [&](const fake::Entry& e) { return e.handle == handle; });
    return TRUE;
}

// Takes only new registrations with a trigger and no user notification. A refused call is logged
// as "set" but records nothing else. On success the log reads "set", then "arm", and the alarm's
// outcome does not affect the handle returned.
HANDLE CeSetUserNotificationEx(HANDLE existing, CE_NOTIFICATION_TRIGGER* t,
                               CE_USER_NOTIFICATION* user) {
    const std::lock_guard<std::recursive_mutex> hold(fake::Lock);
    Current().calls.push_back("set");
    if (Current().failRegister || existing || user || !t) return nullptr;
    Current().registered.push_back(t->stStartTime);
    Current().registeredSizes.push_back(t->dwSize);
    fake::Entry& e = fake::Add(t->lpszApplication ? t->lpszApplication : u"",
                               t->lpszArguments ? t->lpszArguments : u"");
    e.type = t->dwType;
    e.start = t->stStartTime;
    // As the at queue does, a registered wake-up arms the wake alarm beside it.
    ArmWakeAlarm(t->stStartTime);
    return reinterpret_cast<HANDLE>(e.handle);
}

// Each start is recorded whatever the answer. Only Ready marks the alarm as standing; another
// answer leaves an earlier alarm as it was. The wake time is a fixed text, not worked out from
// start.
WakeAlarmOutcome ArmWakeAlarm(const SYSTEMTIME& start) {
    const std::lock_guard<std::recursive_mutex> hold(fake::Lock);
    Current().calls.push_back("arm");
    Current().armed.push_back(start);
    WakeAlarmOutcome outcome;
    outcome.state = Current().alarmAnswer;
    outcome.wakeAt = "2026-12-18 07:44:00";
    if (outcome.state == WakeAlarmState::Ready) {
        outcome.way = WakeAlarmWay::SystemdTimer;
        Current().alarmStands = true;
    }
    return outcome;
}

bool ClearWakeAlarm() {
    const std::lock_guard<std::recursive_mutex> hold(fake::Lock);
    Current().calls.push_back("disarm");
    Current().alarmStands = false;
    return true;
}

// Keeps the command as one text with a single space between the parts; both pointers must be
// non-null.
void FollowTimeChangesReported(LPCWSTR application, LPCWSTR arguments) {
    const std::lock_guard<std::recursive_mutex> hold(fake::Lock);
    Current().calls.push_back("follow");
    Current().followCommand = std::u16string(application) + u" " + arguments;
}

// When made to fail it keeps the stored command, so the following still shows as active.
bool StopFollowingTimeChanges() {
    const std::lock_guard<std::recursive_mutex> hold(fake::Lock);
    Current().calls.push_back("unfollow");
    if (Current().failUnfollow) return false;
    Current().followCommand.clear();
    return true;
}

std::string TimeChangeUnitName() {
    return "tidewake-replan-test";
}

// Gives the start time once: the stored value is dropped, so a second call returns false and
// leaves start unwritten.
bool TakeNotificationStartTime(SYSTEMTIME* start) {
    const std::lock_guard<std::recursive_mutex> hold(fake::Lock);
    Current().calls.push_back("timed");
    if (!Current().notificationStart) return false;
    *start = *Current().notificationStart;
    Current().notificationStart.reset();
    return true;
}

void UseDesktopOfUserManager() {
    const std::lock_guard<std::recursive_mutex> hold(fake::Lock);
    Current().calls.push_back("desktop");
}

// Records the launch before deciding the result, so failed launches are listed too. The two given
// flags tell a null pointer from an empty text, which look the same once copied.
BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) {
    const std::lock_guard<std::recursive_mutex> hold(fake::Lock);
    fake::Launch l;
    l.fileGiven = info->lpFile != nullptr;
    l.parametersGiven = info->lpParameters != nullptr;
    if (info->lpFile) l.file = info->lpFile;
    if (info->lpParameters) l.parameters = info->lpParameters;
    if (info->lpVerb) l.verb = info->lpVerb;
    if (info->lpDirectory) l.directory = info->lpDirectory;
    l.cbSize = info->cbSize;
    l.fMask = info->fMask;
    l.nShow = info->nShow;
    Current().launches.push_back(l);
    Current().calls.push_back("shell");
    // A missing program fails, as on the device; the runner goes on with the next task.
    if (!l.file.empty()) return TRUE;
    Current().lastError = ERROR_FILE_NOT_FOUND;
    return FALSE;
}

// Among the calls here only a failed ShellExecuteEx sets this value, and a later success does not
// clear it.
DWORD GetLastError() {
    const std::lock_guard<std::recursive_mutex> hold(fake::Lock);
    return Current().lastError;
}
