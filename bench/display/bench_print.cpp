// A line graph of 100,000 points printed from the display window's graph
// view to an EPS file and to a PNG file, the way the Print command does it
// (the hardcopy device opened, the graph drawn on it, the device closed
// and the file written; then the screen device back and the graph drawn
// on the window again), beside gnuplot's "postscript eps" and "png"
// terminals plotting the same points, in the same run.
//
// Our printing is timed whole and the screen's reset apart, and the figure
// set beside gnuplot is the printing less the reset, run by run.  gnuplot
// runs as one process for the whole run, with the points in a datablock
// read before the timing starts, so that each of its plots is timed from
// the command to its answer after the output file is closed (no process
// start, no reading of a file); the PNG is the size of our canvas.  The
// two sides take turns, the first alternating; medians of the runs.
//
// Usage: bench_print [--points N] [--runs N] [--out FILE]   (DISPLAY must name a server)

#include "dyprint.h"
#include "goshell.h"
#include "graphview.h"
#include "grkind.h"
#include "vxbench.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

long file_size(const std::string &path)
{
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    return ec ? -1 : static_cast<long>(n);
}

// gnuplot as one process: commands into its standard input, its answers
// ("print" writes to standard error) read back.
class Gnuplot {
public:
    bool start()
    {
        int in[2], err[2];
        if (pipe(in) != 0 || pipe(err) != 0)
            return false;
        pid_ = fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(err[1], 2);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0)
                dup2(null, 1);
            close(in[1]);
            close(err[0]);
            execlp("gnuplot", "gnuplot", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(err[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(err[0], "r");
        return to_ && from_;
    }
    // Sends the commands and waits for the line "done" after them; false
    // when gnuplot said anything else first or went away.
    bool run(const std::string &commands)
    {
        fputs(commands.c_str(), to_);
        fputs("print 'done'\n", to_);
        fflush(to_);
        char line[4096];
        while (fgets(line, sizeof line, from_)) {
            if (!strcmp(line, "done\n"))
                return true;
            fprintf(stderr, "gnuplot: %s", line);
        }
        return false;
    }
    ~Gnuplot()
    {
        if (to_)
            fclose(to_);
        if (from_)
            fclose(from_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
    FILE *to_ = nullptr, *from_ = nullptr;
};

// What the Print command reads: the graph part of the print settings.
DyGraphPrintSettings print_settings;
std::string prolog_path;

}  // namespace

int main(int argc, char **argv)
{
    std::string out = std::string(VX_RESULTS_DIR) + "/display-print.txt";
    long points = 100000;
    int runs = 7;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--out") && i + 1 < argc)
            out = argv[++i];
        else if (!strcmp(argv[i], "--points") && i + 1 < argc)
            points = atol(argv[++i]);
        else if (!strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = atoi(argv[++i]);
        else {
            fprintf(stderr, "usage: %s [--points N] [--runs N] [--out FILE]\n", argv[0]);
            return 2;
        }
    }
    if (points < 2 || points > 30000000 || runs < 1) {
        fprintf(stderr, "usage: %s [--points N] [--runs N] [--out FILE]\n", argv[0]);
        return 2;
    }

    vxbench::GraphView gv;
    const bool opened = vxbench::open_graph_view(gv, "bench_print", points, [&gv] {
        prolog_path = gv.etc + "/prolog.ps";
        static GoDisplayHooks go{};
        go.canvas_size = dymain_dy_get_canvas_size;
        go.ps_prolog = [] { return prolog_path.c_str(); };
        go_set_display_hooks(&go);
        dy_hooks.graph_print_settings = [](DyGraphPrintSettings *s) {
            *s = print_settings;
            return 1;
        };
    });
    if (!opened)
        return 1;
    XtAppContext app = gv.app;
    Display *d = gv.display;
    XSync(d, False);
    const int cw = gv.width, ch = gv.height;

    // The same points for gnuplot, in a datablock it reads once.
    const fs::path dir = fs::temp_directory_path() / ("vx-bench-print-" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        std::ofstream block(dir / "points.gp");
        block << "$points << EOD\n";
        for (long i = 0; i < points; i++)
            block << i << ' ' << vxbench::wave(i, points) << '\n';
        block << "EOD\n";
    }
    Gnuplot gnuplot;
    if (!gnuplot.start() || !gnuplot.run("load '" + (dir / "points.gp").string() + "'\nunset key\n")) {
        fprintf(stderr, "bench_print: gnuplot does not answer\n");
        fs::remove_all(dir);
        return 1;
    }

    print_settings.output = 1;
    print_settings.device.page_width = 8.5;
    print_settings.device.page_height = 11;
    print_settings.device.landscape = 1;
    print_settings.device.left = print_settings.device.right = -1;
    print_settings.device.top = print_settings.device.bottom = -1;
    print_settings.device.image_option = 1;
    print_settings.device.options[0] = 1;
    print_settings.device.options[1] = 1;

    struct Format {
        const char *name;
        int format;
        std::string terminal;
        std::vector<double> print, reset, ours, theirs;
        long our_bytes = 0, their_bytes = 0;
    } formats[] = {
        {"eps", 2, "set terminal postscript eps color\n", {}, {}, {}, {}},
        {"png", 5, "set terminal png size " + std::to_string(cw) + "," + std::to_string(ch) + "\n", {}, {}, {}, {}},
    };
    for (int r = 0; r < runs; r++)
        for (Format &f : formats) {
            const std::string ours = (dir / (std::string("graph.") + f.name)).string();
            const std::string theirs = (dir / (std::string("gnuplot.") + f.name)).string();
            for (int side = 0; side < 2; side++) {
                if ((side == 0) == (r % 2 == 0)) {
                    print_settings.format = f.format;
                    print_settings.file = ours;
                    fs::remove(ours);
                    auto t0 = Clock::now();
                    const int printed = dygrph_dy_print_graph(0);
                    XSync(d, False);
                    const double whole = seconds_since(t0);
                    t0 = Clock::now();
                    dy_reset_screen();
                    XSync(d, False);
                    const double reset = seconds_since(t0);
                    if (!printed || file_size(ours) <= 0) {
                        fprintf(stderr, "bench_print: printing %s failed\n", f.name);
                        fs::remove_all(dir);
                        return 1;
                    }
                    f.print.push_back(whole);
                    f.reset.push_back(reset);
                    f.ours.push_back(whole - reset);
                    f.our_bytes = file_size(ours);
                } else {
                    fs::remove(theirs);
                    const auto t0 = Clock::now();
                    const std::string plot = "set output '" + theirs + "'\nplot $points with lines\nset output\n";
                    if (!gnuplot.run(f.terminal + plot)) {
                        fprintf(stderr, "bench_print: gnuplot failed\n");
                        fs::remove_all(dir);
                        return 1;
                    }
                    f.theirs.push_back(seconds_since(t0));
                    f.their_bytes = file_size(theirs);
                }
            }
            while (XtAppPending(app))
                XtAppProcessEvent(app, XtIMAll);
        }

    std::string report;
    char line[1024];
    snprintf(line, sizeof line,
             "A line graph of %ld points printed from the graph view (%d x %d canvas, X server %s) beside "
             "gnuplot 5 as one process with the points in a datablock; medians of %d runs\n\n",
             points, cw, ch, ServerVendor(d), runs);
    report += line;
    for (const Format &f : formats) {
        const double ours = vxbench::median(f.ours), theirs = vxbench::median(f.theirs);
        snprintf(line, sizeof line,
                 "  %s: printing %.1f ms (the Print command whole %.1f ms, of which the screen's reset %.1f ms), "
                 "%ld bytes; gnuplot %.1f ms, %ld bytes; ratio %.2f\n",
                 f.name, ours * 1000, vxbench::median(f.print) * 1000, vxbench::median(f.reset) * 1000, f.our_bytes,
                 theirs * 1000, f.their_bytes, ours / theirs);
        report += line;
    }
    fputs(report.c_str(), stdout);
    fs::remove_all(dir);
    vxbench::write_report(out, report);
    return 0;
}
