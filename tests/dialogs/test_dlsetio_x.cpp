// The stored-settings pickers and the print settings dialog on the test X
// server, with real widgets found by their paths and real pointer and
// keyboard input: the first entry picked for an empty name, the shared
// toggle by position and title mode, names upper-cased; PNG's greyed
// fields and output, the orientation exchanging the page fields, the
// refused numbers, and the filters file's conversions.

#include "dltestkit.h"
#include "vxtest.h"

#include "dlkit.h"
#include "dlprinter.h"
#include "dlsetio.h"

#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/ToggleBG.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

void touch(const std::string &path) { std::ofstream(path) << "x\n"; }

std::vector<std::string> items(Widget list)
{
    int n = 0;
    XmStringTable t = nullptr;
    XtVaGetValues(list, XmNitemCount, &n, XmNitems, &t, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < n; i++)
        out.push_back(vxdl::xmstring(t[i]));
    return out;
}

int applied = 0;
void count_apply(DialogRecord *, int *done)
{
    applied++;
    *done = 1;
}

// The dialog's OK as a user presses it: validation first, then the apply
// notify, which counts.
void press_ok(DialogRecord *rec) { vxdl::press_box(rec->widget, XmDIALOG_OK_BUTTON); }

class Pickers : public testing::Test {
protected:
    std::string dir;
    GraphFileValue gv{};
    HcFileValue hv{};

    static DialogRecord *rec(int id) { return &dlmain_dialogs[id]; }
    void SetUp() override
    {
        vxdl::app();
        dlmain_clear_dialogs();
        dlsetio_initialise_graphio_dialog(rec(DL_GRAPH_FORMAT_FILE));
        dlsetio_initialise_colourmapio_dialog(rec(DL_COLOUR_MAP_FILE));
        dlsetio_initialise_hcio_dialog(rec(DL_HARDCOPY_FILE));
        for (int id : {40, 47, 49}) {
            ASSERT_EQ(rec(id)->create(rec(id), vxdl::app().other), 0);
            rec(id)->apply = count_apply;
        }
        dir = vxtest::temp_dir("dlsetio");
        for (const char *d : {"/own", "/shared"})
            fs::create_directories(dir + d);
        touch(dir + "/own/OWNONE");
        touch(dir + "/shared/SHAREDONE");
        dl_copy(gv.user_dir, dir + "/own");
        dl_copy(gv.shared_dir, dir + "/shared");
        dl_copy(hv.directory, dir + "/own");
        for (const char *v : {"VX_FORMAT_PATH", "VX_COLOURMAP_PATH", "VX_HARDCOPY_PATH"})
            unsetenv(v);
        applied = 0;
    }
    void TearDown() override
    {
        vxdl::cancel_pending();
        if (dlmain_text_error_pending())
            vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
        for (int id : {40, 47, 49}) {
            if (rec(id)->widget && XtIsManaged(rec(id)->widget))
                rec(id)->popdown(rec(id));
            rec(id)->destroy(rec(id));
        }
        fs::remove_all(dir);
    }
    Widget w(int id, const char *path)
    {
        Widget r = vxdl::at(rec(id)->widget, path);
        EXPECT_NE(r, nullptr) << path;
        return r;
    }
    Widget list(int id) { return XmSelectionBoxGetChild(rec(id)->widget, XmDIALOG_LIST); }
    Widget name(int id)
    {
        return id == 49 ? XmSelectionBoxGetChild(rec(id)->widget, XmDIALOG_TEXT)
                        : w(id, id == 40 ? "form1/frame/form2/graphname" : "form1/frame/form2/colourmap");
    }
};

