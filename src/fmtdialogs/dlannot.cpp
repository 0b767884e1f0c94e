// Dialog 52: the body of one annotation text, and the opener of the three
// sub-dialogs that edit the same text (its style, its arrows, its place).
// OK reads the sub-dialogs this opening used into the text, takes every
// dialog down and has the display window place the text: where its
// position properties put it when both offsets are given, else where the
// user puts it with the pointer.
//
// The sub-dialogs are borrowed without saving their records: each gets
// this dialog's value and a one-shot apply that reads it once more.  What
// this opening used belongs to this opening: popdown (OK and Cancel alike)
// takes the sub-dialogs down with it and forgets them, so that a later
// text never receives another text's style, place or arrows.

#include "dlannot.h"

#include "dlkit.h"
#include "dlvalues.h"
#include "fmtdialogs.h"
#include "goprop.h"
#include "vxutil.h"

#include <Xm/Form.h>
#include <Xm/PushBG.h>
#include <Xm/Text.h>

#include <string>

DlannotHooks dlannot_hooks;

std::string dlannot_trim_body(std::string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ')
        b++;
    while (e > b && text[e - 1] == ' ')
        e--;
    return std::string(text.substr(b, e - b));
}

namespace {

constexpr int ID = DL_ANNOTATION;
constexpr int STYLE_DIALOG = DL_TEXT, POSITION_DIALOG = DL_POSITION, ARROWS_DIALOG = DL_ARROW;
constexpr int HELP_ID = 524;
constexpr int BODY_MAX = 4096;

int text_used = 0, arrow_used = 0, posn_used = 0;
Widget text_b = nullptr, arrow_b = nullptr, posn_b = nullptr, annot_t = nullptr;
void *current = nullptr;  // the value of the last setval

// The sub-dialogs in the order the apply reads them.
struct Sub {
    int id;
    int *used;
};
constexpr int SUBS = 3;
const Sub subs[SUBS] = {{STYLE_DIALOG, &text_used}, {ARROWS_DIALOG, &arrow_used}, {POSITION_DIALOG, &posn_used}};

DialogRecord *self() { return &dlmain_dialogs[ID]; }

void *value_of(DialogRecord *rec) { return rec && rec->client_value ? rec->client_value : current; }

DialogRecord *adopt(DialogRecord *rec, int id)
{
    return rec->adopt ? rec->adopt(rec, id) : &dlmain_dialogs[id];
}

bool usable(const DialogRecord *sub)
{
    return dlmain_dialog_exists(sub) && sub->popup != static_cast<DlPopupProc>(dlmain_std_unsupported) &&
           sub->setval != static_cast<DlValueProc>(dlmain_std_unsupported);
}

bool up(const DialogRecord *sub) { return usable(sub) && sub->widget && XtIsManaged(sub->widget); }

// The sub-dialog's one-shot apply: its getval once more, and it may close.
void do_getval_only(DialogRecord *rec, int *done)
{
    *done = 1;
    if (rec->client_value)
        rec->getval(rec, rec->client_value);
}

void open_sub(const Sub &s, Widget button)
{
    DialogRecord *rec = self();
    DialogRecord *sub = adopt(rec, s.id);
    // Start-up makes the sub-dialogs in the run modes that make this one.
    if (!usable(sub))
        vx_missing("DlAnnot", ("Dialog " + std::to_string(s.id)).c_str());
    void *value = value_of(rec);
    sub->client_value = value;
    sub->client_apply = do_getval_only;
    *s.used = 1;
    sub->setval(sub, value);
    int x = 0, y = 0;
    dl_root_origin(button, x, y);
    sub->popup(sub, x, y, 1, 4);
}

void sub_cb(Widget w, XtPointer client, XtPointer)
{
    open_sub(subs[reinterpret_cast<intptr_t>(client)], w);
}

Widget button(Widget form, const char *name, int label, Widget above, intptr_t sub)
{
    DlXmString s(ID, label);
    // Every resource at the making: set afterwards, each would lay the
    // button out again.
    Arg args[7];
    Cardinal n = 0;
    XtSetArg(args[n], XmNlabelString, s.arg()), n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), n++;
    if (above) {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET), n++;
        XtSetArg(args[n], XmNtopWidget, above), n++;
        XtSetArg(args[n], XmNtopOffset, 4), n++;
    } else {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), n++;
    }
    if (dlmain_button_font)
        XtSetArg(args[n], XmNfontList, dlmain_button_font), n++;
    Widget b = XtCreateManagedWidget(name, xmPushButtonGadgetClass, form, args, n);
    XtAddCallback(b, XmNactivateCallback, sub_cb, reinterpret_cast<XtPointer>(sub));
    XmAddTabGroup(b);
    return b;
}

