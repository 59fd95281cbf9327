// Setup: the state its screens share, and the calls of each file: the main window, settings.ini,
// the screens' shared parts, the task list, deleting, the editor, the preview and the picker.
#pragma once

#include "window/aygshell.h"
#include "window/dialog.h"
#include "system/notify.h"
#include "common/settings.h"
#include "common/kept_files.h"

#include "common/simple_ini.h"

#include <string>
#include <utility>
#include <vector>

inline constexpr WCHAR SetupClassName[] = u"SetupClass";
// The title the window is made with; it shows strSetupTitle once the texts are read.
inline constexpr WCHAR SetupTitle[] = u"Setup Tidewake";

// Main window commands.
constexpr WORD IDM_EXIT = 40001;
constexpr WORD IDM_LEFTKEY = 40002;
constexpr WORD IDM_DELETE = 40004;
constexpr WORD IDM_EDIT = 40005;
constexpr WORD IDM_NEW = 40006;
// Posted to the main window once it shows: the checks that may warn at start run then, so they
// never hold up the first picture of the list.
constexpr UINT WM_STARTUPCHECKS = WM_USER + 1;

// Resources: the program's icon, the dialogs and the menus of their soft keys.
constexpr WORD IDI_SETUP = 111;
constexpr WORD IDD_TASK_EDITOR = 107;
constexpr WORD IDR_EDITOR_MENU = 106;
constexpr WORD IDD_PREVIEW = 108;
constexpr WORD IDR_PREVIEW_MENU = 109;
constexpr WORD IDD_PICKER = 102;
constexpr WORD IDR_PICKER_MENU = 108;

// Soft-key commands of the dialogs.
constexpr WORD IDM_CANCEL = 40008; // Cancel in the editor, Close in the preview
constexpr WORD IDM_SAVE = 40009;
constexpr WORD IDM_SELECT = 40010;
constexpr WORD IDM_PREVIEW_LEFT = 40011;

// The task editor's controls.
constexpr WORD IDC_MONDAY = 1000;
constexpr WORD IDC_TUESDAY = 1001;
constexpr WORD IDC_WEDNESDAY = 1002;
constexpr WORD IDC_THURSDAY = 1003;
constexpr WORD IDC_FRIDAY = 1004;
constexpr WORD IDC_SATURDAY = 1005;
constexpr WORD IDC_SUNDAY = 1006;
constexpr WORD IDC_HOUR = 1007;
constexpr WORD IDC_HOUR_ARROWS = 1008;
constexpr WORD IDC_MINUTE = 1009;
constexpr WORD IDC_MINUTE_ARROWS = 1010;
constexpr WORD IDC_REPETITION = 1011;
constexpr WORD IDC_REPETITION_ARROWS = 1012;
constexpr WORD IDC_PERIOD = 1013;
constexpr WORD IDC_PERIOD_ARROWS = 1014;
constexpr WORD IDC_PATH = 1015;
constexpr WORD IDC_ARG = 1016;
constexpr WORD IDC_LAST_RUN = 1017;
constexpr WORD IDC_PICK = 1018;
constexpr WORD IDC_PATH_GROUP = 1019;
constexpr WORD IDC_ARG_GROUP = 1020;
constexpr WORD IDC_HOUR_LABEL = 1021;
constexpr WORD IDC_MINUTE_LABEL = 1022;
constexpr WORD IDC_TIME_GROUP = 1023;
constexpr WORD IDC_PERIOD_LABEL = 1024;
constexpr WORD IDC_REPETITION_LABEL = 1025;
constexpr WORD IDC_LAST_RUN_GROUP = 1026;
constexpr WORD IDC_ALL_TIMES = 1030;

// Every task row is this many pixels high.
constexpr UINT TaskRowHeight = 150;

extern HINSTANCE AppInstance;
extern CSimpleIniW SettingsIni;
extern int TaskCount;    // NumberOfTimes as last read
extern int SelectedTask; // the task Edit and Delete act on
extern int EditorMode;   // 0: the editor makes a new task; 1: it edits SelectedTask
extern HWND TaskList;

// A path or parameter text has room for 259 characters and its terminator.
constexpr int PathRoom = 260;

// The editor's four numbers as it last read them from its fields; the preview shows their runs.
struct TaskTiming {
    int hour, minute, period, repetition;
};
extern TaskTiming CurrentTiming;
// The path that the editor and the program picker hand each other.
extern WCHAR PickedPath[PathRoom];
extern int MenuBarHasTasks; // 1 when the menu bar was last built for a list with tasks
// What to tell the user once the list shows settings.ini again after another program changed it
// (strFileChanged, strTaskChanged or strSaveFailed) or after it was found unreadable
// (strSettingsUnreadable, strSettingsLeftUnread); null when there is nothing to tell.
extern LPCWSTR RefreshNotice;
// How long a save waits for another Setup's save, in milliseconds (tests shorten it).
extern DWORD SettingsLockWait;
// Asks whether timed starts can work; the start-up check calls it (tests put a stand-in here).
extern NotificationService (*CheckWakeUpService)();

// Makes Setup's resources known for its instance.
void UseSetupResources(HINSTANCE hInstance);

// ---- the main window (main_window.cpp) ----

