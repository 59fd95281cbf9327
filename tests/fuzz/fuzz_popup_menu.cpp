// The popup menu of a soft key as both its outside inputs meet it, on the offscreen platform: the
// user's keys, taps and drags, and a screen reader that asks anything of its items and presses any
// of them, in any order, also while the menu is closed or after it closed.
//
// An input is:
//   byte 0: how many items the menu has (its value modulo 7), then a byte for each: plain, a
//     separator, gray, or a nested popup (its value modulo 4);
//   then steps, each an operation byte (modulo 7, the list in Step below) and two argument bytes.
//   Missing bytes are zeros.
//
// Properties, after every step:
// - it returns, within memory, with no sanitizer report;
// - the focus stays with the edit under the menu: the menu has the keys but never the focus;
// - while the menu is open, its highlighted item, if any, is one that can be chosen, the one item
//   a screen reader finds selected;
// - every command that arrives is the left soft key's or that of an item that can be chosen.

#include "fuzz_util.h"
#include "window/aygshell.h"
#include "window/dialog.h"
#include "window/window_internal.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

// fontconfig keeps a little memory for the life of the process when Qt first loads its fonts; it
// is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr UINT LeftKeyCommand = 100;
constexpr UINT FirstItemCommand = 200;

std::vector<UINT> Commands;

LRESULT ScreenProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && !lParam) Commands.push_back(LOWORD(wParam));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

struct Screen {
    HWND window, edit;
};

const Screen& MakeScreen() {
    static const Screen screen = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        WNDCLASSW wc{};
        wc.lpfnWndProc = ScreenProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = u"FuzzMenuScreen";
        RegisterClassW(&wc);
        Screen s{};
        s.window = CreateWindowExW(0, u"FuzzMenuScreen", u"menu", WS_VISIBLE, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        s.edit = CreateWindowExW(0, WC_EDITW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 200,
                                 30, s.window, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!s.window || !s.edit) fuzz::Fail("the screen could not be made");
        return s;
    }();
    return screen;
}

// A bar whose left key is a command and whose right key opens the menu the input describes; the
// commands of the items that can be chosen.
std::set<UINT> MakeBar(HWND window, fuzz::Reader& in) {
    HMENU popup = CreatePopupMenu();
    std::set<UINT> choosable;
    for (int n = in.Byte() % 7, i = 0; i < n; ++i) {
        const UINT id = FirstItemCommand + static_cast<UINT>(i);
        switch (in.Byte() % 4) {
        case 0:
            AppendMenuW(popup, MF_STRING, id, u"&Item");
            choosable.insert(id);
            break;
        case 1: AppendMenuW(popup, MF_SEPARATOR, 0, nullptr); break;
        case 2: AppendMenuW(popup, MF_STRING | MF_GRAYED, id, u"Gray"); break;
        default:
            AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), u"More");
            break;
        }
    }
    HMENU menu = CreateMenu();
    AppendMenuW(menu, MF_STRING, LeftKeyCommand, u"Done");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"Menu");
    SHMENUBARINFO mbi{};
    mbi.hwndParent = window;
    mbi.dwFlags = SHCMBF_HMENU;
    mbi.nToolBarId = reinterpret_cast<UINT_PTR>(menu);
    if (!SHCreateMenuBar(&mbi)) fuzz::Fail("the bar could not be made");
    return choosable;
}

constexpr int Keys[] = {VK_UP, VK_DOWN, VK_RETURN, VK_SPACE, VK_ESCAPE, VK_F1, VK_F2, VK_TAB, 'A'};

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

QWidget* Frame(HWND window) {
    return ScreenWidget(LiveWindow(window)->screen);
}

