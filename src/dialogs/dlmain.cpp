// The dialog table, the standard methods and callbacks, titles (placement is
// dlplace.cpp, dialogs made when first needed dlmake.cpp, the shared
// builders dlbuild.cpp), catalogue texts by dialog id and sub-dialogs.

#include "dlmain.h"

#include "dlmsgs.h"
#include "vxcat.h"
#include "vxdate.h"
#include "vxutil.h"

#include <Xm/BulletinB.h>
#include <Xm/DialogS.h>
#include <Xm/MessageB.h>
#include <Xm/MwmUtil.h>
#include <Xm/Protocols.h>
#include <Xm/SelectioB.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

// ---- the table ---------------------------------------------------------------

int dlmain_std_unsupported(DialogRecord *, Widget)
{
    // Each overload matches one method slot's signature, so an empty record can fill every slot;
    // each reports on stderr and returns -1.
    fputs("Error! DialogSupport. Unsupported method called on dialog.\n", stderr);
    return -1;
}

int dlmain_std_unsupported(DialogRecord *)
{
    fputs("Error! DialogSupport. Unsupported method called on dialog.\n", stderr);
    return -1;
}

int dlmain_std_unsupported(DialogRecord *, int, int, int, int)
{
    fputs("Error! DialogSupport. Unsupported method called on dialog.\n", stderr);
    return -1;
}

int dlmain_std_unsupported(DialogRecord *, void *)
{
    fputs("Error! DialogSupport. Unsupported method called on dialog.\n", stderr);
    return -1;
}

// A slot with no widget, no object kind (-1), no mask and the unsupported method in every method
// slot; the value-initialisation leaves every notify procedure, adopt and client word null.
static DialogRecord empty_record(int id)
{
    DialogRecord r{};
    r.widget = nullptr;
    r.id = id;
    r.object_class = -1;
    r.reference_mask = 0;
    r.create = dlmain_std_unsupported;
    r.destroy = dlmain_std_unsupported;
    r.popup = dlmain_std_unsupported;
    r.popdown = dlmain_std_unsupported;
    r.setval = dlmain_std_unsupported;
    r.getval = dlmain_std_unsupported;
    r.reference = dlmain_std_unsupported;
    return r;
}

// Gives slot i the id i, the invariant that DialogRecord::id equals the slot index.
static std::array<DialogRecord, DL_NDIALOGS> empty_table()
{
    std::array<DialogRecord, DL_NDIALOGS> t;
    for (int i = 0; i < DL_NDIALOGS; i++)
        t[i] = empty_record(i);
    return t;
}

// Filled before any dialog's create runs, so a slot a dialog never fills still answers each method
// with -1 instead of calling a null pointer.
std::array<DialogRecord, DL_NDIALOGS> dlmain_dialogs = empty_table();

void dlmain_forget_unmade();                          // dlmake.cpp
void dlmain_forget_contents(const DialogRecord *rec);  // dlmake.cpp

// Resets every slot, then drops the bookkeeping of dialogs left to be made when needed, so no
// stale entry points at a slot that is empty again.
void dlmain_clear_dialogs()
{
    dlmain_dialogs = empty_table();
    dlmain_forget_unmade();
}

// ---- module state -----------------------------------------------------------

nl_catd dlmain_catd = NL_NO_CATALOGUE;
Widget dlmain_toplevel = nullptr;
XmFontList dlmain_label_font = nullptr, dlmain_title_font = nullptr, dlmain_data_font = nullptr,
           dlmain_button_font = nullptr;
std::string dlmain_dl_basedir;
int relaxed_confirm = 0;
// Default used until dlmain_dialog_init copies the application's editor threshold.
int ml_threshold = 60;
int dl_qualify_column_names = 0;
int dl_disablewmclose = 0;
// 25 bytes; dlmain_dialog_init rewrites it from the application's date input format.
char dialog_date_format[25] = "%d/%m/%y";
int mwm_running = 0;
int inhibit_apply_validation = 0;

void (*dlmain_register_help_hook)(Widget w, int help_id) = nullptr;
void (*dlmain_appl_help_hook)(Widget w) = nullptr;