// Registers the class and creates, shows and paints the main window; null when it cannot be made.
HWND CreateMainWindow(HINSTANCE hInstance, int nShowCmd);
LRESULT MainWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Warns, once at start, when others may change settings.ini or when no task could start at its
// time; the tasks show all the same.
void RunStartupChecks();
void BuildMenuBar(HWND hWnd, HINSTANCE hInstance);
int StartRunner(LPCWSTR applicationPath, LPCWSTR commandLine);

// ---- settings.ini while other programs may change it too (settings_file.cpp) ----

// Starts the first load of settings.ini on a second thread, while the main window is made.
void StartEarlySettingsLoad();
// Waits for the load StartEarlySettingsLoad started, if one runs.
void FinishEarlySettingsLoad();
// Loads settings.ini into SettingsIni. A missing file is created with no task; a file that is
// there but cannot be loaded is first moved aside, so no task the user stored is lost, and when it
// cannot be moved nothing is written. Either way RefreshNotice is set for the user to be told.
void OpenSettings();
// Saves SettingsIni to settings.ini. Every change to SettingsIni goes out through here, so the
// next OpenSettings loads the file again (and, after a failed save, puts back what it holds).
SI_Error SaveSettings();
// Tells OpenSettings that SettingsIni was changed or emptied some other way.
void ForgetLoadedSettings();
// Saves the tasks Setup has changed in SettingsIni and ends the change BeginSettingsChange began,
// first removing what saves cut short left behind. When the file cannot be written the user is
// told once the lock is let go, and SettingsIni and TaskCount go back to what the file holds;
// false then.
bool SaveTasks();

// A task's keys with their values as stored, in the order SimpleIni keeps a section's keys: what
// tells the task the user chose from another one after the file changed under Setup.
using StoredTask = std::vector<std::pair<std::u16string, std::u16string>>;
// The stored values of a task of SettingsIni; nothing for a task without a section.
StoredTask ReadStoredTask(int task);
// Where a task with these stored values stands in SettingsIni: at `near` when it is still there,
// else at the nearest index that holds them (the lower of two as near), -1 when none does.
int FindStoredTask(const StoredTask& task, int near);
// Takes the settings lock (another Setup waits until EndSettingsChange, for SettingsLockWait at
// most) and makes SettingsIni and TaskCount what settings.ini holds now: a file changed since
// Setup read it is read again, and RefreshNotice says so. False when nothing may be saved, with
// the lock let go: when the lock cannot be had the user is told at once (strSaveFailed, or
// strOtherSetupSaving after the wait) and RefreshNotice stays null, so the editor keeps the
// entries; when the file cannot be read RefreshNotice is set, for the list to show it anew.
bool BeginSettingsChange();
// Lets go of the settings lock that BeginSettingsChange took; nothing when none is held.
void EndSettingsChange();
// Tells the user what RefreshNotice holds, and clears it. A settings.ini found unreadable is told
// with the name it was kept under.
void TellRefreshNotice();

// ---- the screens' shared parts (screens.cpp) ----

// A warning box with an empty caption, as Setup's checks show them.
void ShowWarning(LPCWSTR text);
// Sets the labels of a screen's two soft keys; a label has room for 15 characters there.
void RelabelSoftKeys(HWND menuBar, LPCWSTR left, LPCWSTR right);
// Makes a dialog a full screen with the Done button and the soft keys of a menu template,
// labelled as given, named for screen readers as given (its title is the window's). FALSE when
// the shell turns the dialog down.
BOOL StartDialogScreen(HWND dlg, LPCWSTR name, WORD menuId, LPCWSTR leftKey, LPCWSTR rightKey);
// Shows a dialog of Setup's resources modally over its owner and returns its result.
INT_PTR OpenDialog(WORD templateId, HWND owner, DLGPROC procedure);

// ---- the task list ----

HWND CreateTaskList(HWND parent);
// Rebuilds every row from settings.ini and keeps the menu bar in step with the task count.
void FillTaskList(HWND listView, HWND mainWindow);
// Fills the task list again, then tells the user what RefreshNotice holds.
void RefillTaskList();
void AddTaskRow(LPCWSTR text);
// The row text of a task.
std::u16string TaskRowText(const TaskTexts& task);
void FindSelectedTask();
// Highlights the row of SelectedTask, which is first kept within the rows: while tasks exist one of
// them is always highlighted, and it is the task Edit and Delete act on.
void HighlightSelectedTask();
// The task list's notifications to the main window: a row the user highlights becomes
// SelectedTask, and a tap beside the rows leaves the highlight where it was.
void OnTaskListNotify(const NMHDR* header);
void DrawTaskRow(const DRAWITEMSTRUCT* dis);
void MeasureTaskRow(MEASUREITEMSTRUCT* mis);

// ---- deleting a task ----

// Asks, then removes the selected task and closes the gap in the numbering.
void DeleteSelectedTask();

// ---- the task editor and the schedule preview ----

// The task editor, for a new task or the selected one: IDOK when it saved the task, else IDCANCEL.
int OpenTaskEditor();

INT_PTR TaskEditorProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR PreviewProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR ProgramPickerProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// Adds a text item among a tree view's items under parent, in the order of their texts.
HTREEITEM InsertTreeItem(HWND treeView, HTREEITEM parent, LPCWSTR text);
// A minute of the day as the preview shows it: "07:05".
std::u16string RunTimeText(int minuteOfDay);
