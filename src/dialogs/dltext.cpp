// Text fields: getting and inserting text, declarative validation with the
// shared text-error box, and the column-name qualification helpers.

#include "dlmain.h"

#include "dlmess.h"
#include "dlmsgs.h"
#include "vxutil.h"

#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>

// Shared flags: the first stops focus-loss validation, the second stops blank mandatory fields
// from being reported, the third keeps OK and Apply as they are while errors come and go.
extern int inhibit_text_validation;
extern int inhibit_mandatory_checking;
extern int apply_prohibited;

// ---- getting and setting text -------------------------------------------------------

char *dlmain_get_text_value(Widget w)
{
    // The string comes from the Motif get-string calls and must be freed with XtFree; a null
    // widget or a widget that is neither Text nor TextField gives null.
    if (!w)
        return nullptr;
    if (XmIsTextField(w))
        return XmTextFieldGetString(w);
    if (XmIsText(w))
        return XmTextGetString(w);
    return nullptr;
}

// Locale text to characters and back.  Text that is not valid in the
// locale is taken byte by byte, so that it comes back unchanged.
static bool to_wide(const char *text, std::wstring &out)
{
    out.clear();
    mbstate_t st{};
    const char *p = text;
    size_t left = strlen(text);
    while (left > 0) {
        wchar_t wc;
        size_t n = mbrtowc(&wc, p, left, &st);
        // One invalid sequence makes the whole text restart as one wide character per byte, and
        // the false return tells from_wide to map it back byte for byte.
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            out.clear();
            for (const char *q = text; *q; q++)
                out += static_cast<wchar_t>(static_cast<unsigned char>(*q));
            return false;
        }
        if (n == 0)
            break;
        out += wc;
        p += n;
        left -= n;
    }
    return true;
}

static std::string from_wide(const std::wstring &text, bool bytes)
{
    std::string out;
    // Byte mode undoes to_wide's fallback exactly; otherwise a character the locale cannot encode
    // becomes "?".
    if (bytes) {
        for (wchar_t c : text)
            out += static_cast<char>(c);
        return out;
    }
    mbstate_t st{};
    char buf[MB_LEN_MAX];
    for (wchar_t c : text) {
        size_t n = wcrtomb(buf, c, &st);
        if (n == static_cast<size_t>(-1))
            out += '?';
        else
            out.append(buf, n);
    }
    return out;
}

static bool assign_char(wchar_t c)
{
    // The characters after which insert mode 4 puts an "=" before the inserted text.
    return iswalnum(c) || c == L'#' || c == L'_' || c == L'%';
}

