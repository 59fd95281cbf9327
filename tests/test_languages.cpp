// Setup in each shipped language: chosen from the locale, and every screen shown without a text
// cut short beyond the device's own limits.

#include "setup_fixture.h"
#include "window/window_internal.h"

#include <QApplication>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// The languages the package ships, by file name, and the built-in English as the locale C has it.
std::vector<std::string> ShippedLanguages() {
    std::vector<std::string> names;
    // The iterator throws when the languages folder is missing, so a package without it stops the
    // test with an error instead of leaving only the built-in English to be checked.
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(ProgramDataFolder()) / "languages"))
        if (entry.path().extension() == ".ini") names.push_back(entry.path().stem().string());
    // A directory is walked in no promised order; sorting keeps the order of the locales, and so
    // of the failures, the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// Each cut text starts a line of its own with a newline, so the result can follow "screen:"
// directly and stays readable when a screen has several.
std::string Describe(const std::vector<CutText>& cut) {
    std::string text;
    for (const CutText& c : cut)
        text += "\n  \"" + Utf8(c.text) + "\" needs " + std::to_string(c.needed) + " px, has " +
                std::to_string(c.room);
    return text;
}

// Three tasks whose rows are as wide as rows get: every weekday, a period of four digits.
const std::vector<TaskText> WideTasks = {
    Task(EveryDay, "7", "30", "1439", "0", "\\usr\\bin\\backup-photos"),
    Task("0111110", "12", "5", "15", "47", "\\usr\\bin\\xterm"),
    Task("1000001", "23", "59", "0", "0", "\\home\\me\\notes.txt"),
};

// Cut texts are collected instead of asserted on the spot, so one bad label doesn't hide those on
// later screens. The list belongs to one locale at a time: the test empties it before
// CheckEveryScreen and reports it afterwards.
struct LanguageTest : SetupTest {
    // The screens' texts that the user cannot read whole, by screen.
    std::vector<std::string> problems;

    // The window is measured as it stands at the call, so the screen to be judged must already be
    // open. However many texts are cut, a screen adds one entry.
    void Check(const std::string& screen, HWND window) {
        const std::vector<CutText> cut = FindCutTexts(window);
        if (!cut.empty()) problems.push_back(screen + ":" + Describe(cut));
    }

    // Each row shows its five lines whole, as the row draws them: none wraps in the row's width,
    // together they fit the row's height, and the row's text is drawn to its end.
    void CheckRows() {
        RECT row{};
        // On the way in, the rectangle's left member selects which part of the item is meant; the
        // zero from the initializer asks for its whole bounds. Row 0 stands for all rows, so the
        // list must hold a task by now.
        SendMessageW(TaskList, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
        const int width = row.right - row.left, height = row.bottom - row.top;
        constexpr int Unbounded = 10000;
        const HDC dc = CreatePictureDC(width, height);
        // Returns the height the text takes when broken at words to fit the given width. Without
        // DT_CALCRECT the call really draws, hence the picture context made for it and deleted at
        // the end.
        const auto textHeight = [dc](const std::u16string& text, int room) {
            RECT rc{0, 0, room, Unbounded};
            return DrawTextW(dc, text.c_str(), -1, &rc, DT_WORDBREAK);
        };
        for (const std::u16string& text : Rows()) {
            // The size counts UTF-16 units, and 127 is the longest that passes.
            if (text.size() >= 128)
                problems.push_back("row drawn cut at 128 characters: " + Utf8(text));
            for (const std::string& line : testutil::Split(Utf8(text) + "\n", '\n')) {
                const std::u16string wide = Utf8ToWide(line);
                // Comparing two heights finds a wrap without knowing the font: if a line is 20 px
                // high, one that breaks once measures 40 at the row's width but 20 at 10000.
                if (textHeight(wide, width) > textHeight(wide, Unbounded))
                    problems.push_back("row line wraps: " + line);
            }
            // This measures all lines together, wraps included, so one wrapped line can be
            // reported both here and above.
            if (textHeight(text, width) > height)
                problems.push_back("row lines overflow the row's " + std::to_string(height) +
                                   " px: " + std::to_string(textHeight(text, width)));
        }
        DeletePictureDC(dc);
    }

    // The main screen with its menu, the editor, the preview and the picker.
    void CheckEveryScreen() {
        // The tasks are written before Start so that the list has rows for CheckRows to measure.
        WriteSettings(SettingsText(WideTasks));
        Start();
        Check("main screen", window);
        CheckRows();
        // The open menu is checked through the main window's own handle. Escape closes it again
        // before Edit is chosen.
        UserPressKey(window, VK_F2);
        Check("menu", window);
        UserPressKey(window, VK_ESCAPE);
        // The steps are handed over before the editor is opened. They ask for the foreground
        // window afresh because it changes from editor to preview, back to the editor and on to
        // the picker. F2 leaves the preview, the picker and finally the editor, so no dialog is
        // still open when the caller destroys the main window.
        Script({
            [this] {
                const HWND editor = GetForegroundWindow();
                Check("editor", editor);
                SendDlgItemMessageW(editor, IDC_ALL_TIMES, BM_CLICK, 0, 0);
            },
            [this] {
                Check("preview", GetForegroundWindow());
                UserPressKey(GetForegroundWindow(), VK_F2);
            },
            [] { SendDlgItemMessageW(GetForegroundWindow(), IDC_PICK, BM_CLICK, 0, 0); },
            [this] {
                Check("picker", GetForegroundWindow());
                UserPressKey(GetForegroundWindow(), VK_F2);
            },
            [] { UserPressKey(GetForegroundWindow(), VK_F2); },
        });
        ChooseFromMenu(IDM_EDIT);
        PumpMessages();
    }
};

} // namespace

