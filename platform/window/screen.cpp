// The handheld screen that frames every top-level window: 480 x 640 pixels, the title bar on
// top, the window's client area, the soft-key bar at the foot, and the popup menu that a soft key
// opens (popup_menu.cpp). The keys that no control took go on to the screen as messages, as on the
// handheld they go on to the shell and the dialog manager: F1 and F2 to the soft-key bar, which
// presses its left or right key; Tab, Shift+Tab, Esc and Enter to the screen's window, whose dialog
// moves the focus, cancels or presses its default (dialog.cpp). An open popup menu has every key
// until it closes, wherever the window system's focus is when the key comes (a key typed as the
// menu opens may come before the focus).
//
// Every screen of the program lies in one window on the desktop, the one shown last in front, as
// full-screen windows lie on the handheld's display: the desktop's window keeps its place and the
// keyboard focus for the program's whole life, and its title is the front screen's.
//
// Screen readers meet the desktop window as a frame named by the front screen's title, each screen
// as a panel (a dialog's as a dialog) named by the name the program gave its window, else by its
// title, and described by its soft keys ("Save: F1. Cancel: F2."), and an open popup as a popup
// menu of items named by their text, gray ones disabled, the highlighted one focused.
//
// Not implemented: the input panel, screen rotation, the status icons of the title bar.

#include "window_internal.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

// The title bar's Done button: its width, its room from the screen's right edge, and its room
// from the bar's top and bottom edges.
constexpr int DoneButtonWidth = 50;
constexpr int DoneButtonRightMargin = 6;
constexpr int DoneButtonInset = 3;
// Room between the screen's title and the title bar's ends.
constexpr int TitleTextMargin = 10;

// The shell's own words, until the program gives its own (SetShellTexts).
QString DoneLabel = QStringLiteral("ok");
QString UntitledTitle = QStringLiteral("Setup");

class TitleBar : public QWidget {
  public:
    TitleBar(QWidget* parent, HWND window) : QWidget(parent), window_(window) {
        done_ = new QPushButton(DoneLabel, this);
        done_->setFocusPolicy(Qt::NoFocus);
        done_->setGeometry(ScreenWidth - DoneButtonWidth - DoneButtonRightMargin, DoneButtonInset,
                           DoneButtonWidth, TitleBarHeight - 2 * DoneButtonInset);
        done_->hide();
        // The Done button confirms the screen's dialog, as its OK command.
        QObject::connect(done_, &QPushButton::clicked, done_,
                         [this] { PostMessageW(window_, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0); });
    }
    void SetTitle(const QString& title) {
        title_ = title;
        update();
    }
    void ShowDone(bool shown) { done_->setVisible(shown); }
    void SetDoneLabel(const QString& label) { done_->setText(label); }
    const QString& Title() const { return title_; }
    QPushButton* Done() const { return done_; }
    // The title is bold, and stands between the bar's left end and the Done button when that
    // shows.
    QFont TitleFont() const {
        QFont bold = font();
        bold.setBold(true);
        return bold;
    }
    QRect TitleRect() const {
        const int right = done_->isHidden() ? width() : done_->x();
        return QRect(TitleTextMargin, 0, right - 2 * TitleTextMargin, height());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ToQColor(GetSysColor(COLOR_ACTIVECAPTION)));
        p.setFont(TitleFont());
        p.setPen(ToQColor(GetSysColor(COLOR_CAPTIONTEXT)));
        p.drawText(TitleRect(), Qt::AlignVCenter | Qt::AlignLeft, title_);
    }

  private:
    HWND window_;
    QPushButton* done_;
    QString title_;
};

// Where the soft-key bar goes, in the bar's colour also before a bar is there.
class BarSlot : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), ToQColor(GetSysColor(COLOR_ACTIVECAPTION)));
    }
};

} // namespace

class ScreenFrame : public QWidget {
  public:
    ScreenFrame(QWidget* host, HWND window) : QWidget(host), window_(window) {
        setGeometry(0, 0, ScreenWidth, ScreenHeight);
        // A screen shows when its window does.
        hide();
        title_ = new TitleBar(this, window);
        title_->setGeometry(0, 0, ScreenWidth, TitleBarHeight);
        barSlot_ = new BarSlot(this);
        barSlot_->setGeometry(0, ScreenHeight - SoftKeyBarHeight, ScreenWidth, SoftKeyBarHeight);
    }

    HWND window_;
    TitleBar* title_;
    QWidget* barSlot_;
    HWND bar_ = nullptr;
    HWND popup_ = nullptr;
    QPointer<QWidget> focusBeforePopup_;
};

