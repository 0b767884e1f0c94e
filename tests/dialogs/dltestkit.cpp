/*
 * Drives Motif dialogs on a live X display for tests. app() lazily builds one application with two
 * realised, unmapped shells, the build's message catalogue and fonts, hands its AppData to
 * dlmain_dialog_init, and starts a watchdog timer that fails boxes left unanswered. Widgets are
 * found by walking Xt pop-up and composite children; find_shown also requires a match to be
 * managed with its shell popped up. Tests act either by calling callbacks directly (press,
 * wm_close) or through XTest input followed by pump_idle, so the toolkit handles the events before
 * the next step. when_shown queues timers that poll every 10 ms from whatever loop is running,
 * which lets a modal box be answered from its own nested loop; module state is the timers and
 * watched lists, last_click and the bell listener.
 */
#include <gtest/gtest.h>  // before the X headers, which define None

#include "dltestkit.h"

#include "vxcat.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/ShellP.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <cctype>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vxdl {

namespace {

// Returns null when the server has no such font, so callers keep whatever font they had; the
// loaded font is wrapped under the default tag.
XmFontList font_named(Display *dpy, const char *name)
{
    XFontStruct *fs = XLoadQueryFont(dpy, name);
    return fs ? XmFontListCreate(fs, const_cast<char *>(XmFONTLIST_DEFAULT_TAG)) : nullptr;
}

// A run that saves pictures for the README ($VX_IMAGE_DIR set) shows the
// dialogs as the installed program does: the shipped application defaults'
// fonts and toggle looks, merged into the display's resources.  Other runs
// keep the "fixed" font, whose measures the tests' layouts were taken in.
// Gives the defaults' fonts of the roles title, label, data, button and
// text (the display window's tables), in that order; none when the run
// saves no pictures.
std::vector<std::string> shipped_look(Display *dpy)
{
    // Both variables must be set, and an empty VX_IMAGE_DIR counts as unset, so ordinary runs
    // return no names and keep "fixed".
    const char *images = getenv("VX_IMAGE_DIR");
    const char *source = getenv("VX_SOURCE_DIR");
    if (!images || !*images || !source)
        return {};
    // A file that cannot be opened yields no lines, so nothing is kept.
    std::ifstream in(std::string(source) + "/data/app-defaults/Vostrelane");
    std::string line, kept;
    // Only the looks: the file's translations name actions of the program's
    // own widgets, which a test's widgets need not have.
    while (std::getline(in, line)) {
        // Blank lines, '!' comment lines and lines ending in a backslash (the start of a value
        // continued on the next line) are dropped.
        if (line.empty() || line[0] == '!' || line.back() == '\\')
            continue;
        // A line is kept when it holds any of these words anywhere; the break adds a line matching
        // two words only once.
        for (const char *word : {"Font:", "fontList:", "fillOnSelect:", "selectColor:"})
            if (line.find(word) != std::string::npos) {
                kept += line + "\n";
                break;
            }
    }
    XrmDatabase shipped = XrmGetStringDatabase(kept.c_str());
    if (!shipped)
        return {};
    XrmDatabase db = XtDatabase(dpy);
    // With override True, the shipped entries win over entries the display already had for the
    // same names.
    XrmCombineDatabase(shipped, &db, True);
    std::vector<std::string> fonts;
    for (const char *role : {"title", "label", "data", "button", "text"}) {
        std::string name = std::string("vostrelane.") + role + "Font";
        // For the role "data" this gives the name "vostrelane.dataFont" and the class
        // "Vostrelane.DataFont".
        std::string cls = std::string("Vostrelane.") + static_cast<char>(toupper(role[0])) + (role + 1) + "Font";
        char *type = nullptr;
        XrmValue value{};
        // A string value's size counts its terminating NUL, hence size - 1. A role with no entry
        // gets "fixed", so a run that reaches this loop always returns five names.
        fonts.push_back(XrmGetResource(db, name.c_str(), cls.c_str(), &type, &value) && value.addr
                            ? std::string(value.addr, value.size ? value.size - 1 : 0)
                            : "fixed");
    }
    return fonts;
}

// One when_shown request. It is allocated on the heap and listed in timers until tick or
// cancel_pending deletes it; id is 0 while no timeout is registered for it.
struct Timer {
    std::string name;
    std::function<void(Widget)> action;
    std::chrono::steady_clock::time_point deadline;
    std::shared_ptr<Pending> state;
    XtIntervalId id = 0;
};
std::vector<Timer *> timers;

// An Xt timeout handler. It clears id at once because the timeout that fired is gone, so
// cancel_pending must not remove it. It finishes on a shown widget or a passed deadline; otherwise
// it re-arms itself every 10 ms.
void tick(XtPointer client, XtIntervalId *)
{
    auto *t = static_cast<Timer *>(client);
    t->id = 0;
    Widget w = find_shown(t->name.c_str());
    if (w || std::chrono::steady_clock::now() > t->deadline) {
        timers.erase(std::find(timers.begin(), timers.end(), t));
        // Deletes the Timer on return, after the action has run; the Pending survives through the
        // caller's shared_ptr.
        std::unique_ptr<Timer> owned(t);
        if (w) {
            t->state->ran = true;
            // Runs inside whichever event loop dispatched this timeout, such as a modal box's
            // nested loop.
            t->action(w);
        } else {
            t->state->expired = true;
            ADD_FAILURE() << "\"" << t->name << "\" was never shown";
        }
        return;
    }
    t->id = XtAppAddTimeOut(app().context, 10, tick, t);
}

// Climbs to the nearest shell. Application and top-level shells count as shown whatever their
// popped_up flag says; other shells count only after being popped up.
bool popped_up(Widget w)
{
    Widget s = w;
    while (s && !XtIsShell(s))
        s = XtParent(s);
    return s && (reinterpret_cast<ShellWidget>(s)->shell.popped_up || XtIsApplicationShell(s) ||
                 XtIsTopLevelShell(s));
}

// A modal box that nobody answers would hold its caller's loop until the
// test's time-out.  The watchdog fails the test instead and takes the box
// down after 15 seconds.
struct Watched {
    // The box as found by name, and the moment the watchdog first saw it shown.
    Widget box;
    std::chrono::steady_clock::time_point since;
};
std::vector<Watched> watched;

// A box destroyed by its test leaves the watch with it.
void forget_box(Widget w, XtPointer, XtPointer)
{
    // Keeps the watchdog from reading a widget after its destruction.
    std::erase_if(watched, [w](const Watched &x) { return x.box == w; });
}

// Runs every 250 ms, but only while some loop is dispatching events. A newly shown box is recorded
// with the current time; one still shown more than 15 seconds later fails the test and is
// unmanaged, which ends a modal wait on it.
void watchdog(XtPointer, XtIntervalId *)
{
    auto now = std::chrono::steady_clock::now();
    for (const char *name : {"error", "warning", "confirm", "prompt", "textInput"}) {
        Widget w = find_shown(name);
        auto it = std::find_if(watched.begin(), watched.end(), [&](const Watched &x) { return x.box == w; });
        if (!w)
            continue;
        if (it == watched.end()) {
            watched.push_back({w, now});
            // Removing before adding keeps the callback registered once when a box is dropped from
            // the watch and later seen again.
            XtRemoveCallback(w, XmNdestroyCallback, forget_box, nullptr);
            XtAddCallback(w, XmNdestroyCallback, forget_box, nullptr);
        }
        else if (now - it->since > std::chrono::seconds(15)) {
            ADD_FAILURE() << "the box \"" << name << "\" was left waiting for an answer: \"" << message(w) << "\"";
            watched.erase(it);
            XtUnmanageChild(w);
        }
    }
    // Answered or hidden boxes leave the watch, so a box shown again later starts a fresh 15
    // seconds.
    std::erase_if(watched, [](const Watched &x) { return !XtIsManaged(x.box); });
    XtAppAddTimeOut(app().context, 250, watchdog, nullptr);
}

}  // namespace

