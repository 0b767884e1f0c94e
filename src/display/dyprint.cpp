// Printing the graph view to the hardcopy devices of the graph model, and
// the snapshot of the display canvas.

#include "dyprint.h"

#include "dsput.h"
#include "dygrph.h"
#include "dymain.h"
#include "dymsgs.h"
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
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// The graph model keeps a pointer to the settings of the device it opens:
// they live here for as long as that device may be reopened.
GoPrintSettings device_settings{};

// The longest file name a device takes (its field holds 255 bytes).
constexpr size_t DEVICE_NAME_MAX = sizeof(GDeviceModes::filename) - 1;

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

// The directory of a file name (after "~" becomes the home directory, as
// the output channel does) when it does not exist, else empty.
std::string missing_directory(const std::string &file)
{
    std::string path = file;
    if (!path.empty() && path[0] == '~')
        if (const char *home = getenv("HOME"))
            path = home + path.substr(1);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    return stat(dir.c_str(), &st) == 0 ? std::string() : dir;
}

}  // namespace

int dyprint_device_type(int format) { return format >= 1 && format <= 5 ? format : 1; }

std::string dyprint_temporary_name(const std::string &file)
{
    std::string name = file + ".tmp";
    return file.empty() || name.size() > DEVICE_NAME_MAX ? std::string() : name;
}

int dyprint_run_command(const std::string &command, const std::string &infile, const std::string *outfile,
                        const GoPrintSettings *page)
{
    if (command.empty())
        return 0;
    char **env = nullptr;
    if (copy_env(environ, &env) != 0)
        return -1;
    set_env(&env, ("INFILE=" + infile).c_str());
    if (outfile)
        set_env(&env, ("OUTFILE=" + *outfile).c_str());
    if (page) {
        // The page in PostScript points, upright, for conversions that
        // must not fall back on their own default paper.
        set_env(&env, ("PAGEWIDTH=" + std::to_string(std::lround(page->page_width * 72))).c_str());
        set_env(&env, ("PAGEHEIGHT=" + std::to_string(std::lround(page->page_height * 72))).c_str());
    }
    // The command's children are not the interpreter.
    query_death(0);
    int status = 0;
    const int r = do_shell_escape_env_rc("/bin/sh", "sh", command.c_str(), env, &status);
    query_death(1);
    free_env(env);
    return r < 0 ? -1 : status;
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
    // A conversion's PostScript goes to a name of its own beside the file.
    std::string target = s.file;
    if (to_file && conversion)
        target = dyprint_temporary_name(s.file);
    // Printing that cannot make anything is refused before drawing: no
    // file name (or none that fits), a conversion without its command, a
    // format without a print command.
    if (to_file && (target.empty() || target.size() > DEVICE_NAME_MAX || (conversion && s.conversion.empty()))) {
        go_show_error(DY_GRAPH_FILE_FAILED, s.file.c_str());
        return 0;
    }
    if (!to_file && print_command(type).empty()) {
        go_show_error(DY_GRAPH_COMMAND_FAILED, "");
        return 0;
    }
    // Margins that leave no page and a file in a directory that does not
    // exist are named as such, before any device is opened.
    if (!gomain_go_page_has_room(&s.device)) {
        go_show_error(DY_GRAPH_NO_ROOM, inches(s.device.page_width).c_str(), inches(s.device.page_height).c_str());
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
    if (to_file) {
        const std::string dir = missing_directory(s.file);
        if (!dir.empty()) {
            go_show_error(DY_GRAPH_NO_DIRECTORY, s.file.c_str(), dir.c_str());
            return 0;
        }
    }
    device_settings = s.device;
    device_settings.kind = type;
    device_settings.destination = to_file ? 1 : 0;
    safe_strcpy(device_settings.filename, target.c_str(), sizeof device_settings.filename - 1);
    if (!gomain_go_set_device_type(type, &device_settings, 1)) {
        if (reset)
            dy_reset_screen();
        if (to_file)
            go_show_error(DY_GRAPH_FILE_FAILED, s.file.c_str());
        else
            go_show_error(DY_GRAPH_COMMAND_FAILED, print_command(type).c_str());
        if (to_file && conversion)
            unlink(target.c_str());
        return 0;
    }
    for (GoGraph *g : graphs)
        dygrph_dy_draw_graph(g, GO_REOPEN, GO_KEEP_DEVICE);
    if (!gomain_go_close_device()) {
        if (reset)
            dy_reset_screen();
        go_show_error(DY_GRAPH_CLOSE_FAILED, to_file ? s.file.c_str() : print_command(type).c_str());
        if (to_file && conversion)
            unlink(target.c_str());
        return 0;
    }
    if (to_file && conversion) {
        dyprint_run_command(s.conversion, target, &s.file, &s.device);
        unlink(target.c_str());
    }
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