// Shared button labels, made from the catalogue at init and passed to every dialog's creation
// arguments; null before init and after dlmain_dialog_lterm.
static XmString oklabel, applylabel, cancellabel, closelabel, resetlabel, helplabel, filterlabel;
static std::string edit_suffix, new_suffix;
static std::string suffix;
static bool suffix_set = false;

// Widgets of the dialogs now shown, in popup order, capped at DL_MAX_POPUPS.
static std::vector<Widget> popups;
// Records whose notify procedure is running; their buttons are ignored until it returns.
static std::vector<DialogRecord *> applys;

int inhibit_text_validation = 0;     // shared with dltext.cpp
int inhibit_mandatory_checking = 1;  // shared with dltext.cpp
int apply_prohibited = 0;            // shared with dltext.cpp

void dlmain_create_text_error_box(Widget toplevel);  // dltext.cpp

// Keeps at most n bytes, not characters, so a multibyte text can be cut inside a character.
static std::string capped(const char *text, size_t n)
{
    std::string s = text;
    if (s.size() > n)
        s.resize(n);
    return s;
}

void dlmain_dialog_init(Widget toplevel, const AppData *adata)
{
    dlmain_toplevel = toplevel;
    dlmain_catd = adata->catd;
    dlmain_label_font = adata->labelFont;
    dlmain_title_font = adata->titleFont;
    dlmain_data_font = adata->dataFont;
    dlmain_button_font = adata->buttonFont;
    dlmain_dl_basedir = adata->install_dir ? adata->install_dir : "";
    relaxed_confirm = adata->relaxedConfirmation;
    ml_threshold = adata->useEditorThreshold;
    dl_qualify_column_names = adata->qualifyColumnNames;
    dl_disablewmclose = adata->disableWMClose;

    // Frees labels left by an earlier init, so calling init twice does not leak them.
    dlmain_dialog_lterm();
    oklabel = dlmain_xmstring(-1, DL_OK_LABEL.number);
    applylabel = dlmain_xmstring(-1, DL_APPLY_LABEL.number);
    cancellabel = dlmain_xmstring(-1, DL_CANCEL_LABEL.number);
    closelabel = dlmain_xmstring(-1, DL_CLOSE_LABEL.number);
    resetlabel = dlmain_xmstring(-1, DL_RESET_LABEL.number);
    helplabel = dlmain_xmstring(-1, DL_HELP_LABEL.number);
    // filterlabel is freed here rather than in dlmain_dialog_lterm, which frees only the other six
    // labels.
    if (filterlabel)
        XmStringFree(filterlabel);
    filterlabel = dlmain_xmstring(-1, DL_FILTER_LABEL.number);
    // Title suffixes are held to 60 bytes.
    edit_suffix = capped(vx_msg(dlmain_catd, DL_EDIT_SUFFIX), 60);
    new_suffix = capped(vx_msg(dlmain_catd, DL_NEW_SUFFIX), 60);

    dlmain_create_text_error_box(toplevel);
    make_date_output_str(adata->dateInputFormat, dialog_date_format);
    // Without a toplevel no window manager can be asked, so 0.
    mwm_running = toplevel ? XmIsMotifWMRunning(toplevel) : 0;
}

void dlmain_dialog_lterm()
{
    for (XmString *s : {&oklabel, &applylabel, &cancellabel, &closelabel, &resetlabel, &helplabel}) {
        if (*s)
            XmStringFree(*s);
        *s = nullptr;
    }
}

// ---- catalogue texts -----------------------------------------------------------

static char nls[512];

const char *dlmain_raw_message(int set, int n)
{
    // Copies into the one static buffer, so the returned text is overwritten by the next
    // dlmain_raw_message or dlmain_message call.
    safe_strcpy(nls, nl_catgets(dlmain_catd, set, n), sizeof nls - 1);
    return nls;
}

const char *dlmain_message(int id, int n)
{
    // Dialog ids map to catalogue sets two higher: id -1 gives set 1, DL_PROMPT (3) gives set 5.
    return dlmain_raw_message(id + 2, n);
}

