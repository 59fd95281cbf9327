// OLE automation dates: day 0 is 30 December 1899, the fraction is the time of day, and before
// day 0 the whole part counts down while the fraction still counts the time of day upwards.

#include "core/device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace {

// Checks the conversion between calendar dates and day numbers in both directions, and the
// conversion of a local minute to a moment in time. The tests walk tables of named cases. Inputs
// are built field by field with the weekday and milliseconds left at zero, and results are
// compared as text that holds all eight fields, so a stray weekday or millisecond fails a case
// just as a wrong day does. Where the weekday matters it is set on the expected date, and where it
// does not it is blanked on the result. The last test switches the process's time zone for each
// case, so it is the one that touches state outside its own variables.
SYSTEMTIME Date(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0) {
    SYSTEMTIME st{};
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    st.wHour = hour;
    st.wMinute = minute;
    st.wSecond = second;
    return st;
}

// Every field, so that a failure shows the whole date at once.
std::string Show(const SYSTEMTIME& st) {
    // Fields are 16 bits wide, so even eight values of 65535 give 40 digits plus 17 fixed
    // characters. That fits here with its terminator, and dates that make no sense can still be
    // printed whole.
    char text[80];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u (weekday %u) %02u:%02u:%02u.%03u", st.wYear,
                  st.wMonth, st.wDay, st.wDayOfWeek, st.wHour, st.wMinute, st.wSecond,
                  st.wMilliseconds);
    return text;
}

// Works on a copy, so the caller's date keeps its own weekday. A weekday of 0 is Sunday but also
// what Date leaves behind, so passing 0 serves both to expect a Sunday and to blank the field
// before a comparison.
SYSTEMTIME WithWeekday(SYSTEMTIME st, WORD weekday) {
    st.wDayOfWeek = weekday;
    return st;
}

// One second as a fraction of a day, the unit of day numbers.
constexpr double OneSecond = 1.0 / 86400.0;

