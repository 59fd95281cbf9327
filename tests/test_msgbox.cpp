// MessageBoxW without a display: the box becomes one line on standard error and is answered with
// its default button; a program's own handler takes the box instead.

#include "core/device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct BoxCase {
    const char* name;
    LPCWSTR text;
    LPCWSTR caption;
    UINT type;
    std::string line;
    int answer;
};

// Runs one box with standard error captured; returns what was written there.
std::string RunBox(const BoxCase& c, int* answer) {
    testing::internal::CaptureStderr();
    *answer = MessageBoxW(nullptr, c.text, c.caption, c.type);
    return testing::internal::GetCapturedStderr();
}

class MessageBoxWithoutDisplay : public testing::Test {
  protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        SetMessageBoxHandler(nullptr);
    }
};

TEST_F(MessageBoxWithoutDisplay, WritesOneLineAndAnswersWithTheDefaultButton) {
    const BoxCase cases[] = {
        {"caption and text, OK box -> IDOK", u"Task started", u"Tidewake", MB_OK,
         "Tidewake: Task started\n", IDOK},
        {"Russian text, empty caption -> text alone", u"Очистка уведомлений", u"", MB_OK,
         "Очистка уведомлений\n", IDOK},
        {"null caption -> text alone", u"No tasks", nullptr, MB_OK, "No tasks\n", IDOK},
        {"null text -> caption and separator", nullptr, u"Tidewake", MB_OK, "Tidewake: \n", IDOK},
        {"OK/Cancel -> IDOK", u"Delete?", u"Setup", MB_OKCANCEL, "Setup: Delete?\n", IDOK},
        {"OK/Cancel, second button default -> IDCANCEL", u"Delete?", u"Setup",
         MB_OKCANCEL | MB_DEFBUTTON2, "Setup: Delete?\n", IDCANCEL},
        {"Yes/No -> IDYES", u"Run now?", u"Setup", MB_YESNO | MB_ICONQUESTION, "Setup: Run now?\n",
         IDYES},
        {"Yes/No, second button default -> IDNO", u"Run now?", u"Setup", MB_YESNO | MB_DEFBUTTON2,
         "Setup: Run now?\n", IDNO},
        {"icon and topmost flags do not change the answer", u"Failed", u"Tidewake",
         MB_OK | MB_ICONHAND | MB_TOPMOST, "Tidewake: Failed\n", IDOK},
        {"unsupported type (abort/retry/ignore) -> first button, IDOK", u"Oops", u"Tidewake", 0x2,
         "Tidewake: Oops\n", IDOK},
    };
    for (const BoxCase& c : cases) {
        int answer = 0;
        std::string written = RunBox(c, &answer);
        EXPECT_EQ(written, c.line) << c.name;
        EXPECT_EQ(answer, c.answer) << c.name;
    }
}

// A display variable with no server behind it: the box module (when it sits beside the test)
// must report that instead of letting Qt end the program, and the box falls back to standard
// error.
TEST_F(MessageBoxWithoutDisplay, DisplayWithoutServerFallsBackToStandardError) {
    struct EnvCase {
        const char* name;
        const char* variable;
        const char* value;
    };
    const EnvCase envs[] = {
        {"local X display with no server", "DISPLAY", ":987"},
        {"X display and screen with no server", "DISPLAY", ":987.1"},
        {"Wayland socket that does not exist", "WAYLAND_DISPLAY", "/nonexistent/tidewake-wayland"},
    };
    for (const EnvCase& e : envs) {
        setenv(e.variable, e.value, 1);
        int answer = 0;
        std::string written =
            RunBox({e.name, u"Run now?", u"Setup", MB_YESNO | MB_DEFBUTTON2, "", 0}, &answer);
        unsetenv(e.variable);
        EXPECT_EQ(written, "Setup: Run now?\n") << e.name;
        EXPECT_EQ(answer, IDNO) << e.name;
    }
}

struct HandlerCall {
    int calls = 0;
    HWND hWnd = nullptr;
    std::u16string text, caption;
    UINT type = 0;
} Seen;

int RecordingHandler(HWND hWnd, LPCWSTR text, LPCWSTR caption, UINT type) {
    ++Seen.calls;
    Seen.hWnd = hWnd;
    Seen.text = text;
    Seen.caption = caption;
    Seen.type = type;
    return IDCANCEL;
}

TEST_F(MessageBoxWithoutDisplay, HandlerTakesTheBoxInstead) {
    Seen = {};
    SetMessageBoxHandler(RecordingHandler);
    HWND owner = reinterpret_cast<HWND>(0x1234);
    testing::internal::CaptureStderr();
    int answer = MessageBoxW(owner, u"Delete?", u"Setup", MB_OKCANCEL | MB_TOPMOST);
    std::string written = testing::internal::GetCapturedStderr();
    SetMessageBoxHandler(nullptr);

    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(written, "");
    EXPECT_EQ(Seen.calls, 1);
    EXPECT_EQ(Seen.hWnd, owner);
    EXPECT_EQ(Seen.text, u"Delete?");
    EXPECT_EQ(Seen.caption, u"Setup");
    EXPECT_EQ(Seen.type, MB_OKCANCEL | MB_TOPMOST);

    // Reset: the next box goes back to standard error.
    testing::internal::CaptureStderr();
    answer = MessageBoxW(nullptr, u"Done", nullptr, MB_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Done\n");
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(Seen.calls, 1);
}

} // namespace
