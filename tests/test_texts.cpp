// Setup's interface texts and language.ini.

#include "setup_fixture.h"
#include "window/window_internal.h"

#include <QAccessible>

#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace {

struct Expect {
    LPCWSTR* text;
    std::u16string value;
};

// A shipped file of share/tidewake as Setup reads it: its sections, and the keys of the unnamed
// section with their texts, as written.
struct TextsFile {
    bool loaded = false;
    std::vector<std::u16string> sections;
    std::map<std::u16string, std::u16string> texts;
};

// Reading and parsing are joined by &&, so a file that cannot be read is never parsed, and a
// negative parse result counts as failure. In either case loaded stays false, which callers have
// to check before they trust the lists.
TextsFile ReadTextsFile(const std::u16string& name) {
    TextsFile file;
    std::string bytes;
    CSimpleIniW ini(false, false, false);
    file.loaded = ReadProgramDataFile(name, bytes) && LoadIniText(ini, bytes) >= 0;
    CSimpleIniW::TNamesDepend sections, keys;
    ini.GetAllSections(sections);
    // The unnamed section has an empty name and is left out, so an empty list means that no text
    // stands under a section header.
    for (const auto& section : sections)
        if (*section.pItem) file.sections.emplace_back(section.pItem);
    ini.GetAllKeys(u"", keys);
    for (const auto& key : keys)
        file.texts[key.pItem] = ini.GetValue(u"", key.pItem, u"");
    return file;
}

// The printf conversions of a text, in order ("%s", "%d", ...).
std::vector<std::u16string> Placeholders(std::u16string_view text) {
    std::vector<std::u16string> found;
    // In "%2d of %s" the search stops at 0, skips the 2, takes the d and stores "%2d". It goes on
    // at 3, finds the next percent sign at 7 and stores "%s".
    for (std::size_t i = text.find(u'%'); i != std::u16string_view::npos; i = text.find(u'%', i)) {
        std::size_t end = i + 1;
        // These are the flags, width, precision and length letters that may stand before the
        // conversion letter. The blank is one of the flags, so a plain "100% sure" would yield "%
        // s".
        while (end < text.size() && std::u16string_view(u"-+ #0123456789.lh").find(text[end]) !=
                                        std::u16string_view::npos)
            ++end;
        // Takes the conversion letter itself. "%%" is stored as one entry, so its second sign does
        // not start another, and a percent sign at the very end is stored alone.
        if (end < text.size()) ++end;
        found.emplace_back(text.substr(i, end - i));
        i = end;
    }
    return found;
}

// The soft key limit is applied by the key's name: a new text whose key starts with strKey falls
// under it unless it is excepted here like strKeyDone.
bool IsSoftKeyLabel(std::u16string_view key) {
    return key.starts_with(u"strKey") && key != u"strKeyDone";
}

constexpr std::u16string_view WeekdayKeys[] = {u"strMo", u"strTu", u"strWe", u"strTh",
                                               u"strFr", u"strSa", u"strSu"};

} // namespace

TEST(InterfaceTexts, TheTemplateNamesEveryTextWithItsEnglish) {
    const TextsFile file = ReadTextsFile(u"language-template.ini");
    // Stops here if the file cannot be read; otherwise every single text would be reported as
    // missing.
    ASSERT_TRUE(file.loaded);
    EXPECT_TRUE(file.sections.empty()) << "every text stands before any section";
    std::map<std::u16string, std::u16string> known;
    for (const InterfaceText& t : InterfaceTexts())
        known[t.key] = t.defaultText;
    for (const auto& [key, text] : known) {
        const auto found = file.texts.find(key);
        if (found == file.texts.end())
            ADD_FAILURE() << Utf8(key) << " is missing from the template";
        else
            EXPECT_EQ(Utf8(found->second), Utf8(text)) << Utf8(key);
    }
    // The loop above finds texts the template lacks or words differently; this one finds keys in
    // the template that the program does not know.
    for (const auto& [key, text] : file.texts)
        EXPECT_TRUE(known.contains(key)) << Utf8(key) << " is no text of Setup's";
}

