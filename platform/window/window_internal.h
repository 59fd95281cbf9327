// What the windowing layer's files share among themselves: the window record behind a handle,
// the screen frame of a top-level window, control classes and device contexts over QPainter.
// Nothing outside platform/ includes this file.
#pragma once

#include "window/aygshell.h"

#include <QAccessibleWidget>
#include <QColor>
#include <QWidget>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

class QKeyEvent;
class QLineEdit;
class QPainter;
class ScreenFrame;

// Makes the widget of a window of a class; parent is the widget the new one goes into.
using WidgetFactory = QWidget* (*)(HWND hwnd, QWidget* parent);

// How screen readers name a control of a class that has no name of its own.
enum class AccessibleNaming {
    OwnText,       // by its own text: buttons, check boxes, static texts, plain windows
    Label,         // by its label (LabelOf): edits
    LabelOrScreen, // by its label, else by its screen's title: lists, trees, combo boxes
};

struct WindowClass {
    std::u16string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HBRUSH background = nullptr;
    WidgetFactory factory = nullptr; // null: a plain window that the procedure paints
    AccessibleNaming naming = AccessibleNaming::OwnText;
};

struct HWND__ {
    const WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    HWND parent = nullptr;
    std::vector<HWND> children;
    std::u16string text;
    QWidget* widget = nullptr;     // the client area
    ScreenFrame* screen = nullptr; // a top-level window's frame
    void* control = nullptr;       // a control's own state record
    std::u16string accessibleName; // given by SetWindowAccessibleName; empty: none
    HWND readWith = nullptr;       // an up-down: the buddy that screen readers meet it as part of
};

inline QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}
inline std::u16string FromQString(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}
// Copies text into a caller's buffer of max characters with its terminator, cutting what does not
// fit; returns the number of characters copied.
inline int CopyTextOut(std::u16string_view text, LPWSTR out, std::intptr_t max) {
    if (!out || max <= 0) return 0;
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(max) - 1);
    text.copy(out, n);
    out[n] = 0;
    return static_cast<int>(n);
}

// Creates the application object on first use (startup_qt.cpp); every entry point that needs Qt
// calls it. It also starts reading the host's font configuration on a second core.
void EnsureApplication();
// Waits until the font configuration started by EnsureApplication is read; call it before text is
// first measured or drawn.
void AwaitFontConfig();
// Puts Qt's own words (the buttons of message boxes, an edit's menu) in the language of the
// user's locale (GetUserDefaultLocaleName), where Qt has a translation for it; the invariant
// locale keeps them English. The layout stays left to right, as the program's texts run, whatever
// direction Qt's translation asks for. EnsureApplication calls it; called again, it follows the
// locale as it is then.
void LoadToolkitTranslations();

// Registers one of the layer's own control classes.
void RegisterControlClass(LPCWSTR name, WNDPROC proc, WidgetFactory factory,
                          AccessibleNaming naming = AccessibleNaming::OwnText);
// Registers every class of the layer, each by the function beside its procedure; called once,
// when the application object is made.
void RegisterLayerClasses();
void RegisterListViewClass(); // listview.cpp
void RegisterMenuBarClass();  // aygshell.cpp
void RegisterDialogClass();   // dialog.cpp
void RegisterEditClass();     // controls.cpp
void RegisterButtonClass();   // controls.cpp
void RegisterStaticClass();   // controls.cpp
void RegisterUpDownClass();   // updown.cpp
void RegisterTreeViewClass(); // treeview.cpp
void RegisterComboBoxClass(); // combobox.cpp

// The window record behind a handle, or null when the handle names no live window.
HWND__* LiveWindow(HWND hwnd);
// The top-level window whose screen holds the window.
HWND TopLevelOf(HWND hwnd);
// The children of a window that Tab goes through, in the order they were made: those that have a
// tab stop and can take the focus now; without such a child, all that can take the focus.
std::vector<HWND> TabOrder(HWND parent);
// The first of them, or null.
HWND FirstTabStop(HWND parent);

// Sends a WM_NOTIFY from a control to its parent with the header filled in.
LRESULT SendNotify(HWND from, UINT code, NMHDR* header);
// A control's WM_COMMAND to its parent with a notification code: sent at once, or posted, to
// arrive from the message loop once what the user did is over (as a button's click does when
// the mouse is released).
void SendCommand(HWND control, WORD code);
void PostCommand(HWND control, WORD code);

