// The arrows dialog on a graph of the demo database: the program's display
// window in this process with the installed interpreter, texts added and
// edited as the Annotate items do, the arrows dialog opened by the
// annotation dialog's Arrows button, the list and the controls used by the
// pointer, and the arrow objects of the text read back.  It saves the
// picture of the dialog beside a graph with arrows
// (docs/images/dialogs/arrows.png, into $VX_IMAGE_DIR when set).

#include "fdroadkit.h"  // first: gtest before the X headers

#include "dlannot.h"
#include "dlarrow.h"
#include "dlkit.h"
#include "dlvalues.h"
#include "fdkit.h"
#include "fmtdialogs.h"
#include "goobj.h"
#include "goobjtext.h"
#include "mnform.h"
#include "vxtest.h"

#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace dygk;
namespace fs = std::filesystem;

constexpr int ANNOT = 52, ARROWS = 56;

using fdroad::dialog;
using fdroad::up;
Widget named(const char *path) { return fdroad::named(ARROWS, path); }

GoGraph *graph = nullptr;
std::vector<int> texts_made;

// The controls of the chosen arrow.
struct Controls {
    Widget origin, style, colour, size, angle, thick, opaque, tip[3];
};
Controls controls()
{
    return {named("mainform/frame2/f2_form/originO"), named("mainform/frame3/f3_form/styleO"),
            named("mainform/frame3/f3_form/colourB"), named("mainform/frame3/f3_form/sizeSC"),
            named("mainform/frame3/f3_form/angleSC"), named("mainform/frame3/f3_form/thickSC"),
            named("mainform/frame3/f3_form/opaqueT"),
            {named("mainform/frame2/f2_form/xT"), named("mainform/frame2/f2_form/yT"),
             named("mainform/frame2/f2_form/zT")}};
}

int scale_of(Widget s)
{
    int v = 0;
    XmScaleGetValue(s, &v);
    return v;
}

// An arrow object's settings as the dialog would hold them.
struct Settings {
    int origin, colour, tip, angle, size, thickness, opaque;
    std::string x, y, z;
    bool operator==(const Settings &) const = default;
};
void PrintTo(const Settings &s, std::ostream *os)
{
    *os << "{origin " << s.origin << " colour " << s.colour << " tip " << s.tip << " angle " << s.angle << " size "
        << s.size << " thickness " << s.thickness << " opaque " << s.opaque << " x \"" << s.x << "\" y \"" << s.y
        << "\" z \"" << s.z << "\"}";
}
int iprop(int property, int id)
{
    const auto *v = static_cast<const int *>(goprop_go_property(graph, property, id, 0));
    return v ? *v : -999;
}
std::string sprop(int property, int id)
{
    const auto *v = static_cast<const char *>(goprop_go_property(graph, property, id, 0));
    return v ? v : "";
}
Settings settings_of(int id)
{
    return {iprop(GP_ORIGIN, id),      iprop(GP_FGCOL, id),        iprop(GP_ARROW_TIP, id),
            iprop(GP_ARROW_HANGLE, id), iprop(GP_ARROW_SCALE, id), iprop(GP_LINEW, id),
            iprop(GP_OPAQUE, id),      sprop(GP_ARROW_X, id),      sprop(GP_ARROW_Y, id),
            sprop(GP_ARROW_Z, id)};
}
std::vector<Settings> settings_of_text(int text)
{
    std::vector<Settings> all;
    for (int id : gobj_go_get_arrows(graph, text))
        all.push_back(settings_of(id));
    return all;
}
void set_int(int property, int id, int value) { goprop_go_set_property(graph, property, id, &value); }
void set_text(int property, int id, const char *value) { goprop_go_set_property(graph, property, id, value); }

// A new arrow on a text made behind the dialog's back.
int make_arrow(int text, const char *x, const char *y, int size = 15)
{
    const int id = gobj_go_create_arrow(graph, text);
    EXPECT_GE(id, 0);
    set_text(GP_ARROW_X, id, x);
    set_text(GP_ARROW_Y, id, y);
    set_int(GP_ARROW_SCALE, id, size);
    return id;
}

