// qelhelp: the help server.  Started by the context-help client as
// "qelhelp -server -display <name>", it detaches, makes its window public
// on the root window ("Target Window", and "Help Server Started" = 1),
// signals its starter with SIGUSR2, and then, until the program that
// started it ends, shows in one reusable window the text of each help id
// that a "Client Request Help" client message (format 16, the id in the
// first short) asks for, opening it beside the window that asked when the
// next two shorts name one.  (The ready signal goes only to a starter that
// takes it.)  The window's shown text is also kept in its "Help Text"
// property.  When it ends it clears "Help Server Started", provided the
// public window is still its own.

#include "helptext.h"
#include "helpwin.h"

#include "vxcat.h"
#include "vxmsg.h"
#include "xtrap.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>
#include <X11/Shell.h>
#include <X11/Xatom.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#define VXMSG(name, set, num, fb, ...) inline constexpr VxMsg<__VA_ARGS__> name{set, num, fb};
#include "helpserver_msgs.def"
#undef VXMSG

namespace {

nl_catd catd = NL_NO_CATALOGUE;
Display *dpy = nullptr;
Window root = 0;
Widget shell = nullptr, title_label = nullptr, text = nullptr;
HelpTexts texts;
Atom a_started, a_target, a_request, a_text;
int quit_pipe[2] = {-1, -1};

template <class... A>
void report(const VxMsg<A...> &m, typename std::type_identity<A>::type... args)
{
    fputs(vx_msgf(catd, m, args...).c_str(), stderr);
    fflush(stderr);
}

std::string client_dir()
{
    if (const char *dir = vx_client_dir_env())
        return dir;
    // Else the tree this program is installed in: <dir>/bin/qelhelp.
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "/usr/tqlclients";
    self[n] = '\0';
    std::string p = self;
    for (int i = 0; i < 2; i++) {
        size_t slash = p.rfind('/');
        p = slash == std::string::npos || slash == 0 ? "/" : p.substr(0, slash);
    }
    return p;
}

// help/<language>/vostrelane.help, else help/C/vostrelane.help.
std::string find_help_file()
{
    std::string dir = client_dir() + "/help/";
    const char *lang = getenv("LANG");
    struct stat st;
    if (lang && *lang && !strchr(lang, '/')) {
        std::string p = dir + lang + "/vostrelane.help";
        if (stat(p.c_str(), &st) == 0)
            return p;
    }
    return dir + "C/vostrelane.help";
}

long read_long_property(Atom prop, Atom want_type)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long value = 0;
    if (XGetWindowProperty(dpy, root, prop, 0, 1, False, want_type, &type, &format, &count, &after, &data) ==
            Success &&
        type == want_type && format == 32 && count == 1 && data)
        value = *reinterpret_cast<long *>(data);
    if (data)
        XFree(data);
    return value;
}

// True when a live server has already made its window public.
bool other_server_running()
{
    if (read_long_property(a_started, XA_INTEGER) != 1)
        return false;
    Window w = static_cast<Window>(read_long_property(a_target, XA_WINDOW));
    if (w == 0)
        return false;
    XErrorTrap trap(dpy);
    XWindowAttributes attr;
    Status ok = XGetWindowAttributes(dpy, w, &attr);
    return ok && !trap.lost();
}

using Rect = HelpRect;
using Extents = HelpExtents;

bool root_rect(Window w, Rect &r) { return helpwin_root_rect(dpy, w, r); }
Window frame_of(Window w) { return helpwin_frame_of(dpy, w); }
bool frame_extents(Window w, Extents &e) { return helpwin_frame_extents(dpy, w, e); }

