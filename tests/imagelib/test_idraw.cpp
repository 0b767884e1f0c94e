// Drawing primitives, checked on the pixels a PNG file of the picture holds.
#include "ilib_test.h"

#include <climits>
#include <cmath>
#include <functional>

namespace {

// One row of the line table: the image size, the GC's line width and style, the two end points,
// and the expected picture built with rows().
struct LineCase {
    const char *what;
    int w, h;
    int width, style;
    int x1, y1, x2, y2;
    std::string picture;
};

// Each case draws one line on a fresh image and GC, expects IDrawLine to return 0, and compares
// the picture read back from a PNG of the image. For example, the dashed case inks pixels 0-2, 6-8
// and 12 of 13, a period of six. The leftwards and rightwards cases expect the same six pixels, 0
// to 5, so both end points are inked whichever way the line runs.
TEST(Lines, WalkWidthsAndDashes)
{
    // The width 2 dot draws nothing while the width 0 dot inks its pixel. In the last three cases
    // the end points lie far outside the image, some at INT_MIN and INT_MAX, and only the part
    // crossing the image may be inked.
    const LineCase cases[] = {
        {"leftwards equals rightwards", 7, 6, 1, 0, 5, 5, 0, 5, rows({".......", ".......", ".......", ".......", ".......", "######."})},
        {"rightwards", 7, 6, 1, 0, 0, 5, 5, 5, rows({".......", ".......", ".......", ".......", ".......", "######."})},
        {"dashed: three on, three off", 13, 1, 1, 1, 0, 0, 12, 0, rows({"###...###...#"})},
        {"width 2 dot plots nothing", 3, 3, 2, 0, 1, 1, 1, 1, rows({"...", "...", "..."})},
        {"width 0 dot", 3, 3, 0, 0, 1, 1, 1, 1, rows({"...", ".#.", "..."})},
        {"vertical runs downwards", 4, 5, 1, 0, 2, 4, 2, 0, rows({"..#.", "..#.", "..#.", "..#.", "..#."})},
        {"steep", 3, 5, 1, 0, 0, 0, 2, 4, rows({"#..", "#..", ".#.", ".#.", "..#"})},
        {"steep upwards", 3, 5, 1, 0, 0, 4, 2, 0, rows({"..#", ".#.", ".#.", "#..", "#.."})},
        {"shallow", 5, 3, 1, 0, 0, 0, 4, 2, rows({"##...", "..##.", "....#"})},
        {"width 2", 5, 4, 2, 0, 1, 2, 3, 2, rows({".....", ".###.", ".###.", "....."})},
        {"width 3", 5, 4, 3, 0, 2, 2, 3, 2, rows({".....", "...##", "..##.", "...#."})},
        {"width 5: one pixel wide, no first pixel", 5, 2, 5, 0, 0, 1, 4, 1, rows({".....", ".####"})},
        {"far outside the int range", 5, 3, 1, 0, INT_MIN, 1, INT_MAX, 1, rows({".....", "#####", "....."})},
        {"vertical from far away", 3, 3, 1, 0, 1, INT_MIN, 1, INT_MAX, rows({".#.", ".#.", ".#."})},
        {"steep from far away", 3, 3, 1, 0, 0, -2000000000, 0, 2000000000, rows({"#..", "#..", "#.."})},
    };
    for (const LineCase &c : cases) {
        Image im = new_image(c.w, c.h);
        GC gc = new_gc();
        ISetLineWidth(gc.get(), c.width);
        ISetLineStyle(gc.get(), c.style);
        EXPECT_EQ(IDrawLine(im.get(), gc.get(), c.x1, c.y1, c.x2, c.y2), 0) << c.what;
        // ASSERT_TRUE inside the loop ends the whole test at the first failed round trip, so later
        // cases then go unchecked.
        Image back = png_round_trip(im.get());
        ASSERT_TRUE(back);
        EXPECT_EQ(art(back.get()), c.picture) << c.what;
    }
}

TEST(Lines, DashPhaseOnSteepLines)
{
    // The dash period stretches with the slope (3 + 0.41 / k for slopes
    // 1..10): at 45 degrees the steps 1-3 and 7-9 show (period 3.41), and
    // the first pixel comes before the counting.
    Image im = new_image(10, 10);
    GC gc = new_gc();
    ISetLineStyle(gc.get(), 1);
    // The return value is not checked here; only the pixels on the diagonal are.
    IDrawLine(im.get(), gc.get(), 0, 0, 9, 9);
    std::string diag;
    // ink() reads the image in memory, with no PNG round trip, and only the ten pixels (i, i) are
    // compared.
    for (int i = 0; i < 10; i++)
        diag += ink(im.get(), i, i) ? '#' : '.';
    EXPECT_EQ(diag, "####...###");
}

TEST(Rectangles, FillStopsAtEdges)
{
    Image im = new_image(6, 4);
    GC gc = new_gc();
    // The 10 by 10 box at (4, 2) keeps only columns 4-5 and rows 2-3 of the 6 by 4 image.
    EXPECT_EQ(IFillRectangle(im.get(), gc.get(), 4, 2, 10, 10), 0);
    // Starting at -3 with size 4 reaches only to 1, so this box inks just pixel (0, 0).
    EXPECT_EQ(IFillRectangle(im.get(), gc.get(), -3, -3, 4, 4), 0);
    EXPECT_EQ(IFillRectangle(im.get(), gc.get(), 2, 0, 0, 3), 0);   // empty
    EXPECT_EQ(IFillRectangle(im.get(), gc.get(), 2, 0, -2, 3), 0);  // empty
    Image back = png_round_trip(im.get());
    EXPECT_EQ(art(back.get()), rows({"#.....", "......", "....##", "....##"}));
}

TEST(Polygons, ScanLineFill)
{
    // points holds flat x, y pairs, so the count given to IFillPolygon is half its size.
    struct {
        const char *what;
        int w, h;
        std::vector<int> points;
        std::string picture;
    } cases[] = {
        {"triangle", 5, 5, {0, 0, 4, 0, 0, 4}, rows({"#####", "####.", "###..", "##...", "#...."})},
        {"U shape is filled across its gap",
         7,
         6,
         {0, 0, 2, 0, 2, 3, 4, 3, 4, 0, 6, 0, 6, 5, 0, 5},
         rows({"#######", "#######", "#######", "#######", "#######", "#######"})},
        {"square beyond the image", 3, 3, {-2000000000, -5, 2000000000, -5, 2000000000, 1, -2000000000, 1},
         rows({"###", "###", "..."})},
        {"one point", 3, 3, {1, 1}, rows({"...", "...", "..."})},
    };
    for (auto &c : cases) {
        Image im = new_image(c.w, c.h);
        GC gc = new_gc();
        ISetLineWidth(gc.get(), 3);
        EXPECT_EQ(IFillPolygon(im.get(), gc.get(), c.points.data(), static_cast<int>(c.points.size() / 2)), 0)
            << c.what;
        EXPECT_EQ(gc->line_width, 3) << c.what << ": the GC's width comes back";
        Image back = png_round_trip(im.get());
        EXPECT_EQ(art(back.get()), c.picture) << c.what;
    }
    Image im = new_image(2, 2);
    GC gc = new_gc();
    // No points with a count of 0 is accepted and draws nothing, but a null array with a count of
    // 3 is refused.
    EXPECT_EQ(IFillPolygon(im.get(), gc.get(), nullptr, 0), 0);
    EXPECT_EQ(IFillPolygon(im.get(), gc.get(), nullptr, 3), IERR_INVALID_ARGUMENT);
}

TEST(Arcs, QuarterDiscOutlineAndPieSlice)
{
    // Angles run counter-clockwise from three o'clock; y grows downwards, so
    // 0..90 degrees is the upper right quarter.
    // Points are truncated toward the centre, so the rim reaches the full
    // radius only at exact angles (here 0 and 90 degrees).
    const std::string fill = rows({
        ".....#.....",
        ".....###...",
        ".....####..",
        ".....#####.",
        ".....#####.",
        ".....######",
        "...........",
        "...........",
        "...........",
        "...........",
        "...........",
    });
    const std::string outline = rows({
        ".....#.....",
        ".....###...",
        "........#..",
        ".........#.",
        ".........#.",
        ".........##",
        "...........",
        "...........",
        "...........",
        "...........",
        "...........",
    });
    const std::string slice = rows({
        ".....#.....",
        ".....###...",
        ".....#..#..",
        ".....#...#.",
        ".....#...#.",
        ".....######",
        "...........",
        "...........",
        "...........",
        "...........",
        "...........",
    });
    // The draw field has the exact type of IFillArc, IDrawArc and IDrawEnclosedArc, so all three
    // must share this signature.
    struct {
        const char *what;
        int (*draw)(IImage *, IGC *, int, int, int, int, double, double);
        // A reference to the three local pictures, which outlive the loop that reads them.
        const std::string &picture;
    } cases[] = {
        {"fill", IFillArc, fill},
        {"outline", IDrawArc, outline},
        {"enclosed", IDrawEnclosedArc, slice},
    };
    for (auto &c : cases) {
        Image im = new_image(11, 11);
        GC gc = new_gc();
        // Centre (5, 5), both radii 5, angles 0 to 90. The enclosed picture is the outline plus
        // the two radii: column 5 from row 0 down, and row 5 from column 5 to 10.
        EXPECT_EQ(c.draw(im.get(), gc.get(), 5, 5, 5, 5, 0.0, 90.0), 0) << c.what;
        Image back = png_round_trip(im.get());
        EXPECT_EQ(art(back.get()), c.picture) << c.what;
    }
}

TEST(Arcs, WholeDiscAndEllipse)
{
    Image im = new_image(9, 9);
    GC gc = new_gc();
    EXPECT_EQ(IFillArc(im.get(), gc.get(), 4, 4, 4, 4, 0.0, 360.0), 0);
    // Read from memory without a PNG round trip. The disc of radius 4 has one pixel in its top and
    // bottom rows and all nine in its middle row.
    EXPECT_EQ(art(im.get()), rows({
                                 "....#....",
                                 "..#####..",
                                 ".#######.",
                                 ".#######.",
                                 "#########",
                                 ".#######.",
                                 ".#######.",
                                 "..#####..",
                                 "....#....",
                             }));
    // An outline leaves the inside alone; an ellipse takes both radii.
    Image e = new_image(11, 5);
    // The same GC draws this outline after the disc: radii 5 across and 2 down, centred at (5, 2).
    EXPECT_EQ(IDrawArc(e.get(), gc.get(), 5, 2, 5, 2, 0.0, 360.0), 0);
    EXPECT_EQ(art(e.get()), rows({
                                "...........",
                                ".#########.",
                                ".#.......##",
                                ".#########.",
                                "...........",
                            }));
}

TEST(Arcs, BadAngles)
{
    Image im = new_image(4, 4);
    GC gc = new_gc();
    // Each bad angle, whether NaN, infinite or far too large, must be refused before anything is
    // drawn, as the blank picture below checks.
    EXPECT_EQ(IDrawArc(im.get(), gc.get(), 2, 2, 2, 2, NAN, 90.0), IERR_INVALID_ARGUMENT);
    EXPECT_EQ(IFillArc(im.get(), gc.get(), 2, 2, 2, 2, 0.0, INFINITY), IERR_INVALID_ARGUMENT);
    EXPECT_EQ(IDrawEnclosedArc(im.get(), gc.get(), 2, 2, 2, 2, 0.0, 1e12), IERR_INVALID_ARGUMENT);
    EXPECT_EQ(art(im.get()), rows({"....", "....", "....", "...."}));
    // A huge radius still ends, with the disc covering the image.
    EXPECT_EQ(IFillArc(im.get(), gc.get(), 2, 2, 2000000000, 2000000000, 0.0, 360.0), 0);
    EXPECT_EQ(art(im.get()), rows({"####", "####", "####", "####"}));
}

TEST(Clipping, EveryPrimitiveStaysInsideTheClip)
{
    // A solid black 10 by 10 source for the two copy cases.
    Image src = new_image(10, 10);
    GC black = new_gc();
    IFillRectangle(src.get(), black.get(), 0, 0, 10, 10);
    // This triangle covers every pixel with x + y up to 15. That includes the whole clipped block,
    // whose largest sum is 12.
    int tri[] = {-5, -5, 20, -5, -5, 20};
    struct {
        const char *what;
        // A std::function holds the cases because the polygon and copy lambdas capture tri and src
        // by reference, which a plain function pointer cannot hold.
        std::function<int(IImage *, IGC *)> draw;
    } cases[] = {
        {"points", [](IImage *i, IGC *g) {
             for (int y = 0; y < 10; y++)
                 for (int x = 0; x < 10; x++)
                     IDrawPoint(i, g, x, y);
             return 0;
         }},
        {"lines", [](IImage *i, IGC *g) {
             ISetLineWidth(g, 3);
             // With width 3, these slanted lines step one row at a time from y = -2, so together
             // they cover the clipped block.
             for (int y = -2; y < 12; y++)
                 IDrawLine(i, g, -5, y, 15, y + 3);
             return 0;
         }},
        {"rectangle", [](IImage *i, IGC *g) { return IFillRectangle(i, g, 0, 0, 10, 10); }},
        {"polygon", [&](IImage *i, IGC *g) { return IFillPolygon(i, g, tri, 3); }},
        {"arc", [](IImage *i, IGC *g) { return IFillArc(i, g, 5, 5, 8, 8, 0, 360); }},
        {"copy", [&](IImage *i, IGC *g) { return ICopyImage(src.get(), i, g, 0, 0, 10, 10, 0, 0); }},
        {"scaled copy", [&](IImage *i, IGC *g) { return ICopyImageScaled(src.get(), i, g, 0, 0, 5, 5, 0, 0, 10, 10); }},
    };
    for (auto &c : cases) {
        Image im = new_image(10, 10);
        GC gc = new_gc();
        // Whatever each primitive covers, only the 4 by 4 block of columns and rows 3 to 6 may end
        // up inked.
        IImageClipOn(im.get(), 6, 6, 3, 3);
        EXPECT_EQ(c.draw(im.get(), gc.get()), 0) << c.what;
        Image back = png_round_trip(im.get());
        EXPECT_EQ(art(back.get()), rows({
                                       "..........",
                                       "..........",
                                       "..........",
                                       "...####...",
                                       "...####...",
                                       "...####...",
                                       "...####...",
                                       "..........",
                                       "..........",
                                       "..........",
                                   }))
            << c.what;
    }
}

TEST(Copies, TransparencyGreyAndScaling)
{
    GC gc = new_gc();
    int green = IAllocColor(0, 255, 0), red = IAllocColor(255, 0, 0), blue = IAllocColor(0, 0, 255);
    ISetForeground(gc.get(), green);

    // A source with white made transparent keeps the destination there.
    Image src = new_image(3, 1);
    GC pen = new_gc();
    ISetForeground(pen.get(), red);
    IDrawPoint(src.get(), pen.get(), 0, 0);
    ISetForeground(pen.get(), blue);
    IDrawPoint(src.get(), pen.get(), 2, 0);
    ISetTransparent(src.get(), 1);
    Image dst = new_image(4, 1);
    IFillRectangle(dst.get(), gc.get(), 0, 0, 4, 1);
    // The green destination is copied over from x = 1. Pixel 0 keeps green, 1 takes red, 2 keeps
    // green because the source's middle pixel is white and transparent, and 3 takes blue.
    EXPECT_EQ(ICopyImage(src.get(), dst.get(), gc.get(), 0, 0, 3, 1, 1, 0), 0);
    Image back = png_round_trip(dst.get());
    EXPECT_EQ(rgb(back.get(), 0, 0), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(rgb(back.get(), 1, 0), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(rgb(back.get(), 2, 0), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(rgb(back.get(), 3, 0), (std::array<int, 3>{0, 0, 255}));
    // The GC's own foreground comes back after the copy.
    EXPECT_EQ(gc->foreground.handle, green);

    // A grey source pixel v copies as (v, v, v).
    Image grey = new_image(1, 1, IIMAGE_GREY);
    // The grey byte is written straight into the buffer, and the result is read from memory
    // without a PNG round trip.
    grey->pixels[0] = 77;
    Image rgbdst = new_image(1, 1);
    EXPECT_EQ(ICopyImage(grey.get(), rgbdst.get(), gc.get(), 0, 0, 1, 1, 0, 0), 0);
    EXPECT_EQ(rgb(rgbdst.get(), 0, 0), (std::array<int, 3>{77, 77, 77}));

    // Scaling samples the nearest source pixel below.
    Image quad = new_image(2, 2);
    ISetForeground(pen.get(), red);
    IDrawPoint(quad.get(), pen.get(), 1, 0);
    ISetForeground(pen.get(), blue);
    IDrawPoint(quad.get(), pen.get(), 0, 1);
    Image big = new_image(5, 4);
    // The 2 by 2 source is stretched to 4 by 4 at x = 1, so each source pixel fills a 2 by 2
    // block. Columns 1-2 come from source column 0 and columns 3-4 from column 1. Column 0 is
    // never checked.
    EXPECT_EQ(ICopyImageScaled(quad.get(), big.get(), gc.get(), 0, 0, 2, 2, 1, 0, 4, 4), 0);
    Image bigback = png_round_trip(big.get());
    for (int y = 0; y < 4; y++)
        for (int x = 1; x < 5; x++) {
            std::array<int, 3> want = x >= 3 && y < 2   ? std::array<int, 3>{255, 0, 0}
                                      : x < 3 && y >= 2 ? std::array<int, 3>{0, 0, 255}
                                                        : std::array<int, 3>{255, 255, 255};
            EXPECT_EQ(rgb(bigback.get(), x, y), want) << x << "," << y;
        }
}

TEST(Copies, SourceRectangleBeyondTheSource)
{
    // Only the part of the source rectangle that lies in the source image
    // is copied; the rest leaves the destination as it was.
    GC gc = new_gc();
    Image src = new_image(2, 2);
    IFillRectangle(src.get(), gc.get(), 0, 0, 2, 2);
    Image dst = new_image(4, 4);
    // The source rectangle starts at (-1, -1), so the 2 by 2 image lands one pixel in, at
    // destination (1, 1) to (2, 2).
    EXPECT_EQ(ICopyImage(src.get(), dst.get(), gc.get(), -1, -1, 4, 4, 0, 0), 0);
    EXPECT_EQ(art(dst.get()), rows({"....", ".##.", ".##.", "...."}));
    Image dst2 = new_image(4, 4);
    // The scale is 1 here (4 to 4). Of the rectangle from (1, 1), only source pixel (1, 1) lies in
    // the image, and it lands at destination (0, 0).
    EXPECT_EQ(ICopyImageScaled(src.get(), dst2.get(), gc.get(), 1, 1, 4, 4, 0, 0, 4, 4), 0);
    EXPECT_EQ(art(dst2.get()), rows({"#...", "....", "....", "...."}));
    // A zero source width and a negative destination width are both refused.
    EXPECT_EQ(ICopyImageScaled(src.get(), dst2.get(), gc.get(), 0, 0, 0, 2, 0, 0, 4, 4), IERR_INVALID_ARGUMENT);
    EXPECT_EQ(ICopyImageScaled(src.get(), dst2.get(), gc.get(), 0, 0, 2, 2, 0, 0, -4, 4), IERR_INVALID_ARGUMENT);
}

TEST(GreyImages, DrawingStoresTheRedComponent)
{
    Image im = new_image(3, 1, IIMAGE_GREY);
    GC gc = new_gc();
    // Red 90 is the only component that reaches a grey pixel.
    ISetForeground(gc.get(), IAllocColor(90, 10, 200));
    IDrawLine(im.get(), gc.get(), 0, 0, 1, 0);
    EXPECT_EQ(im->pixels[0], 90);
    EXPECT_EQ(im->pixels[1], 90);
    // The line from 0 to 1 inks two pixels, and the third keeps the blank value 255.
    EXPECT_EQ(im->pixels[2], 255);

    // A fill writes one byte a pixel, inside the clip.
    Image box = new_image(4, 3, IIMAGE_GREY);
    // The box is only 3 rows tall, so the clip leaves columns 1-2 of rows 1-2 drawable.
    IImageClipOn(box.get(), 1, 1, 2, 5);
    EXPECT_EQ(IFillRectangle(box.get(), gc.get(), 0, 0, 4, 3), 0);
    // 12 is 4 times 3, so the whole buffer is compared byte for byte. Row 0 and the outer columns
    // stay 0xff, and the four clipped pixels hold 0x5a, which is 90.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(box->pixels), 12),
              std::string("\xff\xff\xff\xff\xff\x5a\x5a\xff\xff\x5a\x5a\xff", 12));
}

}  // namespace
