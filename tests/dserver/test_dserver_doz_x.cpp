// Requests that run queries: a client with an interpreter connection of
// its own (started through the client library) has the server draw a
// query of the demo database, run a procedure with its CSV output, report
// the last query's codes; a second client's request that arrives while a
// drawing request waits for its data is answered without waiting for it;
// one row into a line graph is refused on every drawing request; a client
// killed at its procedure's prompt is no error of the program, and a
// client's interpreter or queue that goes while its request waits holds
// no one.  In run mode 0
// the query window borrows the client's interpreter for each request and
// has its own again afterwards.

#include "dserverkit.h"

#include "dypicture.h"

#include "qyhold.h"
#include "qytest.h"
#include "qyjam.h"
#include "vxtest_demo.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/msg.h>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vxclient::Client;

namespace {

const char demo_query[] = "DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE";

std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The state letter of process `pid` in /proc (R, S, T for stopped, Z...),
// or 0 when it cannot be read.
char process_state(pid_t pid)
{
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : 0;
}

class DozClient : public qytest::Interpreter {
protected:
    int cid = -1;
    std::unique_ptr<Client> client;

    void SetUp() override
    {
        qytest::Interpreter::SetUp();
        ASSERT_NO_FATAL_FAILURE(vxtest::ensure_demo());
        ASSERT_EQ(doz_init(&cid, "", "BRASK", DOZ_START_WORD), 0) << qytest::errors();
        ASSERT_NE(doz_create_buffer(cid, 200000), nullptr);
        ASSERT_EQ(doz_set_buffer_rows(cid, DOZ_DEFAULT_ROWS), 0);
        ASSERT_EQ(doz_querym(cid, "OPEN DEMO", DOZ_M_WAIT), 0);
        ASSERT_EQ(doz_error(cid), 0);
        pid_t pid = 0;
        int msqid = -1, shmid = -1;
        ASSERT_EQ(doz_get_server_details(cid, &pid, &msqid, &shmid), 0);
        client = std::make_unique<Client>(pid, msqid, shmid, doz_get_qbuffer(cid),
                                          static_cast<size_t>(doz_get_qbuffersize(cid)));
        ASSERT_TRUE(client->ready());
    }
    void TearDown() override
    {
        client.reset();
        qytest::Interpreter::TearDown();
    }
    // Another client's own interpreter connection, DEMO open: its id and
    // the interpreter's process, queue and shared buffer.
    struct Own {
        int cid = -1;
        pid_t pid = 0;
        int msqid = -1, shmid = -1;
    };
    static void open_own(Own *o)
    {
        ASSERT_EQ(doz_init(&o->cid, "", "BRASK", DOZ_START_WORD), 0) << qytest::errors();
        ASSERT_NE(doz_create_buffer(o->cid, 200000), nullptr);
        ASSERT_EQ(doz_querym(o->cid, "OPEN DEMO", DOZ_M_WAIT), 0);
        ASSERT_EQ(doz_get_server_details(o->cid, &o->pid, &o->msqid, &o->shmid), 0);
    }
    // The box a procedure's prompt puts up once it is on the screen, or 0
    // when none came within a minute.
    static Window prompt_box(Client &c)
    {
        Window box = 0;
        vxtest::wait_for(
            [&] {
                XSync(c.dpy, False);
                XErrorHandler before = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
                box = dskit::shown_named(c.dpy, DefaultRootWindow(c.dpy), "", c.server);
                XSync(c.dpy, False);
                XSetErrorHandler(before);
                return box != 0;
            },
            std::chrono::seconds(60));
        return box;
    }
    uint64_t new_graph(Client &c, int x = 5, int w = 90)
    {
        c.clear();
        c.type(dskit::GNEW);
        c.put32(8, x);
        c.put32(12, 5);
        c.put32(16, w);
        c.put32(20, 90);
        EXPECT_EQ(c.request(), 0);
        return c.get64(0);
    }
    void draw(Client &c, uint64_t graph, const std::string &text, int keep)
    {
        c.clear();
        c.type(dskit::GDRAW);
        c.put64(0, graph);
        c.putstr(8, text);
        c.put32(2012, keep);
    }
};

TEST_F(DozClient, DrawsQueriesAndRunsProceduresInRunMode3)
{
    const std::string dir = vxtest::temp_dir("dserver-doz");
    // The procedure the request names, found along VX_PROC_PATH.
    fs::create_directories(dir + "/procs");
    std::ofstream(dir + "/procs/DEPTS") << "table\nstartgraph\nendgraph\nstartquery\n\tdata\n"
                                            "\tquery DISPLAY DEPTNO, DNAME FROM DEPT\nendquery\n";
    vxtest::Options o;
    o.set_env["VX_PROC_PATH"] = dir + "/procs";
    auto server = dskit::start({"-tsledit", "-displayname", "dserver-doz"}, "doz", o);
    ASSERT_TRUE(server->running());
    Client &c = *client;
    ASSERT_EQ(c.connect(server->instance), 0);
    const uint64_t graph = new_graph(c, 1, 48);
    ASSERT_NE(graph, 0u);

    // The demo query drawn and kept.
    draw(c, graph, demo_query, 1);
    ASSERT_EQ(c.request(), 0) << server->child().err();
    EXPECT_EQ(c.keeps(), 1);
    EXPECT_EQ(c.focussed(), graph);

    // A second client's request sent while a drawing request runs is
    // answered without waiting for it: served, or busy (19) and served
    // when sent again; the drawing request succeeds.
    Client other;
    ASSERT_EQ(other.connect(server->instance), 0);
    const uint64_t second = new_graph(c, 51, 48);
    draw(c, second, "DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=20 SEQUENCE BY SDATE", 0);
    c.notify();
    other.clear();
    other.type(dskit::DSTATUS);
    other.notify();
    int id = -1, status = -1;
    ASSERT_TRUE(c.wait_ack(&id, &status));
    EXPECT_EQ(id, c.cid);
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(other.wait_ack(&id, &status));
    EXPECT_EQ(id, other.cid);
    EXPECT_TRUE(status == 0 || status == 19) << status;
    if (status == 19) {
        EXPECT_EQ(other.request_until_served(), 0);
    }
    EXPECT_EQ(other.get32(0), 3);  // dstatus's run mode

    // The window with the client's two graphs: the picture of the
    // documentation.  Each half shows a drawn graph: many colours.
    // The server's drawing reaches the X server after its answers, so the
    // window is read until both halves show it (bounded).
    const Window shown = vxclient::server_window(other.dpy, server->instance);
    dypic::Picture picture;
    auto colours_of = [&](int half) {
        std::set<long> colours;
        for (int y = 0; y < picture.height; y += 2)
            for (int x = half * picture.width / 2; x < (half + 1) * picture.width / 2; x += 2)
                colours.insert(picture.at(x, y));
        return colours.size();
    };
    vxtest::wait_for(
        [&] {
            picture = dypic::grab(other.dpy, shown);
            return picture.width > 100 && colours_of(0) >= 3 && colours_of(1) >= 3;
        },
        std::chrono::seconds(60));
    ASSERT_GT(picture.width, 100);
    for (int half = 0; half < 2; half++)
        EXPECT_GE(colours_of(half), 3u) << half;
    const char *images = getenv("VX_IMAGE_DIR");
    const std::string png = images ? std::string(images) + "/dserver.png" : dir + "/dserver.png";
    EXPECT_TRUE(dypic::save_png(picture, png)) << png;

    // Not the focussed graph; a query that fails and its codes; no rows.
    draw(c, graph, demo_query, 0);
    EXPECT_EQ(c.request(), 24);
    draw(c, second, "DISPLAY NOSUCH FROM SALES", 0);
    EXPECT_EQ(c.request(), 17);
    c.clear();
    c.type(dskit::TQLSTATUS);
    EXPECT_EQ(c.request(), 0);
    EXPECT_NE(c.get32(0) | c.get32(4) | c.get32(8), 0) << c.get32(0) << " " << c.get32(4) << " " << c.get32(8);
    draw(c, second, "DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=9999", 0);
    EXPECT_EQ(c.request(), 21);
    // An unterminated statement is refused before it reaches anything.
    draw(c, second, "", 0);
    memset(c.shm + 8 + 8, 'D', 2004);
    EXPECT_EQ(c.request(), 10);

    // A procedure with its comma-separated output; one that is not there.
    const std::string csv = dir + "/depts.csv";
    c.clear();
    c.type(dskit::PROCEDURE);
    c.putstr(0, "DEPTS");
    c.putstr(15, csv);
    c.put32(272, 1);
    EXPECT_EQ(c.request(), 0) << server->child().err();
    const std::string text = slurp(csv);
    EXPECT_NE(text.find("10"), std::string::npos) << text;
    EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 3) << text;
    c.clear();
    c.type(dskit::PROCEDURE);
    c.putstr(0, "NOSUCH");
    EXPECT_EQ(c.request(), 13);
    ASSERT_TRUE(server->running());

