// The combo box as a drop-down list: entries of text, kept sorted with CBS_SORT, one of them
// shown; picking one reports CBN_SELENDOK.
//
// Not implemented: editable combo boxes, owner-drawn entries, CB_FINDSTRING and the other
// notifications.
//
// Screen readers meet a combo box named by its label, the entry it shows as its text, and its list
// of entries as its child: expanded while the list is open, when the focus is on the list's
// current entry, collapsed once it closes.

#include "window/dialog.h"
#include "window_internal.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

QComboBox* ComboOf(HWND hwnd) {
    HWND__* w = LiveWindow(hwnd);
    return w && w->cls->name == WC_COMBOBOXW ? static_cast<QComboBox*>(w->widget) : nullptr;
}

// Qt's own names a combo box on Linux by the entry it shows, and leaves its label to a relation:
// this one is named by its label, as the platform's fields are, and reads its entry as its text.
class ComboBoxAccessible : public QAccessibleWidget, public ShownTextInterface {
  public:
    explicit ComboBoxAccessible(QComboBox* box)
        : QAccessibleWidget(box, QAccessible::ComboBox), box_(box) {}

    // Both texts: the widget's by kind, the text interface's by range.
    using FieldTextInterface::text;
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? box_->currentText() : QAccessibleWidget::text(t);
    }
    QString ShownText() const override { return box_->currentText(); }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = box_->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(box_->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == box_->view() ? 0 : -1;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction())
            box_->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

  private:
    QComboBox* box_;
};

