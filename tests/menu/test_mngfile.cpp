// Graph format files without a display: loading along the search path,
// the own and the shared directory, with the faults a file can have;
// saving with every outcome, replacing a file only once it is whole; the
// user's default format read once per user; and the display window's
// item sensitivities over the run modes and views.

#include "mnfiletree.h"  // first: gtest before the X headers

#include "dsmgr.h"
#include "dygrph.h"
#include "gofile.h"
#include "grkind.h"
#include "goprop.h"
#include "mnbld.h"
#include "mndysens.h"
#include "mngfile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace mnfk;

// Each test gets a fresh temporary tree made from the pattern /tmp/vxgfXXXXXX, user ann's graph
// directories, an error sink that collects messages in errors, and one graph g in a 600 by 450
// display; TearDown undoes each of these in turn.
class FormatFiles : public ::testing::Test, protected FileTree {
protected:
    // Made by SetUp and cleared by TearDown; a test that clears the graph itself sets this to null
    // so no stale pointer is left.
    GoGraph *g = nullptr;
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE ends SetUp when make_tree or start_menus failed an assertion, so
        // no test runs without its tree or menus.
        ASSERT_NO_FATAL_FAILURE(make_tree("/tmp/vxgfXXXXXX", "graphs", "VX_FORMAT_PATH"));
        ASSERT_NO_FATAL_FAILURE(start_menus());
        // The default format is read once per user and then kept, so one remembered by an earlier
        // test would otherwise carry over into this one.
        goprop_go_forget_default_graph_format();
        mngraph_set_error_sink(sink);
        errors.clear();
        // With user ann, own is ann's directory, as the last test checks through mngraph_own_dir.
        mngraph_mn_set_graph_dirs("ann");
        dygrph_dy_resize(600, 450);
        const int r[4] = {5, 5, 300, 200};
        // The graph goes in slot (0, 0), the same slot TearDown clears, with r passed as its
        // rectangle.
        g = dygrph_dy_new_graph(0, 0, 0, r);
        ASSERT_NE(g, nullptr);
    }
    void TearDown() override
    {
        dygrph_dy_clear_graph(0, 0);
        mngraph_set_error_sink(nullptr);
        // An empty user name leaves no own directory, as
        // AUserNameThatIsNoDirectoryNameHasNoOwnDirectory shows.
        mngraph_mn_set_graph_dirs("");
        goprop_go_forget_default_graph_format();
        gokit::stop_graphics();
        // Some tests make directories read-only, and remove_all cannot delete inside them; the
        // root is opened up first so the iterator below can descend into it.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
        for (auto &e : fs::recursive_directory_iterator(root))
            if (e.is_directory())
                fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root);
    }
    // A format file holding the graph's format with a changed title size.
    void write_format(const fs::path &p, double titlesize)
    {
        // Parent directories are made as needed, so a format can be written into a user directory
        // that does not exist yet.
        fs::create_directories(p.parent_path());
        // The title size is changed only for the write and restored after it, so the graph is left
        // as it was.
        const double old = g->format->titlesize;
        g->format->titlesize = titlesize;
        FILE *f = fopen(p.c_str(), "w");
        ASSERT_NE(f, nullptr);
        gofile_go_write_graph(g, f);
        fclose(f);
        g->format->titlesize = old;
    }
};

