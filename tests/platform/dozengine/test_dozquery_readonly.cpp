// The engine over a database another account (nobody) reads from a
// folder it may not write, while the file changes under its statements:
// a statement answers every row as the file was, or every row as it is
// after the change, or fails with the cause; never rows of both, and no
// row read after the change reaches the client.  Run by root (the reader
// becomes nobody in a process of its own).

#include "dozeng_db.h"
#include "dozeng_int.h"
#include "dozst_readkit.h"
#include "dozst_testkit.h"
#include "dozstore.h"
#include "vxtest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace doz;
namespace fs = std::filesystem;
namespace ds = dozstore;

constexpr int ROWS = 4096;

struct Recorder : Sink {
    bool opened = false;
    std::vector<int64_t> values;  // each row's N
    void columns(const std::vector<Column> &) override { opened = true; }
    bool row(const std::vector<Value> &v) override
    {
        values.push_back(v[0].e[0].i);
        return true;
    }
    void end() override {}
};

std::string codes(const Status &st)
{
    return st.error ? std::to_string(st.query) + "/" + std::to_string(st.database) + "/" + std::to_string(st.filer)
                    : "ok";
}

// What a Recorder got: "none" without columns, else "n of v" for each run
// of rows of one N.
std::string rows_of(const Recorder &r)
{
    if (!r.opened)
        return "none";
    std::string out;
    for (size_t i = 0; i < r.values.size();) {
        size_t j = i;
        while (j < r.values.size() && r.values[j] == r.values[i])
            j++;
        out += (out.empty() ? "" : ", ") + std::to_string(j - i) + " of " + std::to_string(r.values[i]);
        i = j;
    }
    return out.empty() ? "no rows" : out;
}

class ReadOnlyQuery : public ::testing::Test {
  protected:
    std::string server, where, dir, file;

    void SetUp() override
    {
        if (std::string why = dozst_read::unsupported(); !why.empty())
            GTEST_SKIP() << why;
        server = vxtest::temp_dir("dozroq-server");
        where = vxtest::temp_dir("dozroq");
        ASSERT_EQ(chmod(where.c_str(), 0755), 0);
        const std::string pass = ds::session_password("BRASK", std::nullopt);
        ASSERT_TRUE(ds::create_database(server, "RO", where, "BRASK", pass).ok());
        {
            ds::Fault f;
            auto db = ds::Database::open(server, "RO", where, ds::OpenMode::SHARED, "BRASK", pass, f);
            ASSERT_TRUE(db);
            ASSERT_TRUE(db->create_item(dozst_test::item("N", LONG, 9)).ok());
            ASSERT_TRUE(db->create_item(dozst_test::item("F", STRING, 200)).ok());
            ASSERT_TRUE(db->create_table({"T", 100000, false, ds::NOCACHED, ds::SLOTTED, "", {{"N"}, {"F"}}},
                                         ds::PRIV_READ).ok());
            // ROWS rows of N = 1, many pages of them
            ds::Appender app;
            ASSERT_TRUE(db->append("T", app).ok());
            const std::vector<Value> row = {make_long(1), make_string(std::string(200, 'x'), 200)};
            for (int i = 0; i < ROWS; i++)
                ASSERT_TRUE(app.add_counted(row, ds::OnDuplicate::REJECT).ok());
            ASSERT_TRUE(app.finish().ok());
        }
        auto s = session();
        dir = where + "/RO";
        file = dir + "/doz.sqlite";
        ASSERT_FALSE(fs::exists(file + "-wal"));
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        ASSERT_EQ(chmod(file.c_str(), 0644), 0);
        ok(*s, "OPEN RO ON '" + where + "'");  // the lock file as readable as the file
        ok(*s, "CLOSE");
    }
    void TearDown() override
    {
        ds::cursor_step_hook = nullptr;
        if (!server.empty())
            fs::remove_all(server);
        if (!where.empty())
            fs::remove_all(where);
    }
    std::unique_ptr<Session> session()
    {
        SessionConfig cfg;
        cfg.server_dir = server;
        cfg.db = &db_layer();
        return std::make_unique<Session>(cfg);
    }
    void ok(Session &s, const std::string &text)
    {
        Recorder r;
        Status st = s.execute(text, 0, r);
        ASSERT_EQ(st.error, 0) << text << ": " << codes(st) << " " << st.filer_text << st.database_text
                               << st.query_text;
    }
};

