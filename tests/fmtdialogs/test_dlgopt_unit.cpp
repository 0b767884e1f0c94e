// The graph options dialog's pieces that need no display: which groups
// each kind's options mask shows and how they stack, the table's rows
// against the property table and the catalogue, and the conversions where
// controls carry parts of fields.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "dlgopt.h"
#include "goprop.h"
#include "grkind.h"

#include <nl_types.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A stack written as "first" or "first:anchor" per group, top to bottom.
std::vector<std::string> written(uint32_t mask)
{
    std::vector<std::string> out;
    for (const DlgoptStacked &s : dlgopt_stack(mask))
        out.push_back(!strcmp(s.first, s.anchor) ? std::string(s.first) : std::string(s.first) + ":" + s.anchor);
    return out;
}

// Each group hangs under the anchor of the group above, the first one
// under the form's top.
void expect_chained(uint32_t mask)
{
    const char *above = nullptr;
    for (const DlgoptStacked &s : dlgopt_stack(mask)) {
        EXPECT_EQ(s.under ? std::string(s.under) : "", above ? std::string(above) : "") << s.first;
        above = s.anchor;
    }
}

using Stack = std::vector<std::string>;

TEST(OptionsStack, NoOptionsShowTheNoneLabelAndTheEndGapsOnly)
{
    EXPECT_EQ(written(0), (Stack{"noneL", "aend_gaP"}));
    expect_chained(0);
    EXPECT_EQ(dlgopt_shown_names(0), (Stack{"noneL", "aend_gaP"}));
}

TEST(OptionsStack, TheShadedSurfaceMaskTopToBottom)
{
    EXPECT_EQ(written(0x1012710), (Stack{"mdata_gaP", "aend_gaP", "xgridSC", "drawgridT", "cbyO", "sbyO", "binbyO",
                                         "aggregate"}));
    expect_chained(0x1012710);
    // Grid sizes side by side, the skirt beside the grid.
    EXPECT_EQ(dlgopt_shown_names(0x1012710),
              (Stack{"mdata_gaP", "aend_gaP", "xgridSC", "zgridSC", "drawgridT", "drawskirtT", "cbyO", "sbyO",
                     "binbyO", "aggregate"}));
}

TEST(OptionsStack, EveryKindShowsItsGroupsInTheTablesOrder)
{
    // The kinds' own masks, from their class records.
    gokinds_go_initialise_objects(nullptr);
    const Stack gaps = {"mdata_gaP", "aend_gaP"};
    auto with_gaps = [&](Stack rest) {
        rest.insert(rest.begin(), gaps.begin(), gaps.end());
        return rest;
    };
    const Stack expected[GK_KINDS] = {
        gaps,                                                                              // line
        {"aend_gaP", "joinO"},                                                             // scatter
        {"aend_gaP", "umarkerT"},                                                          // impulse
        {"noneL", "aend_gaP"},                                                             // high-low
        {"noneL", "aend_gaP"},                                                             // vector
        {"aend_gaP", "barwidthSC:blabT", "bartO:bcenT"},                                   // bar
        {"aend_gaP", "barwidthSC:blabT"},                                                  // horizontal bar
        with_gaps({"radialSC", "centreOffsetL:thetaOrient", "drawOption"}),                // polar
        with_gaps({"netO"}),                                                               // 3-D surface
        gaps,                                                                              // 3-D impulse
        gaps,                                                                              // worm
        with_gaps({"umarkerT", "joinO", "timeuO"}),                                        // trend
        with_gaps({"xgridSC", "cmrO", "binbyO", "aggregate", "threshAtLine"}),             // contour
        {"aend_gaP", "distO:paxisO", "drawOption"},                                        // probability
        {"aend_gaP", "hbinsizeL"},                                                         // histogram
        with_gaps({"xgridSC", "drawgridT", "cbyO", "sbyO", "binbyO", "aggregate"}),        // shaded surface
        with_gaps({"xgridSC", "cmrO", "binbyO", "aggregate"}),                             // map
        {"aend_gaP", "cmrO"},                                                              // image
        {"aend_gaP", "boxwidthSC:drawPoints", "threshBy"},                                 // box
        with_gaps({"xgridSC", "binbyO", "wdiameterL:misscolour", "aggregate"}),            // wafer map
        with_gaps({"barwidthSC:blabT", "bartO:bcenT", "timeuO"}),                          // trend bar
        {"aend_gaP", "pie_threshold"},                                                     // pie
    };
    for (int k = 0; k < GK_KINDS; k++) {
        GoClass *c = gomain_graph_class[k];
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->kind, k);
        EXPECT_EQ(written(static_cast<uint32_t>(c->options_mask)), expected[k]) << "kind " << k;
        expect_chained(static_cast<uint32_t>(c->options_mask));
    }
}

