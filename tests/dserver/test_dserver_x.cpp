// The installed program as a display server under Xvfb, driven by a
// client written from the protocol (vxclient.h): requests answered with
// their status and replies, malformed requests refused while the server
// goes on serving, and the server's lifecycle.

#include "dserverkit.h"

#include <X11/Xutil.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vxclient::Client;

namespace {

// One scripted request: `name` labels failures, `fill` writes the record that `run_steps` has just
// cleared, `status` is the answer expected from `request()`, and `check`, when not null, reads the
// reply.
struct Step {
    const char *name;
    std::function<void(Client &)> fill;  // the record (cleared before)
    int status;
    std::function<void(Client &)> check;
};

// Runs the steps in order; a server that stops answering ends the run
// with what it printed.
void run_steps(dskit::Server &server, Client &c, const std::vector<Step> &steps)
{
    for (const Step &s : steps) {
        // Clearing first keeps fields written by an earlier step out of this record, so each
        // `fill` only has to set what its request needs.
        c.clear();
        s.fill(c);
        const int status = c.request();
        // A status of -1 means the server gave no answer. `ASSERT_NE` then returns from
        // `run_steps` only, skipping the remaining steps, and the calling test goes on after it.
        ASSERT_NE(status, -1) << s.name << ": no answer\n" << server.child().err();
        EXPECT_EQ(status, s.status) << s.name;
        // Steps built with `nullptr` as `check` only have their status compared.
        if (s.check)
            s.check(c);
    }
}

// Writes x, y, width and height as four 32-bit values at `at`, `at+4`, `at+8` and `at+12`. For
// example, `rect(k, 8, 10, 10, 60, 50)` fills body bytes 8 to 23.
void rect(Client &c, size_t at, int x, int y, int w, int h)
{
    c.put32(at, x);
    c.put32(at + 4, y);
    c.put32(at + 8, w);
    c.put32(at + 12, h);
}

// gdata's buffer at 4096 and its sizes.
void fill_data(Client &c, uint64_t graph, const std::vector<unsigned char> &data, int rows, int keep)
{
    // The record layout is: graph id at 0, keep flag at 8, row count at 12 and byte count at 16.
    // The rows themselves go at shm offset 4096.
    c.type(dskit::GDATA);
    c.put64(0, graph);
    c.put32(8, keep);
    c.put32(12, rows);
    // Callers may overwrite this count after `fill_data` returns, to claim more bytes than were
    // copied.
    c.put32(16, static_cast<int32_t>(data.size()));
    // The whole buffer is copied whatever count is claimed, so `data` must fit in the segment
    // beyond 4096.
    memcpy(c.shm + 4096, data.data(), data.size());
}

// Ghostscript renders the file's first page at 36 dpi into a PPM; the
// count of dark pixels in it.
long dark_pixels_of_eps(const std::string &eps, const std::string &dir)
{
    const std::string ppm = dir + "/page.ppm";
    // `-dEPSCrop` crops the page to the file's bounding box, so the picture covers only the
    // drawing.
    vxtest::Result r = vxtest::run({"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=ppmraw",
                                    "-r36", "-sOutputFile=" + ppm, eps});
    // The -1 makes the caller's `EXPECT_GT(..., 50)` fail when Ghostscript does not succeed.
    if (r.status != 0)
        return -1;
    std::ifstream in(ppm, std::ios::binary);
    // The header's words, past Ghostscript's comment line.
    auto word = [&in] {
        std::string w;
        // A word starting with '#' is a comment; it and the rest of its line are skipped, and the
        // next word is tried.
        while (in >> w && w[0] == '#') {
            std::string rest;
            std::getline(in, rest);
        }
        return w;
    };
    const std::string magic = word();
    // The words after the magic are the width and the height; the one after them (read and
    // dropped) is the maximum sample value.
    const int w = atoi(word().c_str()), h = atoi(word().c_str());
    word();
    // Consumes the single whitespace byte after the header, so the first read starts at the first
    // pixel.
    in.get();
    long dark = 0;
    // The product is taken in long so a large width times height cannot overflow int. A short file
    // ends the count early.
    for (long i = 0; i < long(w) * h; i++) {
        unsigned char px[3];
        if (!in.read(reinterpret_cast<char *>(px), 3))
            break;
        // A pixel counts as dark only when all three of its samples are below 128.
        if (px[0] < 128 && px[1] < 128 && px[2] < 128)
            dark++;
    }
    return dark;
}

TEST(DisplayServer, SharedSegmentClientInRunMode2)
{
    const std::string dir = vxtest::temp_dir("dserver-tsl");
    auto server = dskit::start({"-tsl", "-displayname", "dserver-tsl"}, "tsl");
    ASSERT_TRUE(server->running());
    Client c(1 << 16);
    ASSERT_TRUE(c.ready());
    ASSERT_EQ(c.connect(server->instance), 0);
    // The first client to connect gets id 1.
    EXPECT_EQ(c.cid, 1);

    // The gnew step's check sets `graph`. Later lambdas capture it by reference and read it when
    // they run, so they see the new id.
    uint64_t graph = 0;
    const std::vector<unsigned char> data = dskit::full_buffer({{1, 10}, {2, 30}, {3, 20}, {4, 50}, {5, 40}});
    const int screen_w = DisplayWidth(c.dpy, DefaultScreen(c.dpy));
    // Filled by the gstat step and compared again after gpos, which must leave the geometry as it
    // was.
    int16_t stat[4] = {};
    const std::string format = dir + "/own-format";
    const std::string eps = dir + "/graph.eps";
    std::vector<Step> steps = {
        {"gnew of width 1", [](Client &k) { k.type(dskit::GNEW); rect(k, 8, 0, 0, 1, 50); }, 1, nullptr},
        {"gnew", [](Client &k) { k.type(dskit::GNEW); rect(k, 8, 10, 10, 60, 50); }, 0,
         [&](Client &k) {
             // The new graph's id is the reply's first 64 bits. The state accessors below must
             // then list it as the only graph, and as both selected and focussed.
             graph = k.get64(0);
             EXPECT_NE(graph, 0u);
             EXPECT_EQ(k.graphs(), 1);
             EXPECT_EQ(k.graph_id(0), graph);
             EXPECT_EQ(k.selected(), graph);
             EXPECT_EQ(k.focussed(), graph);
         }},
        {"gstat", [&](Client &k) { k.type(dskit::GSTAT); k.put64(0, graph); }, 0,
         [&](Client &k) {
             // The reply holds four 16-bit values at 8, 10, 12 and 14, which are compared with the
             // gnew rectangle 10, 10, 60, 50.
             for (int i = 0; i < 4; i++)
                 stat[i] = k.get16(8 + 2 * size_t(i));
             EXPECT_NEAR(stat[0], 10, 1);
             EXPECT_NEAR(stat[1], 10, 1);
             EXPECT_NEAR(stat[2], 60, 1);
             EXPECT_NEAR(stat[3], 50, 1);
         }},
        {"gpos keeping all four", [&](Client &k) { k.type(dskit::GPOS); k.put64(0, graph); rect(k, 8, -1, -1, -1, -1); },
         0, nullptr},
        {"gstat after it", [&](Client &k) { k.type(dskit::GSTAT); k.put64(0, graph); }, 0,
         [&](Client &k) {
             for (int i = 0; i < 4; i++)
                 EXPECT_EQ(k.get16(8 + 2 * size_t(i)), stat[i]) << i;
         }},
        {"gpos of a graph id of no graph", [&](Client &k) { k.type(dskit::GPOS); k.put64(0, graph + 8); rect(k, 8, 0, 0, 50, 50); },
         14, nullptr},
        {"gdata at 4096 with keep", [&](Client &k) { fill_data(k, graph, data, 5, 1); }, 0,
         [&](Client &k) { EXPECT_EQ(k.keeps(), 1); }},
        {"gdata past the segment", [&](Client &k) { fill_data(k, graph, data, 5, 0); k.put32(16, (1 << 16) - 4000); }, 10, nullptr},
        {"gdata with more rows than bytes", [&](Client &k) { fill_data(k, graph, data, 5000, 0); }, 10, nullptr},
        {"gsetprop graphtype with redraw", [&](Client &k) {
             // Property number at 8, qualifier at 12, redraw flag at 16 and a 64-bit value at 24.
             // The ggetprop step reads the value back from 24.
             k.type(dskit::GSETPROP); k.put64(0, graph); k.put32(8, 0); k.put32(12, 0); k.put32(16, 1); k.put64(24, 1); },
         0, nullptr},
        {"ggetprop graphtype", [&](Client &k) { k.type(dskit::GGETPROP); k.put64(0, graph); k.put32(8, 0); }, 0,
         [](Client &k) { EXPECT_EQ(k.get64(24), 1u); }},
        {"gsetprop without redraw", [&](Client &k) {
             k.type(dskit::GSETPROP); k.put64(0, graph); k.put32(8, 0); k.put32(16, 0); k.put64(24, 0); },
         0, nullptr},
        {"gsetprop of an unknown property", [&](Client &k) { k.type(dskit::GSETPROP); k.put64(0, graph); k.put32(8, 9999); },
         12, nullptr},
        {"gsetprop of a read-only property", [&](Client &k) { k.type(dskit::GSETPROP); k.put64(0, graph); k.put32(8, 2); },
         12, nullptr},
        {"gsetprop of a refused value", [&](Client &k) {
             k.type(dskit::GSETPROP); k.put64(0, graph); k.put32(8, 0); k.put64(24, 99); },
         27, nullptr},
        {"gsetprop of a refused qualifier", [&](Client &k) {
             // Property 3 with qualifier 300 is refused with 27, the same status as a refused
             // value.
             k.type(dskit::GSETPROP); k.put64(0, graph); k.put32(8, 3); k.put32(12, 300); k.put64(24, 1); },
         27, nullptr},
        {"ggetprop of an unknown property", [&](Client &k) { k.type(dskit::GGETPROP); k.put64(0, graph); k.put32(8, -5); },
         12, nullptr},
        {"gsave to a path", [&](Client &k) { k.type(dskit::GSAVE); k.put64(0, graph); k.putstr(8, format); k.put32(264, 2); },
         0, [&](Client &) { EXPECT_TRUE(fs::exists(format)); }},
        {"gload of it", [&](Client &k) { k.type(dskit::GLOAD); k.put64(0, graph); k.putstr(8, format); }, 0, nullptr},
        {"gload of no file", [&](Client &k) { k.type(dskit::GLOAD); k.put64(0, graph); k.putstr(8, dir + "/none"); }, 15,
         nullptr},
        {"gload with its name not ended", [&](Client &k) {
             // `putstr` offsets are body offsets, and the body starts at shm+8. So shm+16 is body
             // offset 8: 256 bytes of 'a' with no terminator fill the name field, and the request
             // is refused with 10.
             k.type(dskit::GLOAD); k.put64(0, graph); memset(k.shm + 8 + 8, 'a', 256); },
         10, nullptr},
        {"gnameval", [&](Client &k) { k.type(dskit::GNAMEVAL); k.put64(0, graph); k.putstr(8, "SITE"); k.putstr(264, "North"); },
         0, nullptr},
        {"dstatus", [](Client &k) { k.type(dskit::DSTATUS); }, 0,
         [](Client &k) {
             // The word at 0 is the run mode (2 under `-tsl`). Next come the 16-bit width at 8 and
             // height at 10. The word at 12 is 0 while the window is mapped and 1 once dop 6 has
             // unmapped it.
             EXPECT_EQ(k.get32(0), 2);
             EXPECT_GT(k.get16(8), 0);
             EXPECT_GT(k.get16(10), 0);
             EXPECT_EQ(k.get32(12), 0);
         }},
        {"dresize wider than the screen", [](Client &k) { k.type(dskit::DRESIZE); rect(k, 0, 99999, 99999, 2000, 300); },
         0, nullptr},
        {"dstatus after it", [](Client &k) { k.type(dskit::DSTATUS); }, 0,
         [&](Client &k) {
             EXPECT_EQ(k.get16(8), 2000);
             // The position at 4 is clamped so the window's right edge meets the screen's. On a
             // screen 1024 wide, x = 1024 - 2000 = -976.
             EXPECT_EQ(k.get16(4), screen_w - 2000);
         }},
        {"dresize of height 0", [](Client &k) { k.type(dskit::DRESIZE); rect(k, 0, 99999, 99999, 99999, 0); }, 1, nullptr},
        {"dsethc graphformat EPS", [](Client &k) { k.type(dskit::DSETHC); k.put32(0, 3); k.put64(8, 2); }, 0, nullptr},
        {"dsethc graphoutput file", [](Client &k) { k.type(dskit::DSETHC); k.put32(0, 4); k.put64(8, 1); }, 0, nullptr},
        {"dsethc graphfile", [&](Client &k) { k.type(dskit::DSETHC); k.put32(0, 5); k.putstr(8, eps); }, 0, nullptr},
        {"dgethc graphfile", [](Client &k) { k.type(dskit::DGETHC); k.put32(0, 5); }, 0,
         [&](Client &k) { EXPECT_EQ(k.gets(8), eps); }},
        {"dsethc of property 21", [](Client &k) { k.type(dskit::DSETHC); k.put32(0, 21); }, 12, nullptr},
        {"dsethc graphformat refused is left silently", [](Client &k) { k.type(dskit::DSETHC); k.put32(0, 3); k.put64(8, 999); },
         0, nullptr},
        {"dsethc of a refused orientation", [](Client &k) { k.type(dskit::DSETHC); k.put32(0, 8); k.put64(8, 7); }, 27,
         nullptr},
        {"dop 4 prints the graph", [](Client &k) { k.type(dskit::DOP); k.put32(0, 4); }, 0, nullptr},
        {"dop of an unknown operation", [](Client &k) { k.type(dskit::DOP); k.put32(0, 77); }, 1, nullptr},
        {"an unknown type", [](Client &k) { k.type(99); }, 10, nullptr},
        {"dop 0 answers", [](Client &k) { k.type(dskit::DOP); }, 0, nullptr},
        {"dop 6 unmaps the window", [](Client &k) { k.type(dskit::DOP); k.put32(0, 6); }, 0, nullptr},
        {"dstatus unmapped", [](Client &k) { k.type(dskit::DSTATUS); }, 0, [](Client &k) { EXPECT_EQ(k.get32(12), 1); }},
        {"dop 5 raises it again", [](Client &k) { k.type(dskit::DOP); k.put32(0, 5); }, 0, nullptr},
        {"dstatus mapped", [](Client &k) { k.type(dskit::DSTATUS); }, 0, [](Client &k) { EXPECT_EQ(k.get32(12), 0); }},
    };
    // This run prints the graph through dop 4 to `eps`, with EPS as the format (property 3 = 2), a
    // file as the output (4 = 1) and `eps` as the file name (5).
    run_steps(*server, c, steps);
    // The printed graph as Ghostscript sees it: the five points' lines.
    ASSERT_TRUE(fs::exists(eps));
    // The five points' lines must give more than 50 dark pixels at 36 dpi.
    EXPECT_GT(dark_pixels_of_eps(eps, dir), 50);

    // An unknown client id is not answered: the next answer is the next
    // request's.
    c.clear();
    c.type(dskit::DOP);
    // The request goes out as from client 200, which is not connected.
    c.notify(200);
    EXPECT_EQ(c.request(), 0);
    // Messages in the wrong format are ignored; the server goes on.
    c.notify(-1, 32);
    Client second(4096);
    // A connection message sent in format 8 gets no answer, so `connect` returns -1 while `c` is
    // still served.
    EXPECT_EQ(second.connect(server->instance, 8), -1);
    EXPECT_EQ(c.request(), 0);
    // The refused client is left with no acknowledgement pending.
    EXPECT_FALSE(second.ack_waiting());
    EXPECT_TRUE(server->running());
    // The complaints reach the error file as the server meets the
    // messages, which may be after the answer to a later request.
    const char *const complaints[] = {"Error! TSL message with unknown CID!\n", "Error! Message type unknown\n",
                                      "not in format 32", "not in format 8"};
    // Waits up to 60 seconds for all four complaints. The outcome is not asserted here; the checks
    // below name any complaint still missing and print the whole error text.
    vxtest::wait_for(
        [&] {
            const std::string e = server->child().err();
            for (const char *c : complaints)
                if (e.find(c) == std::string::npos)
                    return false;
            return true;
        },
        std::chrono::seconds(60));
    const std::string err = server->child().err();
    EXPECT_NE(err.find("Error! TSL message with unknown CID!\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Error! Message type unknown\n"), std::string::npos) << err;
    EXPECT_NE(err.find("not in format 32"), std::string::npos) << err;
    EXPECT_NE(err.find("not in format 8"), std::string::npos) << err;
    dskit::stop(*server);
}

}  // namespace

