// The result-prefix lock files beside a database and the records in them
// (platform/dozdb/dozeng_results.h), on their own in a scratch folder:
// which files are trusted with a record, which prefix a claim takes, and
// which names a sweep hands on to be dropped.  The files of another
// account are made by root (chown), so those cases run by root only.

#include "dozeng_results.h"
#include "vxtest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace doz;

constexpr uid_t OTHER = 65534;  // another account's uid (nobody's, as a number)

class Records : public ::testing::Test {
  protected:
    std::string dir;
    std::vector<std::string> handed;  // the names handed to be dropped
    void SetUp() override { dir = vxtest::temp_dir("dozrecords"); }
    void TearDown() override { fs::remove_all(dir); }

    std::string lock(const std::string &prefix) const { return db_result_lock_path(dir, prefix); }
    void make(const std::string &prefix, const std::string &text, mode_t mode, uid_t owner = geteuid())
    {
        vxtest::write_file(lock(prefix), text);
        ASSERT_EQ(chmod(lock(prefix).c_str(), mode), 0);
        ASSERT_EQ(chown(lock(prefix).c_str(), owner, static_cast<gid_t>(-1)), 0);
    }
    // Every name handed on is dropped when `gone`, else stays.
    DropResult dropping(bool gone)
    {
        return [this, gone](const std::string &t) {
            handed.push_back(t);
            return gone;
        };
    }
    // Claims from `wanted`, every prefix usable once its record is swept
    // with `drop`; the prefix taken, "" when none.
    std::string claim(const std::string &wanted, int &fd, std::string &why, const DropResult &drop)
    {
        return claim_db_prefix(dir, false, wanted, fd, why, [&](const std::string &p, int f, std::string &) {
            return sweep_own_results(f, p, drop);
        });
    }
};

// A file at the wanted prefix: the claim takes it only when it is a plain
// file of one name, the claimer's own, that no other account may write;
// any other is passed over (the next prefix taken), never read, never
// written.
TEST_F(Records, OnlyTheAccountsOwnFileIsTakenAsARecord)
{
    struct Case {
        const char *what;
        mode_t mode;
        bool others;  // another account's
        bool taken;
    };
    const Case cases[] = {
        {"own 0600", 0600, false, true},
        {"own 0644 (others may read it only)", 0644, false, true},
        {"own 0620 (its group may write it)", 0620, false, false},
        {"own 0606 (anyone may write it)", 0606, false, false},
        {"another account's 0666", 0666, true, false},
        {"another account's 0644", 0644, true, false},
        {"another account's 0600", 0600, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.others && geteuid() != 0)
            continue;  // no other account to give a file to
        fs::remove_all(dir);
        fs::create_directory(dir);
        handed.clear();
        make("RSA0", "RSA0\nRSA0X\n", c.mode, c.others ? OTHER : geteuid());
        int fd = -1;
        std::string why;
        const std::string p = claim("RSA0", fd, why, dropping(true));
        EXPECT_EQ(p, c.taken ? "RSA0" : "RSA1");
        const std::vector<std::string> swept = {"RSA0", "RSA0X"};
        EXPECT_EQ(handed, c.taken ? swept : std::vector<std::string>());
        EXPECT_EQ(vxtest::read_file(lock("RSA0")), c.taken ? "" : "RSA0\nRSA0X\n");
        if (p == "RSA0")
            record_db_result(fd, "RSA0");
        EXPECT_EQ(vxtest::read_file(lock("RSA0")), c.taken ? "RSA0\n" : "RSA0\nRSA0X\n")
            << "nothing recorded in a file passed over";
        close(fd);
    }
}