    // The client's own interpreter is its own again.
    EXPECT_EQ(doz_querym(cid, "PRINT 1", DOZ_M_WAIT), 0);
    EXPECT_EQ(doz_error(cid), 0);
    dskit::stop(*server);
}

// Procedure flags: 1 replays without prompts, 2 lowers run mode 3 to 4
// for the replay; neither asks for comma-separated output, which is
// written only where the request names a path.  A prompt that were asked
// would wait for the user, and the request would not be answered.
TEST_F(DozClient, ProcedureFlagsReplayWithoutPromptsAndWithoutCsvPath)
{
    const std::string dir = vxtest::temp_dir("dserver-flags");
    fs::create_directories(dir + "/procs");
    std::ofstream(dir + "/procs/ASK") << "table\nstartgraph\nendgraph\nstartquery\n\tdata\n"
                                         "\tprompt DEPTX Which department?\n"
                                         "\tquery DISPLAY DEPTNO, DNAME FROM DEPT\nendquery\n";
    vxtest::Options o;
    o.set_env["VX_PROC_PATH"] = dir + "/procs";
    auto server = dskit::start({"-tsledit", "-displayname", "dserver-flags"}, "flags", o);
    ASSERT_TRUE(server->running());
    Client &c = *client;
    ASSERT_EQ(c.connect(server->instance), 0);
    for (const int flags : {1, 3}) {
        SCOPED_TRACE(flags);
        c.clear();
        c.type(dskit::PROCEDURE);
        c.putstr(0, "ASK");
        c.put32(272, flags);
        c.notify();
        int id = -1, status = -1;
        ASSERT_TRUE(c.wait_ack(&id, &status, 60s)) << "no answer: a prompt was asked?\n" << server->child().err();
        EXPECT_EQ(status, 0) << server->child().err();
        c.clear();
        c.type(dskit::DSTATUS);
        ASSERT_EQ(c.request(), 0);
        EXPECT_EQ(c.get32(0), 3) << "the run mode is given back after the replay";
    }
    // No file appeared beside the procedure or in the working directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    dskit::stop(*server);
}

