// Setup on a real X server with a window manager, driven by real key and mouse events (xdotool's
// XTest): where its window stands, which window the window manager makes active, where the
// keyboard focus lands, and where a message box appears. run_on_display.sh starts the server and
// the window manager around this program.

#include "at_queue.h"
#include "display/steps.h"
#include "setup_fixture.h"
#include "system/run_host_program.h"
#include "system/wake_alarm.h"
#include "window/window_internal.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// fontconfig and the D-Bus library (which Qt's platform integration loads on a display), and GLib
// with GTK (which Qt's GTK theme loads on the dark desktop) keep a little memory for the life of
// the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libglib-2.0.so\nleak:libgtk-3.so\n";
}

namespace {

namespace fs = std::filesystem;
using display::Clock;
using display::StepLimit;
using display::Steps;
std::string Xdotool(const std::vector<std::string>& words) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), words.begin(), words.end());
    const HostRunResult result = RunHostProgram(argv);
    EXPECT_TRUE(result.started && result.exitCode == 0) << "xdotool " << words.front();
    return result.out;
}

// Presses keys as a person does, on the window that has the keyboard.
void Keys(const std::string& keys) {
    std::istringstream words(keys);
    std::vector<std::string> argv{"key", "--delay", "20"};
    for (std::string key; words >> key;)
        argv.push_back(key);
    Xdotool(argv);
}

void TypeText(const std::string& text) {
    Xdotool({"type", "--delay", "20", text});
}

// Clicks the middle of a control with a mouse button: 1 the left, 2 the middle one.
void Click(HWND control, int button = 1) {
    QWidget* widget = LiveWindow(control)->widget;
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    Xdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click",
             std::to_string(button)});
}

// Presses keys as fast as the window system takes them, without a pause between them.
void KeysAtOnce(const std::string& keys) {
    std::istringstream words(keys);
    std::vector<std::string> argv{"key", "--delay", "0"};
    for (std::string key; words >> key;)
        argv.push_back(key);
    Xdotool(argv);
}

// The at jobs of an install folder at a time of day ("06:05"), as atq lists them:
// "7\tTue Jan  5 06:05:00 2027 a root". Only the jobs at that time are read back: the queue is
// the machine's, and may be long.
std::vector<std::string> AtJobsOf(const fs::path& home, const std::string& time) {
    std::vector<std::string> jobs;
    std::istringstream lines(testutil::AskAt({"atq"}).out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" " + time + ":00 ") == std::string::npos) continue;
        const std::string script =
            testutil::AskAt({"at", "-c", std::to_string(std::atol(line.c_str()))}).out;
        if (script.find("\n# home: " + home.string() + "\n") != std::string::npos)
            jobs.push_back(line);
    }
    return jobs;
}

// The install folder holds the built runner under its device name, so that a save plans the
// wake-up in the real at queue; false when atd cannot run here.
bool InstallRunner(const fs::path& home) {
    const char* bin = std::getenv("TIDEWAKE_BIN");
    if (!bin || !testutil::EnsureAtd()) return false;
    fs::create_symlink(fs::path(bin) / "Tidewake.exe", home / "Tidewake.exe");
    return true;
}

// Any other word than the runner's verbs clears the install folder's wake-up. The runner tells of
// that in a box where it has a display: it runs without one here.
void ClearWakeUps(const fs::path& home) {
    if (!fs::exists(home / "Tidewake.exe")) return;
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("DISPLAY=")) environment.emplace_back(*e);
    RunHostProgram({(home / "Tidewake.exe").string(), "stop"}, {}, &environment);
}

// What settings.ini holds: its sections by name, each key's value as written.
using IniSections = std::map<std::string, std::map<std::string, std::string>>;
IniSections ReadIni(const std::string& file) {
    IniSections sections;
    std::istringstream lines(testutil::ReadFile(file));
    std::string section;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            EXPECT_FALSE(sections.contains(section)) << "a second [" << section << "]";
            sections[section];
        } else if (const auto eq = line.find(" = "); eq != std::string::npos) {
            sections[section][line.substr(0, eq)] = line.substr(eq + 3);
        } else {
            EXPECT_TRUE(line.empty()) << "a line that is no key: " << line;
        }
    }
    return sections;
}