int clamp_to(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

bool wholly_on_screen(const Rect &r)
{
    return r.x >= 0 && r.y >= 0 && r.x + r.w <= DisplayWidth(dpy, DefaultScreen(dpy)) &&
           r.y + r.h <= DisplayHeight(dpy, DefaultScreen(dpy));
}

bool overlaps(const Rect &a, const Rect &b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// A place asked for is the frame's (the window manager puts the frame
// there), so the help window's places are kept and checked as the frame's.
// The help window's last frame, measured while it was shown, and where its
// frame last stood.
Extents help_frame;
bool help_frame_known = false;
Rect help_outer;
bool help_outer_known = false;

// The other windows shown on the screen (the top-level ones, or their
// window manager's frames), which a new place should leave in view.
std::vector<Rect> shown_windows(Window asker) { return helpwin_shown_windows(dpy, asker, XtWindow(shell)); }

// Where the help window goes beside the asking window: to its right, left,
// below or above, wholly on the screen, the first place that leaves the
// other shown windows in view, else the first on the screen, else over it.
void place_beside(Window asker, const Rect &from, Rect &help)
{
    const int gap = 8;
    int sw = DisplayWidth(dpy, DefaultScreen(dpy)), sh = DisplayHeight(dpy, DefaultScreen(dpy));
    int along_y = clamp_to(from.y, 0, sh > help.h ? sh - help.h : 0);
    int along_x = clamp_to(from.x, 0, sw > help.w ? sw - help.w : 0);
    const Rect sides[] = {
        {from.x + from.w + gap, along_y, help.w, help.h},
        {from.x - gap - help.w, along_y, help.w, help.h},
        {along_x, from.y + from.h + gap, help.w, help.h},
        {along_x, from.y - gap - help.h, help.w, help.h},
    };
    std::vector<Rect> others = shown_windows(asker);
    const Rect *first = nullptr;
    for (const Rect &c : sides) {
        if (!wholly_on_screen(c))
            continue;
        if (!first)
            first = &c;
        bool covers = false;
        for (const Rect &o : others)
            covers = covers || overlaps(c, o);
        if (!covers) {
            first = &c;
            break;
        }
    }
    if (first) {
        help.x = first->x;
        help.y = first->y;
        return;
    }
    help.x = clamp_to(from.x + (from.w - help.w) / 2, 0, sw > help.w ? sw - help.w : 0);
    help.y = clamp_to(from.y, 0, sh > help.h ? sh - help.h : 0);
}

// Where the help window lay beside each window that asked, as it went down
// (or was last placed): asked again by the same window, wherever that window
// has moved, it opens where it was beside it.  A few askers are kept.
struct Offset {
    Window asker;
    int dx, dy;
};
std::vector<Offset> offsets;
Window last_asker = 0;

Offset *offset_of(Window asker)
{
    for (Offset &o : offsets)
        if (o.asker == asker)
            return &o;
    return nullptr;
}

// Where the help window's frame stands now: the frame's place while it is
// framed (its extents kept for the next placing), else the window's own.
bool outer_rect(Rect &outer)
{
    Window w = XtWindow(shell);
    Rect help;
    if (!root_rect(w, help))
        return false;
    Extents e;
    if (frame_of(w) != w && frame_extents(w, e)) {
        help_frame = e;
        help_frame_known = true;
        outer = {help.x - e.left, help.y - e.top, help.w + e.left + e.right, help.h + e.top + e.bottom};
    } else {
        outer = help;
    }
    help_outer = outer;
    help_outer_known = true;
    return true;
}

// Keeps where the help window's frame lies beside `asker` (at `from`).
void keep_offset(Window asker, const Rect &from, const Rect &help)
{
    Offset *o = offset_of(asker);
    if (!o) {
        if (offsets.size() >= 16)
            offsets.erase(offsets.begin());
        offsets.push_back({asker, 0, 0});
        o = &offsets.back();
    }
    o->dx = help.x - from.x;
    o->dy = help.y - from.y;
}

// Records where the help window lies beside the window that asked last.
void note_offset()
{
    Rect help, from;
    if (!outer_rect(help) || !last_asker || !root_rect(last_asker, from)) {
        last_asker = 0;
        return;
    }
    keep_offset(last_asker, from, help);
}

// Places the hidden help window before it maps; a shown one stays where it
// is, wherever the user moved it.  A request naming no window leaves the
// hidden window where it was.
void place_window(Window asker)
{
    Window w = XtWindow(shell);
    XWindowAttributes attr;
    Rect from;
    bool known = asker && root_rect(asker, from);
    if (!XGetWindowAttributes(dpy, w, &attr) || attr.map_state != IsUnmapped) {
        if (known)
            last_asker = asker;
        return;
    }
    Rect help;
    if (!root_rect(w, help))
        return;
    // The frame it will get: its own last one, else the asker's (one window
    // manager frames both alike).
    Extents e = help_frame;
    if (!help_frame_known && known)
        frame_extents(asker, e);
    help.w += e.left + e.right;
    help.h += e.top + e.bottom;
    if (help_outer_known) {
        help.x = help_outer.x;
        help.y = help_outer.y;
    }
    if (known) {
        const Offset *o = offset_of(asker);
        Rect again = help;
        if (o) {
            again.x = from.x + o->dx;
            again.y = from.y + o->dy;
        }
        if (o && wholly_on_screen(again))
            help = again;
        else
            place_beside(asker, from, help);
        last_asker = asker;
    }
    int sw = DisplayWidth(dpy, DefaultScreen(dpy)), sh = DisplayHeight(dpy, DefaultScreen(dpy));
    help.x = clamp_to(help.x, 0, sw > help.w ? sw - help.w : 0);
    help.y = clamp_to(help.y, 0, sh > help.h ? sh - help.h : 0);
    XMoveWindow(dpy, w, help.x, help.y);
    // A window manager keeps the place the program chose.
    XSizeHints hints{};
    long supplied = 0;
    XGetWMNormalHints(dpy, w, &hints, &supplied);
    hints.flags |= USPosition | PPosition;
    hints.x = help.x;
    hints.y = help.y;
    XSetWMNormalHints(dpy, w, &hints);
    // Kept as chosen: a window manager that moves the window there has
    // not always done so yet.
    help_outer = help;
    help_outer_known = true;
    if (known)
        keep_offset(asker, from, help);
}

// ---- shown and hidden under a window manager --------------------------------------
// A window that a window manager holds (its WM_STATE normal or iconic) is
// withdrawn, and the manager lets it go in its own time: a reparenting one
// puts it back on the root then.  Until it has, the window is not mapped
// again (the map would go to a frame about to go); and a manager that
// catches up late on the map it made just before maps it once more and then
// leaves it shown on the root, without a frame.  So once the manager has
// let it go, the window is brought to the state last wanted: hidden, or
// shown again through the manager, framed where it was.  A manager that
// has not let go within a bound is taken to have; should its word come
// later for a window wanted shown, the window is shown through it again.
// A word that comes once the window is let go is no cause to map it again:
// twm maps a window it lets go before its word comes, and a map asked for
// on that word, after the one asked for on the map, goes to the frame made
// for the first and moves it off the place chosen.
bool wanted_shown = false;
bool letting_go = false;   // withdrawn, not yet let go by the manager
bool map_waiting = false;  // asked for while it was being let go
bool word_late = false;    // taken as let go at the bound, the manager's word to come
Window shown_for = 0;      // the window that asked last
XtIntervalId let_go_bound = 0;
constexpr unsigned long let_go_ms = 5000;
Atom a_wm_state;

bool held_by_manager(long state) { return state == NormalState || state == IconicState; }

void settle(bool let_go_word);

void let_go_timeout(XtPointer, XtIntervalId *)
{
    let_go_bound = 0;
    letting_go = false;
    word_late = held_by_manager(helpwin_wm_state(dpy, XtWindow(shell)));
    settle(false);
}

void withdraw()
{
    XWithdrawWindow(dpy, XtWindow(shell), DefaultScreen(dpy));
    letting_go = held_by_manager(helpwin_wm_state(dpy, XtWindow(shell)));
    word_late = false;
    if (letting_go && !let_go_bound)
        let_go_bound = XtAppAddTimeOut(XtWidgetToApplicationContext(shell), let_go_ms, let_go_timeout, nullptr);
    XFlush(dpy);
}

void map_shown(Window asker)
{
    place_window(asker);
    XMapRaised(dpy, XtWindow(shell));
}

// Brings the window to the state wanted, once the manager has let it go;
// `let_go_word`: its WM_STATE has just changed.
void settle(bool let_go_word)
{
    const long state = helpwin_wm_state(dpy, XtWindow(shell));
    if (letting_go && held_by_manager(state))
        return;
    letting_go = false;
    const bool late_word = word_late && let_go_word && state == WithdrawnState;
    if (late_word)
        word_late = false;
    if (let_go_bound) {
        XtRemoveTimeOut(let_go_bound);
        let_go_bound = 0;
    }
    XWindowAttributes attr;
    if (!XGetWindowAttributes(dpy, XtWindow(shell), &attr))
        return;
    const bool mapped = attr.map_state != IsUnmapped;
    if (!wanted_shown) {
        if (mapped)
            withdraw();
    } else if (map_waiting || late_word) {
        map_waiting = false;
        if (mapped)
            XUnmapWindow(dpy, XtWindow(shell));
        map_shown(shown_for);
    }
    XFlush(dpy);
}

// The manager's word on the window (its WM_STATE), and maps it made.
void window_changed(Widget, XtPointer, XEvent *ev, Boolean *)
{
    if (ev->type == PropertyNotify && ev->xproperty.atom == a_wm_state)
        settle(true);
    else if (ev->type == MapNotify)
        settle(false);
}

void show_help(int id, Window asker)
{
    std::string title, body;
    auto it = texts.entries.find(id);
    if (it != texts.entries.end()) {
        title = it->second.title;
        body = it->second.body;
    } else {
        title = vx_msgf(catd, QH_TOPIC, id);
        body = vx_msgf(catd, QH_NO_TEXT, id);
    }
    XmString t = XmStringCreateLocalized(const_cast<char *>(title.c_str()));
    XtVaSetValues(title_label, XmNlabelString, t, nullptr);
    XmStringFree(t);
    XmTextSetString(text, const_cast<char *>(body.c_str()));
    XmTextShowPosition(text, 0);
    std::string window_title = vx_msgf(catd, QH_SHOWN_TITLE, title.c_str());
    XtVaSetValues(shell, XmNtitle, window_title.c_str(), nullptr);
    wanted_shown = true;
    shown_for = asker;
    if (letting_go) {
        map_waiting = true;
    } else {
        map_shown(asker);
    }
    // The shown text goes public once the window is asked to map.
    std::string shown = title + "\n" + body;
    XChangeProperty(dpy, XtWindow(shell), a_text, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(shown.c_str()), static_cast<int>(shown.size()));
    XFlush(dpy);
}

void client_message(Widget, XtPointer, XEvent *ev, Boolean *)
{
    if (ev->type == ClientMessage && ev->xclient.message_type == a_request && ev->xclient.format == 16)
        show_help(ev->xclient.data.s[0],
                  static_cast<Window>(static_cast<unsigned short>(ev->xclient.data.s[1])) |
                      static_cast<Window>(static_cast<unsigned short>(ev->xclient.data.s[2])) << 16);
}

void hide(Widget, XtPointer, XtPointer)
{
    wanted_shown = false;
    map_waiting = false;
    XWindowAttributes attr;
    if (XGetWindowAttributes(dpy, XtWindow(shell), &attr) && attr.map_state == IsViewable)
        note_offset();
    withdraw();
}

// Clears the public state, when it is still ours, and ends.
[[noreturn]] void finish(int status)
{
    if (dpy && shell) {
        if (static_cast<Window>(read_long_property(a_target, XA_WINDOW)) == XtWindow(shell)) {
            long zero = 0;
            XChangeProperty(dpy, root, a_started, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(&zero), 1);
            XDeleteProperty(dpy, root, a_target);
        }
        XSync(dpy, False);
    }
    _exit(status);
}

void on_quit_signal(int)
{
    char c = 'q';
    ssize_t n = write(quit_pipe[1], &c, 1);
    (void)n;
}

void quit_input(XtPointer, int *, XtInputId *) { finish(0); }

// The server serves the program that started it and ends with it, however
// that program ends: a descriptor of the process turns readable once it
// has ended; where the system gives none, it is looked for every second.
pid_t starter = 0;
int starter_fd = -1;

void starter_ended(XtPointer, int *, XtInputId *) { finish(0); }

void look_for_starter(XtPointer app, XtIntervalId *)
{
    if (kill(starter, 0) != 0 && errno == ESRCH)
        finish(0);
    XtAppAddTimeOut(static_cast<XtAppContext>(app), 1000, look_for_starter, app);
}

// Taken while the starter waits for this process, so that it is still the
// parent; false when it has gone already.
bool hold_starter()
{
    starter = getppid();
    if (starter <= 1)
        return false;
#ifdef SYS_pidfd_open
    starter_fd = static_cast<int>(syscall(SYS_pidfd_open, starter, 0));
    if (starter_fd >= 0)
        fcntl(starter_fd, F_SETFD, FD_CLOEXEC);
#endif
    // (A starter that ended before the descriptor was taken has left this
    // process to another parent, and its number to any process.)
    return getppid() == starter;
}

void watch_starter(XtAppContext app)
{
    if (starter_fd >= 0)
        XtAppAddInput(app, starter_fd, reinterpret_cast<XtPointer>(XtInputReadMask), starter_ended, nullptr);
    else
        XtAppAddTimeOut(app, 1000, look_for_starter, app);
}

int io_error(Display *) { _exit(0); }

// The ready signal goes only to a starter that catches or blocks it: run
// by hand from a shell, whose default action for SIGUSR2 is to end, the
// server must not signal its parent.
bool starter_takes_usr2(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    unsigned long long bit = 1ULL << (SIGUSR2 - 1);
    bool takes = false;
    while (std::getline(in, line)) {
        if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigCgt:", 0) == 0) {
            unsigned long long mask = strtoull(line.c_str() + 7, nullptr, 16);
            if (mask & bit)
                takes = true;
        }
    }
    return takes;
}

[[noreturn]] void usage()
{
    report(QH_USAGE);
    exit(1);
}

}  // namespace

