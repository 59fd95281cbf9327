// The up-down control (msctls_updown32): two arrows beside a buddy edit that step a position
// within a range, and with UDS_SETBUDDYINT show it in the buddy as decimal text.
//
// Not implemented: horizontal arrows, acceleration, UDS_WRAP, UDS_ALIGNLEFT/RIGHT (the control
// stays where its template puts it), thousands separators, bases other than 10, UDN_DELTAPOS.
//
// Screen readers meet an edit with its up-down as one spin button: its value is the position its
// text makes, within the up-down's range, and it steps by its increase and decrease actions. The
// arrows are no buttons of their own.

#include "window/dialog.h"
#include "window_internal.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

void SetEditArrowKeys(HWND edit, HWND updown);

namespace {

// The buddy's text read back as a position, with room for a sign and a terminator.
constexpr int BuddyTextLimit = 16;
// Positions are 16-bit: more digits than this make no position.
constexpr int MaxPositionDigits = 9;
// An arrow held down steps again after this pause, then at this interval (milliseconds).
constexpr int RepeatDelay = 300;
constexpr int RepeatInterval = 100;

struct UpDown {
    HWND buddy = nullptr;
    int lower = 100; // the position the down arrow moves toward
    int upper = 0;   // the position the up arrow moves toward
    int pos = 0;
    QToolButton* arrows[2] = {}; // up, down: drawn only, the control takes their taps
    QTimer* repeat = nullptr;    // steps again while an arrow is held
    bool heldUp = false;         // the arrow held down
};

UpDown* UpDownOf(HWND hwnd) {
    HWND__* w = LiveWindow(hwnd);
    return w && w->cls->name == UPDOWN_CLASSW ? static_cast<UpDown*>(w->control) : nullptr;
}

int Clamp(const UpDown& u, int value) {
    return std::clamp(value, std::min(u.lower, u.upper), std::max(u.lower, u.upper));
}

// The buddy's text as a position: false when it is no whole number within the range.
bool ReadBuddy(const UpDown& u, int& value) {
    WCHAR text[BuddyTextLimit];
    const int n = GetWindowTextW(u.buddy, text, BuddyTextLimit);
    // A minus sign may lead, as in positions the control writes itself; a plus sign may not.
    const int first = n > 0 && text[0] == u'-' ? 1 : 0;
    if (n == first || n - first > MaxPositionDigits) return false;
    int v = 0;
    for (int i = first; i < n; ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        v = v * 10 + (text[i] - u'0');
    }
    if (first) v = -v;
    if (v != Clamp(u, v)) return false;
    value = v;
    return true;
}

void SetPos(HWND hwnd, int pos) {
    UpDown* u = UpDownOf(hwnd);
    if (!u) return;
    u->pos = Clamp(*u, pos);
    if ((LiveWindow(hwnd)->style & UDS_SETBUDDYINT) && LiveWindow(u->buddy)) {
        WCHAR text[33];
        SetWindowTextW(u->buddy, _itow(u->pos, text, 10));
    }
}

// The user pressed an arrow: one step toward that arrow's end of the range.
void Step(HWND hwnd, bool up) {
    UpDown* u = UpDownOf(hwnd);
    if (!u) return;
    int pos = u->pos;
    ReadBuddy(*u, pos);
    const int target = up ? u->upper : u->lower;
    if (pos != target) SetPos(hwnd, pos + (target > pos ? 1 : -1));
}

// One step toward the larger end of the range, or the smaller.
void StepValue(HWND hwnd, bool larger) {
    const UpDown* u = UpDownOf(hwnd);
    if (u && u->upper != u->lower) Step(hwnd, (u->upper > u->lower) == larger);
}

class SpinFieldAccessible : public EditAccessible, public QAccessibleValueInterface {
  public:
    SpinFieldAccessible(HWND buddy, QLineEdit* edit, HWND updown)
        : EditAccessible(buddy, edit, QAccessible::SpinBox), updown_(updown) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return EditAccessible::interface_cast(t);
    }

    // The value: the position that the text makes, or the last one while it makes none.
    QVariant currentValue() const override {
        const UpDown* u = UpDownOf(updown_);
        if (!u) return 0;
        int value = u->pos;
        ReadBuddy(*u, value);
        return value;
    }
    void setCurrentValue(const QVariant& value) override { SetPos(updown_, value.toInt()); }
    QVariant maximumValue() const override {
        const UpDown* u = UpDownOf(updown_);
        return u ? std::max(u->lower, u->upper) : 0;
    }
    QVariant minimumValue() const override {
        const UpDown* u = UpDownOf(updown_);
        return u ? std::min(u->lower, u->upper) : 0;
    }
    QVariant minimumStepSize() const override { return 1; }

    QStringList actionNames() const override {
        return QStringList{increaseAction(), decreaseAction()} + EditAccessible::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == increaseAction() || action == decreaseAction())
            StepValue(updown_, action == increaseAction());
        else
            EditAccessible::doAction(action);
    }
    // The arrow key that steps toward the larger end, and the one toward the smaller, where the
    // edit's arrow keys step.
    QStringList keyBindingsForAction(const QString& action) const override {
        const UpDown* u = UpDownOf(updown_);
        HWND__* w = LiveWindow(updown_);
        if (!u || !w || !(w->style & UDS_ARROWKEYS) ||
            (action != increaseAction() && action != decreaseAction()))
            return EditAccessible::keyBindingsForAction(action);
        const bool upIsLarger = u->upper > u->lower;
        return {(action == increaseAction()) == upIsLarger ? QStringLiteral("Up")
                                                           : QStringLiteral("Down")};
    }

  private:
    HWND updown_;
};

