// Setup's interface texts, read from language.ini or the language shipped for the user's locale,
// and the helpers that cut, fill in and check the texts Setup shows and stores.

#include "texts.h"

#include "common/settings.h"
#include "common/kept_files.h"
#include "core/files.h"

#include <algorithm>
#include <string>
#include <vector>

CSimpleIniW LanguageIni(/*a_bIsUtf8=*/false, /*a_bMultiKey=*/false, /*a_bMultiLine=*/false);

LPCWSTR langMenuName, langMenuExit, langMenuNew, langMenuEdit, langMenuDelete;
LPCWSTR strMo, strTu, strWe, strTh, strFr, strSa, strSu;
LPCWSTR strTime, strPeriodL, strmin, strrep, strday, strProg;
LPCWSTR strAreYouSure, strValidRepetition, strValidPeriod, strValidTime, strSaveFailed;
LPCWSTR strFileChanged, strTaskChanged, strPathTooLong, strControlInText, strControlInName;
LPCWSTR strOtherSetupSaving, strSettingsUnreadable, strSettingsLeftUnread;
LPCWSTR strNoWakeUpsNoAt, strNoWakeUpsNoDaemon, strNoWakeUpsNotAllowed, strSettingsUnsafe;
LPCWSTR strNoWakeNoSession, strNoWakeNoManager, strNoWakeOldSystemd, strNoWakeNoClock,
    strNoWakeNotAllowed;
LPCWSTR strKeySave, strKeySelect, strKeyCancel, strKeyClose;
LPCWSTR strPathName, strParametrName, strTimeName, strHourName, strMinuteName, strPeriodName,
    strRepetitionName, strTimeLastAlarmName, strMondayName, strTuesdayName, strWednesdayName,
    strThursdayName, strFridayName, strSaturdayName, strSundayName, strAllTimes, strTextExt;
LPCWSTR strBrowseName;
LPCWSTR strMainScreenName, strTaskListName, strNewTaskName, strEditTaskName, strPreviewName,
    strRunTimesName, strPickerName, strFoldersName, strFilesName, strNoTasks;
LPCWSTR strSetupTitle, strKeyDone, strWarningCaption, strQuestionCaption, strExtAll, strExtExe;

