// What Setup tells at start of waking the machine for tasks: why it cannot, once per reason.
#include "setup_fixture.h"

namespace {

WakeAlarmState AlarmAnswer = WakeAlarmState::Ready;
NotificationService AtAnswer = NotificationService::Ready;
WakeAlarmState AnswerAlarm() {
    return AlarmAnswer;
}
NotificationService AnswerAt() {
    return AtAnswer;
}

struct WakeNoticeTest : SetupTest {
    // One start of Setup with the machine as given; the boxes it showed.
    std::vector<std::u16string> StartWith(WakeAlarmState alarm,
                                          NotificationService at = NotificationService::Ready) {
        AlarmAnswer = alarm;
        AtAnswer = at;
        CheckWakeAlarmService = AnswerAlarm;
        CheckWakeUpService = AnswerAt;
        Boxes().clear();
        Start();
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
        LPCWSTR* text;
    };
    const Case cases[] = {
        {"no session", WakeAlarmState::NoSession, &strNoWakeNoSession},
        {"no user manager", WakeAlarmState::NoUserManager, &strNoWakeNoManager},
        {"systemd too old", WakeAlarmState::SystemdTooOld, &strNoWakeOldSystemd},
        {"no real-time clock", WakeAlarmState::NoClock, &strNoWakeNoClock},
        {"refused otherwise", WakeAlarmState::NotAllowed, &strNoWakeNotAllowed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StartWith(c.state), std::vector<std::u16string>{*c.text});
        EXPECT_TRUE(StartWith(c.state).empty()) << "the same reason is not told again";
    }
}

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
    EXPECT_EQ(StartWith(WakeAlarmState::NoClock), std::vector<std::u16string>{strNoWakeNoClock});
}

// Setup's texts come from language.ini like every other.
TEST_F(WakeNoticeTest, TheReasonsTextComesFromLanguageIni) {
    WriteLanguage("strNoWakeNoManager = Kein Wecker\r\n");
    EXPECT_EQ(StartWith(WakeAlarmState::NoUserManager),
              std::vector<std::u16string>{u"Kein Wecker"});
}

} // namespace
