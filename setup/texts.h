// Setup's interface texts: every word it shows of its own, with built-in English defaults that
// language.ini in the install folder can replace; and the helpers that cut, fill in and check the
// texts Setup shows and stores.
#pragma once

#include "core/device.h"
#include "core/files.h"

#include "common/simple_ini.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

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

// What of a text fits a buffer of `room` characters with its terminator: a longer text is cut,
// never in the middle of a character.
std::u16string_view CutToRoom(std::u16string_view text, std::size_t room);
// Copies what of a text fits a buffer of `room` characters into it, terminated; returns the
// number of characters copied.
std::size_t CopyToRoom(std::u16string_view text, WCHAR* buffer, std::size_t room);
// The part of a device path after its last separator.
std::u16string_view FileNameOf(std::u16string_view devicePath);
// The text with its first "%s" replaced by the name; any other "%" stays as written.
std::u16string FillInName(std::u16string_view text, std::u16string_view name);
// Whether a text holds a line break or another control character (C0, DEL, C1, the line and
// paragraph separators), which no value of settings.ini may hold.
bool HoldsControlCharacter(std::u16string_view text);