// A horizontal bar graph given a number beside a text by a query of the
// client's (gdraw) or by a procedure (request 1): answered 11 and 16, as
// gdata's rows are, kept or not; the other column order draws and is
// kept.  The graph's kind comes from gsetprop and from the procedure's
// format.
TEST_F(DozClient, HorizontalBarsRefuseANumberBesideATextOnEveryDrawingRequest)
{
    const std::string dir = vxtest::temp_dir("dserver-hbar");
    fs::create_directories(dir + "/procs");
    auto procedure = [&](const char *name, const char *query) {
        std::ofstream(dir + "/procs/" + name) << "graph\nstartgraph\nposition 5 5\nsize 90 90\norder 3\n"
                                                 "\tgraphtype 6\n\t;\nendgraph\nstartquery\n\tdata\n\tquery "
                                              << query << "\nendquery\n";
    };
    const char *refused = "DISPLAY BUDGET, DNAME FROM DEPT", *drawn = "DISPLAY DNAME, BUDGET FROM DEPT";
    procedure("HBREFUSED", refused);
    procedure("HBDRAWN", drawn);
    vxtest::Options o;
    o.set_env["VX_PROC_PATH"] = dir + "/procs";
    auto server = dskit::start({"-tsl", "-displayname", "dserver-hbar"}, "hbar", o);
    ASSERT_TRUE(server->running());
    Client &c = *client;
    ASSERT_EQ(c.connect(server->instance), 0);
    struct Case {
        const char *query;
        int keep;
        int status;
    } cases[] = {{refused, 0, 11}, {refused, 1, 11}, {drawn, 1, 0}};
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.query) + ", keep " + std::to_string(k.keep));
        const uint64_t graph = new_graph(c);
        ASSERT_NE(graph, 0u);
        c.clear();
        c.type(dskit::GSETPROP);
        c.put64(0, graph);
        c.put32(8, 0);  // graphtype
        c.put32(16, 1);
        c.put64(24, 6);
        ASSERT_EQ(c.request(), 0);
        draw(c, graph, k.query, k.keep);
        EXPECT_EQ(c.request(), k.status) << server->child().err();
        EXPECT_EQ(c.keeps(), k.status == 0 ? 1 : 0);
    }
    struct Run {
        const char *name;
        int status;
    } runs[] = {{"HBREFUSED", 16}, {"HBDRAWN", 0}};
    for (const Run &r : runs) {
        SCOPED_TRACE(r.name);
        c.clear();
        c.type(dskit::PROCEDURE);
        c.putstr(0, r.name);
        c.put32(272, 1);
        EXPECT_EQ(c.request(), r.status) << server->child().err();
        c.clear();
        c.type(dskit::DOP);
        ASSERT_EQ(c.request(), 0);
        EXPECT_EQ(c.keeps(), r.status == 0 ? 1 : 0);
    }
    ASSERT_TRUE(server->running());
    dskit::stop(*server);
}

