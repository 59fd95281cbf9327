// The list view (SysListView32) in report view with one column, as the task list uses it: rows
// of text, owner-drawn rows of one height, single or multiple selection, a vertical scroll bar.
//
// Not implemented: icon, small-icon and list views, sub-items and more than one column, column
// headers, images, sorting, editing labels, virtual lists, hot tracking, and the
// notifications other than LVN_ITEMCHANGED and NM_CLICK. LVS_NOSCROLL is not honoured in report
// view: the device documents the two as incompatible, and rows past the screen stay reachable.
//
// While it has the keyboard focus the list draws the focus frame inside its edges, over its rows,
// also when no row is chosen yet; the owner of owner-drawn rows need not draw ODS_FOCUS.
//
// Screen readers meet a list of rows, each named by the text it shows: an owner-drawn row by the
// text its owner draws for it. The current row (the focused one, else the first selected) has the
// focus while the list has it.

#include "window_internal.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QPainter>
#include <QScrollBar>

namespace {

// Added to the font's height to make a row: the room above and below its text together.
constexpr int RowPadding = 4;
// Offset of a row's text from the row's left edge.
constexpr int RowTextIndent = 2;

struct Row {
    std::u16string text;
    UINT state = 0;
    LPARAM param = 0;
};

struct ListView {
    std::vector<Row> rows;
    int columnWidth = 0;
    int rowHeight = 20;
    bool ownerDraw = false;
    bool singleSelection = false;
};

ListView* ListOf(HWND hwnd) {
    HWND__* w = LiveWindow(hwnd);
    return w && w->cls->name == WC_LISTVIEWW ? static_cast<ListView*>(w->control) : nullptr;
}

// The row the keys move from: the focused one, else the first selected one; -1 for none.
int CurrentRow(const ListView& list) {
    const int count = static_cast<int>(list.rows.size());
    for (const UINT state : {LVIS_FOCUSED, LVIS_SELECTED})
        for (int i = 0; i < count; ++i)
            if (list.rows[static_cast<std::size_t>(i)].state & state) return i;
    return -1;
}

int CurrentRow(HWND hwnd) {
    const ListView* list = ListOf(hwnd);
    return list ? CurrentRow(*list) : -1;
}

// The item record of a row drawn at y in a context, as the owner of owner-drawn rows gets it.
DRAWITEMSTRUCT DrawItemOf(HWND hwnd, const Row& row, int index, HDC hdc, int y, int width,
                          int height, bool focused) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTVIEW;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ((row.state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                    ((row.state & LVIS_FOCUSED) && focused ? ODS_FOCUS : 0);
    dis.hwndItem = hwnd;
    dis.hDC = hdc;
    dis.rcItem = RECT{0, y, width, y + height};
    dis.itemData = static_cast<std::uintptr_t>(row.param);
    return dis;
}

// Lines drawn one after another, as one text that a screen reader says with a pause at each
// line's end: "Time: 08:00. Period: 5 min".
QString SpokenLines(const std::vector<std::u16string>& texts) {
    QString spoken;
    for (const std::u16string& text : texts)
        for (const QString& part : ToQString(text).split(QLatin1Char('\n'))) {
            const QString line = part.trimmed();
            if (line.isEmpty()) continue;
            if (!spoken.isEmpty())
                spoken += QStringLiteral(".!?").contains(spoken.back()) ? QStringLiteral(" ")
                                                                        : QStringLiteral(". ");
            spoken += line;
        }
    return spoken;
}

class ListViewWidget : public QAbstractScrollArea {
  public:
    ListViewWidget(HWND hwnd, QWidget* parent) : QAbstractScrollArea(parent), hwnd_(hwnd) {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::StrongFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void SyncScrollRange() {
        rangeStale_ = false;
        const ListView* list = ListOf(hwnd_);
        if (!list) return;
        const int content = static_cast<int>(list->rows.size()) * list->rowHeight;
        verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
        verticalScrollBar()->setSingleStep(list->rowHeight);
        verticalScrollBar()->setPageStep(viewport()->height());
    }
    // Every change of the range makes the scroll area lay itself out again, so a fill of a
    // thousand rows brings the range up to date once, when it is next read or when the fill is
    // over, rather than once per row.
    void ScrollRangeChanged() {
        viewport()->update();
        if (rangeStale_) return;
        rangeStale_ = true;
        QMetaObject::invokeMethod(
            this, [this] { SyncStaleRange(); }, Qt::QueuedConnection);
    }
    void SyncStaleRange() {
        if (rangeStale_) SyncScrollRange();
    }
    int Top() {
        SyncStaleRange();
        return verticalScrollBar()->value();
    }
    void ScrollTo(int y) {
        SyncStaleRange();
        verticalScrollBar()->setValue(y);
    }
    // Screen readers hear that rows came or went once a change is over, not once per row.
    void RowsChanged() {
        if (rowsChanged_ || !QAccessible::isActive()) return;
        rowsChanged_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                rowsChanged_ = false;
                auto* iface =
                    dynamic_cast<PartsAccessible*>(QAccessible::queryAccessibleInterface(this));
                if (!iface) return;
                iface->ForgetPartsFrom(iface->PartCount());
                NotifyAccessible(this, QAccessible::ObjectReorder);
            },
            Qt::QueuedConnection);
    }
    int RowAt(int viewportY) {
        const ListView* list = ListOf(hwnd_);
        if (!list || viewportY < 0) return -1;
        const long long row = (static_cast<long long>(viewportY) + Top()) / list->rowHeight;
        return row < static_cast<long long>(list->rows.size()) ? static_cast<int>(row) : -1;
    }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void PaintRows(QPaintEvent* e, QPainter& painter);
    void resizeEvent(QResizeEvent* e) override {
        QAbstractScrollArea::resizeEvent(e);
        SyncScrollRange();
    }

  private:
    HWND hwnd_;
    bool rangeStale_ = false;
    bool rowsChanged_ = false;
};

ListViewWidget* WidgetOf(HWND hwnd) {
    HWND__* w = LiveWindow(hwnd);
    return w ? static_cast<ListViewWidget*>(w->widget) : nullptr;
}

// What screen readers read of a row is what is drawn for it: the owner draws it once more, into a
// context that paints nothing and keeps the text.
QString DrawnRowText(HWND hwnd, int index) {
    const ListView* list = ListOf(hwnd);
    if (!list || index < 0 || index >= static_cast<int>(list->rows.size())) return {};
    const Row& row = list->rows[static_cast<std::size_t>(index)];
    if (!list->ownerDraw) return ToQString(row.text);
    ListViewWidget* widget = WidgetOf(hwnd);
    const int width = list->columnWidth > 0 ? list->columnWidth : widget->viewport()->width();
    std::vector<std::u16string> texts;
    HDC hdc = CreateTextRecordingDC(&texts);
    DRAWITEMSTRUCT dis = DrawItemOf(hwnd, row, index, hdc, index * list->rowHeight - widget->Top(),
                                    width, list->rowHeight, widget->hasFocus());
    SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    DeletePainterDC(hdc);
    return SpokenLines(texts);
}

class ListViewAccessible : public PartsAccessible {
  public:
    ListViewAccessible(HWND hwnd, ListViewWidget* widget)
        : PartsAccessible(widget, QAccessible::List), hwnd_(hwnd), widget_(widget) {}

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? widget_->accessibleName() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const ListView* list = ListOf(hwnd_);
        state.multiSelectable = list && !list->singleSelection;
        return state;
    }
    int PartCount() const override {
        const ListView* list = ListOf(hwnd_);
        return list ? static_cast<int>(list->rows.size()) : 0;
    }
    QAccessible::Role PartRole(int) const override { return QAccessible::ListItem; }
    QString PartName(int row) const override { return DrawnRowText(hwnd_, row); }
    QAccessible::State PartState(int row) const override {
        QAccessible::State state;
        const ListView* list = ListOf(hwnd_);
        if (!list || row >= static_cast<int>(list->rows.size())) return state;
        state.selectable = true;
        state.focusable = true;
        state.selected = (list->rows[static_cast<std::size_t>(row)].state & LVIS_SELECTED) != 0;
        state.focused = row == FocusedPart();
        state.offscreen = !widget_->viewport()->rect().intersects(RowRect(row));
        return state;
    }
    QRect PartRect(int row) const override {
        const QRect rect = RowRect(row);
        return QRect(widget_->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int FocusedPart() const override { return GetFocus() == hwnd_ ? CurrentRow(hwnd_) : -1; }

  private:
    // Where a row stands in the viewport.
    QRect RowRect(int row) const {
        const ListView* list = ListOf(hwnd_);
        if (!list) return {};
        const int width = list->columnWidth > 0 ? list->columnWidth : widget_->viewport()->width();
        return QRect(0, row * list->rowHeight - widget_->Top(), width, list->rowHeight);
    }

    HWND hwnd_;
    ListViewWidget* widget_;
};

QWidget* MakeListViewWidget(HWND hwnd, QWidget* parent) {
    auto* widget = new ListViewWidget(hwnd, parent);
    SetAccessible(widget, new ListViewAccessible(hwnd, widget));
    return widget;
}

void NotifyStateChange(HWND hwnd, int row, UINT oldState, UINT newState) {
    NMLISTVIEW nm{};
    nm.iItem = row;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.uChanged = LVIF_STATE;
    SendNotify(hwnd, LVN_ITEMCHANGED, &nm.hdr);
}

// Sets the masked state bits of one row (or of every row for -1). Selecting a row of a
// single-selection list clears the selection elsewhere, and so does focusing a row in any list.
void SetState(HWND hwnd, int index, UINT state, UINT mask) {
    ListView* list = ListOf(hwnd);
    if (!list || index < -1 || index >= static_cast<int>(list->rows.size())) return;
    const int currentBefore = CurrentRow(*list);
    std::vector<std::pair<int, UINT>> changed;
    auto apply = [&](int i, UINT bits, UINT m) {
        Row& row = list->rows[static_cast<std::size_t>(i)];
        const UINT old = row.state;
        row.state = (row.state & ~m) | (bits & m);
        if (row.state != old) changed.emplace_back(i, old);
    };
    const UINT exclusive = (list->singleSelection ? LVIS_SELECTED : 0) | LVIS_FOCUSED;
    if (index >= 0 && (state & mask & exclusive))
        for (int i = 0; i < static_cast<int>(list->rows.size()); ++i)
            if (i != index) apply(i, 0, state & mask & exclusive);
    if (index == -1)
        for (int i = 0; i < static_cast<int>(list->rows.size()); ++i)
            apply(i, state, mask);
    else
        apply(index, state, mask);
    if (changed.empty()) return;
    ListViewWidget* widget = WidgetOf(hwnd);
    widget->viewport()->update();
    for (const auto& [i, old] : changed)
        if ((old ^ list->rows[static_cast<std::size_t>(i)].state) & LVIS_SELECTED)
            NotifyAccessible(widget,
                             (list->rows[static_cast<std::size_t>(i)].state & LVIS_SELECTED)
                                 ? QAccessible::SelectionAdd
                                 : QAccessible::SelectionRemove,
                             i);
    if (const int current = CurrentRow(*list);
        current != currentBefore && current >= 0 && GetFocus() == hwnd)
        NotifyAccessible(widget, QAccessible::Focus, current);
    for (const auto& [i, old] : changed) {
        const ListView* now = ListOf(hwnd);
        if (!now || i >= static_cast<int>(now->rows.size())) return;
        NotifyStateChange(hwnd, i, old, now->rows[static_cast<std::size_t>(i)].state);
    }
}

void EnsureVisible(HWND hwnd, int index) {
    ListView* list = ListOf(hwnd);
    ListViewWidget* widget = WidgetOf(hwnd);
    if (!list || index < 0 || index >= static_cast<int>(list->rows.size())) return;
    widget->SyncScrollRange();
    const int top = index * list->rowHeight;
    const int bottom = top + list->rowHeight;
    const int height = widget->viewport()->height();
    if (top < widget->Top())
        widget->ScrollTo(top);
    else if (bottom > widget->Top() + height)
        widget->ScrollTo(std::min(top, bottom - height));
}

// The user moved to a row: it becomes the focused and selected one.
void UserSelect(HWND hwnd, int index) {
    SetState(hwnd, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(hwnd, index);
}

void ListViewWidget::paintEvent(QPaintEvent* e) {
    SyncStaleRange();
    QPainter painter(viewport());
    painter.fillRect(e->rect(), ToQColor(GetSysColor(COLOR_WINDOW)));
    PaintRows(e, painter);
    painter.end();
    if (GetFocus() == hwnd_) DrawFocusFrame(viewport());
}

void ListViewWidget::PaintRows(QPaintEvent* e, QPainter& painter) {
    const ListView* list = ListOf(hwnd_);
    if (!list || list->rows.empty()) return;
    const int h = list->rowHeight;
    const int first = std::max(0, (Top() + e->rect().top()) / h);
    const int last =
        std::min(static_cast<int>(list->rows.size()) - 1, (Top() + e->rect().bottom()) / h);
    const int width = list->columnWidth > 0 ? list->columnWidth : viewport()->width();
    // Rows are drawn on a transparent background, so text drawn in the highlight text colour stays
    // readable over a highlighted row whatever background colour the context keeps.
    HDC hdc = CreatePainterDC(&painter, TRANSPARENT);
    const HWND hwnd = hwnd_;
    for (int i = first; i <= last; ++i) {
        const ListView* now = ListOf(hwnd);
        if (!now || i >= static_cast<int>(now->rows.size())) break;
        const Row& row = now->rows[static_cast<std::size_t>(i)];
        DRAWITEMSTRUCT dis = DrawItemOf(hwnd, row, i, hdc, i * h - Top(), width, h, hasFocus());
        if (now->ownerDraw) {
            SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        } else {
            if (row.state & LVIS_SELECTED) {
                HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
                FillRect(hdc, &dis.rcItem, brush);
                DeleteObject(brush);
                SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else {
                SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
            }
            RECT text = dis.rcItem;
            text.left += RowTextIndent;
            DrawTextW(hdc, row.text.c_str(), static_cast<int>(row.text.size()), &text,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
    }
    DeletePainterDC(hdc);
}

// ---- the user's keys and taps ----

// A tap: the focus comes to the list, the row under the tap becomes the chosen one (a tap below
// the rows chooses none), and the parent hears of the click once the selection is over.
void OnTap(HWND hwnd, LPARAM point) {
    SetFocus(hwnd);
    ListViewWidget* widget = WidgetOf(hwnd);
    if (!widget) return;
    const int row = widget->RowAt(GET_Y_LPARAM(point));
    if (row >= 0)
        UserSelect(hwnd, row);
    else
        SetState(hwnd, -1, 0, LVIS_SELECTED);
    NMHDR click{};
    SendNotify(hwnd, NM_CLICK, &click);
}

// The row a moving key goes to from the current one, or -2 for a key that moves nothing.
int RowForKey(const ListView& list, int perPage, WPARAM vk) {
    const int count = static_cast<int>(list.rows.size());
    const int current = CurrentRow(list);
    switch (vk) {
    case VK_UP: return current < 0 ? 0 : current - 1;
    case VK_DOWN: return current < 0 ? 0 : current + 1;
    case VK_HOME: return 0;
    case VK_END: return count - 1;
    case VK_PRIOR: return current - perPage;
    case VK_NEXT: return current + perPage;
    default: return -2;
    }
}

// The arrow keys, Home, End and the page keys move the chosen row; the others go on.
LRESULT OnKeyDown(HWND hwnd, WPARAM vk, LPARAM keyData) {
    const ListView* list = ListOf(hwnd);
    ListViewWidget* widget = WidgetOf(hwnd);
    if (!list || list->rows.empty()) return DefWindowProcW(hwnd, WM_KEYDOWN, vk, keyData);
    const int perPage = std::max(1, widget->viewport()->height() / list->rowHeight);
    const int next = RowForKey(*list, perPage, vk);
    if (next == -2) return DefWindowProcW(hwnd, WM_KEYDOWN, vk, keyData);
    UserSelect(hwnd, std::clamp(next, 0, static_cast<int>(list->rows.size()) - 1));
    return 0;
}

// ---- the program's messages ----

LRESULT OnCreate(HWND hwnd) {
    auto* state = new ListView;
    const DWORD style = LiveWindow(hwnd)->style;
    state->ownerDraw = (style & LVS_OWNERDRAWFIXED) != 0;
    state->singleSelection = (style & LVS_SINGLESEL) != 0;
    state->rowHeight = WidgetOf(hwnd)->fontMetrics().height() + RowPadding;
    LiveWindow(hwnd)->control = state;
    if (state->ownerDraw) {
        // The parent tells the height of every row, once.
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = ODT_LISTVIEW;
        mis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        mis.itemHeight = static_cast<UINT>(state->rowHeight);
        SendMessageW(GetParent(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        if (ListView* now = ListOf(hwnd))
            now->rowHeight = std::clamp(static_cast<int>(mis.itemHeight), 1, 0x7FFF);
    }
    return 0;
}

void OnDestroy(HWND hwnd) {
    delete ListOf(hwnd);
    LiveWindow(hwnd)->control = nullptr;
}

// Rows came or went: the scroll range and screen readers follow.
void RowsChanged(ListViewWidget* widget) {
    widget->ScrollRangeChanged();
    widget->RowsChanged();
}

LRESULT InsertColumn(ListView& list, const LVCOLUMNW* column) {
    if (!column) return -1;
    if (column->mask & LVCF_WIDTH) list.columnWidth = column->cx;
    return 0;
}

LRESULT InsertRow(HWND hwnd, ListView& list, const LVITEMW* item) {
    if (!item || item->iSubItem != 0) return -1;
    Row row;
    if ((item->mask & LVIF_TEXT) && item->pszText) row.text = item->pszText;
    if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
    if (item->mask & LVIF_PARAM) row.param = item->lParam;
    const int at = std::clamp(item->iItem, 0, static_cast<int>(list.rows.size()));
    list.rows.insert(list.rows.begin() + at, std::move(row));
    RowsChanged(WidgetOf(hwnd));
    return at;
}

LRESULT DeleteRow(HWND hwnd, ListView& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.rows.size())) return FALSE;
    list.rows.erase(list.rows.begin() + index);
    RowsChanged(WidgetOf(hwnd));
    return TRUE;
}

LRESULT DeleteAllRows(HWND hwnd, ListView& list) {
    ListViewWidget* widget = WidgetOf(hwnd);
    list.rows.clear();
    RowsChanged(widget);
    widget->ScrollTo(0);
    widget->viewport()->update();
    return TRUE;
}

LRESULT SetRowState(HWND hwnd, const ListView& list, int index, const LVITEMW* item) {
    if (!item || index < -1 || index >= static_cast<int>(list.rows.size())) return FALSE;
    SetState(hwnd, index, item->state, item->stateMask);
    return TRUE;
}

LRESULT GetRowState(const ListView& list, int index, UINT mask) {
    if (index < 0 || index >= static_cast<int>(list.rows.size())) return 0;
    return list.rows[static_cast<std::size_t>(index)].state & mask;
}

LRESULT GetRowText(const ListView& list, int index, LVITEMW* item) {
    if (!item) return 0;
    std::u16string_view text;
    if (index >= 0 && index < static_cast<int>(list.rows.size()) && item->iSubItem == 0)
        text = list.rows[static_cast<std::size_t>(index)].text;
    return CopyTextOut(text, item->pszText, item->cchTextMax);
}

// The first row after `after` in the state asked for (any row when none is asked for); -1.
LRESULT NextRow(const ListView& list, int after, UINT flags) {
    const UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED);
    for (int i = std::max(after + 1, 0); i < static_cast<int>(list.rows.size()); ++i) {
        const UINT state = list.rows[static_cast<std::size_t>(i)].state;
        if (!want || ((want & LVNI_SELECTED) && (state & LVIS_SELECTED)) ||
            ((want & LVNI_FOCUSED) && (state & LVIS_FOCUSED)))
            return i;
    }
    return -1;
}

LRESULT GetRowRect(HWND hwnd, const ListView& list, int index, RECT* rc) {
    if (!rc || index < 0 || index >= static_cast<int>(list.rows.size())) return FALSE;
    ListViewWidget* widget = WidgetOf(hwnd);
    const int y = index * list.rowHeight - widget->Top();
    const int width = list.columnWidth > 0 ? list.columnWidth : widget->viewport()->width();
    *rc = RECT{0, y, width, y + list.rowHeight};
    return TRUE;
}

LRESULT ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: return OnCreate(hwnd);
    case WM_DESTROY: OnDestroy(hwnd); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The focus frame comes or goes.
        WidgetOf(hwnd)->viewport()->update();
        return 0;
    }
    ListView* list = ListOf(hwnd);
    if (!list) return DefWindowProcW(hwnd, msg, wParam, lParam);
    ListViewWidget* widget = WidgetOf(hwnd);
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (msg) {
    case WM_KEYDOWN: return OnKeyDown(hwnd, wParam, lParam);
    case WM_LBUTTONDOWN: OnTap(hwnd, lParam); return 0;
    case LVM_SETITEMCOUNT: list->rows.reserve(std::min<std::size_t>(wParam, 100000)); return TRUE;
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(list->rows.size());
    case LVM_INSERTCOLUMNW: return InsertColumn(*list, reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_INSERTITEMW: return InsertRow(hwnd, *list, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_DELETEITEM: return DeleteRow(hwnd, *list, index);
    case LVM_DELETEALLITEMS: return DeleteAllRows(hwnd, *list);
    case LVM_REDRAWITEMS: widget->viewport()->update(); return TRUE;
    case LVM_SETITEMSTATE:
        return SetRowState(hwnd, *list, index, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMSTATE: return GetRowState(*list, index, static_cast<UINT>(lParam));
    case LVM_GETITEMTEXTW: return GetRowText(*list, index, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_GETNEXTITEM: return NextRow(*list, index, static_cast<UINT>(lParam));
    case LVM_ENSUREVISIBLE: EnsureVisible(hwnd, index); return TRUE;
    case LVM_GETTOPINDEX: return widget->Top() / list->rowHeight;
    case LVM_GETCOUNTPERPAGE: return widget->viewport()->height() / list->rowHeight;
    case LVM_GETITEMRECT: return GetRowRect(hwnd, *list, index, reinterpret_cast<RECT*>(lParam));
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace

void RegisterListViewClass() {
    RegisterControlClass(WC_LISTVIEWW, ListViewProc, MakeListViewWidget,
                         AccessibleNaming::LabelOrScreen);
}