// Opened with no name, a picker selects its first entry and shows it in
// the name field; with a name, the name stays and nothing is selected.
TEST_F(Pickers, EmptyNameSelectsTheFirstEntry)
{
    for (int id : {40, 47, 49}) {
        SCOPED_TRACE(id);
        void *value = id == 49 ? static_cast<void *>(&hv) : static_cast<void *>(&gv);
        rec(id)->setval(rec(id), value);
        EXPECT_EQ(items(list(id)), std::vector<std::string>{"OWNONE"});
        EXPECT_EQ(vxdl::text(name(id)), "OWNONE");
        int *positions = nullptr, count = 0;
        ASSERT_TRUE(XmListGetSelectedPos(list(id), &positions, &count));
        EXPECT_EQ(count, 1);
        EXPECT_EQ(positions[0], 1);
        XtFree(reinterpret_cast<char *>(positions));

        dl_copy(gv.name, "KEPT");
        dl_copy(hv.name, "KEPT");
        rec(id)->setval(rec(id), value);
        EXPECT_EQ(vxdl::text(name(id)), "KEPT");
        EXPECT_EQ(XmListGetSelectedPos(list(id), &positions, &count), False);
        gv.name[0] = hv.name[0] = '\0';
    }
}

// The shared flag shows the shared directory and ticks "shared"; a click
// on an entry of the shared part ticks it, one of the user's clears it;
// getval hands back the name, trimmed, and the flag.
TEST_F(Pickers, PickInTheSharedPartSetsShared)
{
    for (int id : {40, 47}) {
        SCOPED_TRACE(id);
        gv.shared = 1;
        dl_copy(gv.name, "SHAREDONE");
        rec(id)->setval(rec(id), &gv);
        EXPECT_TRUE(XmToggleButtonGadgetGetState(w(id, "form1/showT")));
        EXPECT_TRUE(XmToggleButtonGadgetGetState(w(id, "form1/frame/form2/shareT")));
        EXPECT_EQ(items(list(id)), (std::vector<std::string>{"OWNONE", "SHAREDONE"}));
        ASSERT_EQ(rec(id)->popup(rec(id), 40, 40, 1, 4), 0);
        ASSERT_TRUE(vxdl::wait_viewable(list(id)));
        vxdl::click_item(list(id), 1);
        ASSERT_TRUE(vxdl::pump_until([&] { return vxdl::text(name(id)) == "OWNONE"; }));
        EXPECT_FALSE(XmToggleButtonGadgetGetState(w(id, "form1/frame/form2/shareT")));
        vxdl::click_item(list(id), 2);
        ASSERT_TRUE(vxdl::pump_until([&] { return vxdl::text(name(id)) == "SHAREDONE"; }));
        EXPECT_TRUE(XmToggleButtonGadgetGetState(w(id, "form1/frame/form2/shareT")));
        GraphFileValue got = gv;
        rec(id)->getval(rec(id), &got);
        EXPECT_STREQ(got.name, "SHAREDONE");
        EXPECT_EQ(got.shared, 1);
        // Hiding the shared directory takes its entries away.
        XmToggleButtonGadgetSetState(w(id, "form1/showT"), False, True);
        EXPECT_EQ(items(list(id)), std::vector<std::string>{"OWNONE"});
        rec(id)->popdown(rec(id));
        gv.shared = 0;
        gv.name[0] = '\0';
    }
}

// "Shared" is chosen only when saving under a new name.
TEST_F(Pickers, SharedToggleOnlyWhenSavingAs)
{
    for (int id : {40, 47})
        for (int mode : {4, 5, 6}) {
            rec(id)->setval(rec(id), &gv);
            ASSERT_EQ(rec(id)->popup(rec(id), 40, 40, 1, mode), 0);
            EXPECT_EQ(XtIsSensitive(w(id, "form1/frame/form2/shareT")), mode == 5) << id << " mode " << mode;
            rec(id)->popdown(rec(id));
        }
}

