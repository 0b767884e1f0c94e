// The contour and map kinds over the demo database's sensor grid, fetched
// from the installed interpreter, against closed forms: the contours of a
// saddle lie on their levels, and a plane with holes is completed exactly.

#include "godemotest.h"  // first: gtest before the X headers

#include "ggrid.h"
#include "gographkit.h"
#include "grkind.h"

#include <cmath>
#include <vector>

namespace {

class GridsDemo : public godemo::DemoGraphTest {};

// A graph of the kind over one dataset on a large canvas, so that device
// units are fine beside the data's.
struct Graph {
    GoFormat format = *goprop_go_default_graph_format();
    GoGraph *g = nullptr;
    Graph(int kind, int d)
    {
        const int placement[4] = {0, 0, 4000, 4000};
        EXPECT_EQ(gomain_graph_class[0]->create(&g, nullptr, placement), 1);
        g->format = &format;
        g->kind = kind;
        gomain_graph_class[kind]->mutate(g, 0);
        g->first = g->last = d;
        gomain_graph_class[kind]->setdata(g, d);
        const int nodes = 40;
        goprop_go_set_property(g, GP_GRIDX, 0, &nodes);
        goprop_go_set_property(g, GP_GRIDZ, 0, &nodes);
    }
    ~Graph() { gostd_std_destroy_graph(g); }
    void draw()
    {
        grec::clear();
        uint64_t flags = 0;
        gomain_graph_class[g->kind]->draw(g, GO_PROPERTIES, &flags);
    }
    // A device point back in world coordinates.
    std::array<double, 2> world(double x, double y)
    {
        double p[2] = {x, y};
        GVector in{GV_DOUBLE, 0, 2, 1, {p, nullptr, nullptr}}, out{};
        EXPECT_EQ(GTransformPoints(g->canvas, GCS_DC, GCS_WC, &in, &out), 0);
        std::array<double, 2> w{NAN, NAN};
        if (out.type == GV_DOUBLE && out.data[0])
            w = {static_cast<const double *>(out.data[0])[0], static_cast<const double *>(out.data[0])[1]};
        gvector_GFreeVectorData(&out);
        return w;
    }
};

TEST_F(GridsDemo, SaddleContoursLieOnTheirLevels)
{
    const int d = query("DISPLAY 20.0+FLOAT((GX-20)*(GX-20)-(GY-20)*(GY-20))/40.0, GX, GY FROM SENSOR");
    ASSERT_EQ(dsmgr_ds_rows(d), 1600);
    Graph m(12, d);
    const int colour = 5;
    goprop_go_set_property(m.g, GP_COLOUR, 0, &colour);
    m.draw();
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    std::vector<double> levels;
    double v = 0;
    ASSERT_EQ(scale_GetFirstDiv(&m.g->yblock.scale, &v), 0);
    do
        levels.push_back(v);
    while (scale_GetNextDiv(&m.g->yblock.scale, &v) >= 0 && levels.size() < 100);
    ASSERT_GE(levels.size(), 4u);
    // A device unit is well under a hundredth of a grid step.
    const auto a = m.world(100, 100), b = m.world(101, 101);
    ASSERT_LT(std::fabs(b[0] - a[0]), 0.02);
    long points = 0, lines = 0;
    double worst = 0;
    for (const grec::Call &c : grec::of(GEP_DRAW_POLYLINE)) {
        if (c.line.colour != colour)
            continue;
        lines++;
        for (long i = 0; i < c.points[0].count(); i++) {
            const auto w = m.world(c.points[0].at(i, 0), c.points[0].at(i, 1));
            const double value = 20.0 + ((w[0] - 20) * (w[0] - 20) - (w[1] - 20) * (w[1] - 20)) / 40.0;
            double off = INFINITY;
            for (double level : levels)
                off = std::min(off, std::fabs(value - level));
            worst = std::max(worst, off);
            points++;
        }
    }
    EXPECT_GT(lines, 4);
    EXPECT_GT(points, 200);
    EXPECT_LE(worst, 0.05);
}

TEST_F(GridsDemo, AMapCompletesAPlaneWithHolesExactly)
{
    const int d = query("DISPLAY 35.0+FLOAT(GX+GY)/2.0, GX, GY FROM SENSOR WHERE GX=0 OR GX=39 OR GY=0 OR GY=39 OR "
                        "REM(GX*7+GY*3,11)<>0");
    const long rows = dsmgr_ds_rows(d);
    ASSERT_GT(rows, 1200);
    ASSERT_LT(rows, 1600);  // the holes
    Graph m(16, d);
    const int bilinear = 3;
    goprop_go_set_property(m.g, GP_BINMETHOD, 0, &bilinear);
    m.draw();
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    const GGrid *grid = ggrid_GGetCachedGrid(m.g->canvas);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->nx, 40);
    ASSERT_EQ(grid->nz, 40);
    double worst = 0;
    for (long i = 0; i < grid->nx; i++)
        for (long k = 0; k < grid->nz; k++) {
            const double x = grid->x0 + static_cast<double>(i) * grid->dx, z = grid->z0 + static_cast<double>(k) * grid->dz;
            worst = std::max(worst, std::fabs(grid->values[i][k].value - (35.0 + (x + z) / 2.0)));
        }
    EXPECT_LE(worst, 1e-9);
}

