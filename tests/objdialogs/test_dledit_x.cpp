// The row editor under Xvfb with real widgets and real input, its client
// a stand-in for the workspace that records each request and answers it
// as the row editor of the workspace does: the form built for the table
// (a button for a string of width 60, a field for 59), the sensitivities
// by status, Update writing changed fields and keeping the bytes of
// untouched ones, bad input stopping the apply, Find through the borrowed
// condition editor and find next until the search ends with a bell, the
// multi-line text and the array viewer borrowed and closed with the
// editor, and a blob without a viewer.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "dlarray.h"
#include "dledit.h"
#include "dlexpr.h"
#include "dlkit.h"
#include "dlmtext.h"
#include "dltestkit.h"
#include "dozvalue.h"
#include "wsdict.h"
#include "wsobj.h"

#include <Xm/PushBG.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

DialogRecord *editor() { return &dlmain_dialogs[DL_ROW_EDIT]; }
DialogRecord *cond() { return &dlmain_dialogs[DL_CONDITION]; }
DialogRecord *array() { return &dlmain_dialogs[DL_ARRAY]; }
DialogRecord *mtext() { return &dlmain_dialogs[DL_LONG_TEXT]; }

// A table's dictionary entries.
struct Table {
    std::deque<DictItem> items;
    std::deque<DictColumn> columns;
    void add(const char *name, int type, int length, int fraction, bool nulls, int elements = 0,
             std::vector<int> dims = {})
    {
        DictItem it{};
        strcpy(it.name, name);
        it.type = type;
        it.length = length;
        it.fraction = fraction;
        it.array_size = elements;
        it.ndims = static_cast<int>(dims.size());
        for (size_t d = 0; d < dims.size(); d++)
            it.dims[d] = dims[d];
        items.push_back(it);
        DictColumn c{};
        strcpy(c.name, name);
        c.null = nulls ? 1 : 0;
        c.item = &items.back();
        columns.push_back(c);
    }
    DictColumn *list()
    {
        for (size_t i = 0; i + 1 < columns.size(); i++)
            columns[i].next = &columns[i + 1];
        columns.back().next = nullptr;
        return &columns.front();
    }
};

enum Col { CODE, NAME, NOTE, SHORTNOTE, TEMP, DAY, SHIFT, SAMPLES, GRID, PHOTO, NCOLS };

// The row: one value of each column.
struct Row {
    int32_t code = 7;
    char name[21] = "Lyon";
    char note[81] = "a long note";
    char shortnote[60] = "short";
    double temp = 20.448;
    DozDate day{1925, 6, 1};
    double shift[2] = {1.0 / 3, 0.002};
    double samples[51] = {};
    double grid[12] = {};
    DozBlobDesc photo{};
};

struct Client {
    Table table;
    Row row;
    ObRowEditData request{};
    std::vector<int> codes;
    std::vector<std::string> conditions;
    int finds_left = 0;  // rows find next still finds
} client;

void point_request()
{
    ObRowEditData &r = client.request;
    Row &w = client.row;
    void *values[NCOLS] = {&w.code, w.name, w.note, w.shortnote, &w.temp, &w.day, w.shift, w.samples, w.grid,
                           &w.photo};
    for (int i = 0; i < NCOLS; i++) {
        r.values[i] = values[i];
        r.nulls[i] = 0;
        r.lengths[i] = 0;
    }
    r.lengths[SAMPLES] = 51;
    r.nulls[PHOTO] = 1;
}