// ---- input (input.cpp) ----

// A key message's lParam bit: the key was down already, held and repeating.
constexpr LPARAM KeyWasDown = LPARAM{1} << 30;
// Turns the user's keys, taps and focus moves on the window's widget into its messages; called
// for every window as it is made.
void TranslateInput(HWND hwnd);
// DefWindowProcW's part for an input message: the Qt event that the message came from gets the
// widget's built-in handling, once; nothing when the message came from no event (a program or a
// test sent it).
void HandInputOn(HWND hwnd, UINT msg);
// Gives a key to a popup menu's window as its messages, and the popup the keyboard.
void GiveKeyToPopup(HWND popup, QKeyEvent* e);
// Sends the key to a window as its WM_KEYDOWN alone, which the window has for good: what its
// procedure leaves goes nowhere (the screen's keys, screen.cpp).
void SendKeyDown(HWND hwnd, QKeyEvent* e);
// Presses and releases a key on the window's screen as the window system delivers it: to the
// screen's popup menu while one is open, else to the window that has the focus. vk 0 with a
// character types the character; control holds the Ctrl key down (the test driver).
void DeliverUserKey(HWND window, int vk, char16_t character = 0, bool control = false);
// The user moved Qt's focus into the window: it becomes the focus window, with the messages
// SetFocus sends (window.cpp).
void NoteUserFocus(HWND hwnd);
// The program's window on the desktop got the keyboard or lost it to another window: the front
// screen's window gets WM_ACTIVATE, the focused control WM_SETFOCUS or WM_KILLFOCUS (window.cpp).
void NoteActivation(bool active);

// ---- the screen frame (screen.cpp) ----

constexpr int ScreenWidth = 480;
constexpr int ScreenHeight = 640;
constexpr int TitleBarHeight = 32;
constexpr int SoftKeyBarHeight = 40;

ScreenFrame* CreateScreenFrame(HWND window);
void DestroyScreenFrame(ScreenFrame* frame);
QWidget* ScreenWidget(ScreenFrame* frame);
// The client area's place on the screen, between the title bar and the soft-key bar.
QRect ScreenClientArea();
void SetScreenTitle(ScreenFrame* frame, const std::u16string& title);
std::u16string ScreenTitle(ScreenFrame* frame);
// The bar window at the screen's foot; the screen destroys an earlier bar.
void SetScreenMenuBar(ScreenFrame* frame, HWND bar);
HWND ScreenMenuBar(ScreenFrame* frame);
// Where the bar widget goes.
QWidget* ScreenBarSlot(ScreenFrame* frame);
// The Done button in the title bar, which sends IDOK to the screen's window.
void SetScreenDoneButton(ScreenFrame* frame, bool shown);
// The Done button when it shows, else null.
QWidget* ScreenDoneButton(ScreenFrame* frame);
// Tells screen readers that the screen's name changed (its window was given a name).
void NotifyScreenRenamed(ScreenFrame* frame);
// Shows a screen in front of the others, or hides it, in the program's one desktop window.
void ShowScreen(ScreenFrame* frame, bool shown);
// The popup menu over the screen, opened from a soft key; one at a time. Closing it gives the
// keyboard back to the widget that had it.
void OpenScreenPopup(ScreenFrame* frame, HMENU menu, HWND owner, bool alignRight);
void CloseScreenPopup(ScreenFrame* frame);
// The open popup's window, or null; the widget that has the keyboard for it, or null.
HWND ScreenPopupWindow(ScreenFrame* frame);
QWidget* ScreenPopup(ScreenFrame* frame);
// A key that the window with the keyboard and its widget left goes on to the window's screen: to
// the open popup menu; else F1 and F2 to the soft-key bar and Tab, Shift+Tab, Esc and Enter to the
// screen's window, as their WM_KEYDOWN. False for a key that goes nowhere.
bool GiveKeyToScreen(HWND window, QKeyEvent* e);

// ---- the message loop (window.cpp) ----

// Called when the message loop has nothing else to do; true when it did something (the test
// driver acts as the user there). Null in the programs.
extern bool (*IdleHook)();
// Makes a message loop that waits for events look again.
void WakeMessageLoop();
// Forgets every queued message and a posted quit.
void DiscardQueuedMessages();

// ---- message boxes (msgbox_window.cpp) ----

