// The colour-map editor on the test display (24-bit TrueColor, and the
// 8-bit PseudoColor server): made as start-up makes it on the display
// shell, its palette bound by the application defaults' translations and
// worked with real pointer input through XTest; what it draws is read
// back from the window (pixel values through the X colour map).  Covers a
// click, a drag over three rows with its xor and plain outlines, the
// sliders, a Linear run, cut and paste, the clip menu's sensitivity,
// Reset from the private copy and the copy's life.  It saves the picture
// of the dialog with a run selected (docs/images/dialogs/cme.png, into
// $VX_IMAGE_DIR when set).

#include "fdtestkit.h"

#include "dlcme.h"
#include "dypicture.h"
#include "vxtest_x.h"

#include <Xm/Scale.h>
#include <X11/extensions/XTest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int CME = 48;
DialogRecord *rec() { return &dlmain_dialogs[CME]; }
Display *dpy() { return vxdl::app().display; }
const CmeWidgets &w() { return dlcme_widgets(); }
Window area_window() { return XtWindow(w().area); }

using Rgb = std::vector<long>;

long ncolours() { return glist_GGetListLen(gstyle_GGetColourMap(nullptr, 0)->colours); }
// The library's colours as 0xRRGGBB, 8-bit components as the palette reads them.
long rgb_of(long cell)
{
    long rgb[3], hsv[3];
    gpalette_GColourMapGetPaletteEntry(nullptr, cell, rgb, hsv);
    return rgb[0] << 16 | rgb[1] << 8 | rgb[2];
}
Rgb map_rgb()
{
    Rgb out;
    for (long i = 0; i < ncolours(); i++)
        out.push_back(rgb_of(i));
    return out;
}

