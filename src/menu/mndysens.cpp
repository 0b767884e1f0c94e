// The display window's item sensitivities.

#include "mndysens.h"

#include "dsmgr.h"
#include "dygrph.h"
#include "dymark.h"
#include "gomain.h"
#include "mncmap.h"
#include "mndy.h"
#include "mngfile.h"
#include "mnprint.h"
#include "vxadata.h"
#include "vxfilter.h"

#include <initializer_list>

// Works only from the snapshot, so every item's state can be checked without a display. Most flags
// combine the run mode, whether the output mode is the graph view (gv) and whether a graph is
// selected (sel).
MnDySensitivity mndy_sensitivity(const MnDySensState &s)
{
    MnDySensitivity r{};
    const int m = s.run_mode;
    // Edit mode means interactive or TSL edit. Load, save, format, order and annotate need a
    // selected graph in edit mode.
    const bool edit_mode = m == RUN_INTERACTIVE || m == RUN_TSL_EDIT;
    const bool gv = s.graph_view != 0, sel = s.selected != 0;
    const bool editable = sel && edit_mode;
    // graph_rules gates the graph and format setters, which act only in interactive, TSL edit and
    // TSL procedure modes.
    r.graph_rules = m == RUN_INTERACTIVE || m == RUN_TSL_EDIT || m == RUN_TSL_PROCEDURE;
    // view_rules is false only in the two TSL modes without a menu or a window; the view and print
    // setters then change nothing.
    r.view_rules = m != RUN_TSL_NOMENU && m != RUN_TSL_NOWIN;

    // New View needs interactive mode and either a current slot other than 0 or a slot holding a
    // dataset. Slot 0 without a dataset leaves it off.
    r.new_view = m == RUN_INTERACTIVE && (s.slot_not_first || s.slot_has_dataset);
    r.new_graph = m == RUN_INTERACTIVE && gv && sel && s.has_data;
    r.load = editable && gv;
    r.save = editable && gv && s.named_graph;
    r.delete_ = gv;
    r.keep = m == RUN_INTERACTIVE && gv && s.slot_has_dataset;
    r.format = editable && gv;
    r.background = gv;
    // The order toggles are on only while the selected, editable graph has no data. Once the
    // graph's first is set they go off.
    r.order_toggles = editable && gv && !s.has_data;
    r.annotate = editable && gv && s.has_primary_data;

    // As Graph and As Table always take opposite values, chosen by whether the output mode is the
    // graph view.
    r.as_graph = !gv;
    r.as_table = gv;
    r.place = sel && gv && edit_mode;
    r.zoom = sel && gv && s.has_primary_data;
    // Unzoom needs the graph to be zoomed, whereas Zoom needs primary data instead.
    r.unzoom = sel && gv && s.zoomed;
    // Maximise and Restore are opposites for a selected graph in the graph view, and both are off
    // otherwise.
    r.maximise = sel && gv && !s.maximised;
    r.restore = sel && gv && s.maximised;
    r.snapshot = gv;

    r.print_files = edit_mode;
    r.print_named = edit_mode && s.named_hc;
    // Email depends only on the filters file's entry. Preview also needs the graph view.
    r.email = s.email_entry != 0;
    r.preview = gv && s.preview_entry;

    r.select_rules = r.view_rules;
    // The colour-map rules also exclude connected and plain TSL modes, on top of view_rules.
    r.cmap_rules = m != RUN_CONNECTED && m != RUN_TSL && r.view_rules;
    r.cursor = sel && gv && s.has_primary_data;
    r.markers = gv;
    // Marker 2 follows the first-marker bit of the selection word.
    r.marker2 = s.marker1_on != 0;
    r.cmap = s.colourmap_usable && gv;
    // Save needs cmap too, so a named colour map stays unsavable on a screen that cannot take one.
    r.cmap_save = r.cmap && s.colourmap_named;
    return r;
}

