#include "runner.h"

#include "core/eventlog.h"
#include "system/notify.h"
#include "system/wake_alarm.h"

#include <vector>

namespace {
constexpr UINT NotificationBufferSize = 8192;
constexpr DWORD MaxNotificationHandles = 255;

} // namespace

HRESULT ClearOwnNotifications(LPCWSTR application, const ListedWakeUps& listed) {
    std::vector<SYSTEMTIME> stood;
    const auto tellListed = [&] {
        if (listed) listed(stood);
    };
    // The wake alarm goes whatever becomes of the at queue below: the next registration arms a
    // new one, and a manager that holds an old one gets it replaced then.
    if (!ClearWakeAlarm())
        LogEvent(LogLevel::Warning,
                 u"the wake alarm could not be cleared: its manager did not answer in time");

    BYTE* buffer = static_cast<BYTE*>(LocalAlloc(LPTR, NotificationBufferSize));
    if (!buffer) {
        tellListed();
        return E_OUTOFMEMORY;
    }

    HANDLE handles[MaxNotificationHandles];
    DWORD count = 0;
    if (!CeGetUserNotificationHandles(handles, MaxNotificationHandles, &count)) {
        tellListed();
        LocalFree(buffer);
        return E_FAIL;
    }
    if (count > MaxNotificationHandles) count = MaxNotificationHandles;

    // Only the application decides: an entry of the runner's path goes whatever its arguments,
    // type or time; other programs' entries are never touched.
    std::vector<HANDLE> own;
    for (DWORD i = 0; i < count; ++i) {
        DWORD needed = 0;
        if (!CeGetUserNotification(handles[i], NotificationBufferSize, &needed, buffer)) continue;
        const auto* info = reinterpret_cast<const CE_NOTIFICATION_INFO_HEADER*>(buffer);
        if (info->pcent && info->pcent->lpszApplication &&
            _wcsicmp(info->pcent->lpszApplication, application) == 0) {
            own.push_back(info->hNotification);
            stood.push_back(info->pcent->stStartTime);
        }
    }
    tellListed();
    for (const HANDLE notification : own)
        CeClearUserNotification(notification);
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
    return S_OK;
}