int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "annot", ID, 1, DL_MODELESS);
    Widget form = XtVaCreateWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
    text_b = button(form, "textB", 2, nullptr, 0);
    arrow_b = button(form, "arrowB", 4, text_b, 1);
    posn_b = button(form, "posnB", 3, arrow_b, 2);
    Arg args[6];
    Cardinal n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), n++;
    XtSetArg(args[n], XmNmaxLength, BODY_MAX), n++;
    XtSetArg(args[n], XmNrows, 6), n++;
    XtSetArg(args[n], XmNcolumns, 40), n++;
    if (dlmain_data_font)
        XtSetArg(args[n], XmNfontList, dlmain_data_font), n++;
    annot_t = XmCreateScrolledText(form, const_cast<char *>("annotT"), args, n);
    XtVaSetValues(XtParent(annot_t), XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, text_b, XmNleftOffset, 6,
                  XmNtopAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(annot_t);
    XmAddTabGroup(annot_t);
    XtManageChild(form);
    finish_dialog(rec, 1, HELP_ID, DL_NO_FORM);
    return 1;
}

int setval(DialogRecord *, void *value)
{
    auto *v = static_cast<AnnotValue *>(value);
    if (!v || !annot_t)
        return 0;
    current = value;
    const auto *body = static_cast<const char *>(goprop_go_property(static_cast<GoGraph *>(v->graph), GP_ANNOTBODY,
                                                                    v->id, 0));
    dlmain_set_text_value(annot_t, body ? body : "", 7, 2, 0);
    dlposn_position_reset();
    DialogRecord *position = adopt(self(), POSITION_DIALOG);
    if (usable(position)) {
        position->setval(position, value);
        position->getval(position, value);
    }
    return 1;
}

int getval(DialogRecord *, void *value)
{
    auto *v = static_cast<AnnotValue *>(value);
    if (!v || !annot_t)
        return 0;
    dl_copy(v->body, dlannot_trim_body(dl_get_text(annot_t)));
    return 1;
}

// Takes the sub-dialogs this opening showed down with it, and forgets
// which it used.
int popdown(DialogRecord *rec)
{
    for (const Sub &s : subs) {
        DialogRecord *sub = adopt(rec, s.id);
        if (up(sub))
            sub->popdown(sub);
        *s.used = 0;
    }
    return dlmain_std_popdown_dialog(rec);
}

}  // namespace

void dlannot_apply_annot_dialog(DialogRecord *rec, int *done)
{
    void *value = value_of(rec);
    DialogRecord *sub[SUBS];
    bool used[SUBS];
    for (int i = 0; i < SUBS; i++) {
        sub[i] = adopt(rec, subs[i].id);
        used[i] = *subs[i].used && usable(sub[i]);
    }
    for (int i = 0; i < SUBS; i++)
        if (used[i])
            sub[i]->getval(sub[i], value);
    rec->getval(rec, value);
    for (int i = 0; i < SUBS; i++)
        if (used[i] && up(sub[i]))
            sub[i]->popdown(sub[i]);
    rec->popdown(rec);
    if (dlannot_hooks.apply_text)
        dlannot_hooks.apply_text(dlposn_position_set());
    int ignored = 0;
    if (dlannot_hooks.global_setup_format)
        dlannot_hooks.global_setup_format(rec, dlannot_apply_annot_dialog, value, &ignored);
    for (const Sub &s : subs)
        *s.used = 0;
    *done = 0;
}

bool dlannot_used(int id)
{
    for (const Sub &s : subs)
        if (s.id == id)
            return *s.used != 0;
    return false;
}

Widget dlannot_text_widget() { return dlmain_make_now(&dlmain_dialogs[ID]), annot_t; }

Widget dlannot_button(int id)
{
    dlmain_make_now(&dlmain_dialogs[ID]);
    switch (id) {
    case STYLE_DIALOG: return text_b;
    case ARROWS_DIALOG: return arrow_b;
    case POSITION_DIALOG: return posn_b;
    default: return nullptr;
    }
}

void dlannot_initialise_annot_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create, setval, getval);
    rec->popdown = popdown;
}