namespace {

class ScreenAccessible : public QAccessibleWidget {
  public:
    explicit ScreenAccessible(ScreenFrame* frame) : QAccessibleWidget(frame), frame_(frame) {}

    QAccessible::Role role() const override {
        return IsDialogWindow(frame_->window_) ? QAccessible::Dialog : QAccessible::Pane;
    }
    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name: {
            const HWND__* w = LiveWindow(frame_->window_);
            return w && !w->accessibleName.empty() ? ToQString(w->accessibleName)
                                                   : frame_->title_->Title();
        }
        // Told with the name as the screen opens: the soft keys are in no Tab order.
        case QAccessible::Description: return SoftKeysSpoken(frame_->bar_);
        default: return QAccessibleWidget::text(t);
        }
    }

  private:
    ScreenFrame* frame_;
};

// The program's window on the desktop, which holds every screen.
class ScreenHost : public QWidget {
  public:
    ScreenHost() {
        setFixedSize(ScreenWidth, ScreenHeight);
        setWindowTitle(QStringLiteral("Tidewake"));
    }

    bool hiding = false; // while the window hides, as no screen shows

    // The screen in front: the last one shown that still shows.
    ScreenFrame* Front() const {
        const QObjectList& screens = children();
        for (auto it = screens.rbegin(); it != screens.rend(); ++it)
            if (auto* frame = dynamic_cast<ScreenFrame*>(*it); frame && !frame->isHidden())
                return frame;
        return nullptr;
    }

  protected:
    void changeEvent(QEvent* e) override {
        // A window that hides lets go of the keyboard, but to no other window.
        if (e->type() == QEvent::ActivationChange && isVisible() && !hiding)
            NoteActivation(isActiveWindow());
        QWidget::changeEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        // The front screen's window decides: its procedure gets WM_CLOSE, whose default destroys
        // it, and a dialog's cancels it.
        e->ignore();
        if (ScreenFrame* front = Front()) PostMessageW(front->window_, WM_CLOSE, 0, 0);
    }
};

// The keys that no control of a screen took come to its frame, and keys while nothing of the
// program has the keyboard to the desktop's window: there they go on to the screen, or to the
// front screen.
class ScreenKeys : public QObject {
  public:
    ScreenKeys(QWidget* watched, HWND window) : QObject(watched), window_(window) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        HWND window = window_;
        if (!window)
            if (const ScreenFrame* front = static_cast<ScreenHost*>(watched)->Front())
                window = front->window_;
        if (!window || !GiveKeyToScreen(window, static_cast<QKeyEvent*>(e))) return false;
        e->accept();
        return true;
    }

  private:
    HWND window_; // null: the front screen's
};

ScreenHost* Host() {
    // Made with the first screen and kept, so the desktop's window never changes.
    static ScreenHost* host = [] {
        auto* made = new ScreenHost;
        SetAccessible(made, new QAccessibleWidget(made, QAccessible::Window));
        made->installEventFilter(new ScreenKeys(made, nullptr));
        return made;
    }();
    return host;
}

// After screens came or went: the desktop's window shows the front screen and its title, and
// hides when no screen shows.
void FollowFrontScreen() {
    ScreenHost* host = Host();
    ScreenFrame* front = host->Front();
    if (!front) {
        host->hiding = true;
        host->hide();
        host->hiding = false;
        return;
    }
    host->setWindowTitle(front->title_->Title());
    // Shown again after no screen showed, the window takes the keyboard back, as a window newly
    // shown does.
    if (!host->isVisible()) {
        host->show();
        host->activateWindow();
        NoteActivation(true);
    }
    // Keys go to the front screen also when none of its controls has taken the focus yet.
    if (QWidget* focus = host->focusWidget(); !focus || !front->isAncestorOf(focus))
        front->setFocus(Qt::OtherFocusReason);
}

} // namespace

void SetShellTexts(LPCWSTR doneButton, LPCWSTR untitledBoxTitle) {
    EnsureApplication();
    if (untitledBoxTitle) UntitledTitle = ToQString(untitledBoxTitle);
    if (!doneButton) return;
    DoneLabel = ToQString(doneButton);
    for (QObject* child : Host()->children())
        if (auto* frame = dynamic_cast<ScreenFrame*>(child)) frame->title_->SetDoneLabel(DoneLabel);
}

QString UntitledBoxTitle() {
    return UntitledTitle;
}

ScreenFrame* CreateScreenFrame(HWND window) {
    auto* frame = new ScreenFrame(Host(), window);
    frame->installEventFilter(new ScreenKeys(frame, window));
    SetAccessible(frame, new ScreenAccessible(frame));
    return frame;
}