// A singleton made on the first call and never freed. It aborts when the display or the catalogue
// cannot be opened, since no test can run without them.
App &app()
{
    static App *a = nullptr;
    if (a)
        return *a;
    a = new App;
    static int argc = 1;
    static char arg0[] = "vostrelane";
    static char *argv[] = {arg0, nullptr};
    // Null arguments install Xt's default language procedure, which sets the locale from the
    // environment before the display is opened.
    XtSetLanguageProc(nullptr, nullptr, nullptr);
    a->top = XtOpenApplication(&a->context, "Vostrelane", nullptr, 0, &argc, argv, nullptr,
                               applicationShellWidgetClass, nullptr, 0);
    if (!a->top) {
        fprintf(stderr, "cannot open the display\n");
        abort();
    }
    a->display = XtDisplay(a->top);
    // Realised but never mapped, so dialogs get real parent windows without the shells appearing
    // on screen.
    XtVaSetValues(a->top, XmNwidth, 200, XmNheight, 100, XmNmappedWhenManaged, False, nullptr);
    XtRealizeWidget(a->top);
    a->other = XtVaAppCreateShell("displayShell", "Vostrelane", topLevelShellWidgetClass, a->display, XmNwidth,
                                  200, XmNheight, 100, XmNmappedWhenManaged, False, nullptr);
    XtRealizeWidget(a->other);

    // The catalogue is looked up in VX_BUILD_DIR, or in the current directory when that is unset.
    std::string cat = std::string(getenv("VX_BUILD_DIR") ? getenv("VX_BUILD_DIR") : ".") +
                      "/messages/SUN4SOLARIS/C/vostrelane.cat";
    a->adata.catd = nl_catopen(cat.c_str(), 0);
    if (a->adata.catd == NL_NO_CATALOGUE) {
        fprintf(stderr, "cannot open %s\n", cat.c_str());
        abort();
    }
    XmFontList f = font_named(a->display, "fixed");
    // One font list serves all five roles unless shipped_look supplies names.
    a->adata.titleFont = a->adata.labelFont = a->adata.dataFont = a->adata.buttonFont = a->adata.textFont = f;
    const std::vector<std::string> shipped = shipped_look(a->display);
    // Each shipped name that fails to load leaves "fixed" in its role.
    if (shipped.size() == 5) {
        XmFontList *roles[] = {&a->adata.titleFont, &a->adata.labelFont, &a->adata.dataFont, &a->adata.buttonFont,
                               &a->adata.textFont};
        for (size_t i = 0; i < 5; i++)
            if (XmFontList font = font_named(a->display, shipped[i].c_str()))
                *roles[i] = font;
    }
    // The build tree holds the catalogues and the workspace's bitmaps.
    static std::string base = getenv("VX_BUILD_DIR") ? getenv("VX_BUILD_DIR") : "/tmp";
    // The pointer stays valid for the program's life because `base` is static and never changed.
    a->adata.install_dir = base.data();
    a->adata.useEditorThreshold = 60;
    a->adata.dateInputFormat = const_cast<char *>("%d/%m/%Y");
    dlmain_dialog_init(a->top, &a->adata);
    // Started once, here; watchdog re-arms itself from then on.
    XtAppAddTimeOut(a->context, 250, watchdog, nullptr);
    return *a;
}