// The open list of a combo box: its entries, the current one focused while the list has the keys.
// Its place is under the combo box, not in the popup window that holds it on the screen.
class ComboListAccessible : public PartsAccessible {
  public:
    explicit ComboListAccessible(QComboBox* box)
        : PartsAccessible(box->view(), QAccessible::List), box_(box) {}

    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(box_);
    }
    QAccessible::State state() const override {
        QAccessible::State state = PartsAccessible::state();
        state.invisible = !box_->view()->isVisible();
        return state;
    }
    int PartCount() const override { return box_->count(); }
    QAccessible::Role PartRole(int) const override { return QAccessible::ListItem; }
    QString PartName(int part) const override { return box_->itemText(part); }
    QAccessible::State PartState(int part) const override {
        QAccessible::State state;
        state.selectable = true;
        state.focusable = true;
        state.selected = part == box_->view()->currentIndex().row();
        state.focused = part == FocusedPart();
        state.invisible = !box_->view()->isVisible();
        return state;
    }
    QRect PartRect(int part) const override {
        QAbstractItemView* view = box_->view();
        const QRect rect = view->visualRect(box_->model()->index(part, box_->modelColumn()));
        return QRect(view->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int FocusedPart() const override {
        QAbstractItemView* view = box_->view();
        return view->isVisible() && view->hasFocus() ? view->currentIndex().row() : -1;
    }

  private:
    QComboBox* box_;
};

// Tells screen readers that the list opened or closed.
void NotifyExpanded(QComboBox* box) {
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(box, changed);
    QAccessible::updateAccessibility(&event);
}

// Tells screen readers when its list opens and closes, and draws the focus rectangle inside its
// edges while it has the focus.
class ComboBoxWidget : public QComboBox {
  public:
    ComboBoxWidget(HWND hwnd, QWidget* parent) : QComboBox(parent), hwnd_(hwnd) {}

    void showPopup() override {
        QComboBox::showPopup();
        NotifyExpanded(this);
        // The list has the keys once it shows; its current entry is where the reader stands.
        NotifyFocusedPartLater(view());
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        NotifyExpanded(this);
    }

  protected:
    void paintEvent(QPaintEvent* e) override {
        QComboBox::paintEvent(e);
        if (GetFocus() != hwnd_) return;
        QStyleOptionComboBox option;
        initStyleOption(&option);
        PaintFocusRect(this, style()->subElementRect(QStyle::SE_ComboBoxFocusRect, &option, this));
    }

  private:
    HWND hwnd_;
};

QWidget* MakeComboBox(HWND hwnd, QWidget* parent) {
    auto* box = new ComboBoxWidget(hwnd, parent);
    SetAccessible(box, new ComboBoxAccessible(box));
    SetAccessible(box->view(), new ComboListAccessible(box));
    // The user picked an entry: the box says so once the pick is over.
    QObject::connect(box, &QComboBox::activated, box, [hwnd] { PostCommand(hwnd, CBN_SELENDOK); });
    return box;
}

bool StartsWithNoCase(const QString& text, const QString& prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// The height a combo box is made with is that of its opened list.
LRESULT OnCreate(QComboBox* box) {
    const int listHeight = box->height();
    box->resize(box->width(), box->sizeHint().height());
    box->setMaxVisibleItems(std::max(1, listHeight / std::max(1, box->sizeHint().height())));
    return 0;
}

// Where a new entry goes: at the end, or with CBS_SORT after the entries that sort before it or
// equal it.
int PlaceOfEntry(HWND hwnd, const QComboBox* box, const QString& entry) {
    if (!(LiveWindow(hwnd)->style & CBS_SORT)) return box->count();
    int low = 0, high = box->count();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (QString::compare(entry, box->itemText(mid), Qt::CaseInsensitive) < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

LRESULT AddEntry(HWND hwnd, QComboBox* box, LPCWSTR text) {
    const QString entry = QString::fromUtf16(text ? text : u"");
    const int at = PlaceOfEntry(hwnd, box, entry);
    const QSignalBlocker quiet(box);
    const int current = box->currentIndex();
    box->insertItem(at, entry);
    // Adding never picks an entry.
    box->setCurrentIndex(current >= at && current >= 0 ? current + 1 : current);
    return at;
}

LRESULT GetEntryData(const QComboBox* box, int index) {
    if (index < 0 || index >= box->count()) return CB_ERR;
    return static_cast<LRESULT>(box->itemData(index).toLongLong());
}

LRESULT SetEntryData(QComboBox* box, int index, LPARAM data) {
    if (index < 0 || index >= box->count()) return CB_ERR;
    box->setItemData(index, static_cast<qlonglong>(data));
    return TRUE;
}

// Shows an entry, or none for an index out of range; the program's choice reports nothing.
LRESULT ShowEntry(QComboBox* box, int index) {
    const QSignalBlocker quiet(box);
    if (index < 0 || index >= box->count()) {
        box->setCurrentIndex(-1);
        return CB_ERR;
    }
    box->setCurrentIndex(index);
    return index;
}

// Shows the first entry after `after` (from the top for -1) that begins with the text, without
// regard to case, going round to the top.
LRESULT ShowEntryStartingWith(QComboBox* box, int after, LPCWSTR text) {
    const QString prefix = QString::fromUtf16(text ? text : u"");
    const int count = box->count();
    for (int k = 1; k <= count; ++k) {
        const int i = (after + k + count) % count;
        if (StartsWithNoCase(box->itemText(i), prefix)) {
            const QSignalBlocker quiet(box);
            box->setCurrentIndex(i);
            return i;
        }
    }
    return CB_ERR;
}

LRESULT GetEntryText(const QComboBox* box, int index, LPWSTR out) {
    if (index < 0 || index >= box->count()) return CB_ERR;
    return CopyTextOut(FromQString(box->itemText(index)), out, 0x7FFFFFFF);
}

// The entry a moving key goes to from the shown one, or -2 for a key that moves nothing.
int EntryForKey(const QComboBox* box, WPARAM vk) {
    switch (vk) {
    case VK_UP:
    case VK_PRIOR: return box->currentIndex() - 1;
    case VK_DOWN:
    case VK_NEXT: return box->currentIndex() + 1;
    case VK_HOME: return 0;
    case VK_END: return box->count() - 1;
    default: return -2;
    }
}

// The arrow, page, Home and End keys pick an entry of the closed list, which the box reports once
// the key is over; the others (Space and the letters, which open and search the list) go on.
LRESULT OnKeyDown(HWND hwnd, QComboBox* box, WPARAM vk, LPARAM keyData) {
    const int next = EntryForKey(box, vk);
    if (next == -2) return DefWindowProcW(hwnd, WM_KEYDOWN, vk, keyData);
    if (next >= 0 && next < box->count() && next != box->currentIndex()) {
        box->setCurrentIndex(next);
        PostCommand(hwnd, CBN_SELENDOK);
    }
    return 0;
}

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    QComboBox* box = ComboOf(hwnd);
    if (!box) return DefWindowProcW(hwnd, msg, wParam, lParam);
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (msg) {
    case WM_CREATE: return OnCreate(box);
    case WM_KEYDOWN: return OnKeyDown(hwnd, box, wParam, lParam);
    case CB_ADDSTRING: return AddEntry(hwnd, box, reinterpret_cast<LPCWSTR>(lParam));
    case CB_GETCOUNT: return box->count();
    case CB_GETITEMDATA: return GetEntryData(box, index);
    case CB_SETITEMDATA: return SetEntryData(box, index, lParam);
    case CB_GETCURSEL: return box->currentIndex() >= 0 ? box->currentIndex() : CB_ERR;
    case CB_SETCURSEL: return ShowEntry(box, index);
    case CB_SELECTSTRING:
        return ShowEntryStartingWith(box, index, reinterpret_cast<LPCWSTR>(lParam));
    case CB_GETLBTEXT: return GetEntryText(box, index, reinterpret_cast<LPWSTR>(lParam));
    case WM_GETTEXT:
        return CopyTextOut(FromQString(box->currentText()), reinterpret_cast<LPWSTR>(lParam),
                           static_cast<std::intptr_t>(wParam));
    case WM_GETTEXTLENGTH: return box->currentText().size();
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace

std::vector<TextRoom> ComboBoxTextRooms(HWND control) {
    QComboBox* box = ComboOf(control);
    if (!box) return {};
    // The field that shows the chosen entry, beside the arrow.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = false;
    option.frame = true;
    option.subControls = QStyle::SC_All;
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, box);
    std::vector<TextRoom> rooms;
    for (int i = 0; i < box->count(); ++i)
        rooms.push_back({box->itemText(i), box->fontMetrics().horizontalAdvance(box->itemText(i)),
                         field.width()});
    return rooms;
}

void RegisterComboBoxClass() {
    RegisterControlClass(WC_COMBOBOXW, ComboBoxProc, MakeComboBox, AccessibleNaming::LabelOrScreen);
}
