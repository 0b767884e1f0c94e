// The chart kinds in the program's display window, on the test X server,
// with the installed interpreter and the demo database: per row a query's
// result is shown as a graph (Ctrl-G), its kind set as the graph kind
// dialog sets it (`graphtype` in the selected graph's format, then the
// property change notice) with the row's properties, and the window's
// pixels are probed where the graph's world coordinates put its data.
// With VX_IMAGE_DIR set each picture is saved as
// $VX_IMAGE_DIR/kinds/<kind name>.png (the README's gallery).

#include "dygraphkit.h"  // first: gtest before the X headers

#include "dytab.h"
#include "grkind.h"
#include "kindcases.h"
#include "mngraph.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>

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

TEST_F(KindsWindow, EachKindDrawsItsDataInTheWindow)
{
    const char *dir = getenv("VX_IMAGE_DIR");
    const std::string out = dir ? std::string(dir) + "/kinds" : vxtest::temp_dir("dykinds");
    std::filesystem::create_directories(out);
    for (const Case &c : cases) {
        SCOPED_TRACE(gokind_name(c.kind));
        ErrorBoxes boxes;
        // The table view, a new view, the query, then the graph view.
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

        // As the graph kind dialog: the kind in the format, then the notice.
        GoFormat *f = dygrph_dy_selected_graph_format();
        ASSERT_NE(f, nullptr);
        f->graphtype = c.kind;
        if (c.properties)
            c.properties(g);
        int changed = 0;
        ASSERT_EQ(dygrph_dy_notify_property_change(1, 1, &changed), 1);
        EXPECT_EQ(changed, 1);
        ASSERT_EQ(g->kind, c.kind);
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

}  // namespace
