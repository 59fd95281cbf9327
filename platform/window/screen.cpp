// The handheld screen that frames every top-level window: 480 x 640 pixels, the title bar on
// top, the window's client area, the soft-key bar at the foot, and the popup menu that a soft key
// opens. As on the handheld, F1 presses the left soft key and F2 the right one; Tab, Esc and
// Enter that no control took go to the screen's window, whose dialog moves the focus, cancels or
// presses its default. An open popup menu has every key until it closes, wherever the window
// system's focus is when the key comes (a key typed as the menu opens may come before the focus).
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
// Not implemented: the input panel, screen rotation, the status icons of the title bar, nested
// popups inside a popup menu (such an item cannot be chosen).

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

constexpr int PopupItemHeight = 34;
constexpr int PopupSeparatorHeight = 9;
constexpr int PopupMinWidth = 150;
constexpr int PopupTextMargin = 16;
// The popup's frame line, inside which its rows are drawn.
constexpr int PopupBorder = 1;
// How far a separator line stays from the popup's left and right edges.
constexpr int PopupSeparatorInset = 6;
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

// One popup menu: its items drawn as a column, the chosen one sent to its owner as a command.
class PopupPanel : public QWidget {
  public:
    PopupPanel(QWidget* parent, ScreenFrame* frame, HMENU menu, HWND owner)
        : QWidget(parent), frame_(frame), menu_(menu), owner_(owner) {
        setFocusPolicy(Qt::StrongFocus);
        const std::vector<MenuItem>* items = MenuItems(menu_);
        if (items) items_ = *items;
        int width = PopupMinWidth;
        int height = 2 * PopupBorder;
        for (const MenuItem& item : items_) {
            height += Height(item);
            width = std::max(width, fontMetrics().horizontalAdvance(ToQString(item.text)) +
                                        2 * (PopupTextMargin + PopupBorder));
        }
        resize(std::min(width, ScreenWidth), height);
        highlight_ = Step(-1, 1);
    }

