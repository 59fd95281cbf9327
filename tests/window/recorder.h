// The shared recorder of the window tests: parents that record what their controls send them, as
// lines in Log and as rows in Seen for sequence tables, and the fixtures that make those parents.

#pragma once

#include "testing/drive.h"
#include "window/aygshell.h"
#include "window/dialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace windowtest {

inline constexpr WCHAR ParentClass[] = u"WindowTestParent";
inline constexpr int ListId = 7;
// The row height the parent answers WM_MEASUREITEM with.
inline UINT RowHeightAnswer = 30;

// What the parent windows are told, one line per message, in order. Owner drawing goes to Draws
// instead: painting happens whenever Qt gets round to it.
inline std::vector<std::string> Log;
inline std::vector<DRAWITEMSTRUCT> Draws;

// Painted by the parent into the rows it draws, so pictures of the list show where rows went.
inline constexpr COLORREF SelectedRowColor = RGB(200, 0, 0);
inline constexpr COLORREF RowColor = RGB(0, 160, 0);

// A WM_CREATE parameter that makes the procedure refuse the window.
inline int RefuseCreation;

// ---- message sequences ----
//
// What a control sends its parent, recorded as rows and compared with a table of expected rows,
// one row a message: { WM_NOTIFY, sent|id|lparam, 0, item, TVN_SELCHANGEDW, TVC_UNKNOWN }.
// The parents of the fixtures record every WM_NOTIFY and every WM_COMMAND (but the edits' focus
// notifications) here, besides the lines of Log.

enum MessageFlags : unsigned {
    // Arrived during the call that caused it, before the queue was pumped.
    sent = 1u << 0,
    // Arrived through the message loop: while PumpRecorded handled the queue.
    posted = 1u << 1,
    // wParam compared: for WM_NOTIFY the control's id, for WM_COMMAND MAKEWPARAM(id, code).
    wparam = 1u << 2,
    // lParam compared: for WM_COMMAND the control, for WM_NOTIFY the item (NMTREEVIEWW's
    // itemNew.hItem, NMLISTVIEW's iItem).
    lparam = 1u << 3,
    // The notification code compared: WM_NOTIFY's NMHDR code, WM_COMMAND's HIWORD(wParam).
    id = 1u << 4,
    // The action compared: NMTREEVIEWW's action (TVC_*, or TVE_* for expanding).
    action = 1u << 5,
    // The row may be missing from what was recorded.
    optional = 1u << 6,
};

struct Message {
    UINT message;
    unsigned flags;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT code = 0;
    UINT act = 0;
};

// What the parents were sent or posted since the last ResetRecorder, in order.
inline std::vector<Message> Seen;
inline bool Pumping = false;

inline void ResetRecorder() {
    Seen.clear();
    Log.clear();
}

// Handles the queue as PumpMessages does; what arrives meanwhile is recorded as posted.
inline bool PumpRecorded(int* exitCode = nullptr) {
    Pumping = true;
    const bool quit = PumpMessages(exitCode);
    Pumping = false;
    return quit;
}

inline void Record(UINT msg, WPARAM wParam, LPARAM lParam) {
    Message m{msg, Pumping ? posted : sent, wParam, lParam};
    if (msg == WM_NOTIFY) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        m.code = hdr->code;
        m.lParam = 0;
        if (hdr->code == TVN_SELCHANGEDW || hdr->code == TVN_ITEMEXPANDEDW) {
            const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(hdr);
            m.lParam = reinterpret_cast<LPARAM>(nm->itemNew.hItem);
            m.act = nm->action;
        } else if (hdr->code == LVN_ITEMCHANGED) {
            m.lParam = reinterpret_cast<const NMLISTVIEW*>(hdr)->iItem;
        }
    } else if (msg == WM_COMMAND) {
        m.code = HIWORD(wParam);
    }
    Seen.push_back(m);
}

inline std::string NameOf(UINT message, UINT code) {
    struct Name {
        UINT message;
        UINT code;
        const char* name;
    };
    static const Name names[] = {
        {WM_NOTIFY, TVN_SELCHANGEDW, "WM_NOTIFY TVN_SELCHANGEDW"},
        {WM_NOTIFY, TVN_ITEMEXPANDEDW, "WM_NOTIFY TVN_ITEMEXPANDEDW"},
        {WM_NOTIFY, LVN_ITEMCHANGED, "WM_NOTIFY LVN_ITEMCHANGED"},
        {WM_NOTIFY, NM_CLICK, "WM_NOTIFY NM_CLICK"},
        {WM_COMMAND, CBN_SELENDOK, "WM_COMMAND CBN_SELENDOK"},
        {WM_COMMAND, EN_CHANGE, "WM_COMMAND EN_CHANGE"},
    };
    for (const Name& n : names)
        if (n.message == message && n.code == code) return n.name;
    return "message " + std::to_string(message) + " code " + std::to_string(code);
}

