// The colour-map editor's pieces that need no display: the outline of a
// selected run, the adjust rule, the selection label, what the selection
// makes sensitive, and the temporary copy's directory and file.

#include <gtest/gtest.h>

#include "dlcme.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <nl_types.h>
#include <sys/stat.h>
#include <unistd.h>

extern nl_catd dlmain_catd;

namespace {

using Points = std::vector<std::pair<int, int>>;

// The palette's cells are 24 pixels square, 16 to a row.
CmeCorner corner(long cell) { return {24 * (cell % 16), 24 * (cell / 16)}; }

Points outline(long a, long b)
{
    Points p;
    for (const XPoint &x : dlcme_outline(a, corner(a), b, corner(b)))
        p.emplace_back(x.x, x.y);
    return p;
}

TEST(CmeOutline, RunsInReadingOrder)
{
    const struct {
        long a, b;
        Points expected;
    } cases[] = {
        {5, 5, {{120, 0}, {143, 0}, {143, 23}, {120, 23}, {120, 0}}},
        {3, 9, {{72, 0}, {239, 0}, {239, 23}, {72, 23}, {72, 0}}},
        // Two rows: from cell 14 to the right edge, back from the left edge to 18.
        {14, 18, {{336, 0}, {383, 0}, {383, 24}, {71, 24}, {71, 47}, {0, 47}, {0, 23}, {336, 23}, {336, 0}}},
        // Three rows: the middle row whole.
        {5, 40, {{120, 0}, {383, 0}, {383, 48}, {215, 48}, {215, 71}, {0, 71}, {0, 23}, {120, 23}, {120, 0}}},
        // The last cell of the palette.
        {127, 127, {{360, 168}, {383, 168}, {383, 191}, {360, 191}, {360, 168}}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(outline(c.a, c.b), c.expected) << c.a << "-" << c.b;
        EXPECT_EQ(outline(c.b, c.a), c.expected) << c.b << "-" << c.a << " reversed";
        // Closed, and every point within the palette.
        const Points p = outline(c.a, c.b);
        EXPECT_EQ(p.front(), p.back());
        for (auto [x, y] : p) {
            EXPECT_TRUE(x >= 0 && x <= 383 && y >= 0 && y <= 191) << x << "," << y;
        }
    }
}

TEST(CmeAdjust, TheNearerEndMoves)
{
    const struct {
        long start, end, c;
        std::pair<long, long> expected;
    } cases[] = {
        {10, 20, 12, {20, 12}},  // near the start: the start moves, the end stays
        {10, 20, 18, {10, 18}},
        {10, 20, 15, {10, 15}},  // half 5 is not more than 5
        {10, 20, 14, {20, 14}},
        {10, 20, 30, {10, 30}},  // beyond the end
        {10, 20, 2, {10, 2}},    // 8 before the start is not nearer than half
        {20, 10, 18, {10, 18}},  // a run dragged backwards: half -5
        {20, 10, 12, {20, 12}},
        {7, 7, 9, {7, 9}},       // one cell: half 0
        {10, 13, 11, {10, 11}},  // half 3 / 2 truncated to 1, not more than 1
    };
    for (const auto &c : cases)
        EXPECT_EQ(dlcme_adjust(c.start, c.end, c.c), c.expected) << c.start << "," << c.end << " at " << c.c;
}

TEST(CmeLabel, ThreeTextsFromTheCatalogue)
{
    const char *build = getenv("VX_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    dlmain_catd = catopen((std::string(build) + "/messages/SUN4SOLARIS/C/vostrelane.cat").c_str(), 0);
    ASSERT_NE(dlmain_catd, reinterpret_cast<nl_catd>(-1));
    for (int n = 1; n <= 19; n++)
        EXPECT_STRNE(catgets(dlmain_catd, 50, n, "\x01"), "\x01") << n;
    EXPECT_EQ(dlcme_selection_label(false, 3, 9), "No cells selected");
    EXPECT_EQ(dlcme_selection_label(true, 5, 5), "Cell 5");
    EXPECT_EQ(dlcme_selection_label(true, 10, 20), "Cells 10 to 20");
    EXPECT_EQ(dlcme_selection_label(true, 20, 10), "Cells 10 to 20");
    catclose(dlmain_catd);
    dlmain_catd = reinterpret_cast<nl_catd>(-1);
}

TEST(CmeSensitivity, SelectionAndClip)
{
    const struct {
        bool selected;
        long start, end;
        bool clipped;
        bool sliders, actions, ccd, paste;
    } cases[] = {
        {false, 0, 0, false, false, false, false, false},
        {false, 0, 0, true, false, false, false, true},
        {true, 4, 4, false, true, false, true, false},
        {true, 4, 9, false, false, true, true, false},
        {true, 9, 4, true, false, true, true, true},
    };
    for (const auto &c : cases) {
        const CmeSensitivity s = dlcme_sensitivity(c.selected, c.start, c.end, c.clipped);
        EXPECT_EQ(s.sliders, c.sliders);
        EXPECT_EQ(s.actions, c.actions);
        EXPECT_EQ(s.cut_copy_delete, c.ccd);
        EXPECT_EQ(s.paste, c.paste);
    }
}

class CmeTemp : public testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("cme-unit-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    static mode_t mode(const std::string &p)
    {
        struct stat st {};
        EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    }
};

TEST_F(CmeTemp, DirectoryFromTmpdir)
{
    const std::string longer(300, 'd');
    EXPECT_EQ(dlcme_temp_dir(nullptr), "/tmp");
    EXPECT_EQ(dlcme_temp_dir(""), "/tmp");
    EXPECT_EQ(dlcme_temp_dir("/var/tmp"), "/var/tmp");
    // Held whole: a cut would name another directory.
    EXPECT_EQ(dlcme_temp_dir(("/" + longer).c_str()), "/" + longer);
}

TEST_F(CmeTemp, PrivateFileAndTakenNamesLeftAlone)
{
    const std::string plain = dir + "/cmap4242";
    std::string p = dlcme_make_temp(dir, 4242);
    EXPECT_EQ(p, plain);
    EXPECT_EQ(mode(p), 0600u);
    // The name taken by our own file: another, private.
    std::string q = dlcme_make_temp(dir, 4242);
    EXPECT_EQ(q.rfind(plain + ".", 0), 0u) << q;
    EXPECT_EQ(q.size(), plain.size() + 7);
    EXPECT_EQ(mode(q), 0600u);
    std::filesystem::remove(p);
    std::filesystem::remove(q);
    // A link planted under the name: neither it nor its target is touched.
    const std::string target = dir + "/victim";
    std::ofstream(target) << "keep";
    ASSERT_EQ(symlink(target.c_str(), plain.c_str()), 0);
    std::string r = dlcme_make_temp(dir, 4242);
    EXPECT_NE(r, plain);
    EXPECT_FALSE(r.empty());
    EXPECT_TRUE(std::filesystem::is_symlink(plain));
    std::ifstream t(target);
    std::string kept;
    t >> kept;
    EXPECT_EQ(kept, "keep");
    // A directory that does not exist (or a TMPDIR too long to be a path):
    // no file, so Reset will have nothing to read.
    EXPECT_EQ(dlcme_make_temp(dir + "/missing", 4242), "");
    EXPECT_EQ(dlcme_make_temp("/" + std::string(5000, 'd'), 4242), "");
}

}  // namespace