    // Each item's text against the room it is drawn in.
    std::vector<TextRoom> TextRooms() const {
        std::vector<TextRoom> rooms;
        for (const MenuItem& item : items_)
            if (!(item.flags & MF_SEPARATOR))
                rooms.push_back({ToQString(item.text),
                                 fontMetrics().horizontalAdvance(ToQString(item.text)),
                                 ItemTextRect(0, 0).width()});
        return rooms;
    }
    const std::vector<MenuItem>& Items() const { return items_; }
    int Highlighted() const { return highlight_; }
    static bool Choosable(const MenuItem& item) {
        return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_POPUP));
    }
    // Where an item stands in the popup.
    QRect ItemRect(int index) const {
        int y = PopupBorder;
        for (int i = 0; i < index && i < static_cast<int>(items_.size()); ++i)
            y += Height(items_[static_cast<std::size_t>(i)]);
        const int h = index >= 0 && index < static_cast<int>(items_.size())
                          ? Height(items_[static_cast<std::size_t>(index)])
                          : 0;
        return QRect(PopupBorder, y, width() - 2 * PopupBorder, h);
    }
    void Choose(int i) {
        if (i < 0 || i >= static_cast<int>(items_.size()) ||
            !Choosable(items_[static_cast<std::size_t>(i)]))
            return;
        const UINT_PTR id = items_[static_cast<std::size_t>(i)].id;
        const HWND owner = owner_;
        // Closing deletes this panel; nothing of it is used afterwards.
        CloseScreenPopup(frame_);
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ToQColor(GetSysColor(COLOR_MENU)));
        p.setPen(ToQColor(GetSysColor(COLOR_BTNSHADOW)));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        int y = PopupBorder;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const MenuItem& item = items_[i];
            const int h = Height(item);
            if (item.flags & MF_SEPARATOR) {
                p.setPen(ToQColor(GetSysColor(COLOR_3DLIGHT)));
                p.drawLine(PopupSeparatorInset, y + h / 2, width() - 1 - PopupSeparatorInset,
                           y + h / 2);
            } else {
                const QRect row = ItemRect(y, h);
                const bool lit = static_cast<int>(i) == highlight_;
                if (lit) p.fillRect(row, ToQColor(GetSysColor(COLOR_HIGHLIGHT)));
                QColor color = ToQColor(GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
                if (!Choosable(item)) color = ToQColor(GetSysColor(COLOR_GRAYTEXT));
                p.setPen(color);
                p.drawText(ItemTextRect(y, h),
                           Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic,
                           ToQString(item.text));
            }
            y += h;
        }
    }
    void keyPressEvent(QKeyEvent* e) override {
        switch (e->key()) {
        case Qt::Key_Up: Highlight(Step(highlight_, -1)); break;
        case Qt::Key_Down: Highlight(Step(highlight_, 1)); break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: Choose(highlight_); break;
        case Qt::Key_Escape:
        case Qt::Key_F1:
        case Qt::Key_F2: CloseScreenPopup(frame_); break;
        // Other keys do nothing while the menu is open; they reach nothing behind it either.
        default: break;
        }
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const int i = ItemAt(e->position().toPoint().y());
        if (i >= 0 && Choosable(items_[static_cast<std::size_t>(i)])) Highlight(i);
    }
    void mouseReleaseEvent(QMouseEvent* e) override { Choose(ItemAt(e->position().toPoint().y())); }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void focusInEvent(QFocusEvent* e) override {
        QWidget::focusInEvent(e);
        NotifyFocusedPartLater(this);
    }

  private:
    QRect ItemRect(int y, int h) const {
        return QRect(PopupBorder, y, width() - 2 * PopupBorder, h);
    }
    QRect ItemTextRect(int y, int h) const {
        return ItemRect(y, h).adjusted(PopupTextMargin, 0, -PopupTextMargin, 0);
    }
    static int Height(const MenuItem& item) {
        return (item.flags & MF_SEPARATOR) ? PopupSeparatorHeight : PopupItemHeight;
    }
    int ItemAt(int y) const {
        int top = PopupBorder;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            top += Height(items_[i]);
            if (y < top) return static_cast<int>(i);
        }
        return -1;
    }
    // The next choosable item from `from` in direction `dir`, wrapping round; -1 when none.
    int Step(int from, int dir) const {
        const int n = static_cast<int>(items_.size());
        for (int k = 1; k <= n; ++k) {
            const int i = ((from + dir * k) % n + n) % n;
            if (Choosable(items_[static_cast<std::size_t>(i)])) return i;
        }
        return -1;
    }
    void Highlight(int i) {
        const bool moved = i != highlight_;
        highlight_ = i;
        update();
        if (moved && i >= 0 && hasFocus()) NotifyAccessible(this, QAccessible::Focus, i);
    }

    ScreenFrame* frame_;
    HMENU menu_;
    HWND owner_;
    std::vector<MenuItem> items_;
    int highlight_ = -1;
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
    explicit PopupMenuAccessible(PopupPanel* panel)
        : PartsAccessible(panel, QAccessible::PopupMenu), panel_(panel) {}

    int PartCount() const override { return static_cast<int>(panel_->Items().size()); }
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
        state.focusable = PopupPanel::Choosable(item);
        state.focused = part == FocusedPart();
        state.selected = part == panel_->Highlighted();
        return state;
    }
    QRect PartRect(int part) const override {
        const QRect rect = panel_->ItemRect(part);
        return QRect(panel_->mapToGlobal(rect.topLeft()), rect.size());
    }
    QStringList PartActions(int part) const override {
        return PopupPanel::Choosable(Item(part)) ? QStringList{pressAction()} : QStringList();
    }
    void DoPartAction(int part, const QString& action) override {
        // Choosing closes the popup, which goes once the call is over.
        if (action == pressAction())
            QMetaObject::invokeMethod(
                panel_, [panel = panel_, part] { panel->Choose(part); }, Qt::QueuedConnection);
    }
    int FocusedPart() const override { return panel_->hasFocus() ? panel_->Highlighted() : -1; }

  private:
    const MenuItem& Item(int part) const { return panel_->Items()[static_cast<std::size_t>(part)]; }

    PopupPanel* panel_;
};

