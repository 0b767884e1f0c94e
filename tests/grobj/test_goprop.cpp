// Graph properties: the table, the default formats, reading, setting and
// checking by number, and the properties the annotation objects hold.

#include "gokit.h"

#include "dlmess.h"
#include "dsmgr.h"
#include "pelx.h"

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace {

using gokit::Graph;

// Fixture for the property tests. Each test starts from the same state: an initialised data-set
// manager, recorded message boxes, no suppressed errors, the built-in default format, and fixed
// style counts in place of a configured device.
class Properties : public ::testing::Test {
protected:
    void SetUp() override
    {
        dsmgr_ds_init(nullptr, nullptr);
        gokit::record_boxes();
        dlmess_reset_error_suppression();
        // Drops any user default that an earlier test installed, so TheBuiltInDefaultFormat and
        // TheUserDefaultIsACopyUntilReplaced see the built-in format.
        goprop_go_forget_default_graph_format();
        skip_text_eval_errors = 0;
        // These counts bound the style checks in TheCheckTableBounds. With 18 colours, GP_COLOUR
        // accepts 17 and refuses 18. With 8 line styles it accepts 7 and refuses 8, with 16
        // markers 15 and not 16, with 10 hatches 9 and not 10, and with 4 fonts 3 and not 4.
        gopix_num_colour_entries = 18;
        gopix_num_linestyle_entries = 8;
        gopix_num_marker_entries = 16;
        gopix_num_hatch_entries = 10;
        gopix_num_font_entries = 4;
    }
    // Resets the display hooks to none after every test.
    void TearDown() override { go_set_display_hooks(nullptr); }
};

// Reads an int property by number and qualifier in mode 0. A null answer becomes -12345, so a
// missing value fails the comparison with a visible number instead of being dereferenced.
int ival(GoGraph *g, int p, int q = 0)
{
    const int *v = static_cast<const int *>(goprop_go_property(g, p, q, 0));
    return v ? *v : -12345;
}

// Every index from 0 to GO_NUM_PROPERTIES-1 must be inquirable, with a unique name of at most 15
// characters. Looking that name up must give the same index back. The tallies of qualifier, access
// and type then pin the table, so adding or changing a property changes these maps.
TEST_F(Properties, TheTableHasItsCountsAndUniqueShortNames)
{
    std::map<int, int> qualifiers, access, type;
    std::set<std::string> names;
    for (int i = 0; i < GO_NUM_PROPERTIES; i++) {
        const char *name = nullptr;
        int q = 0, a = 0, t = 0;
        ASSERT_EQ(goprop_go_inquire_property(i, &name, &q, &a, &t), 1);
        qualifiers[q]++;
        access[a]++;
        type[t]++;
        EXPECT_LE(strlen(name), 15u) << name;
        EXPECT_TRUE(names.insert(name).second) << name;
        int back = -1;
        ASSERT_EQ(goprop_go_lookup_property(name, &back, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(back, i);
    }
    // Each map's counts add up to 225 (here 159+6+18+3+5+5+1+1+27), the number of properties. That
    // is why inquiring index 225 below is refused.
    EXPECT_EQ(qualifiers, (std::map<int, int>{{0, 159}, {216, 6}, {215, 18}, {10, 3}, {9, 5}, {8, 5}, {3, 1},
                                              {2, 1}, {-1, 27}}));
    EXPECT_EQ(access, (std::map<int, int>{{1, 200}, {2, 14}, {0, 11}}));
    EXPECT_EQ(type, (std::map<int, int>{{0, 51}, {1, 158}, {3, 16}}));

    int index = -1, q = 0, a = 0, t = 0;
    EXPECT_EQ(goprop_go_lookup_property("graphname", &index, &q, &a, &t), 1);
    EXPECT_EQ(index, 196);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(goprop_go_lookup_property("Colour", &index, &q, &a, &t), 0) << "names are case-sensitive";
    // Preset to 77 so that the refused inquiries can be shown to leave their out-parameters
    // untouched.
    index = 77;
    EXPECT_EQ(goprop_go_inquire_property(225, nullptr, &index, nullptr, nullptr), 0);
    EXPECT_EQ(goprop_go_inquire_property(-1, nullptr, &index, nullptr, nullptr), 0);
    EXPECT_EQ(index, 77) << "nothing written";
}

TEST_F(Properties, TheBuiltInDefaultFormat)
{
    Graph g;
    // Dataset d takes cycle[d % 18]. For example d=19 gives cycle[1]=4, d=18 wraps to cycle[0]=3,
    // and d=215 gives 215-198=17, so 19.
    const int cycle[18] = {3, 4, 5, 6, 7, 1, 2, 9, 10, 11, 12, 13, 14, 15, 8, 17, 18, 19};
    for (int d : {0, 1, 5, 17, 18, 19, 215}) {
        SCOPED_TRACE(d);
        EXPECT_EQ(ival(&g, GP_COLOUR, d), cycle[d % 18]);
        // Only dataset 0 defaults to not being drawn as a line.
        EXPECT_EQ(ival(&g, GP_ASLINE, d), d == 0 ? 0 : 1);
        EXPECT_EQ(ival(&g, GP_HATCHSTYLE, d), 1);
    }
    // Overlays 0 to 8 have their own colours, and only overlay 8 has a non-zero GP_OVLVAL, which
    // is 2.
    const int ovl[9] = {4, 5, 6, 7, 1, 2, 3, 4, 4};
    for (int o = 0; o < 9; o++) {
        EXPECT_EQ(ival(&g, GP_OVLCOLOUR, o), ovl[o]);
        EXPECT_EQ(ival(&g, GP_OVLVAL, o), o == 8 ? 2 : 0);
    }
    // The eight thresholds start with no value. Their colours run from 3 to 10 and all use hatch
    // 1.
    for (int t = 0; t < 8; t++) {
        EXPECT_EQ(goprop_go_property(&g, GP_THRESH_VAL, t, 0), nullptr) << "unset";
        EXPECT_EQ(ival(&g, GP_THRESH_COLOUR, t), 3 + t);
        EXPECT_EQ(ival(&g, GP_THRESH_HATCH, t), 1);
    }
    // Mode 0 returns a limit property's stored text, mode 1 its evaluated double. An unset limit
    // returns null in either mode, as GP_WFDIAMETER shows.
    EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, GP_DIE_X, 0, 0)), "1.0");
    EXPECT_EQ(*static_cast<double *>(goprop_go_property(&g, GP_WFCENTRE_Y, 0, 1)), 0.0);
    EXPECT_EQ(goprop_go_property(&g, GP_WFDIAMETER, 0, 0), nullptr);
    EXPECT_EQ(*static_cast<double *>(goprop_go_property(&g, GP_BOX_LIMIT, 0, 1)), 2.0);
    EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, GP_YLABELFORMAT, 0, 0)), "%v");
    // 214 is the highest secondary-axis qualifier the checks accept; 215 is refused in
    // TheCheckTableBounds.
    EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, GP_SYLABELFORMAT, 214, 0)), "%v");
    EXPECT_EQ(ival(&g, GP_SYSPACING, 100), 20);
    EXPECT_EQ(ival(&g, GP_SYTYPE, 3), 2);
    EXPECT_EQ(ival(&g, GP_LEFTMARGIN), 80);
    EXPECT_EQ(ival(&g, GP_TOPMARGIN), 40);
    EXPECT_EQ(ival(&g, GP_TIMEUNITS), 6);
    EXPECT_EQ(ival(&g, GP_DRAWAXES, 2), 1);
    EXPECT_EQ(*static_cast<double *>(goprop_go_property(&g, GP_LGTEXTSIZE, 0, 0)), 0.15);
    EXPECT_EQ(*static_cast<double *>(goprop_go_property(&g, GP_BOXWIDTH, 0, 0)), 2.0);
    EXPECT_EQ(ival(&g, GP_TICKSPACE), 4);
    EXPECT_EQ(ival(&g, GP_TITLEORIGIN), 7);
    EXPECT_EQ(ival(&g, GP_ARROWANGLE), 30);
}

