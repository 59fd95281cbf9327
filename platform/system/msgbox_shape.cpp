// Box types to Qt message boxes and back, for both message boxes.
//
// Not implemented: box types other than MB_OK, MB_OKCANCEL and MB_YESNO (they show an OK
// button); MB_DEFBUTTON3 and MB_DEFBUTTON4; help buttons.

#include "msgbox_shape.h"

#include <QMessageBox>

#include <vector>

namespace {

struct Button {
    QMessageBox::StandardButton qt;
    int answer;
};

// The buttons of a type, in the order they stand; the last is the one that closing answers.
std::vector<Button> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

void ShapeMessageBox(QMessageBox& box, UINT type) {
    box.setIcon(IconOf(type));
    if (type & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const std::vector<Button> buttons = ButtonsOf(type);
    for (const Button& b : buttons)
        box.addButton(b.qt);
    const bool second = (type & MB_DEFMASK) == MB_DEFBUTTON2 && buttons.size() > 1;
    box.setDefaultButton(buttons[second ? 1 : 0].qt);
    box.setEscapeButton(buttons.back().qt);
}

int MessageBoxAnswer(const QMessageBox& box, UINT type) {
    const std::vector<Button> buttons = ButtonsOf(type);
    const QAbstractButton* pressed = box.clickedButton();
    for (const Button& b : buttons)
        if (pressed && pressed == box.button(b.qt)) return b.answer;
    return buttons.back().answer;
}
