// The chart kinds in the program's display window, on the test X server,
// with the installed interpreter and the demo database: per row a query's
// result is shown as a graph (Ctrl-G), its kind set as the graph kind
// dialog sets it (`graphtype` in the selected graph's format, then the
// property change notice) with the row's properties, and the window's
// pixels are probed where the graph's world coordinates put its data.
// With VX_IMAGE_DIR set each picture is saved as
// $VX_IMAGE_DIR/kinds/<kind name>.png (the README's gallery).  Bar and
// horizontal bar graphs made again by replaying the procedure recorded
// with them have the axes and bars the dialog gave.

#include "dygraphkit.h"  // first: gtest before the X headers

#include "dytab.h"
#include "grkind.h"
#include "kindcases.h"
#include "mngraph.h"
#include "prexec.h"
#include "prmgr.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace dygk;
using kindcase::cases;
using kindcase::Case;
using kindcase::Probe;
using kindcase::Row;

constexpr long SERIES = 0x00ff00;  // the first dataset's colour, 3

// A kind's file name: its name in lower case, hyphens for spaces.
std::string file_name(int kind)
{
    std::string n = gokind_name(kind);
    for (char &c : n)
        c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
}

// A pixel in any colour but the background within 3 pixels of (x, y)
// (a lit surface's colours are its own).
bool painted(const Picture &p, int x, int y, long background)
{
    for (int dy = -3; dy <= 3; dy++)
        for (int dx = -3; dx <= 3; dx++)
            if (p.at(x + dx, y + dy) >= 0 && !near(p.at(x + dx, y + dy), background))
                return true;
    return false;
}

class KindsWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        wstest::ensure_demo();
        qytest::use_installed_tree();
        start_program();
    }
    static void TearDownTestSuite() { qymgr_qy_term(); }
};

// Runs a query whose result comes back as a new dataset.
int query(const char *text)
{
    qymgr_qy_query(text, QY_WAIT, QY_FULL, QY_REPORT);
    EXPECT_TRUE(qymgr_qy_returned_data()) << text;
    const int d = dsmgr_ds_current();
    EXPECT_TRUE(vxdl::pump_until([d] { return dsmgr_ds_printed(d) != 0; })) << text;
    return d;
}

// A case's query in a new view (from the table view), its result shown as
// a graph (Ctrl-G) and its kind set as the graph kind dialog sets it:
// `graphtype` in the selected graph's format, the case's properties, then
// the property change notice.  The graph in `*shown`.
void show_as_the_dialog_sets_it(const Case &c, GoGraph **shown)
{
    *shown = nullptr;
    if (dygrph_dy_graph_mode()) {
        ctrl_key(XK_t);
        ASSERT_TRUE(vxdl::pump_until([] { return dygrph_dy_graph_mode() == 0; }));
    }
    mngraph_mn_new_view(0, 1);
    vxdl::pump_idle();
    if (c.before) {
        qymgr_qy_query(c.before, QY_WAIT, QY_ASIS, QY_REPORT);
        ASSERT_TRUE(qymgr_qy_ok()) << c.before;
    }
    const int d = query(c.query);
    ASSERT_GE(dsmgr_ds_rows(d), c.rows);
    ctrl_key(XK_g);
    ASSERT_TRUE(vxdl::pump_until([] { return dygrph_dy_graph_mode() != 0; }));
    GoGraph *g = dygrph_dy_selected_graph();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->first, d);
    ASSERT_EQ(g->last, d);
    GoFormat *f = dygrph_dy_selected_graph_format();
    ASSERT_NE(f, nullptr);
    f->graphtype = c.kind;
    if (c.properties)
        c.properties(g);
    int changed = 0;
    ASSERT_EQ(dygrph_dy_notify_property_change(1, 1, &changed), 1);
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(g->kind, c.kind);
    *shown = g;
}

