// Requests that cannot be carried out while the display is not shown,
// against the installed program under -tsl and -tsledit: a cursor request
// is answered at once instead of holding every other client at busy, and
// a snapshot says it was not taken instead of leaving an empty file.  Each
// answer is awaited for at most 10 s.

#include "dserverkit.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vxclient::Client;

namespace {

constexpr auto bound = 10s;

// A request sent again while the server answers busy, each answer awaited
// within the bound: the status, or -1 when one did not come.
int served(Client &c)
{
    for (int i = 0; i < 200; i++) {
        const int status = c.request(bound);
        if (status != 19)
            return status;
        poll(nullptr, 0, 20);
    }
    return 19;
}

int dop(Client &c, int operation)
{
    c.clear();
    c.type(dskit::DOP);
    c.put32(0, operation);
    return served(c);
}

// The unmapped flag dstatus gives, or -1 when it was not served.
int unmapped(Client &c)
{
    c.clear();
    c.type(dskit::DSTATUS);
    return served(c) == 0 ? c.get32(12) : -1;
}

uint64_t new_graph(Client &c)
{
    c.clear();
    c.type(dskit::GNEW);
    c.put32(8, 10);
    c.put32(12, 10);
    c.put32(16, 80);
    c.put32(20, 80);
    EXPECT_EQ(served(c), 0);
    return c.get64(0);
}

// The snapshot files in a directory and their sizes.
std::vector<uintmax_t> snapshots(const std::string &dir)
{
    std::vector<uintmax_t> sizes;
    for (const fs::directory_entry &e : fs::directory_iterator(dir))
        if (e.path().extension() == ".xwd")
            sizes.push_back(e.file_size());
    return sizes;
}

// A cursor request needs a click on the shown display.  After another
// client unmapped it, the request (for no graph or a given one) is
// answered at once with 10, and a second client that sent a raise right
// after it is served, as is its dstatus, which finds the display shown.
TEST(DisplayServerBounds, ACursorRequestWhileUnmappedIsRefusedAndOthersServed)
{
    for (const char *mode : {"-tsl", "-tsledit"}) {
        SCOPED_TRACE(mode);
        auto server = dskit::start({mode, "-displayname", "dserver-cursor"}, "cursor");
        ASSERT_TRUE(server->running());
        Client a(4096), b(4096);
        ASSERT_EQ(a.connect(server->instance), 0);
        ASSERT_EQ(b.connect(server->instance), 0);
        const uint64_t graph = new_graph(a);
        for (const uint64_t id : {uint64_t{0}, graph}) {
            SCOPED_TRACE(id ? "a given graph" : "no graph");
            ASSERT_EQ(dop(a, 6), 0);
            ASSERT_EQ(unmapped(b), 1);
            a.clear();
            a.type(dskit::GCURSOR);
            a.put64(0, id);
            a.notify();
            // The cursor request reaches the server before the raise.
            XSync(a.dpy, False);
            b.clear();
            b.type(dskit::DOP);
            b.put32(0, 5);
            b.notify();
            int who = -1, status = -1;
            ASSERT_TRUE(a.wait_ack(&who, &status, bound)) << "the cursor request was not answered\n"
                                                          << server->child().err();
            EXPECT_EQ(who, a.cid);
            EXPECT_EQ(status, 10);
            ASSERT_TRUE(b.wait_ack(&who, &status, bound)) << "the raise was not answered";
            EXPECT_EQ(who, b.cid);
            if (status == 19)
                status = dop(b, 5);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(unmapped(b), 0);
        }
        EXPECT_TRUE(server->running());
        dskit::stop(*server);
    }
}

// A snapshot of the display while it is unmapped is refused (10) and
// writes no file; shown again, the display is captured into a file of its
// pixels.
TEST(DisplayServerBounds, ASnapshotWhileUnmappedIsRefusedAndWritesNoFile)
{
    for (const char *mode : {"-tsl", "-tsledit"}) {
        SCOPED_TRACE(mode);
        const std::string dir = vxtest::temp_dir("dserver-snapshot");
        auto server = dskit::start({mode, "-displayname", "dserver-snapshot"}, "snapshot", {}, dir);
        ASSERT_TRUE(server->running());
        Client a(4096);
        ASSERT_EQ(a.connect(server->instance), 0);
        // A graph: the snapshot captures the graph view.
        new_graph(a);
        ASSERT_EQ(dop(a, 6), 0);
        EXPECT_EQ(dop(a, 3), 10) << server->child().err();
        EXPECT_TRUE(snapshots(dir).empty());
        ASSERT_EQ(dop(a, 5), 0);
        ASSERT_TRUE(vxtest::wait_for([&] { return unmapped(a) == 0; }, bound));
        EXPECT_EQ(dop(a, 3), 0) << server->child().err();
        const std::vector<uintmax_t> files = snapshots(dir);
        ASSERT_EQ(files.size(), 1u);
        // Far more than the header: the canvas's pixels.
        EXPECT_GT(files[0], 10000u);
        dskit::stop(*server);
    }
}

}  // namespace
