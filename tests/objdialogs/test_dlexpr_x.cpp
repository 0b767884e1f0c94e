// The expression and condition editors under Xvfb with real widgets and
// real input: the pads, canvas picks, the function picker and the name
// prompt borrowed and given back, the title modes, setval and getval.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "dldbdialogs.h"
#include "dlexpr.h"
#include "dlfunc.h"
#include "dlkit.h"
#include "dltestkit.h"
#include "vxtest.h"
#include "wsobj.h"

#include <Xm/MessageB.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

const char *const FUNCTIONS =
    "MATHS\n"
    "    SQRT(x)\n"
    "    ABS(x)\n"
    "TEXT\n"
    "    STR(s, start, len)\n";

// What the clients' notify procedures saw.
struct Client {
    int applies = 0, dismisses = 0, resets = 0;
    ObExpressionData expression{};
    ObConditionData condition{};
} client;

// Apply procedure installed on both editors: a record with id 8 is read into the expression data,
// any other id into the condition data, and done is set so the editor treats the apply as handled.
void editor_apply(DialogRecord *rec, int *done)
{
    client.applies++;
    if (rec->id == 8)
        rec->getval(rec, &client.expression);
    else
        rec->getval(rec, &client.condition);
    *done = 1;
}
// Dismiss has to pop the editor down itself; the tests' shown() checks and TearDown rely on the
// dialog being unmanaged afterwards.
void editor_dismiss(DialogRecord *rec, int *done)
{
    client.dismisses++;
    rec->popdown(rec);
    *done = 1;
}
// The notify procedures the picker and the prompt have while nobody
// borrows them.
void own_apply(DialogRecord *, int *done) { *done = 1; }
// Counts resets so the picker's Cancel test can prove that the picker's own reset procedure did
// not run while the picker was borrowed.
void own_reset(DialogRecord *, int *done)
{
    client.resets++;
    *done = 1;
}
void own_dismiss(DialogRecord *rec, int *done)
{
    rec->popdown(rec);
    *done = 1;
}

// Builds a column pick for reference(); strcpy does no bounds check, so table and name must fit
// their fixed arrays.
ObColumnData column(const char *table, const char *name)
{
    ObColumnData c{};
    c.kind = OB_COLUMN;
    strcpy(c.name, name);
    strcpy(c.table, table);
    return c;
}
// Builds a variable pick for reference(); the name is copied unchecked into the fixed array, as in
// column().
ObVariableData variable(const char *name)
{
    ObVariableData v{};
    v.kind = OB_VARIABLE;
    strcpy(v.name, name);
    return v;
}

// The four records live in the shared dlmain_dialogs array and their widgets are created once per
// suite, so state carries between tests; SetUp reinstalls the notify procedures and TearDown
// closes everything that is still up.
class Editors : public testing::Test {
protected:
    // Temporary directory holding the function library file, shared by the whole suite and removed
    // in TearDownTestSuite.
    static std::string dir;
    DialogRecord *expr = &dlmain_dialogs[DL_EXPRESSION];
    DialogRecord *cond = &dlmain_dialogs[DL_CONDITION];
    DialogRecord *picker = &dlmain_dialogs[DL_FUNCTION];
    DialogRecord *prompt = &dlmain_dialogs[DL_NAME];

