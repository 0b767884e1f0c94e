// The menus' files the user names, each through the function its command
// calls, walking the one table of cases of every such file as two
// accounts: a graph format, a colour map, a procedure and a schema file.

#include "mnfiletree.h"  // first: gtest before the X headers

#include "dlmain.h"
#include "dygrph.h"
#include "goprop.h"
#include "mncmap.h"
#include "mndb.h"
#include "mngfile.h"
#include "mnproc.h"

#include "../util/userfilekit.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace mnfk;

// What the command's sink was told, and whether it says written.
userfile::Outcome outcome(bool written)
{
    userfile::Outcome out;
    out.written = written;
    for (const Box &b : errors)
        out.said += b.text + "\n";
    errors.clear();
    return out;
}

class MenuFiles : public ::testing::Test, protected FileTree {
protected:
    GoGraph *g = nullptr;
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(make_tree("/tmp/vxmrXXXXXX", "graphs", "VX_FORMAT_PATH"));
        ASSERT_NO_FATAL_FAILURE(start_menus());
        goprop_go_forget_default_graph_format();
        dlmain_clear_dialogs();
        mncmap_reset();
        mngraph_set_error_sink(sink);
        mncmap_set_error_sink(sink);
        mnproc_set_error_sink(sink);
        mndb_set_schema_error_sink(sink);
        errors.clear();
        dygrph_dy_resize(600, 450);
        const int r[4] = {5, 5, 300, 200};
        g = dygrph_dy_new_graph(0, 0, 0, r);
        ASSERT_NE(g, nullptr);
    }
    void TearDown() override
    {
        dygrph_dy_clear_graph(0, 0);
        mngraph_set_error_sink(nullptr);
        mncmap_set_error_sink(nullptr);
        mnproc_set_error_sink(nullptr);
        mndb_set_schema_error_sink(nullptr);
        mncmap_reset();
        goprop_go_forget_default_graph_format();
        gokit::stop_graphics();
        fs::remove_all(root);
    }
};

TEST_F(MenuFiles, AGraphFormatSavedUnderANameWalksTheTable)
{
    userfile::walk_cases([&](const std::string &path) {
        errors.clear();
        return outcome(mngraph_mn_save_graph_format(g, path.c_str(), 2) == 0);
    });
}

TEST_F(MenuFiles, AColourMapSavedUnderANameWalksTheTable)
{
    userfile::walk_cases([&](const std::string &path) {
        errors.clear();
        return outcome(mncmap_mn_save_colourmap_file(nullptr, path.c_str(), 2) == 0);
    });
}

// Nothing recorded: the procedure is "table\n" alone.
TEST_F(MenuFiles, AProcedureWalksTheTable)
{
    userfile::Options o;
    o.full_at = 4;
    userfile::walk_cases(
        [&](const std::string &path) {
            errors.clear();
            return outcome(mnproc_write_procedure_file(path));
        },
        o);
}

TEST_F(MenuFiles, ASchemaFileWalksTheTable)
{
    for (bool append : {false, true}) {
        SCOPED_TRACE(append ? "appended to" : "written anew");
        userfile::walk_cases([&](const std::string &path) {
            errors.clear();
            return outcome(mndb_write_schema_file(path.c_str(), append, [](FILE *f, bool) {
                return fputs("/* the schema of the database, line after line */\n", f) >= 0;
            }));
        });
    }
}

}  // namespace
