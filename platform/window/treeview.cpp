// The tree view (SysTreeView32): items of text under items, shown as a tree.
//
// Items inserted with TVI_SORT wait at the end of their siblings and are merged into order the
// first time the siblings are looked at, so filling a folder of many thousand files costs one
// sort, not a scan per item. The widget follows the items through a model that is reset once a
// burst of changes is over.
//
// Not implemented: images (no image list is drawn), check boxes, editing labels, drag and drop,
// custom sorting, item states other than selected and expanded, TVN_ notifications other than
// TVN_SELCHANGEDW and TVN_ITEMEXPANDEDW, NM_ notifications other than NM_DBLCLK, and NM_DBLCLK for
// a double click beside the items (it would name no item to act on). The page keys and finding an
// item by its first letters are the widget's own, told as TVC_BYMOUSE.
//
// While it has the keyboard focus the tree draws the focus frame inside its edges. A tree that
// gets the focus with no item selected selects its first.
//
// Screen readers meet the items as they show, an open item's children after it, and no column
// header (the tree shows none); a tree whose items all stand at its root is a list of them.

#include "window_internal.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QHeaderView>
#include <QMetaObject>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <unordered_set>

namespace {

// The bits of TVM_EXPAND's wParam that say what to do: collapse, expand or toggle.
constexpr WPARAM ExpandActionMask = TVE_COLLAPSE | TVE_EXPAND | TVE_TOGGLE;

struct Node {
    std::u16string text;
    LPARAM param = 0;
    Node* parent = nullptr;
    std::vector<Node*> children;
    std::size_t settled = 0; // children[0, settled) are in place; the rest wait for a sort
    int row = 0;             // the place among its siblings once they are settled
    bool expanded = false;
};

// Text order without regard to the case of ASCII letters.
bool Less(const Node* a, const Node* b) {
    return _wcsicmp(a->text.c_str(), b->text.c_str()) < 0;
}

void Renumber(Node* node) {
    for (std::size_t i = 0; i < node->children.size(); ++i)
        node->children[i]->row = static_cast<int>(i);
}

// Puts waiting children into their places among the settled ones; equal texts keep the order in
// which they came.
void Settle(Node* node) {
    if (node->settled == node->children.size()) return;
    auto middle = node->children.begin() + static_cast<std::ptrdiff_t>(node->settled);
    std::stable_sort(middle, node->children.end(), Less);
    std::inplace_merge(node->children.begin(), middle, node->children.end(), Less);
    Renumber(node);
    node->settled = node->children.size();
}

class TreeModel;

struct TreeView {
    HWND hwnd = nullptr;
    Node root;
    std::unordered_set<Node*> items;
    Node* caret = nullptr;
    TreeModel* model = nullptr;
    QTreeView* view = nullptr;
    bool quiet = false; // the program changes the widget: its signals are no user's doing
};

// Changes the widget on the program's behalf: what it signals meanwhile is not the user's doing.
template <class Change> void Quietly(TreeView& tree, Change change) {
    const bool wasQuiet = tree.quiet;
    tree.quiet = true;
    change();
    tree.quiet = wasQuiet;
}

class TreeModel : public QAbstractItemModel {
  public:
    explicit TreeModel(TreeView* tree) : tree_(tree) {}

    // Changes are about to be made to the items: the widget lets go of them until they are over.
    void Changing() {
        if (resetting_) return;
        resetting_ = true;
        beginResetModel();
        QMetaObject::invokeMethod(
            this, [this] { Changed(); }, Qt::QueuedConnection);
    }
    void Changed();
    QModelIndex IndexOf(Node* node) const {
        if (!node || node == &tree_->root) return {};
        Settle(node->parent);
        return createIndex(node->row, 0, node);
    }
    static Node* NodeOf(const QModelIndex& index) {
        return static_cast<Node*>(index.internalPointer());
    }
    bool Resetting() const { return resetting_; }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (resetting_ || column != 0 || row < 0) return {};
        Node* p = parent.isValid() ? NodeOf(parent) : &tree_->root;
        Settle(p);
        if (static_cast<std::size_t>(row) >= p->children.size()) return {};
        return createIndex(row, 0, p->children[static_cast<std::size_t>(row)]);
    }
    QModelIndex parent(const QModelIndex& index) const override {
        if (resetting_ || !index.isValid()) return {};
        return IndexOf(NodeOf(index)->parent);
    }
    int rowCount(const QModelIndex& parent) const override {
        if (resetting_) return 0;
        if (parent.isValid() && parent.column() != 0) return 0;
        const Node* p = parent.isValid() ? NodeOf(parent) : &tree_->root;
        return static_cast<int>(p->children.size());
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (resetting_ || !index.isValid() || role != Qt::DisplayRole) return {};
        return ToQString(NodeOf(index)->text);
    }

