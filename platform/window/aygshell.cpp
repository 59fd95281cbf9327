// The handheld shell's part of the windowing (aygshell): the soft-key bar, two keys at the foot of
// a screen made from the first two items of a menu, and the full-screen frame of a dialog.
//
// Not implemented: pictures on keys, more than two keys, SHCMBF_EMPTYBAR and SHCMBF_HIDDEN, the
// bar's own tool bar messages beyond the label ones, and SHIDIF_SIPDOWN (there is no input
// panel to put away).
//
// Screen readers meet the bar as a tool bar of push buttons named by their labels, pressed by
// their action or by F1 and F2; a key without a label shows nothing and is not there for them.
// The screen tells its keys as its description (SoftKeysSpoken), kept in step with the labels.

#include "window/resources.h"
#include "window_internal.h"

#include <QAccessible>
#include <QPainter>

namespace {

inline constexpr WCHAR MenuBarClass[] = u"menu_worker";

// How far the line between the two keys stays from the bar's top and bottom edges.
constexpr int KeyDividerInset = 8;
// Room between a key's label and the ends of its half of the bar.
constexpr int KeyLabelMargin = 6;

struct SoftKeys {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    std::u16string labels[2];
};

SoftKeys* KeysOf(HWND bar) {
    HWND__* w = LiveWindow(bar);
    return w && w->cls->name == MenuBarClass ? static_cast<SoftKeys*>(w->control) : nullptr;
}

// The font of the keys' labels: the program's, bold.
QFont LabelFont(const QWidget* bar) {
    QFont font = bar->font();
    font.setBold(true);
    return font;
}

// Where a key's label is drawn: its half of the bar within the margins.
QRect LabelRect(const QWidget* bar, int index) {
    const QRect half(index * bar->width() / 2, 0, bar->width() / 2, bar->height());
    return half.adjusted(KeyLabelMargin, 0, -KeyLabelMargin, 0);
}

class SoftKeyWidget : public QWidget {
  public:
    SoftKeyWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        const SoftKeys* keys = KeysOf(hwnd_);
        QPainter p(this);
        p.fillRect(rect(), ToQColor(GetSysColor(COLOR_ACTIVECAPTION)));
        if (!keys) return;
        p.setPen(ToQColor(GetSysColor(COLOR_INACTIVECAPTION)));
        p.drawLine(width() / 2, KeyDividerInset, width() / 2, height() - 1 - KeyDividerInset);
        p.setFont(LabelFont(this));
        p.setPen(ToQColor(GetSysColor(COLOR_CAPTIONTEXT)));
        for (int i = 0; i < 2; ++i)
            p.drawText(LabelRect(this, i), Qt::AlignCenter, ToQString(keys->labels[i]));
    }

  private:
    HWND hwnd_;
};

// The item a key presses or opens, or null.
const MenuItem* KeyItem(const SoftKeys& keys, int index) {
    const std::vector<MenuItem>* items = MenuItems(keys.menu);
    return items && index >= 0 && static_cast<std::size_t>(index) < items->size()
               ? &(*items)[static_cast<std::size_t>(index)]
               : nullptr;
}

class SoftKeysAccessible : public PartsAccessible {
  public:
    SoftKeysAccessible(HWND hwnd, QWidget* widget)
        : PartsAccessible(widget, QAccessible::ToolBar), hwnd_(hwnd) {}

    int PartCount() const override { return static_cast<int>(Keys().size()); }
    QAccessible::Role PartRole(int) const override { return QAccessible::PushButton; }
    QString PartName(int part) const override {
        const SoftKeys* keys = KeysOf(hwnd_);
        return keys ? ToQString(keys->labels[KeyOf(part)]) : QString();
    }
    QAccessible::State PartState(int part) const override {
        QAccessible::State state;
        const SoftKeys* keys = KeysOf(hwnd_);
        const MenuItem* item = keys ? KeyItem(*keys, KeyOf(part)) : nullptr;
        state.disabled = !item || (!item->popup && (item->flags & (MF_GRAYED | MF_DISABLED)));
        state.hasPopup = item && item->popup;
        return state;
    }
    QRect PartRect(int part) const override {
        const int half = widget()->width() / 2;
        return QRect(widget()->mapToGlobal(QPoint(KeyOf(part) * half, 0)),
                     QSize(half, widget()->height()));
    }
    QStringList PartActions(int) const override { return {pressAction()}; }
    void DoPartAction(int part, const QString& action) override {
        if (action == pressAction()) PressSoftKey(hwnd_, KeyOf(part));
    }
    QStringList PartKeys(int part, const QString& action) const override {
        if (action != pressAction()) return {};
        return {KeyOf(part) == 0 ? QStringLiteral("F1") : QStringLiteral("F2")};
    }

