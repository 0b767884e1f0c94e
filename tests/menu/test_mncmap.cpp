// Colour-map files without a display: saving into the own, shared and named
// places with every outcome, loading along the search path with the faults
// a file can have, a write cut short leaving the old map, the user's default
// map loaded when the user changes; and the marker read-out value.

#include "mnfiletree.h"  // first: gtest before the X headers

#include "dlmain.h"
#include "dsmgr.h"
#include "grkind.h"
#include "mnbld.h"
#include "mncmap.h"
#include "mnmisc.h"
#include "mnsel.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace mnfk;

using Rgb = std::vector<std::vector<int>>;

// 8-bit components of colour map 0.
Rgb map0()
{
    Rgb out;
    GColourMap *m = gstyle_GGetColourMap(nullptr, 0);
    if (!m)
        return out;
    for (long i = 0; i < glist_GGetListLen(m->colours); i++) {
        GColour *c = gcolour_GGetColour(m->colours, i);
        out.push_back({c->red / 257, c->green / 257, c->blue / 257});
    }
    return out;
}

// The first colours of map 0 made (r, g, b), (r + 1, ...), ...
void paint(int r, int g, int b)
{
    GColourMap *m = gstyle_GGetColourMap(nullptr, 0);
    ASSERT_NE(m, nullptr);
    for (long i = 0; i < glist_GGetListLen(m->colours) && i < 4; i++) {
        GColour *c = gcolour_GGetColour(m->colours, i);
        c->red = static_cast<uint16_t>((r + i) * 257);
        c->green = static_cast<uint16_t>(g * 257);
        c->blue = static_cast<uint16_t>(b * 257);
    }
}

class ColourMapFiles : public ::testing::Test, protected FileTree {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(make_tree("/tmp/vxcmXXXXXX", "colourmaps", "VX_COLOURMAP_PATH"));
        ASSERT_NO_FATAL_FAILURE(start_menus());
        ASSERT_GE(map0().size(), 4u) << "the configuration's colour map";
        dlmain_clear_dialogs();
        mncmap_reset();
        mncmap_set_error_sink(sink);
        errors.clear();
        mncmap_mn_set_colourmap_dirs("ann");
    }
    void TearDown() override
    {
        mncmap_set_error_sink(nullptr);
        mncmap_reset();
        unsetenv("VX_COLOURMAP_PATH");
        gokit::stop_graphics();
        go_set_display_hooks(nullptr);
        dsmgr_ds_init(nullptr, nullptr);
        fs::remove_all(root);
    }
    size_t files_in(const fs::path &dir)
    {
        size_t n = 0;
        for (auto &e : fs::directory_iterator(dir))
            n += e.is_regular_file();
        return n;
    }
};

TEST_F(ColourMapFiles, SaveThenLoadGivesTheSameColours)
{
    paint(10, 20, 30);
    const Rgb saved = map0();
    ASSERT_EQ(mncmap_mn_save_colourmap_file(nullptr, "WARM", 1), 0);
    EXPECT_TRUE(fs::exists(own / "WARM"));
    EXPECT_EQ(fs::status(own / "WARM").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(mncmap_colourmap_path(), (own / "WARM").string());
    EXPECT_EQ(files_in(own), 1u) << "no temporary file left";
    paint(200, 100, 50);
    ASSERT_NE(map0(), saved);
    ASSERT_EQ(mncmap_mn_load_colourmap_file("WARM"), 0);
    EXPECT_EQ(map0(), saved);
    EXPECT_TRUE(errors.empty());

    // Shared, and by path; the search path comes first.
    ASSERT_EQ(mncmap_mn_save_colourmap_file(nullptr, "COMMON", 0), 0);
    EXPECT_EQ(fs::status(shared).permissions() & fs::perms::sticky_bit, fs::perms::sticky_bit);
    const fs::path elsewhere = root / "maps";
    fs::create_directories(elsewhere);
    paint(1, 2, 3);
    const Rgb third = map0();
    ASSERT_EQ(mncmap_mn_save_colourmap_file(nullptr, (elsewhere / "COMMON").c_str(), 2), 0);
    paint(9, 9, 9);
    setenv("VX_COLOURMAP_PATH", elsewhere.c_str(), 1);
    ASSERT_EQ(mncmap_mn_load_colourmap_file("COMMON"), 0);
    EXPECT_EQ(map0(), third);
    EXPECT_EQ(mncmap_colourmap_path(), (elsewhere / "COMMON").string());
    unsetenv("VX_COLOURMAP_PATH");
    ASSERT_EQ(mncmap_mn_load_colourmap_file("COMMON"), 0);
    EXPECT_EQ(map0(), saved) << "the shared one";
}

TEST_F(ColourMapFiles, LoadFaultsLeaveTheMapAndTheDialogReady)
{
    paint(40, 50, 60);
    const Rgb before = map0();
    fs::create_directories(own);
    std::ofstream(own / "JUNK") << "this is no colour map {{{\n";
    struct Case {
        const char *name;
        int result, message;
        std::string path;  // in the message
    } cases[] = {
        {"NOPE", 1, 33, (shared / "NOPE").string()},
        {"JUNK", 2, 34, (own / "JUNK").string()},
        {"/no/such/dir/MAP", 1, 33, "/no/such/dir/MAP"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        dlmain_dialogs[DL_COLOUR_MAP_FILE].client_apply = nullptr;
        EXPECT_EQ(mncmap_mn_load_colourmap_file(c.name), c.result);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].set, 66);
        EXPECT_EQ(errors[0].number, c.message);
        EXPECT_NE(errors[0].text.find(c.path), std::string::npos) << errors[0].text;
        EXPECT_EQ(dlmain_dialogs[DL_COLOUR_MAP_FILE].client_apply, mncmap_load_proc) << "registered again";
        EXPECT_EQ(map0(), before);
        EXPECT_FALSE(mncmap_mn_have_named_colourmap());
    }
}

