// The task editor: a new task or a changed one, its four numbers kept within the day while the
// user types, checked and saved.

#include "setup.h"

#include "window/dialog.h"
#include "common/install.h"
#include "texts.h"

#include <algorithm>
#include <climits>

TaskTiming CurrentTiming{};
WCHAR PickedPath[PathRoom];

namespace {

// Text is read from the path and parameter fields into buffers of this room: 259 characters at
// most survive.
WCHAR PathText[PathRoom];
WCHAR ArgText[PathRoom];

int PeriodLimit = 1439;
int RepetitionLimit = 1439;
// The first three change reports after start-up come from start-up itself.
int ChangeCount = 0;
// The editor's mode, EditorMode as it was when the editor opened: 1 edits the selected task, 0
// makes a new one, whatever EditorMode becomes while the editor is open.
int Mode = 0;
// What the edited task held when the editor opened: the task the user chose, wherever another
// program has moved it by the time it is saved.
StoredTask EditedTask;

// The weekdays' boxes, Sunday first as the weekday keys count.
constexpr int WeekdayBoxes[7] = {IDC_SUNDAY,   IDC_MONDAY, IDC_TUESDAY, IDC_WEDNESDAY,
                                 IDC_THURSDAY, IDC_FRIDAY, IDC_SATURDAY};

struct ControlText {
    int id;
    LPCWSTR* text;
};
const ControlText ControlTexts[] = {
    {IDC_PATH_GROUP, &strPathName},
    {IDC_ARG_GROUP, &strParametrName},
    {IDC_TIME_GROUP, &strTimeName},
    {IDC_HOUR_LABEL, &strHourName},
    {IDC_MINUTE_LABEL, &strMinuteName},
    {IDC_PERIOD_LABEL, &strPeriodName},
    {IDC_REPETITION_LABEL, &strRepetitionName},
    {IDC_LAST_RUN_GROUP, &strTimeLastAlarmName},
    {IDC_MONDAY, &strMondayName},
    {IDC_TUESDAY, &strTuesdayName},
    {IDC_WEDNESDAY, &strWednesdayName},
    {IDC_THURSDAY, &strThursdayName},
    {IDC_FRIDAY, &strFridayName},
    {IDC_SATURDAY, &strSaturdayName},
    {IDC_SUNDAY, &strSundayName},
    {IDC_ALL_TIMES, &strAllTimes},
};

// A field's value: the up-down's whole answer, which a text that is no number within the range
// makes greater than every limit.
int ReadField(HWND dlg, int arrows) {
    return static_cast<int>(SendDlgItemMessageW(dlg, arrows, UDM_GETPOS, 0, 0));
}

void SetField(HWND dlg, int arrows, int value) {
    SendDlgItemMessageW(dlg, arrows, UDM_SETPOS, 0, MAKELONG(static_cast<WORD>(value), 0));
}

// The up arrow moves toward 0, the down arrow toward the limit.
void SetRange(HWND dlg, int arrows, int limit) {
    SendDlgItemMessageW(dlg, arrows, UDM_SETRANGE, 0, MAKELONG(0, static_cast<WORD>(limit)));
}

TaskTiming ReadTiming(HWND dlg) {
    return {ReadField(dlg, IDC_HOUR_ARROWS), ReadField(dlg, IDC_MINUTE_ARROWS),
            ReadField(dlg, IDC_PERIOD_ARROWS), ReadField(dlg, IDC_REPETITION_ARROWS)};
}

// The minutes of the day after the given time; negative past the day's end.
long long MinutesLeft(long long hour, long long minute) {
    return MinutesInDay - 1 - 60 * hour - minute;
}

void ShowLastRun(HWND dlg) {
    CurrentTiming = ReadTiming(dlg);
    const long long last = 60LL * CurrentTiming.hour + CurrentTiming.minute +
                           static_cast<long long>(CurrentTiming.repetition) * CurrentTiming.period;
    const std::u16string label = RunTimeText(static_cast<int>(std::min<long long>(last, INT_MAX)));
    SetDlgItemTextW(dlg, IDC_LAST_RUN, label.c_str());
}

// Keeps the four numbers within the day. Each value put into a field reports a change, which
// runs this again from within; the shared CurrentTiming carries the inner run's results out.
void RefreshLimits(HWND dlg) {
    CurrentTiming = ReadTiming(dlg);
    if (CurrentTiming.hour > 23) {
        CurrentTiming.hour = 23;
        SetField(dlg, IDC_HOUR_ARROWS, CurrentTiming.hour);
    }
    if (CurrentTiming.minute > 59) {
        CurrentTiming.minute = 59;
        SetField(dlg, IDC_MINUTE_ARROWS, CurrentTiming.minute);
    }
    const int left = static_cast<int>(MinutesLeft(CurrentTiming.hour, CurrentTiming.minute));
    PeriodLimit = left;
    SetRange(dlg, IDC_PERIOD_ARROWS, PeriodLimit);
    if (CurrentTiming.period > PeriodLimit) {
        CurrentTiming.period = PeriodLimit;
        SetField(dlg, IDC_PERIOD_ARROWS, CurrentTiming.period);
    }
    RepetitionLimit = CurrentTiming.period > 0 ? left / CurrentTiming.period : left;
    SetRange(dlg, IDC_REPETITION_ARROWS, RepetitionLimit);
    if (CurrentTiming.repetition > RepetitionLimit) {
        CurrentTiming.repetition = RepetitionLimit;
        SetField(dlg, IDC_REPETITION_ARROWS, CurrentTiming.repetition);
    }
    ShowLastRun(dlg);
}

void LoadTask(HWND dlg) {
    int hour = 0, minute = 0, period = 0, repetition = 0;
    PeriodLimit = RepetitionLimit = MinutesInDay - 1;
    if (Mode == 1) {
        EditedTask = ReadStoredTask(SelectedTask);
        WCHAR section[16];
        _itow(SelectedTask, section, 10);
        TaskTexts stored{};
        if (const SectionKeys* keys = SettingsIni.GetSection(section)) ReadTaskTexts(*keys, stored);
        for (int day = 0; day < 7; ++day)
            if (_wtoi(stored.days[day]) == 1)
                SendDlgItemMessageW(dlg, WeekdayBoxes[day], BM_SETCHECK, BST_CHECKED, 0);
        // Longer texts than a field holds were written by hand; the field takes what fits.
        const auto text = [](LPCWSTR value) {
            return std::u16string(CutToRoom(value ? value : u"", PathRoom));
        };
        SetDlgItemTextW(dlg, IDC_PATH, text(stored.path).c_str());
        SetDlgItemTextW(dlg, IDC_ARG, text(stored.arg).c_str());
        hour = _wtoi(stored.hour);
        minute = _wtoi(stored.minute);
        period = _wtoi(stored.period);
        repetition = _wtoi(stored.repetition);
        // Hand-written values may be anything; the refresh at the end of start-up puts them right.
        PeriodLimit =
            static_cast<int>(std::clamp(MinutesLeft(hour, minute), 0LL, MinutesInDay - 1LL));
        RepetitionLimit = period > 0 ? PeriodLimit / period : PeriodLimit;
    }
    SetRange(dlg, IDC_HOUR_ARROWS, 23);
    SetRange(dlg, IDC_MINUTE_ARROWS, 59);
    SetRange(dlg, IDC_PERIOD_ARROWS, PeriodLimit);
    SetRange(dlg, IDC_REPETITION_ARROWS, RepetitionLimit);
    SetField(dlg, IDC_HOUR_ARROWS, hour);
    SetField(dlg, IDC_MINUTE_ARROWS, minute);
    SetField(dlg, IDC_PERIOD_ARROWS, period);
    SetField(dlg, IDC_REPETITION_ARROWS, repetition);
}

BOOL StartEditor(HWND dlg) {
    ChangeCount = 0;
    Mode = EditorMode;
    if (!StartDialogScreen(dlg, Mode == 1 ? strEditTaskName : strNewTaskName, IDR_EDITOR_MENU,
                           strKeySave, strKeyCancel))
        return FALSE;
    for (const ControlText& c : ControlTexts)
        SetDlgItemTextW(dlg, c.id, *c.text);
    // ">>" is read as symbols; a screen reader says what it does.
    SetWindowAccessibleName(GetDlgItem(dlg, IDC_PICK), strBrowseName);
    const int buddies[][2] = {{IDC_HOUR_ARROWS, IDC_HOUR},
                              {IDC_MINUTE_ARROWS, IDC_MINUTE},
                              {IDC_PERIOD_ARROWS, IDC_PERIOD},
                              {IDC_REPETITION_ARROWS, IDC_REPETITION}};
    for (const auto& [arrows, edit] : buddies)
        SendDlgItemMessageW(dlg, arrows, UDM_SETBUDDY,
                            reinterpret_cast<WPARAM>(GetDlgItem(dlg, edit)), 0);
    // The fields take no more than a task holds, so nothing typed is cut when it is saved.
    for (const int field : {IDC_PATH, IDC_ARG})
        SendDlgItemMessageW(dlg, field, EM_LIMITTEXT, PathRoom - 1, 0);
    LoadTask(dlg);
    RefreshLimits(dlg);
    return TRUE;
}

void OnNumberChanged(HWND dlg) {
    if (ChangeCount == 3)
        RefreshLimits(dlg);
    else
        ++ChangeCount;
}

void SaveTask(HWND dlg) {
    GetDlgItemTextW(dlg, IDC_PATH, PathText, PathRoom);
    GetDlgItemTextW(dlg, IDC_ARG, ArgText, PathRoom);
    // A line break would end the value in settings.ini and start a key or a task of its own.
    if (HoldsControlCharacter(PathText) || HoldsControlCharacter(ArgText))
        return ShowWarning(strControlInText);
    const auto [hour, minute, period, repetition] = ReadTiming(dlg);
    if (hour > 23 || minute > 59) return ShowWarning(strValidTime);
    const int room = static_cast<int>(MinutesLeft(hour, minute));
    if (period > room) return ShowWarning(strValidPeriod);
    if (period != 0 && repetition > room / period) return ShowWarning(strValidRepetition);

    // From here to the save SettingsIni is settings.ini as it is now, and no other Setup saves.
    // When it cannot be read, or the edited task is no longer there as it was, nothing is saved
    // and the list shows the file anew. Without the lock nothing is saved either, and the entries
    // stay here to be saved again.
    if (!BeginSettingsChange()) {
        if (RefreshNotice) EndDialog(dlg, IDCANCEL);
        return;
    }
    // A new task goes after whatever the file holds now.
    const int task = Mode == 0 ? TaskCount : FindStoredTask(EditedTask, SelectedTask);
    if (Mode == 1 && task < 0) {
        EndSettingsChange();
        RefreshNotice = strTaskChanged;
        EndDialog(dlg, IDCANCEL);
        return;
    }
    // A hand-written count at the very top leaves no number for another task.
    if (Mode == 0 && TaskCount == INT_MAX) {
        EndSettingsChange();
        return ShowWarning(strSaveFailed);
    }

    WCHAR section[16];
    WCHAR number[16];
    _itow(task, section, 10);
    if (Mode == 0) {
        ++TaskCount;
        SettingsIni.SetValue(SettingsSection, NumberOfTimesKey, _itow(TaskCount, number, 10));
    }
    TaskTexts saved{};
    for (int day = 0; day < 7; ++day) {
        const bool ticked =
            SendDlgItemMessageW(dlg, WeekdayBoxes[day], BM_GETCHECK, 0, 0) == BST_CHECKED;
        saved.days[day] = ticked ? u"1" : u"0";
    }
    WCHAR numbers[4][16];
    saved.path = PathText;
    saved.arg = ArgText;
    saved.hour = _itow(hour, numbers[0], 10);
    saved.minute = _itow(minute, numbers[1], 10);
    saved.period = _itow(period, numbers[2], 10);
    saved.repetition = _itow(repetition, numbers[3], 10);
    WriteTaskTexts(SettingsIni, section, saved);
    // When the file cannot be written the entries stay in the editor, to be saved again.
    if (!SaveTasks()) return;
    // The row of the task saved is selected, where the task is now (it may have moved under
    // Setup, and a new one is the last), so the list comes back to it and a screen reader says it.
    SelectedTask = task;
    StartRunner(RunnerPath, TideCallVerb);
    EndDialog(dlg, IDOK);
}

// The picker starts from the path in the field and, when the user selects a file, leaves its
// full path in PickedPath.
void PickProgram(HWND dlg) {
    GetDlgItemTextW(dlg, IDC_PATH, PickedPath, PathRoom);
    if (OpenDialog(IDD_PICKER, dlg, ProgramPickerProc) == IDOK)
        SetDlgItemTextW(dlg, IDC_PATH, PickedPath);
}

void OpenPreview(HWND dlg) {
    OpenDialog(IDD_PREVIEW, dlg, PreviewProc);
}

} // namespace

INT_PTR TaskEditorProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: return StartEditor(hDlg);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDM_SAVE: SaveTask(hDlg); return TRUE;
        // Esc and the window's close button cancel as the Cancel key does.
        case IDCANCEL:
        case IDM_CANCEL: EndDialog(hDlg, IDCANCEL); return FALSE;
        case IDC_PICK: PickProgram(hDlg); return FALSE;
        case IDC_ALL_TIMES: OpenPreview(hDlg); return FALSE;
        case IDC_HOUR:
        case IDC_MINUTE:
        case IDC_REPETITION:
        case IDC_PERIOD:
            if (HIWORD(wParam) == EN_CHANGE) OnNumberChanged(hDlg);
            return FALSE;
        }
        return FALSE;
    }
    return FALSE;
}

int OpenTaskEditor() {
    return static_cast<int>(OpenDialog(IDD_TASK_EDITOR, GetParent(TaskList), TaskEditorProc));
}