// The workspace's apply: the request read back, carried out as far as the
// search goes, the form filled again.
void apply(DialogRecord *rec, int *done)
{
    ObRowEditData &r = client.request;
    r.search_mode = 0;
    rec->getval(rec, &r);
    client.codes.push_back(r.request);
    client.conditions.push_back(r.condition);
    if (r.request == 5) {
        r.search_mode = 1;
    } else if (r.request == 6) {
        r.search_mode = client.finds_left-- > 0 ? 1 : 0;
    }
    r.request = 0;
    rec->setval(rec, &r);
    *done = 1;
}
void dismiss(DialogRecord *rec, int *done)
{
    rec->popdown(rec);
    *done = 1;
}
void own_notify(DialogRecord *, int *done) { *done = 1; }
DialogRecord *adopt(DialogRecord *, int id) { return &dlmain_dialogs[static_cast<size_t>(id)]; }

Widget w(const char *name) { return vxdl::find(editor()->widget, name); }
// The n-th field of the form ("field" widgets, in column order).
Widget field(int n) { return vxdl::nth(editor()->widget, "field", n); }
// A field scrolled into view and clicked.
void click_field(int n)
{
    XmScrollVisible(w("editFormSW"), field(n), 0, 0);
    vxdl::pump_idle();
    vxdl::click(field(n));
}
// The fetch and find buttons (0-4), then append, update, delete (5-7).
Widget button(int n) { return vxdl::nth(editor()->widget, "editB", n); }
bool sensitive(Widget x) { return x && XtIsSensitive(x); }
// Types `text` over a field's text (none: the field emptied).
void retype(Widget f, const char *text)
{
    if (*text) {
        vxdl::retype(f, text);
    } else {
        vxdl::retype(f, "x");
        vxdl::key(f, "BackSpace");
    }
    EXPECT_TRUE(vxdl::pump_until([&] { return vxdl::text(f) == text; })) << text << " " << vxdl::text(f);
}

class RowEditor : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        vxdl::app();
        dlmain_clear_dialogs();
        dlexpr_initialise_condition_dialog(cond());
        dlarray_initialise_array_dialog(array());
        dlmtext_initialise_mtext_dialog(mtext());
        dledit_initialise_edit_dialog(editor());
        for (DialogRecord *r : {cond(), array(), mtext(), editor()})
            ASSERT_EQ(r->create(r, vxdl::app().top), 0) << r->id;
    }
    void SetUp() override
    {
        client = Client{};
        Table &t = client.table;
        t.add("CODE", 1, 6, 0, false);
        t.add("NAME", 0, 20, 0, true);
        t.add("NOTE", 0, 60, 0, true);
        t.add("SHORTNOTE", 0, 59, 0, true);
        t.add("TEMP", 3, 8, 2, false);
        t.add("DAY", 4, 10, 0, true);
        t.add("SHIFT", 6, 10, 3, true);
        t.add("SAMPLES", 3, 9, 3, true, 51, {51});
        t.add("GRID", 3, 9, 3, true, 12, {3, 4});
        t.add("PHOTO", 11, 7, 0, true);
        for (int i = 0; i < 51; i++)
            client.row.samples[i] = i;
        ObRowEditData &r = client.request;
        r.kind = OB_ROWEDIT;
        strcpy(r.table, "PLACES");
        r.columns = t.list();
        r.append_ok = r.update_ok = 1;
        point_request();
        for (DialogRecord *d : {editor(), cond(), array(), mtext()}) {
            d->apply = own_notify;
            d->reset = own_notify;
            d->dismiss = dismiss;
            d->adopt = adopt;
        }
        editor()->apply = apply;
    }
    void TearDown() override
    {
        vxdl::cancel_pending();
        if (dlmain_text_error_pending())
            vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
        if (editor()->widget && XtIsManaged(editor()->widget))
            editor()->popdown(editor());
        vxdl::pump_idle();
    }
    // As the workspace opens it: setval, popup (which asks for request 11).
    void open()
    {
        ASSERT_EQ(editor()->setval(editor(), &client.request), 0);
        ASSERT_EQ(editor()->popup(editor(), 30, 30, 1, 2), 0);
        ASSERT_TRUE(vxdl::wait_viewable(editor()->widget));
        vxdl::pump_idle();
    }
    void press(int n)
    {
        Widget b = button(n);
        ASSERT_TRUE(sensitive(b)) << n;
        vxdl::click(b);
        vxdl::pump_idle();
    }
};