// Depth first: the widget itself, then its pop-up children, then its composite children. With
// duplicate names, the first in that order wins.
Widget find(Widget root, const char *name)
{
    if (!root)
        return nullptr;
    if (strcmp(XtName(root), name) == 0)
        return root;
    // Gadgets are objects without pop-up children.
    for (Cardinal i = 0; XtIsWidget(root) && i < root->core.num_popups; i++)
        if (Widget w = find(root->core.popup_list[i], name))
            return w;
    if (XtIsComposite(root)) {
        auto *c = reinterpret_cast<CompositeWidget>(root);
        for (Cardinal i = 0; i < c->composite.num_children; i++)
            if (Widget w = find(c->composite.children[i], name))
                return w;
    }
    return nullptr;
}

// Like find, but it skips widgets being destroyed together with their subtrees, and it accepts a
// name match only when that widget is managed and its shell is popped up. A hidden match does not
// stop the search.
static Widget find_shown_in(Widget root, const char *name)
{
    if (!root || root->core.being_destroyed)
        return nullptr;
    if (strcmp(XtName(root), name) == 0 && XtIsManaged(root) && popped_up(root))
        return root;
    for (Cardinal i = 0; XtIsWidget(root) && i < root->core.num_popups; i++)
        if (Widget w = find_shown_in(root->core.popup_list[i], name))
            return w;
    if (XtIsComposite(root)) {
        auto *c = reinterpret_cast<CompositeWidget>(root);
        for (Cardinal i = 0; i < c->composite.num_children; i++)
            if (Widget w = find_shown_in(c->composite.children[i], name))
                return w;
    }
    return nullptr;
}

// A window's children, bottom first, and its parent (0 when the window
// is gone).
static std::vector<Window> children_of(Display *dpy, Window w, Window *parent = nullptr)
{
    Window root = 0, up = 0, *children = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    // XQueryTree fails for a window that is gone, leaving the list empty and the parent 0.
    if (XQueryTree(dpy, w, &root, &up, &children, &n))
        out.assign(children, children + n);
    if (children)
        XFree(children);
    if (parent)
        *parent = up;
    return out;
}

// Under the kit's two shells first, then under every other shell of ours
// on the screen (a box goes over the window that asked, which may be a
// test's own shell).
Widget find_shown(const char *name)
{
    if (Widget w = find_shown_in(app().top, name))
        return w;
    if (Widget w = find_shown_in(app().other, name))
        return w;
    Display *dpy = app().display;
    // Top-level windows of every client. XtWindowToWidget gives null for windows that are not this
    // display's widgets, so those are skipped.
    for (Window c : children_of(dpy, DefaultRootWindow(dpy))) {
        Widget shell = XtWindowToWidget(dpy, c);
        if (shell && shell != app().top && shell != app().other)
            if (Widget found = find_shown_in(shell, name))
                return found;
    }
    return nullptr;
}

