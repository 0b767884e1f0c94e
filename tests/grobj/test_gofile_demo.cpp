// Graph format files of a real graph: the demo database's revenue of
// department 10 by date, with its format set away from the defaults in
// every group and a full set of annotation objects, written, read into a
// fresh graph, compared property by property and object by object, and
// written again byte for byte, alone and inside a procedure file; the
// same format cut short anywhere.

#include "goformat.h"

#include "prread.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace gofmt;

TEST_F(DemoFormats, RoundTripFieldByField)
{
    Graph a(dataset, dataset);
    dress(&a);
    const std::string first = written(&a);
    // The page of text is written whole, the note with its line break.
    EXPECT_NE(first.find("\tannotbody 228 \"Revenue \\\"quoted\\\" and a \\\\ backslash; "), std::string::npos);
    EXPECT_NE(first.find("\tsytitle 214 \"Axis 214\"\n"), std::string::npos);
    EXPECT_NE(first.find("Revenue of department 10\nby date"), std::string::npos);

    Graph b(dataset, dataset);
    std::string errors;
    int result = -1;
    errors = gokit::stderr_of([&] { result = read_into(&b, first); });
    ASSERT_EQ(result, 1);
    EXPECT_EQ(errors, "");
    // Every property has a value or is automatic: the getter complains of
    // none (the colour bar's border once had no field behind it).
    errors = gokit::stderr_of([&] { expect_same_properties(&a, &b); });
    EXPECT_EQ(errors, "");
    EXPECT_EQ(written(&b), first);
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();

    // Saved for the fuzz target's corpus when asked.
    if (const char *keep = getenv("VX_KEEP_DEMO_FORMAT"))
        std::ofstream(keep) << first;
}

// The format cut short: before the first line of every fourth property
// (each read of a cut format reads all lines before the cut, so not every
// line), before each object's first line, inside the strings of the
// legend text, the note, the page of text and the arrow, and just before
// the end line.  The read fails; the lines before the cut are set and
// nothing after it.
TEST_F(DemoFormats, CutAnywhereFailsKeepingEarlierLines)
{
    Graph a(dataset, dataset);
    dress(&a);
    const std::string full = written(&a);
    std::vector<size_t> cuts;
    std::string last_name;
    int groups = 0;
    for (size_t at = 0; at < full.size();) {
        const size_t end = full.find('\n', at);
        const std::string line = full.substr(at, end - at);
        const std::string name = line.substr(0, line.find(' '));
        if (line.size() > 1 && line[0] == '\t' && name != last_name && (groups++ % 4 == 0 || name == "\tobjtype"))
            cuts.push_back(at);
        if (line.size() > 1 && line[0] == '\t')
            last_name = name;
        at = end == std::string::npos ? full.size() : end + 1;
    }
    for (const char *inside : {"\tlgdstext 0 \"say", "\tannotbody 9 \"Revenue of", "\tannotbody 228 \"Rev",
                               "\tarrow_x 229 \"7"})
        if (const size_t at = full.find(inside); at != std::string::npos)
            cuts.push_back(at + strlen(inside) - 1);
        else
            ADD_FAILURE() << inside;
    cuts.push_back(full.size() - 3);
    ASSERT_GT(cuts.size(), 60u);
    const std::string colour_line = "\tcolour 5 ";
    const size_t colour_at = full.find(colour_line);
    ASSERT_NE(colour_at, std::string::npos);
    Graph fresh(dataset, dataset);
    for (size_t cut : cuts) {
        Graph b(dataset, dataset);
        int result = -1;
        gokit::stderr_of([&] { result = read_into(&b, full.substr(0, cut)); });
        EXPECT_EQ(result, 0) << "cut at " << cut;
        // The dataset colour of slot 5 is set when its line came before the cut.
        EXPECT_EQ(value_of(&b, GP_COLOUR, 5), value_of(cut > colour_at + 12 ? &a : &fresh, GP_COLOUR, 5))
            << "cut at " << cut;
        // Nothing of the user's text exists before its lines are read.
        if (cut < full.find("\tobjtype 228")) {
            EXPECT_EQ(gobj_go_get_an_object(&b, 228), nullptr) << "cut at " << cut;
        }
    }
}

// The same format carried by a procedure file: the graph recorded with the
// query that showed it, written by the procedure writer (the format
// between the graph block's lines and the query block), walked by the
// procedure reader, whose graph step reads the format into a fresh graph.
// The fresh graph matches property by property and object by object, the
// query after the format is read whole, and writing it again gives the
// same format.
TEST_F(DemoFormats, RoundTripThroughAProcedureFile)
{
    Graph a(dataset, dataset);
    dress(&a);
    const char *query = "DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE";
    std::string procedure;
    ASSERT_NO_FATAL_FAILURE(procedure = recorded_procedure(&a, query));
    ASSERT_NE(procedure.find(written(&a)), std::string::npos) << "the format whole inside the procedure";

    struct Replay {
        Graph b;
        int graphs = 0;
        std::vector<std::string> statements;
        explicit Replay(int d) : b(d, d) {}
    } replay(dataset);
    PrReplayOps ops{};
    ops.client = &replay;
    ops.header = [](void *, int graphs) { return graphs; };
    ops.graph = [](void *c, const PrGraphBlock &block, FILE *file) {
        auto *r = static_cast<Replay *>(c);
        r->graphs++;
        EXPECT_TRUE(block.graph);
        return gofile_go_read_graph(&r->b, file);
    };
    ops.next_group = [](void *) {};
    ops.prompt = [](void *, PrQueryBlock &, const std::string &, const std::string &) {};
    ops.statement = [](void *c, PrQueryBlock &, const std::string &text, bool, const PrGraphBlock &) {
        static_cast<Replay *>(c)->statements.push_back(text);
        return int(PR_STATEMENT_OK);
    };
    ops.end_block = [](void *, PrQueryBlock &, const PrGraphBlock &) { return 1; };
    ops.end = [](void *) {};
    FILE *in = fmemopen(procedure.data(), procedure.size(), "r");
    std::string errors;
    int walked = -1;
    errors = gokit::stderr_of([&] { walked = prread_walk(in, ops); });
    fclose(in);
    ASSERT_EQ(walked, 1) << errors;
    EXPECT_EQ(errors, "");
    EXPECT_EQ(replay.graphs, 1);
    EXPECT_EQ(replay.statements, std::vector<std::string>{query});
    expect_same_properties(&a, &replay.b);
    EXPECT_EQ(written(&replay.b), written(&a));
}

}  // namespace
