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
#include "vxsafefile.h"
#include "vxuserwrite.h"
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
#include <dirent.h>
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
// directory: "/.vxXXXXXX" after the directory's name (see vxsafefile).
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
// directory that cannot take a new file, a directory standing under the
// name.  False after the box.
bool file_takes_graph(const std::string &file, bool conversion)
{
    const std::string path = expand_home(file);
    // The longest name that can be kept whole: the device's, less what
    // the conversion's PostScript adds (".tmp").
    const size_t most = conversion ? DEVICE_NAME_MAX - 4 : DEVICE_NAME_MAX;
    if (path.size() > most) {
        go_show_error(DY_GRAPH_NAME_TOO_LONG, file.c_str(), static_cast<int>(path.size()), static_cast<int>(most));
        return false;
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 && errno == ENOTDIR) {
        // A file on the way, or before a "/" that ends the name.
        go_show_error(DY_GRAPH_OPEN_FAILED, file.c_str(), reason(ENOTDIR).c_str());
        return false;
    }
    if (lstat(path.c_str(), &st) != 0)
        return directory_takes_file(file);
    if (S_ISDIR(st.st_mode)) {
        go_show_error(DY_GRAPH_OPEN_FAILED, file.c_str(), reason(EISDIR).c_str());
        return false;
    }
    return true;
}

// The box of a graph not written into `file`: what stood in its way, the
// new file beside it (`beside`) replaced, or the system's reason, in the
// file policy's words.
void show_not_written(VxUserFileResult r, int why, const std::string &file, const VxUserFile &f,
                      const std::string &beside)
{
    const VxUserWrite w = vx_user_write_of(r, why, file, f, beside);
    go_show_error(DY_GRAPH_NOT_WRITTEN, file.c_str(), vx_user_write_why(go_dy_nlsfd(), w).c_str());
}