const char *dlmain_widget_name(const char *format, int n)
{
    static char name[128];
    std::string sig;
    // Only formats that take the one integer are used.
    if (vx_format_signature(format, sig) && sig == "d")
        snprintf(name, sizeof name, "%s", vx_msg_vformat(format, n).c_str());
    else
        safe_strcpy(name, format, sizeof name - 1);
    return name;
}

XmString dlmain_xmstring(int id, int n)
{
    // Same set mapping as dlmain_message, but returns a new compound string rather than using the
    // static buffer.
    return XmStringCreateLocalized(const_cast<char *>(nl_catgets(dlmain_catd, id + 2, n)));
}

XmString dlmain_multiline(const char *text)
{
    return XmStringCreateLtoR(const_cast<char *>(text), const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
}

void dlmain_set_user_data(Widget w, long value)
{
    // The long travels through the pointer-sized XmNuserData resource; dlmain_get_user_data casts
    // it back.
    XtVaSetValues(w, XmNuserData, reinterpret_cast<XtPointer>(value), nullptr);
}

long dlmain_get_user_data(Widget w)
{
    XtPointer p = nullptr;
    XtVaGetValues(w, XmNuserData, &p, nullptr);
    return reinterpret_cast<long>(p);
}

// ---- construction ------------------------------------------------------------------

void dlmain_add_arg(std::vector<Arg> &args, const char *name, XtArgVal value)
{
    Arg a;
    // The Arg keeps the name pointer, so name must outlive the vector's use.
    XtSetArg(a, const_cast<char *>(name), value);
    args.push_back(a);
}

int dlmain_setup_dialog(int button_type, std::vector<Arg> &args)
{
    if (dlmain_button_font)
        dlmain_add_arg(args, XmNbuttonFontList, reinterpret_cast<XtArgVal>(dlmain_button_font));
    if (dlmain_title_font)
        dlmain_add_arg(args, XmNlabelFontList, reinterpret_cast<XtArgVal>(dlmain_title_font));
    if (dlmain_data_font)
        dlmain_add_arg(args, XmNtextFontList, reinterpret_cast<XtArgVal>(dlmain_data_font));
    // Under the MWM hints, with MWM_FUNC_ALL set each other bit removes a function: this offers
    // everything but resize, and the second bit also removes close.
    long functions = MWM_FUNC_ALL | MWM_FUNC_RESIZE;
    if (dl_disablewmclose)
        functions |= MWM_FUNC_CLOSE;
    dlmain_add_arg(args, XmNmwmFunctions, functions);
    // The toolkit leaves the box up after a button; only the client's dismiss notify, run by the
    // standard callbacks, takes it down.
    dlmain_add_arg(args, XmNautoUnmanage, False);
    auto label = [&](const char *name, XmString s) {
        // A null label (before init) is skipped, so the widget keeps its own default text.
        if (s)
            dlmain_add_arg(args, name, reinterpret_cast<XtArgVal>(s));
    };
    // Any other button type adds no OK, Apply or Cancel labels, only Help.
    switch (button_type) {
    case 1:
        label(XmNokLabelString, oklabel);
        label(XmNcancelLabelString, cancellabel);
        break;
    case 2:
        label(XmNokLabelString, oklabel);
        label(XmNapplyLabelString, applylabel);
        label(XmNcancelLabelString, cancellabel);
        break;
    case 3:
        label(XmNokLabelString, oklabel);
        label(XmNcancelLabelString, cancellabel);
        label(XmNapplyLabelString, filterlabel);
        break;
    case 4:
        label(XmNapplyLabelString, resetlabel);
        label(XmNcancelLabelString, closelabel);
        break;
    case 5:
        label(XmNcancelLabelString, closelabel);
        break;
    default:
        break;
    }
    label(XmNhelpLabelString, helplabel);
    // Counts every argument in the vector, including those the caller appended before.
    return static_cast<int>(args.size());
}

XmString dlmain_setup_modal_box(const char *title, std::vector<Arg> &args)
{
    dlmain_setup_dialog(1, args);
    // The caller frees t once the box is created, as the header requires.
    XmString t = XmStringCreateLocalized(const_cast<char *>(title));
    dlmain_add_arg(args, XmNdialogTitle, reinterpret_cast<XtArgVal>(t));
    dlmain_add_arg(args, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    return t;
}

void dlmain_setup_dialog_callbacks(DialogRecord *rec, int button_type)
{
    Widget w = rec->widget;
    // Callbacks need the widget, so this must run after the create method made it.
    if (!w)
        return;
    XtPointer r = rec;
    switch (button_type) {
    case 1:
    // Type 3 wires OK and Cancel only; its Filter (Apply) button gets no standard callback here.
    case 3:
        XtAddCallback(w, XmNokCallback, dlmain_std_ok_cb, r);
        XtAddCallback(w, XmNcancelCallback, std_cancel_cb, r);
        break;
    case 2:
        XtAddCallback(w, XmNokCallback, dlmain_std_ok_cb, r);
        XtAddCallback(w, XmNapplyCallback, dlmain_std_apply_cb, r);
        XtAddCallback(w, XmNcancelCallback, std_cancel_cb, r);
        break;
    case 4:
        XtAddCallback(w, XmNapplyCallback, dlmain_std_reset_cb, r);
        XtAddCallback(w, XmNcancelCallback, std_close_cb, r);
        break;
    case 5:
        XtAddCallback(w, XmNcancelCallback, std_close_cb, r);
        break;
    default:
        break;
    }
    // Only selection boxes have their buttons shown or hidden; type 3 leaves Apply as the widget
    // has it, and types 4 and 5 also hide OK.
    if (XmIsSelectionBox(w)) {
        Widget apply = XmSelectionBoxGetChild(w, XmDIALOG_APPLY_BUTTON);
        Widget ok = XmSelectionBoxGetChild(w, XmDIALOG_OK_BUTTON);
        if (button_type == 1 || button_type == 5)
            XtUnmanageChild(apply);
        else if (button_type == 2 || button_type == 4)
            XtManageChild(apply);
        if (button_type == 4 || button_type == 5)
            XtUnmanageChild(ok);
    }
}

void dlmain_setup_help_callback(DialogRecord *rec)
{
    if (rec->widget)
        XtAddCallback(rec->widget, XmNhelpCallback, dlmain_std_help_cb, rec);
}

Widget dlmain_dialog_shell(Widget dialog)
{
    Widget p = dialog ? XtParent(dialog) : nullptr;
    // A dialog created directly under a non-shell parent has no shell, and callers then skip
    // title, raise and close handling.
    return p && XtIsShell(p) ? p : nullptr;
}

void dlmain_setup_wm_callback(DialogRecord *rec)
{
    Widget shell = dlmain_dialog_shell(rec->widget);
    if (!shell)
        return;
    // The close runs through our own callbacks only.
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    Atom del = XmInternAtom(XtDisplay(shell), const_cast<char *>("WM_DELETE_WINDOW"), False);
    // A window-manager close runs like the Close button: the dismiss notify only.
    XmAddWMProtocolCallback(shell, del, std_close_cb, rec);
}

// ---- standard callbacks --------------------------------------------------------------

static bool in_applys(DialogRecord *rec)
{
    return std::find(applys.begin(), applys.end(), rec) != applys.end();
}

static bool add_apply(DialogRecord *rec)
{
    // Past 19 nested applys the record is not guarded, yet run_guarded still runs the procedure.
    if (applys.size() >= DL_MAX_APPLYS) {
        fputs("Warning! DialogSupport. Too many nested applys!\n", stderr);
        return false;
    }
    applys.push_back(rec);
    return true;
}

static void remove_apply(DialogRecord *rec)
{
    auto it = std::find(applys.begin(), applys.end(), rec);
    if (it != applys.end())
        applys.erase(it);
}

static void notify(DialogRecord *rec, DlNotifyProc proc, int *done)
{
    // A null procedure leaves *done at 0, so nothing that waits on done follows.
    if (proc)
        proc(rec, done);
}

// Runs a notify procedure as an apply: the dialog's buttons do nothing and
// its text validation rests until it returns.
static int run_guarded(DialogRecord *rec, DlNotifyProc proc)
{
    int done = 0;
    // The saved value is restored afterwards, so nested guarded runs put back the outer setting.
    int saved = inhibit_text_validation;
    inhibit_text_validation = 1;
    bool added = add_apply(rec);
    notify(rec, proc, &done);
    // Removes only what this call added, so an unguarded run cannot drop another entry.
    if (added)
        remove_apply(rec);
    inhibit_text_validation = saved;
    return done;
}

static void ok_or_apply(DialogRecord *rec, bool dismiss, XtPointer call)
{
    // A button pressed again while this record's notify procedure runs is ignored.
    if (in_applys(rec))
        return;
    // Called from a dialog's own callback, the event is the one dispatched.
    const XEvent *ev = call ? static_cast<XmAnyCallbackStruct *>(call)->event
                            : rec->widget ? XtLastEventProcessed(XtDisplay(rec->widget)) : nullptr;
    // A click begun before the text-error box was answered applies nothing.
    if (dlmain_text_error_outlived(ev))
        return;
    if (!inhibit_apply_validation && rec->widget)
        dlmain_validate_dialog(rec->widget);
    // An invalid field or a look-only dialog stops the apply before the client's procedure runs.
    if (dlmain_text_error_pending() || apply_prohibited)
        return;
    // OK dismisses only when the apply procedure sets done; Apply (dismiss false) never dismisses,
    // whatever done is.
    if (run_guarded(rec, rec->apply) && dismiss) {
        int done = 0;
        notify(rec, rec->dismiss, &done);
    }
}

void dlmain_std_ok_cb(Widget, XtPointer client, XtPointer call)
{
    ok_or_apply(static_cast<DialogRecord *>(client), true, call);
}

void dlmain_std_apply_cb(Widget, XtPointer client, XtPointer call)
{
    ok_or_apply(static_cast<DialogRecord *>(client), false, call);
}

void std_cancel_cb(Widget, XtPointer client, XtPointer)
{
    auto *rec = static_cast<DialogRecord *>(client);
    if (in_applys(rec))
        return;
    int done = 0;
    // Cancel runs no validation: reset first, and the dismiss notify only when reset sets done.
    notify(rec, rec->reset, &done);
    if (done) {
        done = 0;
        notify(rec, rec->dismiss, &done);
    }
}

void dlmain_std_reset_cb(Widget, XtPointer client, XtPointer)
{
    auto *rec = static_cast<DialogRecord *>(client);
    if (in_applys(rec))
        return;
    int done = 0;
    // Reset ignores done; it never dismisses.
    notify(rec, rec->reset, &done);
}

void std_close_cb(Widget, XtPointer client, XtPointer)
{
    auto *rec = static_cast<DialogRecord *>(client);
    if (in_applys(rec))
        return;
    int done = 0;
    notify(rec, rec->dismiss, &done);
}

void dlmain_std_help_cb(Widget, XtPointer client, XtPointer)
{
    auto *rec = static_cast<DialogRecord *>(client);
    // Help is not blocked by a running apply, unlike the other buttons.
    int done = 0;
    notify(rec, rec->help, &done);
}

static void delete_cb(DialogRecord *rec, bool dismiss)
{
    // Delete runs no text validation, but a look-only dialog blocks it.
    if (in_applys(rec) || apply_prohibited)
        return;
    if (run_guarded(rec, rec->del) && dismiss) {
        int done = 0;
        notify(rec, rec->dismiss, &done);
    }
}

void dlmain_std_delete_cb(Widget, XtPointer client, XtPointer)
{
    delete_cb(static_cast<DialogRecord *>(client), true);
}

void dlmain_std_delete_noclose_cb(Widget, XtPointer client, XtPointer)
{
    delete_cb(static_cast<DialogRecord *>(client), false);
}

// ---- titles ------------------------------------------------------------------------------

void dlmaim_setup_title_suffix(const char *text)
{
    // Null clears the custom suffix; each popdown does so, so a suffix set before a popup lasts
    // until that dialog goes down.
    suffix_set = text != nullptr;
    suffix = text ? text : "";
}

std::string dlmain_compose_title(const std::string &current, int title_mode, const char *custom_suffix,
                                 const std::string &edit, const std::string &fresh)
{
    std::string title = current;
    // Cuts at the last " -", so a title already carrying a suffix loses it before the new one is
    // added: "Table - Edit" in mode 2 with fresh "New" gives "Table - New".
    size_t cut = title.rfind(" -");
    if (cut != std::string::npos)
        title.resize(cut);
    switch (title_mode) {
    case 1:
    case 3:
        title += " - ";
        // Modes 1 and 3 prefer the custom suffix, else the edit suffix: mode 1 with custom
        // "Orders" gives "Table - Orders".
        title += custom_suffix ? custom_suffix : edit;
        break;
    case 2:
        title += " - " + fresh;
        break;
    case 4:
        // Mode 4 adds only a custom suffix; without one, and in mode 0, the title keeps just its
        // stripped base.
        if (custom_suffix)
            title += std::string(" - ") + custom_suffix;
        break;
    default:
        break;
    }
    return title;
}

static void set_title(Widget dialog, int title_mode)
{
    Widget shell = dlmain_dialog_shell(dialog);
    if (!shell)
        return;
    char *current = nullptr;
    XtVaGetValues(shell, XmNtitle, &current, nullptr);
    std::string t = dlmain_compose_title(current ? current : "", title_mode, suffix_set ? suffix.c_str() : nullptr,
                                         edit_suffix, new_suffix);
    XtVaSetValues(shell, XmNtitle, t.c_str(), nullptr);
}

// ---- popups ---------------------------------------------------------------------------------

void dlmain_register_popup(Widget w)
{
    // A widget already listed is not added twice, so a dialog raised again keeps its place in the
    // order.
    if (std::find(popups.begin(), popups.end(), w) != popups.end())
        return;
    if (popups.size() >= DL_MAX_POPUPS) {
        fputs("Warning! DialogSupport. Too many popups!\n", stderr);
        return;
    }
    popups.push_back(w);
}

void dlmain_unregister_popup(Widget w)
{
    auto it = std::find(popups.begin(), popups.end(), w);
    if (it != popups.end())
        popups.erase(it);
}

Widget dlmain_enquire_nth_popup(int n)
{
    // Out of range, negative included, gives null, so a caller can walk n upward until null.
    return n >= 0 && n < static_cast<int>(popups.size()) ? popups[n] : nullptr;
}

// ---- standard methods ---------------------------------------------------------------------

int dlmain_std_popup_dialog(DialogRecord *rec, int x, int y, int position_mode, int title_mode)
{
    Widget w = rec->widget;
    // The widget must already exist; a dialog still waiting to be made is made through the
    // when-needed methods, not here.
    if (!w)
        return -1;
    // Owed contents are made before placement and managing, so the box maps complete.
    dlmain_make_now(rec);
    dlmain_setup_popup_position(w, x, y, position_mode);
    set_title(w, title_mode);
    XtManageChild(w);
    Widget shell = dlmain_dialog_shell(w);
    // Managing an already shown dialog changes nothing on screen, so its realized shell is raised
    // to bring it to the front.
    if (shell && XtIsRealized(shell))
        XRaiseWindow(XtDisplay(shell), XtWindow(shell));
    dlmain_register_popup(w);
    return 0;
}

int dlmain_std_popdown_dialog(DialogRecord *rec)
{
    if (!rec->widget)
        return -1;
    XtUnmanageChild(rec->widget);
    // apply_prohibited is global: popping down any dialog re-enables OK, Apply and Delete
    // everywhere.
    apply_prohibited = 0;
    remove_apply(rec);
    // Clears the custom title suffix so the next popup uses the edit or new suffix.
    dlmaim_setup_title_suffix(nullptr);
    dlmain_unregister_popup(rec->widget);
    return 0;
}

int dlmain_std_destroy_dialog(DialogRecord *rec)
{
    if (!rec->widget)
        return -1;
    // Owed-content bookkeeping goes first, while the record still names its widget.
    dlmain_forget_contents(rec);
    dlmain_free_all_validations(rec);
    dlmain_unregister_popup(rec->widget);
    remove_apply(rec);
    Widget shell = dlmain_dialog_shell(rec->widget);
    // The shell is destroyed when there is one, taking the dialog with it.
    XtDestroyWidget(shell ? shell : rec->widget);
    // With no widget, a later popup, popdown or destroy returns -1.
    rec->widget = nullptr;
    return 0;
}

// Leaves widget, notify procedures, adopt and client words untouched.
void dlmain_std_record(DialogRecord *rec, int id, DlCreateProc create, DlValueProc setval, DlValueProc getval)
{
    rec->id = id;
    rec->object_class = -1;
    rec->reference_mask = 0;
    rec->create = create;
    rec->destroy = dlmain_std_destroy_dialog;
    rec->popup = dlmain_std_popup_dialog;
    rec->popdown = dlmain_std_popdown_dialog;
    rec->setval = setval;
    rec->getval = getval;
    rec->reference = dlmain_std_unsupported;
}

void dlmain_disable_dialog_apply(DialogRecord *rec, int prohibited)
{
    // The flag is set even when the widget is missing or not a selection box; only managed OK and
    // Apply buttons are greyed.
    apply_prohibited = prohibited;
    Widget w = rec->widget;
    if (!w || !XmIsSelectionBox(w))
        return;
    for (unsigned char which : {XmDIALOG_OK_BUTTON, XmDIALOG_APPLY_BUTTON}) {
        Widget b = XmSelectionBoxGetChild(w, which);
        if (b && XtIsManaged(b))
            XtSetSensitive(b, prohibited ? False : True);
    }
}

// ---- sub-dialogs ---------------------------------------------------------------------------

DialogRecord *dlmain_borrow_dialog(DlSubDialog &sub, DialogRecord *owner, int id, const DlSubNotify &procs,
                                   void *value, Widget at, int title_mode)
{
    // Out-of-range ids borrow nothing.
    if (id < 0 || id >= DL_NDIALOGS)
        return nullptr;
    // The owner's adopt may hand out a record other than the slot, or refuse with null.
    DialogRecord *rec = owner && owner->adopt ? owner->adopt(owner, id) : &dlmain_dialogs[id];
    if (!rec)
        return nullptr;
    // Borrowing the record already held keeps the first saved copy, so return restores the record
    // as it was before any borrowing; a different record returns the old one first.
    if (sub.record != rec) {
        if (sub.record)
            dlmain_return_dialog(sub);
        sub.saved = *rec;
        sub.record = rec;
    }
    rec->apply = procs.apply;
    rec->reset = procs.reset;
    rec->dismiss = procs.dismiss;
    // Without a help procedure of its own the borrower keeps the dialog's saved help.
    rec->help = procs.help ? procs.help : sub.saved.help;
    if (procs.reference)
        rec->reference = procs.reference;
    if (procs.set_mask)
        rec->reference_mask = procs.reference_mask;
    rec->client_value = value;
    // Setval's result is not checked; the dialog is shown whatever it returns.
    rec->setval(rec, value);
    int x = 0, y = 0, mode = 0;
    // Places the box's corner at the point (0, 0) of at on the screen; when at is null or not on
    // the screen, mode 0 leaves placement to the toolkit.
    if (at && dlmain_root_place(at, 0, 0, &x, &y))
        mode = 1;
    // A failed popup puts the saved record back before reporting null.
    if (rec->popup(rec, x, y, mode, title_mode) < 0) {
        dlmain_return_dialog(sub);
        return nullptr;
    }
    return rec;
}

void dlmain_return_dialog(DlSubDialog &sub)
{
    if (!sub.record)
        return;
    // A widget made while borrowed is kept, so returning does not lose a dialog the create method
    // built.
    Widget current = sub.record->widget;
    *sub.record = sub.saved;
    // A widget created while borrowed stays the dialog's.
    sub.record->widget = current;
    // Clearing record makes a second return do nothing.
    sub.record = nullptr;
}
