// The graph formatting dialogs: making a dialog (its create method on the
// display shell) and refilling it when the selected graph changes (its
// setval with the other graph's format, the dialog shown), each beside the
// floor: as many plain push-button gadgets made on one form, and as many
// XtSetValues of a label pixmap on shown gadgets as the refill sets.  Both
// sides end with XSync; medians of several runs, in turn.
//
// Runs on $DISPLAY (for example under xvfb-run) with the build's graphics
// configuration and catalogues.
// Usage: bench_fmtdialogs [--repeat R] [--out FILE] [--only ID]
// (--only: that dialog's row alone, for a profiler; -1 the empty dialog)

#include "dlkit.h"
#include "dlgopt.h"
#include "dlmkval.h"
#include "fmtdialogs.h"
#include "gomain.h"
#include "gopix.h"
#include "goprop.h"
#include "grkind.h"
#include "gx11.h"
#include "pelx.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <Xm/Form.h>
#include <Xm/PushBG.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The options dialog's settings a refill makes: its 63 option widgets,
// the box-width field and the kind menu.
constexpr long DLGOPT_BENCH_SETTINGS = 65;

using Clock = std::chrono::steady_clock;

double measure(Display *dpy, const std::function<void()> &f)
{
    XSync(dpy, False);
    const auto t = Clock::now();
    f();
    XSync(dpy, False);
    return std::chrono::duration<double>(Clock::now() - t).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Widgets and gadgets below a widget, popups included.
long count_below(Widget w)
{
    long n = 1;
    if (XtIsWidget(w))
        for (Cardinal i = 0; i < w->core.num_popups; i++)
            n += count_below(w->core.popup_list[i]);
    if (XtIsComposite(w)) {
        WidgetList children = nullptr;
        Cardinal k = 0;
        XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &k, nullptr);
        for (Cardinal i = 0; i < k; i++)
            n += count_below(children[i]);
    }
    return n;
}

void settle(XtAppContext app, Display *dpy)
{
    XSync(dpy, False);
    while (XtAppPending(app))
        XtAppProcessEvent(app, XtIMAll);
}

// The reference of the small dialogs: a format dialog with nothing in it
// (its prompt dialog, shell, buttons and empty form), the fixed cost each
// pays before its first control.
constexpr int EMPTY = -1;
int empty_create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "empty", 44, 2, DL_MODELESS);
    finish_dialog(rec, 2, 515);
    return 1;
}
int empty_value(DialogRecord *, void *) { return 1; }
// The value a dialog edits: the titles dialog (33) a graph, the others its
// format.  One graph a format, the second with titles of its own.
void *value_for(int id, GoFormat *format, bool titled)
{
    static std::vector<std::unique_ptr<GoGraph>> graphs;
    if (id != 33)
        return format;
    for (const auto &g : graphs)
        if (g->format == format)
            return g.get();
    graphs.push_back(std::make_unique<GoGraph>());
    GoGraph *g = graphs.back().get();
    g->format = format;
    g->first = g->last = g->kept = -1;
    if (titled) {
        goprop_go_set_property(g, GP_TITLE, 0, "Bench titles");
        for (int q = 0; q < GO_SECY; q++)
            goprop_go_set_property(g, GP_SYTITLE, q, ("Axis " + std::to_string(q + 2)).c_str());
    }
    return g;
}

struct Row {
    const char *name;
    int id;
    long widgets = 0, settings = 0;
    double make = 0, make_floor = 0, refill = 0, refill_floor = 0;
};

}  // namespace

