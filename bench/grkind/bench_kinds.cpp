// The chart kinds into PNG and EPS files, the way the display window makes
// a graph (create, default format, kind, data, properties, draw, close),
// beside gnuplot plotting the same data with its nearest style: 100,000
// points as scatter (`points`), impulse (`impulses`), vector (`vectors`
// from the origin) and high-low (`financebars`, open = high, close = low);
// 1000 categories of 50 stacked datasets (`histogram rowstacked`); 1000
// horizontal bars (`boxxyerror`); a shaded surface of 10,000 points on a
// 100 x 100 grid (`set pm3d lighting`, `splot ... with pm3d`); an image of
// 500 x 500 cells (`binary matrix with image`); 100,000
// hourly points as a trend (`set xdata time`, `linespoints`) and as trend
// bars (`boxes`); 100,000 values on normal paper (gnuplot given them
// sorted, `invnorm` of the rank `with points`; our sort is timed);
// 100,000 points as a polar line (`set polar`, `with lines`); 100 slices
// labelled with value and percentage as a pie (`with circles` given start
// and end angles, `with labels`);
// 1,000,000 values in 100 bins (gnuplot's `bins=100 binrange [0:100]`
// `with boxes`); 100,000 values in 100 groups as boxes (`boxplot` with a
// factor column); 10,000 values on a regular 100 x 100 grid as 20 contour
// levels (`set contour`, lines only) and as a map (`set view map`, `with
// pm3d`), our side gridding them onto the same 100 x 100 nodes.
//
// Both sides are whole processes that start, read the same data file,
// plot, write the file and exit, run in turn (which runs first
// alternates); medians of the runs and of the pairs' ratios.
//
//   bench_kinds [--runs N] [--keep DIR] [--out FILE] [ROW...]
//   bench_kinds --plot ROW png|eps DATA OUT   is our side as a process.
#include "dozrow.h"
#include "dsmgr.h"
#include "giinit.h"
#include "gomain.h"
#include "goprop.h"
#include "goshell.h"
#include "gpinit.h"
#include "grkind.h"
#include "qymgr.h"
#include "vxbench.h"
#include "vxbench_points.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Columns = std::vector<std::vector<double>>;

// The columns `which` (in that order) as a query result of REAL columns,
// characterised for `order` and kept; its index, or -1.
int columns_dataset(const Columns &cols, std::vector<size_t> which, int order)
{
    const size_t nc = which.size(), n = nc ? cols[which[0]].size() : 0;
    std::vector<DozColDesc> desc(nc);
    for (size_t c = 0; c < nc; c++) {
        desc[c] = DozColDesc{};
        desc[c].type = DOZ_T_REAL;
        desc[c].width = 10;
        desc[c].precision = 2;
        snprintf(desc[c].name, sizeof desc[c].name, "C%zu", c);
    }
    DozLayout l;
    if (!nc || !doz_layout(desc, true, l))
        return -1;
    const int head = doz_header_bytes(static_cast<int>(nc), true);
    std::vector<unsigned char> buffer(static_cast<size_t>(head) + n * l.row_size + 64, 0);
    doz_put_table(buffer.data(), desc, l.row_align);
    for (size_t i = 0; i < n; i++) {
        unsigned char *row = buffer.data() + head + i * l.row_size;
        for (size_t c = 0; c < nc; c++)
            doz_put(row, l.fields[c], &cols[which[c]][i], 1, true);
    }
    qymgr_qy_fake_query(buffer.data(), static_cast<int>(n), static_cast<int>(buffer.size()));
    const int index = dsmgr_ds_current();
    dscol_ds_characterise(order);
    dsmgr_ds_retain();
    return index;
}