  private:
    TreeView* tree_;
    bool resetting_ = false;
};

TreeView* TreeOf(HWND hwnd) {
    HWND__* w = LiveWindow(hwnd);
    return w && w->cls->name == WC_TREEVIEWW ? static_cast<TreeView*>(w->control) : nullptr;
}

Node* ItemOf(const TreeView& tree, HTREEITEM handle) {
    auto* node = reinterpret_cast<Node*>(handle);
    return tree.items.contains(node) ? node : nullptr;
}

HTREEITEM HandleOf(Node* node) {
    return reinterpret_cast<HTREEITEM>(node);
}

void ItemsChanged(HWND hwnd);

// The widget shows again what the items hold: expanded items open, the caret current.
void TreeModel::Changed() {
    if (!resetting_) return;
    QTreeView* view = tree_->view;
    Quietly(*tree_, [&] {
        resetting_ = false;
        endResetModel();
        std::vector<Node*> open{&tree_->root};
        while (!open.empty()) {
            Node* node = open.back();
            open.pop_back();
            for (Node* child : node->children)
                if (child->expanded) {
                    view->setExpanded(IndexOf(child), true);
                    open.push_back(child);
                }
        }
        view->setCurrentIndex(IndexOf(tree_->caret));
    });
    ItemsChanged(tree_->hwnd);
}

// The items as they show, from the top: an open item's children follow it.
std::vector<Node*> ShownItems(const TreeView& tree) {
    std::vector<Node*> shown;
    std::vector<Node*> open{const_cast<Node*>(&tree.root)};
    std::vector<std::size_t> next{0};
    while (!open.empty()) {
        Node* node = open.back();
        Settle(node);
        if (next.back() == node->children.size()) {
            open.pop_back();
            next.pop_back();
            continue;
        }
        Node* child = node->children[next.back()++];
        shown.push_back(child);
        if (child->expanded && !child->children.empty()) {
            open.push_back(child);
            next.push_back(0);
        }
    }
    return shown;
}

int ShownIndexOf(const TreeView& tree, const Node* node) {
    if (!node) return -1;
    const std::vector<Node*> shown = ShownItems(tree);
    const auto found = std::find(shown.begin(), shown.end(), node);
    return found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
}

// Whether every item stands at the root, so that the tree reads as a list.
bool IsFlat(const TreeView& tree) {
    return std::all_of(tree.root.children.begin(), tree.root.children.end(),
                       [](const Node* node) { return node->children.empty(); });
}

class TreeViewAccessible : public PartsAccessible {
  public:
    TreeViewAccessible(HWND hwnd, QTreeView* view)
        : PartsAccessible(view, QAccessible::Tree), hwnd_(hwnd), view_(view) {}

