// The drawing operations of owner-drawn controls, over QPainter: the system colours, solid
// brushes, the stock pens and brushes, filled rectangles and text; the focus rectangle of a
// control and the focus frame of lists and trees; and the context that keeps the text an owner
// draws, for screen readers to read.
//
// The system colours are the desktop's: on a light palette the handheld's own, on a dark one
// taken from the palette, each text colour held apart from its background far enough to read
// (4.5:1 at least). They follow a change of the palette at once.
//
// Not implemented: fonts (a device context draws in the application's font), pens other than
// solid ones of one pixel, regions, clipping, bitmaps, and mapping modes.

#include "window_internal.h"

#include <QApplication>
#include <QPainter>

#include <array>
#include <cmath>
#include <utility>

struct HGDIOBJ__ {
    enum Kind { Brush, Pen } kind;
    COLORREF color;
    bool stock;
    bool hollow;
    int sysColor = -1; // a system colour's brush: the colour as it is when it paints
};

struct HDC__ {
    QPainter* painter;                  // null: the context paints nothing
    std::vector<std::u16string>* texts; // where the texts drawn are kept, or null
    COLORREF textColor;
    COLORREF bkColor;
    int bkMode;
    HGDIOBJ brush;
    HGDIOBJ pen;
};

namespace {

// The focus frame's lines: wide enough to see on the handheld's screen at a glance.
constexpr int FocusFrameWidth = 2;

HGDIOBJ__ StockObjects[] = {
    {HGDIOBJ__::Brush, RGB(255, 255, 255), true, false}, // WHITE_BRUSH
    {HGDIOBJ__::Brush, RGB(192, 192, 192), true, false}, // LTGRAY_BRUSH
    {HGDIOBJ__::Brush, RGB(128, 128, 128), true, false}, // GRAY_BRUSH
    {HGDIOBJ__::Brush, RGB(64, 64, 64), true, false},    // DKGRAY_BRUSH
    {HGDIOBJ__::Brush, RGB(0, 0, 0), true, false},       // BLACK_BRUSH
    {HGDIOBJ__::Brush, RGB(0, 0, 0), true, true},        // NULL_BRUSH
    {HGDIOBJ__::Pen, RGB(255, 255, 255), true, false},   // WHITE_PEN
    {HGDIOBJ__::Pen, RGB(0, 0, 0), true, false},         // BLACK_PEN
};

// The dots of a focus rectangle: one pixel on, one off.
constexpr int FocusDotLength = 1;

// The least contrast of a text against its background that reads well, and of a frame that
// shows the focus.
constexpr double ReadableContrast = 4.5;
constexpr double FocusFrameContrast = 3;
// How far a colour moves towards black or white at each step while it is made readable.
constexpr double ContrastStep = 0.05;

constexpr int SysColorCount = COLOR_3DLIGHT + 1;
using SysColorTable = std::array<COLORREF, SysColorCount>;

// The handheld's colours, kept on a light desktop.
constexpr SysColorTable LightColors = [] {
    SysColorTable t{};
    t[COLOR_ACTIVECAPTION] = RGB(0x1F, 0x3F, 0x7A);
    t[COLOR_INACTIVECAPTION] = RGB(0x5A, 0x78, 0xB0); // the line between the soft keys
    t[COLOR_MENU] = RGB(255, 255, 255);
    t[COLOR_WINDOW] = RGB(255, 255, 255);
    t[COLOR_MENUTEXT] = RGB(0, 0, 0);
    t[COLOR_WINDOWTEXT] = RGB(0, 0, 0);
    t[COLOR_CAPTIONTEXT] = RGB(255, 255, 255);
    t[COLOR_HIGHLIGHT] = RGB(0x31, 0x6A, 0xC5);
    t[COLOR_HIGHLIGHTTEXT] = RGB(255, 255, 255);
    t[COLOR_BTNFACE] = RGB(0xEC, 0xE9, 0xD8);
    t[COLOR_BTNSHADOW] = RGB(0x80, 0x80, 0x80);
    // A gray that still reads on white (4.5:1), so a menu's unavailable items can be read too.
    t[COLOR_GRAYTEXT] = RGB(0x76, 0x76, 0x76);
    t[COLOR_BTNTEXT] = RGB(0, 0, 0);
    t[COLOR_3DLIGHT] = RGB(0xB0, 0xB0, 0xB0);
    return t;
}();

double Channel(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(const QColor& c) {
    return 0.2126 * Channel(c.redF()) + 0.7152 * Channel(c.greenF()) + 0.0722 * Channel(c.blueF());
}

QColor Mix(const QColor& from, const QColor& to, double share) {
    const auto channel = [share](int a, int b) {
        return static_cast<int>(std::lround(a + (b - a) * share));
    };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

// The colour moved towards black or white, whichever lies farther from the other colour, until
// the two read against each other.
QColor Apart(const QColor& moving, const QColor& other) {
    const QColor goal = RelativeLuminance(other) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    QColor c = moving;
    for (double share = ContrastStep; ContrastRatio(c, other) < ReadableContrast && share <= 1;
         share += ContrastStep)
        c = Mix(moving, goal, share);
    return ContrastRatio(c, other) < ReadableContrast ? goal : c;
}

COLORREF ToColorRef(const QColor& c) {
    return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()),
               static_cast<BYTE>(c.blue()));
}

// A palette whose windows are darker than their text.
bool IsDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() <
           palette.color(QPalette::WindowText).lightnessF();
}

