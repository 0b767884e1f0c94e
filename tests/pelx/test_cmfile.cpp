// Colour-map files: the writer byte for byte, the reader's rules and errors.

#include "pelxfixture.h"

#include "../util/userfilekit.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <unistd.h>

using namespace pelxtest;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

std::string read_all(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class ColourMapFiles : public OnDevice {
protected:
    std::string dir;

    void SetUp() override
    {
        OnDevice::SetUp();
        // Each process gets its own scratch directory, named by its process id, so test runs in
        // separate processes never share files.
        dir = (std::filesystem::temp_directory_path() / ("pelx-cmap-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir);
        // These three colours are the map that the golden file holds and that the failed reads
        // below must leave in place.
        colours({{255, 0, 0}, {0, 128, 255}, {12, 34, 56}});
    }
    void TearDown() override
    {
        OnDevice::TearDown();
        // The colour-map table is destroyed only after the fixture's own teardown has closed
        // whatever it opened.
        gstyle_GDestroyColourMapTable(nullptr);
        std::filesystem::remove_all(dir);
    }
    // Colour map 0 of the default table, 8-bit components given.
    void colours(const std::vector<std::vector<int>> &rgb)
    {
        // The old table is destroyed before a new default one is created, so each call leaves
        // exactly one map, numbered 0.
        gstyle_GDestroyColourMapTable(nullptr);
        gstyle_GCreateDefColourMapTable();
        GColourMap m{};
        m.colours = glist_GCreateList();
        for (auto &c : rgb) {
            GColour k{};
            // Multiplying by 257 widens an 8-bit value to 16 bits exactly. For example, 255
            // becomes 65535 and 128 becomes 32896, and map0 divides by 257 to get the same numbers
            // back.
            k.red = static_cast<uint16_t>(c[0] * 257);
            k.green = static_cast<uint16_t>(c[1] * 257);
            k.blue = static_cast<uint16_t>(c[2] * 257);
            gcolour_GAddMoreColour(m.colours, &k);
        }
        gstyle_GAddColourMap(&m);
        gcolour_GDestroyColourTable(m.colours);
        gstyle_GIndexColourMapTable();
    }
    // 8-bit components of colour map 0.
    std::vector<std::vector<int>> map0()
    {
        std::vector<std::vector<int>> out;
        GList *l = gstyle_GGetColourMap(nullptr, 0)->colours;
        for (long i = 0; i < glist_GGetListLen(l); i++) {
            GColour *c = gcolour_GGetColour(l, i);
            // Integer division by 257 undoes the widening in colours(). For example, 32896 / 257
            // gives 128.
            out.push_back({c->red / 257, c->green / 257, c->blue / 257});
        }
        return out;
    }
    std::string file(const std::string &name, const std::string &text)
    {
        write_file(dir + "/" + name, text);
        // Only the bare name is returned, because the reader takes the directory and the file name
        // as separate arguments.
        return name;
    }
};

TEST_F(ColourMapFiles, WrittenFileEqualsTheGoldenFile)
{
    std::string path = dir + "/out.cmap";
    // The write has no device argument and writes the three colours set up by SetUp.
    ASSERT_EQ(gcolmap_GWriteColourMapFile(path.c_str()), 0);
    // The golden file is looked up under the source tree named by VX_SOURCE_DIR, and the test
    // stops if that variable is unset.
    const char *src = getenv("VX_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(read_all(path), read_all(std::string(src) + "/tests/pelx/golden/three-colours.cmap"));

    // Every 8-bit component survives the round trip.
    std::vector<std::vector<int>> ramp;
    for (int i = 0; i < 256; i++)
        ramp.push_back({i, 255 - i, (i * 7) % 256});
    colours(ramp);
    ASSERT_EQ(gcolmap_GWriteColourMapFile(path.c_str()), 0);
    // The map is replaced by a single colour first, so the check below passes only if the read
    // puts back all 256 colours.
    colours({{1, 1, 1}});
    ASSERT_EQ(gcolmap_GReadColourMapFile(nullptr, dir.c_str(), "out.cmap"), 0);
    EXPECT_EQ(map0(), ramp);

    // A path that cannot be written, and a full disk over a file there:
    // the error, then why, and whether a file was left under the name.
    struct Case {
        std::string path;
        bool full;
        std::string cause;
    } cases[] = {
        {dir + "/no/such/dir.cmap", false,
         std::string(strerror(ENOENT)) + ". Nothing was put under its name."},
        {path, true, std::string(strerror(EFBIG)) + ". The file under its name is left as it was."},
    };
    // This snapshot is the 256-colour file, which the full-disk case must leave unchanged.
    const std::string before = read_all(path);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        CaptureStderr();
        int r;
        {
            // The FullDisk limit sits inside the inner block, so it ends before the captured error
            // text is read and the file is compared.
            std::optional<userfile::FullDisk> full;
            if (c.full)
                full.emplace(4096);  // less than the map of 256 colours, more than what is said
            r = gcolmap_GWriteColourMapFile(c.path.c_str());
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, -1);
        // Both failures register error (4, 16): a missing directory and a full disk are not told
        // apart by the error number.
        EXPECT_EQ(last_error(), std::make_pair(4, 16));
        // The error text names the path on a line of its own, indented by a tab, and then gives
        // the cause on the next line.
        EXPECT_NE(said.find("\t" + c.path + "\n"), std::string::npos) << said;
        EXPECT_NE(said.find("\tIt could not be written: " + c.cause + "\n"), std::string::npos) << said;
    }
    EXPECT_EQ(read_all(path), before);
}

// The colour-map file walks the table of cases of every file the user
// names: another account's links refused (the library registers its
// error naming the file; its callers' boxes name the link), a file there
// keeps its mode, owner, group, links and access list, a full disk keeps
// the old file, names planted beside stop nothing.
TEST_F(ColourMapFiles, TheFileWalksTheTableOfFilesTheUserNames)
{
    userfile::Options o;
    // These options describe what this writer reports on failure. walk_cases compares each outcome
    // against them.
    o.names_link = false;
    o.says_cause = false;  // the library's error number alone
    userfile::walk_cases(
        [](const std::string &path) {
            userfile::Outcome out;
            out.written = gcolmap_GWriteColourMapFile(path.c_str()) == 0;
            // A message is made only for error (4, 16), and it carries the path that the writer
            // was given.
            if (!out.written && last_error() == std::make_pair(4, 16))
                out.said = "error 4/16: " + path;
            return out;
        },
        o);
}

TEST_F(ColourMapFiles, ReaderRules)
{
    struct Case {
        const char *name;
        std::string body;
        std::vector<std::vector<int>> colours;
        std::vector<int> error_lines;  // file lines of the (3, 15) errors (the stamp is line 1)
    } cases[] = {
        {"other top keyword", "colours :\n{\n map : 0\n {\n  colour : 0 { red : 1 green : 2 blue : 3 }\n }\n}\n",
         {{1, 2, 3}}, {}},
        {"two maps", "colourmaps : {\n map : 0 { colour : 0 { red : 1 green : 1 blue : 1 } }\n"
                     " map : 1 { colour : 0 { red : 9 green : 9 blue : 9 } colour : 1 { red : 8 green : 8 blue : 8 } }\n}\n",
         {{9, 9, 9}, {8, 8, 8}}, {}},
        {"red and green only", "colourmaps : {\n map : 0 {\n  colour : 0 { red : 1 green : 2 blue : 3 }\n"
                               "  colour : 1 { red : 4 green : 5 }\n  colour : 2 { red : 7 green : 8 blue : 9 }\n }\n}\n",
         {{1, 2, 3}, {7, 8, 9}}, {}},
        {"first occurrence counts", "colourmaps : { map : 0 { colour : 0 { red : 1 red : 200 green : 2 blue : 3 } } }\n",
         {{1, 2, 3}}, {}},
        {"out of range", "colourmaps : {\n map : 0 {\n  colour : 0 {\n   red : 256\n   green : 2\n   blue : 3\n  }\n"
                         "  colour : 1 { red : -1 green : 2 blue : 3 }\n  colour : 2 { red : 4 green : 5 blue : 6 }\n }\n}\n",
         {{4, 5, 6}}, {5, 9}},
        {"hash name", "colourmaps : { map : 0 { colour : 0 { name : #ff8000 } } }\n", {{0xff00 / 257, 0x8000 / 257, 0}}, {}},
        {"wrong keys skipped", "colourmaps : {\n marker : 1\n map : 0 {\n  marker : 2\n  colour : 0 { red : 1 green : 2 blue : 3\n    hatch : 4 }\n }\n}\n",
         {{1, 2, 3}}, {3, 5, 7}},
        {"long name drops the map", "colourmaps : {\n map : 0 { colour : 0 { red : 1 green : 1 blue : 1 } }\n map : 1 {\n  name : " +
                                        std::string(80, 'n') + "\n  colour : 0 { red : 2 green : 2 blue : 2 }\n }\n}\n",
         {{1, 1, 1}}, {5}},
    };
    for (auto &c : cases) {
        // Map 0 starts each case as one grey colour, so the expected colours can only have come
        // from the file.
        colours({{100, 100, 100}});
        std::string name = file("in.cmap", STAMP + c.body);
        CaptureStderr();
        // The read still returns 0 when colours, keys or a whole map are dropped with logged
        // errors.
        EXPECT_EQ(gcolmap_GReadColourMapFile(nullptr, dir.c_str(), name.c_str()), 0) << c.name;
        std::string log = GetCapturedStderr();
        EXPECT_EQ(map0(), c.colours) << c.name;
        for (int line : c.error_lines)
            EXPECT_NE(log.find("(3,15)\n\tLine number : " + std::to_string(line) + "\n"), std::string::npos)
                << c.name << " line " << line << "\n" << log;
        size_t errors = 0;
        // Counting every "(3,15)" in the log makes sure no errors are logged beyond the listed
        // lines.
        for (size_t at = log.find("(3,15)"); at != std::string::npos; at = log.find("(3,15)", at + 1))
            errors++;
        EXPECT_EQ(errors, c.error_lines.size()) << c.name << "\n" << log;
    }
}

TEST_F(ColourMapFiles, ReadFailuresKeepTheColours)
{
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::pair<int, int>> errors;  // in the order logged
    } cases[] = {
        {"no stamp", "colourmaps : { map : 0 { colour : 0 { red : 1 green : 1 blue : 1 } } }\n", {{3, 18}, {4, 4}}},
        {"wrong revision", "/* PelxRevisionNumber: 2 */\ncolourmaps : { }\n", {{3, 19}, {4, 4}}},
        {"syntax", std::string(STAMP) + "colourmaps { map : 0 }\n", {{3, 3}, {3, 15}}},
        {"no block", std::string(STAMP) + "colourmaps : 1\n", {{3, 15}}},
    };
    for (auto &c : cases) {
        std::string name = file("bad.cmap", c.text);
        CaptureStderr();
        // Each of these files makes the whole read fail with -1.
        EXPECT_EQ(gcolmap_GReadColourMapFile(nullptr, dir.c_str(), name.c_str()), -1) << c.name;
        std::string log = GetCapturedStderr();
        size_t at = 0;
        for (auto &e : c.errors) {
            // The search starts at the last match, so the errors must appear in the listed order.
            // A miss leaves `at` where it was, so the later errors are still searched for.
            size_t found = log.find("(" + std::to_string(e.first) + "," + std::to_string(e.second) + ")", at);
            EXPECT_NE(found, std::string::npos) << c.name << "\n" << log;
            at = found == std::string::npos ? at : found;
        }
        // The error left registered is the last one logged. For example, in "no stamp" it is (4,
        // 4), not (3, 18).
        EXPECT_EQ(last_error(), c.errors.back()) << c.name;
        // The cases do not reset the colours, so this checks that SetUp's three colours survive
        // every failed read.
        EXPECT_EQ(map0(), (std::vector<std::vector<int>>{{255, 0, 0}, {0, 128, 255}, {12, 34, 56}})) << c.name;
    }
    EXPECT_EQ(gcolmap_GReadColourMapFile(nullptr, dir.c_str(), "missing.cmap"), -1);
    // A missing file registers the same (4, 4) that follows the stamp errors above.
    EXPECT_EQ(last_error(), std::make_pair(4, 4));
}

TEST_F(ColourMapFiles, ReadingLoadsTheMapIntoTheDevice)
{
    GDeviceModes m{};
    m.protocol = GP_POSTSCRIPT;
    m.dcxdim = m.dcydim = 1000;
    m.colourmap = -1;
    // Only the sixth slot is filled, with a device colour-map table. All the other tables are left
    // null.
    GList *tables[GT_COUNT] = {nullptr, nullptr, nullptr, nullptr, nullptr, gstyle_GCreateDevColourMapTable()};
    // A colour map of -1 means no map is in use when the device opens. A successful read sets it
    // to 0.
    dev = GOpenDevice(GDM_PROTOCOL | GDM_DCXDIM | GDM_DCYDIM | GDM_COLOURMAP, &m, tables);
    ASSERT_NE(dev, nullptr);
    // The recorded driver calls are cleared, so only the calls made by the read are counted below.
    grec::clear();
    // An absolute name is used as it stands.
    std::string path = dir + "/" + file("abs.cmap", std::string(STAMP) + "colourmaps : { map : 0 { colour : 0 { red : 5 green : 6 blue : 7 } } }\n");
    // The directory "/nowhere" is ignored because the name given is an absolute path.
    ASSERT_EQ(gcolmap_GReadColourMapFile(dev, "/nowhere", path.c_str()), 0);
    EXPECT_EQ(map0(), (std::vector<std::vector<int>>{{5, 6, 7}}));
    EXPECT_EQ(dev->modes.colourmap, 0);
    // The device saw its modes set again with the visual bit.
    auto sets = grec::of(24);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].ints.at(0), static_cast<long>(GDM_VISUAL));
}