// An interpreter run by root (a test installation without set-id bits)
// shares its folders with the database account: that account's file is a
// record where the folder is the account's and only it may write there,
// and not where its group may write too (another member could have made
// it).
TEST_F(Records, RootTakesTheFolderOwnersFileOnlyInTheOwnersOwnFolder)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "root's reading of another account's folder";
    struct Case {
        const char *what;
        mode_t folder;
        bool taken;
    };
    const Case cases[] = {
        {"the owner's 0700 folder", 0700, true},
        {"the owner's 0755 folder", 0755, true},
        {"the owner's 2770 folder", 02770, false},
        {"the owner's 0777 folder", 0777, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directory(dir);
        handed.clear();
        make("RSA0", "RSA0\nRSA0X\n", 0600, OTHER);
        ASSERT_EQ(chown(dir.c_str(), OTHER, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(chmod(dir.c_str(), c.folder), 0);
        int fd = -1;
        std::string why;
        EXPECT_EQ(claim("RSA0", fd, why, dropping(true)), c.taken ? "RSA0" : "RSA1");
        const std::vector<std::string> swept = {"RSA0", "RSA0X"};
        EXPECT_EQ(handed, c.taken ? swept : std::vector<std::string>());
        close(fd);
    }
}

// Neither a link, a second name of the own record, a FIFO nor a folder
// at the wanted prefix is a record.
TEST_F(Records, NoLinkFifoOrFolderIsARecord)
{
    make("RSB5", "RSB5\n", 0600);
    ASSERT_EQ(symlink(lock("RSB5").c_str(), lock("RSA0").c_str()), 0);
    ASSERT_EQ(link(lock("RSB5").c_str(), lock("RSA1").c_str()), 0);
    ASSERT_EQ(mkfifo(lock("RSA2").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(lock("RSA3").c_str(), 0700), 0);
    int fd = -1;
    std::string why;
    EXPECT_EQ(claim("RSA0", fd, why, dropping(true)), "RSA4");
    EXPECT_TRUE(handed.empty());
    close(fd);
}

// A sweep of the free records hands on only the names of each record's
// own prefix; other names go from the record without being handed on,
// and a table that stays keeps its line.  A record whose lock is held is
// left alone, and so is another account's.
TEST_F(Records, ASweepHandsOnOnlyThePrefixsOwnNames)
{
    make("RSC0", "RSC0\nVICT\nRSC0A\nRSC1B\nRS\nRSC0#W1\n", 0600);
    make("RSC1", "RSC1\n", 0600);
    if (geteuid() == 0)
        make("RSC2", "RSC2\nRSC2K\n", 0666, OTHER);
    int held = open(lock("RSC1").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    sweep_free_results(dir, false, [&](const std::string &t) {
        handed.push_back(t);
        return t != "RSC0A";  // one table stays
    });
    EXPECT_EQ(handed, (std::vector<std::string>{"RSC0", "RSC0A", "RSC0#W1"}));
    EXPECT_EQ(vxtest::read_file(lock("RSC0")), "RSC0A\n");
    EXPECT_EQ(vxtest::read_file(lock("RSC1")), "RSC1\n");
    if (geteuid() == 0) {
        EXPECT_EQ(vxtest::read_file(lock("RSC2")), "RSC2\nRSC2K\n");
    }
    close(held);
}

// A prefix whose record cannot be swept clean is let go, its record as it
// was, and the next one taken; with none to be had the reason names the
// first file and why.
TEST_F(Records, APrefixWhoseOldTablesStayIsLetGo)
{
    make("RSD0", "RSD0\nRSD0A\n", 0600);
    int fd = -1;
    std::string why;
    const std::string p = claim_db_prefix(dir, false, "RSD0", fd, why, [&](const std::string &q, int f, std::string &r) {
        if (sweep_own_results(f, q, dropping(false)))
            return true;
        r = "old tables there";
        return false;
    });
    EXPECT_EQ(p, "RSD1");
    EXPECT_EQ(vxtest::read_file(lock("RSD0")), "RSD0\nRSD0A\n");
    // Its lock was let go with it.
    int probe = open(lock("RSD0").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0);
    close(probe);
    close(fd);

    fd = -1;
    EXPECT_EQ(claim_db_prefix(dir, false, "RSD0", fd, why,
                              [](const std::string &, int, std::string &r) {
                                  r = "old tables there";
                                  return false;
                              }),
              "");
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(why, lock("RSD0") + ": old tables there");
}

TEST(ResultNames, AResultTableBearsItsPrefixInFull)
{
    EXPECT_TRUE(result_table_of("RSA5", "RSA5"));
    EXPECT_TRUE(result_table_of("RSA5", "RSA5X"));
    EXPECT_TRUE(result_table_of("RSA5", "RSA5#W0"));
    EXPECT_FALSE(result_table_of("RSA5", "RSA"));
    EXPECT_FALSE(result_table_of("RSA5", "VICT"));
    EXPECT_FALSE(result_table_of("RSA5", "RSA6X"));
    EXPECT_FALSE(result_table_of("", "VICT")) << "no prefix, no result table";
    EXPECT_FALSE(result_table_of("RSa5", "RSa5X"));
}

// The tables a CLOSE left, named in an error text of a bounded length:
// as many as fit with the count of the rest after them, never a name cut
// off, and every table either named or counted.
TEST(ResultNames, TablesThatDoNotFitAreCounted)
{
    auto more = [](size_t rest) { return "... and " + std::to_string(rest) + " more"; };
    std::vector<std::string> many = {"RSDF"};  // as a busy CLOSE leaves 29
    for (char c = 'A'; c <= 'Z'; c++)
        many.push_back(std::string("RSDF") + c);
    many.insert(many.end(), {"RSDFAA", "RSDFAB"});
    struct Case {
        std::vector<std::string> tables;
        size_t room;
        std::string text;
    };
    const Case cases[] = {
        {{"RSDF", "RSDFA"}, 80, "RSDF RSDFA"},
        {{"RSDF", "RSDFA"}, 10, "RSDF RSDFA"},  // just fits
        {{"RSDF", "RSDFA"}, 9, "... and 2 more"},  // not even one: the count alone
        {{"RSDF", "RSDFA", "RSDFB"}, 16, "RSDF RSDFA RSDFB"},
        {{"RSDF"}, 3, "... and 1 more"},
        {{}, 80, ""},
        // After "Database was kept locked too long: " 45 of the 80 are left.
        {many, 45, "RSDF RSDFA RSDFB RSDFC RSDFD ... and 24 more"},
        {many, 44, "RSDF RSDFA RSDFB RSDFC RSDFD ... and 24 more"},  // just fits
        {many, 43, "RSDF RSDFA RSDFB RSDFC ... and 25 more"},
        {many, 20, "RSDF ... and 28 more"},
        {many, 19, "... and 29 more"},
        {many, 174, "RSDF RSDFA RSDFB RSDFC RSDFD RSDFE RSDFF RSDFG RSDFH RSDFI RSDFJ RSDFK RSDFL RSDFM RSDFN RSDFO "
                    "RSDFP RSDFQ RSDFR RSDFS RSDFT RSDFU RSDFV RSDFW RSDFX RSDFY RSDFZ RSDFAA RSDFAB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names_that_fit(c.tables, c.room, more), c.text) << c.tables.size() << " in " << c.room;
}

}  // namespace
