// Thresholds without a display: the thresholds dialog's compaction of its
// eight rows into the table (a table of row sets against the entries they
// must give), and the bands the graph model hands the graphics library
// from that table on the recording driver, the base entry with a value
// and without one.

#include "gographkit.h"  // first: gtest before the X headers

#include "dlthresh.h"

#include <array>
#include <cfloat>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Rows = std::array<DlthreshRow, DLTHRESH_ROWS>;

// Rows with every style distinct: row r has colour 10 + r, line style r,
// marker 20 + r and hatch 30 + r, and the given texts (row 0's is unused).
Rows styled(std::array<const char *, DLTHRESH_ROWS> texts)
{
    // Every row's styles differ from every other row's and from those of
    // defaults_with_styles(500), so each entry's source row can be identified.
    Rows rows{};
    for (int r = 0; r < DLTHRESH_ROWS; r++)
        rows[static_cast<size_t>(r)] = DlthreshRow{texts[static_cast<size_t>(r)], 10 + r, r, 20 + r, 30 + r};
    return rows;
}

// A default format whose threshold styles differ from every row's.
GoFormat defaults_with_styles(int base)
{
    // With base 500, the defaults' styles run from 500 up and never collide with the rows' 0 to
    // 37.
    GoFormat d = *goprop_go_default_graph_format();
    for (int k = 0; k < GO_THRESHOLDS; k++)
        d.threshold[k] = GoThreshold{0, {}, base + k, base + 100 + k, base + 200 + k, base + 300 + k};
    return d;
}

// An entry as expected: flag, value, and the row its styles came from (-1:
// the default format's entry of the same number).
struct Want {
    int set;
    const char *value;
    int from_row;
};

// One compaction case: the texts of the eight rows and the entries expected at the front of the
// table.
struct Case {
    const char *what;
    std::array<const char *, DLTHRESH_ROWS> texts;
    std::vector<Want> entries;  // the rest: cleared with the defaults' styles
};

