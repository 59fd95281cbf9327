// The wake alarm: on the device the notification database woke the device for a timed start; on
// this host an at job does not wake a suspended machine, so registration arms a wake alarm for
// the same minute beside it (wake_alarm.cpp). The alarm is this install folder's own: one at a
// time, found again by its name, so arming and clearing never touch another install's.
#pragma once

#include "core/device.h"
#include "core/files.h"

#include <string>

// Whether this machine can be woken for a timed start, and if not, why.
enum class WakeAlarmState {
    Ready,         // a wake alarm can be (or was) armed
    NoSession,     // no session of the user: no runtime folder, no session bus (a system service)
    NoUserManager, // no systemd user manager, and no KDE power management on the session bus
    SystemdTooOld, // the user manager is older than 254, which keeps wake alarms from users
    NoClock,       // the machine has no real-time clock that can wake it
    NotAllowed,    // the system refused it otherwise (a session that is not local, a policy)
};

// The states as the install folder's files write them: the wake alarm's record (".wake-alarm"
// holds "none <word>" after a refusal) and Setup's notice of what it last told the user.
struct WakeAlarmStateWord {
    WakeAlarmState state;
    const char* word;
};
inline constexpr WakeAlarmStateWord WakeAlarmStateWords[] = {
    {WakeAlarmState::Ready, "ready"},
    {WakeAlarmState::NoSession, "no-session"},
    {WakeAlarmState::NoUserManager, "no-user-manager"},
    {WakeAlarmState::SystemdTooOld, "systemd-too-old"},
    {WakeAlarmState::NoClock, "no-clock"},
    {WakeAlarmState::NotAllowed, "not-allowed"},
};

// How an alarm stands.
enum class WakeAlarmWay {
    None,               // no alarm
    SystemdTimer,       // a transient timer of the systemd user manager with WakeSystem=
    KdePowerManagement, // KDE's power manager (org.kde.Solid.PowerManagement on the session bus)
};

struct WakeAlarmOutcome {
    WakeAlarmWay way = WakeAlarmWay::None;
    WakeAlarmState state = WakeAlarmState::NoSession;
    std::string wakeAt; // the local time the machine wakes, "YYYY-MM-DD HH:MM:SS"
    std::string detail; // the timer's name, the power manager's cookie, or the systemd version
};

// Where arming keeps what came of it, and what clearing still has to take back.
constexpr WCHAR WakeAlarmRecordPath[] = TIDEWAKE_INSTALL_FOLDER u".wake-alarm";

// How far ahead of the start the machine wakes, so that it is up in time.
constexpr int WakeAlarmLeadSeconds = 60;

// Arms this install folder's wake alarm for a start at the given local minute: the systemd user
// manager's timer where the manager allows it, else KDE's power manager, else none. What came of
// it is remembered in the install folder for CheckWakeAlarm. Any earlier alarm must have been
// cleared; the caller holds the planning lock.
WakeAlarmOutcome ArmWakeAlarm(const SYSTEMTIME& start);
// Arms the wake alarm as ArmWakeAlarm does and tells the system log what came of it. The at job
// stands either way: a machine that is awake starts the runner on time without an alarm.
// CeSetUserNotificationEx calls it once the job is registered.
void ArmWakeAlarmReported(const SYSTEMTIME& start);
// Removes this install folder's wake alarm, whichever way it was armed; nothing when there is
// none. False when a manager that holds one could not be asked.
bool ClearWakeAlarm();
// Whether wake alarms can work for this user, without arming one: what the last arming found
// where it was refused, else what the system offers now.
WakeAlarmState CheckWakeAlarm();

// The name of this install folder's systemd timer, without ".timer".
std::string WakeAlarmUnitName();