TEST_F(KindsWindow, EachKindDrawsItsDataInTheWindow)
{
    const char *dir = getenv("VX_IMAGE_DIR");
    const std::string out = dir ? std::string(dir) + "/kinds" : vxtest::temp_dir("dykinds");
    std::filesystem::create_directories(out);
    for (const Case &c : cases) {
        SCOPED_TRACE(gokind_name(c.kind));
        ErrorBoxes boxes;
        GoGraph *g = nullptr;
        ASSERT_NO_FATAL_FAILURE(show_as_the_dialog_sets_it(c, &g));
        const int d = g->first;
        if (c.overlay) {
            // Graph, Keep keeps the result shown; the next one joins the
            // graph in focus.
            mngraph_mn_keep_dataset(nullptr);
            qymgr_qy_query(c.overlay, QY_WAIT, QY_FULL, QY_REPORT);
            ASSERT_TRUE(qymgr_qy_returned_data()) << c.overlay;
            const int o = dsmgr_ds_current();
            ASSERT_NE(o, d);
            ASSERT_TRUE(vxdl::pump_until([g, o] { return g->last == o; })) << c.overlay;
            ASSERT_EQ(g->first, d);
        }
        const Picture p = shot();
        vxdl::pump_idle();
        EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();

        const std::vector<Row> rows = kindcase::rows_of(g);
        ASSERT_GE(rows.size(), static_cast<size_t>(c.rows));
        const std::vector<Probe> probes = c.probes(g, rows);
        ASSERT_GE(probes.size(), std::min<size_t>(rows.size(), 5));
        const Frame fr = frame_of(g);
        const Colours colours = graph_colours();
        const std::vector<std::array<int, 3>> mapped = kindcase::map_colours();
        for (const Probe &probe : probes) {
            const auto q = kindcase::device(g, probe);
            EXPECT_GE(q[0], fr.left - 1);
            EXPECT_LE(q[0], fr.right + 1);
            EXPECT_GE(q[1], fr.top - 1);
            EXPECT_LE(q[1], fr.bottom + 1);
            if (probe.mapped) {
                bool in_map = false;
                for (const auto &k : mapped)
                    in_map = in_map || near(p.at(q[0], q[1]), (long{k[0]} << 16) | (long{k[1]} << 8) | long{k[2]});
                EXPECT_TRUE(in_map) << "a colour of the map at " << q[0] << "," << q[1];
            } else if (probe.data && probe.colour == kindcase::PAINTED)
                EXPECT_TRUE(painted(p, q[0], q[1], colours.background)) << "the data at " << q[0] << "," << q[1];
            else if (probe.data)
                EXPECT_TRUE(found(p, q[0], q[1], probe.colour >= 0 ? probe.colour : SERIES, 2))
                    << "the data at " << q[0] << "," << q[1];
            else
                EXPECT_TRUE(near(p.at(q[0], q[1]), colours.background)) << "an empty slot at " << q[0] << "," << q[1];
        }
        if (c.kind == 8 || c.kind == 9 || c.kind == 10 || c.kind == 15) {
            // A 3-D graph's division labels stand inside the window: the
            // y labels of the spectra ("1000.000") lost their first digits
            // at the graph's left edge.  The edge's columns show only the
            // background, and the labels left of the frame are there.
            int cut = 0, labels = 0;
            for (int y = g->y; y < g->y + g->height; y++) {
                for (int x = g->x; x < g->x + 2; x++)
                    cut += near(p.at(x, y), colours.background) ? 0 : 1;
                for (int x = g->x + 2; x < fr.left; x++)
                    labels += p.at(x, y) >= 0 && !near(p.at(x, y), colours.background) ? 1 : 0;
            }
            EXPECT_EQ(cut, 0) << "label pixels at the graph's left edge";
            EXPECT_GT(labels, 50) << "the y labels";
        }
        const std::string path = out + "/" + file_name(c.kind) + ".png";
        ASSERT_TRUE(dypic::save_png(dypic::grab(dpy(), XtWindow(displevel)), path)) << path;
    }
    if (!dir)
        std::filesystem::remove_all(out);
}

// The axes of a bar graph as drawn: both scales' ranges and the value
// axis's first and last division.
struct Axes {
    double xmin, xmax, ymin, ymax, first, last;
    bool operator==(const Axes &) const = default;
};

Axes axes_of(GoGraph *g, int kind)
{
    Axes a{g->xblock.scale.min, g->xblock.scale.max, g->yblock.scale.min, g->yblock.scale.max, -1, -1};
    GoAxisBlock &value = kind == GK_HBAR ? g->xblock : g->yblock;
    scale_GetFirstDiv(&value.scale, &a.first);
    scale_GetLastDiv(&value.scale, &a.last);
    return a;
}

std::ostream &operator<<(std::ostream &o, const Axes &a)
{
    return o << "x " << a.xmin << ".." << a.xmax << ", y " << a.ymin << ".." << a.ymax << ", divisions " << a.first
             << ".." << a.last;
}

