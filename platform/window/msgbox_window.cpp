// Message boxes of a program that has windows: a box belongs to the program's window on the
// desktop, modal to it and centred over it. A box without an owner belongs to the screen in
// front, as a program with one window shows it; without any screen it stands alone on the desktop.
//
// Not implemented: the box types and flags that system/msgbox_shape.cpp leaves out.

#include "msgbox_shape.h"
#include "window_internal.h"

#include <QMessageBox>

namespace {

// The desktop window that a box for this owner stands over, or null.
QWidget* BoxParent(HWND owner) {
    HWND__* top = LiveWindow(TopLevelOf(owner));
    if (!top) top = LiveWindow(GetForegroundWindow());
    if (!top || !top->screen) return nullptr;
    QWidget* window = ScreenWidget(top->screen)->window();
    return window->isVisible() ? window : nullptr;
}

int WindowMessageBox(HWND owner, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    QMessageBox box(BoxParent(owner));
    box.setWindowModality(box.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    box.setWindowTitle(lpCaption ? ToQString(lpCaption) : QStringLiteral("Error"));
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQString(lpText ? lpText : u""));
    ShapeMessageBox(box, uType);

    if (BoxWatcher) {
        // Someone other than a person answers: the box is shown, then answered.
        box.show();
        const int answer = BoxWatcher(lpText, lpCaption, uType);
        box.hide();
        return answer;
    }
    box.exec();
    return MessageBoxAnswer(box, uType);
}

} // namespace

int (*BoxWatcher)(LPCWSTR text, LPCWSTR caption, UINT type) = nullptr;

void InstallWindowMessageBox() {
    SetMessageBoxHandler(WindowMessageBox);
}