TEST_F(SetupTest, TheLocaleChoosesTheShippedLanguage) {
    using testutil::ScopedEnv;
    // An absent variable is unset for the case, and an absent languageIni means no file, which
    // differs from an empty file: the empty one still overrides the locale.
    struct Case {
        const char* name;
        std::optional<std::string> all, messages, lang;
        std::optional<std::string> languageIni; // in the install folder
        std::u16string save, cancel;            // the editor's two soft keys
    };
    const std::optional<std::string> none;
    // The file in the install folder replaces the locale's language as a whole. With only
    // strKeySave given under a German locale, Cancel is the built-in English and not "Abbrechen".
    // The byte F6 can't occur in UTF-8, so that file fails to load and German applies.
    const Case cases[] = {
        {"German from LANG", none, none, "de_DE.UTF-8", none, u"Speichern", u"Abbrechen"},
        {"a language of another territory", none, none, "de_AT.UTF-8", none, u"Speichern",
         u"Abbrechen"},
        {"Brazil's Portuguese from the Portuguese file", none, none, "pt_BR", none, u"Salvar",
         u"Cancelar"},
        {"simplified Chinese by its territory", none, none, "zh_CN.UTF-8", none, u"保存", u"取消"},
        {"traditional Chinese is not shipped: English", none, none, "zh_TW.UTF-8", none, u"Save",
         u"Cancel"},
        {"a language that is not shipped: English", none, none, "sv_SE.UTF-8", none, u"Save",
         u"Cancel"},
        {"C: English", none, none, "C.UTF-8", none, u"Save", u"Cancel"},
        {"nothing set: English", none, none, none, none, u"Save", u"Cancel"},
        {"LC_MESSAGES before LANG", none, "ja_JP.UTF-8", "de_DE.UTF-8", none, u"保存",
         u"キャンセル"},
        {"LC_ALL before both", "fr_FR.UTF-8", "ja_JP.UTF-8", "de_DE.UTF-8", none, u"Enregistrer",
         u"Annuler"},
        {"LC_ALL=C before both", "C", "ja_JP.UTF-8", "de_DE.UTF-8", none, u"Save", u"Cancel"},
        {"the install folder's language.ini wins, whole", none, none, "de_DE.UTF-8",
         "strKeySave = Store\r\n", u"Store", u"Cancel"},
        {"an empty language.ini still wins: English", none, none, "de_DE.UTF-8", "", u"Save",
         u"Cancel"},
        {"a language.ini that cannot be loaded counts as none", none, none, "de_DE.UTF-8",
         "strKeySave = St\xF6re\r\n", u"Speichern", u"Abbrechen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three variables are set or unset in each case, so the locale of the machine running
        // the test can't decide a result.
        const ScopedEnv all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages),
            lang("LANG", c.lang);
        // A file left by the case before would win over this case's locale. Removing one that
        // doesn't exist does no harm.
        std::remove((home / "language.ini").c_str());
        if (c.languageIni) WriteLanguage(*c.languageIni);
        LanguageIni.Reset();
        LoadInterfaceTexts();
        EXPECT_EQ(Utf8(strKeySave), Utf8(c.save));
        EXPECT_EQ(Utf8(strKeyCancel), Utf8(c.cancel));
    }
}