int items() { return static_cast<int>(dlarrow_entries().size()); }
int list_count()
{
    int n = 0;
    XtVaGetValues(dlarrow_list(), XmNitemCount, &n, nullptr);
    return n;
}
int selected()
{
    int *pos = nullptr, n = 0;
    int p = XmListGetSelectedPos(dlarrow_list(), &pos, &n) && n > 0 ? pos[0] : 0;
    XtFree(reinterpret_cast<char *>(pos));
    return p;
}
std::string item_text(int position)
{
    XmString *list = nullptr;
    int n = 0;
    XtVaGetValues(dlarrow_list(), XmNitems, &list, XmNitemCount, &n, nullptr);
    return position >= 1 && position <= n ? vxdl::xmstring(list[position - 1]) : "";
}

// The list, what the dialog holds and the text's arrow objects are the same.
void expect_agree(int text)
{
    std::vector<int> held;
    for (const ArrowInfo &a : dlarrow_entries())
        held.push_back(a.id);
    std::vector<int> objects = gobj_go_get_arrows(graph, text);
    std::sort(held.begin(), held.end());
    std::sort(objects.begin(), objects.end());
    EXPECT_EQ(held, objects);
    EXPECT_EQ(list_count(), items());
    for (int i = 0; i < list_count(); i++)
        EXPECT_EQ(item_text(i + 1), "arrow" + std::to_string(i));
}

// Add text, as the Annotate item does: a new text and the dialog on it.
int add_text(const char *body)
{
    mnform_mn_add_text(nullptr);
    EXPECT_TRUE(vxdl::pump_until([] { return up(ANNOT); }));
    EXPECT_TRUE(vxdl::wait_viewable(dlannot_text_widget()));
    vxdl::set_text(dlannot_text_widget(), body);
    texts_made.push_back(mnform_mn_text_value()->id);
    return texts_made.back();
}

// Edit text of a text picked on the canvas.
void edit_text(int id)
{
    AnnotValue *v = mnform_mn_text_value();
    v->graph = graph;
    v->id = id;
    v->mode = ANNOT_EDIT;
    v->body[0] = '\0';
    mnmisc_mn_register(ANNOT, v, mnform_annot_apply);
    dialog(ANNOT)->setval(dialog(ANNOT), v);
    mnmisc_mn_popup_dialog(nullptr, ANNOT, 3);
    ASSERT_TRUE(vxdl::pump_until([] { return up(ANNOT); }));
    ASSERT_TRUE(vxdl::wait_viewable(dlannot_text_widget()));
}

void open_arrows()
{
    vxdl::press(dlannot_button(ARROWS));
    ASSERT_TRUE(vxdl::pump_until([] { return up(ARROWS); }));
    ASSERT_TRUE(vxdl::wait_viewable(dlarrow_list()));
    EXPECT_TRUE(dlannot_used(ARROWS));
}

void ok(int id)
{
    vxdl::press_box(dialog(id)->widget, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([id] { return !up(id); })) << id;
}
void cancel(int id)
{
    vxdl::press_box(dialog(id)->widget, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([id] { return !up(id); })) << id;
}

void add_arrow()
{
    const int before = items();
    vxdl::click(dlarrow_add_button());
    ASSERT_TRUE(vxdl::pump_until([&] { return items() == before + 1; }));
    vxdl::pump_idle();
}
void delete_arrow()
{
    const int before = items();
    vxdl::click(dlarrow_delete_button());
    ASSERT_TRUE(vxdl::pump_until([&] { return items() == before - 1; }));
    vxdl::pump_idle();
}
void choose_item(int position)
{
    vxdl::click_item(dlarrow_list(), position);
    ASSERT_TRUE(vxdl::pump_until([&] { return selected() == position; })) << position;
    vxdl::pump_idle();
}

using fdroad::choose_nth;

void expect_reset(const Controls &c)
{
    EXPECT_EQ(fd_style_get(c.colour), 3);
    EXPECT_EQ(scale_of(c.angle), 10);
    EXPECT_EQ(scale_of(c.size), 5);
    EXPECT_EQ(scale_of(c.thick), 0);
    EXPECT_EQ(dlmain_get_option(c.origin), 7);
    EXPECT_EQ(dlmain_get_option(c.style), 0);
    for (Widget t : c.tip)
        EXPECT_EQ(vxdl::text(t), "");
    EXPECT_EQ(dlmain_get_toggle(c.opaque), 0);
}

using fdroad::Box;
using fdroad::root_box;

// The placement as the display window does it when the text has a place.
void place_unasked(int) { mnform_mn_apply_text(1); }