inline std::string Describe(const Message& m) {
    return NameOf(m.message, m.code) + ((m.flags & posted) ? " posted" : " sent") + " wParam " +
           std::to_string(m.wParam) + " lParam " + std::to_string(m.lParam) + " action " +
           std::to_string(m.act);
}

// Compares what was recorded since the last ResetRecorder with the expected rows: every field a
// row's flags name must match; sent and posted are always compared. Empties the record.
inline void ExpectSequence(const std::vector<Message>& expected, const std::string& context) {
    SCOPED_TRACE(context);
    std::size_t got = 0;
    for (const Message& want : expected) {
        const auto matches = [&want](const Message& m) {
            return m.message == want.message &&
                   (m.flags & (sent | posted)) == (want.flags & (sent | posted)) &&
                   (!(want.flags & wparam) || m.wParam == want.wParam) &&
                   (!(want.flags & lparam) || m.lParam == want.lParam) &&
                   (!(want.flags & id) || m.code == want.code) &&
                   (!(want.flags & action) || m.act == want.act);
        };
        if (got < Seen.size() && matches(Seen[got])) {
            ++got;
        } else if (!(want.flags & optional)) {
            ADD_FAILURE() << "expected " << Describe(want) << ", got "
                          << (got < Seen.size() ? Describe(Seen[got]) : "nothing more");
            if (got < Seen.size()) ++got;
        }
    }
    for (; got < Seen.size(); ++got)
        ADD_FAILURE() << "not expected: " << Describe(Seen[got]);
    Seen.clear();
}

inline std::string States(UINT state) {
    std::string s;
    if (state & LVIS_SELECTED) s += 'S';
    if (state & LVIS_FOCUSED) s += 'F';
    return s.empty() ? "-" : s;
}

inline std::string TitleOf(HWND hwnd) {
    WCHAR title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    std::string s;
    for (const WCHAR* c = title; *c; ++c)
        s += static_cast<char>(*c);
    return s;
}

inline std::string Notification(WPARAM id, const NMHDR* hdr) {
    std::string line;
    if (hdr->code == LVN_ITEMCHANGED) {
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(hdr);
        line = "LVN_ITEMCHANGED " + std::to_string(nm->iItem) + " from " + States(nm->uOldState) +
               " to " + States(nm->uNewState);
        if (nm->uChanged != LVIF_STATE) line += " without LVIF_STATE";
    } else if (hdr->code == NM_CLICK) {
        line = "NM_CLICK";
    } else {
        line = "WM_NOTIFY code " + std::to_string(static_cast<int>(hdr->code));
    }
    if (hdr->idFrom != id || GetDlgCtrlID(hdr->hwndFrom) != static_cast<int>(id))
        line += " from the wrong control";
    return line;
}

inline LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        return cs->lpCreateParams == &RefuseCreation ? -1 : 0;
    }
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        Log.push_back("WM_MEASUREITEM type " + std::to_string(mis->CtlType) + " id " +
                      std::to_string(mis->CtlID));
        mis->itemHeight = RowHeightAnswer;
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        Draws.push_back(*dis);
        HBRUSH brush =
            CreateSolidBrush((dis->itemState & ODS_SELECTED) ? SelectedRowColor : RowColor);
        FillRect(dis->hDC, &dis->rcItem, brush);
        DeleteObject(brush);
        return TRUE;
    }
    case WM_NOTIFY:
        Record(msg, wParam, lParam);
        Log.push_back(Notification(wParam, reinterpret_cast<const NMHDR*>(lParam)));
        return 0;
    case WM_COMMAND:
        Record(msg, wParam, lParam);
        Log.push_back("WM_COMMAND " + std::to_string(LOWORD(wParam)) +
                      (HIWORD(wParam) || lParam ? " with extra bits" : ""));
        return 0;
    case WM_DESTROY: Log.push_back("WM_DESTROY " + TitleOf(hwnd)); return 0;
    }
    if (msg >= WM_USER && msg < WM_USER + 100) {
        Log.push_back("WM_USER+" + std::to_string(msg - WM_USER) + " " + std::to_string(wParam));
        return static_cast<LRESULT>(wParam * 2);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Every test starts with an empty log and queue and leaves no window behind.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = ParentClass;
        RegisterClassW(&wc); // 0 from the second test on: the class stays registered
        RowHeightAnswer = 30;
        DiscardMessages();
        ResetRecorder();
        Draws.clear();
    }
    void TearDown() override {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            DestroyWindow(*it);
        DiscardMessages();
        PumpMessages(); // lets Qt delete the widgets of the destroyed windows
        DiscardMessages();
    }

    // A screen of its own: a top-level window of the recording class.
    HWND MakeScreen(LPCWSTR title = u"screen", void* param = nullptr) {
        HWND hwnd = CreateWindowExW(0, ParentClass, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), param);
        if (hwnd) made_.push_back(hwnd);
        return hwnd;
    }
    HWND MakeChild(HWND parent, LPCWSTR title, int id) {
        return CreateWindowExW(0, ParentClass, title, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent,
                               reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)),
                               GetModuleHandleW(nullptr), nullptr);
    }

  private:
    std::vector<HWND> made_;
};

