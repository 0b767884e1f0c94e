// The graph options dialog on the test display, made as start-up makes it
// on the display shell with the 22 registered kinds: the groups each kind
// shows and their order on the screen, a format with every option changed
// through the dialog and back, another kind's groups shown and applied,
// the validated fields by typing, values the controls cannot show, and the
// missing-die colour from the colour box.

#include "fdtestkit.h"

#include "dlgopt.h"
#include "dlkit.h"
#include "fdkit.h"
#include "gomain.h"
#include "goprop.h"
#include "grkind.h"

#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using vxdl::app;

// Drives the graph options dialog on the test display through its public calls and simulated
// pointer and key input, and checks what it shows and what it writes against format records. The
// shared `dialog` is built once per suite; each test opens it on a format under slot 45, then
// reads back with getval or presses Apply, which writes into whatever record slot 45 holds at that
// moment. The helpers walk the dialog's own table from dlgopt_groups together with the property
// lookups, comparing limits as text and other fields by their raw bytes. TearDown dismisses a
// pending text error box, so a rejected entry does not leave a box over the next test.
DialogRecord *dialog = nullptr;

Widget w(const char *name) { return dlgopt_widget(name); }
// The form whose children are the option groups; managed_names lists which of them the shown kind
// has managed.
Widget options_form() { return dl_widget_at(dialog->widget, "form1/frame1/form2"); }
// A null widget counts as not shown, so a name the dialog lacks fails the check instead of
// reaching XtIsManaged.
bool shown(Widget x) { return x && XtIsManaged(x); }

// A copy of the built-in default, so each test owns a record it may change; only the kind is set.
std::unique_ptr<GoFormat> default_format(int kind)
{
    auto f = std::make_unique<GoFormat>(*goprop_go_default_graph_format());
    f->graphtype = kind;
    return f;
}

// The mask comes from the class records filled by gokinds_go_initialise_objects in SetUpTestSuite;
// kind must lie in 0..GK_KINDS-1.
uint32_t mask_of(int kind) { return static_cast<uint32_t>(gomain_graph_class[kind]->options_mask); }

// The managed children of the options form, by name.
std::set<std::string> managed_names()
{
    WidgetList children = nullptr;
    Cardinal n = 0;
    // Only managed children are kept, so groups the mask hides drop out and the set compares
    // directly with dlgopt_shown_names.
    XtVaGetValues(options_form(), XmNchildren, &children, XmNnumChildren, &n, nullptr);
    std::set<std::string> names;
    for (Cardinal i = 0; i < n; i++)
        if (XtIsManaged(children[i]))
            names.insert(XtName(children[i]));
    return names;
}

// A choice from an option menu by pointer: the menu posted, the entry
// clicked.
void choose(Widget option, int position)
{
    Widget pulldown = nullptr;
    XtVaGetValues(option, XmNsubMenuId, &pulldown, nullptr);
    ASSERT_NE(pulldown, nullptr);
    WidgetList entries = nullptr;
    Cardinal n = 0;
    XtVaGetValues(pulldown, XmNchildren, &entries, XmNnumChildren, &n, nullptr);
    Widget item = nullptr;
    // Entries are matched by their user data, the same value dlmain_get_option reports afterwards,
    // not by their index among the children.
    for (Cardinal i = 0; i < n; i++)
        if (dlmain_get_user_data(entries[i]) == position)
            item = entries[i];
    ASSERT_NE(item, nullptr) << XtName(option) << " " << position;
    // The cascade gadget posts the menu; the wait for the entry to be viewable makes the following
    // click land on a mapped window.
    vxdl::click(XmOptionButtonGadget(option));
    ASSERT_TRUE(vxdl::wait_viewable(item)) << XtName(option);
    vxdl::click(item);
    ASSERT_TRUE(vxdl::pump_until([&] { return dlmain_get_option(option) == position; })) << XtName(option);
    // Lets work queued by the choice finish before the caller inspects the dialog, such as which
    // kind's groups it shows.
    vxdl::pump_idle();
}

