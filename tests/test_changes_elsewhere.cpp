// settings.ini changed by another program (a second Setup, a text editor) while Setup shows it:
// Setup's saves keep those changes and act on the task the user chose.

#include "setup_fixture.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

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