// One row drawn into a line graph, which needs two: answered as a
// refusal on every drawing request, as rows a kind does not draw are:
// gdraw 11 (under -tsledit after the box that says why, closed here as
// the window manager's close does), a procedure 16; nothing kept.  The
// same requests with many rows draw and keep them.
TEST_F(DozClient, OneRowIntoALineGraphIsRefusedByEveryDrawingRequest)
{
    const std::string dir = vxtest::temp_dir("dserver-onerow");
    fs::create_directories(dir + "/procs");
    const char *one = "DISPLAY DEPTNO, BUDGET FROM DEPT WHERE DEPTNO=10";
    auto procedure = [&](const char *name, const char *query) {
        std::ofstream(dir + "/procs/" + name) << "graph\nstartgraph\nposition 5 5\nsize 90 90\norder 3\n"
                                                 "\tgraphtype 0\n\t;\nendgraph\nstartquery\n\tdata\n\tquery "
                                              << query << "\nendquery\n";
    };
    procedure("ONEROW", one);
    procedure("ROWS", demo_query);
    vxtest::Options o;
    o.set_env["VX_PROC_PATH"] = dir + "/procs";
    for (const std::string mode : {"-tsl", "-tsledit"}) {
        SCOPED_TRACE(mode);
        auto server = dskit::start({mode, "-displayname", "dserver-onerow"}, "onerow", o);
        ASSERT_TRUE(server->running());
        Client &c = *client;
        XSync(c.dpy, True);  // the answers of the server before
        ASSERT_EQ(c.connect(server->instance), 0);
        struct Case {
            const char *query;
            int keep, status;
        } cases[] = {{one, 0, 11}, {one, 1, 11}, {demo_query, 1, 0}};
        for (const Case &k : cases) {
            SCOPED_TRACE(std::string(k.query) + ", keep " + std::to_string(k.keep));
            const uint64_t graph = new_graph(c);
            ASSERT_NE(graph, 0u);
            draw(c, graph, k.query, k.keep);
            c.notify();
            XSync(c.dpy, False);
            if (mode == "-tsledit" && k.status != 0) {
                Window box = 0;
                ASSERT_TRUE(vxtest::wait_for([&] { return (box = dskit::error_box(c)) != 0; }, 60s))
                    << server->child().err();
                dskit::close_box(c.dpy, box);
            }
            int status = -1;
            ASSERT_TRUE(dskit::ack_closing_boxes(c, &status, 60s)) << server->child().err();
            EXPECT_EQ(status, k.status) << server->child().err();
            EXPECT_EQ(c.keeps(), k.status == 0 ? 1 : 0);
        }
        struct Run {
            const char *name;
            int status;
        } runs[] = {{"ONEROW", 16}, {"ROWS", 0}};
        for (const Run &r : runs) {
            SCOPED_TRACE(r.name);
            c.clear();
            c.type(dskit::PROCEDURE);
            c.putstr(0, r.name);
            c.put32(272, 1);
            c.notify();
            int status = -1;
            ASSERT_TRUE(dskit::ack_closing_boxes(c, &status, 60s)) << server->child().err();
            EXPECT_EQ(status, r.status) << server->child().err();
            c.clear();
            c.type(dskit::DOP);
            c.notify();
            ASSERT_TRUE(dskit::ack_closing_boxes(c, &status, 60s));
            ASSERT_EQ(status, 0);
            EXPECT_EQ(c.keeps(), r.status == 0 ? 1 : 0);
        }
        ASSERT_TRUE(server->running());
        dskit::stop(*server);
    }
}

