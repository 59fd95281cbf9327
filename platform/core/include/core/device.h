// The device layer's core: the handheld's basic types and the operations of its core services
// that both programs call. Names and values are the device's own; the implementations stand on
// Linux and POSIX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using SHORT = std::int16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using INT = int;
using BOOL = int;
using HRESULT = LONG;
using DATE = double;
using HANDLE = void*;
using HLOCAL = void*;
using HWND = struct HWND__*;
using HINSTANCE = struct HINSTANCE__*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// How a window or a started program first shows.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000EU);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005U);

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// ---- clock and OLE automation dates (vartime.cpp) ----

// The host's local date and time.
void GetLocalTime(SYSTEMTIME* lpSystemTime);

// Day numbers count days from 30 December 1899 00:00; the fraction is the time of day. Days
// before that date are negative, with the time of day still counting upwards in the fraction's
// magnitude (-1.25 is 29 December 1899, 06:00). Both conversions cover the years 100 to 9999 and
// fail (FALSE) outside them; SystemTimeToVariantTime also fails for a month, day, hour, minute or
// second outside its range. Day of week and milliseconds are ignored on the way in.
INT SystemTimeToVariantTime(const SYSTEMTIME* lpSystemTime, double* pvtime);
// Rounds the time of day to the nearest second and fills in the day of week.
INT VariantTimeToSystemTime(double vtime, SYSTEMTIME* lpSystemTime);
// The moment that a local date and minute (seconds left out) stands for on this host, or -1 when
// it stands for none; the broken-down local time of that moment, with its weekday, in *local
// when given. A minute that the clock shows twice (the hour repeated when daylight saving ends)
// stands for its first pass; a minute that it skips, for the first minute after the gap.
long long LocalMinuteToHostTime(const SYSTEMTIME& minute, struct tm* local = nullptr);
// A date and minute as the programs write it, in messages and in their files: "YYYY-MM-DD HH:MM",
// then ":SS" when the seconds are asked for.
std::string DateMinuteText(const SYSTEMTIME& t, bool withSeconds = false);

// ---- run-time library (text.cpp) ----

// Leading white space, an optional sign, then decimal digits up to the first other character;
// 0 when no digit follows. Out-of-range values saturate at INT_MIN / INT_MAX.
int _wtoi(LPCWSTR str);
// Writes value in radix 2..36 into buffer (which must hold 33 characters); returns buffer.
LPWSTR _itow(int value, LPWSTR buffer, int radix);
// The ASCII letters A to Z as a to z; every other unit as it is.
inline int FoldAsciiLetter(WCHAR c) {
    return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c;
}
// Compares without regard to the case of the ASCII letters. Inline, as the settings store
// compares names with it for every key it loads.
inline int _wcsicmp(LPCWSTR a, LPCWSTR b) {
    for (;; ++a, ++b) {
        if (*a == *b) {
            if (!*a) return 0;
            continue;
        }
        const int ca = FoldAsciiLetter(*a), cb = FoldAsciiLetter(*b);
        if (ca != cb) return ca - cb;
    }
}
// Whether two texts are the same without regard to the case of the ASCII letters.
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b);

// Text form conversions: the device's wide text is UTF-16, host text (paths, files, the
// environment) is UTF-8. Bytes that are not UTF-8 become U+FFFD; lone surrogates become U+FFFD.
std::u16string Utf8ToWide(std::string_view utf8);
// The UTF-16 units of UTF-8 text written to out, which has room for as many units as the text
// has bytes; with out null, only counted. Either way their number.
std::size_t Utf8ToWideUnits(std::string_view utf8, char16_t* out);
std::string WideToUtf8(std::u16string_view wide);
bool IsValidUtf8(std::string_view bytes);

// ---- the user's locale (locale.cpp) ----

// Room for any locale name with its terminator.
constexpr int LOCALE_NAME_MAX_LENGTH = 85;