bool dlmain_compose_insertion(const std::wstring &current, long cursor, long sel_left, long sel_right,
                              const std::wstring &insert, int insert_mode, int cursor_mode, long position,
                              long max_length, DlInsertion &out)
{
    const long len = static_cast<long>(current.size());
    // Cursor and selection are clamped into the text, so stale positions past its end insert at
    // the end.
    cursor = std::clamp(cursor, 0L, len);
    sel_left = std::clamp(sel_left, 0L, len);
    sel_right = std::clamp(sel_right, 0L, len);
    const bool has_sel = sel_left < sel_right;

    std::wstring ins = insert;
    // Every mode except 7 turns newlines into spaces.
    if (insert_mode != 7)
        std::replace(ins.begin(), ins.end(), L'\n', L' ');
    if (insert_mode == 6) {
        // A call template keeps its name only: "max()" inserts "max".
        size_t open = ins.rfind(L'(');
        if (open != std::wstring::npos) {
            size_t close = ins.find(L')', open);
            if (close != std::wstring::npos &&
                std::none_of(ins.begin() + open + 1, ins.begin() + close, [](wchar_t c) { return iswalnum(c); }))
                ins.resize(open);
        }
    }

    std::wstring result;
    long start = 0, after = 0, close_paren = -1;
    switch (insert_mode) {
    // Modes 1 and 7 replace the whole text with the insertion.
    case 1:
    case 7:
        result = ins;
        after = static_cast<long>(ins.size());
        break;
    case 5:
    // Modes 5 and 6 wrap the selection, or the whole text when nothing is selected: "a+b" with "b"
    // selected and "max" inserted gives "a+max(b)", start 2, after 8, close_paren 7.
    case 6: {
        std::wstring wrapped, base = current;
        long at = 0;
        if (has_sel) {
            wrapped = current.substr(sel_left, sel_right - sel_left);
            base.erase(sel_left, sel_right - sel_left);
            at = sel_left;
        } else {
            wrapped = current;
            base.clear();
        }
        std::wstring piece = ins + L"(" + wrapped + L")";
        result = base;
        result.insert(at, piece);
        start = at;
        after = at + static_cast<long>(piece.size());
        close_paren = after - 1;
        break;
    }
    default: {
        std::wstring piece = ins;
        // Mode 3 adds a comma unless the cursor is at the start or just after one; mode 4 adds "="
        // after a name character, so "x" plus "5" with the cursor at the end gives "x=5".
        if (insert_mode == 3 && cursor > 0 && current[cursor - 1] != L',')
            piece = L"," + piece;
        else if (insert_mode == 4 && cursor > 0 && assign_char(current[cursor - 1]))
            piece = L"=" + piece;
        result = current;
        result.insert(cursor, piece);
        start = cursor;
        after = cursor + static_cast<long>(piece.size());
        break;
    }
    }
    // The result may hold at most the field's maximum length, and never more than 4095 characters;
    // when longer, nothing is changed and false is returned.
    const long limit = max_length > 0 ? std::min(max_length, 4095L) : 4095L;
    if (static_cast<long>(result.size()) > limit)
        return false;

    long cur;
    switch (cursor_mode) {
    case 1:
        // Cursor mode 1 gives -1, which tells the caller to leave the insertion point alone.
        cur = -1;
        break;
    case 2:
        // Mode 2 puts the cursor at the start of the insertion, or at 0 when the whole text was
        // replaced.
        cur = insert_mode == 1 || insert_mode == 7 ? 0 : start;
        break;
    case 3:
        cur = after;
        break;
    case 4:
        if (insert_mode == 5)
            cur = close_paren;
        else if (insert_mode == 6)
            cur = std::max(0L, static_cast<long>(result.size()) - 1);
        else {
            cur = after;
            // An insertion ending in an empty pair lands the cursor inside it: "''" inserted at 0
            // gives after 2 and cursor 1.
            for (const wchar_t *pair : {L"''", L"\"\"", L"()", L"[]", L"{}"})
                if (ins.size() >= 2 && ins.compare(ins.size() - 2, 2, pair) == 0) {
                    cur--;
                    break;
                }
        }
        break;
    default:
        // Any other cursor mode takes the caller's position, clamped into the new text.
        cur = std::clamp(position, 0L, static_cast<long>(result.size()));
        break;
    }
    out.text = std::move(result);
    out.cursor = cur;
    return true;
}

static void replace_text(Widget w, const char *text)
{
    if (XmIsTextField(w))
        XmTextFieldSetString(w, const_cast<char *>(text));
    else if (XmIsText(w))
        XmTextSetString(w, const_cast<char *>(text));
}