TEST_F(RowEditor, TheFormIsBuiltForTheTable)
{
    EXPECT_EQ(editor()->object_class, 13);
    EXPECT_EQ(editor()->reference_mask, 0x10000000u);
    open();
    ASSERT_EQ(client.codes, std::vector<int>{11});
    EXPECT_EQ(vxdl::label(w("tabnameL")), "Table: PLACES");
    // CODE, NAME, NOTE (60: a button), SHORTNOTE (59: a field), ...
    EXPECT_TRUE(XmIsTextField(field(CODE)));
    EXPECT_TRUE(XmIsPushButtonGadget(field(NOTE)));
    EXPECT_EQ(vxdl::label(field(NOTE)), dl_text(20, 17));
    EXPECT_TRUE(XmIsTextField(field(SHORTNOTE)));
    EXPECT_TRUE(XmIsPushButtonGadget(field(SAMPLES)));
    EXPECT_EQ(vxdl::label(field(GRID)), "Array [3,4]");
    EXPECT_TRUE(XmIsPushButtonGadget(field(PHOTO)));
    ASSERT_NE(w("ifield"), nullptr);
    // The row as printed: REAL(8,2) rounds, the date prints its two-digit year.
    EXPECT_EQ(vxdl::text(field(CODE)), "7");
    EXPECT_EQ(vxdl::text(field(NAME)), "Lyon");
    EXPECT_EQ(vxdl::text(field(TEMP)), "20.45");
    EXPECT_EQ(vxdl::text(field(DAY)), "01/06/25");
    EXPECT_EQ(vxdl::text(field(SHIFT)), "0.333");
    EXPECT_EQ(vxdl::text(w("ifield")), "0.002");
    EXPECT_EQ(XmTextFieldGetInsertionPosition(field(NAME)), 0);
    short columns = 0;
    int most = 0;
    XtVaGetValues(field(NAME), XmNcolumns, &columns, XmNmaxLength, &most, nullptr);
    EXPECT_EQ(columns, 20);
    EXPECT_EQ(most, 20);
    for (int n = 0; n < 8; n++)
        EXPECT_TRUE(sensitive(button(n))) << n;
    // Reset, in the Apply position, fetches the current row again.
    EXPECT_EQ(vxdl::label(dl_box_button(editor()->widget, XmDIALOG_APPLY_BUTTON)), dl_text(-1, 5));
    vxdl::click(dl_box_button(editor()->widget, XmDIALOG_APPLY_BUTTON));
    ASSERT_TRUE(vxdl::pump_until([] { return client.codes.size() == 2; }));
    EXPECT_EQ(client.codes.back(), 10);
}

TEST_F(RowEditor, SensitivityFollowsStatusAndPermissions)
{
    open();
    struct Case {
        int append_ok, update_ok, status;
        bool fetch, append, update;
    } cases[] = {
        {1, 1, 0, true, true, true},
        {1, 1, 1, false, true, false},
        {1, 1, 2, false, false, false},
        {0, 0, 0, true, false, false},
    };
    for (const Case &c : cases) {
        client.request.append_ok = c.append_ok;
        client.request.update_ok = c.update_ok;
        client.request.status = c.status;
        editor()->setval(editor(), &client.request);
        EXPECT_EQ(sensitive(button(0)), c.fetch) << c.status;
        EXPECT_EQ(sensitive(button(4)), c.fetch) << c.status;
        EXPECT_EQ(sensitive(button(5)), c.append) << c.status;
        EXPECT_EQ(sensitive(button(6)), c.update) << c.status;
        EXPECT_EQ(sensitive(button(7)), c.update) << c.status;
    }
}

