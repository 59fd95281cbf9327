// What Setup tells at start of waking the machine for tasks: why it cannot, once per reason.
#include "setup_fixture.h"

#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The two answers are globals because the hooks they feed are plain functions that take no
// arguments.
WakeAlarmState AlarmAnswer = WakeAlarmState::Ready;
NotificationService AtAnswer = NotificationService::Ready;
WakeAlarmState AnswerAlarm() {
    return AlarmAnswer;
}
NotificationService AnswerAt() {
    return AtAnswer;
}

// Plays one complete life of Setup per call. The home folder is left alone between calls, so what
// an earlier start noted there still counts in the next.
struct WakeNoticeTest : SetupTest {
    // One start of Setup with the machine as given; the boxes it showed.
    std::vector<std::u16string> StartWith(WakeAlarmState alarm,
                                          NotificationService at = NotificationService::Ready) {
        // The answers and hooks have to be in place before Start(), during which Setup asks for
        // them.
        AlarmAnswer = alarm;
        AtAnswer = at;
        CheckWakeAlarmService = AnswerAlarm;
        CheckWakeUpService = AnswerAt;
        Boxes().clear();
        Start();
        // A copy, taken before the window is destroyed and Setup is reset.
        std::vector<std::u16string> boxes = Boxes();
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
        return boxes;
    }
};

TEST_F(WakeNoticeTest, EachReasonIsToldWithItsOwnTextOnce) {
    struct Case {
        const char* name;
        WakeAlarmState state;
        // The address of the text variable and not its value, so a row compares with what the
        // variable holds at that time, not when the table was built.
        LPCWSTR* text;
    };
    const Case cases[] = {
        {"no session", WakeAlarmState::NoSession, &strNoWakeNoSession},
        {"no user manager", WakeAlarmState::NoUserManager, &strNoWakeNoManager},
        {"systemd too old", WakeAlarmState::SystemdTooOld, &strNoWakeOldSystemd},
        {"no real-time clock", WakeAlarmState::NoClock, &strNoWakeNoClock},
        {"refused otherwise", WakeAlarmState::NotAllowed, &strNoWakeNotAllowed},
    };
    // The rows share one home, so each new reason follows a different one already told, and must
    // be told without a successful start in between.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StartWith(c.state), std::vector<std::u16string>{*c.text});
        EXPECT_TRUE(StartWith(c.state).empty()) << "the same reason is not told again";
    }
}

// The rows are one sequence of starts and cannot be reordered: what each expects depends on the
// reasons told and the successful starts before it.
TEST_F(WakeNoticeTest, AReasonComesBackOnlyAfterTheMachineCouldBeWoken) {
    const struct {
        const char* name;
        WakeAlarmState state;
        std::vector<std::u16string> boxes;
    } starts[] = {
        {"the machine wakes: nothing to tell", WakeAlarmState::Ready, {}},
        {"systemd refuses: told", WakeAlarmState::SystemdTooOld, {strNoWakeOldSystemd}},
        {"still refused: quiet", WakeAlarmState::SystemdTooOld, {}},
        {"another reason: told", WakeAlarmState::NoSession, {strNoWakeNoSession}},
        {"the machine wakes again", WakeAlarmState::Ready, {}},
        {"the first reason once more: told anew",
         WakeAlarmState::SystemdTooOld,
         {strNoWakeOldSystemd}},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(StartWith(s.state), s.boxes);
    }
}

// When the at queue itself does not work no task starts at all; that is the one thing to say.
TEST_F(WakeNoticeTest, NothingOfWakingWhenTasksCannotStartAtAll) {
    EXPECT_EQ(StartWith(WakeAlarmState::NoClock, NotificationService::NoDaemon),
              std::vector<std::u16string>{strNoWakeUpsNoDaemon});
    // The same reason is told as soon as the at queue works, which shows that the start before did
    // not note it as told.
    EXPECT_EQ(StartWith(WakeAlarmState::NoClock), std::vector<std::u16string>{strNoWakeNoClock});
}

// .wake-notice is a kept file: a link or a FIFO there is neither believed nor written through,
// so the reason is told, and what the link leads to stays as it was.
TEST_F(WakeNoticeTest, ANoticeFileThatIsNotTheUsersOwnIsNeitherBelievedNorWritten) {
    const std::string notice = home / ".wake-notice";
    const std::string elsewhere = home / "elsewhere";
    struct Case {
        const char* name;
        std::function<void()> make;
        // Keeps "must not exist" apart from "must hold this text".
        std::optional<std::string> elsewhereAfter; // nullopt: not there
    };
    const Case cases[] = {
        {"a link to a file that says the reason was told",
         [&] {
             testutil::WriteFile(elsewhere, "no-session\n");
             std::filesystem::create_symlink(elsewhere, notice);
         },
         "no-session\n"},
        {"a link to nothing", [&] { std::filesystem::create_symlink(elsewhere, notice); },
         std::nullopt},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(notice.c_str(), 0600), 0); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the link itself and not what it leads to, which is why the target needs its own
        // removal.
        std::filesystem::remove(notice);
        std::filesystem::remove(elsewhere);
        c.make();
        // The second start must show the box again: had the first one managed to note the reason,
        // the second would be quiet.
        for (int start = 0; start < 2; ++start) {
            EXPECT_EQ(StartWith(WakeAlarmState::NoSession),
                      std::vector<std::u16string>{strNoWakeNoSession});
        }
        // symlink_status does not follow a link, so this fails if the notice was replaced by a
        // regular file, even where the link leads to one.
        EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(notice)));
        if (c.elsewhereAfter) {
            EXPECT_EQ(testutil::ReadFile(elsewhere), *c.elsewhereAfter);
        } else {
            // Writing through a link to nothing would have created this file.
            EXPECT_FALSE(std::filesystem::exists(elsewhere));
        }
    }
}

TEST_F(WakeNoticeTest, AnotherUsersNoticeFileIsNeitherBelievedNorWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const std::string notice = home / ".wake-notice";
    testutil::WriteFile(notice, "no-session\n");
    // Any owner other than the user running the test serves here.
    ASSERT_EQ(chown(notice.c_str(), 65534, 65534), 0);
    // The file already names this very reason, so the box shows that its content was not believed.
    EXPECT_EQ(StartWith(WakeAlarmState::NoSession),
              std::vector<std::u16string>{strNoWakeNoSession});
    // A start that can wake the machine normally makes Setup forget the reason told. This file
    // must keep its text even then.
    EXPECT_EQ(StartWith(WakeAlarmState::Ready), std::vector<std::u16string>{});
    EXPECT_EQ(testutil::ReadFile(notice), "no-session\n");
}

// Setup's texts come from language.ini like every other.
TEST_F(WakeNoticeTest, TheReasonsTextComesFromLanguageIni) {
    // Written before the start, which is when the text is taken over. The expected value is
    // spelled out, since comparing with strNoWakeNoManager would also pass if the file were
    // ignored.
    WriteLanguage("strNoWakeNoManager = Kein Wecker\r\n");
    EXPECT_EQ(StartWith(WakeAlarmState::NoUserManager),
              std::vector<std::u16string>{u"Kein Wecker"});
}

} // namespace