TEST_F(ColourMapFiles, SaveOutcomes)
{
    const std::string long_name(256, 'x');
    struct Case {
        const char *what;
        std::string name;
        int where, result, message;
    } cases[] = {
        {"empty name", "", 1, 1, 0},
        {"a name of 256 characters", long_name, 1, 4, 0},
        {"a directory that cannot be made", (root / "none/deeper/MAP").string(), 2, 5, 36},
        {"a path over 255 characters", std::string(250, 'p'), 1, 6, 33},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        EXPECT_EQ(mncmap_mn_save_colourmap_file(nullptr, c.name.c_str(), c.where), c.result);
        if (c.message) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].number, c.message);
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
    // A name ending in "/" names no file: the box says so, rather than
    // that a folder of that name could not be made.
    const std::string folder_name = (root / "s1.out").string() + "/";
    errors.clear();
    EXPECT_EQ(mncmap_mn_save_colourmap_file(nullptr, folder_name.c_str(), 2), 6);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 66);
    EXPECT_NE(errors[0].text.find(folder_name + "\n"), std::string::npos) << errors[0].text;
    EXPECT_NE(errors[0].text.find(strerror(EISDIR)), std::string::npos) << errors[0].text;
    EXPECT_FALSE(fs::exists(root / "s1.out"));
    EXPECT_FALSE(mncmap_mn_have_named_colourmap());
}

TEST_F(ColourMapFiles, AWriteCutShortKeepsTheOldMapFile)
{
    ASSERT_EQ(mncmap_mn_save_colourmap_file(nullptr, "KEPT", 1), 0);
    const std::string before = slurp(own / "KEPT");
    paint(7, 7, 7);
    errors.clear();
    // The save itself keeps the file-size signal from ending the program.
    auto save = [](const char *name) {
        return with_file_size_limit(64, [&] { return mncmap_mn_save_colourmap_file(nullptr, name, 1); });
    };
    const int result = save("KEPT");
    EXPECT_EQ(result, 6);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 66);
    EXPECT_EQ(slurp(own / "KEPT"), before) << "the old file byte for byte";
    EXPECT_EQ(files_in(own), 1u) << "no partial file left beside it";
    // The default is kept the same way.
    ASSERT_EQ(mncmap_mn_save_colourmap_file(nullptr, ".DEFAULT", 1), 0);
    const std::string def = slurp(own / ".DEFAULT");
    paint(8, 8, 8);
    EXPECT_EQ(save(".DEFAULT"), 6);
    EXPECT_EQ(slurp(own / ".DEFAULT"), def);
}

TEST_F(ColourMapFiles, TheUsersDefaultLoadsWhenTheUserChanges)
{
    paint(11, 22, 33);
    const Rgb ann = map0();
    mncmap_mn_save_default_colourmap(nullptr);
    ASSERT_TRUE(fs::exists(own / ".DEFAULT"));
    paint(99, 99, 99);
    const Rgb other = map0();
    // A user without a default keeps the map; the same user again reads
    // nothing; a change back to ann loads hers.
    mncmap_mn_set_colourmap_dirs("bob");
    EXPECT_EQ(map0(), other);
    EXPECT_EQ(mncmap_own_dir(), (install / "etc/colourmaps/bob").string());
    mncmap_mn_set_colourmap_dirs("ann");
    EXPECT_EQ(map0(), ann);
    paint(5, 5, 5);
    mncmap_mn_set_colourmap_dirs("ann");
    EXPECT_NE(map0(), ann) << "read once per change of user";
    // Names that are no directory name have no own directory.
    for (const char *bad : {"", "..", "a/b", "shared"}) {
        mncmap_mn_set_colourmap_dirs(bad);
        EXPECT_EQ(mncmap_own_dir(), "") << bad;
    }
    EXPECT_TRUE(errors.empty());
}

