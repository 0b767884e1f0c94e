// Settings files written beside themselves and renamed over: where they
// may be written, what they may replace, and what is left on failure.

#include "vxsafefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SafeFile : public ::testing::Test {
  protected:
    fs::path root;
    void SetUp() override
    {
        std::string t = "/tmp/vxsafeXXXXXX";
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        root = t;
    }
    void TearDown() override { fs::remove_all(root); }
    VxWriteResult put(const fs::path &p, const std::string &text, bool ok = true)
    {
        return vx_write_settings_file(p.string(), 0644, [&](FILE *f) { return fputs(text.c_str(), f) >= 0 && ok; });
    }
    size_t entries(const fs::path &dir)
    {
        size_t n = 0;
        for ([[maybe_unused]] auto &e : fs::directory_iterator(dir))
            n++;
        return n;
    }
};

// The user's own folders: written whole under any mask, replaced only
// when the new text is whole; a write that fails leaves the older file
// and nothing beside it.
TEST_F(SafeFile, OwnFolderWrittenWholeOrNotAtAll)
{
    const fs::path f = root / "F";
    const mode_t old = umask(077);
    EXPECT_EQ(put(f, "one\n"), VxWriteResult::WRITTEN);
    umask(old);
    EXPECT_EQ(slurp(f), "one\n");
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(put(f, "two\n", false), VxWriteResult::FAILED);
    EXPECT_EQ(slurp(f), "one\n");
    EXPECT_EQ(entries(root), 1u) << "no temporary left";
    EXPECT_EQ(put(root / "no/such/F", "x"), VxWriteResult::FAILED);
}

// Links (towards a file of the user's, and dangling) and folders that are
// not safe: refused, the target untouched and not made.
TEST_F(SafeFile, LinksAndFoldersOthersControlAreRefused)
{
    const fs::path victim = root / "victim", made = root / "made";
    std::ofstream(victim) << "kept\n";
    fs::create_directories(root / "open");
    fs::permissions(root / "open", fs::perms::all);  // 0777 without the sticky bit
    fs::create_directories(root / "sticky");
    fs::permissions(root / "sticky", fs::perms::all | fs::perms::sticky_bit);
    fs::create_directories(root / "real");
    fs::create_directory_symlink(root / "real", root / "linked");
    fs::create_symlink(victim, root / "sticky/towards");
    fs::create_symlink(made, root / "sticky/dangling");
    fs::create_directories(root / "sticky/adir");
    struct Case {
        const char *what;
        fs::path path;
        VxWriteResult result;
    } cases[] = {
        {"a link towards a file", root / "sticky/towards", VxWriteResult::FILE_NOT_OWN},
        {"a dangling link", root / "sticky/dangling", VxWriteResult::FILE_NOT_OWN},
        {"a directory in the file's place", root / "sticky/adir", VxWriteResult::FILE_NOT_OWN},
        {"a folder anyone may write, no sticky bit", root / "open/F", VxWriteResult::DIR_NOT_OWN},
        {"a folder reached through a link of the user's", root / "linked/F", VxWriteResult::WRITTEN},
        {"a new file in the sticky folder", root / "sticky/F", VxWriteResult::WRITTEN},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(put(c.path, "planted\n"), c.result) << c.what;
        EXPECT_EQ(slurp(victim), "kept\n") << c.what;
        EXPECT_FALSE(fs::exists(made)) << c.what;
    }
    EXPECT_TRUE(fs::is_symlink(root / "sticky/towards"));
    EXPECT_EQ(slurp(root / "real/F"), "planted\n");
}

// Another account's file, folder and sticky folder (root makes them
// nobody's): none is written into or replaced, nor read as settings.
TEST_F(SafeFile, AnotherAccountsFilesAndFolders)
{
    const passwd *pw = getpwnam("nobody");
    if (geteuid() != 0 || !pw)
        GTEST_SKIP() << "not run by root, or no account nobody";
    fs::create_directories(root / "theirs");
    ASSERT_EQ(chown((root / "theirs").c_str(), pw->pw_uid, pw->pw_gid), 0);
    fs::create_directories(root / "stickytheirs");
    fs::permissions(root / "stickytheirs", fs::perms::all | fs::perms::sticky_bit);
    ASSERT_EQ(chown((root / "stickytheirs").c_str(), pw->pw_uid, pw->pw_gid), 0);
    std::ofstream(root / "their-file") << "theirs\n";
    ASSERT_EQ(chown((root / "their-file").c_str(), pw->pw_uid, pw->pw_gid), 0);
    std::ofstream(root / "theirs/F") << "theirs\n";

    EXPECT_EQ(put(root / "theirs/G", "x"), VxWriteResult::DIR_NOT_OWN);
    EXPECT_EQ(put(root / "stickytheirs/G", "x"), VxWriteResult::DIR_NOT_OWN);
    EXPECT_EQ(put(root / "their-file", "x"), VxWriteResult::FILE_NOT_OWN);
    fs::create_directories(root / "mydir");
    fs::create_directory_symlink(root / "mydir", root / "theirlink");
    ASSERT_EQ(lchown((root / "theirlink").c_str(), pw->pw_uid, pw->pw_gid), 0);
    EXPECT_EQ(put(root / "theirlink/G", "x"), VxWriteResult::DIR_NOT_OWN) << "a link of nobody's to a folder";
    EXPECT_FALSE(fs::exists(root / "mydir/G"));
    EXPECT_EQ(slurp(root / "their-file"), "theirs\n");

    bool refused = false;
    EXPECT_EQ(vx_open_settings_file((root / "their-file").string(), &refused), nullptr);
    EXPECT_TRUE(refused) << "a file of nobody's";
    EXPECT_EQ(vx_open_settings_file((root / "theirs/F").string(), &refused), nullptr);
    EXPECT_TRUE(refused) << "a file of root's in a folder of nobody's";
    std::ofstream(root / "mine") << "mine\n";
    fs::create_symlink(root / "mine", root / "link");
    ASSERT_EQ(lchown((root / "link").c_str(), pw->pw_uid, pw->pw_gid), 0);
    EXPECT_EQ(vx_open_settings_file((root / "link").string(), &refused), nullptr);
    EXPECT_TRUE(refused) << "a link of nobody's";
    FILE *f = vx_open_settings_file((root / "mine").string(), &refused);
    EXPECT_NE(f, nullptr);
    EXPECT_FALSE(refused);
    if (f)
        fclose(f);
}

}  // namespace