  private:
    // The keys that show a label, left first.
    std::vector<int> Keys() const {
        std::vector<int> shown;
        if (const SoftKeys* keys = KeysOf(hwnd_))
            for (int i = 0; i < 2; ++i)
                if (!keys->labels[i].empty()) shown.push_back(i);
        return shown;
    }
    int KeyOf(int part) const {
        const std::vector<int> keys = Keys();
        return part >= 0 && part < static_cast<int>(keys.size())
                   ? keys[static_cast<std::size_t>(part)]
                   : 0;
    }

    HWND hwnd_;
};

QWidget* MakeSoftKeyWidget(HWND hwnd, QWidget* parent) {
    auto* widget = new SoftKeyWidget(hwnd, parent);
    SetAccessible(widget, new SoftKeysAccessible(hwnd, widget));
    return widget;
}

LRESULT MenuBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    SoftKeys* keys = KeysOf(hwnd);
    switch (msg) {
    case WM_DESTROY:
        if (keys) {
            DestroyMenu(keys->menu);
            delete keys;
            LiveWindow(hwnd)->control = nullptr;
        }
        return 0;
    case WM_KEYDOWN:
        // As on the handheld, F1 presses the left key and F2 the right one.
        if (wParam != VK_F1 && wParam != VK_F2) return DefWindowProcW(hwnd, msg, wParam, lParam);
        PressSoftKey(hwnd, wParam == VK_F1 ? 0 : 1);
        return 0;
    case WM_LBUTTONUP:
        // A key is pressed when the finger leaves it: the left half of the bar is key 0.
        PressSoftKey(hwnd, GET_X_LPARAM(lParam) < LiveWindow(hwnd)->widget->width() / 2 ? 0 : 1);
        return 0;
    case SHCMBM_GETMENU: return keys ? reinterpret_cast<LRESULT>(keys->menu) : 0;
    case TB_BUTTONCOUNT: return 2;
    case TB_SETBUTTONINFOW: {
        auto* info = reinterpret_cast<const TBBUTTONINFOW*>(lParam);
        if (!keys || !info || !(info->dwMask & TBIF_BYINDEX) || wParam > 1) return FALSE;
        if (info->dwMask & TBIF_TEXT) {
            keys->labels[wParam] = info->pszText ? info->pszText : u"";
            QWidget* widget = LiveWindow(hwnd)->widget;
            widget->update();
            // A key may have come, gone or changed its name.
            if (auto* iface =
                    dynamic_cast<PartsAccessible*>(QAccessible::queryAccessibleInterface(widget)))
                iface->ForgetPartsFrom(iface->PartCount());
            NotifyAccessible(widget, QAccessible::ObjectReorder);
            if (HWND__* top = LiveWindow(TopLevelOf(keys->owner)); top && top->screen)
                NotifyAccessible(ScreenWidget(top->screen), QAccessible::DescriptionChanged);
        }
        return TRUE;
    }
    case TB_GETBUTTONINFOW: {
        auto* info = reinterpret_cast<TBBUTTONINFOW*>(lParam);
        if (!keys || !info || !(info->dwMask & TBIF_BYINDEX) || wParam > 1) return -1;
        if (info->dwMask & TBIF_COMMAND)
            info->idCommand = static_cast<int>(GetMenuItemID(keys->menu, static_cast<int>(wParam)));
        if (info->dwMask & TBIF_TEXT)
            CopyTextOut(keys->labels[wParam], info->pszText, info->cchText);
        return static_cast<LRESULT>(wParam);
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace

std::vector<TextRoom> SoftKeyTextRooms(HWND bar) {
    const SoftKeys* keys = KeysOf(bar);
    if (!keys) return {};
    const QWidget* widget = LiveWindow(bar)->widget;
    const QFontMetrics metrics(LabelFont(widget));
    std::vector<TextRoom> rooms;
    for (int i = 0; i < 2; ++i) {
        const QString label = ToQString(keys->labels[i]);
        if (!label.isEmpty())
            rooms.push_back(
                {label, metrics.horizontalAdvance(label), LabelRect(widget, i).width()});
    }
    return rooms;
}

QString SoftKeysSpoken(HWND bar) {
    const SoftKeys* keys = KeysOf(bar);
    if (!keys) return {};
    QString spoken;
    for (int i = 0; i < 2; ++i) {
        if (keys->labels[i].empty()) continue;
        if (!spoken.isEmpty()) spoken += QLatin1Char(' ');
        spoken += ToQString(keys->labels[i]) +
                  (i == 0 ? QStringLiteral(": F1.") : QStringLiteral(": F2."));
    }
    return spoken;
}

void RegisterMenuBarClass() {
    RegisterControlClass(MenuBarClass, MenuBarProc, MakeSoftKeyWidget);
}

void PressSoftKey(HWND bar, int index) {
    SoftKeys* keys = KeysOf(bar);
    if (!keys) return;
    const std::vector<MenuItem>* items = MenuItems(keys->menu);
    if (!items || index < 0 || static_cast<std::size_t>(index) >= items->size()) return;
    const MenuItem& item = (*items)[static_cast<std::size_t>(index)];
    if (item.popup) {
        HWND__* top = LiveWindow(TopLevelOf(keys->owner));
        if (!top || !top->screen) return;
        if (ScreenPopup(top->screen))
            CloseScreenPopup(top->screen);
        else
            OpenScreenPopup(top->screen, item.popup, keys->owner, index == 1);
        return;
    }
    if (item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) return;
    PostMessageW(keys->owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(item.id), 0), 0);
}

BOOL SHCreateMenuBar(SHMENUBARINFO* pmbi) {
    if (!pmbi) return FALSE;
    // Without SHCMBF_HMENU the bar comes from a menu template of the program's resources.
    HMENU menu =
        (pmbi->dwFlags & SHCMBF_HMENU)
            ? reinterpret_cast<HMENU>(pmbi->nToolBarId)
            : LoadMenuW(pmbi->hInstRes, MAKEINTRESOURCEW(static_cast<WORD>(pmbi->nToolBarId)));
    HWND__* top = LiveWindow(TopLevelOf(pmbi->hwndParent));
    if (!MenuItems(menu) || !top || !top->screen) return FALSE;

    EnsureApplication();
    auto* keys = new SoftKeys;
    keys->menu = menu;
    keys->owner = pmbi->hwndParent;
    for (int i = 0; i < 2; ++i)
        if (static_cast<std::size_t>(i) < MenuItems(menu)->size())
            keys->labels[i] = (*MenuItems(menu))[static_cast<std::size_t>(i)].text;

    // The bar is a child of the window whose commands it sends, drawn in the screen's bar slot.
    // Its id is one that no control of a dialog has, so GetDlgItem never finds it.
    HWND bar =
        CreateWindowExW(0, MenuBarClass, nullptr, WS_CHILD, 0, 0, ScreenWidth, SoftKeyBarHeight,
                        pmbi->hwndParent, reinterpret_cast<HMENU>(-1), pmbi->hInstRes, nullptr);
    if (!bar) {
        delete keys;
        return FALSE;
    }
    LiveWindow(bar)->control = keys;
    QWidget* widget = LiveWindow(bar)->widget;
    widget->setParent(ScreenBarSlot(top->screen));
    widget->setGeometry(0, 0, ScreenWidth, SoftKeyBarHeight);
    ShowWindow(bar, SW_SHOW);
    SetScreenMenuBar(top->screen, bar);
    pmbi->hwndMB = bar;
    return TRUE;
}

HWND SHFindMenuBar(HWND hwnd) {
    HWND__* top = LiveWindow(TopLevelOf(hwnd));
    return top && top->screen ? ScreenMenuBar(top->screen) : nullptr;
}

BOOL SHInitDialog(SHINITDLGINFO* pshidi) {
    if (!pshidi || !(pshidi->dwMask & SHIDIM_FLAGS)) return FALSE;
    HWND__* w = LiveWindow(pshidi->hDlg);
    if (!w || !w->screen) return FALSE;
    if (pshidi->dwFlags & (SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIZEDLG))
        w->widget->setGeometry(ScreenClientArea());
    SetScreenDoneButton(w->screen, (pshidi->dwFlags & SHIDIF_DONEBUTTON) != 0);
    return TRUE;
}
