// The popup menu that a soft key opens over its screen: a window of the layer's own class, whose
// procedure takes the user's keys and taps while it is open, as every control's does. The window
// covers the whole screen, so that a tap beside the menu closes it; the menu is a column of items
// at the screen's foot, over the soft key that opened it. Up and Down move the highlight over the
// items that can be chosen, wrapping round; Enter or Space chooses the highlighted one, a tap the
// one under the finger as it leaves it, a drag over the items highlights them; Esc, F1, F2 and a
// tap beside the menu close it. The chosen item's command is posted to the menu's owner once the
// menu has closed. Other keys do nothing while it is open, and reach nothing behind it either.
//
// The menu has the keyboard while it is open but never the focus: GetFocus answers the control
// that had it, which has the keyboard back, with no focus messages, when the menu closes.
//
// Screen readers meet it as a popup menu of items named by their text, gray ones disabled, the
// highlighted one focused.
//
// Not implemented: nested popups inside a popup menu (such an item cannot be chosen), mnemonic
// letters choosing their items.

#include "window_internal.h"

#include <QAccessible>
#include <QPainter>

#include <algorithm>

namespace {

inline constexpr WCHAR PopupMenuClass[] = u"#32768";

constexpr int PopupItemHeight = 34;
constexpr int PopupSeparatorHeight = 9;
constexpr int PopupMinWidth = 150;
constexpr int PopupTextMargin = 16;
// The popup's frame line, inside which its rows are drawn.
constexpr int PopupBorder = 1;
// How far a separator line stays from the popup's left and right edges.
constexpr int PopupSeparatorInset = 6;

// What a popup window is made with (CreateWindowExW's last argument).
struct PopupMenuOpening {
    ScreenFrame* frame;
    HMENU menu;
    HWND owner;
};

struct PopupMenu {
    ScreenFrame* frame = nullptr;
    HWND owner = nullptr;
    std::vector<MenuItem> items;
    int highlight = -1;
    QWidget* panel = nullptr; // the column of items, in the window's widget
};

PopupMenu* MenuOf(HWND hwnd) {
    HWND__* w = LiveWindow(hwnd);
    return w && w->cls->name == PopupMenuClass ? static_cast<PopupMenu*>(w->control) : nullptr;
}

bool Choosable(const MenuItem& item) {
    return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_POPUP));
}

int Height(const MenuItem& item) {
    return (item.flags & MF_SEPARATOR) ? PopupSeparatorHeight : PopupItemHeight;
}

// Where an item's row stands in the panel; an empty row for no item.
QRect ItemRect(const PopupMenu& menu, int index) {
    int y = PopupBorder;
    for (int i = 0; i < index && i < static_cast<int>(menu.items.size()); ++i)
        y += Height(menu.items[static_cast<std::size_t>(i)]);
    const int h = index >= 0 && index < static_cast<int>(menu.items.size())
                      ? Height(menu.items[static_cast<std::size_t>(index)])
                      : 0;
    return QRect(PopupBorder, y, menu.panel->width() - 2 * PopupBorder, h);
}

QRect ItemTextRect(const QRect& row) {
    return row.adjusted(PopupTextMargin, 0, -PopupTextMargin, 0);
}

// The item at a point of the window (the screen), -1 beside the items.
int ItemAt(const PopupMenu& menu, QPoint at) {
    const QPoint inPanel = at - menu.panel->pos();
    if (!menu.panel->rect().contains(inPanel)) return -1;
    int top = PopupBorder;
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        top += Height(menu.items[i]);
        if (inPanel.y() < top) return static_cast<int>(i);
    }
    return -1;
}

// The next choosable item from `from` in direction `dir`, wrapping round; -1 when none.
int Step(const PopupMenu& menu, int from, int dir) {
    const int n = static_cast<int>(menu.items.size());
    for (int k = 1; k <= n; ++k) {
        const int i = ((from + dir * k) % n + n) % n;
        if (Choosable(menu.items[static_cast<std::size_t>(i)])) return i;
    }
    return -1;
}

void Highlight(PopupMenu& menu, int i) {
    const bool moved = i != menu.highlight;
    menu.highlight = i;
    menu.panel->update();
    if (moved && i >= 0 && menu.panel->hasFocus())
        NotifyAccessible(menu.panel, QAccessible::Focus, i);
}

// Closes the menu and sends the item's command to its owner, for an item that can be chosen.
void Choose(HWND hwnd, int i) {
    const PopupMenu* menu = MenuOf(hwnd);
    if (!menu || i < 0 || i >= static_cast<int>(menu->items.size()) ||
        !Choosable(menu->items[static_cast<std::size_t>(i)]))
        return;
    const UINT_PTR id = menu->items[static_cast<std::size_t>(i)].id;
    const HWND owner = menu->owner;
    // Closing destroys the window and its record; nothing of them is used afterwards.
    CloseScreenPopup(menu->frame);
    PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
}

