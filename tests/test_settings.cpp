// The task settings file over real files in a temporary install folder: its layout on disk byte
// for byte, loading (byte-order mark, bad bytes, letter case, overlays), saving without ever
// losing the old file, and the helpers that read numbers and task sections.

#include "common/settings.h"

#include "core/files.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testutil::ScopedEnv;

using testutil::FolderEnv;

// The one-task example as it stands on disk.
const std::string ExampleFile = "[Settings]\r\n"
                                "NumberOfTimes = 1\r\n"
                                "\r\n"
                                "\r\n"
                                "[0]\r\n"
                                "0 = 0\r\n"
                                "1 = 1\r\n"
                                "2 = 1\r\n"
                                "3 = 1\r\n"
                                "4 = 1\r\n"
                                "5 = 1\r\n"
                                "6 = 0\r\n"
                                "Path = \\Windows\\example.exe\r\n"
                                "Arg = \r\n"
                                "Hour = 7\r\n"
                                "Minute = 30\r\n"
                                "Period = 15\r\n"
                                "Repetition = 2\r\n";

// Sets the values that ExampleFile holds, in the order in which it lists them, so that a save can
// be compared with it byte for byte. Arg is set to empty text and not left out, which is what
// gives the line "Arg = ".
void FillExample(CSimpleIniW& ini) {
    ini.SetValue(SettingsSection, NumberOfTimesKey, u"1");
    const LPCWSTR days[] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6"};
    const LPCWSTR flags[] = {u"0", u"1", u"1", u"1", u"1", u"1", u"0"};
    for (int i = 0; i < 7; ++i)
        ini.SetValue(u"0", days[i], flags[i]);
    ini.SetValue(u"0", PathKey, u"\\Windows\\example.exe");
    ini.SetValue(u"0", ArgKey, u"");
    ini.SetValue(u"0", HourKey, u"7");
    ini.SetValue(u"0", MinuteKey, u"30");
    ini.SetValue(u"0", PeriodKey, u"15");
    ini.SetValue(u"0", RepetitionKey, u"2");
}

// The names are copied out of the store, so the set stays valid when the store changes, and a
// comparison does not depend on the order of the sections.
std::set<std::u16string> SectionNames(const CSimpleIniW& ini) {
    CSimpleIniW::TNamesDepend sections;
    ini.GetAllSections(sections);
    std::set<std::u16string> names;
    for (const CSimpleIniW::Entry& e : sections)
        names.insert(e.pItem);
    return names;
}

// Lists what is directly in the folder. After a failed save this shows whether a temporary file
// was left beside settings.ini.
std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// A value as text, "(absent)" when the key is not there, so that comparisons read plainly.
std::u16string Value(const CSimpleIniW& ini, LPCWSTR section, LPCWSTR key) {
    // The null default keeps an absent key apart from one with an empty value, which gives "".
    const WCHAR* v = ini.GetValue(section, key, nullptr);
    return v ? v : u"(absent)";
}

class SettingsFile : public testing::Test {
  protected:
    testutil::TempDir temp;
    // Members are initialised in the order they are declared, so temp has to come before home, and
    // home before file.
    std::string home = temp / "home";
    std::string file = home + "/settings.ini";
    // Optional, so that the environment is set in SetUp once the folder is there, and put back in
    // TearDown while temp still exists.
    std::optional<FolderEnv> env;
    // The store belongs to the test. Tests that need an empty one between cases reset this to a
    // new store.
    std::unique_ptr<CSimpleIniW> ini{NewSettingsIni()};

    void SetUp() override {
        fs::create_directories(home);
        env.emplace(home, temp / "root");
    }
    void TearDown() override { env.reset(); }
};

TEST_F(SettingsFile, SavesTheExampleByteForByte) {
    FillExample(*ini);
    ASSERT_EQ(SaveIniFile(*ini, SettingsPath), SI_OK);
    // The bytes are compared, not the values, so CR LF line ends, the two blank lines between
    // sections and the blanks around "=" are all part of the check.
    EXPECT_EQ(testutil::ReadFile(file), ExampleFile);
}

