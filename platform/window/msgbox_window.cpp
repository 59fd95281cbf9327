// Message boxes of a program that has windows: a modal box in the program's own process, on top
// of its screens.
//
// Not implemented: the box types beyond MB_OK, MB_OKCANCEL and MB_YESNO (others show OK), help
// buttons, and owner windows (every box is modal for the whole program).

#include "window_internal.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

int WindowMessageBox(HWND, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    QMessageBox box;
    box.setWindowTitle(lpCaption ? ToQString(lpCaption) : QStringLiteral("Error"));
    box.setText(ToQString(lpText ? lpText : u""));
    switch (uType & 0xF0) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    if (uType & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    struct Button {
        QMessageBox::StandardButton qt;
        int answer;
    };
    std::vector<Button> buttons;
    switch (uType & 0xF) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    for (const Button& b : buttons)
        box.addButton(b.qt);
    const std::size_t def = (uType & 0xF00) == MB_DEFBUTTON2 && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons[def].qt);
    box.setEscapeButton(buttons.back().qt);

    int answer = 0;
    if (BoxWatcher) {
        // Someone other than a person answers: the box is shown, then answered.
        box.show();
        answer = BoxWatcher(lpText, lpCaption, uType);
        box.hide();
        return answer;
    }
    box.exec();
    for (const Button& b : buttons)
        if (box.clickedButton() == box.button(b.qt)) answer = b.answer;
    return answer ? answer : buttons.back().answer;
}

} // namespace

int (*BoxWatcher)(LPCWSTR text, LPCWSTR caption, UINT type) = nullptr;

void InstallWindowMessageBox() {
    SetMessageBoxHandler(WindowMessageBox);
}