namespace {

// In the order they are loaded. "Programm" and "Parametr" are the program's own spellings, kept
// because translations are made against them.
const InterfaceText Texts[] = {
    {u"langMenuName", u"Menu", &langMenuName},
    {u"langMenuExit", u"Exit", &langMenuExit},
    {u"langMenuNew", u"New", &langMenuNew},
    {u"langMenuEdit", u"Edit", &langMenuEdit},
    {u"langMenuDelete", u"Delete", &langMenuDelete},
    {u"strMo", u"Mo", &strMo},
    {u"strTu", u"Tu", &strTu},
    {u"strWe", u"We", &strWe},
    {u"strTh", u"Th", &strTh},
    {u"strFr", u"Fr", &strFr},
    {u"strSa", u"Sa", &strSa},
    {u"strSu", u"Su", &strSu},
    {u"strTime", u"Time", &strTime},
    {u"strPeriodL", u"Period", &strPeriodL},
    {u"strmin", u"min", &strmin},
    {u"strrep", u"Repetition", &strrep},
    {u"strday", u"Days", &strday},
    {u"strProg", u"Programm", &strProg},
    {u"strAreYouSure", u"Are you sure?", &strAreYouSure},
    {u"strValidRepetition", u"Check count repetitions", &strValidRepetition},
    {u"strValidPeriod", u"Check the period", &strValidPeriod},
    {u"strValidTime", u"Please check your installation time", &strValidTime},
    {u"strKeySave", u"Save", &strKeySave},
    {u"strKeySelect", u"Select", &strKeySelect},
    {u"strKeyCancel", u"Cancel", &strKeyCancel},
    {u"strKeyClose", u"Close", &strKeyClose},
    {u"strPathName", u"Path", &strPathName},
    {u"strParametrName", u"Parametr", &strParametrName},
    {u"strTimeName", u"Time", &strTimeName},
    {u"strHourName", u"hour", &strHourName},
    {u"strMinuteName", u"minute", &strMinuteName},
    {u"strPeriodName", u"Period, min.", &strPeriodName},
    {u"strRepetitionName", u"Repetition", &strRepetitionName},
    {u"strTimeLastAlarmName", u"Time Last Alarm", &strTimeLastAlarmName},
    {u"strMondayName", u"Monday", &strMondayName},
    {u"strTuesdayName", u"Tuesday", &strTuesdayName},
    {u"strWednesdayName", u"Wednesday", &strWednesdayName},
    {u"strThursdayName", u"Thursday", &strThursdayName},
    {u"strFridayName", u"Friday", &strFridayName},
    {u"strSaturdayName", u"Saturday", &strSaturdayName},
    {u"strSundayName", u"Sunday", &strSundayName},
    {u"strAllTimes", u"All Times", &strAllTimes},
    // Read by screen readers for ">>", which opens the program picker.
    {u"strBrowseName", u"Browse", &strBrowseName},
    {u"strTextExt", u"Extension", &strTextExt},
    // Read by screen readers for the screens, which all show the one title, and for their lists.
    {u"strMainScreenName", u"Scheduled tasks", &strMainScreenName},
    {u"strTaskListName", u"Tasks", &strTaskListName},
    {u"strNewTaskName", u"New task", &strNewTaskName},
    {u"strEditTaskName", u"Edit task", &strEditTaskName},
    {u"strPreviewName", u"All run times", &strPreviewName},
    {u"strRunTimesName", u"Run times", &strRunTimesName},
    {u"strPickerName", u"Choose a program", &strPickerName},
    {u"strFoldersName", u"Folders", &strFoldersName},
    {u"strFilesName", u"Files", &strFilesName},
    // Read for the task list while it has no task.
    {u"strNoTasks", u"No tasks", &strNoTasks},
    // Shown when settings.ini cannot be written: the change is not kept.
    {u"strSaveFailed", u"The tasks could not be saved", &strSaveFailed},
    // Shown once the list shows settings.ini again after another program changed it.
    {u"strFileChanged",
     u"settings.ini was changed by another program; the list shows it as it is now",
     &strFileChanged},
    // Shown when the task being saved or deleted is no longer in settings.ini as it was.
    {u"strTaskChanged",
     u"This task was changed or deleted by another program, so nothing was saved; the list "
     u"shows settings.ini as it is now",
     &strTaskChanged},
    // Shown when another Setup held the settings lock for longer than a save waits: nothing was
    // saved, and the entries stay in the editor.
    {u"strOtherSetupSaving", u"Another Setup is saving the tasks. Try again in a moment.",
     &strOtherSetupSaving},
    // Shown when settings.ini could not be read (no read permission, bytes that are not UTF-8):
    // at start, or when it became so while Setup showed it. "%s" stands for the name it was kept
    // under beside settings.ini.
    {u"strSettingsUnreadable",
     u"settings.ini could not be read, so it was kept as %s and the list starts empty; nothing "
     u"was saved over it",
     &strSettingsUnreadable},
    // The same when it could not even be moved aside: nothing is ever saved over it.
    {u"strSettingsLeftUnread",
     u"settings.ini could not be read, nor kept aside, so it was left as it is: the list is empty "
     u"and nothing can be saved",
     &strSettingsLeftUnread},
    // Shown when the picker's file has a longer path than a task can hold: nothing is picked.
    {u"strPathTooLong",
     u"This file's path is longer than 259 characters, more than a task can hold", &strPathTooLong},
    // Shown when Path or Parametr holds a line break or another control character, which would
    // end the value in settings.ini: nothing is saved.
    {u"strControlInText",
     u"Path or Parametr holds a line break or another control character, which a task cannot keep: "
     u"nothing was saved",
     &strControlInText},
    // Shown when the picker's file has such a name: it shows, but is not picked.
    {u"strControlInName",
     u"This file's name holds a line break or another control character, which a task cannot keep: "
     u"pick another file",
     &strControlInName},
    // Shown once at start when no task could start at its time, by reason.
    {u"strNoWakeUpsNoAt",
     u"Tasks cannot start at their time: the at command is not installed (Debian package at)",
     &strNoWakeUpsNoAt},
    {u"strNoWakeUpsNoDaemon",
     u"Tasks cannot start at their time: the at daemon (atd) is not running",
     &strNoWakeUpsNoDaemon},
    {u"strNoWakeUpsNotAllowed",
     u"Tasks cannot start at their time: at.allow or at.deny does not let you use at",
     &strNoWakeUpsNotAllowed},
    // Told once, and again when the reason changes: why the machine is not woken for tasks.
    {u"strNoWakeNoSession",
     u"A task that falls while this machine sleeps is missed: Tidewake runs outside your "
     u"session, so it cannot have the machine woken",
     &strNoWakeNoSession},
    {u"strNoWakeNoManager",
     u"A task that falls while this machine sleeps is missed: there is no systemd user manager "
     u"or KDE power management to wake it",
     &strNoWakeNoManager},
    {u"strNoWakeOldSystemd",
     u"A task that falls while this machine sleeps is missed: this systemd does not let users "
     u"wake the machine (version 254 and later do)",
     &strNoWakeOldSystemd},
    {u"strNoWakeNoClock",
     u"A task that falls while this machine sleeps is missed: it has no real-time clock that "
     u"could wake it",
     &strNoWakeNoClock},
    {u"strNoWakeNotAllowed",
     u"A task that falls while this machine sleeps is missed: the system does not let you wake "
     u"the machine (it allows it to users at the machine)",
     &strNoWakeNotAllowed},
    // Shown once at start when settings.ini or its folder may be changed by others.
    {u"strSettingsUnsafe",
     u"Other users may change settings.ini or its folder, so Tidewake starts none of its tasks: "
     u"make both yours and writable by you alone",
     &strSettingsUnsafe},
    {u"strSetupTitle", u"Setup Tidewake", &strSetupTitle},
    // "ok" as the handheld's title bar showed it.
    {u"strKeyDone", u"ok", &strKeyDone},
    // A warning box's own caption is empty: this is what its window is titled.
    {u"strWarningCaption", u"Setup", &strWarningCaption},
    {u"strQuestionCaption", u"Tidewake Setup", &strQuestionCaption},
    {u"strExtAll", u"All", &strExtAll},
    {u"strExtExe", u"exe", &strExtExe},
};

// Shipped languages are small; a larger file is not one of them.
constexpr std::size_t ShippedLanguageSizeLimit = 1 << 20;

// Loads the language shipped for the user's locale into LanguageIni: "zh_CN.ini" for zh-CN, else
// "zh.ini". The invariant locale ("C", "POSIX", nothing set) has none. False when none loads.
bool LoadShippedLanguage() {
    WCHAR locale[LOCALE_NAME_MAX_LENGTH];
    if (!GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH) || !*locale) return false;
    std::u16string full = locale;
    std::replace(full.begin(), full.end(), u'-', u'_');
    const std::u16string language = full.substr(0, full.find(u'_'));
    std::vector<std::u16string> names{full};
    if (language != full) names.push_back(language);
    for (const std::u16string& name : names) {
        std::string bytes;
        if (!ReadProgramDataFile(ShippedLanguagesFolder + name + u".ini", bytes,
                                 ShippedLanguageSizeLimit))
            continue;
        LanguageIni.Reset();
        if (LoadIniText(LanguageIni, bytes) >= 0) return true;
    }
    LanguageIni.Reset();
    return false;
}

// Loads the install folder's language.ini into LanguageIni. It is kept beside settings.ini, so only
// this user's own regular file that nobody else may write counts, never one reached through a
// link: another user's file would decide every word, down to which soft key saves.
bool LoadInstalledLanguage() {
    std::string bytes;
    return ReadKeptFile(LanguagePath, bytes) && LoadIniText(LanguageIni, bytes) >= 0;
}

// Every text is readable from program start, before the file is looked at.
const bool DefaultsSet = [] {
    for (const InterfaceText& t : Texts)
        *t.text = t.defaultText;
    return true;
}();

} // namespace

std::span<const InterfaceText> InterfaceTexts() {
    return Texts;
}

void LoadInterfaceTexts() {
    const bool loaded = LoadInstalledLanguage() || LoadShippedLanguage();
    for (const InterfaceText& t : Texts)
        *t.text = loaded ? LanguageIni.GetValue(u"", t.key, t.defaultText) : t.defaultText;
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
