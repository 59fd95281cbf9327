// Renders Setup's screens to PNG files, without a display: the main window with no task, with
// three tasks and the second one selected, with the menu open, the task editor, the schedule
// preview and the program picker. Setup speaks its built-in English in them, and German in a
// second picture of the main window and the editor (setup-de-tasks.png, setup-de-editor.png),
// and on a dark desktop in a third (setup-dark-tasks.png, setup-dark-editor.png). Given a locale,
// every screen is rendered in that locale's language instead.
//
//   setup_pictures OUTPUT_FOLDER [LOCALE]

#include "window/dialog.h"
#include "testing/drive.h"
#include "core/files.h"
#include "setup.h"
#include "texts.h"
#include "wake_notice.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const char ThreeTasks[] = "[Settings]\r\nNumberOfTimes = 3\r\n\r\n\r\n"
                          "[0]\r\n0 = 0\r\n1 = 1\r\n2 = 1\r\n3 = 1\r\n4 = 1\r\n5 = 1\r\n6 = 0\r\n"
                          "Path = \\usr\\bin\\xterm\r\nArg = \r\nHour = 7\r\nMinute = 30\r\n"
                          "Period = 15\r\nRepetition = 2\r\n\r\n\r\n"
                          "[1]\r\n0 = 1\r\n1 = 0\r\n2 = 0\r\n3 = 0\r\n4 = 0\r\n5 = 0\r\n6 = 1\r\n"
                          "Path = \\usr\\bin\\backup-photos\r\nArg = --quiet\r\nHour = 12\r\n"
                          "Minute = 5\r\nPeriod = 0\r\nRepetition = 0\r\n\r\n\r\n"
                          "[2]\r\n0 = 0\r\n1 = 1\r\n2 = 0\r\n3 = 1\r\n4 = 0\r\n5 = 1\r\n6 = 0\r\n"
                          "Path = \\home\\me\\notes.txt\r\nArg = \r\nHour = 21\r\nMinute = 0\r\n"
                          "Period = 60\r\nRepetition = 1\r\n";

// Starts Setup afresh on the given settings.ini (none when empty).
HWND Start(const std::string& home, const char* settings) {
    SettingsIni.Reset();
    ForgetLoadedSettings();
    LanguageIni.Reset();
    TaskCount = SelectedTask = EditorMode = MenuBarHasTasks = 0;
    std::remove((home + "/settings.ini").c_str());
    if (*settings) std::ofstream(home + "/settings.ini", std::ios::binary) << settings;
    HWND hwnd = CreateMainWindow(GetModuleHandleW(nullptr), SW_SHOW);
    PumpMessages();
    return hwnd;
}

// Where the pictures go, what their names start with, and whether a screen is wanted: all of
// them, or the main window with tasks and the editor.
struct Pictures {
    std::string folder;
    std::string prefix;
    bool everyScreen;
    bool Wants(const char* name) const {
        return everyScreen || std::string(name) == "tasks" || std::string(name) == "editor";
    }
};

bool Save(HWND hwnd, const Pictures& pictures, const char* name) {
    if (!pictures.Wants(name)) return true;
    const std::string path = pictures.folder + "/" + pictures.prefix + name + ".png";
    if (!SaveScreenPicture(hwnd, path.c_str())) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// Renders the screens in the language of the locale given (LANG), as Setup chooses it.
bool Render(const std::string& home, const Pictures& out, const char* locale) {
    setenv("LANG", locale, 1);
    // The list with tasks first: the screens of a program's first window show its focus.
    bool ok = true;
    HWND hwnd = Start(home, ThreeTasks);
    UserTap(TaskList, 20, static_cast<int>(TaskRowHeight) + 40);
    PumpMessages();
    ok = Save(hwnd, out, "tasks") && ok;
    UserPressKey(hwnd, VK_F2);
    PumpMessages();
    ok = Save(hwnd, out, "menu") && ok;
    UserPressKey(hwnd, VK_ESCAPE);

    // The editor on the first task, then its preview; each screen is saved once it shows.
    UserLater([&] {
        const HWND editor = GetForegroundWindow();
        ok = Save(editor, out, "editor") && ok;
        SendDlgItemMessageW(editor, IDC_ALL_TIMES, BM_CLICK, 0, 0);
    });
    UserLater([&] {
        const HWND preview = GetForegroundWindow();
        ok = Save(preview, out, "preview") && ok;
        UserPressKey(preview, VK_F2);
    });
    UserLater([] { SendDlgItemMessageW(GetForegroundWindow(), IDC_PICK, BM_CLICK, 0, 0); });
    UserLater([&] {
        const HWND picker = GetForegroundWindow();
        ok = Save(picker, out, "picker") && ok;
        UserPressKey(picker, VK_F2);
    });
    UserLater([] { UserPressKey(GetForegroundWindow(), VK_F2); });
    UserTap(TaskList, 20, 40);
    PostMessageW(hwnd, WM_COMMAND, IDM_EDIT, 0);
    PumpMessages();
    DestroyWindow(hwnd);
    DiscardMessages();

    if (out.Wants("empty")) {
        hwnd = Start(home, "");
        PumpMessages();
        ok = Save(hwnd, out, "empty") && ok;
        DestroyWindow(hwnd);
        DiscardMessages();
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [LOCALE]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    char home[] = "/tmp/tidewake-pictures-XXXXXX";
    if (!mkdtemp(home)) return 1;
    setenv("TIDEWAKE_HOME", home, 1);
    // A small device for the picker to show.
    char device[] = "/tmp/tidewake-device-XXXXXX";
    if (!mkdtemp(device)) return 1;
    const std::filesystem::path d = device;
    for (const char* folder : {"Program Files/Tools", "usr/bin", "home/me", "Windows"})
        std::filesystem::create_directories(d / folder);
    for (const char* file : {"usr/bin/xterm", "usr/bin/backup-photos", "Windows/calc.exe",
                             "Program Files/Tools/sync.exe", "home/me/notes.txt"})
        std::ofstream(d / file) << "";
    // Programs of this host: the picker lists them under "exe".
    for (const char* program : {"usr/bin/xterm", "usr/bin/backup-photos"})
        std::filesystem::permissions(d / program, std::filesystem::perms::owner_all);
    setenv("TIDEWAKE_ROOT", device, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The language comes from LANG alone.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    ResetFolderMapping();
    // The pictures show Setup's screens, not what the machine's at service and wake alarms make
    // it say.
    CheckWakeUpService = [] { return NotificationService::Ready; };
    CheckWakeAlarmService = [] { return WakeAlarmState::Ready; };

    bool ok;
    if (argc == 3) {
        ok = Render(home, {out, "setup-", true}, argv[2]);
    } else {
        ok = Render(home, {out, "setup-", true}, "C.UTF-8");
        ok = Render(home, {out, "setup-de-", false}, "de_DE.UTF-8") && ok;
        UseDarkDesktop(true);
        ok = Render(home, {out, "setup-dark-", false}, "C.UTF-8") && ok;
    }

    std::filesystem::remove_all(home);
    std::filesystem::remove_all(d);
    return ok ? 0 : 1;
}