void dlmain_set_text_value(Widget w, const char *text, int insert_mode, int cursor_mode, int position)
{
    if (!w || !text || !(XmIsTextField(w) || XmIsText(w)))
        return;
    bool field = XmIsTextField(w);
    char *raw = dlmain_get_text_value(w);
    std::wstring current, insert;
    // Either text being invalid in the locale makes the result go back byte for byte, so the
    // invalid bytes survive unchanged.
    bool valid = to_wide(raw ? raw : "", current);
    XtFree(raw);
    valid = to_wide(text, insert) && valid;
    XmTextPosition cursor = field ? XmTextFieldGetInsertionPosition(w) : XmTextGetInsertionPosition(w);
    XmTextPosition left = 0, right = 0;
    Boolean sel = field ? XmTextFieldGetSelectionPosition(w, &left, &right) : XmTextGetSelectionPosition(w, &left, &right);
    // Without a selection both ends are 0, which compose_insertion treats as no selection.
    if (!sel)
        left = right = 0;
    int max_length = 0;
    XtVaGetValues(w, XmNmaxLength, &max_length, nullptr);
    DlInsertion ins;
    if (!dlmain_compose_insertion(current, cursor, left, right, insert, insert_mode, cursor_mode, position,
                                  max_length, ins)) {
        // A too-long result keeps the field as it was and only rings the bell.
        XBell(XtDisplay(w), 50);
        return;
    }
    replace_text(w, from_wide(ins.text, !valid).c_str());
    if (ins.cursor >= 0) {
        if (field)
            XmTextFieldSetInsertionPosition(w, ins.cursor);
        else
            XmTextSetInsertionPosition(w, ins.cursor);
    }
}

// ---- validation -----------------------------------------------------------------------

static bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// A decimal number (no hex, no infinities); the whole text must read.
static bool read_number(const std::string &text, double &value)
{
    // Any x, X, p or P refuses the text, keeping strtod from reading hexadecimal numbers or
    // exponents.
    if (text.find_first_of("xXpP") != std::string::npos)
        return false;
    const char *s = text.c_str();
    char *end = nullptr;
    errno = 0;
    value = strtod(s, &end);
    // Text that does not start a number, overflows, or reads as an infinity or NaN is refused.
    if (end == s || errno == ERANGE || !std::isfinite(value))
        return false;
    while (is_blank(*end))
        end++;
    // Trailing blanks are allowed after the number; anything else is not.
    return *end == '\0';
}

DlCheck dlmain_check_text(const DlValidation &v, const char *text, bool mandatory_checked)
{
    DlCheck r;
    std::string t = text ? text : "";
    // Trailing blanks are always dropped; only LTRIM also drops leading ones, and only it marks
    // the text for rewriting on its own.
    while (!t.empty() && is_blank(t.back()))
        t.pop_back();
    if (v.flags & DL_VAL_LTRIM) {
        size_t p = 0;
        while (p < t.size() && is_blank(t[p]))
            p++;
        t.erase(0, p);
        r.rewrite = true;
    }
    const bool blank = t.empty();
    auto finish = [&](int error, const std::string &arg) {
        r.error = error;
        r.argument = arg;
        r.text = t;
        return r;
    };
    // Error codes: 7 blank mandatory field, 8 below minimum, 9 above maximum, 10 not numeric, 12
    // bad database name, -1 refused by the field's own check. A blank mandatory field reports
    // nothing while mandatory checking is off.
    if (blank) {
        if (v.flags & DL_VAL_MANDATORY)
            return finish(mandatory_checked ? 7 : 0, "");
        if (v.flags & DL_VAL_DEFAULT) {
            // A blank field takes its default, which then goes through the upper-casing below but
            // not through the numeric checks, since blank is still true.
            t = v.default_text;
            r.rewrite = true;
        }
    }
    if (!blank && (v.flags & DL_VAL_NUMERIC)) {
        double value = 0;
        if (!read_number(t, value))
            return finish(t == "NULL" ? 0 : 10, t);
        double bound = 0;
        if (v.flags & DL_VAL_RANGE) {
            // The range is checked on the value before truncation, so "10.5" against a maximum of
            // "10" is refused.
            if (!v.minimum.empty() && read_number(v.minimum, bound) && value < bound)
                return finish(8, v.minimum);
            if (!v.maximum.empty() && read_number(v.maximum, bound) && value > bound)
                return finish(9, v.maximum);
        }
        if (v.flags & DL_VAL_INTEGER) {
            double whole = std::trunc(value);
            // A whole number must fit the int it is read into.
            if (whole < static_cast<double>(INT_MIN))
                return finish(8, v.minimum.empty() ? std::to_string(INT_MIN) : v.minimum);
            if (whole > static_cast<double>(INT_MAX))
                return finish(9, v.maximum.empty() ? std::to_string(INT_MAX) : v.maximum);
            char buf[400];
            // The whole part is written back as plain digits: "3.7" becomes "3", and "-0.4"
            // becomes "0" rather than "-0".
            snprintf(buf, sizeof buf, "%.0f", whole == 0 ? 0.0 : whole);
            t = buf;
            r.rewrite = true;
        }
    } else {
        if (v.flags & DL_VAL_UPPER) {
            std::vector<char> buf(t.begin(), t.end());
            buf.push_back('\0');
            strupper(buf.data(), buf.data());
            t = buf.data();
            r.rewrite = true;
        }
        if (!blank && (v.flags & DL_VAL_DBNAME)) {
            std::vector<char> buf(t.begin(), t.end());
            buf.push_back('\0');
            // The name is checked without its qualifiers, on a copy: the field keeps the text as
            // typed.
            remove_qualification(buf.data());
            if (!check_dbname(buf.data()))
                return finish(12, t);
        }
    }
    if (v.check && !v.check(t.c_str()))
        return finish(-1, t);
    return finish(0, "");
}