// goprop_go_set_default_graph_format copies its argument: changing mine afterwards does not reach
// the stored default. Forgetting the default brings back the built-in graphtype 0.
TEST_F(Properties, TheUserDefaultIsACopyUntilReplaced)
{
    GoFormat mine = *goprop_go_default_graph_format();
    mine.graphtype = 7;
    goprop_go_set_default_graph_format(&mine);
    mine.graphtype = 9;
    EXPECT_EQ(goprop_go_default_graph_format()->graphtype, 7);
    goprop_go_forget_default_graph_format();
    EXPECT_EQ(goprop_go_default_graph_format()->graphtype, 0);
    int marker = 1;
    // A pointer written into the returned default's objects field is gone on the next call, so a
    // default handed out never carries another graph's objects.
    goprop_go_default_graph_format()->objects = &marker;
    EXPECT_EQ(goprop_go_default_graph_format()->objects, nullptr) << "no graph shares another's objects";
}

// A limit is stored as text. Mode 1 gives null while the text is empty (automatic), and the number
// it evaluates to otherwise.
TEST_F(Properties, LimitTextsAreAutomaticTextOrNumber)
{
    Graph g;
    EXPECT_EQ(goprop_go_property(&g, GP_XMINIMUM, 0, 1), nullptr) << "automatic";
    goprop_go_set_property(&g, GP_XMINIMUM, 0, "10");
    EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, GP_XMINIMUM, 0, 0)), "10");
    EXPECT_EQ(*static_cast<double *>(goprop_go_property(&g, GP_XMINIMUM, 0, 1)), 10.0);
    // The text lands in the axis's limit array. Setting null afterwards empties it.
    EXPECT_STREQ(g.format.axis[0].limit[GL_MIN], "10");
    goprop_go_set_property(&g, GP_XMINIMUM, 0, nullptr);
    EXPECT_EQ(goprop_go_property(&g, GP_XMINIMUM, 0, 1), nullptr);
    EXPECT_STREQ(g.format.axis[0].limit[GL_MIN], "");

    // Divisions and ticks come back as integers, truncated and clamped.
    goprop_go_set_property(&g, GP_YNUMDIVS, 0, "7.9");
    // "7.9" truncates to 7. 1e300 is too large for an int and clamps to 2147483647.
    EXPECT_EQ(*static_cast<int *>(goprop_go_property(&g, GP_YNUMDIVS, 0, 1)), 7);
    goprop_go_set_property(&g, GP_YNUMTICKS, 0, "1e300");
    EXPECT_EQ(*static_cast<int *>(goprop_go_property(&g, GP_YNUMTICKS, 0, 1)), 2147483647);
    // At most 12 characters are kept.
    goprop_go_set_property(&g, GP_ZMAXIMUM, 0, "1234567890.12345");
    // The 16-character text keeps only its first 12 characters, "1234567890.1".
    EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, GP_ZMAXIMUM, 0, 0)), "1234567890.1");
    // Secondary axes: the qualifier folds into range.
    goprop_go_set_property(&g, GP_SYMAXIMUM, 3, "5");
    // Set with qualifier 3 and read with 3+215=218. Both reach secondary axis 3.
    EXPECT_EQ(*static_cast<double *>(goprop_go_property(&g, GP_SYMAXIMUM, 3 + 215, 1)), 5.0);
    // Thresholds: an empty text clears.
    goprop_go_set_property(&g, GP_THRESH_VAL, 2, "4.5");
    // Set at threshold 2 and read with qualifier 10. Both reach the same value.
    EXPECT_EQ(*static_cast<double *>(goprop_go_property(&g, GP_THRESH_VAL, 10, 1)), 4.5);
    goprop_go_set_property(&g, GP_THRESH_VAL, 2, "");
    EXPECT_EQ(goprop_go_property(&g, GP_THRESH_VAL, 2, 1), nullptr);
    // Every text here evaluated, so no box was posted.
    EXPECT_TRUE(gokit::boxes().empty());
}

