// The histogram and box kinds over the demo database, fetched through the
// query manager from the installed interpreter and drawn on the recording
// driver: every bin's count against the interpreter's count of the values
// between its edges, relative frequencies of a column with missing values,
// and the boxes' edges and the mean of the group means against the
// interpreter's grouping.

#include "godemotest.h"
#include "kindworld.h"

#include "gotvar.h"

#include <cmath>
#include <cstdio>
#include <numeric>

namespace {

using kindworld::W;

// Adds nothing of its own: each test runs on the demo fixture's setup and uses its query and
// statement helpers.
class HistBoxDemo : public godemo::DemoGraphTest {};

// The values of a dataset's y column (missing ones out).
std::vector<double> values_of(int dataset)
{
    std::vector<double> out;
    GoTuple t{};
    t.dataset = dataset;
    // The tuple auto-increment setting is saved and turned off for the walk, then put back before
    // returning, so the caller's setting is left as it was.
    const int was = goprop_go_tuple_autoinc_get();
    goprop_go_tuple_autoinc(0);
    // Each pass reads the current point, stops once the reader flags the end, then advances. A
    // null tuple or one without a y value is skipped, so the result can be shorter than the
    // dataset.
    for (;; goprop_go_next_point(&t)) {
        goprop_triple_reader(&t);
        if (t.status & GT_S_END)
            break;
        if (!goprop_null_tuple(&t) && t.y)
            out.push_back(*t.y);
    }
    goprop_go_tuple_autoinc(was);
    return out;
}

std::string number(double v)
{
    char s[40];
    // %.17g prints enough digits for the text to read back as the same double, so the WHERE bounds
    // are exactly the test's edges; for example, 0.1 prints as 0.10000000000000001.
    snprintf(s, sizeof s, "%.17g", v);
    return s;
}

// The interpreter's count of the column's values in bin i of n: [a, b),
// the first bin open below and the last open above.
double counted(const char *column, int i, int n, double a, double b)
{
    std::string where;
    // The first bin gets no lower bound and the last gets no upper bound. For example, with i 0, n
    // 3 and b 11 the clause is TEMP<11. With n of 1 both bounds are left out, and the query counts
    // the whole column; the tests get a column's total this way.
    if (i > 0)
        where = std::string(column) + ">=" + number(a);
    if (i < n - 1)
        where += (where.empty() ? "" : " AND ") + std::string(column) + "<" + number(b);
    std::string text = std::string("DISPLAY COUNT ") + column + " FROM SENSOR";
    if (!where.empty())
        text += " WHERE " + where;
    // The count comes back as a one-row dataset that is characterised and made current; values_of
    // then reads its single value.
    qymgr_qy_query(text.c_str(), QY_NOWAIT, QY_FULL, QY_REPORT);
    EXPECT_TRUE(qymgr_qy_returned_data()) << text;
    dscol_ds_characterise(3);
    const std::vector<double> v = values_of(dsmgr_ds_current());
    EXPECT_EQ(v.size(), 1u) << text;
    // -1 stands in when nothing came back, so a failed query shows up as a mismatched count rather
    // than a read past the end of v.
    return v.empty() ? -1 : v[0];
}

TEST_F(HistBoxDemo, EachBinCountsTheValuesBetweenItsEdges)
{
    const int d = query("DISPLAY TEMP FROM SENSOR");
    kindkit::Made m(14, d, d);
    // Bins one unit wide, so bin i's edges are first + i and first + i + 1.
    goprop_go_set_property(m.g, GP_HBINSIZE, 0, "1");
    m.set(GP_COLOUR, 5, 0);
    grec::clear();
    m.draw(GO_PROPERTIES);
    // The streamed message is built only when the expectation fails, so front() is read only when
    // a box was recorded.
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    double first = 0, size = 0;
    const std::vector<double> bins = gohist_bins(m.g, &first, &size);
    ASSERT_EQ(size, 1);
    ASSERT_GE(bins.size(), 5u);
    const int n = static_cast<int>(bins.size());
    for (int i = 0; i < n; i++)
        EXPECT_EQ(bins[static_cast<size_t>(i)], counted("TEMP", i, n, first + i, first + i + 1)) << "bin " << i;
    // The bins together must hold every counted value, so their sum equals the whole-column count
    // asked for with n of 1.
    EXPECT_EQ(std::accumulate(bins.begin(), bins.end(), 0.0), counted("TEMP", 0, 1, 0, 0));
    // The bars drawn are those bins.
    const std::vector<kindworld::Box> bars = kindworld::boxes(m.g, 5);
    const W u = kindworld::unit(m.g);
    size_t k = 0;
    // Empty bins draw no bar, so k advances through the bars only on non-empty bins. Each bar's
    // left edge and top must lie within two device units of its bin's edge and count.
    for (int i = 0; i < n; i++) {
        if (bins[static_cast<size_t>(i)] == 0)
            continue;
        ASSERT_LT(k, bars.size());
        EXPECT_NEAR(bars[k].lo.x, first + i, 2 * u.x);
        EXPECT_NEAR(bars[k].hi.y, bins[static_cast<size_t>(i)], 2 * u.y);
        k++;
    }
    // No bar may be left over beyond the non-empty bins.
    EXPECT_EQ(k, bars.size());
}

// Values -0.30 .. 0.30 (and -1 .. 1) in hundredths, each on many rows, drawn
// in bins whose first edge is negative: every bin holds the values the
// interpreter counts between its edges written as decimals, 0 and -0.05
// in the bins they start.
TEST_F(HistBoxDemo, BinsFromANegativeFirstEdgeCountAsTheInterpreter)
{
    // places is the number of decimals the edges are written with; first is the first edge the
    // histogram must choose, from the given minimum or, in the third case, by itself.
    struct Case {
        const char *value;  // over NUMS
        const char *size, *from, *to;
        int places;
        double first;
    } cases[] = {
        {"FLOAT(REM(N,61)-30)/100", "0.1", "-0.3", "0.3", 1, -0.3},
        {"FLOAT(REM(N,61)-30)/100", "0.2", "-0.6", "0.6", 1, -0.6},
        {"FLOAT(REM(N,201)-100)/100", "0.05", nullptr, nullptr, 2, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.value) + ", bins of " + c.size);
        const int d = query(std::string("DISPLAY ") + c.value + " AS V FROM NUMS");
        kindkit::Made m(14, d, d);
        goprop_go_set_property(m.g, GP_HBINSIZE, 0, c.size);
        if (c.from) {
            goprop_go_set_property(m.g, GP_XMINIMUM, 0, c.from);
            goprop_go_set_property(m.g, GP_XMAXIMUM, 0, c.to);
        }
        m.set(GP_COLOUR, 5, 0);
        grec::clear();
        m.draw(GO_PROPERTIES);
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        double first = 0, size = 0;
        const std::vector<double> bins = gohist_bins(m.g, &first, &size);
        ASSERT_NEAR(first, c.first, 1e-12);
        const int n = static_cast<int>(bins.size());
        ASSERT_GE(n, 6);
        const double step = std::stod(c.size);
        // Edges are written as rounded decimals, so the interpreter is asked about -0.1 rather
        // than the binary sum -0.3 + 2 * 0.1. For example, -0.3 + 3 * 0.1 lands a hair above zero
        // and is written 0.0.
        auto edge = [&](int i) {
            char t[40];
            snprintf(t, sizeof t, "%.*f", c.places, c.first + i * step);
            return std::string(t);
        };
        double total = 0;
        for (int i = 0; i < n; i++) {
            std::string where;
            if (i > 0)
                where = std::string(c.value) + ">=" + edge(i);
            if (i < n - 1)
                where += (where.empty() ? "" : " AND ") + std::string(c.value) + "<" + edge(i + 1);
            // With at least six bins, every bin has at least one bound, so the WHERE clause is
            // never empty.
            qymgr_qy_query(("DISPLAY COUNT N FROM NUMS WHERE " + where).c_str(), QY_NOWAIT, QY_FULL, QY_REPORT);
            ASSERT_TRUE(qymgr_qy_returned_data()) << where;
            dscol_ds_characterise(3);
            const std::vector<double> v = values_of(dsmgr_ds_current());
            ASSERT_EQ(v.size(), 1u) << where;
            EXPECT_EQ(bins[static_cast<size_t>(i)], v[0]) << "[" << edge(i) << ", " << edge(i + 1) << ")";
            total += v[0];
        }
        // The bins are contiguous and open at both ends, so together they must cover all 1024 rows
        // with none counted twice.
        EXPECT_EQ(total, 1024) << "every row counted once";
        // The bars drawn are those bins, from their edges.
        const std::vector<kindworld::Box> bars = kindworld::boxes(m.g, 5);
        const W u = kindworld::unit(m.g);
        size_t k = 0;
        for (int i = 0; i < n; i++) {
            if (bins[static_cast<size_t>(i)] == 0)
                continue;
            ASSERT_LT(k, bars.size());
            // Both edges of each bar are checked against the decimal edges, not the computed sums.
            EXPECT_NEAR(bars[k].lo.x, std::stod(edge(i)), 2 * u.x);
            EXPECT_NEAR(bars[k].hi.x, std::stod(edge(i + 1)), 2 * u.x);
            EXPECT_NEAR(bars[k].hi.y, bins[static_cast<size_t>(i)], 2 * u.y);
            k++;
        }
        EXPECT_EQ(k, bars.size());
    }
}

