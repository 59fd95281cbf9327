// What screen readers meet of the layer's windows, through Qt's accessibility (AT-SPI on Linux):
// the parts of controls that have no widget of their own, fields named by their labels, and the
// names that the program gives. Each control class makes its own interface beside its procedure.
//
// Not implemented: relations (a field's label is told as its name, not as a labelled-by relation),
// descriptions other than those the program gives and a screen's soft keys, where a character of a
// field stands on the screen, text attributes, and labels that stand above or left of a field
// without coming just before it in the template's order.

#include "window/dialog.h"
#include "window_internal.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMetaObject>
#include <QTextBoundaryFinder>
#include <QValidator>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <optional>

namespace {

// How far a label may stand from the field it touches, or reach into it: the editor's labels
// under a number field and beside one start right at its edge.
constexpr int LabelTouch = 4;

// One part of a control, which has no widget of its own: what it is, its name and its states come
// from the control's interface.
class PartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    PartAccessible(PartsAccessible* owner, int index) : owner_(owner), index_(index) {}

    PartsAccessible* Owner() const { return owner_; }
    int Index() const { return index_; }

    bool isValid() const override { return owner_->isValid() && index_ < owner_->PartCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return owner_->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return owner_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? owner_->PartName(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return isValid() ? owner_->PartRect(index_) : QRect(); }
    QAccessible::Role role() const override {
        return isValid() ? owner_->PartRole(index_) : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state = owner_->PartState(index_);
        // A part of a control on a screen behind the front one does not show either.
        if (owner_->state().invisible) state.invisible = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }

    QStringList actionNames() const override {
        return isValid() ? owner_->PartActions(index_) : QStringList();
    }
    void doAction(const QString& action) override {
        if (isValid()) owner_->DoPartAction(index_, action);
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        return isValid() ? owner_->PartKeys(index_, action) : QStringList();
    }

  private:
    PartsAccessible* owner_;
    int index_;
};

bool IsClass(HWND w, LPCWSTR name) {
    return _wcsicmp(w->cls->name.c_str(), name) == 0;
}

bool IsGroupBox(HWND w) {
    return IsClass(w, WC_BUTTONW) && (w->style & BS_TYPEMASK) == BS_GROUPBOX;
}

// Whether a window shows when its screen does.
bool Shown(HWND w) {
    return (w->style & WS_VISIBLE) != 0;
}

// A static text that can label a field: one that shows a text.
bool IsLabel(HWND w) {
    return IsClass(w, WC_STATICW) && !w->text.empty() && Shown(w);
}

// Where a control stands among its siblings, with the up-down read as its part.
QRect PlaceOf(HWND control) {
    QRect place = control->widget->geometry();
    if (HWND__* parent = LiveWindow(control->parent))
        for (HWND sibling : parent->children)
            if (sibling->readWith == control) place = place.united(sibling->widget->geometry());
    return place;
}

// How far a label's edge stands from a field's, when the label touches the field on one side.
std::optional<int> Touching(const QRect& field, const QRect& label) {
    const bool sameRows = label.top() < field.bottom() && label.bottom() > field.top();
    const bool sameColumns = label.left() < field.right() && label.right() > field.left();
    const int gaps[] = {
        sameRows ? label.x() - (field.x() + field.width()) : INT_MAX,     // right of it
        sameRows ? field.x() - (label.x() + label.width()) : INT_MAX,     // left of it
        sameColumns ? label.y() - (field.y() + field.height()) : INT_MAX, // below it
        sameColumns ? field.y() - (label.y() + label.height()) : INT_MAX, // above it
    };
    std::optional<int> nearest;
    for (const int gap : gaps)
        if (gap >= -LabelTouch && gap <= LabelTouch && (!nearest || std::abs(gap) < *nearest))
            nearest = std::abs(gap);
    return nearest;
}

// Where the pieces of a text begin and end, from 0 to its end: where Qt's boundary finder starts
// or ends an item (a character as it shows, a word or the blank between words, a sentence). A
// field has one line, which is all of it.
std::vector<int> PieceBounds(const QString& text, QAccessible::TextBoundaryType type) {
    const int length = static_cast<int>(text.size());
    std::vector<int> bounds{0};
    QTextBoundaryFinder::BoundaryType kind = QTextBoundaryFinder::Grapheme;
    switch (type) {
    case QAccessible::CharBoundary: kind = QTextBoundaryFinder::Grapheme; break;
    case QAccessible::WordBoundary: kind = QTextBoundaryFinder::Word; break;
    case QAccessible::SentenceBoundary: kind = QTextBoundaryFinder::Sentence; break;
    default:
        if (length > 0) bounds.push_back(length);
        return bounds;
    }
    // Forward only, to the end: the finder tells -1 once it is there.
    QTextBoundaryFinder finder(kind, text);
    constexpr auto Item = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
    for (int at = finder.toNextBoundary(); at > bounds.back() && at < length;
         at = finder.toNextBoundary())
        if (finder.boundaryReasons() & Item) bounds.push_back(at);
    if (length > 0) bounds.push_back(length);
    return bounds;
}

// An offset held to a text of the length; -1 stands for its end.
int OffsetIn(int offset, int length) {
    return offset == -1 ? length : std::clamp(offset, 0, length);
}

// The piece of a text before the one at an offset, that one, or the one after it.
enum class Piece { Before, At, After };

QString PieceOfText(const FieldTextInterface& field, int offset, QAccessible::TextBoundaryType type,
                    Piece which, int* start, int* end) {
    const QString text = field.ShownText();
    const int length = static_cast<int>(text.size());
    if (offset == -1) offset = length;
    if (offset == -2) offset = field.cursorPosition();
    *start = *end = -1;
    if (offset < 0 || offset > length || length == 0) return {};
    const std::vector<int> bounds = PieceBounds(text, type);
    // The piece that holds the offset; at the end of the text, the last one.
    const auto after = std::upper_bound(bounds.begin(), bounds.end() - 1, offset);
    std::size_t piece = static_cast<std::size_t>(after - bounds.begin()) - 1;
    const std::size_t pieces = bounds.size() - 1;
    if (which == Piece::Before) {
        if (piece == 0) return {};
        --piece;
    } else if (which == Piece::After) {
        if (piece + 1 >= pieces) return {};
        ++piece;
    }
    *start = bounds[piece];
    *end = bounds[piece + 1];
    return text.mid(*start, *end - *start);
}

} // namespace