// A leading number does not make the text numeric. The whole text goes to evaluation, which fails.
// The failure posts one box with the "67/4:" prefix that also marks failed limits below.
TEST_F(Properties, ANumberFollowedByAWordIsAnExpression)
{
    // No interpreter here: the expression cannot be evaluated, which is
    // reported, and the value stays unknown rather than becoming 10.
    Graph g;
    goprop_go_set_property(&g, GP_XMAXIMUM, 0, "10 apples");
    EXPECT_EQ(goprop_go_property(&g, GP_XMAXIMUM, 0, 1), nullptr);
    ASSERT_EQ(gokit::boxes().size(), 1u);
    EXPECT_EQ(gokit::boxes()[0].substr(0, 5), "67/4:");
    EXPECT_NE(gokit::boxes()[0].find("10 apples"), std::string::npos);
    EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, GP_XMAXIMUM, 0, 0)), "10 apples") << "kept";
    // Surrounding blanks are no words.
    goprop_go_set_property(&g, GP_XMAXIMUM, 0, "  2.5e1  ");
    EXPECT_EQ(*static_cast<double *>(goprop_go_property(&g, GP_XMAXIMUM, 0, 1)), 25.0);
}

// A limit that does not evaluate is named whole in its box, and the
// evaluation leaves the stored text as it was: texts that end in the
// closing parenthesis or bracket an evaluator might cut at, a text as long
// as the field, and the threshold values, which share the limits' path.
TEST_F(Properties, AFailedLimitIsShownWholeAndKeptAsStored)
{
    // The texts end in the closing parenthesis or bracket an evaluator might cut at, or are
    // exactly 12 characters. One uses a secondary-axis origin and one a division count.
    const struct {
        int property, qualifier;
        const char *text;
    } cases[] = {
        {GP_YMAXIMUM, 0, "MAX(REVENUE)"}, {GP_YMAXIMUM, 0, "[MAX(REV)]"}, {GP_XMINIMUM, 0, "(A)]"},
        {GP_SYORIGIN, 7, "MIN(X) - 1)"},  {GP_YNUMDIVS, 0, "[N]"},
    };
    // Each case sets the text and clears the boxes, so only the reads' boxes are counted. It then
    // reads twice. Every failed limit read posts its own box, so two identical boxes naming the
    // full text are expected, and the stored text is unchanged after each read.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Graph g;
        goprop_go_set_property(&g, c.property, c.qualifier, c.text);
        gokit::boxes().clear();
        const std::string box = "67/4: " + vx_msgf(go_dy_nlsfd(), GO_LIMIT_EVAL_FAILED, c.text);
        for (int round = 0; round < 2; round++) {
            EXPECT_EQ(goprop_go_property(&g, c.property, c.qualifier, 1), nullptr);
            EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, c.property, c.qualifier, 0)), c.text);
        }
        EXPECT_EQ(gokit::boxes(), std::vector<std::string>({box, box}));
    }

    // A text longer than a limit's field is refused by the check the
    // dialogs and the procedure requests make; set anyway, the field keeps
    // its first 12 characters, and that is what the box names.
    Graph g;
    // "[MAX(REVENUE)]" is 14 characters and refused; "MAX(REVENUE)" is exactly 12 and accepted.
    // Setting the longer text stores its first 12 characters, "[MAX(REVENUE", and the box names
    // that.
    EXPECT_EQ(goprop_go_check_property_value(&g, GP_YMAXIMUM, 0, "[MAX(REVENUE)]"), 0);
    EXPECT_EQ(goprop_go_check_property_value(&g, GP_YMAXIMUM, 0, "MAX(REVENUE)"), 1);
    goprop_go_set_property(&g, GP_YMAXIMUM, 0, "[MAX(REVENUE)]");
    gokit::boxes().clear();
    EXPECT_EQ(goprop_go_property(&g, GP_YMAXIMUM, 0, 1), nullptr);
    EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, GP_YMAXIMUM, 0, 0)), "[MAX(REVENUE");
    EXPECT_EQ(gokit::boxes(),
              std::vector<std::string>({"67/4: " + vx_msgf(go_dy_nlsfd(), GO_LIMIT_EVAL_FAILED, "[MAX(REVENUE")}));
}

