// The one place that turns a box type of the device (MB_...) into a Qt message box and the
// button a person pressed back into the device's answer (ID...). Both boxes use it: the stand-alone
// module (msgbox_qt.cpp) and the box of a program with windows (window/msgbox_window.cpp). The
// text, the caption and the showing stay with each of them.
#pragma once

#include "core/device.h"

class QMessageBox;

// Gives the box the type's icon, its buttons with the default one (MB_DEFBUTTON2) and the one
// that closing the window presses (the last), MB_TOPMOST, a dialog's frame without minimise and
// maximise buttons, and room for its title. The title is set before.
void ShapeMessageBox(QMessageBox& box, UINT type);
// The answer to a box that ShapeMessageBox made, once it has closed: the pressed button's, or the
// last button's when the window was closed without one.
int MessageBoxAnswer(const QMessageBox& box, UINT type);
