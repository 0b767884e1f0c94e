// The dialog framework under Xvfb: a real dialog with validated fields,
// OK pressed during its own apply, placement, titles, text insertion into
// real widgets, the builders and sub-dialog borrowing.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "dlmain.h"
#include "dltestkit.h"

#include <X11/Shell.h>
#include <Xm/Form.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <X11/extensions/XTest.h>

#include <functional>

namespace {

using vxdl::app;

// Counts how often each notify procedure of the test dialog ran. Every test here shares it, and
// SetUp or a case loop resets it with Log{}, so each count starts at zero.
struct Log {
    int apply = 0, reset = 0, dismiss = 0;
    // The value apply_notify hands back through its done pointer. No test shown changes it from 1.
    int done = 1;
} log_;

// The apply procedure that SetUp installs. It only counts the call and reports log_.done back, so
// tests can tell from log_.apply whether a press reached the client.
void apply_notify(DialogRecord *, int *done)
{
    log_.apply++;
    *done = log_.done;
}

// The reset procedure. CancelAndWindowManagerClose shows that Cancel runs it once, but a
// window-manager close does not.
void reset_notify(DialogRecord *, int *done)
{
    log_.reset++;
    *done = 1;
}

// The dismiss procedure. It pops the record down itself, which is why tests expect the dialog to
// be unmanaged once OK or Cancel has been handled.
void dismiss_notify(DialogRecord *rec, int *done)
{
    log_.dismiss++;
    rec->popdown(rec);
    *done = 1;
}

// Fixture for a type 2 test dialog (OK, Apply, Cancel and Help managed). It holds a form with two
// text fields, amount above name, and hides the selection box's own text and label.
class Framework : public testing::Test {
protected:
    // The dialog under test, remade in each SetUp and destroyed in TearDown.
    DialogRecord *rec = nullptr;
    // The form and the two text fields that validation tests attach their checks to.
    Widget form = nullptr, amount = nullptr, name = nullptr;

