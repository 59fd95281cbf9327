// The task list: one owner-drawn row of five lines per task of settings.ini.

#include "setup.h"

#include "window/commctrl.h"
#include "common/settings.h"
#include "texts.h"

#include <algorithm>

namespace {

// The index the next appended row gets.
int NextRowIndex = 0;

// Weekday abbreviations by weekday key, Sunday first; each has room for 2 characters.
std::u16string WeekdaySlots[7];

// Room of the working texts of a row, terminator included.
constexpr std::size_t RowTextRoom = 500;
constexpr std::size_t WeekdayListRoom = 50;
constexpr std::size_t FileNameRoom = 300;
constexpr std::size_t PaddedNumberRoom = 3;
constexpr std::size_t WeekdaySlotRoom = 3;
// At most this many characters of a row are drawn.
constexpr int DrawnTextRoom = 128;

// Monday first, Sunday last.
constexpr int WeekdayOrder[7] = {1, 2, 3, 4, 5, 6, 0};

void Append(std::u16string& to, std::u16string_view text, std::size_t room) {
    if (to.size() + 1 >= room) return;
    to += CutToRoom(text, room - to.size());
}

std::u16string_view Text(LPCWSTR value) {
    return value ? value : u"";
}

// An hour or a minute as the list shows it: one digit gets a leading zero.
std::u16string PaddedNumber(std::u16string_view stored) {
    std::u16string text;
    if (stored.size() == 1) text = u"0";
    Append(text, stored, PaddedNumberRoom);
    return text;
}

// The part of the path after its last backslash.
std::u16string FileName(std::u16string_view path) {
    std::u16string name;
    for (const WCHAR c : path) {
        if (c == u'\\')
            name.clear();
        else if (name.size() + 1 < FileNameRoom)
            name += c;
    }
    return std::u16string(CutToRoom(name, FileNameRoom));
}

void LoadWeekdaySlots() {
    const LPCWSTR texts[7] = {strSu, strMo, strTu, strWe, strTh, strFr, strSa};
    for (int day = 0; day < 7; ++day)
        WeekdaySlots[day] = CutToRoom(texts[day] ? texts[day] : u"", WeekdaySlotRoom);
}

} // namespace

HWND CreateTaskList(HWND parent) {
    RECT rc{};
    GetClientRect(parent, &rc);
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, nullptr,
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | LVS_REPORT | LVS_SINGLESEL |
                                    LVS_OWNERDRAWFIXED | LVS_NOSCROLL | LVS_NOCOLUMNHEADER,
                                0, 0, rc.right - rc.left, rc.bottom - rc.top, parent, nullptr,
                                AppInstance, nullptr);
    SendMessageW(list, LVM_SETITEMCOUNT, 100, 0);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = rc.right - rc.left;
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    return list;
}

std::u16string TaskRowText(const TaskTexts& task) {
    // A task's values may be missing when the file was written by hand; they show as nothing.
    std::u16string days;
    for (const int day : WeekdayOrder) {
        if (_wtoi(task.days[day]) != 1) continue;
        if (!days.empty()) Append(days, u", ", WeekdayListRoom);
        Append(days, WeekdaySlots[day], WeekdayListRoom);
    }
    std::u16string row;
    const auto line = [&row](std::initializer_list<std::u16string_view> parts) {
        for (const std::u16string_view part : parts)
            Append(row, part, RowTextRoom);
    };
    line({strTime, u": ", PaddedNumber(Text(task.hour)), u":", PaddedNumber(Text(task.minute)),
          u"\n"});
    line({strPeriodL, u": ", Text(task.period), u" ", strmin, u"\n"});
    line({strrep, u": ", Text(task.repetition), u"\n"});
    line({strday, u": ", days, u"\n"});
    line({strProg, u": ", FileName(Text(task.path))});
    return row;
}

