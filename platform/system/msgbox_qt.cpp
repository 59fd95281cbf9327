// The stand-alone message box on a display, as a module that MessageBoxW loads only when it has a
// box to show, so that a program's ordinary starts never load Qt.
//
// Not implemented: box types other than MB_OK, MB_OKCANCEL and MB_YESNO (they show an OK
// button); MB_DEFBUTTON3 and MB_DEFBUTTON4; owner windows; checking X authorisation before Qt
// connects (a display whose server refuses us ends the process inside Qt, which is why
// MessageBoxW calls this module in a child process).

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The few values this module needs, as device.h names them.
constexpr unsigned MB_OK = 0x00000000;
constexpr unsigned MB_OKCANCEL = 0x00000001;
constexpr unsigned MB_YESNO = 0x00000004;
constexpr unsigned MB_ICONHAND = 0x00000010;
constexpr unsigned MB_ICONQUESTION = 0x00000020;
constexpr unsigned MB_ICONEXCLAMATION = 0x00000030;
constexpr unsigned MB_ICONASTERISK = 0x00000040;
constexpr unsigned MB_DEFBUTTON2 = 0x00000100;
constexpr unsigned MB_TOPMOST = 0x00040000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

constexpr unsigned kTypeMask = 0x0000000F;
constexpr unsigned kIconMask = 0x000000F0;
constexpr unsigned kDefButtonMask = 0x00000F00;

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

QMessageBox::Icon IconFor(unsigned type) {
    switch (type & kIconMask) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
TidewakeMessageBox(const char16_t* text, const char16_t* caption, unsigned type) {
    if (!EnsureApplication()) return -1;

    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setText(text ? QString::fromUtf16(text) : QString());
    box.setWindowTitle(caption ? QString::fromUtf16(caption) : QString());
    box.setIcon(IconFor(type));
    if (type & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);

    bool second = (type & kDefButtonMask) == MB_DEFBUTTON2;
    QPushButton* first = nullptr;
    QPushButton* other = nullptr;
    int firstId = IDOK, otherId = IDOK, closeId = IDOK;
    switch (type & kTypeMask) {
    case MB_OKCANCEL:
        first = box.addButton(QMessageBox::Ok);
        other = box.addButton(QMessageBox::Cancel);
        firstId = IDOK;
        otherId = IDCANCEL;
        closeId = IDCANCEL;
        break;
    case MB_YESNO:
        first = box.addButton(QMessageBox::Yes);
        other = box.addButton(QMessageBox::No);
        firstId = IDYES;
        otherId = IDNO;
        closeId = IDNO;
        break;
    case MB_OK:
    default: first = box.addButton(QMessageBox::Ok); break;
    }
    box.setDefaultButton(second && other ? other : first);
    // Closing the window answers the box as its last button does.
    box.setEscapeButton(other ? other : first);

    box.exec();
    QAbstractButton* pressed = box.clickedButton();
    if (pressed == first) return firstId;
    if (other && pressed == other) return otherId;
    return closeId;
}