TEST(InterfaceTexts, ShippedLanguagesTranslateEveryTextWithinItsLimits) {
    std::map<std::u16string, std::u16string> known;
    for (const InterfaceText& t : InterfaceTexts())
        known[t.key] = t.defaultText;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(ProgramDataFolder()) / "languages")) {
        ++files;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const TextsFile file = ReadTextsFile(u"languages\\" + Utf8ToWide(name));
        // A failed assertion leaves the whole test, so the languages not yet visited go unchecked
        // in that run.
        ASSERT_TRUE(file.loaded);
        EXPECT_TRUE(file.sections.empty()) << "every text stands before any section";
        for (const auto& [key, text] : file.texts) {
            const auto english = known.find(key);
            if (english == known.end()) {
                ADD_FAILURE() << Utf8(key) << " is no text of Setup's";
                continue;
            }
            // The order counts as well as the set. Where a text serves as a printf format, the
            // arguments come in the English order, and a translation that swapped "%s" and "%d"
            // would read them as the wrong types.
            EXPECT_EQ(Placeholders(text), Placeholders(english->second)) << Utf8(key);
            if (IsSoftKeyLabel(key)) {
                // The size is in UTF-16 units, so a character outside the basic plane counts
                // twice.
                EXPECT_LE(text.size(), 15u) << Utf8(key) << ": a soft key shows 15 characters";
            }
            EXPECT_FALSE(text.empty()) << Utf8(key);
        }
        for (const auto& [key, english] : known)
            EXPECT_TRUE(file.texts.contains(key)) << Utf8(key) << " is not translated";
        // Starts empty for each file, so days are compared within one language only. Inserting a
        // text that is already there returns false, which is how two equal abbreviations are
        // caught.
        std::set<std::u16string> days;
        for (const std::u16string_view key : WeekdayKeys) {
            const auto found = file.texts.find(std::u16string(key));
            // A missing weekday has already been reported by the loop over all known keys.
            if (found == file.texts.end()) continue;
            EXPECT_LE(found->second.size(), 2u) << Utf8(key) << ": the list shows 2 characters";
            EXPECT_TRUE(days.insert(found->second).second) << Utf8(key) << " is like another day";
        }
    }
    // Keeps the test from passing with nothing checked when the folder is empty or files have gone
    // missing.
    EXPECT_GE(files, 11);
}

