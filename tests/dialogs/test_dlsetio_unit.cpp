// The stored-settings pickers' listings over temporary directories and the
// print settings dialog's fields for a value and back, without a display.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "dlprinter.h"
#include "dlsetio.h"
#include "vxtest.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh root directory and starts and ends with the three search-path variables
// unset. This way no kind reads a path left over from another test or from the environment.
class Listing : public testing::Test {
protected:
    std::string root;
    void SetUp() override
    {
        root = vxtest::temp_dir("dlsetio");
        for (const char *v : {"VX_FORMAT_PATH", "VX_COLOURMAP_PATH", "VX_HARDCOPY_PATH"})
            unsetenv(v);
    }
    void TearDown() override
    {
        for (const char *v : {"VX_FORMAT_PATH", "VX_COLOURMAP_PATH", "VX_HARDCOPY_PATH"})
            unsetenv(v);
        // Rights are given back to root and to every directory below it before removal, because
        // one test locks a directory with mode 0. The error_code overloads keep the iteration from
        // throwing.
        fs::permissions(root, fs::perms::owner_all);
        std::error_code ec;
        for (auto &e : fs::recursive_directory_iterator(root, ec))
            if (e.is_directory())
                fs::permissions(e.path(), fs::perms::owner_all, ec);
        fs::remove_all(root);
    }
    // Creates the directory if needed and returns its path, so a call also serves as a plain
    // lookup.
    std::string dir(const std::string &name)
    {
        fs::create_directories(root + "/" + name);
        return root + "/" + name;
    }
    void touch(const std::string &d, const std::string &name) { std::ofstream(dir(d) + "/" + name) << "x\n"; }
};

// Each directory holds one name, so the order is the order of the
// directories: the search path's, the own, then the shared.
TEST_F(Listing, SearchPathOwnThenSharedInEachKind)
{
    // first_shared is the index where shared names begin. With no shared names it equals the
    // number of names, as in the cases that leave out the shared directory.
    struct Case {
        DlSetioKind kind;
        const char *variable;
        bool shared;  // the shared directory is read
        std::vector<std::string> names;
        size_t first_shared;
    } cases[] = {
        {DLSETIO_GRAPH, "VX_FORMAT_PATH", true, {"A1", "B1", "OWN1", "SHARED1"}, 3},
        {DLSETIO_GRAPH, "VX_FORMAT_PATH", false, {"A1", "B1", "OWN1"}, 3},
        {DLSETIO_COLOURMAP, "VX_COLOURMAP_PATH", true, {"A1", "B1", "OWN1", "SHARED1"}, 3},
        {DLSETIO_HARDCOPY, "VX_HARDCOPY_PATH", false, {"A1", "B1", "OWN1"}, 3},
    };
    touch("a", "A1");
    touch("b", "B1");
    touch("own", "OWN1");
    touch("shared", "SHARED1");
    const std::string shared = dir("shared");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variable);
        // Two search-path pieces separated by a colon, read in that order.
        setenv(c.variable, (dir("a") + ":" + dir("b")).c_str(), 1);
        // A null shared directory is not read at all.
        DlListing l = dlsetio_list(c.kind, dir("own"), c.shared ? &shared : nullptr);
        EXPECT_EQ(l.names, c.names);
        EXPECT_EQ(l.first_shared, c.first_shared);
        unsetenv(c.variable);
    }
    // Another kind's search path is not read.
    setenv("VX_COLOURMAP_PATH", dir("a").c_str(), 1);
    // For graph formats only VX_FORMAT_PATH is read.
    EXPECT_EQ(dlsetio_list(DLSETIO_GRAPH, dir("own"), nullptr).names, std::vector<std::string>{"OWN1"});
}

// Which names are listed: never a dot name (".DEFAULT", the user's default
// format or map), never one longer than a value holds; a hardcopy set found
// in the search path and in the directory once, the formats and maps as
// often as they are found.
TEST_F(Listing, NamesLeftOut)
{
    // FIFTEEN_LETTERS has 15 characters and is left out, while FOURTEEN_CHARS has 14 and is kept;
    // mine is kept even though it is lower case.
    for (const char *n : {".DEFAULT", ".hidden", "FIFTEEN_LETTERS", "FOURTEEN_CHARS", "mine", "TWICE"})
        touch("own", n);
    touch("path", "TWICE");
    setenv("VX_FORMAT_PATH", dir("path").c_str(), 1);
    setenv("VX_COLOURMAP_PATH", dir("path").c_str(), 1);
    setenv("VX_HARDCOPY_PATH", dir("path").c_str(), 1);
    // TWICE is in both the own directory and the path. Hardcopy lists it once, while graph formats
    // and colour maps list it twice.
    const std::multiset<std::string> once{"FOURTEEN_CHARS", "TWICE", "mine"};
    std::multiset<std::string> twice = once;
    twice.insert("TWICE");
    for (DlSetioKind k : {DLSETIO_GRAPH, DLSETIO_COLOURMAP, DLSETIO_HARDCOPY}) {
        DlListing l = dlsetio_list(k, dir("own"), nullptr);
        EXPECT_EQ(std::multiset<std::string>(l.names.begin(), l.names.end()), k == DLSETIO_HARDCOPY ? once : twice)
            << k;
        EXPECT_EQ(l.names.front(), "TWICE") << "the search path comes first";
    }
}