// The data file's lines as the rows of one REAL array column (a raster:
// the element is x, the row z), characterised and kept; its index, or -1.
int array_dataset(const Columns &cols)
{
    const size_t n = cols.empty() ? 0 : cols[0].size();
    std::vector<DozColDesc> desc(1);
    desc[0].type = DOZ_T_REAL;
    desc[0].width = 10;
    desc[0].precision = 2;
    desc[0].count = static_cast<int>(cols.size());
    snprintf(desc[0].name, sizeof desc[0].name, "C0");
    DozLayout l;
    if (!n || !doz_layout(desc, true, l))
        return -1;
    const int head = doz_header_bytes(1, true);
    std::vector<unsigned char> buffer(static_cast<size_t>(head) + n * l.row_size + 64, 0);
    doz_put_table(buffer.data(), desc, l.row_align);
    std::vector<double> values(cols.size());
    for (size_t i = 0; i < n; i++) {
        for (size_t c = 0; c < cols.size(); c++)
            values[c] = i < cols[c].size() ? cols[c][i] : 0;
        doz_put(buffer.data() + head + i * l.row_size, l.fields[0], values.data(), static_cast<int>(values.size()), true);
    }
    qymgr_qy_fake_query(buffer.data(), static_cast<int>(n), static_cast<int>(buffer.size()));
    const int index = dsmgr_ds_current();
    dscol_ds_characterise(1);
    dsmgr_ds_retain();
    return index;
}

// The data file's lines as columns (the file read whole, as gnuplot reads
// it: numbers separated by blanks, one row a line).
bool read_columns(const char *path, Columns &cols)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    std::string text(ec ? 0 : size, '\0');
    const size_t got = text.empty() ? 0 : fread(text.data(), 1, text.size(), f);
    fclose(f);
    text.resize(got);
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    const char *p = text.c_str();
    size_t c = 0;
    while (*p) {
        if (*p == '\n') {
            c = 0;
            p++;
            continue;
        }
        if (*p == ' ' || *p == '\t' || *p == '\r') {
            p++;
            continue;
        }
        char *end = nullptr;
        const double v = strtod(p, &end);
        if (end == p)
            return false;
        p = end;
        if (cols.size() <= c) {
            cols.emplace_back();
            cols.back().reserve(lines);
        }
        cols[c++].push_back(v);
    }
    return !cols.empty() && !cols[0].empty();
}

struct Row {
    const char *name;
    int kind;
    const char *gnuplot;  // the plot command, %s the data file
};

const Row rows[] = {
    {"scatter", 1, "plot '%s' with points pt 1"},
    {"impulse", 2, "plot '%s' with impulses"},
    {"vector", 4, "plot '%s' using (0):(0):1:2 with vectors"},
    {"high-low", 3, "plot '%s' using 1:2:3:2:3 with financebars"},
    {"stacked-bar", 5,
     "set style data histograms\nset style histogram rowstacked\nset style fill solid\nplot for [i=2:51] '%s' using i"},
    {"horizontal-bar", 6, "plot '%s' using ($2/2):1:($2/2):(0.4) with boxxyerror"},
    {"shaded-surface", 15, "set pm3d lighting\nsplot '%s' using 1:2:3 with pm3d"},
    // gnuplot reads the same raster as a binary matrix (written beside).
    {"image", 17, "plot '%s.bin' binary matrix with image"},
    {"trend", 11, "set xdata time\nset timefmt '%%s'\nplot '%s' using 1:2 with linespoints pt 1"},
    {"trend-bar", 20, "set xdata time\nset timefmt '%%s'\nset style fill solid\nplot '%s' using 1:2 with boxes"},
    // gnuplot is given the values sorted; ours sorts them.
    {"probability", 13, "plot '%s.sorted' using (invnorm(($0+1)/100001.0)):1 with points pt 1"},
    {"polar", 7, "set polar\nset size square\nplot '%s' using 1:2 with lines"},
    // Each slice a filled sector from the running angle, its value and
    // percentage written at its middle.
    {"pie", 21,
     "f='%s'\nstats f using 1 nooutput\nset size square\nset style fill solid\nunset border\nunset tics\n"
     "a=0\nb=0\nplot f using (0):(0):(1):(a):(a=a+$1/STATS_sum*360):0 with circles lc variable, "
     "f using (1.2*cos((b+$1/STATS_sum*180)*pi/180)):(1.2*sin((b+$1/STATS_sum*180)*pi/180)):"
     "(b=b+$1/STATS_sum*360, sprintf('%%.2f   %%.2f%%%%', $1, 100*$1/STATS_sum)) with labels"},
    // The same 100 bins of 1 over 0 .. 100, gnuplot binning with its own
    // `bins` (not an expression evaluated for every value).
    {"histogram", 14, "set style fill solid\nplot '%s' using 1 bins=100 binrange [0:100] with boxes"},
    {"box", 18, "plot '%s' using (1):2:(0.5):1 with boxplot"},
    // The values on the same regular 100 x 100 grid for both sides (no
    // gridding of scattered points: gnuplot's qnorm weighs every point at
    // every node, a hundred times the work of ours).
    {"contour", 12,
     "set contour base\nset cntrparam levels 20\nunset surface\nset view map\n"
     "splot '%s' using 1:2:3 with lines"},
    {"map", 16, "set view map\nsplot '%s' using 1:2:3 with pm3d"},
};

