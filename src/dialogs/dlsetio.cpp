// The pickers of stored graph formats (40), colour maps (47) and hardcopy
// settings (49): one selection dialog each, built and filled by the same
// procedures from a row of dlsetio_params.

#include "dlsetio.h"

#include "dlvalues.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/List.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <cstdlib>
#include <cstring>

// One row per DlSetioKind, in the enum's order, so dlsetio_params[kind] is that picker's row. The
// graph and colour-map rows name their own text field; the hardcopy row's null name_field sends
// create_dialog to its second layout, which uses the selection box's text. Only the hardcopy row
// also leaves out duplicate names, and the graph list may hold up to 200 entries against 50 for
// the others.
const DlSetioParams dlsetio_params[DLSETIO_KINDS] = {
    {DL_GRAPH_FORMAT_FILE, "graphList", 1, 505, "VX_FORMAT_PATH", 200, DL_SKIP_LONG, "graphname", 6},
    {DL_COLOUR_MAP_FILE, "cmapList", 2, 519, "VX_COLOURMAP_PATH", 50, DL_SKIP_LONG, "colourmap", 6},
    {DL_HARDCOPY_FILE, "hcList", 1, 521, "VX_HARDCOPY_PATH", 50, DL_SKIP_LONG | DL_NO_DUPLICATES, nullptr, 4},
};

DlListing dlsetio_list(DlSetioKind kind, const std::string &own, const std::string *shared)
{
    const DlSetioParams &p = dlsetio_params[kind];
    // The search path comes from the row's environment variable, looked up afresh on each call, so
    // a listing made after the environment changes follows it.
    return dl_list_files(getenv(p.path_variable), own, shared, p.cap, p.rules);
}

namespace {

// Upper case; the 0x1 flag marks a name field.
constexpr unsigned NAME_FLAGS = DL_VAL_UPPER | 0x1;

// A name is one file of the listed directories: a "/" would reach outside
// them (load, save over or delete another file).
int name_check(const char *text) { return text && !strchr(text, '/'); }

// A picker's state for one dialog: the widgets are null until create_dialog and again after
// destroy_dialog. items and table are rebuilt together, so list position n (from 1) is
// table.names[n - 1].
struct Picker {
    DlSetioKind kind;
    Widget list = nullptr, show = nullptr, share = nullptr, name = nullptr;
    std::string own_dir, shared_dir;
    DlItemList items;
    DlListing table;

