// settings.ini changed by another program (a second Setup, a text editor) while Setup shows it:
// Setup's saves keep those changes and act on the task the user chose.

#include "setup_fixture.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testutil::ReadFile;

namespace {

// A list of tasks told apart by their hours, every day at minute 0.
std::string TasksAt(const std::vector<const char*>& hours) {
    std::vector<TaskText> tasks;
    for (const char* hour : hours)
        tasks.push_back(Task(EveryDay, hour, "0"));
    return SettingsText(tasks);
}

// What the user does once the other program has changed the file.
enum class UserStep { New, Edit, Delete };

// The box texts, and the rows the list had when each box showed.
struct Shown {
    std::u16string text;
    int rows;
};

std::vector<Shown>& ShownBoxes() {
    static std::vector<Shown> shown;
    return shown;
}

int WatchBoxAndList(LPCWSTR text, LPCWSTR caption, UINT type) {
    ShownBoxes().push_back(
        {text ? text : u"", static_cast<int>(SendMessageW(TaskList, LVM_GETITEMCOUNT, 0, 0))});
    return SetupTest::WatchBox(text, caption, type);
}

} // namespace

struct ChangesElsewhereTest : SetupTest {
    void SetUp() override {
        SetupTest::SetUp();
        ShownBoxes().clear();
        SetMessageBoxWatcher(WatchBoxAndList);
    }

    // Another program replaces settings.ini as editors and Setup do: a new file renamed over the
    // old one.
    void ChangeElsewhere(const std::string& text) const {
        testutil::WriteFile(home / "settings.ini.other", text);
        std::filesystem::rename(home / "settings.ini.other", SettingsFile());
    }

    // The user selects the row and acts on it; the other program, if any, changes the file just
    // before, while the editor is open for New and Edit. New saves a task at 09:00 on no weekday,
    // Edit moves the task to 07:00, Delete answers Yes.
    void Act(UserStep step, int row, const std::optional<std::string>& other) {
        TapRow(row);
        if (step == UserStep::Delete) {
            if (other) ChangeElsewhere(*other);
            BoxAnswer() = IDYES;
            ChooseFromMenu(IDM_DELETE);
            PumpMessages();
            return;
        }
        Script({[&, step] {
            if (other) ChangeElsewhere(*other);
            const HWND dlg = GetForegroundWindow();
            if (step == UserStep::New)
                UserReplaceText(GetDlgItem(dlg, IDC_PATH), u"\\Windows\\app.exe");
            UserReplaceText(GetDlgItem(dlg, IDC_HOUR), step == UserStep::New ? u"9" : u"7");
            UserPressKey(dlg, VK_F1);
        }});
        ChooseFromMenu(step == UserStep::New ? IDM_NEW : IDM_EDIT);
        PumpMessages();
    }

    void Restart() {
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
        Boxes().clear();
        ShownBoxes().clear();
    }
};