// A client killed while a prompt box of its procedure is up, its queue
// removed as it goes (as its interpreter does when its client ends): the
// box goes, and the replay ends with the client, which is not an error of
// the program: nothing on standard error but the client's going, no
// "msgrcv failed".  The kill comes once the box is on the screen, and the
// queue is gone before it, every time.  Another client is served after.
TEST_F(DozClient, AClientKilledAtItsProcedurePromptLeavesNoErrorLine)
{
    const std::string dir = vxtest::temp_dir("dserver-prompt");
    fs::create_directories(dir + "/procs");
    std::ofstream(dir + "/procs/ASK") << "table\nstartgraph\nendgraph\nstartquery\n\tdata\n"
                                         "\tprompt DEPTX Which department?\n"
                                         "\tquery DISPLAY DEPTNO, DNAME FROM DEPT\nendquery\n";
    vxtest::Options o;
    o.set_env["VX_PROC_PATH"] = dir + "/procs";
    auto server = dskit::start({"-tsledit", "-displayname", "dserver-prompt"}, "prompt", o);
    ASSERT_TRUE(server->running());
    Client &c = *client;
    ASSERT_EQ(c.connect(server->instance), 0);
    // The killed client's own interpreter connection.
    Own own;
    ASSERT_NO_FATAL_FAILURE(open_own(&own));
    const int other = own.cid;
    const pid_t pid = own.pid;
    const int msqid = own.msqid, shmid = own.shmid;
    void *buffer = doz_get_qbuffer(other);
    const size_t size = static_cast<size_t>(doz_get_qbuffersize(other));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const std::string instance = server->instance;
    const pid_t killed = fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        close(ready[0]);
        Client k(pid, msqid, shmid, buffer, size);
        if (!k.ready() || k.connect(instance) != 0)
            _exit(1);
        k.clear();
        k.type(dskit::PROCEDURE);
        k.putstr(0, "ASK");
        k.notify();
        XSync(k.dpy, False);
        (void)!write(ready[1], "x", 1);
        int who = -1, status = -1;
        k.wait_ack(&who, &status, 600s);
        _exit(2);
    }
    close(ready[1]);
    char x = 0;
    ASSERT_EQ(read(ready[0], &x, 1), 1) << "the client did not send its request";
    close(ready[0]);
    const Window box = prompt_box(c);
    ASSERT_NE(box, 0u) << "no prompt box came\n" << server->child().err();
    ASSERT_EQ(msgctl(msqid, IPC_RMID, nullptr), 0);
    kill(killed, SIGKILL);
    waitpid(killed, nullptr, 0);
    c.clear();
    c.type(dskit::DSTATUS);
    EXPECT_EQ(c.request_until_served(), 0) << server->child().err();
    const std::string err = server->child().err();
    EXPECT_EQ(err.find("msgrcv"), std::string::npos) << err;
    EXPECT_EQ(err.find("msgsnd"), std::string::npos) << err;
    EXPECT_EQ(err.find("errno"), std::string::npos) << err;
    ASSERT_TRUE(server->running());
    dskit::stop(*server);
}

// A client whose queue is removed while a prompt box of its procedure is
// up (the client itself stays): once the box is answered (closed, as the
// window manager's close does) the replay's query cannot run, and the
// request is answered 16, procedure failed, not done.  Another client is
// served after.
TEST_F(DozClient, AProcedureWhoseQueueGoesAtItsPromptIsAnsweredFailed)
{
    const std::string dir = vxtest::temp_dir("dserver-prompt-queue");
    fs::create_directories(dir + "/procs");
    std::ofstream(dir + "/procs/ASK") << "table\nstartgraph\nendgraph\nstartquery\n\tdata\n"
                                         "\tprompt DEPTX Which department?\n"
                                         "\tquery DISPLAY DEPTNO, DNAME FROM DEPT\nendquery\n";
    vxtest::Options o;
    o.set_env["VX_PROC_PATH"] = dir + "/procs";
    auto server = dskit::start({"-tsledit", "-displayname", "dserver-pqueue"}, "pqueue", o);
    ASSERT_TRUE(server->running());
    Client &c = *client;
    ASSERT_EQ(c.connect(server->instance), 0);
    Own own;
    ASSERT_NO_FATAL_FAILURE(open_own(&own));
    const int other = own.cid;
    const pid_t pid = own.pid;
    const int msqid = own.msqid, shmid = own.shmid;
    Client k(pid, msqid, shmid, doz_get_qbuffer(other), static_cast<size_t>(doz_get_qbuffersize(other)));
    ASSERT_TRUE(k.ready());
    ASSERT_EQ(k.connect(server->instance), 0);
    k.clear();
    k.type(dskit::PROCEDURE);
    k.putstr(0, "ASK");
    k.notify();
    XSync(k.dpy, False);
    const Window box = prompt_box(c);
    ASSERT_NE(box, 0u) << "no prompt box came\n" << server->child().err();
    ASSERT_EQ(msgctl(msqid, IPC_RMID, nullptr), 0);
    dskit::close_box(c.dpy, box);
    int who = -1, status = -1;
    ASSERT_TRUE(k.wait_ack(&who, &status, 60s)) << server->child().err();
    EXPECT_EQ(status, 16) << server->child().err();
    c.clear();
    c.type(dskit::DSTATUS);
    EXPECT_EQ(c.request_until_served(), 0) << server->child().err();
    kill(pid, SIGKILL);
    doz_term(other);
    ASSERT_TRUE(server->running());
    dskit::stop(*server);
}

