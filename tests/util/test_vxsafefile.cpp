// Settings files written beside themselves and renamed over: where they
// may be written, what they may replace, and what is left on failure.
// Files the user names, made whole first and put in place: a file already
// there keeps its mode, owner, group and links, a link of the user's is
// written through, and what may not be written is refused with its cause.

#include "vxsafefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <grp.h>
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

// ---- files the user names ------------------------------------------------------------

// Writes `text` to `path` as a print does: begun, filled, committed.
VxUserFileResult put_user(const fs::path &path, const std::string &text, VxUserFile *seen = nullptr)
{
    VxUserFile f;
    const VxUserFileResult begun = vx_user_file_begin(path.string(), &f);
    if (seen)
        *seen = f;
    if (begun != VxUserFileResult::WRITTEN)
        return begun;
    struct stat st {};
    EXPECT_EQ(stat(f.temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "the new text is the user's alone while it is made";
    std::ofstream(f.temp) << text;
    return vx_user_file_commit(f);
}

struct stat stat_of(const fs::path &p)
{
    struct stat st {};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    return st;
}

// A group the file may be given that is not the user's own: another the
// user is in, or (root) any.
gid_t other_group()
{
    if (geteuid() == 0)
        return 65534;
    gid_t groups[64];
    const int n = getgroups(64, groups);
    for (int i = 0; i < n; i++)
        if (groups[i] != getegid())
            return groups[i];
    return getegid();
}

// A file already there keeps its mode, owner, group and links whichever
// way its new text takes its place; a link of the user's is written
// through and stays a link; a new file gets what the umask gives.
TEST_F(SafeFile, UserFileKeepsModeOwnerGroupAndLinks)
{
    fs::create_directories(root / "elsewhere");
    const fs::path target = root / "elsewhere/target";
    std::ofstream(target) << "old\n";
    chmod(target.c_str(), 0640);
    fs::create_symlink(target, root / "link");
    std::ofstream(root / "hard") << "old\n";
    fs::create_hard_link(root / "hard", root / "hard2");
    const gid_t group = other_group();
    struct Case {
        const char *what;
        fs::path name;   // written
        fs::path file;   // the file that then holds the text
        mode_t mode;     // made with, and kept
        bool group;      // given another group first
        VxUserFileWay way;
    } cases[] = {
        {"a private file", root / "private", root / "private", 0600, false, VxUserFileWay::REPLACE},
        {"a file the group writes", root / "shared", root / "shared", 0660, true, VxUserFileWay::REPLACE},
        {"a link of the user's", root / "link", target, 0640, false, VxUserFileWay::REPLACE},
        {"a hard link", root / "hard", root / "hard2", 0604, false, VxUserFileWay::IN_PLACE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!fs::exists(c.file))
            std::ofstream(c.file) << "an older and longer text\n";
        ASSERT_EQ(chmod(c.file.c_str(), c.mode), 0);
        if (c.group) {
            ASSERT_EQ(chown(c.file.c_str(), static_cast<uid_t>(-1), group), 0);
        }
        const struct stat before = stat_of(c.file);
        VxUserFile seen;
        ASSERT_EQ(put_user(c.name, "new\n", &seen), VxUserFileResult::WRITTEN);
        EXPECT_EQ(seen.way, c.way);
        EXPECT_EQ(slurp(c.file), "new\n") << "the file written, cut to the new text";
        const struct stat after = stat_of(c.file);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
    }
    EXPECT_TRUE(fs::is_symlink(root / "link"));
    EXPECT_EQ(slurp(root / "hard"), "new\n");
    EXPECT_TRUE(fs::equivalent(root / "hard", root / "hard2"));
    // A new file: the umask's mode, nothing else left in the folder.
    const mode_t old = umask(027);
    EXPECT_EQ(put_user(root / "elsewhere/new", "made\n"), VxUserFileResult::WRITTEN);
    umask(old);
    EXPECT_EQ(stat_of(root / "elsewhere/new").st_mode & 07777, 0640u);
    EXPECT_EQ(entries(root / "elsewhere"), 2u) << "no temporary left";
}

// What may not be written is refused before anything is made, with its
// cause; a file that changed while the new text was made is not replaced;
// an abandoned text leaves nothing.
TEST_F(SafeFile, UserFileRefusalsAndChangesMeanwhile)
{
    fs::create_symlink(root / "nowhere", root / "dangling");
    fs::create_directories(root / "adir");
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
    struct Case {
        const char *what;
        fs::path path;
        VxUserFileResult result;
    } cases[] = {
        {"a link that leads nowhere", root / "dangling", VxUserFileResult::LINK_BROKEN},
        {"a folder", root / "adir", VxUserFileResult::NOT_A_FILE},
        {"a pipe, which would hang the writer", root / "fifo", VxUserFileResult::NOT_A_FILE},
        {"no such folder", root / "no/such", VxUserFileResult::FAILED},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(put_user(c.path, "x"), c.result) << c.what;
    }
    EXPECT_FALSE(fs::exists(root / "nowhere"));
    EXPECT_EQ(entries(root), 3u) << "nothing made";

    // A name taken while the text was made: the newcomer stays.
    VxUserFile f;
    ASSERT_EQ(vx_user_file_begin((root / "late").string(), &f), VxUserFileResult::WRITTEN);
    std::ofstream(root / "late") << "came meanwhile\n";
    EXPECT_EQ(vx_user_file_commit(f), VxUserFileResult::CHANGED);
    EXPECT_EQ(slurp(root / "late"), "came meanwhile\n");
    // A file replaced while the text was made: the replacement stays.
    ASSERT_EQ(vx_user_file_begin((root / "late").string(), &f), VxUserFileResult::WRITTEN);
    fs::rename(root / "late", root / "was late");
    std::ofstream(root / "late") << "replaced\n";
    EXPECT_EQ(vx_user_file_commit(f), VxUserFileResult::CHANGED);
    EXPECT_EQ(slurp(root / "late"), "replaced\n");
    ASSERT_EQ(vx_user_file_begin((root / "late").string(), &f), VxUserFileResult::WRITTEN);
    vx_user_file_abandon(f);
    EXPECT_EQ(entries(root), 5u) << "no temporary left";
}

// Another account's links and files (root makes them nobody's): a link is
// not followed; a file in a folder anyone may put files into is not
// written; one in a folder of the user's is written into, its owner kept.
TEST_F(SafeFile, UserFileOfAnotherAccount)
{
    const passwd *pw = getpwnam("nobody");
    if (geteuid() != 0 || !pw)
        GTEST_SKIP() << "not run by root, or no account nobody";
    fs::create_directories(root / "sticky");
    fs::permissions(root / "sticky", fs::perms::all | fs::perms::sticky_bit);
    std::ofstream(root / "mine") << "mine\n";
    fs::create_symlink(root / "mine", root / "sticky/planted");
    ASSERT_EQ(lchown((root / "sticky/planted").c_str(), pw->pw_uid, pw->pw_gid), 0);
    std::ofstream(root / "sticky/theirs") << "theirs\n";
    ASSERT_EQ(chown((root / "sticky/theirs").c_str(), pw->pw_uid, pw->pw_gid), 0);
    chmod((root / "sticky/theirs").c_str(), 0666);
    std::ofstream(root / "given") << "given\n";
    ASSERT_EQ(chown((root / "given").c_str(), pw->pw_uid, pw->pw_gid), 0);
    chmod((root / "given").c_str(), 0660);

    EXPECT_EQ(put_user(root / "sticky/planted", "x"), VxUserFileResult::LINK_NOT_OWN);
    EXPECT_EQ(slurp(root / "mine"), "mine\n");
    EXPECT_EQ(put_user(root / "sticky/theirs", "x"), VxUserFileResult::FILE_NOT_OWN);
    EXPECT_EQ(slurp(root / "sticky/theirs"), "theirs\n");
    VxUserFile seen;
    EXPECT_EQ(put_user(root / "given", "graph\n", &seen), VxUserFileResult::WRITTEN);
    EXPECT_EQ(seen.way, VxUserFileWay::IN_PLACE);
    EXPECT_EQ(slurp(root / "given"), "graph\n");
    EXPECT_EQ(stat_of(root / "given").st_uid, pw->pw_uid);
    EXPECT_EQ(stat_of(root / "given").st_mode & 07777, 0660u);
    EXPECT_EQ(entries(root / "sticky"), 2u) << "no temporary left";
}

}  // namespace
