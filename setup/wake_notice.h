// What Setup tells of waking the machine for tasks: once, and again only when the reason changes.
#pragma once

#include "system/wake_alarm.h"

// Asks whether this machine can be woken for tasks; the start-up check calls it (tests put a
// stand-in here).
extern WakeAlarmState (*CheckWakeAlarmService)();

// Tells in a warning box why a task that falls while the machine sleeps is missed, unless the
// user was told that same reason before. The reason told is kept in the install folder
// (.wake-notice); a machine that can be woken forgets it, so a later new refusal is told again.
void TellWhyTasksDoNotWakeTheMachine();