// A threshold value is read several times in every redraw: one that does
// not evaluate is reported once, naming the threshold, again when its text
// changes, and not after it has been read.
TEST_F(Properties, AThresholdThatDoesNotEvaluateIsReportedOnce)
{
    Graph g;
    // Builds the "67/32:" box for a threshold. Threshold numbers in the message are one-based, so
    // qualifier 3 is named threshold 4.
    auto box = [](const char *text, int number) {
        return "67/32: " + vx_msgf(go_dy_nlsfd(), GO_THRESHOLD_EVAL_FAILED, text, number);
    };
    // Reads threshold q the given number of times, expecting null each time.
    auto read = [&](int q, int times) {
        for (int i = 0; i < times; i++)
            EXPECT_EQ(goprop_go_property(&g, GP_THRESH_VAL, q, 1), nullptr);
    };
    gokit::boxes().clear();
    goprop_go_set_property(&g, GP_THRESH_VAL, 3, "MAX(COST)");
    // Three reads of the same failing text post a single box.
    read(3, 3);
    EXPECT_EQ(gokit::boxes(), std::vector<std::string>({box("MAX(COST)", 4)}));
    EXPECT_NE(gokit::boxes()[0].find("threshold 4"), std::string::npos) << gokit::boxes()[0];
    EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, GP_THRESH_VAL, 3, 0)), "MAX(COST)") << "kept";
    // Another threshold with the same text is its own report.
    goprop_go_set_property(&g, GP_THRESH_VAL, 0, "MAX(COST)");
    // Threshold 0 with the same text reports on its own, as threshold 1.
    read(0, 2);
    // A changed text is reported; a value read in between starts afresh.
    goprop_go_set_property(&g, GP_THRESH_VAL, 3, "MIN(COST)");
    // A changed text is reported once again. A successful numeric read in between clears the
    // memory, so setting "MIN(COST)" afterwards reports it a third time.
    read(3, 2);
    goprop_go_set_property(&g, GP_THRESH_VAL, 3, "2.5");
    EXPECT_EQ(*static_cast<double *>(goprop_go_property(&g, GP_THRESH_VAL, 3, 1)), 2.5);
    goprop_go_set_property(&g, GP_THRESH_VAL, 3, "MIN(COST)");
    read(3, 2);
    // Four boxes in all: threshold 4's first text, threshold 1, then threshold 4's changed text
    // twice.
    EXPECT_EQ(gokit::boxes(), std::vector<std::string>({box("MAX(COST)", 4), box("MAX(COST)", 1),
                                                        box("MIN(COST)", 4), box("MIN(COST)", 4)}));
    // Drops the reports remembered for g before the graph goes out of scope.
    goprop_forget_graph_reports(&g);
}

TEST_F(Properties, PerDatasetValuesAndTheirQualifiers)
{
    Graph g;
    int colour = 11;
    goprop_go_set_property(&g, GP_COLOUR, 1, &colour);
    // Reading folds qualifier 217 down to dataset 1, 216 below. Checking does not fold: 216 is
    // refused and 215 accepted.
    EXPECT_EQ(ival(&g, GP_COLOUR, 217), 11) << "reading folds 217 to dataset 1";
    EXPECT_EQ(goprop_go_check_property_value(&g, GP_COLOUR, 216, &colour), 0);
    EXPECT_EQ(goprop_go_check_property_value(&g, GP_COLOUR, 215, &colour), 1);

    // Setting takes the qualifier as it is: out of range is refused.
    colour = 2;
    // Each refused set below must leave the whole format byte-for-byte as it was. The error lines
    // name the property numbers: 3 for GP_COLOUR, 55 for GP_OVLSTYLE and 88 for GP_DRAWAXES.
    const GoFormat before = g.format;
    std::string err = gokit::stderr_of([&] {
        goprop_go_set_property(&g, GP_COLOUR, 300, &colour);
        goprop_go_set_property(&g, GP_COLOUR, -1, &colour);
        goprop_go_set_property(&g, GP_OVLSTYLE, 9, &colour);
        goprop_go_set_property(&g, GP_DRAWAXES, 3, &colour);
    });
    EXPECT_EQ(err, "Error! PropertyMgr. Illegal set property 3\nError! PropertyMgr. Illegal set property 3\n"
                   "Error! PropertyMgr. Illegal set property 55\nError! PropertyMgr. Illegal set property 88\n");
    EXPECT_EQ(memcmp(&before, &g.format, sizeof before), 0) << "nothing changed";

    // Reading refuses negatives and axes beyond z.
    err = gokit::stderr_of([&] {
        // Qualifier 3 is past the last axis for GP_DRAWAXES, and negative qualifiers are refused
        // outright. Each read returns null and prints an error.
        EXPECT_EQ(goprop_go_property(&g, GP_DRAWAXES, 3, 0), nullptr);
        EXPECT_EQ(goprop_go_property(&g, GP_COLOUR, -1, 0), nullptr);
        EXPECT_EQ(goprop_go_property(&g, GP_SYORIGIN, -215, 0), nullptr);
    });
    EXPECT_NE(err.find("Qualifier 3 out of range for property 88"), std::string::npos) << err;
    EXPECT_EQ(goprop_go_check_property_value(&g, GP_DRAWAXES, 3, &colour), 0);
    EXPECT_EQ(goprop_go_check_property_value(&g, GP_DRAWAXES, 2, &colour), 1);

    // Per-axis, legend and secondary values reduce when set.
    goprop_go_set_property(&g, GP_LGDSTEXT, 216 + 4, "fourth");
    EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, GP_LGDSTEXT, 4, 0)), "fourth");
    int type = 3;
    goprop_go_set_property(&g, GP_SYTYPE, 215 + 7, &type);
    EXPECT_EQ(ival(&g, GP_SYTYPE, 7), 3);
}

