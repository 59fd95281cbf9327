// Acting as the user of a program's screens, for tests and for pictures of the screens: keys,
// taps, running what is queued, and looking at what is drawn.
#pragma once

#include "window/window.h"

#include <functional>
#include <string>
#include <vector>

// Presses and releases a key on the screen of the window: in the popup menu when one is open,
// else in the control that has the focus, else in the window. F1 and F2 are the soft keys.
void UserPressKey(HWND window, int vk);
// Types text into the control that has the focus.
void UserType(HWND window, const char16_t* text);
// Taps the point (x, y) of the window's client area: presses and releases there.
void UserTap(HWND window, int x, int y);
// Double-taps the point (x, y) of the window's client area, as a double click arrives: press,
// release, the double press, release.
void UserDoubleTap(HWND window, int x, int y);
// Taps soft key 0 (left) or 1 (right) of the window's screen.
void UserTapSoftKey(HWND window, int index);
// Whether the screen of the window shows a popup menu.
bool IsPopupMenuOpen(HWND window);

// Puts text into an edit as a user does: focus, select all, type (an empty text deletes).
void UserReplaceText(HWND edit, const char16_t* text);
// Taps the Done button in the title bar of the window's screen.
void UserTapDone(HWND window);
// Queues something the user does later: the message loop runs it once nothing else is pending,
// also the loop of a modal dialog, so a test can act on a dialog that the program opened. Actions
// run in the order they were queued, one whenever the loop is idle.
void UserLater(std::function<void()> action);

// Handles everything that is pending: Qt's events and every queued message, dispatched as the
// message loop would. True when the quit message came, whose code is then in *exitCode.
bool PumpMessages(int* exitCode = nullptr);
// Forgets every queued message, a posted quit and every queued user action.
void DiscardMessages();

// A text of a screen that is drawn cut short: wider than the room it is drawn in, or, where it
// wraps, higher. Sizes in pixels, measured in the font the text is drawn with.
struct CutText {
    HWND window; // the control; the screen's window for its title, Done button, keys and menu
    std::u16string text;
    int needed;
    int room;
};
// Every text on the window's screen that is cut short: the title, the Done button, the soft
// keys' labels, the items of an open popup menu, and the texts of the window's controls (static
// texts, buttons, check boxes, group boxes, the entries of combo boxes), its children's too.
std::vector<CutText> FindCutTexts(HWND window);

// Saves a picture of the window's whole screen as a PNG file.
bool SaveScreenPicture(HWND window, const char* pngPath);
// The colour of a pixel of the window's client area as it is drawn now.
COLORREF ScreenPixel(HWND window, int x, int y);

// Puts the desktop in GNOME's dark mode, as Qt's GTK theme gives it to the program (its palette
// of Adwaita:dark), or back in the style's light one.
void UseDarkDesktop(bool dark);

// A device context that draws into a picture of its own, white at first.
HDC CreatePictureDC(int width, int height);
COLORREF GetPixel(HDC hdc, int x, int y);
void DeletePictureDC(HDC hdc);

// Answers message boxes in place of a person: called while the box shows, with its text, caption
// and type; its result is the box's answer. Null gives boxes back to the user.
using MessageBoxWatcher = int (*)(LPCWSTR text, LPCWSTR caption, UINT type);
void SetMessageBoxWatcher(MessageBoxWatcher watcher);
