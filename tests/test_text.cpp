// The run-time library's text helpers, the UTF-8 / UTF-16 conversions and the start-up code's
// splitting of a command line into words.

#include "core/device.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Checks number parsing and printing, caseless comparison, conversion between UTF-8 and UTF-16,
// command-line splitting and the user's locale name against fixed expected results. Except for the
// last one, the tests walk a local table of cases. SCOPED_TRACE adds the row's name to a failure,
// and the EXPECT macros let the remaining rows run after a failed one. The helpers are called
// directly with the row's values, but the locale tests pass their input through environment
// variables. ScopedEnv sets those for one row and puts the old values back, so rows and tests do
// not affect each other.
TEST(Wtoi, ReadsTheLeadingNumber) {
    struct Case {
        const char* name;
        LPCWSTR text;
        int value;
    };
    // The rows fix the grammar: blanks, at most one sign, then ASCII digits up to the first other
    // character. Nothing may stand between sign and digits, so "- 5" gives 0 while "12 34" still
    // gives 12. Out of range values clamp to the nearest limit. The negative limit lies one
    // further from zero than the positive one, so clamping the digits to INT_MAX before applying
    // the sign would turn "-2147483648" into -2147483647. The longest rows overflow a 64-bit sum
    // too, so the clamp has to act while digits are still being added.
    const Case cases[] = {
        {"plain number", u"42", 42},
        {"leading blanks and tabs", u" \t \t42", 42},
        {"leading blank", u" 1", 1},
        {"plus sign", u"+7", 7},
        {"minus sign", u"-12", -12},
        {"leading zero", u"01", 1},
        {"stops at the first other character", u"1x", 1},
        {"stops at an inner blank", u"12 34", 12},
        {"letter first gives 0", u"x1", 0},
        {"blank between sign and digits gives 0", u"- 5", 0},
        {"two signs give 0", u"+-1", 0},
        {"sign alone gives 0", u"-", 0},
        {"empty gives 0", u"", 0},
        {"null gives 0", nullptr, 0},
        {"fullwidth digits are not digits", u"\uFF11\uFF12", 0},
        {"largest int", u"2147483647", INT_MAX},
        {"one above the largest int saturates", u"2147483648", INT_MAX},
        {"eleven digits saturate", u"99999999999", INT_MAX},
        {"more digits than a 64-bit number holds saturate", u"99999999999999999999999999", INT_MAX},
        {"smallest int", u"-2147483648", INT_MIN},
        {"one below the smallest int saturates", u"-2147483649", INT_MIN},
        {"far below saturates", u"-99999999999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(_wtoi(c.text), c.value);
    }
}

TEST(Itow, WritesDigitsInTheRadix) {
    struct Case {
        const char* name;
        int value;
        int radix;
        std::u16string text;
    };
    // Only base 10 writes a sign. In the base 16 rows a negative value is printed as the unsigned
    // number with the same 32 bits: -1 becomes 4294967295, which is ffffffff. INT_MIN has no
    // positive counterpart in an int, so simply negating it before taking digits would overflow.
    const Case cases[] = {
        {"zero", 0, 10, u"0"},
        {"positive", 1234, 10, u"1234"},
        {"negative carries a sign in base 10", -45, 10, u"-45"},
        {"largest int", INT_MAX, 10, u"2147483647"},
        {"smallest int", INT_MIN, 10, u"-2147483648"},
        {"hexadecimal in lower case", 255, 16, u"ff"},
        {"negative in base 16 shows the two's complement bits", -1, 16, u"ffffffff"},
        {"smallest int in base 16", INT_MIN, 16, u"80000000"},
        {"binary", 5, 2, u"101"},
        {"base 36", 35, 36, u"z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The longest result is a negative value in base 2: 32 digits and the terminator make 33.
        WCHAR buffer[33];
        // The filler makes a missing terminator visible, since the text read back would then run
        // on into # characters.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        // This compares addresses, not text: the function has to return the very buffer it was
        // given.
        EXPECT_EQ(_itow(c.value, buffer, c.radix), buffer);
        EXPECT_EQ(std::u16string(buffer), c.text);
    }
}

TEST(Wcsicmp, FoldsOnlyTheAsciiLetters) {
    struct Case {
        const char* name;
        LPCWSTR a;
        LPCWSTR b;
        int sign; // -1, 0 or 1
    };
    // The last two rows depend on folding to lower case. The underscore (0x5F) and the bracket
    // (0x5B) lie between 'Z' (0x5A) and 'a' (0x61), so they sort before letters folded down but
    // would sort after letters folded up. The umlaut and Cyrillic rows keep their order by code
    // unit, because folding stops at ASCII.
    const Case cases[] = {
        {"same text", u"Settings", u"Settings", 0},
        {"ASCII case differs", u"Update", u"uPDATE", 0},
        {"both empty", u"", u"", 0},
        {"A umlaut in upper and lower case differ", u"\u00C4", u"\u00E4", -1},
        {"Cyrillic letters in upper and lower case differ", u"\u042F", u"\u044F", -1},
        {"smaller letter first", u"abc", u"ABD", -1},
        {"greater letter first", u"abd", u"ABC", 1},
        {"a prefix sorts first", u"Path", u"PATHS", -1},
        {"the longer text sorts last", u"paths", u"PATH", 1},
        {"compared as lower case: underscore before letters", u"_", u"A", -1},
        {"compared as lower case: bracket before letters", u"[", u"a", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int result = _wcsicmp(c.a, c.b);
        // Only the sign of the result has a meaning, so it is reduced before comparing: 7 gives 1
        // - 0 = 1, and -7 gives 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
        // Swapping the arguments must flip the sign, or code that sorts with this comparison would
        // get an inconsistent order.
        const int reverse = _wcsicmp(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign);
        // The equality test on text views judges as the comparison does.
        EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.sign == 0);
    }
}

TEST(Utf8Conversion, RoundTripsText) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string wide;
    };
    // The emoji is U+1F600. Less 0x10000 that leaves 0xF600, whose upper ten bits (0x3D) are added
    // to 0xD800 and whose lower ten (0x200) to 0xDC00, giving D83D DE00. The row with a NUL passes
    // its length of 3 explicitly, because a string built from the bare literal would end after
    // "a".
    const Case cases[] = {
        {"ASCII", "Tidewake.exe", u"Tidewake.exe"},
        {"empty", "", u""},
        {"Cyrillic", "Очистка уведомлений", u"Очистка уведомлений"},
        {"German with umlauts", "Übersicht für März", u"Übersicht für März"},
        {"an emoji needs a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"the last code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {"an embedded NUL is kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"long ASCII runs between other letters", "\\Program Files\\Übersicht für März\\tide.exe",
         u"\\Program Files\\Übersicht für März\\tide.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
        EXPECT_EQ(WideToUtf8(Utf8ToWide(c.utf8)), c.utf8);
    }
}

TEST(Utf8Conversion, BadInputBecomesReplacementCharacters) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string kept; // what remains once the replacement characters are taken out
    };
    // Some literals are split, as in "\xFF" followed by "b", because a hex escape takes in every
    // hex digit after it: written together, the b would become part of the number. No split is
    // needed before y or z. In the overlong row a lenient decoder would turn C0 AF into a slash
    // and yield "x/y" instead of "xy".
    const Case cases[] = {
        {"a 0xFF byte",
         "a\xFF"
         "b",
         u"ab"},
        {"a lone continuation byte",
         "a\x80"
         "b",
         u"ab"},
        {"an overlong slash is no slash", "x\xC0\xAFy", u"xy"},
        {"a surrogate encoded in UTF-8", "\xED\xA0\x80z", u"z"},
        {"a sequence cut off by a letter",
         "\xE2\x82"
         "a",
         u"a"},
        {"a sequence cut off at the end", "ok\xE2\x82", u"ok"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80!", u"!"},
        {"a bad byte inside a long ASCII run",
         "abcdefghij\xFF"
         "klmnopqrstuvw",
         u"abcdefghijklmnopqrstuvw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string wide = Utf8ToWide(c.utf8);
        std::u16string kept;
        // The table leaves open how many replacement characters a damaged sequence yields. E2 82
        // before "a" may become one or two of them, and either way "a" is what remains.
        for (const WCHAR ch : wide)
            if (ch != u'\xFFFD') kept.push_back(ch);
        // Without this check, a converter that silently dropped bad bytes would pass, since the
        // kept text would be the same.
        EXPECT_NE(wide.find(u'\xFFFD'), std::u16string::npos);
        EXPECT_EQ(kept, c.kept);
    }
    // A byte on its own has nothing to share its replacement with.
    EXPECT_EQ(Utf8ToWide("a\xFF"
                         "b"),
              u"a\xFFFD"
              u"b");
}

TEST(Utf8Conversion, LoneSurrogatesBecomeReplacementCharacters) {
    struct Case {
        const char* name;
        std::u16string wide;
        std::string utf8;
    };
    // Here the number of replacements is exact: one EF BF BD for each unpaired half. A low half
    // followed by a high one is no pair, so that row gives two replacements, six bytes in all.
    const Case cases[] = {
        {"a lone high surrogate",
         u"a\xD83D"
         u"b",
         "a\xEF\xBF\xBD"
         "b"},
        {"a lone low surrogate",
         u"a\xDE00"
         u"b",
         "a\xEF\xBF\xBD"
         "b"},
        {"a high surrogate at the end", u"a\xD83D", "a\xEF\xBF\xBD"},
        {"a pair in the wrong order", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
    }
}

TEST(Utf8Conversion, IsValidUtf8) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    };
    // Several rows sit on either side of a limit where the lead byte alone decides nothing. ED 9F
    // BF is U+D7FF and valid, while ED A0 80 is U+D800 and not. F4 8F BF BF is U+10FFFF, and F4 90
    // 80 80 is already U+110000. Overlong forms decode to a value that fits fewer bytes: C1 BF
    // gives 0x7F, which needs one byte, and E0 9F BF gives 0x7FF, which needs two.
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII", "[Settings]\r\nNumberOfTimes = 1\r\n", true},
        {"Cyrillic", "Очистка уведомлений", true},
        {"euro sign, three bytes", "\xE2\x82\xAC", true},
        {"emoji, four bytes", "\xF0\x9F\x98\x80", true},
        {"last code point U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"last before the surrogates U+D7FF", "\xED\x9F\xBF", true},
        {"first after the surrogates U+E000", "\xEE\x80\x80", true},
        {"embedded NUL", std::string("a\0b", 3), true},
        {"0xFF byte", "Path = \xFF", false},
        {"0xFE byte", "\xFE", false},
        {"lone continuation byte", "\x80", false},
        {"overlong slash in two bytes", "\xC0\xAF", false},
        {"overlong U+007F in two bytes", "\xC1\xBF", false},
        {"overlong slash in three bytes", "\xE0\x80\xAF", false},
        {"overlong U+07FF in three bytes", "\xE0\x9F\xBF", false},
        {"overlong slash in four bytes", "\xF0\x80\x80\xAF", false},
        {"overlong U+FFFF in four bytes", "\xF0\x8F\xBF\xBF", false},
        {"high surrogate U+D800 encoded", "\xED\xA0\x80", false},
        {"low surrogate U+DFFF encoded", "\xED\xBF\xBF", false},
        {"surrogate pair encoded as two sequences", "\xED\xA0\xBD\xED\xB8\x80", false},
        {"U+110000, beyond the last code point", "\xF4\x90\x80\x80", false},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false},
        {"truncated two-byte sequence at the end", "a\xC3", false},
        {"truncated three-byte sequence at the end", "a\xE2\x82", false},
        {"truncated four-byte sequence at the end", "\xF0\x9F\x98", false},
        {"sequence interrupted by ASCII",
         "\xE2\x82"
         "a",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    }
}

TEST(CommandLineToWords, SplitsLikeTheStartUpCode) {
    struct Case {
        const char* name;
        std::u16string commandLine;
        std::vector<std::u16string> words;
    };
    // A double quote switches grouping on or off and is itself dropped; it does not end a word. In
    // a"b c"d the blank falls inside the quotes, so the result is the single word "ab cd". A pair
    // of quotes starts a word even with nothing in it, whereas blanks alone produce none. A
    // backslash does not escape a quote: \"q" keeps the backslash, opens and closes the quotes
    // around q, and gives \q.
    const Case cases[] = {
        {"one word", u"tidecall", {u"tidecall"}},
        {"a quoted word loses its quotes", u"\"tidecall\"", {u"tidecall"}},
        {"blanks separate", u"a b c", {u"a", u"b", u"c"}},
        {"runs of blanks, tabs and newlines separate once",
         u"  a \t b\r\n\nc  ",
         {u"a", u"b", u"c"}},
        {"quotes group blanks into one word", u"\"two words\" third", {u"two words", u"third"}},
        {"quotes inside a word join its parts", u"a\"b c\"d", {u"ab cd"}},
        {"quotes keep tabs and newlines", u"\"a\tb\nc\"", {u"a\tb\nc"}},
        {"an empty pair of quotes is an empty word", u"a \"\" b", {u"a", u"", u"b"}},
        {"single quotes are plain characters", u"'a b'", {u"'a", u"b'"}},
        {"backslashes are plain characters",
         u"\\Windows\\x.exe \\\"q\"",
         {u"\\Windows\\x.exe", u"\\q"}},
        {"an unclosed quote runs to the end", u"x \"open quote  ", {u"x", u"open quote  "}},
        {"empty command line", u"", {}},
        {"only blanks", u"  \t \n ", {}},
        {"Cyrillic words", u"Очистка уведомлений", {u"Очистка", u"уведомлений"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommandLineToWords(c.commandLine), c.words);
    }
}

TEST(UserLocale, FollowsTheFirstOfLcAllLcMessagesAndLang) {
    using testutil::ScopedEnv;
    struct Case {
        const char* name;
        // An empty optional means the variable is not set at all, which differs from setting it to
        // "". Both must make the search go on to the next variable.
        std::optional<std::string> all, messages, lang;
        std::u16string locale;
    };
    const std::optional<std::string> unset;
    // The first variable with a non-empty value decides alone. LC_ALL=C therefore gives the
    // invariant locale even though LANG names German, and a value that does not parse as a
    // language with an optional territory also ends in the empty name.
    const Case cases[] = {
        {"LANG alone, with its code set", unset, unset, "de_DE.UTF-8", u"de-DE"},
        {"a language without a territory", unset, unset, "pt", u"pt"},
        {"a modifier is left out", unset, unset, "ca_ES@valencia", u"ca-ES"},
        {"a code set and a modifier", unset, unset, "de_DE.ISO-8859-15@euro", u"de-DE"},
        {"letters of either case come out as the platform writes them", unset, unset, "ZH_cn",
         u"zh-CN"},
        {"a territory of three digits", unset, unset, "es_419.UTF-8", u"es-419"},
        {"LC_MESSAGES before LANG", unset, "fr_FR.UTF-8", "de_DE.UTF-8", u"fr-FR"},
        {"LC_ALL before both", "ja_JP.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", u"ja-JP"},
        {"an empty LC_ALL counts as unset", "", "fr_FR.UTF-8", "de_DE.UTF-8", u"fr-FR"},
        {"C is the invariant locale", unset, unset, "C", u""},
        {"so is C.UTF-8", unset, unset, "C.UTF-8", u""},
        {"and POSIX", unset, unset, "POSIX", u""},
        {"LC_ALL=C wins over a language", "C", unset, "de_DE.UTF-8", u""},
        {"nothing set", unset, unset, unset, u""},
        {"a path is no locale", unset, unset, "../../etc/passwd", u""},
        {"a language of one letter is none", unset, unset, "d_DE", u""},
        {"a territory of one letter is none", unset, unset, "de_D", u""},
        {"a script is no territory", unset, unset, "sr_Latn_RS", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three variables are set or unset for every row, so the locale of the machine running
        // the tests cannot leak in.
        const ScopedEnv all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages),
            lang("LANG", c.lang);
        // The leading x makes sure that an empty name was really written: a function that left the
        // buffer alone would leave "x" behind.
        WCHAR name[LOCALE_NAME_MAX_LENGTH] = {u'x'};
        // The count includes the terminator, so "de-DE" returns 6 and the invariant locale's empty
        // name returns 1. A result of 0 is thus left to mean failure.
        EXPECT_EQ(GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH),
                  static_cast<int>(c.locale.size()) + 1);
        EXPECT_EQ(std::u16string(name), c.locale);
    }
}

TEST(UserLocale, ABufferTooSmallGetsNothing) {
    // LC_ALL comes first in the search, so the other two variables need no value here.
    const testutil::ScopedEnv all("LC_ALL", "de_DE.UTF-8");
    // "de-DE" and its terminator take six characters: five are too few.
    WCHAR name[6] = {u'x', u'x', u'x', u'x', u'x', u'x'};
    // The array really has six elements although five are announced, so a terminator written one
    // too far would still land inside it.
    EXPECT_EQ(GetUserDefaultLocaleName(name, 5), 0);
    EXPECT_EQ(name[0], u'x');
    // An exact fit has to succeed, which pins the limit from the other side.
    EXPECT_EQ(GetUserDefaultLocaleName(name, 6), 6);
    EXPECT_EQ(std::u16string(name), u"de-DE");
}

} // namespace