TEST_F(HistBoxDemo, RelativeFrequenciesLeaveTheMissingValuesOut)
{
    const int d = query("DISPLAY HUMID FROM SENSOR");
    kindkit::Made m(14, d, d);
    m.set(GP_HRELFREQ, 1);
    m.draw(GO_PROPERTIES);
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    const double all = counted("HUMID", 0, 1, 0, 0);
    ASSERT_GT(all, 0);
    // Fewer counted values than rows shows the column has missing values, which the percentages
    // must leave out.
    ASSERT_LT(all, static_cast<double>(dsmgr_ds_rows(d))) << "the demo's HUMID has missing values";
    double first = 0, size = 0;
    const std::vector<double> bins = gohist_bins(m.g, &first, &size);
    const int n = static_cast<int>(bins.size());
    ASSERT_GE(n, 2);
    // Each bin is its count as a percentage of the non-missing values; for example, 30 of 120
    // counted values gives 25.
    for (int i = 0; i < n; i++)
        EXPECT_NEAR(bins[static_cast<size_t>(i)],
                    counted("HUMID", i, n, first + i * size, first + (i + 1) * size) / all * 100, 1e-9)
            << "bin " << i;
    EXPECT_NEAR(std::accumulate(bins.begin(), bins.end(), 0.0), 100, 1e-9);
}