TEST_F(SettingsFile, LoadsTheExampleAndSavesItUnchanged) {
    testutil::WriteFile(file, ExampleFile);
    ASSERT_EQ(LoadIniFile(*ini, SettingsPath), SI_OK);

    EXPECT_EQ(GetIniNumber(*ini, SettingsSection, NumberOfTimesKey), 1);
    const int flags[] = {0, 1, 1, 1, 1, 1, 0};
    const LPCWSTR days[] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(GetIniNumber(*ini, u"0", days[i]), flags[i]) << i;
    EXPECT_EQ(Value(*ini, u"0", PathKey), u"\\Windows\\example.exe");
    // Empty, not "(absent)": a key without text after "=" is loaded as a key.
    EXPECT_EQ(Value(*ini, u"0", ArgKey), u"");
    EXPECT_EQ(GetIniNumber(*ini, u"0", HourKey), 7);
    EXPECT_EQ(GetIniNumber(*ini, u"0", MinuteKey), 30);
    EXPECT_EQ(GetIniNumber(*ini, u"0", PeriodKey), 15);
    EXPECT_EQ(GetIniNumber(*ini, u"0", RepetitionKey), 2);

    // The file is emptied first, so that the comparison below cannot pass on the bytes written by
    // the test itself.
    testutil::WriteFile(file, "");
    ASSERT_EQ(SaveIniFile(*ini, SettingsPath), SI_OK);
    EXPECT_EQ(testutil::ReadFile(file), ExampleFile);
}

TEST_F(SettingsFile, AByteOrderMarkIsNoTextAndIsNotWrittenBack) {
    // These three bytes are the UTF-8 byte-order mark. Taken as text, they would stand before
    // "[Settings]" on the first line and the section would not be found by its name.
    testutil::WriteFile(file, "\xEF\xBB\xBF" + ExampleFile);
    ASSERT_EQ(LoadIniFile(*ini, SettingsPath), SI_OK);
    EXPECT_EQ(Value(*ini, SettingsSection, NumberOfTimesKey), u"1");
    EXPECT_EQ(SectionNames(*ini), (std::set<std::u16string>{u"Settings", u"0"}));

    ASSERT_EQ(SaveIniFile(*ini, SettingsPath), SI_OK);
    EXPECT_EQ(testutil::ReadFile(file), ExampleFile);
}