TEST_F(Properties, TextsAreCutToTheirFields)
{
    Graph g;
    // A label format keeps 16 characters ("%v units of time"), a graph name 14 ("a long graph n"),
    // and an overlay legend text 60. The same limits appear in the check table: a 17-character
    // format and a 15-character name are refused.
    goprop_go_set_property(&g, GP_XLABELFORMAT, 0, "%v units of time and more");
    EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, GP_XLABELFORMAT, 0, 0)), "%v units of time");
    goprop_go_set_property(&g, GP_GRAPHNAME, 0, "a long graph name");
    EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, GP_GRAPHNAME, 0, 0)), "a long graph n");
    const std::string seventy(70, 'x');
    goprop_go_set_property(&g, GP_LGDOLEXT, 8, seventy.c_str());
    EXPECT_EQ(strlen(static_cast<char *>(goprop_go_property(&g, GP_LGDOLEXT, 8, 0))), 60u);
}

TEST_F(Properties, BoxWidthRewritesTheBoxLimit)
{
    Graph g;
    double w = 2.5;
    // Setting the box width also rewrites the GP_BOX_LIMIT text with six decimals and marks it
    // set. 123456.75 would format as "123456.750000" (13 characters), so it is cut to
    // "123456.75000".
    goprop_go_set_property(&g, GP_BOXWIDTH, 0, &w);
    EXPECT_EQ(*static_cast<double *>(goprop_go_property(&g, GP_BOXWIDTH, 0, 0)), 2.5);
    EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, GP_BOX_LIMIT, 0, 0)), "2.500000");
    EXPECT_EQ(g.format.box_limit.set, 1);
    w = 123456.75;
    goprop_go_set_property(&g, GP_BOXWIDTH, 0, &w);
    EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, GP_BOX_LIMIT, 0, 0)), "123456.75000") << "12 kept";
}

