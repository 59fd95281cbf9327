// settings.ini as Setup holds it while other programs may change it too: the first load on a second
// core, loading again only a version not held already, keeping an unreadable file aside, the lock
// around a change, and saving.

#include "setup.h"

#include "core/files.h"
#include "core/second_thread.h"
#include "common/settings.h"
#include "texts.h"

#include <cstdlib>
#include <future>
#include <optional>

CSimpleIniW SettingsIni(/*a_bIsUtf8=*/false, /*a_bMultiKey=*/false, /*a_bMultiLine=*/false);
int TaskCount = 0;
LPCWSTR RefreshNotice = nullptr;
DWORD SettingsLockWait = 3000;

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

} // namespace

void StartEarlySettingsLoad() {
    if (EarlySettingsLoad.valid()) return;
    // What the load shares with this thread is settled here first: the install folder that device
    // paths map to.
    InstallFolder();
    EarlySettingsLoad = StartOnSecondThread(LoadSettingsFile);
}

void FinishEarlySettingsLoad() {
    if (EarlySettingsLoad.valid()) EarlySettingsLoad.get();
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

SI_Error SaveSettings() {
    // Whether or not the save worked, the next OpenSettings reads the file again.
    HeldSettings.reset();
    return SaveIniFile(SettingsIni, SettingsPath);
}
