// The user's input as the messages a window procedure gets: a key pressed in the control that has
// the focus is its WM_KEYDOWN, then a WM_CHAR for each character the key types; a left-button
// press, release and double click on a window are its WM_LBUTTONDOWN, WM_LBUTTONUP and
// WM_LBUTTONDBLCLK at the point in its client area, a move of the mouse that the window system
// tells of (while the button is held) its WM_MOUSEMOVE; the focus that the user moves (with Tab,
// with a tap) is WM_KILLFOCUS and WM_SETFOCUS, as SetFocus sends them, and screen readers are told
// the focused part (a row, a menu item) of a window that gets the keyboard.
//
// A control's own reactions are cases of its procedure. What a procedure leaves to
// DefWindowProcW gets the widget's built-in handling of the Qt event the message came from (an
// edit's typing, a button's press, a tree's clicks): a key's at its WM_CHAR when it types
// characters, else at its WM_KEYDOWN. A key that the widget does not take goes on to the screen
// (screen.cpp), as on the device keys go to the shell and the dialog manager. Tab is never a
// widget's own: Qt's widgets would move Qt's own focus with it, and none of them takes the focus
// from Tab (the layer strips that from each); handed on, it goes straight on to the screen. While
// a popup menu is open over the screen, every key is the menu's window's, even one that comes to a
// control.
//
// A key's state at the time of its message is GetKeyState's answer while the message is handled.
//
// Not implemented: WM_KEYUP and WM_SYSKEYDOWN, the right and middle buttons, the wheel, and the
// key messages' scan codes.

#include "window_internal.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// A Qt event while its message is with a window procedure.
struct Translation {
    HWND hwnd;
    QObject* receiver;
    QEvent* event;
    UINT handsOnAt; // the message whose default gives the event its built-in handling; 0: none
    bool handedOn = false;
    UINT message = 0;             // the message with the procedure now
    Translation* outer = nullptr; // the translation this one happens inside
};

Translation* Current = nullptr;

struct VirtualKey {
    Qt::Key key;
    int vk;
};

constexpr VirtualKey VirtualKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},      {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},  {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},    {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},        {Qt::Key_Home, VK_HOME},    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},          {Qt::Key_Right, VK_RIGHT},  {Qt::Key_Down, VK_DOWN},
    {Qt::Key_F1, VK_F1},          {Qt::Key_F2, VK_F2},
};

// The virtual key of a Qt key; letters and digits are their upper-case characters, as on the
// device. 0 for a key the layer has no name for.
int VirtualKeyOf(int key) {
    for (const VirtualKey& k : VirtualKeys)
        if (k.key == key) return k.vk;
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return key;
    return 0;
}

// Sends a message made from a Qt event to the window's procedure, the event at hand for
// DefWindowProcW. True when the procedure handed the event on.
bool SendTranslated(Translation& t, UINT msg, WPARAM wParam, LPARAM lParam) {
    t.outer = Current;
    t.message = msg;
    Current = &t;
    SendMessageW(t.hwnd, msg, wParam, lParam);
    Current = t.outer;
    return t.handedOn;
}

LPARAM KeyData(const QKeyEvent* e) {
    return 1 | (e->isAutoRepeat() ? KeyWasDown : 0);
}

bool TranslateKey(HWND hwnd, QObject* receiver, QKeyEvent* e) {
    const QString text = e->text();
    Translation t{hwnd, receiver, e, text.isEmpty() ? WM_KEYDOWN : WM_CHAR};
    const LPARAM keyData = KeyData(e);
    SendTranslated(t, WM_KEYDOWN, static_cast<WPARAM>(VirtualKeyOf(e->key())), keyData);
    for (const QChar c : text) {
        if (!LiveWindow(hwnd)) break;
        SendTranslated(t, WM_CHAR, c.unicode(), keyData);
    }
    // Handed on, the key went where Qt sends it, its parents included; else the procedure took it.
    e->accept();
    return true;
}

bool TranslateMouse(HWND hwnd, QObject* receiver, QMouseEvent* e) {
    UINT msg = WM_LBUTTONDOWN;
    WPARAM buttons = MK_LBUTTON;
    if (e->type() == QEvent::MouseMove) {
        msg = WM_MOUSEMOVE;
        if (!e->buttons().testFlag(Qt::LeftButton)) buttons = 0;
    } else if (e->button() != Qt::LeftButton) {
        return false;
    } else if (e->type() == QEvent::MouseButtonRelease) {
        msg = WM_LBUTTONUP;
        buttons = 0;
    } else if (e->type() == QEvent::MouseButtonDblClick) {
        msg = WM_LBUTTONDBLCLK;
    }
    // In the window's client area, also when the tap is on its viewport.
    const QPoint at =
        static_cast<QWidget*>(receiver)->mapTo(LiveWindow(hwnd)->widget, e->position().toPoint());
    Translation t{hwnd, receiver, e, msg};
    SendTranslated(t, msg, buttons,
                   MAKELPARAM(static_cast<WORD>(at.x()), static_cast<WORD>(at.y())));
    // Either way the event is delivered: handed on, it went to the widget and on to the parents it
    // reached; else the procedure took it.
    e->accept();
    return true;
}

// The popup menu open over the window's screen, or null.
HWND PopupOver(HWND hwnd) {
    HWND__* top = LiveWindow(TopLevelOf(hwnd));
    return top && top->screen ? ScreenPopupWindow(top->screen) : nullptr;
}

bool IsMouse(const QEvent* e) {
    return e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
           e->type() == QEvent::MouseButtonDblClick || e->type() == QEvent::MouseMove;
}