// The wafer map of one wafer with the format's defaults draws its dies:
// without a diameter the wafer is the one that holds them, one node per
// die.  With the wafer set by hand (diameter 20 round (10, 10)), it bins by
// the format's binning method over the format's grid: binning on the nodes
// only (method 0) over a grid the dies do not fall on is refused with the
// box that names the first die off a node and the grid that takes them,
// and that grid does.
TEST_F(GridsDemo, AWaferMapFromTheDefaultsDrawsTheWafer)
{
    const int d = query("DISPLAY THICK, DIEX, DIEY FROM WAFERS WHERE WAFER=1");
    ASSERT_GT(dsmgr_ds_rows(d), 100);
    const GoFormat &defaults = *goprop_go_default_graph_format();
    struct Case {
        const char *what;
        bool by_hand;
        int nodes, method;
        const char *box;
        int drawn;  // the grid's nodes along x
    } cases[] = {
        {"the defaults", false, defaults.gridx, defaults.binmethod, nullptr, 22},
        {"the defaults, on the nodes", false, 16, 0, nullptr, 22},
        {"on the nodes, a grid the dies miss", true, 20, 0,
         "67/25: The point at x = 0, z = 7 lies on no node of the grid of 20 x 20 nodes", 0},
        {"on the nodes, a node per die", true, 21, 0, nullptr, 21},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Graph m(19, d);
        goprop_go_set_property(m.g, GP_GRIDX, 0, &c.nodes);
        goprop_go_set_property(m.g, GP_GRIDZ, 0, &c.nodes);
        goprop_go_set_property(m.g, GP_BINMETHOD, 0, &c.method);
        if (c.by_hand) {
            goprop_go_set_property(m.g, GP_WFDIAMETER, 0, "20");
            goprop_go_set_property(m.g, GP_WFCENTRE_X, 0, "10");
            goprop_go_set_property(m.g, GP_WFCENTRE_Y, 0, "10");
        }
        gokit::boxes().clear();
        m.draw();
        if (c.box) {
            ASSERT_EQ(gokit::boxes().size(), 1u);
            EXPECT_EQ(gokit::boxes()[0].rfind(c.box, 0), 0u) << gokit::boxes()[0];
            EXPECT_NE(gokit::boxes()[0].find("A grid of 21 x 21 nodes"), std::string::npos) << gokit::boxes()[0];
            EXPECT_EQ(ggrid_GGetCachedGrid(m.g->canvas), nullptr);
            continue;
        }
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        const GGrid *grid = ggrid_GGetCachedGrid(m.g->canvas);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->nx, c.drawn);
        EXPECT_NEAR(grid->dx, 1, 1e-12) << "a node per die";
        // The dies: a cell of the mesh map each, filled and outlined.
        EXPECT_GT(grec::count(GEP_DRAW_POLYLINE), 50) << "the dies drawn";
    }
}

}  // namespace