// Calls the activate callbacks directly, with a made-up ButtonRelease for callbacks that read the
// event. There is no arming, no server round trip and no check of sensitivity. XtWindowOfObject
// gives a gadget its parent's window.
void press(Widget button)
{
    XEvent ev{};
    ev.xbutton.type = ButtonRelease;
    ev.xbutton.display = app().display;
    ev.xbutton.window = XtWindowOfObject(button);
    ev.xbutton.button = 1;
    XmPushButtonCallbackStruct cbs{};
    cbs.reason = XmCR_ACTIVATE;
    cbs.event = &ev;
    cbs.click_count = 1;
    XtCallCallbacks(button, XmNactivateCallback, &cbs);
}

void press_box(Widget box, unsigned char which)
{
    // A selection box and a message box have different child getters; `which` must be a child
    // constant that the box's kind knows.
    Widget b = XmIsSelectionBox(box) ? XmSelectionBoxGetChild(box, which) : XmMessageBoxGetChild(box, which);
    // A failed ASSERT returns from this function, so press is never given null.
    ASSERT_NE(b, nullptr);
    press(b);
}

// Sends the WM_PROTOCOLS client message to the shell's own window, where Motif's protocol
// callbacks pick it up. The event is only flushed, so the caller must pump before it takes effect.
void wm_close(Widget w)
{
    Widget shell = w;
    while (shell && !XtIsShell(shell))
        shell = XtParent(shell);
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(XtIsRealized(shell));
    Display *dpy = XtDisplay(shell);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.display = dpy;
    ev.xclient.window = XtWindow(shell);
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, XtWindow(shell), False, NoEventMask, &ev);
    XFlush(dpy);
}

void set_text(Widget w, const char *value)
{
    // Anything that is not a TextField is treated as an XmText.
    if (XmIsTextField(w))
        XmTextFieldSetString(w, const_cast<char *>(value));
    else
        XmTextSetString(w, const_cast<char *>(value));
}

std::string text(Widget w)
{
    // Both getters return a new copy, freed below.
    char *t = XmIsTextField(w) ? XmTextFieldGetString(w) : XmTextGetString(w);
    std::string s = t ? t : "";
    XtFree(t);
    return s;
}

