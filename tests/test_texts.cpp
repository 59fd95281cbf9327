// Setup's interface texts and language.ini.

#include "setup_fixture.h"
#include "window/window_internal.h"

#include <QAccessible>

#include <optional>

namespace {

struct Expect {
    LPCWSTR* text;
    std::u16string value;
};

} // namespace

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
        std::remove((home / "language.ini").c_str());
        if (c.file) WriteLanguage(*c.file);
        LanguageIni.Reset();
        LoadInterfaceTexts();
        for (const Expect& e : c.expect)
            EXPECT_EQ(Utf8(*e.text), Utf8(e.value));
    }
}

TEST_F(SetupTest, TheMainWindowShowsTheTextsOfLanguageIni) {
    WriteLanguage("langMenuName = \xD0\x9C\xD0\xB5\xD0\xBD\xD1\x8E\r\nlangMenuExit = Quit\r\n"
                  "strMo = Mon\r\nstrTu =\r\nstrday = Tage\r\n");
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
    const Case cases[] = {
        {"a label that fits", u"Store", u"Store"},
        {"fifteen characters", u"abcdefghijklmno", u"abcdefghijklmno"},
        {"twenty characters", u"abcdefghijklmnopqrst", u"abcdefghijklmno"},
        {"a character of two halves is not split", u"abcdefghijklmn\U0001F600x", u"abcdefghijklmn"},
        {"empty", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