// 200 graph formats at most, 50 colour maps and hardcopy sets; what the
// search path fills leaves no room for the own directory.
TEST_F(Listing, Caps)
{
    for (int i = 0; i < 250; i++)
        touch("own", "F" + std::to_string(i));
    for (int i = 0; i < 60; i++)
        touch("few", "M" + std::to_string(i));
    // The shared directory is the own one, so graph formats see the 250 names twice and still stop
    // at 200.
    const std::string shared = dir("own");
    EXPECT_EQ(dlsetio_list(DLSETIO_GRAPH, dir("own"), &shared).names.size(), 200u);
    EXPECT_EQ(dlsetio_list(DLSETIO_COLOURMAP, dir("few"), &shared).names.size(), 50u);
    // first_shared is 50 because the 60 own colour maps fill the cap before the shared directory
    // adds any.
    EXPECT_EQ(dlsetio_list(DLSETIO_COLOURMAP, dir("few"), &shared).first_shared, 50u);
    EXPECT_EQ(dlsetio_list(DLSETIO_HARDCOPY, dir("few"), nullptr).names.size(), 50u);
    // The search path now holds the 250 F names, and they fill all 50 places before the own
    // directory's M names are reached.
    setenv("VX_HARDCOPY_PATH", dir("own").c_str(), 1);
    DlListing l = dlsetio_list(DLSETIO_HARDCOPY, dir("few"), nullptr);
    EXPECT_EQ(l.names.size(), 50u);
    EXPECT_TRUE(std::all_of(l.names.begin(), l.names.end(), [](const std::string &n) { return n[0] == 'F'; }));
}

// Empty pieces of the search path, directories that are missing or cannot
// be read (a file where a directory should be, whoever runs the test; one
// without rights, unless root runs it) add nothing and say nothing.
TEST_F(Listing, EmptyPiecesMissingAndUnreadableDirectories)
{
    touch("a", "A1");
    touch("locked", "SECRET");
    touch("own", "OWN1");
    touch("a", "NOTADIR");
    // Mode 0 makes the directory unreadable to anyone but root. The next line checks who is
    // running, so the expectations follow from that.
    chmod(dir("locked").c_str(), 0);
    const bool root_reads = access(dir("locked").c_str(), R_OK) == 0;  // root reads it anyway
    const std::string missing = root + "/missing", file = dir("a") + "/NOTADIR";
    // The path has empty pieces, a file, a missing directory, the locked one and a trailing colon.
    // Own and shared are the file too, so only SECRET can be found, and only when root runs the
    // test.
    setenv("VX_FORMAT_PATH", ("::" + file + ":" + missing + ":" + dir("locked") + ":").c_str(), 1);
    EXPECT_EQ(dlsetio_list(DLSETIO_GRAPH, file, &file).names.size(), root_reads ? 1u : 0u);
    setenv("VX_FORMAT_PATH", ("::" + dir("a") + "::" + missing + ":" + dir("locked") + ":").c_str(), 1);
    testing::internal::CaptureStderr();
    // This time the shared directory is missing, and nothing may be written to stderr.
    DlListing l = dlsetio_list(DLSETIO_GRAPH, dir("own"), &missing);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // NOTADIR is a plain file inside a, so it is listed as a name.
    std::multiset<std::string> want{"A1", "NOTADIR", "OWN1"};
    if (root_reads)
        want.insert("SECRET");
    EXPECT_EQ(std::multiset<std::string>(l.names.begin(), l.names.end()), want);
    // The missing shared directory adds nothing, so first_shared equals the whole count.
    EXPECT_EQ(l.first_shared, want.size());
    // An empty search path, with the own and shared directories both missing, gives an empty
    // listing.
    setenv("VX_FORMAT_PATH", "", 1);
    EXPECT_EQ(dlsetio_list(DLSETIO_GRAPH, missing, &missing).names.size(), 0u);
}

// ---- the print settings dialog's fields --------------------------------------------------

