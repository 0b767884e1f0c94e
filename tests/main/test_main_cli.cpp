// The installed program's command line, application defaults and
// catalogue handling, run for real on the test X server.

#include "vxtest.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/msg.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string launcher() { return vxtest::install_dir() + "/bin/vostrelane"; }
std::string binary() { return vxtest::install_dir() + "/bin/vostrelane.bin"; }

const char usage_head[] = "Vostrelane understands all standard X arguments.\n";
const char usage_error[] = "Vostrelane: usage error\n\n";

TEST(CommandLine, VersionExitsZero)
{
    auto r = vxtest::run({launcher(), "-version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.rfind("Vostrelane for Orvanta 5.3\n", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nCompiled on: "), std::string::npos);
    EXPECT_NE(r.err.find("VX Version 5.3 Patch 6 (Checkpoint: 0.1, State: Released product)\n"), std::string::npos);
}

TEST(CommandLine, HelpAndBadLines)
{
    struct {
        std::vector<std::string> args;
        int status;
        bool error_line;
    } cases[] = {
        {{"-help"}, 1, false},
        {{"stray"}, 1, true},
        {{"-procedure", "p1"}, 1, true},
        {{"-nosuchoption"}, 1, true},
    };
    for (auto &c : cases) {
        std::vector<std::string> argv{launcher()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = vxtest::run(argv);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        std::string expect = std::string(c.error_line ? usage_error : "") + usage_head;
        EXPECT_EQ(r.err.rfind(expect, 0), 0u) << c.args[0] << ":\n" << r.err;
        EXPECT_NE(r.err.find("    -timeout    Set the Vostrelane idle timeout in minutes.\n"), std::string::npos);
        EXPECT_EQ(r.err.find("-displayid"), std::string::npos);
        EXPECT_NE(r.err.find("see it while it is read: -passwordfile is private"), std::string::npos)
            << "the private way to give a password";
    }
}

// The words of process `pid` as every local user reads them.
std::string cmdline_of(pid_t pid)
{
    std::string words;
    int fd = open(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return words;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        words.append(buf, static_cast<size_t>(n));
    close(fd);
    return words;
}

// Whether process `pid` is the program itself (the launcher has handed
// over with exec) and waits in a write.
bool writing(pid_t pid)
{
    std::error_code ec;
    const std::string exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename();
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    in >> number;
    return exe == "vostrelane.bin" && number == SYS_write;
}

// A password the program ends on with the usage text: the option misspelt
// ("--password PW", "-password=PW"), or the right one beside -help, which
// ends the program before the toolkit reads the line.  It is gone from
// the program's words before the usage text is written: the text goes to
// a pipe already full, so that the program waits in its first write, and
// its words are read then, every time.
TEST(CommandLine, APasswordTheProgramEndsOnIsWipedBeforeTheUsageText)
{
    const std::string secret = "Pw" + std::to_string(getpid()) + "u";
    const std::vector<std::string> lines[] = {
        {"--password", secret},
        {"-password=" + secret},
        {"--Password=" + secret, "-tsl"},
        {"-help", "-password", secret},
        // shortened, which begins -passwordfile too
        {"-passw", secret},
        {"-pass", secret, "-tsl"},
    };
    for (const std::vector<std::string> &line : lines) {
        SCOPED_TRACE(line[0]);
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        fcntl(out[1], F_SETPIPE_SZ, 4096);
        fcntl(out[1], F_SETFL, O_NONBLOCK);
        const std::string fill(512, '.');
        size_t filled = 0;
        for (ssize_t n; (n = write(out[1], fill.data(), fill.size())) > 0;)
            filled += static_cast<size_t>(n);
        fcntl(out[1], F_SETFL, 0);
        std::vector<std::string> args{launcher()};
        args.insert(args.end(), line.begin(), line.end());
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        const bool waits = vxtest::wait_for([&] { return writing(pid); }, 120s);
        const std::string words = cmdline_of(pid);
        // The pipe emptied, the program ends.
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<size_t>(n));
        close(out[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(waits) << "the program never waited in a write";
        EXPECT_NE(words.find("vostrelane"), std::string::npos) << words;
        EXPECT_EQ(words.find(secret), std::string::npos) << "the password in the words while the usage is written";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(text.find(usage_head, filled), std::string::npos) << text.substr(filled);
    }
}

// -version and -help are answered before a display is opened: with one
// and without, the same words and the same status; the display's error
// never shows.  A program whose interpreter cannot start ends with 1.
TEST(CommandLine, ExitStatuses)
{
    const std::string empty_server = vxtest::temp_dir("noserver");
    struct Case {
        std::vector<std::string> args;
        bool display;
        int status;
        const char *starts;
        std::map<std::string, std::string> env;
    } cases[] = {
        {{"-version"}, true, 0, "Vostrelane for Orvanta 5.3\n", {}},
        {{"-version"}, false, 0, "Vostrelane for Orvanta 5.3\n", {}},
        {{"-help"}, true, 1, usage_head, {}},
        {{"-help"}, false, 1, usage_head, {}},
        {{"-display", "nosuchhost:77", "-version"}, false, 0, "Vostrelane for Orvanta 5.3\n", {}},
        {{"-tslnowin"}, false, 1, "Error: Can't open display", {}},
        // An interpreter that cannot be started: the message, then 1.
        {{"-displayname", "no-interpreter"}, true, 1, "", {{"DOZ_SERVER_DIR", empty_server}}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> argv{launcher()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        vxtest::Options o;
        o.set_env = c.env;
        if (!c.display)
            o.unset_env = {"DISPLAY"};
        auto r = vxtest::run(argv, o);
        const std::string what = c.args.back() + (c.display ? " with a display" : " without a display");
        EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
        EXPECT_EQ(r.err.rfind(c.starts, 0), 0u) << what << ": " << r.err;
        if (c.status == 0 || c.starts == usage_head) {
            EXPECT_EQ(r.err.find("Can't open display"), std::string::npos) << what << ": " << r.err;
        }
        if (!c.env.empty()) {
            EXPECT_NE(r.err.find("Cannot start or attach to the DOZ server."), std::string::npos) << r.err;
        }
    }
    fs::remove_all(empty_server);
}

// The directories every user makes settings in: all may add, none removes
// or replaces what another made.
TEST(Installation, SharedSettingsDirectoriesAreSticky)
{
    for (const char *dir : {"/etc/procedures", "/etc/tables"}) {
        struct stat st {};
        ASSERT_EQ(stat((vxtest::install_dir() + dir).c_str(), &st), 0) << dir;
        EXPECT_EQ(st.st_mode & 07777, 01777u) << dir;
    }
}

TEST(CommandLine, MissingApplicationDefaults)
{
    vxtest::Options o;
    o.set_env["XFILESEARCHPATH"] = "/nonexistent/%N";
    o.set_env["DOZ_CLIENT_DIR"] = vxtest::install_dir();
    o.unset_env = {"XAPPLRESDIR", "XUSERFILESEARCHPATH"};
    auto r = vxtest::run({binary()}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Vostrelane. Application defaults file was not loaded.\n");
    // -version and -help come before that check.
    EXPECT_EQ(vxtest::run({binary(), "-version"}, o).status, 0);
    EXPECT_EQ(vxtest::run({binary(), "-help"}, o).status, 1);
}

TEST(CommandLine, NoCatalogueAtAll)
{
    std::string empty = vxtest::temp_dir("nocat");
    vxtest::Options o;
    o.set_env["DOZ_CLIENT_DIR"] = empty;
    o.set_env["LANG"] = "C";
    auto r = vxtest::run({launcher(), "-tslnowin"}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Vostrelane. Failed to open message catalogue for $LANG and C\n");
    fs::remove_all(empty);
}

TEST(CommandLine, FontSetThatCannotBeMade)
{
    auto r = vxtest::run({launcher(), "-tslnowin", "-xrm", "*labelFontset: fixed", "-xrm",
                          "*dataFontset: -nosuchfoundry-nosuchfamily-*"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: cannot resolve data fontset fonts\n"), std::string::npos) << r.err;
}

TEST(CommandLine, GraphicsConfigurationThatCannotBeRead)
{
    auto r = vxtest::run({launcher(), "-tslnowin", "-xrm", "*pelxConfigFile: /nonexistent/pelx.cfg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Vostrelane. Failed to initialise PELX\n"), std::string::npos) << r.err;
}

// Finds a top-level window by its WM_CLASS instance and class names.
Window find_window(Display *dpy, Window w, const char *res_class, const char *wm_name)
{
    XClassHint hint;
    if (XGetClassHint(dpy, w, &hint)) {
        bool match = std::string(hint.res_class) == res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
        char *name = nullptr;
        if (match && XFetchName(dpy, w, &name) && name) {
            match = std::string(name) == wm_name;
            XFree(name);
            if (match)
                return w;
        }
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; i++)
            found = find_window(dpy, children[i], res_class, wm_name);
        if (children)
            XFree(children);
    }
    return found;
}

// Windows of other programs on the test server come and go while the tree
// is searched: a window that vanished is no error for the search.
int ignore_x_errors(Display *, XErrorEvent *) { return 0; }

class Running : public ::testing::Test {
protected:
    Display *dpy = nullptr;
    void SetUp() override
    {
        XSetErrorHandler(ignore_x_errors);
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
    }
    void TearDown() override
    {
        if (dpy)
            XCloseDisplay(dpy);
    }

    // The waits below are caps, not delays: a sanitizer build on a busy
    // machine can take over 20 s to map its first window.
    bool window_appears(const char *title)
    {
        return vxtest::wait_for(
            [&] { return find_window(dpy, DefaultRootWindow(dpy), "Vostrelane", title) != 0; }, 120s);
    }
};

TEST_F(Running, UnknownLanguageFallsBackToCAndSigintEndsCleanly)
{
    vxtest::Options o;
    o.set_env["LANG"] = "xx_YY";
    auto child = vxtest::start({launcher(), "-tsl", "-displayname", "fallback-test"}, o);
    ASSERT_TRUE(window_appears("fallback-test")) << child.err();
    kill(child.pid, SIGINT);
    vxtest::Result r;
    ASSERT_TRUE(child.wait(120s, r));
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Running, WindowCloseEndsWithStatusZero)
{
    auto child = vxtest::start({launcher(), "-tsl", "-displayname", "close-test"});
    ASSERT_TRUE(window_appears("close-test")) << child.err();
    Window w = find_window(dpy, DefaultRootWindow(dpy), "Vostrelane", "close-test");
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XFlush(dpy);
    vxtest::Result r;
    ASSERT_TRUE(child.wait(120s, r));
    EXPECT_EQ(r.status, 0) << r.err;
}

// Every numeric resource set beyond what it may be: a warning for each on
// standard error, the defaults taken, and the program comes up and runs
// (under the sanitizers too) until it is told to end.
TEST_F(Running, NumericResourcesOutOfRangeAreWarnedOfAndTakeTheirDefaults)
{
    const char *names[] = {"singleClickInterval", "doubleClickInterval", "tableXGap", "tableYGap", "tableXExtra",
                           "displayBufferSize", "displayCheckStopLines", "printerPageLength", "printerPageWidth",
                           "useEditorThreshold", "percentagePan", "julianStartDay", "timeout", "queryBufferSize",
                           "databaseMode", "noResize", "nomap", "maxTickPixel"};
    std::vector<std::string> argv{launcher(), "-displayname", "range-test"};
    for (const char *name : names) {
        argv.push_back("-xrm");
        argv.push_back(std::string("vostrelane.") + name + ": 2147483647");
    }
    argv.insert(argv.end(), {"-xrm", "vostrelane.runMode: 99", "-xrm", "vostrelane.xferCheckStopInterval: -5"});
    auto child = vxtest::start(argv);
    ASSERT_TRUE(window_appears("range-test")) << child.err();
    kill(child.pid, SIGTERM);
    vxtest::Result r;
    ASSERT_TRUE(child.wait(120s, r));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char *name : names)
        EXPECT_NE(r.err.find(std::string("Vostrelane. The resource ") + name + " is 2147483647, outside "),
                  std::string::npos)
            << name << "\n" << r.err;
    EXPECT_NE(r.err.find("The resource runMode is 99, outside 0 to 6: its default 0 is taken.\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("The resource xferCheckStopInterval is -5, outside 0.01 to 3600: its default 1 is taken.\n"),
              std::string::npos)
        << r.err;
    // Nothing but the warnings.
    size_t lines = 0;
    for (char ch : r.err)
        lines += ch == '\n';
    EXPECT_EQ(lines, std::size(names) + 2) << r.err;
}

// The pids of the interpreters that `parent` started.
std::vector<int> interpreters_of(int parent)
{
    std::vector<int> found;
    DIR *d = opendir("/proc");
    while (dirent *e = d ? readdir(d) : nullptr) {
        int pid = atoi(e->d_name);
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...
        size_t close = line.rfind(')');
        if (close == std::string::npos || line.find("(tqlserver)") == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && state != "Z")
            found.push_back(pid);
    }
    if (d)
        closedir(d);
    return found;
}

TEST_F(Running, InteractiveModeStartsItsInterpreterAndEndsIt)
{
    auto child = vxtest::start({launcher(), "-displayname", "interactive-test"});
    ASSERT_TRUE(window_appears("interactive-test")) << child.err();
    std::vector<int> servers;
    ASSERT_TRUE(vxtest::wait_for([&] { return (servers = interpreters_of(child.pid)).size() == 1; }, 120s))
        << child.err();
    kill(child.pid, SIGINT);
    vxtest::Result r;
    ASSERT_TRUE(child.wait(120s, r));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // the start-up statements were all accepted
    EXPECT_TRUE(vxtest::wait_for([&] { return kill(servers[0], 0) != 0; }, 120s)) << "interpreter left running";
}

// The interpreter starts while the windows are made.  One that ends
// without answering meanwhile is said as when it was awaited first, the
// program ends with 1, and none of its windows was shown before.
TEST_F(Running, AnInterpreterEndingWhileTheWindowsAreMadeEndsTheProgramUnshown)
{
    const std::string dir = vxtest::quitting_server_dir("quitserver");
    ASSERT_NE(dir, "");
    const std::string quitter = dir + "/quitter";
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, True);
    vxtest::Options o;
    o.set_env["DOZ_SERVER_DIR"] = dir;
    o.set_env["QYINT"] = quitter;
    auto child = vxtest::start({launcher(), "-displayname", "unshown-test"}, o);
    // Each window mapped meanwhile is named while it is still there (the
    // program's windows would stay up while it goes on with its start).
    int shown = 0;
    vxtest::Result r;
    bool ended = false;
    for (auto give_up = std::chrono::steady_clock::now() + 120s; !ended && std::chrono::steady_clock::now() < give_up;) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            char *name = nullptr;
            if (ev.type == MapNotify && XFetchName(dpy, ev.xmap.window, &name) && name) {
                shown += std::string(name) == "unshown-test";
                XFree(name);
            }
        }
        ended = child.wait(5ms, r);
    }
    XSelectInput(dpy, DefaultRootWindow(dpy), NoEventMask);
    ASSERT_TRUE(ended) << child.err();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Cannot start or attach to the DOZ server.\n"), std::string::npos) << r.err;
    EXPECT_EQ(shown, 0) << "a window was shown before the failure was said";
    fs::remove_all(dir);
}

// The words of WM_COMMAND of the program's window that has them and
// names `title` among them (the query window), or none.
std::vector<std::string> command_naming(Display *dpy, Window w, const std::string &title, Window *found)
{
    char **argv = nullptr;
    int argc = 0;
    if (XGetCommand(dpy, w, &argv, &argc)) {
        std::vector<std::string> words(argv, argv + argc);
        XFreeStringList(argv);
        if (std::find(words.begin(), words.end(), title) != words.end()) {
            *found = w;
            return words;
        }
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    std::vector<std::string> words;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && words.empty(); i++)
            words = command_naming(dpy, children[i], title, found);
        if (children)
            XFree(children);
    }
    return words;
}

// Whether any property of `w` or of a window below it holds `text`.
bool property_holding(Display *dpy, Window w, const std::string &text)
{
    int n = 0;
    bool found = false;
    if (Atom *names = XListProperties(dpy, w, &n)) {
        for (int i = 0; i < n && !found; i++) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(dpy, w, names[i], 0, 1 << 20, False, AnyPropertyType, &type, &format, &items,
                                   &after, &data) == Success &&
                data) {
                const size_t bytes = items * static_cast<size_t>(format == 32 ? sizeof(long) : format / 8);
                found = std::string(reinterpret_cast<const char *>(data), bytes).find(text) != std::string::npos;
                XFree(data);
            }
        }
        XFree(names);
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!found && XQueryTree(dpy, w, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; i++)
            found = property_holding(dpy, children[i], text);
    }
    if (children)
        XFree(children);
    return found;
}

// The files below `dir` whose bytes hold `text`.
std::vector<std::string> files_holding(const std::string &dir, const std::string &text)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find(text) != std::string::npos)
            found.push_back(it->path());
    }
    return found;
}

