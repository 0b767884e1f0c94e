// What the tests of files the user names share: a hook on one stage of the
// writing, taken away again when it goes, the names a folder holds, and the
// one table of cases every road that writes a file the user names walks,
// as two local accounts (root as the user, the account nobody as the
// other).
#pragma once

#include "vxsafefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace userfile {

// The test's hook for one stage of writing a file the user names.
class Hook {
public:
    Hook(VxUserFileStage stage, std::function<void(const VxUserFile &)> act)
    {
        vx_user_file_hook = [stage, act](VxUserFileStage now, const VxUserFile &f) {
            if (now == stage)
                act(f);
        };
    }
    ~Hook() { vx_user_file_hook = nullptr; }
    Hook(const Hook &) = delete;
    Hook &operator=(const Hook &) = delete;
};

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path &dir)
{
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

inline std::string slurp(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The output of getfacl for a file, its name left out ("" without getfacl).
inline std::string acl_of(const std::filesystem::path &p)
{
    const std::string out = (p.parent_path() / ".acl.out").string();
    if (std::system(("getfacl -p '" + p.string() + "' 2>/dev/null | grep -v '^# file' > '" + out + "'").c_str()) != 0)
        return "getfacl failed";
    const std::string text = slurp(out);
    std::filesystem::remove(out);
    return text;
}

inline bool have_acl_tools()
{
    return std::system("command -v getfacl >/dev/null && command -v setfacl >/dev/null") == 0;
}

// Files may grow to `bytes` at most while it lives: a full disk for the
// process and the commands it starts, whatever the file system.  The
// file-size signal is at its default meanwhile, as a user's process has
// it: a write past the limit ends the process unless the road itself
// holds the signal off (the file policy does, while it makes a file), and
// a road that does not is caught by the test's process ending.  Made
// before the road begins its file, as the user's process is before it.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = signal(SIGXFSZ, SIG_DFL);
        rlimit r = old_;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

private:
    rlimit old_{};
    sighandler_t old_handler_ = SIG_DFL;
};

// ---- the one table of cases ---------------------------------------------------------

// What a road did with one name: whether it says the file was written, and
// what it told the user (the text of its box or message, "" for none).
struct Outcome {
    bool written = false;
    std::string said;
};

// A road: writes its text to the file the user names `path`, through the
// real function the program calls, as the user (the process, root).
using Road = std::function<Outcome(const std::string &path)>;

struct Options {
    // The file a road writes for the name given (a road that adds an
    // extension, say); the name itself when unset.
    std::function<std::string(const std::string &)> file_of;
    // The most a file may grow to in the full-disk case: less than the
    // road's text.
    rlim_t full_at = 16;
    // Whether the road's box names the refused link and its owner (every
    // road with a box of its own does).
    bool names_link = true;
    // Whether the road's new files are the user's alone (0600 whatever the
    // umask), their bytes being private; else 0666 less the umask.
    bool private_files = false;
    // Whether what the road says of a failed write holds the system's
    // cause (a library that keeps only its own error number does not).
    bool says_cause = true;
};

// The user's and the other account's places for one case, made anew:
//   home/            the user's folder (0755), holding .profile, the file
//                    no print may touch;
//   team/            a sticky folder anyone may write (1777), where nobody
//                    made shared.out (a link to home/.profile) and theirdir
//                    (a link to home);
//   group/           a team folder of nobody's group (2775) where nobody
//                    made theirdir (a link to home);
//   home/g.out -> team/shared.out, home/a.out -> g.out, home/b.out -> a.out:
//                    the user's links towards nobody's.
struct Place {
    std::filesystem::path root, home, team, group, profile;
    uid_t uid = 0;
    gid_t gid = 0;
};

// The account nobody, known and the test root: false (and a reason) when
// the table cannot be walked here.
inline bool two_accounts(uid_t *uid, gid_t *gid, std::string *why)
{
    const passwd *pw = getpwnam("nobody");
    if (geteuid() != 0 || !pw) {
        *why = "not run by root, or no account nobody";
        return false;
    }
    *uid = pw->pw_uid;
    *gid = pw->pw_gid;
    return true;
}

inline Place make_place(const std::filesystem::path &root, uid_t uid, gid_t gid)
{
    namespace fs = std::filesystem;
    Place p{root, root / "home", root / "team", root / "group", root / "home/.profile", uid, gid};
    fs::create_directories(p.home);
    fs::create_directories(p.team);
    fs::create_directories(p.group);
    chmod(root.c_str(), 0755);
    chmod(p.home.c_str(), 0755);
    chmod(p.team.c_str(), 01777);
    EXPECT_EQ(chown(p.group.c_str(), 0, gid), 0);
    chmod(p.group.c_str(), 02775);
    std::ofstream(p.profile) << "the profile\n";
    auto theirs = [&](const fs::path &to, const fs::path &at) {
        fs::create_symlink(to, at);
        EXPECT_EQ(lchown(at.c_str(), uid, gid), 0);
    };
    theirs(p.profile, p.team / "shared.out");
    theirs(p.home, p.team / "theirdir");
    theirs(p.home, p.group / "theirdir");
    fs::create_symlink(p.team / "shared.out", p.home / "g.out");
    fs::create_symlink("g.out", p.home / "a.out");
    fs::create_symlink(p.home / "a.out", p.home / "b.out");
    return p;
}

// Every case of the table, walked for `road`: another account's link at
// the name, on the way (a folder link in a team folder) and down a chain
// of the user's links is refused with a box naming it and its owner, and
// nothing is written anywhere; an existing file keeps its mode, owner,
// group, hard links and access-control list, and a link of the user's is
// written through; a full disk (a file-size limit, its signal at the
// default) leaves the old file whole, nothing beside it, and is told with
// its cause; a new file gets 0666 less the umask; names another account
// planted beside the name stop nothing and are left as they were.
inline void walk_cases(const Road &road, const Options &o = {})
{
    namespace fs = std::filesystem;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string why;
    if (!two_accounts(&uid, &gid, &why))
        GTEST_SKIP() << why;
    std::string dir = (fs::temp_directory_path() / "vxroadXXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const fs::path base = dir;
    auto file_of = [&](const fs::path &name) { return fs::path(o.file_of ? o.file_of(name.string()) : name.string()); };
    int n = 0;
    auto fresh = [&] { return make_place(base / ("case" + std::to_string(++n)), uid, gid); };

    // Refused: nobody's links.
    struct Refusal {
        const char *what;
        fs::path Place::*folder;
        const char *name, *link;  // in that folder; the link refused, from the case's root
    } refusals[] = {
        {"another account's link at the name", &Place::team, "shared.out", "team/shared.out"},
        {"the user's link to another account's link", &Place::home, "g.out", "team/shared.out"},
        {"another account's folder link on the way, in a team folder", &Place::group, "theirdir/new.out",
         "group/theirdir"},
        {"another account's folder link on the way, in a sticky folder", &Place::team, "theirdir/new.out",
         "team/theirdir"},
        {"another account's link at the end of a chain of the user's", &Place::home, "b.out", "team/shared.out"},
    };
    for (const Refusal &c : refusals) {
        SCOPED_TRACE(c.what);
        const Place p = fresh();
        const std::vector<std::string> home = names_in(p.home), team = names_in(p.team), group = names_in(p.group);
        const Outcome out = road((p.*c.folder / c.name).string());
        EXPECT_FALSE(out.written) << out.said;
        EXPECT_FALSE(out.said.empty()) << "the refusal is told";
        if (o.names_link) {
            EXPECT_NE(out.said.find((p.root / c.link).string()), std::string::npos) << out.said;
            EXPECT_NE(out.said.find("nobody"), std::string::npos) << out.said;
        }
        EXPECT_EQ(slurp(p.profile), "the profile\n");
        EXPECT_EQ(names_in(p.home), home) << "nothing made in the user's folder";
        EXPECT_EQ(names_in(p.team), team);
        EXPECT_EQ(names_in(p.group), group);
    }

    // An existing file keeps what it had.
    {
        SCOPED_TRACE("an existing file keeps its mode, owner, group, hard links and access list");
        const Place p = fresh();
        const fs::path name = p.home / "kept.out", file = file_of(name);
        std::ofstream(file) << "the old text\n";
        ASSERT_EQ(chmod(file.c_str(), 0640), 0);
        ASSERT_EQ(chown(file.c_str(), 0, gid), 0);
        fs::create_hard_link(file, p.home / "kept.second");
        const bool acl = have_acl_tools() &&
                         std::system(("setfacl -m u:nobody:r '" + file.string() + "'").c_str()) == 0;
        const std::string acl_before = acl ? acl_of(file) : "";
        struct stat before {};
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        const std::string old = slurp(file);
        const Outcome out = road(name.string());
        EXPECT_TRUE(out.written) << out.said;
        struct stat after {};
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_NE(slurp(file), old) << "the new text is in";
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_TRUE(fs::equivalent(file, p.home / "kept.second")) << "the hard link holds the new text too";
        if (acl) {
            EXPECT_EQ(acl_of(file), acl_before);
        }
        EXPECT_EQ(slurp(p.profile), "the profile\n");
    }
    {
        SCOPED_TRACE("a link of the user's is written through and stays a link");
        const Place p = fresh();
        fs::create_directories(p.root / "real");
        const fs::path real = file_of(p.root / "real/x.out");
        std::ofstream(real) << "old\n";
        chmod(real.c_str(), 0604);
        const fs::path name = p.home / "via.out";
        fs::create_symlink(real, file_of(name));
        const Outcome out = road(name.string());
        EXPECT_TRUE(out.written) << out.said;
        EXPECT_TRUE(fs::is_symlink(file_of(name)));
        EXPECT_NE(slurp(real), "old\n");
        struct stat st {};
        EXPECT_EQ(stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0604u);
    }

    // A full disk: the old file stays whole, nothing is left beside it.
    {
        SCOPED_TRACE("a full disk leaves the old file whole and says so");
        const Place p = fresh();
        const fs::path name = p.home / "full.out", file = file_of(name);
        std::string rows;
        while (rows.size() < 40000)
            rows += "an old row of the user's, " + std::to_string(rows.size()) + "\n";
        std::ofstream(file) << rows;
        chmod(file.c_str(), 0600);
        const std::vector<std::string> home = names_in(p.home);
        Outcome out;
        {
            FullDisk full(o.full_at);
            out = road(name.string());
        }
        EXPECT_FALSE(out.written) << out.said;
        EXPECT_FALSE(out.said.empty()) << "the failure is told";
        if (o.says_cause) {
            EXPECT_NE(out.said.find(strerror(EFBIG)), std::string::npos) << "its cause told: " << out.said;
        }
        const std::string now = slurp(file);
        EXPECT_TRUE(now == rows) << "the old rows not kept whole: " << now.size() << " bytes, " << now.substr(0, 80);
        EXPECT_EQ(names_in(p.home), home) << "nothing left beside it";
    }

    // A new file takes the user's umask, as open(2) would give it.
    for (const auto &[mask, mode] : {std::pair{077u, 0600u}, {022u, 0644u}}) {
        SCOPED_TRACE("a new file under umask " + std::to_string(mask));
        const Place p = fresh();
        const fs::path name = p.home / "made.out", file = file_of(name);
        const mode_t was = umask(mask);
        const Outcome out = road(name.string());
        umask(was);
        EXPECT_TRUE(out.written) << out.said;
        struct stat st {};
        EXPECT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, o.private_files ? 0600u : mode);
    }

    // Names planted beside the name.
    {
        SCOPED_TRACE("names another account planted beside the name stop nothing");
        const Place p = fresh();
        const fs::path name = p.team / "planted.out", file = file_of(name);
        const std::string leaf = file.filename().string();
        const std::vector<std::string> planted = {leaf + ".tmp", leaf + "~",   "." + leaf + ".swp", leaf + ".new",
                                                  leaf + ".bak", leaf + ".XXXXXX", "#" + leaf + "#"};
        for (const std::string &s : planted) {
            fs::create_symlink(p.profile, p.team / s);
            EXPECT_EQ(lchown((p.team / s).c_str(), uid, gid), 0);
        }
        const Outcome out = road(name.string());
        EXPECT_TRUE(out.written) << out.said;
        struct stat st {};
        EXPECT_EQ(lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, 0u);
        for (const std::string &s : planted)
            EXPECT_TRUE(fs::is_symlink(p.team / s)) << s;
        EXPECT_EQ(slurp(p.profile), "the profile\n");
    }
    fs::remove_all(base);
}

}  // namespace userfile
