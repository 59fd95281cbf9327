// Window classes, windows, and the message queue with its loop, over Qt 6 Widgets.
//
// Not implemented: window extra bytes, message filters in GetMessageW and PeekMessageW, window
// styles beyond WS_CHILD and WS_VISIBLE for plain windows, non-client messages, timers, and
// messages sent between threads: every window belongs to the main thread. The programs' other
// threads (the runner clearing the old wake-up, Setup loading settings.ini and fontconfig
// early) make no windows and send no messages.

#include "window_internal.h"

#include <QAbstractEventDispatcher>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>

namespace {

// Class names are found without regard to the case of ASCII letters ("STATIC" is "Static").
struct ClassNameLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        return _wcsicmp(a.c_str(), b.c_str()) < 0;
    }
};

std::map<std::u16string, std::unique_ptr<WindowClass>, ClassNameLess>& Classes() {
    static std::map<std::u16string, std::unique_ptr<WindowClass>, ClassNameLess> classes;
    return classes;
}

std::unordered_set<HWND>& Live() {
    static std::unordered_set<HWND> live;
    return live;
}

std::deque<MSG>& Queue() {
    static std::deque<MSG> queue;
    return queue;
}

// Top-level windows in the order their screens were shown, the one in front last.
std::vector<HWND>& ShownScreens() {
    static std::vector<HWND> screens;
    return screens;
}

bool QuitPosted = false;
int QuitCode = 0;
HWND FocusWindow = nullptr;
// Whether the program's window on the desktop has the keyboard. While another window has it, no
// window of the program has the focus; the focus window is kept for when the keyboard comes back.
bool ProgramActive = true;

// The client area of a window of an application class: the procedure draws it, on the class's
// background.
class PlainWindowWidget : public QWidget {
  public:
    PlainWindowWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        HWND__* w = LiveWindow(hwnd_);
        if (!w) return;
        QPainter painter(this);
        HDC hdc = CreatePainterDC(&painter, OPAQUE);
        RECT rc{0, 0, width(), height()};
        FillRect(hdc, &rc,
                 w->cls->background ? w->cls->background : GetSysColorBrush(COLOR_WINDOW));
        DeletePainterDC(hdc);
    }

  private:
    HWND hwnd_;
};

// A plain window's client area as screen readers meet it: its controls, less those read as a part
// of another (an up-down, with its buddy).
class ClientAccessible : public QAccessibleWidget {
  public:
    ClientAccessible(HWND hwnd, QWidget* widget) : QAccessibleWidget(widget), hwnd_(hwnd) {}

    int childCount() const override { return static_cast<int>(Children().size()); }
    QAccessibleInterface* child(int index) const override {
        const std::vector<QAccessibleInterface*> children = Children();
        return index >= 0 && index < static_cast<int>(children.size())
                   ? children[static_cast<std::size_t>(index)]
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<QAccessibleInterface*> children = Children();
        const auto found = std::find(children.begin(), children.end(), child);
        return found == children.end() ? -1 : static_cast<int>(found - children.begin());
    }

  private:
    std::vector<QAccessibleInterface*> Children() const {
        std::vector<QAccessibleInterface*> children;
        HWND__* w = LiveWindow(hwnd_);
        for (int i = 0, n = QAccessibleWidget::childCount(); i < n; ++i) {
            QAccessibleInterface* child = QAccessibleWidget::child(i);
            const bool part =
                w && child && std::any_of(w->children.begin(), w->children.end(), [&](HWND c) {
                    return c->readWith && c->widget == child->object();
                });
            if (child && !part) children.push_back(child);
        }
        return children;
    }

    HWND hwnd_;
};

QWidget* MakePlainWidget(HWND hwnd, QWidget* parent) {
    auto* widget = new PlainWindowWidget(hwnd, parent);
    SetAccessible(widget, new ClientAccessible(hwnd, widget));
    return widget;
}

// The widget that shows the window's client area: a control that scrolls (the list view) draws
// it in its viewport, which Qt does not repaint when only the control itself is marked.
QWidget* ClientWidget(HWND__* w) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w->widget)) return area->viewport();
    return w->widget;
}