// Null gives an empty string; only text segments are unparsed.
std::string xmstring(XmString s)
{
    if (!s)
        return "";
    char *t = static_cast<char *>(
        XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    std::string r = t ? t : "";
    XtFree(t);
    return r;
}

std::string label(Widget w)
{
    XmString s = nullptr;
    // Motif hands back a copy of an XmString resource, which must be freed here.
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    std::string r = xmstring(s);
    XmStringFree(s);
    return r;
}

std::string message(Widget box)
{
    XmString s = nullptr;
    XtVaGetValues(box, XmNmessageString, &s, nullptr);
    std::string r = xmstring(s);
    XmStringFree(s);
    return r;
}

namespace {
// Only spaces and newlines go, so where a box wrapped its lines does not matter.
std::string without_blanks(std::string s)
{
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n'; }), s.end());
    return s;
}
}  // namespace

// Example: text "ab LONGWORD cd" shown as "ab LO...RD cd" plus a line "LONGWORD" gives b
// "abLO...RDcdLONGWORD". At k = 8, w is "LONGWORD", found at p = 2, with before "ab", after "cd"
// and mid "LO...RD". Head "LO" and tail "RD" are shorter together than w and match its ends, so
// the result is true.
bool shows_text(const std::string &shown_text, const std::string &text)
{
    const std::string b = without_blanks(shown_text), t = without_blanks(text);
    if (b == t)
        return true;
    // b = t[0, p) + head + "..." + tail + t[p + w.size(), end) + w, where w
    // is the word shortened, standing at p in t.
    for (size_t k = 1; k <= b.size(); ++k) {
        const std::string w = b.substr(b.size() - k), rest = b.substr(0, b.size() - k);
        // Every occurrence of w is tried, since the shortened word may appear more than once in
        // the text.
        for (size_t p = t.find(w); p != std::string::npos; p = t.find(w, p + 1)) {
            const std::string before = t.substr(0, p), after = t.substr(p + w.size());
            // rest must hold before, after and at least the three dots, and start and end with
            // them.
            if (rest.size() < before.size() + after.size() + 3 || rest.compare(0, before.size(), before) != 0 ||
                rest.compare(rest.size() - after.size(), after.size(), after) != 0)
                continue;
            const std::string mid = rest.substr(before.size(), rest.size() - before.size() - after.size());
            const size_t dots = mid.find("...");
            if (dots == std::string::npos)
                continue;
            const std::string head = mid.substr(0, dots), tail = mid.substr(dots + 3);
            // The shortened form must drop at least one character of the word and keep both of its
            // ends.
            if (head.size() + tail.size() < w.size() && w.compare(0, head.size(), head) == 0 &&
                w.compare(w.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        }
    }
    return false;
}

std::string shell_title(Widget w)
{
    // XmNtitle gives the shell's own string, which is copied into the result and not freed.
    Widget shell = dlmain_dialog_shell(w);
    char *t = nullptr;
    if (shell)
        XtVaGetValues(shell, XmNtitle, &t, nullptr);
    return t ? t : "";
}

// The condition is tested before the deadline, so one that already holds returns true even with a
// zero bound. XSync makes the server's events for earlier requests arrive before the queue is
// checked.
bool pump_until(const std::function<bool()> &cond, std::chrono::milliseconds bound)
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    XtAppContext ctx = app().context;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        XSync(app().display, False);
        if (XtAppPending(ctx)) {
            XtAppProcessEvent(ctx, XtIMAll);
            continue;
        }
        // Wake at least every 10 ms so that the bound is kept.
        bool woke = false;
        // XtAppProcessEvent blocks until something happens; this 10 ms timeout guarantees a
        // wake-up. A captureless lambda converts to the handler's function type.
        XtIntervalId id = XtAppAddTimeOut(
            ctx, 10, [](XtPointer p, XtIntervalId *) { *static_cast<bool *>(p) = true; }, &woke);
        XtAppProcessEvent(ctx, XtIMAll);
        // If something else woke the loop, the timeout is removed so it never writes to `woke`
        // after this frame is gone.
        if (!woke)
            XtRemoveTimeOut(id);
    }
    return true;
}

// The first check comes 10 ms later, from whichever loop runs then. The returned Pending is shared
// with the Timer and records whether the action ran or the bound passed.
std::shared_ptr<Pending> when_shown(const char *name, std::function<void(Widget)> action,
                                    std::chrono::milliseconds bound)
{
    auto *t = new Timer{name, std::move(action), std::chrono::steady_clock::now() + bound,
                        std::make_shared<Pending>()};
    timers.push_back(t);
    t->id = XtAppAddTimeOut(app().context, 10, tick, t);
    return t->state;
}

// Each registered timeout is removed before its Timer is deleted, so tick never receives a freed
// pointer. Callers' Pending objects keep ran and expired both false.
void cancel_pending()
{
    for (Timer *t : timers) {
        if (t->id)
            XtRemoveTimeOut(t->id);
        delete t;
    }
    timers.clear();
}

namespace {
// A create method with nothing to do: make_test_dialog has already built the widget.
int create_test_dialog(DialogRecord *, Widget)
{
    return 0;
}
}  // namespace

// Fills dlmain_dialogs[id] in place. The callbacks are set up last, after the record has its
// widget and its methods.
DialogRecord *make_test_dialog(int id, Widget parent, const char *name, int button_type)
{
    DialogRecord *rec = &dlmain_dialogs[id];
    std::vector<Arg> args;
    dlmain_setup_dialog(button_type, args);
    Arg a;
    XmString title = XmStringCreateLocalized(const_cast<char *>("Test"));
    XtSetArg(a, XmNdialogTitle, title);
    args.push_back(a);
    rec->widget = XmCreatePromptDialog(parent, const_cast<char *>(name), args.data(),
                                       static_cast<Cardinal>(args.size()));
    // Motif copies XmString resource values, so the title can be freed once the dialog exists.
    XmStringFree(title);
    rec->id = id;
    rec->create = create_test_dialog;
    rec->popup = dlmain_std_popup_dialog;
    rec->popdown = dlmain_std_popdown_dialog;
    rec->destroy = dlmain_std_destroy_dialog;
    dlmain_setup_help_callback(rec);
    dlmain_setup_dialog_callbacks(rec, button_type);
    dlmain_setup_wm_callback(rec);
    return rec;
}

}  // namespace vxdl

// ---- real input ------------------------------------------------------------------------

