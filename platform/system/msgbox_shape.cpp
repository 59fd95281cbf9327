// Box types to Qt message boxes and back, for both message boxes.
//
// Not implemented: box types other than MB_OK, MB_OKCANCEL and MB_YESNO (they show an OK
// button); MB_DEFBUTTON3 and MB_DEFBUTTON4; help buttons.

#include "msgbox_shape.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSpacerItem>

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

// Room the window manager's decoration takes beside a box's title: its icon and close button.
constexpr int TitleDecorationRoom = 120;

// A box is at least as wide as its title, so the window manager need not cut it short. (Qt sizes
// a message box from its text and buttons alone; a spacer as wide as the title widens it.)
void MakeRoomForTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    QFont font = box.font();
    font.setBold(true);
    // Without a caption the window manager shows the program's name.
    const QString title =
        box.windowTitle().isEmpty() ? QGuiApplication::applicationDisplayName() : box.windowTitle();
    const int width = QFontMetrics(font).horizontalAdvance(title) + TitleDecorationRoom;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

void ShapeMessageBox(QMessageBox& box, UINT type) {
    box.setIcon(IconOf(type));
    // A dialog's frame: a title and a close button, no minimise or maximise button.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
    if (type & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const std::vector<Button> buttons = ButtonsOf(type);
    for (const Button& b : buttons)
        box.addButton(b.qt);
    const bool second = (type & MB_DEFMASK) == MB_DEFBUTTON2 && buttons.size() > 1;
    box.setDefaultButton(buttons[second ? 1 : 0].qt);
    box.setEscapeButton(buttons.back().qt);
    MakeRoomForTitle(box);
}

int MessageBoxAnswer(const QMessageBox& box, UINT type) {
    const std::vector<Button> buttons = ButtonsOf(type);
    const QAbstractButton* pressed = box.clickedButton();
    for (const Button& b : buttons)
        if (pressed && pressed == box.button(b.qt)) return b.answer;
    return buttons.back().answer;
}
