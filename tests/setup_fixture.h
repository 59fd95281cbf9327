// The fixture of Setup's tests: a private install folder, Setup's state as at program start, and
// the main window driven the way a user drives it, without a display.
#pragma once

#include "testing/drive.h"
#include "core/files.h"
#include "settings_text.h"
#include "setup.h"
#include "test_util.h"
#include "texts.h"
#include "wake_notice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

inline std::string Utf8(std::u16string_view text) {
    return WideToUtf8(text);
}

struct SetupTest : ::testing::Test {
    testutil::TempDir home;
    testutil::TempDir root;
    testutil::FolderEnv folders{home.path.string(), root.path.string()};
    HWND window = nullptr;
    // Files the tests write are the user's alone, as Setup's own are, whatever the umask of the
    // run: a group-writable settings.ini would be warned of at every start.
    mode_t oldUmask = umask(022);

    static void ResetSetup() {
        SettingsIni.Reset();
        ForgetLoadedSettings();
        LanguageIni.Reset();
        TaskCount = SelectedTask = EditorMode = MenuBarHasTasks = 0;
        TaskList = nullptr;
        RefreshNotice = nullptr;
        DiscardMessages();
    }
    // Timed starts work, without asking atq at every start; a test of the check sets its own.
    static NotificationService WakeUpsReady() { return NotificationService::Ready; }
    // And the machine is woken for them, without asking its managers at every start.
    static WakeAlarmState WakeAlarmsReady() { return WakeAlarmState::Ready; }
    void SetUp() override {
        ResetSetup();
        Boxes().clear();
        BoxAnswer() = IDOK;
        SetMessageBoxWatcher(WatchBox);
        CheckWakeUpService = WakeUpsReady;
        CheckWakeAlarmService = WakeAlarmsReady;
    }
    void TearDown() override {
        SetMessageBoxWatcher(nullptr);
        if (window) DestroyWindow(window);
        ResetSetup();
        CheckWakeUpService = CheckNotificationService;
        CheckWakeAlarmService = CheckWakeAlarm;
        umask(oldUmask);
    }

    // Message boxes are answered with BoxAnswer() and their texts kept, in order.
    static std::vector<std::u16string>& Boxes() {
        static std::vector<std::u16string> boxes;
        return boxes;
    }
    static int& BoxAnswer() {
        static int answer = IDOK;
        return answer;
    }
    static int WatchBox(LPCWSTR text, LPCWSTR, UINT) {
        Boxes().emplace_back(text ? text : u"");
        return BoxAnswer();
    }