// Makes the buddy and its up-down one spin button for screen readers, or makes a former buddy a
// plain edit again.
void ReadAsSpinButton(HWND updown, HWND buddy, bool joined) {
    HWND__* w = LiveWindow(updown);
    HWND__* edit = LiveWindow(buddy);
    auto* line = edit ? qobject_cast<QLineEdit*>(edit->widget) : nullptr;
    if (!w || !line) return;
    w->readWith = joined ? edit : nullptr;
    SetAccessible(line, joined ? new SpinFieldAccessible(buddy, line, updown)
                               : new EditAccessible(buddy, line));
}

QWidget* MakeUpDown(HWND, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const bool up : {true, false}) {
        auto* arrow = new QToolButton(widget);
        arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(arrow);
    }
    return widget;
}

LRESULT OnCreate(HWND hwnd) {
    auto* u = new UpDown;
    QWidget* widget = LiveWindow(hwnd)->widget;
    const QList<QToolButton*> arrows = widget->findChildren<QToolButton*>();
    for (std::size_t i = 0; i < 2 && i < static_cast<std::size_t>(arrows.size()); ++i)
        u->arrows[i] = arrows[static_cast<qsizetype>(i)];
    u->repeat = new QTimer(widget);
    QObject::connect(u->repeat, &QTimer::timeout, widget, [hwnd] {
        UpDown* held = UpDownOf(hwnd);
        if (!held) return;
        held->repeat->setInterval(RepeatInterval);
        Step(hwnd, held->heldUp);
    });
    LiveWindow(hwnd)->control = u;
    return 0;
}

void OnDestroy(HWND hwnd, UpDown* u) {
    ReadAsSpinButton(hwnd, u->buddy, false);
    delete u;
    LiveWindow(hwnd)->control = nullptr;
}

// A tap on an arrow steps once, and again while the arrow is held down.
void OnArrowDown(HWND hwnd, UpDown& u, LPARAM point) {
    u.heldUp = GET_Y_LPARAM(point) < LiveWindow(hwnd)->widget->height() / 2;
    if (QToolButton* arrow = u.arrows[u.heldUp ? 0 : 1]) arrow->setDown(true);
    u.repeat->start(RepeatDelay);
    Step(hwnd, u.heldUp);
}

void OnArrowUp(UpDown& u) {
    u.repeat->stop();
    for (QToolButton* arrow : u.arrows)
        if (arrow) arrow->setDown(false);
}

LRESULT SetBuddy(HWND hwnd, UpDown& u, HWND buddy) {
    const HWND old = u.buddy;
    if (LiveWindow(hwnd)->style & UDS_ARROWKEYS) SetEditArrowKeys(old, nullptr);
    ReadAsSpinButton(hwnd, old, false);
    u.buddy = buddy;
    if (LiveWindow(hwnd)->style & UDS_ARROWKEYS) SetEditArrowKeys(u.buddy, hwnd);
    ReadAsSpinButton(hwnd, u.buddy, true);
    RenameByLabels(GetParent(hwnd));
    return reinterpret_cast<LRESULT>(old);
}

LRESULT SetRange(UpDown& u, LPARAM range) {
    u.upper = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(range)));
    u.lower = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(range)));
    u.pos = Clamp(u, u.pos);
    return 0;
}

// The position, read from the buddy where it shows it; the high word tells that the buddy's text
// is no position within the range.
LRESULT GetPos(HWND hwnd, UpDown& u) {
    if (!(LiveWindow(hwnd)->style & UDS_SETBUDDYINT) || !LiveWindow(u.buddy))
        return MAKELONG(static_cast<WORD>(u.pos), 0);
    int value = 0;
    if (!ReadBuddy(u, value)) return MAKELONG(static_cast<WORD>(u.pos), 1);
    u.pos = value;
    return MAKELONG(static_cast<WORD>(value), 0);
}

LRESULT UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) return OnCreate(hwnd);
    UpDown* u = UpDownOf(hwnd);
    if (!u) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_DESTROY: OnDestroy(hwnd, u); return 0;
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN) Step(hwnd, wParam == VK_UP);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: OnArrowDown(hwnd, *u, lParam); return 0;
    case WM_LBUTTONUP: OnArrowUp(*u); return 0;
    case UDM_SETBUDDY: return SetBuddy(hwnd, *u, reinterpret_cast<HWND>(wParam));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u->buddy);
    case UDM_SETRANGE: return SetRange(*u, lParam);
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(u->upper), static_cast<WORD>(u->lower));
    case UDM_SETPOS: {
        const int old = u->pos;
        SetPos(hwnd, static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam))));
        return old;
    }
    case UDM_GETPOS: return GetPos(hwnd, *u);
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace

void RegisterUpDownClass() {
    RegisterControlClass(UPDOWN_CLASSW, UpDownProc, MakeUpDown);
}
