// What the tests of the graph format and colour-map files share: the error
// boxes the file commands report through their sink, and a file read whole.
#pragma once

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace mnfk {

struct Box {
    int set, number;
    std::string text;
};
inline std::vector<Box> errors;
inline void sink(int set, int number, const std::string &text) { errors.push_back({set, number, text}); }

inline std::string slurp(const std::filesystem::path &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What `save` returns when the files it writes may grow to `bytes` only,
// with the file-size signal at its default, as a user's process has it:
// the save must keep the signal from ending the program itself.
inline int with_file_size_limit(rlim_t bytes, const std::function<int()> &save)
{
    struct sigaction deflt {}, old {};
    deflt.sa_handler = SIG_DFL;
    sigaction(SIGXFSZ, &deflt, &old);
    rlimit limit{}, saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    limit.rlim_cur = bytes;
    limit.rlim_max = saved.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);
    const int result = save();
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    return result;
}

// A save under `name` in the own folder (where 1) or the shared one
// (where 0) refused with status 6 and one box numbered `message`, for a
// link of another account's put there, towards the victim's file or
// dangling towards `made`: the victim keeps its text, nothing is made,
// the link stays.
inline void expect_links_refused(const std::filesystem::path &own, const std::filesystem::path &shared,
                                 const std::filesystem::path &victim, const std::filesystem::path &made,
                                 const char *name, int message,
                                 const std::function<void(const std::filesystem::path &)> &as_other,
                                 const std::function<int(const char *, int)> &save)
{
    const std::string text = slurp(victim);
    struct Case {
        const char *what;
        std::filesystem::path link, target;
        int where;
    } cases[] = {
        {"own folder, towards a file", own / name, victim, 1},
        {"own folder, dangling", own / "NEW", made, 1},
        {"shared folder, towards a file", shared / name, victim, 0},
        {"shared folder, dangling", shared / "NEW", made, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_symlink(c.target, c.link);
        as_other(c.link);
        errors.clear();
        EXPECT_EQ(save(c.link.filename().c_str(), c.where), 6);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].number, message);
        EXPECT_EQ(slurp(victim), text);
        EXPECT_FALSE(std::filesystem::exists(made));
        EXPECT_TRUE(std::filesystem::is_symlink(c.link));
        std::filesystem::remove(c.link);
    }
}

}  // namespace mnfk