namespace vxdl {

namespace {

// Looks one level down, pop-ups first. Comparing the length as well means a path segment that is
// not NUL-terminated matches only a whole name: "form" does not match "formX".
Widget child_named(Widget w, const char *name, size_t len)
{
    auto match = [&](Widget c) { return strlen(XtName(c)) == len && strncmp(XtName(c), name, len) == 0; };
    if (XtIsWidget(w))
        for (Cardinal i = 0; i < w->core.num_popups; i++)
            if (match(w->core.popup_list[i]))
                return w->core.popup_list[i];
    if (XtIsComposite(w)) {
        auto *c = reinterpret_cast<CompositeWidget>(w);
        for (Cardinal i = 0; i < c->composite.num_children; i++)
            if (match(c->composite.children[i]))
                return c->composite.children[i];
    }
    return nullptr;
}

// Walks in the same order as find. Example n = 1: the first match tests 1 == 0, fails and leaves
// 0; the second tests 0 == 0 and is found. Once found, later calls return at once. A negative n
// never matches.
void nth_in(Widget w, const char *name, int &left, Widget &found)
{
    if (!w || found)
        return;
    if (strcmp(XtName(w), name) == 0 && left-- == 0) {
        found = w;
        return;
    }
    if (XtIsWidget(w))
        for (Cardinal i = 0; i < w->core.num_popups; i++)
            nth_in(w->core.popup_list[i], name, left, found);
    if (XtIsComposite(w)) {
        auto *c = reinterpret_cast<CompositeWidget>(w);
        for (Cardinal i = 0; i < c->composite.num_children; i++)
            nth_in(c->composite.children[i], name, left, found);
    }
}

// A gadget has no window of its own, so its parent's stands in.
Widget window_of(Widget w)
{
    return XtIsWidget(w) ? w : XtParent(w);
}

Widget shell_of(Widget w)
{
    while (w && !XtIsShell(w))
        w = XtParent(w);
    return w;
}

}  // namespace

// Example "a/b": the child a of root, then b under it. An empty path gives root; a missing segment
// gives null and ends the loop; a trailing slash is ignored.
Widget at(Widget root, const char *path)
{
    Widget w = root;
    const char *p = path;
    while (w && p && *p) {
        const char *slash = strchr(p, '/');
        size_t len = slash ? static_cast<size_t>(slash - p) : strlen(p);
        w = child_named(w, p, len);
        p = slash ? slash + 1 : nullptr;
    }
    return w;
}

Widget nth(Widget root, const char *name, int n)
{
    Widget found = nullptr;
    nth_in(root, name, n, found);
    return found;
}

// Loops because handling events can issue requests whose events arrive only after the next XSync.
// It has no bound and ends only when the queue stays empty.
void pump_idle()
{
    XtAppContext ctx = app().context;
    for (;;) {
        XSync(app().display, False);
        if (!XtAppPending(ctx))
            return;
        while (XtAppPending(ctx))
            XtAppProcessEvent(ctx, XtIMAll);
    }
}

// IsViewable requires every ancestor to be mapped as well; the wait has pump_until's default bound
// of 5 seconds.
bool wait_viewable(Widget w)
{
    Widget win = window_of(w);
    return pump_until([&] {
        if (!XtIsRealized(win))
            return false;
        XWindowAttributes wa;
        return XGetWindowAttributes(app().display, XtWindow(win), &wa) && wa.map_state == IsViewable;
    });
}

bool raise(Widget w)
{
    Display *dpy = app().display;
    Widget win = window_of(w);
    if (!XtIsRealized(win))
        return false;
    XRaiseWindow(dpy, XtWindow(win));
    // The child of the root window that holds it.
    auto top_level = [dpy](Window x) {
        // Climbs through parents until the parent is the root window; a parent of 0 means the
        // window is gone.
        for (Window parent = 0;; x = parent) {
            children_of(dpy, x, &parent);
            if (parent == 0)
                return Window{0};  // gone
            if (parent == DefaultRootWindow(dpy))
                return x;
        }
    };
    auto box = [dpy](Window x, XWindowAttributes &a) {
        return XGetWindowAttributes(dpy, x, &a) && a.map_state == IsViewable;
    };
    // The root's children come bottom first, so every window listed after `top` stands above it. A
    // viewable window that overlaps it from there blocks success; override-redirect windows such
    // as menus are ignored. `above` stays false when `top` is not among the root's children.
    return pump_until([&] {
        const Window top = top_level(XtWindow(win));
        XWindowAttributes mine{};
        if (!top || !box(top, mine))
            return false;
        bool above = false;
        for (Window c : children_of(dpy, DefaultRootWindow(dpy))) {  // bottom first
            XWindowAttributes a{};
            if (c == top)
                above = true;
            else if (above && box(c, a) && !a.override_redirect &&
                     a.x < mine.x + mine.width && a.x + a.width > mine.x && a.y < mine.y + mine.height &&
                     a.y + a.height > mine.y)
                return false;  // overlaps it from above
        }
        return above;
    });
}

void root_centre(Widget w, int &x, int &y)
{
    Widget win = window_of(w);
    // A gadget's position is relative to its parent's window, while a widget's centre is measured
    // from its own window's origin. Example: a gadget at 10,20 of size 40x30 gives 30,35 in the
    // parent's window, which is then translated to root coordinates.
    int dx = XtIsWidget(w) ? 0 : w->core.x, dy = XtIsWidget(w) ? 0 : w->core.y;
    Window child = 0;
    XTranslateCoordinates(app().display, XtWindow(win), DefaultRootWindow(app().display), dx + w->core.width / 2,
                          dy + w->core.height / 2, &x, &y, &child);
}

std::string where(Widget w)
{
    Display *dpy = app().display;
    Widget win = window_of(w);
    std::ostringstream out;
    out << XtName(w);
    XWindowAttributes a{};
    if (XtIsRealized(win) && XGetWindowAttributes(dpy, XtWindow(win), &a)) {
        int x = 0, y = 0;
        root_centre(w, x, y);
        out << " centred at " << x << "," << y << " (" << w->core.width << "x" << w->core.height << "), "
            << (a.map_state == IsViewable ? "shown" : "not shown");
    } else {
        out << " not realised";
    }
    Window root = 0, child = 0, focus = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0, revert = 0;
    unsigned mask = 0;
    XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
    XGetInputFocus(dpy, &focus, &revert);
    // Shifting by 8 drops the modifier bits, so Button1Mask prints as 0x1. std::hex also applies
    // to the focus window.
    out << "; pointer at " << rx << "," << ry << " buttons 0x" << std::hex << (mask >> 8) << "; focus 0x" << focus;
    return out.str();
}

namespace {

// Starts at the clock's epoch, so the first click is never delayed.
std::chrono::steady_clock::time_point last_click;

// A click soon after the last one would join it into a double click: the
// server holds the next press back past the multi-click time.
unsigned long multi_click_delay(Display *dpy)
{
    // Example: a multi-click time of 200 ms gives 250 ms; 100 ms after the last click, the press
    // is held back 150 ms.
    auto multi = std::chrono::milliseconds(XtGetMultiClickTime(dpy) + 50);
    auto since = std::chrono::steady_clock::now() - last_click;
    return since < multi
               ? static_cast<unsigned long>(std::chrono::duration_cast<std::chrono::milliseconds>(multi - since).count())
               : 0;
}

void click_root(int x, int y, int button, int count)
{
    Display *dpy = app().display;
    // The pointer is moved and its events handled before the press, so enter and motion are
    // processed first.
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, 0);
    XSync(dpy, False);
    pump_idle();
    // Every press of a multiple click goes out before the toolkit runs:
    // the server stamps them in one go, so however long the program then
    // takes over the first, the second is within the multi-click time.
    unsigned long delay = multi_click_delay(dpy);
    for (int i = 0; i < count; i++) {
        // Only the first press carries the delay, in milliseconds; the presses that follow make a
        // multiple click.
        XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), True, i == 0 ? delay : 0);
        XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), False, 0);
    }
    XSync(dpy, False);
    pump_idle();
    // Stamped after the toolkit has handled the click, so the next one waits long enough.
    last_click = std::chrono::steady_clock::now();
}

}  // namespace

