// Graph format files: a graph's format written, read into a fresh graph and
// written again unchanged; the reader's grammar on small texts, with the
// old single-value form of `syallscale`, automatic values, titles,
// unsettable properties, and every way a text can be refused.

#include "gokit.h"

#include "gofile.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>

namespace {

using gokit::Graph;

// Tests the graph format writer and reader through in-memory streams. written() captures
// gofile_go_write_graph's output with open_memstream. read_into() feeds a string to
// gofile_go_read_graph through fmemopen and can report the word the reader left next. ival() and
// text() read properties back, and ival gives -12345 when the property layer returns null. SetUp
// resets the dataset manager, starts recording error boxes, resets error suppression and forgets
// the default graph format, so each test starts from the same defaults. Most tests are tables of
// inputs with the expected result, 1 for read and 0 for refused, and checks on the graph.
std::string written(GoGraph *g)
{
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    gofile_go_write_graph(g, f);
    fclose(f);
    // Copies exactly `size` bytes before the stream's buffer is freed; the buffer is valid only
    // after fclose.
    std::string s(buf, size);
    free(buf);
    return s;
}

// Reads `text` into the graph; `rest` gets the next word after the read.
int read_into(GoGraph *g, const std::string &text, std::string *rest = nullptr)
{
    // A mutable copy, since fmemopen takes a non-const buffer and `text` is const.
    std::string copy = text;
    FILE *f = fmemopen(copy.data(), copy.size(), "r");
    int r = gofile_go_read_graph(g, f);
    if (rest) {
        char word[64] = "";
        *rest = fscanf(f, "%63s", word) == 1 ? word : "";
    }
    fclose(f);
    return r;
}

int ival(GoGraph *g, int p, int q = 0)
{
    const int *v = static_cast<const int *>(goprop_go_property(g, p, q, 0));
    // -12345 marks a null result, so a missing property cannot pass for a real default.
    return v ? *v : -12345;
}

const char *text(GoGraph *g, int p, int q = 0) { return static_cast<const char *>(goprop_go_property(g, p, q, 0)); }

class FormatFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dsmgr_ds_init(nullptr, nullptr);
        gokit::record_boxes();
        dlmess_reset_error_suppression();
        goprop_go_forget_default_graph_format();
    }
};

TEST_F(FormatFiles, WrittenFormatReadsBackUnchanged)
{
    Graph a;
    const int seven = 7, two = 2;
    const double tiny = 0.0000001, scale = 2.5;
    goprop_go_set_property(&a, GP_COLOUR, 5, &seven);
    goprop_go_set_property(&a, GP_SYALLSCALE, 3, &two);
    goprop_go_set_property(&a, GP_YMAXIMUM, 0, "12.5");
    goprop_go_set_property(&a, GP_LGDSTEXT, 0, "say \"hi\" \\ back");
    goprop_go_set_property(&a, GP_LABELSIZE, 0, &tiny);
    goprop_go_set_property(&a, GP_XSCALE, 0, &scale);
    // The set values cover an int with a qualifier, an all-scale value, a limit text, a text with
    // quotes and a backslash, a tiny double and a plain double.
    const std::string first = written(&a);

    // An unset limit is written as null, and quotes and backslashes in texts are escaped. 1e-7 is
    // written as 1e-07, 2.5 with six decimals, and graphtype comes from the defaults.
    for (const char *line : {"\tcolour 5 7\n", "\tsyallscale 3 2\n", "\tymaximum \"12.5\"\n", "\tyminimum null\n",
                             "\tlgdstext 0 \"say \\\"hi\\\" \\\\ back\"\n", "\tlabelsize 1e-07\n",
                             "\txscale 2.500000\n", "\tgraphtype 0\n"})
        EXPECT_NE(first.find(line), std::string::npos) << line;
    // Titles (kept by the annotation objects, not saved) and read-only rows
    // are left out; the file ends with its end line.
    for (const char *name : {"\ttitle ", "\txtitle ", "\tdatacharacter ", "\tdatafunc "})
        EXPECT_EQ(first.find(name), std::string::npos) << name;
    ASSERT_GE(first.size(), 3u);
    // The file ends with the tab-semicolon end line.
    EXPECT_EQ(first.substr(first.size() - 3), "\t;\n");

    // Read into a fresh graph, with the lines that follow it left unread.
    Graph b;
    std::string rest;
    // The reader must stop at the end line, leaving "endgraph" as the next word for whatever reads
    // on.
    ASSERT_EQ(read_into(&b, first + "endgraph\nstartquery\n", &rest), 1);
    EXPECT_EQ(rest, "endgraph");
    EXPECT_EQ(ival(&b, GP_COLOUR, 5), 7);
    EXPECT_STREQ(text(&b, GP_LGDSTEXT, 0), "say \"hi\" \\ back");
    // Writing the read graph gives the same bytes, so nothing was lost or reordered.
    EXPECT_EQ(written(&b), first);
}

