// Message boxes of a program that has windows: a modal box in the program's own process, on top
// of its screens.
//
// Not implemented: the box types and flags that system/msgbox_shape.cpp leaves out, and owner
// windows (every box is modal for the whole program).

#include "msgbox_shape.h"
#include "window_internal.h"

#include <QMessageBox>

namespace {

int WindowMessageBox(HWND, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    QMessageBox box;
    box.setWindowTitle(lpCaption ? ToQString(lpCaption) : QStringLiteral("Error"));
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