// A limit text of the record, "" when automatic.
std::string limit(GoFormat *f, const char *property)
{
    int p = -1;
    goprop_go_lookup_property(property, &p, nullptr, nullptr, nullptr);
    char *text = nullptr;
    int32_t *set = nullptr;
    // "?" marks a property without a limit, apart from "" which means the limit is automatic.
    if (!goprop_go_format_limit(f, p, 0, &text, &set))
        return "?";
    // An automatic limit reads as "" whatever text its buffer still holds, so two automatic limits
    // always compare equal.
    return *set ? std::string(text) : std::string();
}
void set_limit(GoFormat *f, const char *property, const char *value)
{
    int p = -1;
    goprop_go_lookup_property(property, &p, nullptr, nullptr, nullptr);
    char *text = nullptr;
    int32_t *set = nullptr;
    ASSERT_TRUE(goprop_go_format_limit(f, p, 0, &text, &set)) << property;
    // The value must fit the record's text buffer, since strcpy does not check the length; setting
    // the flag to 1 makes the limit no longer automatic.
    strcpy(text, value);
    *set = 1;
}

// Every option of the table away from the built-in default (and the
// texts set), for the shaded surface; each change checked to change the
// record.
std::unique_ptr<GoFormat> changed_format()
{
    auto f = default_format(DLGOPT_SHADED_SURFACE);
    // base stays at the default, so each change below is checked on its own against an untouched
    // record.
    const std::unique_ptr<GoFormat> base = default_format(DLGOPT_SHADED_SURFACE);
    struct Change {
        const char *what;
        std::function<void(GoFormat &)> apply;
    } changes[] = {
        {"gridx", [](GoFormat &g) { g.gridx = 100; }},
        {"gridz", [](GoFormat &g) { g.gridz = 200; }},
        {"usemarkers", [](GoFormat &g) { g.usemarkers = !g.usemarkers; }},
        {"barwidth", [](GoFormat &g) { g.barwidth = 0.4; }},
        {"labelbars", [](GoFormat &g) { g.labelbars = !g.labelbars; }},
        {"bartype", [](GoFormat &g) { g.bartype = 1 - g.bartype; }},
        {"barcentred", [](GoFormat &g) { g.barcentred = !g.barcentred; }},
        {"numradialdivs", [](GoFormat &g) { g.numradialdivs = 12; }},
        {"centre_offset", [](GoFormat &g) { set_limit(&g, "centre_offset", "2.5"); }},
        {"polar_output", [](GoFormat &g) { g.polar_output = 1 - g.polar_output; }},
        {"theta_start", [](GoFormat &g) { set_limit(&g, "theta_start", "45"); }},
        {"theta_orient", [](GoFormat &g) { g.theta_orient = 1 - g.theta_orient; }},
        {"surfacetype", [](GoFormat &g) { g.surfacetype = g.surfacetype == 2 ? 1 : 2; }},
        {"markerjoin", [](GoFormat &g) { g.markerjoin = 3; }},
        {"timeunits", [](GoFormat &g) { g.timeunits = 7; }},
        {"probdist", [](GoFormat &g) { g.probdist = 1 - g.probdist; }},
        {"probaxis", [](GoFormat &g) { g.probaxis = 1 - g.probaxis; }},
        {"drawgrid", [](GoFormat &g) { g.drawgrid = !g.drawgrid; }},
        {"drawskirt", [](GoFormat &g) { g.drawskirt = !g.drawskirt; }},
        {"cmaprange", [](GoFormat &g) { g.cmaprange = 1 - g.cmaprange; }},
        {"coloursurf", [](GoFormat &g) { g.coloursurf = 2; }},
        {"shademethod", [](GoFormat &g) { g.shademethod = 1 - g.shademethod; }},
        {"binmethod", [](GoFormat &g) { g.binmethod = 4; }},
        {"hbinsize", [](GoFormat &g) { set_limit(&g, "hbinsize", "0.25"); }},
        {"hrelfreq", [](GoFormat &g) { g.hrelfreq = !g.hrelfreq; }},
        {"boxsdx", [](GoFormat &g) { g.boxsdx = 0.35; }},
        {"boxwidth", [](GoFormat &g) { g.boxwidth = 1.2346; }},
        {"connect_means", [](GoFormat &g) { g.connect_means = !g.connect_means; }},
        {"limit_type", [](GoFormat &g) { g.limit_type = 2; }},
        {"box_limit", [](GoFormat &g) { set_limit(&g, "box_limit", "1.5"); }},
        {"tailtype", [](GoFormat &g) { g.tailtype = g.tailtype == 1 ? 2 : 1; }},
        {"tail_limit", [](GoFormat &g) { set_limit(&g, "tail_limit", "2.5"); }},
        {"drawbox", [](GoFormat &g) { g.drawbox = 3; }},
        {"wfdiameter", [](GoFormat &g) { set_limit(&g, "wfdiameter", "200"); }},
        {"die_x", [](GoFormat &g) { set_limit(&g, "die_x", "5.5"); }},
        {"die_y", [](GoFormat &g) { set_limit(&g, "die_y", "6.5"); }},
        {"wfcentre_x", [](GoFormat &g) { set_limit(&g, "wfcentre_x", "1.25"); }},
        {"wfcentre_y", [](GoFormat &g) { set_limit(&g, "wfcentre_y", "-1.25"); }},
        {"wfoutline", [](GoFormat &g) { g.wfoutline = !g.wfoutline; }},
        {"labeldie", [](GoFormat &g) { g.labeldie = !g.labeldie; }},
        {"wffspot", [](GoFormat &g) { g.wffspot = 4; }},
        {"wfmisscolour", [](GoFormat &g) { g.wfmisscolour = 3; }},
        {"aggregation", [](GoFormat &g) { g.aggregation = 5; }},
        {"linescat_opt", [](GoFormat &g) { g.linescat_opt = g.linescat_opt == 2 ? 1 : 2; }},
        {"thresh_lines", [](GoFormat &g) { g.thresh_lines = !g.thresh_lines; }},
        {"threshold_by", [](GoFormat &g) { g.threshold_by = 2; }},
        {"pie_explode", [](GoFormat &g) { g.pie_explode = 1 - g.pie_explode; }},
        {"pie_colour", [](GoFormat &g) { g.pie_colour = 1 - g.pie_colour; }},
        {"pie_style", [](GoFormat &g) { g.pie_style = 1 - g.pie_style; }},
        {"pie_label", [](GoFormat &g) { g.pie_label = 5; }},
        {"mdata_gaps", [](GoFormat &g) { g.mdata_gaps = !g.mdata_gaps; }},
        {"aend_gaps", [](GoFormat &g) { g.aend_gaps = !g.aend_gaps; }},
    };
    // Each lambda touches only its own field, so the order of the changes does not matter when
    // they are all applied to f.
    for (const Change &c : changes) {
        GoFormat one = *base;
        c.apply(one);
        // A change that leaves its field at the default would make the round trips prove nothing
        // for that field, so the bytes must differ.
        EXPECT_NE(memcmp(&one, base.get(), sizeof one), 0) << c.what << " is its default already";
        c.apply(*f);
    }
    return f;
}