    // Runs the user's steps one at a time, each once the program waits for the user (also inside
    // a dialog it opened), then ends whatever dialog a failed step left open, so that a test
    // fails instead of waiting for ever.
    void Script(std::vector<std::function<void()>> steps) const {
        for (std::function<void()>& step : steps)
            UserLater(std::move(step));
        const HWND main = window;
        UserLater([main] { CloseLeftoverDialogs(main); });
    }
    static void CloseLeftoverDialogs(HWND main) {
        const HWND top = GetForegroundWindow();
        if (!top || top == main) return;
        ADD_FAILURE() << "a dialog was left open";
        EndDialog(top, 2);
        UserLater([main] { CloseLeftoverDialogs(main); });
    }
    // Edit opens the editor on the selected task; the user leaves it with Cancel.
    void EditThenCancel() const {
        Script({[] { UserPressKey(GetForegroundWindow(), VK_F2); }});
        ChooseFromMenu(IDM_EDIT);
        PumpMessages();
    }
    static std::u16string Text(HWND dlg, int id) {
        WCHAR text[1024];
        GetDlgItemTextW(dlg, id, text, 1024);
        return text;
    }
    // The limit of a numeric field: the up-down's end that its down arrow moves to.
    static int Limit(HWND dlg, int arrows) {
        return HIWORD(
            static_cast<std::uintptr_t>(SendDlgItemMessageW(dlg, arrows, UDM_GETRANGE, 0, 0)));
    }
    static bool Ticked(HWND dlg, int box) {
        return SendDlgItemMessageW(dlg, box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    std::string SettingsFile() const { return home / "settings.ini"; }
    void WriteSettings(const std::string& text) const { testutil::WriteFile(SettingsFile(), text); }
    void WriteLanguage(const std::string& text) const {
        testutil::WriteFile(home / "language.ini", text);
    }

    // The ways a file that the user keeps beside settings.ini (language.ini, Extensions.txt) may
    // stand there without being the user's own regular file that nobody else may write. Each
    // makes the file at path, with the text where it holds one; a link leads to path + ".real",
    // the user's own file with the text.
    struct UntrustedFile {
        const char* name;
        bool needsRoot; // only root can give a file to another user
        std::function<void(const std::string& path, const std::string& text)> make;
    };
    static std::vector<UntrustedFile> UntrustedFiles() {
        const auto withMode = [](mode_t mode) {
            return [mode](const std::string& path, const std::string& text) {
                testutil::WriteFile(path, text);
                ASSERT_EQ(chmod(path.c_str(), mode), 0);
            };
        };
        return {
            {"another user's file", true,
             [](const std::string& path, const std::string& text) {
                 testutil::WriteFile(path, text);
                 ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0); // nobody
             }},
            {"writable by the group", false, withMode(0660)},
            {"writable by everybody", false, withMode(0606)},
            {"a link to another file", false,
             [](const std::string& path, const std::string& text) {
                 testutil::WriteFile(path + ".real", text);
                 ASSERT_EQ(symlink((path + ".real").c_str(), path.c_str()), 0);
             }},
            {"a FIFO", false,
             [](const std::string& path, const std::string&) {
                 ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
             }},
            {"a folder", false,
             [](const std::string& path, const std::string&) {
                 ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
             }},
        };
    }
    static void RemoveUntrustedFile(const std::string& path) {
        std::filesystem::remove_all(path);
        std::filesystem::remove(path + ".real");
    }

    // Starts Setup's main window as the program does and lets it settle.
    HWND Start() {
        window = CreateMainWindow(GetModuleHandleW(nullptr), SW_SHOW);
        PumpMessages();
        return window;
    }

    // What the list holds, row by row.
    static std::vector<std::u16string> Rows() {
        std::vector<std::u16string> rows;
        const auto count = SendMessageW(TaskList, LVM_GETITEMCOUNT, 0, 0);
        for (int i = 0; i < count; ++i) {
            WCHAR text[1024];
            LVITEMW item{};
            item.pszText = text;
            item.cchTextMax = 1024;
            const auto n = SendMessageW(TaskList, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                                        reinterpret_cast<LPARAM>(&item));
            rows.emplace_back(text, static_cast<std::size_t>(n));
        }
        return rows;
    }
    static int SelectedRow() {
        return static_cast<int>(
            SendMessageW(TaskList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }
    // Taps the middle of a row as it lies on the screen now.
    static void TapRow(int row) {
        RECT rc{};
        SendMessageW(TaskList, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&rc));
        UserTap(TaskList, 20, (rc.top + rc.bottom) / 2);
        PumpMessages();
    }

    // The popup of the menu key, and the state of its items.
    HMENU MenuPopup() const {
        const HMENU bar =
            reinterpret_cast<HMENU>(SendMessageW(SHFindMenuBar(window), SHCMBM_GETMENU, 0, 0));
        return GetSubMenu(bar, 1);
    }
    bool Grayed(WORD id) const {
        return (GetMenuState(MenuPopup(), id, MF_BYCOMMAND) & MF_GRAYED) != 0;
    }
    std::u16string SoftKeyLabel(int key) const { return SoftKeyLabelOf(window, key); }
    static std::u16string SoftKeyLabelOf(HWND screen, int key) {
        WCHAR text[64]{};
        TBBUTTONINFOW info{};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_BYINDEX | TBIF_TEXT;
        info.pszText = text;
        info.cchText = 64;
        SendMessageW(SHFindMenuBar(screen), TB_GETBUTTONINFOW, static_cast<WPARAM>(key),
                     reinterpret_cast<LPARAM>(&info));
        return text;
    }
    // Opens the menu with its soft key and chooses the item with the arrow keys and Enter, as a
    // user would: the popup opens on its first item that can be chosen.
    void ChooseFromMenu(WORD id) const {
        const HMENU popup = MenuPopup();
        UserPressKey(window, VK_F2);
        ASSERT_TRUE(IsPopupMenuOpen(window));
        int steps = -1;
        for (int i = 0; i < GetMenuItemCount(popup); ++i) {
            const UINT state = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
            if (state & (MF_SEPARATOR | MF_GRAYED)) continue;
            ++steps;
            if (GetMenuItemID(popup, i) == id) break;
        }
        for (int i = 0; i < steps; ++i)
            UserPressKey(window, VK_DOWN);
        UserPressKey(window, VK_RETURN);
    }
};