PrinterValue base_value()
{
    // Margins of -1 mean none were given, as the TextsToValue case with all margins blank shows.
    PrinterValue v{};
    v.tableformat = 1;
    v.tableoutput = 1;
    strcpy(v.tablefile, "/tmp/t.ps");
    v.graphformat = 2;
    v.graphoutput = 1;
    strcpy(v.graphfile, "/tmp/g.eps");
    v.imagescale = 3;
    v.pageheight = 11.0;
    v.pagewidth = 8.5;
    v.orientation = 0;
    v.leftmargin = v.rightmargin = v.topmargin = v.bottommargin = -1;
    v.pageborder = 1;
    v.centretopage = 0;
    return v;
}

FilterEntry entry(const char *label, const char *command)
{
    FilterEntry e{};
    strcpy(e.label, label);
    strcpy(e.command, command);
    return e;
}

// The graph_format field is graphformat - 1 when graphformat lies in 1 to 6 + conversions: 2 shows
// 1, 5 shows 4, and 7 with two conversions shows 6. A value of 8 with one conversion, or of 0,
// falls back to 0, PostScript. Numbers get three decimals, landscape swaps the height and width
// fields, and all margin fields are blank when the left margin is -1.
TEST(PrinterFields, ValueToTexts)
{
    struct Case {
        const char *what;
        void (*change)(PrinterValue &);
        int conversions;
        // what the fields show
        int graph_format;
        // The margin fields are listed in the order top, left, right, bottom.
        const char *height, *width, *top, *left, *right, *bottom;
    } cases[] = {
        {"portrait, no margins", [](PrinterValue &) {}, 0, 1, "11.000", "8.500", "", "", "", ""},
        {"landscape: the fields exchanged", [](PrinterValue &v) { v.orientation = 1; }, 0, 1, "8.500", "11.000",
         "", "", "", ""},
        {"margins", [](PrinterValue &v) {
             v.leftmargin = 0.25;
             v.rightmargin = 1;
             v.topmargin = 0;
             v.bottommargin = 7.5;
         },
         0, 1, "11.000", "8.500", "0.000", "0.250", "1.000", "7.500"},
        {"no left margin: none shown", [](PrinterValue &v) { v.topmargin = 2; }, 0, 1, "11.000", "8.500", "", "",
         "", ""},
        {"PNG", [](PrinterValue &v) { v.graphformat = 5; }, 0, 4, "11.000", "8.500", "", "", "", ""},
        {"the second conversion", [](PrinterValue &v) { v.graphformat = 7; }, 2, 6, "11.000", "8.500", "", "", "",
         ""},
        {"a conversion that is gone shows PostScript", [](PrinterValue &v) { v.graphformat = 8; }, 1, 0, "11.000",
         "8.500", "", "", "", ""},
        {"a format below 1 shows PostScript", [](PrinterValue &v) { v.graphformat = 0; }, 3, 0, "11.000", "8.500",
         "", "", "", ""},
        {"long page", [](PrinterValue &v) { v.pageheight = 1234.5678; }, 0, 1, "1234.568", "8.500", "", "", "",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PrinterValue v = base_value();
        c.change(v);
        DlPrinterFields f = dlprinter_fields(v, c.conversions);
        EXPECT_EQ(f.graph_format, c.graph_format);
        EXPECT_EQ(f.height, c.height);
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.top, c.top);
        EXPECT_EQ(f.left, c.left);
        EXPECT_EQ(f.right, c.right);
        EXPECT_EQ(f.bottom, c.bottom);
        // These fields come straight from base_value and are the same in every case.
        EXPECT_EQ(f.table_format, 1);
        EXPECT_EQ(f.table_output, 1);
        EXPECT_EQ(f.table_file, "/tmp/t.ps");
        EXPECT_EQ(f.graph_file, "/tmp/g.eps");
        EXPECT_EQ(f.image_scale, "3");
        EXPECT_EQ(f.orientation, v.orientation);
        EXPECT_TRUE(f.border);
        EXPECT_FALSE(f.centre);
    }
}

