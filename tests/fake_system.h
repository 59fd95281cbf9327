// A stand-in for the device's notification database, local heap, shell and power manager, for
// tests of the runner's own logic. It records every call in order and can be told to fail each
// step.
#pragma once

#include "core/device.h"
#include "system/wake_alarm.h"

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fake {

struct Entry {
    long handle;
    bool hasTrigger = true;     // false: the entry has no trigger record
    bool hasApplication = true; // false: the trigger has no application
    std::u16string application;
    std::u16string arguments;
    DWORD type = 2;
    SYSTEMTIME start{};
    std::size_t padding = 0; // extra bytes the entry's information needs
};

struct Launch {
    std::u16string file, parameters;
    bool fileGiven, parametersGiven;
    std::u16string verb, directory;
    DWORD cbSize, fMask;
    int nShow;
};

struct System {
    std::deque<Entry> entries; // references stay valid as entries are added
    std::vector<Launch> launches;
    std::vector<std::string> calls; // "alloc", "list", "get 3", "clear 3", "set", "arm", ...
    std::vector<SYSTEMTIME> registered;
    std::vector<DWORD> registeredSizes;

    bool failAlloc = false;
    bool failList = false;
    bool failRegister = false;
    std::set<long> failGet;   // handles whose information cannot be fetched
    std::set<long> failClear; // handles that refuse to be cleared
    long nextHandle = 100;
    int liveAllocations = 0;
    int closedHandles = 0;
    DWORD lastError = 0;

    // The wake alarm: the minutes it was armed for, whether one stands, and what arming answers.
    std::vector<SYSTEMTIME> armed;
    bool alarmStands = false;
    WakeAlarmState alarmAnswer = WakeAlarmState::Ready;

    // The timer that re-plans after a change of time zone: the command it would start, empty
    // while none stands, and whether removing it fails.
    std::u16string followCommand;
    bool failUnfollow = false;
    // The minute of the wake-up that started this process; none for any other start.
    std::optional<SYSTEMTIME> notificationStart;
};

// The one stand-in system; Reset() gives a fresh one.
System& Current();
void Reset();

Entry& Add(std::u16string application, std::u16string arguments = u"tidecall");

} // namespace fake
