// Following changes of the time zone and jumps of the clock. On the device a notification's time
// is local time, whatever zone the device is moved to; the at queue keeps absolute times, so after
// `timedatectl set-timezone` a wake-up would come at the hour it was in the old zone. Where the
// systemd user manager runs, a user timer of this install folder starts a program of the
// caller's choice (the runner's re-plan) on every change of zone or clock (time_change.cpp).
#pragma once

#include "core/device.h"

#include <string>

enum class TimeChangeWatch {
    Following,     // the timer stands
    NoUserManager, // no systemd user manager runs for this session
    Refused,       // the manager did not make the timer, or did not answer in time
};

// Keeps this install folder's timer that starts the application (a device path) with the
// arguments whenever the time zone changes or the clock jumps; a timer that stands already is
// kept. The caller holds the planning lock.
TimeChangeWatch FollowTimeChanges(LPCWSTR application, LPCWSTR arguments);
// Follows them as FollowTimeChanges does and tells the system log when they are not followed.
void FollowTimeChangesReported(LPCWSTR application, LPCWSTR arguments);
// Removes the timer; nothing when there is none. False when the manager could not be asked.
bool StopFollowingTimeChanges();

// The name of this install folder's timer, without ".timer".
std::string TimeChangeUnitName();