TEST_F(Properties, TheCheckTableBounds)
{
    Graph g;
    // Integer cases, each with a value and whether the check accepts it. The style bounds come
    // from the fixture's counts. Qualifiers above 215 (or 214 for secondary axes) are refused.
    // Rotations stop at ±90 for x and ±180 for y, margins at 1000, GRIDZ at 512, and GP_COLOUR
    // also accepts -1.
    struct Case {
        int property, qualifier;
        int value;
        int ok;
    } ints[] = {
        {GP_GRAPHTYPE, 0, 21, 1},      {GP_GRAPHTYPE, 0, 22, 0},     {GP_GRAPHTYPE, 0, -1, 0},
        {GP_COLOUR, 0, -1, 1},         {GP_COLOUR, 0, 17, 1},        {GP_COLOUR, 0, 18, 0},
        {GP_COLOUR, -1, 3, 0},         {GP_LINESTYLE, 0, 7, 1},      {GP_LINESTYLE, 0, 8, 0},
        {GP_MARKERSTYLE, 0, 15, 1},    {GP_MARKERSTYLE, 0, 16, 0},   {GP_HATCHSTYLE, 0, 9, 1},
        {GP_HATCHSTYLE, 0, 10, 0},     {GP_HATCHSTYLE, 0, -1, 0},    {GP_ASLINE, 215, 5, 1},
        {GP_ASLINE, 216, 0, 0},        {GP_OVERLAYON, 8, 1, 1},      {GP_OVERLAYON, 9, 1, 0},
        {GP_OVLCOLOUR, 0, -1, 0},      {GP_OVLCOLOUR, 0, 17, 1},     {GP_OVLSTYLE, 8, 8, 0},
        {GP_LEFTMARGIN, 0, 1000, 1},   {GP_TOPMARGIN, 0, 1001, 0},   {GP_CBXOFFSET, 0, -1, 0},
        {GP_SMALLTICKLEN, 0, 100, 1},  {GP_CBWIDTH, 0, 101, 0},      {GP_LABELFONT, 0, 3, 1},
        {GP_LGTEXTFONT, 0, 4, 0},      {GP_AXISCOLOUR, 0, -1, 0},    {GP_THRESH_COLOUR, 0, -1, 1},
        {GP_WFMISSCOLOUR, 0, 17, 1},   {GP_WFMISSCOLOUR, 0, 18, 0},  {GP_THRESH_MARKER, 0, 16, 0},
        {GP_THRESH_HATCH, 216, 1, 0},  {GP_XROTATION, 0, -90, 1},    {GP_XROTATION, 0, 91, 0},
        {GP_YROTATION, 0, -180, 1},    {GP_YROTATION, 0, 181, 0},    {GP_LGSTYLE, 0, 2, 1},
        {GP_TAILTYPE, 0, 3, 0},        {GP_CBGRAVITY, 0, 0, 0},      {GP_CBGRAVITY, 0, 2, 1},
        {GP_GRIDX, 0, 2, 0},           {GP_GRIDZ, 0, 512, 1},        {GP_GRIDZ, 0, 513, 0},
        {GP_BINMETHOD, 0, 4, 1},       {GP_MARKERJOIN, 0, 5, 0},     {GP_SYTYPE, 214, 3, 1},
        {GP_SYTYPE, 215, 3, 0},        {GP_SYTYPE, 0, 4, 0},         {GP_SYSPACING, 0, 1000, 1},
        {GP_SYLOGARITHMIC, 215, 0, 0}, {GP_BARCENTRED, 0, 2, 0},     {GP_LGGRAVITY, 0, 3, 1},
        {GP_LGCOLUMNS, 0, 0, 0},       {GP_LGCOLUMNS, 0, 8, 1},      {GP_PIE_LABEL, 0, 8, 0},
        {GP_TIMEUNITS, 0, 7, 1},       {GP_XLOGARITHMIC, 0, 99, 1},  {GP_MARGIN_UNITS, 0, 5, 1},
        {GP_DRAWAXES, -1, 1, 0},       {GP_OVLVAL, 8, -5, 1},
    };
    for (const Case &c : ints) {
        // property_info, indexed by property number, gives the name for the trace.
        SCOPED_TRACE(std::string(property_info[c.property].name) + " q " + std::to_string(c.qualifier) + " v " +
                     std::to_string(c.value));
        EXPECT_EQ(goprop_go_check_property_value(&g, c.property, c.qualifier, &c.value), c.ok);
    }
    // Double bounds include label size up to 1.0, box width up to 5, and legend text size up to
    // 100. Marker size may not be negative, and the x scale accepts a large negative value.
    struct DCase {
        int property;
        double value;
        int ok;
    } doubles[] = {
        {GP_LABELSIZE, 1.0, 1},  {GP_LABELSIZE, 1.01, 0}, {GP_MARKERSIZE, -0.1, 0}, {GP_BOXWIDTH, 5.0, 1},
        {GP_BOXWIDTH, 5.5, 0},   {GP_LGTEXTSIZE, 100, 1}, {GP_LGTEXTSIZE, 101, 0},  {GP_XSCALE, -1e9, 1},
    };
    for (const DCase &c : doubles)
        EXPECT_EQ(goprop_go_check_property_value(&g, c.property, 0, &c.value), c.ok)
            << property_info[c.property].name << " " << c.value;
    // For limit texts, null (automatic) is accepted and up to 12 characters pass; the start angle
    // follows the same rule.
    struct TCase {
        int property, qualifier;
        const char *value;
        int ok;
    } texts[] = {
        {GP_XMINIMUM, 0, "123456789012", 1}, {GP_XMINIMUM, 0, "1234567890123", 0}, {GP_HBINSIZE, 0, nullptr, 1},
        {GP_ZLABELFORMAT, 0, "0123456789abcdef", 1}, {GP_ZLABELFORMAT, 0, "0123456789abcdefg", 0},
        {GP_SYMINIMUM, 214, "1", 1},         {GP_SYMINIMUM, 215, "1", 0},           {GP_GRAPHNAME, 0, "fifteen chars!!", 0},
        {GP_LGDSTEXT, 216, "x", 0},          {GP_LGDOLEXT, 8, "x", 1},
        // The start angle is a limit text like the others: any number or
        // expression of up to 12 characters, whatever the angles' unit (it
        // was held to one turn of radians, so a saved 90 was refused on load).
        {GP_THETA_START, 0, "6", 1},         {GP_THETA_START, 0, "90", 1},          {GP_THETA_START, 0, "450", 1},
        {GP_THETA_START, 0, "-90", 1},       {GP_THETA_START, 0, "-0.1", 1},        {GP_THETA_START, 0, "PI()/2", 1},
        {GP_THETA_START, 0, nullptr, 1},     {GP_THETA_START, 0, "0.1234567890", 1},
        {GP_THETA_START, 0, "0.12345678901", 0},
    };
    for (const TCase &c : texts)
        EXPECT_EQ(goprop_go_check_property_value(&g, c.property, c.qualifier, c.value), c.ok)
            << property_info[c.property].name << " " << (c.value ? c.value : "(null)");
    {
        // Radians change nothing: the polar kind turns by any angle.
        g.format.polar_output = 1;
        for (const char *v : {"6.3", "90", "-0.1", "PI()*2"})
            EXPECT_EQ(goprop_go_check_property_value(&g, GP_THETA_START, 0, v), 1) << "radians " << v;
        g.format.polar_output = 0;
    }
    int any = 1;
    // Checking an int property with no value refuses it.
    EXPECT_EQ(goprop_go_check_property_value(&g, GP_GRAPHTYPE, 0, nullptr), 0) << "no value";
    // The format properties the object layer judges: limit texts of up to
    // 12 characters (none is automatic), the fail-spot style 0-4 and the
    // toggles 0-1.
    const struct {
        int property;
        const char *text;
        int value, ok;
    } judged[] = {
        {GP_DIE_X, "2", 0, 1},           {GP_WFDIAMETER, "123456789012", 0, 1}, {GP_BOX_LIMIT, "1234567890123", 0, 0},
        {GP_TAIL_LIMIT, nullptr, 0, 1},  {GP_CENTRE_OFFSET, "SQRT(2)", 0, 1},  {GP_WFCENTRE_Y, "", 0, 1},
        {GP_WFFSPOT, nullptr, 4, 1},     {GP_WFFSPOT, nullptr, 5, 0},          {GP_WFFSPOT, nullptr, -1, 0},
        {GP_WFOUTLINE, nullptr, 1, 1},   {GP_CONNECT_MEANS, nullptr, 2, 0},    {GP_THRESH_LINES, nullptr, -1, 0},
        {GP_LABELDIE, nullptr, 0, 1},    {GP_POLAR_OUTPUT, nullptr, 1, 1},     {GP_POLAR_OUTPUT, nullptr, 2, 0},
    };
    for (const auto &c : judged) {
        // Text properties are handed the text pointer and the others a pointer to the int, chosen
        // by the table's type for the property.
        const void *v = property_info[c.property].type == GT_TEXT ? static_cast<const void *>(c.text) : &c.value;
        EXPECT_EQ(goprop_go_check_property_value(&g, c.property, 0, v), c.ok)
            << property_info[c.property].name << " " << (c.text ? c.text : std::to_string(c.value));
    }
    EXPECT_EQ(goprop_go_check_property_value(&g, GP_WFFSPOT, 0, nullptr), 0) << "no value";
    // Qualifier 228 is accepted for GP_OPAQUE, unlike the 216 limit on per-dataset styles.
    EXPECT_EQ(goprop_go_check_property_value(&g, GP_OPAQUE, 228, &any), 1) << "judged by a text's ranges";
}