// The shared text-error box and the field whose error it shows.
static Widget texterror = nullptr;
// The field whose error is on show, its enclosing selection box and the default to put back when
// the box is answered.
static Widget pending_field = nullptr;
static Widget pending_box = nullptr;
static std::string pending_default;

static Widget enclosing_selection_box(Widget w)
{
    // Walks up from the field, stopping at its shell, so a box in another window is never taken.
    for (Widget p = w; p && !XtIsShell(p); p = XtParent(p))
        if (XmIsSelectionBox(p))
            return p;
    return nullptr;
}

static void set_ok_apply_sensitive(Widget box, bool sensitive)
{
    if (!box)
        return;
    // Only managed buttons are touched; boxes without an Apply button skip it.
    for (unsigned char which : {XmDIALOG_OK_BUTTON, XmDIALOG_APPLY_BUTTON}) {
        Widget b = XmSelectionBoxGetChild(box, which);
        if (b && XtIsManaged(b))
            XtSetSensitive(b, sensitive ? True : False);
    }
}

// A click on OK or Apply can outlive the box: its press takes the focus
// from a bad field, which shows the box and greys the buttons; answered
// from the keyboard with the pointer button still down, the box makes
// them sensitive again and the release would find its button armed, and
// apply the default the box has just put back.  Such a click applies
// nothing: the next pointer press starts a fresh one.
static bool held_at_answer = false;  // a pointer button was down when the box was answered
// answer_time lets dlmain_text_error_outlived reject releases that happened before the answer.
static Time answer_time = 0;         // the server time of that answer
static XtAppContext press_watched = nullptr;

static void press_watch_hook(Widget, XtPointer, String, XEvent *event, String *, Cardinal *)
{
    // Installed as an action hook, so every new pointer press in the application ends the held
    // click.
    if (event && event->type == ButtonPress)
        held_at_answer = false;
}

// Whether a pointer button (other than one this event lets go of) is down
// at the event, and the event's time.
static bool pointer_button_down(const XEvent *event, Time *when)
{
    constexpr unsigned buttons = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
    if (!event)
        return false;
    switch (event->type) {
    case KeyPress:
    case KeyRelease:
        *when = event->xkey.time;
        return (event->xkey.state & buttons) != 0;
    case ButtonPress:
    case ButtonRelease: {
        unsigned b = event->xbutton.button;
        // In a button event the state is taken before the event, so the button being pressed or
        // released is masked out: releasing button 1 alone counts as no button down.
        unsigned own = b >= 1 && b <= 5 ? Button1Mask << (b - 1) : 0;
        *when = event->xbutton.time;
        return (event->xbutton.state & buttons & ~own) != 0;
    }
    default:
        return false;
    }
}