void DestroyScreenFrame(ScreenFrame* frame) {
    if (!frame) return;
    if (frame->bar_) DestroyWindow(frame->bar_);
    frame->hide();
    // Out of the desktop's window now, though deleted later.
    frame->setParent(nullptr);
    frame->deleteLater();
    FollowFrontScreen();
}

void ShowScreen(ScreenFrame* frame, bool shown) {
    if (shown) {
        frame->show();
        frame->raise();
    } else {
        // A menu of a screen that goes behind another would keep the keyboard from it.
        CloseScreenPopup(frame);
        frame->hide();
    }
    FollowFrontScreen();
}

QWidget* ScreenWidget(ScreenFrame* frame) {
    return frame;
}

QRect ScreenClientArea() {
    return QRect(0, TitleBarHeight, ScreenWidth, ScreenHeight - TitleBarHeight - SoftKeyBarHeight);
}

void SetScreenTitle(ScreenFrame* frame, const std::u16string& title) {
    frame->title_->SetTitle(ToQString(title));
    if (Host()->Front() == frame) Host()->setWindowTitle(ToQString(title));
    NotifyAccessible(frame, QAccessible::NameChanged);
    // Lists without a label are named by their screen.
    RenameByLabels(frame->window_);
}

void NotifyScreenRenamed(ScreenFrame* frame) {
    NotifyAccessible(frame, QAccessible::NameChanged);
}

void SetScreenMenuBar(ScreenFrame* frame, HWND bar) {
    const HWND old = frame->bar_;
    frame->bar_ = bar;
    if (old && old != bar) {
        CloseScreenPopup(frame);
        DestroyWindow(old);
    }
    NotifyAccessible(frame, QAccessible::DescriptionChanged);
}

HWND ScreenMenuBar(ScreenFrame* frame) {
    return LiveWindow(frame->bar_);
}

std::u16string ScreenTitle(ScreenFrame* frame) {
    return FromQString(frame->title_->Title());
}

void SetScreenDoneButton(ScreenFrame* frame, bool shown) {
    frame->title_->ShowDone(shown);
}

QWidget* ScreenDoneButton(ScreenFrame* frame) {
    return frame->title_->Done()->isVisible() ? frame->title_->Done() : nullptr;
}

QWidget* ScreenBarSlot(ScreenFrame* frame) {
    return frame->barSlot_;
}

void OpenScreenPopup(ScreenFrame* frame, HMENU menu, HWND owner, bool alignRight) {
    CloseScreenPopup(frame);
    frame->focusBeforePopup_ = frame->focusWidget();
    frame->popup_ = CreatePopupMenuWindow(frame, frame->window_, menu, owner, alignRight);
    if (QWidget* panel = PopupMenuPanel(frame->popup_)) panel->setFocus(Qt::PopupFocusReason);
}

void CloseScreenPopup(ScreenFrame* frame) {
    const HWND popup = frame->popup_;
    frame->popup_ = nullptr;
    if (!LiveWindow(popup)) return;
    DestroyWindow(popup);
    if (frame->focusBeforePopup_) frame->focusBeforePopup_->setFocus(Qt::PopupFocusReason);
    frame->focusBeforePopup_ = nullptr;
}

QWidget* ScreenPopup(ScreenFrame* frame) {
    return PopupMenuPanel(frame->popup_);
}

HWND ScreenPopupWindow(ScreenFrame* frame) {
    return LiveWindow(frame->popup_);
}

bool GiveKeyToScreen(HWND window, QKeyEvent* e) {
    HWND__* top = LiveWindow(TopLevelOf(window));
    if (!top || !top->screen) return false;
    ScreenFrame* frame = top->screen;
    if (const HWND popup = ScreenPopupWindow(frame)) {
        GiveKeyToPopup(popup, e);
        return true;
    }
    switch (e->key()) {
    case Qt::Key_F1:
    case Qt::Key_F2:
        if (const HWND bar = LiveWindow(frame->bar_)) SendKeyDown(bar, e);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: SendKeyDown(frame->window_, e); return true;
    default: return false;
    }
}

std::vector<TextRoom> ScreenTextRooms(ScreenFrame* frame) {
    const TitleBar* bar = frame->title_;
    std::vector<TextRoom> rooms;
    if (!bar->Title().isEmpty())
        rooms.push_back({bar->Title(),
                         QFontMetrics(bar->TitleFont()).horizontalAdvance(bar->Title()),
                         bar->TitleRect().width()});
    if (!bar->Done()->isHidden()) rooms.push_back(PushButtonTextRoom(bar->Done()));
    for (const TextRoom& room : PopupMenuTextRooms(frame->popup_))
        rooms.push_back(room);
    return rooms;
}
