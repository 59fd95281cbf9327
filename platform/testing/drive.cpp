// Acting as the user: keys go in through the layer as the window system's (to the popup or the
// window with the focus, which gets its key messages); taps are Qt's mouse events on whatever is
// drawn at the point, as the window system delivers them.

#include "testing/drive.h"
#include "window/dialog.h"
#include "window_internal.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <deque>
#include <map>
#include <memory>

namespace {

// UserLater appends here, ActNext takes from the front and DiscardMessages empties it, so actions
// run in the order they were queued.
std::deque<std::function<void()>>& UserActions() {
    static std::deque<std::function<void()>> actions;
    return actions;
}

// Runs the next queued user action when the message loop is idle.
bool ActNext() {
    if (UserActions().empty()) return false;
    // The action leaves the queue before it runs. It may therefore queue more, discard the queue
    // or pump messages that come back into ActNext, without running twice or being destroyed while
    // it executes.
    const std::function<void()> action = std::move(UserActions().front());
    UserActions().pop_front();
    action();
    return true;
}

// Null when the window is not live or its top-level window has no screen; the callers then do
// nothing.
QWidget* FrameOf(HWND window) {
    HWND__* top = LiveWindow(TopLevelOf(window));
    return top && top->screen ? ScreenWidget(top->screen) : nullptr;
}

// Presses and releases the mouse at a point of the screen, on whatever is drawn there; twice
// makes the second press a double click.
void TapScreen(QWidget* frame, QPoint at, int times = 1) {
    // The point is in the frame's coordinates. Where no child widget lies, the frame itself takes
    // the tap. The target is looked up once, so both taps of a double tap go to the same widget.
    QWidget* target = frame->childAt(at);
    if (!target) target = frame;
    const QPointF local = target->mapFrom(frame, at);
    const QPointF global = frame->mapToGlobal(at);
    // With times at 2 the target sees press, release, double-click press, release.
    for (int i = 0; i < times; ++i) {
        QMouseEvent press(i == 0 ? QEvent::MouseButtonPress : QEvent::MouseButtonDblClick, local,
                          global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
}

// Members are destroyed in reverse order, so the painter goes before the image it paints on.
struct PictureDC {
    QImage image;
    QPainter painter;
    HDC hdc = nullptr;
};

// Owns the pictures by handle. Each is held by pointer because its painter refers to the image
// inside it, which must not move.
std::map<HDC, std::unique_ptr<PictureDC>>& Pictures() {
    static std::map<HDC, std::unique_ptr<PictureDC>> pictures;
    return pictures;
}

// QRgb holds red above blue and COLORREF the reverse: 0xFF308CC6 becomes 0x00C68C30, and the alpha
// is dropped.
COLORREF ToColorRef(QRgb rgb) {
    return RGB(static_cast<BYTE>(qRed(rgb)), static_cast<BYTE>(qGreen(rgb)),
               static_cast<BYTE>(qBlue(rgb)));
}

} // namespace

void UserPressKey(HWND window, int vk) {
    DeliverUserKey(window, vk);
}

// Sends one key per UTF-16 unit, so a character outside the basic plane arrives as two. A null
// text types nothing.
void UserType(HWND window, const char16_t* text) {
    for (; text && *text; ++text)
        DeliverUserKey(window, 0, *text);
}

void UserReplaceText(HWND edit, const char16_t* text) {
    SetFocus(edit);
    DeliverUserKey(edit, 'A', 0, true); // Ctrl+A: all of it
    // Typing replaces the selection, but an empty text types nothing and would leave the old text
    // standing, so it is deleted with a key.
    if (!text || !*text)
        UserPressKey(edit, VK_BACK);
    else
        UserType(edit, text);
}

void UserTapDone(HWND window) {
    HWND__* top = LiveWindow(TopLevelOf(window));
    QWidget* done = top && top->screen ? ScreenDoneButton(top->screen) : nullptr;
    if (!done) return;
    QWidget* frame = ScreenWidget(top->screen);
    // The tap goes to the button's centre by position, so a widget drawn over the button there
    // receives it instead.
    TapScreen(frame, done->mapTo(frame, done->rect().center()));
}

// The point is in the window's own coordinates and is mapped to the frame before the tap.
void UserTap(HWND window, int x, int y) {
    HWND__* w = LiveWindow(window);
    QWidget* frame = FrameOf(window);
    if (!w || !frame) return;
    TapScreen(frame, w->widget->mapTo(frame, QPoint(x, y)));
}

void UserDoubleTap(HWND window, int x, int y) {
    HWND__* w = LiveWindow(window);
    QWidget* frame = FrameOf(window);
    if (!w || !frame) return;
    TapScreen(frame, w->widget->mapTo(frame, QPoint(x, y)), 2);
}

void UserTapSoftKey(HWND window, int index) {
    // Each key is half the screen wide: index 0 taps at a quarter of the width, index 1 at three
    // quarters, both halfway up the bar.
    if (QWidget* frame = FrameOf(window))
        TapScreen(frame, QPoint(index * ScreenWidth / 2 + ScreenWidth / 4,
                                ScreenHeight - SoftKeyBarHeight / 2));
}

bool IsPopupMenuOpen(HWND window) {
    HWND__* top = LiveWindow(TopLevelOf(window));
    return top && top->screen && ScreenPopup(top->screen);
}

// Returns true only on WM_QUIT, leaving later messages queued; false means the queue ran empty,
// and exitCode is then untouched.
bool PumpMessages(int* exitCode) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            if (exitCode) *exitCode = static_cast<int>(msg.wParam);
            return true;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return false;
}

namespace {

void CollectCutTexts(HWND window, const std::vector<TextRoom>& rooms, std::vector<CutText>& cut) {
    // A text that needs exactly its room fits: 80 in 80 is not reported, 81 in 80 is.
    for (const TextRoom& room : rooms)
        if (room.needed > room.room)
            cut.push_back({window, FromQString(room.text), room.needed, room.room});
}

// Walks the descendants depth first; the parent itself is not measured. Children of other classes
// add nothing themselves but are still searched.
void FindCutControlTexts(HWND parent, std::vector<CutText>& cut) {
    HWND__* w = LiveWindow(parent);
    if (!w) return;
    for (const HWND child : w->children) {
        const HWND__* c = LiveWindow(child);
        if (!c || !c->cls) continue;
        const std::u16string& name = c->cls->name;
        if (name == WC_STATICW) CollectCutTexts(child, StaticTextRooms(child), cut);
        if (name == WC_BUTTONW) CollectCutTexts(child, ButtonTextRooms(child), cut);
        if (name == WC_COMBOBOXW) CollectCutTexts(child, ComboBoxTextRooms(child), cut);
        FindCutControlTexts(child, cut);
    }
}

} // namespace

std::vector<CutText> FindCutTexts(HWND window) {
    std::vector<CutText> cut;
    HWND__* top = LiveWindow(TopLevelOf(window));
    if (!top || !top->screen) return cut;
    AwaitFontConfig();
    // Texts of the screen and the soft keys are reported under the window passed in, while those
    // of controls carry the control's own handle.
    CollectCutTexts(window, ScreenTextRooms(top->screen), cut);
    if (const HWND bar = ScreenMenuBar(top->screen))
        CollectCutTexts(window, SoftKeyTextRooms(bar), cut);
    FindCutControlTexts(window, cut);
    return cut;
}

bool SaveScreenPicture(HWND window, const char* pngPath) {
    QWidget* frame = FrameOf(window);
    return frame && frame->grab().save(QString::fromUtf8(pngPath), "PNG");
}

COLORREF ScreenPixel(HWND window, int x, int y) {
    HWND__* w = LiveWindow(window);
    if (!w) return 0;
    const QImage image = w->widget->grab().toImage();
    // A dead window or a point outside gives 0, the same value as black.
    return image.valid(x, y) ? ToColorRef(image.pixel(x, y)) : 0;
}

HDC CreatePictureDC(int width, int height) {
    EnsureApplication();
    auto picture = std::make_unique<PictureDC>();
    picture->image = QImage(width, height, QImage::Format_RGB32);
    picture->image.fill(Qt::white);
    // The painter begins only once the image sits in its final place on the heap.
    picture->painter.begin(&picture->image);
    picture->hdc = CreatePainterDC(&picture->painter, OPAQUE);
    // Copied first, since the picture pointer is empty after the move.
    HDC hdc = picture->hdc;
    Pictures().emplace(hdc, std::move(picture));
    return hdc;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    const auto found = Pictures().find(hdc);
    // An unknown handle or a point outside gives all bits set, which no real colour does, as its
    // top byte is zero.
    if (found == Pictures().end()) return static_cast<COLORREF>(-1);
    const QImage& image = found->second->image;
    return image.valid(x, y) ? ToColorRef(image.pixel(x, y)) : static_cast<COLORREF>(-1);
}

void DeletePictureDC(HDC hdc) {
    const auto found = Pictures().find(hdc);
    if (found == Pictures().end()) return;
    // The painter ends first, then the DC made on it goes, and erasing frees both painter and
    // image last.
    found->second->painter.end();
    DeletePainterDC(hdc);
    Pictures().erase(found);
}

void UserLater(std::function<void()> action) {
    IdleHook = ActNext;
    UserActions().push_back(std::move(action));
    // The action runs only when the loop is idle, so a waiting loop has to be woken to reach the
    // hook.
    WakeMessageLoop();
}

void DiscardMessages() {
    DiscardQueuedMessages();
    UserActions().clear();
}

void SetMessageBoxWatcher(MessageBoxWatcher watcher) {
    BoxWatcher = watcher;
}

void UseDarkDesktop(bool dark) {
    EnsureApplication();
    if (!dark) {
        QApplication::setPalette(QApplication::style()->standardPalette());
        return;
    }
    const QColor window(0x32, 0x32, 0x32), text(0xF0, 0xF0, 0xF0);
    // The constructor derives the roles not set below from the window colour.
    QPalette palette(window);
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
        palette.setColor(role, window);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        palette.setColor(QPalette::All, role, text);
    palette.setColor(QPalette::Base, QColor(0x24, 0x24, 0x24));
    palette.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    // Has to follow the loop above, whose QPalette::All would overwrite the dimmed colour of
    // disabled text.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0x82, 0x82, 0x82));
    QApplication::setPalette(palette);
}
