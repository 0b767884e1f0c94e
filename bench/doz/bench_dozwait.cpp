// Writers beside a large SELECT into the result table: one client runs
// SELECT A.X, B.Y FROM A, B (a cross join of N rows in all) into its
// result table while another client, on its own interpreter, writes one
// row at a time into a table of its own (SELECT k AS ID FROMVAR TO LOG)
// and times each write.  Beside it the floor: the same writes with no
// SELECT running.  The report gives the longest and the median wait, the
// SELECT's time and the peak memory (resident high-water mark) of the
// SELECT's interpreter, for each result size asked, so that a peak that
// grows with the result shows.
//
// Usage: bench_dozwait [--out FILE] [--rows N[,N...]] [--interpreter FILE]
// (rows of the result, 12,000,000 by default; each a product of A's and
// B's sizes, B being 3,000 rows.)

#include "qysched.h"
#include "vxbench.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

constexpr long B_ROWS = 3000;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

bool run(int cid, const std::string &q)
{
    doz_querym(cid, q.c_str(), DOZ_M_WAIT);
    if (!doz_error(cid))
        return true;
    int st[6];
    doz_get_qstatus(cid, st);
    fprintf(stderr, "%s: codes %d %d %d\n", q.c_str(), st[1], st[2], st[3]);
    return false;
}

void must(int cid, const std::string &q)
{
    if (!run(cid, q))
        exit(1);
}

int connect()
{
    int cid = -1;
    if (doz_init(&cid, "", "BENCH", DOZ_START_WORD) != 0 || !doz_create_buffer(cid, 200000)) {
        fprintf(stderr, "cannot start the interpreter\n");
        exit(1);
    }
    return cid;
}

// A table T of `n` rows of the one column C (0 .. n-1), made by doubling.
void numbers(int cid, const std::string &t, const std::string &c, long n)
{
    must(cid, "CREATE " + t + "[" + std::to_string(n) + "] AS " + c);
    must(cid, "SELECT 0 AS " + c + " FROMVAR TO " + t);
    for (long k = 1; k < n; k *= 2)
        must(cid, "SELECT " + c + "+" + std::to_string(k) + " AS " + c + " FROM " + t + " WHERE " + c + "+" +
                      std::to_string(k) + "<" + std::to_string(n) + " TO " + t);
}

long interpreter_of(int cid)
{
    pid_t pid = -1;
    int q, m;
    return doz_get_server_details(cid, &pid, &q, &m) == 0 ? pid : -1;
}

long peak_kb(long pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return atol(line.c_str() + 6);
    return -1;
}

struct Waits {
    std::vector<double> each;
    double longest() const
    {
        double m = 0;
        for (double w : each)
            m = std::max(m, w);
        return m;
    }
};

// The writer: a process of its own with its own connection, writing one
// row every 50 ms until a byte arrives on `stop`; the wait of each write
// goes to `out`, one a line.  Rows are numbered from `first`.
[[noreturn]] void writer(int stop, int out, long first)
{
    int cid = connect();
    must(cid, "OPEN W");
    FILE *o = fdopen(out, "w");
    for (long k = first;; k++) {
        pollfd p{stop, POLLIN, 0};
        if (poll(&p, 1, 50) > 0)
            break;
        auto t0 = Clock::now();
        if (!run(cid, "SELECT " + std::to_string(k) + " AS ID FROMVAR TO LOG"))
            fprintf(o, "failed\n");
        else
            fprintf(o, "%.4f\n", seconds_since(t0));
        fflush(o);
    }
    doz_term(cid);
    _exit(0);
}

struct Writer {
    pid_t pid = -1;
    int stop = -1, in = -1;
};

Writer start_writer(long first)
{
    int s[2], o[2];
    if (pipe(s) != 0 || pipe(o) != 0)
        exit(1);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(s[1]);
        close(o[0]);
        writer(s[0], o[1], first);
    }
    close(s[0]);
    close(o[1]);
    return {pid, s[1], o[0]};
}