// Covers the screen while a popup is open, so a tap beside the popup closes it.
class PopupOverlay : public QWidget {
  public:
    PopupOverlay(QWidget* parent, ScreenFrame* frame) : QWidget(parent), frame_(frame) {}

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        e->accept();
        CloseScreenPopup(frame_);
    }

  private:
    ScreenFrame* frame_;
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

    // The screen's own keys: the soft keys, as the handheld's shell has them. Esc and Enter that no
    // control took go to the screen's window as its WM_KEYDOWN, which a dialog's takes
    // (dialog.cpp); other keys go nowhere.
    bool HandleKey(QKeyEvent* e) {
        if (GiveKeyToPopup(this, e)) return true;
        if (e->key() == Qt::Key_F1 || e->key() == Qt::Key_F2) {
            PressSoftKey(bar_, e->key() == Qt::Key_F1 ? 0 : 1);
            return true;
        }
        if (e->key() != Qt::Key_Escape && e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
            return false;
        SendMessageW(window_, WM_KEYDOWN, e->key() == Qt::Key_Escape ? VK_ESCAPE : VK_RETURN,
                     1 | (e->isAutoRepeat() ? KeyWasDown : 0));
        return true;
    }

    // Tab and Shift+Tab that no control took (Qt's own focus chain would move the focus here)
    // go to the screen's window as its WM_KEYDOWN: a dialog's moves the focus (dialog.cpp). While
    // the popup menu is open, they do nothing.
    void HandleTab() {
        if (!popup_) SendMessageW(window_, WM_KEYDOWN, VK_TAB, 1);
    }

    HWND window_;
    TitleBar* title_;
    QWidget* barSlot_;
    HWND bar_ = nullptr;
    PopupOverlay* overlay_ = nullptr;
    PopupPanel* popup_ = nullptr;
    QPointer<QWidget> focusBeforePopup_;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (HandleKey(e))
            e->accept();
        else
            QWidget::keyPressEvent(e);
    }
    bool focusNextPrevChild(bool) override {
        HandleTab();
        return true;
    }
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
    // Keys that no control of the front screen took, also while none has the focus.
    void keyPressEvent(QKeyEvent* e) override {
        if (ScreenFrame* front = Front(); front && front->HandleKey(e))
            e->accept();
        else
            QWidget::keyPressEvent(e);
    }
    bool focusNextPrevChild(bool) override {
        if (ScreenFrame* front = Front()) front->HandleTab();
        return true;
    }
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

ScreenHost* Host() {
    // Made with the first screen and kept, so the desktop's window never changes.
    static ScreenHost* host = [] {
        auto* made = new ScreenHost;
        SetAccessible(made, new QAccessibleWidget(made, QAccessible::Window));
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
    frame->overlay_ = new PopupOverlay(frame, frame);
    frame->overlay_->setGeometry(0, 0, ScreenWidth, ScreenHeight);
    frame->popup_ = new PopupPanel(frame->overlay_, frame, menu, owner);
    SetAccessible(frame->popup_, new PopupMenuAccessible(frame->popup_));
    const int x = alignRight ? ScreenWidth - frame->popup_->width() : 0;
    frame->popup_->move(x, ScreenHeight - SoftKeyBarHeight - frame->popup_->height());
    frame->overlay_->show();
    frame->popup_->show();
    frame->popup_->setFocus(Qt::PopupFocusReason);
}

void CloseScreenPopup(ScreenFrame* frame) {
    if (!frame->overlay_) return;
    QWidget* overlay = frame->overlay_;
    frame->overlay_ = nullptr;
    frame->popup_ = nullptr;
    overlay->hide();
    overlay->deleteLater();
    if (frame->focusBeforePopup_) frame->focusBeforePopup_->setFocus(Qt::PopupFocusReason);
    frame->focusBeforePopup_ = nullptr;
}

QWidget* ScreenPopup(ScreenFrame* frame) {
    return frame->popup_;
}

bool GiveKeyToPopup(QWidget* within, QKeyEvent* e) {
    auto* frame = dynamic_cast<ScreenFrame*>(within);
    for (QWidget* w = within; !frame && w; w = w->parentWidget())
        frame = dynamic_cast<ScreenFrame*>(w);
    static bool giving = false;
    if (!frame || !frame->popup_ || frame->popup_ == within || giving) return false;
    giving = true;
    frame->popup_->setFocus(Qt::PopupFocusReason);
    QApplication::sendEvent(frame->popup_, e);
    giving = false;
    return true;
}

std::vector<TextRoom> ScreenTextRooms(ScreenFrame* frame) {
    const TitleBar* bar = frame->title_;
    std::vector<TextRoom> rooms;
    if (!bar->Title().isEmpty())
        rooms.push_back({bar->Title(),
                         QFontMetrics(bar->TitleFont()).horizontalAdvance(bar->Title()),
                         bar->TitleRect().width()});
    if (!bar->Done()->isHidden()) rooms.push_back(PushButtonTextRoom(bar->Done()));
    if (frame->popup_)
        for (const TextRoom& room : frame->popup_->TextRooms())
            rooms.push_back(room);
    return rooms;
}