// A name typed in lower case comes back upper-cased and trimmed; the field
// takes 14 characters; Return in it is OK.
TEST_F(Pickers, TypedNamesAreUpperCased)
{
    for (int id : {40, 47, 49}) {
        SCOPED_TRACE(id);
        void *value = id == 49 ? static_cast<void *>(&hv) : static_cast<void *>(&gv);
        dl_copy(gv.name, "X");
        dl_copy(hv.name, "X");
        rec(id)->setval(rec(id), value);
        ASSERT_EQ(rec(id)->popup(rec(id), 40, 40, 1, 5), 0);
        ASSERT_TRUE(vxdl::wait_viewable(name(id)));
        vxdl::retype(name(id), " sales q1 and more");
        EXPECT_EQ(vxdl::text(name(id)).size(), 14u);
        // Return in the name field is the dialog's OK.
        vxdl::key(name(id), "Return");
        EXPECT_TRUE(vxdl::pump_until([] { return applied == 1; }));
        applied = 0;
        EXPECT_EQ(vxdl::text(name(id)), " SALES Q1 AND");
        GraphFileValue g{};
        HcFileValue h{};
        rec(id)->getval(rec(id), id == 49 ? static_cast<void *>(&h) : static_cast<void *>(&g));
        EXPECT_STREQ(id == 49 ? h.name : g.name, "SALES Q1 AND");
        if (XtIsManaged(rec(id)->widget))
            rec(id)->popdown(rec(id));
    }
}

// A name is a file of the listed directories: one with a "/" is refused
// with its text, and OK does not go on.
TEST_F(Pickers, ANameWithASlashIsRefused)
{
    for (int id : {40, 47, 49}) {
        SCOPED_TRACE(id);
        rec(id)->setval(rec(id), id == 49 ? static_cast<void *>(&hv) : static_cast<void *>(&gv));
        ASSERT_EQ(rec(id)->popup(rec(id), 40, 40, 1, 5), 0);
        ASSERT_TRUE(vxdl::wait_viewable(rec(id)->widget));
        vxdl::set_text(name(id), "../X");
        press_ok(rec(id));
        ASSERT_TRUE(vxdl::pump_until([] { return dlmain_text_error_pending() != 0; }));
        EXPECT_EQ(vxdl::message(dlmain_text_error_box()), "A name may not contain \"/\": ../X");
        EXPECT_EQ(applied, 0);
        vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
        rec(id)->popdown(rec(id));
    }
}

// ---- the print settings dialog -------------------------------------------------------------

PrinterValue start_value()
{
    PrinterValue v{};
    v.graphformat = 1;
    v.imagescale = 2;
    v.pageheight = 11.0;
    v.pagewidth = 8.5;
    v.leftmargin = v.rightmargin = v.topmargin = v.bottommargin = -1;
    v.pageborder = 1;
    return v;
}

class Printer : public testing::Test {
protected:
    std::string dir;
    PrinterValue v = start_value();
    DialogRecord *rec = &dlmain_dialogs[DL_PRINTER];