int main(int argc, char **argv)
{
    const char *display_name = nullptr;
    const char *file = nullptr;
    bool server = false;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "-server"))
            server = true;
        else if (!strcmp(argv[i], "-display") && i + 1 < argc)
            display_name = argv[++i];
        else if (!strcmp(argv[i], "-file") && i + 1 < argc)
            file = argv[++i];
        else
            usage();
    }
    int cat_status = 0;
    catd = open_msg_catalogue(client_dir().c_str(), "vostrelane", &cat_status);
    if (!server)
        usage();

    if (!hold_starter())
        return 1;
    // The starter waits for this process to end: a detached child serves,
    // and tells this one through a pipe once its window is public.
    int ready[2];
    if (pipe(ready) != 0)
        return 1;
    pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid > 0) {
        close(ready[1]);
        char c = 0;
        ssize_t n;
        do
            n = read(ready[0], &c, 1);
        while (n < 0 && errno == EINTR);
        if (n == 1 && c == 'R') {
            if (starter_takes_usr2(getppid()))
                kill(getppid(), SIGUSR2);
            _exit(0);
        }
        _exit(1);
    }
    close(ready[0]);
    fcntl(ready[1], F_SETFD, FD_CLOEXEC);
    setsid();
    if (chdir("/") != 0) {
    }
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) {
        dup2(devnull, 0);
        close(devnull);
    }

    std::string path = file ? file : find_help_file();
    if (!read_help_file(path, texts))
        report(QH_NO_FILE, path.c_str());
    for (auto &p : texts.problems) {
        std::string what = p.kind == HelpProblem::BAD_ENTRY ? vx_msg(catd, QH_BAD_ENTRY) : vx_msgf(catd, QH_DUPLICATE, p.id);
        report(QH_FILE_PROBLEM, path.c_str(), p.line, what.c_str());
    }

    XtSetLanguageProc(nullptr, nullptr, nullptr);
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    int xargc = 1;
    char *xargv[] = {argv[0], nullptr};
    dpy = XtOpenDisplay(app, display_name, "qelhelp", "Qelhelp", nullptr, 0, &xargc, xargv);
    if (!dpy) {
        report(QH_NO_DISPLAY, display_name ? display_name : (getenv("DISPLAY") ? getenv("DISPLAY") : ""));
        _exit(1);
    }
    XSetIOErrorHandler(io_error);
    root = DefaultRootWindow(dpy);
    a_started = XInternAtom(dpy, "Help Server Started", False);
    a_target = XInternAtom(dpy, "Target Window", False);
    a_request = XInternAtom(dpy, "Client Request Help", False);
    a_text = XInternAtom(dpy, "Help Text", False);

    if (other_server_running()) {
        ssize_t n = write(ready[1], "R", 1);
        (void)n;
        _exit(0);
    }

    shell = XtVaAppCreateShell("qelhelp", "Qelhelp", topLevelShellWidgetClass, dpy, XmNmappedWhenManaged, False,
                               XmNdeleteResponse, XmDO_NOTHING, XmNtitle, vx_msg(catd, QH_WINDOW_TITLE),
                               XmNwidth, 520, XmNheight, 360, nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, XmNmarginWidth, 6, XmNmarginHeight, 6,
                                          nullptr);
    title_label = XtVaCreateManagedWidget("titleL", xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
                                          XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                          XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    XmString close_label = XmStringCreateLocalized(const_cast<char *>(vx_msg(catd, QH_CLOSE)));
    Widget close_button = XtVaCreateManagedWidget(
        "closeB", xmPushButtonWidgetClass, form, XmNlabelString, close_label, XmNbottomAttachment, XmATTACH_FORM,
        XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 40, XmNrightAttachment, XmATTACH_POSITION,
        XmNrightPosition, 60, nullptr);
    XmStringFree(close_label);
    XtAddCallback(close_button, XmNactivateCallback, hide, nullptr);
    Arg args[8];
    int n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT); n++;
    XtSetArg(args[n], XmNeditable, False); n++;
    XtSetArg(args[n], XmNcursorPositionVisible, False); n++;
    XtSetArg(args[n], XmNwordWrap, True); n++;
    XtSetArg(args[n], XmNscrollHorizontal, False); n++;
    XtSetArg(args[n], XmNrows, 16); n++;
    XtSetArg(args[n], XmNcolumns, 64); n++;
    text = XmCreateScrolledText(form, const_cast<char *>("helpT"), args, static_cast<Cardinal>(n));
    XtVaSetValues(XtParent(text), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, title_label,
                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, close_button, XmNbottomOffset, 6,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(text);
    XtRealizeWidget(shell);
    Atom wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XmAddWMProtocolCallback(shell, wm_delete, hide, nullptr);
    XtAddEventHandler(shell, NoEventMask, True, client_message, nullptr);
    a_wm_state = XInternAtom(dpy, "WM_STATE", False);
    XtAddEventHandler(shell, StructureNotifyMask | PropertyChangeMask, False, window_changed, nullptr);

    if (pipe(quit_pipe) == 0) {
        fcntl(quit_pipe[1], F_SETFL, O_NONBLOCK);
        XtAppAddInput(app, quit_pipe[0], reinterpret_cast<XtPointer>(XtInputReadMask), quit_input, nullptr);
        struct sigaction sa {};
        sa.sa_handler = on_quit_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGHUP, &sa, nullptr);
    }

    watch_starter(app);
    Window w = XtWindow(shell);
    long pid_value = getpid();
    XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&pid_value), 1);
    XChangeProperty(dpy, root, a_target, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char *>(&w), 1);
    long one = 1;
    XChangeProperty(dpy, root, a_started, XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char *>(&one),
                    1);
    XSync(dpy, False);
    ssize_t wr = write(ready[1], "R", 1);
    (void)wr;
    close(ready[1]);

    XtAppMainLoop(app);
    finish(0);
}
