// The program's frame: the entry point, the main window and its commands, the menu bar, the
// checks at start, loading and saving settings.ini while other programs may change it too, and
// starting the runner.

#include "setup.h"

#include "core/files.h"
#include "common/settings.h"
#include "system/shell.h"
#include "texts.h"
#include "wake_notice.h"

#include <algorithm>
#include <cstdlib>
#include <future>
#include <optional>
#include <system_error>

HINSTANCE AppInstance = nullptr;
CSimpleIniW SettingsIni(/*a_bIsUtf8=*/false, /*a_bMultiKey=*/false, /*a_bMultiLine=*/false);
int TaskCount = 0;
int SelectedTask = 0;
int EditorMode = 0;
HWND TaskList = nullptr;
int MenuBarHasTasks = 0;
LPCWSTR RefreshNotice = nullptr;
DWORD SettingsLockWait = 3000;
NotificationService (*CheckWakeUpService)() = CheckNotificationService;

namespace {

// The settings.ini that SettingsIni holds as it was loaded, unchanged since; empty when SettingsIni
// may differ from every version of the file.
std::optional<DeviceFileIdentity> HeldSettings;

// A settings.ini that OpenSettings found unreadable, until the user is told: the device path it
// was kept under, or an empty text when it could not be moved and was left where it is.
std::optional<std::u16string> UnreadSettings;
// How many times OpenSettings found settings.ini unreadable, so that a caller sees whether its own
// load did.
int UnreadSettingsFound = 0;

// Loads settings.ini into SettingsIni unless SettingsIni holds that very version already: with a
// thousand tasks loading is most of the time a refill takes. Another version is loaded into an
// empty SettingsIni, as a load merges the file into what is there and a task or key that another
// program removed would otherwise stay, and come back with the next save. False when the file
// cannot be loaded; SettingsIni is empty then.
bool LoadSettingsFile() {
    DeviceFileIdentity file{};
    const bool found = GetDeviceFileIdentity(SettingsPath, &file);
    if (found && HeldSettings == file) return true;
    HeldSettings.reset();
    SettingsIni.Reset();
    if (LoadIniFile(SettingsIni, SettingsPath) < 0) return false;
    if (found) HeldSettings = file;
    return true;
}

// The first load of settings.ini, running on a second core while the toolkit starts and the main
// window is made: with a thousand tasks it takes milliseconds that the user would otherwise wait
// for. It touches only SettingsIni and HeldSettings, which nothing else reads or writes before
// OpenSettings has waited for it.
std::future<bool> EarlySettingsLoad;

void StartEarlySettingsLoad() {
    if (EarlySettingsLoad.valid()) return;
    // What the load shares with this thread is settled here first: the install folder that device
    // paths map to.
    InstallFolder();
    try {
        EarlySettingsLoad = std::async(std::launch::async, LoadSettingsFile);
    } catch (const std::system_error&) {
        // Without a second thread OpenSettings loads the file itself.
    }
}

void FinishEarlySettingsLoad() {
    if (EarlySettingsLoad.valid()) EarlySettingsLoad.get();
}

} // namespace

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

void OpenSettings() {
    FinishEarlySettingsLoad();
    if (LoadSettingsFile()) return;
    // A file that is there but cannot be loaded still holds the user's tasks: it is moved aside
    // before a new one is written, and when it cannot be moved nothing is written at all. Either
    // way the user is told, as an empty list alone would say the tasks are gone.
    const bool keepOld = DeviceFileExists(SettingsPath);
    SettingsIni.SetValue(SettingsSection, NumberOfTimesKey, u"0");
    if (keepOld) {
        std::u16string keptAs;
        const bool moved = SetAsideDeviceFile(SettingsPath, u".unreadable", &keptAs);
        UnreadSettings = moved ? keptAs : std::u16string();
        ++UnreadSettingsFound;
        RefreshNotice = moved ? strSettingsUnreadable : strSettingsLeftUnread;
        if (!moved) return;
    }
    if (SaveSettings() >= 0) LoadSettingsFile();
}

void ForgetLoadedSettings() {
    HeldSettings.reset();
}