// The fields of every option property (and `boxwidth`) that differ.
std::vector<std::string> differences(GoFormat *a, GoFormat *b)
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const DlgoptGroup &g : dlgopt_groups())
        for (const DlgoptWidget &x : g.widgets) {
            // The three pie label toggles all name pie_label; seen makes each property compared
            // once.
            if (!x.property || !seen.insert(x.property).second)
                continue;
            int p = -1;
            goprop_go_lookup_property(x.property, &p, nullptr, nullptr, nullptr);
            // Limits are compared through limit(), so automatic ones match whatever their buffers
            // hold; other fields by raw bytes, eight for a double on a hundredths scale and four
            // otherwise.
            if (x.value == DLGOPT_LIMIT) {
                if (limit(a, x.property) != limit(b, x.property))
                    out.push_back(std::string(x.property) + " " + limit(a, x.property) + " / " + limit(b, x.property));
            } else if (memcmp(goprop_go_format_field(a, p, 0), goprop_go_format_field(b, p, 0),
                              x.value == DLGOPT_REAL100 ? sizeof(double) : sizeof(int32_t)) != 0) {
                out.push_back(x.property);
            }
        }
    // cmaprange and boxwidth are checked apart from the table loop, so a difference in them is
    // reported whichever rows name them.
    if (a->cmaprange != b->cmaprange)
        out.push_back("cmaprange");
    if (a->boxwidth != b->boxwidth)
        out.push_back("boxwidth");
    return out;
}