struct Geometry {
    int x = -1, y = -1, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
    return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

// Where the X server has a window, as xdotool reads it.
Geometry GeometryOf(unsigned long window) {
    std::map<std::string, int> values;
    std::istringstream lines(Xdotool({"getwindowgeometry", "--shell", std::to_string(window)}));
    for (std::string line; std::getline(lines, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

unsigned long ActiveWindow() {
    const HostRunResult result = RunHostProgram({"xdotool", "getactivewindow"});
    return result.exitCode == 0 ? std::stoul(result.out) : 0;
}

std::string WindowName(unsigned long window) {
    std::string name = Xdotool({"getwindowname", std::to_string(window)});
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

// A property of a window as xprop prints it.
std::string Property(unsigned long window, const char* name) {
    return RunHostProgram({"xprop", "-id", std::to_string(window), name}).out;
}

struct DesktopTest : SetupTest {
    unsigned long xWindow = 0; // Setup's window on the X server
    Geometry placed;           // where the user put it
    Steps steps;

    void SetUp() override {
        SetupTest::SetUp();
        // Boxes show and are answered by the keys.
        SetMessageBoxWatcher(nullptr);
        ASSERT_STREQ(std::getenv("QT_QPA_PLATFORM"), "xcb") << "run through run_on_display.sh";
    }
    void TearDown() override {
        ClearWakeUps(home.path);
        SetupTest::TearDown();
    }

    // Starts Setup and moves its window where a user would put it, near a corner.
    void StartInCorner() {
        Start();
        steps.main = window;
        xWindow = ScreenWidget(LiveWindow(window)->screen)->window()->winId();
        Geometry first;
        steps.Run({{"Setup's window is active", [&] { return ActiveWindow() == xWindow; },
                    [&] {
                        first = GeometryOf(xWindow);
                        Xdotool({"windowmove", std::to_string(xWindow), "10", "30"});
                    }},
                   {"the window manager moved it", [&] { return !(GeometryOf(xWindow) == first); },
                    [&] { placed = GeometryOf(xWindow); }}});
        ASSERT_EQ(placed.width, 480);
        ASSERT_EQ(placed.height, 640);
    }

    // Where Setup's window is now, whether it is active and what its title is: checked after
    // every screen that opened or closed.
    void ExpectInPlace(const std::string& title) const {
        EXPECT_EQ(GeometryOf(xWindow), placed) << "the window stays where the user put it";
        EXPECT_EQ(ActiveWindow(), xWindow) << "and keeps the keyboard";
        EXPECT_EQ(WindowName(xWindow), title) << "its title is the front screen's";
    }

    // Gives Setup's window the keyboard as a user does who clicks into it from another window:
    // Qt takes the keys of a window shown a second time in one process only then.
    std::vector<Steps::Step> Refocused(QWidget& other) {
        other.setWindowTitle(QStringLiteral("another program"));
        other.resize(200, 100);
        other.move(700, 300);
        return {
            {"another window is shown", nullptr,
             [&other] {
                 other.show();
                 Xdotool({"windowactivate", "--sync", std::to_string(other.winId())});
             }},
            {"it has the keyboard", [&other] { return ActiveWindow() == other.winId(); },
             [this] {
                 Xdotool({"windowactivate", "--sync", std::to_string(xWindow)});
             }},
            {"Setup has it back", [] { return QApplication::activeWindow() != nullptr; }, nullptr}};
    }

    // The control that has the keyboard focus: for the program and for Qt alike.
    static bool FocusIn(HWND control) {
        HWND__* w = LiveWindow(control);
        return w && GetFocus() == control && QApplication::focusWidget() == w->widget;
    }

    static HWND Front() { return GetForegroundWindow(); }
    static bool IsEditor(HWND w) { return w && GetDlgItem(w, IDC_PATH); }
    // The picker and the preview make their controls themselves: trees, and a box of
    // extensions in the picker.
    static std::vector<HWND> Trees(HWND w) {
        std::vector<HWND> trees;
        for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            WCHAR name[32];
            GetClassNameW(c, name, 32);
            if (std::u16string(name) == WC_TREEVIEWW) trees.push_back(c);
        }
        return trees;
    }
    // The row the task list shows selected, or -1.
    static int SelectedRow() {
        return static_cast<int>(
            SendMessageW(TaskList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }
    static bool IsPicker(HWND w) { return w && Trees(w).size() == 2; }
    static bool IsPreview(HWND w) { return w && Trees(w).size() == 1; }
    static std::string SelectedText(HWND tree) {
        WCHAR text[PathRoom] = {};
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem =
            reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        item.pszText = text;
        item.cchTextMax = PathRoom;
        if (item.hItem) SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return Utf8(text);
    }
};

// Where the keyboard is, screen after screen, and what Esc, Enter and the close button do. (Qt
// takes the keys of a window shown a second time in one process only after a while, so the
// checks of where its focus is live in this first test.)
TEST_F(DesktopTest, EveryScreenOpensAndClosesInPlaceWithTheKeyboardWhereExpected) {
    // A program as this host has them, without extension, and a document beside it.
    testutil::WriteFile((root.path / "runme").string(), "#!/bin/sh\n");
    fs::permissions(root.path / "runme", fs::perms::owner_all);
    testutil::WriteFile((root.path / "notes.txt").string(), "x");
    WriteSettings(SettingsText({Task(EveryDay, "8", "0"), Task(EveryDay, "9", "0")}));
    StartInCorner();
    const std::string title = Utf8(u"Setup Tidewake");
    HWND editor = nullptr, picker = nullptr;
    std::string typed, pickedByDown, editorAfterPicker, pickedByEnter;
    HWND focusOnMain = nullptr;
    int selectedAtStart = -2, tasksBeforeSave = -1;
    COLORREF listEdge = 0;
    steps.Run({
        {"Setup shows its list with the keyboard in it", [] { return FocusIn(TaskList); },
         [&] {
             RECT rc{};
             GetClientRect(TaskList, &rc);
             listEdge = ScreenPixel(TaskList, 0, rc.bottom / 2);
             selectedAtStart = SelectedRow();
             Keys("Down");
         }},
        {"Down moved to the next task at once", [] { return SelectedRow() == 1; },
         [&] {
             focusOnMain = GetFocus();
             Keys("F2");
         }},
        {"F2 opened the menu", [&] { return IsPopupMenuOpen(window); }, [] { Keys("Return"); }},
        {"New opened the editor", [] { return IsEditor(Front()); },
         [&] {
             editor = Front();
             SCOPED_TRACE("the editor opened");
             ExpectInPlace(title);
             EXPECT_TRUE(FocusIn(GetDlgItem(editor, IDC_PATH))) << "the first field has the focus";
             TypeText("abc");
         }},
        {"the typed text arrived", [&] { return Text(editor, IDC_PATH) == u"abc"; },
         // Tab goes to ">>", and Space presses it.
         [] { Keys("Tab space"); }},
        {"the picker opened", [] { return IsPicker(Front()); },
         [&] {
             picker = Front();
             SCOPED_TRACE("the picker opened");
             ExpectInPlace(title);
             const HWND files = Trees(picker)[0];
             EXPECT_TRUE(FocusIn(files)) << "the file list has the focus: the arrow keys work";
             Keys("Down");
         }},
        {"Down selected the program without extension",
         [&] { return !SelectedText(Trees(picker)[0]).empty(); },
         [&] {
             pickedByDown = SelectedText(Trees(picker)[0]);
             Keys("Escape");
         }},
        {"Esc closed the picker", [&] { return Front() == editor; },
         [&] {
             SCOPED_TRACE("back from the picker");
             ExpectInPlace(title);
             EXPECT_TRUE(FocusIn(GetDlgItem(editor, IDC_PICK))) << "the focus is where it was";
             editorAfterPicker = Utf8(Text(editor, IDC_PATH));
             Click(GetDlgItem(editor, IDC_ALL_TIMES));
         }},
        {"the click opened the preview", [] { return IsPreview(Front()); },
         [&] {
             SCOPED_TRACE("the preview opened");
             ExpectInPlace(title);
             EXPECT_TRUE(FocusIn(Trees(Front())[0])) << "its list has the focus";
             // The window manager's close button, from the keyboard (openbox: Alt+F4).
             Keys("alt+F4");
         }},
        {"the close button closed the preview", [&] { return Front() == editor; },
         [&] {
             SCOPED_TRACE("back from the preview");
             ExpectInPlace(title);
             EXPECT_TRUE(FocusIn(GetDlgItem(editor, IDC_ALL_TIMES)));
             Keys("Escape");
         }},
        {"Esc closed the editor", [&] { return Front() == window; },
         [&] {
             SCOPED_TRACE("back on the main screen");
             ExpectInPlace(Utf8(u"Setup Tidewake"));
             // Where it was, or, where no control had it, the main window, as the window a
             // dialog gives back to takes the focus.
             const HWND expected = focusOnMain ? focusOnMain : window;
             EXPECT_EQ(GetFocus(), expected);
             EXPECT_EQ(QApplication::focusWidget(), LiveWindow(expected)->widget);
             Keys("F2");
         }},
        {"F2 works on the main screen at once", [&] { return IsPopupMenuOpen(window); },
         [&] { Keys("Return"); }},
        {"the editor opened again", [] { return IsEditor(Front()); }, [] { Keys("alt+F4"); }},
        {"the close button cancels the editor", [&] { return Front() == window; },
         [&] {
             ExpectInPlace(title);
             tasksBeforeSave = TaskCount;
             Keys("F2");
         }},
        {"the menu opened a third time", [&] { return IsPopupMenuOpen(window); },
         [] { Keys("Return"); }},
        {"New opened the editor to be saved with Enter", [] { return IsEditor(Front()); },
         [&] {
             editor = Front();
             // Tab goes to ">>", and Enter presses it rather than saving.
             Keys("Tab Return");
         }},
        {"Enter on >> opened the picker", [] { return IsPicker(Front()); }, [] { Keys("Down"); }},
        {"Down selected the program", [] { return !SelectedText(Trees(Front())[0]).empty(); },
         [] { Keys("Return"); }},
        {"Enter chose the program and closed the picker", [&] { return Front() == editor; },
         [&] {
             pickedByEnter = Utf8(Text(editor, IDC_PATH));
             // Back to the path field, where Enter presses the editor's default, Save.
             Keys("shift+Tab Return");
         }},
        {"Enter saved the task and closed the editor", [&] { return Front() == window; },
         [&] { ExpectInPlace(title); }},
    });
    EXPECT_EQ(selectedAtStart, 0);
    EXPECT_EQ(listEdge, GetSysColor(COLOR_HIGHLIGHT)) << "the list shows that it has the focus";
    // The class a dock matches with the desktop entry's StartupWMClass: instance, then class.
    EXPECT_NE(Property(xWindow, "WM_CLASS").find("\"tidewake-setup\", \"tidewake-setup\""),
              std::string::npos)
        << Property(xWindow, "WM_CLASS");
    EXPECT_EQ(pickedByDown, "runme") << "exe lists the program; the document is not listed";
    EXPECT_EQ(editorAfterPicker, "abc") << "Esc in the picker changed nothing";
    EXPECT_EQ(tasksBeforeSave, 2) << "Esc and the close button saved nothing";
    EXPECT_EQ(pickedByEnter, "\\runme");
    EXPECT_EQ(TaskCount, 3) << "Enter saved";
}

// A user's whole journeys through the editor with the keyboard: Tab (and the editor's opening)
// selects a field, so what is typed replaces the value, and Save stores what the fields show.
TEST_F(DesktopTest, TypedValuesReplaceTheFieldsReachedByTabAndSaveThem) {
    if (!InstallRunner(home.path)) GTEST_SKIP() << "atd is not running and cannot be started";
    WriteSettings(SettingsText({Task(EveryDay, "23", "59", "0", "0", "\\old.exe", "old")}));
    StartInCorner();
    HWND editor = nullptr;
    steps.Run({
        {"Setup shows its list", nullptr, [] { Keys("F2"); }},
        {"F2 opened the menu", [&] { return IsPopupMenuOpen(window); },
         [] { Keys("Down Return"); }}, // Edit
        {"Edit opened the editor on the task", [] { return IsEditor(Front()); },
         [&] {
             editor = Front();
             // The path is selected as the editor opens: typing replaces it.
             TypeText("\\new.exe");
         }},
        {"the path was replaced", [&] { return Text(editor, IDC_PATH) == u"\\new.exe"; },
         [] {
             // ">>", the parameters, then the hour, as the user did.
             Keys("Tab Tab");
             TypeText("new");
             Keys("Tab");
             TypeText("6");
             Keys("Tab");
             TypeText("5");
         }},
        {"the minute was replaced", [&] { return Text(editor, IDC_MINUTE) == u"5"; },
         [&] {
             EXPECT_EQ(Utf8(Text(editor, IDC_ARG)), "new");
             EXPECT_EQ(Utf8(Text(editor, IDC_HOUR)), "6");
             Keys("Return");
         }},
        {"Save closed the editor", [&] { return Front() == window; }, nullptr},
        {"the runner planned the task at 06:05",
         [&] { return !AtJobsOf(home.path, "06:05").empty(); }, nullptr},
    });
    const IniSections ini = ReadIni(SettingsFile());
    EXPECT_EQ(ini.size(), 2u) << "[Settings] and the one task";
    const std::map<std::string, std::string> expected{
        {"0", "1"},         {"1", "1"},    {"2", "1"},      {"3", "1"},
        {"4", "1"},         {"5", "1"},    {"6", "1"},      {"Path", "\\new.exe"},
        {"Arg", "new"},     {"Hour", "6"}, {"Minute", "5"}, {"Period", "0"},
        {"Repetition", "0"}};
    EXPECT_EQ(ini.at("0"), expected);
    EXPECT_EQ(AtJobsOf(home.path, "06:05").size(), 1u) << "one wake-up, at the typed time";
}

TEST_F(DesktopTest, ANewTaskTakesTheValuesTypedAfterTabAndShiftTab) {
    WriteSettings(SettingsText({}));
    StartInCorner();
    HWND editor = nullptr;
    steps.Run({
        {"Setup shows its list", nullptr, [] { Keys("F2"); }},
        {"F2 opened the menu", [&] { return IsPopupMenuOpen(window); }, [] { Keys("Return"); }},
        {"New opened the editor", [] { return IsEditor(Front()); },
         [&] {
             editor = Front();
             TypeText("\\b.exe");
             Keys("Tab Tab");
             TypeText("x");
             Keys("Tab");
             TypeText("7");
             Keys("Tab");
             TypeText("30");
             // Back to the hour, which Shift+Tab selects as Tab does.
             Keys("shift+Tab");
             TypeText("8");
         }},
        {"the hour was typed anew", [&] { return Text(editor, IDC_HOUR) == u"8"; },
         [] { Keys("Return"); }},
        {"Save closed the editor", [&] { return Front() == window; }, nullptr},
    });
    const IniSections ini = ReadIni(SettingsFile());
    EXPECT_EQ(ini.at("Settings").at("NumberOfTimes"), "1");
    ASSERT_TRUE(ini.contains("0"));
    EXPECT_EQ(ini.at("0").at("Path"), "\\b.exe");
    EXPECT_EQ(ini.at("0").at("Arg"), "x");
    EXPECT_EQ(ini.at("0").at("Hour"), "8");
    EXPECT_EQ(ini.at("0").at("Minute"), "30");
}

// Text with line breaks from the clipboard (Ctrl+V) and from the selection of another program (the
// middle button) keeps what comes before its first line break: it writes no section of its own.
TEST_F(DesktopTest, APasteWithLineBreaksKeepsItsFirstLineAndNoOtherTaskChanges) {
    WriteSettings(SettingsText({Task(EveryDay, "8", "0", "0", "0", "\\first.exe", ""),
                                Task(EveryDay, "9", "0", "0", "0", "\\second.exe", "keep")}));
    StartInCorner();
    HWND editor = nullptr;
    steps.Run({
        {"Setup shows its list", nullptr, [] { Keys("F2"); }},
        {"F2 opened the menu", [&] { return IsPopupMenuOpen(window); },
         [] { Keys("Down Return"); }},
        {"Edit opened the editor on the first task", [] { return IsEditor(Front()); },
         [&] {
             editor = Front();
             QApplication::clipboard()->setText(
                 QStringLiteral("x.exe\r\n[1]\r\nPath = \\tmp\\evil\r\n"));
             Keys("ctrl+v");
         }},
        {"Ctrl+V pasted over the selected path",
         [&] { return Text(editor, IDC_PATH) != u"\\first.exe"; },
         [&] {
             EXPECT_EQ(Utf8(Text(editor, IDC_PATH)), "x.exe");
             Keys("Tab Tab");
         }},
        {"the parameters have the keyboard",
         [&] { return GetFocus() == GetDlgItem(editor, IDC_ARG); },
         [&] {
             QApplication::clipboard()->setText(QStringLiteral("-y\n[0]\nPath = \\tmp\\evil"),
                                                QClipboard::Selection);
             Click(GetDlgItem(editor, IDC_ARG), 2);
         }},
        {"the middle button pasted the selection", [&] { return !Text(editor, IDC_ARG).empty(); },
         [&] {
             EXPECT_EQ(Utf8(Text(editor, IDC_ARG)), "-y");
             Keys("Return");
         }},
        {"Save closed the editor", [&] { return Front() == window; }, nullptr},
    });
    const IniSections ini = ReadIni(SettingsFile());
    EXPECT_EQ(ini.size(), 3u);
    EXPECT_EQ(ini.at("0").at("Path"), "x.exe");
    EXPECT_EQ(ini.at("0").at("Arg"), "-y");
    EXPECT_EQ(ini.at("1").at("Path"), "\\second.exe");
    EXPECT_EQ(ini.at("1").at("Arg"), "keep");
    EXPECT_EQ(testutil::ReadFile(SettingsFile()).find("evil"), std::string::npos);
}

// A file whose name holds a line break shows in the picker, and is not picked: a word says why.
TEST_F(DesktopTest, AFileWithALineBreakInItsNameShowsAndIsNotPicked) {
    const std::string name = "run\n[0]\nPath = \\tmp\\evil";
    testutil::WriteFile((root.path / name).string(), "#!/bin/sh\n");
    fs::permissions(root.path / name, fs::perms::owner_all);
    WriteSettings(SettingsText({Task(EveryDay, "8", "0")}));
    const std::string before = testutil::ReadFile(SettingsFile());
    StartInCorner();
    HWND editor = nullptr, picker = nullptr;
    QMessageBox* box = nullptr;
    std::string shown, told;
    steps.Run({
        {"Setup shows its list", nullptr, [] { Keys("F2"); }},
        {"F2 opened the menu", [&] { return IsPopupMenuOpen(window); }, [] { Keys("Return"); }},
        {"New opened the editor", [] { return IsEditor(Front()); },
         [&] {
             editor = Front();
             Keys("Tab space");
         }},
        {"the picker opened", [] { return IsPicker(Front()); },
         [&] {
             picker = Front();
             Keys("Down");
         }},
        {"Down selected the file", [&] { return !SelectedText(Trees(picker)[0]).empty(); },
         [&] {
             shown = SelectedText(Trees(picker)[0]);
             Keys("Return");
         }},
        {"a word says why it is not picked",
         [&] {
             box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
             return box && box->isVisible() && ActiveWindow() == box->winId();
         },
         [&] {
             told = Utf8(FromQString(box->text()));
             Keys("Return");
         }},
        {"the picker is still open", [&] { return !QApplication::activeModalWidget(); },
         [&] {
             EXPECT_EQ(Front(), picker);
             Keys("Escape");
         }},
        {"Esc closed the picker", [&] { return Front() == editor; },
         [&] {
             EXPECT_EQ(Utf8(Text(editor, IDC_PATH)), "");
             Keys("Escape");
         }},
        {"Esc closed the editor", [&] { return Front() == window; }, nullptr},
    });
    EXPECT_EQ(shown, name);
    EXPECT_EQ(told, Utf8(strControlInName));
    EXPECT_EQ(testutil::ReadFile(SettingsFile()), before);
}

TEST_F(DesktopTest, TheDeleteQuestionStandsOverSetupAndEscAnswersNo) {
    WriteSettings(SettingsText({Task(EveryDay, "8", "0")}));
    StartInCorner();
    QMessageBox* box = nullptr;
    unsigned long xBox = 0;
    Geometry boxPlace;
    std::string transientFor, motifHints;
    steps.Run({
        {"Setup shows its list", nullptr, [] { Keys("F2"); }},
        {"F2 opened the menu", [&] { return IsPopupMenuOpen(window); },
         [] { Keys("Down Down Return"); }}, // New, Edit, Delete
        {"the question is shown and has the keyboard",
         [&] {
             box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
             return box && box->isVisible() && ActiveWindow() == box->winId();
         },
         [&] {
             xBox = box->winId();
             boxPlace = GeometryOf(xBox);
             transientFor = Property(xBox, "WM_TRANSIENT_FOR");
             motifHints = Property(xBox, "_MOTIF_WM_HINTS");
             Keys("Escape");
         }},
        {"Esc closed the question", [] { return QApplication::activeModalWidget() == nullptr; },
         [&] { Keys("F2"); }},
        {"Setup has the keyboard again", [&] { return IsPopupMenuOpen(window); },
         [] { Keys("Escape"); }},
    });
    // Centred over Setup, give or take the window manager's title bar.
    const int boxMiddleX = boxPlace.x + boxPlace.width / 2;
    const int boxMiddleY = boxPlace.y + boxPlace.height / 2;
    EXPECT_NEAR(boxMiddleX, placed.x + placed.width / 2, 4) << boxPlace << " over " << placed;
    EXPECT_NEAR(boxMiddleY, placed.y + placed.height / 2, 30) << boxPlace << " over " << placed;
    char hexWindow[32];
    std::snprintf(hexWindow, sizeof hexWindow, "0x%lx", xWindow);
    EXPECT_NE(transientFor.find(hexWindow), std::string::npos)
        << "the box belongs to Setup's window: " << transientFor;
    // The Motif hints: flags, functions, decorations. Neither minimise (functions 8,
    // decorations 32) nor maximise (16, 64).
    unsigned flags = 0, functions = 0, decorations = 0;
    ASSERT_EQ(
        std::sscanf(motifHints.c_str(), "%*[^=]= %x, %x, %x", &flags, &functions, &decorations), 3)
        << motifHints;
    EXPECT_EQ(functions & (8 | 16), 0u) << motifHints;
    EXPECT_EQ(decorations & (32 | 64), 0u) << motifHints;
    EXPECT_EQ(TaskCount, 1) << "Esc answers No";
}

TEST_F(DesktopTest, TheBoxesAtStartStandOverSetupsWindow) {
    CheckWakeUpService = [] { return NotificationService::NoAtCommand; };
    // Not Start(): its pump would wait inside the box for an answer that only the steps give.
    window = CreateMainWindow(GetModuleHandleW(nullptr), SW_SHOW);
    ASSERT_TRUE(window);
    steps.main = window;
    xWindow = ScreenWidget(LiveWindow(window)->screen)->window()->winId();
    QMessageBox* box = nullptr;
    Geometry boxPlace, setupPlace;
    std::string text;
    steps.Run({
        {"the notice about at shows and has the keyboard",
         [&] {
             box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
             return box && box->isVisible() && ActiveWindow() == box->winId();
         },
         [&] {
             boxPlace = GeometryOf(box->winId());
             setupPlace = GeometryOf(xWindow);
             text = Utf8(FromQString(box->text()));
             Keys("Return");
         }},
        {"Enter closed it", [] { return QApplication::activeModalWidget() == nullptr; }, nullptr},
    });
    EXPECT_EQ(text, Utf8(strNoWakeUpsNoAt));
    EXPECT_NEAR(boxPlace.x + boxPlace.width / 2, setupPlace.x + setupPlace.width / 2, 4)
        << boxPlace << " over " << setupPlace;
    EXPECT_NEAR(boxPlace.y + boxPlace.height / 2, setupPlace.y + setupPlace.height / 2, 30)
        << boxPlace << " over " << setupPlace;
}

// Keys typed without a pause in a Setup just started, across the menu and the editor: Menu > Edit
// and at once Menu > New open one editor at most, and the menu has the keyboard whenever it shows.
// Each start is a fresh Setup, as the user's is.
TEST(FreshSetup, KeysWithoutPausesOpenOneEditorAndTheMenuKeepsTheKeyboard) {
    const char* bin = std::getenv("TIDEWAKE_BIN");
    ASSERT_TRUE(bin) << "TIDEWAKE_BIN names the folder of the built programs";
    if (!testutil::EnsureAtd()) GTEST_SKIP() << "atd is not running and cannot be started";
    const std::string setup = (fs::path(bin) / "Setup.exe").string();
    // The notice about waking the machine is told once: told already, it shows no box at start.
    const WakeAlarmState wake = CheckWakeAlarm();
    std::string noticeWord;
    for (const WakeAlarmStateWord& w : WakeAlarmStateWords)
        if (w.state == wake && wake != WakeAlarmState::Ready)
            noticeWord = std::string(w.word) + "\n";
    const std::vector<TaskText> tasks{Task(EveryDay, "8", "0", "0", "0", "\\a.exe"),
                                      Task(EveryDay, "9", "0", "0", "0", "\\b.exe"),
                                      Task(EveryDay, "10", "0", "0", "0", "\\c.exe"),
                                      Task(EveryDay, "11", "0", "0", "0", "\\d.exe")};
    for (int start = 1; start <= 5; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        testutil::TempDir home, root;
        const mode_t oldUmask = umask(022);
        const std::string settings = (home.path / "settings.ini").string();
        testutil::WriteFile(settings, SettingsText(tasks));
        if (!noticeWord.empty())
            testutil::WriteFile((home.path / ".wake-notice").string(), noticeWord);
        umask(oldUmask);
        testutil::FolderEnv folders{home.path.string(), root.path.string()};
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execl(setup.c_str(), setup.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto waitFor = [](const std::function<bool()>& done) {
            for (auto until = Clock::now() + StepLimit; Clock::now() < until;) {
                if (done()) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return false;
        };
        // The window that has the keyboard is this Setup's: an earlier one's may still be active.
        const bool shown = waitFor([pid] {
            const HostRunResult owner =
                RunHostProgram({"xdotool", "getactivewindow", "getwindowpid"});
            return owner.exitCode == 0 && std::atol(owner.out.c_str()) == pid;
        });
        EXPECT_TRUE(shown) << "Setup's window shows and has the keyboard";
        if (shown) {
            // Menu > Edit, then at once Menu > New.
            KeysAtOnce("F2 Down Return F2 Return");
            // However the keys fell, one editor at most is open a second later: one Esc closes
            // it, and Menu > Exit (the last item, up from the first), as fast, ends Setup. A
            // second editor behind the first would take the menu's keys instead.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            Keys("Escape");
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            KeysAtOnce("F2 Up Return");
        }
        int status = 0;
        const bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
        EXPECT_TRUE(ended) << "the menu took the keys that end Setup";
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        // Nothing was typed into an editor: whatever one saved, no task was added or changed.
        const IniSections ini = ReadIni(settings);
        EXPECT_EQ(ini.size(), 5u) << "no task was added";
        EXPECT_EQ(ini.at("Settings").at("NumberOfTimes"), "4");
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ini.at(std::to_string(i)).at("Path"),
                      tasks[static_cast<std::size_t>(i)].path);
    }
}

// The runner's box has no window of its own to stand over: it stands centred on the screen, above
// other windows, and takes the keyboard.
TEST(RunnerBox, StandsCentredOnTheScreenAboveTheRest) {
    const char* bin = std::getenv("TIDEWAKE_BIN");
    ASSERT_TRUE(bin) << "TIDEWAKE_BIN names the folder of the built programs";
    testutil::TempDir home;
    testutil::ScopedEnv homeEnv{"TIDEWAKE_HOME", home.path.string()};
    const std::string exe = (fs::path(bin) / "Tidewake.exe").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(exe.c_str(), exe.c_str(), "message", static_cast<char*>(nullptr));
        _exit(127);
    }
    unsigned long box = 0;
    for (auto until = Clock::now() + StepLimit; !box && Clock::now() < until;) {
        // The active window may be one going away (the last test's Setup): its name is no answer.
        const unsigned long active = ActiveWindow();
        const HostRunResult name =
            RunHostProgram({"xdotool", "getwindowname", std::to_string(active)});
        if (active && name.exitCode == 0 && name.out == "Tidewake\n")
            box = active;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(box, 0u) << "the box shows and has the keyboard";
    const Geometry place = GeometryOf(box);
    const std::string state = Property(box, "_NET_WM_STATE");
    int screenWidth = 0, screenHeight = 0;
    std::istringstream(Xdotool({"getdisplaygeometry"})) >> screenWidth >> screenHeight;
    Keys("Return");
    int status = 0;
    for (auto until = Clock::now() + StepLimit;
         waitpid(pid, &status, WNOHANG) == 0 && Clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        ADD_FAILURE() << "Enter did not close the box";
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_NEAR(place.x + place.width / 2, screenWidth / 2, 16) << place;
    EXPECT_NEAR(place.y + place.height / 2, screenHeight / 2, 30) << place;
    EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
}

// ---- how Setup looks: readable texts, light and dark, and the focus shown ----

// What the X server shows of a widget's rectangle, as the user sees it.
QImage Shown(const QWidget* widget, const QRect& rect) {
    const QPoint at = widget->mapToGlobal(rect.topLeft());
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The least contrast of a text against its background that reads well.
constexpr double ReadableContrast = 4.5;
// Shades closer to the background than this are the edges of letters, not their colour.
constexpr double LetterEdgeContrast = 1.5;
// The fewest pixels of a colour that make a letter's stroke.
constexpr int LetterPixels = 2;
// How far inside a control's frame, or a row's, its text is measured.
constexpr int FrameInset = 3;

// A text's colour against its background in a picture of the room it is drawn in: the background
// is the colour most pixels have, the text the commonest colour that stands apart from it. No such
// colour: the text cannot be seen (contrast 1).
struct Reading {
    double contrast = 1;
    QColor text, background;
};
Reading ReadText(const QImage& picture) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y) & RGB_MASK];
    Reading reading;
    int most = 0;
    for (const auto& [rgb, n] : counts)
        if (n > most) most = n, reading.background = QColor(rgb);
    // Of the colours apart from it, the text's is the farthest that colours more than a few
    // pixels: the others are its edges, smoothed into the background.
    int apart = 0;
    for (const auto& [rgb, n] : counts)
        if (ContrastRatio(QColor(rgb), reading.background) >= LetterEdgeContrast) apart += n;
    for (const auto& [rgb, n] : counts) {
        const double contrast = ContrastRatio(QColor(rgb), reading.background);
        if (contrast >= LetterEdgeContrast && n >= std::max(LetterPixels, apart / 20) &&
            (!reading.text.isValid() || contrast > reading.contrast)) {
            reading.text = QColor(rgb);
            reading.contrast = contrast;
        }
    }
    return reading;
}

// A text on the screen and the rectangle it is drawn in, in its widget's coordinates.
struct TextPlace {
    std::string what;
    const QWidget* widget;
    QRect rect;
};

// How far a colour drawn may lie from the palette's in each channel: the style blends some.
constexpr int DrawnColorSlack = 4;

// The bounds of the pixels of about a colour in a picture; empty when there are few.
QRect BoundsOf(const QImage& picture, QColor color) {
    const auto near = [&color](QRgb p) {
        return std::abs(qRed(p) - color.red()) <= DrawnColorSlack &&
               std::abs(qGreen(p) - color.green()) <= DrawnColorSlack &&
               std::abs(qBlue(p) - color.blue()) <= DrawnColorSlack;
    };
    QRect bounds;
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (near(picture.pixel(x, y))) {
                bounds |= QRect(x, y, 1, 1);
                ++n;
            }
    return n > 20 ? bounds : QRect();
}

std::string Named(const char* kind, const QString& text) {
    return std::string(kind) + " \"" + text.toStdString() + "\"";
}

// Every text a window shows: its labels, buttons, check boxes, group boxes' titles, fields and
// combo boxes, and the parts of lists, trees and menus as screen readers meet them (rows, items).
std::vector<TextPlace> TextsOf(const QWidget* window) {
    std::vector<TextPlace> places;
    for (const QWidget* w : window->findChildren<const QWidget*>()) {
        if (!w->isVisible() || w->window() != window) continue;
        const QStyle* style = w->style();
        if (const auto* label = qobject_cast<const QLabel*>(w); label && !label->text().isEmpty()) {
            places.push_back({Named("label", label->text()), w, label->contentsRect()});
        } else if (const auto* box = qobject_cast<const QCheckBox*>(w)) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            places.push_back({Named("check box", box->text()), w,
                              style->subElementRect(QStyle::SE_CheckBoxContents, &option, box)});
        } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            places.push_back(
                {Named("button", button->text()), w,
                 style->subElementRect(QStyle::SE_PushButtonContents, &option, button)});
        } else if (const auto* group = qobject_cast<const QGroupBox*>(w);
                   group && !group->title().isEmpty()) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel;
            places.push_back({Named("group", group->title()), w,
                              style->subControlRect(QStyle::CC_GroupBox, &option,
                                                    QStyle::SC_GroupBoxLabel, group)});
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(w);
                   edit && !edit->text().isEmpty()) {
            const QRect inside =
                edit->rect().adjusted(FrameInset, FrameInset, -FrameInset, -FrameInset);
            // Selected text stands on the highlight: that is where it is read.
            const QRect selected =
                BoundsOf(Shown(edit, inside), edit->palette().color(QPalette::Highlight));
            places.push_back(
                {Named(edit->hasSelectedText() ? "selection of" : "field", edit->text()), w,
                 selected.isEmpty() ? inside : selected.translated(inside.topLeft())});
        } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            places.push_back({Named("combo box", combo->currentText()), w,
                              style->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, combo)});
        }
        // The parts a control draws itself: a list's rows, a menu's items, the soft keys.
        QAccessibleInterface* iface =
            QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
        const QAccessible::Role role = iface ? iface->role() : QAccessible::NoRole;
        if (role != QAccessible::List && role != QAccessible::Tree &&
            role != QAccessible::PopupMenu && role != QAccessible::ToolBar)
            continue;
        const QRect area(w->mapToGlobal(QPoint(0, 0)), w->size());
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface* part = iface->child(i);
            const QString name = part ? part->text(QAccessible::Name) : QString();
            const QRect rect = part ? part->rect().intersected(area) : QRect();
            if (name.isEmpty() || rect.isEmpty()) continue;
            places.push_back({Named("item", name.section(QLatin1Char('\n'), 0, 0)), w,
                              QRect(w->mapFromGlobal(rect.topLeft()), rect.size())
                                  .adjusted(FrameInset, FrameInset, -FrameInset, -FrameInset)});
        }
    }
    return places;
}