    // Graph formats and colour maps have a shared directory with its show and share toggles;
    // hardcopy settings have neither, and every shared-only step is skipped for them.
    bool has_shared() const { return kind != DLSETIO_HARDCOPY; }
};

// Each picker sits at the index of its kind; only kind is set here, everything else is filled when
// its dialog is built or given a value.
Picker pickers[DLSETIO_KINDS] = {{DLSETIO_GRAPH}, {DLSETIO_COLOURMAP}, {DLSETIO_HARDCOPY}};

Picker &picker_of(const DialogRecord *rec)
{
    // Matched by dialog id against the params rows; a record whose id matches none falls back to
    // the graph picker.
    for (Picker &p : pickers)
        if (dlsetio_params[p.kind].id == rec->id)
            return p;
    return pickers[DLSETIO_GRAPH];
}

void build_list(Picker &p)
{
    p.items.clear();
    // The shared directory is listed only while the show toggle is set.
    const bool shown = p.has_shared() && XmToggleButtonGadgetGetState(p.show);
    p.table = dlsetio_list(p.kind, p.own_dir, shown ? &p.shared_dir : nullptr);
    // Names are added in table order, which keeps list positions aligned with table.first_shared
    // for pick_cb.
    for (const std::string &n : p.table.names)
        p.items.add(n);
    // A list made afresh has nothing picked yet.
    XmListDeselectAllItems(p.list);
    p.items.show(p.list);
}

void pick_cb(Widget, XtPointer client, XtPointer call)
{
    auto &p = *static_cast<Picker *>(client);
    auto *cbs = static_cast<XmListCallbackStruct *>(call);
    // Only a single selection or a double click (default action) takes a name; other list reasons
    // change nothing.
    if (!cbs || (cbs->reason != XmCR_SINGLE_SELECT && cbs->reason != XmCR_DEFAULT_ACTION))
        return;
    dl_set_text(p.name, dl_list_item_text(call));
    if (p.has_shared()) {
        // Positions count from 1; a name can be in both directories.
        const bool shared = cbs->item_position >= 1 &&
                            static_cast<size_t>(cbs->item_position - 1) >= p.table.first_shared;
        XmToggleButtonGadgetSetState(p.share, shared ? True : False, False);
    }
}

// Turning the show toggle on or off lists the files again, with or without the shared directory.
void show_cb(Widget, XtPointer client, XtPointer) { build_list(*static_cast<Picker *>(client)); }

// The graph format and colour-map pickers' work area: the show toggle and,
// in a frame below it, the name with the shared toggle.
void make_name_area(Picker &p, Widget form, int id)
{
    // The show toggle sits at the work area's top left; the framed name row hangs below it,
    // stretched to both sides.
    p.show = dl_toggle(form, "showT", id, 3, dlmain_label_font);
    dl_attach_top(p.show);
    dl_attach_left(p.show);
    XtAddCallback(p.show, XmNvalueChangedCallback, show_cb, &p);
    Widget frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, form, XmNmarginWidth, 0, XmNmarginHeight, 0,
                                           nullptr);
    dl_attach_top(frame, p.show, 4);
    dl_attach_left(frame);
    dl_attach_right(frame);
    Widget form2 = XtVaCreateManagedWidget("form2", xmFormWidgetClass, frame, nullptr);
    Widget label = dl_label(form2, "graphL", id, 4, dlmain_label_font);
    dl_attach_top(label, nullptr, 6);
    dl_attach_left(label, nullptr, 2);
    // Both kinds use their own named field, limited to DLSETIO_NAME_MAX characters and as many
    // columns.
    p.name = dlmain_create_text_field(form2, dlsetio_params[p.kind].name_field, DLSETIO_NAME_MAX, DLSETIO_NAME_MAX);
    XtManageChild(p.name);
    dl_attach_top(p.name, nullptr, 2);
    dl_attach_left(p.name, label, 4);
    dl_attach_bottom(p.name, nullptr, 2);
    p.share = dl_toggle(form2, "shareT", id, 5, dlmain_label_font);
    dl_attach_top(p.share, nullptr, 6);
    dl_attach_left(p.share, p.name, 6);
}

int create_dialog(DialogRecord *rec, Widget parent)
{
    Picker &p = picker_of(rec);
    const DlSetioParams &k = dlsetio_params[p.kind];
    // Items and table are emptied before the widgets exist, so nothing from a destroyed dialog is
    // carried into the new one.
    p.items.clear();
    p.table = DlListing{};
    if (p.has_shared()) {
        rec->widget = make_selection_dialog(parent, k.box_name, k.id, k.button_type, 2, DL_MODAL, pick_cb, &p);
        p.list = XmSelectionBoxGetChild(rec->widget, XmDIALOG_LIST);
        Widget form = finish_dialog(rec, k.button_type, k.help_id);
        make_name_area(p, form, k.id);
    } else {
        DlXmString selection(k.id, 3);
        rec->widget = make_selection_dialog(parent, k.box_name, k.id, k.button_type, 2, DL_MODAL, pick_cb, &p,
                                            {{const_cast<char *>(XmNselectionLabelString), selection.arg()}});
        p.list = XmSelectionBoxGetChild(rec->widget, XmDIALOG_LIST);
        // This branch keeps the selection box's own text field and list instead of adding a work
        // area, and then caps that field at DLSETIO_NAME_MAX.
        finish_dialog(rec, k.button_type, k.help_id, DL_KEEP_TEXT | DL_KEEP_SELECTION | DL_NO_FORM);
        p.name = XmSelectionBoxGetChild(rec->widget, XmDIALOG_TEXT);
        XtVaSetValues(p.name, XmNmaxLength, DLSETIO_NAME_MAX, XmNcolumns, DLSETIO_NAME_MAX, nullptr);
        if (dlmain_data_font)
            XtVaSetValues(p.name, XmNfontList, dlmain_data_font, nullptr);
        if (dlmain_title_font)
            XtVaSetValues(XmSelectionBoxGetChild(rec->widget, XmDIALOG_LIST_LABEL), XmNfontList, dlmain_title_font,
                          nullptr);
    }
    const std::string refused = dl_text(k.id, k.bad_name);
    // Names are upper-cased and checked on focus loss; a name holding "/" is refused with the
    // row's bad_name message.
    dlmain_setup_text_validation(rec->widget, p.name, NAME_FLAGS, "", nullptr, nullptr, name_check, refused.c_str());
    return 0;
}