    QAccessible::Role role() const override {
        const TreeView* tree = TreeOf(hwnd_);
        return tree && IsFlat(*tree) ? QAccessible::List : QAccessible::Tree;
    }
    int PartCount() const override {
        const TreeView* tree = TreeOf(hwnd_);
        return tree ? static_cast<int>(ShownItems(*tree).size()) : 0;
    }
    QAccessible::Role PartRole(int) const override {
        return role() == QAccessible::List ? QAccessible::ListItem : QAccessible::TreeItem;
    }
    QString PartName(int part) const override {
        const Node* node = Item(part);
        return node ? ToQString(node->text) : QString();
    }
    QAccessible::State PartState(int part) const override {
        QAccessible::State state;
        const TreeView* tree = TreeOf(hwnd_);
        Node* node = Item(part);
        if (!tree || !node) return state;
        state.selectable = true;
        state.focusable = true;
        state.selected = node == tree->caret;
        state.focused = node == tree->caret && GetFocus() == hwnd_;
        state.expandable = !node->children.empty();
        state.expanded = state.expandable && node->expanded;
        state.collapsed = state.expandable && !node->expanded;
        state.offscreen = !view_->viewport()->rect().intersects(ItemRect(node));
        return state;
    }
    QRect PartRect(int part) const override {
        const QRect rect = ItemRect(Item(part));
        return QRect(view_->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int FocusedPart() const override {
        const TreeView* tree = TreeOf(hwnd_);
        return tree && GetFocus() == hwnd_ ? ShownIndexOf(*tree, tree->caret) : -1;
    }

  private:
    Node* Item(int part) const {
        const TreeView* tree = TreeOf(hwnd_);
        if (!tree || part < 0) return nullptr;
        const std::vector<Node*> shown = ShownItems(*tree);
        return part < static_cast<int>(shown.size()) ? shown[static_cast<std::size_t>(part)]
                                                     : nullptr;
    }
    QRect ItemRect(Node* node) const;

    HWND hwnd_;
    QTreeView* view_;
};

QRect TreeViewAccessible::ItemRect(Node* node) const {
    const TreeView* tree = TreeOf(hwnd_);
    if (!tree || !node || tree->model->Resetting()) return {};
    return view_->visualRect(tree->model->IndexOf(node));
}

// Screen readers hear that items came, went or moved, once a change is over.
void ItemsChanged(HWND hwnd) {
    HWND__* w = LiveWindow(hwnd);
    if (!w || !QAccessible::isActive()) return;
    if (auto* iface =
            dynamic_cast<PartsAccessible*>(QAccessible::queryAccessibleInterface(w->widget)))
        iface->ForgetPartsFrom(iface->PartCount());
    NotifyAccessible(w->widget, QAccessible::ObjectReorder);
}

UINT StateOf(const TreeView& tree, const Node* node) {
    return (node == tree.caret ? TVIS_SELECTED : 0) | (node->expanded ? TVIS_EXPANDED : 0);
}

TVITEMW Describe(const TreeView& tree, Node* node) {
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    item.hItem = HandleOf(node);
    if (node) {
        item.lParam = node->param;
        item.state = StateOf(tree, node);
    }
    item.stateMask = TVIS_SELECTED | TVIS_EXPANDED;
    return item;
}

// The item is open or closed now, whoever opened it; the parent hears of it.
void SetExpanded(HWND hwnd, Node* node, bool open) {
    node->expanded = open;
    TreeView* tree = TreeOf(hwnd);
    NMTREEVIEWW nm{};
    nm.action = open ? static_cast<UINT>(TVE_EXPAND) : static_cast<UINT>(TVE_COLLAPSE);
    nm.itemNew = Describe(*tree, node);
    ItemsChanged(hwnd);
    SendNotify(hwnd, TVN_ITEMEXPANDEDW, &nm.hdr);
}

// Makes the item the caret; a change is told to the parent.
void Select(HWND hwnd, Node* node, UINT action) {
    TreeView* tree = TreeOf(hwnd);
    if (!tree || tree->caret == node) return;
    Node* old = tree->caret;
    tree->caret = node;
    if (!tree->model->Resetting())
        Quietly(*tree, [&] { tree->view->setCurrentIndex(tree->model->IndexOf(node)); });
    NMTREEVIEWW nm{};
    nm.action = action;
    nm.itemOld = Describe(*tree, old);
    nm.itemNew = Describe(*tree, node);
    SendNotify(hwnd, TVN_SELCHANGEDW, &nm.hdr);
}

// Opens or closes an item; the parent hears of it, also when the program asked.
void Expand(HWND hwnd, Node* node, bool open) {
    TreeView* tree = TreeOf(hwnd);
    if (!tree || !node || node->children.empty() || node->expanded == open) return;
    if (!tree->model->Resetting())
        Quietly(*tree, [&] { tree->view->setExpanded(tree->model->IndexOf(node), open); });
    SetExpanded(hwnd, node, open);
}

void Forget(TreeView& tree, Node* node) {
    for (Node* child : node->children)
        Forget(tree, child);
    if (tree.caret == node) tree.caret = nullptr;
    tree.items.erase(node);
    delete node;
}

void Delete(TreeView& tree, Node* node) {
    tree.model->Changing();
    if (node == &tree.root) {
        for (Node* child : tree.root.children)
            Forget(tree, child);
        tree.root.children.clear();
        tree.root.settled = 0;
        return;
    }
    Node* parent = node->parent;
    Settle(parent);
    parent->children.erase(parent->children.begin() + node->row);
    parent->settled = parent->children.size();
    Renumber(parent);
    Forget(tree, node);
}

HTREEITEM Insert(TreeView& tree, const TVINSERTSTRUCTW& ins) {
    Node* parent = &tree.root;
    if (ins.hParent && ins.hParent != TVI_ROOT) {
        parent = ItemOf(tree, ins.hParent);
        if (!parent) return nullptr;
    }
    tree.model->Changing();
    auto* node = new Node;
    node->parent = parent;
    if ((ins.item.mask & TVIF_TEXT) && ins.item.pszText) node->text = ins.item.pszText;
    if (ins.item.mask & TVIF_PARAM) node->param = ins.item.lParam;
    if (ins.hInsertAfter == TVI_SORT) {
        parent->children.push_back(node);
    } else {
        Settle(parent);
        std::size_t at = parent->children.size();
        if (ins.hInsertAfter == TVI_FIRST)
            at = 0;
        else if (Node* after = ItemOf(tree, ins.hInsertAfter); after && after->parent == parent)
            at = static_cast<std::size_t>(after->row) + 1;
        parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(at), node);
        parent->settled = parent->children.size();
        Renumber(parent);
    }
    tree.items.insert(node);
    return HandleOf(node);
}

void SortChildren(Node* node, bool recurse) {
    node->settled = 0;
    Settle(node);
    if (recurse)
        for (Node* child : node->children)
            SortChildren(child, true);
}

// The tree shows its focus by its own frame. The style's mark of the current item, a shade over
// the row, would dim the selected item's text below a readable contrast, so rows are drawn
// without it.
class RowWithoutFocusMark : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem row = option;
        row.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, row, index);
    }
};