// Returns 1 once, for the first release at or after the answer, and then clears the flag.
int dlmain_text_error_outlived(const XEvent *activation)
{
    if (!held_at_answer || !activation || activation->type != ButtonRelease)
        return 0;
    // Server times are 32-bit milliseconds that wrap; a release from before
    // the answer (or one made up without a time) is not that click's.
    if (static_cast<int32_t>(static_cast<uint32_t>(activation->xbutton.time - answer_time)) < 0)
        return 0;
    held_at_answer = false;
    return 1;
}

static void text_error_ok_cb(Widget, XtPointer, XtPointer call)
{
    auto *cbs = static_cast<XmAnyCallbackStruct *>(call);
    Time when = 0;
    if (pointer_button_down(cbs ? cbs->event : nullptr, &when)) {
        held_at_answer = true;
        answer_time = when;
    }
    // Answering the box puts the field's default back in place of the bad text.
    if (pending_field)
        replace_text(pending_field, pending_default.c_str());
    if (!apply_prohibited)
        set_ok_apply_sensitive(pending_box, true);
    // The error is settled: no field is pending and the box is hidden, so
    // dlmain_text_error_pending reports 0.
    pending_field = pending_box = nullptr;
    pending_default.clear();
    if (texterror)
        XtUnmanageChild(texterror);
}

static void text_error_destroyed_cb(Widget, XtPointer, XtPointer)
{
    // A destroyed box is made again on next use; the pending field is dropped with it.
    texterror = nullptr;
    pending_field = pending_box = nullptr;
}

// The box is made on its parent when first shown or asked for: start-up
// only notes the parent, so the windows come up without waiting for it.
static Widget texterror_parent = nullptr;

static void text_error_parent_destroyed_cb(Widget, XtPointer, XtPointer) { texterror_parent = nullptr; }