SysColorTable DarkColors(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor text = Apart(palette.color(QPalette::WindowText), window);
    const QColor highlightText = palette.color(QPalette::HighlightedText);
    const QColor button = palette.color(QPalette::Button);
    // The bars keep the handheld's blue, deepened to the dark desktop.
    const QColor caption =
        QColor::fromHslF(QColor(0x1F, 0x3F, 0x7A).hslHueF(), 0.45f, 0.22f).toRgb();
    const QColor captionText = Apart(QColor(Qt::white), caption);
    SysColorTable t{};
    t[COLOR_ACTIVECAPTION] = ToColorRef(caption);
    t[COLOR_INACTIVECAPTION] = ToColorRef(Mix(caption, captionText, 0.3));
    t[COLOR_MENU] = ToColorRef(window);
    t[COLOR_WINDOW] = ToColorRef(window);
    t[COLOR_MENUTEXT] = ToColorRef(text);
    t[COLOR_WINDOWTEXT] = ToColorRef(text);
    t[COLOR_CAPTIONTEXT] = ToColorRef(captionText);
    // The highlight is what moves: its text is the palette's.
    t[COLOR_HIGHLIGHT] = ToColorRef(Apart(palette.color(QPalette::Highlight), highlightText));
    t[COLOR_HIGHLIGHTTEXT] = ToColorRef(highlightText);
    t[COLOR_BTNFACE] = ToColorRef(button);
    t[COLOR_BTNSHADOW] = ToColorRef(Mix(window, text, 0.5));
    t[COLOR_GRAYTEXT] =
        ToColorRef(Apart(palette.color(QPalette::Disabled, QPalette::WindowText), window));
    t[COLOR_BTNTEXT] = ToColorRef(Apart(palette.color(QPalette::ButtonText), button));
    t[COLOR_3DLIGHT] = ToColorRef(Mix(window, text, 0.3));
    return t;
}

// The colours of the application's palette as it is now, worked out again when it changed.
const SysColorTable& SystemColors() {
    static SysColorTable colors = LightColors;
    static qint64 madeFrom = -1;
    if (!qApp) return LightColors;
    const QPalette palette = QGuiApplication::palette();
    if (palette.cacheKey() != madeFrom) {
        colors = IsDark(palette) ? DarkColors(palette) : LightColors;
        madeFrom = palette.cacheKey();
    }
    return colors;
}