TEST(OptionsStack, EveryGroupAtOnceWithoutTheNoneLabel)
{
    const Stack all = {"mdata_gaP",
                       "aend_gaP",
                       "xgridSC",
                       "umarkerT",
                       "barwidthSC:blabT",
                       "bartO:bcenT",
                       "radialSC",
                       "centreOffsetL:thetaOrient",
                       "netO",
                       "joinO",
                       "timeuO",
                       "distO:paxisO",
                       "drawgridT",
                       "cmrO",
                       "cbyO",
                       "sbyO",
                       "binbyO",
                       "hbinsizeL",
                       "boxwidthSC:drawPoints",
                       "wdiameterL:misscolour",
                       "aggregate",
                       "drawOption",
                       "threshAtLine",
                       "threshBy",
                       "pie_threshold"};
    EXPECT_EQ(written(0x1FFFFFF), all);
    expect_chained(0x1FFFFFF);
    // Bits beyond the 25 show nothing more.
    EXPECT_EQ(written(0xFFFFFFFF), all);
    // Every widget once, the hidden box-width field never.
    const std::vector<std::string> names = dlgopt_shown_names(0x1FFFFFF);
    const std::set<std::string> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), names.size());
    EXPECT_EQ(unique.count("sdxT"), 0u);
    EXPECT_EQ(unique.count("noneL"), 0u);
    EXPECT_EQ(names.size(), 63u);
}