bool IsTabKey(const QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(e)->key();
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

class InputTranslator : public QObject {
  public:
    InputTranslator(HWND hwnd, QWidget* widget) : QObject(widget), hwnd_(hwnd) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The event a procedure handed on goes to the widget as it is. A tap that a child's widget
        // left goes on to this window as its own message, as a tap on a static text is its
        // parent's; a key goes on as it is, to the screen (screen.cpp).
        for (const Translation* t = Current; t; t = t->outer)
            if (t->event == e && (t->hwnd == hwnd_ || !IsMouse(e))) return false;
        if (!LiveWindow(hwnd_)) return false;
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(e);
            if (const HWND popup = PopupOver(hwnd_); popup && popup != hwnd_) {
                GiveKeyToPopup(popup, key);
                return true;
            }
            return TranslateKey(hwnd_, watched, key);
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: return TranslateMouse(hwnd_, watched, static_cast<QMouseEvent*>(e));
        case QEvent::FocusIn:
            NoteUserFocus(hwnd_);
            NotifyFocusedPartLater(static_cast<QWidget*>(watched));
            return false;
        default: return false;
        }
    }

  private:
    HWND hwnd_;
};

// The text a key types, where it types one.
QString TypedText(int vk) {
    switch (vk) {
    case VK_TAB: return QStringLiteral("\t");
    case VK_RETURN: return QStringLiteral("\r");
    case VK_SPACE: return QStringLiteral(" ");
    default: return {};
    }
}

} // namespace

void DeliverUserKey(HWND window, int vk, char16_t character, bool control) {
    HWND__* top = LiveWindow(TopLevelOf(window));
    if (!top || !top->screen) return;
    QWidget* frame = ScreenWidget(top->screen);
    // The popup menu over the screen has the keys while it is open; else the window with the
    // focus, when it is on this screen; else the window, or the screen itself.
    QWidget* target = ScreenPopup(top->screen);
    if (HWND__* focus = LiveWindow(GetFocus()); !target && focus && focus->widget &&
                                                frame->isAncestorOf(focus->widget) &&
                                                focus->widget->isVisible())
        target = focus->widget;
    if (HWND__* w = LiveWindow(window); !target && w && w->widget->isVisible()) target = w->widget;
    if (!target) target = frame;
    Qt::Key key = Qt::Key_unknown;
    for (const VirtualKey& k : VirtualKeys)
        if (k.vk == vk) {
            key = k.key;
            break;
        }
    if (key == Qt::Key_unknown && vk >= 'A' && vk <= 'Z') key = static_cast<Qt::Key>(vk);
    const QString text = character ? QString(QChar(character))
                         : control ? QString()
                                   : TypedText(vk);
    const Qt::KeyboardModifiers modifiers = control ? Qt::ControlModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

SHORT GetKeyState(int nVirtKey) {
    // The keys held with the event being handled; else the last ones the window system told of.
    Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
    if (Current) {
        const auto* input = static_cast<const QInputEvent*>(Current->event);
        held = input->modifiers();
        // Shift+Tab arrives as Backtab, on some systems without Shift among the modifiers.
        if (input->type() == QEvent::KeyPress &&
            static_cast<const QKeyEvent*>(input)->key() == Qt::Key_Backtab)
            held |= Qt::ShiftModifier;
    }
    constexpr SHORT Down = static_cast<SHORT>(0x8000);
    switch (nVirtKey) {
    case VK_SHIFT: return held.testFlag(Qt::ShiftModifier) ? Down : 0;
    case VK_CONTROL: return held.testFlag(Qt::ControlModifier) ? Down : 0;
    default: return 0;
    }
}

void TranslateInput(HWND hwnd) {
    HWND__* w = LiveWindow(hwnd);
    if (!w || !w->widget) return;
    auto* translator = new InputTranslator(hwnd, w->widget);
    w->widget->installEventFilter(translator);
    // Taps on a scrolling control land on its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w->widget))
        area->viewport()->installEventFilter(translator);
    // Keys come to the widget that has the keyboard for it (a popup menu's column of items).
    if (QWidget* proxy = w->widget->focusProxy()) proxy->installEventFilter(translator);
    // The focus moves by a tap, by the program and by a dialog's Tab, never along Qt's own chain.
    w->widget->setFocusPolicy(
        static_cast<Qt::FocusPolicy>(w->widget->focusPolicy() & ~Qt::TabFocus));
}

void GiveKeyToPopup(HWND popup, QKeyEvent* e) {
    HWND__* w = LiveWindow(popup);
    if (!w) return;
    // The key may have come before the keyboard did.
    QWidget* keys = w->widget->focusProxy() ? w->widget->focusProxy() : w->widget;
    keys->setFocus(Qt::PopupFocusReason);
    TranslateKey(popup, keys, e);
}

void SendKeyDown(HWND hwnd, QKeyEvent* e) {
    HWND__* w = LiveWindow(hwnd);
    if (!w) return;
    Translation t{hwnd, w->widget, e, 0};
    SendTranslated(t, WM_KEYDOWN, static_cast<WPARAM>(VirtualKeyOf(e->key())), KeyData(e));
    e->accept();
}

void HandInputOn(HWND hwnd, UINT msg) {
    Translation* t = Current;
    // Only the message the event became, in the window it went to: a procedure that passes on
    // some other message, or another window's, hands on nothing.
    if (!t || t->hwnd != hwnd || t->message != msg || t->handsOnAt != msg || t->handedOn) return;
    t->handedOn = true;
    if (IsTabKey(t->event)) {
        GiveKeyToScreen(hwnd, static_cast<QKeyEvent*>(t->event));
        return;
    }
    QApplication::sendEvent(t->receiver, t->event);
}
