// Starting programs and opening documents (spawn.cpp). No shell is involved: a device path is
// mapped to its host file, and the command line or parameters are split into words the way the
// device's start-up code splits them. A started program runs detached, in its own session, with
// its standard streams on /dev/null, and outlives the starter.
#pragma once

#include "core/device.h"

constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_NO_ASSOCIATION = 1155;

constexpr DWORD SEE_MASK_NOCLOSEPROCESS = 0x00000040;

// The size of the record on the device (32-bit pointers), which cbSize carries.
constexpr DWORD SHELLEXECUTEINFO_SIZE = 60;
// hInstApp after a successful start: any value above 32 means success.
constexpr std::uintptr_t SE_SUCCESS = 33;

struct SHELLEXECUTEINFO {
    DWORD cbSize;
    DWORD fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void* lpIDList;
    LPCWSTR lpClass;
    void* hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
};

// Opens lpFile: an executable file is started with the words of lpParameters; any other file is
// a document and goes to the desktop's opener (xdg-open). With SEE_MASK_NOCLOSEPROCESS, hProcess
// receives a handle of the started process. FALSE, with GetLastError set, when nothing could be
// started.
BOOL ShellExecuteEx(SHELLEXECUTEINFO* pExecInfo);

struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

// Starts the executable lpApplicationName with the words of lpCommandLine as its arguments. Only
// the arguments Setup uses are taken; the rest must be none.
BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, void* lpProcessAttributes,
                    void* lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    void* lpEnvironment, LPCWSTR lpCurrentDirectory, STARTUPINFOW* lpStartupInfo,
                    PROCESS_INFORMATION* lpProcessInformation);

DWORD GetLastError();
void SetLastError(DWORD dwErrCode);