// The title the layer draws on the front screen.
std::vector<TextPlace> TitleOf(HWND screen) {
    ScreenFrame* frame = LiveWindow(screen)->screen;
    const QWidget* widget = ScreenWidget(frame);
    const QWidget* done = ScreenDoneButton(frame);
    const int titleEnd = done ? done->x() : ScreenWidth;
    return {{"the title", widget, QRect(0, 0, titleEnd, TitleBarHeight)}};
}

// The texts of a screen, with what is wrong with each: one that cannot be read well.
std::vector<std::string> UnreadableTexts(HWND screen, const std::string& name) {
    // A box stands over the screen: its texts are the ones to read.
    const QWidget* box = QApplication::activeModalWidget();
    std::vector<TextPlace> places =
        TextsOf(box ? box : ScreenWidget(LiveWindow(screen)->screen)->window());
    if (!box)
        for (const TextPlace& title : TitleOf(screen))
            places.push_back(title);
    std::vector<std::string> unreadable;
    for (const TextPlace& place : places) {
        const Reading reading = ReadText(Shown(place.widget, place.rect));
        if (reading.contrast < ReadableContrast) {
            std::ostringstream out;
            out << name << ": " << place.what << " " << reading.text.name().toStdString() << " on "
                << reading.background.name().toStdString() << ", contrast " << reading.contrast;
            unreadable.push_back(out.str());
        }
    }
    return unreadable;
}