// Doubles come back exactly: six decimals where they say the value (the
// form files have always had), else the shortest form that reads back.
// Six decimals alone saved 1e-7 as 0 and lost a large value's digits.
TEST_F(FormatFiles, DoublesReadBackExactly)
{
    struct Case {
        const char *name;
        int property;
        double value;
        const char *word;
    } cases[] = {
        {"six decimals say it", GP_XSCALE, 2.5, "2.500000"},
        {"negative, six decimals", GP_XOFFSET, -12.25, "-12.250000"},
        {"negative zero", GP_ZOFFSET, -0.0, "-0.000000"},
        {"below six decimals", GP_LABELSIZE, 1e-7, "1e-07"},
        {"small negative", GP_XOFFSET, -3.5e-9, "-3.5e-09"},
        {"a third", GP_ZOFFSET, -1.0 / 3, "-0.3333333333333333"},
        {"large with a fraction", GP_ZSCALE, 123456789.12345679, "123456789.12345679"},
        {"too many digits for a word", GP_XSCALE, 1e300, "1e+300"},
        {"large negative", GP_XOFFSET, -6.02214076e23, "-6.02214076e+23"},
        {"subnormal", GP_ZOFFSET, 4.9406564584124654e-324, "5e-324"},
        {"largest", GP_ZSCALE, 1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    // Each value is set, written, and looked for under the property's own name. It is then read
    // into a fresh graph and compared bit for bit.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Graph a;
        goprop_go_set_property(&a, c.property, 0, &c.value);
        const std::string first = written(&a);
        const char *name = nullptr;
        int qualifiers = 0, access = 0, type = 0;
        ASSERT_NE(goprop_go_inquire_property(c.property, &name, &qualifiers, &access, &type), 0);
        const std::string line = std::string("\t") + name + " " + c.word + "\n";
        EXPECT_NE(first.find(line), std::string::npos) << line << first;
        Graph b;
        ASSERT_EQ(read_into(&b, first), 1);
        const auto *v = static_cast<const double *>(goprop_go_property(&b, c.property, 0, 0));
        ASSERT_NE(v, nullptr);
        // memcmp rather than ==, so -0.0 coming back as 0.0 would fail, as would any last-bit
        // difference.
        EXPECT_EQ(memcmp(v, &c.value, sizeof c.value), 0) << *v;
        EXPECT_EQ(written(&b), first);
    }

    // What files already hold reads as it always did; a number beyond the
    // range either way is refused.
    struct Old {
        const char *text;
        int result;
        double value;
    } old[] = {
        {"\txscale 2.500000\n\t;\n", 1, 2.5},
        {"\txscale -0.333333\n\t;\n", 1, -0.333333},
        {"\txscale 1e400\n\t;\n", 0, 1.0},
        {"\txscale 1e-400\n\t;\n", 0, 1.0},
    };
    // 1e400 overflows and 1e-400 underflows a double. Both reads return 0 and leave xscale at 1.0,
    // which the cases take as the untouched value.
    for (const Old &o : old) {
        SCOPED_TRACE(o.text);
        Graph g;
        EXPECT_EQ(read_into(&g, o.text), o.result);
        const auto *v = static_cast<const double *>(goprop_go_property(&g, GP_XSCALE, 0, 0));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(*v, o.value);
    }
}

TEST_F(FormatFiles, ReaderGrammar)
{
    struct Case {
        const char *name;
        std::string input;
        int result;
        std::function<void(GoGraph *)> check;
    } cases[] = {
        {"end line only", "\t;\n", 1, nullptr},
        {"end line with more on it", "\t;trailing words\n", 1, nullptr},
        {"syallscale with its qualifier", "\tsyallscale 4 1\n\t;\n", 1,
         [](GoGraph *g) { EXPECT_EQ(ival(g, GP_SYALLSCALE, 4), 1); }},
        {"syallscale as one value", "\tsyallscale 1\n\tcolour 0 4\n\t;\n", 1,
         [](GoGraph *g) {
             // The one-value form goes to qualifier 0, and the reader goes on to the next line.
             EXPECT_EQ(ival(g, GP_SYALLSCALE, 0), 1);
             EXPECT_EQ(ival(g, GP_COLOUR, 0), 4);
         }},
        {"any word beginning with n is automatic", "\tymaximum none\n\tyminimum n\n\t;\n", 1,
         [](GoGraph *g) {
             EXPECT_EQ(text(g, GP_YMAXIMUM), nullptr);
             EXPECT_EQ(text(g, GP_YMINIMUM), nullptr);
         }},
        {"a title is accepted", "\ttitle 0 \"Sales\"\n\tcolour 1 3\n\t;\n", 1,
         [](GoGraph *g) { EXPECT_EQ(ival(g, GP_COLOUR, 1), 3); }},
        {"read-only property skipped", "\tdatacharacter 5\n\tcolour 2 6\n\t;\n", 1,
         [](GoGraph *g) { EXPECT_EQ(ival(g, GP_COLOUR, 2), 6); }},
        {"earlier lines stay set", "\tcolour 0 3\n\tnosuch 1\n\t;\n", 0,
         [](GoGraph *g) { EXPECT_EQ(ival(g, GP_COLOUR, 0), 3); }},
        {"empty", "", 0, nullptr},
        {"no end line", "\tcolour 0 1\n", 0, nullptr},
        {"qualifier missing", "\tcolour x 1\n\t;\n", 0, nullptr},
        {"qualifier out of range is refused by the setter", "\tcolour 216 1\n\tcolour 1 5\n\t;\n", 1,
         [](GoGraph *g) {
             // A fresh graph gives the default: 216 was refused, not wrapped onto qualifier 0 (216
             // mod 216).
             Graph fresh;
             EXPECT_EQ(ival(g, GP_COLOUR, 0), ival(&fresh, GP_COLOUR, 0));
             EXPECT_EQ(ival(g, GP_COLOUR, 1), 5);
         }},
        {"qualifier beyond 32 bits", "\tcolour 4294967296 1\n\t;\n", 0, nullptr},
        {"value missing", "\tcolour 0", 0, nullptr},
        {"text without quotes", "\tymaximum 5\n\t;\n", 0, nullptr},
        {"text not closed", "\tymaximum \"5\n\t;\n", 0, nullptr},
        {"text too long", "\tlgdstext 0 \"" + std::string(110, 'x') + "\"\n\t;\n", 0, nullptr},
        {"text at its bound", "\tlgdstext 0 \"" + std::string(59, 'x') + "\"\n\t;\n", 1, nullptr},
        {"word too long", "\t" + std::string(32, 'c') + " 1\n\t;\n", 0, nullptr},
        {"whole number with a fraction", "\tcolour 0 1.5\n\t;\n", 0, nullptr},
        {"number beyond an int", "\tcolour 0 99999999999\n\t;\n", 0, nullptr},
        {"real that is not a number", "\tlabelsize 1.2.3\n\t;\n", 0, nullptr},
    };
    // Each case gets its own graph; its check runs even when the result was wrong, to show what
    // was stored.
    for (const Case &c : cases) {
        Graph g;
        EXPECT_EQ(read_into(&g, c.input), c.result) << c.name;
        if (c.check)
            c.check(&g);
    }
}

// Lines the setter or the object layer refuses, bounds of words and of
// texts by property: the messages on standard error and what is stored.
TEST_F(FormatFiles, MalformedLines)
{
    // 4095 characters is the longest text accepted, 4096 is one past, and 5000 is well beyond.
    const std::string page(4095, 'p'), over(4096, 'o'), huge(5000, 'h');
    struct Case {
        const char *name;
        std::string input;
        int result;
        std::string errors;
        std::function<void(GoGraph *)> check;
    } cases[] = {
        {"unknown keyword", "\tcolour 0 7\n\tcolor 0 5\n\tcolour 1 9\n\t;\n", 0, "",
         [](GoGraph *g) {
             Graph fresh;
             EXPECT_EQ(ival(g, GP_COLOUR, 0), 7);
             EXPECT_EQ(ival(g, GP_COLOUR, 1), ival(&fresh, GP_COLOUR, 1)) << "nothing after the unknown word";
         }},
        {"not settable: warned, goes on", "\tdatacharacter 5\n\tcolour 2 6\n\t;\n", 1,
         "Warning! GoFile. Unsettable property 'datacharacter'\n",
         [](GoGraph *g) { EXPECT_EQ(ival(g, GP_COLOUR, 2), 6); }},
        {"dataset qualifier past the slots: refused, goes on", "\tcolour 300 1\n\tlinestyle 3 2\n\t;\n", 1,
         "Warning! GoFile. Values the graph cannot take were left out of the graph format: 1, the first of property 3.\n",
         [](GoGraph *g) {
             // 300 is 84 past 216 either way, so qualifiers 84 and 0 are checked: the refused
             // value landed on no wrapped slot.
             for (int q : {300 % 216, 300 - 216, 0})
                 EXPECT_NE(ival(g, GP_COLOUR, q), 1) << q;
             EXPECT_EQ(ival(g, GP_LINESTYLE, 3), 2);
         }},
        {"drawaxes past z: refused", "\tdrawaxes 3 0\n\tdrawaxes 2 0\n\t;\n", 1,
         "Warning! GoFile. Values the graph cannot take were left out of the graph format: 1, the first of property 88.\n",
         [](GoGraph *g) {
             EXPECT_EQ(ival(g, GP_DRAWAXES, 2), 0);
             EXPECT_EQ(ival(g, GP_DRAWAXES, 0), 1);
         }},
        {"extra y title folded onto its axis", "\tsytitle 218 \"Cost\"\n\t;\n", 1, "",
         [](GoGraph *g) {
             // Qualifier 218 comes out as extra y title 3, and its body also lands on annotation
             // object 16.
             EXPECT_STREQ(text(g, GP_SYTITLE, 3), "Cost");
             void *body = nullptr;
             ASSERT_EQ(gobj_go_get_obj_property(g, GP_ANNOTBODY, 16, 0, &body), 1);
             EXPECT_STREQ(static_cast<const char *>(body), "Cost");
         }},
        {"negative object id: refused, goes on", "\thoffset -3 5.000000\n\tcolour 0 2\n\t;\n", 1,
         "Warning! GoFile. Values the graph cannot take were left out of the graph format: 1, the first of property 201.\n",
         [](GoGraph *g) {
             // No object was made under the negative id, and the line after it was still read.
             EXPECT_EQ(gobj_go_get_an_object(g, -3), nullptr);
             EXPECT_EQ(ival(g, GP_COLOUR, 0), 2);
         }},
        {"a page of note text", "\ttitle 9 \"" + page + "\"\n\t;\n", 1, "",
         [&](GoGraph *g) {
             void *body = nullptr;
             ASSERT_EQ(gobj_go_get_obj_property(g, GP_ANNOTBODY, 9, 0, &body), 1);
             EXPECT_EQ(static_cast<const char *>(body), page);
         }},
        {"a page of user text", "\tobjtype 228 0\n\tannotbody 228 \"" + page + "\"\n\t;\n", 1, "",
         [&](GoGraph *g) { EXPECT_EQ(text(g, GP_ANNOTBODY, 228), page); }},
        {"a title one past the page", "\tcolour 0 3\n\txtitle \"" + over + "\"\n\t;\n", 0, "",
         [](GoGraph *g) {
             EXPECT_EQ(ival(g, GP_COLOUR, 0), 3);
             EXPECT_STREQ(text(g, GP_XTITLE), "");
         }},
        {"5000 characters of user text", "\tannotbody 228 \"" + huge + "\"\n\t;\n", 0, "",
         [](GoGraph *g) { EXPECT_EQ(gobj_go_get_an_object(g, 228), nullptr); }},
        {"a short text keeps its bound", "\tlgdolext 0 \"" + std::string(110, 'l') + "\"\n\t;\n", 0, "",
         [](GoGraph *g) { EXPECT_STREQ(text(g, GP_LGDOLEXT, 0), ""); }},
        {"a limit text of 12 characters", "\tymaximum \"123456789012\"\n\tsyminimum 2 \"-1234567.875\"\n\t;\n", 1, "",
         [](GoGraph *g) {
             EXPECT_STREQ(text(g, GP_YMAXIMUM), "123456789012");
             EXPECT_STREQ(text(g, GP_SYMINIMUM, 2), "-1234567.875");
         }},
        {"a limit text of 13: fails, not cut", "\tcolour 0 3\n\tymaximum \"1234567890123\"\n\tcolour 1 4\n\t;\n", 0,
         "",
         [](GoGraph *g) {
             Graph fresh;
             EXPECT_EQ(ival(g, GP_COLOUR, 0), 3);
             // The limit text stays null, not cut to 12 characters, and reading stops there.
             EXPECT_EQ(text(g, GP_YMAXIMUM), nullptr) << "left automatic";
             EXPECT_EQ(ival(g, GP_COLOUR, 1), ival(&fresh, GP_COLOUR, 1)) << "nothing after it";
         }},
        {"an extra axis's limit of 13", "\tsymaximum 4 \"10000000000.5\"\n\t;\n", 0, "",
         [](GoGraph *g) { EXPECT_EQ(text(g, GP_SYMAXIMUM, 4), nullptr); }},
        {"a threshold value of 13", "\tthresh_val 1 \"avg(revenue)*2\"\n\t;\n", 0, "",
         [](GoGraph *g) { EXPECT_EQ(text(g, GP_THRESH_VAL, 1), nullptr); }},
        {"a label format of 17", "\txlabelformat \"%v thousand euros\"\n\t;\n", 0, "",
         [](GoGraph *g) { EXPECT_STREQ(text(g, GP_XLABELFORMAT), "%v"); }},
        {"a legend text of 61", "\tlgdstext 0 \"" + std::string(61, 'l') + "\"\n\t;\n", 0, "",
         [](GoGraph *g) { EXPECT_STREQ(text(g, GP_LGDSTEXT, 0), ""); }},
        {"a kind no class draws: named by its line, the kind kept", "\tcolour 0 3\n\n\tgraphtype 25\n\tcolour 1 4\n\t;\n",
         1, "",
         [](GoGraph *g) {
             Graph fresh;
             EXPECT_EQ(ival(g, GP_GRAPHTYPE), ival(&fresh, GP_GRAPHTYPE));
             EXPECT_EQ(ival(g, GP_COLOUR, 1), 4) << "read on";
             ASSERT_EQ(gokit::boxes().size(), 1u);
             EXPECT_EQ(gokit::boxes()[0], "67/33: " + vx_msgf(go_dy_nlsfd(), GO_FILE_UNKNOWN_KIND, 3, 25));
         }},
        {"a 40-character word", "\t" + std::string(40, 'w') + " 1\n\t;\n", 0, "", nullptr},
        {"a 40-character value", "\tcolour 0 " + std::string(40, '1') + "\n\t;\n", 0, "", nullptr},
    };
    for (const Case &c : cases) {
        Graph g;
        int result = -1;
        // Boxes are cleared per case so each case's check sees only its own.
        gokit::boxes().clear();
        // Standard error is captured around the read, so both the result and the printed warnings
        // are compared.
        const std::string errors = gokit::stderr_of([&] { result = read_into(&g, c.input); });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(errors, c.errors) << c.name;
        if (c.check)
            c.check(&g);
    }
}

// Files written by earlier builds hold "null" for number properties (every
// extra y title's angle and place, for one): null is "not set", which
// leaves such a property as it was and a limit automatic, with nothing
// said; values the graph refuses are said in one line for the file.
TEST_F(FormatFiles, NullIsNotSetAndRefusalsAreOneLine)
{
    Graph from;
    std::string file = written(&from);
    // Every value of these lines null, as the old files have them.
    auto nulled = [](const std::string &text, const std::set<std::string> &names) {
        std::string out, line;
        std::istringstream in(text);
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string name, qualifier, value;
            words >> name >> qualifier >> value;
            if (names.count(name))
                line = "\t" + name + " " + (value.empty() ? "" : qualifier + " ") + "null";
            out += line + "\n";
        }
        return out;
    };
    const std::string old = nulled(file, {"syangle", "sytitlex", "sytitley", "gridx", "labelsize", "xminimum"});
    // At least 600 lines shows the whole default format was written.
    ASSERT_GE(std::count(old.begin(), old.end(), '\n'), 600);
    ASSERT_NE(old.find("\tsyangle 214 null\n"), std::string::npos);
    ASSERT_NE(old.find("\tgridx null\n"), std::string::npos);
    Graph g;
    // These differ from the defaults, so it shows whether a null line changed them.
    int grid = 21;
    double size = 0.5;
    goprop_go_set_property(&g, GP_GRIDX, 0, &grid);
    goprop_go_set_property(&g, GP_LABELSIZE, 0, &size);
    goprop_go_set_property(&g, GP_XMINIMUM, 0, "3");
    int result = -1;
    std::string errors = gokit::stderr_of([&] { result = read_into(&g, old); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(ival(&g, GP_GRIDX), 21) << "kept";
    EXPECT_EQ(*static_cast<const double *>(goprop_go_property(&g, GP_LABELSIZE, 0, 0)), 0.5) << "kept";
    EXPECT_EQ(text(&g, GP_XMINIMUM), nullptr) << "automatic";
    // The extra y title's angle is as in the graph the file came from.
    EXPECT_EQ(ival(&g, GP_SYANGLE, 3), ival(&from, GP_SYANGLE, 3));

    // Many values refused: one line.
    std::string refused;
    // 40 turns of two refused lines give 80 refused values, reported once with the first one's
    // property.
    for (int q = 300; q < 340; q++)
        refused += "\tcolour " + std::to_string(q) + " 1\n\tdrawaxes 5 1\n";
    errors = gokit::stderr_of([&] { result = read_into(&g, refused + "\t;\n"); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(errors,
              "Warning! GoFile. Values the graph cannot take were left out of the graph format: 80, the first of "
              "property 3.\n");
    // Outside a file each is said as before.
    const int one = 1;
    // Outside a file read, each illegal set prints its own error line.
    errors = gokit::stderr_of([&] {
        goprop_go_set_property(&g, GP_COLOUR, 300, &one);
        goprop_go_set_property(&g, GP_COLOUR, 301, &one);
    });
    EXPECT_EQ(errors, "Error! PropertyMgr. Illegal set property 3\nError! PropertyMgr. Illegal set property 3\n");
}

}  // namespace