// The dialog lives for the whole suite, so controls keep what the previous test left until open or
// setval puts a format's values into them.
class GraphOptionsDialog : public fdtest::DisplayShell {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(fdtest::start(4));
        // In this order, as start-up makes it: the display shell, then the kinds' class records,
        // then the dialog.
        gokinds_go_initialise_objects(&app().adata);
        dialog = make(DL_GRAPH_OPTIONS, dlgopt_initialise_gopt_dialog);
    }
    void TearDown() override
    {
        // A text error box left by a rejected Apply is dismissed before the shell's own teardown.
        if (dlmain_text_error_pending())
            vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
        DisplayShell::TearDown();
    }
    // Opens the dialog on a format, as the Format menu does.
    static void open(GoFormat *f) { DisplayShell::open(45, f, w("aend_gaP")); }
    // Apply into the record registered at slot 45, which a test may swap for another record first.
    static void apply() { DisplayShell::apply(45); }
};

TEST_F(GraphOptionsDialog, EachKindShowsTheTablesWidgetsStackedDownTheForm)
{
    auto f = default_format(0);
    open(f.get());
    for (int kind = 0; kind < GK_KINDS; kind++) {
        // setval alone regroups the dialog for each kind without reopening it.
        f->graphtype = kind;
        dialog->setval(dialog, f.get());
        EXPECT_EQ(dlgopt_shown_kind(), kind);
        const std::vector<std::string> names = dlgopt_shown_names(mask_of(kind));
        EXPECT_EQ(managed_names(), std::set<std::string>(names.begin(), names.end())) << "kind " << kind;
        EXPECT_EQ(dlmain_get_option(w("gtypeO")), kind);
        // On the screen each group below the one above it, clear of it.
        vxdl::pump_idle();
        // Starting at -1 lets the first group sit at any position.
        int bottom = -1;
        for (const DlgoptStacked &s : dlgopt_stack(mask_of(kind))) {
            Position top = 0;
            XtVaGetValues(w(s.first), XmNy, &top, nullptr);
            // Each group's first widget must start at or below the lowest bottom edge of all
            // widgets in the groups above it.
            EXPECT_GE(top, bottom) << "kind " << kind << ": " << s.first << " overlaps the group above";
            for (const DlgoptWidget &x : s.group->widgets) {
                Position y = 0;
                Dimension h = 0;
                XtVaGetValues(w(x.name), XmNy, &y, XmNheight, &h, nullptr);
                // Position and Dimension are promoted to int here, so y + h cannot wrap.
                bottom = std::max(bottom, y + h);
            }
        }
    }
    EXPECT_EQ(vxdl::label(w("noneL")), dlmain_raw_message(47, 22));
    // The pulldowns, looked up by path: the pie's three share one name.
    for (const char *menu : {"pie_threshold", "pie_style", "pie_polaro"}) {
        Widget pulldown = nullptr;
        XtVaGetValues(w(menu), XmNsubMenuId, &pulldown, nullptr);
        EXPECT_STREQ(XtName(pulldown), "pulldown21") << menu;
    }
    Widget kinds = nullptr;
    XtVaGetValues(w("gtypeO"), XmNsubMenuId, &kinds, nullptr);
    EXPECT_STREQ(XtName(kinds), "pulldown1");
    // Entry 21 is the last of the 22 kinds, the pie.
    EXPECT_EQ(vxdl::label(vxdl::nth(kinds, "gtypeB", 21)), "Pie");
    Widget units = nullptr;
    XtVaGetValues(w("timeuO"), XmNsubMenuId, &units, nullptr);
    EXPECT_EQ(vxdl::label(vxdl::nth(units, "timeuB", 7)), dlmain_raw_message(47, 130));
    // rfind at position 0 returning 0 means the title begins with message 1.
    EXPECT_EQ(vxdl::shell_title(dialog->widget).rfind(dlmain_raw_message(47, 1), 0), 0u);
    // Every text field twelve long and wide; the box width's never shown.
    for (const char *name : {"centreOffset", "thetaStartAngle", "hbinsizeT", "boxLimit", "tailLimit", "waferdiam",
                             "diedimX", "diedimY", "waferCentreX", "waferCentreY", "sdxT"}) {
        int length = 0;
        // XmNcolumns is a short resource, so it is read into a short.
        short columns = 0;
        XtVaGetValues(w(name), XmNmaxLength, &length, XmNcolumns, &columns, nullptr);
        EXPECT_EQ(length, 12) << name;
        EXPECT_EQ(columns, 12) << name;
    }
    // sdxT has the same twelve-column settings as the others yet is never managed.
    EXPECT_FALSE(shown(w("sdxT")));
}