TEST_F(FormatFiles, LoadFindsTheFileAndReportsEachFault)
{
    // Each name below is written with its own title size, so the size a load leaves shows which
    // file was read.
    write_format(own / "MINE", 11);
    write_format(shared / "COMMON", 12);
    write_format(shared / "MINE", 13);  // the own one comes first
    write_format(root / "path" / "COMMON", 14);
    // The first line is taken, then loading stops at the unknown property, so 21 is kept and 22
    // never is.
    std::ofstream(own / "GARBAGE") << "\ttitlesize 21\n\tnosuchproperty 1\n\ttitlesize 22\n\t;\n";
    // No closing ";" line: the size before the cut is still taken, but the load reports a fault.
    std::ofstream(own / "CUT") << "\ttitlesize 23\n";
    struct Case {
        const char *name;
        const char *path_variable;
        int result;
        double titlesize;      // what the format holds after
        int message;           // 66/n, 0 none
        std::string shown;     // the path the message names
    } cases[] = {
        {"MINE", nullptr, 0, 11, 0, ""},
        {"COMMON", nullptr, 0, 12, 0, ""},
        {"COMMON", "path", 0, 14, 0, ""},
        {"MINE", "path", 0, 11, 0, ""},  // not along the path: the own one
        {"NOWHERE", nullptr, 1, -1, 27, (shared / "NOWHERE").string()},
        {"GARBAGE", nullptr, 2, 21, 28, (own / "GARBAGE").string()},
        {"CUT", nullptr, 2, 23, 28, (own / "CUT").string()},
    };
    // A missing file names the shared directory in its message, the last place looked; along the
    // path, a name not found there falls back to the own directory.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.path_variable ? " along the path" : ""));
        // The path variable is set or removed on each pass, so no case inherits the one before.
        if (c.path_variable)
            setenv("VX_FORMAT_PATH", (root / c.path_variable).c_str(), 1);
        else
            unsetenv("VX_FORMAT_PATH");
        // Both are reset before each load, so -1 left after a failed load proves nothing was
        // taken.
        g->format->titlesize = -1;
        g->format->filename[0] = '\0';
        errors.clear();
        EXPECT_EQ(mngraph_mn_load_graph_format(c.name), c.result);
        EXPECT_EQ(g->format->titlesize, c.titlesize);
        if (c.message) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].number, c.message);
            EXPECT_NE(errors[0].text.find(c.shown), std::string::npos) << errors[0].text;
            EXPECT_STREQ(g->format->filename, "") << "a failed load names no file";
        } else {
            EXPECT_TRUE(errors.empty());
            // Only the last component is compared, since the stored name is the full path of
            // whichever directory held the file.
            EXPECT_EQ(fs::path(g->format->filename).filename(), c.name);
        }
    }
}

TEST_F(FormatFiles, LoadOfAKindTheGraphCannotTakeIsPutBack)
{
    fs::create_directories(own);
    std::ofstream(own / "HBARS") << "\tgraphtype 6\n\ttitlesize 31\n\t;\n";
    // The kind and the format's type are both 0, so the type after the load shows whether it was
    // put back.
    g->kind = g->format->graphtype = 0;
    g->zoomed = 1;  // horizontal bars cannot be zoomed
    // Result 3 means the file was read but its kind refused; only the graph type is undone.
    EXPECT_EQ(mngraph_mn_load_graph_format("HBARS"), 3);
    EXPECT_EQ(g->format->graphtype, 0) << "the kind put back";
    EXPECT_EQ(g->format->titlesize, 31) << "the rest taken";
    ASSERT_EQ(gokit::boxes().size(), 1u);
    // rfind with position 0 is a starts-with test: the box's text must begin with the message
    // number.
    EXPECT_EQ(gokit::boxes()[0].rfind("67/36:", 0), 0u) << "the zoom named";
    // Zoom is turned off again, leaving the graph as SetUp made it.
    g->zoomed = 0;
}