const Row *row_named(const std::string &name)
{
    for (const Row &r : rows)
        if (name == r.name)
            return &r;
    return nullptr;
}

// The data of each row, written as gnuplot reads it.
bool write_data(const Row &r, const std::string &path)
{
    FILE *f = fopen(path.c_str(), "w");
    if (!f)
        return false;
    const std::string name = r.name;
    if (name == "stacked-bar") {
        for (int k = 0; k < 1000; k++) {
            fprintf(f, "%d", k);
            for (int s = 0; s < 50; s++)
                fprintf(f, " %.6g", 1 + 0.5 * vxbench::wave(k * 50 + s, 50000) + 0.1 * (s % 7));
            fputc('\n', f);
        }
    } else if (name == "horizontal-bar") {
        for (int k = 0; k < 1000; k++)
            fprintf(f, "%d %.6g\n", k, 10 * vxbench::wave(k, 1000));
    } else if (name == "shaded-surface") {
        // 10,000 points on a 100 x 100 grid: x, z, then the value; a blank
        // line after each row of x, as gnuplot's surfaces read them.
        for (int i = 0; i < 100; i++) {
            for (int k = 0; k < 100; k++)
                fprintf(f, "%d %d %.6g\n", i, k, 10 * vxbench::wave(i * 100 + k, 10000) + 0.001 * (i - 50) * (k - 50));
            fputc('\n', f);
        }
    } else if (name == "image") {
        // 500 rows of 500 cells, one row a line; and the same values as
        // gnuplot's binary matrix: the column count and the columns' x,
        // then each row's y and its values, all 32-bit floats.
        std::vector<float> bin{500.0f};
        for (int k = 0; k < 500; k++)
            bin.push_back(static_cast<float>(k));
        for (int i = 0; i < 500; i++) {
            bin.push_back(static_cast<float>(i));
            for (int k = 0; k < 500; k++) {
                const double v = 10 * vxbench::wave(i * 500 + k, 250000) + 0.01 * (i - 250) + 0.02 * k;
                fprintf(f, k ? " %.6g" : "%.6g", v);
                bin.push_back(static_cast<float>(v));
            }
            fputc('\n', f);
        }
        FILE *b = fopen((path + ".bin").c_str(), "wb");
        const bool ok = b && fwrite(bin.data(), sizeof(float), bin.size(), b) == bin.size();
        if ((b && fclose(b) != 0) || !ok) {
            fclose(f);
            return false;
        }
    } else if (name == "contour" || name == "map") {
        // 10,000 points on the regular 100 x 100 grid over [0, 99] x [0, 99]:
        // x, z, the value; a blank line after each row of x.
        for (int i = 0; i < 100; i++) {
            for (int k = 0; k < 100; k++) {
                const double x = i, z = k;
                fprintf(f, "%g %g %.6g\n", x, z, std::sin(x / 15) * std::cos(z / 20) * 10 + 0.01 * x * z / 99);
            }
            fputc('\n', f);
        }
    } else if (name == "high-low") {
        for (long i = 0; i < 100000; i++) {
            const double m = vxbench::wave(i, 100000), spread = 0.1 + 0.05 * std::fabs(vxbench::wave(i * 7, 100000));
            fprintf(f, "%ld %.9g %.9g\n", i, m + spread, m - spread);
        }
    } else if (name == "trend" || name == "trend-bar") {
        // Hourly from 2024-01-01.
        for (long i = 0; i < 100000; i++)
            fprintf(f, "%ld %.9g\n", 1704067200L + 3600 * i, 10 + vxbench::wave(i, 100000));
    } else if (name == "probability") {
        std::vector<double> v;
        for (long i = 0; i < 100000; i++)
            v.push_back(vxbench::wave(i * 7919, 100000) + 0.001 * static_cast<double>(i % 1000));
        for (double x : v)
            fprintf(f, "%.9g\n", x);
        std::sort(v.begin(), v.end());
        FILE *sorted = fopen((path + ".sorted").c_str(), "w");
        if (!sorted) {
            fclose(f);
            return false;
        }
        for (double x : v)
            fprintf(sorted, "%.9g\n", x);
        if (fclose(sorted) != 0) {
            fclose(f);
            return false;
        }
    } else if (name == "polar") {
        // Ten turns of angle, the radius about 10.
        for (long i = 0; i < 100000; i++)
            fprintf(f, "%.9g %.9g\n", static_cast<double>(i) * 20 * std::numbers::pi / 100000, 10 + vxbench::wave(i, 100000));
    } else if (name == "pie") {
        for (long i = 0; i < 100; i++)
            fprintf(f, "%.9g\n", 1 + std::fabs(vxbench::wave(i * 37, 100)));
    } else if (name == "histogram") {
        // 1,000,000 values between 0 and 100.
        for (long i = 0; i < 1000000; i++)
            fprintf(f, "%.9g\n", 50 + 30 * vxbench::wave(i * 7919, 1000000));
    } else if (name == "box") {
        // 100,000 values in 100 groups of 1000: the group, the value.
        for (long i = 0; i < 100000; i++)
            fprintf(f, "%ld %.9g\n", i / 1000, 10 * vxbench::wave(i, 100000) + 0.1 * static_cast<double>(i / 1000));
    } else {
        for (long i = 0; i < 100000; i++)
            fprintf(f, "%ld %.9g\n", i, vxbench::wave(i, 100000));
    }
    return fclose(f) == 0;
}

