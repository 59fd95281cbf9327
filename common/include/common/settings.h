// The task settings file, shared by the runner and Setup: its fixed path, its section and key
// names, the options of the INI objects that hold it, and loading and saving it.
#pragma once

#include "core/device.h"
#include "core/files.h"

#include "common/simple_ini.h"

#include <vector>

// The file, fixed on the device in the install folder.
inline constexpr WCHAR SettingsPath[] = TIDEWAKE_INSTALL_FOLDER u"settings.ini";

inline constexpr WCHAR SettingsSection[] = u"Settings";
inline constexpr WCHAR NumberOfTimesKey[] = u"NumberOfTimes";
inline constexpr WCHAR PathKey[] = u"Path";
inline constexpr WCHAR ArgKey[] = u"Arg";
inline constexpr WCHAR HourKey[] = u"Hour";
inline constexpr WCHAR MinuteKey[] = u"Minute";
inline constexpr WCHAR PeriodKey[] = u"Period";
inline constexpr WCHAR RepetitionKey[] = u"Repetition";

// An INI object as both programs use it: UTF-8 storage off, multiple keys off, multi-line values
// off, spaces around the equals sign on. The caller deletes it.
CSimpleIniW* NewSettingsIni();

// Loads a file given by its device path into the object, over what it holds already. Any object
// made with the options above may be given, not only one from NewSettingsIni. A leading
// UTF-8 byte-order mark is an encoding mark, not text. A file that is missing, unreadable or not
// UTF-8 or holds a NUL byte leaves the object as it was and gives SI_FILE (missing or unreadable)
// or SI_FAIL.
SI_Error LoadIniFile(CSimpleIniW& ini, LPCWSTR devicePath);
// The same for a file's bytes read some other way (SI_FAIL for text that cannot be loaded).
SI_Error LoadIniText(CSimpleIniW& ini, std::string_view bytes);

// Saves the object in the file's layout (CR LF line ends, no byte-order mark), replacing the file
// at once: on failure the old file stays whole.
SI_Error SaveIniFile(CSimpleIniW& ini, LPCWSTR devicePath);

// The decimal value of a key; an absent section or key counts as 0.
int GetIniNumber(const CSimpleIniW& ini, LPCWSTR section, LPCWSTR key);

// The keys of one section with their values, so a task's values are read in one pass.
using SectionKeys = CSimpleIniW::TKeyVal;

// A task's Hour and Minute name a minute of the day, and its period and repetition count
// minutes within that day.
inline constexpr int MinutesInDay = 1440;

// A task's stored texts, each null when its key is absent.
struct TaskTexts {
    LPCWSTR days[7]; // by weekday key, "0" (Sunday) to "6"
    LPCWSTR path, arg, hour, minute, period, repetition;
};

// Every key of a task's section, in the order the editor writes them, and which of the task's
// texts it holds. The reader, the deletion (which moves each key of the later tasks down one
// section) and the editor's save all go through this list: a key missing from one of them would
// leave a moved task holding the deleted task's value.
struct TaskKey {
    LPCWSTR name;
    int day;                  // the weekday of "0" (Sunday) to "6"; -1 for the other keys
    LPCWSTR TaskTexts::*text; // where the other keys' text goes
};
inline constexpr TaskKey TaskKeys[] = {
    {u"0", 0, nullptr},
    {u"1", 1, nullptr},
    {u"2", 2, nullptr},
    {u"3", 3, nullptr},
    {u"4", 4, nullptr},
    {u"5", 5, nullptr},
    {u"6", 6, nullptr},
    {PathKey, -1, &TaskTexts::path},
    {ArgKey, -1, &TaskTexts::arg},
    {HourKey, -1, &TaskTexts::hour},
    {MinuteKey, -1, &TaskTexts::minute},
    {PeriodKey, -1, &TaskTexts::period},
    {RepetitionKey, -1, &TaskTexts::repetition},
};

// The text a key holds among a task's texts, to be set.
inline LPCWSTR& TaskKeyText(TaskTexts& texts, const TaskKey& key) {
    return key.day >= 0 ? texts.days[key.day] : texts.*key.text;
}
// The text a key holds among a task's texts, to be read.
inline LPCWSTR TaskKeyText(const TaskTexts& texts, const TaskKey& key) {
    return key.day >= 0 ? texts.days[key.day] : texts.*key.text;
}

// The texts of a task's section as they stand, found in one pass over its keys: a key matches
// a name of TaskKeys whatever its letter case, and a text stays null when its key is absent.
void ReadTaskTexts(const SectionKeys& keys, TaskTexts& texts);

// Writes a task's texts into its section, each key that has one; keys without one stay as they
// are.
void WriteTaskTexts(CSimpleIniW& ini, LPCWSTR section, const TaskTexts& texts);

struct TaskSection {
    int index;
    const SectionKeys* keys;
};

// The task sections that exist below count, in increasing order of their index. Only a name in
// canonical decimal form (no sign, no leading zero) names a task; a task without a section has
// no values, so the work is bounded by the sections that exist, however large count is.
std::vector<TaskSection> TaskSectionsBelow(const CSimpleIniW& ini, int count);