static Widget make_text_error_box()
{
    // Built once per parent; with no parent noted yet, null is returned and no error can be shown.
    if (texterror || !texterror_parent)
        return texterror;
    std::vector<Arg> args;
    XmString title = dlmain_setup_modal_box(vx_msg(dlmain_catd, DL_TEXT_ERROR_TITLE), args);
    texterror = XmCreateErrorDialog(texterror_parent, const_cast<char *>("textInput"), args.data(),
                                    static_cast<Cardinal>(args.size()));
    XmStringFree(title);
    // OK is the box's only answer.
    XtUnmanageChild(XmMessageBoxGetChild(texterror, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(texterror, XmDIALOG_HELP_BUTTON));
    XtAddCallback(texterror, XmNokCallback, text_error_ok_cb, nullptr);
    XtAddCallback(texterror, XmNdestroyCallback, text_error_destroyed_cb, nullptr);
    Widget shell = dlmain_dialog_shell(texterror);
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    Atom del = XmInternAtom(XtDisplay(shell), const_cast<char *>("WM_DELETE_WINDOW"), False);
    // Closing the box from the window manager runs the same answer as OK, so the default is still
    // put back.
    XmAddWMProtocolCallback(shell, del, text_error_ok_cb, nullptr);
    return texterror;
}

void dlmain_create_text_error_box(Widget toplevel)
{
    // A box built on another top level is destroyed, so the next one is made on the new parent.
    if (texterror && XtParent(dlmain_dialog_shell(texterror)) != toplevel) {
        XtDestroyWidget(dlmain_dialog_shell(texterror));
        texterror = nullptr;
    }
    if (texterror_parent != toplevel) {
        if (texterror_parent)
            XtRemoveCallback(texterror_parent, XmNdestroyCallback, text_error_parent_destroyed_cb, nullptr);
        texterror_parent = toplevel;
        if (toplevel)
            XtAddCallback(toplevel, XmNdestroyCallback, text_error_parent_destroyed_cb, nullptr);
    }
    if (!toplevel)
        return;
    XtAppContext app = XtWidgetToApplicationContext(toplevel);
    // The press hook is added once per application context.
    if (app != press_watched) {
        XtAppAddActionHook(app, press_watch_hook, nullptr);
        press_watched = app;
    }
}

Widget dlmain_text_error_box()
{
    return make_text_error_box();
}

int dlmain_text_error_pending()
{
    // An error is pending while the box is on screen.
    return texterror && XtIsManaged(texterror) ? 1 : 0;
}

static std::string error_text(const DlValidation &v, const DlCheck &r)
{
    const char *arg = r.argument.c_str();
    switch (r.error) {
    case 7: return vx_msgf(dlmain_catd, DL_ERR_MANDATORY);
    case 8: return vx_msgf(dlmain_catd, DL_ERR_BELOW_MINIMUM, arg);
    case 9: return vx_msgf(dlmain_catd, DL_ERR_ABOVE_MAXIMUM, arg);
    case 10: return vx_msgf(dlmain_catd, DL_ERR_NOT_NUMERIC, arg);
    case 12: return vx_msgf(dlmain_catd, DL_ERR_BAD_DBNAME, arg);
    default: break;
    }
    // The dialog's own format takes the text, or nothing; any other
    // conversion is shown as it stands rather than formatted.
    std::string sig;
    // The message format is used as a format only when its conversions are exactly one %s, or
    // none; any other conversions are shown as literal text.
    if (vx_format_signature(v.message_format.c_str(), sig) && sig == "s")
        return vx_msg_vformat(v.message_format.c_str(), arg);
    if (vx_format_signature(v.message_format.c_str(), sig) && sig.empty())
        return vx_msg_vformat(v.message_format.c_str());
    return v.message_format;
}

static void show_text_error(const DlValidation &v, const DlCheck &r)
{
    if (!make_text_error_box())
        return;
    XmString s = dlmess_fitted_text(XmMessageBoxGetChild(texterror, XmDIALOG_MESSAGE_LABEL), error_text(v, r));
    XtVaSetValues(texterror, XmNmessageString, s, nullptr);
    XmStringFree(s);
    // OK and Apply of the field's selection box are greyed until the error is answered, unless
    // apply_prohibited.
    pending_box = enclosing_selection_box(v.text);
    if (!apply_prohibited)
        set_ok_apply_sensitive(pending_box, false);
    pending_field = v.text;
    pending_default = v.default_text;
    Dimension width = 0;
    XtVaGetValues(v.text, XmNwidth, &width, nullptr);
    int x = 0, y = 0;
    // The box is placed by the field's position and width on the root window when that can be
    // worked out, otherwise by default.
    const bool placed = dlmain_root_place(v.text, width, 0, &x, &y);
    dlmain_setup_popup_position(texterror, x, y, placed ? 1 : 0);
    XtManageChild(texterror);
}

static void validate_field(DlValidation *v)
{
    // Hidden or greyed fields are never checked.
    if (inhibit_text_validation || !XtIsManaged(v->text) || !XtIsSensitive(v->text))
        return;
    char *raw = dlmain_get_text_value(v->text);
    DlCheck r = dlmain_check_text(*v, raw, !inhibit_mandatory_checking);
    // The field is rewritten only when the checked text differs, so an unchanged field keeps its
    // cursor and selection.
    if (r.rewrite && (!raw || r.text != raw))
        replace_text(v->text, r.text.c_str());
    XtFree(raw);
    if (r.error)
        show_text_error(*v, r);
}

static void losing_focus_cb(Widget, XtPointer client, XtPointer)
{
    validate_field(static_cast<DlValidation *>(client));
}

static DlValidation *chain_of(Widget dialog)
{
    // The dialog's user data holds the head of its validation list, newest entry first.
    return dialog ? reinterpret_cast<DlValidation *>(dlmain_get_user_data(dialog)) : nullptr;
}

static void free_chain(Widget dialog, bool remove_callbacks)
{
    DlValidation *v = chain_of(dialog);
    while (v) {
        DlValidation *next = v->next;
        // Callbacks are removed only while the widgets still live; on dialog destruction they are
        // skipped.
        if (remove_callbacks)
            XtRemoveCallback(v->text, XmNlosingFocusCallback, losing_focus_cb, v);
        // Freeing the field's entry drops it as the pending field, so the error box's answer does
        // not write to it.
        if (pending_field == v->text)
            pending_field = nullptr;
        delete v;
        v = next;
    }
    dlmain_set_user_data(dialog, 0);
}

static void dialog_destroyed_cb(Widget w, XtPointer, XtPointer)
{
    free_chain(w, false);
}

void dlmain_setup_text_validation(Widget dialog, Widget text, unsigned flags, const char *default_text,
                                  const char *minimum, const char *maximum, DlCheckProc check,
                                  const char *message_format)
{
    if (!dialog || !text)
        return;
    // The new entry becomes the head, linked to the previous chain; null strings are stored as
    // empty.
    auto *v = new DlValidation{text,
                               flags,
                               default_text ? default_text : "",
                               minimum ? minimum : "",
                               maximum ? maximum : "",
                               check,
                               message_format ? message_format : "",
                               chain_of(dialog)};
    dlmain_set_user_data(dialog, reinterpret_cast<long>(v));
    XtAddCallback(text, XmNlosingFocusCallback, losing_focus_cb, v);
    // Removing before adding keeps exactly one destroy callback, however many fields are
    // registered.
    XtRemoveCallback(dialog, XmNdestroyCallback, dialog_destroyed_cb, nullptr);
    XtAddCallback(dialog, XmNdestroyCallback, dialog_destroyed_cb, nullptr);
}

void dlmain_set_validation_default(Widget dialog, Widget text, const char *default_text)
{
    // Every entry for that field takes the new default.
    for (DlValidation *v = chain_of(dialog); v; v = v->next)
        if (v->text == text)
            v->default_text = default_text ? default_text : "";
}

void dlmain_free_all_validations(DialogRecord *rec)
{
    if (rec->widget)
        free_chain(rec->widget, true);
}

int dlmain_validate_dialog(Widget dialog)
{
    // Blank mandatory fields are reported only during this pass; focus-loss checks skip them
    // afterwards.
    inhibit_mandatory_checking = 0;
    // The pass stops at the first field that shows an error; with a box already pending, no field
    // is checked and 0 is returned.
    for (DlValidation *v = chain_of(dialog); v && !dlmain_text_error_pending(); v = v->next)
        validate_field(v);
    inhibit_mandatory_checking = 1;
    return dlmain_text_error_pending() ? 0 : 1;
}

// ---- column names ----------------------------------------------------------------------

const char *qualify_column_name(const char *table, const char *column)
{
    // The name lives in one static buffer, overwritten by each call and cut at 127 characters.
    static char name[128];
    snprintf(name, sizeof name, "%s.%s", table ? table : "", column ? column : "");
    return name;
}

char *remove_qualification(char *text)
{
    if (!text)
        return text;
    static const char delimiters[] = "<>= \",:()[]+-/*";
    // Works in place; run marks where the current word starts in the output, so a qualifier can be
    // cut back to it.
    size_t out = 0, run = 0;
    bool quoted = false;
    for (size_t in = 0; text[in]; in++) {
        char c = text[in];
        // Quoted text is copied as it stands, up to and including the closing quote.
        if (quoted) {
            text[out++] = c;
            if (c == '\'')
                quoted = false;
            run = out;
            continue;
        }
        if (c == '\'') {
            quoted = true;
            text[out++] = c;
            run = out;
            continue;
        }
        if (strchr(delimiters, c)) {
            text[out++] = c;
            run = out;
            continue;
        }
        if (c == '.') {
            // A dot is a decimal point when its word starts with a digit, or, with no word before
            // it, when a digit follows: "1.5" and ".5" are kept.
            bool number = run < out ? isdigit(static_cast<unsigned char>(text[run])) != 0
                                    : isdigit(static_cast<unsigned char>(text[in + 1])) != 0;
            if (number)
                text[out++] = c;
            else
                out = run;
            continue;
        }
        text[out++] = c;
    }
    text[out] = '\0';
    return text;
}
