// Drawing into pictures: rectangles, colours and text kept inside its rectangle.

#include "window/recorder.h"
#include "window/window_internal.h"

#include <QApplication>

#include <string>

namespace windowtest {
namespace {

// A white picture of 20 x 20 pixels to draw into.
class PictureTest : public ::testing::Test {
  protected:
    // Every test gets a new picture, so pixels, colours and a selected brush never carry over from
    // one test to the next. The tests of default colours and of the default brush depend on that.
    void SetUp() override { dc_ = CreatePictureDC(20, 20); }
    void TearDown() override { DeletePictureDC(dc_); }

    HDC dc_ = nullptr;
};

// These are COLORREF values, as GetPixel answers them, so a pixel can be compared with them
// directly.
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Green = RGB(0, 255, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);

// The right and bottom coordinates are exclusive: {2, 3, 6, 8} fills columns 2 to 5 and rows 3 to
// 7. The probes take both outermost filled corners and one pixel just past each side.
TEST_F(PictureTest, FillRectStopsBeforeTheRightAndBottomEdges) {
    HBRUSH red = CreateSolidBrush(Red);
    const RECT rc{2, 3, 6, 8};
    EXPECT_TRUE(FillRect(dc_, &rc, red));
    // The fill is already done, so the pixels read below don't need the brush any more.
    DeleteObject(red);
    struct Probe {
        const char* name;
        int x, y;
        COLORREF color;
    };
    const Probe probes[] = {
        {"top left corner", 2, 3, Red},         {"bottom right corner", 5, 7, Red},
        {"right edge column", 6, 5, White},     {"bottom edge row", 4, 8, White},
        {"left of the rectangle", 1, 5, White}, {"above the rectangle", 4, 2, White},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(GetPixel(dc_, p.x, p.y), p.color);
    }
}

// The cases share one picture and one device context, so each must repaint the picture and put
// back the brush it selected before the next one runs.
TEST_F(PictureTest, RectangleFramesInTheBlackPenAndFillsWithTheBrush) {
    enum Brush { Default, Solid, Hollow };
    struct Case {
        const char* name;
        Brush brush;
        COLORREF inside;
    };
    const Case cases[] = {
        {"the stock white brush by default", Default, White},
        {"a selected solid brush", Solid, Blue},
        {"the null brush leaves the inside alone", Hollow, Green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Green everywhere first, so that white shows.
        HBRUSH green = CreateSolidBrush(Green);
        // Covers the frame of the previous case as well. Green is neither the pen's colour nor
        // that of a brush under test, so an untouched pixel can be told from a painted one.
        const RECT all{0, 0, 20, 20};
        FillRect(dc_, &all, green);
        DeleteObject(green);

        // A null brush handle here means that nothing is selected, and Rectangle then uses the
        // brush the context came with. That differs from NULL_BRUSH, a real brush that paints
        // nothing.
        HBRUSH brush = c.brush == Solid    ? CreateSolidBrush(Blue)
                       : c.brush == Hollow ? GetStockObject(NULL_BRUSH)
                                           : nullptr;
        HGDIOBJ old = brush ? SelectObject(dc_, brush) : nullptr;
        if (brush) {
            // SelectObject answers the brush it replaces. Finding the stock white one also proves
            // that the case before put it back.
            EXPECT_EQ(old, GetStockObject(WHITE_BRUSH));
        }
        EXPECT_TRUE(Rectangle(dc_, 2, 3, 10, 9));
        if (brush) {
            // The old brush goes back first, because a GDI object must not be deleted while it is
            // selected into a context.
            EXPECT_EQ(SelectObject(dc_, old), brush);
            DeleteObject(brush);
        }

        struct Probe {
            const char* name;
            int x, y;
            COLORREF color;
        };
        // Rectangle's right and bottom are exclusive too: for 2, 3, 10, 9 the frame runs along
        // columns 2 and 9 and rows 3 and 8, and the inside is columns 3 to 8 and rows 4 to 7.
        const Probe probes[] = {
            {"top left corner", 2, 3, Black},
            {"top right corner", 9, 3, Black},
            {"bottom left corner", 2, 8, Black},
            {"bottom right corner", 9, 8, Black},
            {"top edge", 5, 3, Black},
            {"left edge", 2, 5, Black},
            {"right edge", 9, 5, Black},
            {"bottom edge", 5, 8, Black},
            {"inside by the top left", 3, 4, c.inside},
            {"inside by the bottom right", 8, 7, c.inside},
            {"right of the frame", 10, 5, Green},
            {"below the frame", 5, 9, Green},
            {"left of the frame", 1, 5, Green},
            {"above the frame", 5, 2, Green},
        };
        for (const Probe& p : probes) {
            SCOPED_TRACE(p.name);
            EXPECT_EQ(GetPixel(dc_, p.x, p.y), p.color);
        }
    }
}

// Each colour is set twice: the first answer is the default, the second must be the colour just
// set, so a setter that kept answering the default would fail.
TEST_F(PictureTest, ColourSettersAnswerTheOldColour) {
    EXPECT_EQ(GetTextColor(dc_), Black);
    EXPECT_EQ(SetTextColor(dc_, Red), Black);
    EXPECT_EQ(GetTextColor(dc_), Red);
    EXPECT_EQ(SetTextColor(dc_, Blue), Red);
    EXPECT_EQ(GetTextColor(dc_), Blue);

    EXPECT_EQ(GetBkColor(dc_), White);
    EXPECT_EQ(SetBkColor(dc_, Green), White);
    EXPECT_EQ(GetBkColor(dc_), Green);
    EXPECT_EQ(SetBkColor(dc_, Black), Green);
    EXPECT_EQ(GetBkColor(dc_), Black);
}

// A white picture of 120 x 120 pixels, room for text to run past its rectangle.
class TextPictureTest : public ::testing::Test {
  protected:
    static constexpr int Size = 120;
    void SetUp() override { dc_ = CreatePictureDC(Size, Size); }
    void TearDown() override { DeletePictureDC(dc_); }

    HDC dc_ = nullptr;
};

TEST_F(TextPictureTest, DrawTextDrawsInTheTextColourOnlyInsideItsRectangle) {
    struct Case {
        const char* name;
        std::u16string text;
        // -1 means up to the terminating zero; 0 draws nothing even though the text isn't empty.
        int count;
        UINT format;
        bool ink;
    };
    const Case cases[] = {
        {"one line running past the right edge", u"WWWWWWWWWWWWWWWWWWWW", -1, DT_SINGLELINE, true},
        {"centred line wider than the rectangle on both sides", u"MMMMMMMMMMMMMMMMMMMM", -1,
         DT_SINGLELINE | DT_CENTER | DT_VCENTER, true},
        {"lines running past the bottom", u"H\nH\nH\nH\nH\nH\nH\nH", -1, DT_LEFT, true},
        {"words wrapping past the bottom", u"Wake up Wake up Wake up Wake up Wake up", -1,
         DT_WORDBREAK, true},
        {"a count of nothing draws nothing", u"WWWW", 0, DT_SINGLELINE, false},
    };
    // Leaves at least 30 pixels of white on every side, so that text leaving the box still lands
    // in the picture, where the scan can find it.
    const RECT box{30, 40, 70, 70};
    for (const Case& c : cases) {
        // An opaque background is yellow, so that it shows where it goes too.
        for (const int mode : {TRANSPARENT, OPAQUE}) {
            SCOPED_TRACE(std::string(c.name) + (mode == OPAQUE ? ", opaque" : ", transparent"));
            HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            const RECT all{0, 0, Size, Size};
            // One picture serves all cases and both modes, so the ink of the round before must go
            // first.
            FillRect(dc_, &all, white);
            SetTextColor(dc_, Red);
            SetBkColor(dc_, RGB(255, 255, 0));
            SetBkMode(dc_, mode);
            // DrawTextW takes a rectangle it may write to. The copy keeps the box unchanged for
            // the scan and for later rounds.
            RECT rc = box;
            DrawTextW(dc_, c.text.c_str(), c.count, &rc, c.format);

            int inkInside = 0;
            int touchedOutside = 0;
            for (int y = 0; y < Size; ++y) {
                for (int x = 0; x < Size; ++x) {
                    const COLORREF p = GetPixel(dc_, x, y);
                    const bool inside =
                        x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                    // The two counts are strict in opposite ways. Inside, only the pure text
                    // colour counts as ink, not the blended edges of letters or the yellow
                    // background. Outside, anything but white counts, so a blended edge or a bit
                    // of background is caught as well.
                    if (inside && p == Red) ++inkInside;
                    if (!inside && p != White) ++touchedOutside;
                }
            }
            EXPECT_EQ(inkInside > 0, c.ink) << inkInside << " pixels in the text colour";
            EXPECT_EQ(touchedOutside, 0);
        }
    }
}

// The system colours on the light desktop and on GNOME's dark one, each back on light at the end.
class SystemColorTest : public ::testing::Test {
  protected:
    // The choice of desktop outlives a test, and the loop below ends on the dark one, so it is
    // undone here even when an assertion fails.
    void TearDown() override { UseDarkDesktop(false); }
};

TEST_F(SystemColorTest, EveryTextColourReadsOnItsBackgroundLightAndDark) {
    struct Pair {
        const char* name;
        int text, background;
    };
    const Pair pairs[] = {
        {"a window's text", COLOR_WINDOWTEXT, COLOR_WINDOW},
        {"a chosen row's text", COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT},
        {"a menu's item", COLOR_MENUTEXT, COLOR_MENU},
        {"a menu's unavailable item", COLOR_GRAYTEXT, COLOR_MENU},
        {"a button's caption", COLOR_BTNTEXT, COLOR_BTNFACE},
        {"the title and the soft keys", COLOR_CAPTIONTEXT, COLOR_ACTIVECAPTION},
    };
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        UseDarkDesktop(dark);
        // Lightness runs from 0 to 255, so 128 is its middle. Without this check the contrasts
        // could pass while the light colours were measured twice.
        const bool windowIsDark = ToQColor(GetSysColor(COLOR_WINDOW)).lightness() < 128;
        EXPECT_EQ(windowIsDark, dark) << "the layer follows the desktop";
        for (const Pair& p : pairs)
            EXPECT_GE(
                ContrastRatio(ToQColor(GetSysColor(p.text)), ToQColor(GetSysColor(p.background))),
                4.5)
                << p.name;
        // What Qt's own fields and trees select stands on a readable highlight too.
        const QPalette palette = QApplication::palette();
        // The palette is fetched anew in each round, after the switch, so these are the colours of
        // the desktop being tested.
        EXPECT_GE(ContrastRatio(palette.color(QPalette::HighlightedText),
                                palette.color(QPalette::Highlight)),
                  4.5);
    }
}

// Pins exact values, where the contrast test would accept any other readable colours.
TEST_F(SystemColorTest, TheLightDesktopKeepsTheHandheldsColours) {
    UseDarkDesktop(false);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), White);
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), Black);
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0x31, 0x6A, 0xC5));
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(0x1F, 0x3F, 0x7A));
}