// A client's interpreter that goes while its gdraw waits for the statement
// (every other client answered 19, busy): killed, or its queue removed
// while it still runs.  The request ends with it and the others are
// served within seconds, a new client too, in both server run modes; the
// client whose interpreter went is answered 17, query failed, and nothing
// is said on standard error of a revision, an attach or a server that
// ended.  A queue removed while the request's attach waits for the
// interpreter is answered 10 with one line that says so.  Once the other
// client has been answered busy the interpreter is stopped (SIGSTOP): the
// wait lasts until the interpreter or its queue goes, every time.  (The
// database's write lock, held by a process of the test, slows a statement
// that writes; the demo query only reads, so a gdraw answered before the
// other client asked is sent again.)
TEST_F(DozClient, AClientsInterpreterThatGoesDuringItsGdrawHoldsNoOne)
{
    const std::string demo = vxtest::install_dir() + "/server/DEMO/doz.sqlite";
    for (const char *mode : {"-tsl", "-tsledit"}) {
        SCOPED_TRACE(mode);
        auto server = dskit::start({mode, "-displayname", "dserver-igone"}, "igone");
        ASSERT_TRUE(server->running());
        // The other client: a shared buffer alone.
        Client c;
        ASSERT_TRUE(c.ready());
        ASSERT_EQ(c.connect(server->instance), 0);
        for (const bool killed : {true, false}) {
            SCOPED_TRACE(killed ? "interpreter killed" : "queue removed");
            Own own;
            ASSERT_NO_FATAL_FAILURE(open_own(&own));
            const int other = own.cid;
            const pid_t pid = own.pid;
            const int msqid = own.msqid, shmid = own.shmid;
            Client k(pid, msqid, shmid, doz_get_qbuffer(other), static_cast<size_t>(doz_get_qbuffersize(other)));
            ASSERT_TRUE(k.ready());
            ASSERT_EQ(k.connect(server->instance), 0);
            const uint64_t graph = new_graph(k);
            ASSERT_NE(graph, 0u);
            qytest::Holder holder;
            ASSERT_TRUE(holder.hold(demo, 120s));
            draw(k, graph, demo_query, 0);
            k.notify();
            // A reader does not wait for the write lock: where the gdraw
            // was answered before the other client asked (a quick
            // statement), it is sent again until one is seen holding.
            ASSERT_TRUE(vxtest::wait_for(
                [&] {
                    c.clear();
                    c.type(dskit::DSTATUS);
                    if (c.request(10s) == 19)
                        return true;
                    int w = -1, s = -1;
                    if (k.ack_waiting() && k.wait_ack(&w, &s, 1s)) {
                        draw(k, graph, demo_query, 0);
                        k.notify();
                    }
                    return false;
                },
                60s))
                << "the gdraw did not hold the others\n"
                << server->child().err();
            ASSERT_EQ(kill(pid, SIGSTOP), 0);
            holder.release();
            if (killed)
                ASSERT_EQ(kill(pid, SIGKILL), 0);
            else
                ASSERT_EQ(msgctl(msqid, IPC_RMID, nullptr), 0);
            const auto gone = std::chrono::steady_clock::now();
            int who = -1, status = -1;
            ASSERT_TRUE(k.wait_ack(&who, &status, 10s)) << server->child().err();
            // 17 where the interpreter went inside the wait; 0 where its
            // answer had come before the stop and the others were held by
            // the drawing alone (a slow machine).  Either way it is answered.
            EXPECT_TRUE(status == 17 || status == 0) << status;
            c.clear();
            c.type(dskit::DSTATUS);
            EXPECT_EQ(c.request(10s), 0) << server->child().err();
            Client fresh;
            ASSERT_TRUE(fresh.ready());
            ASSERT_EQ(fresh.connect(server->instance, 32, 10s), 0);
            fresh.clear();
            fresh.type(dskit::DSTATUS);
            EXPECT_EQ(fresh.request(10s), 0);
            EXPECT_LT(std::chrono::steady_clock::now() - gone, 10s);
            kill(pid, SIGKILL);
            doz_term(other);
        }
        {
            // The queue removed while the attach waits for the interpreter
            // (stopped before the request, so that the attach's message
            // stays on the queue): answered 10, with one line.
            SCOPED_TRACE("queue removed during the attach");
            Own own;
            ASSERT_NO_FATAL_FAILURE(open_own(&own));
            const int other = own.cid;
            const pid_t pid = own.pid;
            const int msqid = own.msqid, shmid = own.shmid;
            Client k(pid, msqid, shmid, doz_get_qbuffer(other), static_cast<size_t>(doz_get_qbuffersize(other)));
            ASSERT_TRUE(k.ready());
            ASSERT_EQ(k.connect(server->instance), 0);
            const uint64_t graph = new_graph(k);
            // Stopped, not only signalled: an interpreter still waiting in
            // its receive would be handed the attach's message.
            ASSERT_EQ(kill(pid, SIGSTOP), 0);
            ASSERT_TRUE(vxtest::wait_for([&] { return process_state(pid) == 'T'; }, 60s));
            draw(k, graph, demo_query, 0);
            k.notify();
            XFlush(k.dpy);
            struct msqid_ds q {};
            ASSERT_TRUE(vxtest::wait_for([&] { return msgctl(msqid, IPC_STAT, &q) == 0 && q.msg_qnum > 0; }, 60s))
                << server->child().err();
            ASSERT_EQ(msgctl(msqid, IPC_RMID, nullptr), 0);
            int who = -1, status = -1;
            ASSERT_TRUE(k.wait_ack(&who, &status, 10s)) << server->child().err();
            EXPECT_EQ(status, 10);
            c.clear();
            c.type(dskit::DSTATUS);
            EXPECT_EQ(c.request(10s), 0) << server->child().err();
            kill(pid, SIGKILL);
            doz_term(other);
        }
        const std::string err = server->child().err();
        for (const char *line : {"revision", "Cannot start or attach", "has ended", "Query:", "DOZ"})
            EXPECT_EQ(err.find(line), std::string::npos) << err;
        const std::string once = "its interpreter connection or shared buffer cannot be used";
        EXPECT_NE(err.find(once), std::string::npos) << err;
        EXPECT_EQ(err.find(once), err.rfind(once)) << err;
        ASSERT_TRUE(server->running());
        dskit::stop(*server);
    }
}

