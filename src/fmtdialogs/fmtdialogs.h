// The graph formatting dialogs of the display window, with the five shared
// palette boxes their style buttons open.  Start-up fills the dialogs'
// slots through the initialisers and makes the boxes once the display
// window is realised.
#pragma once

#include "dlmain.h"

#include <X11/Intrinsic.h>

// ---- palette boxes ------------------------------------------------------------

// Sets the colour, line-style, marker, hatch and font boxes up as form
// dialogs on `parent` (the display window's shell), each made and filled
// from the style pictures when first shown or asked for (dlbox_box); boxes
// made before go.  Returns the parent.  Needs the pictures made first.
Widget dlbox_create_graph_boxes(Widget parent);
// Shows the box of a kind at the top-left corner of a style button; a pick
// in it sets that button's picture and index.
void dlbox_popup_colour_box(Widget button);
void dlbox_popup_linestyle_box(Widget button);
void dlbox_popup_marker_box(Widget button);
void dlbox_popup_hatch_box(Widget button);
void dlbox_popup_font_box(Widget button);
// Hides every shown box (colour, line, marker, hatch, font in turn).
void dlbox_popdown_all_boxes();
// The box widget of a kind (0 colour .. 4 font), made when first asked
// for; none before the boxes are set up.
Widget dlbox_box(int kind);

// ---- dialogs --------------------------------------------------------------------

// Dialog 35: the graph kind and the styles of the 216 data series.
void dlgrph_initialise_grph_dialog(DialogRecord *rec);
// Dialog 36: the fonts, colours, sizes and angles of the graph's texts.
void dlfonts_initialise_fonts_dialog(DialogRecord *rec);
// Dialog 37: the plot margins and their unit, the 3-D view and the light.
void dllay_initialise_layout_dialog(DialogRecord *rec);
// Dialog 38: borders, axes, ticks, marker size, redraw and overlay variables.
void dlgmisc_initialise_gmisc_dialog(DialogRecord *rec);
// The top of the miscellaneous dialog's tick-length scales, from the
// `maxTickPixel` resource: 0 or below gives 20, above 100 gives 100 (no
// tick length beyond 100 is accepted).  Runs before the dialog is made.
void init_max_tick_pixels(int value);
// Dialog 34: the nine overlay lines, their colours and styles, and the
// order of the ninth.
void dlovly_initialise_ovly_dialog(DialogRecord *rec);
// Dialog 44: the legend's place, style, columns and border.
void dlleg_initialise_legend_dialog(DialogRecord *rec);
// Dialog 43: the legend texts of the 216 datasets and the 9 overlays.
void dllgtxt_initialise_legend_text_dialog(DialogRecord *rec);
// Dialog 51: the thresholds and the styles of their bands.
void dlthresh_initialise_thresh_dialog(DialogRecord *rec);
// Dialog 32: the scaling of the x, y, z and secondary y axes.
void dlaxis_initialise_axis_dialog(DialogRecord *rec);
// Dialog 33: the title lines and the axis titles of the selected graph.
void dltitle_initialise_title_dialog(DialogRecord *rec);
// Dialog 45: the options of the selected graph's kind.
void dlgopt_initialise_gopt_dialog(DialogRecord *rec);
// Dialogs 52, 53 and 54: an annotation text's body, its style and its
// place (dlannot.h holds the hooks the annotation dialog reaches the menus by).
void dlannot_initialise_annot_dialog(DialogRecord *rec);
void dltstyle_initialise_text_dialog(DialogRecord *rec);
void dlposn_initialise_position_dialog(DialogRecord *rec);
// Dialog 50: the values at the two data-point markers.
void dlmkval_initialise_mkval_dialog(DialogRecord *rec);
// Dialog 56: the arrows of an annotation text (dlarrow.h holds what tests see).
void dlarrow_initialise_arrow_dialog(DialogRecord *rec);
// Dialog 55: the zoom limits typed, the rubber-band zoom, back one zoom,
// unzoom and the four pans of the selected graph.
void dlzoom_initialise_zoom_dialog(DialogRecord *rec);
// Dialog 39: whether each secondary y axis is used, its place and spacing.
void dlmultiy_initialise_multiy_dialog(DialogRecord *rec);
// Dialog 42: the scales and offsets of the implicit x and z values.
void dlscoff_initialise_scoff_dialog(DialogRecord *rec);
// Dialog 46: the colour bar's presence, side, offset and width.
void dlcbar_initialise_colour_bar_dialog(DialogRecord *rec);
// Dialog 48: the current colour map edited cell by cell or by runs (dlcme.h
// holds its change hook).
void dlcme_initialise_cme_dialog(DialogRecord *rec);