MnDySensState mndy_current_state()
{
    // Value-initialised, so any field not set below reads as zero.
    MnDySensState s{};
    s.run_mode = mndy_mn_run_mode();
    // Only output mode 1 counts as the graph view; every other mode gives false.
    s.graph_view = mndy_mn_output_mode() == 1;
    GoGraph *g = dygrph_dy_selected_graph();
    s.selected = g != nullptr;
    // A first of -1 marks a graph without data. A null selection gives false for both fields.
    s.has_data = s.has_primary_data = g && g->first != -1;
    s.zoomed = g && g->zoomed;
    s.maximised = dygrph_dy_is_maximised() != 0;
    s.slot_not_first = dsmgr_ds_current() != 0;
    s.slot_has_dataset = dsmgr_ds_current_exists();
    s.named_graph = mngraph_mn_have_named_graph();
    s.named_hc = mnprint_mn_have_named_hc();
    // Only whether at least one entry is read matters, so a single entry slot serves both lookups.
    FilterEntry entry;
    s.email_entry = read_filters_file("EMAIL", &entry, 1) > 0;
    s.preview_entry = read_filters_file("PSPREVIEW", &entry, 1) > 0;
    uint64_t word = 0;
    // word starts at 0, so a selection state that sets no bits reads as marker 1 off.
    dymark_dy_get_selstate(&word);
    s.marker1_on = (word & DY_SEL_FIRST) != 0;
    s.colourmap_usable = mncmap_colourmap_usable();
    s.colourmap_named = mncmap_mn_have_named_colourmap();
    return s;
}

namespace {

// Null widgets are skipped, so items not created in the current run mode are passed over.
void set(std::initializer_list<Widget> items, bool on)
{
    for (Widget w : items)
        if (w)
            XtSetSensitive(w, on ? True : False);
}

// Each call reads the state afresh, so every setter reflects the state at the moment it runs.
MnDySensitivity now()
{
    return mndy_sensitivity(mndy_current_state());
}

}  // namespace

void mndy_mn_set_graph_sensitivity()
{
    const MnDySensitivity r = now();
    // Returning early leaves every item's sensitivity as it was.
    if (!r.graph_rules)
        return;
    set({graph_new_view_b}, r.new_view);
    set({graph_new_graph_b}, r.new_graph);
    set({graph_load_graph_b, graph_load_default_b, graph_save_as_graph_b, graph_save_default_b}, r.load);
    set({graph_save_graph_b}, r.save);
    set({graph_delete_graph_b}, r.delete_);
    set({graph_keep_b, popup_keep_b}, r.keep);
}

void mndy_mn_set_format_sensitivity()
{
    const MnDySensitivity r = now();
    if (!r.graph_rules)
        return;
    set({form_setup_graph_b, form_setup_axes_b, form_setup_titles_b, form_setup_ovl_b, form_setup_fonts_b,
         form_setup_layout_b, form_setup_misc_b, form_setup_multiy_b, form_setup_legend_b, form_setup_thresh_b,
         form_setup_options_b, form_setup_order_b, form_setup_implicit_b},
        r.format);
    set({popup_setup_graph_b, popup_setup_axes_b, popup_setup_titles_b, popup_setup_ovl_b, popup_setup_fonts_b,
         popup_setup_layout_b, popup_setup_misc_b, popup_setup_multiy_b, popup_setup_legend_b,
         popup_setup_thresh_b, popup_setup_options_b},
        r.format);
    set({form_setup_background_b}, r.background);
    set({order_xyz_t, order_xzy_t, order_yxz_t, order_yzx_t, order_zxy_t, order_zyx_t}, r.order_toggles);
    set({form_annotate_b}, r.annotate);
}

void mndy_mn_set_dview_sensitivity()
{
    const MnDySensitivity r = now();
    if (!r.view_rules)
        return;
    set({view_as_graph_b}, r.as_graph);
    set({view_as_table_b}, r.as_table);
    set({view_position_b, view_move_b}, r.place);
    set({view_zoom_b, view_zoomtool_b, popup_zoom_b}, r.zoom);
    set({view_unzoom_b, popup_unzoom_b}, r.unzoom);
    set({view_maximise_b, popup_maximise_b}, r.maximise);
    set({view_restore_b, popup_restore_b}, r.restore);
    set({view_snapshot_b}, r.snapshot);
}

void mndy_mn_set_print_sensitivity()
{
    const MnDySensitivity r = now();
    if (!r.view_rules)
        return;
    set({print_load_hc_b, print_load_default_hc_b, print_save_as_hc_b, print_delete_hc_b, print_edit_hc_b,
         print_edit_tabcom_b, print_edit_grpcom_b},
        r.print_files);
    set({print_save_hc_b, print_mark_default_hc_b}, r.print_named);
}

void mn_set_email_sensitivity()
{
    // These setters check the run mode directly rather than view_rules. In the no-menu and
    // no-window modes the item is left untouched.
    if (mndy_mn_run_mode() != RUN_TSL_NOMENU && mndy_mn_run_mode() != RUN_TSL_NOWIN)
        set({print_send_via_email_b}, now().email);
}

void mn_set_preview_sensitivity()
{
    if (mndy_mn_run_mode() != RUN_TSL_NOMENU && mndy_mn_run_mode() != RUN_TSL_NOWIN)
        set({print_preview_b}, now().preview);
}
