// The basic controls of dialogs: edits, buttons (push buttons, check boxes, group boxes) and
// static texts, each a Qt widget behind a window handle. An edit types the characters of its
// WM_CHAR; its caret keys and Ctrl shortcuts are Qt's line edit's, which the default hands them
// to. An edit keeps one line, as the device's single-line edit does, whichever way text comes in
// (typed, pasted by Ctrl+V or WM_PASTE, the middle button's selection, dropped, set by the program
// or a screen reader): of what comes in only the part before its first line break stays, and no
// other control character enters.
//
// Not implemented: multi-line edits, passwords, edit messages beyond the text, its limit and the
// selection (no EM_REPLACESEL, EM_UNDO, EM_SETREADONLY), edit notifications beyond EN_CHANGE,
// EN_SETFOCUS and EN_KILLFOCUS (no EN_UPDATE, EN_MAXTEXT), limits above 32,767 characters (text
// the program sets is held to the limit too), radio buttons, three-state and owner-drawn buttons,
// static pictures and frames, and colour messages (WM_CTLCOLOR...).

#include "window/dialog.h"
#include "window_internal.h"

#include <QAccessible>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

// ---- edit ----

// The most an edit holds, and what it takes without EM_LIMITTEXT.
constexpr int MaxEditText = 32767;

bool IsLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) ||
           c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The C0 and C1 controls and DEL, and the line and paragraph separators.
bool IsControl(QChar c) {
    return c.category() == QChar::Other_Control || IsLineBreak(c);
}

// Keeps an edit's text on one line without control characters, and an ES_NUMBER edit's to
// digits. The line control of Qt's edit asks it after every change, by whatever way the change
// came, and takes the text as it answers. What came in is told from the text it kept last: the
// part between what the two texts start and end with.
class OneLineValidator : public QValidator {
  public:
    OneLineValidator(bool digitsOnly, QObject* parent)
        : QValidator(parent), digitsOnly_(digitsOnly) {}

    State validate(QString& input, int& pos) const override {
        const qsizetype shorter = std::min(kept_.size(), input.size());
        qsizetype head = 0;
        while (head < shorter && kept_[head] == input[head])
            ++head;
        qsizetype tail = 0;
        while (tail < shorter - head &&
               kept_[kept_.size() - 1 - tail] == input[input.size() - 1 - tail])
            ++tail;
        const QString added = OneLine(input.mid(head, input.size() - head - tail));
        QString kept = input.left(head) + added + input.right(tail);
        // Whatever the text kept last was, the text is one line.
        kept.removeIf(IsControl);
        if (kept != input) {
            input = kept;
            pos = static_cast<int>(std::min(head + added.size(), input.size()));
        }
        if (digitsOnly_ &&
            std::any_of(input.begin(), input.end(), [](QChar c) { return c < u'0' || c > u'9'; }))
            return Invalid;
        kept_ = input;
        return Acceptable;
    }

  private:
    bool digitsOnly_;
    mutable QString kept_;
};

class EditWidget : public QLineEdit {
  public:
    EditWidget(HWND hwnd, QWidget* parent) : QLineEdit(parent), hwnd_(hwnd) {
        // What the user types reports a change; so does text the program sets (WM_SETTEXT).
        connect(this, &QLineEdit::textEdited, this, [this] { SendCommand(hwnd_, EN_CHANGE); });
        // An edit read as a spin button (with its up-down) has a value, which its text makes.
        connect(this, &QLineEdit::textChanged, this, [this] {
            if (!QAccessible::isActive()) return;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(this);
            if (QAccessibleValueInterface* value = iface ? iface->valueInterface() : nullptr) {
                QAccessibleValueChangeEvent changed(this, value->currentValue());
                QAccessible::updateAccessibility(&changed);
            }
        });
    }
    HWND arrowKeys = nullptr; // an up-down control that takes this edit's arrow keys