TEST_F(ChangesElsewhereTest, ASaveKeepsWhatAnotherProgramChangedAndActsOnTheChosenTask) {
    const std::vector<const char*> three = {"1", "2", "3"};
    // A new task from the editor: 09:00, no weekday.
    const TaskText nine = Task("0000000", "9", "0");
    const auto withNine = [&](const std::vector<const char*>& hours) {
        std::vector<TaskText> tasks;
        for (const char* hour : hours)
            tasks.push_back(Task(EveryDay, hour, "0"));
        tasks.push_back(nine);
        return SettingsText(tasks);
    };
    struct Case {
        const char* name;
        std::string other; // what the other program leaves in the file
        UserStep step;
        int row;
        std::string saved;
    };
    const Case cases[] = {
        {"a task added elsewhere survives a new task, which goes after it",
         TasksAt({"1", "2", "3", "4"}), UserStep::New, 0, withNine({"1", "2", "3", "4"})},
        {"a task deleted elsewhere stays deleted when a new task is saved", TasksAt({"1", "3"}),
         UserStep::New, 0, withNine({"1", "3"})},
        {"a task added elsewhere survives an edit", TasksAt({"1", "2", "3", "4"}), UserStep::Edit,
         1, TasksAt({"1", "7", "3", "4"})},
        {"an edit lands on its task after a task before it was deleted elsewhere",
         TasksAt({"2", "3"}), UserStep::Edit, 1, TasksAt({"7", "3"})},
        {"an edit lands on its task after a task was put before it elsewhere",
         TasksAt({"5", "1", "2", "3"}), UserStep::Edit, 1, TasksAt({"5", "1", "7", "3"})},
        {"the last task deleted elsewhere does not come back with an edit", TasksAt({"1", "2"}),
         UserStep::Edit, 0, TasksAt({"7", "2"})},
        {"a task added elsewhere survives a deletion", TasksAt({"1", "2", "3", "4"}),
         UserStep::Delete, 1, TasksAt({"1", "3", "4"})},
        {"a deletion removes its task after a task before it was deleted elsewhere",
         TasksAt({"2", "3"}), UserStep::Delete, 1, TasksAt({"3"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(TasksAt(three));
        Start();
        Act(c.step, c.row, c.other);
        EXPECT_EQ(ReadFile(SettingsFile()), c.saved);
        // Told once the list shows the file as it is now.
        const int rows = static_cast<int>(Rows().size());
        std::vector<std::u16string> texts;
        for (const Shown& box : ShownBoxes())
            texts.push_back(box.text);
        if (c.step == UserStep::Delete) {
            EXPECT_EQ(texts, (std::vector<std::u16string>{strAreYouSure, strFileChanged}));
        } else {
            EXPECT_EQ(texts, std::vector<std::u16string>{strFileChanged});
        }
        ASSERT_FALSE(ShownBoxes().empty());
        EXPECT_EQ(ShownBoxes().back().rows, rows);
        EXPECT_EQ(rows, TaskCount);
        if (c.step == UserStep::Edit) {
            EXPECT_EQ(Utf8(Rows().at(SelectedRow())).substr(0, 11), "Time: 07:00")
                << "the edited task's row is selected where it is now";
        }
        Restart();
    }
}

TEST_F(ChangesElsewhereTest, AFileWrittenAgainWithTheSameTasksIsNoNews) {
    WriteSettings(TasksAt({"1", "2", "3"}));
    Start();
    Act(UserStep::Edit, 2, TasksAt({"1", "2", "3"}));
    EXPECT_EQ(ReadFile(SettingsFile()), TasksAt({"1", "2", "7"}));
    EXPECT_TRUE(ShownBoxes().empty());
}

TEST_F(ChangesElsewhereTest, ATaskChangedOrDeletedElsewhereIsNeitherSavedNorDeleted) {
    struct Case {
        const char* name;
        std::string other;
        UserStep step;
    };
    const Case cases[] = {
        {"an edit of a task deleted elsewhere", TasksAt({"1", "3"}), UserStep::Edit},
        {"an edit of a task changed elsewhere", TasksAt({"1", "5", "3"}), UserStep::Edit},
        {"a deletion of a task deleted elsewhere", TasksAt({"1", "3"}), UserStep::Delete},
        {"a deletion of a task changed elsewhere", TasksAt({"1", "5", "3"}), UserStep::Delete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(TasksAt({"1", "2", "3"}));
        Start();
        // The editor is closed by the refusal itself: the script leaves no dialog open.
        Act(c.step, 1, c.other);
        EXPECT_EQ(ReadFile(SettingsFile()), c.other) << "nothing is written";
        std::vector<std::u16string> texts;
        for (const Shown& box : ShownBoxes())
            texts.push_back(box.text);
        if (c.step == UserStep::Delete) {
            EXPECT_EQ(texts, (std::vector<std::u16string>{strAreYouSure, strTaskChanged}));
        } else {
            EXPECT_EQ(texts, std::vector<std::u16string>{strTaskChanged});
        }
        ASSERT_FALSE(ShownBoxes().empty());
        const int rows = c.other == TasksAt({"1", "3"}) ? 2 : 3;
        EXPECT_EQ(ShownBoxes().back().rows, rows) << "the list shows the file as it is now";
        EXPECT_EQ(static_cast<int>(Rows().size()), rows);
        Restart();
    }
}

TEST_F(ChangesElsewhereTest, ASaveWaitsWhileAnotherSetupChangesTheFile) {
    WriteSettings(TasksAt({"1", "2", "3"}));
    Start();
    // The other Setup holds the settings lock from before this one's Save until after its own
    // save. Were the save not to wait, it would go first and the other's save would then write
    // over it.
    std::promise<void> locked;
    std::thread other([&] {
        const HANDLE lock = CreateMutexW(nullptr, FALSE, SettingsMutexName);
        WaitForSingleObject(lock, INFINITE);
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ChangeElsewhere(TasksAt({"1", "2", "3", "4"}));
        ReleaseMutex(lock);
        CloseHandle(lock);
    });
    locked.get_future().wait();
    Script({[&] {
        const HWND dlg = GetForegroundWindow();
        UserReplaceText(GetDlgItem(dlg, IDC_HOUR), u"7");
        UserPressKey(dlg, VK_F1);
    }});
    ChooseFromMenu(IDM_EDIT);
    PumpMessages();
    other.join();
    EXPECT_EQ(ReadFile(SettingsFile()), TasksAt({"7", "2", "3", "4"}));
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{strFileChanged});
}

TEST_F(ChangesElsewhereTest, ARefillDropsWhatTheFileNoLongerHolds) {
    WriteSettings(TasksAt({"1", "2", "3"}));
    Start();
    // The list is filled again (as after any save) from a file that lost its last task.
    ChangeElsewhere(TasksAt({"1", "2"}));
    FillTaskList(TaskList, window);
    Act(UserStep::Edit, 0, std::nullopt);
    EXPECT_EQ(ReadFile(SettingsFile()), TasksAt({"7", "2"}));
}

namespace {

// Whether the settings lock was free each time a box showed: a box waits for the user, and a
// Setup that held the lock meanwhile would keep every other Setup from saving.
std::vector<bool>& LockFreeAtBoxes() {
    static std::vector<bool> free;
    return free;
}

int WatchBoxAndLock(LPCWSTR text, LPCWSTR caption, UINT type) {
    const HANDLE lock = CreateMutexW(nullptr, FALSE, SettingsMutexName);
    const bool free = lock && WaitForSingleObject(lock, 0) == WAIT_OBJECT_0;
    if (lock) {
        if (free) ReleaseMutex(lock);
        CloseHandle(lock);
    }
    LockFreeAtBoxes().push_back(free);
    return WatchBoxAndList(text, caption, type);
}

// Another Setup that holds the settings lock until told to let it go.
struct OtherSetupSaving {
    std::promise<void> locked, release;
    std::thread thread;
    OtherSetupSaving() {
        thread = std::thread([this] {
            const HANDLE lock = CreateMutexW(nullptr, FALSE, SettingsMutexName);
            WaitForSingleObject(lock, INFINITE);
            locked.set_value();
            // Let go at the latest after a while, so that a save that waits without limit
            // fails the test rather than stopping the run.
            release.get_future().wait_for(std::chrono::seconds(10));
            ReleaseMutex(lock);
            CloseHandle(lock);
        });
        locked.get_future().wait();
    }
    void LetGo() {
        if (!thread.joinable()) return;
        release.set_value();
        thread.join();
    }
    ~OtherSetupSaving() { LetGo(); }
};

} // namespace

struct SettingsLockTest : ChangesElsewhereTest {
    const DWORD defaultWait = SettingsLockWait;
    void SetUp() override {
        ChangesElsewhereTest::SetUp();
        LockFreeAtBoxes().clear();
        SetMessageBoxWatcher(WatchBoxAndLock);
    }
    void TearDown() override {
        SettingsLockWait = defaultWait;
        ChangesElsewhereTest::TearDown();
    }

    // The user saves a new task at 09:00 from the editor, or deletes row 1 and answers Yes. The
    // hour field as it stands once the boxes are answered; empty when the editor has closed.
    std::u16string SaveOrDelete(UserStep step) {
        if (step == UserStep::Delete) {
            BoxAnswer() = IDYES;
            ChooseFromMenu(IDM_DELETE);
            PumpMessages();
            return {};
        }
        std::u16string hourLeft;
        Script({[] {
                    const HWND dlg = GetForegroundWindow();
                    UserReplaceText(GetDlgItem(dlg, IDC_HOUR), u"9");
                    UserPressKey(dlg, VK_F1);
                },
                [&] {
                    const HWND dlg = GetForegroundWindow();
                    if (dlg == window) return;
                    hourLeft = Text(dlg, IDC_HOUR);
                    UserPressKey(dlg, VK_F2);
                }});
        ChooseFromMenu(IDM_NEW);
        PumpMessages();
        return hourLeft;
    }
};

// With a lock file that cannot be used two Setups could save over each other: nothing is saved,
// the user is told, and the entries stay in the editor.
TEST_F(SettingsLockTest, ALockFileThatCannotBeUsedSavesNothing) {
    const std::string lockFile = home / ".settings.lock";
    const std::string elsewhere = home / "elsewhere";
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a folder", [&] { std::filesystem::create_directory(lockFile); }},
        {"a link to a file of the user's",
         [&] {
             testutil::WriteFile(elsewhere, "");
             chmod(elsewhere.c_str(), 0600);
             std::filesystem::create_symlink(elsewhere, lockFile);
         }},
        {"a link to nothing", [&] { std::filesystem::create_symlink(elsewhere, lockFile); }},
    };
    for (const Case& c : cases) {
        for (const UserStep step : {UserStep::New, UserStep::Delete}) {
            SCOPED_TRACE(std::string(c.name) + (step == UserStep::New ? ", new task" : ", delete"));
            std::filesystem::remove_all(lockFile);
            std::filesystem::remove(elsewhere);
            c.make();
            const bool elsewhereBefore = std::filesystem::exists(elsewhere);
            WriteSettings(TasksAt({"1", "2", "3"}));
            Start();
            const std::u16string hourLeft = SaveOrDelete(step);
            EXPECT_EQ(ReadFile(SettingsFile()), TasksAt({"1", "2", "3"})) << "nothing is written";
            if (step == UserStep::New) {
                EXPECT_EQ(Boxes(), std::vector<std::u16string>{strSaveFailed});
                EXPECT_EQ(hourLeft, u"9") << "the entries stay in the editor";
            } else {
                EXPECT_EQ(Boxes(), (std::vector<std::u16string>{strAreYouSure, strSaveFailed}));
            }
            EXPECT_EQ(Rows().size(), 3u);
            EXPECT_EQ(std::filesystem::exists(elsewhere), elsewhereBefore)
                << "nothing is made through a link";
            if (elsewhereBefore) {
                EXPECT_EQ(ReadFile(elsewhere), "");
            }
            Restart();
        }
    }
}

// Another Setup that holds the lock for longer than a save waits: the save ends, saves nothing
// and says why; the entries stay in the editor, and a later Save goes through.
TEST_F(SettingsLockTest, ASaveWaitsForAnotherSetupABoundedTimeThenSaysSo) {
    SettingsLockWait = 200;
    for (const UserStep step : {UserStep::New, UserStep::Delete}) {
        SCOPED_TRACE(step == UserStep::New ? "new task" : "delete");
        WriteSettings(TasksAt({"1", "2", "3"}));
        Start();
        TapRow(1);
        OtherSetupSaving other;
        std::u16string hourLeft;
        std::string afterRefusal;
        if (step == UserStep::Delete) {
            SaveOrDelete(step);
            afterRefusal = ReadFile(SettingsFile());
            EXPECT_EQ(SelectedRow(), 1);
            other.LetGo();
            SaveOrDelete(step);
        } else {
            Script({[] {
                        const HWND dlg = GetForegroundWindow();
                        UserReplaceText(GetDlgItem(dlg, IDC_HOUR), u"9");
                        UserPressKey(dlg, VK_F1);
                    },
                    [&] {
                        const HWND dlg = GetForegroundWindow();
                        ASSERT_NE(dlg, window) << "the editor is still open";
                        hourLeft = Text(dlg, IDC_HOUR);
                        afterRefusal = ReadFile(SettingsFile());
                        other.LetGo();
                        UserPressKey(dlg, VK_F1);
                    }});
            ChooseFromMenu(IDM_NEW);
            PumpMessages();
            EXPECT_EQ(hourLeft, u"9");
        }
        EXPECT_EQ(afterRefusal, TasksAt({"1", "2", "3"})) << "nothing is saved while refused";
        if (step == UserStep::Delete) {
            EXPECT_EQ(Boxes(), (std::vector<std::u16string>{strAreYouSure, strOtherSetupSaving,
                                                            strAreYouSure}));
            EXPECT_EQ(ReadFile(SettingsFile()), TasksAt({"1", "3"}));
        } else {
            EXPECT_EQ(Boxes(), std::vector<std::u16string>{strOtherSetupSaving});
            std::vector<TaskText> four;
            for (const char* hour : {"1", "2", "3"})
                four.push_back(Task(EveryDay, hour, "0"));
            four.push_back(Task("0000000", "9", "0", "0", "0", ""));
            EXPECT_EQ(ReadFile(SettingsFile()), SettingsText(four));
        }
        Restart();
    }
}

// A box waits for the user; the lock is let go before any box of a save or deletion shows, so
// another Setup's save never waits for this user's answer.
TEST_F(SettingsLockTest, NoBoxShowsWhileTheLockIsHeld) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct Case {
        const char* name;
        UserStep step;
        bool writable;
        std::optional<std::string> other;
        std::vector<LPCWSTR*> boxes; // the texts as language.ini leaves them once Setup started
    };
    const Case cases[] = {
        {"a new task that cannot be written", UserStep::New, false, std::nullopt, {&strSaveFailed}},
        {"a deletion that cannot be written",
         UserStep::Delete,
         false,
         std::nullopt,
         {&strAreYouSure, &strSaveFailed}},
        {"a new task after a change elsewhere",
         UserStep::New,
         true,
         TasksAt({"1", "2", "3", "4"}),
         {&strFileChanged}},
        {"a deletion of a task changed elsewhere",
         UserStep::Delete,
         true,
         TasksAt({"1", "5", "3"}),
         {&strAreYouSure, &strTaskChanged}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(TasksAt({"1", "2", "3"}));
        Start();
        TapRow(1);
        // No file may grow past 16 bytes: the save cannot be written.
        rlimit small = old;
        small.rlim_cur = 16;
        if (!c.writable) setrlimit(RLIMIT_FSIZE, &small);
        if (c.other) ChangeElsewhere(*c.other);
        SaveOrDelete(c.step);
        setrlimit(RLIMIT_FSIZE, &old);
        std::vector<std::u16string> boxes;
        for (const LPCWSTR* text : c.boxes)
            boxes.emplace_back(*text);
        EXPECT_EQ(Boxes(), boxes);
        EXPECT_EQ(LockFreeAtBoxes(), std::vector<bool>(boxes.size(), true));
        LockFreeAtBoxes().clear();
        Restart();
    }
    std::signal(SIGXFSZ, oldHandler);
}

// settings.ini made unreadable while Setup shows it (a text editor wrote a byte that is not
// UTF-8): it is kept aside as at start, what the user changed is not saved in its place, and the
// user is told so, with the name it was kept under.
TEST_F(ChangesElsewhereTest, AFileThatBecameUnreadableIsKeptAsideAndToldNotSavedOver) {
    const std::string broken = TasksAt({"1", "2", "3"}) + "Path = caf\xE9\r\n";
    for (const UserStep step : {UserStep::New, UserStep::Edit, UserStep::Delete}) {
        SCOPED_TRACE(step == UserStep::New ? "new" : step == UserStep::Edit ? "edit" : "delete");
        WriteSettings(TasksAt({"1", "2", "3"}));
        Start();
        Act(step, 1, broken);
        const std::u16string told = FillInName(strSettingsUnreadable, u"settings.ini.unreadable");
        EXPECT_EQ(ReadFile(home / "settings.ini.unreadable"), broken);
        EXPECT_EQ(ReadFile(SettingsFile()), "[Settings]\r\nNumberOfTimes = 0\r\n")
            << "the user's change is not saved in its place";
        std::vector<std::u16string> texts;
        for (const Shown& box : ShownBoxes())
            texts.push_back(box.text);
        if (step == UserStep::Delete) {
            EXPECT_EQ(texts, (std::vector<std::u16string>{strAreYouSure, told}));
        } else {
            EXPECT_EQ(texts, std::vector<std::u16string>{told});
        }
        ASSERT_FALSE(ShownBoxes().empty());
        EXPECT_EQ(ShownBoxes().back().rows, 0) << "told once the list shows the empty file";
        EXPECT_EQ(GetForegroundWindow(), window);
        Restart();
        std::remove((home / "settings.ini.unreadable").c_str());
    }
}

TEST_F(ChangesElsewhereTest, AFileThatBecameUnreadableAndCannotBeMovedIsLeftWhole) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    const std::string broken = TasksAt({"1", "2", "3"}) + "Path = caf\xE9\r\n";
    WriteSettings(TasksAt({"1", "2", "3"}));
    // The lock file is there from an earlier save; the folder then lets nothing be moved.
    testutil::WriteFile(home / ".settings.lock", "");
    chmod((home / ".settings.lock").c_str(), 0600);
    Start();
    // A text editor writes the file in place.
    WriteSettings(broken);
    chmod(home.path.c_str(), 0500);
    Act(UserStep::New, 0, std::nullopt);
    chmod(home.path.c_str(), 0700);
    EXPECT_EQ(ReadFile(SettingsFile()), broken);
    ASSERT_EQ(ShownBoxes().size(), 1u);
    EXPECT_EQ(ShownBoxes().back().text, strSettingsLeftUnread);
    EXPECT_EQ(ShownBoxes().back().rows, 0);
}

// A save cut short leaves its temporary file; the next save, which holds the lock, removes it and
// nothing else.
TEST_F(ChangesElsewhereTest, ASaveRemovesWhatSavesCutShortLeftBehind) {
    WriteSettings(TasksAt({"1", "2", "3"}));
    for (const char* name : {"settings.ini.saving-k3Xq9Z", "settings.ini.unreadable",
                             "settings.ini.saving-k3Xq9", "language.ini.saving-k3Xq9Z"})
        testutil::WriteFile(home / name, "kept?");
    Start();
    EXPECT_TRUE(std::filesystem::exists(home / "settings.ini.saving-k3Xq9Z"))
        << "a start removes nothing";
    Act(UserStep::Edit, 0, std::nullopt);
    EXPECT_EQ(ReadFile(SettingsFile()), TasksAt({"7", "2", "3"}));
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(home.path))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left,
              (std::set<std::string>{".settings.lock", "settings.ini", "settings.ini.unreadable",
                                     "settings.ini.saving-k3Xq9", "language.ini.saving-k3Xq9Z"}));
}
