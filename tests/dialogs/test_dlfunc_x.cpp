// The function picker under Xvfb with real widgets and real input: the
// file read once at the first setval that finds it, library switch, sort
// toggle, picks, help ids, a double click as OK, title mode 5, getval.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "dldbdialogs.h"
#include "dlfunc.h"
#include "dlkit.h"
#include "dltestkit.h"
#include "vxtest.h"

#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Unindented lines name libraries by their first word and indented lines are their functions; the
// line starting with # is not counted as a library. That gives seven libraries, TEXT through LAST,
// and NONE holds no functions. The expected help ids number libraries and functions in file order:
// TEXT is 1254, SUBSTR 1255, NUMBERS 1259, ABS 1260.
const char *const FILE_TEXT =
    "# test functions\n"
    "TEXT strings\n"
    "    SUBSTR(s, start, len)\n"
    "    lower(s)\n"
    "    LEN(s)\n"
    "    Apply(x)\n"
    "NUMBERS\n"
    "    ABS(x)\n"
    "    ROUND(x)\n"
    "NONE\n"
    "DATES\n"
    "    SYSDATE()\n"
    "SYSTEM\n"
    "    DBNAME()\n"
    "ARRAYS\n"
    "    MEAN(a)\n"
    "    MAX(a)\n"
    "LAST\n"
    "    Z()\n";

// Records what the notify callbacks saw. It is a global because the callbacks are plain functions,
// and SetUp resets it before each test.
struct Client {
    int applies = 0, dismisses = 0;
    FuncValue value{};
} client;

void apply_notify(DialogRecord *rec, int *done)
{
    // The value is taken through getval at the moment of apply, so it holds the field as OK or the
    // double click left it.
    client.applies++;
    rec->getval(rec, &client.value);
    *done = 1;
}

void dismiss_notify(DialogRecord *rec, int *done)
{
    // The callback pops the dialog down itself, which is why a double click leaves the dialog
    // unmanaged.
    client.dismisses++;
    rec->popdown(rec);
    *done = 1;
}

// Filled by the help hook installed in SetUpTestSuite; a later registration for the same widget
// overwrites the earlier id.
std::map<Widget, int> help_ids;

// The dialog is created once for the whole suite and never destroyed, so its state carries from
// test to test in declaration order. The first test sees no file read yet, and the title-mode test
// relies on the libraries loaded by earlier tests.
class Picker : public testing::Test {
protected:
    static DialogRecord *rec;
    static std::string dir;

