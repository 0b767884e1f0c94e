// The multi-line text dialog under Xvfb: the text shown and read back
// trimmed, lines kept, the maximum length of the use honoured.

#include "dltestkit.h"  // first: gtest before the X headers

#include "dlmtext.h"

#include <Xm/Text.h>

namespace {

TEST(MultiLineText, ShowsAndReadsBackTheText)
{
    vxdl::app();
    DialogRecord *rec = &dlmain_dialogs[DL_LONG_TEXT];
    dlmtext_initialise_mtext_dialog(rec);
    ASSERT_EQ(rec->create(rec, vxdl::app().top), 0);
    Widget text = vxdl::find(rec->widget, "mtextT");
    ASSERT_NE(text, nullptr);
    struct Case {
        const char *in;
        int maximum;
        const char *typed;  // replaces the text when set
        const char *out;
    } cases[] = {
        {"first line\nsecond line", 80, nullptr, "first line\nsecond line"},
        {"abc", 80, "  \n  spaced out \n\n", "spaced out"},
        {"0123456789ABCDEF", 10, nullptr, "0123456789"},  // cut to the use's maximum
    };
    for (const Case &c : cases) {
        DlMtextValue v{};
        strcpy(v.text, c.in);
        v.maximum_length = c.maximum;
        ASSERT_EQ(rec->setval(rec, &v), 0);
        ASSERT_EQ(rec->popup(rec, 20, 20, 1, 4), 0);
        ASSERT_TRUE(vxdl::wait_viewable(rec->widget));
        EXPECT_EQ(XmTextGetInsertionPosition(text), 0);
        if (c.typed)
            XmTextSetString(text, const_cast<char *>(c.typed));
        DlMtextValue out{};
        out.maximum_length = c.maximum;
        ASSERT_EQ(rec->getval(rec, &out), 0);
        EXPECT_STREQ(out.text, c.out) << c.in;
        rec->popdown(rec);
        vxdl::pump_idle();
    }
    int most = 0;
    XtVaGetValues(text, XmNmaxLength, &most, nullptr);
    EXPECT_EQ(most, 10);
}

}  // namespace
