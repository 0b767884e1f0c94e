// A database another account (nobody) reads from a folder it may not
// write: the file, read as unchanging, changed by a writer in the middle
// of a read is told (never taken for one state); a changed file that
// cannot be opened anew is told; and the lock files let the reader in
// beside its owner with shared locks only.  Run by root (the reader
// becomes nobody in a process of its own).

#include "dozst_readkit.h"
#include "dozst_testkit.h"

#include <fcntl.h>
#include <sys/file.h>

#include <filesystem>

namespace {

using namespace dozst_test;
using dozst_read::as_nobody;
namespace fs = std::filesystem;

constexpr int ROWS = 4000;

// The database RO in a folder of root's that nobody may read, not write:
// table T of ROWS rows (N = 1 and a text of 200 bytes, so that the rows
// fill many pages), every change in the file (no log beside it).
class ReadOnlyFolder : public ::testing::Test {
  protected:
    std::string server, where, dir, file;
    const std::string pass = session_password("BRASK", std::nullopt);

    void SetUp() override
    {
        if (std::string why = dozst_read::unsupported(); !why.empty())
            GTEST_SKIP() << why;
        server = vxtest::temp_dir("dozro-server");
        where = vxtest::temp_dir("dozro");
        ASSERT_EQ(chmod(where.c_str(), 0755), 0);
        ASSERT_FAULT_OK(create_database(server, "RO", where, "BRASK", pass));
        dir = where + "/RO";
        file = dir + "/doz.sqlite";
        {
            auto db = open(OpenMode::SHARED);
            ASSERT_TRUE(db);
            ASSERT_FAULT_OK(db->create_item(item("N", doz::LONG, 11)));
            ASSERT_FAULT_OK(db->create_item(item("F", doz::STRING, 200)));
            ASSERT_FAULT_OK(db->create_table({"T", 100000, false, NOCACHED, SLOTTED, "", {{"N"}, {"F"}}}, PRIV_READ));
            Appender app;
            ASSERT_FAULT_OK(db->append("T", app));
            const std::vector<doz::Value> row = {doz::make_long(1), doz::make_string(std::string(200, 'x'), 200)};
            for (int i = 0; i < ROWS; i++)
                ASSERT_FAULT_OK(app.add_counted(row, OnDuplicate::REJECT));
            ASSERT_FAULT_OK(app.finish());
        }
        ASSERT_FALSE(fs::exists(file + "-wal")) << "every change in the file";
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        ASSERT_EQ(chmod(file.c_str(), 0644), 0);
        // The owner's next open makes the lock file as readable as the database.
        ASSERT_TRUE(open(OpenMode::SHARED));
    }
    void TearDown() override
    {
        if (!server.empty())
            fs::remove_all(server);
        if (!where.empty())
            fs::remove_all(where);
    }
    std::unique_ptr<Database> open(OpenMode mode, Fault *fault = nullptr)
    {
        Fault f;
        auto db = Database::open(server, "RO", where, mode, "BRASK", pass, f);
        if (fault)
            *fault = f;
        else
            EXPECT_TRUE(f.ok()) << codes(f);
        return db;
    }
};

// nobody's reading: "old/new" counts of T's rows by N (old: N is
// `old_value`), and the cursor's filer code when it failed.
std::string counts(Database &db, int64_t old_value = 1)
{
    Cursor c;
    if (Fault f = db.scan("T", c); !f.ok())
        return "scan " + codes(f);
    std::vector<doz::Value> row;
    int old_rows = 0, new_rows = 0;
    while (c.next(row))
        (row[0].e[0].i == old_value ? old_rows : new_rows)++;
    std::string out = std::to_string(old_rows) + "/" + std::to_string(new_rows);
    return c.fault().ok() ? out : out + " failed " + std::to_string(c.fault().filer);
}

// A writer commits every row anew and its log is copied into the file
// (by a checkpoint of its own, or SQLite's automatic one past 1000
// pages) after the reader's cursor stepped 100 rows.  What the cursor
// read then may be of two states of the file (and was, before the
// watch); the connection tells that the file changed, and the next
// statement's follow() opens it anew: every row as the writer left it.
TEST_F(ReadOnlyFolder, AFileChangedUnderACursorIsToldAndReadAnewAfter)
{
    for (const bool past_checkpoint : {false, true}) {
        SCOPED_TRACE(past_checkpoint ? "automatic checkpoint" : "checkpoint of the writer's");
        const int value = past_checkpoint ? 3 : 2;
        std::unique_ptr<dozst_read::Writer> writer;
        const std::string r = as_nobody(
            [&](const std::function<void(int)> &ask) -> std::string {
                Fault f;
                auto db = Database::open(server, "RO", where, OpenMode::SHARED, "BRASK", pass, f);
                if (!db)
                    return "open " + codes(f);
                if (!db->watched())
                    return "not read as unchanging";
                if (Fault s = db->follow(); !s.ok())
                    return "follow " + codes(s);
                cursor_step_hook = [&](int64_t n) {
                    if (n == 100)
                        ask(1);
                };
                std::string out = "during " + counts(*db, value - 1);
                cursor_step_hook = nullptr;
                out += ", unchanged " + std::to_string(db->unchanged().filer);
                const Fault again = db->follow();
                out += ", follow " + std::to_string(again.filer) + ", after " + counts(*db, value - 1);
                return out + ", unchanged " + std::to_string(db->unchanged().filer);
            },
            [&](int) {
                const dozst_read::FileIdOf before(file);
                writer = std::make_unique<dozst_read::Writer>(file);
                writer->change_all("T", value, past_checkpoint);
                EXPECT_FALSE(before == dozst_read::FileIdOf(file)) << "the file changed under the reader";
            });
        writer.reset();
        // The read itself was of two states (or failed on them): what the
        // connection must never pass for one.
        const std::string during = r.substr(0, r.find(','));
        EXPECT_NE(during, "during " + std::to_string(ROWS) + "/0") << r;
        EXPECT_EQ(r.substr(r.find(',')), ", unchanged " + std::to_string(FILER_CHANGED) + ", follow 0, after 0/" +
                                             std::to_string(ROWS) + ", unchanged 0")
            << r;
    }
}

// What changes no content of the database is no change to a file read as
// unchanging: its owner's open (an empty log and its index beside the
// file), a checkpoint with nothing to copy.  A change committed into the
// log is one, before any checkpoint copies it into the file.
TEST_F(ReadOnlyFolder, ALogBesideTheFileIsAChangeOnlyOnceItHoldsOne)
{
    std::unique_ptr<Database> owner;
    std::unique_ptr<dozst_read::Writer> writer;
    const std::string r = as_nobody(
        [&](const std::function<void(int)> &ask) -> std::string {
            Fault f;
            auto db = Database::open(server, "RO", where, OpenMode::SHARED, "BRASK", pass, f);
            if (!db || !db->watched())
                return "not read as unchanging: " + codes(f);
            std::string out;
            for (int step = 1; step <= 3; step++) {
                ask(step);
                out += (step > 1 ? ", " : "") + std::to_string(db->unchanged().filer);
            }
            return out;
        },
        [&](int step) {
            if (step == 1) {
                owner = open(OpenMode::SHARED);
                EXPECT_TRUE(fs::exists(file + "-wal"));
            } else if (step == 2) {
                dozst_read::Writer(file).exec("PRAGMA wal_checkpoint(TRUNCATE)");
            } else {
                writer = std::make_unique<dozst_read::Writer>(file);
                writer->exec("UPDATE " + writer->data_of("T") + " SET c0=2");
            }
        });
    EXPECT_EQ(r, "0, 0, " + std::to_string(FILER_CHANGED)) << "the owner's open, an empty checkpoint, a commit";
}

// The file changed and its log is there, but its index beside it (-shm)
// may not be read: the file cannot be opened anew.  follow() says so
// (FILER_STALE, with the cause) and keeps saying so until it can, never
// reading on as it was; then every row is read as the writer left it.
TEST_F(ReadOnlyFolder, AReopenThatFailsIsToldUntilItWorks)
{
    std::unique_ptr<dozst_read::Writer> writer;
    const std::string r = as_nobody(
        [&](const std::function<void(int)> &ask) -> std::string {
            Fault f;
            auto db = Database::open(server, "RO", where, OpenMode::SHARED, "BRASK", pass, f);
            if (!db)
                return "open " + codes(f);
            std::string out = "before " + counts(*db);
            ask(1);
            const Fault stale = db->follow();
            out += ", follow " + std::to_string(stale.filer) + (stale.detail.empty() ? " (no cause)" : "");
            out += ", kept " + std::to_string(db->stale().filer) + ", again " + std::to_string(db->follow().filer);
            ask(2);
            out += ", then " + std::to_string(db->follow().filer) + " " + std::to_string(db->stale().filer);
            return out + ", after " + counts(*db);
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
    EXPECT_EQ(r, "before " + std::to_string(ROWS) + "/0, follow " + std::to_string(FILER_STALE) + ", kept " +
                     std::to_string(FILER_STALE) + ", again " + std::to_string(FILER_STALE) + ", then 0 0, after 0/" +
                     std::to_string(ROWS));
}

// The lock files are as readable as the database file: nobody opens the
// database beside its owner while the file is readable to it, never
// while it is not; it takes shared locks alone, so neither an exclusive
// open of its own nor an flock() or exclusive record lock it takes on the
// lock file keeps the owner out, and what it tries to change is refused.
TEST_F(ReadOnlyFolder, AnotherAccountReadsBesideTheOwnerAndChangesNothing)
{
    struct stat st;
    ASSERT_EQ(stat((dir + "/open.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "as readable as the database";
    std::unique_ptr<Database> owner;
    const std::string r = as_nobody(
        [&](const std::function<void(int)> &ask) -> std::string {
            std::string out;
            Fault f;
            for (OpenMode m : {OpenMode::EXCLUSIVE, OpenMode::FORCED}) {
                auto db = Database::open(server, "RO", where, m, "BRASK", pass, f);
                out += db ? "exclusive open done, " : "exclusive open refused, ";
            }
            // What it can do to the lock file by itself.
            const int fd = ::open((dir + "/open.lock").c_str(), O_RDONLY | O_CLOEXEC);
            struct flock l {};
            l.l_type = F_WRLCK;
            l.l_whence = SEEK_SET;
            out += std::string("record lock ") + (fcntl(fd, F_OFD_SETLK, &l) == 0 ? "taken" : strerror(errno));
            out += std::string(", flock ") + (flock(fd, LOCK_EX | LOCK_NB) == 0 ? "taken" : strerror(errno));
            auto db = Database::open(server, "RO", where, OpenMode::SHARED, "BRASK", pass, f);
            if (!db)
                return out + ", open " + codes(f);
            out += ", rows " + counts(*db);
            Inserted what;
            out += ", insert " + std::to_string(db->insert("T", {doz::make_long(5), doz::make_string("y", 200)},
                                                           OnDuplicate::REJECT, what).filer);
            out += ", drop " + std::to_string(db->drop_table("T").filer);
            out += ", begin " + std::to_string(db->begin().filer);
            ask(1);  // the owner opens and changes the database meanwhile
            out += ", follow " + std::to_string(db->follow().filer) + ", rows " + counts(*db);
            ::close(fd);
            return out;
        },
        [&](int) {
            Fault f;
            owner = Database::open(server, "RO", where, OpenMode::EXCLUSIVE, "BRASK", pass, f);
            EXPECT_EQ(f.database, DB_IN_USE) << "nobody's shared open is a user of the database";
            owner = open(OpenMode::SHARED);
            ASSERT_TRUE(owner);
            Inserted what;
            EXPECT_FAULT_OK(owner->insert("T", {doz::make_long(7), doz::make_string("z", 200)},
                                          OnDuplicate::REJECT, what));
        });
    const std::string readonly = std::to_string(FILER_FAILURE);
    EXPECT_EQ(r, "exclusive open refused, exclusive open refused, record lock " + std::string(strerror(EBADF)) +
                     ", flock taken, rows " + std::to_string(ROWS) + "/0, insert " + readonly + ", drop " + readonly +
                     ", begin " + readonly + ", follow 0, rows " + std::to_string(ROWS) + "/1");
    owner.reset();
    EXPECT_TRUE(open(OpenMode::EXCLUSIVE)) << "nothing of nobody's is left held";

    // A database file nobody may not read: no lock file it may open either.
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    ASSERT_TRUE(open(OpenMode::SHARED));
    ASSERT_EQ(stat((dir + "/open.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string shut = as_nobody([&](const std::function<void(int)> &) -> std::string {
        Fault f;
        auto db = Database::open(server, "RO", where, OpenMode::SHARED, "BRASK", pass, f);
        return db ? "opened" : codes(f);
    });
    EXPECT_NE(shut.find("open.lock: " + std::string(strerror(EACCES))), std::string::npos) << shut;
}

}  // namespace