TEST(ThresholdCompaction, RowsWithATextArePackedAndTheRestTakeTheDefaults)
{
    const GoFormat defaults = defaults_with_styles(500);
    // In "blanks only keep the row, unset", row 1's three blanks give entry 1 unset, with an empty
    // value but row 1's styles, and row 3 follows as entry 2. Entry 0 is set with row 0's styles
    // in every case.
    const Case cases[] = {
        {"values in rows 2 and 5",
         {"", "", "10", "", "", "20", "", ""},
         {{1, "", 0}, {1, "10", 2}, {1, "20", 5}}},
        {"all rows empty", {"", "", "", "", "", "", "", ""}, {{1, "", 0}}},
        {"all seven full",
         {"", "1", "2", "3", "4", "5", "6", "7"},
         {{1, "", 0}, {1, "1", 1}, {1, "2", 2}, {1, "3", 3}, {1, "4", 4}, {1, "5", 5}, {1, "6", 6}, {1, "7", 7}}},
        {"blanks only keep the row, unset",
         {"", "   ", "", "4", "", "", "", ""},
         {{1, "", 0}, {0, "", 1}, {1, "4", 3}}},
        {"trimmed at both ends, inner blanks kept",
         {"", "", "  2 * 3 ", "", "", "", "", "9 "},
         {{1, "", 0}, {1, "2 * 3", 2}, {1, "9", 7}}},
        {"the last row alone", {"", "", "", "", "", "", "", "ABC"}, {{1, "", 0}, {1, "ABC", 7}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Rows rows = styled(c.texts);
        GoThreshold table[GO_THRESHOLDS];
        for (int k = 0; k < GO_THRESHOLDS; k++)
            table[k] = GoThreshold{1, "old", 1, 2, 3, 4};
        strcpy(table[0].value, "base");
        dlthresh_compact(rows, defaults, table);
        EXPECT_STREQ(table[0].value, "base") << "entry 0's value is never touched";
        for (int k = 0; k < GO_THRESHOLDS; k++) {
            SCOPED_TRACE("entry " + std::to_string(k));
            const GoThreshold &e = table[k];
            // Entries past the expected list must be cleared and take the default's styles of the
            // same number. Entry 0's value is not compared with w.value, since it must stay
            // "base".
            if (k < static_cast<int>(c.entries.size())) {
                const Want &w = c.entries[static_cast<size_t>(k)];
                EXPECT_EQ(e.set, w.set);
                if (k > 0) {
                    EXPECT_STREQ(e.value, w.value);
                }
                const DlthreshRow &r = rows[static_cast<size_t>(w.from_row)];
                EXPECT_EQ(e.colour, r.colour);
                EXPECT_EQ(e.lstyle, r.lstyle);
                EXPECT_EQ(e.marker, r.marker);
                EXPECT_EQ(e.hatch, r.hatch);
            } else {
                const GoThreshold &d = defaults.threshold[k];
                EXPECT_EQ(e.set, 0);
                EXPECT_STREQ(e.value, "");
                EXPECT_EQ(e.colour, d.colour);
                EXPECT_EQ(e.lstyle, d.lstyle);
                EXPECT_EQ(e.marker, d.marker);
                EXPECT_EQ(e.hatch, d.hatch);
            }
        }
    }
}

TEST(ThresholdCompaction, OnlyTheFirstColourMapBandKeepsItsColour)
{
    const GoFormat defaults = *goprop_go_default_graph_format();
    struct MapCase {
        const char *what;
        std::array<int, DLTHRESH_ROWS> colours;
        std::array<const char *, DLTHRESH_ROWS> texts;
        // Traced for the first case: rows 1 to 3 have text. Row 0 gives colour 5, row 1's -1 stays
        // -1, row 2 gives 6, and row 3's -1 becomes 0 because a -1 was already used.
        std::vector<int> want;  // colours of the entries written
    } cases[] = {
        {"two rows of -1", {5, -1, 6, -1, 7, 8, 9, 10}, {"", "1", "2", "3", "", "", "", ""}, {5, -1, 6, 0}},
        {"row 0 takes the -1 first", {-1, -1, 6, -1, 7, 8, 9, 10}, {"", "1", "2", "3", "", "", "", ""},
         {-1, 0, 6, 0}},
        {"a skipped row's -1 does not count", {5, -1, -1, 6, 7, 8, 9, 10}, {"", "", "2", "3", "", "", "", ""},
         {5, -1, 6}},
    };
    for (const MapCase &c : cases) {
        SCOPED_TRACE(c.what);
        Rows rows = styled(c.texts);
        for (int r = 0; r < DLTHRESH_ROWS; r++)
            rows[static_cast<size_t>(r)].colour = c.colours[static_cast<size_t>(r)];
        // The table starts zeroed; only the first want.size() entries are checked.
        GoThreshold table[GO_THRESHOLDS]{};
        dlthresh_compact(rows, defaults, table);
        for (size_t k = 0; k < c.want.size(); k++)
            EXPECT_EQ(table[k].colour, c.want[k]) << "entry " << k;
    }
}

TEST(ThresholdCompaction, AValueIsCutToTwelveCharactersInItsField)
{
    Rows rows = styled({"", "123456789012345", "", "", "", "", "", ""});
    GoThreshold table[GO_THRESHOLDS];
    // Every byte starts as 'x', so the value must end after 12 characters with zeros up to the
    // field's end, and entry 2 must come out empty.
    memset(table, 'x', sizeof table);
    dlthresh_compact(rows, *goprop_go_default_graph_format(), table);
    EXPECT_STREQ(table[1].value, "123456789012");
    for (size_t i = 12; i < sizeof table[1].value; i++)
        EXPECT_EQ(table[1].value[i], '\0') << "no stale bytes after the value";
    EXPECT_STREQ(table[2].value, "");
}

// ---- the bands the graph model sets up ---------------------------------------------------

class ThresholdBands : public ::testing::Test {
protected:
    // Each test gets a fresh dataset manager, recorded message boxes, started graphics and the
    // fake graph class in slot 0; TearDown undoes these steps.
    void SetUp() override
    {
        dsmgr_ds_init(nullptr, nullptr);
        gokit::record_boxes();
        ASSERT_TRUE(gokit::start_graphics());
        gomain_graph_class[0] = &gokit::fake_class();
        gomain_go_set_run_mode(0);
        gomain_go_set_wid(0);
    }
    void TearDown() override
    {
        gomain_graph_class[0] = nullptr;
        gokit::stop_graphics();
        go_set_display_hooks(nullptr);
        dsmgr_ds_init(nullptr, nullptr);
    }
};

TEST_F(ThresholdBands, TheBaseEntryWithoutAValueReachesDownToTheLowestValue)
{
    // The most negative finite double, the lower bound handed on for a base entry without a value.
    const double lowest = std::numeric_limits<double>::lowest();
    struct Entry {
        int set;
        const char *value;
    };
    struct BandCase {
        const char *what;
        std::vector<Entry> entries;  // from entry 0; the rest unset
        std::vector<double> values;  // the bands' lower bounds handed on
        int messages;                // 67/32 boxes (a threshold that cannot be evaluated)
    } cases[] = {
        {"entry 0 valued: 1, 5, 3 uses two", {{1, "1"}, {1, "5"}, {1, "3"}}, {1, 5}, 0},
        {"entry 0 unset", {{0, ""}, {1, "5"}, {1, "3"}}, {lowest, 5}, 0},
        {"entry 0 set with no text, as the dialog leaves it", {{1, ""}, {1, "2"}, {1, "6"}}, {lowest, 2, 6}, 0},
        {"entry 0 of blanks", {{1, "  "}, {1, "4"}}, {lowest, 4}, 0},
        {"an unreadable value ends the list there", {{1, ""}, {1, "2"}, {1, "ABC"}, {1, "8"}}, {lowest, 2}, 1},
        {"an unreadable entry 0 is reported as before", {{1, "ABC"}, {1, "2"}}, {}, 1},
        {"only the base", {{1, ""}}, {lowest}, 0},
    };
    // A two-column real dataset with the rows (0, 1) and (10, 9), used as both x and y of each
    // graph.
    auto row = [](double x, double y) { return std::vector<gokit::Cell>{gokit::num(x), gokit::num(y)}; };
    const int d = gokit::load({gokit::col(DOZ_T_REAL), gokit::col(DOZ_T_REAL)}, {row(0, 1), row(10, 9)}, 1);
    for (const BandCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh graph for each case; stats, autoscale and 2-D coordinates are set before the
        // colour map is built.
        gokit::CanvasGraph g(d, d);
        std_dataset_stats(&g.g, d, &g.g.xblock, &g.g.yblock, &g.g.zblock, 1);
        std_auto_scale(&g.g, 0);
        gostat_go_set_2d_coordinates(&g.g);
        g.format.usethresh = 1;
        for (size_t k = 0; k < c.entries.size(); k++) {
            GoThreshold &t = g.format.threshold[k];
            t.set = c.entries[k].set;
            strcpy(t.value, c.entries[k].value);
            // Entry k gets colour 10 + k, so each band's colour identifies the entry it came from.
            t.colour = static_cast<int32_t>(10 + k);
        }
        // The recorded boxes are cleared, so only this case's messages are counted.
        gokit::boxes().clear();
        // The colour map is built with result 1 even when the unreadable entry 0 leaves no bands.
        EXPECT_EQ(gofill_go_get_colourmap(&g.g, nullptr, d, 1), 1);
        GThresholdModes t{};
        gthresh_GGetThresholdModes(g.g.canvas, &t);
        ASSERT_EQ(t.count, static_cast<int>(c.values.size()));
        for (size_t k = 0; k < c.values.size(); k++) {
            EXPECT_EQ(t.values[k], c.values[k]) << k;
            EXPECT_EQ(t.colours[k], static_cast<int>(10 + k)) << k;
        }
        int evaluation_messages = 0;
        for (const std::string &b : gokit::boxes())
            evaluation_messages += b.rfind("67/32:", 0) == 0 ? 1 : 0;
        EXPECT_EQ(evaluation_messages, c.messages);
        EXPECT_EQ(gokit::boxes().size(), static_cast<size_t>(c.messages));
        // Frees the colour map before the next case builds its own.
        gofill_go_forget_colourmap(&g.g);
    }
}

}  // namespace