// The user asks for a new view (Ctrl-V in the display's menus, its
// confirmation relaxed; run mode 0, where the menu offers it), which
// deletes every graph, while a client's gdata waits for the display to
// take its data.  The X server is grabbed while the request and the keys
// are sent, so that the keys reach the program before the notice of new
// data it sends itself while it handles the request: the new view comes
// inside the wait every time.  The graph named is gone: answered 14, no
// such graph (a new graph made where it lay is not it), and the program
// goes on, with no error line; under the sanitizer a read of the deleted
// graph would end it.
TEST_F(DozClient, AGraphDeletedWhileItsDataWaitsForTheDisplayIsAnswered14)
{
    vxtest::Options o;
    o.set_env["QYUSER"] = "BRASK";
    auto server = dskit::start({"-xrm", "*relaxedConfirmation: True", "-displayname", "dserver-gone"}, "gone", o);
    ASSERT_TRUE(server->running());
    Client &c = *client;
    ASSERT_EQ(c.connect(server->instance), 0);
    c.clear();
    c.type(dskit::DOP);
    c.put32(0, 5);
    ASSERT_EQ(c.request(), 0);
    std::vector<std::pair<double, double>> rows;
    for (int i = 0; i < 20; i++)
        rows.emplace_back(i, i % 7);
    const std::vector<unsigned char> data = dskit::full_buffer(rows);
    auto put_gdata = [&](uint64_t graph, int keep) {
        c.clear();
        c.type(dskit::GDATA);
        c.put64(0, graph);
        c.put32(8, keep);
        c.put32(12, static_cast<int32_t>(rows.size()));
        c.put32(16, static_cast<int32_t>(data.size()));
        memcpy(c.shm + 4096, data.data(), data.size());
    };
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        // A graph that keeps data (the menu offers a new view then), and
        // the graph the deleted data is sent to.
        put_gdata(new_graph(c, 5, 40), 1);
        ASSERT_EQ(c.request(), 0) << server->child().err();
        const uint64_t graph = new_graph(c, 50, 40);
        ASSERT_NE(graph, 0u);
        put_gdata(graph, 0);
        Display *d = c.dpy;
        Window child = 0;
        int x = 0, y = 0;
        XWindowAttributes a{};
        ASSERT_TRUE(XGetWindowAttributes(d, c.server, &a));
        XTranslateCoordinates(d, c.server, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        const KeyCode control = XKeysymToKeycode(d, XK_Control_L), v = XKeysymToKeycode(d, XK_v);
        XGrabServer(d);
        c.notify();
        XTestFakeMotionEvent(d, DefaultScreen(d), x + a.width / 2, y + a.height / 2, 0);
        XSetInputFocus(d, c.server, RevertToPointerRoot, CurrentTime);
        XTestFakeKeyEvent(d, control, True, 0);
        XTestFakeKeyEvent(d, v, True, 0);
        XTestFakeKeyEvent(d, v, False, 0);
        XTestFakeKeyEvent(d, control, False, 0);
        XUngrabServer(d);
        XSync(d, False);
        int who = -1, status = -1;
        ASSERT_TRUE(c.wait_ack(&who, &status, 60s)) << server->child().err();
        EXPECT_EQ(status, 14) << server->child().err();
        // The new view holds the one new graph it made.
        c.clear();
        c.type(dskit::DOP);
        ASSERT_EQ(c.request(), 0);
        EXPECT_EQ(c.graphs(), 1);
    }
    XSetInputFocus(c.dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(c.dpy, False);
    ASSERT_TRUE(server->running()) << server->child().err();
    // The data done away with is no fault of the program's.
    EXPECT_EQ(server->child().err().find("not in archive"), std::string::npos) << server->child().err();
    const vxtest::Result ended = dskit::stop(*server);
    EXPECT_EQ(ended.status, 0) << ended.err;
}

// The interpreter the program itself started, or -1.
int own_interpreter(int parent)
{
    int found = -1;
    for (const fs::directory_entry &e : fs::directory_iterator("/proc")) {
        const int pid = atoi(e.path().filename().c_str());
        if (pid <= 0)
            continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos || line.find("(tqlserver)") == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && state != "Z")
            found = pid;
    }
    return found;
}