QString FieldTextInterface::text(int start, int end) const {
    const QString all = ShownText();
    const int length = static_cast<int>(all.size());
    start = OffsetIn(start, length);
    end = OffsetIn(end, length);
    return start < end ? all.mid(start, end - start) : QString();
}

QString FieldTextInterface::textBeforeOffset(int offset, QAccessible::TextBoundaryType type,
                                             int* start, int* end) const {
    return PieceOfText(*this, offset, type, Piece::Before, start, end);
}

QString FieldTextInterface::textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                                         int* end) const {
    return PieceOfText(*this, offset, type, Piece::At, start, end);
}

QString FieldTextInterface::textAfterOffset(int offset, QAccessible::TextBoundaryType type,
                                            int* start, int* end) const {
    return PieceOfText(*this, offset, type, Piece::After, start, end);
}

EditAccessible::EditAccessible(HWND hwnd, QLineEdit* edit, QAccessible::Role role)
    : QAccessibleWidget(edit, role), hwnd_(hwnd), edit_(edit) {}

QString EditAccessible::text(QAccessible::Text t) const {
    return t == QAccessible::Value ? edit_->text() : QAccessibleWidget::text(t);
}

void EditAccessible::setText(QAccessible::Text t, const QString& text) {
    if (t == QAccessible::Value)
        Replace(0, -1, text);
    else
        QAccessibleWidget::setText(t, text);
}

QAccessible::State EditAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !edit_->isReadOnly();
    state.readOnly = edit_->isReadOnly();
    state.selectableText = true;
    return state;
}

void* EditAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString EditAccessible::ShownText() const {
    return edit_->text();
}

void EditAccessible::selection(int index, int* start, int* end) const {
    *start = *end = 0;
    if (index == 0 && edit_->hasSelectedText()) {
        *start = edit_->selectionStart();
        *end = edit_->selectionEnd();
    }
}

