// What screen readers meet of the layer's controls, read through Qt's accessibility as the
// platform's bridge reads it: fields named by their labels, a number field with its up-down as one
// spin button, owner-drawn rows by the text drawn for them, soft keys and menu items, and trees
// without a column header. (tests/display/test_accessibility.py reads Setup over a real bus.)

#include "window/recorder.h"
#include "window/window_internal.h"

#include <QAccessible>
#include <QComboBox>

#include <algorithm>
#include <functional>

namespace windowtest {
namespace {

// Qt keeps the interface and hands it out again while the widget lives, so callers hold the
// pointer and never delete it. The handle must belong to a live window: what LiveWindow gives is
// dereferenced at once.
QAccessibleInterface* Accessible(HWND hwnd) {
    return QAccessible::queryAccessibleInterface(LiveWindow(hwnd)->widget);
}

// A missing interface reads as "(none)", which differs from the empty name of a control that
// nothing names, so a failed comparison tells the two apart.
std::string Name(QAccessibleInterface* iface) {
    return iface ? iface->text(QAccessible::Name).toStdString() : "(none)";
}

// Looks the interface up anew on each call, so a test can change a label and call this again to
// read the name as it stands now.
std::string Name(HWND hwnd) {
    return Name(Accessible(hwnd));
}

// The names of an interface's children, in their order.
std::vector<std::string> ChildNames(QAccessibleInterface* iface) {
    // A child that comes back null still takes its place as "(none)", so the positions in the
    // result match the child indices.
    std::vector<std::string> names;
    for (int i = 0; i < iface->childCount(); ++i)
        names.push_back(Name(iface->child(i)));
    return names;
}

// Controls are placed here by explicit coordinates, because the name of a field depends on where
// its label lies and on which control was made before it.
class AccessibleTest : public ControlTest {
  protected:
    // A control that shows unless its style says Hidden.
    HWND MakeAt(LPCWSTR cls, LPCWSTR text, DWORD style, int x, int y, int width, int height) {
        // Hidden is a marker for this helper only. It turns WS_VISIBLE off and is masked out of
        // the style again below, so the window is still created as an ordinary child.
        const DWORD shown = (style & Hidden) ? 0 : WS_VISIBLE;
        return CreateWindowExW(0, cls, text, WS_CHILD | shown | (style & ~Hidden), x, y, width,
                               height, screen_, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    // Borrows the WS_POPUP bit, which is free here because MakeAt makes child windows only and a
    // child cannot be a popup as well.
    static constexpr DWORD Hidden = WS_POPUP;
};

// Both position and creation order decide the name, so each case lists its controls on either side
// of the field in the order they are made. Where two labels could serve, the expected text shows
// which one wins.
TEST_F(AccessibleTest, AFieldIsNamedByTheLabelThatTouchesItOrComesBeforeItOrItsGroupBox) {
    struct Control {
        LPCWSTR cls;
        LPCWSTR text;
        DWORD style;
        int x, y, width, height;
    };
    // One layout: the field under test, the controls made before and after it, and the name it
    // should then have. An empty expected name means that no control may lend its text.
    struct Case {
        const char* name;
        std::vector<Control> before; // made before the field
        Control field;
        std::vector<Control> after;
        std::string expected;
    };
    // The field covers x 100 to 160 and y 100 to 128. The label at x 20, 78 wide, ends at 98, two
    // pixels short of it; "hour" starts at y 128, right on its lower edge; "Repetition" starts at
    // x 162, two pixels past its right side. "Far label" ends at x 70 and y 26, well away, so only
    // the order of creation can tie it to the field.
    const Control edit{WC_EDITW, u"", WS_BORDER | WS_TABSTOP, 100, 100, 60, 28};
    const Case cases[] = {
        {"a label on its left, made first",
         {{WC_STATICW, u"Name", 0, 20, 100, 78, 28}},
         edit,
         {},
         "Name"},
        {"a label under it, made after it, as the editor's hour",
         {},
         edit,
         {{WC_STATICW, u"hour", 0, 100, 128, 60, 16}},
         "hour"},
        {"a label right of it beats the one made just before it, as the editor's repetitions",
         {{WC_STATICW, u"Period", 0, 170, 60, 80, 28}},
         edit,
         {{WC_STATICW, u"Repetition", 0, 162, 100, 80, 28}},
         "Repetition"},
        {"a label apart from it, made just before it",
         {{WC_STATICW, u"Far label", 0, 10, 10, 60, 16}},
         edit,
         {},
         "Far label"},
        {"a button between a far label and the field: the group box around it",
         {{WC_STATICW, u"Far label", 0, 10, 10, 60, 16},
          {WC_BUTTONW, u"Group", BS_GROUPBOX, 90, 80, 200, 60},
          {WC_BUTTONW, u">>", WS_TABSTOP, 300, 10, 30, 28}},
         edit,
         {},
         "Group"},
        {"a label that does not show names nothing",
         {{WC_STATICW, u"Hidden", Hidden, 20, 100, 78, 28}},
         edit,
         {},
         ""},
        {"an empty static names nothing", {{WC_STATICW, u"", 0, 20, 100, 78, 28}}, edit, {}, ""},
        {"a list without a label is named by its screen",
         {},
         {WC_LISTVIEWW, nullptr, LVS_REPORT, 10, 10, 200, 200},
         {},
         "controls"},
        {"a combo box by its label before it",
         {{WC_STATICW, u"Extension", 0, 10, 10, 80, 60}},
         {WC_COMBOBOXW, nullptr, 0, 92, 10, 80, 100},
         {},
         "Extension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HWND> made;
        // Records each window for the clean-up at the end of the case, and returns the handle
        // because the field's own is needed for the check.
        const auto make = [&](const Control& m) {
            made.push_back(MakeAt(m.cls, m.text, m.style, m.x, m.y, m.width, m.height));
            return made.back();
        };
        for (const Control& m : c.before)
            make(m);
        const HWND field = make(c.field);
        for (const Control& m : c.after)
            make(m);
        // The name is read only once the later controls exist, since a label made after the field
        // can name it too.
        EXPECT_EQ(Name(field), c.expected);
        // The controls have to go before the next case: a label left behind could touch the next
        // field, or count as the control made just before it.
        for (HWND w : made)
            DestroyWindow(w);
    }
}

// Goes through the order of precedence on one set of controls: a name derived from label or
// caption, then one set by the program over it, then the derived one again once the program's is
// withdrawn.
TEST_F(AccessibleTest, ANameFollowsItsLabelAndTheProgramsNameWins) {
    const HWND label = MakeAt(WC_STATICW, u"Path", 0, 10, 10, 60, 28);
    const HWND edit = MakeAt(WC_EDITW, u"", WS_BORDER, 72, 10, 100, 28);
    const HWND button = MakeAt(WC_BUTTONW, u">>", WS_TABSTOP, 180, 10, 30, 28);
    EXPECT_EQ(Name(edit), "Path");
    EXPECT_EQ(Name(button), ">>") << "a button is named by its caption";

    // The edit itself is not touched here, so the new name can only come from reading the label
    // again.
    SetWindowTextW(label, u"Pfad");
    EXPECT_EQ(Name(edit), "Pfad") << "the label's new text";

    EXPECT_TRUE(SetWindowAccessibleName(button, u"Browse"));
    EXPECT_TRUE(SetWindowAccessibleName(edit, u"Program"));
    EXPECT_EQ(Name(button), "Browse");
    EXPECT_EQ(Name(edit), "Program");
    // Puts the first text back while the program's name covers it. When that name is withdrawn
    // below, "Path" shows that the label is read afresh and that "Pfad" was not kept from earlier.
    SetWindowTextW(label, u"Path");
    EXPECT_EQ(Name(edit), "Program") << "the program's name stays when the label changes";

    // A null pointer and an empty string both withdraw the program's name. The button falls back
    // to its caption, the edit to its label.
    EXPECT_TRUE(SetWindowAccessibleName(button, nullptr));
    EXPECT_TRUE(SetWindowAccessibleName(edit, u""));
    EXPECT_EQ(Name(button), ">>");
    EXPECT_EQ(Name(edit), "Path");
    // Without a window there is nothing to name, and the call answers FALSE.
    EXPECT_FALSE(SetWindowAccessibleName(nullptr, u"x"));
}

TEST_F(AccessibleTest, AnEditWithItsUpDownIsOneSpinButtonWithTheRangeAndSteps) {
    // The edit ends at x 50, the arrows fill 50 to 68 and the label starts at 68. The label thus
    // touches the arrows and lies 18 pixels from the edit, so it is found only if the two count as
    // one control.
    const HWND edit = MakeAt(WC_EDITW, u"", WS_BORDER | WS_TABSTOP | ES_NUMBER, 10, 10, 40, 28);
    const HWND arrows = MakeAt(UPDOWN_CLASSW, u"", UDS_SETBUDDYINT | UDS_ARROWKEYS, 50, 10, 18, 28);
    MakeAt(WC_STATICW, u"Period, min.", 0, 68, 10, 80, 28);
    SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    // As the editor's: the up arrow toward 0, the down arrow toward the limit.
    SendMessageW(arrows, UDM_SETRANGE, 0, MAKELONG(0, 59));
    // With UDS_SETBUDDYINT the up-down writes its position into its buddy, so the buddy has to be
    // set before this for the edit to show "10".
    SendMessageW(arrows, UDM_SETPOS, 0, MAKELONG(10, 0));

    QAccessibleInterface* spin = Accessible(edit);
    ASSERT_EQ(spin->role(), QAccessible::SpinBox);
    EXPECT_EQ(Name(spin), "Period, min.") << "the label beside the arrows";
    QAccessibleValueInterface* value = spin->valueInterface();
    ASSERT_TRUE(value);
    // UDM_SETRANGE takes the upper limit in the low word, so MAKELONG(0, 59) is a reversed range
    // with its upper end at 0. The interface still gives the smaller number as the minimum and the
    // larger as the maximum.
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 59);
    EXPECT_EQ(value->currentValue().toInt(), 10);
    ASSERT_TRUE(spin->textInterface());
    EXPECT_EQ(spin->textInterface()->text(0, 2).toStdString(), "10");

    QAccessibleActionInterface* actions = spin->actionInterface();
    ASSERT_TRUE(actions);
    // One step through the action interface: the text the edit shows afterwards and the key that
    // is told for the action.
    struct Step {
        QString action;
        const char16_t* text;
        QString key;
    };
    // Increase means a larger number, whichever way the arrows point. In this reversed range the
    // Down key leads toward 59, so increasing goes from 10 to 11 and is bound to Down, and
    // decreasing goes back to 10 and is bound to Up. The second step starts where the first one
    // ended.
    for (const Step& s : {Step{QAccessibleActionInterface::increaseAction(), u"11", "Down"},
                          Step{QAccessibleActionInterface::decreaseAction(), u"10", "Up"}}) {
        SCOPED_TRACE(s.action.toStdString());
        EXPECT_TRUE(actions->actionNames().contains(s.action));
        actions->doAction(s.action);
        EXPECT_EQ(TextOf(edit), s.text) << "the edit shows the new position";
        EXPECT_EQ(actions->keyBindingsForAction(s.action), QStringList{s.key});
    }
    // 99 lies past the limit and is held to 59, and the edit's text follows the position that was
    // really taken.
    value->setCurrentValue(99);
    EXPECT_EQ(TextOf(edit), u"59") << "a value set stays within the range";

    const std::vector<std::string> children = ChildNames(Accessible(screen_));
    EXPECT_EQ(children, (std::vector<std::string>{"Period, min.", "Period, min."}))
        << "the spin button and its label; the arrows are no buttons of their own";

    // Taking the buddy away splits the pair: the edit loses its spin button role and the arrows
    // become a child of their own, which makes three children with the label.
    SendMessageW(arrows, UDM_SETBUDDY, 0, 0);
    EXPECT_EQ(Accessible(edit)->role(), QAccessible::EditableText) << "a plain edit again";
    EXPECT_EQ(Accessible(screen_)->childCount(), 3);
}

// A screen reader asks for the word at the caret, which is often the end of the text (or -1 for
// it), and for pieces around offsets it keeps from earlier texts: every field answers at once.
TEST_F(AccessibleTest, EveryFieldsTextAnswersEveryOffset) {
    const HWND edit = Make(WC_EDITW, u"hello world", 21, WS_BORDER);
    // The text is given at creation and no position is set afterwards, so the cases below read
    // "1439" through the spin button's text interface just as it was typed in.
    const HWND number = Make(WC_EDITW, u"1439", 22, WS_BORDER | ES_NUMBER, 1);
    const HWND arrows = Make(UPDOWN_CLASSW, u"", 23, UDS_SETBUDDYINT, 2);
    SendMessageW(arrows, UDM_SETRANGE, 0, MAKELONG(1439, 0));
    SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(number), 0);
    const HWND box = Make(WC_COMBOBOXW, u"", 24, CBS_DROPDOWNLIST, 3);
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"txt"));
    // A drop-down list has no edit to type in; its text is the selected entry, so an entry must be
    // picked before there is any text to ask for.
    SendMessageW(box, CB_SETCURSEL, 0, 0);
    // Puts the caret inside "hello", which is what the case with offset -2 relies on.
    Accessible(edit)->textInterface()->setCursorPosition(2);