// Each case edits the fields made from base_value with two conversions, then stores them back. The
// mail argument is copied whatever the case.
TEST(PrinterFields, TextsToValue)
{
    const FilterEntry conversions[] = {entry("GIF", "togif"), entry("TIFF", "totiff")};
    struct Case {
        const char *what;
        void (*change)(DlPrinterFields &);
        void (*expect)(const PrinterValue &);
    } cases[] = {
        {"all margins empty: none given",
         [](DlPrinterFields &f) { f.top = f.left = f.right = f.bottom = "  "; },
         [](const PrinterValue &v) {
             // All margins blank means none were given, and each is stored as -1.
             EXPECT_EQ(v.leftmargin, -1.0);
             EXPECT_EQ(v.rightmargin, -1.0);
             EXPECT_EQ(v.topmargin, -1.0);
             EXPECT_EQ(v.bottommargin, -1.0);
         }},
        {"only the top margin: the others 0",
         [](DlPrinterFields &f) {
             // Once any margin is given, the blank ones are stored as 0.
             f.top = " 1.5 ";
             f.left = f.right = f.bottom = "";
         },
         [](const PrinterValue &v) {
             EXPECT_EQ(v.topmargin, 1.5);
             EXPECT_EQ(v.leftmargin, 0.0);
             EXPECT_EQ(v.rightmargin, 0.0);
             EXPECT_EQ(v.bottommargin, 0.0);
         }},
        {"portrait", [](DlPrinterFields &f) { f.height = "12"; f.width = "9.25"; },
         [](const PrinterValue &v) {
             EXPECT_EQ(v.orientation, 0);
             EXPECT_EQ(v.pageheight, 12.0);
             EXPECT_EQ(v.pagewidth, 9.25);
         }},
        {"landscape: the fields back in portrait terms",
         [](DlPrinterFields &f) {
             // Height and width swap back when stored: fields of 8.5 by 11 in landscape store
             // pageheight 11 and pagewidth 8.5.
             f.orientation = 1;
             f.height = "8.5";
             f.width = "11";
         },
         [](const PrinterValue &v) {
             EXPECT_EQ(v.orientation, 1);
             EXPECT_EQ(v.pageheight, 11.0);
             EXPECT_EQ(v.pagewidth, 8.5);
         }},
        {"PNG at a scale", [](DlPrinterFields &f) { f.graph_format = 4; f.image_scale = "12"; },
         [](const PrinterValue &v) {
             // Field 4 stores graphformat 5, and for a format that is not a conversion, conversion
             // keeps its old value.
             EXPECT_EQ(v.graphformat, 5);
             EXPECT_EQ(v.imagescale, 12);
             EXPECT_STREQ(v.conversion, "old");
         }},
        {"HP-GL", [](DlPrinterFields &f) { f.graph_format = 2; },
         [](const PrinterValue &v) { EXPECT_EQ(v.graphformat, 3); }},
        {"the second conversion: 7 and its command", [](DlPrinterFields &f) { f.graph_format = 6; },
         [](const PrinterValue &v) {
             // Field 6 stores 7 and the second conversion's command. Conversions start at
             // graphformat 6, which is the conversion at index 0.
             EXPECT_EQ(v.graphformat, 7);
             EXPECT_STREQ(v.conversion, "totiff");
         }},
        {"files trimmed, flags", [](DlPrinterFields &f) {
             // Trimming removes a leading tab as well as spaces.
             f.table_file = "  out.txt ";
             f.graph_file = "\tg.ps ";
             f.table_format = 0;
             f.table_output = 2;
             f.graph_output = 0;
             f.border = false;
             f.centre = true;
         },
         [](const PrinterValue &v) {
             EXPECT_STREQ(v.tablefile, "out.txt");
             EXPECT_STREQ(v.graphfile, "g.ps");
             EXPECT_EQ(v.tableformat, 0);
             EXPECT_EQ(v.tableoutput, 2);
             EXPECT_EQ(v.graphoutput, 0);
             EXPECT_EQ(v.pageborder, 0);
             EXPECT_EQ(v.centretopage, 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PrinterValue v = base_value();
        // A known conversion value, so each case can see whether it was left alone.
        strcpy(v.conversion, "old");
        DlPrinterFields f = dlprinter_fields(v, 2);
        c.change(f);
        dlprinter_store(f, conversions, "mail -s graph", v);
        EXPECT_STREQ(v.mail, "mail -s graph");
        c.expect(v);
    }
}

// Every value a set can hold comes back from its fields as it was.
TEST(PrinterFields, RoundTrip)
{
    // With one conversion, formats 1 to 6 cover the fixed formats plus GIF at 6.
    const FilterEntry conversions[] = {entry("GIF", "togif")};
    for (int format = 1; format <= 6; format++)
        for (int orientation = 0; orientation <= 1; orientation++) {
            PrinterValue v = base_value();
            v.graphformat = format;
            v.orientation = orientation;
            v.pageheight = 14;
            v.pagewidth = 8.25;
            v.leftmargin = 0.5;
            v.rightmargin = 0.75;
            v.topmargin = 1;
            v.bottommargin = 0;
            PrinterValue back = v;
            // The mail argument is null. back starts as a copy of v, so fields the store does not
            // set still compare equal.
            dlprinter_store(dlprinter_fields(v, 1), conversions, nullptr, back);
            if (format == 6) {
                EXPECT_STREQ(back.conversion, "togif");
            }
            // Conversion is cleared on both sides because format 6 writes togif into back while v
            // has none.
            memset(back.conversion, 0, sizeof back.conversion);
            memset(v.conversion, 0, sizeof v.conversion);
            // The whole struct is compared, so margins, page size in both orientations and every
            // other field must come back unchanged.
            EXPECT_EQ(memcmp(&back, &v, sizeof v), 0) << format << " " << orientation;
        }
}

}  // namespace