// Makes MessageBoxW show its boxes in the program; the layer calls it when it starts.
void InstallWindowMessageBox();
// Answers boxes in place of a person while they show (the test driver); null: a person answers.
extern int (*BoxWatcher)(LPCWSTR text, LPCWSTR caption, UINT type);

// ---- dialogs (dialog.cpp) ----

// Whether the window is a dialog that DialogBoxIndirectParamW runs.
bool IsDialogWindow(HWND hwnd);

// ---- soft keys (aygshell.cpp) ----

// Presses soft key 0 (left) or 1 (right) of a bar.
void PressSoftKey(HWND bar, int index);
// The keys of a bar as a screen reader tells them, each label with the key that presses it:
// "Save: F1. Cancel: F2."; a key without a label is left out. Empty for no bar.
QString SoftKeysSpoken(HWND bar);

// ---- menus (menu.cpp) ----

struct MenuItem {
    UINT flags = 0;
    UINT_PTR id = 0;
    HMENU popup = nullptr;
    std::u16string text;
};
const std::vector<MenuItem>* MenuItems(HMENU menu);

// ---- the room of drawn texts (for the test driver) ----

// A text the layer draws, and how wide it is in the font it is drawn with against the width it
// has there; for a text that wraps, how high it is against the height it has, when that is what
// it lacks.
struct TextRoom {
    QString text;
    int needed;
    int room;
};
// The texts of a control of the layer's basic classes: a static text; a button's caption, a
// check box's label or a group box's title (controls.cpp).
std::vector<TextRoom> StaticTextRooms(HWND control);
std::vector<TextRoom> ButtonTextRooms(HWND control);
// A push button's caption, also the Done button's (controls.cpp).
TextRoom PushButtonTextRoom(const QWidget* button);
// Every entry of a combo box against the width its shown entry has (combobox.cpp).
std::vector<TextRoom> ComboBoxTextRooms(HWND control);
// The labels of the two soft keys of a bar (aygshell.cpp).
std::vector<TextRoom> SoftKeyTextRooms(HWND bar);
// A screen's title, its Done button when it shows, and the items of its open popup menu
// (screen.cpp).
std::vector<TextRoom> ScreenTextRooms(ScreenFrame* frame);

// ---- the popup menu (popup_menu.cpp) ----

void RegisterPopupMenuClass();
// Whether the window is a popup menu, which has the keyboard while it shows but never the focus.
bool IsPopupMenu(HWND hwnd);
// Makes the popup menu of a menu over a screen, on the left or the right of its soft-key bar, as a
// child of the screen's window; its commands go to the owner. Null when the menu has no items.
HWND CreatePopupMenuWindow(ScreenFrame* frame, HWND window, HMENU menu, HWND owner,
                           bool alignRight);
// The widget that has the keyboard for a popup menu and that screen readers meet; null for no
// popup.
QWidget* PopupMenuPanel(HWND popup);
// Each item's text against the room it is drawn in.
std::vector<TextRoom> PopupMenuTextRooms(HWND popup);
// The title of a message box whose caption is empty (SetShellTexts).
QString UntitledBoxTitle();

// ---- screen readers (accessible.cpp) ----

// Makes the layer's interface the one that screen readers meet for a widget, in place of any that
// Qt made for it already (Qt makes one as soon as anything asks, also while a widget is built).
void SetAccessible(QWidget* widget, QAccessibleInterface* iface);
// Tells screen readers of a change: the event of the widget or, with part >= 0, of its part.
void NotifyAccessible(QWidget* widget, QAccessible::Event event, int part = -1);
// Tells screen readers that the focus is on the focused part of a widget of parts (a row, a menu
// item) once the widget's own focus has been told: Qt tells that after the widget's focus-in event.
void NotifyFocusedPartLater(QWidget* widget);

// The static text that labels a field: one that touches it on any side, the nearest (a template
// may put a label before its field or after it, as the editor does with its number fields); else,
// as the platform finds a field's label, the static text just before it among its siblings with no
// control that takes the focus between them; else the group box whose frame holds it. Null when
// it has none.
HWND LabelOf(HWND control);
// Names the children of a window that are named by their labels or by their screen, after a
// change that may have changed a label: a control or a static text made, a label's text set.
void RenameByLabels(HWND parent);
// The name a screen reader says for a window: the one the program gave it, its label's text, or
// its screen's title, as its class names its controls.
QString AccessibleNameOf(HWND hwnd);

// What of a text goes into an edit, which keeps one line: the part before its first line break,
// without control characters.
QString OneLine(QString text);