// Every row names a property the record holds in the form the row's
// control carries, and every entry and scale position is a value the
// property check accepts.
TEST(OptionsTable, RowsFitTheirPropertiesAndTheCatalogue)
{
    const char *build = getenv("VX_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    nl_catd cat = catopen((std::string(build) + "/messages/SUN4SOLARIS/C/vostrelane.cat").c_str(), 0);
    ASSERT_NE(cat, reinterpret_cast<nl_catd>(-1));
    auto has = [&](int n) { return strcmp(catgets(cat, 47, n, "\x01"), "\x01") != 0; };
    std::set<std::string> properties;
    int options = 0;
    for (const DlgoptGroup &g : dlgopt_groups())
        for (const DlgoptWidget &w : g.widgets) {
            if (w.message) {
                EXPECT_TRUE(has(w.message)) << w.name << " message " << w.message;
            }
            if (!w.property) {
                EXPECT_EQ(w.kind, DLGOPT_LABEL) << w.name;
                continue;
            }
            int p = -1, type = -1;
            ASSERT_TRUE(goprop_go_lookup_property(w.property, &p, nullptr, nullptr, &type)) << w.property;
            if (w.value != DLGOPT_PIEBIT) {
                EXPECT_TRUE(properties.insert(w.property).second) << w.property << " written twice";
            }
            switch (w.kind) {
            case DLGOPT_OPTION:
                options++;
                ASSERT_GT(w.entries, 1) << w.name;
                for (int k = 0; k < w.entries; k++) {
                    const int entry = w.entry_list ? w.entry_list[k] : w.first_entry + k;
                    EXPECT_TRUE(has(entry)) << w.name << " entry message " << entry;
                    // Colour by: its first two entries store 0.
                    const int stored = w.value == DLGOPT_COLOURBY ? std::max(0, k - 1) : k;
                    EXPECT_TRUE(goprop_go_check_property_value(nullptr, p, 0, &stored)) << w.name << " entry " << k;
                }
                EXPECT_NE(w.pulldown, nullptr);
                break;
            case DLGOPT_SCALE:
                for (int v : {w.detail, w.maximum}) {
                    if (w.value == DLGOPT_REAL100) {
                        const double d = v / 100.0;
                        EXPECT_EQ(type, GT_DOUBLE) << w.name;
                        EXPECT_TRUE(goprop_go_check_property_value(nullptr, p, 0, &d)) << w.name << " " << v;
                    } else {
                        EXPECT_EQ(type, GT_INT) << w.name;
                        EXPECT_TRUE(goprop_go_check_property_value(nullptr, p, 0, &v)) << w.name << " " << v;
                    }
                }
                break;
            case DLGOPT_TEXT: {
                GoFormat probe{};
                char *text = nullptr;
                int32_t *set = nullptr;
                EXPECT_TRUE(goprop_go_format_limit(&probe, p, 0, &text, &set)) << w.name;
                break;
            }
            default: {
                // A toggle's 1, the colour button's "no colour".
                const int value = w.kind == DLGOPT_COLOUR ? -1 : 1;
                EXPECT_EQ(type, GT_INT) << w.name;
                EXPECT_TRUE(goprop_go_check_property_value(nullptr, p, 0, &value)) << w.name;
            }
            }
        }
    EXPECT_EQ(options, 22);
    // The dialog's own texts besides the rows'.
    for (int n : {1, 2, 3, 46})
        EXPECT_TRUE(has(n)) << n;
    catclose(cat);
}

TEST(OptionsValues, ColourByBothWays)
{
    // Every valid pair: the entry shown, and what applying it gives for
    // the shaded surface and for another kind.
    for (int surf = 0; surf <= 2; surf++)
        for (int range = 0; range <= 1; range++)
            for (int kind : {DLGOPT_SHADED_SURFACE, 12}) {
                const int entry = dlgopt_colour_by_entry(surf, range);
                EXPECT_EQ(entry, surf == 0 ? range : surf + 1);
                int32_t s = -7, r = range;
                ASSERT_TRUE(dlgopt_colour_by_store(entry, kind, &s, &r));
                EXPECT_EQ(s, surf) << surf << range << kind;
                EXPECT_EQ(r, range) << "the range comes back as it was";
                // Reopened on what was applied: the same entry.
                EXPECT_EQ(dlgopt_colour_by_entry(s, r), entry);
            }
    // Entry 2 with range 0 reopens as entry 2, not as the range's entry.
    int32_t s = 0, r = 0;
    ASSERT_TRUE(dlgopt_colour_by_store(2, 12, &s, &r));
    EXPECT_EQ(dlgopt_colour_by_entry(s, r), 2);
    // The range follows entries 0 and 1 only for the shaded surface.
    struct Case {
        int entry, kind, range_before, surf, range;
    } cases[] = {
        {1, DLGOPT_SHADED_SURFACE, 0, 0, 1}, {0, DLGOPT_SHADED_SURFACE, 1, 0, 0}, {1, 12, 0, 0, 0},
        {0, 16, 1, 0, 1},                    {3, DLGOPT_SHADED_SURFACE, 1, 2, 1}, {2, DLGOPT_SHADED_SURFACE, 0, 1, 0},
    };
    for (const Case &c : cases) {
        int32_t cs = 9, cr = c.range_before;
        ASSERT_TRUE(dlgopt_colour_by_store(c.entry, c.kind, &cs, &cr));
        EXPECT_EQ(cs, c.surf) << c.entry << " " << c.kind;
        EXPECT_EQ(cr, c.range) << c.entry << " " << c.kind;
    }
    // No entry shown writes nothing.
    int32_t cs = 5, cr = 6;
    EXPECT_FALSE(dlgopt_colour_by_store(-1, DLGOPT_SHADED_SURFACE, &cs, &cr));
    EXPECT_FALSE(dlgopt_colour_by_store(4, DLGOPT_SHADED_SURFACE, &cs, &cr));
    EXPECT_EQ(cs, 5);
    EXPECT_EQ(cr, 6);
}

TEST(OptionsValues, PieLabelBitsFromTheirToggles)
{
    // Name 4, value 2, percentage 1, whichever toggles are set.
    std::vector<int> bits;
    for (const DlgoptGroup &g : dlgopt_groups())
        for (const DlgoptWidget &w : g.widgets)
            if (w.value == DLGOPT_PIEBIT)
                bits.push_back(w.detail);
    ASSERT_EQ(bits, (std::vector<int>{4, 2, 1}));
    EXPECT_STREQ(dlgopt_groups().back().widgets[4].name, "pie_label_nam");
    EXPECT_STREQ(dlgopt_groups().back().widgets[6].name, "pie_label_percL");
    for (int label = 0; label <= 7; label++) {
        int sum = 0;
        for (int b : bits)
            sum += (label & b) ? b : 0;
        EXPECT_EQ(sum, label);
    }
}

TEST(OptionsValues, BoxWidthThroughItsFourDecimals)
{
    struct Case {
        double value;
        const char *text;
        double back;
    } cases[] = {
        {1.23456, " 1.2346", 1.2346}, {2.0, " 2.0000", 2.0}, {0.00004, " 0.0000", 0.0},
        {4.99995, " 5.0000", 5.0},    {0.5, " 0.5000", 0.5},
    };
    for (const Case &c : cases) {
        const std::string text = dlgopt_box_width_text(c.value);
        EXPECT_EQ(text, c.text);
        double back = -1;
        ASSERT_TRUE(dlgopt_box_width_read(text, &back));
        EXPECT_DOUBLE_EQ(back, c.back);
    }
    double v = 3;
    for (const char *bad : {"", "abc", "nan", "inf", "  "})
        EXPECT_FALSE(dlgopt_box_width_read(bad, &v)) << bad;
    EXPECT_EQ(v, 3);
}

}  // namespace