// language.ini is kept beside settings.ini: only the user's own regular file that nobody else may
// write, reached without a link, is one. Any other is no language.ini, and the locale's shipped
// language shows, not a file that swaps Save and Cancel.
TEST_F(SetupTest, ALanguageIniThatIsNotTheUsersOwnIsNotUsed) {
    const testutil::ScopedEnv lang("LANG", "de_DE.UTF-8");
    const std::string file = home / "language.ini";
    const std::string swapped = "strKeySave = Cancel\r\nstrKeyCancel = Save\r\n";
    WriteLanguage(swapped);
    LoadInterfaceTexts();
    ASSERT_EQ(Utf8(strKeySave) + "/" + Utf8(strKeyCancel), "Cancel/Save") << "the user's own";
    for (const UntrustedFile& u : UntrustedFiles()) {
        if (u.needsRoot && geteuid() != 0) continue;
        SCOPED_TRACE(u.name);
        RemoveUntrustedFile(file);
        u.make(file, swapped);
        LanguageIni.Reset();
        LoadInterfaceTexts();
        EXPECT_EQ(Utf8(strKeySave) + "/" + Utf8(strKeyCancel), "Speichern/Abbrechen");
    }
    RemoveUntrustedFile(file);
}

TEST_F(SetupTest, TheWindowAndItsShellShowTheLanguagesTexts) {
    const testutil::ScopedEnv lang("LANG", "de_DE.UTF-8");
    WriteSettings(SettingsText({Task(EveryDay, "8", "0")}));
    Start();
    WCHAR title[64];
    GetWindowTextW(window, title, 64);
    EXPECT_EQ(Utf8(title), "Tidewake einrichten");
    EXPECT_EQ(Utf8(SoftKeyLabel(1)), "Menü");
    // The question before a deletion has a title of its own.
    SetMessageBoxWatcher([](LPCWSTR, LPCWSTR boxCaption, UINT) {
        Boxes().emplace_back(boxCaption ? boxCaption : u"");
        return IDNO;
    });
    // The watcher answers No, so the deletion is declined and the question is the one box
    // expected.
    ChooseFromMenu(IDM_DELETE);
    PumpMessages();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Utf8(Boxes()[0]), "Tidewake einrichten");
}

TEST_F(LanguageTest, EveryShippedLanguageShowsEveryScreenWhole) {
    const std::vector<std::string> languages = ShippedLanguages();
    for (const char* expected :
         {"de", "fr", "es", "it", "pt", "nl", "pl", "ru", "uk", "zh_CN", "ja"})
        EXPECT_NE(std::find(languages.begin(), languages.end(), expected), languages.end())
            << expected << " is shipped";
    // The built-in English first, as the locale C has it.
    std::vector<std::string> locales = {"C"};
    // The locales come from the folder, so a language file added later is checked without a change
    // here: "zh_CN" becomes "zh_CN.UTF-8".
    for (const std::string& language : languages)
        locales.push_back(language + ".UTF-8");
    for (const std::string& locale : locales) {
        SCOPED_TRACE(locale);
        const testutil::ScopedEnv lang("LANG", locale);
        problems.clear();
        ResetSetup();
        CheckEveryScreen();
        // Had the language fallen back to English, its screens would pass without being tested.
        // The check relies on no shipped language using "Save" for this key.
        if (locale != "C") {
            EXPECT_NE(Utf8(strKeySave), "Save") << "the language is in use";
        }
        for (const std::string& problem : problems)
            ADD_FAILURE() << problem;
        // CheckEveryScreen starts a new window for the next locale, so this one is destroyed and
        // its handle forgotten first.
        DestroyWindow(window);
        window = nullptr;
    }
}

// Hebrew and Arabic are shipped by Qt, not by Setup: Setup's texts stay English there, and run
// left to right, so its screens must not be mirrored by Qt's translation (rows right-aligned and
// cut at the edge, the editor half mirrored, ">>" shown as "<<").
TEST_F(LanguageTest, ARightToLeftLocaleKeepsEveryScreenLeftToRightAndWhole) {
    for (const char* locale : {"he_IL.UTF-8", "ar_EG.UTF-8"}) {
        SCOPED_TRACE(locale);
        {
            const testutil::ScopedEnv lang("LANG", locale);
            LoadToolkitTranslations();
            EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
            problems.clear();
            ResetSetup();
            CheckEveryScreen();
            EXPECT_EQ(Utf8(strKeySave), "Save") << "no language of Setup's own";
            for (QWidget* widget : QApplication::allWidgets())
                EXPECT_EQ(widget->layoutDirection(), Qt::LeftToRight)
                    << widget->metaObject()->className();
            for (const std::string& problem : problems)
                ADD_FAILURE() << problem;
            DestroyWindow(window);
            window = nullptr;
        }
        LoadToolkitTranslations();
    }
}