// A colour-cell hook that logs what the device's cells go through.
std::vector<std::string> cell_calls;
struct LoggedCells {
    // Each call records its name and the length of the colour list. Allocate reports 0 and free
    // reports 1.
    static int allocate(GDeviceRecord *, GList *l)
    {
        cell_calls.push_back("allocate " + std::to_string(glist_GGetListLen(l)));
        return 0;
    }
    static int free(GDeviceRecord *, GList *l)
    {
        cell_calls.push_back("free " + std::to_string(glist_GGetListLen(l)));
        return 1;
    }
    static int set(GDeviceRecord *, GList *, long, long) { return 0; }
    static int info(void *, unsigned char *, unsigned long *) { return 0; }
};
// The entries go in the order allocate, free, set, info, matching AllocateColours, FreeColours,
// SetColours and CMInfo.
const GXColourCells logged_cells = {LoggedCells::allocate, LoggedCells::free, LoggedCells::set, LoggedCells::info};

// A failed read frees the device's cells first; the map's cells come back.
TEST_F(ColourMapFiles, FailedReadGivesTheDeviceTheMapAgain)
{
    gcolmap_GSetColourCells(&logged_cells);
    GDeviceModes m{};
    m.protocol = GP_PCL;
    m.dcxdim = m.dcydim = 1000;
    m.colourmap = -1;
    GList *tables[GT_COUNT] = {nullptr, nullptr, nullptr, nullptr, nullptr, gstyle_GCreateDevColourMapTable()};
    dev = GOpenDevice(GDM_PROTOCOL | GDM_DCXDIM | GDM_DCYDIM | GDM_COLOURMAP, &m, tables);
    ASSERT_NE(dev, nullptr);
    const struct {
        const char *name;
        bool exists;
        std::string text;
    } cases[] = {
        {"missing", false, ""},
        {"no stamp", true, "colourmaps : { map : 0 { colour : 0 { red : 1 green : 1 blue : 1 } } }\n"},
        {"syntax", true, std::string(STAMP) + "colourmaps { map : 0 }\n"},
    };
    for (auto &c : cases) {
        // The "missing" case reads a name that was never written.
        const std::string name = c.exists ? file("bad.cmap", c.text) : "none.cmap";
        // The log is cleared for each case, so each case must show exactly one free and then one
        // allocate. The 3 in each entry is the count of SetUp's colours.
        cell_calls.clear();
        CaptureStderr();
        EXPECT_EQ(gcolmap_GReadColourMapFile(dev, dir.c_str(), name.c_str()), -1) << c.name;
        GetCapturedStderr();
        EXPECT_EQ(map0(), (std::vector<std::vector<int>>{{255, 0, 0}, {0, 128, 255}, {12, 34, 56}})) << c.name;
        EXPECT_EQ(cell_calls, (std::vector<std::string>{"free 3", "allocate 3"})) << c.name;
    }
    gcolmap_GSetColourCells(nullptr);
}