    void SetUp() override
    {
        // Calling app() first makes sure the shared display and the shells named app().top and
        // app().other exist before anything is made on them.
        app();
        // Empties the dialog registry so records and validations from an earlier test are gone.
        dlmain_clear_dialogs();
        log_ = Log{};
        // Id 40 is what BorrowedDialogGetsItsRecordBack borrows by. The name "testDialog" is what
        // when_shown and find_shown look for.
        rec = vxdl::make_test_dialog(40, app().other, "testDialog", 2);
        rec->apply = apply_notify;
        rec->reset = reset_notify;
        rec->dismiss = dismiss_notify;
        // The form is a child of the selection box itself, so it shows inside the dialog beside
        // the box's standard buttons.
        form = XtVaCreateManagedWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
        // The name field is made with the same call; InsertionIntoRealFields relies on its maximum
        // of 30 characters.
        amount = dlmain_create_text_field(form, "amountT", 10, 20);
        name = dlmain_create_text_field(form, "nameT", 10, 30);
        // Attaches name below amount so the two fields do not sit on top of each other in the
        // form.
        XtVaSetValues(name, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, amount, nullptr);
        XtManageChild(amount);
        XtManageChild(name);
        // Hides the selection box's built-in text and label, leaving the form's two fields as the
        // only inputs.
        XtUnmanageChild(XmSelectionBoxGetChild(rec->widget, XmDIALOG_TEXT));
        XtUnmanageChild(XmSelectionBoxGetChild(rec->widget, XmDIALOG_SELECTION_LABEL));
    }
    // Tears down in an order that keeps state from reaching the next test. It cancels scheduled
    // actions, answers any open error box, destroys the dialog if it still has a widget, then
    // pumps events.
    void TearDown() override
    {
        // Drops actions still waiting to run, such as a when_shown callback for a dialog that
        // never appeared.
        vxdl::cancel_pending();
        // An unanswered error box would keep the buttons of later dialogs greyed, so it is
        // answered through its OK button here.
        if (dlmain_text_error_pending())
            vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
        // Some tests destroy or never make the widget, so destruction is only attempted when it
        // exists.
        if (rec->widget)
            dlmain_std_destroy_dialog(rec);
        // Pumps with a predicate that is already true, so the call returns at its first check.
        vxdl::pump_until([] { return true; });
    }
    // Pops up at (0,0) with mode 0 and title kind 5, which TitlesAndPopupRegistry shows gives the
    // bare title "Test". A nonzero return fails the test at once.
    void popup() { ASSERT_EQ(rec->popup(rec, 0, 0, 0, 5), 0); }
    // Returns one of the selection box's standard children, for example XmDIALOG_APPLY_BUTTON.
    Widget button(unsigned char which) { return XmSelectionBoxGetChild(rec->widget, which); }
};

// For each dialog type, checks which of OK and Apply are managed and the labels on Apply, Cancel
// and Help. Type 4 turns Apply into Reset and Cancel into Close.
TEST_F(Framework, ButtonsOfEachType)
{
    // One row per type: whether OK and Apply are managed, and the labels Apply and Cancel should
    // carry. A null Apply label means the label is not checked.
    struct {
        int type;
        bool ok, apply;
        const char *apply_label, *cancel_label;
    } cases[] = {
        {1, true, false, nullptr, "Cancel"},
        {2, true, true, "Apply", "Cancel"},
        {4, false, true, "Reset", "Close"},
        {5, false, false, nullptr, "Close"},
    };
    for (auto &c : cases) {
        // Each case makes its own record with id 41 and destroys it at the end of the pass, so the
        // fixture's dialog is untouched.
        DialogRecord *r = vxdl::make_test_dialog(41, app().other, "typed", c.type);
        SCOPED_TRACE(c.type);
        // XtIsManaged returns a Boolean, which is compared against the bool in the table.
        EXPECT_EQ(XtIsManaged(XmSelectionBoxGetChild(r->widget, XmDIALOG_OK_BUTTON)), c.ok);
        Widget apply = XmSelectionBoxGetChild(r->widget, XmDIALOG_APPLY_BUTTON);
        EXPECT_EQ(XtIsManaged(apply), c.apply);
        // The Apply label is only checked where Apply is meant to be shown.
        if (c.apply_label) {
            EXPECT_EQ(vxdl::label(apply), c.apply_label);
        }
        EXPECT_EQ(vxdl::label(XmSelectionBoxGetChild(r->widget, XmDIALOG_CANCEL_BUTTON)), c.cancel_label);
        // Help keeps its label for every type listed.
        EXPECT_EQ(vxdl::label(XmSelectionBoxGetChild(r->widget, XmDIALOG_HELP_BUTTON)), "Help");
        dlmain_std_destroy_dialog(r);
    }
}

// OK pressed again, and then Cancel, while OK's own apply is still running must apply only once
// and dismiss only once.
TEST_F(Framework, OkPressedAgainDuringItsApplyAppliesOnce)
{
    popup();
    // The apply below is a captureless lambda so that it converts to the procedure pointer type.
    // These flags are static so it can reach them without capturing.
    static bool released;
    // A static keeps its value between runs, so it is set afresh on each run.
    released = false;
    static Widget ok;
    // The OK button is looked up once so that both the outer press and the inner press hit the
    // same widget.
    ok = button(XmDIALOG_OK_BUTTON);
    // The apply runs a nested loop (as a waiting query does) in which the
    // user presses OK again, then Cancel, before it ends.
    rec->apply = [](DialogRecord *, int *done) {
        // Counts this apply, so a second apply run by the inner OK press would show as 2.
        log_.apply++;
        // The dialog is still shown while its apply runs, so the scheduled action fires during the
        // nested loop below.
        vxdl::when_shown("testDialog", [](Widget w) {
            // This is the re-entrant OK press. The expected apply count of 1 proves it does not
            // start a second apply.
            vxdl::press(ok);
            vxdl::press_box(w, XmDIALOG_CANCEL_BUTTON);
            // Lets the nested loop below end once both presses are done.
            released = true;
        });
        // Plays the part of a waiting query: events keep being handled until the scheduled presses
        // have run.
        vxdl::pump_until([] { return released; });
        *done = 1;
    };
    // The outer press that starts the apply above.
    vxdl::press(ok);
    EXPECT_TRUE(released);
    EXPECT_EQ(log_.apply, 1);
    EXPECT_EQ(log_.reset, 0);
    // Over the inner Cancel and the outer OK together, dismiss runs once and reset never does.
    EXPECT_EQ(log_.dismiss, 1);
    EXPECT_FALSE(XtIsManaged(rec->widget));
}

TEST_F(Framework, MandatoryFieldCheckedOnlyOnOkAndApply)
{
    // The name field must not be blank. The default text is empty, and there is no range, check
    // procedure or message format.
    dlmain_setup_text_validation(rec->widget, name, DL_VAL_MANDATORY, "", nullptr, nullptr, nullptr, nullptr);
    popup();
    // Spaces alone count as blank, as the error after OK shows.
    vxdl::set_text(name, "   ");
    // Focus leaving the field does not complain about a blank.
    XtCallCallbacks(name, XmNlosingFocusCallback, nullptr);
    EXPECT_FALSE(dlmain_text_error_pending());
    // OK runs the field checks before the apply procedure, and a failure stops the apply.
    vxdl::press(button(XmDIALOG_OK_BUTTON));
    EXPECT_TRUE(dlmain_text_error_pending());
    EXPECT_EQ(log_.apply, 0);
    EXPECT_EQ(vxdl::message(dlmain_text_error_box()), "This field must not be left blank.");
    EXPECT_EQ(vxdl::shell_title(dlmain_text_error_box()), "Input Error");
    // While the error box is up, OK and Apply are made insensitive so the dialog cannot be
    // applied.
    EXPECT_FALSE(XtIsSensitive(button(XmDIALOG_OK_BUTTON)));
    EXPECT_FALSE(XtIsSensitive(button(XmDIALOG_APPLY_BUTTON)));
    // While the error shows, OK does nothing.
    vxdl::press(button(XmDIALOG_OK_BUTTON));
    EXPECT_EQ(log_.apply, 0);
    // Answering the error box clears the pending state and makes both buttons sensitive again.
    vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
    EXPECT_FALSE(dlmain_text_error_pending());
    EXPECT_TRUE(XtIsSensitive(button(XmDIALOG_OK_BUTTON)));
    EXPECT_TRUE(XtIsSensitive(button(XmDIALOG_APPLY_BUTTON)));
    vxdl::set_text(name, "SMITH");
    // Apply runs the checks and the apply, but does not dismiss, so log_.dismiss stays 0.
    vxdl::press(button(XmDIALOG_APPLY_BUTTON));
    EXPECT_EQ(log_.apply, 1);
    EXPECT_EQ(log_.dismiss, 0);
}

// The shared input-error box is made on the framework's parent when first
// shown or asked for.  A parent destroyed before then leaves no box (none
// is made on the dead parent: a bad field then complains nowhere), and the
// parent given next takes it.
TEST_F(Framework, InputErrorBoxMadeOnItsParentWhenFirstNeeded)
{
    // A copy of the application data is passed to each dialog_init call below.
    AppData data = app().adata;
    // A separate top-level shell serves as a parent that can be destroyed without harming
    // app().top.
    Widget parent = XtVaAppCreateShell("errorParent", "Test", applicationShellWidgetClass, XtDisplay(app().top),
                                       nullptr);
    // Init only records the parent; the box is made by the first dlmain_text_error_box call.
    dlmain_dialog_init(parent, &data);
    Widget box = dlmain_text_error_box();
    ASSERT_NE(box, nullptr);
    // The box sits inside a dialog shell whose parent is the given shell, hence the two XtParent
    // steps.
    EXPECT_EQ(XtParent(XtParent(box)), parent);
    // Asking again returns the same box instead of making another.
    EXPECT_EQ(dlmain_text_error_box(), box);
    // Destroying the parent shell also destroys the box made on it.
    XtDestroyWidget(parent);
    // Xt completes a destroy only when events are dispatched, so idle work is pumped before the
    // box is checked again.
    vxdl::pump_idle();
    // With the box gone and no live parent, no new box is made.
    EXPECT_EQ(dlmain_text_error_box(), nullptr);
    dlmain_setup_text_validation(rec->widget, name, DL_VAL_MANDATORY, "", nullptr, nullptr, nullptr, nullptr);
    popup();
    vxdl::set_text(name, "");
    // The blank mandatory field now fails with no box to show, so no error is left pending.
    vxdl::press(button(XmDIALOG_OK_BUTTON));
    EXPECT_FALSE(dlmain_text_error_pending());

    // A new parent is given, and the next failed check makes the box on it.
    dlmain_dialog_init(app().top, &data);
    vxdl::press(button(XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(dlmain_text_error_pending());
    // The box is made on app().top, the parent given last.
    EXPECT_EQ(XtParent(XtParent(dlmain_text_error_box())), app().top);
    EXPECT_EQ(vxdl::message(dlmain_text_error_box()), "This field must not be left blank.");
}

TEST_F(Framework, NumericFieldErrorsAndRewrites)
{
    // The arguments are the flags, the default "10", the minimum "0" and the maximum "100".
    dlmain_setup_text_validation(rec->widget, amount, DL_VAL_NUMERIC | DL_VAL_RANGE | DL_VAL_INTEGER, "10", "0",
                                 "100", nullptr, nullptr);
    popup();
    vxdl::set_text(amount, "500");
    // Unlike the blank check, a numeric range check fires when focus leaves the field.
    XtCallCallbacks(amount, XmNlosingFocusCallback, nullptr);
    ASSERT_TRUE(dlmain_text_error_pending());
    EXPECT_EQ(vxdl::message(dlmain_text_error_box()), "The value is above the maximum of 100.");
    // Its OK puts the default text back.
    vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
    EXPECT_EQ(vxdl::text(amount), "10");
    // With DL_VAL_INTEGER, a value in exponent form passes the check and is rewritten as the
    // integer, so 4.2e1 becomes "42".
    vxdl::set_text(amount, "4.2e1");
    vxdl::press(button(XmDIALOG_APPLY_BUTTON));
    EXPECT_EQ(vxdl::text(amount), "42");
    EXPECT_EQ(log_.apply, 1);
    // An insensitive field is not checked.
    vxdl::set_text(amount, "abc");
    // Greying the field exempts it from checks, so "abc" reaches the apply unchallenged.
    XtSetSensitive(amount, False);
    vxdl::press(button(XmDIALOG_APPLY_BUTTON));
    EXPECT_FALSE(dlmain_text_error_pending());
    EXPECT_EQ(log_.apply, 2);
}

// The custom check for the name field: it returns nonzero (passes) only when the text has no
// space.
int no_spaces(const char *t)
{
    return strchr(t, ' ') == nullptr;
}

TEST_F(Framework, CheckProcedureMessageAndChainOrder)
{
    // The name field is upper-cased and checked with no_spaces. On failure its message is this
    // format, which holds conversions the field has nothing to fill.
    dlmain_setup_text_validation(rec->widget, name, DL_VAL_UPPER, nullptr, nullptr, nullptr, no_spaces,
                                 "No blanks in %s, please %d");
    // The amount field is set up after name, so it is the newer validation and is checked first.
    dlmain_setup_text_validation(rec->widget, amount, DL_VAL_NUMERIC, "", nullptr, nullptr, nullptr, nullptr);
    popup();
    vxdl::set_text(name, "a b");
    vxdl::set_text(amount, "x");
    // The newest validation is checked first and the pass stops at the
    // first error.
    vxdl::press(button(XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(dlmain_text_error_pending());
    // The numeric error quotes the offending text.
    EXPECT_EQ(vxdl::message(dlmain_text_error_box()), "\"x\" is not a number.");
    vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
    // Answering puts back amount's default, which here is empty.
    EXPECT_EQ(vxdl::text(amount), "");
    vxdl::set_text(amount, "1");
    vxdl::press(button(XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(dlmain_text_error_pending());
    // A format with a conversion the field cannot supply is shown as it stands.
    EXPECT_EQ(vxdl::message(dlmain_text_error_box()), "No blanks in %s, please %d");
    // The upper-case rewrite is applied even though no_spaces then rejects the text: "a b" is left
    // as "A B".
    EXPECT_EQ(vxdl::text(name), "A B");
    vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
    vxdl::set_text(name, "ab");
    vxdl::press(button(XmDIALOG_OK_BUTTON));
    // Once both fields pass, OK applies once.
    EXPECT_EQ(log_.apply, 1);
    // The rewrite is kept when the check passes as well.
    EXPECT_EQ(vxdl::text(name), "AB");
}

TEST_F(Framework, ProhibitedApplyStaysGreyAfterATextError)
{
    dlmain_setup_text_validation(rec->widget, amount, DL_VAL_NUMERIC, "", nullptr, nullptr, nullptr, nullptr);
    popup();
    // Prohibits applying; OK is greyed at once.
    dlmain_disable_dialog_apply(rec, 1);
    EXPECT_FALSE(XtIsSensitive(button(XmDIALOG_OK_BUTTON)));
    vxdl::set_text(amount, "zz");
    XtCallCallbacks(amount, XmNlosingFocusCallback, nullptr);
    ASSERT_TRUE(dlmain_text_error_pending());
    // Answering the error normally makes the buttons sensitive again, but the prohibition keeps
    // both greyed.
    vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
    EXPECT_FALSE(XtIsSensitive(button(XmDIALOG_OK_BUTTON)));
    EXPECT_FALSE(XtIsSensitive(button(XmDIALOG_APPLY_BUTTON)));
    // Popping down lifts the prohibition.
    rec->popdown(rec);
    // A valid value, so the next Apply is not stopped by the numeric check.
    vxdl::set_text(amount, "1");
    popup();
    vxdl::press(button(XmDIALOG_APPLY_BUTTON));
    EXPECT_EQ(log_.apply, 1);
}

// The pointer pressed on OK (or Apply) takes the focus from a field holding
// a bad value: the field is refused and the error box shows.  The user
// answers it from the keyboard, which puts the default back and makes the
// button sensitive again, with the pointer button still held.
void answer_while_holding(Widget field, Widget pressed)
{
    // Gives the field focus and types a value that fails the numeric check.
    vxdl::retype(field, "zz");
    // The button press must take focus away from this field to trigger its check, so focus is
    // confirmed first.
    ASSERT_EQ(XmGetFocusWidget(field), field);
    // Presses the pointer button over the widget without releasing it.
    vxdl::hold(pressed);
    // The check runs when focus moves to the pressed button. A false result from pump_until means
    // the error never appeared.
    ASSERT_TRUE(vxdl::pump_until([] { return dlmain_text_error_pending() != 0; }));
    EXPECT_FALSE(XtIsSensitive(pressed));
    // Answers the error box with the Return key on its OK button, while the pointer button is
    // still down.
    vxdl::key(XmMessageBoxGetChild(dlmain_text_error_box(), XmDIALOG_OK_BUTTON), "Return");
    ASSERT_TRUE(vxdl::pump_until([] { return !dlmain_text_error_pending(); }));
    // The answer restores the default "10".
    EXPECT_EQ(vxdl::text(field), "10");
    EXPECT_TRUE(XtIsSensitive(pressed));
}

// Let go on the button, that click began before the answer and applies
// nothing; the next click does.
TEST_F(Framework, ClickThatRaisedATextErrorAppliesNothingWhenLetGoAfterTheAnswer)
{
    dlmain_setup_text_validation(rec->widget, amount, DL_VAL_NUMERIC, "10", nullptr, nullptr, nullptr, nullptr);
    // One row per button: the button held and then released, and the dismiss count its later fresh
    // click should give.
    struct {
        unsigned char which;
        int dismissed;  // by the fresh click
    } cases[] = {{XmDIALOG_OK_BUTTON, 1}, {XmDIALOG_APPLY_BUTTON, 0}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.which == XmDIALOG_OK_BUTTON ? "OK" : "Apply");
        // Counts are reset for each case because the same record is reused.
        log_ = Log{};
        popup();
        ASSERT_NO_FATAL_FAILURE(answer_while_holding(amount, button(c.which)));
        // Releases the pointer over the button that was pressed before the error was answered.
        vxdl::let_go();
        // That release finishes a click that began before the answer, so nothing is applied or
        // dismissed.
        EXPECT_EQ(log_.apply, 0);
        EXPECT_EQ(log_.dismiss, 0);
        EXPECT_TRUE(XtIsManaged(rec->widget));
        // A fresh click applies once. Only OK then dismisses.
        vxdl::click(button(c.which));
        EXPECT_EQ(log_.apply, 1);
        EXPECT_EQ(log_.dismiss, c.dismissed);
        // After Apply the dialog is still up, so it is popped down to let the next case pop it up
        // from scratch.
        if (XtIsManaged(rec->widget))
            rec->popdown(rec);
    }
}

// Let go off the button, that click is over; OK taken from the keyboard
// then applies as ever.
TEST_F(Framework, KeyboardOkAfterTheHeldClickWasLetGoElsewhere)
{
    dlmain_setup_text_validation(rec->widget, amount, DL_VAL_NUMERIC, "10", nullptr, nullptr, nullptr, nullptr);
    popup();
    ASSERT_NO_FATAL_FAILURE(answer_while_holding(amount, button(XmDIALOG_OK_BUTTON)));
    int x = 0, y = 0;
    // Fetches the root-window coordinates of amount's centre, which lie outside the OK button.
    vxdl::root_centre(amount, x, y);
    // Moves the pointer to those coordinates so the release happens off the OK button.
    XTestFakeMotionEvent(app().display, DefaultScreen(app().display), x, y, 0);
    vxdl::let_go();
    EXPECT_EQ(log_.apply, 0);
    // Return on the focused OK button activates it from the keyboard: apply once, then dismiss.
    vxdl::key(button(XmDIALOG_OK_BUTTON), "Return");
    EXPECT_EQ(log_.apply, 1);
    EXPECT_EQ(log_.dismiss, 1);
}

TEST_F(Framework, CancelAndWindowManagerClose)
{
    popup();
    // Cancel runs reset and then dismiss, and dismiss_notify pops the dialog down.
    vxdl::press(button(XmDIALOG_CANCEL_BUTTON));
    EXPECT_EQ(log_.reset, 1);
    EXPECT_EQ(log_.dismiss, 1);
    EXPECT_FALSE(XtIsManaged(rec->widget));
    popup();
    // The window-manager close needs the dialog mapped, so the test waits until it is shown.
    ASSERT_TRUE(vxdl::pump_until([&] { return vxdl::find_shown("testDialog") != nullptr; }));
    // Closing from the window manager dismisses without resetting.
    vxdl::wm_close(rec->widget);
    ASSERT_TRUE(vxdl::pump_until([&] { return log_.dismiss == 2; }));
    EXPECT_EQ(log_.reset, 1);
    EXPECT_FALSE(XtIsManaged(rec->widget));
}

TEST_F(Framework, PlacementModes)
{
    // mode is the placement mode. The flags say whether the expected x and y are centred on the
    // point, or whether the dialog's bottom sits at y.
    struct {
        int mode, x, y;
        bool centred_x, centred_y, bottom;
    } cases[] = {
        {1, 100, 120, false, false, false},
        {2, 400, 300, true, true, false},
        {3, 400, 300, true, false, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.mode);
        // Mode 1 puts the top-left corner at the point. Mode 2 centres the dialog on it. Mode 3
        // centres it across and puts its bottom edge at y.
        ASSERT_EQ(rec->popup(rec, c.x, c.y, c.mode, 5), 0);
        // The position is read from the dialog's shell, and the size from the dialog widget.
        Widget shell = dlmain_dialog_shell(rec->widget);
        ASSERT_TRUE(vxdl::pump_until([&] { return vxdl::find_shown("testDialog") != nullptr; }));
        Position sx = 0, sy = 0;
        Dimension w = 0, h = 0;
        XtVaGetValues(shell, XmNx, &sx, XmNy, &sy, nullptr);
        XtVaGetValues(rec->widget, XmNwidth, &w, XmNheight, &h, nullptr);
        // For example, with mode 2 at x 400 and a 200-pixel-wide dialog, the shell x is 400 - 100
        // = 300.
        EXPECT_EQ(sx, c.centred_x ? c.x - w / 2 : c.x);
        // With mode 3 at y 300 and a dialog 150 high, the shell y is 300 - 150 = 150.
        EXPECT_EQ(sy, c.centred_y ? c.y - h / 2 : c.bottom ? c.y - h : c.y);
        rec->popdown(rec);
    }
    // Mode 3 does not go above the top of the screen.
    rec->popup(rec, 400, 10, 3, 5);
    Position sy = -1;
    XtVaGetValues(dlmain_dialog_shell(rec->widget), XmNy, &sy, nullptr);
    EXPECT_EQ(sy, 0);
    rec->popdown(rec);

    // Near an edge of the screen the dialog is kept whole on it.
    const int sw = WidthOfScreen(XtScreen(rec->widget)), sh = HeightOfScreen(XtScreen(rec->widget));
    // Cases that would push the dialog off the screen: near the edges, far outside, and at mixed
    // corners.
    struct {
        int mode, x, y;
        bool left, top;  // at the left (top) edge, else at the right (bottom) one
    } edges[] = {
        {2, 5, 5, true, true},
        {1, -300, -40, true, true},
        {2, sw - 5, sh - 5, false, false},
        {1, sw - 10, sh - 10, false, false},
        {3, sw + 50, sh + 80, false, false},
        {2, 4, sh - 2, true, false},
    };
    // Each case is placed, waited on until shown, measured and popped down.
    for (auto &c : edges) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.x << "," << c.y);
        ASSERT_EQ(rec->popup(rec, c.x, c.y, c.mode, 5), 0);
        ASSERT_TRUE(vxdl::pump_until([&] { return vxdl::find_shown("testDialog") != nullptr; }));
        Position px = -1, py = -1;
        Dimension w = 0, h = 0;
        XtVaGetValues(dlmain_dialog_shell(rec->widget), XmNx, &px, XmNy, &py, nullptr);
        XtVaGetValues(rec->widget, XmNwidth, &w, XmNheight, &h, nullptr);
        // At the right edge the shell x is the screen width minus the dialog width, so the dialog
        // ends at the screen's last column.
        EXPECT_EQ(px, c.left ? 0 : sw - w);
        EXPECT_EQ(py, c.top ? 0 : sh - h);
        rec->popdown(rec);
    }
}

TEST_F(Framework, TitlesAndPopupRegistry)
{
    // The last popup argument picks the title kind. Kind 2 adds " - New" to the base title "Test".
    ASSERT_EQ(rec->popup(rec, 0, 0, 0, 2), 0);
    EXPECT_EQ(vxdl::shell_title(rec->widget), "Test - New");
    // A popped-up dialog is listed in the popup registry, here at index 0. An index past the end
    // gives null.
    EXPECT_EQ(dlmain_enquire_nth_popup(0), rec->widget);
    EXPECT_EQ(dlmain_enquire_nth_popup(1), nullptr);
    rec->popdown(rec);
    // Popping down removes it from the registry.
    EXPECT_EQ(dlmain_enquire_nth_popup(0), nullptr);
    // The suffix takes the place of the standard word for the next popup.
    dlmaim_setup_title_suffix("EMP");
    rec->popup(rec, 0, 0, 0, 1);
    EXPECT_EQ(vxdl::shell_title(rec->widget), "Test - EMP");
    rec->popdown(rec);  // clears the suffix
    // With the suffix gone, kind 1 gives " - Edit".
    rec->popup(rec, 0, 0, 0, 1);
    EXPECT_EQ(vxdl::shell_title(rec->widget), "Test - Edit");
    rec->popdown(rec);
    rec->popup(rec, 0, 0, 0, 5);
    // Kind 5 gives the bare title.
    EXPECT_EQ(vxdl::shell_title(rec->widget), "Test");
    rec->popdown(rec);
}

TEST_F(Framework, InsertionIntoRealFields)
{
    popup();
    vxdl::set_text(name, "x");
    XmTextFieldSetSelection(name, 0, 1, CurrentTime);
    // With "x" selected, inserting "max()" puts the selection inside the parentheses: the text
    // becomes "max(x)", with the cursor after the x at 5.
    dlmain_set_text_value(name, "max()", 6, 4, 0);
    EXPECT_EQ(vxdl::text(name), "max(x)");
    EXPECT_EQ(XmTextFieldGetInsertionPosition(name), 5);
    // A result longer than the field's maximum (30) changes nothing.
    std::string before = vxdl::text(name);
    // This text is 31 characters, one more than the name field's maximum of 30.
    dlmain_set_text_value(name, "0123456789012345678901234567890", 2, 3, 0);
    EXPECT_EQ(vxdl::text(name), before);
    // A null text also leaves the field as it was.
    dlmain_set_text_value(name, nullptr, 1, 1, 0);
    EXPECT_EQ(vxdl::text(name), before);
    // The newline is replaced by a space, and the cursor ends after "a b" at 3.
    dlmain_set_text_value(name, "a\nb", 1, 3, 0);
    EXPECT_EQ(vxdl::text(name), "a b");
    EXPECT_EQ(XmTextFieldGetInsertionPosition(name), 3);
    // The value comes back as an Xt-allocated copy, which the caller frees with XtFree.
    char *copy = dlmain_get_text_value(name);
    EXPECT_STREQ(copy, "a b");
    XtFree(copy);
}

// Option menu callback: it stores the entry's client data plus 100 in log_.apply, so pressing
// entry 2 leaves 102.
void unit_cb(Widget, XtPointer client, XtPointer)
{
    log_.apply = static_cast<int>(reinterpret_cast<long>(client)) + 100;
}

TEST_F(Framework, OptionMenusTogglesAndScales)
{
    // The entry values the option menu offers; dlmain_set_option and dlmain_get_option work in
    // these values.
    const int entries[] = {2, 3, 4};
    Widget om = dlmain_create_option_menu(form, "unitO", -1, 1, entries, "unitB", unit_cb);
    XtManageChild(om);
    Widget toggle = dlmain_create_toggle(form, "gridT", -1, 5);
    XtManageChild(toggle);
    Widget scale = dlmain_create_scale(form, "sourceSC", -1, 6, 0, 100, 0);
    XtManageChild(scale);
    popup();

    EXPECT_EQ(vxdl::label(XmOptionLabelGadget(om)), "OK");
    // Sets and reads back the entry whose value is 2; the history widget shown is that entry's
    // button.
    dlmain_set_option(om, 2);
    EXPECT_EQ(dlmain_get_option(om), 2);
    Widget shown = nullptr;
    XtVaGetValues(om, XmNmenuHistory, &shown, nullptr);
    EXPECT_EQ(vxdl::label(shown), "Close");
    // Pressing the shown entry runs unit_cb with that entry's value as client data.
    vxdl::press(shown);
    EXPECT_EQ(log_.apply, 102);
    dlmain_set_option(om, 7);  // no such entry: unchanged
    EXPECT_EQ(dlmain_get_option(om), 2);

    EXPECT_EQ(vxdl::label(toggle), "Reset");
    // Any nonzero value sets the toggle, and reading it back gives 1.
    dlmain_set_toggle(toggle, 5);
    EXPECT_EQ(dlmain_get_toggle(toggle), 1);
    dlmain_set_toggle(toggle, 0);
    EXPECT_EQ(dlmain_get_toggle(toggle), 0);

    // A real that goes through the scale unchanged comes back unchanged.
    for (double v : {0.29, 0.57, 1.0, 0.0}) {
        // Real values in the scale's range of 0 to 100 come back exactly equal after going through
        // the scale.
        dlmain_set_scale_real(scale, v);
        EXPECT_DOUBLE_EQ(dlmain_get_scale_real(scale), v);
    }
    dlmain_set_scale_real(scale, 7.5);  // beyond the range: shown at its end
    EXPECT_EQ(dlmain_get_scale(scale), 100);
    // A negative integer is held at the scale's minimum of 0.
    dlmain_set_scale(scale, -3);
    EXPECT_EQ(dlmain_get_scale(scale), 0);
}

// ---- borrowing ----------------------------------------------------------------------------------

int sub_setval_calls;
// Records the value most recently passed to sub_setval, so the test can check that the borrow
// passed its own pointer.
void *sub_setval_value;
// The dialog's own setval in the borrow test. It counts calls, keeps the value and reports
// success.
int sub_setval(DialogRecord *, void *value)
{
    sub_setval_calls++;
    sub_setval_value = value;
    return 0;
}

// The borrower's apply adds 10, so its runs can be told apart from apply_notify's, which add 1.
void borrower_apply(DialogRecord *, int *done)
{
    log_.apply += 10;
    *done = 1;
}

// The borrow handle. It is global because borrower_dismiss, a plain function, has to give it back.
DlSubDialog sub;

// The borrower's dismiss pops the dialog down and then gives it back, which puts the dialog's own
// procedures and mask back in the record.
void borrower_dismiss(DialogRecord *rec, int *done)
{
    rec->popdown(rec);
    dlmain_return_dialog(sub);
    *done = 1;
}

TEST_F(Framework, BorrowedDialogGetsItsRecordBack)
{
    // The dialog's own setval; the borrow calls it with the borrower's value.
    rec->setval = sub_setval;
    // The dialog's own mask, expected back after the return.
    rec->reference_mask = 0x8;
    DialogRecord *owner = &dlmain_dialogs[DL_ANNOTATION];
    // The owner's adopt maps an id to the record in the registry, so borrowing id 40 finds the
    // fixture's dialog.
    owner->adopt = [](DialogRecord *, int id) { return &dlmain_dialogs[id]; };
    int value = 7;
    DlSubNotify procs;
    procs.apply = borrower_apply;
    procs.dismiss = borrower_dismiss;
    procs.reset = borrower_dismiss;
    // With set_mask true, the borrower's mask takes the place of the dialog's own while borrowed.
    procs.reference_mask = 0x10;
    procs.set_mask = true;
    sub_setval_calls = 0;
    // The borrow shows the dialog and passes &value to its setval.
    DialogRecord *b = dlmain_borrow_dialog(sub, owner, 40, procs, &value, nullptr, 1);
    ASSERT_EQ(b, rec);
    EXPECT_EQ(sub_setval_calls, 1);
    EXPECT_EQ(sub_setval_value, &value);
    EXPECT_TRUE(XtIsManaged(rec->widget));
    // While borrowed, the record carries the borrower's mask.
    EXPECT_EQ(rec->reference_mask, 0x10u);
    // OK runs the borrower's apply and then its dismiss, which returns the dialog.
    vxdl::press(button(XmDIALOG_OK_BUTTON));
    EXPECT_EQ(log_.apply, 10);
    EXPECT_FALSE(XtIsManaged(rec->widget));
    // The dialog's own client is back.
    EXPECT_EQ(rec->apply, apply_notify);
    EXPECT_EQ(rec->dismiss, dismiss_notify);
    EXPECT_EQ(rec->reference_mask, 0x8u);
    // Returning the dialog clears the handle's record.
    EXPECT_EQ(sub.record, nullptr);
    popup();
    vxdl::press(button(XmDIALOG_OK_BUTTON));
    // Now OK runs apply_notify, which adds 1 to the 10 left by the borrower.
    EXPECT_EQ(log_.apply, 11);
}

}  // namespace

// ---- dialogs made when first needed ---------------------------------------------------------

namespace {

// Counts of calls to the counting methods and hook, with the parent create was given and the last
// value passed in.
struct Made {
    int creates = 0, made_hooks = 0, setvals = 0, getvals = 0, references = 0;
    Widget parent = nullptr;
    void *last_value = nullptr;
} made_;

// Create method: it records its parent and makes a type 2 prompt dialog named "madeLater" on it.
int counting_create(DialogRecord *rec, Widget parent)
{
    made_.creates++;
    made_.parent = parent;
    std::vector<Arg> args;
    // Fills the creation arguments for a type 2 dialog; its callbacks are attached after the
    // widget exists.
    dlmain_setup_dialog(2, args);
    rec->widget = XmCreatePromptDialog(parent, const_cast<char *>("madeLater"), args.data(),
                                       static_cast<Cardinal>(args.size()));
    dlmain_setup_dialog_callbacks(rec, 2);
    return 0;
}

int counting_setval(DialogRecord *rec, void *value)
{
    made_.setvals++;
    made_.last_value = value;
    return rec->widget ? 0 : -1;  // a dialog's own setval needs its widget
}

// Getval counterpart of counting_setval, failing the same way when there is no widget.
int counting_getval(DialogRecord *rec, void *value)
{
    made_.getvals++;
    made_.last_value = value;
    return rec->widget ? 0 : -1;
}

// Reference method; it fails without a widget, as setval does.
int counting_reference(DialogRecord *rec, void *)
{
    made_.references++;
    return rec->widget ? 0 : -1;
}

// The borrower's reference method. The distinct 5 shows which reference method the slot calls.
int borrower_reference(DialogRecord *, void *) { return 5; }

// Fixture: the DL_PRINTER record, given standard methods with id 41 and left to be made on
// app().other when first needed.
class MadeWhenNeeded : public testing::Test {
protected:
    DialogRecord *rec = nullptr;
    int value = 3;

    void SetUp() override
    {
        app();
        dlmain_clear_dialogs();
        made_ = Made{};
        // A registry slot is used, which lets dlmain_dialog_exists and the other readers find it.
        rec = &dlmain_dialogs[DL_PRINTER];
        // Installs the counting create, setval and getval along with the standard popup, popdown
        // and destroy.
        dlmain_std_record(rec, 41, counting_create, counting_setval, counting_getval);
        rec->reference = counting_reference;
        // The hook adds 1 if the widget exists when it runs and 100 if not, so a count of exactly
        // 1 shows it ran once, after the dialog was made.
        dlmain_make_when_needed(rec, app().other,
                                [](DialogRecord *r) { made_.made_hooks += r->widget ? 1 : 100; });
    }
    // Destroys a made dialog and empties the registry, so the pending make does not carry into the
    // next test.
    void TearDown() override
    {
        if (rec->widget)
            dlmain_std_destroy_dialog(rec);
        dlmain_clear_dialogs();
    }
};

// Whichever method or reader comes first makes the dialog once, on the
// parent it was left with, and is then answered by the dialog's own method.
TEST_F(MadeWhenNeeded, FirstUseMakesTheDialogOnceThenItsOwnMethodsAnswer)
{
    // One way of first using the dialog, with the counts of the dialog's own methods that first
    // use should leave, and whether it ends up shown.
    struct Case {
        const char *first;
        // std::function lets the table hold a uniform callable for each way of use.
        std::function<int(DialogRecord *, void *)> use;
        int setvals, getvals, references;
        bool shown;
    };
    const Case cases[] = {
        {"popup", [](DialogRecord *r, void *) { return r->popup(r, 0, 0, 0, 0); }, 0, 0, 0, true},
        {"setval", [](DialogRecord *r, void *v) { return r->setval(r, v); }, 1, 0, 0, false},
        {"getval", [](DialogRecord *r, void *v) { return r->getval(r, v); }, 0, 1, 0, false},
        {"reference", [](DialogRecord *r, void *v) { return r->reference(r, v); }, 0, 0, 1, false},
        {"widget reader", [](DialogRecord *r, void *) { return dlmain_dialog_widget(r) ? 0 : -1; }, 0, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        // Each case starts from a fresh record: the previous case's dialog is destroyed and the
        // record is left to be made again.
        TearDown();
        SetUp();
        EXPECT_EQ(rec->widget, nullptr);
        // Before first use, the dialog counts as existing while not yet made.
        EXPECT_TRUE(dlmain_dialog_exists(rec));
        EXPECT_TRUE(dlmain_dialog_unmade(rec));
        EXPECT_EQ(made_.creates, 0);
        // The first use makes the dialog and passes the call on to the dialog's own method, so
        // setval, getval and reference each run once. Popup and the widget reader call none of
        // them.
        EXPECT_EQ(c.use(rec, &value), 0);
        ASSERT_NE(rec->widget, nullptr);
        EXPECT_EQ(made_.creates, 1);
        EXPECT_EQ(made_.parent, app().other);
        EXPECT_EQ(made_.made_hooks, 1);
        EXPECT_EQ(made_.setvals, c.setvals);
        EXPECT_EQ(made_.getvals, c.getvals);
        EXPECT_EQ(made_.references, c.references);
        // Only the popup case leaves the dialog shown.
        EXPECT_EQ(XtIsManaged(rec->widget) != 0, c.shown);
        EXPECT_FALSE(dlmain_dialog_unmade(rec));
        // The dialog's own methods are back in the slot.
        EXPECT_EQ(rec->setval, counting_setval);
        EXPECT_EQ(rec->getval, counting_getval);
        EXPECT_EQ(rec->reference, counting_reference);
        EXPECT_EQ(rec->popup, dlmain_std_popup_dialog);
        EXPECT_EQ(rec->popdown, dlmain_std_popdown_dialog);
        EXPECT_EQ(rec->destroy, dlmain_std_destroy_dialog);
        // Using it again makes nothing more.
        Widget w = rec->widget;
        // A second use goes straight to the dialog's own methods and makes nothing.
        EXPECT_EQ(rec->popup(rec, 0, 0, 0, 0), 0);
        EXPECT_EQ(rec->setval(rec, &value), 0);
        // The second setval received this value, which shows it reached counting_setval.
        EXPECT_EQ(made_.last_value, &value);
        EXPECT_EQ(rec->widget, w);
        EXPECT_EQ(made_.creates, 1);
        EXPECT_EQ(made_.made_hooks, 1);
        EXPECT_TRUE(XtIsManaged(rec->widget));
        EXPECT_EQ(rec->popdown(rec), 0);
        EXPECT_FALSE(XtIsManaged(rec->widget));
    }
}

// Taking down or destroying a dialog never made makes nothing; a destroyed
// one is no longer owed, and one not left to be made does not exist.
TEST_F(MadeWhenNeeded, PopdownAndDestroyOfAnUnmadeDialogMakeNothing)
{
    // Popping down an unmade dialog fails with -1 and leaves it owed.
    EXPECT_EQ(rec->popdown(rec), -1);
    EXPECT_EQ(made_.creates, 0);
    EXPECT_TRUE(dlmain_dialog_unmade(rec));
    // Destroying an unmade dialog fails with -1 and drops the pending make, so it no longer
    // exists.
    EXPECT_EQ(rec->destroy(rec), -1);
    EXPECT_EQ(made_.creates, 0);
    EXPECT_FALSE(dlmain_dialog_exists(rec));
    EXPECT_EQ(dlmain_dialog_widget(rec), nullptr);
    // The destroy slot now holds the standard destroy.
    EXPECT_EQ(rec->destroy, dlmain_std_destroy_dialog);
    EXPECT_EQ(made_.creates, 0);
    // A slot never set up does not exist, and has no widget.
    EXPECT_FALSE(dlmain_dialog_exists(&dlmain_dialogs[DL_SCALE_OFFSET]));
    EXPECT_EQ(dlmain_dialog_widget(&dlmain_dialogs[DL_SCALE_OFFSET]), nullptr);
}

// Left to be made twice (start-up run again): nothing is made, the second
// parent holds, and the dialog's own methods are what the stand-ins call.
TEST_F(MadeWhenNeeded, LeftToBeMadeAgainMakesNothingAndTakesTheNewParent)
{
    // Leaving the dialog to be made again, this time with no hook, only changes the parent.
    dlmain_make_when_needed(rec, app().top);
    EXPECT_EQ(made_.creates, 0);
    EXPECT_EQ(rec->widget, nullptr);
    // The first setval makes the dialog on app().top and then runs the dialog's own setval.
    EXPECT_EQ(rec->setval(rec, &value), 0);
    EXPECT_EQ(made_.creates, 1);
    EXPECT_EQ(made_.setvals, 1);
    // The parent given last is the one used.
    EXPECT_EQ(made_.parent, app().top);
    EXPECT_EQ(rec->setval, counting_setval);
}

// Borrowed before it was ever shown: the borrow makes it, the borrower's
// own reference method holds while borrowed, and once given back the
// slot answers with the dialog's own methods and keeps its widget.
TEST_F(MadeWhenNeeded, BorrowedBeforeItWasShown)
{
    // The owner's adopt maps an id to its registry record, so borrowing id 41 finds the DL_PRINTER
    // dialog.
    DialogRecord *owner = &dlmain_dialogs[DL_ANNOTATION];
    owner->adopt = [](DialogRecord *, int id) { return &dlmain_dialogs[id]; };
    DlSubDialog borrowed;
    DlSubNotify procs;
    procs.apply = borrower_apply;
    procs.dismiss = borrower_dismiss;
    procs.reference = borrower_reference;
    // Borrowing an unmade dialog makes it, shows it and passes &value to its own setval.
    DialogRecord *b = dlmain_borrow_dialog(borrowed, owner, 41, procs, &value, nullptr, 1);
    ASSERT_EQ(b, rec);
    ASSERT_NE(rec->widget, nullptr);
    EXPECT_EQ(made_.creates, 1);
    EXPECT_EQ(made_.setvals, 1);
    EXPECT_EQ(made_.last_value, &value);
    EXPECT_TRUE(XtIsManaged(rec->widget));
    // While borrowed, the reference slot answers with the borrower's method, so counting_reference
    // is not called.
    EXPECT_EQ(rec->reference(rec, nullptr), 5);
    EXPECT_EQ(made_.references, 0);
    Widget w = rec->widget;
    rec->popdown(rec);
    // Giving the dialog back keeps its widget; only the methods change back.
    dlmain_return_dialog(borrowed);
    EXPECT_EQ(rec->widget, w);
    // After the return, reference answers through counting_reference, which succeeds now that the
    // widget exists.
    EXPECT_EQ(rec->reference(rec, nullptr), 0);
    EXPECT_EQ(made_.references, 1);
    EXPECT_EQ(rec->getval(rec, &value), 0);
    EXPECT_EQ(made_.getvals, 1);
    // Popping up after the return makes nothing new, and the hook still shows a single run.
    EXPECT_EQ(rec->popup(rec, 0, 0, 0, 0), 0);
    EXPECT_EQ(made_.creates, 1);
    EXPECT_EQ(made_.made_hooks, 1);
}

}  // namespace