// Presses without releasing; let_go finishes. last_click is updated only by let_go.
void hold(Widget w, int button)
{
    ASSERT_TRUE(wait_viewable(w)) << XtName(w) << " is not shown";
    int x = 0, y = 0;
    root_centre(w, x, y);
    Display *dpy = app().display;
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, 0);
    XSync(dpy, False);
    pump_idle();
    unsigned long delay = multi_click_delay(dpy);
    XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), True, delay);
    XSync(dpy, False);
    pump_idle();
}

void let_go(int button)
{
    Display *dpy = app().display;
    XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), False, 0);
    XSync(dpy, False);
    pump_idle();
    last_click = std::chrono::steady_clock::now();
}

void click(Widget w, int button)
{
    ASSERT_TRUE(wait_viewable(w)) << XtName(w) << " is not shown";
    int x = 0, y = 0;
    root_centre(w, x, y);
    click_root(x, y, button, 1);
}

void double_click(Widget w)
{
    ASSERT_TRUE(wait_viewable(w)) << XtName(w) << " is not shown";
    int x = 0, y = 0;
    root_centre(w, x, y);
    click_root(x, y, 1, 2);
}

void click_item(Widget list, int position, int count)
{
    ASSERT_TRUE(wait_viewable(list)) << XtName(list) << " is not shown";
    Position ix = 0, iy = 0;
    Dimension iw = 0, ih = 0;
    // The item's bounds come back in the list's window coordinates; the call fails for an item
    // that is not visible.
    ASSERT_TRUE(XmListPosToBounds(list, position, &ix, &iy, &iw, &ih)) << "item " << position << " is not visible";
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(app().display, XtWindow(list), DefaultRootWindow(app().display), ix + iw / 2, iy + ih / 2,
                          &x, &y, &child);
    click_root(x, y, 1, count);
}

