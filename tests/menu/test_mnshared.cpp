// The shared folders of graph formats and colour maps: the installation
// makes them, and every user, not only the installing account, may read
// and save settings there; a shared folder another ordinary account made
// is refused.

#include <gtest/gtest.h>

#include "mnmisc.h"
#include "vxfilter.h"
#include "vxsafefile.h"
#include "vxtest.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What `check` returns, run by a child with the ids `uid`/`gid` (the
// parent must be root).  0 when it held; otherwise the step that failed.
int as_account(uid_t uid, gid_t gid, const std::function<int()> &check)
{
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0)
            _exit(99);
        _exit(check());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return 98;
    return WEXITSTATUS(status);
}

// A settings file saved into `dir` and read back, as settings are: 0 when
// both worked, else 1-4 for the step that failed.
int save_and_read(const std::string &dir)
{
    if (!vx_dir_safe_for_reading(dir))
        return 1;
    if (mnmisc_mn_make_dir(dir.c_str(), true) != 1)
        return 2;
    const std::string file = dir + "/probe-" + std::to_string(getpid());
    if (vx_write_settings_file(file, 0644, [](FILE *f) { return fputs("shared\n", f) >= 0; }) !=
        VxWriteResult::WRITTEN)
        return 3;
    bool refused = false;
    FILE *in = vx_open_settings_file(file, &refused);
    char line[16] = "";
    const bool read = in && fgets(line, sizeof line, in) && std::string(line) == "shared\n";
    if (in)
        fclose(in);
    unlink(file.c_str());
    return read && !refused ? 0 : 4;
}

// The installed tree's shared folders: sticky, open to all, of the
// installing account (the owner of the tree); the installing account and
// another account (nobody) both save and read a format there.
TEST(SharedFolders, TheInstallationMakesThemForEveryUser)
{
    const std::string tree = vxtest::install_dir();
    ASSERT_FALSE(tree.empty());
    filters_set_install_dir(tree.c_str());
    struct stat top {};
    ASSERT_EQ(stat(tree.c_str(), &top), 0);
    const passwd *pw = getpwnam("nobody");
    for (const char *kind : {"graphs", "colourmaps"}) {
        SCOPED_TRACE(kind);
        const std::string shared = tree + "/etc/" + kind + "/shared";
        struct stat st {};
        ASSERT_EQ(lstat(shared.c_str(), &st), 0) << "not made by the installation";
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 01777u);
        EXPECT_EQ(st.st_uid, top.st_uid);
        EXPECT_EQ(save_and_read(shared), 0) << "the installing account";
        if (geteuid() == 0 && pw) {
            EXPECT_EQ(as_account(pw->pw_uid, pw->pw_gid, [&] { return save_and_read(shared); }), 0)
                << "another account";
        }
    }
    if (geteuid() != 0 || !pw)
        GTEST_SKIP() << "not run by root, or no account nobody: only the installing account was tried";
}

// A tree installed by an account of its own (not root): the shared
// folder that account made serves a third account, while one that
// another ordinary account made in the same place is refused, for reading
// and for saving.
TEST(SharedFolders, OnlyTheInstallersSharedFolderIsTrusted)
{
    const passwd *pw = getpwnam("nobody");
    if (geteuid() != 0 || !pw)
        GTEST_SKIP() << "not run by root, or no account nobody: no other accounts to make";
    const uid_t installer = pw->pw_uid, user = 61234, stranger = 61235;
    const std::string tree = vxtest::temp_dir("mnshared") + "/tree";
    ASSERT_EQ(chmod(tree.substr(0, tree.rfind('/')).c_str(), 0755), 0);
    struct Dir {
        std::string path;
        mode_t mode;
        uid_t owner;
    } dirs[] = {
        {tree, 0755, installer},
        {tree + "/etc", 0755, installer},
        {tree + "/etc/graphs", 01777, installer},
        {tree + "/etc/graphs/shared", 01777, installer},
        {tree + "/etc/colourmaps", 01777, installer},
        {tree + "/etc/colourmaps/shared", 01777, stranger},
    };
    for (const Dir &d : dirs) {
        ASSERT_EQ(mkdir(d.path.c_str(), d.mode), 0) << d.path;
        ASSERT_EQ(chmod(d.path.c_str(), d.mode), 0);
        ASSERT_EQ(chown(d.path.c_str(), d.owner, pw->pw_gid), 0);
    }
    filters_set_install_dir(tree.c_str());
    const std::string own = tree + "/etc/graphs/shared", planted = tree + "/etc/colourmaps/shared";
    EXPECT_EQ(as_account(user, pw->pw_gid, [&] { return save_and_read(own); }), 0) << "the installer's folder";
    EXPECT_EQ(as_account(user, pw->pw_gid,
                         [&] {
                             return (vx_dir_safe_for_reading(planted) ? 1 : 0) +
                                    (vx_dir_safe_for_writing(planted) ? 2 : 0) +
                                    (mnmisc_mn_make_dir(planted.c_str(), true) != 0 ? 4 : 0);
                         }),
              0)
        << "a folder of another ordinary account";
    // Nothing was saved into the refused folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(planted), {}), 0);
    filters_set_install_dir(nullptr);
    std::filesystem::remove_all(tree.substr(0, tree.rfind('/')));
}

}  // namespace