TEST_F(GraphOptionsDialog, EveryOptionComesBackThroughTheDialog)
{
    auto f = changed_format();
    open(f.get());
    // coloursurf 2 gives entry surf + 1 = 3, whatever cmaprange holds.
    EXPECT_EQ(dlmain_get_option(w("cbyO")), 3);
    // The box width is shown with a leading space and four decimals: 1.2346 becomes " 1.2346".
    EXPECT_EQ(vxdl::text(w("sdxT")), " 1.2346");
    EXPECT_EQ(vxdl::text(w("diedimX")), "5.5");
    EXPECT_EQ(fd_style_get(w("misscolour")), 3);
    // Into the default format: every option arrives, nothing else moves.
    auto out = default_format(DLGOPT_SHADED_SURFACE);
    // getval into a fresh default of the same kind: first the table's fields by name, then the
    // whole record byte for byte, so no field outside the table moved.
    dialog->getval(dialog, out.get());
    EXPECT_EQ(differences(out.get(), f.get()), std::vector<std::string>{});
    EXPECT_EQ(memcmp(out.get(), f.get(), sizeof(GoFormat)), 0);
    // Applied into the format it came from, nothing changes at all.
    const GoFormat before = *f;
    // Apply happened, yet the record is unchanged, so reading back already-applied values is
    // lossless.
    apply();
    EXPECT_EQ(applies() > 0, true);
    EXPECT_EQ(memcmp(&before, f.get(), sizeof(GoFormat)), 0);
}

