// Start-up as a user sees it: the installed program started through its
// launcher, from the exec to both its windows (the query window and the
// display window) mapped on the X server, beside the floor: the smallest
// Motif program mapping a main window with a menu bar, set up for the
// locale as the program is (bench_startup_floor), started the same way,
// to its one window mapped; beside them the bare floor first measured (the
// C locale, no menu bar: bench_startup_floor --bare).  All are whole
// processes; each is ended once its windows are up.  They take turns, the
// first turning round; medians of the runs.  Beside the times, the program's
// flushes of X requests (writev) and the files it opened, counted by
// strace over one start to its windows mapped, and the same of the floor.
//
// With --beside DIR, another installation of the program (its
// bin/vostrelane: the build before a change, say) takes its turn too, and
// its median and the two programs' ratio are given beside.
//
// Usage: bench_startup [--runs N] [--out FILE] [--no-counts] [--beside DIR]   (DISPLAY must name a server)
// The program is installed into the build's bench-install first.

#include "vxbench.h"

#include <X11/Xlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

pid_t start(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

void end(pid_t pid)
{
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Starts `argv` and waits (at most 60 s) for `windows` top-level windows
// to be mapped; seconds from the start, or -1.
double time_to_mapped(Display *d, const std::vector<std::string> &argv, int windows)
{
    XSync(d, True);  // what earlier runs left is dropped
    const auto t0 = Clock::now();
    const pid_t pid = start(argv);
    if (pid < 0)
        return -1;
    int mapped = 0;
    double s = -1;
    while (mapped < windows) {
        if (std::chrono::duration<double>(Clock::now() - t0).count() > 60)
            break;
        if (!XPending(d)) {
            usleep(200);
            continue;
        }
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == MapNotify && !ev.xmap.override_redirect && ++mapped == windows)
            s = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    end(pid);
    XSync(d, False);
    return s;
}

// Flushes of X requests (writev: Xlib writes its queue so) and files
// opened over one start to its windows mapped, counted by strace, the
// processes it starts included; -1 without strace.
struct Counts {
    long flushes = -1, opens = -1;
};
Counts counts(Display *d, const std::vector<std::string> &argv, int windows, const fs::path &dir)
{
    const std::string log = (dir / "strace.log").string();
    std::vector<std::string> traced{"/usr/bin/strace", "-f", "-qq", "-e", "trace=openat,writev", "-o", log};
    traced.insert(traced.end(), argv.begin(), argv.end());
    if (access(traced[0].c_str(), X_OK) != 0 || time_to_mapped(d, traced, windows) < 0)
        return {};
    Counts c{0, 0};
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.find("openat(") != std::string::npos && line.find("= -1") == std::string::npos)
            c.opens++;
        if (line.find("writev(") != std::string::npos)
            c.flushes++;
    }
    return c;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string out = std::string(VX_RESULTS_DIR) + "/startup.txt";
    int runs = 9;
    bool with_counts = true;
    std::string beside;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--out") && i + 1 < argc)
            out = argv[++i];
        else if (!strcmp(argv[i], "--beside") && i + 1 < argc)
            beside = argv[++i];
        else if (!strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--no-counts"))
            with_counts = false;
        else {
            fprintf(stderr, "usage: %s [--runs N] [--out FILE] [--no-counts] [--beside DIR]\n", argv[0]);
            return 2;
        }
    }
    if (runs < 1) {
        fprintf(stderr, "usage: %s [--runs N] [--out FILE] [--no-counts]\n", argv[0]);
        return 2;
    }
    const std::string build = VX_BENCH_BUILD, install = build + "/bench-install";
    const std::string cmd = std::string(VX_CMAKE) + " --install " + build + " --prefix " + install + " >/dev/null";
    if (system(cmd.c_str()) != 0) {
        fprintf(stderr, "bench_startup: cannot install into %s\n", install.c_str());
        return 1;
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        fprintf(stderr, "bench_startup: cannot open the display\n");
        return 1;
    }
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);

    // A home of its own, so that no settings of the user's are read.
    const fs::path home = fs::temp_directory_path() / ("vx-bench-startup-" + std::to_string(getpid()));
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    const std::vector<std::string> program{install + "/bin/vostrelane", "-displayname", "bench-startup"};
    const std::vector<std::string> floor{BENCH_STARTUP_FLOOR};
    const std::vector<std::string> bare{BENCH_STARTUP_FLOOR, "--bare"};

    const std::vector<std::string> other{beside + "/bin/vostrelane", "-displayname", "bench-startup"};

    // Each round runs every side once, the first side turning round.
    std::vector<double> ours, theirs, bares, others;
    const int sides = beside.empty() ? 3 : 4;
    for (int r = 0; r < runs; r++)
        for (int k = 0; k < sides; k++) {
            const int side = (r + k) % sides;
            if (side == 0)
                ours.push_back(time_to_mapped(d, program, 2));
            else if (side == 1)
                theirs.push_back(time_to_mapped(d, floor, 1));
            else if (side == 2)
                bares.push_back(time_to_mapped(d, bare, 1));
            else
                others.push_back(time_to_mapped(d, other, 2));
        }
    for (const std::vector<double> *v : {&ours, &others})
        for (double s : *v)
            if (s < 0) {
                fprintf(stderr, "bench_startup: the program's windows did not map\n");
                fs::remove_all(home);
                return 1;
            }
    Counts oc, fc;
    if (with_counts) {
        oc = counts(d, program, 2, home);
        fc = counts(d, floor, 1, home);
    }
    const double o = vxbench::median(ours), f = vxbench::median(theirs), fb = vxbench::median(bares);
    // The spread of the pairs' ratios (each run of the program beside the
    // floor's run of its turn) and the machine's load.
    double lo = 1e300, hi = 0;
    for (size_t i = 0; i < ours.size() && i < theirs.size(); i++) {
        lo = std::min(lo, ours[i] / theirs[i]);
        hi = std::max(hi, ours[i] / theirs[i]);
    }
    char load[64] = "?";
    if (FILE *la = fopen("/proc/loadavg", "r")) {
        double a = 0, b = 0, c = 0;
        if (fscanf(la, "%lf %lf %lf", &a, &b, &c) == 3)
            snprintf(load, sizeof load, "%.2f %.2f %.2f", a, b, c);
        fclose(la);
    }
    char line[1536];
    snprintf(line, sizeof line,
             "Start-up to the windows mapped, whole processes (X server %s), medians of %d runs in turn\n\n"
             "    the program through its launcher to both windows mapped %.1f ms\n"
             "    the smallest localised Motif program to its main window and menu bar mapped %.1f ms (floor);\n"
             "    %.2f x floor [pairs %.2f-%.2f]\n"
             "    the bare floor (C locale, no menu bar) %.1f ms; %.2f x that\n"
             "    over one start (strace, started processes included): the program %ld flushes of X requests\n"
             "    (writev), %ld files opened; the floor %ld and %ld\n"
             "    load average %s\n",
             ServerVendor(d), runs, o * 1000, f * 1000, o / f, lo, hi, fb * 1000, o / fb, oc.flushes, oc.opens, fc.flushes, fc.opens, load);
    if (!beside.empty()) {
        const double b = vxbench::median(others);
        double blo = 1e300, bhi = 0;
        for (size_t i = 0; i < ours.size() && i < others.size(); i++) {
            blo = std::min(blo, ours[i] / others[i]);
            bhi = std::max(bhi, ours[i] / others[i]);
        }
        const size_t used = strlen(line);
        snprintf(line + used, sizeof line - used,
                 "    beside it, in turn: %s %.1f ms, %.2f x floor; this program %.2f x that [pairs %.2f-%.2f]\n",
                 beside.c_str(), b * 1000, b / f, o / b, blo, bhi);
    }
    fputs(line, stdout);
    XCloseDisplay(d);
    fs::remove_all(home);
    vxbench::write_report(out, line);
    return 0;
}