// The object layer answers for the titles and the objects' properties
// (tests/grobj/test_goobj.cpp); what it does not know stays unknown.
TEST_F(Properties, UnknownToTheObjectLayerToo)
{
    // Reads and sets the object layer does not answer for print their property numbers: 224 for
    // GP_ARROW_HANGLE, 50 for GP_TITLE, 225 past the table, and 2, 78 and 207 for the refused
    // sets.
    Graph g;
    std::string err = gokit::stderr_of([&] {
        EXPECT_EQ(goprop_go_property(&g, GP_ARROW_HANGLE, 230, 0), nullptr);
        EXPECT_EQ(goprop_go_property(&g, GP_TITLE, 228, 0), nullptr);
        EXPECT_EQ(goprop_go_property(&g, 225, 0, 0), nullptr);
    });
    EXPECT_EQ(err, "Error! PropertyMgr. Unknown property 224\nError! PropertyMgr. Unknown property 50\n"
                   "Error! PropertyMgr. Unknown property 225\n");
    int one = 1;
    err = gokit::stderr_of([&] {
        goprop_go_set_property(&g, GP_DATACHARACTER, 0, &one);
        goprop_go_set_property(&g, GP_TICKSPACE, 0, &one);
        goprop_go_set_property(&g, GP_OPAQUE, -3, &one);
    });
    EXPECT_EQ(err, "Error! PropertyMgr. Illegal set property 2\nError! PropertyMgr. Illegal set property 78\n"
                   "Error! PropertyMgr. Illegal set property 207\n");
}

TEST_F(Properties, DataFunctionAndCharacter)
{
    Graph g;
    // The data reader depends on the qualifier: 0 gives goprop_triple_reader and 1 gives
    // goprop_multiy_reader.
    EXPECT_EQ(goprop_go_property(&g, GP_DATAFUNC, 0, 0), reinterpret_cast<void *>(&goprop_triple_reader));
    EXPECT_EQ(goprop_go_property(&g, GP_DATAFUNC, 1, 0), reinterpret_cast<void *>(&goprop_multiy_reader));
    // A loaded table of one integer and one real column is judged DS_CH_XY, with its dataset
    // number passed as the qualifier.
    const int d = gokit::load({gokit::col(DOZ_T_LONG), gokit::col(DOZ_T_REAL)},
                              {{gokit::num(1), gokit::num(2)}}, 3);
    EXPECT_EQ(*static_cast<int *>(goprop_go_property(&g, GP_DATACHARACTER, d, 0)), DS_CH_XY);
}