    void SetUp() override
    {
        vxdl::app();
        dir = vxtest::temp_dir("dlprinter");
        make("");
        applied = 0;
    }
    void TearDown() override
    {
        vxdl::cancel_pending();
        if (dlmain_text_error_pending())
            vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
        destroy();
        unsetenv("VX_FILTERS_FILE");
        fs::remove_all(dir);
    }
    void destroy()
    {
        if (rec->widget && XtIsManaged(rec->widget))
            rec->popdown(rec);
        if (rec->widget)
            rec->destroy(rec);
    }
    // The dialog made afresh over a filters file of `filters` (none: no file).
    void make(const std::string &filters)
    {
        destroy();
        dlmain_clear_dialogs();
        const std::string path = dir + "/filters";
        if (filters.empty())
            fs::remove(path);
        else
            std::ofstream(path) << filters;
        setenv("VX_FILTERS_FILE", path.c_str(), 1);
        dlprinter_initialise_printer_dialog(rec);
        ASSERT_EQ(rec->create(rec, vxdl::app().other), 0);
        rec->apply = count_apply;
    }
    Widget w(const char *path)
    {
        Widget r = vxdl::at(rec->widget, path);
        EXPECT_NE(r, nullptr) << path;
        return r;
    }
    Widget g(const char *name)
    {
        return w((std::string("form1/frame2/form3/") + name).c_str());
    }
    void show(const PrinterValue &value)
    {
        rec->setval(rec, const_cast<PrinterValue *>(&value));
        ASSERT_EQ(rec->popup(rec, 30, 30, 1, 4), 0);
        ASSERT_TRUE(vxdl::wait_viewable(rec->widget));
    }
    // A choice from an option menu, by pointer: the menu posted, the
    // entry clicked.
    void choose(const char *menu, int position)
    {
        Widget option = g(menu);
        ASSERT_NE(option, nullptr);
        Widget pulldown = nullptr;
        XtVaGetValues(option, XmNsubMenuId, &pulldown, nullptr);
        WidgetList children = nullptr;
        Cardinal n = 0;
        XtVaGetValues(pulldown, XmNchildren, &children, XmNnumChildren, &n, nullptr);
        ASSERT_LT(static_cast<Cardinal>(position), n);
        Widget item = children[position];
        // Under a window manager on a busy machine the click on the item
        // has been seen to take the menu down without a choice (the
        // pulldown shown, the pointer on the item): posted and clicked
        // again, three times at most.
        std::string missed;
        for (int attempt = 0; attempt < 3 && dlmain_get_option(option) != position; attempt++) {
            vxdl::click(XmOptionButtonGadget(option));
            ASSERT_TRUE(vxdl::wait_viewable(item)) << menu << " " << position;
            vxdl::click(item);
            if (!vxdl::pump_until([&] { return dlmain_get_option(option) == position; }))
                missed += "; missed: now " + std::to_string(dlmain_get_option(option)) + ": " + vxdl::where(item) +
                          "; " + vxdl::where(pulldown);
        }
        ASSERT_EQ(dlmain_get_option(option), position) << menu << missed;
        if (!missed.empty())
            std::fprintf(stderr, "%s %d chosen again%s\n", menu, position, missed.c_str());
        vxdl::pump_idle();
    }
    std::vector<Widget> buttons(const char *menu)
    {
        Widget pulldown = nullptr;
        XtVaGetValues(g(menu), XmNsubMenuId, &pulldown, nullptr);
        WidgetList children = nullptr;
        Cardinal n = 0;
        XtVaGetValues(pulldown, XmNchildren, &children, XmNnumChildren, &n, nullptr);
        return std::vector<Widget>(children, children + n);
    }
    bool sensitive(const char *name) { return XtIsSensitive(g(name)); }
};

// PNG is written to a file only, at an image scale, in no page terms: the
// printer and e-mail outputs, page size and orientation grey and the
// output moves to the file; another format gives them back.
TEST_F(Printer, PngGreysThePageAndMovesTheOutput)
{
    v.graphoutput = 2;
    show(v);
    EXPECT_FALSE(sensitive("IscaleT"));
    EXPECT_FALSE(sensitive("gfileT"));
    choose("gformatO", 4);
    EXPECT_EQ(dlmain_get_option(g("goutputO")), 1);
    EXPECT_TRUE(sensitive("gfileT"));
    EXPECT_TRUE(sensitive("gfileL"));
    std::vector<Widget> outs = buttons("goutputO");
    ASSERT_EQ(outs.size(), 3u);
    EXPECT_FALSE(XtIsSensitive(outs[0]));
    EXPECT_TRUE(XtIsSensitive(outs[1]));
    EXPECT_FALSE(XtIsSensitive(outs[2]));
    for (const char *n : {"heightT", "heightL", "widthT", "widthL", "orientO"}) {
        EXPECT_FALSE(sensitive(n)) << n;
    }
    for (Widget b : buttons("orientO")) {
        EXPECT_FALSE(XtIsSensitive(b));
    }
    EXPECT_TRUE(sensitive("IscaleT"));
    EXPECT_TRUE(sensitive("IscaleL"));
    PrinterValue got = v;
    rec->getval(rec, &got);
    EXPECT_EQ(got.graphformat, 5);
    EXPECT_EQ(got.graphoutput, 1);

    choose("gformatO", 1);  // EPS
    for (Widget b : buttons("goutputO")) {
        EXPECT_TRUE(XtIsSensitive(b));
    }
    for (const char *n : {"heightT", "widthT", "orientO"}) {
        EXPECT_TRUE(sensitive(n)) << n;
    }
    EXPECT_FALSE(sensitive("IscaleT"));
    // The output once moved stays where it is.
    EXPECT_EQ(dlmain_get_option(g("goutputO")), 1);
    choose("goutputO", 0);
    EXPECT_FALSE(sensitive("gfileT"));

    // A stored PNG set opens as PNG does.
    v.graphformat = 5;
    v.graphoutput = 0;
    rec->popdown(rec);
    show(v);
    EXPECT_EQ(dlmain_get_option(g("goutputO")), 1);
    EXPECT_FALSE(sensitive("heightT"));
    EXPECT_TRUE(sensitive("IscaleT"));
}