int main(int argc, char **argv)
{
    int repeat = 7;
    int only = -2;
    std::string out = VX_FMTDIALOGS_RESULTS;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--repeat"))
            repeat = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--out"))
            out = argv[i + 1];
        else if (!strcmp(argv[i], "--only"))
            only = atoi(argv[i + 1]);
    }
    if (repeat < 1) {
        fprintf(stderr, "usage: bench_fmtdialogs [--repeat R>0] [--out FILE]\n");
        return 2;
    }
    setenv("XBMLANGPATH", VX_BENCH_BITMAPS "/%B", 1);
    int xargc = 1;
    char name[] = "vostrelane";
    char *xargv[] = {name, nullptr};
    XtAppContext app = nullptr;
    Widget top = XtOpenApplication(&app, "Vostrelane", nullptr, 0, &xargc, xargv, nullptr,
                                   applicationShellWidgetClass, nullptr, 0);
    if (!top) {
        fprintf(stderr, "bench_fmtdialogs: no X display\n");
        return 1;
    }
    Display *dpy = XtDisplay(top);
    XtVaSetValues(top, XmNwidth, 200, XmNheight, 100, XmNmappedWhenManaged, False, nullptr);
    XtRealizeWidget(top);
    Widget shell = XtVaAppCreateShell("displayShell", "Vostrelane", topLevelShellWidgetClass, dpy, XmNwidth, 200,
                                      XmNheight, 100, XmNmappedWhenManaged, False, nullptr);
    XtRealizeWidget(shell);
    static AppData adata{};
    const std::string build = VX_BENCH_BUILD;
    adata.catd = catopen((build + "/messages/SUN4SOLARIS/C/vostrelane.cat").c_str(), 0);
    static std::string base = build;
    adata.install_dir = base.data();
    adata.dateInputFormat = const_cast<char *>("%d/%m/%Y");
    dlmain_dialog_init(top, &adata);
    x11_GInstallDriver();
    GColourMapParams(1, 0, 1);
    const std::string etc = build + "/etc";
    if (GInitialise(etc.c_str(), "pelx.cfg", (build + "/messages/SUN4SOLARIS/C/pelx.cat").c_str(),
                    (etc + "/pelx.rgb").c_str()) != 0) {
        fprintf(stderr, "bench_fmtdialogs: the graphics library does not start on %s\n", etc.c_str());
        return 1;
    }
    gopix_go_initialise_pixmaps(shell, nullptr);
    gokinds_go_initialise_objects(&adata);
    dlbox_create_graph_boxes(shell);

    // Two graphs' formats: the default and one with every series styled
    // otherwise, so that a refill changes what it shows.
    auto a = std::make_unique<GoFormat>(*goprop_go_default_graph_format());
    auto b = std::make_unique<GoFormat>(*a);
    b->graphtype = 1;
    for (int q = 0; q < GO_DATASETS; q++) {
        GoDatasetStyle &s = b->dataset[q];
        s = {q % 4, 1 - a->dataset[q].linestyle % 2, (q + 3) % 8, q % 3, 1 - a->dataset[q].asline};
    }
    // Overlays, legend, legend texts and thresholds otherwise too.
    for (int q = 0; q < GO_OVERLAYS; q++)
        b->overlay[q] = GoOverlay{1 - a->overlay[q].overlayon, (q + 1) % 4, 1 - a->overlay[q].ovlstyle % 2, 1 + q};
    b->lgenable = 1 - a->lgenable;
    b->lggravity = (a->lggravity + 2) % 4;
    b->lgcolumns = a->lgcolumns % 8 + 1;
    for (int q = 0; q < GO_DATASETS; q++)
        snprintf(b->lgdstext[q], sizeof b->lgdstext[q], "Series %d of the bench", q + 1);
    b->usethresh = 1;
    for (int k = 0; k < GO_THRESHOLDS; k++) {
        b->threshold[k] = GoThreshold{k > 0, {}, k % 4, k % 3, k % 2, k};
        snprintf(b->threshold[k].value, sizeof b->threshold[k].value, "%d", k * 100);
    }

    // The fonts, layout and miscellaneous dialogs see other sizes, units,
    // margins, angles and borders in the other format.
    b->titlecolour = 2;
    b->labelsize = 0.4;
    b->margin_units = 1;
    b->leftmargin = b->rightmargin = b->topmargin = b->bottommargin = 20;
    b->yrotation = 120;
    b->canvasborder = 1;
    b->drawaxes[0] = 0;

    std::vector<Row> rows = {{"graph kind and series styles (35)", 35}, {"overlays (34)", 34},
                             {"legend texts (43)", 43}, {"legend (44)", 44}, {"thresholds (51)", 51},
                             {"an empty format dialog (reference)", EMPTY}};
    // Each control of these three is one setting a refill.
    rows.push_back({"fonts (36)", 36});
    rows.push_back({"layout (37)", 37});
    rows.push_back({"miscellaneous (38)", 38});
    init_max_tick_pixels(20);
    rows.push_back({"graph options (45)", 45});
    rows.push_back({"axes (32)", 32});
    rows.push_back({"titles (33)", 33});
    // The annotation dialogs fill from a text of a graph, not from a format:
    // they are only made.
    rows.push_back({"annotation text (52)", 52});
    rows.push_back({"annotation text style (53)", 53});
    rows.push_back({"annotation position (54)", 54});
    auto made_only = [](const Row &row) { return row.id >= 52 && row.id <= 54; };
    // The secondary y axes, implicit scales and colour bar otherwise too.
    for (int q = 0; q < GO_SECY; q++) {
        b->secy[q].secyaxis = 1 - a->secy[q].secyaxis;
        b->secy[q].sytype = (a->secy[q].sytype + 1) % 4;
        b->secy[q].syspacing = (a->secy[q].syspacing + 30) % 100;
    }
    b->xscale = 2.5;
    b->xoffset = 733042;
    b->zscale = -1e-100;
    b->zoffset = 1e300;
    b->cbenable = 1 - a->cbenable;
    b->cbgravity = a->cbgravity == 1 ? 2 : 1;
    b->cbxoffset = 40;
    b->cbwidth = 30;
    rows.push_back({"multiple y axes (39)", 39});
    rows.push_back({"implicit scale (42)", 42});
    rows.push_back({"colour bar (46)", 46});
    if (only != -2)
        std::erase_if(rows, [only](const Row &row) { return row.id != only; });
    for (Row &row : rows) {
        static DialogRecord empty{};
        DialogRecord *rec = row.id == EMPTY ? &empty : &dlmain_dialogs[row.id];
        switch (row.id) {
        case EMPTY: dlmain_std_record(rec, 44, empty_create, empty_value, empty_value); break;
        case 35: dlgrph_initialise_grph_dialog(rec); break;
        case 34: dlovly_initialise_ovly_dialog(rec); break;
        case 43: dllgtxt_initialise_legend_text_dialog(rec); break;
        case 44: dlleg_initialise_legend_dialog(rec); break;
        case 51: dlthresh_initialise_thresh_dialog(rec); break;
        case 36: dlfonts_initialise_fonts_dialog(rec); break;
        case 37: dllay_initialise_layout_dialog(rec); break;
        case 38: dlgmisc_initialise_gmisc_dialog(rec); break;
        case 45: dlgopt_initialise_gopt_dialog(rec); break;
        case 32: dlaxis_initialise_axis_dialog(rec); break;
        case 33: dltitle_initialise_title_dialog(rec); break;
        case 52: dlannot_initialise_annot_dialog(rec); break;
        case 53: dltstyle_initialise_text_dialog(rec); break;
        case 54: dlposn_initialise_position_dialog(rec); break;
        case 39: dlmultiy_initialise_multiy_dialog(rec); break;
        case 42: dlscoff_initialise_scoff_dialog(rec); break;
        case 46: dlcbar_initialise_colour_bar_dialog(rec); break;
        default: break;
        }
        std::vector<double> make, make_floor, refill, refill_floor;
        for (int r = 0; r < repeat; r++) {
            if (rec->widget) {
                XtDestroyWidget(XtParent(rec->widget));
                rec->widget = nullptr;
                settle(app, dpy);
            }
            make.push_back(measure(dpy, [&] { rec->create(rec, shell); }));
            row.widgets = count_below(XtParent(rec->widget));
            // The floor: as many plain gadgets on one form.
            Widget fshell = nullptr;
            make_floor.push_back(measure(dpy, [&] {
                fshell = XtVaCreatePopupShell("floor", topLevelShellWidgetClass, shell, nullptr);
                Widget form = XtVaCreateWidget("form", xmFormWidgetClass, fshell, nullptr);
                for (long i = 0; i < row.widgets; i++)
                    XtCreateWidget("b", xmPushButtonGadgetClass, form, nullptr, 0);
                XtManageChild(form);
            }));
            XtDestroyWidget(fshell);
            if (made_only(row))
                continue;

            // Refill, the dialog shown: the other graph's format, in turn.
            rec->setval(rec, value_for(row.id, a.get(), false));
            rec->popup(rec, 0, 0, 0, 4);
            settle(app, dpy);
            refill.push_back(measure(dpy, [&] {
                rec->setval(rec, r % 2 ? value_for(row.id, a.get(), false) : value_for(row.id, b.get(), true));
            }));
            settle(app, dpy);
            // Each series row sets four pictures and a toggle, each kind
            // button its shadow.
            row.settings = GO_DATASETS * 4 + (GO_DATASETS - 1) + 22;
            // An overlay row a toggle and two pictures, the ninth its scale
            // too; a text a row; the legend's seven controls; a threshold
            // row four pictures and (but row 0) a text, and the toggle.
            switch (row.id) {
            case 34: row.settings = GO_OVERLAYS * 3 + 1; break;
            case 43: row.settings = GO_DATASETS + GO_OVERLAYS; break;
            case 44: row.settings = 7; break;
            case 51: row.settings = GO_THRESHOLDS * 4 + (GO_THRESHOLDS - 1) + 1; break;
            case 36: row.settings = 12; break;
            case 37: row.settings = 11; break;
            case 38: row.settings = 13; break;
            case EMPTY: row.settings = 1; break;
            case 45: row.settings = DLGOPT_BENCH_SETTINGS; break;
            case 32: row.settings = 11; break;
            case 33: row.settings = 12; break;
            case 39: row.settings = GO_SECY * 3; break;
            case 42:
            case 46: row.settings = 4; break;
            default: break;
            }
            Widget gshell = XtVaCreatePopupShell("floor", topLevelShellWidgetClass, shell, nullptr);
            Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, gshell, nullptr);
            std::vector<Widget> gadgets;
            for (int i = 0; i < 48; i++)
                gadgets.push_back(XtVaCreateManagedWidget("b", xmPushButtonGadgetClass, form, XmNlabelType, XmPIXMAP,
                                                          XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                                          XmATTACH_FORM, XmNleftOffset, i * 50, nullptr));
            XtPopup(gshell, XtGrabNone);
            settle(app, dpy);
            const Pixmap p1 = static_cast<Pixmap>(gopix_go_pelx_colour(1, 0, nullptr));
            const Pixmap p2 = static_cast<Pixmap>(gopix_go_pelx_colour(2, 0, nullptr));
            refill_floor.push_back(measure(dpy, [&] {
                for (long i = 0; i < row.settings; i++)
                    XtVaSetValues(gadgets[static_cast<size_t>(i) % gadgets.size()], XmNlabelPixmap,
                                  (i / 48 + r) % 2 ? p1 : p2, nullptr);
            }));
            XtDestroyWidget(gshell);
            rec->popdown(rec);
            settle(app, dpy);
        }
        row.make = median(make);
        row.make_floor = median(make_floor);
        if (!made_only(row)) {
            row.refill = median(refill);
            row.refill_floor = median(refill_floor);
        }
    }

    // The marker values dialog's setval with all sixteen entries (it runs
    // at every marker move), beside the same XmTextFieldSetString calls on
    // plain text fields; the read-outs alternate so every field changes.
    double mkval = 0, mkval_floor = 0;
    int mkval_fields = 0;
    {
        DialogRecord *rec = &dlmain_dialogs[DL_MARKER_VALUES];
        dlmkval_initialise_mkval_dialog(rec);
        rec->create(rec, shell);
        MarkerValue values[2]{};
        for (int r = 0; r < 2; r++)
            for (int m = 0; m < MARKER_COUNT; m++)
                for (int d = 0; d < MARKER_DATASETS; d++) {
                    MarkerEntry &e = values[r].entry[m][d];
                    e.set = 1;
                    snprintf(e.label, sizeof e.label, "%02d/03/2024", 10 + r + m);
                    snprintf(e.value, sizeof e.value, "%d.%d", 1500 + d * 7 + r, m);
                    snprintf(e.second, sizeof e.second, "%d.25", d + r);
                }
        rec->setval(rec, &values[0]);
        rec->popup(rec, 0, 0, 0, 4);
        settle(app, dpy);
        // Per entry: its y and z fields, and the x field of dataset 0's.
        mkval_fields = MARKER_COUNT * MARKER_DATASETS * 2 + MARKER_COUNT;
        Widget fshell = XtVaCreatePopupShell("floor", topLevelShellWidgetClass, shell, nullptr);
        Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, fshell, nullptr);
        std::vector<Widget> fields;
        for (int i = 0; i < mkval_fields; i++)
            fields.push_back(XtVaCreateManagedWidget("t", xmTextFieldWidgetClass, form, XmNcolumns, 12,
                                                     XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, (i / 6) * 30,
                                                     XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, (i % 6) * 110,
                                                     nullptr));
        XtPopup(fshell, XtGrabNone);
        settle(app, dpy);
        std::vector<double> a, b;
        for (int r = 0; r < repeat * 3; r++) {
            a.push_back(measure(dpy, [&] { rec->setval(rec, &values[(r + 1) % 2]); }));
            settle(app, dpy);
            b.push_back(measure(dpy, [&] {
                for (size_t i = 0; i < fields.size(); i++)
                    XmTextFieldSetString(fields[i], const_cast<char *>((r + i) % 2 ? "1507.1" : "1508.0"));
            }));
            settle(app, dpy);
        }
        XtDestroyWidget(fshell);
        rec->popdown(rec);
        mkval = median(a);
        mkval_floor = median(b);
    }

    // What every dialog pays before its work area: the prompt dialog of
    // button set 2 with its shell, made and finished, beside as many
    // plain gadgets (the small dialogs' ratios are mostly this).
    std::vector<double> bare, bare_floor;
    long bare_widgets = 0;
    static DialogRecord scratch{};
    for (int r = 0; r < repeat; r++) {
        bare.push_back(measure(dpy, [&] {
            scratch.widget = make_prompt_dialog(shell, "bare", 36, 2, DL_MODELESS);
            finish_dialog(&scratch, 2, 0, DL_NO_FORM);
        }));
        bare_widgets = count_below(XtParent(scratch.widget));
        XtDestroyWidget(XtParent(scratch.widget));
        settle(app, dpy);
        Widget fshell = nullptr;
        bare_floor.push_back(measure(dpy, [&] {
            fshell = XtVaCreatePopupShell("floor", topLevelShellWidgetClass, shell, nullptr);
            Widget form = XtVaCreateWidget("form", xmFormWidgetClass, fshell, nullptr);
            for (long i = 0; i < bare_widgets; i++)
                XtCreateWidget("b", xmPushButtonGadgetClass, form, nullptr, 0);
            XtManageChild(form);
        }));
        XtDestroyWidget(fshell);
        settle(app, dpy);
    }

    FILE *f = out.empty() ? stdout : fopen(out.c_str(), "w");
    if (!f)
        f = stdout;
    fprintf(f, "Graph formatting dialogs, median of %d runs\n", repeat);
    for (const Row &row : rows) {
        fprintf(f, "%s: %ld widgets and gadgets, %ld settings a refill\n", row.name, row.widgets, row.settings);
        fprintf(f, "  make:    %8.4f s   floor (plain gadgets on one form) %8.4f s   ratio %5.2f\n", row.make,
                row.make_floor, row.make / row.make_floor);
        if (!made_only(row))
            fprintf(f, "  refill:  %8.4f s   floor (label pixmaps set)          %8.4f s   ratio %5.2f\n", row.refill,
                    row.refill_floor, row.refill / row.refill_floor);
    }
    fprintf(f, "bare dialog box (button set 2, no work area): %ld widgets and gadgets\n", bare_widgets);
    fprintf(f, "  make:    %8.4f s   floor (plain gadgets on one form) %8.4f s   ratio %5.2f\n", median(bare),
            median(bare_floor), median(bare) / median(bare_floor));
    fprintf(f, "marker values (50): setval with all sixteen entries, %d fields set\n", mkval_fields);
    fprintf(f, "  setval:  %8.5f s   floor (XmTextFieldSetString calls)  %8.5f s   ratio %5.2f\n", mkval, mkval_floor,
            mkval / mkval_floor);
    if (f != stdout) {
        fclose(f);
        printf("bench_fmtdialogs: figures in %s\n", out.c_str());
    }
    return 0;
}
