// The Graph and View commands that reach the graph view, and the
// sensitivity of their items.

#include "mngraph.h"

#include "dlmess.h"
#include "dsmgr.h"
#include "dygrph.h"
#include "dymain.h"
#include "dyprint.h"
#include "dyzoom.h"
#include "dytab.h"
#include "menumsgs.h"
#include "mnbld.h"
#include "mndy.h"
#include "mndysens.h"
#include "mnproc.h"
#include "mnqy.h"
#include "prmgr.h"
#include "vxadata.h"

namespace {

// The display canvas is preferred to `w` whenever one exists, so the dialog's shell is the display
// shell's; the walk climbs parents to the first shell and returns null only when there is no
// canvas and `w` is null (as in mngraph_confirm_new_view).
Widget shell_of(Widget w)
{
    if (Widget canvas = dymain_dy_canvas())
        w = canvas;
    while (w && !XtIsShell(w))
        w = XtParent(w);
    return w;
}

// The graph, display view and format items' sensitivities are recomputed together after any
// command that changes the graphs or their data.
void refresh()
{
    mndy_mn_set_graph_sensitivity();
    mndy_mn_set_dview_sensitivity();
    mndy_mn_set_format_sensitivity();
}

}  // namespace

void mngraph_new_view_item(Widget) { mngraph_mn_new_view(1, 1); }

int mngraph_confirm_new_view()
{
    return dlmess_dialog_confirm(shell_of(nullptr), mnbld_mn_nlsfd, MN_CONFIRM_NEW_VIEW, -1, -1, 0);
}

void mngraph_view_renewed()
{
    // Both recordings restart first; the sensitivities, query and procedure items last, after the
    // new procedure exists.
    mnproc_mn_new_procedure();
    prmgr_pr_new_procedure();
    refresh();
    mnqy_mn_set_query_sensitivity();
    mnqy_mn_set_proc_sensitivity();
}

void mngraph_mn_new_graph(Widget w)
{
    // The data shown now stays with the graph that shows it.
    if (dsmgr_ds_current_exists() &&
        !dlmess_dialog_confirm(shell_of(w), mnbld_mn_nlsfd, MN_CONFIRM_NEW_GRAPH, -1, -1, 0))
        return;
    // The focussed graph's sub-procedure is ended before dy_new_graph is called.
    prmgr_pr_end_subprocedure(dygrph_dy_focussed_graph());
    dygrph_dy_new_graph(1, 1, 1, nullptr);
    refresh();
}

void mngraph_mn_keep_dataset(Widget)
{
    // The data set and its query are retained only when the graph was kept; the items are
    // refreshed either way.
    if (dygrph_dy_keep_graph()) {
        dsmgr_ds_retain();
        prmgr_pr_retain_query(0);
    }
    refresh();
}

void mndview_mn_as_graph(Widget)
{
    // The view being left is switched off before the other is switched on; output mode 1 is the
    // graph view (graph_view() tests for it), 0 the table.
    dytab_dy_enable_table_mode(0);
    dygrph_dy_enable_graph_mode(1);
    mndy_mn_set_output_mode(1);
}

void mndview_mn_as_table(Widget)
{
    dygrph_dy_enable_graph_mode(0);
    dytab_dy_enable_table_mode(1);
    mndy_mn_set_output_mode(0);
}

void mndview_mn_position_graph(Widget) { dygrph_dy_position_graph(); }
void mndview_mn_move_graph(Widget) { dygrph_dy_move_graph(nullptr); }
void mndview_mn_maximise_graph(Widget) { dygrph_dy_maximise_graph(); }
void mndview_mn_restore_graph(Widget) { dygrph_dy_restore_graph(1); }
void mndview_mn_refresh_display(Widget) { dymain_dy_refresh_display(); }
void mndview_mn_snapshot_display(Widget) { dygrph_dy_snapshot_display(); }
void mndview_mn_zoom_graph(Widget) { dyzoom_dy_zoom_graph(); }
void mndview_mn_unzoom_graph(Widget) { dyzoom_dy_unzoom_graph(1); }

// The Select pane's value cursor and measuring lines: free, at a fixed y
// (horizontal) and at a fixed x (vertical).
void mnsel_mn_use_cursor(Widget) { dyzoom_dy_use_cursor(); }
void mnsel_mn_use_measure_free(Widget) { dyzoom_dy_use_measure(0); }
// The argument numbers cross over: 2 is the fixed-y (horizontal) line, 1 the fixed-x (vertical)
// one.
void mnsel_mn_use_measure_fixed_y(Widget) { dyzoom_dy_use_measure(2); }
void mnsel_mn_use_measure_fixed_x(Widget) { dyzoom_dy_use_measure(1); }
