// Printing the graph view to the hardcopy devices of the graph model, and
// the snapshot of the display canvas.

#include "dyprint.h"

#include "dsput.h"
#include "dygrph.h"
#include "dymain.h"
#include "dymsgs.h"
#include "ghout.h"
#include "ghsnapx.h"
#include "gomain.h"
#include "goprop.h"
#include "qycompat.h"
#include "vxproc.h"
#include "vxutil.h"

#include <X11/Intrinsic.h>

#include <algorithm>

#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// The graph model keeps a pointer to the settings of the device it opens:
// they live here for as long as that device may be reopened.
GoPrintSettings device_settings{};

// The longest file name a device takes (its field holds 255 bytes).
constexpr size_t DEVICE_NAME_MAX = sizeof(GDeviceModes::filename) - 1;
// The file a graph is written into beside the one asked for, in its
// directory: "/.vxXXXXXX" after the directory's name.
constexpr const char *BESIDE = "/.vxXXXXXX";

// The numeric locale and the value formatter of printing, put back on
// every way out.
class PrintingLocale {
public:
    PrintingLocale()
    {
        if (const char *now = setlocale(LC_NUMERIC, nullptr))
            before_ = now;
        setlocale(LC_NUMERIC, "POSIX");
        ds_set_sprint_proc(1);
    }
    ~PrintingLocale()
    {
        ds_set_sprint_proc(0);
        setlocale(LC_NUMERIC, before_.empty() ? "" : before_.c_str());
    }
    PrintingLocale(const PrintingLocale &) = delete;
    PrintingLocale &operator=(const PrintingLocale &) = delete;

private:
    std::string before_;
};

// The graphs printed: the maximised one alone, else all in list order.
std::vector<GoGraph *> graphs_to_print()
{
    int count = 0;
    GoGraph *selected = nullptr;
    dygraph_dy_get_graph_state(&count, &selected, nullptr, nullptr);
    if (count <= 0)
        return {};
    if (GoGraph *m = dygrph_dy_maximised_graph())
        return {m};
    std::vector<GoGraph *> all(static_cast<size_t>(count));
    dygraph_dy_get_graph_ids(all.data());
    return all;
}

// The print command the device would pipe into, as the model asks for it.
std::string print_command(int type)
{
    const GoDisplayHooks &h = go_display_hooks();
    const int command = type <= 2 ? 1 : type;
    const char *c = h.printer_command ? h.printer_command(command) : nullptr;
    if (!c || !*c)
        c = h.default_printer_command ? h.default_printer_command(command) : nullptr;
    return c ? c : "";
}

void mail(const std::string &command, const std::string &file)
{
    if (command.empty())
        return;
    if (dy_hooks.run_with_infile)
        dy_hooks.run_with_infile(command.c_str(), file.c_str());
    else
        dyprint_run_command(command, file, nullptr);
}

std::string inches(double v)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The image kind draws a raster image, which a plotter cannot draw.
bool is_image_kind(GoGraph *g)
{
    const void *kind = goprop_go_property(g, GP_GRAPHTYPE, 0, 1);
    return kind && *static_cast<const int32_t *>(kind) == GK_IMAGE;
}

// The image device draws the picture at its scale in memory, at most
// 32767 pixels a side: the page less the margins at 72 pixels an inch, or
// without margins the display canvas.
bool image_fits(const GoPrintSettings &p)
{
    double w = 0, h = 0;
    if (gomain_go_margins_given(&p)) {
        w = 72 * (p.page_width - p.left - p.right);
        h = 72 * (p.page_height - p.top - p.bottom);
    } else {
        int cw = 0, ch = 0;
        dymain_dy_get_canvas_size(&cw, &ch);
        w = cw;
        h = ch;
    }
    const double scale = p.image_option < 1 ? 1 : p.image_option;
    return w * scale <= 32767 && h * scale <= 32767;
}

// A file name with a leading "~" made the home directory, as the output
// channel does.
std::string expand_home(const std::string &file)
{
    if (!file.empty() && file[0] == '~')
        if (const char *home = getenv("HOME"))
            return home + file.substr(1);
    return file;
}

