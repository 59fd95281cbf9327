// The stand-alone message box on a display, as a module that MessageBoxW loads only when it has a
// box to show, so that a program's ordinary starts never load Qt.
//
// Not implemented: the box types and flags that msgbox_shape.cpp leaves out; owner windows;
// checking X authorisation before Qt connects (a display whose server refuses us ends the process
// inside Qt, which is why MessageBoxW calls this module in a child process).

#include "msgbox_shape.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

bool CanConnect(const std::string& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// A local X display ":N" or ":N.S" has its server's socket in /tmp/.X11-unix; a remote or
// otherwise spelt display is taken on trust.
bool XServerReachable(const char* display) {
    if (display[0] != ':') return true;
    std::string number(display + 1);
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return true;
    return CanConnect("/tmp/.X11-unix/X" + number);
}

// A Wayland display is a socket name in the runtime folder, or an absolute path.
bool WaylandServerReachable(const char* display) {
    if (display[0] == '/') return CanConnect(display);
    const char* runtime = NonEmptyEnv("XDG_RUNTIME_DIR");
    if (!runtime) return true;
    return CanConnect(std::string(runtime) + "/" + display);
}

// QApplication ends the whole program when its platform cannot connect, so it is made only where
// a display server answers.
bool DisplayReachable() {
    const char* x = NonEmptyEnv("DISPLAY");
    const char* wayland = NonEmptyEnv("WAYLAND_DISPLAY");
    return (x && XServerReachable(x)) || (wayland && WaylandServerReachable(wayland));
}

bool EnsureApplication() {
    if (QCoreApplication* existing = QCoreApplication::instance())
        return qobject_cast<QApplication*>(existing) != nullptr;
    if (!DisplayReachable()) return false;
    // QApplication keeps references to these for its whole life.
    static int argc = 1;
    static char name[] = "Tidewake";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    return true;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
TidewakeMessageBox(const char16_t* text, const char16_t* caption, unsigned type) {
    if (!EnsureApplication()) return -1;

    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setText(text ? QString::fromUtf16(text) : QString());
    box.setWindowTitle(caption ? QString::fromUtf16(caption) : QString());
    ShapeMessageBox(box, type);
    box.exec();
    return MessageBoxAnswer(box, type);
}