// A press, a drag or a release at a point of the screen, on whatever is drawn there; a drag and a
// release go to the widget that the last press went to, as the window system sends them.
void Mouse(HWND window, QEvent::Type type, QPoint at) {
    static QPointer<QWidget> grabbed;
    QWidget* frame = Frame(window);
    QWidget* target =
        type == QEvent::MouseButtonPress || !grabbed ? frame->childAt(at) : grabbed.data();
    if (!target) target = frame;
    if (type == QEvent::MouseButtonPress) grabbed = target;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const QPoint local = target->mapFrom(frame, at);
    QMouseEvent e(type, QPointF(local), QPointF(frame->mapToGlobal(at)), button, held,
                  Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// What a screen reader may ask of the item it names, any number, also one past the last.
void Read(QAccessibleInterface* menu, int index, bool press) {
    QAccessibleInterface* item = menu->child(index);
    (void)menu->childCount();
    (void)menu->indexOfChild(item);
    if (!item) return;
    (void)item->text(QAccessible::Name);
    (void)item->state();
    (void)item->rect();
    (void)item->role();
    if (QAccessibleActionInterface* actions = item->actionInterface()) {
        for (const QString& name : actions->actionNames())
            (void)actions->keyBindingsForAction(name);
        actions->doAction(press ? QAccessibleActionInterface::pressAction()
                                : QStringLiteral("no such action"));
    }
}

void Check(const Screen& s, const std::set<UINT>& choosable) {
    if (GetFocus() != s.edit) fuzz::Fail("the focus left the edit for %p", (void*)GetFocus());
    for (const UINT id : Commands)
        if (id != LeftKeyCommand && !choosable.contains(id))
            fuzz::Fail("command %u arrived, which no item that can be chosen has", id);
    QWidget* panel = ScreenPopup(LiveWindow(s.window)->screen);
    if (!panel) return;
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(panel);
    int selected = 0;
    for (int i = 0, n = menu->childCount(); i < n; ++i) {
        const QAccessible::State state = menu->child(i)->state();
        if (!state.selected) continue;
        ++selected;
        if (state.disabled || !state.focusable || menu->child(i)->role() != QAccessible::MenuItem)
            fuzz::Fail("item %d is highlighted, but cannot be chosen", i);
    }
    if (selected > 1) fuzz::Fail("%d items are highlighted", selected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Screen& s = MakeScreen();
    fuzz::Reader in{data, size};
    const std::set<UINT> choosable = MakeBar(s.window, in);
    SetFocus(s.edit);
    Pump();
    Commands.clear();
    // The screen reader's interface of the menu last opened, which it may go on asking.
    QPointer<QWidget> lastPanel;
    for (int steps = 0; in.More() && steps < 200; ++steps) {
        const int op = in.Byte() % 7;
        const std::uint8_t a = in.Byte(), b = in.Byte();
        const QPoint at(a * ScreenWidth / 256, b * ScreenHeight / 256);
        switch (op) {
        case 0: DeliverUserKey(s.window, Keys[a % std::size(Keys)]); break;
        case 1:
            Mouse(s.window, QEvent::MouseButtonPress, at);
            Mouse(s.window, QEvent::MouseButtonRelease, at);
            break;
        case 2: Mouse(s.window, QEvent::MouseButtonPress, at); break;
        case 3: Mouse(s.window, QEvent::MouseMove, at); break;
        case 4: Mouse(s.window, QEvent::MouseButtonRelease, at); break;
        case 5:
            if (lastPanel)
                if (QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(lastPanel))
                    Read(menu, static_cast<int>(a) - 2, b & 1);
            break;
        default: Pump(); break;
        }
        if (QWidget* panel = ScreenPopup(LiveWindow(s.window)->screen)) lastPanel = panel;
        // The edit keeps the focus through anything but a tap on the screen beside it, which is
        // the screen's (a window takes the focus when tapped); it gets it back for the next step.
        if (GetFocus() == s.window) SetFocus(s.edit);
        Check(s, choosable);
    }
    // Closed, with whatever was chosen delivered.
    if (ScreenPopup(LiveWindow(s.window)->screen)) CloseScreenPopup(LiveWindow(s.window)->screen);
    Pump();
    Check(s, choosable);
    // Qt deletes the closed menus' widgets.
    QApplication::processEvents();
    return 0;
}