// Turning the page exchanges what the height and width fields show;
// turning it back gives them back; the value keeps portrait terms.
TEST_F(Printer, OrientationExchangesThePageFields)
{
    v.pageheight = 14;
    v.pagewidth = 8.5;
    show(v);
    EXPECT_EQ(vxdl::text(g("heightT")), "14.000");
    EXPECT_EQ(vxdl::text(g("widthT")), "8.500");
    choose("orientO", 1);
    EXPECT_EQ(vxdl::text(g("heightT")), "8.500");
    EXPECT_EQ(vxdl::text(g("widthT")), "14.000");
    PrinterValue got = v;
    rec->getval(rec, &got);
    EXPECT_EQ(got.orientation, 1);
    EXPECT_EQ(got.pageheight, 14.0);
    EXPECT_EQ(got.pagewidth, 8.5);
    choose("orientO", 1);  // the same again changes nothing
    EXPECT_EQ(vxdl::text(g("heightT")), "8.500");
    choose("orientO", 0);
    EXPECT_EQ(vxdl::text(g("heightT")), "14.000");
    EXPECT_EQ(vxdl::text(g("widthT")), "8.500");
}

// Numbers out of range or not numbers bring up the "textInput" box and OK
// does not go on; OK on the box puts the field's default back.
TEST_F(Printer, RefusedNumbersStopOk)
{
    struct Case {
        const char *field, *text, *after;
    } cases[] = {
        {"heightT", "0.5", "11.0"}, {"heightT", "33", "11.0"}, {"widthT", "ab", "8.5"}, {"topT", "9", "1.0"},
        {"bottomT", "-1", "1.0"},   {"IscaleT", "0", "1"},     {"IscaleT", "ab", "1"},  {"IscaleT", "-5", "1"},
        {"IscaleT", "9", "1"},      {"IscaleT", "9999", "1"},
    };
    v.graphformat = 5;  // the image scale is open to input
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        show(v);
        if (std::string(c.field) != "IscaleT")
            choose("gformatO", 0);
        vxdl::set_text(g(c.field), c.text);
        press_ok(rec);
        ASSERT_TRUE(vxdl::pump_until([] { return dlmain_text_error_pending() != 0; }));
        EXPECT_STREQ(XtName(dlmain_text_error_box()), "textInput");
        EXPECT_EQ(applied, 0);
        vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
        EXPECT_EQ(vxdl::text(g(c.field)), c.after);
        rec->popdown(rec);
    }
    // Blank page sizes and scale take their defaults; then OK goes on.
    show(v);
    vxdl::set_text(g("IscaleT"), " ");
    choose("gformatO", 0);
    vxdl::set_text(g("heightT"), "");
    vxdl::set_text(g("widthT"), "12.5");
    press_ok(rec);
    EXPECT_FALSE(dlmain_text_error_pending());
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(vxdl::text(g("heightT")), "11.0");
}