// The pixel value at a point of the palette, and the colour the server's
// colour map gives it.
unsigned long pixel_at(int x, int y)
{
    XImage *im = XGetImage(dpy(), area_window(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!im)
        return ~0UL;
    const unsigned long p = XGetPixel(im, 0, 0);
    XDestroyImage(im);
    return p;
}
long shown(unsigned long pixel)
{
    unsigned char use = static_cast<unsigned char>(gcolmap_GIsPrivateColourMap());
    unsigned long map = 0;
    gcolmap_GColourCells()->CMInfo(dpy(), &use, &map);
    XColor c{};
    c.pixel = pixel;
    XQueryColor(dpy(), map ? static_cast<Colormap>(map) : DefaultColormapOfScreen(XtScreen(w().area)), &c);
    return long(c.red >> 8) << 16 | long(c.green >> 8) << 8 | long(c.blue >> 8);
}
// The middle of a cell, away from its outline.
int cx(long cell) { return static_cast<int>(24 * (cell % 16) + 12); }
int cy(long cell) { return static_cast<int>(24 * (cell / 16) + 12); }
long cell_shows(long cell) { return shown(pixel_at(cx(cell), cy(cell))); }
// A cell drawn with its colour's pixel, which the server shows as the
// colour's 16-bit components (within one step of 8 bits).
bool shows_its_colour(long cell)
{
    const GColour *c = gcolour_GGetColour(gstyle_GGetColourMap(nullptr, 0)->colours, cell);
    const unsigned long p = pixel_at(cx(cell), cy(cell));
    if (c->pixel < 0 || p != static_cast<unsigned long>(c->pixel))
        return false;
    const long s = shown(p);
    const long want[3] = {c->red >> 8, c->green >> 8, c->blue >> 8};
    for (int i = 0; i < 3; i++)
        if (std::labs(((s >> (16 - 8 * i)) & 255) - want[i]) > 1)
            return false;
    return true;
}

// ---- real pointer input -------------------------------------------------------------------

void root_of(int x, int y, int &rx, int &ry)
{
    Window child;
    XTranslateCoordinates(dpy(), area_window(), DefaultRootWindow(dpy()), x, y, &rx, &ry, &child);
}
void move_to(int x, int y)
{
    int rx, ry;
    root_of(x, y, rx, ry);
    XTestFakeMotionEvent(dpy(), DefaultScreen(dpy()), rx, ry, 0);
    XSync(dpy(), False);
    vxdl::pump_idle();
}
void button(int b, bool down)
{
    XTestFakeButtonEvent(dpy(), static_cast<unsigned>(b), down ? True : False, 0);
    XSync(dpy(), False);
    vxdl::pump_idle();
}
void click_cell(long cell, int b = 1)
{
    move_to(cx(cell), cy(cell));
    button(b, true);
    button(b, false);
}
// Presses at one cell, moves through `via` and holds the button at the
// last (released by the caller).
void drag_to(long from, std::initializer_list<long> via, int b = 1)
{
    move_to(cx(from), cy(from));
    button(b, true);
    for (long c : via)
        move_to(cx(c), cy(c));
}

bool sensitive(Widget x) { return XtIsSensitive(x); }
int scale(int i)
{
    int v = 0;
    XmScaleGetValue(w().sliders[i], &v);
    return v;
}
// Moves a slider as the user's drag ends: the value changes and the
// scale's value-changed callbacks run.
void slide(int i, int value)
{
    XmScaleSetValue(w().sliders[i], value);
    XmScaleCallbackStruct cb{};
    cb.reason = XmCR_VALUE_CHANGED;
    cb.value = value;
    XtCallCallbacks(w().sliders[i], XmNvalueChangedCallback, &cb);
    vxdl::pump_idle();
}

void dismiss(DialogRecord *r, int *done)
{
    r->popdown(r);
    *done = 1;
}

class ColourMapEditor : public ::testing::Test {
protected:
    static inline std::string tmp;
    static void SetUpTestSuite()
    {
        tmp = fs::temp_directory_path() / ("cme-x-" + std::to_string(getpid()));
        fs::create_directories(tmp);
        setenv("TMPDIR", tmp.c_str(), 1);
        ASSERT_TRUE(fdtest::start(16));
        dlcme_initialise_cme_dialog(rec());
        rec()->create(rec(), vxdl::app().other);
        rec()->dismiss = dismiss;
        const char *src = getenv("VX_SOURCE_DIR");
        ASSERT_NE(src, nullptr);
        ASSERT_TRUE(vxtest::override_translations(w().area, std::string(src) + "/data/app-defaults/Vostrelane",
                                                  "vostrelane.displayShell.cme_popup.cme.form1.frame1.cmapA.translations",
                                                  "Vostrelane.TopLevelShell.XmDialogShell.XmSelectionBox.XmForm.XmFrame."
                                                  "XmDrawingArea.Translations"));
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(tmp);
    }
    Rgb opened;
    void SetUp() override
    {
        ASSERT_NE(rec()->widget, nullptr);
        rec()->popup(rec(), 0, 0, 0, 4);
        ASSERT_TRUE(vxdl::wait_viewable(w().area));
        ASSERT_TRUE(vxdl::pump_until([] { return dlcme_has_canvas(); }));
        vxdl::pump_idle();
        opened = map_rgb();
    }
    void TearDown() override
    {
        // Back to the colours the map was opened with, for the next test.
        vxdl::press_box(rec()->widget, XmDIALOG_APPLY_BUTTON);
        vxdl::press_box(rec()->widget, XmDIALOG_CANCEL_BUTTON);
        vxdl::pump_idle();
    }
};

TEST_F(ColourMapEditor, PaletteShowsTheMapAndAClickSelectsACell)
{
    ASSERT_GE(ncolours(), 48);
    for (long c : {0L, 5L, 17L, 40L, ncolours() - 1})
        EXPECT_TRUE(shows_its_colour(c)) << c;
    // Nothing selected: everything grey but the menu's paste (no clip yet).
    for (int i = 0; i < 6; i++)
        EXPECT_FALSE(sensitive(w().sliders[i]));
    EXPECT_FALSE(sensitive(w().items[0]));
    click_cell(7);
    const CmeSelection s = dlcme_selection();
    EXPECT_TRUE(s.selected);
    EXPECT_EQ(s.start, 7);
    EXPECT_EQ(s.end, 7);
    for (int i = 0; i < 6; i++)
        EXPECT_TRUE(sensitive(w().sliders[i])) << i;
    for (Widget a : w().actions)
        EXPECT_FALSE(sensitive(a));
    EXPECT_EQ(long(scale(0)) << 16 | long(scale(1)) << 8 | scale(2), rgb_of(7));
    EXPECT_EQ(vxdl::label(w().label), "Cell 7");
    EXPECT_TRUE(sensitive(w().items[0]));
    EXPECT_FALSE(sensitive(w().items[2]));
}

TEST_F(ColourMapEditor, DragOverThreeRowsOutlinesTheRun)
{
    // A cell's pixel on the outline's top edge (cell 5) and inside the run.
    const unsigned long edge = pixel_at(130, 0), inner = pixel_at(cx(20), cy(20));
    const unsigned long left_edge = pixel_at(0, 40), outside = pixel_at(cx(2), 2);
    drag_to(5, {21, 40});
    EXPECT_TRUE(dlcme_selection().selecting);
    EXPECT_EQ(pixel_at(130, 0), edge ^ 128);
    EXPECT_EQ(pixel_at(0, 40), left_edge ^ 128);
    EXPECT_EQ(pixel_at(cx(20), cy(20)), inner);
    EXPECT_EQ(pixel_at(cx(2), 2), outside);
    button(1, false);
    const CmeSelection s = dlcme_selection();
    EXPECT_FALSE(s.selecting);
    EXPECT_EQ(s.start, 5);
    EXPECT_EQ(s.end, 40);
    const unsigned long white = WhitePixelOfScreen(XtScreen(w().area));
    EXPECT_EQ(pixel_at(130, 0), white);
    EXPECT_EQ(pixel_at(383, 30), white);
    EXPECT_EQ(pixel_at(0, 40), white);
    EXPECT_EQ(pixel_at(215, 60), white);
    EXPECT_EQ(pixel_at(cx(20), cy(20)), inner);
    for (int i = 0; i < 6; i++)
        EXPECT_FALSE(sensitive(w().sliders[i])) << i;
    for (Widget a : w().actions)
        EXPECT_TRUE(sensitive(a));
    EXPECT_EQ(vxdl::label(w().label), "Cells 5 to 40");
    // Button 2 near the start moves the start.
    move_to(cx(7), cy(7));
    button(2, true);
    button(2, false);
    EXPECT_EQ(dlcme_selection().start, 40);
    EXPECT_EQ(dlcme_selection().end, 7);
}

TEST_F(ColourMapEditor, SlidersSetTheCellAtOnce)
{
    click_cell(5);
    slide(0, 200);
    EXPECT_EQ(rgb_of(5) >> 16, 200);
    EXPECT_EQ(cell_shows(5) >> 16, 200);
    EXPECT_TRUE(shows_its_colour(5));
    // Hue, saturation and value follow; a value slide sets red, green, blue.
    slide(5, 50);
    EXPECT_EQ(scale(5), 50);
    EXPECT_TRUE(shows_its_colour(5));
    EXPECT_EQ(long(scale(0)) << 16 | long(scale(1)) << 8 | scale(2), rgb_of(5));
    // Cells around it are unchanged.
    EXPECT_EQ(rgb_of(4), opened[4]);
    EXPECT_EQ(rgb_of(6), opened[6]);
    EXPECT_TRUE(shows_its_colour(4));
}

TEST_F(ColourMapEditor, LinearCutAndPaste)
{
    drag_to(10, {20});
    button(1, false);
    vxdl::press(w().actions[2]);  // Linear
    for (long c = 10; c <= 20; c++)
        EXPECT_TRUE(shows_its_colour(c)) << c;
    EXPECT_EQ(rgb_of(10), opened[10]);
    EXPECT_EQ(rgb_of(20), opened[20]);
    const Rgb linear = map_rgb();
    // Cut 2-4: the cells after move down, the last colour repeats.
    drag_to(2, {4});
    button(1, false);
    EXPECT_FALSE(sensitive(w().items[2]));
    vxdl::press(w().items[0]);
    EXPECT_TRUE(dlcme_selection().clipped);
    EXPECT_TRUE(sensitive(w().items[2]));
    const long n = ncolours();
    for (long c = 2; c < n - 3; c++)
        EXPECT_EQ(rgb_of(c), linear[c + 3]) << c;
    for (long c = n - 3; c < n; c++)
        EXPECT_EQ(rgb_of(c), linear[n - 1]) << c;
    // Paste at 8: the three cut colours, the rest kept.
    click_cell(8);
    vxdl::press(w().items[2]);
    EXPECT_EQ(rgb_of(7), linear[10]);
    for (long k = 0; k < 3; k++)
        EXPECT_EQ(rgb_of(8 + k), linear[2 + k]) << k;
    EXPECT_EQ(rgb_of(11), linear[14]);
    for (long c = 0; c < n; c++)
        EXPECT_TRUE(shows_its_colour(c)) << c;
    // Paste keeps the clip; delete drops it.
    EXPECT_TRUE(sensitive(w().items[2]));
    vxdl::press(w().items[3]);
    EXPECT_FALSE(dlcme_selection().clipped);
    EXPECT_FALSE(sensitive(w().items[2]));
}

TEST_F(ColourMapEditor, ButtonThreeShowsTheMenu)
{
    click_cell(3);
    move_to(cx(3), cy(3));
    button(3, true);
    EXPECT_TRUE(vxdl::pump_until([] { return XtIsManaged(w().menu); }));
    button(3, false);
    XtUnmanageChild(w().menu);
    vxdl::pump_idle();
}

TEST_F(ColourMapEditor, ResetGivesBackTheOpenedColours)
{
    const std::string copy = dlcme_temp_path();
    ASSERT_FALSE(copy.empty());
    struct stat st {};
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, getuid());
    click_cell(5);
    slide(0, 17);
    slide(2, 230);
    drag_to(20, {30});
    button(1, false);
    vxdl::press(w().actions[0]);
    ASSERT_NE(map_rgb(), opened);
    click_cell(5);
    vxdl::press_box(rec()->widget, XmDIALOG_APPLY_BUTTON);
    EXPECT_EQ(map_rgb(), opened);
    for (long c = 0; c < ncolours(); c++)
        EXPECT_TRUE(shows_its_colour(c)) << c;
    EXPECT_EQ(long(scale(0)) << 16 | long(scale(1)) << 8 | scale(2), opened[5]);
    // Close removes the copy; opening again takes a new one of the map as it is.
    vxdl::press_box(rec()->widget, XmDIALOG_CANCEL_BUTTON);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(dlcme_temp_path().empty());
    rec()->popup(rec(), 0, 0, 0, 4);
    ASSERT_TRUE(vxdl::wait_viewable(w().area));
    EXPECT_TRUE(fs::exists(dlcme_temp_path()));
    click_cell(5);
    slide(0, 99);
    vxdl::press_box(rec()->widget, XmDIALOG_APPLY_BUTTON);
    EXPECT_EQ(map_rgb(), opened);
    // The window manager's close removes it too.
    const std::string again = dlcme_temp_path();
    vxdl::wm_close(rec()->widget);
    vxdl::pump_idle();
    EXPECT_FALSE(fs::exists(again));
    rec()->popup(rec(), 0, 0, 0, 4);
    ASSERT_TRUE(vxdl::wait_viewable(w().area));
}