// The column of items. It holds the keyboard while the menu is open, and is what screen readers
// meet; the window's procedure has its keys and taps.
class PopupPanel : public QWidget {
  public:
    PopupPanel(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {
        // Taken by the program alone, as every control's focus is: never by Qt's Tab.
        setFocusPolicy(Qt::ClickFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const PopupMenu* menu = MenuOf(hwnd_);
        if (!menu) return;
        QPainter p(this);
        p.fillRect(rect(), ToQColor(GetSysColor(COLOR_MENU)));
        p.setPen(ToQColor(GetSysColor(COLOR_BTNSHADOW)));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        for (std::size_t i = 0; i < menu->items.size(); ++i) {
            const MenuItem& item = menu->items[i];
            const QRect row = ItemRect(*menu, static_cast<int>(i));
            if (item.flags & MF_SEPARATOR) {
                const int y = row.top() + row.height() / 2;
                p.setPen(ToQColor(GetSysColor(COLOR_3DLIGHT)));
                p.drawLine(PopupSeparatorInset, y, width() - 1 - PopupSeparatorInset, y);
                continue;
            }
            const bool lit = static_cast<int>(i) == menu->highlight;
            if (lit) p.fillRect(row, ToQColor(GetSysColor(COLOR_HIGHLIGHT)));
            QColor color = ToQColor(GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
            if (!Choosable(item)) color = ToQColor(GetSysColor(COLOR_GRAYTEXT));
            p.setPen(color);
            p.drawText(ItemTextRect(row), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic,
                       ToQString(item.text));
        }
    }

  private:
    HWND hwnd_;
};

// A menu item's text as it reads: "&" marks the letter drawn underlined, "&&" stands for "&".
QString WithoutMnemonic(const std::u16string& text) {
    QString read;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            read += QChar(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == u'&') {
            read += QLatin1Char('&');
            ++i;
        }
    }
    return read;
}

class PopupMenuAccessible : public PartsAccessible {
  public:
    PopupMenuAccessible(HWND hwnd, QWidget* panel)
        : PartsAccessible(panel, QAccessible::PopupMenu), hwnd_(hwnd), panel_(panel) {}

    int PartCount() const override {
        const PopupMenu* menu = MenuOf(hwnd_);
        return menu ? static_cast<int>(menu->items.size()) : 0;
    }
    QAccessible::Role PartRole(int part) const override {
        return (Item(part).flags & MF_SEPARATOR) ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QString PartName(int part) const override { return WithoutMnemonic(Item(part).text); }
    QAccessible::State PartState(int part) const override {
        QAccessible::State state;
        const MenuItem& item = Item(part);
        if (item.flags & MF_SEPARATOR) return state;
        state.disabled = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        state.hasPopup = item.popup != nullptr;
        state.focusable = Choosable(item);
        state.focused = part == FocusedPart();
        state.selected = part == Highlighted();
        return state;
    }
    QRect PartRect(int part) const override {
        const PopupMenu* menu = MenuOf(hwnd_);
        if (!menu) return {};
        const QRect rect = ItemRect(*menu, part);
        return QRect(panel_->mapToGlobal(rect.topLeft()), rect.size());
    }
    QStringList PartActions(int part) const override {
        return Choosable(Item(part)) ? QStringList{pressAction()} : QStringList();
    }
    void DoPartAction(int part, const QString& action) override {
        // Choosing closes the popup, which goes once the call is over.
        if (action == pressAction())
            QMetaObject::invokeMethod(
                panel_, [hwnd = hwnd_, part] { Choose(hwnd, part); }, Qt::QueuedConnection);
    }
    int FocusedPart() const override { return panel_->hasFocus() ? Highlighted() : -1; }

  private:
    int Highlighted() const {
        const PopupMenu* menu = MenuOf(hwnd_);
        return menu ? menu->highlight : -1;
    }
    const MenuItem& Item(int part) const {
        static const MenuItem none;
        const PopupMenu* menu = MenuOf(hwnd_);
        return menu && part >= 0 && part < static_cast<int>(menu->items.size())
                   ? menu->items[static_cast<std::size_t>(part)]
                   : none;
    }

    HWND hwnd_;
    QWidget* panel_;
};

// The window's widget covers the screen and holds the panel, which has the keyboard for it.
QWidget* MakePopupMenuWidget(HWND hwnd, QWidget* parent) {
    auto* cover = new QWidget(parent);
    auto* panel = new PopupPanel(hwnd, cover);
    cover->setFocusProxy(panel);
    SetAccessible(panel, new PopupMenuAccessible(hwnd, panel));
    return cover;
}

LRESULT OnCreate(HWND hwnd, const CREATESTRUCTW* cs) {
    const auto* opening = static_cast<const PopupMenuOpening*>(cs->lpCreateParams);
    HWND__* w = LiveWindow(hwnd);
    const std::vector<MenuItem>* items = opening ? MenuItems(opening->menu) : nullptr;
    if (!items) return -1;
    auto* menu = new PopupMenu;
    menu->frame = opening->frame;
    menu->owner = opening->owner;
    menu->items = *items;
    menu->panel = w->widget->focusProxy();
    menu->highlight = Step(*menu, -1, 1);
    w->control = menu;
    return 0;
}

// Sizes the column to its widest text in the screen's font and puts it on the soft-key bar, at the
// left or the right edge.
void PlacePanel(const PopupMenu& menu, bool alignRight) {
    const QFontMetrics metrics = menu.panel->fontMetrics();
    int width = PopupMinWidth;
    int height = 2 * PopupBorder;
    for (const MenuItem& item : menu.items) {
        height += Height(item);
        width = std::max(width, metrics.horizontalAdvance(ToQString(item.text)) +
                                    2 * (PopupTextMargin + PopupBorder));
    }
    width = std::min(width, ScreenWidth);
    menu.panel->setGeometry(alignRight ? ScreenWidth - width : 0,
                            ScreenHeight - SoftKeyBarHeight - height, width, height);
}

void OnKeyDown(HWND hwnd, PopupMenu& menu, WPARAM vk) {
    switch (vk) {
    case VK_UP: Highlight(menu, Step(menu, menu.highlight, -1)); break;
    case VK_DOWN: Highlight(menu, Step(menu, menu.highlight, 1)); break;
    case VK_RETURN:
    case VK_SPACE: Choose(hwnd, menu.highlight); break;
    case VK_ESCAPE:
    case VK_F1:
    case VK_F2: CloseScreenPopup(menu.frame); break;
    default: break;
    }
}

QPoint PointOf(LPARAM lParam) {
    return QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

LRESULT PopupMenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) return OnCreate(hwnd, reinterpret_cast<const CREATESTRUCTW*>(lParam));
    PopupMenu* menu = MenuOf(hwnd);
    if (!menu) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_DESTROY:
        LiveWindow(hwnd)->control = nullptr;
        delete menu;
        return 0;
    case WM_KEYDOWN: OnKeyDown(hwnd, *menu, wParam); return 0;
    // The characters that keys type go nowhere while the menu is open.
    case WM_CHAR: return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!menu->panel->geometry().contains(PointOf(lParam))) CloseScreenPopup(menu->frame);
        return 0;
    case WM_MOUSEMOVE:
        if (const int i = ItemAt(*menu, PointOf(lParam));
            i >= 0 && Choosable(menu->items[static_cast<std::size_t>(i)]))
            Highlight(*menu, i);
        return 0;
    case WM_LBUTTONUP: Choose(hwnd, ItemAt(*menu, PointOf(lParam))); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace

void RegisterPopupMenuClass() {
    RegisterControlClass(PopupMenuClass, PopupMenuProc, MakePopupMenuWidget);
}

bool IsPopupMenu(HWND hwnd) {
    return MenuOf(hwnd) != nullptr;
}

HWND CreatePopupMenuWindow(ScreenFrame* frame, HWND window, HMENU menu, HWND owner,
                           bool alignRight) {
    PopupMenuOpening opening{frame, menu, owner};
    // A child of the screen's window, as its soft-key bar is, drawn over the whole screen. Its id
    // is one that no control of a dialog has, so GetDlgItem never finds it.
    const HWND popup =
        CreateWindowExW(0, PopupMenuClass, nullptr, WS_CHILD, 0, 0, ScreenWidth, ScreenHeight,
                        window, reinterpret_cast<HMENU>(-1), nullptr, &opening);
    HWND__* w = LiveWindow(popup);
    if (!w) return nullptr;
    w->widget->setParent(ScreenWidget(frame));
    w->widget->setGeometry(0, 0, ScreenWidth, ScreenHeight);
    PlacePanel(*MenuOf(popup), alignRight);
    ShowWindow(popup, SW_SHOW);
    w->widget->raise();
    return popup;
}

QWidget* PopupMenuPanel(HWND popup) {
    const PopupMenu* menu = MenuOf(popup);
    return menu ? menu->panel : nullptr;
}

std::vector<TextRoom> PopupMenuTextRooms(HWND popup) {
    std::vector<TextRoom> rooms;
    const PopupMenu* menu = MenuOf(popup);
    if (!menu) return rooms;
    const QFontMetrics metrics = menu->panel->fontMetrics();
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        if (item.flags & MF_SEPARATOR) continue;
        const QString text = ToQString(item.text);
        rooms.push_back({text, metrics.horizontalAdvance(text),
                         ItemTextRect(ItemRect(*menu, static_cast<int>(i))).width()});
    }
    return rooms;
}