    enum Side { Before, At, After };
    // One question and its answer. The end is exclusive, and start and end are both -1 where there
    // is no such piece, which sets that apart from an empty piece at a real place.
    struct Case {
        const char* name;
        HWND field;
        Side side;
        int offset;
        QAccessible::TextBoundaryType type;
        std::string text;
        int start, end;
    };
    // In "hello world" the pieces are "hello" from 0 to 5, the blank from 5 to 6 and "world" from
    // 6 to 11. Offset 11 is the end of the text and still finds "world"; offset 12 is past it and
    // finds nothing.
    constexpr auto Word = QAccessible::WordBoundary;
    const Case cases[] = {
        {"the word at the end is the last word", edit, At, 11, Word, "world", 6, 11},
        {"-1 is the end", edit, At, -1, Word, "world", 6, 11},
        {"-2 is the caret", edit, At, -2, Word, "hello", 0, 5},
        {"the blank between the words is a piece", edit, At, 5, Word, " ", 5, 6},
        {"the character at the end is the last one", edit, At, -1, QAccessible::CharBoundary, "d",
         10, 11},
        {"the sentence at the end is all of it", edit, At, -1, QAccessible::SentenceBoundary,
         "hello world", 0, 11},
        {"the line is all of it", edit, At, 3, QAccessible::LineBoundary, "hello world", 0, 11},
        {"before the word at the end", edit, Before, -1, Word, " ", 5, 6},
        {"nothing before the first word", edit, Before, 2, Word, "", -1, -1},
        {"after the first word", edit, After, 0, Word, " ", 5, 6},
        {"nothing after the last word", edit, After, 11, Word, "", -1, -1},
        {"no word past the end", edit, At, 12, Word, "", -1, -1},
        {"nor far past it", edit, At, 2147483647, Word, "", -1, -1},
        {"nor before the start", edit, At, -2147483647 - 1, Word, "", -1, -1},
        {"a number field: the number at the end", number, At, -1, Word, "1439", 0, 4},
        {"a number field: its last digit", number, At, 4, QAccessible::CharBoundary, "9", 3, 4},
        {"a combo box: the word at the end", box, At, 3, Word, "txt", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleTextInterface* text = Accessible(c.field)->textInterface();
        ASSERT_TRUE(text);
        // Starting from 0 shows whether the call really writes both values: an answer of "nothing"
        // has to set them to -1 and may not leave them alone.
        int start = 0, end = 0;
        const QString piece =
            c.side == Before  ? text->textBeforeOffset(c.offset, c.type, &start, &end)
            : c.side == After ? text->textAfterOffset(c.offset, c.type, &start, &end)
                              : text->textAtOffset(c.offset, c.type, &start, &end);
        EXPECT_EQ(piece.toStdString(), c.text);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }

    // Ranges are held to the text; -1 as the end is the text's end.
    QAccessibleTextInterface* text = Accessible(edit)->textInterface();
    // -5 is raised to 0 and the largest integer lowered to 11, which gives the whole text. A start
    // after the end, as 8 and 3 below, gives an empty string and is not turned round.
    EXPECT_EQ(text->text(-5, 2147483647).toStdString(), "hello world");
    EXPECT_EQ(text->text(6, -1).toStdString(), "world");
    EXPECT_EQ(text->text(8, 3).toStdString(), "");
}

// What a screen reader writes into a field goes in as the program's own text would, told to the
// parent once, and never makes the text longer than the edit takes: an offset past the end is the
// end, not room filled with blanks.
TEST_F(AccessibleTest, AFieldChangedByAScreenReaderStaysWithinItsTextAndLimit) {
    const HWND edit = Make(WC_EDITW, u"hello", 21, WS_BORDER);
    const HWND number = Make(WC_EDITW, u"12", 22, WS_BORDER | ES_NUMBER, 1);
    QAccessibleEditableTextInterface* text = Accessible(edit)->editableTextInterface();
    QAccessibleEditableTextInterface* digits = Accessible(number)->editableTextInterface();
    ASSERT_TRUE(text && digits);
    // The line the recorder logs for the first edit, control 21. The number field is control 22,
    // so its changes are not counted, and its steps expect no telling even where a digit goes in.
    const std::string changed = "WM_COMMAND 21 EN_CHANGE";
    // The steps share both fields and run in order, each starting from the text the one before it
    // left, so a step cannot be moved or dropped without changing the texts expected after it.
    struct Step {
        const char* name;
        std::function<void()> act;
        std::u16string text;           // the edit's afterwards
        bool told;                     // the edit told its parent of a change
        std::u16string number = u"12"; // the number field's afterwards
    };
    // The text goes from "hello" through "hello!", "hello!?" and ">hello!?" back to "hello!?",
    // then to "hellos" and "ab". Inserting "x", NUL, "y" at 1 leaves "axb", for the "y" is lost
    // behind the NUL. Replacing the "x" then takes only "q" from the first line of the new text,
    // without its tab, and gives "aqb".
    const Step steps[] = {
        {"an insertion far past the end goes at the end",
         [&] { text->insertText(1000000000, QStringLiteral("!")); }, u"hello!", true},
        {"and one at the largest offset",
         [&] { text->insertText(2147483646, QStringLiteral("?")); }, u"hello!?", true},
        {"one before the start goes at the start",
         [&] { text->insertText(-2147483647 - 1, QStringLiteral(">")); }, u">hello!?", true},
        {"a deletion from before the start", [&] { text->deleteText(-3, 1); }, u"hello!?", true},
        {"a reversed range deletes nothing", [&] { text->deleteText(5, 2); }, u"hello!?", false},
        {"a replacement to far past the end",
         [&] { text->replaceText(5, 2147483647, QStringLiteral("s")); }, u"hellos", true},
        {"a text set as the value",
         [&] { Accessible(edit)->setText(QAccessible::Value, QStringLiteral("ab")); }, u"ab", true},
        {"the text ends at a NUL, as the program's does",
         [&] { text->insertText(1, QString::fromUtf16(u"x\0y", 3)); }, u"axb", true},
        {"a replacement keeps its first line, and the rest of the field stays",
         [&] { text->replaceText(1, 2, QStringLiteral("\tq\r\n[0]\nPath = x")); }, u"aqb", true},
        {"only what the limit leaves room for",
         [&] {
             // The edit holds three characters by now, so a limit of 5 leaves room for two:
             // "123456" is cut to "12" and goes in after the "a".
             SendMessageW(edit, EM_LIMITTEXT, 5, 0);
             text->insertText(1, QStringLiteral("123456"));
         },
         u"a12qb", true},
        {"nothing once it is full", [&] { text->insertText(-1, QStringLiteral("z")); }, u"a12qb",
         false},
        {"a number field takes no letters", [&] { digits->insertText(-1, QStringLiteral("x")); },
         u"a12qb", false, u"12"},
        {"but digits, at its end", [&] { digits->insertText(1000000000, QStringLiteral("3")); },
         u"a12qb", false, u"123"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The log runs on from step to step, so it is emptied here to count only what this one
        // action told.
        Log.clear();
        s.act();
        EXPECT_EQ(WideToUtf8(TextOf(edit)), WideToUtf8(s.text));
        EXPECT_EQ(WideToUtf8(TextOf(number)), WideToUtf8(s.number));
        // The exact count matters: a replacement both removes and inserts text, yet the parent may
        // hear of one change only.
        EXPECT_EQ(std::count(Log.begin(), Log.end(), changed), s.told ? 1 : 0);
    }
}

// Draws a row as two texts: one of two lines, then one more line.
LRESULT DrawingParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The list sends its parent this message for a row to be drawn, and what is drawn here is the
    // only text the row has.
    if (msg == WM_DRAWITEM) {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        RECT rc = dis->rcItem;
        // The breaks are mixed on purpose: one with a carriage return, one without, and blanks
        // around the second line. Row 1 draws "Time: 01:00" and "Period: 5 min", and its name has
        // to come out without the blanks. The leading 0 is fixed, so the hour looks right for rows
        // below 10.
        const std::u16string first =
            u"Time: 0" + Utf16(static_cast<int>(dis->itemID)) + u":00\r\n  Period: 5 min  \n";
        DrawTextW(dis->hDC, first.c_str(), -1, &rc, DT_WORDBREAK);
        // DT_SINGLELINE keeps the line feed from breaking the line, so it reads as a blank: "Done.
        // Days:".
        DrawTextW(dis->hDC, u"Done.\nDays:", -1, &rc, DT_SINGLELINE);
        return TRUE;
    }
    // An owner-drawn list asks its parent for the row height. At 60 pixels the three rows take 180
    // of the list's 400, so they fit without scrolling.
    if (msg == WM_MEASUREITEM) {
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 60;
        return TRUE;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(AccessibleTest, ListRowsReadAsTheTextDrawnForThemAndFollowTheSelection) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DrawingParentProc;
    wc.lpszClassName = u"AccessibleDrawingParent";
    RegisterClassW(&wc);
    const HWND screen = MakeScreen(u"Setup");
    // The list needs a parent of this class, because the requests to measure and draw its rows go
    // to the parent's window procedure.
    const HWND parent =
        CreateWindowExW(0, u"AccessibleDrawingParent", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 300,
                        400, screen, nullptr, GetModuleHandleW(nullptr), nullptr);
    const HWND list = CreateWindowExW(0, WC_LISTVIEWW, nullptr, OwnerDrawnListStyle, 0, 0, 300, 400,
                                      parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The rows go in with an empty mask and so without text of their own: a name read from one can
    // only come from the drawing.
    for (int i = 0; i < 3; ++i) {
        LVITEMW item{};
        item.iItem = i;
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    QAccessibleInterface* rows = Accessible(list);
    EXPECT_EQ(rows->role(), QAccessible::List);
    EXPECT_EQ(Name(rows), "Setup") << "no label: its screen's title";
    // Checked with ASSERT because the lines below use children 1 and 2 without testing them for
    // null.
    ASSERT_EQ(rows->childCount(), 3);
    // Lines end at line feeds (after a carriage return or not), the drawn texts one after the
    // other; a single-line text is drawn, and so read, on one line.
    EXPECT_EQ(Name(rows->child(1)), "Time: 01:00. Period: 5 min. Done. Days:");
    EXPECT_EQ(rows->child(1)->role(), QAccessible::ListItem);
    EXPECT_EQ(rows->indexOfChild(rows->child(2)), 2);
    EXPECT_EQ(rows->child(2)->parent(), rows);

    // Asks each row for its state on every call, so the same lambda shows the selection before and
    // after each change.
    const auto selected = [&] {
        std::vector<int> shown;
        for (int i = 0; i < rows->childCount(); ++i)
            if (rows->child(i)->state().selected) shown.push_back(i);
        return shown;
    };
    EXPECT_EQ(selected(), std::vector<int>{});
    LVITEMW state{};
    // The mask names the bits to change and the state their new values, so both need LVIS_SELECTED
    // for the row to become selected. The row itself is given by the message's first parameter.
    state.state = state.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(selected(), std::vector<int>{2});
    SetFocus(list);
    PumpMessages();
    EXPECT_TRUE(rows->child(2)->state().focused) << "the selected row has the list's focus";
    // Compares pointers, so a row has to be given out as the same interface each time it is asked
    // for, here by way of the focus and by index.
    EXPECT_EQ(rows->focusChild(), rows->child(2));
    // The key moves the selection from row 2 to row 1, and the focused state has to leave the old
    // row as well as reach the new one.
    UserPressKey(list, VK_UP);
    EXPECT_EQ(selected(), std::vector<int>{1});
    EXPECT_TRUE(rows->child(1)->state().focused);
    EXPECT_FALSE(rows->child(2)->state().focused);

    // The former row 1 moves up to index 0 and is drawn with that number, so its name changes from
    // "Time: 01:00" to "Time: 00:00". A name kept from the earlier drawing would fail here.
    SendMessageW(list, LVM_DELETEITEM, 0, 0);
    EXPECT_EQ(rows->childCount(), 2);
    EXPECT_EQ(Name(rows->child(0)), "Time: 00:00. Period: 5 min. Done. Days:")
        << "the row drawn now at the place";
}

TEST_F(AccessibleTest, SoftKeysAndMenuItemsReadAsButtonsAndItems) {
    const HWND screen = MakeScreen();
    HMENU popup = CreatePopupMenu();
    // An ampersand marks the next letter as the mnemonic and is not read out; a doubled one stands
    // for a real ampersand. The names are therefore "New" and "Save & exit".
    AppendMenuW(popup, MF_STRING, 201, u"&New");
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(popup, MF_STRING | MF_GRAYED, 202, u"Edit");
    AppendMenuW(popup, MF_STRING, 203, u"Save && exit");
    HMENU menu = CreateMenu();
    // The left key gets no label, so the bar has a single child, and that child is the right key.
    // This is why child 0 is bound to F2: the binding follows the key's place on the bar, not its
    // index among the children.
    InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, 101, u"");
    InsertMenuW(menu, 1, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"Menu");
    const HWND bar = MakeSoftKeyBar(screen, menu);
    ASSERT_TRUE(bar);

    QAccessibleInterface* keys = Accessible(bar);
    EXPECT_EQ(keys->role(), QAccessible::ToolBar);
    EXPECT_EQ(ChildNames(keys), std::vector<std::string>{"Menu"})
        << "a key without a label is not there";
    QAccessibleInterface* key = keys->child(0);
    EXPECT_EQ(key->role(), QAccessible::PushButton);
    EXPECT_EQ(
        key->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
        QStringList{"F2"});

    key->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(IsPopupMenuOpen(screen));
    // The popup is asked for only once it is open, by way of the screen that shows it.
    QAccessibleInterface* items =
        QAccessible::queryAccessibleInterface(ScreenPopup(LiveWindow(screen)->screen));
    ASSERT_TRUE(items);
    EXPECT_EQ(items->role(), QAccessible::PopupMenu);
    // The separator counts as a child with an empty name, so the child indices equal the menu
    // positions, and index 3 below is "Save & exit".
    EXPECT_EQ(ChildNames(items), (std::vector<std::string>{"New", "", "Edit", "Save & exit"}));
    EXPECT_EQ(items->child(1)->role(), QAccessible::Separator);
    EXPECT_FALSE(items->child(0)->state().disabled);
    EXPECT_TRUE(items->child(2)->state().disabled) << "a gray item";
    EXPECT_TRUE(items->child(0)->state().selected) << "the highlighted item";

    // Clears what building and opening the menu may have logged, so that the log compared below
    // holds the chosen command alone.
    ResetRecorder();
    // Pressing an item acts as the user's choice does: once the messages are pumped, the menu is
    // closed and the command with the item's identifier, 203, has reached the screen.
    items->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    PumpMessages();
    EXPECT_FALSE(IsPopupMenuOpen(screen));
    EXPECT_EQ(Log, std::vector<std::string>{"WM_COMMAND 203"});
}

// Every screen shows the one title: the program names each for what it is, and each tells its
// soft keys, kept in step with their labels.
TEST_F(AccessibleTest, AScreenIsNamedByTheProgramAndTellsItsSoftKeys) {
    const HWND screen = MakeScreen(u"Setup");
    QAccessibleInterface* iface =
        QAccessible::queryAccessibleInterface(ScreenWidget(LiveWindow(screen)->screen));
    // Reads the description anew on each call, since it has to follow the soft keys while the
    // interface stays the same.
    const auto description = [iface] {
        return iface->text(QAccessible::Description).toStdString();
    };
    EXPECT_EQ(Name(iface), "Setup") << "by its title until it is given a name";
    EXPECT_EQ(description(), "") << "no soft keys";
    // This name is for accessibility alone. The window text read back below is still the title, so
    // the one can change without the other.
    ASSERT_TRUE(SetWindowAccessibleName(screen, u"New task"));
    EXPECT_EQ(Name(iface), "New task");
    WCHAR title[16];
    GetWindowTextW(screen, title, 16);
    EXPECT_EQ(std::u16string(title), u"Setup") << "the title it shows stays";

    HMENU menu = CreateMenu();
    InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, 101, u"Save");
    InsertMenuW(menu, 1, MF_BYPOSITION | MF_STRING, 102, u"Cancel");
    const HWND bar = MakeSoftKeyBar(screen, menu);
    ASSERT_TRUE(bar);
    // The rows build on each other: the bar starts with Save and Cancel, and each row with a key
    // of 0 or more relabels that one key. -1 leaves the bar alone, to read the menu's own labels
    // first. "Close" keeps F2 when the left key loses its label, since the function key belongs to
    // the place.
    const struct {
        const char* name;
        int key;
        const char16_t* label;
        std::string told;
    } relabels[] = {
        {"the menu's labels", -1, nullptr, "Save: F1. Cancel: F2."},
        {"a label changed", 1, u"Close", "Save: F1. Close: F2."},
        {"a key without a label is left out", 0, u"", "Close: F2."},
        {"both gone: nothing to tell", 1, u"", ""},
        {"the left key alone", 0, u"Menü", "Menü: F1."},
    };
    for (const auto& r : relabels) {
        SCOPED_TRACE(r.name);
        if (r.key >= 0) {
            // TBIF_BYINDEX makes the message's first parameter a position, 0 for the left key and
            // 1 for the right; without it the number would be taken for a command identifier. The
            // cast is there because the structure's text pointer is not const, though setting only
            // reads from it.
            TBBUTTONINFOW info{};
            info.cbSize = sizeof info;
            info.dwMask = TBIF_TEXT | TBIF_BYINDEX;
            info.pszText = const_cast<LPWSTR>(r.label);
            ASSERT_TRUE(SendMessageW(bar, TB_SETBUTTONINFOW, static_cast<WPARAM>(r.key),
                                     reinterpret_cast<LPARAM>(&info)));
        }
        EXPECT_EQ(description(), r.told);
    }
    ASSERT_TRUE(SetWindowAccessibleName(screen, nullptr));
    EXPECT_EQ(Name(iface), "Setup") << "by its title again";
}

// A description has no fallback as a name has: it is empty until the program gives one, and empty
// again once a null pointer withdraws it.
TEST_F(AccessibleTest, AControlTellsTheDescriptionTheProgramGivesIt) {
    const HWND list = MakeAt(WC_LISTVIEWW, nullptr, LVS_REPORT, 10, 10, 200, 200);
    EXPECT_EQ(Accessible(list)->text(QAccessible::Description).toStdString(), "");
    ASSERT_TRUE(SetWindowAccessibleDescription(list, u"No tasks"));
    EXPECT_EQ(Accessible(list)->text(QAccessible::Description).toStdString(), "No tasks");
    ASSERT_TRUE(SetWindowAccessibleDescription(list, nullptr));
    EXPECT_EQ(Accessible(list)->text(QAccessible::Description).toStdString(), "");
    EXPECT_FALSE(SetWindowAccessibleDescription(nullptr, u"x"));
}

// The open list of a combo box is the box's child, not a window of its own, and the box is
// expanded while it shows.
TEST_F(AccessibleTest, AComboBoxIsExpandedWhileItsListIsOpen) {
    const HWND box = MakeAt(WC_COMBOBOXW, nullptr, 0, 10, 10, 120, 100);
    for (const char16_t* entry : {u"All", u"exe", u"txt"})
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    // Picks "exe", the middle entry, so that the open list can be seen to mark this one and not
    // simply its first.
    SendMessageW(box, CB_SETCURSEL, 1, 0);
    QAccessibleInterface* combo = Accessible(box);
    // Collapsed and expanded are separate bits of the state, so both are checked at either stage:
    // setting one does not clear the other by itself.
    EXPECT_TRUE(combo->state().collapsed);
    EXPECT_FALSE(combo->state().expanded);
    // The list can be reached while it is closed, and this same pointer is used after it opens and
    // closes again; only its invisible state changes.
    QAccessibleInterface* entries = combo->child(0);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->role(), QAccessible::List);
    EXPECT_EQ(entries->parent(), combo) << "the list is the box's, not its popup window's";
    EXPECT_EQ(ChildNames(entries), (std::vector<std::string>{"All", "exe", "txt"}));

    // Opens the list as a screen reader would, through the box's action, and lets the messages run
    // before the states are read.
    combo->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    PumpMessages();
    EXPECT_TRUE(combo->state().expanded);
    EXPECT_FALSE(combo->state().collapsed);
    EXPECT_FALSE(entries->state().invisible);
    EXPECT_TRUE(entries->child(1)->state().selected) << "the entry the box shows";
    EXPECT_FALSE(entries->child(0)->state().selected);

    // Closes the list from the Qt side without picking an entry. The cast is unchecked and relies
    // on the combo box's widget being a QComboBox.
    static_cast<QComboBox*>(LiveWindow(box)->widget)->hidePopup();
    PumpMessages();
    EXPECT_TRUE(combo->state().collapsed);
    EXPECT_TRUE(entries->state().invisible);
}

TEST_F(AccessibleTest, TreesShowTheirItemsWithoutAColumnHeaderAndAFlatOneIsAList) {
    const HWND tree = MakeAt(WC_TREEVIEWW, nullptr, WS_BORDER | TVS_HASBUTTONS, 10, 10, 200, 300);
    // TVI_SORT places an item by its text among its siblings, so the order of the calls does not
    // show: "app.exe" goes in after "bin" and is listed before it. The handle returned serves as
    // the parent of later items.
    const auto insert = [&](HTREEITEM parent, LPCWSTR text) {
        TVINSERTSTRUCTW ins{};
        ins.hParent = parent;
        ins.hInsertAfter = TVI_SORT;
        ins.item.mask = TVIF_TEXT;
        ins.item.pszText = const_cast<LPWSTR>(text);
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    };
    const HTREEITEM bin = insert(TVI_ROOT, u"bin");
    insert(TVI_ROOT, u"app.exe");
    PumpMessages();
    QAccessibleInterface* items = Accessible(tree);
    EXPECT_EQ(items->role(), QAccessible::List) << "every item at the root";
    EXPECT_EQ(ChildNames(items), (std::vector<std::string>{"app.exe", "bin"}));
    EXPECT_EQ(items->child(0)->role(), QAccessible::ListItem);

    // The first children turn the flat list into a tree. The interface fetched earlier is used on,
    // so its role has to be worked out when asked for, not fixed at creation.
    insert(bin, u"tool");
    insert(bin, u"data");
    PumpMessages();
    EXPECT_EQ(items->role(), QAccessible::Tree);
    EXPECT_EQ(ChildNames(items), (std::vector<std::string>{"app.exe", "bin"}))
        << "a closed item's children do not show";
    EXPECT_TRUE(items->child(1)->state().collapsed);
    // Only an expanded item shows its children. They then follow it in the same flat row of
    // children, so "bin" stays at index 1 and "data" and "tool" come in at 2 and 3.
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(bin));
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(bin));
    PumpMessages();
    EXPECT_EQ(ChildNames(items), (std::vector<std::string>{"app.exe", "bin", "data", "tool"}));
    EXPECT_TRUE(items->child(1)->state().expanded);
    // The caret was set on "bin", so it alone is selected; its child "data" at index 2, which has
    // just come into view, is not.
    EXPECT_TRUE(items->child(1)->state().selected);
    EXPECT_FALSE(items->child(2)->state().selected);
}

} // namespace
} // namespace windowtest