TEST_F(ColourMapEditor, PlantedLinkIsLeftAlone)
{
    vxdl::press_box(rec()->widget, XmDIALOG_CANCEL_BUTTON);
    const std::string name = tmp + "/cmap" + std::to_string(getpid());
    const std::string target = tmp + "/target";
    { std::ofstream(target) << "mine"; }
    ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
    rec()->popup(rec(), 0, 0, 0, 4);
    ASSERT_TRUE(vxdl::wait_viewable(w().area));
    EXPECT_NE(dlcme_temp_path(), name);
    EXPECT_EQ(dlcme_temp_path().rfind(name + ".", 0), 0u) << dlcme_temp_path();
    std::ifstream t(target);
    std::string kept;
    t >> kept;
    EXPECT_EQ(kept, "mine");
    EXPECT_TRUE(fs::is_symlink(name));
    fs::remove(name);
}

TEST_F(ColourMapEditor, PictureWithARunSelected)
{
    drag_to(21, {37, 52});
    button(1, false);
    vxdl::pump_idle();
    const char *dir = getenv("VX_IMAGE_DIR");
    const fs::path out = (dir ? fs::path(dir) / "dialogs" : fs::path(tmp)) / "cme.png";
    Widget shell = XtParent(rec()->widget);
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    XtTranslateCoords(rec()->widget, 0, 0, &x, &y);
    XtVaGetValues(rec()->widget, XmNwidth, &width, XmNheight, &height, nullptr);
    (void)shell;
    const dypic::Picture all = dypic::grab(dpy(), DefaultRootWindow(dpy()));
    dypic::Picture p;
    p.width = width;
    p.height = height;
    for (int j = 0; j < p.height; j++)
        for (int i = 0; i < p.width; i++) {
            const long c = all.at(x + i, y + j);
            for (int sh : {16, 8, 0})
                p.rgb.push_back(static_cast<unsigned char>(c < 0 ? 0 : (c >> sh) & 255));
        }
    fs::create_directories(out.parent_path());
    EXPECT_TRUE(dypic::save_png(p, out.string())) << out;
}

}  // namespace
