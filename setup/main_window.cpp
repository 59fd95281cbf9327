// The program's frame: the entry point, the main window and its commands, the checks at start, the
// menu bar, and starting the runner.

#include "setup.h"

#include "core/files.h"
#include "common/install.h"
#include "common/settings.h"
#include "system/shell.h"
#include "texts.h"
#include "wake_notice.h"

#include <string>

HINSTANCE AppInstance = nullptr;
int SelectedTask = 0;
int EditorMode = 0;
HWND TaskList = nullptr;
int MenuBarHasTasks = 0;
NotificationService (*CheckWakeUpService)() = CheckNotificationService;

HWND CreateMainWindow(HINSTANCE hInstance, int nShowCmd) {
    AppInstance = hInstance;
    StartEarlySettingsLoad();
    UseSetupResources(hInstance);

    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = hInstance;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = SetupClassName;
    RegisterClassW(&wc);

    HWND hWnd =
        CreateWindowExW(0, SetupClassName, SetupTitle, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, hInstance, nullptr);
    // A window that failed before WM_CREATE left the load running.
    FinishEarlySettingsLoad();
    if (!hWnd) return nullptr;
    ShowWindow(hWnd, nShowCmd);
    UpdateWindow(hWnd);
    PostMessageW(hWnd, WM_STARTUPCHECKS, 0, 0);
    return hWnd;
}

namespace {

constexpr char SetupHelp[] =
    "Usage: Setup.exe [--help | --version]\n"
    "Setup of Tidewake: lists your tasks and lets you create, edit and delete them. Each change "
    "is\n"
    "saved to settings.ini at once, and the runner (Tidewake.exe) plans the next wake-up.\n"
    "Keys: F1 and F2 press the left and right soft key; Tab, the arrow keys, Space and Enter as\n"
    "usual.\n"
    "\n"
    "Environment:\n"
    "  TIDEWAKE_HOME  the install folder (default: ${XDG_DATA_HOME:-~/.local/share}/tidewake)\n"
    "  TIDEWAKE_ROOT  the host folder of the device's \"\\\" (default: /)\n"
    "  LANG           the language of Setup's words, where one is shipped and the install\n"
    "                 folder holds no language.ini (LC_ALL and LC_MESSAGES come before it)\n"
    "\n"
    "Files, in the install folder:\n"
    "  settings.ini    the tasks\n";

} // namespace

int WinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int nShowCmd) {
    const std::string help = SetupHelp + KeptFilesHelp({Keeper::User, Keeper::Setup});
    if (AnswerAboutProgram(lpCmdLine ? lpCmdLine : u"", help.c_str(),
                           "Setup " TIDEWAKE_VERSION "\n"))
        return 0;
    PrepareInstall();
    // Without a window nothing could ever end the message loop.
    if (!CreateMainWindow(hInstance, nShowCmd)) return 1;
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

namespace {

// A command of the main screen is running: an editor or a question is open or opening over it.
bool CommandOpen = false;

void RunCommand(WORD command) {
    switch (command) {
    // The window stays: the loop ends and the program with it.
    case IDM_EXIT: PostQuitMessage(0); return;
    case IDM_DELETE: DeleteSelectedTask(); return;
    // An editor that found the file changed under it shows the list anew, saved or not.
    case IDM_EDIT:
        FindSelectedTask();
        EditorMode = 1;
        if (OpenTaskEditor() == IDOK || RefreshNotice) RefillTaskList();
        return;
    case IDM_NEW:
        EditorMode = 0;
        if (OpenTaskEditor() == IDOK || RefreshNotice) RefillTaskList();
        return;
    }
}

} // namespace

LRESULT MainWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        OpenSettings();
        TaskCount = GetIniNumber(SettingsIni, SettingsSection, NumberOfTimesKey);
        LoadInterfaceTexts();
        // The window was made with the built-in title, before the texts were read.
        SetWindowTextW(hWnd, strSetupTitle);
        SetShellTexts(strKeyDone, strWarningCaption);
        // Every screen shows the one title; a screen reader tells them apart by their names.
        SetWindowAccessibleName(hWnd, strMainScreenName);
        BuildMenuBar(hWnd, AppInstance);
        SelectedTask = 0;
        TaskList = CreateTaskList(hWnd);
        SetWindowAccessibleName(TaskList, strTaskListName);
        FillTaskList(TaskList, hWnd);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_NOTIFY: OnTaskListNotify(reinterpret_cast<const NMHDR*>(lParam)); return 0;
    case WM_STARTUPCHECKS: RunStartupChecks(); return 0;
    case WM_DRAWITEM: {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (dis->CtlType == ODT_LISTVIEW) DrawTaskRow(dis);
        return TRUE;
    }
    case WM_MEASUREITEM: MeasureTaskRow(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)); return TRUE;
    case WM_COMMAND:
        // Keys typed fast choose from the menu again before the editor or the question that the
        // first choice opens is up: the command comes in while it is open, and is not for it.
        if (CommandOpen) return 0;
        CommandOpen = true;
        RunCommand(LOWORD(wParam));
        CommandOpen = false;
        return 0;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

void RunStartupChecks() {
    // A settings.ini that could not be read was dealt with while the window was made.
    TellRefreshNotice();
    // The runner refuses such a file; Setup still shows it, so the user sees what would run.
    const FileTrust trust = CheckDeviceFileTrust(SettingsPath);
    if (trust != FileTrust::Trusted && trust != FileTrust::Missing) ShowWarning(strSettingsUnsafe);

    // The check starts atq, which is why it waits until the window shows.
    LPCWSTR noWakeUps = nullptr;
    switch (CheckWakeUpService()) {
    case NotificationService::Ready: break;
    case NotificationService::NoAtCommand: noWakeUps = strNoWakeUpsNoAt; break;
    case NotificationService::NoDaemon: noWakeUps = strNoWakeUpsNoDaemon; break;
    case NotificationService::NotAllowed: noWakeUps = strNoWakeUpsNotAllowed; break;
    }
    if (noWakeUps)
        ShowWarning(noWakeUps);
    else
        TellWhyTasksDoNotWakeTheMachine();
}

void BuildMenuBar(HWND hWnd, HINSTANCE hInstance) {
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    InsertMenuW(bar, 0, MF_BYPOSITION, IDM_LEFTKEY, u"");
    InsertMenuW(bar, 1, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), langMenuName);

    // A hand-written negative count means no task either: there is nothing to edit or delete.
    const UINT taskItems = TaskCount <= 0 ? MF_GRAYED : MF_ENABLED;
    AppendMenuW(popup, MF_STRING, IDM_NEW, langMenuNew);
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(popup, MF_STRING | taskItems, IDM_EDIT, langMenuEdit);
    AppendMenuW(popup, MF_STRING | taskItems, IDM_DELETE, langMenuDelete);
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(popup, MF_STRING, IDM_EXIT, langMenuExit);

    SHMENUBARINFO mbi{};
    mbi.cbSize = sizeof mbi;
    mbi.hwndParent = hWnd;
    mbi.dwFlags = SHCMBF_HMENU;
    mbi.nToolBarId = reinterpret_cast<UINT_PTR>(bar);
    mbi.hInstRes = hInstance;
    SHCreateMenuBar(&mbi);
}

int StartRunner(LPCWSTR applicationPath, LPCWSTR commandLine) {
    std::u16string words = commandLine ? commandLine : u"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    CreateProcessW(applicationPath, words.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                   &pi);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return 0;
}
