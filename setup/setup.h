// Setup: the main window with its task list, and the state its screens share.
#pragma once

#include "aygshell.h"
#include "settings.h"

#include <SimpleIni.h>

inline constexpr WCHAR SetupClassName[] = u"SetupClass";
inline constexpr WCHAR SetupTitle[] = u"Setup Tidewake";
// The caption of Setup's own question boxes.
inline constexpr WCHAR SetupBoxCaption[] = u"Tidewake Setup";
// The verb that re-plans and then opens what is due at the current minute.
inline constexpr WCHAR RunnerVerb[] = u"tidecall";

// Main window commands.
constexpr WORD IDM_EXIT = 40001;
constexpr WORD IDM_LEFTKEY = 40002;
constexpr WORD IDM_DELETE = 40004;
constexpr WORD IDM_EDIT = 40005;
constexpr WORD IDM_NEW = 40006;

// Resources: the program's icon.
constexpr WORD IDI_SETUP = 111;

// Every task row is this many pixels high.
constexpr UINT TaskRowHeight = 150;

extern HINSTANCE AppInstance;
extern CSimpleIniW SettingsIni;
extern int TaskCount;    // NumberOfTimes as last read
extern int SelectedTask; // the task Edit and Delete act on
extern int EditorMode;   // 0: the editor makes a new task; 1: it edits SelectedTask
extern HWND TaskList;
extern int MenuBarHasTasks; // 1 when the menu bar was last built for a list with tasks

// Makes Setup's resources known for its instance.
void UseSetupResources(HINSTANCE hInstance);

// ---- the shell and the main window ----

// Registers the class and creates, shows and paints the main window; null when it cannot be made.
HWND CreateMainWindow(HINSTANCE hInstance, int nShowCmd);
LRESULT MainWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Loads settings.ini into SettingsIni. A missing file is created with no task; a file that is
// there but cannot be loaded is first moved aside, so no task the user stored is lost.
void OpenSettings();
// Saves SettingsIni to settings.ini. Every change to SettingsIni goes out through here, so the
// next OpenSettings loads the file again (and, after a failed save, puts back what it holds).
SI_Error SaveSettings();
// Tells OpenSettings that SettingsIni was changed or emptied some other way.
void ForgetLoadedSettings();
void BuildMenuBar(HWND hWnd, HINSTANCE hInstance);
int OpenTaskEditor();
int StartRunner(LPCWSTR applicationPath, LPCWSTR commandLine);

// What of a text fits a buffer of `room` characters with its terminator: a longer text is cut,
// never in the middle of a character.
std::u16string_view CutToRoom(std::u16string_view text, std::size_t room);

// Sets the labels of a screen's two soft keys; a label has room for 15 characters there.
void RelabelSoftKeys(HWND menuBar, LPCWSTR left, LPCWSTR right);

// ---- the task list ----

HWND CreateTaskList(HWND parent);
// Rebuilds every row from settings.ini and keeps the menu bar in step with the task count.
void FillTaskList(HWND listView, HWND mainWindow);
void AddTaskRow(LPCWSTR text);
// The row text of a task.
std::u16string TaskRowText(const TaskTexts& task);
void FindSelectedTask();
void DrawTaskRow(const DRAWITEMSTRUCT* dis);
void MeasureTaskRow(MEASUREITEMSTRUCT* mis);
