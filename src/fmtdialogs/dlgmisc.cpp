// Dialog 38: the selected graph's borders, which axes are drawn, the axis
// colour and line style, the lengths of long and short ticks and the long
// ticks' line style, the marker size, whether the graph redraws after each
// change, and whether overlay variables are used.  A binding table copies
// the format record into the controls and back.
//
// The tick scales take their top from `init_max_tick_pixels`, which start-up
// runs with the `maxTickPixel` resource before any dialog is made (capped at
// 100, the longest tick length the property check accepts).

#include "dlgmisc.h"

#include "dlkit.h"
#include "fdkit.h"
#include "fdmsgs.h"
#include "fmtdialogs.h"

#include <Xm/Form.h>
#include <Xm/Scale.h>

namespace {

constexpr int ID = DL_MISCELLANEOUS;
constexpr int HELP_DIALOG = 506;
// No tick length beyond this is accepted by the property check.
constexpr int TICK_LENGTH_LIMIT = 100;
constexpr int DEFAULT_TICK_PIXELS = 20;

int MAX_TICK_PIXELS = 0;
FdBindings bindings;

// The two "styleB" buttons are told apart by their frames: the axis style
// is in the borders frame, the long ticks' in the ticks frame.
constexpr FdBinding TABLE[] = {
    {"canvasborder", 0, "form1/frame1/form2/chartT", FD_TOGGLE},
    {"plotborder", 0, "form1/frame1/form2/graphT", FD_TOGGLE},
    {"drawaxes", 0, "form1/frame1/form2/drawxT", FD_TOGGLE},
    {"drawaxes", 1, "form1/frame1/form2/drawyT", FD_TOGGLE},
    {"drawaxes", 2, "form1/frame1/form2/drawzT", FD_TOGGLE},
    {"axiscolour", 0, "form1/frame1/form2/axisColourB", FD_COLOUR},
    {"axisstyle", 0, "form1/frame1/form2/styleB", FD_LINESTYLE},
    {"longticklen", 0, "form1/frame2/form3/ticklSC", FD_SCALE},
    {"smallticklen", 0, "form1/frame2/form3/tickrSC", FD_SCALE},
    {"longtickstyle", 0, "form1/frame2/form3/styleB", FD_LINESTYLE},
    {"markersize", 0, "form1/frame3/form4/msizeSC", FD_SCALE100},
    {"auto_redraw", 0, "form1/frame4/form5/redrawT", FD_TOGGLE},
    {"overlay_vars", 0, "form1/frame4/form5/overlayvT", FD_TOGGLE},
};

Widget toggle(Widget form, const char *name, int n)
{
    Widget t = dl_toggle(form, name, ID, n, dlmain_label_font);
    XmAddTabGroup(t);
    return t;
}

Widget scale(Widget form, const char *name, int title, int minimum, int maximum)
{
    Widget s = dlmain_create_scale(form, name, ID, title, minimum, maximum, minimum);
    XmAddTabGroup(s);
    return s;
}

// A label and a line-style button beside `after` (none: the form's left
// edge), under `above`.
Widget style_pair(Widget form, Widget above, Widget after, int label)
{
    Widget l = dl_label(form, "styleL", ID, label, dlmain_label_font);
    Widget b = fd_style_button(form, "styleB", FD_STYLE_LINE);
    if (after)
        dl_attach_left(l, after, 15);
    else
        dl_attach_left(l);
    dl_attach_left(b, l, 5);
    dl_attach_top(b, above, 5);
    fd_bottom_align(l, b);
    return b;
}

Widget make_borders(Widget form1)
{
    const DlSection s = dl_section(form1, "borderL", ID, GMISC_BORDER_LABEL.number, "frame1", "form2", nullptr);
    Widget chart = toggle(s.form, "chartT", GMISC_CHART_BORDER.number);
    Widget graph = toggle(s.form, "graphT", GMISC_GRAPH_BORDER.number);
    dl_attach_top(chart);
    dl_attach_left(chart);
    dl_align_top(graph, chart);
    dl_attach_left(graph, chart, 15);
    Widget draw = dl_label(s.form, "drawaL", ID, GMISC_DRAW_AXES.number, dlmain_label_font);
    Widget x = toggle(s.form, "drawxT", GMISC_DRAW_X.number);
    Widget y = toggle(s.form, "drawyT", GMISC_DRAW_Y.number);
    Widget z = toggle(s.form, "drawzT", GMISC_DRAW_Z.number);
    dl_attach_left(draw);
    dl_attach_top(x, chart, 5);
    dl_attach_left(x, draw, 5);
    fd_bottom_align(draw, x);
    for (Widget t : {y, z})
        dl_align_top(t, x);
    dl_attach_left(y, x, 5);
    dl_attach_left(z, y, 5);
    Widget colour_label = dl_label(s.form, "axisColourL", ID, GMISC_AXIS_COLOUR.number, dlmain_label_font);
    Widget colour = fd_style_button(s.form, "axisColourB", FD_STYLE_COLOUR);
    dl_attach_left(colour_label);
    dl_attach_left(colour, colour_label, 5);
    dl_attach_top(colour, x, 5);
    fd_bottom_align(colour_label, colour);
    style_pair(s.form, x, colour, GMISC_AXIS_STYLE.number);
    return s.frame;
}

Widget make_ticks(Widget form1, Widget above)
{
    const DlSection s = dl_section(form1, "ticksL", ID, GMISC_TICKS_LABEL.number, "frame2", "form3", above);
    Widget scales[2] = {scale(s.form, "ticklSC", GMISC_LONG_TICK.number, 1, MAX_TICK_PIXELS),
                        scale(s.form, "tickrSC", GMISC_SHORT_TICK.number, 1, MAX_TICK_PIXELS)};
    dl_attach_top(scales[0]);
    dl_attach_left(scales[0]);
    dl_attach_top(scales[1], scales[0], 5);
    dl_attach_left(scales[1]);
    XtManageChildren(scales, 2);
    style_pair(s.form, scales[1], nullptr, GMISC_TICK_STYLE.number);
    return s.frame;
}

Widget make_components(Widget form1, Widget above)
{
    const DlSection s = dl_section(form1, "compsL", ID, GMISC_COMPS_LABEL.number, "frame3", "form4", above);
    Widget size = scale(s.form, "msizeSC", GMISC_MARKER_SIZE.number, 10, 100);
    dl_attach_top(size);
    dl_attach_left(size);
    XtManageChild(size);
    return s.frame;
}

void make_others(Widget form1, Widget above)
{
    const DlSection s = dl_section(form1, "othersL", ID, GMISC_OTHERS_LABEL.number, "frame4", "form5", above);
    Widget redraw = toggle(s.form, "redrawT", GMISC_REDRAW.number);
    Widget overlay = toggle(s.form, "overlayvT", GMISC_OVERLAY_VARS.number);
    dl_attach_top(redraw);
    dl_attach_left(redraw);
    dl_attach_top(overlay, redraw);
    dl_attach_left(overlay);
}

int create(DialogRecord *rec, Widget parent)
{
    if (MAX_TICK_PIXELS <= 0)
        init_max_tick_pixels(0);
    rec->widget = make_prompt_dialog(parent, "gmisc", ID, 2, DL_MODELESS);
    Widget form1 = XtVaCreateWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
    Widget frame = make_borders(form1);
    frame = make_ticks(form1, frame);
    frame = make_components(form1, frame);
    make_others(form1, frame);
    fd_finish_bound(rec, form1, HELP_DIALOG, bindings, TABLE);
    return 1;
}

int setval(DialogRecord *, void *value) { return fd_bound_setval(bindings, value); }
int getval(DialogRecord *, void *value) { return fd_bound_getval(bindings, value); }

}  // namespace

void init_max_tick_pixels(int value)
{
    MAX_TICK_PIXELS = value <= 0 ? DEFAULT_TICK_PIXELS : value > TICK_LENGTH_LIMIT ? TICK_LENGTH_LIMIT : value;
}

int dlgmisc_max_tick_pixels() { return MAX_TICK_PIXELS; }

void dlgmisc_initialise_gmisc_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create, setval, getval);
    rec->popdown = fd_popdown;
}
