// The text that screen readers read and write through Qt's accessibility (AT-SPI on Linux): every
// call of the text interfaces of the layer's fields, with any offsets, boundary kinds and texts,
// on the offscreen platform. Such a client is outside input: it may ask anything of any field.
//
// An input is:
//   byte 0: the field (its value modulo 3): a plain edit, a number field with its up-down, or a
//     combo box showing one entry;
//   bytes 1-2: the edit's limit (EM_LIMITTEXT, low byte first; 0 is none);
//   the field's text as the program sets it: a length byte, then as many UTF-16 units (pairs of
//     bytes, low byte first);
//   then calls, each an operation byte (modulo 14, the list in Call below), two offsets (four
//     bytes each, low byte first), a boundary kind byte (modulo 7, so one value is no kind at
//     all), and a text as above. Missing bytes are zeros.
//
// Properties, after every call:
// - it returns (a time limit in tests/fuzz/accessible_text.options stops one that spins), within
//   memory (libFuzzer's limit stops an allocation of the size a far offset would pad to);
// - a piece around an offset lies in the text and is its text there, or is empty from -1 to -1;
//   at an offset within the text (-1 its end, -2 the caret) there is a piece, the last one at
//   the end, and the pieces before and after it touch it;
// - a range read is the text held to its bounds;
// - a change keeps the text within the edit's limit and adds no more than it was given; a change
//   of printable characters that fits (only digits in the number field) is made exactly, at the
//   offsets held to the text.

#include "fuzz_util.h"
#include "window/dialog.h"
#include "window/window_internal.h"

#include <QAccessible>
#include <QComboBox>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// fontconfig keeps a little memory for the life of the process when Qt first loads its fonts; it
// is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// The input's offsets (four bytes) and texts (a length byte, then UTF-16 units of two bytes).
struct Reader : fuzz::Reader {
    int Offset() { return static_cast<int>(Bytes(4)); }
    QString Text() {
        QString text;
        for (int n = Byte(); n > 0; --n)
            text += QChar(static_cast<char16_t>(Bytes(2)));
        return text;
    }
};

struct Fields {
    HWND screen, edit, number, arrows, box;
};

LRESULT ScreenProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

const Fields& MakeFields() {
    static const Fields fields = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        WNDCLASSW wc{};
        wc.lpfnWndProc = ScreenProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = u"FuzzScreen";
        RegisterClassW(&wc);
        Fields f{};
        f.screen = CreateWindowExW(0, u"FuzzScreen", u"fields", WS_VISIBLE, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        const auto make = [&](LPCWSTR cls, DWORD style, int row) {
            return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 10, 10 + 40 * row,
                                   150, 30, f.screen, nullptr, GetModuleHandleW(nullptr), nullptr);
        };
        f.edit = make(WC_EDITW, WS_BORDER, 0);
        f.number = make(WC_EDITW, WS_BORDER | ES_NUMBER, 1);
        f.arrows = make(UPDOWN_CLASSW, UDS_SETBUDDYINT, 2);
        SendMessageW(f.arrows, UDM_SETRANGE, 0, MAKELONG(1439, 0));
        SendMessageW(f.arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(f.number), 0);
        f.box = make(WC_COMBOBOXW, CBS_DROPDOWNLIST, 3);
        if (!f.screen || !f.edit || !f.number || !f.arrows || !f.box)
            fuzz::Fail("the fields could not be made");
        return f;
    }();
    return fields;
}

std::string Show(const QString& text) {
    return fuzz::Printable(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                               static_cast<std::size_t>(text.size())));
}

int OffsetIn(int offset, int length) {
    return offset == -1 ? length : std::clamp(offset, 0, length);
}

// Characters that every way into an edit lets through as they are.
bool Printable(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.isPrint() && !c.isSurrogate(); });
}