std::string prolog_path;

bool initialise()
{
    const std::string etc = std::string(VX_BENCH_BUILD) + "/etc";
    const std::string cat = std::string(VX_BENCH_BUILD) + "/messages/SUN4SOLARIS/C/pelx.cat";
    if (GInitialise(etc.c_str(), "pelx.cfg", cat.c_str(), (etc + "/pelx.rgb").c_str()) != 0) {
        fprintf(stderr, "bench_kinds: cannot read the graphics configuration in %s\n", etc.c_str());
        return false;
    }
    gpinit_GInstallDriver();
    giinit_GInstallDriver();
    prolog_path = etc + "/prolog.ps";
    GoDisplayHooks h{};
    h.ps_prolog = [] { return prolog_path.c_str(); };
    go_set_display_hooks(&h);
    gokinds_go_initialise_objects(nullptr);
    dsmgr_ds_init(nullptr, nullptr);
    return true;
}

// Our side: the row's datasets from the file, the graph into `out`.
int plot_main(const Row &r, bool png, const char *data, const char *out)
{
    Columns cols;
    if (!initialise() || !read_columns(data, cols)) {
        fprintf(stderr, "bench_kinds: cannot plot %s\n", data);
        return 1;
    }
    const std::string name = r.name;
    int first = -1, last = -1;
    if (name == "stacked-bar") {
        for (size_t s = 1; s < cols.size(); s++) {
            last = columns_dataset(cols, {0, s}, 1);
            first = first < 0 ? last : first;
        }
    } else if (name == "high-low") {
        first = last = columns_dataset(cols, {1, 2, 0}, 3);  // high, low, x
    } else if (name == "shaded-surface" || name == "contour" || name == "map") {
        first = last = columns_dataset(cols, {0, 2, 1}, 1);  // x, the value, z
    } else if (name == "image") {
        first = last = array_dataset(cols);
    } else if (name == "horizontal-bar") {
        first = last = columns_dataset(cols, {1, 0}, 1);  // the value on x, the category on y
    } else if (name == "probability" || name == "pie" || name == "histogram") {
        first = last = columns_dataset(cols, {0}, 3);  // the values alone
    } else {
        first = last = columns_dataset(cols, {0, 1}, 1);
    }
    if (first < 0)
        return 1;
    const int kind = png ? 5 : 2;
    GoPrintSettings s{};
    s.kind = kind;
    s.destination = 1;
    snprintf(s.filename, sizeof s.filename, "%s", out);
    s.page_width = 8.5;
    s.page_height = 11;
    s.left = s.right = s.top = s.bottom = 1;
    s.image_option = 1;
    if (gomain_go_set_device_type(kind, &s, 0) != 1)
        return 1;
    GoFormat format = *goprop_go_default_graph_format();
    GoGraph *g = nullptr;
    const int placement[4] = {0, 0, 600, 450};
    if (gomain_graph_class[0]->create(&g, nullptr, placement) != 1 || !g)
        return 1;
    g->format = &format;
    g->kind = r.kind;
    gomain_graph_class[r.kind]->mutate(g, 0);
    g->first = first;
    g->last = last;
    int zero = 0, one = 1, two = 2;
    for (int d = first; d <= last; d++)
        goprop_go_set_property(g, GP_ASLINE, d - first, &zero);
    goprop_go_set_property(g, GP_MARKERSTYLE, 0, &one);
    if (name == "stacked-bar")
        goprop_go_set_property(g, GP_BARTYPE, 0, &one);
    if (name == "shaded-surface") {
        // Coloured by value, lit and rendered shaded, on a grid of the data's.
        int automatic = -1, hundred = 100;
        goprop_go_set_property(g, GP_COLOUR, 0, &automatic);
        goprop_go_set_property(g, GP_COLOURSURF, 0, &two);
        goprop_go_set_property(g, GP_SHADEMETHOD, 0, &one);
        goprop_go_set_property(g, GP_GRIDX, 0, &hundred);
        goprop_go_set_property(g, GP_GRIDZ, 0, &hundred);
    }
    if (name == "contour" || name == "map") {
        // A grid of 100 x 100 nodes; 20 levels, or the cells coloured by value.
        int hundred = 100, automatic = -1;
        goprop_go_set_property(g, GP_GRIDX, 0, &hundred);
        goprop_go_set_property(g, GP_GRIDZ, 0, &hundred);
        // The points as the plainest markers (style 0).
        goprop_go_set_property(g, GP_MARKERSTYLE, 0, &zero);
        if (name == "contour")
            goprop_go_set_property(g, GP_YNUMDIVS, 0, "20");
        else
            goprop_go_set_property(g, GP_COLOUR, 0, &automatic);
    }
    if (name == "trend") {
        goprop_go_set_property(g, GP_USEMARKERS, 0, &one);
        goprop_go_set_property(g, GP_MARKERJOIN, 0, &one);
    }
    if (name == "probability")
        goprop_go_set_property(g, GP_LINESCAT_OPT, 0, &two);
    if (name == "pie") {
        int three = 3;  // each slice's value and percentage
        goprop_go_set_property(g, GP_PIE_LABEL, 0, &three);
    }
    if (name == "histogram") {
        goprop_go_set_property(g, GP_XMINIMUM, 0, "0");
        goprop_go_set_property(g, GP_XMAXIMUM, 0, "100");
        goprop_go_set_property(g, GP_HBINSIZE, 0, "1");
    }
    for (int d = first; d <= last; d++)
        gomain_graph_class[r.kind]->setdata(g, d);
    uint64_t flags = 0;
    gomain_graph_class[r.kind]->draw(g, GO_PROPERTIES, &flags);
    gostd_std_destroy_graph(g);
    gomain_go_close_device();
    gomain_go_set_device_type(0, nullptr, 0);
    std::error_code ec;
    return std::filesystem::file_size(out, ec) > 0 && !ec ? 0 : 1;
}