TEST_F(RowEditor, UpdateWritesWhatChangedAndKeepsTheRest)
{
    open();
    retype(field(NAME), "Brno");
    retype(field(CODE), "8");
    press(6);
    ASSERT_EQ(client.codes.back(), 7);
    EXPECT_STREQ(client.row.name, "Brno");
    EXPECT_EQ(client.row.code, 8);
    EXPECT_EQ(client.row.temp, 20.448) << "an untouched REAL(8,2) keeps its stored value";
    EXPECT_EQ(client.row.day.year, 1925) << "an untouched date keeps its century";
    EXPECT_EQ(client.row.shift[0], 1.0 / 3);

    // A nullable field emptied becomes null; the complex changed.
    retype(field(DAY), "");
    retype(w("ifield"), "-1.5");
    press(6);
    EXPECT_FALSE(dlmain_text_error_pending()) << vxdl::message(dlmain_text_error_box());
    EXPECT_EQ(client.request.nulls[DAY], 1);
    EXPECT_EQ(client.row.shift[1], -1.5);
    EXPECT_NEAR(client.row.shift[0], 0.333, 1e-12) << "the real part as shown, the pair was edited";
    // Append sends the form too; NULL in a long without nulls is -9999
    // (which then shows as blanks, the value printer's missing number).
    retype(field(CODE), "NULL");
    press(5);
    EXPECT_EQ(client.codes.back(), 9);
    EXPECT_EQ(client.row.code, -9999);
    EXPECT_EQ(vxdl::text(field(CODE)), "");
}

TEST_F(RowEditor, BadInputStopsTheApply)
{
    open();
    struct Case {
        int column;
        const char *text;
        std::string message;
    } cases[] = {
        {CODE, "12a", "\"12a\" is not a number."},
        {CODE, "", dl_text(-1, 7)},
        {DAY, "31/02/20", "\"31/02/20\" is not a value of this column's type."},
    };
    for (const Case &c : cases) {
        const size_t before = client.codes.size();
        const Row row = client.row;
        retype(field(c.column), c.text);
        vxdl::click(button(6));
        ASSERT_TRUE(vxdl::pump_until([] { return dlmain_text_error_pending() != 0; })) << c.text;
        EXPECT_EQ(vxdl::message(dlmain_text_error_box()), c.message);
        vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
        vxdl::pump_idle();
        EXPECT_EQ(client.codes.size(), before) << c.text << ": nothing sent";
        EXPECT_EQ(memcmp(&row, &client.row, sizeof row), 0) << c.text;
        // The field put right again for the next case.
        editor()->setval(editor(), &client.request);
    }
}