// How a command line gives the password: its words, the option word
// that must still be among the program's own arguments, and the words of
// it that the window's command keeps (those that carry no password).
struct PasswordWay {
    std::vector<std::string> words;
    std::string option;
    std::vector<std::string> kept;
};

// Every local user reads /proc/<pid>/cmdline: a password given on the
// command line is there no more once the program has read it, in no
// process (the launcher hands its arguments on with exec).  Nor is it in
// any window property, which every client of the X server reads: not in
// the query window's WM_COMMAND, made from the toolkit's own copy of the
// words, nor in the restart command written there on WM_SAVE_YOURSELF;
// nor in a file the program leaves in its home, working or temporary
// directory (`dir`).
void expect_password_not_left(Display *dpy, const PasswordWay &way, const std::string &secret, const std::string &dir)
{
    vxtest::Options o;
    o.set_env["HOME"] = dir;
    o.set_env["TMPDIR"] = dir;
    std::vector<std::string> argv{"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir, launcher(), "-displayname",
                                  "password-test"};
    argv.insert(argv.end(), way.words.begin(), way.words.end());
    auto child = vxtest::start(argv, o);
    ASSERT_TRUE(vxtest::wait_for(
        [&] { return find_window(dpy, DefaultRootWindow(dpy), "Vostrelane", "password-test") != 0; }, 120s))
        << child.err();
    // A process may end between the listing and the read: its words are
    // then none.
    auto cmdline = [](const std::string &pid) {
        std::string words;
        int fd = open(("/proc/" + pid + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return words;
        char buf[4096];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
            words.append(buf, static_cast<size_t>(n));
        close(fd);
        return words;
    };
    std::vector<std::string> holders;
    DIR *d = opendir("/proc");
    for (dirent *e = d ? readdir(d) : nullptr; e; e = readdir(d))
        if (cmdline(e->d_name).find(secret) != std::string::npos)
            holders.push_back(e->d_name);
    if (d)
        closedir(d);
    const std::string words = cmdline(std::to_string(child.pid));
    EXPECT_NE(words.find(way.option + '\0'), std::string::npos) << "the program's own arguments: " << words;
    EXPECT_EQ(words.find(secret), std::string::npos);
    EXPECT_TRUE(holders.empty()) << "processes showing the password: " << holders.size();
    const vxtest::Result listed = vxtest::run({"/bin/ps", "-e", "-ww", "-o", "args"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("password-test"), std::string::npos) << "ps lists the program";
    EXPECT_EQ(listed.out.find(secret), std::string::npos) << "ps shows the password";

    // WM_COMMAND as the program set it, then as WM_SAVE_YOURSELF rewrote it.
    Window query = 0;
    std::vector<std::string> command;
    ASSERT_TRUE(vxtest::wait_for(
        [&] { return !(command = command_naming(dpy, DefaultRootWindow(dpy), "password-test", &query)).empty(); },
        120s))
        << child.err();
    auto shown = [&](const std::vector<std::string> &c) {
        std::string all;
        for (const std::string &w : c)
            all += w + " ";
        return all;
    };
    // The words after the display name begin with those kept, and the
    // option that carried the password is not among the others (the
    // restart command adds its database and mode words).
    auto kept_only = [&](const std::vector<std::string> &c) {
        auto at = std::find(c.begin(), c.end(), "password-test");
        const std::vector<std::string> after(at == c.end() ? c.end() : at + 1, c.end());
        return after.size() >= way.kept.size() && std::equal(way.kept.begin(), way.kept.end(), after.begin()) &&
               std::find(after.begin() + static_cast<long>(way.kept.size()), after.end(), way.option) == after.end();
    };
    EXPECT_EQ(shown(command).find(secret), std::string::npos) << shown(command);
    EXPECT_TRUE(kept_only(command)) << shown(command);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = query;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_SAVE_YOURSELF", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, query, False, NoEventMask, &ev);
    XFlush(dpy);
    Window again = 0;
    EXPECT_TRUE(vxtest::wait_for(
        [&] {
            command = command_naming(dpy, DefaultRootWindow(dpy), "password-test", &again);
            return !command.empty() && command[0] == "vostrelane";
        },
        60s))
        << shown(command);
    EXPECT_EQ(shown(command).find(secret), std::string::npos) << shown(command);
    EXPECT_TRUE(kept_only(command)) << shown(command);
    EXPECT_FALSE(property_holding(dpy, DefaultRootWindow(dpy), secret)) << "a window property holds it";
    kill(child.pid, SIGINT);
    vxtest::Result r;
    ASSERT_TRUE(child.wait(120s, r));
    EXPECT_EQ(files_holding(dir, secret), std::vector<std::string>{});
}

// The password given with -password, and through a resource line of -xrm
// (or its short form -xr, blanks and a class name around the name), also
// where an option before takes a word that looks like one; and in lines
// the toolkit does not use: bound to no program name, in capitals, after
// another line, commented.
TEST_F(Running, APasswordOnTheCommandLineIsNotLeftThere)
{
    const std::string secret = "Pw" + std::to_string(getpid()) + "x";
    const PasswordWay ways[] = {
        {{"-password", secret}, "-password", {}},
        {{"-xrm", "*password: " + secret}, "-xrm", {}},
        {{"-xrm", "  vostrelane.Password :" + secret}, "-xrm", {}},
        {{"-xr", "*password:" + secret}, "-xr", {}},
        // the first -xrm takes "-password" as its (empty) resource line
        {{"-xrm", "-password", "-xrm", "*password:" + secret}, "-xrm", {"-xrm", "-password"}},
        {{"-xrm", ".password:" + secret}, "-xrm", {}},
        {{"-xrm", "password:" + secret}, "-xrm", {}},
        // a word that gives another resource too keeps it, only the
        // password's value goes
        {{"-xrm", "*PASSWORD: " + secret, "-xrm", "*font: fixed\nother.Password: " + secret}, "-xrm",
         {"-xrm", "*font: fixed"}},
        {{"-xrm", "*fontList: fixed\n*password: " + secret}, "-xrm", {"-xrm", "*fontList: fixed"}},
        {{"-xrm", "! *password:" + secret}, "-xrm", {}},
    };
    for (const PasswordWay &way : ways) {
        std::string line;
        for (const std::string &w : way.words)
            line += w + " ";
        SCOPED_TRACE(line);
        const std::string dir = vxtest::temp_dir("password-words");
        expect_password_not_left(dpy, way, secret, dir);
        fs::remove_all(dir);
    }
}

// An interpreter that dies while the program runs on is said once on
// standard error; the program still ends as asked.
TEST_F(Running, AnInterpreterThatDiesLaterIsSaidOnce)
{
    auto child = vxtest::start({launcher(), "-displayname", "death-test"});
    ASSERT_TRUE(window_appears("death-test")) << child.err();
    std::vector<int> servers;
    ASSERT_TRUE(vxtest::wait_for([&] { return (servers = interpreters_of(child.pid)).size() == 1; }, 120s))
        << child.err();
    const std::string line = "Vostrelane. The DOZ server has ended: queries cannot run any more.\n";
    EXPECT_EQ(child.err().find(line), std::string::npos);
    kill(servers[0], SIGKILL);
    EXPECT_TRUE(vxtest::wait_for([&] { return child.err().find(line) != std::string::npos; }, 120s)) << child.err();
    kill(child.pid, SIGINT);
    vxtest::Result r;
    ASSERT_TRUE(child.wait(120s, r));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, line);
}

// Whether the message queue `msqid` is there.
bool queue_exists(int msqid)
{
    struct msqid_ds ds;
    return msgctl(msqid, IPC_STAT, &ds) == 0;
}

// SIGTERM ends the program as SIGINT does; SIGKILL gives it no chance, and
// its interpreter, left alone, removes what the program was given.  Either
// way no message queue or shared segment of the program stays.
TEST_F(Running, SigtermAndSigkillLeaveNoQueueNorSegment)
{
    for (int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig);
        std::string title = "ipc-test-" + std::to_string(sig);
        auto child = vxtest::start({launcher(), "-displayname", title});
        ASSERT_TRUE(window_appears(title.c_str())) << child.err();
        std::vector<int> servers;
        ASSERT_TRUE(vxtest::wait_for([&] { return (servers = interpreters_of(child.pid)).size() == 1; }, 120s))
            << child.err();
        int msqid = vxtest::queue_of(servers[0]);
        std::vector<int> segments = vxtest::segments_of(child.pid);
        ASSERT_GE(msqid, 0);
        ASSERT_TRUE(queue_exists(msqid));
        ASSERT_FALSE(segments.empty());
        kill(child.pid, sig);
        vxtest::Result r;
        ASSERT_TRUE(child.wait(120s, r));
        if (sig == SIGTERM) {
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.status, 0) << r.err;
        }
        EXPECT_TRUE(vxtest::wait_for([&] { return !queue_exists(msqid); }, 120s)) << "queue " << msqid;
        for (int shmid : segments) {
            struct shmid_ds ds;
            EXPECT_TRUE(vxtest::wait_for([&] { return shmctl(shmid, IPC_STAT, &ds) != 0; }, 120s))
                << "segment " << shmid;
        }
    }
}

}  // namespace