void Wake() {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

// Whether the window or one of its children has the program's focus.
bool FocusWithin(HWND hwnd) {
    for (HWND w = LiveWindow(FocusWindow); w; w = LiveWindow(w->parent))
        if (w == hwnd) return true;
    return false;
}

void DestroyTree(HWND hwnd) {
    HWND__* w = LiveWindow(hwnd);
    if (!w) return;
    if (w->proc) w->proc(hwnd, WM_DESTROY, 0, 0);
    // The procedure may have destroyed children, or the window itself, already.
    if (!LiveWindow(hwnd)) return;
    while (!w->children.empty())
        DestroyTree(w->children.back());
    Live().erase(hwnd);
    std::erase(ShownScreens(), hwnd);
    if (FocusWindow == hwnd) FocusWindow = nullptr;
    if (HWND__* parent = LiveWindow(w->parent)) std::erase(parent->children, hwnd);
    std::erase_if(Queue(), [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    if (w->screen) {
        DestroyScreenFrame(w->screen);
    } else if (w->widget) {
        w->widget->hide();
        // Deleted later: the window may be going away from inside one of its own Qt events.
        w->widget->deleteLater();
    }
    delete w;
}

} // namespace

bool (*IdleHook)() = nullptr;

void WakeMessageLoop() {
    Wake();
}

void RegisterControlClass(LPCWSTR name, WNDPROC proc, WidgetFactory factory,
                          AccessibleNaming naming) {
    auto cls = std::make_unique<WindowClass>();
    cls->name = name;
    cls->proc = proc;
    cls->factory = factory;
    cls->naming = naming;
    cls->background = GetSysColorBrush(COLOR_WINDOW);
    Classes().try_emplace(cls->name, std::move(cls));
}

void RegisterLayerClasses() {
    // Every class the layer has. The dialog class is the first that RegisterClassW numbers.
    static constexpr void (*Registers[])() = {
        RegisterListViewClass, RegisterMenuBarClass,   RegisterDialogClass, RegisterEditClass,
        RegisterButtonClass,   RegisterStaticClass,    RegisterUpDownClass, RegisterTreeViewClass,
        RegisterComboBoxClass, RegisterPopupMenuClass,
    };
    for (void (*registerClass)() : Registers)
        registerClass();
}

HWND__* LiveWindow(HWND hwnd) {
    return hwnd && Live().contains(hwnd) ? hwnd : nullptr;
}

HWND TopLevelOf(HWND hwnd) {
    HWND__* w = LiveWindow(hwnd);
    while (w && LiveWindow(w->parent) && (w->style & WS_CHILD))
        w = w->parent;
    return w;
}

std::vector<HWND> TabOrder(HWND parent) {
    HWND__* w = LiveWindow(parent);
    if (!w) return {};
    // (A screen's soft-key bar is a child of its window too, but it lies in the screen's bar.)
    const auto canFocus = [w](HWND control) {
        return (control->style & WS_CHILD) && w->widget->isAncestorOf(control->widget) &&
               IsWindowVisible(control) && control->widget->isEnabled() &&
               control->widget->focusPolicy() != Qt::NoFocus;
    };
    std::vector<HWND> order;
    for (const bool stopsOnly : {true, false}) {
        for (HWND control : w->children)
            if ((!stopsOnly || (control->style & WS_TABSTOP)) && canFocus(control))
                order.push_back(control);
        if (!order.empty()) break;
    }
    return order;
}

HWND FirstTabStop(HWND parent) {
    const std::vector<HWND> order = TabOrder(parent);
    return order.empty() ? nullptr : order.front();
}

LRESULT SendNotify(HWND from, UINT code, NMHDR* header) {
    HWND__* w = LiveWindow(from);
    if (!w) return 0;
    header->hwndFrom = from;
    header->idFrom = static_cast<UINT_PTR>(w->id);
    header->code = code;
    return SendMessageW(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id),
                        reinterpret_cast<LPARAM>(header));
}

namespace {

WPARAM CommandOf(HWND control, WORD code) {
    return MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code);
}

} // namespace

void SendCommand(HWND control, WORD code) {
    SendMessageW(GetParent(control), WM_COMMAND, CommandOf(control, code),
                 reinterpret_cast<LPARAM>(control));
}

