// The clock and OLE automation dates.
//
// Not implemented: VarDateFromUdate and the other variant conversions; dates before the year 100
// or after 9999; time zones other than the host's local one.

#include "core/device.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/time.h>

namespace {

constexpr long SecondsPerDay = 86400;
// Day number 0 is 30 December 1899; these bound the years 100 to 9999.
constexpr double FirstDay = -657434.0;   // 1 January 100
constexpr double LastDayEnd = 2958466.0; // 1 January 10000, exclusive

bool IsLeapYear(long y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(long y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Days from 1 January 1970 of a proleptic Gregorian date (Howard Hinnant's algorithm).
long DaysFromCivil(long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

void CivilFromDays(long z, long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// 30 December 1899 counted from 1 January 1970.
const long OleEpoch = DaysFromCivil(1899, 12, 30);

} // namespace

void GetLocalTime(SYSTEMTIME* st) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const time_t secs = tv.tv_sec;
    tm local{};
    localtime_r(&secs, &local);
    st->wYear = static_cast<WORD>(local.tm_year + 1900);
    st->wMonth = static_cast<WORD>(local.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    st->wDay = static_cast<WORD>(local.tm_mday);
    st->wHour = static_cast<WORD>(local.tm_hour);
    st->wMinute = static_cast<WORD>(local.tm_min);
    // A leap second shows as :60 on some hosts; the device's clock has none.
    st->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
    st->wMilliseconds = static_cast<WORD>(tv.tv_usec / 1000);
}

INT SystemTimeToVariantTime(const SYSTEMTIME* st, double* pvtime) {
    if (!st || !pvtime) return FALSE;
    if (st->wYear < 100 || st->wYear > 9999 || st->wMonth < 1 || st->wMonth > 12) return FALSE;
    if (st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth)) return FALSE;
    if (st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59) return FALSE;

    const double days =
        static_cast<double>(DaysFromCivil(st->wYear, st->wMonth, st->wDay) - OleEpoch);
    const double fraction = (st->wHour * 3600.0 + st->wMinute * 60.0 + st->wSecond) / SecondsPerDay;
    // Before day 0 the whole part counts down while the fraction still counts the time of day.
    *pvtime = days < 0 ? days - fraction : days + fraction;
    return TRUE;
}

INT VariantTimeToSystemTime(double vtime, SYSTEMTIME* st) {
    if (!st || !std::isfinite(vtime) || vtime <= FirstDay - 1.0 || vtime >= LastDayEnd)
        return FALSE;

    // Split into day and time of day the way the sign convention wants, then round the time of
    // day to the nearest second; a time a hair below midnight rounds into the next day.
    double wholeDays = std::trunc(vtime);
    double fraction = std::fabs(vtime - wholeDays);
    long seconds = static_cast<long>(fraction * SecondsPerDay + 0.5);
    long day = static_cast<long>(wholeDays);
    if (seconds >= SecondsPerDay) {
        seconds -= SecondsPerDay;
        ++day; // whole parts order the days the same way on both sides of day 0
    }
    if (day < static_cast<long>(FirstDay) || day >= static_cast<long>(LastDayEnd)) return FALSE;

    // Callers step through the times of one day; the date of the last day converted is kept.
    thread_local long lastDay = LONG_MIN;
    thread_local SYSTEMTIME lastDate{};
    if (day != lastDay) {
        long y = 0;
        unsigned m = 0, d = 0;
        const long unixDay = day + OleEpoch;
        CivilFromDays(unixDay, y, m, d);
        lastDate.wYear = static_cast<WORD>(y);
        lastDate.wMonth = static_cast<WORD>(m);
        lastDate.wDay = static_cast<WORD>(d);
        // 1 January 1970 was a Thursday.
        lastDate.wDayOfWeek = static_cast<WORD>(((unixDay % 7) + 7 + 4) % 7);
        lastDay = day;
    }
    st->wYear = lastDate.wYear;
    st->wMonth = lastDate.wMonth;
    st->wDayOfWeek = lastDate.wDayOfWeek;
    st->wDay = lastDate.wDay;
    st->wHour = static_cast<WORD>(seconds / 3600);
    st->wMinute = static_cast<WORD>(seconds / 60 % 60);
    st->wSecond = static_cast<WORD>(seconds % 60);
    st->wMilliseconds = 0;
    return TRUE;
}

long long LocalMinuteToHostTime(const SYSTEMTIME& minute, struct tm* local) {
    std::tm tm{};
    tm.tm_year = minute.wYear - 1900;
    tm.tm_mon = minute.wMonth - 1;
    tm.tm_mday = minute.wDay;
    tm.tm_hour = minute.wHour;
    tm.tm_min = minute.wMinute;
    tm.tm_isdst = -1;
    std::tm wall = tm;
    const std::time_t guess = std::mktime(&tm);
    if (guess == static_cast<std::time_t>(-1)) {
        if (local) *local = tm;
        return -1;
    }
    // The minute as the clock's face shows it, counted as if it were UTC: a moment t shows
    // t + its offset. mktime picks some moment for a minute the clock skips or shows twice; the
    // one wanted is the first moment whose face shows this minute or a later one: the first of a
    // repeated hour's two passes, and for a minute that a change of the clock skips the first
    // minute after the gap. Walking a minute at a time from a few hours before mktime's answer
    // finds it, as no zone moves its clock by more than that.
    const std::time_t face = timegm(&wall);
    const auto shows = [](std::time_t t, std::tm& at) {
        localtime_r(&t, &at);
        return t + at.tm_gmtoff;
    };
    constexpr std::time_t Before = 4 * 3600;
    std::tm at{}, earlier{};
    // Mostly the clock kept one offset through those hours, and mktime's answer is the one.
    if (shows(guess, at) == face &&
        shows(guess - Before, earlier) - (guess - Before) == face - guess) {
        if (local) *local = at;
        return static_cast<long long>(guess);
    }
    std::time_t t = guess - Before - (((guess - Before) % 60) + 60) % 60;
    for (int step = 0; step < 4 * 24 * 60; ++step, t += 60) {
        if (shows(t, at) < face) continue;
        if (local) *local = at;
        return static_cast<long long>(t);
    }
    if (local) *local = tm;
    return static_cast<long long>(guess);
}

std::string DateMinuteText(const SYSTEMTIME& t, bool withSeconds) {
    char text[40];
    // Five digits at most a field: the text fits whatever the fields hold.
    const auto n =
        static_cast<std::size_t>(std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u",
                                               t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute));
    if (withSeconds) std::snprintf(text + n, sizeof text - n, ":%02u", t.wSecond);
    return text;
}