// Puts a readable highlight in the application's palette, where the desktop's is not: the text
// that Qt's own controls select (an edit's, a tree's row) stands on it.
void MendHighlight() {
    QPalette palette = QGuiApplication::palette();
    const QColor text = palette.color(QPalette::Active, QPalette::HighlightedText);
    if (ContrastRatio(palette.color(QPalette::Active, QPalette::Highlight), text) >=
        ReadableContrast)
        return;
    palette.setColor(QPalette::Highlight, ToQColor(GetSysColor(COLOR_HIGHLIGHT)));
    palette.setColor(QPalette::HighlightedText, ToQColor(GetSysColor(COLOR_HIGHLIGHTTEXT)));
    QApplication::setPalette(palette);
}

// Mends each palette the desktop gives the program, as it comes.
class PaletteFollower : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == qApp && e->type() == QEvent::ApplicationPaletteChange) MendHighlight();
        return false;
    }
};

COLORREF ColorOf(const HGDIOBJ__* object) {
    return object->sysColor >= 0 ? GetSysColor(object->sysColor) : object->color;
}

} // namespace

QColor ToQColor(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

DWORD GetSysColor(int nIndex) {
    if (nIndex < 0 || nIndex >= SysColorCount) return RGB(0, 0, 0);
    return SystemColors()[static_cast<std::size_t>(nIndex)];
}

void FollowDesktopPalette() {
    MendHighlight();
    qApp->installEventFilter(new PaletteFollower(qApp));
}

HBRUSH GetSysColorBrush(int nIndex) {
    static std::array<HGDIOBJ__, SysColorCount> brushes = [] {
        std::array<HGDIOBJ__, SysColorCount> made{};
        for (int i = 0; i < SysColorCount; ++i)
            made[static_cast<std::size_t>(i)] = {HGDIOBJ__::Brush, 0, true, false, i};
        return made;
    }();
    if (nIndex < 0 || nIndex >= SysColorCount) return nullptr;
    return &brushes[static_cast<std::size_t>(nIndex)];
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

HGDIOBJ GetStockObject(int i) {
    if (i < 0 || i >= static_cast<int>(std::size(StockObjects))) return nullptr;
    return &StockObjects[i];
}

HBRUSH CreateSolidBrush(COLORREF color) {
    return new HGDIOBJ__{HGDIOBJ__::Brush, color, false, false};
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
    if (iStyle != PS_SOLID || cWidth < 0 || cWidth > 1) return nullptr;
    return new HGDIOBJ__{HGDIOBJ__::Pen, color, false, false};
}

BOOL DeleteObject(HGDIOBJ ho) {
    if (!ho) return FALSE;
    if (!ho->stock) delete ho;
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    if (!hdc || !h) return nullptr;
    HGDIOBJ& slot = h->kind == HGDIOBJ__::Brush ? hdc->brush : hdc->pen;
    return std::exchange(slot, h);
}

HDC CreatePainterDC(QPainter* painter, int bkMode) {
    return new HDC__{painter,
                     nullptr,
                     GetSysColor(COLOR_WINDOWTEXT),
                     GetSysColor(COLOR_WINDOW),
                     bkMode,
                     GetStockObject(WHITE_BRUSH),
                     GetStockObject(BLACK_PEN)};
}

HDC CreateTextRecordingDC(std::vector<std::u16string>* texts) {
    HDC hdc = CreatePainterDC(nullptr, TRANSPARENT);
    hdc->texts = texts;
    return hdc;
}

void DeletePainterDC(HDC hdc) {
    delete hdc;
}

COLORREF GetTextColor(HDC hdc) {
    return hdc ? hdc->textColor : 0;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    return hdc ? std::exchange(hdc->textColor, color) : 0;
}

COLORREF GetBkColor(HDC hdc) {
    return hdc ? hdc->bkColor : 0;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    return hdc ? std::exchange(hdc->bkColor, color) : 0;
}

int SetBkMode(HDC hdc, int mode) {
    if (!hdc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(hdc->bkMode, mode);
}

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    if (!hDC || !lprc || !hbr || hbr->kind != HGDIOBJ__::Brush) return 0;
    if (!hbr->hollow && hDC->painter)
        hDC->painter->fillRect(
            QRect(lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top),
            ToQColor(ColorOf(hbr)));
    return 1;
}

BOOL DrawFocusRect(HDC hDC, const RECT* lprc) {
    if (!hDC || !lprc || lprc->right <= lprc->left || lprc->bottom <= lprc->top) return FALSE;
    if (!hDC->painter) return TRUE;
    QPainter& p = *hDC->painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(ToQColor(GetSysColor(COLOR_WINDOWTEXT)));
    pen.setWidth(0);
    pen.setDashPattern({FocusDotLength, FocusDotLength});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(
        QRect(lprc->left, lprc->top, lprc->right - lprc->left - 1, lprc->bottom - lprc->top - 1));
    p.restore();
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    if (!hdc || right <= left || bottom <= top) return FALSE;
    if (!hdc->painter) return TRUE;
    QPainter& p = *hdc->painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    if (!hdc->brush->hollow)
        p.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(ColorOf(hdc->brush)));
    QPen pen(ToQColor(ColorOf(hdc->pen)));
    pen.setWidth(0);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A cosmetic pen outlines x..x+w inclusive: the frame's last column is right - 1.
    p.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    p.restore();
    return TRUE;
}

int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, RECT* lprc, UINT format) {
    if (!hdc || !lpchText || !lprc) return 0;
    if (cchText < 0) cchText = static_cast<int>(std::u16string_view(lpchText).size());
    QString text = ToQString(std::u16string_view(lpchText, static_cast<std::size_t>(cchText)));
    // A carriage return before a line feed belongs to the line end.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    int flags = 0;
    flags |= (format & DT_CENTER)  ? Qt::AlignHCenter
             : (format & DT_RIGHT) ? Qt::AlignRight
                                   : Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        flags |= (format & DT_VCENTER)  ? Qt::AlignVCenter
                 : (format & DT_BOTTOM) ? Qt::AlignBottom
                                        : Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    }
    const QRect rect(lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top);
    if (hdc->texts) hdc->texts->push_back(FromQString(text));
    if (!hdc->painter)
        return QFontMetrics(QApplication::font()).boundingRect(rect, flags, text).height();
    QPainter& p = *hdc->painter;
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    QRect bounds;
    // Laying out text costs more than drawing it: only an opaque background needs the bounds
    // before the text is drawn; otherwise they come from drawing it.
    if (hdc->bkMode == OPAQUE) {
        bounds = p.boundingRect(rect, flags, text);
        p.fillRect(bounds.intersected(rect), ToQColor(hdc->bkColor));
    }
    p.setPen(ToQColor(hdc->textColor));
    p.drawText(rect, flags, text, hdc->bkMode == OPAQUE ? nullptr : &bounds);
    p.restore();
    return bounds.height();
}

void DrawFocusFrame(QWidget* viewport) {
    QPainter painter(viewport);
    // In the highlight's colour where it stands out from the window, else in the text's.
    const QColor highlight = ToQColor(GetSysColor(COLOR_HIGHLIGHT));
    const bool seen =
        ContrastRatio(highlight, ToQColor(GetSysColor(COLOR_WINDOW))) >= FocusFrameContrast;
    QPen pen(seen ? highlight : ToQColor(GetSysColor(COLOR_WINDOWTEXT)));
    pen.setWidth(FocusFrameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen's line lies half inside and half outside the rectangle's edge.
    const int half = FocusFrameWidth / 2;
    painter.drawRect(viewport->rect().adjusted(half, half, -half - 1, -half - 1));
}

void PaintFocusRect(QWidget* widget, const QRect& rect) {
    QPainter painter(widget);
    HDC hdc = CreatePainterDC(&painter, TRANSPARENT);
    const RECT rc{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    DrawFocusRect(hdc, &rc);
    DeletePainterDC(hdc);
}