namespace {

// A client's print request whose conversion fails: the request is answered
// as not possible, the server goes on, and the PostScript the conversion
// was given is kept beside the file asked for (the box names it there).
TEST(DisplayServer, AFailingConversionIsNotPossibleAndItsFileKept)
{
    const std::string dir = vxtest::temp_dir("dserver-conv");
    const std::string filters = dir + "/filters";
    // The filters file has one CONV entry whose command writes to stderr and exits with status 3,
    // so any conversion through it fails.
    vxtest::write_file(filters, "CONV : FAIL : echo 'no such page size' >&2; exit 3\n");
    chmod(filters.c_str(), 0644);
    vxtest::Options o;
    // The server finds the filters through `VX_FILTERS_FILE` in its environment.
    o.set_env["VX_FILTERS_FILE"] = filters;
    auto server = dskit::start({"-tsl", "-displayname", "dserver-conv"}, "conv", o);
    ASSERT_TRUE(server->running());
    Client c(1 << 16);
    ASSERT_TRUE(c.ready());
    ASSERT_EQ(c.connect(server->instance), 0);
    uint64_t graph = 0;
    const std::vector<unsigned char> data = dskit::full_buffer({{1, 10}, {2, 30}, {3, 20}});
    const std::string out = dir + "/graph.out";
    const std::vector<Step> steps = {
        {"gnew", [](Client &k) { k.type(dskit::GNEW); rect(k, 8, 10, 10, 200, 150); }, 0,
         [&](Client &k) { graph = k.get64(0); }},
        {"gdata", [&](Client &k) { fill_data(k, graph, data, 3, 0); }, 0, nullptr},
        {"dsethc graphformat: the conversion", [](Client &k) { k.type(dskit::DSETHC); k.put32(0, 3); k.put64(8, 6); },
         0, nullptr},
        {"dsethc graphoutput file", [](Client &k) { k.type(dskit::DSETHC); k.put32(0, 4); k.put64(8, 1); }, 0, nullptr},
        {"dsethc graphfile", [&](Client &k) { k.type(dskit::DSETHC); k.put32(0, 5); k.putstr(8, out); }, 0, nullptr},
        {"dop 4 prints, and the conversion fails", [](Client &k) { k.type(dskit::DOP); k.put32(0, 4); }, 10, nullptr},
        {"dop 0 answers after it", [](Client &k) { k.type(dskit::DOP); }, 0, nullptr},
    };
    // Format 6 selects the failing conversion, so dop 4 is answered with 10. The dop 0 that
    // follows shows the server still answers.
    run_steps(*server, c, steps);
    EXPECT_FALSE(fs::exists(out));
    // The PostScript handed to the conversion stays at the requested path with ".tmp" appended.
    ASSERT_TRUE(fs::exists(out + ".tmp")) << "the unconverted file kept";
    // `rfind(..., 0) == 0` holds only when the file starts with the PostScript header.
    EXPECT_EQ(vxtest::read_file(out + ".tmp").rfind("%!PS-Adobe-3.0", 0), 0u);
    EXPECT_TRUE(server->running());
    dskit::stop(*server);
}

}  // namespace