int EditAccessible::selectionCount() const {
    return edit_->hasSelectedText() ? 1 : 0;
}

void EditAccessible::removeSelection(int) {
    edit_->deselect();
}

int EditAccessible::Clamped(int offset) const {
    return OffsetIn(offset, static_cast<int>(edit_->text().size()));
}

void EditAccessible::setSelection(int, int start, int end) {
    start = Clamped(start);
    edit_->setSelection(start, Clamped(end) - start);
}

int EditAccessible::cursorPosition() const {
    return edit_->cursorPosition();
}

void EditAccessible::setCursorPosition(int position) {
    edit_->setCursorPosition(Clamped(position));
}

int EditAccessible::offsetAtPoint(const QPoint& point) const {
    return edit_->cursorPositionAt(edit_->mapFromGlobal(point));
}

void EditAccessible::scrollToSubstring(int start, int end) {
    edit_->setCursorPosition(Clamped(end));
    edit_->setCursorPosition(Clamped(start));
}

void EditAccessible::Replace(int start, int end, QString text) {
    const QString old = edit_->text();
    const int length = static_cast<int>(old.size());
    start = Clamped(start);
    end = std::max(start, Clamped(end));
    // The edit takes its text as the program sets one, which ends at its first NUL.
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0) text.truncate(nul);
    // What a client inserts goes in as a paste does: the rest of the field stays.
    text = OneLine(text);
    qsizetype room = std::max(0, edit_->maxLength() - (length - (end - start)));
    if (text.size() > room) {
        if (room > 0 && text[room - 1].isHighSurrogate()) --room;
        text.truncate(room);
    }
    QString changed = old.left(start) + text + old.mid(end);
    if (changed == old) return;
    int caret = start;
    if (const QValidator* rule = edit_->validator();
        rule && rule->validate(changed, caret) == QValidator::Invalid)
        return;
    const std::u16string wide = FromQString(changed);
    SendMessageW(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

QAccessibleInterface* PartsAccessible::child(int index) const {
    if (index < 0 || index >= PartCount()) return nullptr;
    const auto at = static_cast<std::size_t>(index);
    if (parts_.size() <= at) parts_.resize(at + 1, 0);
    if (parts_[at])
        if (QAccessibleInterface* part = QAccessible::accessibleInterface(parts_[at])) return part;
    auto* part = new PartAccessible(const_cast<PartsAccessible*>(this), index);
    parts_[at] = QAccessible::registerAccessibleInterface(part);
    return part;
}

int PartsAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* part = dynamic_cast<const PartAccessible*>(child);
    return part && part->Owner() == this && part->Index() < PartCount() ? part->Index() : -1;
}

QAccessibleInterface* PartsAccessible::focusChild() const {
    const int part = FocusedPart();
    return part >= 0 ? child(part) : nullptr;
}

QAccessibleInterface* PartsAccessible::childAt(int x, int y) const {
    for (int i = 0, n = PartCount(); i < n; ++i)
        if (PartRect(i).contains(x, y)) return child(i);
    return nullptr;
}

void PartsAccessible::ForgetPartsFrom(int count) {
    while (static_cast<int>(parts_.size()) > std::max(count, 0)) {
        if (parts_.back()) QAccessible::deleteAccessibleInterface(parts_.back());
        parts_.pop_back();
    }
}

PartsAccessible::~PartsAccessible() {
    for (const QAccessible::Id id : parts_)
        if (id) QAccessible::deleteAccessibleInterface(id);
}

void SetAccessible(QWidget* widget, QAccessibleInterface* iface) {
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    QAccessible::registerAccessibleInterface(iface);
}

void NotifyAccessible(QWidget* widget, QAccessible::Event event, int part) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent told(widget, event);
    if (part >= 0) told.setChild(part);
    QAccessible::updateAccessibility(&told);
}

void NotifyFocusedPartLater(QWidget* widget) {
    if (!QAccessible::isActive()) return;
    // The widget is the call's context: a widget gone meanwhile takes the call with it.
    QMetaObject::invokeMethod(
        widget,
        [widget] {
            const auto* parts =
                dynamic_cast<PartsAccessible*>(QAccessible::queryAccessibleInterface(widget));
            if (const int part = parts ? parts->FocusedPart() : -1; part >= 0)
                NotifyAccessible(widget, QAccessible::Focus, part);
        },
        Qt::QueuedConnection);
}