void write_gnuplot_script(const std::string &script, const Row &r, bool png, const std::string &data,
                          const std::string &out)
{
    std::ofstream g(script);
    char plot[512];
    snprintf(plot, sizeof plot, r.gnuplot, data.c_str());
    g << (png ? "set terminal png size 432,648\n" : "set terminal postscript eps color\n") << "set output '" << out
      << "'\nunset key\n" << plot << "\n";
}

long file_size(const std::string &path)
{
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<long>(n);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 6 && !strcmp(argv[1], "--plot")) {
        const Row *r = row_named(argv[2]);
        return r ? plot_main(*r, !strcmp(argv[3], "png"), argv[4], argv[5]) : 2;
    }
    int runs = 5;
    std::string keep, out_file = VX_BENCH_RESULTS;
    std::vector<const Row *> chosen;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = argv[++i];
        else if (!strcmp(argv[i], "--out") && i + 1 < argc)
            out_file = argv[++i];
        else if (const Row *r = row_named(argv[i]))
            chosen.push_back(r);
        else
            runs = 0;
    }
    if (runs < 1) {
        fprintf(stderr, "usage: bench_kinds [--runs N] [--keep DIR] [--out FILE] [ROW...]\n");
        return 2;
    }
    if (chosen.empty())
        for (const Row &r : rows)
            chosen.push_back(&r);
    const std::string dir =
        keep.empty() ? (std::filesystem::temp_directory_path() / ("vx-bench-kinds-" + std::to_string(getpid()))).string()
                     : keep;
    std::filesystem::create_directories(dir);
    const std::string self = vxbench::self_path();
    std::string report = "Chart kinds into PNG and EPS beside gnuplot on the same data; whole processes (start, read "
                         "the same data file, plot, write the file), in turn; medians of " +
                         std::to_string(runs) + " runs and of the pairs' ratios (ours / gnuplot)\n\n";
    char line[512];
    for (const Row *r : chosen) {
        const std::string data = dir + "/" + r->name + ".dat";
        if (!write_data(*r, data)) {
            fprintf(stderr, "bench_kinds: cannot write %s\n", data.c_str());
            return 1;
        }
        for (bool png : {true, false}) {
            const std::string ext = png ? "png" : "eps";
            const std::string ours = dir + "/" + r->name + "." + ext, theirs = dir + "/" + r->name + "-gnuplot." + ext;
            const std::string script = dir + "/" + r->name + "-" + ext + ".gp";
            write_gnuplot_script(script, *r, png, data, theirs);
            const vxbench::Pair p =
                vxbench::run_pair({self, "--plot", r->name, ext, data, ours}, {"gnuplot", script}, runs);
            snprintf(line, sizeof line,
                     "  %-15s %s: ours %.3f s, %ld bytes, peak %ld KB; gnuplot %.3f s, %ld bytes, peak %ld KB; "
                     "ratio %.2f\n",
                     r->name, ext.c_str(), p.a, file_size(ours), p.a_peak_kb, p.b, file_size(theirs), p.b_peak_kb,
                     p.ratio);
            report += line;
            fputs(line, stdout);
            fflush(stdout);
        }
    }
    if (keep.empty())
        std::filesystem::remove_all(dir);
    vxbench::write_report(out_file, report);
    return 0;
}