TEST(VariantTime, KnownDayNumbersBothWays) {
    struct Case {
        const char* name;
        SYSTEMTIME date; // day of week filled in as the way back must give it
        double vtime;
    };
    // The negative rows show the split: -1.25 is whole part -1, 29 December, and fraction 0.25,
    // 06:00, while -2.75 is 28 December at 18:00. Plain arithmetic on the number as a whole would
    // put -1.25 at 18:00 on 28 December instead.
    const Case cases[] = {
        {"30 Dec 1899 is day 0, a Saturday", WithWeekday(Date(1899, 12, 30), 6), 0.0},
        {"1 Jan 1900 is day 2, a Monday", WithWeekday(Date(1900, 1, 1), 1), 2.0},
        {"1900 is no leap year: 28 Feb is day 60", WithWeekday(Date(1900, 2, 28), 3), 60.0},
        {"1900 is no leap year: 1 Mar is day 61", WithWeekday(Date(1900, 3, 1), 4), 61.0},
        {"29 Feb 2000, a Tuesday", WithWeekday(Date(2000, 2, 29), 2), 36585.0},
        {"31 Dec 1999 23:59:59, a Friday", WithWeekday(Date(1999, 12, 31, 23, 59, 59), 5),
         36525.0 + 86399.0 / 86400.0},
        {"1 Jan 2100, a Friday", WithWeekday(Date(2100, 1, 1), 5), 73051.0},
        {"2100 is no leap year: 28 Feb, a Sunday", WithWeekday(Date(2100, 2, 28), 0), 73109.0},
        {"2100 is no leap year: 1 Mar follows 28 Feb", WithWeekday(Date(2100, 3, 1), 1), 73110.0},
        {"noon of 10 Mar 2024, a Sunday", WithWeekday(Date(2024, 3, 10, 12), 0), 45361.5},
        {"29 Dec 1899 06:00 counts down the day, up the time",
         WithWeekday(Date(1899, 12, 29, 6), 5), -1.25},
        {"28 Dec 1899 18:00", WithWeekday(Date(1899, 12, 28, 18), 4), -2.75},
        {"29 Feb 1600, a Tuesday", WithWeekday(Date(1600, 2, 29), 2), -109512.0},
        {"first day covered: 1 Jan 100, a Friday", WithWeekday(Date(100, 1, 1), 5), -657434.0},
        {"last second covered: 31 Dec 9999 23:59:59",
         WithWeekday(Date(9999, 12, 31, 23, 59, 59), 5), 2958465.0 + 86399.0 / 86400.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // NaN equals nothing, so a call that reports success without writing its result fails even
        // in the row that expects 0.0.
        double vtime = std::numeric_limits<double>::quiet_NaN();
        ASSERT_TRUE(SystemTimeToVariantTime(&c.date, &vtime));
        // Allows a few units in the last place, because the time fraction may be summed in another
        // order than in the table.
        EXPECT_DOUBLE_EQ(vtime, c.vtime);

        // The way back starts from the table's number and not from the one just computed, so
        // errors that cancel each other out between the two directions cannot hide.
        SYSTEMTIME back{};
        ASSERT_TRUE(VariantTimeToSystemTime(c.vtime, &back));
        EXPECT_EQ(Show(back), Show(c.date));
    }
}

TEST(VariantTime, ConsecutiveDaysAcrossMonthAndYearEndsAndLeapDays) {
    struct Case {
        const char* name;
        SYSTEMTIME day;
        SYSTEMTIME next;
    };
    const Case cases[] = {
        {"end of January", Date(2023, 1, 31, 23, 59, 59), Date(2023, 2, 1, 23, 59, 59)},
        {"end of February in a common year", Date(2023, 2, 28, 8, 15), Date(2023, 3, 1, 8, 15)},
        {"into a leap day", Date(2024, 2, 28, 0, 0, 1), Date(2024, 2, 29, 0, 0, 1)},
        {"out of a leap day", Date(2024, 2, 29, 13, 7, 9), Date(2024, 3, 1, 13, 7, 9)},
        {"leap day of a 400th year", Date(2000, 2, 29, 12), Date(2000, 3, 1, 12)},
        {"no leap day in 2100", Date(2100, 2, 28, 6, 30), Date(2100, 3, 1, 6, 30)},
        {"end of April", Date(2024, 4, 30, 22), Date(2024, 5, 1, 22)},
        {"year end 1999", Date(1999, 12, 31, 23, 59, 59), Date(2000, 1, 1, 23, 59, 59)},
        {"year end 1899 across day 0", Date(1899, 12, 31, 18), Date(1900, 1, 1, 18)},
        {"negative day into day 0", Date(1899, 12, 29, 6), Date(1899, 12, 30, 6)},
        {"two negative days", Date(1899, 12, 28, 23, 59, 59), Date(1899, 12, 29, 23, 59, 59)},
        {"year end before day 0", Date(1898, 12, 31, 9, 41), Date(1899, 1, 1, 9, 41)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double day = 0, next = 0;
        // Across day 0 the plain difference is misleading: 29 December 06:00 is -1.25 and 30
        // December 06:00 is 0.25, which are 1.5 apart, though their whole parts, -1 and 0, differ
        // by one.
        ASSERT_TRUE(SystemTimeToVariantTime(&c.day, &day));
        ASSERT_TRUE(SystemTimeToVariantTime(&c.next, &next));
        // Negative day numbers count down, so it is the whole parts that are one apart.
        EXPECT_EQ(std::trunc(next) - std::trunc(day), 1.0);

        SYSTEMTIME dayBack{}, nextBack{};
        ASSERT_TRUE(VariantTimeToSystemTime(day, &dayBack));
        ASSERT_TRUE(VariantTimeToSystemTime(next, &nextBack));
        // The table's dates carry no weekday, so the computed one is blanked here; the last check
        // of the loop looks at it separately.
        EXPECT_EQ(Show(WithWeekday(dayBack, 0)), Show(c.day));
        EXPECT_EQ(Show(WithWeekday(nextBack, 0)), Show(c.next));
        // The remainder wraps Saturday, 6, to Sunday, 0, as from 31 December 1898 to 1 January
        // 1899.
        EXPECT_EQ(nextBack.wDayOfWeek, (dayBack.wDayOfWeek + 1) % 7);
    }
}

// Every second of a few days survives the way there and back: the rounding must land each one
// on itself, on both sides of day 0 and at the ends of the covered range.
TEST(VariantTime, EverySecondOfADayRoundTrips) {
    struct Case {
        const char* name;
        SYSTEMTIME day;
    };
    // Precision is lowest at the far end: near day 2958465 neighbouring doubles are about 40
    // microseconds apart, so a second there is rarely an exact fraction and depends on rounding.
    const Case cases[] = {
        {"a negative day, 29 Dec 1899", Date(1899, 12, 29)},
        {"day 0, 30 Dec 1899", Date(1899, 12, 30)},
        {"a leap day, 29 Feb 2000", Date(2000, 2, 29)},
        {"a recent year end, 31 Dec 2023", Date(2023, 12, 31)},
        {"the first day covered, 1 Jan 100", Date(100, 1, 1)},
        {"the last day covered, 31 Dec 9999", Date(9999, 12, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int failures = 0;
        // Stops a case after five failures, since a systematic error would otherwise print up to
        // 86400 of them.
        for (int s = 0; s < 86400 && failures < 5; ++s) {
            // Splits the second of the day into a time: 86399 gives hour 23, minute 1439 % 60 = 59
            // and second 59.
            const SYSTEMTIME in =
                Date(c.day.wYear, c.day.wMonth, c.day.wDay, s / 3600, s / 60 % 60, s % 60);
            double vtime = 0;
            SYSTEMTIME out{};
            // The second conversion runs only if the first succeeded. When either fails, the
            // message below may therefore show a date of zeros.
            if (!SystemTimeToVariantTime(&in, &vtime) || !VariantTimeToSystemTime(vtime, &out) ||
                Show(WithWeekday(out, 0)) != Show(in)) {
                ADD_FAILURE() << Show(in) << " came back as " << Show(out);
                ++failures;
            }
        }
    }
}

TEST(VariantTime, RoundsToTheNearestSecond) {
    const double tenTo = 45361.0 + (10 * 3600.0 + 45 * 60.0) / 86400.0; // 10 Mar 2024 10:45
    struct Case {
        const char* name;
        double vtime;
        SYSTEMTIME expected; // with its day of week
    };
    // The offset of 1e-9 days is about 86 microseconds, small against a second but well above the
    // spacing of doubles at this size. In the rows before day 0 a carry must raise the whole part:
    // -1 - 86399.6 s is 29 December 23:59:59.6, which rounds up to day 0, although the number
    // itself lies close to -2.
    const Case cases[] = {
        {"a hair below 10:45 is 10:45:00", tenTo - 1e-9, WithWeekday(Date(2024, 3, 10, 10, 45), 0)},
        {"a hair above 10:45 is 10:45:00", tenTo + 1e-9, WithWeekday(Date(2024, 3, 10, 10, 45), 0)},
        {"0.4 s past 10:45 is 10:45:00", tenTo + 0.4 * OneSecond,
         WithWeekday(Date(2024, 3, 10, 10, 45), 0)},
        {"0.6 s past 10:45 is 10:45:01", tenTo + 0.6 * OneSecond,
         WithWeekday(Date(2024, 3, 10, 10, 45, 1), 0)},
        {"0.4 s below midnight is the next day", 45362.0 - 0.4 * OneSecond,
         WithWeekday(Date(2024, 3, 11), 1)},
        {"0.6 s below midnight stays at 23:59:59", 45362.0 - 0.6 * OneSecond,
         WithWeekday(Date(2024, 3, 10, 23, 59, 59), 0)},
        {"0.4 s below the new year 2024 is 1 Jan 2024", 45292.0 - 0.4 * OneSecond,
         WithWeekday(Date(2024, 1, 1), 1)},
        {"0.4 s below the new year 1900 is 1 Jan 1900", 2.0 - 0.4 * OneSecond,
         WithWeekday(Date(1900, 1, 1), 1)},
        {"0.4 s below the end of 29 Dec 1899 is 30 Dec 1899", -1.0 - 86399.6 * OneSecond,
         WithWeekday(Date(1899, 12, 30), 6)},
        {"0.4 s below the end of 28 Dec 1899 is 29 Dec 1899", -2.0 - 86399.6 * OneSecond,
         WithWeekday(Date(1899, 12, 29), 5)},
        {"0.4 s below the end of 31 Dec 1898 is 1 Jan 1899", -364.0 - 86399.6 * OneSecond,
         WithWeekday(Date(1899, 1, 1), 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SYSTEMTIME out{};
        ASSERT_TRUE(VariantTimeToSystemTime(c.vtime, &out));
        EXPECT_EQ(Show(out), Show(c.expected));
    }
}

// Sums of minute steps drift a little below the whole minute; a truncating conversion would show
// the second before it.
TEST(VariantTime, SumsOfMinuteStepsLandOnWholeMinutes) {
    {
        SCOPED_TRACE("3 Jan 1900 10:00 plus 45 one-minute steps");
        const SYSTEMTIME ten = Date(1900, 1, 3, 10);
        double vtime = 0;
        ASSERT_TRUE(SystemTimeToVariantTime(&ten, &vtime));
        // Each addition rounds, as 1/1440 has no exact binary form, so the error builds up over
        // the steps instead of staying that of a single conversion.
        for (int i = 0; i < 45; ++i)
            vtime += 1.0 / 1440;
        SYSTEMTIME out{};
        ASSERT_TRUE(VariantTimeToSystemTime(vtime, &out));
        EXPECT_EQ(Show(out), Show(WithWeekday(Date(1900, 1, 3, 10, 45), 3)));
    }
    {
        SCOPED_TRACE("every minute of 30 Dec 1899 reached by adding 1/1440");
        double vtime = 0;
        for (int minute = 1; minute <= 1440; ++minute) {
            vtime += 1.0 / 1440;
            // The last step reaches midnight, which belongs to the next day. Without its own
            // branch, 1440 / 60 would ask for hour 24 of 30 December.
            const SYSTEMTIME expected =
                minute == 1440 ? WithWeekday(Date(1899, 12, 31), 0)
                               : WithWeekday(Date(1899, 12, 30, minute / 60, minute % 60), 6);
            SYSTEMTIME out{};
            // One trace covers all 1440 steps, so the minute is added to the message. The test
            // ends at the first bad step, because later sums build on the same drift.
            ASSERT_TRUE(VariantTimeToSystemTime(vtime, &out)) << "minute " << minute;
            ASSERT_EQ(Show(out), Show(expected)) << "minute " << minute;
        }
    }
}

TEST(VariantTime, RejectsDatesThatDoNotExist) {
    struct Case {
        const char* name;
        SYSTEMTIME date;
    };
    // The fields are unsigned, so a negative hour or minute arrives as a large number and an upper
    // limit is enough to refuse it. Years 99 and 10000 are real years but lie just outside the
    // covered range of 100 to 9999.
    const Case cases[] = {
        {"month 0", Date(2024, 0, 1)},
        {"month 13", Date(2024, 13, 1)},
        {"day 0", Date(2024, 1, 0)},
        {"32 Jan", Date(2024, 1, 32)},
        {"31 Apr", Date(2024, 4, 31)},
        {"30 Feb of a leap year", Date(2024, 2, 30)},
        {"29 Feb 2023", Date(2023, 2, 29)},
        {"29 Feb 2100", Date(2100, 2, 29)},
        {"29 Feb 1900", Date(1900, 2, 29)},
        {"hour 24", Date(2024, 1, 1, 24)},
        {"minute 60", Date(2024, 1, 1, 10, 60)},
        {"second 60", Date(2024, 1, 1, 10, 0, 60)},
        {"minute -3 wrapped to 65533", Date(2024, 1, 1, 10, static_cast<WORD>(-3))},
        {"hour -1 wrapped to 65535", Date(2024, 1, 1, static_cast<WORD>(-1))},
        {"year 99", Date(99, 12, 31)},
        {"year 0", Date(0, 1, 1)},
        {"year 10000", Date(10000, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double vtime = 0;
        // Only the refusal is checked; what the call leaves in vtime is not part of the test.
        EXPECT_FALSE(SystemTimeToVariantTime(&c.date, &vtime));
    }
}

TEST(VariantTime, RejectsDayNumbersOutsideTheCoveredYears) {
    struct Case {
        const char* name;
        double vtime;
    };
    // NaN compares false with both limits, so a check for too small or too large alone lets it
    // through. The row just below 1 January 10000 has a whole part still in range, so the limit
    // has to hold after rounding too. At the lower end the whole part decides: -657434.5 is noon
    // of the first covered day, while -657435.0 is already the day before.
    const Case cases[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN()},
        {"plus infinity", std::numeric_limits<double>::infinity()},
        {"minus infinity", -std::numeric_limits<double>::infinity()},
        {"huge", 1e300},
        {"hugely negative", -1e300},
        {"beyond a long", 1e19},
        {"1 Jan 10000", 2958466.0},
        {"0.4 s below 1 Jan 10000 rounds into 10000", 2958466.0 - 0.4 * OneSecond},
        {"31 Dec 99", -657435.0},
        {"31 Dec 99 at noon", -657435.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SYSTEMTIME out{};
        EXPECT_FALSE(VariantTimeToSystemTime(c.vtime, &out));
    }
}

TEST(VariantTime, IgnoresMillisecondsAndDayOfWeekOnTheWayIn) {
    // 10 March 2024 is a Sunday, so the weekday of 0 that Date leaves is the right one and the
    // reference comes from a consistent date.
    const SYSTEMTIME plain = Date(2024, 3, 10, 10, 45, 30);
    double expected = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&plain, &expected));

    struct Case {
        const char* name;
        WORD dayOfWeek;
        WORD milliseconds;
    };
    const Case cases[] = {
        {"wrong day of week", 3, 0},
        {"day of week out of range", 9, 0},
        {"999 ms does not round up", 0, 999},
        {"milliseconds out of range", 0, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SYSTEMTIME st = plain;
        st.wDayOfWeek = c.dayOfWeek;
        st.wMilliseconds = c.milliseconds;
        double vtime = 0;
        ASSERT_TRUE(SystemTimeToVariantTime(&st, &vtime));
        // Compared exactly, without a tolerance: the ignored fields must not shift the result by
        // even the last bit.
        EXPECT_EQ(vtime, expected);
    }
}

// The moment a local minute stands for, in zones whose clocks change in 2027: a minute the clock
// skips stands for the first minute after the gap, a minute it shows twice for its first pass,
// and the minutes around the changes for themselves.
TEST(LocalMinute, TheMomentOfAMinuteAcrossChangesOfTheClock) {
    struct Case {
        const char* zone;
        SYSTEMTIME minute;
        const char* utc; // the moment, in UTC
        // What the local clock reads at that moment. It differs from the minute asked for only
        // when that minute falls in a gap.
        int shownHour, shownMinute;
    };
    // In Berlin 02:30 on 28 March does not exist, so it becomes 01:00 UTC, when the clock jumps to
    // 03:00. On 31 October 02:30 comes at 00:30 and again at 01:30 UTC, and the first is expected.
    // Lord Howe shifts by half an hour, which catches code that assumes a whole one: 02:15 moves
    // to 02:30 there.
    const Case cases[] = {
        {"Europe/Berlin", Date(2027, 3, 28, 1, 59), "2027-03-28 00:59", 1, 59},
        {"Europe/Berlin", Date(2027, 3, 28, 2, 0), "2027-03-28 01:00", 3, 0},
        {"Europe/Berlin", Date(2027, 3, 28, 2, 30), "2027-03-28 01:00", 3, 0},
        {"Europe/Berlin", Date(2027, 3, 28, 3, 0), "2027-03-28 01:00", 3, 0},
        {"Europe/Berlin", Date(2027, 3, 28, 3, 1), "2027-03-28 01:01", 3, 1},
        {"Europe/Berlin", Date(2027, 10, 31, 1, 59), "2027-10-30 23:59", 1, 59},
        {"Europe/Berlin", Date(2027, 10, 31, 2, 0), "2027-10-31 00:00", 2, 0},
        {"Europe/Berlin", Date(2027, 10, 31, 2, 30), "2027-10-31 00:30", 2, 30},
        {"Europe/Berlin", Date(2027, 10, 31, 2, 59), "2027-10-31 00:59", 2, 59},
        {"Europe/Berlin", Date(2027, 10, 31, 3, 0), "2027-10-31 02:00", 3, 0},
        {"America/New_York", Date(2027, 3, 14, 2, 30), "2027-03-14 07:00", 3, 0},
        {"America/New_York", Date(2027, 11, 7, 1, 30), "2027-11-07 05:30", 1, 30},
        {"America/New_York", Date(2027, 11, 7, 2, 0), "2027-11-07 07:00", 2, 0},
        {"Australia/Lord_Howe", Date(2027, 10, 3, 2, 15), "2027-10-02 15:30", 2, 30},
        {"Australia/Lord_Howe", Date(2027, 10, 3, 2, 30), "2027-10-02 15:30", 2, 30},
        {"Australia/Lord_Howe", Date(2027, 4, 4, 1, 45), "2027-04-03 14:45", 1, 45},
        {"Australia/Lord_Howe", Date(2027, 4, 4, 2, 0), "2027-04-03 15:30", 2, 0},
        {"UTC", Date(2027, 3, 28, 2, 30), "2027-03-28 02:30", 2, 30},
    };
    // The value is copied into a string because the pointer from getenv may not survive the setenv
    // calls below. Unset is kept apart from empty, as the C library may treat the two differently.
    const std::optional<std::string> old =
        std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + Show(c.minute));
        setenv("TZ", c.zone, 1);
        // The C library keeps the zone it last read, so it has to be told that TZ changed.
        tzset();
        std::tm local{};
        const long long moment = LocalMinuteToHostTime(c.minute, &local);
        // All cases lie in 2027, so a negative moment cannot be a valid answer.
        ASSERT_GE(moment, 0);
        const std::time_t t = static_cast<std::time_t>(moment);
        std::tm utc{};
        // The conversion to UTC does not depend on TZ, so the expected texts compare directly
        // across zones.
        gmtime_r(&t, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
        // Wrapped in a string so that the characters are compared and not two addresses.
        EXPECT_EQ(std::string(text), c.utc);
        EXPECT_EQ(local.tm_hour, c.shownHour);
        EXPECT_EQ(local.tm_min, c.shownMinute);
    }
    if (old)
        setenv("TZ", old->c_str(), 1);
    else
        unsetenv("TZ");
    // Makes the C library drop the last case's zone, which it would otherwise go on using for
    // later local times.
    tzset();
}

} // namespace