class Arrows : public fdroad::Road {
protected:
    static void SetUpTestSuite()
    {
        Road::SetUpTestSuite();
        graph = fdroad::as_graph(fdroad::run_query("DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE"));
        ASSERT_NE(graph, nullptr);
        dlannot_hooks.apply_text = place_unasked;
    }
    void TearDown() override
    {
        vxdl::cancel_pending();
        for (int id : {ARROWS, ANNOT})
            if (up(id))
                dialog(id)->popdown(dialog(id));
        vxdl::pump_idle();
    }
};

TEST_F(Arrows, ListAddAndDeleteAsTheUserSeesThem)
{
    const int text = add_text("Arrows");
    open_arrows();
    const Controls c = controls();
    // A text without arrows: an empty list, the starting values.
    EXPECT_EQ(list_count(), 0);
    expect_reset(c);
    // Add: arrow0, chosen, showing the new arrow's own settings.
    add_arrow();
    EXPECT_EQ(item_text(1), "arrow0");
    EXPECT_EQ(selected(), 1);
    const std::vector<int> ids = gobj_go_get_arrows(graph, text);
    ASSERT_EQ(ids.size(), 1u);
    const Settings fresh = settings_of(ids[0]);
    EXPECT_EQ(dlmain_get_option(c.origin), fresh.origin);
    EXPECT_EQ(fd_style_get(c.colour), fresh.colour);
    EXPECT_EQ(scale_of(c.size), fresh.size);
    EXPECT_EQ(scale_of(c.angle), fresh.angle);
    expect_agree(text);
    // Deleting the only arrow empties the list and resets the controls.
    delete_arrow();
    EXPECT_EQ(list_count(), 0);
    EXPECT_TRUE(gobj_go_get_arrows(graph, text).empty());
    expect_reset(c);
    // Nothing chosen: Delete does nothing.
    vxdl::click(dlarrow_delete_button());
    vxdl::pump_idle();
    EXPECT_EQ(list_count(), 0);

    // Three, the last chosen and deleted: the first is chosen.
    for (int k = 0; k < 3; k++)
        add_arrow();
    EXPECT_EQ(selected(), 3);
    const std::vector<int> three = gobj_go_get_arrows(graph, text);
    ASSERT_EQ(three.size(), 3u);
    vxdl::retype(c.tip[0], "17");  // the first arrow's edit, held
    choose_item(1);
    vxdl::retype(c.tip[0], "11");
    choose_item(3);
    delete_arrow();
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(vxdl::text(c.tip[0]), "11") << "the first arrow's held edit shows";
    expect_agree(text);
    // The first of two deleted: the one that took its place is chosen.
    delete_arrow();
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(list_count(), 1);
    EXPECT_EQ(dlarrow_entries()[0].id, three[1]);
    expect_agree(text);
    ok(ARROWS);
    EXPECT_EQ(sprop(GP_ARROW_X, three[1]), "") << "the arrow left was never edited";
    EXPECT_EQ(gobj_go_get_arrows(graph, text), std::vector<int>{three[1]});
    cancel(ANNOT);
    EXPECT_EQ(gobj_go_get_arrows(graph, text), std::vector<int>{three[1]}) << "OK in the arrows dialog holds";
}