// A condition that has held for a while: long enough for what it waits for to be drawn.
std::function<bool()> Settled(std::function<bool()> condition) {
    auto since = std::make_shared<std::optional<Clock::time_point>>();
    return [condition, since] {
        if (!condition()) {
            since->reset();
            return false;
        }
        if (!*since) *since = Clock::now();
        return Clock::now() - **since > std::chrono::milliseconds(300);
    };
}

// The run with a dark desktop (GTK_THEME=Adwaita:dark) is told so by its palette.
bool DesktopIsDark() {
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

TEST_F(DesktopTest, EveryTextOfEveryScreenReadsOnTheDesktopsColours) {
    WriteSettings(SettingsText({Task(EveryDay, "8", "0"), Task(EveryDay, "9", "0")}));
    StartInCorner();
    if (const char* theme = std::getenv("GTK_THEME"); theme && std::strstr(theme, ":dark")) {
        EXPECT_TRUE(DesktopIsDark()) << "the desktop's dark palette reached Setup";
    }
    std::vector<std::string> unreadable;
    const auto read = [&](const std::string& name) {
        for (const std::string& text : UnreadableTexts(Front(), name))
            unreadable.push_back(text);
    };
    QWidget other;
    steps.Run(Refocused(other));
    steps.Run({
        {"the list with tasks", Settled([] { return FocusIn(TaskList); }),
         [&] {
             read("the task list");
             Keys("F2");
         }},
        {"the menu", Settled([&] { return IsPopupMenuOpen(window); }),
         [&] {
             read("the menu");
             Keys("Return");
         }},
        {"a new task's editor", Settled([] { return IsEditor(Front()); }),
         [&] {
             read("a new task's editor");
             Keys("Escape");
         }},
        {"back on the list", Settled([&] { return Front() == window; }),
         [] { Keys("F2 Down Return"); }},
        {"a task's editor", Settled([] { return IsEditor(Front()); }),
         [&] {
             read("a task's editor");
             Keys("Tab space");
         }},
        {"the picker with its extension box", Settled([] { return IsPicker(Front()); }),
         [&] {
             read("the picker");
             Keys("Escape");
         }},
        {"the editor again", Settled([] { return IsEditor(Front()); }),
         [&] { Click(GetDlgItem(Front(), IDC_ALL_TIMES)); }},
        {"the preview", Settled([] { return IsPreview(Front()); }),
         [&] {
             read("the preview");
             Keys("alt+F4");
         }},
        {"the editor once more", Settled([] { return IsEditor(Front()); }), [] { Keys("Escape"); }},
        {"the list once more", Settled([&] { return Front() == window; }),
         [] { Keys("F2 Down Down Return"); }},
        {"the delete question",
         Settled([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }),
         [&] {
             read("the delete question");
             Keys("Escape");
         }},
        {"the question answered", [] { return QApplication::activeModalWidget() == nullptr; },
         nullptr},
    });
    EXPECT_TRUE(unreadable.empty()) << ::testing::PrintToString(unreadable);
}

TEST_F(DesktopTest, TheEmptyListAndItsMenuReadOnTheDesktopsColours) {
    StartInCorner();
    std::vector<std::string> unreadable;
    const auto read = [&](const std::string& name) {
        for (const std::string& text : UnreadableTexts(Front(), name))
            unreadable.push_back(text);
    };
    QWidget other;
    steps.Run(Refocused(other));
    steps.Run({
        {"the empty list", Settled([] { return FocusIn(TaskList); }),
         [&] {
             read("the empty list");
             Keys("F2");
         }},
        {"its menu, Edit and Delete grayed", Settled([&] { return IsPopupMenuOpen(window); }),
         [&] {
             read("the empty list's menu");
             Keys("Escape");
         }},
    });
    EXPECT_TRUE(unreadable.empty()) << ::testing::PrintToString(unreadable);
}

// Each Tab stop of a screen: its picture while it has the focus, and after Tab took the focus
// on; they must differ. Run from the screen's first stop, with the focus in it.
std::vector<Steps::Step> EachTabStopShowsItsFocus(const char* screen, std::vector<HWND>& stops,
                                                  std::vector<std::string>& unseen) {
    // No screen of Setup has more Tab stops.
    constexpr std::size_t MostStops = 16;
    auto focused = std::make_shared<QImage>();
    std::vector<Steps::Step> steps;
    for (std::size_t i = 0; i < MostStops; ++i) {
        const auto stop = [&stops, i] { return i < stops.size() ? stops[i] : nullptr; };
        steps.push_back(
            {std::string(screen) + ": the focus on stop " + std::to_string(i), Settled([stop] {
                 return !stop() || (GetFocus() == stop() &&
                                    QApplication::focusWidget() == LiveWindow(stop())->widget);
             }),
             [stop, focused] {
                 if (!stop()) return;
                 const QWidget* w = LiveWindow(stop())->widget;
                 *focused = Shown(w, w->rect());
                 Keys("Tab");
             }});
        steps.push_back({std::string(screen) + ": Tab moved on from stop " + std::to_string(i),
                         Settled([stop] { return !stop() || GetFocus() != stop(); }),
                         [stop, focused, &unseen, screen] {
                             if (!stop()) return;
                             const QWidget* w = LiveWindow(stop())->widget;
                             if (Shown(w, w->rect()) == *focused)
                                 unseen.push_back(std::string(screen) + ": " +
                                                  w->metaObject()->className() + " " +
                                                  AccessibleNameOf(stop()).toStdString());
                         }});
    }
    return steps;
}

TEST_F(DesktopTest, EveryTabStopOfTheEditorAndThePickerShowsItsFocus) {
    WriteSettings(SettingsText({Task(EveryDay, "8", "0")}));
    StartInCorner();
    std::vector<HWND> editorStops, pickerStops;
    std::vector<std::string> unseen;
    QWidget other;
    steps.Run(Refocused(other));
    std::vector<Steps::Step> all{
        {"the list", [] { return FocusIn(TaskList); }, [] { Keys("F2 Down Return"); }},
        {"the editor", [] { return IsEditor(Front()); }, [&] { editorStops = TabOrder(Front()); }},
    };
    for (Steps::Step& step : EachTabStopShowsItsFocus("editor", editorStops, unseen))
        all.push_back(std::move(step));
    all.push_back({"back on the path", Settled([&] { return FocusIn(editorStops.front()); }),
                   [] { Keys("Tab space"); }});
    all.push_back({"the picker", Settled([] { return IsPicker(Front()); }), [&] {
                       const std::vector<HWND> order = TabOrder(Front());
                       // From the stop that has the focus round to the one before it.
                       const auto at = std::find(order.begin(), order.end(), GetFocus());
                       pickerStops.assign(at, order.end());
                       pickerStops.insert(pickerStops.end(), order.begin(), at);
                   }});
    for (Steps::Step& step : EachTabStopShowsItsFocus("picker", pickerStops, unseen))
        all.push_back(std::move(step));
    all.push_back({"the picker's first stop", Settled([&] { return FocusIn(pickerStops.front()); }),
                   [] { Keys("Escape"); }});
    all.push_back({"the editor", [] { return IsEditor(Front()); }, [] { Keys("Escape"); }});
    all.push_back({"the list", [&] { return Front() == window; }, nullptr});
    steps.Run(std::move(all));
    EXPECT_EQ(editorStops.size(), 15u);
    EXPECT_GE(pickerStops.size(), 3u);
    EXPECT_TRUE(unseen.empty()) << "no focus shows on " << ::testing::PrintToString(unseen);
}

TEST_F(DesktopTest, NoControlShowsTheFocusWhileAnotherWindowHasTheKeyboard) {
    WriteSettings(SettingsText({Task(EveryDay, "8", "0")}));
    StartInCorner();
    QWidget other;
    steps.Run(Refocused(other));
    HWND pick = nullptr;
    QImage listFocused, listAway, listBack, pickUnfocused, pickFocused, pickAway;
    const auto picture = [](HWND control) {
        const QWidget* w = LiveWindow(control)->widget;
        return Shown(w, w->rect());
    };
    const auto activate = [](unsigned long x) {
        Xdotool({"windowactivate", "--sync", std::to_string(x)});
    };
    steps.Run({
        {"the list has the keyboard", Settled([] { return FocusIn(TaskList); }),
         [&] {
             listFocused = picture(TaskList);
             activate(other.winId());
         }},
        {"another window has the keyboard",
         Settled([&] { return ActiveWindow() == other.winId() && !GetFocus(); }),
         [&] {
             listAway = picture(TaskList);
             activate(xWindow);
         }},
        {"Setup has it again", Settled([&] { return FocusIn(TaskList); }),
         [&] {
             listBack = picture(TaskList);
             Keys("F2 Down Return");
         }},
        {"the editor", Settled([] { return IsEditor(Front()); }),
         [&] {
             pick = GetDlgItem(Front(), IDC_PICK);
             pickUnfocused = picture(pick);
             Keys("Tab");
         }},
        {"the focus on >>", Settled([&] { return FocusIn(pick); }),
         [&] {
             pickFocused = picture(pick);
             activate(other.winId());
         }},
        {"another window has the keyboard again",
         Settled([&] { return ActiveWindow() == other.winId() && !GetFocus(); }),
         [&] {
             pickAway = picture(pick);
             activate(xWindow);
         }},
        {"Setup has it back, on >>", Settled([&] { return FocusIn(pick); }),
         [] { Keys("Escape"); }},
        {"the list", [&] { return Front() == window; }, nullptr},
    });
    EXPECT_NE(listAway, listFocused) << "the list's focus frame went with the keyboard";
    EXPECT_EQ(listBack, listFocused) << "and came back with it";
    EXPECT_NE(pickFocused, pickUnfocused) << ">> shows its focus";
    EXPECT_EQ(pickAway, pickUnfocused) << "only while Setup has the keyboard";
}

} // namespace
