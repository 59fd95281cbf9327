// Setup's resources: the program's icon (group 111), the dialog templates of the task editor
// (107), the schedule preview (108) and the program picker (102), and the menus of their soft
// keys (106, 109, 108).

#include "setup.h"

#include "window/dialog.h"

// The images, made by the build from setup/icons/.
extern const ICONGROUP_IMAGE SetupIconImages[3];

namespace {

// The 3 is the length of SetupIconImages, which arrives here as a bare pointer. It has to change
// together with the array's declared size, or images are missed or read past the end.
const ICONGROUP SetupIcon{3, SetupIconImages};

// Base of every style below. A control that lacked WS_VISIBLE would be created but stay hidden
// until shown by code.
constexpr DWORD Visible = WS_CHILD | WS_VISIBLE;
// ES_AUTOHSCROLL lets the text run on past the visible width, so a long path is not cut off at the
// edge of its 115-unit field.
constexpr DWORD TextField = Visible | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
// ES_NUMBER only keeps non-digits from being typed. It sets no range, so 99 can be entered as an
// hour, and pasted text is not filtered.
constexpr DWORD TimeField = TextField | ES_NUMBER | ES_NOHIDESEL | ES_CENTER;
// Without ES_NUMBER, unlike TimeField, so the control itself accepts letters too.
constexpr DWORD CountField = TextField | ES_CENTER;
// UDS_SETBUDDYINT writes the position into the buddy edit field, and UDS_ARROWKEYS lets the up and
// down keys step it. There is no UDS_AUTOBUDDY, so standing next to a field in the template pairs
// nothing: the buddy has to be set with UDM_SETBUDDY.
constexpr DWORD Arrows = Visible | UDS_SETBUDDYINT | UDS_ARROWKEYS;
// No WS_TABSTOP: the Tab key passes over the frames.
constexpr DWORD Group = Visible | BS_GROUPBOX;
// BS_AUTOCHECKBOX flips its own check mark on a click, so no handler has to toggle it.
constexpr DWORD Day = Visible | WS_TABSTOP | BS_AUTOCHECKBOX;

// The period and repetition fields: the edit, its arrows just after it, then the label after a
// gap, so that no label touches the arrows; the label reaches the Time box's right edge.
constexpr short CountFieldLeft = 3;
constexpr short CountFieldWidth = 23;
constexpr short CountArrowsLeft = CountFieldLeft + CountFieldWidth - 1;
constexpr short CountArrowsWidth = 9;
// Room between a count's arrows and its label.
constexpr short CountLabelGap = 2;
constexpr short CountLabelLeft = CountArrowsLeft + CountArrowsWidth + CountLabelGap;
constexpr short CountLabelRight = 78;
constexpr short CountLabelWidth = CountLabelRight - CountLabelLeft;

// The task editor, in tab order.
const DLGITEMTEMPLATE_ROW EditorItems[] = {
    {WC_EDITW, u"", IDC_PATH, TextField, 3, 9, 115, 14},
    {WC_BUTTONW, u">>", IDC_PICK, Visible | WS_TABSTOP, 120, 9, 14, 14},
    {WC_BUTTONW, u"Path", IDC_PATH_GROUP, Group, 1, 0, 136, 26},
    {WC_EDITW, u"", IDC_ARG, TextField, 3, 34, 131, 14},
    {WC_BUTTONW, u"Parametr", IDC_ARG_GROUP, Group, 1, 25, 136, 26},
    {WC_EDITW, u"", IDC_HOUR, TimeField, 10, 59, 20, 14},
    {UPDOWN_CLASSW, u"", IDC_HOUR_ARROWS, Arrows, 29, 59, 9, 14},
    {WC_EDITW, u"", IDC_MINUTE, TimeField, 45, 59, 20, 14},
    {UPDOWN_CLASSW, u"", IDC_MINUTE_ARROWS, Arrows, 64, 59, 9, 14},
    {WC_STATICW, u"hour", IDC_HOUR_LABEL, Visible | WS_GROUP | SS_CENTER, 10, 73, 28, 8},
    {WC_STATICW, u"minute", IDC_MINUTE_LABEL, Visible | WS_GROUP | SS_CENTER, 45, 73, 28, 8},
    {WC_BUTTONW, u"Time", IDC_TIME_GROUP, Group, 4, 49, 74, 35},
    {WC_BUTTONW, u"Monday", IDC_MONDAY, Day, 80, 51, 55, 10},
    {WC_BUTTONW, u"Tuesday", IDC_TUESDAY, Day, 80, 62, 55, 10},
    {WC_BUTTONW, u"Wednesday", IDC_WEDNESDAY, Day, 80, 73, 55, 10},
    {WC_BUTTONW, u"Thursday", IDC_THURSDAY, Day, 80, 84, 55, 10},
    {WC_BUTTONW, u"Friday", IDC_FRIDAY, Day, 80, 95, 55, 10},
    {WC_BUTTONW, u"Saturday", IDC_SATURDAY, Day, 80, 106, 55, 10},
    {WC_BUTTONW, u"Sunday", IDC_SUNDAY, Day, 80, 117, 55, 10},
    // Each count's label goes before its field, which it names for screen readers.
    {WC_STATICW, u"Period, min.", IDC_PERIOD_LABEL, Visible | WS_GROUP | SS_CENTERIMAGE,
     CountLabelLeft, 87, CountLabelWidth, 16},
    {WC_EDITW, u"", IDC_PERIOD, CountField, CountFieldLeft, 89, CountFieldWidth, 14},
    {UPDOWN_CLASSW, u"", IDC_PERIOD_ARROWS, Arrows, CountArrowsLeft, 89, CountArrowsWidth, 14},
    {WC_STATICW, u"Repetition", IDC_REPETITION_LABEL, Visible | WS_GROUP | SS_CENTERIMAGE,
     CountLabelLeft, 107, CountLabelWidth, 16},
    {WC_EDITW, u"", IDC_REPETITION, CountField, CountFieldLeft, 109, CountFieldWidth, 14},
    {UPDOWN_CLASSW, u"", IDC_REPETITION_ARROWS, Arrows, CountArrowsLeft, 109, CountArrowsWidth, 14},
    {WC_STATICW, u"00:00", IDC_LAST_RUN, Visible | WS_GROUP | SS_CENTER, 26, 139, 26, 8},
    {WC_BUTTONW, u"Repetition", IDC_LAST_RUN_GROUP, Group, 1, 127, 76, 24},
    {WC_BUTTONW, u"All Times", IDC_ALL_TIMES,
     Visible | WS_TABSTOP | BS_MULTILINE | BS_VCENTER | BS_CENTER, 78, 129, 58, 22},
};

// Positions and sizes are in dialog units, which scale with the font, so changing the font resizes
// the whole editor. The rows reach 137 across and 151 down, inside 160 by 200. The item count
// follows EditorItems by itself.
const DLGTEMPLATE EditorTemplate{
    WS_POPUP | WS_BORDER | DS_SETFONT,       u"System", 8, 0, 0, 160, 200, EditorItems,
    static_cast<int>(std::size(EditorItems))};

// The schedule preview makes its tree view at run time.
const DLGTEMPLATE PreviewTemplate{WS_POPUP | WS_BORDER | DS_SETFONT | DS_FIXEDSYS,
                                  u"MS Shell Dlg",
                                  8,
                                  0,
                                  0,
                                  156,
                                  177,
                                  nullptr,
                                  0};

// The program picker makes its controls at run time.
const DLGTEMPLATE PickerTemplate{WS_POPUP | WS_BORDER | DS_SETFONT | DS_FIXEDSYS,
                                 u"MS Shell Dlg",
                                 8,
                                 0,
                                 0,
                                 156,
                                 177,
                                 nullptr,
                                 0};

const MENUITEM_ROW EditorKeys[] = {{IDM_SAVE, u"Save"}, {IDM_CANCEL, u"Cancel"}};
// The row count is written by hand here and in the two menus below; a row added to the keys stays
// out until it is raised.
const MENU_TEMPLATE EditorMenu{EditorKeys, 2};
// Close sends the same IDM_CANCEL as the Cancel keys of the other two menus.
const MENUITEM_ROW PreviewKeys[] = {{IDM_PREVIEW_LEFT, u"eee"}, {IDM_CANCEL, u"Close"}};
const MENU_TEMPLATE PreviewMenu{PreviewKeys, 2};
const MENUITEM_ROW PickerKeys[] = {{IDM_SELECT, u"Select"}, {IDM_CANCEL, u"Cancel"}};
const MENU_TEMPLATE PickerMenu{PickerKeys, 2};

// An entry is told apart by type and id together, as ids repeat across types: 108 is both the
// preview's dialog and the picker's menu. Each size covers only the structure itself, not the rows
// or images it points to.
const RESOURCE SetupResources[] = {
    {RESOURCE_TYPE_GROUP_ICON, IDI_SETUP, &SetupIcon, sizeof SetupIcon},
    {RESOURCE_TYPE_DIALOG, IDD_TASK_EDITOR, &EditorTemplate, sizeof EditorTemplate},
    {RESOURCE_TYPE_MENU, IDR_EDITOR_MENU, &EditorMenu, sizeof EditorMenu},
    {RESOURCE_TYPE_DIALOG, IDD_PREVIEW, &PreviewTemplate, sizeof PreviewTemplate},
    {RESOURCE_TYPE_MENU, IDR_PREVIEW_MENU, &PreviewMenu, sizeof PreviewMenu},
    {RESOURCE_TYPE_DIALOG, IDD_PICKER, &PickerTemplate, sizeof PickerTemplate},
    {RESOURCE_TYPE_MENU, IDR_PICKER_MENU, &PickerMenu, sizeof PickerMenu},
};

} // namespace

// The tables above are private to this file, so this call is their only way out.
void UseSetupResources(HINSTANCE hInstance) {
    // The table is passed without a copy; it and all it points to live as long as the program.
    SetProgramResources(hInstance, SetupResources, std::size(SetupResources));
}