namespace {

// With no window manager, nothing else gives the shell's window the server's focus. Motif
// traversal then moves the focus within the shell to `text`.
void focus(Widget text)
{
    ASSERT_TRUE(wait_viewable(text)) << XtName(text) << " is not shown";
    Widget shell = shell_of(text);
    Window now = 0;
    int revert = 0;
    XGetInputFocus(app().display, &now, &revert);
    if (now != XtWindow(shell)) {
        XSetInputFocus(app().display, XtWindow(shell), RevertToParent, CurrentTime);
        pump_idle();
    }
    if (XmGetFocusWidget(text) != text) {
        XmProcessTraversal(text, XmTRAVERSE_CURRENT);
        pump_idle();
    }
}

void press_keysym(KeySym ks)
{
    Display *dpy = app().display;
    KeyCode kc = XKeysymToKeycode(dpy, ks);
    // A keysym with no key fails here and returns, so type goes on with the next character.
    ASSERT_NE(kc, 0) << "no key for keysym " << ks;
    // Shift is held when the keysym is found only at level 1 of group 0 of its keycode.
    bool shift = XkbKeycodeToKeysym(dpy, kc, 0, 0) != ks && XkbKeycodeToKeysym(dpy, kc, 0, 1) == ks;
    KeyCode shift_kc = XKeysymToKeycode(dpy, XK_Shift_L);
    if (shift)
        XTestFakeKeyEvent(dpy, shift_kc, True, 0);
    XTestFakeKeyEvent(dpy, kc, True, 0);
    XTestFakeKeyEvent(dpy, kc, False, 0);
    if (shift)
        XTestFakeKeyEvent(dpy, shift_kc, False, 0);
    XSync(dpy, False);
    pump_idle();
}

}  // namespace

void type(Widget text, const std::string &chars)
{
    focus(text);
    // Each byte is taken as the keysym of the same value; space is named explicitly.
    for (unsigned char c : chars)
        press_keysym(c == ' ' ? XK_space : static_cast<KeySym>(c));
}

void retype(Widget text, const std::string &chars)
{
    focus(text);
    if (XmIsTextField(text))
        XmTextFieldSetSelection(text, 0, XmTextFieldGetLastPosition(text), CurrentTime);
    else
        XmTextSetSelection(text, 0, XmTextGetLastPosition(text), CurrentTime);
    pump_idle();
    for (unsigned char c : chars)
        press_keysym(c == ' ' ? XK_space : static_cast<KeySym>(c));
}

void key(Widget text, const char *keysym_name)
{
    focus(text);
    KeySym ks = XStringToKeysym(keysym_name);
    // XStringToKeysym gives NoSymbol for an unknown name.
    ASSERT_NE(ks, static_cast<KeySym>(NoSymbol)) << keysym_name;
    press_keysym(ks);
}

// The first call opens a second connection, selects XKB bell notifications and calls itself once
// to count. Later calls add newly arrived bells to a running total. The result is -1 when setup
// fails.
int bells()
{
    // A second connection hears the bells of every client.
    static Display *listener = nullptr;
    static int xkb_event = 0;
    static int count = 0;
    if (!listener) {
        listener = XOpenDisplay(DisplayString(app().display));
        if (!listener) {
            ADD_FAILURE() << "cannot open a second connection";
            return -1;
        }
        int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (!XkbQueryExtension(listener, &opcode, &xkb_event, &error, &major, &minor)) {
            ADD_FAILURE() << "no XKB on the display";
            return -1;
        }
        XkbSelectEvents(listener, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
        XSync(listener, False);
        return bells();
    }
    // Syncing the application's connection first makes its bell requests reach the server before
    // the listener reads.
    XSync(app().display, False);
    XSync(listener, False);
    while (XPending(listener)) {
        XEvent ev;
        XNextEvent(listener, &ev);
        // All XKB events share one event type; xkb_type tells bell notifications apart.
        if (ev.type == xkb_event && reinterpret_cast<XkbAnyEvent *>(&ev)->xkb_type == XkbBellNotify)
            count++;
    }
    return count;
}

}  // namespace vxdl
