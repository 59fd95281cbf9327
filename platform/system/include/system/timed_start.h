// A timed start as the started program sees it: the minute of the notification that started it,
// and the desktop session that programs started from there open on (timed_start.cpp).
#pragma once

#include "core/device.h"

// The variable by which a notification's at job tells the program it starts the minute it was
// set for, as a job's header writes it ("YYYY-MM-DD HH:MM:SS", local time).
inline constexpr char NotificationStartVariable[] = "TIDEWAKE_NOTIFICATION_START";

// Whether a notification of the database started this process, and the local minute it was set
// for (seconds 0, day of week filled in). Asked once: the variable that carries it leaves the
// environment, so that a program started from here, which may start the runner itself, does not
// pass it on.
bool TakeNotificationStartTime(SYSTEMTIME* start);

// The variables of the desktop session that a started program needs to open its window, which a
// wake-up saves when it is registered.
inline constexpr const char* DesktopVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",
                                                   "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};

// Gives the programs started from now on the desktop the user has now: desktops publish their
// session's variables in the systemd user manager's environment, so each of DesktopVariables
// that the manager has is taken from there, and when it names a display (DISPLAY or
// WAYLAND_DISPLAY) the display's variables it lacks are dropped; all others stay as the wake-up
// saved them. The log tells which were used where they differ. A manager that does not answer
// within a second leaves them all as they are.
void UseDesktopOfUserManager();