    // The order matters: the application and display come first, then the records are cleared and
    // given their procedures by the initialise calls, so that the create loop can call them; the
    // picker's library path is set only after its widgets exist.
    static void SetUpTestSuite()
    {
        vxdl::app();
        dlmain_clear_dialogs();
        dlfunc_initialise_function_dialog(&dlmain_dialogs[DL_FUNCTION]);
        dlname_initialise_name_dialog(&dlmain_dialogs[DL_NAME]);
        dlexpr_initialise_expression_dialog(&dlmain_dialogs[DL_EXPRESSION]);
        dlexpr_initialise_condition_dialog(&dlmain_dialogs[DL_CONDITION]);
        // An ASSERT in a static set-up returns from it on failure; the streamed id names the
        // record whose create did not return 0.
        for (int id : {6, 7, 8, 9})
            ASSERT_EQ(dlmain_dialogs[id].create(&dlmain_dialogs[id], vxdl::app().top), 0) << id;
        dir = vxtest::temp_dir("dlexpr");
        vxtest::write_file(dir + "/funcs.txt", FUNCTIONS);
        FuncValue v{};
        dl_copy(v.path, dir + "/funcs.txt");
        dlmain_dialogs[DL_FUNCTION].setval(&dlmain_dialogs[DL_FUNCTION], &v);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir); }

    // Each test starts with fresh counters, bare column names, the test procedures on both
    // editors, and the picker's and prompt's "own" procedures, which the borrow tests compare
    // against to prove they are given back.
    void SetUp() override
    {
        client = Client{};
        // Picks insert bare column names unless a test switches qualification on, as
        // CanvasPicksGoToTheTextOfTheRecordsEditor does.
        dl_qualify_column_names = 0;
        for (DialogRecord *r : {expr, cond}) {
            r->apply = editor_apply;
            r->dismiss = editor_dismiss;
            r->reset = nullptr;
            r->adopt = nullptr;
        }
        for (DialogRecord *r : {picker, prompt}) {
            r->apply = own_apply;
            r->reset = own_reset;
            r->dismiss = own_dismiss;
        }
    }
    void TearDown() override
    {
        // Pending work is cancelled first, then an error box left by the name prompt is answered,
        // then every managed dialog is popped down and events are pumped until idle, so no window
        // from one test receives the next test's input.
        vxdl::cancel_pending();
        if (dlmain_text_error_pending())
            vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
        for (DialogRecord *r : {expr, cond, picker, prompt})
            if (r->widget && XtIsManaged(r->widget))
                r->popdown(r);
        vxdl::pump_idle();
    }

    // Opens an editor for a new object with an empty text.
    void open(DialogRecord *rec, int title_mode = 2, const char *text = "")
    {
        // The data struct and its kind are chosen by record so setval receives the layout it
        // expects; text is copied with strcpy, so callers keep within its size (the longest used
        // is 255 characters).
        if (rec == expr) {
            ObExpressionData d{};
            d.kind = OB_EXPRESSION;
            strcpy(d.text, text);
            rec->setval(rec, &d);
        } else {
            ObConditionData d{};
            d.kind = OB_CONDITION;
            strcpy(d.text, text);
            rec->setval(rec, &d);
        }
        // The popup is placed at 30,30 with the given title mode; waiting until the text field is
        // viewable ensures that later typing and clicks land on a mapped window.
        ASSERT_EQ(rec->popup(rec, 30, 30, 1, title_mode), 0);
        ASSERT_TRUE(vxdl::wait_viewable(text_of(rec)));
    }
    Widget text_of(DialogRecord *rec) { return vxdl::find(rec->widget, "exprCondT"); }
    std::string text(DialogRecord *rec) { return vxdl::text(text_of(rec)); }
    Widget named(DialogRecord *rec, const char *name)
    {
        Widget w = vxdl::find(rec->widget, name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The pad button of a box showing `label`.
    Widget pad(DialogRecord *rec, int box, const char *label)
    {
        // All pad buttons of one box share the widget name buttonN, so they are walked by index
        // until a label matches; a null from nth ends the walk.
        const std::string name = "button" + std::to_string(box);
        for (int i = 0;; i++) {
            Widget b = vxdl::nth(rec->widget, name.c_str(), i);
            if (!b)
                break;
            if (vxdl::label(b) == label)
                return b;
        }
        // ADD_FAILURE rather than ASSERT so that this helper can still return a value, here null.
        ADD_FAILURE() << "no pad button " << label;
        return nullptr;
    }
    long cursor(DialogRecord *rec) { return XmTextFieldGetInsertionPosition(text_of(rec)); }
    // Clicks a pad button and waits for the text to change.
    void press_pad(DialogRecord *rec, int box, const char *label, const std::string &expected)
    {
        vxdl::click(pad(rec, box, label));
        // The click travels through the X event queue, so the text is polled until it matches
        // rather than checked at once.
        EXPECT_TRUE(vxdl::pump_until([&] { return text(rec) == expected; })) << text(rec);
    }
    // An editor counts as shown when its widget exists and is managed.
    bool shown(DialogRecord *rec) { return rec->widget && XtIsManaged(rec->widget); }
};
std::string Editors::dir;

TEST_F(Editors, ThePadsInsertAtTheCursorNativeFormsInTheConditionEditor)
{
    open(cond);
    vxdl::type(text_of(cond), "A");
    // With the native toggle off, the "=" pad inserts exactly its label: "A" becomes "A=".
    press_pad(cond, 1, "=", "A=");
    vxdl::click(named(cond, "nativeB"));
    ASSERT_TRUE(vxdl::pump_until([&] { return XmToggleButtonGetState(named(cond, "nativeB")); }));
    // With the toggle on, the same button inserts "==", so "A=" becomes "A===".
    press_pad(cond, 1, "=", "A===");
    // AND is inserted with a space on each side, and "<>" in native form as "<<>>".
    press_pad(cond, 1, "AND", "A=== AND ");
    press_pad(cond, 1, "<>", "A=== AND <<>>");
    // The focus is back in the text: typing goes on there.
    vxdl::type(text_of(cond), "B");
    EXPECT_TRUE(vxdl::pump_until([&] { return text(cond) == "A=== AND <<>>B"; })) << text(cond);

    // The expression editor has its own toggle, still off.
    open(expr);
    // The expression editor's toggle is untouched by the condition editor's, so "=" is plain
    // again.
    press_pad(expr, 1, "=", "=");
    press_pad(expr, 3, "MOD", "= MOD ");
    // "()" goes in at the cursor, and the cursor is left between the parentheses: "= MOD " is 6
    // characters, so "(" sits at 6 and the cursor at 7.
    press_pad(expr, 2, "()", "= MOD ()");
    EXPECT_EQ(cursor(expr), 7) << "between the parentheses";
    vxdl::type(text_of(expr), "X");
    EXPECT_TRUE(vxdl::pump_until([&] { return text(expr) == "= MOD (X)"; })) << text(expr);
    // Work in the expression editor left the condition text as it was.
    EXPECT_EQ(text(cond), "A=== AND <<>>B");
}

// A 255-character text is full: a pad press rings the bell exactly once and inserts nothing, and a
// canvas pick is refused as well.
TEST_F(Editors, AnInsertionPastTwoHundredFiftyFiveCharactersRingsAndChangesNothing)
{
    const std::string full(255, 'A');
    open(expr, 2, full.c_str());
    EXPECT_EQ(text(expr), full);
    const int before = vxdl::bells();
    vxdl::click(pad(expr, 3, "+"));
    EXPECT_TRUE(vxdl::pump_until([&] { return vxdl::bells() > before; }));
    EXPECT_EQ(vxdl::bells(), before + 1);
    EXPECT_EQ(text(expr), full);
    // A pick is refused the same way.
    ObColumnData c = column("EMP", "NAME");
    expr->reference(expr, &c);
    EXPECT_EQ(text(expr), full);
}

TEST_F(Editors, APickedFunctionWrapsTheSelectionOrTheWholeText)
{
    open(expr, 2, "A + B * 2");
    // The selection from 0 to 5 covers "A + B", so the picked function wraps only that: "SQRT(A +
    // B) * 2".
    XmTextFieldSetSelection(text_of(expr), 0, 5, CurrentTime);
    vxdl::click(named(expr, "funcB"));
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(picker); }));
    Widget list = XmSelectionBoxGetChild(picker->widget, XmDIALOG_LIST);
    ASSERT_TRUE(vxdl::wait_viewable(list));
    // Borrowed: the editor's procedures are installed, its own saved.
    EXPECT_NE(picker->apply, own_apply);
    vxdl::click_item(list, 1);
    Widget name = XmSelectionBoxGetChild(picker->widget, XmDIALOG_TEXT);
    ASSERT_TRUE(vxdl::pump_until([&] { return vxdl::text(name) == "SQRT"; }));
    vxdl::click(dl_box_button(picker->widget, XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(vxdl::pump_until([&] { return !shown(picker); }));
    EXPECT_EQ(text(expr), "SQRT(A + B) * 2");
    // After OK the picker's own apply and dismiss are back in place.
    EXPECT_EQ(picker->apply, own_apply);
    EXPECT_EQ(picker->dismiss, own_dismiss);

    // Without a selection the whole text is wrapped; a double click is OK.
    XmTextFieldClearSelection(text_of(expr), CurrentTime);
    vxdl::click(named(expr, "funcB"));
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(picker); }));
    ASSERT_TRUE(vxdl::wait_viewable(list));
    // List item 2 is ABS; with no selection it wraps the whole previous text.
    vxdl::click_item(list, 2, 2);
    ASSERT_TRUE(vxdl::pump_until([&] { return !shown(picker); }));
    EXPECT_EQ(text(expr), "ABS(SQRT(A + B) * 2)");

    // Cancel gives the picker back and changes nothing.
    vxdl::click(named(expr, "funcB"));
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(picker); }));
    vxdl::click(dl_box_button(picker->widget, XmDIALOG_CANCEL_BUTTON));
    ASSERT_TRUE(vxdl::pump_until([&] { return !shown(picker); }));
    EXPECT_EQ(text(expr), "ABS(SQRT(A + B) * 2)");
    // Cancel restores the reset procedure without calling it, so the reset counter stays at 0.
    EXPECT_EQ(picker->reset, own_reset);
    EXPECT_EQ(client.resets, 0);
}