// Margins whose sum reaches the page's width or height, as the fields show
// the page (turned in landscape), bring up the box naming them and OK does
// not go on; margins that leave a page pass.
TEST_F(Printer, MarginsThatLeaveNoPageStopOk)
{
    struct Case {
        const char *top, *left, *right, *bottom;
        int orientation;
        bool refused;
    } cases[] = {
        {"6", "1", "1", "6", 0, true},        // 12 of 11 inches high
        {"5.5", "", "", "5.5", 0, true},      // exactly the height
        {"", "4.25", "4.25", "", 0, true},    // exactly the width
        {"", "5", "4", "", 1, false},         // landscape: 11 wide as the fields show it
        {"4.5", "", "", "4.5", 1, true},      // landscape: 8.5 high as the fields show it
        {"5", "4", "4", "5.9", 0, false},
        {"", "", "", "", 0, false},           // no margins
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.top) + " " + c.left + " " + c.right + " " + c.bottom);
        v.orientation = c.orientation;
        applied = 0;
        show(v);
        vxdl::set_text(g("topT"), c.top);
        vxdl::set_text(g("leftT"), c.left);
        vxdl::set_text(g("rightT"), c.right);
        vxdl::set_text(g("bottomT"), c.bottom);
        press_ok(rec);
        if (c.refused) {
            ASSERT_TRUE(vxdl::pump_until([] { return dlmain_text_error_pending() != 0; }));
            EXPECT_NE(vxdl::message(dlmain_text_error_box()).find("no room on the page"), std::string::npos)
                << vxdl::message(dlmain_text_error_box());
            EXPECT_EQ(applied, 0);
            vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
        } else {
            vxdl::pump_idle();
            EXPECT_FALSE(dlmain_text_error_pending());
            EXPECT_EQ(applied, 1);
        }
        if (rec->widget && XtIsManaged(rec->widget))
            rec->popdown(rec);
    }
}

// The filters file, read when the dialog is made: its conversions follow
// the built-in formats, at most 19; a conversion chosen stores its
// position + 6 and its command, the e-mail command comes with every value.
TEST_F(Printer, ConversionsFromTheFiltersFile)
{
    struct Case {
        const char *what;
        std::string filters;
        size_t buttons;
        const char *mail;
    } cases[] = {
        {"no filters file", "", 5, ""},
        {"two conversions and e-mail",
         "# comment\nCONV : GIF : togif \"$INFILE\"\nEMAIL :: mail -s graph me < \"$INFILE\"\n"
         "CONV : TIFF : totiff \"$INFILE\"\n",
         7, "mail -s graph me < \"$INFILE\""},
        {"25 conversions", "", 5 + 19, ""},
    };
    for (int i = 1; i <= 25; i++)
        cases[2].filters += "CONV : C" + std::to_string(i) + " : conv" + std::to_string(i) + "\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        make(c.filters);
        std::vector<Widget> formats = buttons("gformatO");
        EXPECT_EQ(formats.size(), c.buttons);
        strcpy(v.mail, "stale");
        show(v);
        if (c.buttons > 5) {
            EXPECT_EQ(vxdl::label(formats[6]), c.buttons == 7 ? "TIFF" : "C2");
            choose("gformatO", static_cast<int>(c.buttons) - 1);
        }
        PrinterValue got = v;
        rec->getval(rec, &got);
        EXPECT_STREQ(got.mail, c.mail);
        if (c.buttons == 7) {
            EXPECT_EQ(got.graphformat, 7);
            EXPECT_STREQ(got.conversion, "totiff \"$INFILE\"");
        } else if (c.buttons == 24) {
            EXPECT_EQ(got.graphformat, 24);
            EXPECT_STREQ(got.conversion, "conv19");
        } else {
            EXPECT_EQ(got.graphformat, 1);
        }
        rec->popdown(rec);
    }
    // A stored format 8 with one conversion left shows PostScript; Cancel
    // keeps the value, OK stores what is shown.
    make("CONV : GIF : togif\n");
    v.graphformat = 8;
    strcpy(v.conversion, "gone");
    show(v);
    EXPECT_EQ(dlmain_get_option(g("gformatO")), 0);
    PrinterValue got = v;
    rec->getval(rec, &got);
    EXPECT_EQ(got.graphformat, 1);
}

}  // namespace