HWND LabelOf(HWND control) {
    HWND__* w = LiveWindow(control);
    HWND__* parent = w ? LiveWindow(w->parent) : nullptr;
    if (!parent) return nullptr;
    const std::vector<HWND>& siblings = parent->children;
    const auto self = std::find(siblings.begin(), siblings.end(), control);
    if (self == siblings.end()) return nullptr;
    // Siblings drawn elsewhere (a screen's soft-key bar) stand on no common ground.
    const auto placed = [w](HWND sibling) {
        return sibling != w && sibling->widget->parentWidget() == w->widget->parentWidget();
    };

    // A static text that touches it, the nearest: where a template puts a label, before a field or
    // after it.
    const QRect place = PlaceOf(w);
    HWND nearest = nullptr;
    int nearestDistance = 0;
    for (HWND sibling : siblings) {
        if (!placed(sibling) || !IsLabel(sibling)) continue;
        const std::optional<int> distance = Touching(place, sibling->widget->geometry());
        if (distance && (!nearest || *distance < nearestDistance)) {
            nearest = sibling;
            nearestDistance = *distance;
        }
    }
    if (nearest) return nearest;

    // The static text just before it in the template's order, with nothing between them that
    // takes the focus.
    for (auto it = std::make_reverse_iterator(self); it != siblings.rend(); ++it) {
        HWND sibling = *it;
        if (!placed(sibling) || !Shown(sibling) || sibling->readWith || IsGroupBox(sibling))
            continue;
        if (IsLabel(sibling)) return sibling;
        if (sibling->widget->focusPolicy() != Qt::NoFocus) break;
    }

    // The group box around it.
    for (HWND sibling : siblings)
        if (placed(sibling) && IsGroupBox(sibling) && Shown(sibling) && !sibling->text.empty() &&
            sibling->widget->geometry().contains(place.center()))
            return sibling;
    return nullptr;
}

QString AccessibleNameOf(HWND hwnd) {
    HWND__* w = LiveWindow(hwnd);
    if (!w) return {};
    if (!w->accessibleName.empty()) return ToQString(w->accessibleName);
    if (w->cls->naming == AccessibleNaming::OwnText) return {};
    if (HWND label = LabelOf(w)) return ToQString(label->text);
    if (w->cls->naming == AccessibleNaming::LabelOrScreen)
        if (HWND__* top = LiveWindow(TopLevelOf(w)); top && top->screen)
            return ToQString(ScreenTitle(top->screen));
    return {};
}

void RenameByLabels(HWND parent) {
    HWND__* p = LiveWindow(parent);
    if (!p) return;
    // A copy: a name told to screen readers may reach code that changes the windows.
    const std::vector<HWND> children = p->children;
    for (HWND child : children) {
        if (!LiveWindow(child) || child->cls->naming == AccessibleNaming::OwnText) continue;
        const QString name = AccessibleNameOf(child);
        if (child->widget->accessibleName() != name) child->widget->setAccessibleName(name);
    }
}

BOOL SetWindowAccessibleName(HWND hWnd, LPCWSTR lpszName) {
    HWND__* w = LiveWindow(hWnd);
    if (!w) return FALSE;
    w->accessibleName = lpszName ? lpszName : u"";
    // A top-level window's name is its screen's, which names the screen once; its client area
    // stays nameless.
    if (w->screen) {
        NotifyScreenRenamed(w->screen);
        return TRUE;
    }
    // An empty name lets Qt name a button or a text by its own text again.
    const QString name = AccessibleNameOf(w);
    if (w->widget->accessibleName() != name) w->widget->setAccessibleName(name);
    return TRUE;
}

BOOL SetWindowAccessibleDescription(HWND hWnd, LPCWSTR lpszDescription) {
    HWND__* w = LiveWindow(hWnd);
    if (!w) return FALSE;
    const QString description = ToQString(lpszDescription ? lpszDescription : u"");
    if (w->widget->accessibleDescription() != description)
        w->widget->setAccessibleDescription(description);
    return TRUE;
}