// A write into the new file that failed (a full disk among them): the
// file under the name is left as it was.
void show_write_failed(const std::string &file, int why)
{
    show_not_written(VxUserFileResult::FAILED, why, file, VxUserFile{}, "");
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

// What a print is drawn into: the new file beside the one asked for,
// written through the descriptor it was made with and put in place once
// whole; a conversion's PostScript, in a folder of the print's own; or a
// file of our own for the print command.
enum class Drawn { BESIDE, CONVERSION, COMMAND };

// How a drawing failed when the system gives no reason: the device could
// not be opened, or its output did not end well.
enum : int { DRAW_NOT_OPENED = -1, DRAW_NOT_ENDED = -2 };

// While it lives, the devices write their file output `name` through the
// descriptor `fd` (when there is one), never opening the name.
class WrittenThrough {
public:
    WrittenThrough(const std::string &name, int fd)
    {
        if (fd >= 0)
            ghout_GHWriteFileThrough(name.c_str(), fd);
    }
    ~WrittenThrough() { ghout_GHWriteFileThrough(nullptr, -1); }
    WrittenThrough(const WrittenThrough &) = delete;
    WrittenThrough &operator=(const WrittenThrough &) = delete;
};

// Draws the graphs on the device of `type` into `target` (through `fd`
// when there is one): 0, or the system's reason when the output could not
// be written, else one of the above.
int draw_into(int type, const DyGraphPrintSettings &s, const std::string &target, int fd,
              const std::vector<GoGraph *> &graphs)
{
    device_settings = s.device;
    device_settings.kind = type;
    device_settings.destination = 1;
    safe_strcpy(device_settings.filename, target.c_str(), sizeof device_settings.filename - 1);
    const WrittenThrough through(target, fd);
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
        show_write_failed(s.file, why);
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

// Copies all of `in` into `out`, emptied first: false with errno when a
// read or a write failed (a full disk among them).
bool copy_all(int in, int out)
{
    if (ftruncate(out, 0) != 0)
        return false;
    char block[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t n = pread(in, block, sizeof block, at);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = pwrite(out, block + done, static_cast<size_t>(n - done), at + done);
            if (w <= 0) {
                if (w == 0)
                    errno = EIO;
                return false;
            }
            done += w;
        }
        at += n;
    }
}

// A folder of the print's own (mode 0700) in the temporary folder, where a
// conversion reads its PostScript and writes its output: no other account
// can put anything under their names there.  It goes with all in it, on
// every way out, unless its PostScript is kept in it.
class ConversionFolder {
public:
    ConversionFolder() = default;
    ConversionFolder(const ConversionFolder &) = delete;
    ConversionFolder &operator=(const ConversionFolder &) = delete;
    ~ConversionFolder() { remove(); }

    // The folder's name as it is made (XXXXXX the part that differs).
    static std::string pattern()
    {
        std::string base = temporary_dir();
        if (!vx_dir_safe_for_writing(base))
            base = "/tmp";
        return base + "/vostrelane-convert-XXXXXX";
    }
    // Makes the folder and, in it, the conversion's PostScript and output
    // for the file `file`, new and the user's alone (0600): the output
    // under the file's own name, whose extension some commands go by, the
    // PostScript with ".tmp" after it ("graph.tmp" where that name would
    // be longer than a device keeps).  False with errno.
    bool make(const std::string &file)
    {
        path_ = pattern();
        if (!mkdtemp(path_.data())) {
            path_.clear();
            return false;
        }
        const size_t slash = file.rfind('/');
        const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
        output_ = path_ + "/" + name;
        input_ = output_ + ".tmp";
        if (input_.size() > DEVICE_NAME_MAX)
            input_ = path_ + "/graph.tmp";
        for (const std::string *made : {&input_, &output_}) {
            const int fd = open(made->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 || fchmod(fd, 0600) != 0 || close(fd) != 0)
                return false;
        }
        if (input_.size() > DEVICE_NAME_MAX) {
            errno = ENAMETOOLONG;
            return false;
        }
        return true;
    }
    const std::string &input() const { return input_; }
    const std::string &output() const { return output_; }
    // The folder stays with its PostScript alone in it.
    void keep_input()
    {
        unlink(output_.c_str());
        path_.clear();
    }
    // The folder and all in it removed.
    void remove()
    {
        if (path_.empty())
            return;
        if (DIR *d = opendir(path_.c_str())) {
            while (const dirent *e = readdir(d))
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                    unlinkat(dirfd(d), e->d_name, 0);
            closedir(d);
        }
        rmdir(path_.c_str());
        path_.clear();
    }

private:
    std::string path_, input_, output_;
};

// The conversion's PostScript kept, when the conversion failed, beside the
// file asked for: under its name with ".tmp" after it or, where a file of
// that name stands (the user's, which stays as it is), ".1.tmp", ".2.tmp"
// and on; made new (O_EXCL) and written through its descriptor.  Where none
// can be made there it stays in the conversion's folder.  The name it is
// kept under.
std::string keep_postscript(const std::string &file, ConversionFolder &folder)
{
    const std::string path = expand_home(file);
    const int in = open(folder.input().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    for (int n = 0; in >= 0 && n < 100; n++) {
        std::string name = path;
        if (n)
            name.append(1, '.').append(std::to_string(n));
        name.append(".tmp");
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        if (fchmod(fd, 0600) == 0 && copy_all(in, fd) && close(fd) == 0) {
            close(in);
            return name;
        }
        // Not whole: removed, while its name still holds the file made.
        struct stat made {}, there {};
        if (fstat(fd, &made) == 0 && lstat(name.c_str(), &there) == 0 && made.st_dev == there.st_dev &&
            made.st_ino == there.st_ino)
            unlink(name.c_str());
        close(fd);
        break;
    }
    if (in >= 0)
        close(in);
    folder.keep_input();
    return folder.input();
}

// The conversion of the PostScript in the conversion's folder, and what it
// wrote copied into `out`'s new file: true when it ended well and wrote a
// file that is not empty.  A conversion that fails, or writes nothing, is
// told, and its PostScript kept where the box says; the file asked for is
// not touched.
bool convert(const DyGraphPrintSettings &s, ConversionFolder &folder, VxUserFile &out)
{
    const DyCommandResult r = dyprint_run(s.conversion, folder.input(), &folder.output(), &s.device);
    const int in = open(folder.output().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat after {};
    const bool wrote = in >= 0 && fstat(in, &after) == 0 && S_ISREG(after.st_mode) && after.st_size > 0;
    if (!r.failed() && wrote) {
        const bool copied = copy_all(in, out.fd);
        const int why = errno;
        close(in);
        if (copied)
            return true;
        vx_user_file_abandon(out);
        folder.remove();
        show_write_failed(s.file, why);
        return false;
    }
    if (in >= 0)
        close(in);
    // Kept while `out` is still held, which holds off the file-size signal:
    // a limit fails the copy rather than ending the program.
    const std::string kept = keep_postscript(s.file, folder);
    vx_user_file_abandon(out);
    // While the box is up the program may be ended by a signal, which
    // leaves by _exit: the folder goes first, unless it holds what is kept.
    folder.remove();
    if (r.failed())
        show_command_failed(s.conversion, r, kept);
    else
        go_show_error(DY_COMMAND_WROTE_NOTHING, s.conversion.c_str(), s.file.c_str(), kept.c_str());
    return false;
}

// Where a print is drawn: `out`'s new file, a conversion's PostScript in
// `folder` or a file of our own for the print command.  False after a box.
bool make_target(Drawn drawn, const DyGraphPrintSettings &s, int type, VxUserFile &out, ConversionFolder &folder,
                 std::string *target)
{
    if (drawn != Drawn::COMMAND) {
        const std::string path = expand_home(s.file);
        const VxUserFileResult r = vx_user_file_begin(path, &out);
        if (r != VxUserFileResult::WRITTEN) {
            const int why = errno;
            // A file there, or a name the system takes for a folder's
            // ("g.ps/"), cannot be opened.
            if (r == VxUserFileResult::FAILED &&
                (access(path.c_str(), F_OK) == 0 || why == ENOTDIR || why == EISDIR))
                go_show_error(DY_GRAPH_OPEN_FAILED, s.file.c_str(), reason(why).c_str());
            else
                show_not_written(r, why, s.file, out, "");
            return false;
        }
        // The device keeps names of DEVICE_NAME_MAX characters: the new
        // file's folder must leave room for its name.
        if (drawn == Drawn::BESIDE && out.temp.size() > DEVICE_NAME_MAX) {
            const std::string dir = out.temp.substr(0, out.temp.rfind('/'));
            vx_user_file_abandon(out);
            go_show_error(DY_GRAPH_FOLDER_TOO_LONG, s.file.c_str(), static_cast<int>(dir.size()),
                          static_cast<int>(DEVICE_NAME_MAX - strlen(BESIDE)));
            return false;
        }
    }
    if (drawn == Drawn::BESIDE) {
        *target = out.temp;
        return true;
    }
    if (drawn == Drawn::COMMAND) {
        *target = print_file(type);
        if (target->empty())
            go_show_error(DY_GRAPH_PRINT_FILE_FAILED, (temporary_dir() + "/vostrelane-graph-*").c_str(),
                          reason(errno).c_str());
        return !target->empty();
    }
    if (folder.make(expand_home(s.file))) {
        *target = folder.input();
        return true;
    }
    const std::string why = reason(errno);
    const std::string where = folder.input().empty() ? ConversionFolder::pattern() : folder.input();
    folder.remove();
    vx_user_file_abandon(out);
    go_show_error(DY_GRAPH_CONVERSION_INPUT_FAILED, s.file.c_str(), where.c_str(), why.c_str());
    return false;
}

// Printing that cannot make anything, refused before drawing with a box
// naming the cause.  False after the box.
bool print_possible(const DyGraphPrintSettings &s, const std::vector<GoGraph *> &graphs)
{
    const bool to_file = s.output == 1 || s.output == 2;
    const bool conversion = s.format < 1 || s.format > 5;
    const int type = dyprint_device_type(s.format);
    // No file name, a conversion without its command, a format without a
    // print command.
    if (to_file && s.file.empty()) {
        go_show_error(DY_GRAPH_NO_FILE_NAME);
        return false;
    }
    if (to_file && conversion && s.conversion.empty()) {
        go_show_error(DY_GRAPH_NO_CONVERSION_COMMAND, s.file.c_str());
        return false;
    }
    if (!to_file && print_command(type).empty()) {
        go_show_error(DY_GRAPH_COMMAND_FAILED, "");
        return false;
    }
    // Margins that leave no page and a file that cannot be written are
    // named as such, before any device is opened.
    if (!gomain_go_page_has_room(&s.device)) {
        // The page as the print settings show it: turned in landscape.
        const bool turned = s.device.landscape != 0;
        go_show_error(DY_GRAPH_NO_ROOM, inches(turned ? s.device.page_height : s.device.page_width).c_str(),
                      inches(turned ? s.device.page_width : s.device.page_height).c_str());
        return false;
    }
    if (type == 3 && std::any_of(graphs.begin(), graphs.end(), is_image_kind)) {
        go_show_error(DY_GRAPH_IMAGE_ON_PLOTTER);
        return false;
    }
    if (type == 5 && !image_fits(s.device)) {
        go_show_error(DY_GRAPH_IMAGE_TOO_LARGE, s.device.image_option);
        return false;
    }
    return !to_file || file_takes_graph(s.file, conversion);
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
    if (!print_possible(s, graphs))
        return 0;
    const bool to_file = s.output == 1 || s.output == 2;
    const bool conversion = s.format < 1 || s.format > 5;
    const int type = dyprint_device_type(s.format);
    // The graph is drawn into a file that is not yet the one asked for: a
    // file asked for gets its text only once it is whole, and a print
    // command is given its file on its standard input once written whole,
    // so that how it ends can be told.
    const Drawn drawn = !to_file ? Drawn::COMMAND : conversion ? Drawn::CONVERSION : Drawn::BESIDE;
    const std::string command = to_file ? "" : print_command(type);
    VxUserFile out;
    ConversionFolder folder;
    std::string target;
    if (!make_target(drawn, s, type, out, folder, &target))
        return 0;
    // The program's own files (the conversion's input in its private
    // folder, the command's file made new in the temporary folder) are
    // drawn into through a descriptor as well: the devices never open a
    // file by its name, which the output channel would take for one the
    // user names.
    const int own = drawn == Drawn::BESIDE ? -1 : open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    const int why = draw_into(type, s, target, drawn == Drawn::BESIDE ? out.fd : own, graphs);
    if (own >= 0)
        close(own);
    if (why != 0) {
        if (reset)
            dy_reset_screen();
        if (drawn == Drawn::COMMAND)
            unlink(target.c_str());
        vx_user_file_abandon(out);
        folder.remove();
        show_draw_failed(drawn, why, s, target, command);
        return 0;
    }
    // The conversion, or the print command: a command that fails is told
    // with its status and first lines of standard error, and the file it
    // was given is kept where the box says.
    if (drawn == Drawn::CONVERSION && !convert(s, folder, out)) {
        dy_reset_screen();
        return 0;
    }
    folder.remove();  // all it held is copied into the new file
    if (drawn == Drawn::COMMAND) {
        const DyCommandResult r = dyprint_run(command, target, nullptr, nullptr, &target);
        if (r.failed()) {
            dy_reset_screen();
            show_command_failed(command, r, target);
            return 0;
        }
        unlink(target.c_str());
    }
    // The new text takes the file's place: the file keeps its mode, owner,
    // group, links and extended attributes.
    if (drawn != Drawn::COMMAND) {
        const std::string beside = out.temp;
        const VxUserFileResult r = vx_user_file_commit(out);
        if (r != VxUserFileResult::WRITTEN) {
            const int why = errno;
            dy_reset_screen();
            show_not_written(r, why, s.file, out, beside);
            return 0;
        }
    }
    folder.remove();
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