// The text of a field as screen readers read it: by ranges, and by its characters, words,
// sentences and lines around an offset. Every offset a client gives is answered at once: -1
// stands for the text's end, a range is held to the text, and around an offset -2 stands for the
// caret, the last piece is the one at the end, and an offset outside the text has no piece (an
// empty text from -1 to -1, as Qt tells it).
class FieldTextInterface : public QAccessibleTextInterface {
  public:
    virtual QString ShownText() const = 0;

    QString text(int start, int end) const override;
    int characterCount() const override { return static_cast<int>(ShownText().size()); }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override;
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }
};

// The text of a control that shows a text it does not edit (a combo box's entry), as screen
// readers read an edit's: the whole text, no selection, the caret at its start.
class ShownTextInterface : public FieldTextInterface {
  public:
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
};

// An edit as screen readers meet it: its text, caret and selection, and changes to its text. A
// change goes to the edit as WM_SETTEXT, the way the program sets a text, so it is told as every
// change is and passes what the edit lets in; its offsets are held to the text (an insertion past
// the end goes at the end, -1 is the end), what it adds to the edit's limit (what does not fit is
// left out, as when typing), and a number field takes no letters.
class EditAccessible : public QAccessibleWidget,
                       public FieldTextInterface,
                       public QAccessibleEditableTextInterface {
  public:
    EditAccessible(HWND hwnd, QLineEdit* edit, QAccessible::Role role = QAccessible::EditableText);

    // Both texts: the widget's by kind, the text interface's by range.
    using FieldTextInterface::text;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    QString ShownText() const override;
    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override;
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override;
    void setSelection(int, int start, int end) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start, int end) override;

    void deleteText(int start, int end) override { Replace(start, end, {}); }
    void insertText(int offset, const QString& text) override { Replace(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        Replace(start, end, text);
    }

  private:
    // Puts text in place of the range from start to end.
    void Replace(int start, int end, QString text);
    int Clamped(int offset) const;

    HWND hwnd_;
    QLineEdit* edit_;
};

// A control whose parts have no widget of their own (a list's rows, the soft keys, a menu's
// items): each part is told to screen readers as a child of the control, made when first asked for
// and kept until the control goes or the part does.
class PartsAccessible : public QAccessibleWidget {
  public:
    PartsAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    virtual int PartCount() const = 0;
    virtual QAccessible::Role PartRole(int part) const = 0;
    virtual QString PartName(int part) const = 0;
    virtual QAccessible::State PartState(int part) const = 0;
    // On the screen, as QAccessibleInterface::rect() is.
    virtual QRect PartRect(int part) const = 0;
    virtual QStringList PartActions(int) const { return {}; }
    virtual void DoPartAction(int, const QString&) {}
    virtual QStringList PartKeys(int, const QString&) const { return {}; }
    // The part that has the keyboard: while the control has it, its current part; else -1.
    virtual int FocusedPart() const { return -1; }

    int childCount() const override { return PartCount(); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    // Lets go of the parts past the control's count, after parts went.
    void ForgetPartsFrom(int count);

  protected:
    ~PartsAccessible() override;

  private:
    mutable std::vector<QAccessible::Id> parts_;
};

// ---- device contexts (gdi.cpp) ----

QColor ToQColor(COLORREF color);
// Keeps the highlight of the application's palette readable, now and after every change of the
// palette (EnsureApplication calls it).
void FollowDesktopPalette();
// How two colours read against each other, from 1 (the same) to 21 (black on white), as the
// accessibility guidelines measure it.
double ContrastRatio(const QColor& a, const QColor& b);
// A device context that draws with the painter, starting with the window's colours and the stock
// black pen and white brush.
HDC CreatePainterDC(QPainter* painter, int bkMode);
void DeletePainterDC(HDC hdc);
// A device context that paints nothing and keeps each text drawn into it, as it would show: what
// screen readers hear of an owner-drawn item.
HDC CreateTextRecordingDC(std::vector<std::u16string>* texts);
// The frame that a list or a tree draws inside its edges while it has the keyboard focus: the
// device showed the focus on a row, but a list with no row chosen yet would show nothing.
void DrawFocusFrame(QWidget* viewport);
// Paints the focus rectangle (DrawFocusRect) of a control's widget over what it drew: a button, a
// check box, a combo box shows its focus so, while it has it.
void PaintFocusRect(QWidget* widget, const QRect& rect);