    static void SetUpTestSuite()
    {
        vxdl::app();
        dlmain_clear_dialogs();
        // The hook is installed before create, so help ids registered while the dialog is built
        // are recorded too.
        dlmain_register_help_hook = [](Widget w, int id) { help_ids[w] = id; };
        rec = &dlmain_dialogs[DL_FUNCTION];
        dlfunc_initialise_function_dialog(rec);
        ASSERT_EQ(rec->create(rec, vxdl::app().top), 0);
        dir = vxtest::temp_dir("dlfunc");
        vxtest::write_file(dir + "/funcs.txt", FILE_TEXT);
    }
    static void TearDownTestSuite()
    {
        dlmain_register_help_hook = nullptr;
        std::filesystem::remove_all(dir);
    }
    void SetUp() override
    {
        // Counters are fresh and the notify callbacks are bound again for each test, because the
        // record outlives each test.
        client = Client{};
        rec->apply = apply_notify;
        rec->dismiss = dismiss_notify;
    }
    void TearDown() override
    {
        // Pops down only a dialog that is still managed, since the double-click test has already
        // closed it; pumping afterwards lets the unmap settle before the next test.
        if (rec->widget && XtIsManaged(rec->widget))
            rec->popdown(rec);
        vxdl::pump_idle();
    }
    // Builds a value holding a file path and an optional initial name, each copied into its fixed
    // field with dl_copy.
    static FuncValue value(const std::string &path, const char *name = "")
    {
        FuncValue v{};
        dl_copy(v.path, path);
        dl_copy(v.name, name);
        return v;
    }
    void open(int title_mode = 4)
    {
        FuncValue v = value(dir + "/funcs.txt");
        rec->setval(rec, &v);
        ASSERT_EQ(rec->popup(rec, 40, 40, 1, title_mode), 0);
        // Waiting until the list is viewable makes sure the later clicks reach a mapped widget.
        ASSERT_TRUE(vxdl::wait_viewable(list()));
    }
    Widget list() { return XmSelectionBoxGetChild(rec->widget, XmDIALOG_LIST); }
    Widget text() { return XmSelectionBoxGetChild(rec->widget, XmDIALOG_TEXT); }
    Widget sort() { return vxdl::find(rec->widget, "sortLibT"); }
    Widget library_button(int i) { return vxdl::nth(rec->widget, "libB", i); }
    Strings items()
    {
        Strings v;
        XmStringTable t = nullptr;
        int n = 0;
        XtVaGetValues(list(), XmNitems, &t, XmNitemCount, &n, nullptr);
        for (int i = 0; i < n; i++)
            v.push_back(vxdl::xmstring(t[i]));
        return v;
    }
    // Counts the option menu's buttons by asking for index 0, 1, 2 and so on until none is found.
    int library_buttons()
    {
        int n = 0;
        while (library_button(n))
            n++;
        return n;
    }
    std::string shown_library()
    {
        Widget current = nullptr;
        XtVaGetValues(vxdl::find(rec->widget, "libO"), XmNmenuHistory, &current, nullptr);
        // Empty when the option menu has no current button, as before any file has been read.
        return current ? vxdl::label(current) : "";
    }
};
DialogRecord *Picker::rec = nullptr;
std::string Picker::dir;

// First in the file: the picker starts empty.
TEST_F(Picker, AMissingFileLeavesItEmptyAndIsTriedAgain)
{
    FuncValue missing = value(dir + "/none.txt", "KEPT");
    rec->setval(rec, &missing);
    EXPECT_EQ(library_buttons(), 0);
    EXPECT_TRUE(items().empty());
    // The name from the value is still put in the text field even though no file was read.
    EXPECT_EQ(vxdl::text(text()), "KEPT");

    FuncValue v = value(dir + "/funcs.txt");
    rec->setval(rec, &v);
    // Seven libraries: the # line is not one, and TEXT is the first word of the line "TEXT
    // strings".
    EXPECT_EQ(library_buttons(), 7);
    EXPECT_EQ(vxdl::label(library_button(0)), "TEXT");
    EXPECT_EQ(shown_library(), "TEXT");
    EXPECT_EQ(items(), (Strings{"SUBSTR(s, start, len)", "lower(s)", "LEN(s)", "Apply(x)"}));
    // Showing a library picks its first entry.
    EXPECT_EQ(vxdl::text(text()), "SUBSTR");
    // Read once: another file at a later setval changes nothing.
    vxtest::write_file(dir + "/other.txt", "OTHER\n  X()\n");
    FuncValue other = value(dir + "/other.txt", "ROUND");
    rec->setval(rec, &other);
    // Still seven libraries, and the name ROUND is taken even though the shown library, TEXT, does
    // not contain it.
    EXPECT_EQ(library_buttons(), 7);
    EXPECT_EQ(vxdl::text(text()), "ROUND");
}