TEST_F(FormatFiles, SaveOutcomes)
{
    const std::string long_name(256, 'L');
    fs::create_directories(root / "locked");
    fs::create_directories(root / "adir");
    // Read and search only, with no write, so no file can be made inside.
    fs::permissions(root / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        const char *what;
        std::string name;
        // 1 saves into the own directory, 0 into the shared one, and 2 takes the name as a path.
        int where;
        int result;
        int message;
        fs::path written;
    } cases[] = {
        {"own", "SALES", 1, 0, 0, own / "SALES"},
        {"shared", "SALES", 0, 0, 0, shared / "SALES"},
        {"path", (root / "elsewhere.fmt").string(), 2, 0, 0, root / "elsewhere.fmt"},
        {"empty", "", 1, 1, 0, {}},
        {"256 characters", long_name, 1, 4, 0, {}},
        {"directory not made", (root / "no/such/dir/F").string(), 2, 5, 30, {}},
        {"read-only directory", (root / "locked/F").string(), 2, 6, 65, {}},
        {"a directory's name", (root / "adir").string(), 2, 6, 65, {}},
    };
    const mode_t old_mask = umask(022);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Root writes regardless of permission bits, so the locked case would wrongly succeed.
        if (geteuid() == 0 && c.name.find("locked") != std::string::npos)
            continue;  // root writes into read-only directories
        errors.clear();
        EXPECT_EQ(mngraph_mn_save_graph_format(g, c.name.c_str(), c.where), c.result);
        ASSERT_EQ(errors.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(errors[0].number, c.message);
        }
        if (!c.written.empty()) {
            // A saved file ends with the "\t;\n" line that closes a format, as in the files
            // written by hand above.
            EXPECT_NE(slurp(c.written).find("\t;\n"), std::string::npos);
            EXPECT_EQ(fs::status(c.written).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                          fs::perms::others_read);
            // After a save, the format names the file written and takes its last component as its
            // name.
            EXPECT_STREQ(g->format->filename, c.written.c_str());
            EXPECT_STREQ(g->format->graphname, c.written.filename().c_str()) << "the name saved under";
            EXPECT_EQ(mngraph_mn_have_named_graph(), 1);
        }
    }
    umask(old_mask);
    // After the saves, the shared directory must carry the sticky bit.
    EXPECT_EQ(fs::status(shared).permissions() & fs::perms::sticky_bit, fs::perms::sticky_bit);

    // A name ending in "/" names no file: the box says so, rather than
    // that a folder of that name could not be made, and nothing is made.
    for (const std::string &name : {(root / "s1.out").string() + "/", (root / "adir").string() + "/"}) {
        SCOPED_TRACE(name);
        errors.clear();
        EXPECT_EQ(mngraph_mn_save_graph_format(g, name.c_str(), 2), 6);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].number, 65);
        EXPECT_NE(errors[0].text.find(name), std::string::npos) << errors[0].text;
        // Either the system's text for EISDIR or the program's own wording is accepted.
        EXPECT_TRUE(errors[0].text.find(strerror(EISDIR)) != std::string::npos ||
                    errors[0].text.find("It is a folder.") != std::string::npos)
            << errors[0].text;
    }
    // The first name must make neither a file nor a directory.
    EXPECT_FALSE(fs::exists(root / "s1.out"));
}

TEST_F(FormatFiles, AWriteCutShortKeepsTheOldFile)
{
    // A first save that succeeds gives the file whose contents must survive the failed one.
    ASSERT_EQ(mngraph_mn_save_graph_format(g, "KEPT", 1), 0);
    const std::string before = slurp(own / "KEPT");
    // Changing the size makes the second save's contents differ, so a partly replaced file would
    // show.
    g->format->titlesize = 77;
    errors.clear();
    // The file may grow to a few bytes only.
    const int result = with_file_size_limit(64, [&] { return mngraph_mn_save_graph_format(g, "KEPT", 1); });
    EXPECT_EQ(result, 6);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 65);
    EXPECT_NE(errors[0].text.find("File too large"), std::string::npos) << errors[0].text;
    // The save writes elsewhere and replaces the file only once the write is whole, so the old
    // contents remain.
    EXPECT_EQ(slurp(own / "KEPT"), before) << "the old file intact";
    // Counting regular files in own catches a half-written temporary file left behind.
    int files = 0;
    for (auto &e : fs::directory_iterator(own))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1) << "no partial file left beside it";
}

