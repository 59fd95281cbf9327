#include "runner.h"

#include "core/eventlog.h"
#include "system/notify.h"
#include "system/wake_alarm.h"

#include <cstdio>

namespace {
constexpr UINT NotificationBufferSize = 8192;
constexpr DWORD MaxNotificationHandles = 255;

LPCWSTR WakeAlarmProblem(WakeAlarmState state) {
    switch (state) {
    case WakeAlarmState::NoSession:
        return u"the runner has no session of the user (no runtime folder, no session bus)";
    case WakeAlarmState::NoUserManager:
        return u"there is no systemd user manager, and no KDE power management on the session bus";
    case WakeAlarmState::SystemdTooOld:
        return u"this systemd keeps wake alarms from users (254 and later allow them)";
    case WakeAlarmState::NoClock: return u"the machine has no real-time clock that can wake it";
    case WakeAlarmState::NotAllowed: return u"the system refused it";
    case WakeAlarmState::Ready: break;
    }
    return u"";
}

// Arms the wake alarm for the planned minute and tells the log what came of it. The at job
// stands either way: a machine that is awake starts the runner on time without an alarm.
void ArmWakeAlarmLogged(const SYSTEMTIME& start) {
    const WakeAlarmOutcome alarm = ArmWakeAlarm(start);
    char minute[32];
    std::snprintf(minute, sizeof minute, "%04u-%02u-%02u %02u:%02u", start.wYear, start.wMonth,
                  start.wDay, start.wHour, start.wMinute);
    const std::u16string forStart = u" for the start at " + Utf8ToWide(minute);
    const std::u16string wakes = u"the machine wakes at " + Utf8ToWide(alarm.wakeAt) + forStart;
    switch (alarm.way) {
    case WakeAlarmWay::SystemdTimer:
        LogEvent(LogLevel::Info, wakes + u": systemd user timer " + Utf8ToWide(alarm.detail));
        return;
    case WakeAlarmWay::KdePowerManagement:
        LogEvent(LogLevel::Info, wakes + u": KDE power management, " + Utf8ToWide(alarm.detail));
        return;
    case WakeAlarmWay::None: break;
    }
    std::u16string text = u"no wake alarm" + forStart + u": " + WakeAlarmProblem(alarm.state);
    if (!alarm.detail.empty()) text += u" (" + Utf8ToWide(alarm.detail) + u")";
    LogEvent(LogLevel::Warning, text + u"; a start due while the machine sleeps is missed");
}

} // namespace

HRESULT ClearOwnNotifications(LPCWSTR application) {
    // The wake alarm goes whatever becomes of the at queue below: the next registration arms a
    // new one, and a manager that holds an old one gets it replaced then.
    if (!ClearWakeAlarm())
        LogEvent(LogLevel::Warning,
                 u"the wake alarm could not be cleared: its manager did not answer in time");

    BYTE* buffer = static_cast<BYTE*>(LocalAlloc(LPTR, NotificationBufferSize));
    if (!buffer) return E_OUTOFMEMORY;

    HANDLE handles[MaxNotificationHandles];
    DWORD count = 0;
    if (!CeGetUserNotificationHandles(handles, MaxNotificationHandles, &count)) {
        LocalFree(buffer);
        return E_FAIL;
    }
    if (count > MaxNotificationHandles) count = MaxNotificationHandles;

    // Only the application decides: an entry of the runner's path goes whatever its arguments,
    // type or time; other programs' entries are never touched.
    for (DWORD i = 0; i < count; ++i) {
        DWORD needed = 0;
        if (!CeGetUserNotification(handles[i], NotificationBufferSize, &needed, buffer)) continue;
        const auto* info = reinterpret_cast<const CE_NOTIFICATION_INFO_HEADER*>(buffer);
        if (info->pcent && info->pcent->lpszApplication &&
            _wcsicmp(info->pcent->lpszApplication, application) == 0)
            CeClearUserNotification(info->hNotification);
    }
    LocalFree(buffer);
    return S_OK;
}

HRESULT RegisterWakeUp(LPCWSTR application, LPCWSTR arguments) {
    if (PlannedTime.wYear == NothingPlannedYear) return S_OK;
    PlannedTime.wSecond = 0;

    CE_NOTIFICATION_TRIGGER trigger{};
    trigger.dwSize = CE_NOTIFICATION_TRIGGER_SIZE;
    trigger.dwType = CNT_TIME;
    trigger.dwEvent = 0;
    trigger.lpszApplication = const_cast<LPWSTR>(application);
    trigger.lpszArguments = const_cast<LPWSTR>(arguments);
    trigger.stStartTime = PlannedTime;

    const HANDLE notification = CeSetUserNotificationEx(nullptr, &trigger, nullptr);
    if (!notification) return E_FAIL;
    CloseHandle(notification);
    ArmWakeAlarmLogged(PlannedTime);
    return S_OK;
}