TEST_F(Arrows, EditsAreHeldUntilOkAndWhatNobodyTouchedStays)
{
    const int text = add_text("Held");
    const int a = make_arrow(text, "100", "200");
    const int b = make_arrow(text, "300", "400");
    // Values the controls cannot show: a size past the scale, an angle
    // below it, a thickness past it, a colour past the pictures, an opaque
    // flag other than 0 and 1, a tip of the twelve characters a field shows.
    set_int(GP_ARROW_SCALE, b, 90);
    set_int(GP_ARROW_HANGLE, b, 5);
    set_int(GP_LINEW, b, 40);
    set_int(GP_OPAQUE, b, 7);
    set_text(GP_ARROW_Y, b, " 1234567890 ");
    const Settings b_before = settings_of(b);
    open_arrows();
    const Controls c = controls();
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(vxdl::text(c.tip[0]), "100");
    // The first arrow changed by the pointer and the keyboard.
    vxdl::retype(c.tip[0], "  150 ");
    vxdl::retype(c.tip[2], "9");
    choose_nth(c.style, "styleB", 1);
    choose_nth(c.origin, "originB", 2);
    vxdl::click(c.opaque);
    ASSERT_TRUE(vxdl::pump_until([&] { return dlmain_get_toggle(c.opaque) == 1; }));
    XmScaleSetValue(c.size, 33);
    // The second shown and left; back to the first: its edits were held.
    choose_item(2);
    EXPECT_EQ(vxdl::text(c.tip[0]), "300");
    EXPECT_EQ(scale_of(c.size), 50);
    EXPECT_EQ(scale_of(c.angle), 10);
    choose_item(1);
    EXPECT_EQ(vxdl::text(c.tip[0]), "150");
    EXPECT_EQ(vxdl::text(c.tip[2]), "9");
    EXPECT_EQ(scale_of(c.size), 33);
    EXPECT_EQ(dlmain_get_option(c.style), 1);
    // A click on the chosen arrow takes the choice away: what is held is
    // still written at OK.
    vxdl::click_item(dlarrow_list(), 1);
    vxdl::pump_idle();
    EXPECT_EQ(selected(), 0);
    // Nothing reached the arrows yet.
    EXPECT_EQ(sprop(GP_ARROW_X, a), "100");
    EXPECT_EQ(iprop(GP_ARROW_TIP, a), 0);
    ok(ARROWS);
    EXPECT_EQ(sprop(GP_ARROW_X, a), "150");
    EXPECT_EQ(sprop(GP_ARROW_Y, a), "200");
    EXPECT_EQ(sprop(GP_ARROW_Z, a), "9");
    EXPECT_EQ(iprop(GP_ARROW_TIP, a), 1);
    EXPECT_EQ(iprop(GP_ORIGIN, a), 2);
    EXPECT_EQ(iprop(GP_OPAQUE, a), 1);
    EXPECT_EQ(iprop(GP_ARROW_SCALE, a), 33);
    EXPECT_EQ(settings_of(b), b_before) << "the untouched arrow keeps what its controls could not show";
    EXPECT_FALSE(dlarrow_snapshot_held());
    // The annotation dialog's OK reads the arrows dialog again: no harm.
    ok(ANNOT);
    EXPECT_EQ(sprop(GP_ARROW_X, a), "150");
    EXPECT_EQ(settings_of(b), b_before);
}

TEST_F(Arrows, ClosingWithoutOkPutsTheArrowsBackOntoTheirText)
{
    enum Way { CANCEL, WM_CLOSE, ANNOT_CANCEL };
    for (Way way : {CANCEL, WM_CLOSE, ANNOT_CANCEL}) {
        SCOPED_TRACE(way);
        const int text = add_text("Back");
        make_arrow(text, "1", "2", 20);
        make_arrow(text, "3", "4", 25);
        const std::vector<Settings> before = settings_of_text(text);
        open_arrows();
        ASSERT_EQ(list_count(), 2);
        add_arrow();
        choose_item(1);
        delete_arrow();
        vxdl::retype(controls().tip[0], "99");
        EXPECT_EQ(gobj_go_get_arrows(graph, text).size(), 2u);
        switch (way) {
        case CANCEL: cancel(ARROWS); break;
        case WM_CLOSE:
            vxdl::wm_close(dialog(ARROWS)->widget);
            ASSERT_TRUE(vxdl::pump_until([] { return !up(ARROWS); }));
            break;
        case ANNOT_CANCEL: cancel(ANNOT); break;
        }
        EXPECT_FALSE(up(ARROWS));
        // Gone at once: the arrows as the opening found them.
        EXPECT_EQ(settings_of_text(text), before);
        EXPECT_FALSE(dlarrow_snapshot_held());
        // The next opening shows them, and list, held entries and objects agree.
        if (!up(ANNOT))
            edit_text(text);
        open_arrows();
        EXPECT_EQ(list_count(), 2);
        expect_agree(text);
        EXPECT_EQ(vxdl::text(controls().tip[0]), "1");
        ok(ARROWS);
        EXPECT_EQ(settings_of_text(text), before);
        cancel(ANNOT);
    }

    // An opening of another text, while the first one's is still open,
    // puts nothing of the first onto it: the first's arrows go back onto
    // the first.
    const int first = add_text("First");
    make_arrow(first, "5", "6");
    const std::vector<Settings> first_before = settings_of_text(first);
    vxdl::set_text(dlannot_text_widget(), "First");
    ok(ANNOT);
    const int second = add_text("Second");
    make_arrow(second, "7", "8");
    make_arrow(second, "9", "10");
    const std::vector<Settings> second_before = settings_of_text(second);
    ok(ANNOT);
    edit_text(first);
    open_arrows();
    add_arrow();
    add_arrow();
    edit_text(second);
    open_arrows();
    EXPECT_EQ(settings_of_text(first), first_before);
    EXPECT_EQ(settings_of_text(second), second_before);
    EXPECT_EQ(list_count(), 2);
    expect_agree(second);
    cancel(ANNOT);
    EXPECT_EQ(settings_of_text(second), second_before);
    EXPECT_EQ(settings_of_text(first), first_before);
}