Waits stop_writer(Writer w, bool &failed)
{
    if (write(w.stop, "x", 1) != 1)
        kill(w.pid, SIGTERM);
    close(w.stop);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(w.in, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(w.in);
    waitpid(w.pid, nullptr, 0);
    Waits r;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        if (l == "failed")
            failed = true;
        else
            r.each.push_back(atof(l.c_str()));
    }
    return r;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string out = std::string(VX_RESULTS_DIR) + "/dozwait.txt";
    std::vector<long> sizes = {1200000, 12000000};
    const char *interpreter = VX_TQLSERVER;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--out") && i + 1 < argc) {
            out = argv[++i];
        } else if (!strcmp(argv[i], "--rows") && i + 1 < argc) {
            sizes.clear();
            for (std::istringstream list(argv[++i]); list.good();) {
                std::string n;
                std::getline(list, n, ',');
                if (atol(n.c_str()) >= B_ROWS)
                    sizes.push_back(atol(n.c_str()));
            }
        } else if (!strcmp(argv[i], "--interpreter") && i + 1 < argc) {
            interpreter = argv[++i];
        } else {
            fprintf(stderr, "usage: %s [--out FILE] [--rows N[,N...]] [--interpreter FILE]\n", argv[0]);
            return 2;
        }
    }
    auto dir = vxbench::private_server(interpreter);
    long most = 0;
    for (long n : sizes)
        most = std::max(most, n);

    int cid = connect();
    must(cid, "CREATE DATABASE W");
    must(cid, "OPEN W");
    must(cid, "CREATE ITEM X AS LONG(9)");
    must(cid, "CREATE ITEM Y AS LONG(9)");
    must(cid, "CREATE ITEM ID AS LONG(9)");
    numbers(cid, "B", "Y", B_ROWS);
    numbers(cid, "A", "X", (most + B_ROWS - 1) / B_ROWS);
    must(cid, "CREATE LOG[100000000] AS ID PRIMARY");
    doz_term(cid);

    char load[64] = "?";
    if (FILE *f = fopen("/proc/loadavg", "r")) {
        if (!fgets(load, sizeof load, f))
            snprintf(load, sizeof load, "?");
        fclose(f);
        load[strcspn(load, "\n")] = '\0';
    }
    std::string report = "bench_dozwait: single-row writes of another client beside a SELECT into the result table\n";
    report += "load average at the start: " + std::string(load) + "\n\n";
    bool failed = false;
    long first = 0;

    // The floor: the writes alone for a few seconds.
    {
        Writer w = start_writer(first);
        struct timespec span {3, 0};
        nanosleep(&span, nullptr);
        Waits alone = stop_writer(w, failed);
        first += 100000;
        char line[200];
        snprintf(line, sizeof line, "writes alone: %zu, median %.4f s, longest %.4f s\n", alone.each.size(),
                 vxbench::median(alone.each), alone.longest());
        report += line;
        fputs(line, stdout);
    }
    for (long n : sizes) {
        const long a = n / B_ROWS;
        // The writer first: a copy of this process made before the
        // SELECT's connection takes nothing of it along.
        Writer w = start_writer(first);
        first += 10000000;
        int sel = connect();  // a fresh interpreter for each size: its own peak
        must(sel, "OPEN W");
        const long pid = interpreter_of(sel);
        auto t0 = Clock::now();
        must(sel, "SELECT A.X, B.Y FROM A, B WHERE A.X<" + std::to_string(a));
        const double took = seconds_since(t0);
        int st[6];
        doz_get_qstatus(sel, st);
        const long peak = peak_kb(pid);
        Waits beside = stop_writer(w, failed);
        doz_term(sel);
        char line[400];
        snprintf(line, sizeof line,
                 "SELECT of %ld rows into the result table: %.1f s (%d rows written); interpreter peak %ld KB; "
                 "writes beside it: %zu, median %.4f s, longest %.4f s\n",
                 n, took, st[4], peak, beside.each.size(), vxbench::median(beside.each), beside.longest());
        report += line;
        fputs(line, stdout);
    }
    if (failed) {
        report += "some writes failed\n";
        fputs("some writes failed\n", stdout);
    }
    vxbench::finish(dir, out, report);
    return failed ? 1 : 0;
}