    // A typed character at the caret, over the selection, as far as the limit and the digits-only
    // rule let it; Backspace's character takes one back. False for a character that types nothing
    // (Enter's, Tab's, Esc's, a Ctrl key's), which is left to the default.
    bool Type(char16_t c) {
        if (c == u'\b') {
            backspace();
            return true;
        }
        if (c < u' ' || c == 0x7F) return false;
        // A character beyond the first plane comes as two halves: typed together.
        if (QChar::isHighSurrogate(c)) {
            pendingHigh_ = c;
            return true;
        }
        QString text{QChar(c)};
        if (QChar::isLowSurrogate(c)) {
            if (!pendingHigh_) return true;
            text.prepend(QChar(pendingHigh_));
        }
        pendingHigh_ = 0;
        insert(text);
        return true;
    }

  private:
    HWND hwnd_;
    char16_t pendingHigh_ = 0;
};

EditWidget* EditOf(HWND hwnd) {
    HWND__* w = LiveWindow(hwnd);
    return w && w->cls->name == WC_EDITW ? static_cast<EditWidget*>(w->widget) : nullptr;
}

QWidget* MakeEdit(HWND hwnd, QWidget* parent) {
    auto* edit = new EditWidget(hwnd, parent);
    const DWORD style = hwnd->style;
    edit->setFrame((style & WS_BORDER) != 0);
    edit->setAlignment((style & ES_CENTER)  ? Qt::AlignCenter
                       : (style & ES_RIGHT) ? Qt::AlignRight | Qt::AlignVCenter
                                            : Qt::AlignLeft | Qt::AlignVCenter);
    edit->setValidator(new OneLineValidator((style & ES_NUMBER) != 0, edit));
    edit->setText(ToQString(hwnd->text));
    SetAccessible(edit, new EditAccessible(hwnd, edit));
    return edit;
}

