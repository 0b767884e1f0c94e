// The table of cases a road saving a blob into a file the user names
// walks when the writing is another process's (the interpreter's PRINT
// BLOB), as two local accounts: the user (root, or nobody in a process of
// its own) and another account that plants links and names.  The cases
// are those of tests/util/userfilekit.h, which walks a road of this
// process with root as the user: another account's link at the name, on
// the way and down a chain is refused with what the road says about it; a
// file the user has keeps its mode, owner, group, hard links and access
// list; a full disc (a small file system of its own, which the
// interpreter sees too) leaves the older file whole and is told; names
// the other account planted beside the name stop nothing.  All cases are
// laid out first, then the road writes every name (as the user, in one
// process), then each is checked.
#pragma once

#include "../../util/otheraccount.h"
#include "vxtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace blobfiles {

namespace fs = std::filesystem;

// What came of one write: whether the file was written, and what the
// road said (its message, or its status and text).
struct Said {
    bool written = false;
    std::string text;
};

struct Road {
    std::string bytes;  // what every write puts into the file
    // Writes each name in turn, as the user.
    std::function<std::vector<Said>(const std::vector<std::string> &names)> write_all;
    // What the road says when `link`, `owner`'s, stands at `file` or on
    // its way, and when writing `file` fails with `error`.
    std::function<std::string(const std::string &file, const std::string &link, const std::string &owner)> link_refused;
    std::function<std::string(const std::string &file, int error)> not_written;
};

// Both as one text, for the child processes that write as another user.
inline std::string pack(const std::vector<Said> &said)
{
    std::string out;
    for (const Said &s : said)
        out += std::string(s.written ? "1" : "0") + s.text + '\x1e';
    return out;
}
inline std::vector<Said> unpack(const std::string &text)
{
    std::vector<Said> out;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\x1e', at);
        if (end == std::string::npos)
            end = text.size();
        out.push_back({text[at] == '1', text.substr(at + 1, end - at - 1)});
        at = end + 1;
    }
    return out;
}

// The names a process whose randomness is the C library's unseeded
// rand() gives its new files, in the order it tries them: one account
// that plants them beforehand would stop every such process.
inline std::vector<std::string> unseeded_names()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    srand(1);
    unsigned char random[6 * 100];
    for (unsigned char &r : random)
        r = static_cast<unsigned char>(rand());
    std::vector<std::string> names;
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string n = ".vx";
        for (int i = 0; i < 6; i++)
            n += letters[random[attempt * 6 + i] % (sizeof letters - 1)];
        names.push_back(n);
    }
    return names;
}

// A mount namespace of this process's own, so that a small file system
// can be mounted for it and the programs it starts afterwards: call it
// before the interpreter starts.  False where that cannot be had.
inline bool own_mounts()
{
    static const bool own =
        unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return own;
}

// The access list of a file as getfacl prints it, without its name.
inline std::string acl_of(const std::string &file, const std::string &scratch)
{
    if (std::system(("getfacl -p '" + file + "' 2>/dev/null | grep -v '^# file' > '" + scratch + "'").c_str()) != 0)
        return "getfacl failed";
    return vxtest::read_file(scratch);
}

inline struct stat stat_of(const std::string &path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st;
}

