// Message boxes for programs that have no windowing of their own.
//
// Not implemented: box types other than MB_OK, MB_OKCANCEL and MB_YESNO (the others count as
// answered with OK); MB_DEFBUTTON3 and MB_DEFBUTTON4; an owner window (hWnd is ignored); help
// buttons, and the system-modal and task-modal flags.
//
// The real box lives in a separate module, tidewake-msgbox.so beside the program, and is loaded
// only when a box has to go on a display: the runner starts every few minutes and must not pay
// for a GUI toolkit on the starts that show nothing.

#include "core/device.h"
#include "core/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

MessageBoxHandler Handler = nullptr;

using ModuleBoxFn = int (*)(const char16_t* text, const char16_t* caption, unsigned type);

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

bool DisplayAvailable() {
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) return false;
    // Qt's headless platforms would show the box to nobody and wait for ever.
    if (const char* platform = std::getenv("QT_QPA_PLATFORM")) {
        std::string name(platform);
        name = name.substr(0, name.find_first_of(":;"));
        if (name == "offscreen" || name == "minimal") return false;
    }
    return true;
}

// The module's box function, or nullptr when the module is not beside the program.
ModuleBoxFn LoadModuleBox() {
    const std::string folder = ProgramFolder();
    if (folder.empty()) return nullptr;
    const std::string path = folder + "/tidewake-msgbox.so";
    // Never closed: a GUI toolkit does not survive being unloaded.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return nullptr;
    return reinterpret_cast<ModuleBoxFn>(dlsym(module, "TidewakeMessageBox"));
}

// The answer a box gets when nobody can press a button.
int DefaultButton(UINT uType) {
    bool second = (uType & MB_DEFMASK) == MB_DEFBUTTON2;
    switch (uType & MB_TYPEMASK) {
    case MB_OKCANCEL: return second ? IDCANCEL : IDOK;
    case MB_YESNO: return second ? IDNO : IDYES;
    default: return IDOK;
    }
}

} // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
    Handler = handler;
}

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    if (Handler) return Handler(hWnd, lpText, lpCaption, uType);

    if (DisplayAvailable()) {
        // The box runs in a child process: a display that turns the toolkit away (a wrong
        // XAUTHORITY, say) makes it end its process, and that must not end this program. The
        // child's exit code is the answer; anything else falls back to standard error.
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            const ModuleBoxFn box = LoadModuleBox();
            const int answer = box ? box(lpText, lpCaption, uType) : -1;
            _exit(answer > 0 && answer < 128 ? answer : 255);
        }
        int status = 0;
        if (child > 0) {
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            if (WIFEXITED(status) && WEXITSTATUS(status) > 0 && WEXITSTATUS(status) < 128)
                return WEXITSTATUS(status);
        }
    }

    std::string line;
    if (lpCaption && *lpCaption) line = WideToUtf8(lpCaption) + ": ";
    if (lpText) line += WideToUtf8(lpText);
    line += '\n';
    // One write, so that the box stays one line among other programs' output.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return DefaultButton(uType);
}