// The soft-key bar of a screen, made from a menu built in code; null when the shell refuses it.
inline HWND MakeSoftKeyBar(HWND screen, HMENU menu) {
    SHMENUBARINFO mbi{};
    mbi.cbSize = sizeof(mbi);
    mbi.hwndParent = screen;
    mbi.dwFlags = SHCMBF_HMENU;
    mbi.nToolBarId = reinterpret_cast<UINT_PTR>(menu);
    mbi.hInstRes = GetModuleHandleW(nullptr);
    return SHCreateMenuBar(&mbi) ? mbi.hwndMB : nullptr;
}

inline std::string Narrow(std::u16string_view text) {
    std::string s;
    for (const char16_t c : text)
        s += static_cast<char>(c);
    return s;
}

inline std::u16string Utf16(int value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

inline std::u16string TextOf(HWND hwnd) {
    WCHAR text[64] = {};
    GetWindowTextW(hwnd, text, 64);
    return text;
}

// One WM_COMMAND as a line: the id, the notification, and whether lParam is the parent's control
// of that id. Commands from no control (the Done button, menus) are the id alone.
inline std::string CommandLine(HWND parent, WPARAM wParam, LPARAM lParam) {
    const WORD id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    std::string line = "WM_COMMAND " + std::to_string(id);
    if (!lParam) return code ? line + " code " + std::to_string(code) + " from no control" : line;
    switch (code) {
    case BN_CLICKED: line += " BN_CLICKED"; break;
    case EN_CHANGE: line += " EN_CHANGE"; break;
    default: line += " code " + std::to_string(code); break;
    }
    if (reinterpret_cast<HWND>(lParam) != GetDlgItem(parent, id)) line += " from the wrong control";
    return line;
}

// Edits tell their parent when the focus comes and goes, which is whenever Qt gets round to
// activating a screen; the logs leave those out.
inline bool FocusNotification(WPARAM wParam) {
    return HIWORD(wParam) == EN_SETFOCUS || HIWORD(wParam) == EN_KILLFOCUS;
}

inline constexpr WCHAR ControlParentClass[] = u"WindowTestControlParent";

inline LRESULT ControlParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        if (!FocusNotification(wParam)) {
            Record(msg, wParam, lParam);
            Log.push_back(CommandLine(hwnd, wParam, lParam));
        }
        return 0;
    }
    if (msg == WM_NOTIFY) {
        Record(msg, wParam, lParam);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A screen that records the commands of the controls a test puts on it, one under the other.
class ControlTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        WNDCLASSW wc{};
        wc.lpfnWndProc = ControlParentProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = ControlParentClass;
        RegisterClassW(&wc);
        screen_ = CreateWindowExW(0, ControlParentClass, u"controls", WS_VISIBLE, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(screen_);
        PumpMessages();
        ResetRecorder();
    }
    void TearDown() override {
        DestroyWindow(screen_);
        WindowTest::TearDown();
    }

    // A visible control 150 x 30 pixels at the left, `row` rows of 40 pixels down.
    HWND Make(LPCWSTR cls, LPCWSTR text, int id, DWORD style, int row = 0) {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10 + 40 * row, 150,
                               30, screen_, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)),
                               GetModuleHandleW(nullptr), nullptr);
    }

    HWND screen_ = nullptr;
};

// The list view as the program's task list has it.
inline constexpr DWORD OwnerDrawnListStyle =
    WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED;

} // namespace windowtest