TEST_F(FormatFiles, TheUsersDefaultIsReadOncePerUser)
{
    // Save default under ann: the default format of every new graph.
    g->format->titlesize = 42;
    // Saved under the name .DEFAULT in ann's own directory; 42 marks it apart from the built-in
    // size.
    ASSERT_EQ(mngraph_mn_save_graph_format(g, ".DEFAULT", 1), 0);
    goprop_go_set_default_graph_format(g->format);
    EXPECT_STREQ(g->format->graphname, ".DEFAULT");
    // bob has no default: the built-in one, not ann's.
    mngraph_mn_set_graph_dirs("bob");
    EXPECT_NE(goprop_go_default_graph_format()->titlesize, 42);
    // Kept so that the garbage case below can be compared against the built-in default.
    const double builtin = goprop_go_default_graph_format()->titlesize;
    // Back to ann: the file is read again.
    mngraph_mn_set_graph_dirs("ann");
    EXPECT_EQ(goprop_go_default_graph_format()->titlesize, 42);
    // The same user again: not read again (a changed file waits).
    std::ofstream(own / ".DEFAULT") << "\ttitlesize 43\n\t;\n";
    mngraph_mn_set_graph_dirs("ann");
    EXPECT_EQ(goprop_go_default_graph_format()->titlesize, 42);
    // A user whose .DEFAULT is garbage keeps the built-in default.
    fs::create_directories(install / "etc/graphs/cy");
    std::ofstream(install / "etc/graphs/cy/.DEFAULT") << "\tnonsense 1\n";
    mngraph_mn_set_graph_dirs("cy");
    EXPECT_EQ(goprop_go_default_graph_format()->titlesize, builtin);
    // A fresh process's directories restore ann's saved default.
    dygrph_dy_clear_graph(0, 0);
    g = nullptr;
    // Buffered output is flushed so the child does not write it a second time.
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // The child forgets the inherited default and must read ann's file from disk, now holding
        // 43; _exit skips the test framework's exit handlers in the child.
        goprop_go_forget_default_graph_format();
        mngraph_mn_set_graph_dirs("ann");
        _exit(goprop_go_default_graph_format()->titlesize == 43 ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// What another account (nobody) put into the settings folders is neither
// read nor written through: a user folder it made under the user's name
// with a ".DEFAULT" in it, links it planted in the user's own and the
// shared folder (towards a file of the user's, and dangling), and a format
// of its own in the shared folder.  Each is told once, naming the file;
// the link's target stays as it was, or is not made.
TEST_F(FormatFiles, WhatAnotherAccountPutThereIsNotUsed)
{
    const passwd *pw = getpwnam("nobody");
    // Only root can hand files to another account, so the test cannot run otherwise.
    if (geteuid() != 0 || !pw)
        GTEST_SKIP() << "not run by root, or no account nobody: no other account's files to make";
    const uid_t other = pw->pw_uid;
    const gid_t group = pw->pw_gid;
    // lchown changes the link itself rather than its target, which the planted links below need.
    auto as_other = [&](const fs::path &p) { ASSERT_EQ(lchown(p.c_str(), other, group), 0) << p; };

    // A folder of nobody's under the name of user "dan", with a default.
    const fs::path dan = install / "etc/graphs/dan";
    // Written as root and then handed to nobody, so both the folder and the file belong to the
    // other account.
    write_format(dan / ".DEFAULT", 55);
    as_other(dan);
    as_other(dan / ".DEFAULT");
    errors.clear();
    // Message 49 must name the refused .DEFAULT.
    mngraph_mn_set_graph_dirs("dan");
    EXPECT_NE(goprop_go_default_graph_format()->titlesize, 55) << "nobody's default was taken";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 49);
    EXPECT_NE(errors[0].text.find((dan / ".DEFAULT").string()), std::string::npos) << errors[0].text;
    errors.clear();
    // Saving into a folder owned by another account is refused with 5, and nothing is made there.
    EXPECT_EQ(mngraph_mn_save_graph_format(g, "MINE", 1), 5) << "saved into nobody's folder";
    EXPECT_FALSE(fs::exists(dan / "MINE"));
    // Switching away and back must not repeat message 49: one message per file, so only the save's
    // message is left in errors.
    mngraph_mn_set_graph_dirs("ann");
    mngraph_mn_set_graph_dirs("dan");
    EXPECT_EQ(errors.size(), 1u) << "told once per file: only the save's message";

    // Links of nobody's in ann's folder and in the shared one.
    mngraph_mn_set_graph_dirs("ann");
    // Saving once into each directory makes sure both exist before links are planted in them.
    ASSERT_EQ(mngraph_mn_save_graph_format(g, "FIRST", 1), 0);  // makes ann's folder
    ASSERT_EQ(mngraph_mn_save_graph_format(g, "FIRST", 0), 0);  // and the shared one
    const fs::path victim = root / "private";
    std::ofstream(victim) << "ann's own\n";
    // Links in own and shared point to victim, or dangle towards root / made; a save under SALES
    // through any of them must fail with message 65.
    expect_links_refused(own, shared, victim, root / "made", "SALES", 65, as_other,
                         [&](const char *name, int where) { return mngraph_mn_save_graph_format(g, name, where); });

    // A format of nobody's in the shared folder is not loaded.
    write_format(shared / "THEIRS", 66);
    as_other(shared / "THEIRS");
    errors.clear();
    const double before = g->format->titlesize;
    // A format owned by another account fails like a missing file, with result 1, but with message
    // 49, and the graph's format is left untouched.
    EXPECT_EQ(mngraph_mn_load_graph_format("THEIRS"), 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 49);
    EXPECT_EQ(g->format->titlesize, before);
}

TEST_F(FormatFiles, AUserNameThatIsNoDirectoryNameHasNoOwnDirectory)
{
    // Empty, dot and dot-dot names, names with a slash, and the name "shared" are not taken as a
    // user directory; the shared one stays as it was.
    for (const char *user : {"", ".", "..", "../ann", "a/b", "shared"}) {
        SCOPED_TRACE(user);
        mngraph_mn_set_graph_dirs(user);
        EXPECT_EQ(mngraph_own_dir(), "");
        EXPECT_EQ(mngraph_shared_dir(), shared.string());
        errors.clear();
        // With no own directory, a save there fails with 5 and a single message.
        EXPECT_EQ(mngraph_mn_save_graph_format(g, "F", 1), 5);
        EXPECT_EQ(errors.size(), 1u);
    }
    // Nothing may land in the graphs directory or its parent, where "." and ".." would otherwise
    // lead.
    EXPECT_FALSE(fs::exists(install / "etc/graphs/F"));
    EXPECT_FALSE(fs::exists(install / "etc/F"));
    mngraph_mn_set_graph_dirs("ann");
    EXPECT_EQ(mngraph_own_dir(), own.string());
}

// ---- sensitivities -----------------------------------------------------------------------

TEST(DisplaySensitivity, EveryRuleOverRunModesAndViews)
{
    using R = bool MnDySensitivity::*;
    // Pairs a menu item with the member holding its sensitivity and a predicate giving its
    // expected value for a state.
    struct Rule {
        const char *item;
        R field;
        bool (*expected)(const MnDySensState &s);
    };
    // Each predicate states one item's rule in full; most editing items need run mode 0 or 3, a
    // graph view and a selection.
    static const Rule rules[] = {
        {"new view", &MnDySensitivity::new_view,
         [](const MnDySensState &s) { return s.run_mode == 0 && (s.slot_not_first || s.slot_has_dataset); }},
        {"new graph", &MnDySensitivity::new_graph,
         [](const MnDySensState &s) { return s.run_mode == 0 && s.graph_view && s.selected && s.has_data; }},
        {"load", &MnDySensitivity::load,
         [](const MnDySensState &s) { return s.selected && (s.run_mode == 0 || s.run_mode == 3) && s.graph_view; }},
        {"save", &MnDySensitivity::save,
         [](const MnDySensState &s) {
             return s.selected && (s.run_mode == 0 || s.run_mode == 3) && s.graph_view && s.named_graph;
         }},
        {"delete", &MnDySensitivity::delete_, [](const MnDySensState &s) { return s.graph_view != 0; }},
        {"keep", &MnDySensitivity::keep,
         [](const MnDySensState &s) { return s.run_mode == 0 && s.graph_view && s.slot_has_dataset; }},
        {"format", &MnDySensitivity::format,
         [](const MnDySensState &s) { return s.selected && (s.run_mode == 0 || s.run_mode == 3) && s.graph_view; }},
        {"background", &MnDySensitivity::background, [](const MnDySensState &s) { return s.graph_view != 0; }},
        {"order toggles", &MnDySensitivity::order_toggles,
         [](const MnDySensState &s) {
             return s.selected && (s.run_mode == 0 || s.run_mode == 3) && s.graph_view && !s.has_data;
         }},
        {"annotate", &MnDySensitivity::annotate,
         [](const MnDySensState &s) {
             return s.selected && (s.run_mode == 0 || s.run_mode == 3) && s.graph_view && s.has_primary_data;
         }},
        {"as graph", &MnDySensitivity::as_graph, [](const MnDySensState &s) { return !s.graph_view; }},
        {"as table", &MnDySensitivity::as_table, [](const MnDySensState &s) { return s.graph_view != 0; }},
        {"position, move", &MnDySensitivity::place,
         [](const MnDySensState &s) { return s.selected && s.graph_view && (s.run_mode == 0 || s.run_mode == 3); }},
        {"zoom", &MnDySensitivity::zoom,
         [](const MnDySensState &s) { return s.selected && s.graph_view && s.has_primary_data; }},
        {"unzoom", &MnDySensitivity::unzoom,
         [](const MnDySensState &s) { return s.selected && s.graph_view && s.zoomed; }},
        {"maximise", &MnDySensitivity::maximise,
         [](const MnDySensState &s) { return s.selected && s.graph_view && !s.maximised; }},
        {"restore", &MnDySensitivity::restore,
         [](const MnDySensState &s) { return s.selected && s.graph_view && s.maximised; }},
        {"snapshot", &MnDySensitivity::snapshot, [](const MnDySensState &s) { return s.graph_view != 0; }},
        {"print files", &MnDySensitivity::print_files,
         [](const MnDySensState &s) { return s.run_mode == 0 || s.run_mode == 3; }},
        {"print save, mark", &MnDySensitivity::print_named,
         [](const MnDySensState &s) { return (s.run_mode == 0 || s.run_mode == 3) && s.named_hc; }},
        {"e-mail", &MnDySensitivity::email, [](const MnDySensState &s) { return s.email_entry != 0; }},
        {"preview", &MnDySensitivity::preview,
         [](const MnDySensState &s) { return s.graph_view && s.preview_entry; }},
        {"cursor, measure", &MnDySensitivity::cursor,
         [](const MnDySensState &s) { return s.selected && s.graph_view && s.has_primary_data; }},
        {"markers, marker 1, follow", &MnDySensitivity::markers,
         [](const MnDySensState &s) { return s.graph_view != 0; }},
        {"marker 2", &MnDySensitivity::marker2, [](const MnDySensState &s) { return s.marker1_on != 0; }},
        {"colour maps", &MnDySensitivity::cmap,
         [](const MnDySensState &s) { return s.colourmap_usable && s.graph_view; }},
        {"colour map save", &MnDySensitivity::cmap_save,
         [](const MnDySensState &s) { return s.colourmap_usable && s.graph_view && s.colourmap_named; }},
    };
    // Every run mode and view, with each other input on and off in a
    // few patterns that separate the rules.
    int checked = 0;
    // Bits go from 0 to 2044 in steps of 7, 293 patterns, for 7 modes and 2 views: 4102 states,
    // each checked against all 27 rules.
    for (int mode = 0; mode <= 6; mode++)
        for (int view = 0; view <= 1; view++)
            for (unsigned bits = 0; bits < 2048; bits += 7) {
                MnDySensState s{};
                s.run_mode = mode;
                s.graph_view = view;
                s.selected = bits & 1;
                // Both data flags come from bit 1, so in these states they are always equal.
                s.has_data = s.has_primary_data = (bits >> 1) & 1;
                s.zoomed = (bits >> 2) & 1;
                s.maximised = (bits >> 3) & 1;
                s.slot_not_first = (bits >> 4) & 1;
                s.slot_has_dataset = (bits >> 5) & 1;
                s.named_graph = (bits >> 6) & 1;
                s.named_hc = (bits >> 7) & 1;
                s.email_entry = (bits >> 8) & 1;
                s.preview_entry = (bits >> 9) & 1;
                s.marker1_on = (bits >> 10) & 1;
                // Eleven bits feed the other inputs, so the two colour map flags are XORs of them.
                // For bits 7, bit 2 is 1 and bit 8 is 0, giving usable 1; bit 1 is 1 and bit 9 is
                // 0, giving named 1.
                s.colourmap_usable = ((bits >> 2) ^ (bits >> 8)) & 1;
                s.colourmap_named = ((bits >> 1) ^ (bits >> 9)) & 1;
                const MnDySensitivity r = mndy_sensitivity(s);
                // The rule groups depend only on the mode: graph and colour map rules apply in
                // modes 0, 3 and 4, and view and selection rules in all modes except 5 and 6.
                EXPECT_EQ(r.graph_rules, mode == 0 || mode == 3 || mode == 4) << "mode " << mode;
                EXPECT_EQ(r.view_rules, mode != 5 && mode != 6) << "mode " << mode;
                EXPECT_EQ(r.select_rules, mode != 5 && mode != 6) << "mode " << mode;
                EXPECT_EQ(r.cmap_rules, mode == 0 || mode == 3 || mode == 4) << "mode " << mode;
                for (const Rule &rule : rules) {
                    // .* reads the member the rule points to from the computed sensitivities.
                    EXPECT_EQ(r.*rule.field, rule.expected(s))
                        << rule.item << " in mode " << mode << ", view " << view << ", inputs " << bits;
                    checked++;
                }
            }
    // Fails if the loops ever stop producing states, which would otherwise pass with nothing
    // checked.
    EXPECT_GT(checked, 0);
}

}  // namespace