TEST_F(Properties, WithoutAnInterpreterLegendExpressionsShowAsText)
{
    Graph g;
    // Without an interpreter, mode 1 shows the bracketed expression as its word in capitals, with
    // the brackets and blanks dropped. Mode 0 keeps the stored text, and no box is posted.
    goprop_go_set_property(&g, GP_LGDSTEXT, 0, "Total: [ sum ]");
    EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, GP_LGDSTEXT, 0, 1)), "Total: SUM");
    EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, GP_LGDSTEXT, 0, 0)), "Total: [ sum ]");
    EXPECT_TRUE(gokit::boxes().empty());
}

TEST_F(Properties, StyleCountsComeFromTheConfiguredScreenDevice)
{
    // Starts the graphics library on the build's own configuration, so the counts follow device
    // 0's tables rather than the fixture's.
    const std::string etc = std::string(getenv("VX_BUILD_DIR") ? getenv("VX_BUILD_DIR") : ".") + "/etc";
    const std::string cat = std::string(getenv("VX_BUILD_DIR") ? getenv("VX_BUILD_DIR") : ".") +
                            "/messages/SUN4SOLARIS/C/pelx.cat";
    ASSERT_EQ(GInitialise(etc.c_str(), "pelx.cfg", cat.c_str(), (etc + "/pelx.rgb").c_str()), 0);
    ASSERT_EQ(gopix_go_count_styles(), 1);
    GDeviceEntry e{};
    ASSERT_EQ(GGetDevice(0, &e), 0);
    // Colours are two more than the device's colours, and markers four fewer than its table holds.
    // Hatches are two more than its table, for hollow and solid. Line styles and fonts match their
    // tables exactly.
    EXPECT_EQ(gopix_num_colour_entries, GGetNumColoursIn(e.tables[GT_COLOURS]) + 2);
    EXPECT_EQ(gopix_num_marker_entries, e.tables[GT_MARKERS]->length - 4) << "selection markers get no index";
    EXPECT_EQ(gopix_num_hatch_entries, e.tables[GT_HATCHES]->length + 2) << "hollow and solid first";
    EXPECT_EQ(gopix_num_linestyle_entries, e.tables[GT_LINES]->length);
    EXPECT_EQ(gopix_num_font_entries, e.tables[GT_FONTS]->length);
    // The device entry is freed before the library is terminated.
    gdev_GFreeDeviceEntry(&e);
    GTerminate();
}

// A graph's default fonts are fonts of the program's configuration, on
// every device: the notes font 2 was past the two fonts configured, so
// its style picture was empty and the setter refused the default back.
TEST_F(Properties, TheDefaultFontsAreOnEveryConfiguredDevice)
{
    const std::string build = getenv("VX_BUILD_DIR") ? getenv("VX_BUILD_DIR") : ".";
    const std::string etc = build + "/etc", cat = build + "/messages/SUN4SOLARIS/C/pelx.cat";
    ASSERT_EQ(GInitialise(etc.c_str(), "pelx.cfg", cat.c_str(), (etc + "/pelx.rgb").c_str()), 0);
    ASSERT_EQ(gopix_go_count_styles(), 1);
    Graph g;
    // For each default font property, the font must be below the counted fonts, accepted by the
    // check, and present on every configured device.
    for (int p : {GP_TITLEFONT, GP_LABELFONT, GP_NOTESFONT, GP_LGTEXTFONT}) {
        const int *v = static_cast<const int *>(goprop_go_property(&g, p, 0, 0));
        ASSERT_NE(v, nullptr) << p;
        const int font = *v;
        SCOPED_TRACE("property " + std::to_string(p) + ", font " + std::to_string(font));
        EXPECT_LT(font, gopix_num_font_entries);
        EXPECT_EQ(goprop_go_check_property_value(&g, p, 0, &font), 1) << "the default is a value the setter takes";
        // Device numbers run from 0 to gdev_GNumDevices()-1. Each entry is fetched and then freed
        // within the iteration.
        for (long d = 0; d < gdev_GNumDevices(); d++) {
            GDeviceEntry e{};
            ASSERT_EQ(GGetDevice(d, &e), 0);
            ASSERT_LT(font, e.tables[GT_FONTS]->length) << "device " << d;
            const GFont *f = gfont_GGetFont(e.tables[GT_FONTS], font);
            ASSERT_NE(f, nullptr);
            // A device font is known by a name; the image device loads it
            // from its file.
            if (!f->glyphs) {
                EXPECT_TRUE(f->name && *f->name) << "device " << d;
                if (e.modes.protocol == GP_IMAGE) {
                    ASSERT_TRUE(f->path && *f->path) << "device " << d;
                    EXPECT_EQ(access((etc + "/" + f->path).c_str(), R_OK), 0) << f->path;
                }
            }
            gdev_GFreeDeviceEntry(&e);
        }
    }
    GTerminate();
}

}  // namespace
