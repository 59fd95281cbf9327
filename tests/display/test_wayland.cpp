// Setup in a Wayland session, with no Qt platform named: it shows on the compositor under its
// application id and takes the keys the compositor sends it. run_on_wayland.sh starts the
// compositor (sway) around this program; wtype sends keys through it as a keyboard does.

#include "display/steps.h"
#include "setup_fixture.h"
#include "system/run_host_program.h"
#include "window/window_internal.h"

#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// fontconfig and the Wayland client library keep a little memory for the life of the process; it
// is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libwayland-client.so\nleak:libdbus-1.so\n";
}

namespace {

// Presses a key as the compositor's keyboard does.
void Key(const char* key) {
    const HostRunResult result = RunHostProgram({"wtype", "-k", key});
    EXPECT_TRUE(result.started && result.exitCode == 0) << "wtype -k " << key;
}

// What the compositor knows of its windows, as JSON.
std::string CompositorTree() {
    return RunHostProgram({"swaymsg", "-t", "get_tree"}).out;
}

struct WaylandTest : SetupTest {
    void SetUp() override {
        SetupTest::SetUp();
        ASSERT_TRUE(std::getenv("WAYLAND_DISPLAY")) << "run through run_on_wayland.sh";
        ASSERT_FALSE(std::getenv("QT_QPA_PLATFORM"));
    }
    static int SelectedRow() {
        return static_cast<int>(
            SendMessageW(TaskList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }
};

TEST_F(WaylandTest, SetupShowsUnderItsOwnIdAndTakesKeys) {
    WriteSettings(SettingsText({Task(EveryDay, "8", "0"), Task(EveryDay, "9", "0")}));
    Start();
    EXPECT_EQ(QGuiApplication::platformName(), "wayland");
    QWindow* shown = ScreenWidget(LiveWindow(window)->screen)->window()->windowHandle();
    ASSERT_TRUE(shown);

    display::Steps steps;
    steps.main = window;
    std::string tree;
    steps.Run({
        {"the compositor shows Setup's window", [&] { return shown->isExposed(); },
         [&] { tree = CompositorTree(); }},
        // The keys go to the task list at once: Down selects the second task.
        {"Setup has the keyboard", [&] { return shown->isActive(); }, [] { Key("Down"); }},
        {"Down moved to the next task", [] { return SelectedRow() == 1; }, [] { Key("F2"); }},
        {"F2 opened the menu", [&] { return IsPopupMenuOpen(window); }, [] { Key("Escape"); }},
        {"Esc closed the menu", [&] { return !IsPopupMenuOpen(window); }, nullptr},
    });
    // A dock links the window to Setup's menu entry and icon by this id.
    EXPECT_NE(tree.find(R"("app_id": "tidewake-setup")"), std::string::npos) << tree;
}

} // namespace