namespace {

// Makes SettingsIni and TaskCount what settings.ini holds, dropping whatever a failed save left
// in memory.
void ReloadSettings() {
    SettingsIni.Reset();
    ForgetLoadedSettings();
    OpenSettings();
    TaskCount = GetIniNumber(SettingsIni, SettingsSection, NumberOfTimesKey);
}

} // namespace

void ShowWarning(LPCWSTR text) {
    MessageBoxW(nullptr, text, u"", MB_OK | MB_ICONEXCLAMATION);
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

namespace {

// Held from reading settings.ini for a change to saving it, so that two Setups never save over
// each other's change.
HANDLE SettingsLock = nullptr;

// Whether a section holds exactly the stored keys and values. Keys are found in any case, as
// SimpleIni finds them; values are compared as written.
bool Holds(const SectionKeys* keys, const StoredTask& task) {
    if (!keys) return task.empty();
    if (keys->size() != task.size()) return false;
    auto stored = task.begin();
    for (const auto& [key, value] : *keys) {
        if (!EqualIgnoringCase(key.pItem, stored->first) || stored->second != value) return false;
        ++stored;
    }
    return true;
}

} // namespace

StoredTask ReadStoredTask(int task) {
    StoredTask stored;
    WCHAR section[16];
    if (const SectionKeys* keys = SettingsIni.GetSection(_itow(task, section, 10)))
        for (const auto& [key, value] : *keys)
            stored.emplace_back(key.pItem, value);
    return stored;
}

int FindStoredTask(const StoredTask& task, int near) {
    // The tasks are the rows the list shows: every section below the count, and a gap between
    // them as a task without values.
    const std::vector<TaskSection> tasks = TaskSectionsBelow(SettingsIni, TaskCount);
    const int rows = tasks.empty() ? 0 : tasks.back().index + 1;
    int found = -1;
    auto next = tasks.begin();
    for (int i = 0; i < rows; ++i) {
        const SectionKeys* keys = nullptr;
        if (next != tasks.end() && next->index == i) keys = (next++)->keys;
        if (!Holds(keys, task)) continue;
        if (i == near) return i;
        if (found < 0 || std::abs(i - near) < std::abs(found - near)) found = i;
    }
    return found;
}

bool BeginSettingsChange() {
    // Without the lock (a lock file that is a folder, a link or another user's, or a folder Setup
    // may not write) two Setups could save over each other, so nothing is saved.
    SettingsLock = CreateMutexW(nullptr, FALSE, SettingsMutexName);
    const DWORD waited =
        SettingsLock ? WaitForSingleObject(SettingsLock, SettingsLockWait) : WAIT_FAILED;
    if (waited != WAIT_OBJECT_0) {
        if (SettingsLock) CloseHandle(SettingsLock);
        SettingsLock = nullptr;
        // Another Setup's save takes milliseconds and it shows no box while it holds the lock;
        // one that holds it this long is stuck, and the user may try again.
        ShowWarning(waited == WAIT_TIMEOUT ? strOtherSetupSaving : strSaveFailed);
        return false;
    }
    DeviceFileIdentity file{};
    if (HeldSettings && GetDeviceFileIdentity(SettingsPath, &file) && *HeldSettings == file)
        return true;
    // A file written again with the same text (touched, or saved unchanged) shows nothing new.
    std::string held, now;
    SettingsIni.Save(held);
    const int unreadBefore = UnreadSettingsFound;
    ReloadSettings();
    // A file that became unreadable was kept aside, or left: what the user changed is not saved
    // in its place, and the list shows the empty one.
    if (UnreadSettingsFound != unreadBefore) {
        EndSettingsChange();
        return false;
    }
    if (HeldSettings) {
        SettingsIni.Save(now);
        if (now != held) RefreshNotice = strFileChanged;
        return true;
    }
    // What the file holds now cannot be read; saving over it could lose it.
    EndSettingsChange();
    RefreshNotice = strSaveFailed;
    return false;
}

void EndSettingsChange() {
    if (!SettingsLock) return;
    ReleaseMutex(SettingsLock);
    CloseHandle(SettingsLock);
    SettingsLock = nullptr;
}

void RefillTaskList() {
    FillTaskList(TaskList, GetParent(TaskList));
    TellRefreshNotice();
}

void TellRefreshNotice() {
    const LPCWSTR notice = RefreshNotice;
    RefreshNotice = nullptr;
    if (UnreadSettings) {
        // The text is taken as it stands now: at start the file is dealt with before
        // language.ini is read.
        const LPCWSTR text =
            UnreadSettings->empty() ? strSettingsLeftUnread : strSettingsUnreadable;
        const std::u16string told = FillInName(text ? text : u"", FileNameOf(*UnreadSettings));
        UnreadSettings.reset();
        return ShowWarning(told.c_str());
    }
    if (notice) ShowWarning(notice);
}

bool SaveTasks() {
    // The lock is held, so no other Setup is writing settings.ini: a temporary file of its name
    // is what a save cut short left behind.
    if (SettingsLock) RemoveReplaceLeftovers(SettingsPath);
    const bool saved = SaveSettings() >= 0;
    // A task that is not on disk would show in the list and never run.
    if (!saved) ReloadSettings();
    // No box while the lock is held: another Setup's save would wait for this user's answer.
    EndSettingsChange();
    if (!saved) ShowWarning(strSaveFailed);
    return saved;
}

std::u16string_view FileNameOf(std::u16string_view devicePath) {
    const std::size_t slash = devicePath.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? devicePath : devicePath.substr(slash + 1);
}

std::u16string FillInName(std::u16string_view text, std::u16string_view name) {
    // Only the first "%s" takes the name; the text is never a format, whatever language.ini holds.
    std::u16string filled(text);
    const std::size_t at = filled.find(u"%s");
    if (at != std::u16string::npos) filled.replace(at, 2, name);
    return filled;
}

bool HoldsControlCharacter(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) {
        return c < u' ' || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
    });
}