TEST_F(SettingsFile, AFileThatIsNotUtf8OrHoldsANulLeavesTheObjectAsItWas) {
    // Ends inside the Path value, so the bytes that most cases append continue a valid file up to
    // the bad spot.
    const std::string head = "[Settings]\r\nNumberOfTimes = 1\r\n\r\n\r\n[0]\r\nPath = ";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The overlong case is split into two literals because the "e" of example would otherwise be
    // read as part of the hex escape. The NUL case gives its length, 14 characters of path plus
    // NUL, CR and LF, since a string made from the literal alone would end at the NUL.
    const Case cases[] = {
        {"a 0xFF byte in a path", head + "\\Windows\\ex\xFFmple.exe\r\n"},
        {"an overlong slash in a path", head + "\\Windows\xC0\xAF"
                                               "example.exe\r\n"},
        {"a surrogate encoded in UTF-8", head + "\xED\xA0\x80\r\n"},
        {"a sequence cut off at the end of the file", head + "\\Windows\\\xD0"},
        {"a byte-order mark followed by a Latin-1 letter", "\xEF\xBB\xBF" + head + "\xE4\r\n"},
        // Text ends at a NUL for the reader, and a save would drop everything after it.
        {"a NUL byte in the middle", head + std::string("\\Windows\\a.exe\0\r\n", 17) +
                                         "\r\n\r\n[1]\r\nPath = \\Windows\\b.exe\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store starts with values that the file does not have: a count of 5 against 1, and a
        // section 9. A load that fails after taking over part of the file would change one of them
        // or add section 0.
        ini.reset(NewSettingsIni());
        ini->SetValue(SettingsSection, NumberOfTimesKey, u"5");
        ini->SetValue(u"9", PathKey, u"\\Windows\\kept.exe");
        testutil::WriteFile(file, c.bytes);

        // The file could be read but its content is refused, which gives another code than the
        // SI_FILE of a missing file.
        EXPECT_EQ(LoadIniFile(*ini, SettingsPath), SI_FAIL);
        EXPECT_EQ(Value(*ini, SettingsSection, NumberOfTimesKey), u"5");
        EXPECT_EQ(Value(*ini, u"9", PathKey), u"\\Windows\\kept.exe");
        EXPECT_EQ(SectionNames(*ini), (std::set<std::u16string>{u"Settings", u"9"}));
    }
}

// Only "0" to "6" are weekday keys. A one-character control key such as U+0011 turned into a
// digit by the case folding of the key test and indexed the weekday table out of its bounds.
TEST_F(SettingsFile, ControlCharacterKeysAreNoWeekdays) {
    const char fixture[] = "[Settings]\r\nNumberOfTimes = 1\r\n[0]\r\n\x11 = 1\r\n";
    // The range is the digits "0" to "6" (0x30 to 0x36) without the bit 0x20, which case folding
    // sets: 0x11 with that bit is 0x31, the digit 1.
    for (char key = 0x10; key <= 0x16; ++key) {
        SCOPED_TRACE(static_cast<int>(key));
        std::string bytes = fixture;
        // Puts the key under test in the place of the 0x11 in the fixture.
        bytes[bytes.find('\x11')] = key;
        // A true weekday key follows, to show that reading goes on after the odd one. For 0x12,
        // which folds to the same digit, day 2 must still get its text from this line.
        testutil::WriteFile(file, bytes + "2 = 1\r\n");
        ini.reset(NewSettingsIni());
        ASSERT_EQ(LoadIniFile(*ini, SettingsPath), SI_OK);
        const SectionKeys* keys = ini->GetSection(u"0");
        ASSERT_NE(keys, nullptr);
        TaskTexts texts;
        ReadTaskTexts(*keys, texts);
        for (int day = 0; day < 7; ++day) {
            // A day without a key stays null, so the comparison turns null into "-" before it
            // makes a string, and a missing day 2 fails instead of crashing.
            if (day == 2)
                EXPECT_EQ(std::u16string(texts.days[day] ? texts.days[day] : u"-"), u"1");
            else
                EXPECT_EQ(texts.days[day], nullptr) << day;
        }
    }
}

TEST_F(SettingsFile, AMissingOrUnreadableFileGivesSiFile) {
    ini->SetValue(SettingsSection, NumberOfTimesKey, u"5");
    EXPECT_EQ(LoadIniFile(*ini, SettingsPath), SI_FILE);
    // A folder in the file's place exists but cannot be read as a file, and it gives the same code
    // as no file. Neither attempt changes the store.
    fs::create_directory(file);
    EXPECT_EQ(LoadIniFile(*ini, SettingsPath), SI_FILE);
    EXPECT_EQ(Value(*ini, SettingsSection, NumberOfTimesKey), u"5");
    EXPECT_EQ(SectionNames(*ini), std::set<std::u16string>{u"Settings"});
}

// An empty file is a successful load, unlike a missing one. The count then reads as 0 because the
// key is absent.
TEST_F(SettingsFile, AnEmptyFileLoadsWithNoValues) {
    testutil::WriteFile(file, "");
    ASSERT_EQ(LoadIniFile(*ini, SettingsPath), SI_OK);
    EXPECT_TRUE(SectionNames(*ini).empty());
    EXPECT_EQ(GetIniNumber(*ini, SettingsSection, NumberOfTimesKey), 0);
}

TEST_F(SettingsFile, NamesAreFoundInAnyLetterCase) {
    testutil::WriteFile(file, "[SETTINGS]\r\nnumberoftimes = 4\r\n\r\n\r\n[0]\r\nPATH = "
                              "\\Windows\\x.exe\r\nhour = 9\r\n");
    ASSERT_EQ(LoadIniFile(*ini, SettingsPath), SI_OK);
    EXPECT_EQ(GetIniNumber(*ini, SettingsSection, NumberOfTimesKey), 4);
    EXPECT_EQ(Value(*ini, u"0", PathKey), u"\\Windows\\x.exe");
    EXPECT_EQ(GetIniNumber(*ini, u"0", HourKey), 9);
}

// The store's name order is SimpleIni's own case-blind order, so names are found, listed and
// merged as SimpleIni's comparison would have them; each name is also compared with its own text.
TEST(IniNames, CompareAsSimpleInisCaseBlindOrder) {
    // The characters between "Z" and "a", and "@" just before "A", depend on the direction of the
    // folding: "[" sorts before "Z" when letters are folded to lower case, but after it when they
    // are folded to upper case. The accented pair shows what happens to letters outside ASCII.
    const std::u16string names[] = {u"",  u"a",    u"A",    u"b",      u"Z",       u"z",
                                    u"[", u"_",    u"`",    u"@",      u"0",       u"10",
                                    u"9", u"Path", u"PATH", u"path",   u"Pat",     u"Period",
                                    u"é", u"É",    u"e",    u"\uFFFF", u"Settings"};
    const IniNameLess less;
    const SI_GenericNoCase<char16_t> simpleIni;
    // All ordered pairs are compared, so both directions of a pair are checked, and a name against
    // itself as well.
    for (const std::u16string& a : names)
        for (const std::u16string& b : names) {
            SCOPED_TRACE(WideToUtf8(a) + " / " + WideToUtf8(b));
            EXPECT_EQ(less(a.c_str(), b.c_str()), simpleIni(a.c_str(), b.c_str()));
        }
}

TEST_F(SettingsFile, AKeyGivenTwiceTakesTheLaterValue) {
    testutil::WriteFile(file, "[Settings]\r\nNumberOfTimes = 1\r\nNumberOfTimes = 2\r\n\r\n\r\n"
                              "[0]\r\nHour = 7\r\nHour = 8\r\n");
    ASSERT_EQ(LoadIniFile(*ini, SettingsPath), SI_OK);
    // A second value replaces the first; the key does not keep both.
    EXPECT_EQ(GetIniNumber(*ini, SettingsSection, NumberOfTimesKey), 2);
    EXPECT_EQ(GetIniNumber(*ini, u"0", HourKey), 8);

    // And only the one value is written back.
    ASSERT_EQ(SaveIniFile(*ini, SettingsPath), SI_OK);
    EXPECT_EQ(testutil::ReadFile(file),
              "[Settings]\r\nNumberOfTimes = 2\r\n\r\n\r\n[0]\r\nHour = 8\r\n");
}

// A load merges into the store and does not clear it: keys in the file replace those held, and
// what the file no longer has stays. A caller that wants just the file's content has to start with
// a new store.
TEST_F(SettingsFile, LoadingAgainOverlaysWhatTheObjectHolds) {
    testutil::WriteFile(file, "[Settings]\r\nNumberOfTimes = 2\r\n\r\n\r\n[0]\r\nPath = "
                              "\\Windows\\a.exe\r\nHour = 7\r\n\r\n\r\n[1]\r\nHour = 9\r\n");
    ASSERT_EQ(LoadIniFile(*ini, SettingsPath), SI_OK);
    testutil::WriteFile(file, "[Settings]\r\nNumberOfTimes = 3\r\n\r\n\r\n[0]\r\nPath = "
                              "\\Windows\\b.exe\r\n\r\n\r\n[2]\r\nHour = 11\r\n");
    ASSERT_EQ(LoadIniFile(*ini, SettingsPath), SI_OK);

    EXPECT_EQ(GetIniNumber(*ini, SettingsSection, NumberOfTimesKey), 3) << "changed in the file";
    EXPECT_EQ(Value(*ini, u"0", PathKey), u"\\Windows\\b.exe") << "changed in the file";
    EXPECT_EQ(GetIniNumber(*ini, u"0", HourKey), 7) << "removed from the file";
    EXPECT_EQ(GetIniNumber(*ini, u"1", HourKey), 9) << "section removed from the file";
    EXPECT_EQ(GetIniNumber(*ini, u"2", HourKey), 11) << "new in the file";
}

TEST_F(SettingsFile, NonAsciiTextSurvivesLoadAndSave) {
    const std::string text = "[Settings]\r\nNumberOfTimes = 1\r\n\r\n\r\n[0]\r\n"
                             "Path = \\Мои документы\\Очистка уведомлений.exe\r\n"
                             "Arg = --тихо \"ёлка 🎄\"\r\n";
    testutil::WriteFile(file, text);
    ASSERT_EQ(LoadIniFile(*ini, SettingsPath), SI_OK);
    EXPECT_EQ(Value(*ini, u"0", PathKey), u"\\Мои документы\\Очистка уведомлений.exe");
    // The tree is one character of four bytes in UTF-8 but two units in UTF-16, 0xD83C and 0xDF84,
    // so this also checks the conversion of surrogate pairs.
    EXPECT_EQ(Value(*ini, u"0", ArgKey), u"--тихо \"ёлка 🎄\"");

    testutil::WriteFile(file, "");
    ASSERT_EQ(SaveIniFile(*ini, SettingsPath), SI_OK);
    EXPECT_EQ(testutil::ReadFile(file), text);
}

TEST_F(SettingsFile, ASaveThatCannotReplaceTheFileFails) {
    FillExample(*ini);
    {
        SCOPED_TRACE("settings.ini is a folder");
        fs::create_directory(file);
        // With a file inside, the folder cannot simply be removed or replaced by the new file, and
        // its content shows that it was left alone.
        testutil::WriteFile(file + "/inside", "kept");
        EXPECT_NE(SaveIniFile(*ini, SettingsPath), SI_OK);
        EXPECT_TRUE(fs::is_directory(file));
        EXPECT_EQ(testutil::ReadFile(file + "/inside"), "kept");
        // No temporary file stays behind when the save fails.
        EXPECT_EQ(Entries(home), std::set<std::string>{"settings.ini"});
        fs::remove_all(file);
    }
    {
        SCOPED_TRACE("the install folder is missing");
        // Points the install folder to a place that does not exist, for this block. The save has
        // to fail and must not create the folder.
        const FolderEnv missing(temp / "missing", temp / "root");
        EXPECT_NE(SaveIniFile(*ini, SettingsPath), SI_OK);
        EXPECT_FALSE(fs::exists(temp / "missing"));
    }
}

// A write that fails half-way (here the process may not grow a file beyond a few bytes) must not
// touch the old file: it is replaced whole or not at all.
TEST_F(SettingsFile, AFailedSaveLeavesTheOldFileByteForByte) {
    const std::string old = "[Settings]\r\nNumberOfTimes = 0\r\n";
    testutil::WriteFile(file, old);
    FillExample(*ini);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The hard limit is kept and the soft one lowered, because a process without privileges can
    // raise its soft limit again but not its hard one.
    rlimit small = saved;
    small.rlim_cur = 16;
    // Going over the limit sends SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that SaveIniFile can return, so it has to be ignored before the
    // limit is set.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked further down, after the limit and the signal handler have
    // been put back, so that they hold for the save alone.
    const SI_Error rc = SaveIniFile(*ini, SettingsPath);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_NE(rc, SI_OK);
    EXPECT_EQ(testutil::ReadFile(file), old);
    // The file with the 16 bytes that could be written is gone too.
    EXPECT_EQ(Entries(home), std::set<std::string>{"settings.ini"});
}

TEST(SettingsNumbers, GetIniNumber) {
    std::unique_ptr<CSimpleIniW> ini{NewSettingsIni()};
    struct Case {
        const char* name;
        LPCWSTR section;
        LPCWSTR key;
        // An empty value is stored as such. It gives 0 like an absent key, so the number alone
        // does not tell them apart.
        LPCWSTR stored; // null: the key is not set
        int number;
    };
    const Case cases[] = {
        {"plain number", u"0", u"Hour", u"7", 7},
        {"leading zero", u"0", u"Minute", u"01", 1},
        {"leading blank", u"0", u"Period", u" 1", 1},
        {"negative", u"0", u"Repetition", u"-3", -3},
        {"number followed by words", u"1", u"Hour", u"7 o'clock", 7},
        {"words", u"1", u"Minute", u"seven", 0},
        {"empty value", u"1", u"Period", u"", 0},
        {"absent key", u"1", u"Repetition", nullptr, 0},
        {"absent section", u"2", u"Hour", nullptr, 0},
    };
    // All values are stored before the first check, so the absent key is looked up in a section
    // that exists, and the absent section in a store that is not empty.
    for (const Case& c : cases)
        if (c.stored) ini->SetValue(c.section, c.key, c.stored);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetIniNumber(*ini, c.section, c.key), c.number);
    }
}