// What another account (nobody) put into the colour-map folders is
// neither read nor written through: a folder under the user's name with a
// ".DEFAULT" of its own (told once, the file named), and links in the
// shared and the user's own folder, towards a file of the user's and
// dangling (the save refused, the target untouched and not made).
TEST_F(ColourMapFiles, WhatAnotherAccountPutThereIsNotUsed)
{
    const passwd *pw = getpwnam("nobody");
    if (geteuid() != 0 || !pw)
        GTEST_SKIP() << "not run by root, or no account nobody: no other account's files to make";
    auto as_other = [&](const fs::path &p) { ASSERT_EQ(lchown(p.c_str(), pw->pw_uid, pw->pw_gid), 0) << p; };
    paint(40, 50, 60);
    ASSERT_EQ(mncmap_mn_save_colourmap_file(nullptr, "PLANT", 1), 0);
    const fs::path dan = install / "etc/colourmaps/dan";
    fs::create_directories(dan);
    fs::copy_file(own / "PLANT", dan / ".DEFAULT");
    as_other(dan);
    as_other(dan / ".DEFAULT");
    paint(7, 7, 7);
    const Rgb before = map0();
    errors.clear();
    mncmap_mn_set_colourmap_dirs("dan");
    EXPECT_EQ(map0(), before) << "nobody's default was loaded";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 49);
    EXPECT_NE(errors[0].text.find((dan / ".DEFAULT").string()), std::string::npos) << errors[0].text;
    mncmap_mn_set_colourmap_dirs("ann");
    mncmap_mn_set_colourmap_dirs("dan");
    EXPECT_EQ(errors.size(), 1u) << "told once";
    EXPECT_EQ(mncmap_mn_save_colourmap_file(nullptr, "MINE", 1), 5) << "saved into nobody's folder";
    EXPECT_FALSE(fs::exists(dan / "MINE"));

    mncmap_mn_set_colourmap_dirs("ann");
    ASSERT_EQ(mncmap_mn_save_colourmap_file(nullptr, "FIRST", 0), 0);  // the shared folder made
    const fs::path victim = root / "private";
    std::ofstream(victim) << "ann's own\n";
    expect_links_refused(own, shared, victim, root / "made", "LINKED", 66, as_other, [](const char *name, int where) {
        return mncmap_mn_save_colourmap_file(nullptr, name, where);
    });
    EXPECT_EQ(files_in(shared), 1u) << "no temporary left";
}

// ---- the marker read-out value ------------------------------------------------------

TEST(MarkerValues, EntriesOutsideAreIgnoredAndTextsCutAtACharacter)
{
    mnsel_reset();
    setlocale(LC_CTYPE, "C.UTF-8");
    const std::string hundred(100, 'a');
    // 78 bytes, then a character of two bytes that does not fit whole.
    const std::string split = std::string(78, 'b') + "\xc3\xa9" + "c";
    struct Case {
        int marker, dataset;
        bool kept;
    } cases[] = {{0, 0, true}, {1, 7, true}, {2, 0, false}, {-1, 0, false}, {0, 8, false}, {1, 215, false},
                 {0, -1, false}};
    for (const Case &c : cases) {
        mnsel_mn_update_marker_values(c.marker, c.dataset, hundred.c_str(), split.c_str(), nullptr);
        if (!c.kept)
            continue;
        const MarkerEntry &e = mnsel_marker_value()->entry[c.marker][c.dataset];
        EXPECT_EQ(e.set, 1);
        EXPECT_EQ(std::string(e.label), hundred.substr(0, 79));
        EXPECT_EQ(std::string(e.value), std::string(78, 'b')) << "no half character";
        EXPECT_EQ(std::string(e.second), "");
    }
    int set = 0;
    for (auto &m : mnsel_marker_value()->entry)
        for (auto &e : m)
            set += e.set;
    EXPECT_EQ(set, 2);
    // Without the dialog the values are kept and cleared all the same.
    mnsel_mn_show_marker_values(nullptr);
    EXPECT_TRUE(mnsel_first_show());
    mnsel_mn_reset_marker_values(1);
    EXPECT_EQ(mnsel_marker_value()->entry[1][7].set, 0);
    EXPECT_EQ(mnsel_marker_value()->entry[0][0].label[0], '\0');
    setlocale(LC_CTYPE, "C");
}

}  // namespace