TEST_F(Editors, TheConditionEditorsPickerAppliesToTheConditionText)
{
    // With both editors open, the function picked from the condition editor's button goes into the
    // condition text only; the typed name "abs" comes back in upper case.
    open(expr, 2, "E");
    open(cond, 2, "C");
    vxdl::click(named(cond, "funcB"));
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(picker); }));
    dl_set_text(XmSelectionBoxGetChild(picker->widget, XmDIALOG_TEXT), "abs");
    vxdl::click(dl_box_button(picker->widget, XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(vxdl::pump_until([&] { return !shown(picker); }));
    EXPECT_EQ(text(cond), "ABS(C)");
    EXPECT_EQ(text(expr), "E");
}

TEST_F(Editors, CanvasPicksGoToTheTextOfTheRecordsEditor)
{
    // Picks are added after the current text with no separator: "NAME", then "EMP.NAME" once
    // qualification is on; an expression pick inserts its text.
    open(expr);
    open(cond);
    ObColumnData c = column("EMP", "NAME");
    expr->reference(expr, &c);
    EXPECT_EQ(text(expr), "NAME");
    dl_qualify_column_names = 1;
    expr->reference(expr, &c);
    EXPECT_EQ(text(expr), "NAMEEMP.NAME");
    ObVariableData v = variable("LIMIT");
    cond->reference(cond, &v);
    EXPECT_EQ(text(cond), "LIMIT");
    ObExpressionData e{};
    e.kind = OB_EXPRESSION;
    strcpy(e.text, "SALARY*12");
    cond->reference(cond, &e);
    EXPECT_EQ(text(cond), "LIMITSALARY*12");
    // A borrower's record: the table editor hands its picks to the
    // condition text, the statistic editor to the expression text.
    cond->reference(&dlmain_dialogs[DL_TABLE], &c);
    EXPECT_EQ(text(cond), "LIMITSALARY*12EMP.NAME");
    expr->reference(&dlmain_dialogs[DL_STATISTIC], &v);
    EXPECT_EQ(text(expr), "NAMEEMP.NAMELIMIT");
}

// getval trims the outer whitespace, including a tab, and upper-cases everything outside quotes
// ('abc' and "Mixed" keep their case); an all-blank text gives "".
TEST_F(Editors, SetvalAndGetval)
{
    ObExpressionData d{};
    d.kind = OB_EXPRESSION;
    strcpy(d.text, "SALARY*12");
    strcpy(d.name, "YEARLY");
    expr->setval(expr, &d);
    EXPECT_EQ(text(expr), "SALARY*12");
    struct Case {
        const char *typed, *stored;
    };
    const Case cases[] = {
        {"  salary * 12  ", "SALARY * 12"},
        {" name = 'abc' AND x ", "NAME = 'abc' AND X"},
        {"\t\"Mixed\" + b ", "\"Mixed\" + B"},
        {"   ", ""},
    };
    for (const Case &c : cases) {
        dl_set_text(text_of(expr), c.typed);
        ObExpressionData out{};
        out.kind = OB_EXPRESSION;
        expr->getval(expr, &out);
        EXPECT_STREQ(out.text, c.stored) << c.typed;
        // The name is not in the text field; getval returns the one given to setval.
        EXPECT_STREQ(out.name, "YEARLY");
        // The condition editor's getval follows the same trimming and case rules.
        dl_set_text(text_of(cond), c.typed);
        ObConditionData co{};
        co.kind = OB_CONDITION;
        cond->getval(cond, &co);
        EXPECT_STREQ(co.text, c.stored) << c.typed;
    }
}

TEST_F(Editors, TitleModesSetTheNameAndDeleteButtons)
{
    struct Case {
        int mode;
        bool name, del, ok;
    };
    // Mode 1 enables name, delete and OK; mode 2 enables name and OK; mode 3 enables none of them;
    // mode 4 enables only OK.
    const Case cases[] = {{1, true, true, true}, {2, true, false, true}, {3, false, false, false}, {4, false, false, true}};
    for (const Case &c : cases) {
        open(expr, c.mode);
        EXPECT_EQ(XtIsSensitive(named(expr, "nameBut")), c.name) << c.mode;
        EXPECT_EQ(XtIsSensitive(named(expr, "delBut")), c.del) << c.mode;
        EXPECT_EQ(XtIsSensitive(dl_box_button(expr->widget, XmDIALOG_OK_BUTTON)), c.ok) << c.mode;
        // Each mode is popped down before the next so every open starts from a closed dialog.
        expr->popdown(expr);
        open(cond, c.mode);
        EXPECT_EQ(XtIsSensitive(named(cond, "delBut")), c.del) << c.mode;
        cond->popdown(cond);
    }
    // The condition editor has no name button at all.
    EXPECT_EQ(vxdl::find(cond->widget, "nameBut"), nullptr);
    // Title mode 5 opens the picker too, on its sixth library or, with
    // fewer, its last.
    open(expr, 5);
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(picker); }));
    // FUNCTIONS has two groups, so the picker opens on the last of them, index 1.
    EXPECT_EQ(dlfunc_current_library(), 1);
    expr->popdown(expr);
    // Popping the editor down also takes the picker down and gives back its own apply.
    EXPECT_FALSE(shown(picker));
    EXPECT_EQ(picker->apply, own_apply);
}