void PostCommand(HWND control, WORD code) {
    if (const HWND parent = GetParent(control))
        PostMessageW(parent, WM_COMMAND, CommandOf(control, code),
                     reinterpret_cast<LPARAM>(control));
}

HINSTANCE GetModuleHandleW(LPCWSTR) {
    static char module;
    return reinterpret_cast<HINSTANCE>(&module);
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
    EnsureApplication();
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    auto cls = std::make_unique<WindowClass>();
    cls->name = wc->lpszClassName;
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    cls->instance = wc->hInstance;
    cls->background = wc->hbrBackground;
    const auto [it, added] = Classes().try_emplace(cls->name, std::move(cls));
    if (!added) return 0;
    static ATOM next = 0xC000;
    return next++;
}

HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle,
                     int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                     HINSTANCE hInstance, void* lpParam) {
    EnsureApplication();
    if (!lpClassName) return nullptr;
    const auto found = Classes().find(lpClassName);
    if (found == Classes().end()) return nullptr;
    const WindowClass* cls = found->second.get();
    HWND__* parent = LiveWindow(hWndParent);
    if ((dwStyle & WS_CHILD) && !parent) return nullptr;

    auto* w = new HWND__;
    w->cls = cls;
    w->proc = cls->proc;
    w->style = dwStyle;
    w->exStyle = dwExStyle;
    w->parent = parent;
    if (lpWindowName) w->text = lpWindowName;
    Live().insert(w);

    QRect area;
    QWidget* parentWidget = nullptr;
    if (dwStyle & WS_CHILD) {
        w->id = static_cast<int>(reinterpret_cast<std::intptr_t>(hMenu));
        parentWidget = parent->widget;
        area = QRect(x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y,
                     nWidth == CW_USEDEFAULT ? 0 : nWidth, nHeight == CW_USEDEFAULT ? 0 : nHeight);
        parent->children.push_back(w);
    } else {
        // A top-level window is a screen of its own; its client area lies between the bars.
        w->screen = CreateScreenFrame(w);
        SetScreenTitle(w->screen, w->text);
        parentWidget = ScreenWidget(w->screen);
        area = ScreenClientArea();
        if (x != CW_USEDEFAULT && nWidth != CW_USEDEFAULT)
            area = QRect(area.left() + x, area.top() + y, nWidth, nHeight);
        if (parent) parent->children.push_back(w);
    }
    // Controls measure their text as they are made.
    if (cls->factory) AwaitFontConfig();
    w->widget = (cls->factory ? cls->factory : MakePlainWidget)(w, parentWidget);
    w->widget->setGeometry(area);
    TranslateInput(w);

    CREATESTRUCTW cs{lpParam,      hInstance,     hMenu,
                     hWndParent,   area.height(), area.width(),
                     area.y(),     area.x(),      static_cast<LONG>(dwStyle),
                     lpWindowName, lpClassName,   dwExStyle};
    if (w->proc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    if (!LiveWindow(w)) return nullptr;
    if (dwStyle & WS_VISIBLE) ShowWindow(w, SW_SHOW);
    // The new control may be a field, or the label of one made before it.
    if ((dwStyle & WS_CHILD) && LiveWindow(w)) RenameByLabels(w->parent);
    return w;
}

BOOL DestroyWindow(HWND hWnd) {
    if (!LiveWindow(hWnd)) return FALSE;
    DestroyTree(hWnd);
    return TRUE;
}

BOOL IsWindow(HWND hWnd) {
    return LiveWindow(hWnd) ? TRUE : FALSE;
}

HWND GetParent(HWND hWnd) {
    HWND__* w = LiveWindow(hWnd);
    return w ? LiveWindow(w->parent) : nullptr;
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
    HWND__* w = LiveWindow(hWnd);
    if (!w) return nullptr;
    if (uCmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    HWND__* parent = LiveWindow(w->parent);
    if (uCmd != GW_HWNDNEXT || !parent) return nullptr;
    const auto it = std::find(parent->children.begin(), parent->children.end(), hWnd);
    return it == parent->children.end() || it + 1 == parent->children.end() ? nullptr : *(it + 1);
}

int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
    HWND__* w = LiveWindow(hWnd);
    return w ? CopyTextOut(w->cls->name, lpClassName, nMaxCount) : 0;
}

int GetDlgCtrlID(HWND hWnd) {
    HWND__* w = LiveWindow(hWnd);
    return w ? w->id : 0;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    HWND__* w = LiveWindow(hWnd);
    if (!w) return FALSE;
    const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    const bool show = nCmdShow != SW_HIDE;
    if (show)
        w->style |= WS_VISIBLE;
    else
        w->style &= ~WS_VISIBLE;
    w->widget->setVisible(show);
    if (w->screen) {
        // (A window made visible shows its screen at the end of CreateWindowExW, after WM_CREATE
        // made its controls.)
        const bool cameUp = show && ScreenWidget(w->screen)->isHidden();
        ShowScreen(w->screen, show);
        std::erase(ShownScreens(), hWnd);
        if (show) ShownScreens().push_back(hWnd);
        // As on a desktop, a program's window shows with the keyboard in its first control (the
        // main list), so the keys work at once. A dialog puts the focus itself, after
        // WM_INITDIALOG; a window that has the focus keeps it where it is.
        if (cameUp && !IsDialogWindow(hWnd) && !FocusWithin(hWnd))
            if (const HWND first = FirstTabStop(hWnd)) SetFocus(first);
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND hWnd) {
    for (HWND__* w = LiveWindow(hWnd); w; w = LiveWindow(w->parent)) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        if (!(w->style & WS_CHILD)) return TRUE;
    }
    return FALSE;
}

BOOL UpdateWindow(HWND hWnd) {
    HWND__* w = LiveWindow(hWnd);
    if (!w) return FALSE;
    // A screen that the window system has not exposed yet gets painted whole when it is.
    const QWindow* handle = w->widget->window()->windowHandle();
    if (w->widget->isVisible() && handle && handle->isExposed()) w->widget->repaint();
    return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL) {
    HWND__* w = LiveWindow(hWnd);
    if (!w) return FALSE;
    QWidget* client = ClientWidget(w);
    if (lpRect)
        client->update(QRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                             lpRect->bottom - lpRect->top));
    else
        client->update();
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, RECT* lpRect) {
    HWND__* w = LiveWindow(hWnd);
    if (!w || !lpRect) return FALSE;
    *lpRect = RECT{0, 0, w->widget->width(), w->widget->height()};
    return TRUE;
}

BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
    HWND__* w = LiveWindow(hWnd);
    if (!w) return FALSE;
    SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : u""));
    return TRUE;
}

int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
    if (!LiveWindow(hWnd) || !lpString || nMaxCount <= 0) return 0;
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                         reinterpret_cast<LPARAM>(lpString)));
}

HWND SetFocus(HWND hWnd) {
    HWND old = LiveWindow(FocusWindow);
    HWND__* w = LiveWindow(hWnd);
    if (!w) return old;
    if (w == old) {
        // No news for the program, but the keys go there again (after a dialog, say).
        w->widget->setFocus(Qt::OtherFocusReason);
        return old;
    }
    FocusWindow = w;
    w->widget->setFocus(Qt::OtherFocusReason);
    if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(w), 0);
    if (LiveWindow(w)) SendMessageW(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

void NoteUserFocus(HWND hwnd) {
    HWND old = LiveWindow(FocusWindow);
    HWND__* w = LiveWindow(hwnd);
    // A popup menu has the keyboard for a while; the focus stays where it was.
    if (!w || w == old || IsPopupMenu(w)) return;
    FocusWindow = w;
    if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(w), 0);
    if (LiveWindow(w)) SendMessageW(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

void NoteActivation(bool active) {
    if (active == ProgramActive) return;
    ProgramActive = active;
    const HWND focus = LiveWindow(FocusWindow);
    if (const HWND front = GetForegroundWindow())
        SendMessageW(front, WM_ACTIVATE, MAKEWPARAM(active ? WA_ACTIVE : WA_INACTIVE, 0), 0);
    // As on the device, the focused control loses the focus with the window and gets it back
    // with it, and shows it only meanwhile.
    if (!LiveWindow(focus) || FocusWindow != focus) return;
    SendMessageW(focus, active ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
    if (HWND__* w = LiveWindow(focus)) w->widget->update();
}

HWND GetFocus() {
    if (!ProgramActive) return nullptr;
    // The user moves the focus too, with Tab and the mouse: the control that Qt's focus is in.
    for (const QWidget* q = QApplication::focusWidget(); q; q = q->parentWidget()) {
        if (q->isWindow()) break;
        for (HWND w : Live())
            if (w->widget == q && (w->style & WS_CHILD) && !IsPopupMenu(w)) return w;
    }
    return LiveWindow(FocusWindow);
}

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR lpCursorName) {
    static char wait;
    return lpCursorName == IDC_WAIT ? reinterpret_cast<HCURSOR>(&wait) : nullptr;
}

HCURSOR SetCursor(HCURSOR hCursor) {
    static HCURSOR current = nullptr;
    const HCURSOR old = current;
    EnsureApplication();
    if (old) QApplication::restoreOverrideCursor();
    current = hCursor;
    if (current) QApplication::setOverrideCursor(Qt::WaitCursor);
    return old;
}

HWND GetForegroundWindow() {
    for (auto it = ShownScreens().rbegin(); it != ShownScreens().rend(); ++it)
        if (LiveWindow(*it) && ScreenWidget((*it)->screen)->isVisible()) return *it;
    return nullptr;
}

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    HWND__* w = LiveWindow(hWnd);
    if (!w || !w->proc) return 0;
    return w->proc(hWnd, Msg, wParam, lParam);
}

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd && !LiveWindow(hWnd)) return FALSE;
    Queue().push_back(MSG{hWnd, Msg, wParam, lParam, 0, {0, 0}});
    Wake();
    return TRUE;
}

