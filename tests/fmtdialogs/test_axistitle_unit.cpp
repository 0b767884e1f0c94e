// The axes and titles dialogs' pieces that need no display: the axis
// chooser's cascades, axis codes to blocks and records to qualifiers, a
// block shown and stored through what its controls hold, the copy back of
// the axis blocks, and title positions and texts between the properties
// and the controls.

#include <gtest/gtest.h>

#include "dlaxis.h"
#include "dltitle.h"
#include "fdaxmenu.h"
#include "goprop.h"

#include <cstring>
#include <memory>

namespace {

// The secondary axes run from 2 to 216, 215 in all, and each case gives the cascade size, the
// expected number of cascades and the first and last range. For example, the title chooser's first
// range 2 to 21 holds 20 axes, so its eleventh cascade starts at 202 and is cut short at 216. The
// axes chooser's ranges of 10 end with 212 to 216. A size of 215 or more gives one cascade, and a
// size of 1 gives one per axis.
TEST(AxisChooser, CascadesCoverTheSecondaryAxesOnceEach)
{
    struct Case {
        int per_cascade;
        size_t count;
        FdAxisRange first, last;
    } cases[] = {
        {DLTITLE_PER_CASCADE, 11, {2, 21}, {202, 216}},
        {DLAXIS_PER_CASCADE, 22, {2, 11}, {212, 216}},
        {215, 1, {2, 216}, {2, 216}},
        {1000, 1, {2, 216}, {2, 216}},
        {1, 215, {2, 2}, {216, 216}},
    };
    // Checking the ranges at both ends and between neighbours shows that every axis from 2 to 216
    // lies in exactly one cascade.
    for (const Case &c : cases) {
        const std::vector<FdAxisRange> r = fd_axis_cascades(c.per_cascade);
        ASSERT_EQ(r.size(), c.count) << c.per_cascade;
        EXPECT_EQ(r.front().first, c.first.first) << c.per_cascade;
        EXPECT_EQ(r.front().last, c.first.last) << c.per_cascade;
        EXPECT_EQ(r.back().first, c.last.first) << c.per_cascade;
        EXPECT_EQ(r.back().last, c.last.last) << c.per_cascade;
        // No gap, no overlap.
        for (size_t j = 1; j < r.size(); j++)
            EXPECT_EQ(r[j].first, r[j - 1].last + 1) << c.per_cascade << " cascade " << j;
    }
    // A zero or negative cascade size gives no cascades at all.
    EXPECT_TRUE(fd_axis_cascades(0).empty());
    EXPECT_TRUE(fd_axis_cascades(-3).empty());
}

// Codes 3, 4 and 5 name the three primary blocks, which carry no secondary record. Codes 6 to 220
// name secy[code - 6], for example 220 giving secy[214]. Codes outside 3 to 220 name no block and
// record -1.
TEST(AxisCodes, NameTheirBlocksAndSecondaryRecords)
{
    // The format is only used for the addresses of its blocks; its contents are never read here.
    auto f = std::make_unique<GoFormat>();
    struct Case {
        int code;
        GoAxisFormat *block;
        int record;
    } cases[] = {
        {3, &f->axis[0], -1},        {4, &f->axis[1], -1},     {5, &f->axis[2], -1},
        {6, &f->secy[0].axis, 0},    {7, &f->secy[1].axis, 1}, {220, &f->secy[214].axis, 214},
        {2, nullptr, -1},            {221, nullptr, -1},       {0, nullptr, -1},
        {-1, nullptr, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dlaxis_block(f.get(), c.code), c.block) << c.code;
        EXPECT_EQ(dlaxis_secondary_record(c.code), c.record) << c.code;
    }
    // Without a format there is no block, whatever the code.
    EXPECT_EQ(dlaxis_block(nullptr, 4), nullptr);
}

// Title record 0 is the primary y axis and maps to no qualifier. Records 1 to 215 map to qualifier
// record - 1. Record 216 and negative records map to -1.
TEST(TitleRecords, MapToTheSecondaryQualifiersAndChooserEntries)
{
    struct Case {
        int record, qualifier;
    } cases[] = {{0, -1}, {1, 0}, {2, 1}, {215, 214}, {216, -1}, {-1, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(dltitle_qualifier(c.record), c.qualifier) << c.record;
    // Axis n is record n - 1, so qualifier n - 2 as the axes dialog has it.
    for (int n : {2, 3, 100, 216}) {
        EXPECT_EQ(dltitle_record_of_axis(n), n - 1);
        // For example, axis 2 is title record 1 and qualifier 0, and axes-dialog code 6 is
        // secondary record 0, so both dialogs name the same secondary axis.
        EXPECT_EQ(dltitle_qualifier(dltitle_record_of_axis(n)), dlaxis_secondary_record(n + 4));
    }
    // Axes 1 and 217 lie outside the secondary range 2 to 216.
    EXPECT_EQ(dltitle_record_of_axis(1), -1);
    EXPECT_EQ(dltitle_record_of_axis(217), -1);
}

// Builds a zeroed block whose given limits hold their texts with their flags on. Each text must
// fit its limit array, since strcpy does not check.
GoAxisFormat block_with(std::initializer_list<std::pair<int, const char *>> limits)
{
    GoAxisFormat b{};
    for (const auto &[i, text] : limits) {
        strcpy(b.limit[i], text);
        b.set[i] = 1;
    }
    return b;
}

TEST(AxisBlock, ShownAndStoredThroughItsControls)
{
    // What the controls show of a block.
    GoAxisFormat b = block_with({{GL_MIN, "-5"}, {GL_MAX, "100"}, {GL_NTICKS, "4"}});
    strcpy(b.limit[GL_ORIGIN], "7");  // a stale text behind a cleared flag
    b.set[GL_ORIGIN] = 0;
    b.logarithmic = 1;
    b.longticks = 0;
    b.allscale = 1;
    strcpy(b.labelformat, "%8.2f");
    b.labelangle = 2;
    // The view shows a limit's text only where its flag is set.
    const DlaxisView v = dlaxis_view_of(b);
    EXPECT_EQ(v.limit[GL_MIN], "-5");
    EXPECT_EQ(v.limit[GL_MAX], "100");
    EXPECT_EQ(v.limit[GL_ORIGIN], "") << "an automatic limit shows empty";
    EXPECT_EQ(v.limit[GL_NTICKS], "4");
    EXPECT_EQ(v.logarithmic, 1);
    EXPECT_EQ(v.allscale, 1);
    EXPECT_EQ(v.longticks, 0);
    EXPECT_EQ(v.format, "%8.2f");
    EXPECT_EQ(v.orientation, 2);

    // What the controls store, one field at a time.
    struct Case {
        const char *what;
        void (*edit)(DlaxisView &);
        void (*check)(const GoAxisFormat &);
    } cases[] = {
        {"a number with blanks", [](DlaxisView &w) { w.limit[GL_MAX] = "  12 "; },
         [](const GoAxisFormat &o) {
             EXPECT_STREQ(o.limit[GL_MAX], "12");
             EXPECT_EQ(o.set[GL_MAX], 1);
         }},
        {"blanks only", [](DlaxisView &w) { w.limit[GL_MIN] = "   "; },
         [](const GoAxisFormat &o) {
             EXPECT_STREQ(o.limit[GL_MIN], "");
             EXPECT_EQ(o.set[GL_MIN], 0);
         }},
        {"cleared", [](DlaxisView &w) { w.limit[GL_NTICKS] = ""; },
         [](const GoAxisFormat &o) { EXPECT_EQ(o.set[GL_NTICKS], 0); }},
        {"text, unchecked", [](DlaxisView &w) { w.limit[GL_DIVISION] = "ABC"; },
         [](const GoAxisFormat &o) {
             EXPECT_STREQ(o.limit[GL_DIVISION], "ABC");
             EXPECT_EQ(o.set[GL_DIVISION], 1);
         }},
        {"twelve characters", [](DlaxisView &w) { w.limit[GL_ORIGIN] = "123456789012"; },
         [](const GoAxisFormat &o) { EXPECT_STREQ(o.limit[GL_ORIGIN], "123456789012"); }},
        {"a 16-character format", [](DlaxisView &w) { w.format = "%16.8lf units  x"; },
         [](const GoAxisFormat &o) { EXPECT_STREQ(o.labelformat, "%16.8lf units  x"); }},
        {"a format with blanks", [](DlaxisView &w) { w.format = "  %g "; },
         [](const GoAxisFormat &o) { EXPECT_STREQ(o.labelformat, "%g"); }},
        {"toggles", [](DlaxisView &w) { w.logarithmic = 0, w.allscale = 0, w.longticks = 1; },
         [](const GoAxisFormat &o) {
             EXPECT_EQ(o.logarithmic, 0);
             EXPECT_EQ(o.allscale, 0);
             EXPECT_EQ(o.longticks, 1);
         }},
        {"orientation 0", [](DlaxisView &w) { w.orientation = 0; },
         [](const GoAxisFormat &o) { EXPECT_EQ(o.labelangle, 0); }},
        {"orientation 1", [](DlaxisView &w) { w.orientation = 1; },
         [](const GoAxisFormat &o) { EXPECT_EQ(o.labelangle, 1); }},
        {"orientation 2", [](DlaxisView &w) { w.orientation = 2; },
         [](const GoAxisFormat &o) { EXPECT_EQ(o.labelangle, 2); }},
        {"no orientation entry", [](DlaxisView &w) { w.orientation = -1; },
         [](const GoAxisFormat &o) { EXPECT_EQ(o.labelangle, 5); }},
    };
    // Each case starts from the block `b`, with labelangle 5 (which no orientation entry shows)
    // and reserved 77 planted. An orientation of -1 must then leave 5, and any write to the
    // reserved integer would show.
    for (const Case &c : cases) {
        GoAxisFormat out = b;
        out.labelangle = 5;
        out.reserved = 77;
        DlaxisView w = dlaxis_view_of(b);
        c.edit(w);
        dlaxis_store_view(w, out);
        // The trace is set after the edit and store, but it still labels the failures of `check`
        // and of the reserved expectation below.
        SCOPED_TRACE(c.what);
        c.check(out);
        EXPECT_EQ(out.reserved, 77) << "the block's last integer is no control's";
    }
    // A stale text behind a cleared flag is dropped when stored.
    GoAxisFormat out = b;
    // An unedited view stores the origin empty because the view showed it empty, so the stale "7"
    // is lost.
    dlaxis_store_view(dlaxis_view_of(b), out);
    EXPECT_STREQ(out.limit[GL_ORIGIN], "");
    EXPECT_EQ(out.set[GL_ORIGIN], 0);
}

// `dlaxis_copy_axes` must take the three primary blocks and every secondary axis block from
// `from`, but not their reserved integers. It must also leave each secondary record's own fields
// and everything outside the blocks as they were in `to`.
TEST(AxisBlocks, CopiedBackWithoutTouchingAnythingElse)
{
    // Both formats start as copies of the default graph format, so only the fields set below
    // differ.
    auto from = std::make_unique<GoFormat>(*goprop_go_default_graph_format());
    auto to = std::make_unique<GoFormat>(*from);
    from->axis[0] = block_with({{GL_MIN, "1"}});
    from->axis[2].labelangle = 2;
    from->secy[214].axis = block_with({{GL_MAX, "9"}});
    // Fields around the blocks that the copy must leave.
    from->secy[3].secyaxis = 2;
    from->secy[3].sytype = 1;
    from->secy[3].syspacing = 40;
    from->secy[3].reserved[5] = 6;
    from->secy[3].axis.reserved = 8;
    from->axis[1].reserved = 9;
    from->graphtype = 5;
    from->dataset[0].colour = 7;
    strcpy(from->graphname, "OTHER");
    // The expected result is `to` with just the changed blocks replaced, each keeping `to`'s
    // reserved integer.
    auto expected = std::make_unique<GoFormat>(*to);
    expected->axis[0] = from->axis[0];
    expected->axis[0].reserved = to->axis[0].reserved;
    expected->axis[2].labelangle = 2;
    expected->secy[214].axis = from->secy[214].axis;
    expected->secy[214].axis.reserved = to->secy[214].axis.reserved;
    dlaxis_copy_axes(*to, *from);
    // The whole format is compared byte for byte, so any field the copy wrongly touches shows
    // here.
    EXPECT_EQ(memcmp(to.get(), expected.get(), sizeof(GoFormat)), 0);
    EXPECT_STREQ(to->secy[214].axis.limit[GL_MAX], "9");
    EXPECT_EQ(to->secy[3].secyaxis, expected->secy[3].secyaxis);
}

// A position property is shown on the scale as property / 100, truncated toward zero: 2550 gives
// 25 and -250 gives -2. The scale shows it only for properties from 0 to 10099. An untouched scale
// writes back shown * 100 when it shows the value, so 10099 becomes 10000. When it cannot show the
// value, the property is kept, as with 10100 and -50.
TEST(TitlePositions, ShownCutAndWrittenBackTimes100)
{
    struct Case {
        int property, shown;
        bool shows;
        int untouched;  // written back when the scale keeps its value
    } cases[] = {
        {2550, 25, true, 2500}, {2500, 25, true, 2500}, {0, 0, true, 0},         {99, 0, true, 0},
        {10000, 100, true, 10000}, {10099, 100, true, 10000}, {10100, 101, false, 10100},
        {-50, 0, false, -50},   {-250, -2, false, -250}, {50000, 500, false, 50000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dltitle_scale_of(c.property), c.shown) << c.property;
        EXPECT_EQ(dltitle_scale_shows(c.property), c.shows) << c.property;
        EXPECT_EQ(dltitle_position_property(c.property, dltitle_scale_of(c.property)), c.untouched) << c.property;
        // Moved by the user, the scale's value wins.
        EXPECT_EQ(dltitle_position_property(c.property, 40), 4000) << c.property;
    }
}

// When the field could show the whole text, the field's text goes back trimmed, so "  N " becomes
// "N". When the shown text was cut, for example 50 of 300 characters, an untouched field sends
// back the whole text. An edited or cleared field sends back what it holds.
TEST(TitleTexts, GoBackTrimmedOrWholeWhenTheFieldCouldNotShowThem)
{
    const std::string long_title(300, 'T');
    const std::string cut = long_title.substr(0, 50);
    struct Case {
        const char *what;
        std::string whole, shown, field, stored;
    } cases[] = {
        {"untouched", "Squares", "Squares", "Squares", "Squares"},
        {"edited", "Squares", "Squares", " Cubes  ", "Cubes"},
        {"cleared", "Squares", "Squares", "", ""},
        {"blanks around, untouched", "  N ", "  N ", "  N ", "N"},
        {"variables stay unexpanded", "Total [1+41]", "Total [1+41]", "Total [1+41]", "Total [1+41]"},
        {"cut, untouched", long_title, cut, cut, long_title},
        {"cut, edited", long_title, cut, cut + "!", cut + "!"},
        {"cut, cleared", long_title, cut, "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dltitle_stored_text(c.whole, c.shown, c.field), c.stored) << c.what;
}

}  // namespace
