// A test over the demo database: the installed interpreter's query manager
// with the demo open, the graphics started on the recording driver with the
// graph kinds made, and every error box recorded; queries fetched as kept
// datasets.
#pragma once

#include "godemo.h"  // first: gtest before the X headers
#include "gographkit.h"
#include "grkind.h"

#include <string>

namespace godemo {

class DemoGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_demo();
        use_installed_interpreter();
        dsmgr_ds_init(nullptr, nullptr);
        gokit::record_boxes();
        ASSERT_TRUE(gokit::start_graphics());
        gokinds_go_initialise_objects(nullptr);
        gomain_go_set_run_mode(0);
        gomain_go_set_wid(0);
        ASSERT_NO_FATAL_FAILURE(open_demo());
    }
    void TearDown() override
    {
        qymgr_qy_term();
        gokit::stop_graphics();
        go_set_display_hooks(nullptr);
        dsmgr_ds_init(nullptr, nullptr);
    }
    // A query's result as a kept dataset, y first and x last (order 3),
    // or x first (order 1).
    static int query(const std::string &text, int order = 3)
    {
        qymgr_qy_query(text.c_str(), QY_NOWAIT, QY_FULL, QY_REPORT);
        EXPECT_TRUE(qymgr_qy_returned_data()) << text << (gokit::boxes().empty() ? "" : gokit::boxes().front());
        const int d = dsmgr_ds_current();
        dscol_ds_characterise(order);
        dsmgr_ds_retain();
        return d;
    }
    // A statement that returns no rows (GROUP ... makes RSLT).
    static void statement(const char *text)
    {
        qymgr_qy_query(text, QY_NOWAIT, QY_ASIS, QY_REPORT);
        EXPECT_TRUE(qymgr_qy_ok()) << text << (gokit::boxes().empty() ? "" : "\n" + gokit::boxes().front());
    }
};

}  // namespace godemo
