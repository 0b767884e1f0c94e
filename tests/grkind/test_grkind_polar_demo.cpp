// The polar and pie kinds over the demo database, fetched through the
// query manager from the installed interpreter and drawn on the recording
// driver: a year of one department's units turned once round the circle,
// every point turned back to its row; the departments' budgets as a pie
// against the interpreter's own total; budgets below 0 left out.

#include "godemotest.h"
#include "kindworld.h"

#include "gopolgeo.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

using kindworld::W;

// One full turn; the angle check wraps differences by it.
constexpr double PI = std::numbers::pi;

class PolarKindsDemo : public godemo::DemoGraphTest {};

struct Row {
    double x, y;
    std::string text;  // x's text
    bool missing;
};

// Reads every point of a dataset by stepping one tuple from the start until the reader sets
// GT_S_END. An absent x, y or text becomes 0, 0 or "", and `missing` holds what the null check
// reports. Auto-increment is switched off for the walk and restored after it, so only the loop's
// own next-point call moves the tuple on.
std::vector<Row> rows_of(int dataset)
{
    std::vector<Row> out;
    GoTuple t{};
    t.dataset = dataset;
    const int was = goprop_go_tuple_autoinc_get();
    goprop_go_tuple_autoinc(0);
    for (;; goprop_go_next_point(&t)) {
        // The reader runs before the end check, so a dataset with no points gives an empty vector.
        goprop_triple_reader(&t);
        if (t.status & GT_S_END)
            break;
        out.push_back({t.x ? *t.x : 0, t.y ? *t.y : 0, t.xtext ? t.xtext : "", goprop_null_tuple(&t) != 0});
    }
    goprop_go_tuple_autoinc(was);
    return out;
}

// Strips trailing spaces only, so padded names can be compared with the names in the pie's labels.
std::string trimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

TEST_F(PolarKindsDemo, AYearOfUnitsRoundTheCircle)
{
    const int d = query("DISPLAY UNITS, FLOAT(SDATE-STRTODATE('01/01/24'))*0.0171672 FROM SALES "
                        "WHERE DEPTNO=10 AND SDATE<STRTODATE('01/01/24')+366");
    const std::vector<Row> rows = rows_of(d);
    ASSERT_GE(rows.size(), 300u);
    kindkit::Made m(7, d, d);
    m.set(GP_COLOUR, 5, 0);
    grec::clear();
    m.draw(GO_PROPERTIES);
    // Any message box fails the test and prints the first one.
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    const std::vector<W> drawn = kindworld::polyline_points(m.g, 5);
    // A missing row draws no point, so the drawn points pair with the present rows in order.
    std::vector<Row> present;
    for (const Row &r : rows)
        if (!r.missing)
            present.push_back(r);
    ASSERT_EQ(drawn.size(), present.size()) << "one point a row";
    const GkPolar p = gk_polar_state(m.g);
    const W u = kindworld::unit(m.g);
    for (size_t i = 0; i < drawn.size(); i++) {
        double radius = 0, angle = 0;
        to_polar(p, &radius, &angle, drawn[i].x, drawn[i].y);
        // The radius must match the row's y to within two pixels; `u` is one pixel in world units.
        ASSERT_NEAR(radius, present[i].y, 2 * u.x) << "row " << i;
        // Within four pixels of the centre a two-pixel error covers a wide angle, so the angle is
        // not checked there.
        if (present[i].y < 4 * u.x)
            continue;  // near the middle the angle is lost in the pixel
        // remainder wraps the difference into [-PI, PI], so angles just above 0 and just below 2 *
        // PI compare as equal. The tolerance of 3 * u.x / y is the angle of a three-pixel arc at
        // that radius.
        const double turn = std::remainder(angle - present[i].x, 2 * PI);
        ASSERT_NEAR(turn, 0, 3 * u.x / present[i].y) << "row " << i;
    }
}

TEST_F(PolarKindsDemo, BudgetsAsAPie)
{
    // The interpreter computes the total itself, so the slices are checked against its figure and
    // not against a sum made here.
    qymgr_qy_query("DISPLAY TOTAL BUDGET AS T FROM DEPT", QY_NOWAIT, QY_FULL, QY_REPORT);
    ASSERT_TRUE(qymgr_qy_returned_data());
    const int td = dsmgr_ds_current();
    dscol_ds_characterise(3);
    dsmgr_ds_retain();
    const std::vector<Row> total = rows_of(td);
    ASSERT_EQ(total.size(), 1u);
    const double sum = total[0].y;
    ASSERT_GT(sum, 0);

    const int d = query("DISPLAY BUDGET, DNAME FROM DEPT");
    const std::vector<Row> rows = rows_of(d);
    ASSERT_EQ(rows.size(), 6u);
    kindkit::Made m(21, d, d);
    m.set(GP_PIE_LABEL, 5);
    m.set(GP_LABELFONT, 0);
    grec::clear();
    m.draw(GO_PROPERTIES);
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    std::vector<grec::Call> slices, labels;
    // Only filled arcs count as slices.
    for (const grec::Call &c : grec::of(GEP_DRAW_ARC))
        if (c.fill.style != 0)
            slices.push_back(c);
    for (const grec::Call &c : grec::of(GEP_PUT_TEXT))
        labels.push_back(c);
    ASSERT_EQ(slices.size(), 5u) << "the department without a budget is no slice";
    ASSERT_EQ(labels.size(), 5u);
    // `i` counts present rows only, matching the slices and labels, which are drawn in row order.
    size_t i = 0;
    for (const Row &r : rows) {
        if (r.missing)
            continue;
        SCOPED_TRACE(r.text);
        // Arc extents are in 64ths of a degree. A budget of a quarter of the total should give 90
        // degrees, which is 5760 in ints[1].
        EXPECT_NEAR(slices[i].ints[1] / 64.0, r.y / sum * 360, 0.05) << "its share of the turn";
        char want[128];
        // The expected label is the trimmed name, three spaces, then the share to two decimals and
        // a percent sign.
        snprintf(want, sizeof want, "%s   %2.2f%%", trimmed(r.text).c_str(), r.y / sum * 100);
        EXPECT_EQ(labels[i].text, want);
        i++;
    }
}

TEST_F(PolarKindsDemo, BudgetsBelowZeroAreLeftOut)
{
    // Lowering every budget by the same amount makes some of them negative. Exactly one message
    // box is expected, and it begins "67/28:".
    const int d = query("DISPLAY BUDGET-1000000.0, DNAME FROM DEPT");
    kindkit::Made m(21, d, d);
    grec::clear();
    m.draw(GO_PROPERTIES);
    ASSERT_EQ(gokit::boxes().size(), 1u);
    EXPECT_EQ(gokit::boxes().front().rfind("67/28:", 0), 0u) << gokit::boxes().front();
    size_t n = 0;
    double turn = 0;
    for (const grec::Call &c : grec::of(GEP_DRAW_ARC))
        if (c.fill.style != 0) {
            n++;
            turn += c.ints[1] / 64.0;
        }
    EXPECT_EQ(n, 3u) << "Sales, Research and Production";
    // The slices that remain still fill the whole turn, to within 0.2 degrees.
    EXPECT_NEAR(turn, 360, 0.2);
}

}  // namespace
