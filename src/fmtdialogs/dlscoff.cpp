// Dialog 42: the scale factors and offsets that make the implicit x and z
// values of a graph (a point's position times the scale plus the offset),
// typed as numbers.  A field the user leaves as it was shown writes its
// value back unchanged, so that the three decimals it shows never round a
// value that was not edited.
//
// It converts its four reals itself (`dlscoff_text`, `dlscoff_read`, pure):
// a value shows with as many decimals as fit the 10-character field. Its
// apply is the one that reloads the graph's data (`setup_format` passes the
// reload flag for dialog 42).

#include "dlscoff.h"

#include "dlkit.h"
#include "fdmsgs.h"
#include "fmtdialogs.h"
#include "goprop.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/TextF.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int ID = DL_SCALE_OFFSET;
constexpr int HELP_DIALOG = 514;

DlscoffWidgets w = {};
std::string shown[4];  // each field's text right after setval

// The fields in the record's order, and whether each is a scale.
double *value_of(GoFormat *f, int i)
{
    double *values[] = {&f->xscale, &f->xoffset, &f->zscale, &f->zoffset};
    return values[i];
}
bool is_scale(int i) { return i == 0 || i == 2; }

Widget text_field(Widget form, const char *name, Widget label)
{
    Widget t = dlmain_create_text_field(form, name, DLSCOFF_FIELD_LENGTH, DLSCOFF_FIELD_LENGTH);
    dl_attach_left(t, label);
    dl_attach_top(t);
    XtManageChild(t);
    XmAddTabGroup(t);
    return t;
}

// A frame under `above` with a scale and an offset field side by side.
Widget section(Widget form1, const char *frame_name, const char *form_name, Widget above, Widget &scale,
               Widget &offset)
{
    Widget frame = XtVaCreateWidget(frame_name, xmFrameWidgetClass, form1, nullptr);
    dl_attach_top(frame, above);
    dl_attach_left(frame);
    dl_attach_right(frame);
    Widget form = XtVaCreateWidget(form_name, xmFormWidgetClass, frame, nullptr);
    Widget scale_label = dl_label(form, "scaleL", ID, SCOFF_SCALE.number, dlmain_label_font);
    dl_attach_left(scale_label);
    dl_attach_top(scale_label);
    scale = text_field(form, (std::string(form_name) == "form2" ? "xscaleT" : "zscaleT"), scale_label);
    Widget offset_label = dl_label(form, "offsetL", ID, SCOFF_OFFSET.number, dlmain_label_font);
    dl_attach_left(offset_label, scale);
    dl_attach_top(offset_label);
    offset = text_field(form, (std::string(form_name) == "form2" ? "xoffsetT" : "zoffsetT"), offset_label);
    XtManageChild(form);
    XtManageChild(frame);
    return frame;
}

int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "scaleOffset", ID, 1, DL_MODELESS);
    Widget form1 = XtVaCreateWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
    Widget xlabel = dl_label(form1, "xdataL", ID, SCOFF_X_LABEL.number, dlmain_title_font);
    dl_attach_top(xlabel);
    dl_attach_left(xlabel);
    Widget frame1 = section(form1, "frame1", "form2", xlabel, w.fields[0], w.fields[1]);
    Widget zlabel = dl_label(form1, "zdataL", ID, SCOFF_Z_LABEL.number, dlmain_title_font);
    dl_attach_top(zlabel, frame1);
    dl_attach_left(zlabel);
    section(form1, "frame2", "form3", zlabel, w.fields[2], w.fields[3]);
    XtManageChild(form1);
    finish_dialog(rec, 1, HELP_DIALOG, DL_NO_FORM);
    return 1;
}

int setval(DialogRecord *, void *value)
{
    auto *f = static_cast<GoFormat *>(value);
    if (!f)
        return 0;
    for (int i = 0; i < 4; i++) {
        const std::string text = dlscoff_text(*value_of(f, i));
        dlmain_set_text_value(w.fields[i], text.c_str(), 1, 3, 0);
        shown[i] = dl_get_text(w.fields[i]);
    }
    return 1;
}

int getval(DialogRecord *, void *value)
{
    auto *f = static_cast<GoFormat *>(value);
    if (!f)
        return 0;
    for (int i = 0; i < 4; i++) {
        char *text = dlmain_get_text_value(w.fields[i]);
        if (!text || shown[i] != text)
            *value_of(f, i) = dlscoff_read(text, is_scale(i));
        XtFree(text);
    }
    return 1;
}

}  // namespace

std::string dlscoff_text(double value)
{
    char buf[64];
    for (int decimals = 3; decimals >= 0; decimals--) {
        snprintf(buf, sizeof buf, "%*.*le", DLSCOFF_FIELD_LENGTH, decimals, value);
        const std::string text = dl_trim(buf);
        if (text.size() <= DLSCOFF_FIELD_LENGTH || decimals == 0)
            return text;
    }
    return {};
}

double dlscoff_read(const char *text, bool scale)
{
    double v = 0;
    if (!text || sscanf(text, "%lf", &v) != 1 || !std::isfinite(v))
        return scale ? 1.0 : 0.0;
    if (scale && v == 0)
        return 1.0;
    return v;
}

void dlscoff_initialise_scoff_dialog(DialogRecord *rec) { dlmain_std_record(rec, ID, create, setval, getval); }

const DlscoffWidgets &dlscoff_widgets()
{
    dlmain_make_now(&dlmain_dialogs[ID]);
    return w;
}