class TreeViewWidget : public QTreeView {
  public:
    TreeViewWidget(HWND hwnd, QWidget* parent) : QTreeView(parent), hwnd_(hwnd) {
        setItemDelegate(new RowWithoutFocusMark(this));
    }

  protected:
    void paintEvent(QPaintEvent* e) override {
        QTreeView::paintEvent(e);
        if (GetFocus() == hwnd_) DrawFocusFrame(viewport());
    }
    // QTreeView's own tell screen readers of items by an index that counts a column header; the
    // tree's interface counts the items alone.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        QAbstractItemView::currentChanged(current, previous);
        const TreeView* tree = TreeOf(hwnd_);
        if (!tree || !current.isValid() || !hasFocus()) return;
        if (const int part = ShownIndexOf(*tree, TreeModel::NodeOf(current)); part >= 0)
            NotifyAccessible(this, QAccessible::Focus, part);
    }
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override {
        QAbstractItemView::selectionChanged(selected, deselected);
        const TreeView* tree = TreeOf(hwnd_);
        if (!tree) return;
        for (const auto& [indexes, event] :
             {std::pair{selected.indexes(), QAccessible::SelectionAdd},
              std::pair{deselected.indexes(), QAccessible::SelectionRemove}})
            for (const QModelIndex& index : indexes)
                if (const int part = ShownIndexOf(*tree, TreeModel::NodeOf(index)); part >= 0)
                    NotifyAccessible(this, event, part);
    }
    void scrollContentsBy(int dx, int dy) override {
        QTreeView::scrollContentsBy(dx, dy);
        // Scrolling moves what is drawn, the frame with it: it is drawn again where it belongs.
        if (GetFocus() == hwnd_) viewport()->update();
    }

  private:
    HWND hwnd_;
};

