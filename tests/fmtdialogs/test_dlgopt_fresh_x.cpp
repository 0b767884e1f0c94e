// The graph options dialog made afresh and shown for the first time on a
// format whose option-menu values have no entry (as a format file may hold
// them): the menus have shown nothing yet, and an Apply of another change
// must keep those values.  Its own program, so that no other test has shown
// the dialog before.

#include "fdtestkit.h"

#include "dlgopt.h"
#include "dlkit.h"
#include "gomain.h"
#include "goprop.h"
#include "grkind.h"

#include <memory>

namespace {

using vxdl::app;

Widget w(const char *name) { return dlgopt_widget(name); }

class FreshGraphOptionsDialog : public fdtest::DisplayShell {};

TEST_F(FreshGraphOptionsDialog, OptionValuesWithNoEntrySurviveTheFirstApply)
{
    ASSERT_TRUE(fdtest::start(4));
    gokinds_go_initialise_objects(&app().adata);
    DialogRecord *dialog = make(DL_GRAPH_OPTIONS, dlgopt_initialise_gopt_dialog);

    // A bar graph; its bar type menu has two entries.
    auto f = std::make_unique<GoFormat>(*goprop_go_default_graph_format());
    f->graphtype = 5;
    f->bartype = 2;
    f->labelbars = 0;
    registered(45) = f.get();
    dialog->setval(dialog, f.get());
    EXPECT_EQ(dlmain_get_option(w("bartO")), 0) << "reads the entry it will show";
    dialog->popup(dialog, 0, 0, 0, 4);
    ASSERT_TRUE(vxdl::wait_viewable(w("aend_gaP")));
    EXPECT_EQ(dlmain_get_option(w("bartO")), 0);
    vxdl::click(w("blabT"));
    ASSERT_TRUE(vxdl::pump_until([] { return dlmain_get_toggle(w("blabT")) == 1; }));
    vxdl::press_box(dialog->widget, XmDIALOG_APPLY_BUTTON);
    EXPECT_EQ(f->labelbars, 1);
    EXPECT_EQ(f->bartype, 2) << "kept: the user never chose a bar type";
    dialog->popdown(dialog);
    registered(45) = nullptr;
}

}  // namespace