TEST_F(Editors, TheNamePromptTakesThePicksWhileItIsOpen)
{
    open(expr, 2, "SALARY");
    // The editor's mask is saved so it can be compared after the prompt gives it back.
    const uint32_t mask = expr->reference_mask;
    EXPECT_EQ(mask, 0x20000019u);
    vxdl::click(named(expr, "nameBut"));
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(prompt); }));
    Widget name = XmSelectionBoxGetChild(prompt->widget, XmDIALOG_TEXT);
    ASSERT_TRUE(vxdl::wait_viewable(name));
    // While the prompt is open the editor carries the prompt's mask.
    EXPECT_EQ(expr->reference_mask, prompt->reference_mask);
    // A variable picked now names the expression; the text stays.
    ObVariableData v = variable("TOTAL");
    // A pick now fills the prompt's text field, and the expression text stays "SALARY".
    expr->reference(expr, &v);
    EXPECT_EQ(vxdl::text(name), "TOTAL");
    EXPECT_EQ(text(expr), "SALARY");
    // A name that is no database name is refused; twelve characters at most.
    for (const char *bad : {"1", "A-B"}) {
        vxdl::retype(name, bad);
        vxdl::click(dl_box_button(prompt->widget, XmDIALOG_OK_BUTTON));
        ASSERT_TRUE(vxdl::pump_until([] { return dlmain_text_error_pending() != 0; })) << bad;
        char refused[256];
        snprintf(refused, sizeof refused, dlmain_message(-1, 12), bad);
        EXPECT_EQ(vxdl::message(dlmain_text_error_box()), refused);
        vxdl::click(XmMessageBoxGetChild(dlmain_text_error_box(), XmDIALOG_OK_BUTTON));
        ASSERT_TRUE(vxdl::pump_until([] { return dlmain_text_error_pending() == 0; }));
        EXPECT_TRUE(shown(prompt));
    }
    // Thirteen characters are typed and the field keeps only the first twelve.
    vxdl::retype(name, "YEARLYTOTALSX");
    EXPECT_EQ(vxdl::text(name), "YEARLYTOTALS");
    vxdl::retype(name, "YEARLY");
    vxdl::click(dl_box_button(prompt->widget, XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(vxdl::pump_until([&] { return !shown(prompt); }));
    // Given back: the editor's mask and procedure, the prompt's record.
    EXPECT_EQ(expr->reference_mask, mask);
    EXPECT_EQ(prompt->dismiss, own_dismiss);
    ObColumnData c = column("STAFF", "ENAME");
    // After the give-back, picks once again go into the expression text: "SALARY" becomes
    // "SALARYENAME".
    expr->reference(expr, &c);
    EXPECT_EQ(text(expr), "SALARYENAME");
    ObExpressionData out{};
    // getval reports the name confirmed in the prompt along with the text.
    expr->getval(expr, &out);
    EXPECT_STREQ(out.name, "YEARLY");
    EXPECT_STREQ(out.text, "SALARYENAME");
}

TEST_F(Editors, PopdownGivesBothBorrowedDialogsBack)
{
    open(expr, 1, "X");
    // Whole copies of both records are taken before anything is borrowed, so every restored field
    // can be compared afterwards.
    const DialogRecord own_picker = *picker, own_prompt = *prompt;
    vxdl::click(named(expr, "funcB"));
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(picker); }));
    // The picker lies over the button, at its corner: pressed as by the keyboard.
    vxdl::press(named(expr, "nameBut"));
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(prompt); }));
    EXPECT_NE(picker->apply, own_apply);
    EXPECT_NE(prompt->apply, own_apply);
    // The open prompt has changed the editor's mask.
    EXPECT_NE(expr->reference_mask, 0x20000019u);
    // A single popdown of the editor closes both borrowed dialogs and puts back all six compared
    // fields of each.
    expr->popdown(expr);
    vxdl::pump_idle();
    EXPECT_FALSE(shown(expr));
    EXPECT_FALSE(shown(picker));
    EXPECT_FALSE(shown(prompt));
    for (auto [now, was] : {std::pair{picker, &own_picker}, std::pair{prompt, &own_prompt}}) {
        EXPECT_EQ(now->apply, was->apply);
        EXPECT_EQ(now->reset, was->reset);
        EXPECT_EQ(now->dismiss, was->dismiss);
        EXPECT_EQ(now->reference, was->reference);
        EXPECT_EQ(now->reference_mask, was->reference_mask);
        EXPECT_EQ(now->client_value, was->client_value);
    }
    EXPECT_EQ(expr->reference_mask, 0x20000019u);
    ObColumnData c = column("T", "C");
    expr->reference(expr, &c);
    // With the mask restored, a pick lands in the editor's text again: "X" becomes "XC".
    EXPECT_EQ(text(expr), "XC");
}

}  // namespace