// The directory of a file name, after "~" becomes the home directory.
std::string directory_of(const std::string &file)
{
    const std::string path = expand_home(file);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Why a file cannot be written into its directory, before any device is
// opened: the same box for every format.  False after the box.
bool directory_takes_file(const std::string &file)
{
    const std::string dir = directory_of(file);
    struct stat st {};
    int why = 0;
    if (stat(dir.c_str(), &st) != 0)
        why = errno;
    else if (!S_ISDIR(st.st_mode))
        why = ENOTDIR;
    else if (access(dir.c_str(), W_OK | X_OK) != 0)
        why = errno;
    if (why == 0)
        return true;
    if (why == ENOENT)
        go_show_error(DY_GRAPH_NO_DIRECTORY, file.c_str(), dir.c_str());
    else
        go_show_error(DY_GRAPH_DIRECTORY_NOT_WRITABLE, file.c_str(), dir.c_str(), strerror(why));
    return false;
}

std::string reason(int error) { return strerror(error ? error : EIO); }

// Whether a graph can be written under the file name asked for, told in a
// box before anything is drawn: a name too long to be kept whole, a
// directory that cannot take it, a directory or a file not ours to write
// standing under the name.  False after the box.
bool file_takes_graph(const std::string &file, bool conversion)
{
    const std::string path = expand_home(file);
    // The longest name that can be kept whole: the device's, less what
    // the conversion's PostScript adds ("/graph.pdf.tmp"), or so that the
    // file written beside it ("/.vxXXXXXX" in its directory) fits too.
    const size_t beside = directory_of(file).size() + strlen(BESIDE);
    const size_t most = conversion                  ? DEVICE_NAME_MAX - 4
                        : beside <= DEVICE_NAME_MAX ? DEVICE_NAME_MAX
                                                    : path.size() - (beside - DEVICE_NAME_MAX);
    if (path.size() > most) {
        go_show_error(DY_GRAPH_NAME_TOO_LONG, file.c_str(), static_cast<int>(path.size()), static_cast<int>(most));
        return false;
    }
    if (!directory_takes_file(file))
        return false;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return true;
    const int why = S_ISDIR(st.st_mode) ? EISDIR : access(path.c_str(), W_OK) != 0 ? errno : 0;
    if (why == 0)
        return true;
    go_show_error(DY_GRAPH_OPEN_FAILED, file.c_str(), reason(why).c_str());
    return false;
}

// A new file of our own beside `file`, for the graph to be written into
// and then take the name asked for once it is whole, made as a new file
// under that name would be (readable and writable as the umask allows);
// "" with errno set when none could be made.
std::string file_beside(const std::string &file)
{
    std::string name = directory_of(file) + BESIDE;
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return "";
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    return name;
}

// A file a failed step left: removed unless it is `kept`, the file as it
// stood before (same file, size and time).
void remove_unless(const std::string &path, const struct stat *kept)
{
    struct stat now {};
    if (lstat(path.c_str(), &now) != 0)
        return;
    if (kept && kept->st_ino == now.st_ino && kept->st_dev == now.st_dev && kept->st_size == now.st_size &&
        kept->st_mtim.tv_sec == now.st_mtim.tv_sec && kept->st_mtim.tv_nsec == now.st_mtim.tv_nsec)
        return;
    unlink(path.c_str());
}

// The directory of our temporary files: $TMPDIR, else /tmp.
std::string temporary_dir()
{
    const char *tmp = getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// A file of our own for a command's standard error, already unlinked.
int scratch_fd()
{
    const std::string dir = temporary_dir();
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    std::string name = dir + "/vostrelane-errors-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(name.c_str());
    return fd;
}

// The first lines of what a command wrote on its standard error.
std::string first_lines(int fd)
{
    constexpr int LINES = 5;
    constexpr size_t WIDTH = 200;
    char buf[4096];
    ssize_t n = pread(fd, buf, sizeof buf, 0);
    if (n <= 0)
        return "";
    std::string text(buf, static_cast<size_t>(n)), out;
    size_t at = 0;
    for (int line = 0; line < LINES && at < text.size(); line++) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        out += text.substr(at, std::min(end - at, WIDTH)) + "\n";
        at = end + 1;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// A file of our own for the graph a print command is given, "" when none
// could be made.
std::string print_file(int type)
{
    static const char *ext[] = {"ps", "ps", "eps", "hpgl", "pcl", "png"};
    std::string name = temporary_dir() + "/vostrelane-graph-XXXXXX." + ext[type >= 1 && type <= 5 ? type : 0];
    const int suffix = static_cast<int>(strlen(ext[type >= 1 && type <= 5 ? type : 0]) + 1);
    const int fd = mkstemps(name.data(), suffix);
    if (fd < 0)
        return "";
    if (name.size() > DEVICE_NAME_MAX) {
        close(fd);
        unlink(name.c_str());
        errno = ENAMETOOLONG;
        return "";
    }
    close(fd);
    return name;
}

// The box of a command that failed: the command, how it ended, the first
// lines of its standard error and the file it was given, which is kept.
void show_command_failed(const std::string &command, const DyCommandResult &r, const std::string &kept)
{
    const nl_catd cat = go_dy_nlsfd();
    std::string how;
    if (!r.started)
        how = vx_msgf(cat, DY_COMMAND_NOT_STARTED);
    else if (r.signal)
        how = vx_msgf(cat, DY_COMMAND_KILLED, r.signal, strsignal(r.signal));
    else
        how = vx_msgf(cat, DY_COMMAND_EXIT_STATUS, r.status);
    const std::string errors = r.errors.empty() ? std::string() : vx_msgf(cat, DY_COMMAND_STDERR, r.errors.c_str());
    go_show_error(DY_COMMAND_FAILED, command.c_str(), how.c_str(), errors.c_str(), kept.c_str());
}

}  // namespace

int dyprint_device_type(int format) { return format >= 1 && format <= 5 ? format : 1; }

std::string dyprint_temporary_name(const std::string &file)
{
    std::string name = file + ".tmp";
    return file.empty() || name.size() > DEVICE_NAME_MAX ? std::string() : name;
}

DyCommandResult dyprint_run(const std::string &command, const std::string &infile, const std::string *outfile,
                            const GoPrintSettings *page, const std::string *input)
{
    DyCommandResult result;
    if (command.empty())
        return result;
    char **env = nullptr;
    if (copy_env(environ, &env) != 0)
        return result;
    set_env(&env, ("INFILE=" + infile).c_str());
    if (outfile)
        set_env(&env, ("OUTFILE=" + *outfile).c_str());
    if (page) {
        // The page in PostScript points, upright, for conversions that
        // must not fall back on their own default paper.
        set_env(&env, ("PAGEWIDTH=" + std::to_string(std::lround(page->page_width * 72))).c_str());
        set_env(&env, ("PAGEHEIGHT=" + std::to_string(std::lround(page->page_height * 72))).c_str());
    }
    const int in = input ? open(input->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (input && in < 0) {
        free_env(env);
        return result;
    }
    // The command's standard error goes to a scratch file, whose first
    // lines a box can show: ours is pointed there while the child starts
    // (it has exec'd when vx_spawn returns) and put back at once.
    const int errors = scratch_fd();
    fflush(stderr);
    const int saved = errors >= 0 ? fcntl(2, F_DUPFD_CLOEXEC, 3) : -1;
    if (saved >= 0)
        dup2(errors, 2);
    // The command's children are not the interpreter.
    query_death(0);
    SignalHandler chld = signal_action(SIGCHLD, SIG_DFL);
    VxSpawnOptions o;
    o.env = env;
    o.stdin_from = in;
    const char *argv[] = {"sh", "-c", command.c_str(), nullptr};
    const pid_t pid = vx_spawn("/bin/sh", const_cast<char *const *>(argv), o, nullptr);
    if (saved >= 0) {
        dup2(saved, 2);
        close(saved);
    }
    if (pid > 0) {
        SignalHandler interrupt = signal_action(SIGINT, SIG_IGN);
        int st = 0;
        pid_t r;
        do
            r = waitpid(pid, &st, 0);
        while (r < 0 && errno == EINTR);
        signal_action(SIGINT, interrupt);
        if (r == pid) {
            result.started = true;
            result.status = WIFEXITED(st) ? WEXITSTATUS(st) : 0;
            result.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
        }
    }
    signal_action(SIGCHLD, chld);
    query_death(1);
    if (errors >= 0) {
        result.errors = first_lines(errors);
        close(errors);
    }
    if (in >= 0)
        close(in);
    free_env(env);
    return result;
}

int dyprint_run_command(const std::string &command, const std::string &infile, const std::string *outfile,
                        const GoPrintSettings *page)
{
    if (command.empty())
        return 0;
    const DyCommandResult r = dyprint_run(command, infile, outfile, page);
    return !r.started ? -1 : r.signal ? 128 + r.signal : r.status;
}

void dy_reset_screen()
{
    gomain_go_set_device_type(0, nullptr, 1);
    int count = 0;
    dygraph_dy_get_graph_state(&count, nullptr, nullptr, nullptr);
    std::vector<GoGraph *> all(static_cast<size_t>(count > 0 ? count : 0));
    if (count > 0)
        dygraph_dy_get_graph_ids(all.data());
    for (GoGraph *g : all)
        dygrph_dy_draw_graph(g, GO_REOPEN, GO_KEEP_DEVICE | GO_PREAMBLE_ONLY);
}

namespace {

// What a print is drawn into: a file beside the one asked for, renamed to
// it once whole; a conversion's PostScript beside it; or a file of our own
// for the print command.
enum class Drawn { BESIDE, CONVERSION, COMMAND };

// How a drawing failed when the system gives no reason: the device could
// not be opened, or its output did not end well.
enum : int { DRAW_NOT_OPENED = -1, DRAW_NOT_ENDED = -2 };

// Draws the graphs on the device of `type` into `target`: 0, or the
// system's reason when the output could not be written, else one of the
// above.
int draw_into(int type, const DyGraphPrintSettings &s, const std::string &target,
              const std::vector<GoGraph *> &graphs)
{
    device_settings = s.device;
    device_settings.kind = type;
    device_settings.destination = 1;
    safe_strcpy(device_settings.filename, target.c_str(), sizeof device_settings.filename - 1);
    ghout_GHForgetError();
    if (!gomain_go_set_device_type(type, &device_settings, 1))
        return ghout_GHLastError() ? ghout_GHLastError() : DRAW_NOT_OPENED;
    for (GoGraph *g : graphs)
        dygrph_dy_draw_graph(g, GO_REOPEN, GO_KEEP_DEVICE);
    if (!gomain_go_close_device())
        return ghout_GHLastError() ? ghout_GHLastError() : DRAW_NOT_ENDED;
    return 0;
}

// The box of a drawing that failed: the step and the system's reason when
// the output could not be written, else what could not be made.
void show_draw_failed(Drawn drawn, int why, const DyGraphPrintSettings &s, const std::string &target,
                      const std::string &command)
{
    if (why > 0 && drawn == Drawn::BESIDE)
        go_show_error(DY_GRAPH_WRITE_FAILED, s.file.c_str(), reason(why).c_str());
    else if (why > 0 && drawn == Drawn::CONVERSION)
        go_show_error(DY_GRAPH_CONVERSION_INPUT_FAILED, s.file.c_str(), target.c_str(), reason(why).c_str());
    else if (why > 0)
        go_show_error(DY_GRAPH_PRINT_FILE_FAILED, target.c_str(), reason(why).c_str());
    else if (why == DRAW_NOT_ENDED)
        go_show_error(DY_GRAPH_CLOSE_FAILED, drawn == Drawn::COMMAND ? command.c_str() : s.file.c_str());
    else if (drawn == Drawn::COMMAND)
        go_show_error(DY_GRAPH_COMMAND_FAILED, command.c_str());
    else
        go_show_error(DY_GRAPH_FILE_FAILED, s.file.c_str());
}

// The conversion of the PostScript in `target` into the file asked for:
// true when it ended well and wrote the file.  A conversion that fails, or
// writes nothing, is told; what it left under the file's name goes, and
// its PostScript is kept where the box says.
bool convert(const DyGraphPrintSettings &s, const std::string &target)
{
    const std::string out = expand_home(s.file);
    struct stat before {};
    const bool existed = stat(out.c_str(), &before) == 0;
    const DyCommandResult r = dyprint_run(s.conversion, target, &out, &s.device);
    struct stat after {};
    const bool wrote = stat(out.c_str(), &after) == 0 && S_ISREG(after.st_mode) && after.st_size > 0;
    if (!r.failed() && wrote)
        return true;
    remove_unless(out, existed ? &before : nullptr);
    if (r.failed())
        show_command_failed(s.conversion, r, target);
    else
        go_show_error(DY_COMMAND_WROTE_NOTHING, s.conversion.c_str(), s.file.c_str(), target.c_str());
    return false;
}

}  // namespace

int dygrph_dy_print_graph(int reset)
{
    const std::vector<GoGraph *> graphs = graphs_to_print();
    if (graphs.empty())
        return 1;
    PrintingLocale locale;
    DyGraphPrintSettings s;
    if (!dy_hooks.graph_print_settings || !dy_hooks.graph_print_settings(&s))
        return 0;
    const bool to_file = s.output == 1 || s.output == 2;
    const bool conversion = s.format < 1 || s.format > 5;
    const int type = dyprint_device_type(s.format);
    // Printing that cannot make anything is refused before drawing: no
    // file name, a conversion without its command, a format without a
    // print command.
    if (to_file && (s.file.empty() || (conversion && s.conversion.empty()))) {
        go_show_error(DY_GRAPH_FILE_FAILED, s.file.c_str());
        return 0;
    }
    if (!to_file && print_command(type).empty()) {
        go_show_error(DY_GRAPH_COMMAND_FAILED, "");
        return 0;
    }
    // Margins that leave no page and a file that cannot be written are
    // named as such, before any device is opened.
    if (!gomain_go_page_has_room(&s.device)) {
        // The page as the print settings show it: turned in landscape.
        const bool turned = s.device.landscape != 0;
        go_show_error(DY_GRAPH_NO_ROOM, inches(turned ? s.device.page_height : s.device.page_width).c_str(),
                      inches(turned ? s.device.page_width : s.device.page_height).c_str());
        return 0;
    }
    if (type == 3 && std::any_of(graphs.begin(), graphs.end(), is_image_kind)) {
        go_show_error(DY_GRAPH_IMAGE_ON_PLOTTER);
        return 0;
    }
    if (type == 5 && !image_fits(s.device)) {
        go_show_error(DY_GRAPH_IMAGE_TOO_LARGE, s.device.image_option);
        return 0;
    }
    if (to_file && !file_takes_graph(s.file, conversion))
        return 0;
    // The graph is drawn into a file that is not yet the one asked for: a
    // file asked for gets its name only once it is whole, and a print
    // command is given its file on its standard input once written whole,
    // so that how it ends can be told.
    const Drawn drawn = !to_file ? Drawn::COMMAND : conversion ? Drawn::CONVERSION : Drawn::BESIDE;
    const std::string command = to_file ? "" : print_command(type);
    const std::string target = drawn == Drawn::COMMAND      ? print_file(type)
                               : drawn == Drawn::CONVERSION ? dyprint_temporary_name(expand_home(s.file))
                                                            : file_beside(s.file);
    if (target.empty()) {
        const std::string why = reason(errno);
        if (drawn == Drawn::COMMAND)
            go_show_error(DY_GRAPH_PRINT_FILE_FAILED, (temporary_dir() + "/vostrelane-graph-*").c_str(),
                          why.c_str());
        else
            go_show_error(DY_GRAPH_OPEN_FAILED, s.file.c_str(), why.c_str());
        return 0;
    }
    if (const int why = draw_into(type, s, target, graphs); why != 0) {
        if (reset)
            dy_reset_screen();
        unlink(target.c_str());
        show_draw_failed(drawn, why, s, target, command);
        return 0;
    }
    if (drawn == Drawn::BESIDE && rename(target.c_str(), expand_home(s.file).c_str()) != 0) {
        const std::string why = reason(errno);
        unlink(target.c_str());
        dy_reset_screen();
        go_show_error(DY_GRAPH_WRITE_FAILED, s.file.c_str(), why.c_str());
        return 0;
    }
    // The conversion, or the print command: a command that fails is told
    // with its status and first lines of standard error, and the file it
    // was given is kept where the box says.
    if (drawn == Drawn::CONVERSION && !convert(s, target)) {
        dy_reset_screen();
        return 0;
    }
    if (drawn == Drawn::COMMAND) {
        const DyCommandResult r = dyprint_run(command, target, nullptr, nullptr, &target);
        if (r.failed()) {
            dy_reset_screen();
            show_command_failed(command, r, target);
            return 0;
        }
    }
    if (drawn != Drawn::BESIDE)
        unlink(target.c_str());
    if (s.output == 2)
        mail(s.mail, s.file);
    dy_reset_screen();
    return 1;
}

int dygrph_dy_snapshot_display()
{
    Widget canvas = dymain_dy_canvas();
    if (!canvas || !XtIsRealized(canvas))
        return 0;
    query_death(0);
    SignalHandler term = signal_action(SIGTERM, SIG_DFL);
    Display *d = XtDisplay(canvas);
    const bool box = dygrph_dy_select_box_flag() && dygrph_dy_selected_graph();
    if (box) {
        dygrph_dy_select_box(0);
        XSync(d, False);
    }
    const unsigned long client = dymain_resources().run_mode == 6 ? gomain_go_get_wid() : 0;
    const Window window = client ? client : XtWindow(canvas);
    const int r = GTakeHappySnap(d, window, "vostrelane");
    if (box)
        dygrph_dy_select_box(1);
    signal_action(SIGTERM, term);
    query_death(1);
    if (r != 0)
        XBell(d, 0);
    return r == 0 ? 1 : 0;
}
