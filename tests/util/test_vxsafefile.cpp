// Settings files written beside themselves and renamed over: where they
// may be written, what they may replace, and what is left on failure.
// Files the user names, made whole first and put in place: a file already
// there keeps its mode, owner, group and links, a link of the user's is
// written through, and what may not be written is refused with its cause.

#include "vxsafefile.h"
#include "vxproc.h"

#include "otheraccount.h"
#include "userfilekit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <sys/xattr.h>
#include <sstream>
#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <string>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using userfile::Hook;
using userfile::names_in;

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
    // A new file gets its mode less the umask, as open(2) gives it.
    for (const auto &[mask, mode] : {std::pair{077u, 0600u}, {022u, 0644u}, {027u, 0640u}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        const fs::path made = root / ("M" + std::to_string(mask));
        const mode_t old = umask(mask);
        EXPECT_EQ(put(made, "new\n"), VxWriteResult::WRITTEN);
        umask(old);
        struct stat st {};
        EXPECT_EQ(stat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        fs::remove(made);
    }
    const fs::path f = root / "F";
    EXPECT_EQ(put(f, "one\n"), VxWriteResult::WRITTEN);
    EXPECT_EQ(slurp(f), "one\n");
    EXPECT_EQ(put(f, "two\n", false), VxWriteResult::FAILED);
    EXPECT_EQ(slurp(f), "one\n");
    EXPECT_EQ(entries(root), 1u) << "no temporary left";
    EXPECT_EQ(put(root / "no/such/F", "x"), VxWriteResult::FAILED);
    // A file-size limit below the new text, the file-size signal at its
    // default: the write fails with its cause, the program goes on, the
    // older file stays whole and nothing is left beside it.
    {
        userfile::FullDisk limit(64);
        errno = 0;
        EXPECT_EQ(put(f, std::string(4096, 'x') + "\n"), VxWriteResult::FAILED);
        EXPECT_EQ(errno, EFBIG) << strerror(errno);
    }
    EXPECT_EQ(slurp(f), "one\n");
    EXPECT_EQ(entries(root), 1u) << "no temporary left";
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

// Writes `text` to `path` as a print does: begun, filled through the new
// file's descriptor, committed.  The way it was put in place in `way`.
VxUserFileResult put_user(const fs::path &path, const std::string &text, VxUserFileWay *way = nullptr)
{
    VxUserFile f;
    const VxUserFileResult begun = vx_user_file_begin(path.string(), &f);
    if (way)
        *way = f.way;
    if (begun != VxUserFileResult::WRITTEN)
        return begun;
    struct stat st {};
    EXPECT_EQ(fstat(f.fd, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "the new text is the user's alone while it is made";
    EXPECT_EQ(write(f.fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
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
        VxUserFileWay way{};
        ASSERT_EQ(put_user(c.name, "new\n", &way), VxUserFileResult::WRITTEN);
        EXPECT_EQ(way, c.way);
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
    VxUserFileWay way{};
    EXPECT_EQ(put_user(root / "given", "graph\n", &way), VxUserFileResult::WRITTEN);
    EXPECT_EQ(way, VxUserFileWay::IN_PLACE);
    EXPECT_EQ(slurp(root / "given"), "graph\n");
    EXPECT_EQ(stat_of(root / "given").st_uid, pw->pw_uid);
    EXPECT_EQ(stat_of(root / "given").st_mode & 07777, 0660u);
    EXPECT_EQ(entries(root / "sticky"), 2u) << "no temporary left";
}

// ---- files the user names, against another account -----------------------------------

// What a print of `text` to `path` came to: its result, and what the
// file told of it (the link refused and whose, the new file's name, the
// owner of what replaced it).
struct Put {
    VxUserFileResult result = VxUserFileResult::FAILED;
    int error = 0;
    std::string link, temp;
    uid_t owner = static_cast<uid_t>(-1);
    VxUserFileWay way = VxUserFileWay::NEW;
};

Put print_to(const fs::path &path, const std::string &text)
{
    Put p;
    VxUserFile f;
    p.result = vx_user_file_begin(path.string(), &f);
    p.error = errno;
    p.link = f.link;
    p.owner = f.owner;
    p.temp = f.temp;
    p.way = f.way;
    if (p.result != VxUserFileResult::WRITTEN)
        return p;
    // Written through the descriptor alone, as the devices do.
    if (write(f.fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        p.error = errno;
    p.result = vx_user_file_commit(f);
    p.error = errno;
    p.owner = f.owner;
    return p;
}

std::string text_of(const std::vector<std::string> &names)
{
    std::string out;
    for (const std::string &n : names)
        out += n + " ";
    return out;
}

// Root as the user and the account nobody as the other, who owns the
// links it is given (lchown) and acts through a process of its own.
class TwoAccounts : public SafeFile {
protected:
    other::Who nobody = other::account("nobody");
    void SetUp() override
    {
        SafeFile::SetUp();
        if (geteuid() != 0 || !nobody.known)
            GTEST_SKIP() << "not run by root, or no account nobody";
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    // A link at `at` to `to` that the account nobody made.
    void their_link(const fs::path &to, const fs::path &at)
    {
        fs::create_symlink(to, at);
        ASSERT_EQ(lchown(at.c_str(), nobody.uid, nobody.gid), 0);
    }
    // A folder the group nogroup (nobody's) may write (2775), or anyone
    // (0777), without the sticky bit: another account there may remove or
    // rename any name.
    fs::path team_folder(const std::string &name, mode_t mode)
    {
        const fs::path d = root / name;
        fs::create_directories(d);
        EXPECT_EQ(chown(d.c_str(), 0, nobody.gid), 0);
        EXPECT_EQ(chmod(d.c_str(), mode), 0);
        return d;
    }
};

// Every link on the way to the file, not only the one at its name, must be
// the user's or root's: one of another account's, at the name, behind a
// link of the user's, in a folder on the way or several links down, is
// refused, naming that link and whose it is, and nothing is written
// anywhere.  A chain of the user's own links (absolute, relative, through
// "..") is written through to its end; a loop is a link leading nowhere.
TEST_F(TwoAccounts, EveryLinkOnTheWayIsTheUsersOrRoots)
{
    const fs::path home = root / "home", sticky = root / "sticky", elsewhere = root / "elsewhere";
    fs::create_directories(home);
    fs::create_directories(elsewhere);
    fs::create_directories(sticky);
    fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
    const fs::path profile = home / ".profile";
    std::ofstream(profile) << "the profile\n";
    // nobody's links in the shared folder: to the profile, and to home.
    their_link(profile, sticky / "shared.ps");
    their_link(home, sticky / "theirdir");
    // The user's links towards them.
    fs::create_symlink(sticky / "shared.ps", home / "g.ps");
    fs::create_symlink(sticky, home / "tmp");
    fs::create_symlink(home / "g.ps", home / "a.ps");
    fs::create_symlink("a.ps", home / "b.ps");
    const std::vector<std::string> home_before = names_in(home);
    struct Case {
        const char *what;
        fs::path name, link;  // the link refused
    } cases[] = {
        {"another account's link at the name", sticky / "shared.ps", sticky / "shared.ps"},
        {"the user's link to another account's link", home / "g.ps", sticky / "shared.ps"},
        {"the user's link to a folder, then another account's link", home / "tmp/shared.ps", sticky / "shared.ps"},
        {"another account's link to a folder on the way", sticky / "theirdir/.profile", sticky / "theirdir"},
        {"another account's link three links down", home / "b.ps", sticky / "shared.ps"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Put p = print_to(c.name, "graph\n");
        EXPECT_EQ(p.result, VxUserFileResult::LINK_NOT_OWN);
        EXPECT_EQ(p.link, c.link.string()) << "the link named";
        EXPECT_EQ(p.owner, nobody.uid) << "and whose";
        EXPECT_EQ(slurp(profile), "the profile\n");
        EXPECT_EQ(names_in(home), home_before) << "nothing made";
        EXPECT_EQ(text_of(names_in(sticky)), "shared.ps theirdir ");
    }
    // The user's own chain: absolute, relative and through "..", to a file
    // that is there and to one made new.
    fs::create_directories(elsewhere / "deeper");
    std::ofstream(elsewhere / "target.ps") << "older\n";
    fs::create_symlink("../target.ps", elsewhere / "deeper/rel.ps");
    fs::create_symlink(elsewhere / "deeper/rel.ps", home / "c2.ps");
    fs::create_symlink(home / "c2.ps", home / "c1.ps");
    fs::create_symlink(elsewhere / "deeper", home / "deeplink");
    Put p = print_to(home / "c1.ps", "through the chain\n");
    EXPECT_EQ(p.result, VxUserFileResult::WRITTEN);
    EXPECT_EQ(slurp(elsewhere / "target.ps"), "through the chain\n");
    EXPECT_TRUE(fs::is_symlink(home / "c1.ps"));
    EXPECT_TRUE(fs::is_symlink(elsewhere / "deeper/rel.ps"));
    p = print_to(home / "deeplink/../new.ps", "new\n");
    EXPECT_EQ(p.result, VxUserFileResult::WRITTEN);
    EXPECT_EQ(slurp(elsewhere / "new.ps"), "new\n") << "\"..\" after a link is the link's folder's parent";
    // A loop.
    fs::create_symlink(home / "loop2", home / "loop1");
    fs::create_symlink(home / "loop1", home / "loop2");
    p = print_to(home / "loop1", "x");
    EXPECT_EQ(p.result, VxUserFileResult::LINK_BROKEN);
    EXPECT_EQ(p.error, ELOOP);
}

// A user who is not root (the account daemon): a link of root's on the
// way is followed, one of the user's too, one of nobody's is refused.
TEST_F(TwoAccounts, AUserNotRootFollowsRootsLinksAndTheirOwn)
{
    const other::Who user = other::account("daemon");
    if (!user.known)
        GTEST_SKIP() << "no account daemon";
    const fs::path home = root / "home";
    fs::create_directories(home / "real");
    std::ofstream(home / "real/target") << "older\n";
    std::ofstream(home / "secret") << "the user's secret\n";
    fs::create_symlink(home / "real/target", home / "roots");  // root's
    fs::create_symlink(home / "secret", home / "theirs");
    ASSERT_EQ(lchown((home / "theirs").c_str(), nobody.uid, nobody.gid), 0);
    for (const auto &e : fs::recursive_directory_iterator(home))
        lchown(e.path().c_str(), e.path().filename() == "theirs" ? nobody.uid : e.path().filename() == "roots" ? 0 : user.uid,
               e.path().filename() == "theirs" ? nobody.gid : user.gid);
    ASSERT_EQ(chown(home.c_str(), user.uid, user.gid), 0);
    const std::string r = other::as(user, [&] {
        std::string out;
        if (symlink((home / "roots").c_str(), (home / "mine").c_str()) != 0)
            return std::string("cannot make the user's link");
        Put p = print_to(home / "mine", "graph\n");
        if (p.result != VxUserFileResult::WRITTEN)
            out += "the user's link to root's link: " + std::to_string(static_cast<int>(p.result)) + "\n";
        if (slurp(home / "real/target") != "graph\n")
            out += "not written through root's link\n";
        if (symlink((home / "theirs").c_str(), (home / "mine2").c_str()) != 0)
            return out + "cannot make the second link";
        p = print_to(home / "mine2", "graph\n");
        if (p.result != VxUserFileResult::LINK_NOT_OWN || p.link != (home / "theirs").string())
            out += "nobody's link followed: " + std::to_string(static_cast<int>(p.result)) + " " + p.link + "\n";
        if (slurp(home / "secret") != "the user's secret\n")
            out += "the secret written\n";
        return out;
    });
    EXPECT_EQ(r, "");
}

// The new file made beside the name, in a folder nobody's group may write
// (2775) and in one anyone may write (0777): the account nobody takes it
// away, or puts its own link to another file of the user's in its place,
// the moment it is made (before anything is written) or the moment it is
// about to take the name.  The print writes into the file it made alone:
// the other file is unchanged, the name holds what it held (the older
// file, or nothing), nothing of nobody's takes the name, and the result
// says the new file was replaced, and by whom.
TEST_F(TwoAccounts, TheNewFileBesideReplacedByAnotherAccount)
{
    other::Account theirs(nobody);
    ASSERT_TRUE(theirs.ok);
    const fs::path victim = root / "victim";
    std::ofstream(victim) << "another file of the user's\n";
    chmod(victim.c_str(), 0644);
    for (mode_t mode : {02775, 0777})
        for (bool existing : {false, true})
            for (VxUserFileStage stage : {VxUserFileStage::MADE, VxUserFileStage::PLACING})
                for (bool with_link : {true, false}) {
                    SCOPED_TRACE(std::string(mode == 0777 ? "0777" : "2775") + (existing ? ", over a file" : ", new") +
                                 (stage == VxUserFileStage::MADE ? ", when made" : ", when placed") +
                                 (with_link ? ", a link put in its place" : ", taken away"));
                    const fs::path team = team_folder("team", mode);
                    const fs::path name = team / "g.ps";
                    if (existing) {
                        std::ofstream(name) << "older\n";
                        chmod(name.c_str(), 0640);
                    }
                    int acted = -1;
                    Hook hook(stage, [&](const VxUserFile &f) {
                        acted = theirs.remove(f.temp);
                        if (acted == 0 && with_link)
                            acted = theirs.link(victim, f.temp);
                    });
                    const Put p = print_to(name, "graph\n");
                    EXPECT_EQ(acted, 0) << "nobody could act: " << strerror(acted);
                    EXPECT_EQ(p.result, VxUserFileResult::REPLACED);
                    EXPECT_EQ(p.owner, with_link ? nobody.uid : static_cast<uid_t>(-1));
                    EXPECT_EQ(slurp(victim), "another file of the user's\n");
                    if (existing) {
                        EXPECT_FALSE(fs::is_symlink(name));
                        EXPECT_EQ(slurp(name), "older\n");
                        EXPECT_EQ(stat_of(name).st_mode & 07777, 0640u);
                    } else {
                        EXPECT_FALSE(fs::exists(fs::symlink_status(name))) << "nothing took the name";
                    }
                    // What nobody left under the new file's name stays
                    // theirs: nothing of it is removed.
                    const std::string left = fs::path(p.temp).filename().string();
                    std::vector<std::string> expected;
                    if (with_link)
                        expected.push_back(left);
                    if (existing)
                        expected.push_back("g.ps");
                    EXPECT_EQ(names_in(team), expected) << text_of(names_in(team));
                    if (with_link) {
                        EXPECT_TRUE(fs::is_symlink(team / left));
                    }
                    fs::remove_all(team);
                }
}

// A file deleted and made again under the name while the new text is
// made, again and again (the file system gives the new one the old one's
// number back often): never replaced, whichever way it would have been
// written, and the newcomer stays as it is.
TEST_F(SafeFile, AFileRemadeMeanwhileIsNeverReplaced)
{
    for (VxUserFileWay way : {VxUserFileWay::REPLACE, VxUserFileWay::IN_PLACE})
        for (int i = 0; i < 10; i++) {
            SCOPED_TRACE(std::to_string(static_cast<int>(way)) + " try " + std::to_string(i));
            const fs::path name = root / "g.ps";
            std::ofstream(name) << "older\n";
            if (way == VxUserFileWay::IN_PLACE)
                fs::create_hard_link(name, root / "second");
            Hook hook(VxUserFileStage::MADE, [&](const VxUserFile &) {
                fs::remove(name);
                std::ofstream(name) << "made again " << i << "\n";
            });
            const Put p = print_to(name, "graph\n");
            EXPECT_EQ(p.way, way);
            EXPECT_EQ(p.result, VxUserFileResult::CHANGED);
            EXPECT_EQ(slurp(name), "made again " + std::to_string(i) + "\n");
            if (way == VxUserFileWay::IN_PLACE) {
                EXPECT_EQ(slurp(root / "second"), "older\n") << "the old file's other link untouched";
            }
            fs::remove(root / "second");
            EXPECT_EQ(text_of(names_in(root)), "g.ps ");
            fs::remove(name);
        }
    // Deleted and not made again: not made again by the print either.
    std::ofstream(root / "g.ps") << "older\n";
    Hook hook(VxUserFileStage::MADE, [&](const VxUserFile &) { fs::remove(root / "g.ps"); });
    EXPECT_EQ(print_to(root / "g.ps", "graph\n").result, VxUserFileResult::CHANGED);
    EXPECT_TRUE(names_in(root).empty());
}

// The output of getfacl for a file, its name left out.
std::string acl_of(const fs::path &p)
{
    const std::string out = (fs::path(p).parent_path() / "acl.out").string();
    if (std::system(("getfacl -p '" + p.string() + "' 2>/dev/null | grep -v '^# file' > '" + out + "'").c_str()) != 0)
        return "getfacl failed";
    const std::string text = slurp(out);
    fs::remove(out);
    return text;
}

bool set_acl(const std::string &spec, const fs::path &p)
{
    return std::system(("setfacl " + spec + " '" + p.string() + "'").c_str()) == 0;
}

// A file with an access-control list, or other extended attributes, keeps
// them whichever way it is written: one shared with another account stays
// readable by it, one whose group may not read it (group::--- with a mask)
// is not opened to its group; and a file without a list does not take the
// default one of its folder.
TEST_F(TwoAccounts, AccessListsAndAttributesAreKept)
{
    if (std::system("command -v getfacl >/dev/null && command -v setfacl >/dev/null") != 0)
        GTEST_SKIP() << "no getfacl and setfacl (the package acl)";
    other::Account theirs(nobody);
    ASSERT_TRUE(theirs.ok);
    const fs::path dir = root / "files";
    fs::create_directories(dir);
    chmod(dir.c_str(), 0755);
    struct Case {
        const char *what;
        std::string name, acl;  // setfacl's arguments
        mode_t mode;
        bool hard_link, nobody_reads;
    } cases[] = {
        {"a private file shared with one account", "shared.ps", "-m u:nobody:r", 0600, false, true},
        {"its group kept out, a mask", "masked.ps", "-m u:nobody:rw,g::---,m::rw", 0600, false, true},
        {"a hard link shared with one account", "linked.ps", "-m u:nobody:r", 0600, true, true},
        {"no list, in a folder with a default one", "plain.ps", "", 0600, false, false},
    };
    ASSERT_TRUE(set_acl("-d -m u:nobody:rwx", dir));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path name = dir / c.name;
        {
            std::ofstream(name) << "older\n";
        }
        if (c.acl.empty()) {
            // The default list gave it one: taken away, as a file made
            // elsewhere would have none.
            ASSERT_TRUE(set_acl("-b", name));
        }
        ASSERT_EQ(chmod(name.c_str(), c.mode), 0);
        if (!c.acl.empty()) {
            ASSERT_TRUE(set_acl(c.acl, name));
        }
        ASSERT_EQ(setxattr(name.c_str(), "user.origin", "the user's note", 15, 0), 0);
        if (c.hard_link)
            fs::create_hard_link(name, dir / (c.name + ".second"));
        const std::string before = acl_of(name);
        const mode_t mode_before = stat_of(name).st_mode & 07777;
        const Put p = print_to(name, "graph\n");
        ASSERT_EQ(p.result, VxUserFileResult::WRITTEN);
        EXPECT_EQ(p.way, c.hard_link ? VxUserFileWay::IN_PLACE : VxUserFileWay::REPLACE);
        EXPECT_EQ(slurp(name), "graph\n");
        EXPECT_EQ(acl_of(name), before);
        EXPECT_EQ(stat_of(name).st_mode & 07777, mode_before);
        char note[64] = "";
        EXPECT_EQ(getxattr(name.c_str(), "user.origin", note, sizeof note), 15);
        EXPECT_STREQ(note, "the user's note");
        EXPECT_EQ(theirs.read(name), c.nobody_reads ? 0 : EACCES);
    }
    EXPECT_NE(acl_of(dir / "masked.ps").find("group::---"), std::string::npos);
    EXPECT_NE(acl_of(dir / "masked.ps").find("mask::rw-"), std::string::npos);
}

// ---- the new file's name, a name ending in "/", the last moment ---------------------

// `body` run in a process of its own (forked, as root or not): what it
// returned.
std::string in_child(const std::function<std::string()> &body)
{
    int p[2];
    if (pipe(p) != 0)
        return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        const std::string out = body();
        other::write_all(p[1], out.data(), out.size());
        _exit(0);
    }
    close(p[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(p[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            out.append(buf, static_cast<size_t>(n));
    close(p[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    return pid < 0 ? "no process" : out;
}

// The name of the new file a print of `path` makes first, in a process of
// its own (the print abandoned).
std::string first_new_name(const fs::path &path)
{
    return in_child([&] {
        VxUserFile f;
        if (vx_user_file_begin(path.string(), &f) != VxUserFileResult::WRITTEN)
            return std::string("refused: ") + strerror(errno);
        return fs::path(f.temp).filename().string();
    });
}

// The hundred names an unseeded rand() gave every process, as the new
// file's names once came: foreseen by anyone, planted by anyone.
std::vector<std::string> foreseeable_names()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    srand(1);
    std::vector<std::string> out;
    for (int n = 0; n < 100; n++) {
        std::string name = ".vx";
        for (int i = 0; i < 6; i++)
            name += letters[static_cast<unsigned char>(rand()) % (sizeof letters - 1)];
        out.push_back(name);
    }
    return out;
}

// The new file's names come from the system's randomness: two processes
// printing into the same folder try different names first, and another
// account that planted, in a sticky folder, the names any process could
// foresee and a thousand more ".vx" names stops no print there; its files
// stay as they are.
TEST_F(TwoAccounts, PlantedNamesBesideStopNothing)
{
    const fs::path sticky = root / "sticky";
    fs::create_directories(sticky);
    fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
    const std::string one = first_new_name(sticky / "g.ps"), two = first_new_name(sticky / "g.ps");
    EXPECT_EQ(one.rfind(".vx", 0), 0u) << one;
    EXPECT_NE(one, two) << "the same first name in two processes";
    EXPECT_TRUE(names_in(sticky).empty()) << text_of(names_in(sticky));

    std::vector<std::string> planted = foreseeable_names();
    for (int n = 0; n < 1000; n++)
        planted.push_back(".vx" + std::to_string(100000 + n));
    for (const std::string &name : planted) {
        std::ofstream(sticky / name) << "theirs\n";
        ASSERT_EQ(chown((sticky / name).c_str(), nobody.uid, nobody.gid), 0);
    }
    for (int i = 0; i < 20; i++) {
        const Put p = print_to(sticky / "g.ps", "graph " + std::to_string(i) + "\n");
        ASSERT_EQ(p.result, VxUserFileResult::WRITTEN) << strerror(p.error);
        EXPECT_EQ(std::count(planted.begin(), planted.end(), fs::path(p.temp).filename().string()), 0);
    }
    EXPECT_EQ(slurp(sticky / "g.ps"), "graph 19\n");
    EXPECT_EQ(names_in(sticky).size(), planted.size() + 1) << "nothing of theirs taken, nothing left";
    for (const std::string &name : foreseeable_names())
        EXPECT_EQ(slurp(sticky / name), "theirs\n") << name;
}

// A system that gives no randomness (getrandom refused to the process by a
// filter): no file is made under a name anyone could foresee; the print
// is refused with the system's cause and nothing is left.
TEST_F(SafeFile, NoRandomnessNoNewFile)
{
    const std::string r = in_child([&] {
        struct sock_filter code[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        struct sock_fprog prog = {static_cast<unsigned short>(std::size(code)), code};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
            return std::string("no filter: ") + strerror(errno);
        VxUserFile f;
        const VxUserFileResult got = vx_user_file_begin((root / "g.ps").string(), &f);
        const int why = errno;
        if (got != VxUserFileResult::FAILED)
            return "not refused: " + std::to_string(static_cast<int>(got));
        return std::string(strerror(why));
    });
    if (r.rfind("no filter", 0) == 0)
        GTEST_SKIP() << r;
    EXPECT_EQ(r, strerror(ENOSYS));
    EXPECT_TRUE(names_in(root).empty()) << text_of(names_in(root));
}

// A name ending in "/" asks for a folder: where the system refuses to make
// or open a file under it, the print is refused the same way (its errno),
// nothing is written and nothing made; a folder is no file.
TEST_F(SafeFile, ANameEndingInASlashIsRefusedAsTheSystemDoes)
{
    fs::create_directories(root / "adir");
    std::ofstream(root / "g.ps") << "older\n";
    fs::create_symlink(root / "g.ps", root / "link");
    fs::create_symlink("g.ps/", root / "slashed");
    fs::create_symlink(root / "adir", root / "dirlink");
    struct Case {
        const char *what;
        std::string name;
        VxUserFileResult result;
    } cases[] = {
        {"a file", (root / "g.ps").string() + "/", VxUserFileResult::FAILED},
        {"a file, with \"/.\" after it", (root / "g.ps").string() + "/.", VxUserFileResult::FAILED},
        {"the user's link to a file", (root / "link").string() + "/", VxUserFileResult::FAILED},
        {"a link whose text ends in \"/\"", (root / "slashed").string(), VxUserFileResult::FAILED},
        {"a name not there", (root / "new.ps").string() + "/", VxUserFileResult::FAILED},
        {"a folder", (root / "adir").string() + "/", VxUserFileResult::NOT_A_FILE},
        {"a link to a folder", (root / "dirlink").string() + "/", VxUserFileResult::NOT_A_FILE},
    };
    const std::vector<std::string> before = names_in(root);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The system's word on the name: opening what is there ("Not a
        // directory"), or making it where nothing is ("Is a directory").
        int fd = open(c.name.c_str(), O_WRONLY);
        if (fd < 0 && errno == ENOENT)
            fd = open(c.name.c_str(), O_WRONLY | O_CREAT, 0600);
        const int system_says = errno;
        ASSERT_LT(fd, 0) << "the system opened " << c.name;
        const Put p = print_to(c.name, "graph\n");
        EXPECT_EQ(p.result, c.result);
        if (c.result == VxUserFileResult::FAILED) {
            EXPECT_EQ(p.error, system_says) << strerror(p.error) << " where the system says " << strerror(system_says);
        }
        EXPECT_EQ(slurp(root / "g.ps"), "older\n");
        EXPECT_EQ(names_in(root), before);
        EXPECT_TRUE(names_in(root / "adir").empty());
    }
    // Without the "/", the file and the link are written as ever.
    EXPECT_EQ(print_to(root / "link", "through\n").result, VxUserFileResult::WRITTEN);
    EXPECT_EQ(slurp(root / "g.ps"), "through\n");
}

// A file put under the name at the last moment, after the last look and
// just before the new file takes the name (by the user's own hand, or by
// the account nobody in a folder its group may write): it keeps the name,
// is never left hidden beside it, and the print says the file changed.
TEST_F(TwoAccounts, AFilePutUnderTheNameAtTheLastMomentKeepsIt)
{
    other::Account theirs(nobody);
    ASSERT_TRUE(theirs.ok);
    for (bool by_nobody : {false, true}) {
        SCOPED_TRACE(by_nobody ? "nobody's, in 2775" : "the user's own, in the user's folder");
        const fs::path dir = by_nobody ? team_folder("team", 02775) : root / "own";
        fs::create_directories(dir);
        const fs::path name = dir / "g.ps";
        std::ofstream(name) << "older\n";
        int acted = -1;
        Hook hook(VxUserFileStage::PLACING, [&](const VxUserFile &) {
            if (by_nobody) {
                acted = theirs.remove(name);
                if (acted == 0)
                    acted = theirs.make(name, "newcomer\n");
                return;
            }
            std::ofstream(dir / "newcomer") << "newcomer\n";
            fs::rename(dir / "newcomer", name);
            acted = 0;
        });
        const Put p = print_to(name, "graph\n");
        EXPECT_EQ(acted, 0) << strerror(acted);
        EXPECT_EQ(p.way, VxUserFileWay::REPLACE);
        EXPECT_EQ(p.result, VxUserFileResult::CHANGED);
        EXPECT_EQ(slurp(name), "newcomer\n");
        EXPECT_EQ(stat_of(name).st_uid, by_nobody ? nobody.uid : geteuid());
        EXPECT_EQ(text_of(names_in(dir)), "g.ps ") << "nothing hidden beside it";
        fs::remove_all(dir);
    }
}

// A file with a second name is copied into rather than exchanged: a file
// put under the name while the copy is made keeps the name, nothing is
// left hidden beside it, and the result says the file changed (the text
// went into the file looked at, which its second name still holds).
TEST_F(SafeFile, AFilePutUnderTheNameDuringACopyKeepsItAndIsTold)
{
    const fs::path name = root / "g.ps", second = root / "second.ps";
    std::ofstream(name) << "older\n";
    fs::create_hard_link(name, second);
    Hook hook(VxUserFileStage::PLACING, [&](const VxUserFile &) {
        std::ofstream(root / "newcomer") << "newcomer\n";
        fs::rename(root / "newcomer", name);
    });
    const Put p = print_to(name, "graph\n");
    EXPECT_EQ(p.way, VxUserFileWay::IN_PLACE);
    EXPECT_EQ(p.result, VxUserFileResult::CHANGED);
    EXPECT_EQ(slurp(name), "newcomer\n");
    EXPECT_EQ(slurp(second), "graph\n");
    EXPECT_EQ(text_of(names_in(root)), "g.ps second.ps ") << "nothing hidden beside it";
}

// The disposition of `sig` now: "default", "ignored" or "caught".
std::string disposition(int sig)
{
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    return now.sa_handler == SIG_DFL ? "default" : now.sa_handler == SIG_IGN ? "ignored" : "caught";
}

// A process whose ending signals are at their default (as the interpreter
// has them) ended by one while a file is being written, over a file there
// and for a new one: the new file goes with it, the older file is whole,
// and the signal still ends the process.  Once the file is let go, the
// signals are as they were.
TEST_F(SafeFile, AnEndingSignalMidWriteLeavesNothingBeside)
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (existing ? ", over a file" : ", a new file"));
            const fs::path dir = root / "ended";
            fs::create_directories(dir);
            if (existing)
                std::ofstream(dir / "g.ps") << "older\n";
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                struct rlimit none {};
                setrlimit(RLIMIT_CORE, &none);
                for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
                    signal(s, SIG_DFL);
                VxUserFile f;
                if (vx_user_file_begin((dir / "g.ps").string(), &f) != VxUserFileResult::WRITTEN)
                    _exit(2);
                const std::string half(100000, 'h');
                if (write(f.fd, half.data(), half.size()) != static_cast<ssize_t>(half.size()))
                    _exit(3);
                kill(getpid(), sig);
                _exit(4);  // not reached: the signal ends the process
            }
            int st = 0;
            ASSERT_EQ(waitpid(pid, &st, 0), pid);
            EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << "status " << st;
            EXPECT_EQ(text_of(names_in(dir)), existing ? "g.ps " : "") << "nothing hidden beside it";
            if (existing) {
                EXPECT_EQ(slurp(dir / "g.ps"), "older\n");
            }
            fs::remove_all(dir);
        }
    // Given back: before, during and after a file, in this process.
    const std::string before = disposition(SIGTERM) + disposition(SIGXFSZ);
    {
        VxUserFile f;
        ASSERT_EQ(vx_user_file_begin((root / "g.ps").string(), &f), VxUserFileResult::WRITTEN);
        EXPECT_EQ(disposition(SIGXFSZ), "ignored");
        EXPECT_EQ(disposition(SIGTERM), before.rfind("default", 0) == 0 ? "caught" : disposition(SIGTERM));
    }
    EXPECT_EQ(disposition(SIGTERM) + disposition(SIGXFSZ), before);
}

// A program that catches its ending signals itself (to end by its own
// steps) keeps its handlers while files are written, and removes what is
// unfinished on its way out; only new files still held go, never a file
// put in place.
TEST_F(SafeFile, AProgramsOwnEndRemovesTheUnfinishedFiles)
{
    const std::string r = in_child([&]() -> std::string {
        static volatile sig_atomic_t heard = 0;
        signal(SIGTERM, [](int) { heard = 1; });
        VxUserFile done, unfinished, other;
        if (vx_user_file_begin((root / "done.ps").string(), &done) != VxUserFileResult::WRITTEN ||
            vx_user_file_begin((root / "half.ps").string(), &unfinished) != VxUserFileResult::WRITTEN ||
            vx_user_file_begin((root / "other.ps").string(), &other) != VxUserFileResult::WRITTEN)
            return "not begun";
        if (write(done.fd, "done\n", 5) != 5 || vx_user_file_commit(done) != VxUserFileResult::WRITTEN)
            return "not written";
        kill(getpid(), SIGTERM);
        if (!heard)
            return "the program's handler was not kept";
        std::ofstream(root / "theirs") << "theirs\n";
        fs::rename(root / "theirs", other.temp);  // no longer the new file: stays
        vx_user_files_remove_unfinished();
        const std::string left = text_of(names_in(root));
        if (fs::exists(unfinished.temp))
            return "the unfinished file stays: " + left;
        if (slurp(other.temp) != "theirs\n")
            return "what another put under a new file's name went: " + left;
        if (slurp(root / "done.ps") != "done\n")
            return "the file put in place went: " + left;
        return names_in(root).size() == 2 ? std::string("ok") : "left: " + left;
    });
    EXPECT_EQ(r, "ok");
}

// A program started while a file is written (a conversion, a mail
// command) gets the file-size signal as the user's process had it, not the
// guard's ignoring: under a limit, it ends as it would have.
TEST_F(SafeFile, AProgramStartedMidWriteHasTheSizeSignalAtItsDefault)
{
    const std::string r = in_child([&]() -> std::string {
        signal(SIGXFSZ, SIG_DFL);
        VxUserFile f;
        if (vx_user_file_begin((root / "held.ps").string(), &f) != VxUserFileResult::WRITTEN)
            return "not begun";
        int fds[2];
        if (pipe(fds) != 0)
            return "no pipe";
        char prog[] = "/bin/cat", file[] = "/proc/self/status";
        char *argv[] = {prog, file, nullptr};
        VxSpawnOptions o;
        o.stdout_to = fds[1];
        const pid_t pid = vx_spawn(prog, argv, o, nullptr);
        close(fds[1]);
        std::string status;
        char buf[4096];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
            status.append(buf, static_cast<size_t>(n));
        close(fds[0]);
        waitpid(pid, nullptr, 0);
        vx_user_file_abandon(f);
        const size_t at = status.find("SigIgn:\t");
        if (at == std::string::npos)
            return "no SigIgn line: " + status;
        const unsigned long long ignored = std::stoull(status.substr(at + 8, 16), nullptr, 16);
        return (ignored >> (SIGXFSZ - 1)) & 1 ? std::string("ignored in the program started") : "ok";
    });
    EXPECT_EQ(r, "ok");
}

}  // namespace

namespace {

// The policy itself walks the table every road walks: a file written
// through the new file's descriptor, put in place only when whole.
TEST(UserFileTable, ThePolicyItselfWalksTheTable)
{
    userfile::walk_cases([](const std::string &path) {
        userfile::Outcome out;
        VxUserFile f;
        VxUserFileResult r = vx_user_file_begin(path, &f);
        if (r == VxUserFileResult::WRITTEN) {
            const std::string text = "the new text of the road\n";
            for (size_t at = 0; at < text.size();) {
                const ssize_t n = write(f.fd, text.data() + at, text.size() - at);
                if (n <= 0) {
                    out.said = std::string("not written: ") + strerror(errno);
                    vx_user_file_abandon(f);
                    return out;
                }
                at += static_cast<size_t>(n);
            }
            r = vx_user_file_commit(f);
        }
        out.written = r == VxUserFileResult::WRITTEN;
        if (!out.written)
            out.said = "result " + std::to_string(static_cast<int>(r)) + " link " + f.link + " of " +
                       (f.owner == 65534 ? "nobody" : std::to_string(f.owner));
        return out;
    });
}

}  // namespace