// The user's locale as a name of the platform's form, language and territory joined by "-"
// ("de-DE", "pt-BR", "zh-CN"; "de" alone where no territory is given): from the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty, as POSIX orders them for messages, with its
// code set and modifier left out ("de_DE.UTF-8@euro" is "de-DE"). "C", "POSIX", nothing set and
// any other setting give the invariant locale, whose name is empty. The number of characters
// written with the terminator; 0, with nothing written, when the buffer is too small.
int GetUserDefaultLocaleName(LPWSTR lpLocaleName, int cchLocaleName);

// ---- local heap and closing handles (system/heap_and_close_handle.cpp) ----

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

HLOCAL LocalAlloc(UINT uFlags, std::size_t uBytes);
HLOCAL LocalFree(HLOCAL hMem);
BOOL CloseHandle(HANDLE hObject);

// ---- the table of handles (handle_table.cpp) ----

// The kinds of object a handle of this layer can stand for. Notification handles (at job
// numbers) and process handles (process ids) are numbers, not objects, and are never entered.
enum class HandleKind { Mutex, FileSearch };
// Enters an object in the table as the given kind and returns its handle (null for no object).
HANDLE AddTaggedHandle(HandleKind kind, void* object);
// The object behind a handle the table holds as the given kind; null for any other value.
void* TaggedObject(HANDLE h, HandleKind kind);
// Whether the table holds the handle, as any kind.
bool IsTaggedHandle(HANDLE h);
// Takes a handle of the given kind out of the table and returns its object, for the caller to
// free; null, and the table unchanged, when it holds no such handle.
void* RemoveTaggedHandle(HANDLE h, HandleKind kind);

// ---- named mutexes (sync.cpp) ----

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// A mutex shared by every process of one install folder that opens the same name: a lock file
// in the install folder, so the programs of one folder (and never those of another) wait for
// each other. Null when the lock file cannot be made or is not this user's own private file.
// Unnamed mutexes and initial ownership are not provided.
HANDLE CreateMutexW(void* lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
// The device path of the lock file behind a mutex name.
std::u16string MutexLockFile(LPCWSTR lpName);
// Waits until this process owns the mutex, at most the given milliseconds (INFINITE: no limit):
// WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// The same wait for an exclusive flock(2) on an open file.
DWORD WaitForLockFile(int fd, DWORD dwMilliseconds);
BOOL ReleaseMutex(HANDLE hMutex);
// Closes a mutex handle (CloseHandle calls it): true when the handle was a mutex's.
bool CloseMutexHandle(HANDLE hObject);

// ---- start-up (cmdline.cpp) ----

// The words of a command line as the device's start-up code makes them: split at white space,
// double quotes group words and are dropped.
std::vector<std::u16string> CommandLineToWords(std::u16string_view commandLine);

// Answers a word that asks about a program rather than starts it: "--help" (any letter case)
// prints the help text, "--version" the version line, on standard output. True when it answered.
bool AnswerAboutProgram(std::u16string_view word, const char* help, const char* version);

// ---- message boxes (msgbox.cpp) ----

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_TOPMOST = 0x00040000;
// The bits of a box type that choose its buttons, its icon and its default button.
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFMASK = 0x00000F00;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A modal box. Where a display is available it is a real window; without one the text goes to
// standard error and the box counts as answered with its default button.
int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// A program with its own windowing puts its box in place of the stand-alone one.
using MessageBoxHandler = int (*)(HWND, LPCWSTR, LPCWSTR, UINT);
void SetMessageBoxHandler(MessageBoxHandler handler);

// ---- power manager (power.cpp) ----

constexpr DWORD PPN_UNATTENDEDMODE = 0x0003;

// With PPN_UNATTENDEDMODE, TRUE takes a sleep inhibitor from logind (where logind can be
// reached) and FALSE releases it.
BOOL PowerPolicyNotify(DWORD dwMessage, DWORD dwData);
