// The files kept beside settings.ini: the ones the runner and Setup keep for themselves and the
// ones the user puts there for Setup. One table names each with the program that keeps it and its
// line in that program's --help; the runner's trust checks go by it, and both manual pages name
// every file of it.
#pragma once

#include "core/device.h"
#include "core/files.h"
#include "system/notify.h"
#include "system/wake_alarm.h"

#include <initializer_list>
#include <string>

// The planning lock makes clearing, planning and registering one step among the runners of one
// install folder: without it two runners started together (two quick saves in Setup, or a save
// while atd starts the runner) each clear before the other registers, and both wake-ups stay.
inline constexpr WCHAR PlanningMutexName[] = u"planning";
// The lock that Setups take around reading, changing and saving settings.ini.
inline constexpr WCHAR SettingsMutexName[] = u"settings";
// Their files, as MutexLockFile names them.
inline constexpr WCHAR PlanningLockPath[] = TIDEWAKE_INSTALL_FOLDER u".planning.lock";
inline constexpr WCHAR SettingsLockPath[] = TIDEWAKE_INSTALL_FOLDER u".settings.lock";
// The reason Setup last told why tasks do not wake the machine.
inline constexpr WCHAR WakeNoticePath[] = TIDEWAKE_INSTALL_FOLDER u".wake-notice";
// Setup's words in another language.
inline constexpr WCHAR LanguagePath[] = TIDEWAKE_INSTALL_FOLDER u"language.ini";
// The extensions the program picker offers besides "All" and "exe", one a line.
inline constexpr WCHAR ExtensionsPath[] = TIDEWAKE_INSTALL_FOLDER u"Extensions.txt";

enum class Keeper {
    Runner,
    Setup,
    User, // the user puts it there, and Setup reads it
};

struct KeptFile {
    LPCWSTR path; // its device path
    Keeper keeper;
    // For the runner's files: whether the runner does without it when it is not the user's own
    // (it is only a hint), rather than refuse to plan.
    bool onlyAHint;
    const char* help; // its line in the keeper's --help (Setup's, for the user's files)
};

// Every file kept beside settings.ini, in the order the programs' --help lists them.
inline constexpr KeptFile KeptFiles[] = {
    {PlanningLockPath, Keeper::Runner, false,
     "lets runners that start together plan one at a time"},
    {KnownJobsPath, Keeper::Runner, true,
     "what each job of your at queue was found to be, so a job is read once"},
    {WakeAlarmRecordPath, Keeper::Runner, false,
     "how the last wake alarm was armed, and alarms still to take back"},
    {LanguagePath, Keeper::User, false, "optional: Setup's words in another language"},
    {ExtensionsPath, Keeper::User, false,
     "optional: the extensions the program picker offers, one a line"},
    {SettingsLockPath, Keeper::Setup, false, "lets Setups save settings.ini one at a time"},
    {WakeNoticePath, Keeper::Setup, false,
     "why tasks do not wake the machine, as Setup last told it, so it is told once"},
};

// The file's name in the install folder.
LPCWSTR KeptFileName(const KeptFile& file);

// The lines of --help that list the files of these keepers, each name in a column of its own.
std::string KeptFilesHelp(std::initializer_list<Keeper> keepers);
