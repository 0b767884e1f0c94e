// The Format pane: the graph formatting dialogs registered with the
// selected graph's format and refilled when the selection changes, the
// graph background, and the annotation texts (add, edit, move, delete).
#pragma once

#include "dlmain.h"
#include "dlvalues.h"
#include "vxutil.h"

#include <X11/Intrinsic.h>

struct GoFormat;

// The format dialogs in the order they are refilled; the titles dialog
// takes the graph, the others its format.
inline constexpr int MNFORM_REFILL_ORDER[] = {
    DL_GRAPH_FORMAT, DL_AXIS,   DL_TITLE,      DL_OVERLAY,       DL_FONTS,     DL_LAYOUT,       DL_MISCELLANEOUS,
    DL_MULTIPLE_Y,   DL_LEGEND, DL_LEGEND_TEXT, DL_GRAPH_OPTIONS, DL_COLOUR_BAR, DL_SCALE_OFFSET, DL_THRESHOLDS};
inline constexpr int MNFORM_TITLES_DIALOG = DL_TITLE, MNFORM_OPTIONS_DIALOG = DL_GRAPH_OPTIONS, MNFORM_IMPLICIT_DIALOG = DL_SCALE_OFFSET;
inline constexpr int MNFORM_ZOOM_DIALOG = DL_ZOOM;

// The apply procedure of every format dialog: the graph view takes the
// change (the scale and offset dialog reloads the data); a refused change of kind refills
// every dialog, an accepted one refills the options dialog.
void setup_format(DialogRecord *rec, int *done);
// The same for a dialog with an apply procedure and value of its own.
void mn_global_setup_format(DialogRecord *rec, DlNotifyProc apply, void *value, int *done);
// Every format dialog there is filled from the selected graph and
// registered with `setup_format` (run modes 0 and 3, a graph selected).
void mnform_mn_reset_format_dialogs();
// A format dialog made after the selection it should show (it is made
// when first shown or read): filled from the selected graph and registered
// as a new selection fills the dialogs already made.
void mnform_fill_made(DialogRecord *rec);
// Every graph of the view is about to be freed: the annotation dialog and
// its sub-dialogs come down and its value forgets the graph.
void mnform_mn_graphs_clearing();

// The annotation value, and the text placed on the canvas by the
// annotation dialog's apply (`position_given` 0: the user places it).
void mnform_mn_apply_text(int position_given);
AnnotValue *mnform_mn_text_value();
// The annotation value, as the annotation dialog's position takes it.
VX_API AnnotValue *mnform_mn_position_value();
// A new copy of the current default graph format; the caller deletes it.
VX_API GoFormat *mnform_mn_default_graph_format();

// Menu commands.
void mnform_mn_setup_format(Widget w);
void mnform_mn_setup_axes(Widget w);
void mnform_mn_setup_titles(Widget w);
void mnform_mn_setup_overlays(Widget w);
void mnform_mn_setup_fonts(Widget w);
void mnform_mn_setup_layout(Widget w);
void mnform_mn_setup_misc(Widget w);
void mnform_mn_setup_multiy(Widget w);
void mnform_mn_setup_options(Widget w);
void mnform_mn_setup_implicit(Widget w);
void mnform_mn_setup_legend_layout(Widget w);
void mnform_mn_setup_legend_text(Widget w);
void mnform_mn_setup_colour_bar(Widget w);
void mnform_mn_setup_thresholds(Widget w);
void mnform_mn_setup_background(Widget w);
void mnform_mn_add_text(Widget w);
void mnform_mn_edit_text(Widget w);
void mnform_mn_move_text(Widget w);
void mnform_mn_delete_text(Widget w);
// The zoom tool (DL_ZOOM) registered with the selected format and filled
// with the selected graph's zoom window (none when it is not zoomed); its
// values filled again after every zoom and pan while it is shown.  In a
// run mode without the dialog the command says it is not available.
void mnform_mn_zoom_tool(Widget w);
void mnform_mn_set_zoom_values();

// The annotation dialog's own apply procedure, which start-up installs
// (the Add and Edit items end the program without it: vx_missing).
extern DlNotifyProc mnform_annot_apply;
