// The tree view (SysTreeView32): items of text under items, kept in order, shown as a tree.
//
// Not implemented: images, check boxes, editing labels, drag and drop, item states beyond
// selection, and custom sorting. Items inserted with TVI_SORT find their place by a binary
// search among their siblings, so a long list costs no scan per item.

#include "window_internal.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <unordered_set>

namespace {

// The items that handles may name. The widget owns the items themselves; this set only tells
// whether a handle is one of them. It lives from WM_CREATE to WM_DESTROY.
struct TreeView {
    std::unordered_set<QTreeWidgetItem*> items;
};

// The class name is checked before the cast, as only windows of this class are known to hold a
// QTreeWidget.
QTreeWidget* WidgetOf(HWND hwnd) {
    HWND__* w = LiveWindow(hwnd);
    return w && w->cls->name == WC_TREEVIEWW ? static_cast<QTreeWidget*>(w->widget) : nullptr;
}

TreeView* TreeOf(HWND hwnd) {
    return WidgetOf(hwnd) ? static_cast<TreeView*>(LiveWindow(hwnd)->control) : nullptr;
}

// The handle is an item's address, looked up but not followed until it is found in the set. Null,
// TVI_LAST and handles of another tree therefore give null.
QTreeWidgetItem* ItemOf(HWND hwnd, HTREEITEM handle) {
    auto* item = reinterpret_cast<QTreeWidgetItem*>(handle);
    const TreeView* tree = TreeOf(hwnd);
    return tree && tree->items.contains(item) ? item : nullptr;
}

HTREEITEM HandleOf(QTreeWidgetItem* item) {
    return reinterpret_cast<HTREEITEM>(item);
}

// Shared by SortedPlace and SortChildren, so both keep one order. "apple" and "Apple" count as
// equal: neither comes before the other.
bool Before(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// Finds the place behind the last sibling that does not sort after the text; the siblings must be
// in order already. For "holst" among Bach, Holst, Mozart: mid 1 is equal, so low becomes 2; mid 2
// sorts after it, so high becomes 2, and the answer is 2.
int SortedPlace(QTreeWidget* widget, QTreeWidgetItem* parent, const QString& text) {
    const int count = parent ? parent->childCount() : widget->topLevelItemCount();
    int low = 0, high = count;
    while (low < high) {
        const int mid = (low + high) / 2;
        const QTreeWidgetItem* sibling = parent ? parent->child(mid) : widget->topLevelItem(mid);
        if (Before(text, sibling->text(0)))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

HTREEITEM Insert(HWND hwnd, const TVINSERTSTRUCTW& ins) {
    QTreeWidget* widget = WidgetOf(hwnd);
    TreeView* tree = TreeOf(hwnd);
    QTreeWidgetItem* parent = nullptr;
    // Null and TVI_ROOT both mean the top level. Any other parent must be an item of this tree, or
    // nothing is inserted.
    if (ins.hParent && ins.hParent != TVI_ROOT) {
        parent = ItemOf(hwnd, ins.hParent);
        if (!parent) return nullptr;
    }
    const QString text = (ins.item.mask & TVIF_TEXT) && ins.item.pszText
                             ? QString::fromUtf16(ins.item.pszText)
                             : QString();
    const int count = parent ? parent->childCount() : widget->topLevelItemCount();
    // The end is the fallback: for TVI_LAST, for an unknown handle, and for an item that is not a
    // child of this parent.
    int at = count;
    if (ins.hInsertAfter == TVI_FIRST) {
        at = 0;
    } else if (ins.hInsertAfter == TVI_SORT) {
        at = SortedPlace(widget, parent, text);
    } else if (QTreeWidgetItem* after = ItemOf(hwnd, ins.hInsertAfter)) {
        // The index is -1 when the item stands under another parent. Behind a sibling at index 2
        // the new item goes to 3.
        const int index = parent ? parent->indexOfChild(after) : widget->indexOfTopLevelItem(after);
        if (index >= 0) at = index + 1;
    }
    // Made without a parent, so that the insertion below alone decides its place; from then on the
    // tree owns it.
    auto* item = new QTreeWidgetItem(QStringList(text));
    if (ins.item.mask & TVIF_PARAM)
        item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(ins.item.lParam));
    if (parent)
        parent->insertChild(at, item);
    else
        widget->insertTopLevelItem(at, item);
    // Until it is in the set, ItemOf would turn down the handle returned here.
    tree->items.insert(item);
    return HandleOf(item);
}

// Moves the same item objects rather than making new ones, so handles stay valid and the set needs
// no change. A null parent stands for the top level.
void SortChildren(QTreeWidgetItem* parent, QTreeWidget* widget, bool recurse) {
    std::vector<QTreeWidgetItem*> children;
    const int count = parent ? parent->childCount() : widget->topLevelItemCount();
    // Taken from the last to the first, so that no removal shifts the items still to be taken; the
    // reversal then restores their order, which the stable sort keeps among equal texts.
    for (int i = count - 1; i >= 0; --i)
        children.push_back(parent ? parent->takeChild(i) : widget->takeTopLevelItem(i));
    std::reverse(children.begin(), children.end());
    std::stable_sort(children.begin(), children.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return Before(a->text(0), b->text(0));
    });
    for (QTreeWidgetItem* child : children) {
        if (parent)
            parent->addChild(child);
        else
            widget->addTopLevelItem(child);
        // From here down the parent is never null, so the widget is only used at the top level.
        if (recurse) SortChildren(child, widget, true);
    }
}

QWidget* MakeTreeView(HWND hwnd, QWidget* parent) {
    auto* widget = new QTreeWidget(parent);
    widget->setHeaderHidden(true);
    widget->setColumnCount(1);
    widget->setRootIsDecorated((hwnd->style & TVS_LINESATROOT) != 0);
    widget->setFrameShape((hwnd->style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    // Lets Qt take one row's height for all of them instead of measuring each item.
    widget->setUniformRowHeights(true);
    return widget;
}

LRESULT TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Handled before the lookup below, which finds no tree until this has stored one.
    if (msg == WM_CREATE) {
        LiveWindow(hwnd)->control = new TreeView;
        return 0;
    }
    TreeView* tree = TreeOf(hwnd);
    QTreeWidget* widget = WidgetOf(hwnd);
    if (!tree) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_DESTROY:
        // Deletes only the set of handles, not the items. With the pointer cleared, TreeOf gives
        // null and later messages go to the default procedure.
        delete tree;
        LiveWindow(hwnd)->control = nullptr;
        return 0;
    case TVM_INSERTITEMW: {
        const auto* ins = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
        return ins ? reinterpret_cast<LRESULT>(Insert(hwnd, *ins)) : 0;
    }
    // Counts the items of all levels, not just the top one.
    case TVM_GETCOUNT: return static_cast<LRESULT>(tree->items.size());
    case TVM_SORTCHILDREN: {
        const auto handle = reinterpret_cast<HTREEITEM>(lParam);
        QTreeWidgetItem* parent = handle && handle != TVI_ROOT ? ItemOf(hwnd, handle) : nullptr;
        // An unknown handle is refused here, since a null parent would sort the top level instead.
        if (handle && handle != TVI_ROOT && !parent) return FALSE;
        SortChildren(parent, widget, wParam != 0);
        return TRUE;
    }
    case TVM_GETNEXTITEM: {
        QTreeWidgetItem* item = ItemOf(hwnd, reinterpret_cast<HTREEITEM>(lParam));
        QTreeWidgetItem* found = nullptr;
        switch (wParam) {
        case TVGN_ROOT: found = widget->topLevelItem(0); break;
        // Without a current item the lookup is of null, which is not in the set, so the answer is
        // null.
        case TVGN_CARET: found = ItemOf(hwnd, HandleOf(widget->currentItem())); break;
        case TVGN_CHILD:
            // A zero handle asks for the first top-level item; an unknown one gets null. An item
            // without children gives null as well.
            found = item ? item->child(0) : (lParam == 0 ? widget->topLevelItem(0) : nullptr);
            break;
        case TVGN_PARENT: found = item ? item->parent() : nullptr; break;
        case TVGN_NEXT:
            if (item) {
                QTreeWidgetItem* parent = item->parent();
                const int index =
                    parent ? parent->indexOfChild(item) : widget->indexOfTopLevelItem(item);
                // Past the last sibling Qt returns null, which ends a caller's walk.
                found = parent ? parent->child(index + 1) : widget->topLevelItem(index + 1);
            }
            break;
        }
        return reinterpret_cast<LRESULT>(found ? HandleOf(found) : nullptr);
    }
    case TVM_GETITEMW: {
        auto* item = reinterpret_cast<TVITEMW*>(lParam);
        QTreeWidgetItem* found = item ? ItemOf(hwnd, item->hItem) : nullptr;
        if (!found) return FALSE;
        if (item->mask & TVIF_TEXT)
            CopyTextOut(FromQString(found->text(0)), item->pszText, item->cchTextMax);
        // An item inserted without TVIF_PARAM has no data under this role and reads as 0.
        if (item->mask & TVIF_PARAM)
            item->lParam = static_cast<LPARAM>(found->data(0, Qt::UserRole).toLongLong());
        // A flag, not a count: an item with five children gives 1.
        if (item->mask & TVIF_CHILDREN) item->cChildren = found->childCount() > 0 ? 1 : 0;
        return TRUE;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace

// The two belong together: TreeViewProc casts the window's widget to the QTreeWidget that
// MakeTreeView creates.
void RegisterTreeViewClass() {
    RegisterControlClass(WC_TREEVIEWW, TreeViewProc, MakeTreeView);
}