TEST_F(HistBoxDemo, BoxEdgesAreTheInterpretersExtremes)
{
    statement("GROUP STAFF BY JOB MINIMUM SALARY AS LO, MAXIMUM SALARY AS HI, AVERAGE SALARY AS AV");
    // All three queries are ordered by JOB, so the i-th minimum, maximum and mean belong to the
    // same group as the i-th box.
    const std::vector<double> lo = values_of(query("DISPLAY LO, JOB FROM RSLT SEQUENCE BY JOB")),
                              hi = values_of(query("DISPLAY HI, JOB FROM RSLT SEQUENCE BY JOB")),
                              av = values_of(query("DISPLAY AV, JOB FROM RSLT SEQUENCE BY JOB"));
    ASSERT_EQ(lo.size(), 4u);
    ASSERT_EQ(hi.size(), 4u);
    ASSERT_EQ(av.size(), 4u);
    const int d = query("DISPLAY SALARY, JOB FROM STAFF SEQUENCE BY JOB");
    kindkit::Made m(18, d, d);
    m.set(GP_COLOUR, 5, 0);
    m.set(GP_LIMIT_TYPE, 1);
    goprop_go_set_property(m.g, GP_BOX_LIMIT, 0, "0");
    m.set(GP_OVERLAYON, 1, 2);
    grec::clear();
    m.draw(GO_PROPERTIES);
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    const std::vector<GoBoxGroup> groups = gobox_statistics(m.g, d);
    ASSERT_EQ(groups.size(), 4u);
    const W u = kindworld::unit(m.g);
    const std::vector<kindworld::Seg> lines = kindworld::lines(m.g, 5);
    // True when a recorded line runs horizontally from x0 to x1 at height y, each coordinate
    // within two device units.
    auto across = [&](double x0, double x1, double y) {
        for (const kindworld::Seg &s : lines)
            if (std::fabs(std::min(s.a.x, s.b.x) - x0) <= 2 * u.x &&
                std::fabs(std::max(s.a.x, s.b.x) - x1) <= 2 * u.x && std::fabs(s.a.y - y) <= 2 * u.y &&
                std::fabs(s.b.y - y) <= 2 * u.y)
                return true;
        return false;
    };
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE(groups[i].label);
        EXPECT_EQ(groups[i].minimum, lo[i]);
        EXPECT_EQ(groups[i].maximum, hi[i]);
        EXPECT_NEAR(groups[i].mean, av[i], 1e-9 * std::fabs(av[i]));
        // Box i is expected to span i + 0.25 to i + 0.75; for example, the third group (i 2) spans
        // 2.25 to 2.75.
        const double l = static_cast<double>(i) + 0.25, r = l + 0.5;
        EXPECT_TRUE(across(l, r, lo[i])) << "the lower edge at the minimum";
        EXPECT_TRUE(across(l, r, hi[i])) << "the upper edge at the maximum";
    }
    // Text evaluation errors are suppressed only around this one evaluation and switched back on
    // right after.
    skip_text_eval_errors = 1;
    const std::string mean = goprop_eval_text(m.g, "[%MEAN]");
    skip_text_eval_errors = 0;
    // [%MEAN] must equal the plain mean of the four group means, not a mean weighted by the rows;
    // the tolerance scales with the first group's mean.
    EXPECT_NEAR(std::stod(mean), std::accumulate(av.begin(), av.end(), 0.0) / 4, 1e-5 * std::fabs(av[0])) << mean;
}

TEST_F(HistBoxDemo, GroupsFollowTheRowOrder)
{
    struct Case {
        const char *query;
        size_t groups;
    } cases[] = {
        {"DISPLAY SALARY, DEPTNO FROM STAFF", 120},
        {"DISPLAY SALARY, DEPTNO FROM STAFF SEQUENCE BY DEPTNO", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        const int d = query(c.query);
        kindkit::Made m(18, d, d);
        m.draw(GO_PROPERTIES);
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        EXPECT_EQ(gobox_statistics(m.g, d).size(), c.groups);
        // The x axis must have one division for each group.
        EXPECT_EQ(m.g->xblock.scale.ndivs, static_cast<int>(c.groups)) << "a division a group";
    }
}

}  // namespace