TEST_F(SetupTest, LanguageIniReplacesTextsOfTheUnnamedSectionOnly) {
    const std::string message80(80, 'm');
    struct Case {
        const char* name;
        std::optional<std::string> file;
        std::vector<Expect> expect;
    };
    const std::vector<Expect> defaults = {{&langMenuName, u"Menu"},
                                          {&langMenuNew, u"New"},
                                          {&strKeySave, u"Save"},
                                          {&strProg, u"Programm"},
                                          {&strValidTime, u"Please check your installation time"},
                                          {&strTextExt, u"Extension"}};
    // The order of rows matters a little: the row with a section header expects "Save" right after
    // a row that set "Store", which shows that loading also puts texts back to their defaults. In
    // the last row the single byte F6 is enough to reject the whole file.
    const Case cases[] = {
        {"no file: every text is its default", std::nullopt, defaults},
        {"an empty file: the same", "", defaults},
        {"one entry replaces its text only",
         "; texts\r\nstrKeySave = Store\r\n",
         {{&strKeySave, u"Store"}, {&strKeyCancel, u"Cancel"}, {&langMenuName, u"Menu"}}},
        {"an entry under a section header changes nothing",
         "[Texts]\r\nstrKeySave = Store\r\n",
         {{&strKeySave, u"Save"}}},
        {"keys are found in any letter case", "STRKEYSAVE = Store\r\n", {{&strKeySave, u"Store"}}},
        {"an empty value gives an empty text", "strMo =\r\n", {{&strMo, u""}, {&strTu, u"Tu"}}},
        {"a text from the file keeps its full length",
         "strValidTime = " + message80 + "\r\n",
         {{&strValidTime, std::u16string(80, u'm')}}},
        {"non-ASCII letters in UTF-8",
         "langMenuName = \xD0\x9C\xD0\xB5\xD0\xBD\xD1\x8E\r\n",
         {{&langMenuName, u"\u041C\u0435\u043D\u044E"}}},
        {"a key given twice counts with the later value",
         "strSu = S1\r\nstrSu = S2\r\n",
         {{&strSu, u"S2"}}},
        {"comments and unknown keys are ignored",
         "# note\r\n;strKeySave = No\r\nstrUnknown = x\r\n",
         {{&strKeySave, u"Save"}}},
        {"the warnings of changes elsewhere and of the start checks have keys of their own",
         "strFileChanged = F\r\nstrTaskChanged = T\r\nstrNoWakeUpsNoAt = A\r\n"
         "strNoWakeUpsNoDaemon = D\r\nstrNoWakeUpsNotAllowed = N\r\nstrSettingsUnsafe = U\r\n",
         {{&strFileChanged, u"F"},
          {&strTaskChanged, u"T"},
          {&strNoWakeUpsNoAt, u"A"},
          {&strNoWakeUpsNoDaemon, u"D"},
          {&strNoWakeUpsNotAllowed, u"N"},
          {&strSettingsUnsafe, u"U"},
          {&strSaveFailed, u"The tasks could not be saved"}}},
        {"a file that is not UTF-8 gives the defaults",
         "strKeySave = St\xF6re\r\n",
         {{&strKeySave, u"Save"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the previous row's file, so the row without one really has none. Failure is
        // ignored, as there is nothing to remove the first time.
        std::remove((home / "language.ini").c_str());
        if (c.file) WriteLanguage(*c.file);
        // LanguageIni outlives the row, so it is emptied before loading; entries of the previous
        // file must not show through.
        LanguageIni.Reset();
        LoadInterfaceTexts();
        for (const Expect& e : c.expect)
            EXPECT_EQ(Utf8(*e.text), Utf8(e.value));
    }
}

TEST_F(SetupTest, TheMainWindowShowsTheTextsOfLanguageIni) {
    WriteLanguage("langMenuName = \xD0\x9C\xD0\xB5\xD0\xBD\xD1\x8E\r\nlangMenuExit = Quit\r\n"
                  "strMo = Mon\r\nstrTu =\r\nstrday = Tage\r\n");
    // The day digits begin with the day before Monday, so "0111000" selects Monday, Tuesday and
    // Wednesday.
    WriteSettings(SettingsText({Task("0111000", "6", "0")}));
    Start();
    EXPECT_EQ(Utf8(SoftKeyLabel(1)), "\xD0\x9C\xD0\xB5\xD0\xBD\xD1\x8E");
    WCHAR item[32];
    GetMenuStringW(MenuPopup(), IDM_EXIT, item, 32, MF_BYCOMMAND);
    EXPECT_EQ(Utf8(item), "Quit");
    // Monday's abbreviation has room for two characters; Tuesday's is empty but still listed.
    EXPECT_NE(Utf8(Rows().at(0)).find("\nTage: Mo, , We\n"), std::string::npos)
        << Utf8(Rows().at(0));
}

TEST_F(SetupTest, ASoftKeyLabelIsCutToItsFifteenCharacters) {
    Start();
    const HWND bar = SHFindMenuBar(window);
    struct Case {
        const char* name;
        std::u16string label;
        std::u16string shown;
    };
    // The emoji takes two UTF-16 units, so after fourteen letters its second half would be the
    // sixteenth. Cutting at fifteen would leave half a character, and the label ends after
    // fourteen instead.
    const Case cases[] = {
        {"a label that fits", u"Store", u"Store"},
        {"fifteen characters", u"abcdefghijklmno", u"abcdefghijklmno"},
        {"twenty characters", u"abcdefghijklmnopqrst", u"abcdefghijklmno"},
        {"a character of two halves is not split", u"abcdefghijklmn\U0001F600x", u"abcdefghijklmn"},
        {"empty", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second label is set along with the first, to show that cutting one does not disturb
        // the other.
        RelabelSoftKeys(bar, c.label.c_str(), u"Cancel");
        EXPECT_EQ(Utf8(SoftKeyLabel(0)), Utf8(c.shown));
        EXPECT_EQ(SoftKeyLabel(1), u"Cancel");
    }
}

// ">>" shows symbols; screen readers say what it does, in the user's language.
TEST_F(SetupTest, TheEditorsBrowseButtonIsReadByItsInterfaceText) {
    WriteLanguage("strBrowseName = Durchsuchen\r\n");
    Start();
    std::string name, caption;
    // The step has to be in place before the menu choice below opens the editor, which it then
    // finds as the foreground window. It copies both strings out before pressing Escape, so the
    // checks at the end need no live window.
    Script({[&] {
        const HWND editor = GetForegroundWindow();
        const QWidget* browse = LiveWindow(GetDlgItem(editor, IDC_PICK))->widget;
        name = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(browse))
                   ->text(QAccessible::Name)
                   .toStdString();
        caption = Utf8(Text(editor, IDC_PICK));
        UserPressKey(editor, VK_ESCAPE);
    }});
    ChooseFromMenu(IDM_NEW);
    PumpMessages();
    EXPECT_EQ(name, "Durchsuchen");
    EXPECT_EQ(caption, ">>") << "the button still shows its symbols";
}
