// Setup's interface texts: every word it shows of its own, with built-in English defaults that
// language.ini in the install folder can replace.
#pragma once

#include "core/device.h"
#include "core/files.h"

#include "common/simple_ini.h"

#include <span>

// Holds language.ini for the whole run: texts taken from it point into it.
extern CSimpleIniW LanguageIni;

// Main window menu.
extern LPCWSTR langMenuName, langMenuExit, langMenuNew, langMenuEdit, langMenuDelete;
// Weekday abbreviations of the task list (room for 2 characters each there).
extern LPCWSTR strMo, strTu, strWe, strTh, strFr, strSa, strSu;
// Labels of a task list row.
extern LPCWSTR strTime, strPeriodL, strmin, strrep, strday, strProg;
// Question and warnings.
extern LPCWSTR strAreYouSure, strValidRepetition, strValidPeriod, strValidTime, strSaveFailed;
// What Setup tells when another program changed settings.ini under it.
extern LPCWSTR strFileChanged, strTaskChanged;
// A save waited its while for another Setup's save; nothing was saved.
extern LPCWSTR strOtherSetupSaving;
// settings.ini could not be read: kept aside under the name that stands for "%s" in the text, or
// left where it was when it could not be moved.
extern LPCWSTR strSettingsUnreadable, strSettingsLeftUnread;
// The picker's file does not fit in a task's path.
extern LPCWSTR strPathTooLong;
// A line break or another control character in Path or Parametr, or in the picker's file name.
extern LPCWSTR strControlInText, strControlInName;
// Warnings at start: timed starts cannot work (one text per reason), or others may change
// settings.ini.
extern LPCWSTR strNoWakeUpsNoAt, strNoWakeUpsNoDaemon, strNoWakeUpsNotAllowed, strSettingsUnsafe;
// Told once: why a task that falls while the machine sleeps is missed (one text per reason).
extern LPCWSTR strNoWakeNoSession, strNoWakeNoManager, strNoWakeOldSystemd, strNoWakeNoClock,
    strNoWakeNotAllowed;
// Soft-key labels (room for 15 characters each on the key).
extern LPCWSTR strKeySave, strKeySelect, strKeyCancel, strKeyClose;
// Task editor and program picker labels.
extern LPCWSTR strPathName, strParametrName, strTimeName, strHourName, strMinuteName, strPeriodName,
    strRepetitionName, strTimeLastAlarmName, strMondayName, strTuesdayName, strWednesdayName,
    strThursdayName, strFridayName, strSaturdayName, strSundayName, strAllTimes, strTextExt;
// What screen readers say for the editor's ">>" button, whose caption is symbols.
extern LPCWSTR strBrowseName;
// What screen readers call each screen (they all show the one title) and each list, and what they
// say of a task list without tasks.
extern LPCWSTR strMainScreenName, strTaskListName, strNewTaskName, strEditTaskName, strPreviewName,
    strRunTimesName, strPickerName, strFoldersName, strFilesName, strNoTasks;
// The window's title, which the screens of the dialogs show too.
extern LPCWSTR strSetupTitle;
// The Done button in the title bar of the editor, the preview and the picker.
extern LPCWSTR strKeyDone;
// The titles of the warning boxes and of the question before a deletion.
extern LPCWSTR strWarningCaption, strQuestionCaption;
// The picker's two fixed entries of the extension box: every file, and programs.
extern LPCWSTR strExtAll, strExtExe;

// One interface text: its key in language.ini, its built-in English text and the text itself.
struct InterfaceText {
    LPCWSTR key;
    LPCWSTR defaultText;
    LPCWSTR* text;
};
// Every interface text, in the order they are loaded.
std::span<const InterfaceText> InterfaceTexts();

// The shipped languages: one file a language in share/tidewake/languages (ProgramDataFolder),
// named as the locale it serves with ".ini", read as language.ini is.
inline constexpr WCHAR ShippedLanguagesFolder[] = u"languages\\";

// Sets every text from language.ini: a key of the unnamed section gives its value (an empty one
// too), a missing key the built-in default. language.ini in the install folder is the user's own
// and wins whole; where there is none that loads, the language shipped for the user's locale
// takes its place (its full name first, "pt_BR.ini", then its language, "pt.ini"); where there is
// none of those either, every text is the built-in default. Called once.
void LoadInterfaceTexts();