QWidget* MakeTreeView(HWND hwnd, QWidget* parent) {
    auto* view = new TreeViewWidget(hwnd, parent);
    SetAccessible(view, new TreeViewAccessible(hwnd, view));
    view->setHeaderHidden(true);
    view->setRootIsDecorated((hwnd->style & TVS_LINESATROOT) != 0);
    view->setFrameShape((hwnd->style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    view->setUniformRowHeights(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

void Connect(HWND hwnd, TreeView* tree) {
    QTreeView* view = tree->view;
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                     [hwnd](const QModelIndex& current) {
                         TreeView* t = TreeOf(hwnd);
                         if (!t || t->quiet || t->model->Resetting()) return;
                         Select(hwnd, TreeModel::NodeOf(current), TVC_BYMOUSE);
                     });
    const auto expansion = [hwnd](const QModelIndex& index, bool open) {
        TreeView* t = TreeOf(hwnd);
        if (!t || t->quiet || t->model->Resetting() || !index.isValid()) return;
        Node* node = TreeModel::NodeOf(index);
        if (node->expanded != open) SetExpanded(hwnd, node, open);
    };
    QObject::connect(view, &QTreeView::expanded, view,
                     [expansion](const QModelIndex& index) { expansion(index, true); });
    QObject::connect(view, &QTreeView::collapsed, view,
                     [expansion](const QModelIndex& index) { expansion(index, false); });
}

LRESULT OnCreate(HWND hwnd) {
    auto* tree = new TreeView;
    tree->hwnd = hwnd;
    tree->view = static_cast<QTreeView*>(LiveWindow(hwnd)->widget);
    tree->model = new TreeModel(tree);
    tree->model->setParent(tree->view);
    tree->view->setModel(tree->model);
    LiveWindow(hwnd)->control = tree;
    Connect(hwnd, tree);
    return 0;
}

void OnDestroy(HWND hwnd, TreeView* tree) {
    // The model goes with the widget; it must not reach the items any more.
    tree->view->setModel(nullptr);
    delete tree->model;
    for (Node* child : tree->root.children)
        Forget(*tree, child);
    delete tree;
    LiveWindow(hwnd)->control = nullptr;
}

// A double tap opens or closes the item under it, as the widget does, and then the parent hears
// of it (NM_DBLCLK) when it was on an item.
LRESULT OnDoubleTap(HWND hwnd, const TreeView& tree, WPARAM buttons, LPARAM point) {
    const QPoint at =
        tree.view->viewport()->mapFrom(tree.view, QPoint(GET_X_LPARAM(point), GET_Y_LPARAM(point)));
    const bool onItem = tree.view->indexAt(at).isValid();
    DefWindowProcW(hwnd, WM_LBUTTONDBLCLK, buttons, point);
    if (!onItem || !LiveWindow(hwnd)) return 0;
    NMHDR header{};
    SendNotify(hwnd, NM_DBLCLK, &header);
    return 0;
}

Node* FirstChild(Node* node) {
    Settle(node);
    return node->children.empty() ? nullptr : node->children.front();
}

// The item that a moving key goes to from the caret, among the items as they show: the arrows
// up and down, Home and End, Left to an item's parent; null for none.
Node* ItemForKey(const TreeView& tree, WPARAM vk) {
    const std::vector<Node*> shown = ShownItems(tree);
    if (shown.empty()) return nullptr;
    const int at = ShownIndexOf(tree, tree.caret);
    const int last = static_cast<int>(shown.size()) - 1;
    switch (vk) {
    case VK_UP: return shown[static_cast<std::size_t>(std::max(at - 1, 0))];
    case VK_DOWN: return shown[static_cast<std::size_t>(std::min(at + 1, last))];
    case VK_HOME: return shown.front();
    case VK_END: return shown.back();
    case VK_LEFT:
        return tree.caret && tree.caret->parent != &tree.root ? tree.caret->parent : nullptr;
    case VK_RIGHT: return tree.caret ? FirstChild(tree.caret) : nullptr;
    default: return nullptr;
    }
}

// The arrow keys, Home and End move the caret; Right opens a closed item before it goes to its
// first child, and Left closes an open item before it goes to its parent. Other keys (the page
// keys, letters that find an item) get the widget's own handling.
LRESULT OnKeyDown(HWND hwnd, TreeView& tree, WPARAM vk, LPARAM keyData) {
    switch (vk) {
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END: break;
    case VK_LEFT:
    case VK_RIGHT:
        if (Node* caret = tree.caret;
            caret && !caret->children.empty() && caret->expanded != (vk == VK_RIGHT)) {
            Expand(hwnd, caret, vk == VK_RIGHT);
            return 0;
        }
        break;
    default: return DefWindowProcW(hwnd, WM_KEYDOWN, vk, keyData);
    }
    if (Node* next = ItemForKey(tree, vk)) Select(hwnd, next, TVC_BYKEYBOARD);
    return 0;
}

// The item a message names by its handle; null or TVI_ROOT name the root.
Node* ItemOrRoot(TreeView& tree, HTREEITEM handle) {
    return handle == TVI_ROOT || !handle ? &tree.root : ItemOf(tree, handle);
}

LRESULT DeleteItem(TreeView& tree, HTREEITEM handle) {
    Node* node = ItemOrRoot(tree, handle);
    if (!node) return FALSE;
    Delete(tree, node);
    return TRUE;
}

LRESULT SortItems(TreeView& tree, HTREEITEM handle, bool recurse) {
    Node* node = ItemOrRoot(tree, handle);
    if (!node) return FALSE;
    tree.model->Changing();
    SortChildren(node, recurse);
    return TRUE;
}

LRESULT ExpandItem(HWND hwnd, TreeView& tree, HTREEITEM handle, WPARAM how) {
    Node* node = ItemOf(tree, handle);
    if (!node) return FALSE;
    const UINT action = static_cast<UINT>(how & ExpandActionMask);
    const bool open = action == TVE_TOGGLE ? !node->expanded : action == TVE_EXPAND;
    if (node->children.empty()) return FALSE;
    Expand(hwnd, node, open);
    return TRUE;
}

LRESULT SelectItem(HWND hwnd, TreeView& tree, HTREEITEM handle, WPARAM how) {
    if (how != TVGN_CARET) return FALSE;
    if (handle && !ItemOf(tree, handle)) return FALSE;
    Select(hwnd, handle ? ItemOf(tree, handle) : nullptr, TVC_UNKNOWN);
    return TRUE;
}

// The item in the relation asked for (TVGN_...) to the one given; null for none.
Node* RelatedItem(TreeView& tree, HTREEITEM handle, WPARAM relation) {
    Node* node = ItemOf(tree, handle);
    switch (relation) {
    case TVGN_ROOT: return FirstChild(&tree.root);
    case TVGN_CARET: return tree.caret;
    case TVGN_CHILD:
        if (node) return FirstChild(node);
        return !handle || handle == TVI_ROOT ? FirstChild(&tree.root) : nullptr;
    case TVGN_PARENT: return node && node->parent != &tree.root ? node->parent : nullptr;
    case TVGN_NEXT: {
        if (!node) return nullptr;
        Settle(node->parent);
        const std::size_t next = static_cast<std::size_t>(node->row) + 1;
        return next < node->parent->children.size() ? node->parent->children[next] : nullptr;
    }
    default: return nullptr;
    }
}

LRESULT GetItem(const TreeView& tree, TVITEMW* item) {
    Node* node = item ? ItemOf(tree, item->hItem) : nullptr;
    if (!node) return FALSE;
    if (item->mask & TVIF_TEXT) CopyTextOut(node->text, item->pszText, item->cchTextMax);
    if (item->mask & TVIF_PARAM) item->lParam = node->param;
    if (item->mask & TVIF_CHILDREN) item->cChildren = node->children.empty() ? 0 : 1;
    if (item->mask & TVIF_STATE) item->state = StateOf(tree, node) & item->stateMask;
    return TRUE;
}

LRESULT TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) return OnCreate(hwnd);
    TreeView* tree = TreeOf(hwnd);
    if (!tree) return DefWindowProcW(hwnd, msg, wParam, lParam);
    const auto handle = reinterpret_cast<HTREEITEM>(lParam);
    switch (msg) {
    case WM_DESTROY: OnDestroy(hwnd, tree); return 0;
    case WM_SETFOCUS:
        // As on the device, a tree that gets the keyboard with no item chosen starts on its
        // first, so the keys and a screen reader have an item to stand on.
        if (!tree->caret)
            if (Node* first = FirstChild(&tree->root)) Select(hwnd, first, TVC_UNKNOWN);
        if (!TreeOf(hwnd)) return 0;
        tree->view->viewport()->update();
        return 0;
    case WM_KILLFOCUS:
        // The focus frame goes.
        tree->view->viewport()->update();
        return 0;
    case WM_KEYDOWN: return OnKeyDown(hwnd, *tree, wParam, lParam);
    case WM_LBUTTONDBLCLK: return OnDoubleTap(hwnd, *tree, wParam, lParam);
    case TVM_INSERTITEMW: {
        const auto* ins = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
        return ins ? reinterpret_cast<LRESULT>(Insert(*tree, *ins)) : 0;
    }
    case TVM_DELETEITEM: return DeleteItem(*tree, handle);
    case TVM_GETCOUNT: return static_cast<LRESULT>(tree->items.size());
    case TVM_SORTCHILDREN: return SortItems(*tree, handle, wParam != 0);
    case TVM_EXPAND: return ExpandItem(hwnd, *tree, handle, wParam);
    case TVM_SELECTITEM: return SelectItem(hwnd, *tree, handle, wParam);
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(HandleOf(RelatedItem(*tree, handle, wParam)));
    case TVM_GETITEMW: return GetItem(*tree, reinterpret_cast<TVITEMW*>(lParam));
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace

void RegisterTreeViewClass() {
    RegisterControlClass(WC_TREEVIEWW, TreeViewProc, MakeTreeView, AccessibleNaming::LabelOrScreen);
}
