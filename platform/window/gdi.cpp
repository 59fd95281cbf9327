// The drawing operations of owner-drawn controls, over QPainter: colours, solid brushes, the
// stock pens and brushes, filled rectangles and text; the focus frame of lists and trees; and the
// context that keeps the text an owner draws, for screen readers to read.
//
// Not implemented: fonts (a device context draws in the application's font), pens other than the
// stock ones, regions, clipping, bitmaps, and mapping modes.

#include "window_internal.h"

#include <QApplication>
#include <QPainter>

#include <utility>

struct HGDIOBJ__ {
    enum Kind { Brush, Pen } kind;
    COLORREF color;
    bool stock;
    bool hollow;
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

} // namespace

QColor ToQColor(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

DWORD GetSysColor(int nIndex) {
    switch (nIndex) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0x31, 0x6A, 0xC5);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(0xEC, 0xE9, 0xD8);
    case COLOR_GRAYTEXT: return RGB(0x9A, 0x9A, 0x9A);
    default: return RGB(0, 0, 0);
    }
}

HGDIOBJ GetStockObject(int i) {
    if (i < 0 || i >= static_cast<int>(std::size(StockObjects))) return nullptr;
    return &StockObjects[i];
}

HBRUSH CreateSolidBrush(COLORREF color) {
    return new HGDIOBJ__{HGDIOBJ__::Brush, color, false, false};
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
            ToQColor(hbr->color));
    return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    if (!hdc || right <= left || bottom <= top) return FALSE;
    if (!hdc->painter) return TRUE;
    QPainter& p = *hdc->painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    if (!hdc->brush->hollow)
        p.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(hdc->brush->color));
    QPen pen(ToQColor(hdc->pen->color));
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
    QPen pen(ToQColor(GetSysColor(COLOR_HIGHLIGHT)));
    pen.setWidth(FocusFrameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen's line lies half inside and half outside the rectangle's edge.
    const int half = FocusFrameWidth / 2;
    painter.drawRect(viewport->rect().adjusted(half, half, -half - 1, -half - 1));
}