// Walks the table for `road` in the folder `work` (root's), `user`
// writing and `other` planting.
inline void walk(const Road &road, const std::string &work, const other::Who &user, const other::Who &other)
{
    ASSERT_EQ(geteuid(), 0u) << "the cases are laid out by root";
    chmod(work.c_str(), 0755);
    const std::string mine = work + "/mine", shared = work + "/shared", elsewhere = work + "/elsewhere";
    for (const std::string &d : {mine, elsewhere}) {
        fs::create_directories(d);
        ASSERT_EQ(chown(d.c_str(), user.uid, user.gid), 0);
    }
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    auto file_of = [](const std::string &path, const std::string &text, const other::Who &w, mode_t mode) {
        vxtest::write_file(path, text);
        EXPECT_EQ(chown(path.c_str(), w.uid, w.gid), 0) << path;
        EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
    };
    auto link_of = [](const std::string &to, const std::string &at, const other::Who &w) {
        fs::create_symlink(to, at);
        EXPECT_EQ(lchown(at.c_str(), w.uid, w.gid), 0) << at;
    };
    const std::string precious = mine + "/precious";
    file_of(precious, "precious\n", user, 0644);

    struct Case {
        const char *what;
        std::string name;
        bool written;
        std::string said;
        std::function<void()> check;
    };
    std::vector<Case> cases;
    const auto precious_kept = [precious] { EXPECT_EQ(vxtest::read_file(precious), "precious\n"); };

    // Another account's link: at the name, on the way, down a chain of the user's.
    const std::string at = shared + "/at.bin";
    link_of(precious, at, other);
    cases.push_back({"another account's link at the name", at, false, road.link_refused(at, at, other.name),
                     precious_kept});
    const std::string way = shared + "/way";
    link_of(elsewhere, way, other);
    cases.push_back({"another account's link on the way", way + "/out.bin", false,
                     road.link_refused(way + "/out.bin", way, other.name),
                     [elsewhere] { EXPECT_FALSE(fs::exists(elsewhere + "/out.bin")); }});
    const std::string group = work + "/group";  // a team folder of the other's group (2775)
    fs::create_directories(group);
    EXPECT_EQ(chown(group.c_str(), 0, other.gid), 0);
    EXPECT_EQ(chmod(group.c_str(), 02775), 0);
    const std::string theirdir = group + "/theirdir";
    link_of(elsewhere, theirdir, other);
    cases.push_back({"another account's link on the way, in a team folder", theirdir + "/new.bin", false,
                     road.link_refused(theirdir + "/new.bin", theirdir, other.name),
                     [elsewhere] { EXPECT_FALSE(fs::exists(elsewhere + "/new.bin")); }});
    const std::string chain = mine + "/chain.bin", chained = shared + "/chained";
    link_of(precious, chained, other);
    link_of(chained, chain, user);
    cases.push_back({"another account's link down a chain", chain, false,
                     road.link_refused(chain, chained, other.name), precious_kept});

    // A file the user has: its mode, owner, group and second name kept.
    const std::string kept = mine + "/kept.bin", second = elsewhere + "/kept-second.bin";
    file_of(kept, "older\n", user, 0640);
    EXPECT_EQ(chown(kept.c_str(), user.uid, other.gid), 0);
    fs::create_hard_link(kept, second);
    const struct stat before = stat_of(kept);
    cases.push_back({"a file with a second name, its group another's", kept, true, "", [&road, kept, second, before] {
                         const struct stat after = stat_of(kept);
                         EXPECT_TRUE(vxtest::read_file(kept) == road.bytes) << "the new bytes in";
                         EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
                         EXPECT_EQ(after.st_uid, before.st_uid);
                         EXPECT_EQ(after.st_gid, before.st_gid);
                         EXPECT_EQ(after.st_nlink, 2u);
                         EXPECT_EQ(stat_of(second).st_ino, after.st_ino) << "the two names one file";
                     }});
    // A link of the user's: written through, and it stays a link.
    const std::string via = mine + "/via.bin", real = elsewhere + "/real.bin";
    file_of(real, "older\n", user, 0604);
    link_of(real, via, user);
    cases.push_back({"a link of the user's", via, true, "", [&road, via, real] {
                         EXPECT_TRUE(fs::is_symlink(via));
                         EXPECT_TRUE(vxtest::read_file(real) == road.bytes) << "the new bytes in";
                         EXPECT_EQ(stat_of(real).st_mode & 07777, 0604u);
                     }});
    // Its access list.
    if (std::system("command -v getfacl >/dev/null && command -v setfacl >/dev/null") == 0) {
        const std::string listed = mine + "/listed.bin", scratch = work + "/acl.out";
        file_of(listed, "older\n", user, 0640);
        EXPECT_EQ(std::system(("setfacl -m u:" + other.name + ":r,m::r '" + listed + "'").c_str()), 0);
        const std::string acl = acl_of(listed, scratch);
        EXPECT_NE(acl.find("user:" + other.name + ":r--"), std::string::npos) << acl;
        cases.push_back({"a file with an access list", listed, true, "", [&road, listed, scratch, acl] {
                             EXPECT_TRUE(vxtest::read_file(listed) == road.bytes) << "the new bytes in";
                             EXPECT_EQ(acl_of(listed, scratch), acl);
                         }});
    }

    // Names another account planted beside the name: the files the usual
    // programs leave, and every name an unseeded process would try.
    const std::string beside = shared + "/beside.bin";
    std::vector<std::string> planted = {beside + ".tmp", beside + "~", shared + "/.beside.bin.swp"};
    for (const std::string &n : unseeded_names())
        planted.push_back(shared + "/" + n);
    for (const std::string &p : planted)
        file_of(p, "theirs\n", other, 0644);
    cases.push_back({"names planted beside it", beside, true, "", [&road, beside, planted, other, user] {
                         EXPECT_TRUE(vxtest::read_file(beside) == road.bytes) << "the new bytes in";
                         EXPECT_EQ(stat_of(beside).st_uid, user.uid);
                         for (const std::string &p : planted) {
                             EXPECT_EQ(vxtest::read_file(p), "theirs\n") << p;
                             EXPECT_EQ(stat_of(p).st_uid, other.uid) << p;
                         }
                     }});

    // A full disc: the older file whole, nothing left beside it.  64 KiB
    // with one page free; the older file takes two.
    const std::string full = work + "/full";
    fs::create_directories(full);
    bool mounted = own_mounts() && mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
    if (mounted) {
        EXPECT_EQ(chown(full.c_str(), user.uid, user.gid), 0);
        const std::string older(8192, 'o');
        file_of(full + "/older.bin", older, user, 0600);
        vxtest::write_file(full + "/filler", std::string(52 * 1024, 'f'));
        EXPECT_GT(road.bytes.size(), 4096u) << "more than the page left";
        cases.push_back({"a full disc", full + "/older.bin", false, road.not_written(full + "/older.bin", ENOSPC),
                         [full, older] {
                             EXPECT_TRUE(vxtest::read_file(full + "/older.bin") == older) << "the older file whole";
                             std::vector<std::string> names;
                             for (const auto &e : fs::directory_iterator(full))
                                 names.push_back(e.path().filename());
                             std::sort(names.begin(), names.end());
                             EXPECT_EQ(names, (std::vector<std::string>{"filler", "older.bin"}));
                         }});
    } else {
        std::cerr << "no full-disc case: no mount namespace or tmpfs here\n";
    }

    std::vector<std::string> names;
    for (const Case &c : cases)
        names.push_back(c.name);
    const std::vector<Said> said = road.write_all(names);
    ASSERT_EQ(said.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(said[i].written, cases[i].written) << said[i].text;
        EXPECT_EQ(said[i].text, cases[i].said);
        cases[i].check();
    }
    if (mounted)
        umount(full.c_str());
}

}  // namespace blobfiles