int destroy_dialog(DialogRecord *rec)
{
    Picker &p = picker_of(rec);
    p.items.clear();
    p.table = DlListing{};
    // Clearing the widgets lets popup_dialog's null check on share skip a destroyed dialog.
    p.list = p.show = p.share = p.name = nullptr;
    return dlmain_std_destroy_dialog(rec);
}

// Shared is chosen only when saving under a new name (title mode 5);
// loading and deleting show it as information.
int popup_dialog(DialogRecord *rec, int x, int y, int position_mode, int title_mode)
{
    if (!rec->widget)
        return -1;
    Picker &p = picker_of(rec);
    // Hardcopy pickers have no share toggle; their share stays null and is skipped here.
    if (p.share)
        XtSetSensitive(p.share, title_mode == 5 ? True : False);
    return dlmain_std_popup_dialog(rec, x, y, position_mode, title_mode);
}

int setval_dialog(DialogRecord *rec, void *value)
{
    if (!rec->widget || !value)
        return -1;
    Picker &p = picker_of(rec);
    std::string_view name;
    if (p.has_shared()) {
        auto *v = static_cast<GraphFileValue *>(value);
        name = dl_view(v->name);
        // Both toggles follow the value, so a shared name is listed from the start and is shown as
        // shared.
        XmToggleButtonGadgetSetState(p.share, v->shared ? True : False, False);
        XmToggleButtonGadgetSetState(p.show, v->shared ? True : False, False);
        p.own_dir = std::string(dl_view(v->user_dir));
        p.shared_dir = std::string(dl_view(v->shared_dir));
    } else {
        auto *v = static_cast<HcFileValue *>(value);
        name = dl_view(v->name);
        p.own_dir = std::string(dl_view(v->directory));
    }
    dl_set_text(p.name, name);
    // The list is rebuilt from the directories just given, after the name is set.
    build_list(p);
    if (name.empty() && p.items.size() > 0)
        XmListSelectPos(p.list, 1, True);
    return 0;
}

int getval_dialog(DialogRecord *rec, void *value)
{
    if (!rec->widget || !value)
        return -1;
    Picker &p = picker_of(rec);
    // The name is read trimmed from the field, not from the list, so a typed name is returned too.
    const std::string name = dl_get_trimmed(p.name);
    if (p.has_shared()) {
        auto *v = static_cast<GraphFileValue *>(value);
        dl_copy(v->name, name);
        v->shared = XmToggleButtonGadgetGetState(p.share) ? 1 : 0;
    } else {
        dl_copy(static_cast<HcFileValue *>(value)->name, name);
    }
    return 0;
}

void initialise(DialogRecord *rec, DlSetioKind kind)
{
    dlmain_std_record(rec, dlsetio_params[kind].id, create_dialog, setval_dialog, getval_dialog);
    rec->destroy = destroy_dialog;
    // Only the pickers with a share toggle need their own popup, to set its sensitivity by title
    // mode.
    if (kind != DLSETIO_HARDCOPY)
        rec->popup = popup_dialog;
}

}  // namespace

void dlsetio_initialise_graphio_dialog(DialogRecord *rec) { initialise(rec, DLSETIO_GRAPH); }
void dlsetio_initialise_colourmapio_dialog(DialogRecord *rec) { initialise(rec, DLSETIO_COLOURMAP); }
void dlsetio_initialise_hcio_dialog(DialogRecord *rec) { initialise(rec, DLSETIO_HARDCOPY); }
