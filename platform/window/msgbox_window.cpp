// Message boxes of a program that has windows: a box belongs to the program's window on the
// desktop, modal to it and centred over it. A box without an owner belongs to the screen in
// front, as a program with one window shows it; without any screen it stands alone on the desktop.
//
// Not implemented: the box types and flags that system/msgbox_shape.cpp leaves out.

#include "msgbox_shape.h"
#include "window_internal.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QThread>
#include <QWindow>

namespace {

// How long a box waits for the window it stands over to come on the screen: far more than a
// window manager takes to place a new window.
constexpr int PlacementWaitMs = 2000;
// The pause between two looks at the window while the window system gets on with it.
constexpr int PlacementPollMs = 5;

// A window shown a moment ago (Setup's, when the boxes at start come) is on the screen only once
// the window manager has placed it; until then the window system has it at the screen's corner,
// and a box centred over it would stand there.
void AwaitOnScreen(QWidget* window) {
    QWindow* handle = window ? window->windowHandle() : nullptr;
    const QDeadlineTimer limit(PlacementWaitMs);
    while (handle && !handle->isExposed() && !limit.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, PlacementPollMs);
        QThread::msleep(PlacementPollMs);
    }
}

// The desktop window that a box for this owner stands over, or null.
QWidget* BoxParent(HWND owner) {
    HWND__* top = LiveWindow(TopLevelOf(owner));
    if (!top) top = LiveWindow(GetForegroundWindow());
    if (!top || !top->screen) return nullptr;
    QWidget* window = ScreenWidget(top->screen)->window();
    return window->isVisible() ? window : nullptr;
}

int WindowMessageBox(HWND owner, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    QWidget* parent = BoxParent(owner);
    AwaitOnScreen(parent);
    QMessageBox box(parent);
    box.setWindowModality(box.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    // An empty caption titles a box with the program's name as its user knows it (SetShellTexts),
    // as Qt titles an untitled window with the application's name (here the desktop's
    // "tidewake-setup").
    box.setWindowTitle(!lpCaption   ? QStringLiteral("Error")
                       : *lpCaption ? ToQString(lpCaption)
                                    : UntitledBoxTitle());
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQString(lpText ? lpText : u""));
    ShapeMessageBox(box, uType);

    int answer = 0;
    if (BoxWatcher) {
        // Someone other than a person answers: the box is shown, then answered.
        box.show();
        answer = BoxWatcher(lpText, lpCaption, uType);
        box.hide();
    } else {
        box.exec();
        answer = MessageBoxAnswer(box, uType);
    }
    // The keyboard goes back to the window the box stood over.
    if (parent) {
        parent->activateWindow();
        NoteActivation(true);
    }
    return answer;
}

} // namespace

int (*BoxWatcher)(LPCWSTR text, LPCWSTR caption, UINT type) = nullptr;

void InstallWindowMessageBox() {
    SetMessageBoxHandler(WindowMessageBox);
}