bool Digits(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

void CheckRange(const QString& text, const QString& piece, int start, int end, const char* what) {
    const int length = static_cast<int>(text.size());
    if (start == -1 && end == -1 && piece.isEmpty()) return;
    if (start < 0 || start > end || end > length || piece != text.mid(start, end - start))
        fuzz::Fail("%s of \"%s\": \"%s\" from %d to %d", what, Show(text).c_str(),
                   Show(piece).c_str(), start, end);
}

void CheckPieces(QAccessibleTextInterface* iface, int offset, QAccessible::TextBoundaryType type) {
    const QString text = iface->text(0, -1);
    const int length = static_cast<int>(text.size());
    int atStart = 0, atEnd = 0, beforeStart = 0, beforeEnd = 0, afterStart = 0, afterEnd = 0;
    const QString at = iface->textAtOffset(offset, type, &atStart, &atEnd);
    const QString before = iface->textBeforeOffset(offset, type, &beforeStart, &beforeEnd);
    const QString after = iface->textAfterOffset(offset, type, &afterStart, &afterEnd);
    CheckRange(text, at, atStart, atEnd, "the piece at an offset");
    CheckRange(text, before, beforeStart, beforeEnd, "the piece before an offset");
    CheckRange(text, after, afterStart, afterEnd, "the piece after an offset");

    const int place = offset == -1 ? length : offset == -2 ? iface->cursorPosition() : offset;
    if (length == 0 || place < 0 || place > length) return;
    if (atStart >= atEnd || atStart > place || (atEnd <= place && place != length))
        fuzz::Fail("no piece of kind %d at %d in \"%s\": from %d to %d", static_cast<int>(type),
                   offset, Show(text).c_str(), atStart, atEnd);
    if ((!before.isEmpty() && beforeEnd != atStart) || (!after.isEmpty() && afterStart != atEnd))
        fuzz::Fail("the pieces around %d in \"%s\" do not touch", offset, Show(text).c_str());
}

// A change from the range start-end of old to inserted: within the limit, and made exactly when
// every way in lets it.
void CheckChange(HWND field, const QString& old, int start, int end, const QString& inserted,
                 const QString& now) {
    const int limit = static_cast<int>(SendMessageW(field, EM_GETLIMITTEXT, 0, 0));
    const int length = static_cast<int>(old.size());
    if (now.size() > limit || now.size() > old.size() + inserted.size())
        fuzz::Fail("\"%s\" became %d characters long", Show(old).c_str(),
                   static_cast<int>(now.size()));
    start = OffsetIn(start, length);
    end = std::max(start, OffsetIn(end, length));
    const QString expected = old.left(start) + inserted + old.mid(end);
    const bool number = field == MakeFields().number;
    if (Printable(inserted) && expected.size() <= limit && (!number || Digits(expected)) &&
        now != expected)
        fuzz::Fail("\"%s\" with \"%s\" from %d to %d became \"%s\"", Show(old).c_str(),
                   Show(inserted).c_str(), start, end, Show(now).c_str());
}

void Call(Reader& in, HWND field, QAccessibleInterface* iface) {
    QAccessibleTextInterface* text = iface->textInterface();
    QAccessibleEditableTextInterface* editable = iface->editableTextInterface();
    const int op = in.Byte() % 14;
    const int a = in.Offset(), b = in.Offset();
    const auto type = static_cast<QAccessible::TextBoundaryType>(in.Byte() % 7);
    const QString inserted = in.Text();
    const QString old = text->text(0, -1);
    const int length = static_cast<int>(old.size());
    int start = 0, end = 0;
    switch (op) {
    case 0:
    case 1:
    case 2: CheckPieces(text, a, type); break;
    case 3: {
        const QString range = text->text(a, b);
        const int from = OffsetIn(a, length), to = OffsetIn(b, length);
        if (range != (from < to ? old.mid(from, to - from) : QString()))
            fuzz::Fail("the range %d-%d of \"%s\" read \"%s\"", a, b, Show(old).c_str(),
                       Show(range).c_str());
        break;
    }
    case 4:
        if (text->characterCount() != length) fuzz::Fail("the count is not the text's length");
        text->attributes(a, &start, &end);
        break;
    case 5:
        text->setSelection(0, a, b);
        text->selection(0, &start, &end);
        if (text->selectionCount() && (start < 0 || start > end || end > length))
            fuzz::Fail("a selection from %d to %d in %d characters", start, end, length);
        break;
    case 6:
        text->addSelection(a, b);
        text->removeSelection(0);
        break;
    case 7:
        text->setCursorPosition(a);
        if (text->cursorPosition() < 0 || text->cursorPosition() > length)
            fuzz::Fail("the caret at %d in %d characters", text->cursorPosition(), length);
        break;
    case 8:
        text->characterRect(a);
        text->offsetAtPoint(QPoint(a, b));
        break;
    case 9: text->scrollToSubstring(a, b); break;
    case 10:
        if (!editable) break;
        editable->insertText(a, inserted);
        CheckChange(field, old, a, a, inserted, text->text(0, -1));
        break;
    case 11:
        if (!editable) break;
        editable->deleteText(a, b);
        CheckChange(field, old, a, b, {}, text->text(0, -1));
        break;
    case 12:
        if (!editable) break;
        editable->replaceText(a, b, inserted);
        CheckChange(field, old, a, b, inserted, text->text(0, -1));
        break;
    case 13:
        if (!editable) break;
        iface->setText(QAccessible::Value, inserted);
        CheckChange(field, old, 0, -1, inserted, text->text(0, -1));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Fields& fields = MakeFields();
    Reader in{{data, size}};
    const HWND chosen[] = {fields.edit, fields.number, fields.box};
    const HWND field = chosen[in.Byte() % 3];
    const WPARAM limit = in.Bytes(2);
    const QString shown = in.Text();
    const std::u16string wide(reinterpret_cast<const char16_t*>(shown.utf16()),
                              static_cast<std::size_t>(shown.size()));
    if (field == fields.box) {
        // The layer has no message that empties a box: its widget shows the one entry.
        auto* box = static_cast<QComboBox*>(LiveWindow(field)->widget);
        box->clear();
        box->addItem(shown);
    } else {
        SendMessageW(field, EM_LIMITTEXT, limit, 0);
        SetWindowTextW(field, wide.c_str());
    }
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(LiveWindow(field)->widget);
    if (!iface || !iface->textInterface()) fuzz::Fail("the field has no text interface");
    while (in.More())
        Call(in, field, iface);
    return 0;
}
