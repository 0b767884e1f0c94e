// The marker values dialog on the test display: the read-outs land in
// their row and column, the z columns push marker 2's columns right, a
// reset empties every field, and a long value shows cut to the field.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "dlkit.h"
#include "dlmkval.h"
#include "dltestkit.h"
#include "fmtdialogs.h"

#include <Xm/TextF.h>

#include <cstring>
#include <string>

namespace {

DialogRecord *dialog = nullptr;

void set_entry(MarkerValue &v, int marker, int dataset, const char *x, const char *y, const char *z)
{
    MarkerEntry &e = v.entry[marker][dataset];
    e.set = 1;
    strcpy(e.label, x);
    strcpy(e.value, y);
    strcpy(e.second, z);
}

Position x_of(Widget w)
{
    Position x = 0;
    XtVaGetValues(w, XmNx, &x, nullptr);
    return x;
}
bool shown(Widget w) { return XtIsManaged(w); }

class MarkerValues : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dialog = &dlmain_dialogs[DL_MARKER_VALUES];
        dlmkval_initialise_mkval_dialog(dialog);
        dialog->create(dialog, vxdl::app().other);
        dialog->dismiss = [](DialogRecord *rec, int *done) {
            rec->popdown(rec);
            *done = 1;
        };
        dialog->popup(dialog, 0, 0, 0, 4);
        ASSERT_TRUE(vxdl::wait_viewable(dlmkval_x_field(0)));
    }
};

TEST_F(MarkerValues, ReadOutsLandInTheirRowsAndColumns)
{
    MarkerValue v{};
    set_entry(v, 0, 0, "01/03/2024", "1500", "");
    set_entry(v, 1, 0, "01/06/2024", "1700", "");
    set_entry(v, 0, 1, "01/03/2024", "120", "");
    set_entry(v, 1, 1, "01/06/2024", "140", "");
    dialog->setval(dialog, &v);
    vxdl::pump_idle();
    EXPECT_EQ(vxdl::text(dlmkval_x_field(0)), "01/03/2024");
    EXPECT_EQ(vxdl::text(dlmkval_x_field(1)), "01/06/2024");
    EXPECT_EQ(vxdl::text(dlmkval_field(1, 1, 0)), "140") << "dataset 1 at marker 2: row 1, marker 2's column";
    EXPECT_EQ(vxdl::text(dlmkval_field(0, 1, 0)), "1700");
    EXPECT_TRUE(shown(dlmkval_row_label(1)));
    EXPECT_FALSE(shown(dlmkval_row_label(2)));
    EXPECT_FALSE(shown(dlmkval_field(0, 0, 1))) << "no z column without z values";
    EXPECT_FALSE(XmTextFieldGetEditable(dlmkval_field(0, 0, 0)));
    const Position m2_without_z = x_of(dlmkval_field(0, 1, 0));

    // 3-D data: the z columns, marker 2 right of marker 1's z column.
    set_entry(v, 0, 0, "01/03/2024", "1500", "7.5");
    set_entry(v, 1, 0, "01/06/2024", "1700", "8.25");
    dialog->setval(dialog, &v);
    vxdl::pump_idle();
    EXPECT_TRUE(shown(dlmkval_field(0, 0, 1)));
    EXPECT_EQ(vxdl::text(dlmkval_field(0, 0, 1)), "7.5");
    EXPECT_EQ(vxdl::text(dlmkval_field(0, 1, 1)), "8.25");
    EXPECT_GT(x_of(dlmkval_field(0, 1, 0)), x_of(dlmkval_field(0, 0, 1)));
    EXPECT_GT(x_of(dlmkval_field(0, 1, 0)), m2_without_z);

    // A value longer than the field shows cut to it, never the old text.
    const std::string longer(70, '9');
    set_entry(v, 0, 1, "01/03/2024", longer.c_str(), "");
    dialog->setval(dialog, &v);
    EXPECT_EQ(vxdl::text(dlmkval_field(1, 0, 0)), longer.substr(0, 60));

    // A reset empties every field.
    MarkerValue none{};
    dialog->setval(dialog, &none);
    vxdl::pump_idle();
    for (int k = 0; k < MARKER_DATASETS; k++)
        for (int m = 0; m < MARKER_COUNT; m++)
            for (int z = 0; z < 2; z++)
                EXPECT_EQ(vxdl::text(dlmkval_field(k, m, z)), "") << k << m << z;
    EXPECT_EQ(vxdl::text(dlmkval_x_field(0)), "");
    EXPECT_FALSE(shown(dlmkval_row_label(1)));
}

}  // namespace
