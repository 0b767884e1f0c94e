// Test support: run a program with a chosen environment and capture what
// it prints; wait for a condition with a bound instead of sleeping.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vxtest {

struct Result {
    int status = -1;       // exit status, or -1
    int signal = 0;        // terminating signal, or 0
    bool timed_out = false;
    std::string out, err;
};

struct Options {
    std::map<std::string, std::string> set_env;   // added or replaced
    std::vector<std::string> unset_env;           // removed
    std::chrono::milliseconds timeout{30000};     // SIGKILL after this
    std::string input;                            // written to stdin
};

Result run(const std::vector<std::string> &argv, const Options &opts = {});

// A started program whose output is collected into files.
struct Child {
    int pid = -1;
    std::string out_path, err_path;
    std::string out() const;
    std::string err() const;
    // Waits for it to end; false when it had not ended within the bound.
    bool wait(std::chrono::milliseconds bound, Result &result);
    void kill_now();
    ~Child();
};
Child start(const std::vector<std::string> &argv, const Options &opts = {});

// What a process and each of its descendants are doing, for a failure's
// message: per thread its state, the kernel function it sleeps in and the
// system call it is in (as /proc gives them; empty where it cannot be read).
std::string process_state(int pid);

// The program that drives the test X server as a user would (the one
// path to it: the X tests' kits take this name).
inline const std::string xdotool = "/usr/bin/xdotool";

// Processes and System V IPC as /proc shows them, for tests that watch
// the installed program and its interpreter come and go.
// A process that has ended (a zombie nobody reaped counts).
bool ended(int pid);
// The running interpreter (tqlserver) `parent` started, or -1.
int interpreter_of(int parent);
// The message queue the interpreter `server` serves (its first argument),
// or -1.
int queue_of(int server);
// The shared segments `pid` has attached.
std::set<int> segments_mapped(int pid);
// The shared segments `program` created and has attached.
std::vector<int> segments_of(int program);

// Polls `cond` until it holds or the bound passes, every 5 to 20 ms (and
// never sooner than the last poll took).
bool wait_for(const std::function<bool()> &cond, std::chrono::milliseconds bound);

// The installed tree the tests run against (VX_INSTALL_DIR).
std::string install_dir();
// A fresh empty directory under the system's temporary directory.
std::string temp_dir(const std::string &tag);
// A fresh server directory (named by `tag`) owned by this process's user
// and group, holding "quitter": a set-user-id interpreter that ends with 3
// without answering.  The directory's path (empty when the program could
// not be made set-user-id); the program is dir + "/quitter".
std::string quitting_server_dir(const std::string &tag);
// A whole file's bytes (empty when it cannot be read); a file made to hold `text`.
std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &text);
// What `write` writes to a stream, as text.
std::string written_by(const std::function<void(FILE *)> &write);

}  // namespace vxtest