TEST_F(DozClient, RunMode0BorrowsTheClientsInterpreterPerRequest)
{
    vxtest::Options o;
    o.set_env["QYUSER"] = "BRASK";
    auto server = dskit::start({"-displayname", "dserver-mode0"}, "mode0", o);
    ASSERT_TRUE(server->running());
    const int own = own_interpreter(server->child().pid);
    ASSERT_GT(own, 0);
    Client &c = *client;
    ASSERT_EQ(c.connect(server->instance), 0);
    const uint64_t graph = new_graph(c);
    draw(c, graph, demo_query, 0);
    EXPECT_EQ(c.request(), 0) << server->child().err();
    // A client with only a segment has no interpreter to lend.
    Client bare;
    ASSERT_EQ(bare.connect(server->instance), 0);
    bare.clear();
    bare.type(dskit::DOP);
    EXPECT_EQ(bare.request(), 10);
    // dterm in run mode 0 is answered and the program stays.
    c.clear();
    c.type(dskit::DTERM);
    EXPECT_EQ(c.request(), 0);
    ASSERT_TRUE(server->running());
    EXPECT_EQ(own_interpreter(server->child().pid), own);
    // The program ends its own interpreter, and only that, at its end.
    vxtest::Result r = dskit::stop(*server);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(vxtest::wait_for([&] { return kill(own, 0) != 0; }, 60s));
    EXPECT_EQ(doz_querym(cid, "PRINT 1", DOZ_M_WAIT), 0);
    EXPECT_EQ(doz_error(cid), 0);
}

// A client whose interpreter cannot be reached once the checks are passed
// (its queue full): that request is answered 10 and the server serves the
// next ones, in a server run mode and in the query window's, whose own
// interpreter stays.  The attach used to end the whole program.
TEST_F(DozClient, AnAttachTheInterpreterCannotTakeIsAnsweredAndTheServerGoesOn)
{
    pid_t pid = 0;
    int msqid = -1, shmid = -1;
    ASSERT_EQ(doz_get_server_details(cid, &pid, &msqid, &shmid), 0);
    struct Case {
        const char *what;
        std::vector<std::string> args;
    } cases[] = {
        {"run mode 3", {"-tsledit", "-displayname", "dserver-jam3"}},
        {"run mode 0", {"-displayname", "dserver-jam0"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        vxtest::Options o;
        o.set_env["QYUSER"] = "BRASK";
        auto server = dskit::start(k.args, "jam", o);
        ASSERT_TRUE(server->running());
        const int own = own_interpreter(server->child().pid);
        // A client of its own a server: the ending server's answers stay
        // with the one before.
        Client c(pid, msqid, shmid, doz_get_qbuffer(cid), static_cast<size_t>(doz_get_qbuffersize(cid)));
        ASSERT_TRUE(c.ready());
        ASSERT_EQ(c.connect(server->instance), 0);
        const uint64_t graph = new_graph(c);
        {
            qytest::QueueJam jam(msqid);
            ASSERT_TRUE(jam.full());
            draw(c, graph, demo_query, 0);
            EXPECT_EQ(c.request(), 10);
            ASSERT_TRUE(server->running()) << server->child().err();
        }
        EXPECT_NE(server->child().err().find("its interpreter connection or shared buffer cannot be used"),
                  std::string::npos)
            << server->child().err();
        draw(c, graph, demo_query, 0);
        EXPECT_EQ(c.request(), 0) << server->child().err();
        c.clear();
        c.type(dskit::DSTATUS);
        EXPECT_EQ(c.request(), 0);
        EXPECT_EQ(own_interpreter(server->child().pid), own);
        vxtest::Result r = dskit::stop(*server);
        EXPECT_EQ(r.status, 0) << r.err;
        // The client's interpreter is its own again.
        EXPECT_EQ(doz_querym(cid, "PRINT 1", DOZ_M_WAIT), 0);
        EXPECT_EQ(doz_error(cid), 0);
    }
}

}  // namespace