TEST_F(Picker, LibrarySwitchSortToggleAndPicks)
{
    open();
    // rfind with position 0 is a prefix test: the title must begin with dl_text(6, 1).
    EXPECT_EQ(vxdl::shell_title(rec->widget).rfind(dl_text(6, 1), 0), 0u);
    // The option menu's button for NUMBERS.
    vxdl::press(library_button(1));
    vxdl::pump_idle();
    EXPECT_EQ(dlfunc_current_library(), 1);
    EXPECT_EQ(items(), (Strings{"ABS(x)", "ROUND(x)"}));
    EXPECT_EQ(vxdl::text(text()), "ABS");
    // TEXT has four functions: NUMBERS is 1254 + 5, its first entry 1260.
    EXPECT_EQ(dlfunc_list_help_id(), 1260);
    EXPECT_EQ(help_ids[list()], 1260);
    // A library without functions shows an empty list and keeps the text.
    vxdl::press(library_button(2));
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(vxdl::text(text()), "ABS");

    vxdl::press(library_button(0));
    // Sorting is in byte order, so capitals come before lower case: A < L < S < l, which puts
    // lower(s) last.
    vxdl::click(sort());
    ASSERT_TRUE(vxdl::pump_until([&] { return XmToggleButtonGetState(sort()); }));
    EXPECT_EQ(items(), (Strings{"Apply(x)", "LEN(s)", "SUBSTR(s, start, len)", "lower(s)"}));
    // A pick: the name before "(", the help id of its place in the file.
    vxdl::click_item(list(), 2);
    ASSERT_TRUE(vxdl::pump_until([&] { return vxdl::text(text()) == "LEN"; }));
    EXPECT_EQ(dlfunc_list_help_id(), 1254 + 1 + 2);
    vxdl::click_item(list(), 3);
    ASSERT_TRUE(vxdl::pump_until([&] { return vxdl::text(text()) == "SUBSTR"; }));
    EXPECT_EQ(dlfunc_list_help_id(), 1255);
    // Switching libraries keeps the sort.
    vxdl::press(library_button(5));
    EXPECT_EQ(items(), (Strings{"MAX(a)", "MEAN(a)"}));
    vxdl::click(sort());
    ASSERT_TRUE(vxdl::pump_until([&] { return !XmToggleButtonGetState(sort()); }));
    EXPECT_EQ(items(), (Strings{"MEAN(a)", "MAX(a)"}));
    // Picks only fill the text field; no apply is sent.
    EXPECT_EQ(client.applies, 0);
}

TEST_F(Picker, ADoubleClickActsAsOK)
{
    open();
    vxdl::press(library_button(1));
    vxdl::pump_idle();
    // Two clicks on item 2 of NUMBERS, ROUND(x). Apply runs first and captures ROUND, then dismiss
    // pops the dialog down.
    vxdl::click_item(list(), 2, 2);
    ASSERT_TRUE(vxdl::pump_until([] { return client.dismisses == 1; }));
    EXPECT_EQ(client.applies, 1);
    EXPECT_STREQ(client.value.name, "ROUND");
    EXPECT_FALSE(XtIsManaged(rec->widget));
}

TEST_F(Picker, GetvalTrimsAndCapitalisesAndTheFieldHoldsTwelve)
{
    open();
    vxdl::retype(text(), " sqrt ");
    FuncValue v{};
    rec->getval(rec, &v);
    EXPECT_STREQ(v.name, "SQRT");
    // Sixteen letters are typed and twelve are kept.
    vxdl::retype(text(), "abcdefghijklmnop");
    EXPECT_EQ(vxdl::text(text()), "abcdefghijkl");
    rec->getval(rec, &v);
    EXPECT_STREQ(v.name, "ABCDEFGHIJKL");
    // OK validates the field: it is upper-cased.
    vxdl::click(dl_box_button(rec->widget, XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(vxdl::pump_until([] { return client.applies == 1; }));
    EXPECT_STREQ(client.value.name, "ABCDEFGHIJKL");
}

TEST_F(Picker, TitleModeFiveShowsTheSixthLibrary)
{
    // Another library is shown first, so the test sees mode 5 switch to index 5, ARRAYS, rather
    // than keep the current library.
    vxdl::press(library_button(0));
    open(5);
    EXPECT_EQ(dlfunc_current_library(), 5);
    EXPECT_EQ(shown_library(), "ARRAYS");
    EXPECT_EQ(items(), (Strings{"MEAN(a)", "MAX(a)"}));
    EXPECT_EQ(vxdl::text(text()), "MEAN");
}

}  // namespace
