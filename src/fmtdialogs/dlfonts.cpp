// Dialog 36: the fonts, colours and sizes of the selected graph's texts,
// the title's, the axis labels' (with the angles of the x, y and z labels)
// and the legend's, and the notes font.  It edits the graph's format record
// in place through a binding table; sizes show on scales times 100.

#include "dlkit.h"
#include "fdkit.h"
#include "fdmsgs.h"
#include "fmtdialogs.h"

#include <Xm/Form.h>
#include <Xm/Scale.h>

namespace {

constexpr int ID = DL_FONTS;
constexpr int HELP_DIALOG = 510;

FdBindings bindings;

constexpr FdBinding TABLE[] = {
    {"titlecolour", 0, "form1/frame1/form2/titleColourB", FD_COLOUR},
    {"titlesize", 0, "form1/frame1/form2/titleSizeSC", FD_SCALE100},
    {"titlefont", 0, "form1/frame1/form2/titleFontB", FD_FONT},
    {"notesfont", 0, "form1/frame1/form2/notesFontB", FD_FONT},
    {"labelcolour", 0, "form1/frame2/form3/labelColourB", FD_COLOUR},
    {"labelsize", 0, "form1/frame2/form3/labelSizeSC", FD_SCALE100},
    {"labelfont", 0, "form1/frame2/form3/labelFontB", FD_FONT},
    {"xangledegs", 0, "form1/frame2/form3/angle1SC", FD_SCALE},
    {"yangledegs", 0, "form1/frame2/form3/angle2SC", FD_SCALE},
    {"zangledegs", 0, "form1/frame2/form3/angle3SC", FD_SCALE},
    {"lgtextfont", 0, "form1/frame3/form4/lgfontB", FD_FONT},
    {"lgtextsize", 0, "form1/frame3/form4/lgsizeSC", FD_SCALE100},
};

// A scale of this dialog: a tab group, left unmanaged.
Widget scale(Widget form, const char *name, int title, int minimum, int maximum)
{
    Widget s = dlmain_create_scale(form, name, ID, title, minimum, maximum, minimum);
    XmAddTabGroup(s);
    return s;
}

// A row of label, colour button and size scale, under `above` (none: the
// form's top).  The scale is the row's tallest: the button and the label
// sit on its bottom line.
Widget colour_row(Widget form, Widget above, const char *label_name, int label, const char *button_name,
                  const char *scale_name, int title)
{
    Widget l = dl_label(form, label_name, ID, label, dlmain_label_font);
    Widget b = fd_style_button(form, button_name, FD_STYLE_COLOUR);
    Widget s = scale(form, scale_name, title, 10, 100);
    dl_attach_top(s, above);
    dl_attach_left(l);
    dl_attach_left(b, l, 5);
    dl_attach_left(s, b, 10);
    fd_bottom_align(b, s);
    fd_bottom_align(l, b);
    XtManageChild(s);
    return s;
}

// A label and a font button beside `after` (none: the form's left edge),
// on the bottom line of `line`, or under `above` when there is no line.
Widget font_pair(Widget form, Widget above, Widget line, Widget after, const char *label_name, int label,
                 const char *button_name)
{
    Widget l = dl_label(form, label_name, ID, label, dlmain_label_font);
    Widget b = fd_style_button(form, button_name, FD_STYLE_FONT);
    if (after)
        dl_attach_left(l, after, 15);
    else
        dl_attach_left(l);
    dl_attach_left(b, l, 5);
    if (line)
        fd_bottom_align(b, line);
    else
        dl_attach_top(b, above, 5);
    fd_bottom_align(l, b);
    return b;
}

void make_titles(Widget form1, Widget &frame)
{
    const DlSection s = dl_section(form1, "titlesL", ID, FONTS_TITLES_LABEL.number, "frame1", "form2", nullptr);
    Widget size = colour_row(s.form, nullptr, "titleColourL", FONTS_TITLE_COLOUR.number, "titleColourB",
                             "titleSizeSC", FONTS_TITLE_SIZE.number);
    Widget font = font_pair(s.form, size, nullptr, nullptr, "titleFontL", FONTS_TITLE_FONT.number, "titleFontB");
    font_pair(s.form, nullptr, font, font, "notesFontL", FONTS_NOTES_FONT.number, "notesFontB");
    frame = s.frame;
}

void make_labels(Widget form1, Widget &frame)
{
    const DlSection s = dl_section(form1, "labelsL", ID, FONTS_LABELS_LABEL.number, "frame2", "form3", frame);
    Widget size = colour_row(s.form, nullptr, "labelColourL", FONTS_LABEL_COLOUR.number, "labelColourB",
                             "labelSizeSC", FONTS_LABEL_SIZE.number);
    Widget font = font_pair(s.form, size, nullptr, nullptr, "labelFontL", FONTS_LABEL_FONT.number, "labelFontB");
    Widget angle = dl_label(s.form, "angleL", ID, FONTS_ANGLES.number, dlmain_label_font);
    dl_attach_top(angle, font, 10);
    dl_attach_left(angle);
    Widget scales[3] = {scale(s.form, "angle1SC", FONTS_ANGLE_X.number, 0, 360),
                        scale(s.form, "angle2SC", FONTS_ANGLE_Y.number, 0, 360),
                        scale(s.form, "angle3SC", FONTS_ANGLE_Z.number, 0, 360)};
    dl_attach_left(scales[0], angle, 10);
    dl_align_top(scales[0], angle);
    dl_attach_top(scales[1], scales[0], 5);
    dl_attach_left(scales[1]);
    dl_attach_left(scales[2], scales[1], 10);
    dl_align_top(scales[2], scales[1]);
    XtManageChildren(scales, 3);
    frame = s.frame;
}

void make_legend(Widget form1, Widget above)
{
    const DlSection s = dl_section(form1, "legendL", ID, FONTS_LEGEND_LABEL.number, "frame3", "form4", above);
    Widget l = dl_label(s.form, "lgfontL", ID, FONTS_LEGEND_FONT.number, dlmain_label_font);
    Widget b = fd_style_button(s.form, "lgfontB", FD_STYLE_FONT);
    Widget size = scale(s.form, "lgsizeSC", FONTS_LEGEND_SIZE.number, 10, 100);
    dl_attach_top(size);
    dl_attach_left(l);
    dl_attach_left(b, l, 5);
    dl_attach_left(size, b, 10);
    fd_bottom_align(b, size);
    fd_bottom_align(l, b);
    XtManageChild(size);
}

int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "fonts", ID, 2, DL_MODELESS);
    Widget form1 = XtVaCreateWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
    Widget frame = nullptr;
    make_titles(form1, frame);
    make_labels(form1, frame);
    make_legend(form1, frame);
    fd_finish_bound(rec, form1, HELP_DIALOG, bindings, TABLE);
    return 1;
}

int setval(DialogRecord *, void *value) { return fd_bound_setval(bindings, value); }
int getval(DialogRecord *, void *value) { return fd_bound_getval(bindings, value); }

}  // namespace

void dlfonts_initialise_fonts_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create, setval, getval);
    rec->popdown = fd_popdown;
}