TEST_F(Arrows, ThirtyOneArrowsAreListedAndAllWrittenAtOk)
{
    const int text = add_text("Many");
    for (int k = 0; k < 31; k++)
        make_arrow(text, std::to_string(k).c_str(), "1");
    open_arrows();
    EXPECT_EQ(list_count(), 31);
    EXPECT_EQ(item_text(31), "arrow30");
    expect_agree(text);
    // Every arrow changed behind the dialog: OK writes each from what it holds.
    for (int id : gobj_go_get_arrows(graph, text))
        set_int(GP_ARROW_TIP, id, 1);
    // The thirty-second, added past the block of thirty, chosen and seen.
    add_arrow();
    EXPECT_EQ(selected(), 32);
    EXPECT_EQ(item_text(32), "arrow31");
    vxdl::retype(controls().tip[0], "31");
    choose_item(31);
    EXPECT_EQ(vxdl::text(controls().tip[0]), "30");
    ok(ARROWS);
    const std::vector<Settings> after = settings_of_text(text);
    ASSERT_EQ(after.size(), 32u);
    for (size_t k = 0; k < after.size(); k++) {
        EXPECT_EQ(after[k].tip, 0) << k;
        EXPECT_EQ(after[k].x, std::to_string(k)) << k;
    }
    cancel(ANNOT);
}

std::string number(double v)
{
    char text[32];
    snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// Last: the picture of the documentation, two arrows typed into the
// dialog from a note to points of the line, the dialog beside the graph.
TEST_F(Arrows, Picture)
{
    // The other tests' texts go, with their arrows.
    for (int id : texts_made)
        gobj_go_set_text_object(graph, id, "", nullptr);
    const int text = add_text("Busy days");
    set_int(GP_POSITION, text, 0);
    const double h = 5200, v = 8800;
    goprop_go_set_property(graph, GP_HOFFSET, text, &h);
    goprop_go_set_property(graph, GP_VOFFSET, text, &v);
    set_int(GP_FGCOL, text, 3);
    open_arrows();
    const Controls c = controls();
    const int dataset = dsmgr_ds_current();
    const int origins[2] = {0, 2};
    const std::vector<fdroad::Point> points = fdroad::points_of(graph, dataset);
    ASSERT_GE(points.size(), 182u);
    int k = 0;
    for (int n : {100, 182}) {
        add_arrow();
        const fdroad::Point p = points[n - 1];
        vxdl::retype(c.tip[0], number(p.x));
        vxdl::retype(c.tip[1], number(p.y));
        choose_nth(c.style, "styleB", 1);
        choose_nth(c.origin, "originB", origins[k++]);
        XmScaleSetValue(c.size, 12);
        vxdl::click(c.opaque);
        ASSERT_TRUE(vxdl::pump_until([&] { return dlmain_get_toggle(c.opaque) == 1; }));
    }
    ok(ARROWS);
    ok(ANNOT);
    const std::vector<Settings> drawn = settings_of_text(text);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].x, number(points[181].x));
    edit_text(text);
    open_arrows();
    choose_item(2);
    {
        // The arrows dialog right of the graph, the annotation dialog below it.
        const Box g = root_box(canvas());
        Widget shell = XtParent(dialog(ARROWS)->widget);
        XtVaSetValues(shell, XmNx, g.x + g.width + 4, XmNy, g.y, nullptr);
        XtVaSetValues(XtParent(dialog(ANNOT)->widget), XmNx, g.x, XmNy, g.y + g.height + 40, nullptr);
        ASSERT_TRUE(vxdl::pump_until([&] {
            return root_box(dialog(ARROWS)->widget).x == g.x + g.width + 4 &&
                   root_box(dialog(ANNOT)->widget).y == g.y + g.height + 40;
        }));
        fdroad::save_dialog_picture("arrows.png", {canvas(), dialog(ARROWS)->widget}, scratch);
        const char *dir = getenv("VX_IMAGE_DIR");
        EXPECT_TRUE(fs::file_size((dir ? fs::path(dir) / "dialogs" : scratch) / "arrows.png") > 1000);
    }
    cancel(ANNOT);
    EXPECT_EQ(settings_of_text(text), drawn);
}

}  // namespace
