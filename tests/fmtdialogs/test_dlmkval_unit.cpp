// The marker values dialog's rows without a display: which rows and
// whether the z columns show after a sequence of read-outs.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "dlmkval.h"

#include <cstring>
#include <initializer_list>

namespace {

// A read-out with marker 1 (and 2) set on the datasets given; dataset 0
// with a z text when `z`.
MarkerValue readout(std::initializer_list<int> datasets, bool z = false)
{
    MarkerValue v{};
    for (int d : datasets)
        for (int m = 0; m < MARKER_COUNT; m++) {
            MarkerEntry &e = v.entry[m][d];
            e.set = 1;
            strcpy(e.label, "01/02/2024");
            strcpy(e.value, "1500");
            if (z)
                strcpy(e.second, "7.5");
        }
    return v;
}

TEST(MarkerValueRows, SequencesOfReadOuts)
{
    struct Step {
        const char *what;
        MarkerValue value;
        unsigned rows;
        bool z;
    } steps[] = {
        {"dataset 0 only: the rows made beyond it go", readout({0}), 0x1, false},
        {"datasets 0 to 2", readout({0, 1, 2}), 0x7, false},
        {"0 and 2 after 0 to 2: up to the highest", readout({0, 2}), 0x7, false},
        {"z on, datasets 0 and 1", readout({0, 1}, true), 0x3, true},
        {"z on, one more dataset", readout({0, 1, 2}, true), 0x7, true},
        {"z off", readout({0, 1, 2}), 0x7, false},
        {"a reset", MarkerValue{}, 0x1, false},
        {"after the reset, dataset 5", readout({0, 5}), 0x3f, false},
    };
    DlmkvalShown shown;
    shown.z = true;  // as made: every row and column
    for (const Step &s : steps) {
        dlmkval_step(shown, s.value);
        EXPECT_EQ(shown.rows, s.rows) << s.what;
        EXPECT_EQ(shown.z, s.z) << s.what;
    }
}

TEST(MarkerValueRows, TheSameReadOutChangesNothing)
{
    DlmkvalShown shown;
    dlmkval_step(shown, readout({0, 3}));
    const DlmkvalShown before = shown;
    dlmkval_step(shown, readout({0, 3}));
    EXPECT_EQ(shown.rows, before.rows);
    EXPECT_EQ(shown.z, before.z);
    EXPECT_EQ(shown.managed, 0x9u);
}

}  // namespace
