// The device's notification database: timed starts of an application. On this host it is the
// user's at queue, served by atd (notify_at.cpp).
#pragma once

#include "core/device.h"
#include "core/files.h"

constexpr DWORD CNT_EVENT = 1;
constexpr DWORD CNT_TIME = 2;
constexpr DWORD CNT_PERIOD = 3;
constexpr DWORD CNT_CLASSICTIME = 4;

// The size of the trigger structure on the device (32-bit pointers), which dwSize carries.
constexpr DWORD CE_NOTIFICATION_TRIGGER_SIZE = 52;

struct CE_NOTIFICATION_TRIGGER {
    DWORD dwSize;
    DWORD dwType;
    DWORD dwEvent;
    LPWSTR lpszApplication;
    LPWSTR lpszArguments;
    SYSTEMTIME stStartTime;
    SYSTEMTIME stEndTime;
};

struct CE_USER_NOTIFICATION {
    DWORD ActionFlags;
    LPWSTR pwszDialogTitle;
    LPWSTR pwszDialogText;
    LPWSTR pwszSound;
    DWORD nMaxSound;
    DWORD dwReserved;
};

struct CE_NOTIFICATION_INFO_HEADER {
    HANDLE hNotification;
    DWORD dwStatus;
    CE_NOTIFICATION_TRIGGER* pcent; // absent for an entry this layer did not make
    CE_USER_NOTIFICATION* pceun;
};

// The known-jobs file: what the queue's jobs were found to be, kept in the install folder.
constexpr WCHAR KnownJobsPath[] = TIDEWAKE_INSTALL_FOLDER u".at-jobs";

// Registers a new notification (hNotification none) and returns its handle, or none on failure.
HANDLE CeSetUserNotificationEx(HANDLE hNotification, CE_NOTIFICATION_TRIGGER* pcnt,
                               CE_USER_NOTIFICATION* pceun);
// The handles of the registered notifications, at most cHandles of them.
BOOL CeGetUserNotificationHandles(HANDLE* rghNotifications, DWORD cHandles, DWORD* pcHandlesNeeded);
// One notification's header, trigger and texts, packed into the caller's buffer. Fails, with the
// size needed, when they do not fit.
BOOL CeGetUserNotification(HANDLE hNotification, UINT cBufferSize, DWORD* pcBytesNeeded,
                           BYTE* pBuffer);
BOOL CeClearUserNotification(HANDLE hNotification);

// Whether timed starts can work for this user now. On the device the database is always there;
// on this host it takes the at command, a running atd, and a user that at.allow and at.deny let
// use it.
enum class NotificationService {
    Ready,
    NoAtCommand, // at is not installed
    NoDaemon,    // atd is not running, so no job would ever start
    NotAllowed,  // at refuses this user
};
NotificationService CheckNotificationService();