void FillTaskList(HWND listView, HWND mainWindow) {
    NextRowIndex = 0;
    SendMessageW(listView, LVM_DELETEALLITEMS, 0, 0);
    OpenSettings();
    TaskCount = GetIniNumber(SettingsIni, SettingsSection, NumberOfTimesKey);
    LoadWeekdaySlots();

    // Every task section below TaskCount that exists gets its row, and a missing one between
    // them an empty row, so row i stays task i. A count far beyond the file (a hand-edited
    // 2147483647) thus costs nothing.
    const std::vector<TaskSection> tasks = TaskSectionsBelow(SettingsIni, TaskCount);
    const int rows = tasks.empty() ? 0 : tasks.back().index + 1;
    auto next = tasks.begin();
    for (int i = 0; i < rows; ++i) {
        TaskTexts task{};
        if (next != tasks.end() && next->index == i) ReadTaskTexts(*(next++)->keys, task);
        AddTaskRow(TaskRowText(task).c_str());
    }

    // The menu bar is built again when the count crosses 0, for Edit and Delete to follow.
    const int hasTasks = TaskCount > 0 ? 1 : 0;
    if (MenuBarHasTasks != hasTasks) {
        BuildMenuBar(mainWindow, AppInstance);
        MenuBarHasTasks = hasTasks;
    }

    // A list with no rows has nothing to speak of itself.
    SetWindowAccessibleDescription(listView, rows == 0 ? strNoTasks : u"");
    SendMessageW(listView, LVM_REDRAWITEMS, 0, static_cast<LPARAM>(TaskCount) - 1);
    HighlightSelectedTask();
}

void HighlightSelectedTask() {
    // A file that shrank under Setup leaves SelectedTask past its rows: the nearest, the last,
    // takes its place, so Edit and Delete never act on a task that shows no highlight.
    const int rows = static_cast<int>(SendMessageW(TaskList, LVM_GETITEMCOUNT, 0, 0));
    if (rows <= 0) return;
    SelectedTask = std::clamp(SelectedTask, 0, rows - 1);
    LVITEMW item{};
    item.state = LVIS_SELECTED;
    item.stateMask = LVIS_SELECTED;
    SendMessageW(TaskList, LVM_SETITEMSTATE, static_cast<WPARAM>(SelectedTask),
                 reinterpret_cast<LPARAM>(&item));
}

void OnTaskListNotify(const NMHDR* header) {
    if (!header || !TaskList || header->hwndFrom != TaskList) return;
    switch (header->code) {
    case LVN_ITEMCHANGED: {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
        if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED))
            SelectedTask = change->iItem;
        break;
    }
    // The list view takes the highlight away for a tap below its rows; the chosen task stays.
    case NM_CLICK:
        if (SendMessageW(TaskList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) < 0)
            HighlightSelectedTask();
        break;
    }
}

void AddTaskRow(LPCWSTR text) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
    item.iItem = NextRowIndex;
    item.pszText = const_cast<LPWSTR>(text);
    SendMessageW(TaskList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    ++NextRowIndex;
}

void FindSelectedTask() {
    // Rows past the list's own count are never selected, so the walk may stop there.
    const int rows = static_cast<int>(SendMessageW(TaskList, LVM_GETITEMCOUNT, 0, 0));
    const int last = std::min(TaskCount, rows);
    for (int i = 0; i < last; ++i)
        if (SendMessageW(TaskList, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED) ==
            LVIS_SELECTED)
            SelectedTask = i;
}

void MeasureTaskRow(MEASUREITEMSTRUCT* mis) {
    mis->itemHeight = TaskRowHeight;
}

void DrawTaskRow(const DRAWITEMSTRUCT* dis) {
    HDC hdc = dis->hDC;
    const COLORREF textColor = GetTextColor(hdc);
    const COLORREF bkColor = GetBkColor(hdc);
    HBRUSH background = CreateSolidBrush(bkColor);
    HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    RECT rc = dis->rcItem;
    if (dis->itemState & ODS_SELECTED) {
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        FillRect(hdc, &rc, highlight);
    } else {
        FillRect(hdc, &rc, background);
        // The frames of neighbouring rows fall on each other; drawn in the text's colour, they
        // show on a dark desktop as on a light one.
        HPEN frame = CreatePen(PS_SOLID, 1, textColor);
        HGDIOBJ oldPen = SelectObject(hdc, frame);
        HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
        Rectangle(hdc, rc.left - 1, rc.top - 1, rc.right, rc.bottom);
        SelectObject(hdc, oldBrush);
        SelectObject(hdc, oldPen);
        DeleteObject(frame);
    }
    DeleteObject(background);
    DeleteObject(highlight);

    WCHAR text[DrawnTextRoom];
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = DrawnTextRoom;
    const int length = static_cast<int>(SendMessageW(dis->hwndItem, LVM_GETITEMTEXTW, dis->itemID,
                                                     reinterpret_cast<LPARAM>(&item)));
    DrawTextW(hdc, text, length, &rc, DT_WORDBREAK);
    SetTextColor(hdc, textColor);
    SetBkColor(hdc, bkColor);
}

void RefillTaskList() {
    FillTaskList(TaskList, GetParent(TaskList));
    TellRefreshNotice();
}