// What happens to the file at a row of a DISPLAY that reads it.
enum class Act {
    OWNER_OPENS,        // its owner opens the database (a log beside it, empty)
    OWNER_CHECKPOINTS,  // ... and checkpoints the empty log, leaving it empty
    COMMIT,             // a writer commits a change of every row, its log not copied into the file
    COPIED,             // ... and its log is copied into the file
    WRITTEN,            // the file's bytes are written as they were: a change for all the reader can tell
};

// The file changes in the middle of a DISPLAY, at the row of the cursor
// given: before anything went out the statement runs again on the file
// opened anew (every row as after); after some batches went out it fails
// with the cause, having handed on only rows of before.  A file that
// changes under every try fails after the last, with nothing handed on.
// What changes nothing of the database's content (its owner's open, a
// checkpoint with nothing to copy) fails no statement and runs none
// again: the rows are the file's as they were.
TEST_F(ReadOnlyQuery, AStatementAnswersOneStateOfTheFileOrFails)
{
    const std::string all = std::to_string(ROWS);
    struct Case {
        const char *what;
        int at_row;          // the cursor's row at which the file changes
        bool every_time;     // at that row of each try, else of the first alone
        Act act;
        int value;           // the writer's new N for every row
        std::string answer;  // the DISPLAY's, then the next one's
    } cases[] = {
        {"its owner opens it", 100, false, Act::OWNER_OPENS, 0, "ok: " + all + " of 1; then ok: " + all + " of 1"},
        {"its owner checkpoints an empty log", 100, false, Act::OWNER_CHECKPOINTS, 0,
         "ok: " + all + " of 1; then ok: " + all + " of 1"},
        {"a change in the log before anything went out", 100, false, Act::COMMIT, 2,
         "ok: " + all + " of 2; then ok: " + all + " of 2"},
        {"a change in the log after three batches went out", 1000, false, Act::COMMIT, 3,
         "0/0/6: 768 of 2; then ok: " + all + " of 3"},
        {"a change in the file before anything went out", 100, false, Act::COPIED, 4,
         "ok: " + all + " of 4; then ok: " + all + " of 4"},
        {"a change in the file after three batches went out", 1000, false, Act::COPIED, 5,
         "0/0/6: 768 of 4; then ok: " + all + " of 5"},
        {"under every try", 100, true, Act::WRITTEN, 0, "0/0/6: none; then ok: " + all + " of 5"},
    };
    const std::string pass = ds::session_password("BRASK", std::nullopt);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<dozst_read::Writer> writer;
        std::unique_ptr<ds::Database> owner;
        int changes = 0;
        const std::string r = dozst_read::as_nobody(
            [&](const std::function<void(int)> &ask) -> std::string {
                auto s = session();
                Recorder open_rec;
                Status st = s->execute("OPEN RO ON '" + where + "'", 0, open_rec);
                if (st.error)
                    return "open " + codes(st) + " " + st.filer_text;
                bool fired = false;
                ds::cursor_step_hook = [&](int64_t n) {
                    if (n == c.at_row && (c.every_time || !fired)) {
                        fired = true;
                        ask(1);
                    }
                };
                Recorder rec;
                st = s->execute("DISPLAY N FROM T", 0, rec);
                ds::cursor_step_hook = nullptr;
                std::string out = codes(st) + ": " + rows_of(rec);
                Recorder after;
                st = s->execute("DISPLAY N FROM T", 0, after);
                return out + "; then " + codes(st) + ": " + rows_of(after);
            },
            [&](int) {
                changes++;
                switch (c.act) {
                case Act::OWNER_OPENS:
                case Act::OWNER_CHECKPOINTS: {
                    ds::Fault f;
                    owner = ds::Database::open(server, "RO", where, ds::OpenMode::SHARED, "BRASK", pass, f);
                    ASSERT_TRUE(owner) << f.filer << " " << f.detail;
                    ASSERT_TRUE(fs::exists(file + "-wal"));
                    if (c.act == Act::OWNER_CHECKPOINTS)
                        dozst_read::Writer(file).exec("PRAGMA wal_checkpoint(TRUNCATE)");
                    EXPECT_EQ(fs::file_size(file + "-wal"), 0u);
                    return;
                }
                case Act::COMMIT:
                case Act::COPIED:
                    writer = std::make_unique<dozst_read::Writer>(file);
                    if (c.act == Act::COPIED) {
                        writer->change_all("T", c.value, false);
                        return;
                    }
                    writer->exec("UPDATE " + writer->data_of("T") + " SET c0=" + std::to_string(c.value));
                    return;
                case Act::WRITTEN:
                    break;
                }
                const dozst_read::FileIdOf before(file);
                const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
                ASSERT_GE(fd, 0);
                char head[100];
                ASSERT_EQ(pread(fd, head, sizeof head, 0), static_cast<ssize_t>(sizeof head));
                for (int i = 0; i < 1000 && dozst_read::FileIdOf(file) == before; i++) {
                    ASSERT_EQ(pwrite(fd, head, sizeof head, 0), static_cast<ssize_t>(sizeof head));
                    usleep(1000);
                }
                ::close(fd);
            });
        writer.reset();  // its log copied into the file, and gone
        owner.reset();
        EXPECT_EQ(r, c.answer);
        EXPECT_EQ(changes, c.every_time ? 3 : 1) << "the tries";
        EXPECT_FALSE(fs::exists(file + "-wal")) << "the next case's reader reads the file as unchanging";
    }
}