SI_Error SaveSettings() {
    // Whether or not the save worked, the next OpenSettings reads the file again.
    HeldSettings.reset();
    return SaveIniFile(SettingsIni, SettingsPath);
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

void RelabelSoftKeys(HWND menuBar, LPCWSTR left, LPCWSTR right) {
    WCHAR label[16];
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_BYINDEX | TBIF_TEXT;
    info.pszText = label;
    LPCWSTR labels[] = {left, right};
    for (WPARAM key = 0; key < 2; ++key) {
        CopyToRoom(labels[key] ? labels[key] : u"", label, std::size(label));
        SendMessageW(menuBar, TB_SETBUTTONINFOW, key, reinterpret_cast<LPARAM>(&info));
    }
}

std::u16string_view CutToRoom(std::u16string_view text, std::size_t room) {
    if (room == 0) return {};
    if (text.size() < room) return text;
    std::size_t n = room - 1;
    // Half a character is no character.
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;
    return text.substr(0, n);
}

std::size_t CopyToRoom(std::u16string_view text, WCHAR* buffer, std::size_t room) {
    if (room == 0) return 0;
    const std::u16string_view kept = CutToRoom(text, room);
    buffer[kept.copy(buffer, kept.size())] = 0;
    return kept.size();
}

BOOL StartDialogScreen(HWND dlg, LPCWSTR name, WORD menuId, LPCWSTR leftKey, LPCWSTR rightKey) {
    SHINITDLGINFO init{SHIDIM_FLAGS, dlg,
                       SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
    if (!SHInitDialog(&init)) return FALSE;
    SetWindowAccessibleName(dlg, name);
    SHMENUBARINFO mbi{};
    mbi.cbSize = sizeof mbi;
    mbi.hwndParent = dlg;
    mbi.nToolBarId = menuId;
    mbi.hInstRes = AppInstance;
    SHCreateMenuBar(&mbi);
    RelabelSoftKeys(mbi.hwndMB, leftKey, rightKey);
    return TRUE;
}

INT_PTR OpenDialog(WORD templateId, HWND owner, DLGPROC procedure) {
    const HRSRC found = FindResourceW(AppInstance, MAKEINTRESOURCEW(templateId), RT_DIALOG);
    const auto* dialog = static_cast<LPCDLGTEMPLATEW>(LoadResource(AppInstance, found));
    return DialogBoxIndirectParamW(AppInstance, dialog, owner, procedure, 0);
}