TEST_F(GraphOptionsDialog, AnotherKindsGroupsShownAndAppliedKeepTheKind)
{
    auto f = changed_format();
    f->graphtype = 5;  // bar
    open(f.get());
    // The wafer map's groups through the kind menu.
    choose(w("gtypeO"), 19);
    EXPECT_EQ(dlgopt_shown_kind(), 19);
    EXPECT_EQ(dlgopt_format_kind(), 5);
    EXPECT_TRUE(shown(w("misscolour")));
    EXPECT_FALSE(shown(w("barwidthSC")));
    vxdl::retype(w("waferdiam"), "300");
    // Applied into a line graph's default: its kind stays, and every
    // group's values arrive, the shown wafer group's and the others'.
    auto out = default_format(0);
    // Slot 45 now holds a line graph's default, so Apply writes there and leaves f alone.
    registered(45) = out.get();
    apply();
    // The kind menu's choice is not written: the record keeps kind 0.
    EXPECT_EQ(out->graphtype, 0);
    EXPECT_EQ(limit(out.get(), "wfdiameter"), "300");
    // f takes the typed diameter, so any remaining difference points to a value lost on the way.
    set_limit(f.get(), "wfdiameter", "300");
    EXPECT_EQ(differences(out.get(), f.get()), std::vector<std::string>{});
    EXPECT_EQ(out->coloursurf, 2);
    // The bar kind is not the shaded surface: the range is the range
    // menu's alone, whichever colour-by entry shows.
    choose(w("gtypeO"), DLGOPT_SHADED_SURFACE);
    choose(w("cbyO"), 0);
    auto again = default_format(0);
    // The range is zeroed first, so reading back f's range proves getval wrote it from the range
    // menu.
    again->cmaprange = 0;
    dialog->getval(dialog, again.get());
    EXPECT_EQ(again->coloursurf, 0);
    EXPECT_EQ(again->cmaprange, f->cmaprange) << "the range from its own menu, not colour by's entry 0";
    // Reopened on its own format, the dialog shows the format's kind.
    dialog->setval(dialog, f.get());
    EXPECT_EQ(dlgopt_shown_kind(), 5);
    EXPECT_TRUE(shown(w("barwidthSC")));
}

TEST_F(GraphOptionsDialog, ColourByEntriesFollowTheFormatsKind)
{
    struct Case {
        int kind, coloursurf, cmaprange, choose, surf, range;
    } cases[] = {
        {DLGOPT_SHADED_SURFACE, 0, 0, 1, 0, 1},
        {DLGOPT_SHADED_SURFACE, 2, 1, 0, 0, 0},
        {DLGOPT_SHADED_SURFACE, 0, 0, 2, 1, 0},
    };
    // Case one: surf 0 and range 0 show entry 0, and entry 1 stores surf 0 with range 1. Case two:
    // surf 2 shows entry 3, and entry 0 stores surf 0 with range 0. Case three: entry 2 stores
    // surf 1 and keeps range 0.
    for (const Case &c : cases) {
        auto f = default_format(c.kind);
        f->coloursurf = c.coloursurf;
        f->cmaprange = c.cmaprange;
        open(f.get());
        choose(w("cbyO"), c.choose);
        apply();
        EXPECT_EQ(f->coloursurf, c.surf) << c.choose;
        EXPECT_EQ(f->cmaprange, c.range) << c.choose;
        // Entry 2 reopens as 2 whatever the range.
        dialog->setval(dialog, f.get());
        // Reopened, case three shows entry 2 again, not entry 0 that surf 0 with range 0 would
        // give.
        EXPECT_EQ(dlmain_get_option(w("cbyO")), c.choose);
        // Popped down so the next case's open starts afresh.
        dialog->popdown(dialog);
    }
}

TEST_F(GraphOptionsDialog, PieLabelBitsThroughTheirToggles)
{
    auto f = default_format(21);
    open(f.get());
    for (int label = 0; label <= 7; label++) {
        f->pie_label = label;
        dialog->setval(dialog, f.get());
        // Label 5 sets the name and percentage toggles and clears the value toggle.
        EXPECT_EQ(dlmain_get_toggle(w("pie_label_nam")), (label & 4) ? 1 : 0) << label;
        EXPECT_EQ(dlmain_get_toggle(w("pie_label_valueL")), (label & 2) ? 1 : 0) << label;
        EXPECT_EQ(dlmain_get_toggle(w("pie_label_percL")), (label & 1) ? 1 : 0) << label;
        auto out = default_format(21);
        // The complement is stored first, so getval must write every bit to reach label.
        out->pie_label = 7 - label;
        dialog->getval(dialog, out.get());
        EXPECT_EQ(out->pie_label, label);
    }
    // The user's toggles: name and percentage.
    f->pie_label = 0;
    dialog->setval(dialog, f.get());
    for (const char *name : {"pie_label_nam", "pie_label_percL"}) {
        ASSERT_TRUE(vxdl::wait_viewable(w(name)));
        vxdl::click(w(name));
        ASSERT_TRUE(vxdl::pump_until([name] { return dlmain_get_toggle(w(name)) == 1; })) << name;
    }
    apply();
    // Name 4 plus percentage 1 gives 5.
    EXPECT_EQ(f->pie_label, 5);
}

