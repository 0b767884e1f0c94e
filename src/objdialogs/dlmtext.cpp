// The multi-line text dialog (23).

#include "dlmtext.h"

#include "dlkit.h"

#include <Xm/SelectioB.h>
#include <Xm/Text.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int ID = DL_LONG_TEXT;
constexpr int HELP_ID = 310;

Widget text_widget = nullptr;

// Blanks, tabs and line ends at both ends go.
std::string trimmed(const char *raw)
{
    // A null string from the widget counts as empty.
    const std::string t = raw ? raw : "";
    const char *space = " \t\r\n";
    const size_t a = t.find_first_not_of(space);
    // Text of only blanks, tabs and line ends becomes empty; "  ab\n" becomes "ab".
    return a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(space) - a + 1);
}

int create_dialog(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "mtext", ID, 1, DL_MODELESS);
    finish_dialog(rec, 1, HELP_ID, DL_NO_FORM);
    Arg args[4];
    int n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), n++;
    XtSetArg(args[n], XmNmaxLength, DL_MTEXT_MAX), n++;
    XtSetArg(args[n], XmNrows, 10), n++;
    XtSetArg(args[n], XmNcolumns, 60), n++;
    text_widget = XmCreateScrolledText(rec->widget, const_cast<char *>("mtextT"), args, static_cast<Cardinal>(n));
    if (dlmain_data_font)
        XtVaSetValues(text_widget, XmNfontList, dlmain_data_font, nullptr);
    XtManageChild(text_widget);
    return 0;
}

int setval_dialog(DialogRecord *, void *value)
{
    const auto *v = static_cast<const DlMtextValue *>(value);
    // Returns -1 for a missing value or before the text widget exists.
    if (!v || !text_widget)
        return -1;
    // The per-use limit is kept within 1..DL_MTEXT_MAX, e.g. 0 becomes 1 and 10000 becomes 8192,
    // and the widget then refuses longer typing.
    const int most = std::clamp(v->maximum_length, 1, DL_MTEXT_MAX);
    XtVaSetValues(text_widget, XmNmaxLength, most, nullptr);
    // At most min(sizeof text, most) characters are read, so an unterminated or overlong stored
    // text shows cut to the limit.
    const std::string text(v->text, strnlen(v->text, std::min<size_t>(sizeof v->text, size_t(most))));
    XmTextSetString(text_widget, const_cast<char *>(text.c_str()));
    // The caret and the view start at the top of the text.
    XmTextSetInsertionPosition(text_widget, 0);
    XmTextShowPosition(text_widget, 0);
    return 0;
}

int getval_dialog(DialogRecord *, void *value)
{
    auto *v = static_cast<DlMtextValue *>(value);
    if (!v || !text_widget)
        return -1;
    char *raw = XmTextGetString(text_widget);
    const std::string text = trimmed(raw);
    // The widget's copy is freed only after it has been copied into the trimmed string.
    XtFree(raw);
    // Here a negative maximum becomes 0, unlike setval's lower bound of 1, and the bound passed
    // below is one more, e.g. 21 for a maximum of 20.
    const size_t most = std::min<size_t>(std::max(v->maximum_length, 0), DL_MTEXT_MAX);
    dl_copy_bounded(v->text, most + 1, text);
    return 0;
}

}  // namespace

void dlmtext_initialise_mtext_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create_dialog, setval_dialog, getval_dialog);
}