// Each budget's bar in the window stands on the value axis's 0 and ends
// where the budget's share of the axis's range puts it in the plot area:
// the series colour just short of that end, and none just past it, along
// the middle of the bar's slot.
void expect_bars_end_at_budgets(GoGraph *g, int kind, const Picture &p)
{
    const bool across = kind == GK_HBAR;
    GoAxisBlock &value = across ? g->xblock : g->yblock;
    const double lo = value.scale.min, hi = value.scale.max;
    ASSERT_EQ(lo, 0);
    ASSERT_GT(hi, lo);
    const Frame f = frame_of(g);
    const double s = kindcase::half_slot(g, across ? GO_AXES_CATEGORY_Y : GO_AXES_CATEGORY_X);
    int bars = 0;
    for (const Row &r : kindcase::rows_of(g)) {
        if (r.missing)
            continue;
        const double budget = across ? r.x : r.y, share = (budget - lo) / (hi - lo);
        std::array<int, 2> inside{}, beyond{};
        if (across) {
            const int y = pixel(g, lo, r.y + s)[1];
            const int end = static_cast<int>(std::lround(f.left + share * (f.right - f.left)));
            inside = {end - 4, y};
            beyond = {end + 4, y};
        } else {
            const int x = pixel(g, r.x + s, lo)[0];
            const int end = static_cast<int>(std::lround(f.bottom - share * (f.bottom - f.top)));
            inside = {x, end + 4};
            beyond = {x, end - 4};
        }
        EXPECT_TRUE(found(p, inside[0], inside[1], SERIES, 1)) << "the bar of " << budget << " short of its end";
        EXPECT_FALSE(found(p, beyond[0], beyond[1], SERIES, 1)) << "the bar of " << budget << " past its end";
        bars++;
    }
    EXPECT_EQ(bars, 5) << "the departments with a budget";
}

// The department budgets (640,000 to 3,100,000) as a bar and as a
// horizontal bar graph: the kind set as the dialog sets it over the data,
// the query recorded as the DOZ dialog records it and the procedure written
// with the graph; after a new view the replay of that file makes the graph
// from its format before its data comes.  Both value axes start at 0, the
// replay's axes are the dialog's, and each picture's bars end at their
// budgets.
TEST_F(KindsWindow, BarsReplayedFromTheirProcedureAsTheDialogDrewThem)
{
    for (int kind : {GK_BAR, GK_HBAR}) {
        SCOPED_TRACE(gokind_name(kind));
        const Case &c =
            *std::find_if(std::begin(cases), std::end(cases), [kind](const Case &k) { return k.kind == kind; });
        ErrorBoxes boxes;
        GoGraph *g = nullptr;
        ASSERT_NO_FATAL_FAILURE(show_as_the_dialog_sets_it(c, &g));
        // The new view started a new recording; the query recorded as the
        // DOZ dialog records it.
        prmgr_pr_register_query(std::vector<std::string>{c.query}, PR_DATA);
        const Axes dialog = axes_of(g, kind);
        EXPECT_EQ(dialog.first, 0);
        EXPECT_GE(dialog.last, 3100000);
        {
            SCOPED_TRACE("from the dialog");
            expect_bars_end_at_budgets(g, kind, shot());
        }

        std::string procedure =
            vxtest::written_by([g](FILE *out) { EXPECT_EQ(prmgr_pr_write_procedure(out, 1, g), 0); });
        ASSERT_NE(procedure.find("\tgraphtype " + std::to_string(kind) + "\n"), std::string::npos) << procedure;

        mngraph_mn_new_view(0, 1);
        vxdl::pump_idle();
        FILE *in = fmemopen(procedure.data(), procedure.size(), "r");
        ASSERT_NE(in, nullptr);
        const int answer = prexec_pr_execute_procedure(in, 1, 0, nullptr, 0);
        fclose(in);
        EXPECT_EQ(answer, 1) << prexec_pr_fault_text();
        // The replay waits for its rows, which draw the graph it made.
        GoGraph *r = dygrph_dy_focussed_graph();
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->first, -1);
        ASSERT_EQ(r->kind, kind);
        EXPECT_EQ(axes_of(r, kind), dialog);
        {
            SCOPED_TRACE("from the procedure");
            expect_bars_end_at_budgets(r, kind, shot());
        }
        vxdl::pump_idle();
        EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    }
}

}  // namespace