// Every 8-bit component set on a cell reads back as itself, and so does
// the file written from the map and read again.
TEST_F(ColourMapFiles, EveryComponentSurvivesPaletteAndFile)
{
    std::vector<std::vector<int>> ramp;
    // These 256 black colours only fix the map's size. The palette calls below give them their
    // values.
    for (int v = 0; v < 256; v++)
        ramp.push_back({0, 0, 0});
    colours(ramp);
    open(GP_POSTSCRIPT, 1000, 1000);
    canvas();
    // For example, v = 100 gives 100, 155 and 700 % 256 = 188.
    auto expect = [](int v) { return std::vector<long>{v, 255 - v, (v * 7) % 256}; };
    for (long v = 0; v < 256; v++) {
        const std::vector<long> e = expect(static_cast<int>(v));
        long out[3];
        ASSERT_EQ(gpalette_GColourMapSetPaletteEntry(cv, v, 0, e.data(), out), 0);
    }
    auto read_back = [&](const char *when) {
        for (long v = 0; v < 256; v++) {
            long rgb[3], hsv[3];
            ASSERT_EQ(gpalette_GColourMapGetPaletteEntry(cv, v, rgb, hsv), 0);
            EXPECT_EQ((std::vector<long>{rgb[0], rgb[1], rgb[2]}), expect(static_cast<int>(v))) << when << " " << v;
        }
    };
    read_back("set");
    GColour *top = gcolour_GGetColour(gstyle_GGetColourMap(nullptr, 0)->colours, 255);
    // Through the palette, the component 255 is stored as 65356 in red, not as 255 * 257 = 65535.
    EXPECT_EQ(top->red, 65356);
    const std::string path = dir + "/all.cmap";
    ASSERT_EQ(gcolmap_GWriteColourMapFile(path.c_str()), 0);
    // The writer's layout puts each colour on its own indented lines and aligns the component
    // values after the colon.
    EXPECT_NE(read_all(path).find("    colour : 100\n    {\n      red :   100\n      green : 155\n"), std::string::npos);
    // A single black colour replaces the map, so the 256 palette entries must come back from the
    // file.
    colours({{0, 0, 0}});
    ASSERT_EQ(gcolmap_GReadColourMapFile(nullptr, dir.c_str(), "all.cmap"), 0);
    read_back("file");
}

}  // namespace