TEST(SettingsNumbers, TaskSectionsBelow) {
    struct Case {
        const char* name;
        std::vector<std::u16string> sections; // besides "Settings"
        // An upper bound that is itself not included: 2 lists tasks 0 and 1.
        int count;
        std::vector<int> tasks;
    };
    // The long names test the conversion to int: 4294967297 would become 1 if its low 32 bits were
    // kept, and 18446744073709551617 if its low 64 bits were. Both have to be dropped, not listed
    // as task 1. With INT_MAX as the count, 2147483646 is the highest index that can be listed.
    const Case cases[] = {
        {"count 0 lists none", {u"0", u"1"}, 0, {}},
        {"negative count lists none", {u"0", u"1"}, -1, {}},
        {"smallest int as count lists none", {u"0", u"1"}, INT_MIN, {}},
        {"only sections below the count", {u"0", u"1", u"2"}, 2, {0, 1}},
        {"sorted whatever the file order", {u"2", u"0", u"1"}, 3, {0, 1, 2}},
        {"a task without a section is skipped", {u"0", u"2"}, 3, {0, 2}},
        {"no sections at all", {}, 5, {}},
        {"names not in canonical decimal form are no tasks",
         {u"0", u"007", u"01", u"+1", u"-1", u"1a", u" ", u" 1", u"1 ", u"\uFF11"},
         10,
         {0}},
        {"a section equal to the count is not below it", {u"7"}, 7, {}},
        {"one below the count is", {u"7"}, 8, {7}},
        {"largest count lists just the sections there are",
         {u"5", u"2147483646", u"3", u"2147483647"},
         INT_MAX,
         {3, 5, 2147483646}},
        {"a 10-digit name beyond int", {u"1", u"9999999999"}, INT_MAX, {1}},
        {"2^32 + 1 does not wrap to 1", {u"4294967297"}, INT_MAX, {}},
        {"a 20-digit name", {u"99999999999999999999"}, INT_MAX, {}},
        {"2^64 + 1 does not wrap to 1", {u"18446744073709551617"}, INT_MAX, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CSimpleIniW> ini{NewSettingsIni()};
        // The settings section is in the store in each case, so the results also show that it is
        // not taken for a task.
        ini->SetValue(SettingsSection, NumberOfTimesKey, u"1");
        // Each section's Path names the section, so the keys handed back show whose they are.
        for (const std::u16string& s : c.sections)
            ini->SetValue(s.c_str(), PathKey, s.c_str());
        // The sections point to keys inside the store, so they are used while ini is alive and
        // unchanged.
        const std::vector<TaskSection> tasks = TaskSectionsBelow(*ini, c.count);
        std::vector<int> indexes;
        for (const TaskSection& task : tasks) {
            indexes.push_back(task.index);
            ASSERT_NE(task.keys, nullptr) << task.index;
            const auto path = task.keys->find(CSimpleIniW::Entry(PathKey));
            ASSERT_NE(path, task.keys->end()) << task.index;
            // The stored Path is the section's own name, so this fails if an index is paired with
            // the keys of another section.
            EXPECT_EQ(std::u16string(path->second), Utf8ToWide(std::to_string(task.index)));
        }
        EXPECT_EQ(indexes, c.tasks);
    }
}

} // namespace