TEST_F(GraphOptionsDialog, ValidatedFieldsByTyping)
{
    struct Case {
        int kind;
        const char *field, *typed;
        const char *error;   // none: accepted
        const char *shown;   // the field's text after Apply
        const char *stored;  // the property and its value
    } cases[] = {
        {19, "diedimX", "", nullptr, "1.0", "die_x"},
        {19, "diedimY", "-1", "The value is below the minimum of 0.0.", "1.0", nullptr},
        {19, "waferCentreX", "x1", "\"x1\" is not a number.", "0.0", nullptr},
        {18, "boxLimit", "abc", "\"abc\" is not a number.", "", nullptr},
        {18, "tailLimit", "2.5", nullptr, "2.5", "tail_limit"},
        {7, "thetaStartAngle", "", nullptr, "0.0", "theta_start"},
        {7, "centreOffset", "12345678901234", nullptr, "123456789012", "centre_offset"},
    };
    const char *property_of[][2] = {{"diedimX", "die_x"},          {"diedimY", "die_y"},
                                    {"waferCentreX", "wfcentre_x"}, {"boxLimit", "box_limit"},
                                    {"tailLimit", "tail_limit"},    {"thetaStartAngle", "theta_start"},
                                    {"centreOffset", "centre_offset"}};
    for (const Case &c : cases) {
        auto f = default_format(c.kind);
        for (auto &pair : property_of)
            set_limit(f.get(), pair[1], "3");
        open(f.get());
        const GoFormat before = *f;
        const int applied = applies();
        Widget field = w(c.field);
        vxdl::retype(field, c.typed);
        // An empty entry also gets a BackSpace, so the field is left with no text at all.
        if (!*c.typed)
            vxdl::key(field, "BackSpace");
        apply();
        if (c.error) {
            ASSERT_TRUE(vxdl::pump_until([] { return dlmain_text_error_pending() != 0; })) << c.field;
            EXPECT_EQ(vxdl::message(dlmain_text_error_box()), c.error);
            // A rejected Apply leaves both the count of applies and the record untouched.
            EXPECT_EQ(applies(), applied) << c.field;
            EXPECT_EQ(memcmp(&before, f.get(), sizeof(GoFormat)), 0) << c.field << ": the format byte for byte";
            // The error box is dismissed before popdown so the next case can Apply.
            vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
        } else {
            EXPECT_FALSE(dlmain_text_error_pending()) << c.field;
            EXPECT_EQ(applies(), applied + 1) << c.field;
            EXPECT_EQ(limit(f.get(), c.stored), c.shown) << c.field;
        }
        // The last case typed fourteen digits, and the twelve-character limit leaves
        // "123456789012".
        EXPECT_EQ(vxdl::text(field), c.shown) << c.field;
        dialog->popdown(dialog);
    }
}

TEST_F(GraphOptionsDialog, HiddenGroupsPassThroughApplyButForTheStatedCuts)
{
    // A line graph shows none of these: an Apply cuts the reals on scales
    // to hundredths and the box width to four decimals, and nothing else.
    auto f = changed_format();
    // A line graph hides the bar, box and wafer groups, so these values reach Apply only through
    // hidden controls.
    f->graphtype = 0;
    f->barwidth = 0.456;
    f->boxsdx = 0.999;
    f->boxwidth = 1.23456;
    open(f.get());
    EXPECT_FALSE(shown(w("barwidthSC")));
    GoFormat expected = *f;
    // Hundredths are cut, not rounded: 0.456 becomes 0.45 and 0.999 becomes 0.99, while the box
    // width's four decimals round 1.23456 to 1.2346.
    expected.barwidth = 0.45;
    expected.boxsdx = 0.99;
    expected.boxwidth = 1.2346;
    apply();
    EXPECT_EQ(f->barwidth, 0.45);
    EXPECT_EQ(f->boxsdx, 0.99);
    EXPECT_EQ(f->boxwidth, 1.2346);
    EXPECT_EQ(memcmp(&expected, f.get(), sizeof(GoFormat)), 0);
}

