// The index, user and privilege editors' list lines, the index line taken
// apart again, the sensitivity rules, and where the index and column
// editors open beside their table, without a display.

#include <gtest/gtest.h>

#include "dlbeside.h"
#include "dlidx.h"
#include "dluser.h"
#include "wsdict.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// One key as written in key order: its name plus the DESC and NATIVE flags, where ascending is
// left unmarked.
struct Key {
    const char *name;
    bool ascending, native;
};

// An index entry whose key list is given in key order, stored in reverse
// (the dictionary keeps its own order; the line follows the key numbers).
struct IndexFixture {
    // The fixture owns the key storage, and index.keys points into it, which is why copying is
    // deleted: a copy would still point into the source's vector.
    std::vector<DictKey> keys;
    DictIndex index{};
    IndexFixture(const IndexFixture &) = delete;
    // Keys are filled back to front: for A, B, C the vector holds C (number 3), B (2), A (1),
    // linked in vector order, so the line has to sort by number to print A, B, C.
    IndexFixture(int number, bool unique, bool noupdate, const char *location, std::initializer_list<Key> ks)
    {
        keys.resize(ks.size());
        int n = static_cast<int>(ks.size());
        for (const Key &k : ks) {
            DictKey &d = keys[static_cast<size_t>(n - 1)];
            strcpy(d.name, k.name);
            d.number = static_cast<int>(ks.size()) - n + 1;
            d.ascending = k.ascending;
            d.native = k.native;
            n--;
        }
        for (size_t i = 0; i + 1 < keys.size(); i++)
            keys[i].next = &keys[i + 1];
        index.number = number;
        index.unique = unique;
        index.noupdate = noupdate;
        strcpy(index.location, location);
        // An empty key list gives a null pointer instead of taking &keys[0] on an empty vector.
        index.keys = keys.empty() ? nullptr : &keys[0];
    }
};

// The number is left-aligned in three columns after "#", UNIQUE and NOUPDATE come before BY, keys
// are joined by ", ", and "ON location" appears only when there is a location; otherwise the line
// ends in a space.
TEST(IndexLines, LineAndItsParseBack)
{
    struct Case {
        IndexFixture fixture;
        const char *line, *keys, *location;
    };
    const Case cases[] = {
        {{1, false, false, "", {{"UNITS", true, false}}}, "#1  BY UNITS ", "UNITS", ""},
        {{2, true, false, "/data/idx", {{"DEPTNO", true, false}}}, "#2  UNIQUE BY DEPTNO ON /data/idx", "DEPTNO",
         "/data/idx"},
        {{3, false, true, "", {{"UNITS", false, false}, {"DEPTNO", true, true}}},
         "#3  NOUPDATE BY UNITS DESC, DEPTNO NATIVE ", "UNITS DESC, DEPTNO NATIVE", ""},
        {{12, true, true, "IX", {{"A", false, true}, {"B", true, false}, {"C", true, false}}},
         "#12 UNIQUE NOUPDATE BY A DESC NATIVE, B, C ON IX", "A DESC NATIVE, B, C", "IX"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const std::string line = dlidx_index_line(c.fixture.index);
        EXPECT_EQ(line, c.line);
        // The outputs start as "old" so the checks prove the parse overwrites them, even with an
        // empty location.
        std::string keys = "old", location = "old";
        ASSERT_TRUE(dlidx_parse_line(line, keys, location));
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(location, c.location);
    }
    std::string keys, location;
    // A line without the "BY" key phrase does not parse.
    EXPECT_FALSE(dlidx_parse_line("#1 no key phrase", keys, location));
}

TEST(UserLines, UsersAndPrivileges)
{
    // The name is padded to 16 columns, and a longer name gets a single space; level 2 prints DBA,
    // 1 CREATE and 0 SELECT.
    EXPECT_EQ(dluser_user_line("BRASK", 2), "BRASK           DBA");
    EXPECT_EQ(dluser_user_line("TESTER", 1), "TESTER          CREATE");
    EXPECT_EQ(dluser_user_line("A_VERY_LONG_USER_NAME", 0), "A_VERY_LONG_USER_NAME SELECT");
    // The privilege name takes 11 columns after the 16-column name; an empty or null restriction
    // prints the placeholder, which restriction_of maps back to "".
    EXPECT_EQ(dlpriv_privilege_line("TESTER", 1, "DEPTNO=20"), "TESTER          READ       WHERE DEPTNO=20");
    EXPECT_EQ(dlpriv_privilege_line("%DEFAULT", 6, ""), "%DEFAULT        OWNERSHIP  (NO RESTRICTION SET)");
    EXPECT_EQ(dlpriv_privilege_line("GUEST", 4, nullptr), "GUEST           LOCK       (NO RESTRICTION SET)");
    EXPECT_EQ(dlpriv_restriction_of("(NO RESTRICTION SET)"), "");
    EXPECT_EQ(dlpriv_restriction_of("DEPTNO=20"), "DEPTNO=20");
    // Names outside the tables.
    EXPECT_EQ(dluser_level_name(3), "");
    EXPECT_EQ(dlpriv_privilege_name(-1), "");
    EXPECT_EQ(dlpriv_privilege_name(7), "Default");
}

TEST(Sensitivity, UserEditorRules)
{
    struct Case {
        int title_mode;
        const char *name, *current;
        bool level, del;
    };
    const Case cases[] = {
        {1, "TESTER", "BRASK", true, true},
        {1, " brask ", "BRASK", false, false},  // own name, as typed
        {1, "", "BRASK", true, false},
        {1, "   ", "BRASK", true, false},
        {3, "TESTER", "BRASK", true, false},
        {2, "TESTER", "BRASK", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.title_mode));
        // The level is insensitive only for the current user's own name, compared trimmed and
        // upper-cased; delete also needs a non-blank name and a mode other than 3.
        EXPECT_EQ(dluser_level_sensitive(c.name, c.current), c.level);
        EXPECT_EQ(dluser_delete_sensitive(c.title_mode, c.name, c.current), c.del);
    }
}

