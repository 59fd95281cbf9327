// Drawing into pictures: rectangles, colours and text kept inside its rectangle.

#include "window/recorder.h"

#include <string>

namespace windowtest {
namespace {

// A white picture of 20 x 20 pixels to draw into.
class PictureTest : public ::testing::Test {
  protected:
    // A new picture for every test, so colours and brushes set in one test do not reach the next.
    void SetUp() override { dc_ = CreatePictureDC(20, 20); }
    void TearDown() override { DeletePictureDC(dc_); }

    HDC dc_ = nullptr;
};

constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Green = RGB(0, 255, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);

TEST_F(PictureTest, FillRectStopsBeforeTheRightAndBottomEdges) {
    HBRUSH red = CreateSolidBrush(Red);
    // The right and bottom edges are exclusive: columns 2 to 5 and rows 3 to 7 are filled. The
    // probes take the last pixel inside and the first one outside, such as x = 5 and x = 6.
    const RECT rc{2, 3, 6, 8};
    EXPECT_TRUE(FillRect(dc_, &rc, red));
    // FillRect takes the brush as an argument and it is never selected into the picture, so it can
    // be deleted at once.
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
        const RECT all{0, 0, 20, 20};
        FillRect(dc_, &all, green);
        DeleteObject(green);

        // A null brush here means that nothing is selected, so the case draws with whatever the
        // picture starts with.
        HBRUSH brush = c.brush == Solid    ? CreateSolidBrush(Blue)
                       : c.brush == Hollow ? GetStockObject(NULL_BRUSH)
                                           : nullptr;
        HGDIOBJ old = brush ? SelectObject(dc_, brush) : nullptr;
        if (brush) {
            // This holds in every round only because the round before put the stock brush back.
            EXPECT_EQ(old, GetStockObject(WHITE_BRUSH));
        }
        // The frame is one pixel wide and lies within the exclusive edges: columns 2 and 9, rows 3
        // and 8. That leaves columns 3 to 8 and rows 4 to 7 for the brush.
        EXPECT_TRUE(Rectangle(dc_, 2, 3, 10, 9));
        if (brush) {
            // The old brush goes back first, because a brush must not be deleted while it is
            // selected. The answer also proves that Rectangle left the selection alone.
            EXPECT_EQ(SelectObject(dc_, old), brush);
            DeleteObject(brush);
        }

        struct Probe {
            const char* name;
            int x, y;
            COLORREF color;
        };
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

TEST_F(PictureTest, ColourSettersAnswerTheOldColour) {
    // Nothing has been set yet, so this reads the default of a new picture. Each setter must then
    // answer the colour set just before it: black, then red.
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

// Each case is drawn once with a transparent and once with an opaque background, then every pixel
// of the picture is read back and sorted by whether it lies in the box.
TEST_F(TextPictureTest, DrawTextDrawsInTheTextColourOnlyInsideItsRectangle) {
    struct Case {
        const char* name;
        std::u16string text;
        // A count of -1 has DrawTextW read up to the closing null, while 0 gives it no characters
        // although the text is not empty.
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
    // The box is 40 wide and 30 high and keeps at least 30 pixels free on each side, so text that
    // escapes it lands on pixels the loops can see.
    const RECT box{30, 40, 70, 70};
    for (const Case& c : cases) {
        // An opaque background is yellow, so that it shows where it goes too.
        for (const int mode : {TRANSPARENT, OPAQUE}) {
            SCOPED_TRACE(std::string(c.name) + (mode == OPAQUE ? ", opaque" : ", transparent"));
            HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            const RECT all{0, 0, Size, Size};
            // Painted white again each round, or ink from the round before would be counted.
            FillRect(dc_, &all, white);
            SetTextColor(dc_, Red);
            SetBkColor(dc_, RGB(255, 255, 0));
            SetBkMode(dc_, mode);
            // DrawTextW takes a rectangle it may write to, so it gets a copy and the box stays as
            // the measure for the pixel check.
            RECT rc = box;
            DrawTextW(dc_, c.text.c_str(), c.count, &rc, c.format);

            int inkInside = 0;
            int touchedOutside = 0;
            for (int y = 0; y < Size; ++y) {
                for (int x = 0; x < Size; ++x) {
                    const COLORREF p = GetPixel(dc_, x, y);
                    const bool inside =
                        x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                    // Only pure red counts as ink, so blended edge pixels and the yellow
                    // background do not. Outside the box the test is stricter: anything not pure
                    // white counts, blended pixels included.
                    if (inside && p == Red) ++inkInside;
                    if (!inside && p != White) ++touchedOutside;
                }
            }
            // Some ink is enough, since the number of pixels depends on the font. With a count of
            // nothing there must be no red at all.
            EXPECT_EQ(inkInside > 0, c.ink) << inkInside << " pixels in the text colour";
            EXPECT_EQ(touchedOutside, 0);
        }
    }
}

} // namespace
} // namespace windowtest