TEST_F(PictureTest, ASystemColourBrushPaintsInTheColourAsItIsWhenItPaints) {
    // Fetched while the desktop is light and used for both fills: the same handle must paint dark
    // and then white again, so it can't hold a fixed colour.
    HBRUSH window = GetSysColorBrush(COLOR_WINDOW);
    const RECT rc{0, 0, 20, 20};
    UseDarkDesktop(true);
    FillRect(dc_, &rc, window);
    EXPECT_EQ(GetPixel(dc_, 5, 5), GetSysColor(COLOR_WINDOW));
    // The comparison before this one would also pass if the switch had changed nothing; this one
    // rules that out.
    EXPECT_NE(GetPixel(dc_, 5, 5), White);
    // This fixture's TearDown doesn't restore the desktop, so this line also keeps the dark
    // colours from reaching later tests.
    UseDarkDesktop(false);
    FillRect(dc_, &rc, window);
    EXPECT_EQ(GetPixel(dc_, 5, 5), White);
    EXPECT_EQ(GetSysColorBrush(-1), nullptr);
}

// {2, 2, 12, 10} puts the frame on columns 2 to 11 and rows 2 to 9. The loops begin one pixel past
// the top left corner and compare neighbours, so they don't fix whether a dot or a gap comes
// first.
TEST_F(PictureTest, DrawFocusRectDotsTheEdgesInTheTextColourAndLeavesTheInside) {
    const RECT rc{2, 2, 12, 10};
    EXPECT_TRUE(DrawFocusRect(dc_, &rc));
    // Along the top and left edges, dots of the text colour and gaps take turns.
    for (int x = 3; x < 11; ++x) {
        EXPECT_NE(GetPixel(dc_, x, 2), GetPixel(dc_, x + 1, 2)) << "top edge at " << x;
        // Together with the comparison of neighbours, this means that of any two adjacent pixels
        // one is white and the other has the text colour.
        EXPECT_TRUE(GetPixel(dc_, x, 2) == White ||
                    GetPixel(dc_, x, 2) == GetSysColor(COLOR_WINDOWTEXT));
    }
    for (int y = 3; y < 9; ++y)
        EXPECT_NE(GetPixel(dc_, 2, y), GetPixel(dc_, 2, y + 1)) << "left edge at " << y;
    EXPECT_EQ(GetPixel(dc_, 6, 6), White) << "the inside";
    EXPECT_EQ(GetPixel(dc_, 12, 2), White) << "nothing right of the right edge";
    // Left equals right, so the rectangle has no width although it is 4 high, and the call must
    // answer false.
    const RECT empty{5, 5, 5, 9};
    EXPECT_FALSE(DrawFocusRect(dc_, &empty));
}

} // namespace
} // namespace windowtest