TEST(Sensitivity, PrivilegeEditorRules)
{
    struct Case {
        int title_mode;
        const char *name, *current;
        bool dba, option, del;
    };
    const Case cases[] = {
        {1, "GUEST", "BRASK", false, true, true},   {1, "BRASK", "BRASK", false, false, false},
        {1, "BRASK", "BRASK", true, true, true},    {1, "", "BRASK", true, true, false},
        {3, "GUEST", "BRASK", true, true, false},   {3, "BRASK", "BRASK", true, true, false},
        {1, " guest ", "BRASK", false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.title_mode) + (c.dba ? " dba" : ""));
        // Option is insensitive only for one's own name without DBA; delete needs a mode other
        // than 3 and a non-blank name, and one's own name only with DBA.
        EXPECT_EQ(dlpriv_option_sensitive(c.name, c.current, c.dba), c.option);
        EXPECT_EQ(dlpriv_delete_sensitive(c.title_mode, c.name, c.current, c.dba), c.del);
    }
    // Of privileges 0 to 7, only 1 (READ in the line test) and 3 take a restriction.
    for (int p = 0; p < 8; p++)
        EXPECT_EQ(dlpriv_takes_restriction(p), p == 1 || p == 3) << p;
}

// Beside the table: right of it, else left, else below, else above; on
// the screen, off Run (moved along the side past it), never over the
// table.
TEST(BesideTheTable, FirstSideThatHoldsTheDialog)
{
    struct Case {
        const char *what;
        XRectangle table, run;
        int width, height;
        bool placed;
        int x, y;
    } cases[] = {
        {"right of it, at its top", {100, 200, 300, 150}, {}, 400, 300, true, 408, 200},
        {"at the right edge: left of it", {900, 200, 300, 150}, {}, 400, 300, true, 492, 200},
        {"a table the screen's width: below it", {0, 100, 1280, 150}, {}, 400, 300, true, 0, 258},
        {"low on the screen: above it", {0, 800, 1280, 150}, {}, 400, 300, true, 0, 492},
        {"near the top: kept on the screen", {100, 0, 300, 50}, {}, 400, 300, true, 408, 0},
        {"Run beside the table: past it", {100, 200, 300, 150}, {420, 180, 60, 60}, 400, 300, true, 408, 248},
        {"no room anywhere", {0, 0, 1280, 1024}, {}, 400, 300, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int x = 0, y = 0;
        ASSERT_EQ(dlbeside_place(c.table, c.run, c.width, c.height, 1280, 1024, &x, &y), c.placed);
        if (!c.placed)
            continue;
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        const XRectangle &t = c.table;
        // Two rectangles overlap when each one's start lies before the other's end on both axes.
        const bool over_table = x < t.x + t.width && t.x < x + c.width && y < t.y + t.height && t.y < y + c.height;
        EXPECT_FALSE(over_table);
        EXPECT_TRUE(x >= 0 && y >= 0 && x + c.width <= 1280 && y + c.height <= 1024);
    }
}

}  // namespace