// The file changed and its log is there, but the index beside it (-shm)
// may not be read: no statement answers from the file as it was; each
// fails with the cause until the file can be opened anew, and CLOSE
// still lets go of it.
TEST_F(ReadOnlyQuery, AFileThatCannotBeOpenedAnewFailsTheStatements)
{
    std::unique_ptr<dozst_read::Writer> writer;
    const std::string r = dozst_read::as_nobody(
        [&](const std::function<void(int)> &ask) -> std::string {
            auto s = session();
            Recorder rec;
            Status st = s->execute("OPEN RO ON '" + where + "'", 0, rec);
            if (st.error)
                return "open " + codes(st);
            ask(1);
            std::string out;
            for (const char *text : {"DISPLAY N FROM T", "DISPLAY %RNAME FROM %RELATNS"}) {
                Recorder r2;
                st = s->execute(text, 0, r2);
                out += codes(st) + " " + rows_of(r2) + " (" + st.filer_text + "); ";
            }
            ask(2);
            Recorder r3;
            st = s->execute("DISPLAY N FROM T", 0, r3);
            out += codes(st) + ": " + rows_of(r3);
            st = s->execute("CLOSE", 0, rec);
            return out + "; close " + codes(st);
        },
        [&](int step) {
            if (step == 1) {
                writer = std::make_unique<dozst_read::Writer>(file);
                writer->change_all("T", 2, false);
                ASSERT_EQ(chmod((file + "-shm").c_str(), 0600), 0);
            } else {
                ASSERT_EQ(chmod((file + "-shm").c_str(), 0644), 0);
            }
        });
    const std::string stale = "0/0/7 none (Database changed and cannot be opened again: unable to open database file); ";
    EXPECT_EQ(r, stale + stale + "ok: " + std::to_string(ROWS) + " of 2; close ok");
}

}  // namespace