TEST_F(RowEditor, FindThroughTheConditionEditorAndFindNextUntilTheBell)
{
    open();
    const uint32_t own_mask = editor()->reference_mask;
    press(4);
    ASSERT_TRUE(vxdl::pump_until([] { return cond()->widget && XtIsManaged(cond()->widget); }));
    ASSERT_TRUE(vxdl::wait_viewable(cond()->widget));
    EXPECT_EQ(editor()->reference_mask, cond()->reference_mask | 0x10000000u);
    EXPECT_EQ(editor()->reference, cond()->reference);
    Widget text = vxdl::find(cond()->widget, "exprCondT");
    vxdl::type(text, "CITY='Brno'");
    ASSERT_TRUE(vxdl::pump_until([&] { return vxdl::text(text) == "CITY='Brno'"; }));
    client.finds_left = 1;
    vxdl::click(dl_box_button(cond()->widget, XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(vxdl::pump_until([] { return !XtIsManaged(cond()->widget); }));
    ASSERT_EQ(client.codes.back(), 5);
    EXPECT_EQ(client.conditions.back(), "CITY='Brno'");
    EXPECT_EQ(editor()->reference_mask, own_mask);
    EXPECT_EQ(cond()->apply, own_notify);
    EXPECT_EQ(vxdl::label(button(4)), dl_text(20, 8));
    // Find next finds one more row, then the search ends with a bell.
    press(4);
    EXPECT_EQ(client.codes.back(), 6);
    EXPECT_EQ(vxdl::label(button(4)), dl_text(20, 8));
    const int bells = vxdl::bells();
    press(4);
    EXPECT_EQ(client.codes.back(), 6);
    EXPECT_EQ(vxdl::label(button(4)), dl_text(20, 7));
    EXPECT_TRUE(vxdl::pump_until([&] { return vxdl::bells() > bells; }));
    EXPECT_FALSE(XtIsManaged(cond()->widget));
}

TEST_F(RowEditor, LongTextEditedInTheMultiLineDialog)
{
    open();
    click_field(NOTE);
    ASSERT_TRUE(vxdl::pump_until([] { return mtext()->widget && XtIsManaged(mtext()->widget); }));
    Widget text = vxdl::find(mtext()->widget, "mtextT");
    EXPECT_EQ(vxdl::text(text), "a long note");
    int most = 0;
    XtVaGetValues(text, XmNmaxLength, &most, nullptr);
    EXPECT_EQ(most, 60);
    XmTextSetString(text, const_cast<char *>("first line\nsecond line"));
    vxdl::click(dl_box_button(mtext()->widget, XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(vxdl::pump_until([] { return !XtIsManaged(mtext()->widget); }));
    EXPECT_STREQ(client.row.note, "first line\nsecond line");
    EXPECT_EQ(mtext()->apply, own_notify) << "given back";
}

TEST_F(RowEditor, ClosingTakesTheArrayViewerAlongAndTheNextTableBuildsANewForm)
{
    open();
    click_field(SAMPLES);
    ASSERT_TRUE(vxdl::pump_until([] { return array()->widget && XtIsManaged(array()->widget); }));
    EXPECT_EQ(vxdl::label(vxdl::find(array()->widget, "anameL")), "Column: SAMPLES");
    // Apply in the viewer is the editor's Update.
    vxdl::click(dl_box_button(array()->widget, XmDIALOG_APPLY_BUTTON));
    ASSERT_TRUE(vxdl::pump_until([] { return !client.codes.empty() && client.codes.back() == 7; }));
    vxdl::press_box(editor()->widget, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !editor()->widget && !XtIsManaged(array()->widget); }));
    EXPECT_EQ(client.codes.back(), 12);
    EXPECT_EQ(array()->apply, own_notify);

    // Another table: a new form of its own columns.
    Table other;
    other.add("SPECNO", 1, 4, 0, false);
    client.request.columns = other.list();
    strcpy(client.request.table, "SPECTRA");
    open();
    EXPECT_EQ(vxdl::label(w("tabnameL")), "Table: SPECTRA");
    EXPECT_NE(field(0), nullptr);
    EXPECT_EQ(field(1), nullptr);
    editor()->popdown(editor());
    client.request.columns = client.table.list();
}

TEST_F(RowEditor, AViewOnlyArrayViewerLeavesTheEditorsButtonsWorking)
{
    client.request.update_ok = 0;
    open();
    click_field(SAMPLES);
    ASSERT_TRUE(vxdl::pump_until([] { return array()->widget && XtIsManaged(array()->widget); }));
    EXPECT_FALSE(sensitive(dl_box_button(array()->widget, XmDIALOG_OK_BUTTON)));
    press(2);
    EXPECT_EQ(client.codes.back(), 3) << "Next still runs";
}

TEST_F(RowEditor, ABlobWithoutViewerIsToldOnStandardError)
{
    open();
    testing::internal::CaptureStderr();
    click_field(PHOTO);
    vxdl::pump_idle();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a null blob shows nothing";
    client.request.nulls[PHOTO] = 0;
    testing::internal::CaptureStderr();
    click_field(PHOTO);
    vxdl::pump_idle();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning! No viewer found for this Blob\n");
}

}  // namespace