// EM_SETSEL: from start to end, the caret at end; -1 as the end is the text's end, -1 as the
// start takes the selection away.
void SelectText(EditWidget* edit, int start, int end) {
    const int size = static_cast<int>(edit->text().size());
    if (start < 0) {
        edit->deselect();
        return;
    }
    start = std::min(start, size);
    end = end < 0 ? size : std::min(end, size);
    // Qt's edit leaves its caret where it is for an empty selection.
    if (start == end)
        edit->setCursorPosition(end);
    else
        edit->setSelection(start, end - start);
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    EditWidget* edit = EditOf(hwnd);
    if (!edit) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        edit->setText(OneLine(ToQString(text ? text : u"")));
        SendCommand(hwnd, EN_CHANGE);
        return TRUE;
    }
    case WM_GETTEXT:
        return CopyTextOut(FromQString(edit->text()), reinterpret_cast<LPWSTR>(lParam),
                           static_cast<std::intptr_t>(wParam));
    case WM_GETTEXTLENGTH: return edit->text().size();
    case EM_LIMITTEXT:
        // Qt's limit counts UTF-16 units, as the device's does.
        edit->setMaxLength(wParam == 0 || wParam > static_cast<WPARAM>(MaxEditText)
                               ? MaxEditText
                               : static_cast<int>(wParam));
        return 0;
    case EM_GETLIMITTEXT: return edit->maxLength();
    case EM_SETSEL: SelectText(edit, static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case EM_GETSEL: {
        const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        const int end = edit->hasSelectedText() ? edit->selectionEnd() : start;
        if (auto* out = reinterpret_cast<DWORD*>(wParam)) *out = static_cast<DWORD>(start);
        if (auto* out = reinterpret_cast<DWORD*>(lParam)) *out = static_cast<DWORD>(end);
        return MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end));
    }
    case WM_GETDLGCODE: return DLGC_HASSETSEL;
    case WM_SETFOCUS: SendCommand(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: SendCommand(hwnd, EN_KILLFOCUS); return 0;
    case WM_PASTE: edit->paste(); return 0;
    case WM_KEYDOWN:
        // The up-down of a number field steps it with the arrow keys.
        if (edit->arrowKeys && (wParam == VK_UP || wParam == VK_DOWN))
            return SendMessageW(edit->arrowKeys, WM_KEYDOWN, wParam, lParam);
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CHAR:
        if (edit->Type(static_cast<char16_t>(wParam))) return 0;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// ---- button ----

// A push button or a check box that draws the focus rectangle while it has the focus: around its
// caption inside its edges, or around a check box's label.
template <class Button, QStyle::SubElement FocusRect> class FocusShowingButton : public Button {
  public:
    FocusShowingButton(HWND hwnd, const QString& text, QWidget* parent)
        : Button(text, parent), hwnd_(hwnd) {}

  protected:
    void paintEvent(QPaintEvent* e) override {
        Button::paintEvent(e);
        if (GetFocus() != hwnd_) return;
        QStyleOptionButton option;
        this->initStyleOption(&option);
        PaintFocusRect(this, this->style()->subElementRect(FocusRect, &option, this));
    }

  private:
    HWND hwnd_;
};
using PushButton = FocusShowingButton<QPushButton, QStyle::SE_PushButtonFocusRect>;
using CheckBox = FocusShowingButton<QCheckBox, QStyle::SE_CheckBoxFocusRect>;

QWidget* MakeButton(HWND hwnd, QWidget* parent) {
    const QString text = ToQString(hwnd->text);
    switch (hwnd->style & BS_TYPEMASK) {
    case BS_GROUPBOX: {
        auto* box = new QGroupBox(text, parent);
        // The controls inside are its siblings, drawn over it.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        return box;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: {
        auto* box = new CheckBox(hwnd, text, parent);
        const bool automatic = (hwnd->style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
        QObject::connect(box, &QCheckBox::clicked, box, [hwnd, box, automatic] {
            // A plain check box leaves its tick to the program: the click only reports.
            if (!automatic) {
                const QSignalBlocker quiet(box);
                box->setChecked(!box->isChecked());
            }
            PostCommand(hwnd, BN_CLICKED);
        });
        return box;
    }
    default: {
        auto* button = new PushButton(hwnd, text, parent);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, button,
                         [hwnd] { PostCommand(hwnd, BN_CLICKED); });
        return button;
    }
    }
}

// A push button with the focus takes Enter as Space: it presses itself, not the dialog's default.
// A check box leaves Enter to the dialog.
bool TakesEnter(const QAbstractButton* button) {
    return button && !button->isCheckable();
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND__* w = LiveWindow(hwnd);
    if (!w) return 0;
    auto* button = qobject_cast<QAbstractButton*>(w->widget);
    auto* group = qobject_cast<QGroupBox*>(w->widget);
    switch (msg) {
    case WM_KEYDOWN:
        if (wParam != VK_RETURN || !TakesEnter(button))
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        // Held down, Enter presses once.
        if (!(lParam & KeyWasDown)) button->click();
        return 0;
    case WM_CHAR:
        // Enter's character is the button's too: it goes on to no dialog.
        if (wParam == u'\r' && TakesEnter(button)) return 0;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Pressed, it shows down; a second tap of a double click presses again.
        if (!button) return DefWindowProcW(hwnd, msg, wParam, lParam);
        button->setDown(true);
        return 0;
    case WM_LBUTTONUP: {
        // Released on the button it clicks; released beside it, nothing.
        if (!button || !button->isDown()) return DefWindowProcW(hwnd, msg, wParam, lParam);
        button->setDown(false);
        const QPoint at(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        if (button->rect().contains(at)) button->click();
        return 0;
    }
    case WM_SETTEXT:
        DefWindowProcW(hwnd, msg, wParam, lParam);
        if (button) button->setText(ToQString(w->text));
        if (group) {
            group->setTitle(ToQString(w->text));
            // The fields inside are named by it.
            RenameByLabels(w->parent);
        }
        return TRUE;
    case BM_GETCHECK: return button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        if (button && button->isCheckable()) button->setChecked(wParam == BST_CHECKED);
        return 0;
    case BM_CLICK:
        if (button) button->click();
        return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// ---- static ----

QWidget* MakeStatic(HWND hwnd, QWidget* parent) {
    auto* label = new QLabel(ToQString(hwnd->text), parent);
    label->setTextFormat(Qt::PlainText);
    // A static text takes no taps: they reach what lies under it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setWordWrap(!(hwnd->style & SS_CENTERIMAGE));
    const Qt::Alignment horizontal = (hwnd->style & SS_CENTER)  ? Qt::AlignHCenter
                                     : (hwnd->style & SS_RIGHT) ? Qt::AlignRight
                                                                : Qt::AlignLeft;
    label->setAlignment(horizontal |
                        ((hwnd->style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
    return label;
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND__* w = LiveWindow(hwnd);
    const LRESULT result = DefWindowProcW(hwnd, msg, wParam, lParam);
    if (w && msg == WM_SETTEXT) {
        static_cast<QLabel*>(w->widget)->setText(ToQString(w->text));
        // A field may be named by this text.
        RenameByLabels(w->parent);
    }
    return result;
}

// The room of a label drawn in a rectangle: on one line its width, wrapped at words (which
// never break inside) its width and then its height.
TextRoom LabelRoom(const QString& text, const QFontMetrics& metrics, const QRect& room,
                   bool wraps) {
    if (!wraps) return {text, metrics.horizontalAdvance(text), room.width()};
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap, text);
    if (needed.width() > room.width()) return {text, needed.width(), room.width()};
    return {text, needed.height(), room.height()};
}

} // namespace

QString OneLine(QString text) {
    const auto end = std::find_if(text.begin(), text.end(), IsLineBreak);
    text.truncate(end - text.begin());
    text.removeIf(IsControl);
    return text;
}

TextRoom PushButtonTextRoom(const QWidget* button) {
    const auto* push = qobject_cast<const QPushButton*>(button);
    if (!push) return {};
    QStyleOptionButton option;
    option.initFrom(push);
    option.text = push->text();
    const QRect contents =
        push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
    // The style keeps a margin of its own inside the contents for the caption.
    const int margin = push->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, push);
    return {push->text(), push->fontMetrics().horizontalAdvance(push->text()),
            contents.width() - margin};
}

std::vector<TextRoom> StaticTextRooms(HWND control) {
    HWND__* w = LiveWindow(control);
    auto* label = w ? qobject_cast<QLabel*>(w->widget) : nullptr;
    if (!label || label->text().isEmpty()) return {};
    return {
        LabelRoom(label->text(), label->fontMetrics(), label->contentsRect(), label->wordWrap())};
}

std::vector<TextRoom> ButtonTextRooms(HWND control) {
    HWND__* w = LiveWindow(control);
    if (!w) return {};
    if (auto* group = qobject_cast<QGroupBox*>(w->widget)) {
        if (group->title().isEmpty()) return {};
        // The title with the room the style keeps around it, against the box's width.
        return {{group->title(), group->minimumSizeHint().width(), group->width()}};
    }
    if (auto* box = qobject_cast<QCheckBox*>(w->widget)) {
        if (box->text().isEmpty()) return {};
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect label = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        return {{box->text(), box->fontMetrics().horizontalAdvance(box->text()), label.width()}};
    }
    if (auto* push = qobject_cast<QPushButton*>(w->widget); push && !push->text().isEmpty())
        return {PushButtonTextRoom(push)};
    return {};
}

// An up-down control takes the arrow keys of its buddy edit.
void SetEditArrowKeys(HWND edit, HWND updown) {
    if (EditWidget* e = EditOf(edit)) e->arrowKeys = updown;
}

void RegisterEditClass() {
    RegisterControlClass(WC_EDITW, EditProc, MakeEdit, AccessibleNaming::Label);
}

void RegisterButtonClass() {
    RegisterControlClass(WC_BUTTONW, ButtonProc, MakeButton);
}

void RegisterStaticClass() {
    RegisterControlClass(WC_STATICW, StaticProc, MakeStatic);
}