TEST_F(GraphOptionsDialog, ValuesTheControlsCannotShowSurviveAnotherChange)
{
    // Radial divisions past the scale's 18, a bar width under its 0.05,
    // a pie label of a bit the toggles lack, a colour by with no entry.
    auto f = default_format(5);
    // Values out of the controls' reach: 40 divisions past the scale's 18, 0.02 under 0.05, pie
    // bit 8 that no toggle carries, coloursurf 3 with no entry.
    f->numradialdivs = 40;
    f->barwidth = 0.02;
    f->pie_label = 8;
    f->coloursurf = 3;
    f->labelbars = 0;
    open(f.get());
    vxdl::click(w("blabT"));
    ASSERT_TRUE(vxdl::pump_until([] { return dlmain_get_toggle(w("blabT")) == 1; }));
    apply();
    EXPECT_EQ(f->labelbars, 1);
    // The user changed only the bar labels, so every out-of-reach value comes through Apply
    // untouched.
    EXPECT_EQ(f->numradialdivs, 40);
    EXPECT_EQ(f->barwidth, 0.02);
    EXPECT_EQ(f->pie_label, 8);
    EXPECT_EQ(f->coloursurf, 3);
    EXPECT_EQ(f->graphtype, 5);
    // Changed by the user, the scale's value is taken.
    f->graphtype = 7;
    // Reopened as polar, then the bar's groups shown through the kind menu, so the bar width scale
    // is managed.
    dialog->setval(dialog, f.get());
    choose(w("gtypeO"), 5);
    // The scale counts hundredths: 60 is stored as 0.6.
    XmScaleSetValue(w("barwidthSC"), 60);
    apply();
    EXPECT_EQ(f->barwidth, 0.6);
    // The polar group was shown by setval but not changed, so 40 still survives.
    EXPECT_EQ(f->numradialdivs, 40);
}

TEST_F(GraphOptionsDialog, TheMissingDieColourPicksNoColourAndItsBoxGoesDownWithTheDialog)
{
    auto f = default_format(19);
    f->wfmisscolour = 2;
    open(f.get());
    Widget button = w("misscolour");
    ASSERT_TRUE(vxdl::wait_viewable(button));
    EXPECT_EQ(fd_style_get(button), 2);
    Widget box = dlbox_box(FD_STYLE_COLOUR);
    vxdl::click(button);
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(box); }));
    // The wide button, last in the box: no colour.
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(box, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    ASSERT_GT(n, 0u);
    // The last child of the colour box is the wide no-colour button, whose pick the button reports
    // as -1.
    Widget wide = children[n - 1];
    ASSERT_NE(wide, nullptr);
    ASSERT_TRUE(vxdl::wait_viewable(wide));
    vxdl::click(wide);
    ASSERT_TRUE(vxdl::pump_until([&] { return !shown(box); }));
    EXPECT_EQ(fd_style_get(button), -1);
    // The box's pick changes only the button; the record follows on Apply.
    EXPECT_EQ(f->wfmisscolour, 2) << "nothing before Apply";
    apply();
    EXPECT_EQ(f->wfmisscolour, -1);
    // A box left open goes down with the dialog.
    vxdl::click(button);
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(box); }));
    // Cancel takes the dialog down, and the open colour box must go down with it.
    vxdl::press_box(dialog->widget, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !XtIsManaged(dialog->widget); }));
    EXPECT_FALSE(shown(box));
}

}  // namespace