void PostQuitMessage(int nExitCode) {
    QuitPosted = true;
    QuitCode = nExitCode;
    Wake();
}

BOOL PeekMessageW(MSG* lpMsg, HWND, UINT, UINT, UINT wRemoveMsg) {
    EnsureApplication();
    for (;;) {
        QApplication::processEvents(QEventLoop::AllEvents);
        // Widgets of destroyed windows go here, also when no Qt event loop runs around this one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!Queue().empty()) {
            *lpMsg = Queue().front();
            if (wRemoveMsg & PM_REMOVE) Queue().pop_front();
            return TRUE;
        }
        if (QuitPosted) {
            *lpMsg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(QuitCode), 0, 0, {0, 0}};
            if (wRemoveMsg & PM_REMOVE) QuitPosted = false;
            return TRUE;
        }
        // Nothing else is pending: a driver standing in for the user may act.
        if (!IdleHook || !IdleHook()) return FALSE;
    }
}

BOOL GetMessageW(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    EnsureApplication();
    while (!PeekMessageW(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*) {
    // A key's WM_CHAR messages come with its WM_KEYDOWN (input.cpp), from the text Qt made.
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* lpMsg) {
    if (!lpMsg) return 0;
    return SendMessageW(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    HWND__* w = LiveWindow(hWnd);
    if (!w) return 0;
    switch (Msg) {
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        w->text = text ? text : u"";
        if (w->screen) SetScreenTitle(w->screen, w->text);
        w->widget->update();
        return TRUE;
    }
    case WM_GETTEXT:
        return CopyTextOut(w->text, reinterpret_cast<LPWSTR>(lParam),
                           static_cast<std::intptr_t>(std::min<WPARAM>(wParam, INTPTR_MAX)));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_LBUTTONDOWN:
        // A window of the program's own class takes the focus when tapped, also through a static
        // text on it.
        if (!w->cls->factory) SetFocus(hWnd);
        HandInputOn(hWnd, Msg);
        return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE: HandInputOn(hWnd, Msg); return 0;
    default: return 0;
    }
}

// Of the window longs only the procedure is kept: subclassing is how a program changes what a
// control does with the user's keys and taps.
LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    HWND__* w = LiveWindow(hWnd);
    if (!w || nIndex != GWLP_WNDPROC || !dwNewLong) return 0;
    const WNDPROC old = w->proc;
    w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
    return reinterpret_cast<LONG_PTR>(old);
}

LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return lpPrevWndFunc && LiveWindow(hWnd) ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

void DiscardQueuedMessages() {
    Queue().clear();
    QuitPosted = false;
    QuitCode = 0;
}
