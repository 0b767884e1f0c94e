// The query manager against the installed interpreter, without X: the mode
// word and the result of every mode combination, the error modes, Stop,
// the query handlers, attaching, and the waits.

#include "qykit.h"

#include "dozrow.h"
#include "qyjam.h"

#include <csignal>
#include <memory>
#include <cstring>
#include <sys/wait.h>

using namespace std::chrono_literals;
using qykit::Event;
using qykit::Manager;

namespace {

// Copies four bytes at a byte offset into an int32_t, so offsets such as 22 need no alignment; the
// bytes are read in host order.
int32_t int_at(const void *b, size_t at)
{
    int32_t v;
    memcpy(&v, static_cast<const char *>(b) + at, 4);
    return v;
}
// The same as int_at for a two-byte value, so odd offsets such as 12 or 22 can be read without
// alignment.
int16_t short_at(const void *b, size_t at)
{
    int16_t v;
    memcpy(&v, static_cast<const char *>(b) + at, 2);
    return v;
}
// Reads one raw byte at the offset; the Write case uses it for the presence byte at 12 and the
// untouched fill byte at 0.
unsigned char byte_at(const void *b, size_t at) { return static_cast<const unsigned char *>(b)[at]; }

// ---- modes ------------------------------------------------------------------

struct ModeCase {
    // Both are the QY_ constants passed as the second and third arguments of qymgr_qy_query.
    int exec, buffer;
    // Compared only after masking with DOZ_SERVER_MASK; the bits outside the mask are checked
    // separately against DOZ_M_SIGNAL_DONE.
    uint32_t wire;  // what the interpreter receives (the server's bits)
};
// Four exec modes times four buffer modes gives the 16 entries; Simple and AsIs always expect the
// same word for a given exec mode.
const ModeCase mode_cases[] = {
    {QY_NOWAIT, QY_SIMPLE, 0x010},  {QY_NOWAIT, QY_ASIS, 0x010},  {QY_NOWAIT, QY_FULL, 0x01B},
    {QY_NOWAIT, QY_WRITE, 0x011},   {QY_WAIT, QY_SIMPLE, 0x000},  {QY_WAIT, QY_ASIS, 0x000},
    {QY_WAIT, QY_FULL, 0x00B},      {QY_WAIT, QY_WRITE, 0x001},   {QY_BGROUND, QY_SIMPLE, 0x000},
    {QY_BGROUND, QY_ASIS, 0x000},   {QY_BGROUND, QY_FULL, 0x00B}, {QY_BGROUND, QY_WRITE, 0x001},
    {QY_NOEVAL, QY_SIMPLE, 0x110},  {QY_NOEVAL, QY_ASIS, 0x110},  {QY_NOEVAL, QY_FULL, 0x11B},
    {QY_NOEVAL, QY_WRITE, 0x111},
};

// One query per combination of exec and buffer mode, checking the word sent, the event-loop use,
// the handler events and where the two rows land in the buffer.
TEST_F(Manager, EveryModeCombinationSendsItsWordAndGetsItsResult)
{
    start_own();
    for (const ModeCase &c : mode_cases) {
        SCOPED_TRACE("exec " + std::to_string(c.exec) + " buffer " + std::to_string(c.buffer));
        // Records and handlers are reset on each pass so that the size checks below see only this
        // combination's query.
        qykit::reset_records();
        qymgr_qy_set_handler(qykit::default_handler);
        qymgr_qy_set_querym(qykit::watching_querym);
        qymgr_qy_set_ui(&qykit::recording_ui);
        void *qb = qymgr_qy_buffer();
        memset(qb, 0x5a, 64);  // what a query that writes nothing leaves

        // Row: long (0..3), short (4..5), row size 8 bare; with presence
        // bytes long at 4, short at 10, row size 12.
        void *r = qymgr_qy_query("TEST ROWS 2 long, short", c.exec, c.buffer, QY_REPORT);
        // The query hands back the manager's own buffer, the same pointer qymgr_qy_buffer
        // returned.
        EXPECT_EQ(r, qb);
        ASSERT_EQ(qykit::sent().size(), 1u);
        EXPECT_EQ(qykit::sent()[0].modes & DOZ_SERVER_MASK, c.wire);
        // Apart from the server bits, the only bit sent is DOZ_M_SIGNAL_DONE, whatever the mode.
        EXPECT_EQ(qykit::sent()[0].modes & ~DOZ_SERVER_MASK, DOZ_M_SIGNAL_DONE);
        EXPECT_TRUE(qykit::boxes().empty());
        EXPECT_EQ(qymgr_qy_ok(), 1);

        // NoWait and NoEval must return without a single pump; Wait and BGround must pump at least
        // once.
        const bool waits = c.exec == QY_WAIT || c.exec == QY_BGROUND;
        EXPECT_EQ(qykit::pumps() > 0, waits) << "only Wait and BGround run the event loop";

        const bool noeval = c.exec == QY_NOEVAL;
        if (c.buffer == QY_FULL) {
            // The table at the head of the only buffer, then the end.
            // Rows of 12 bytes with presence bytes, after a table of 3 entries.
            const auto &ev = qykit::default_events();
            ASSERT_EQ(ev.size(), 2u);
            // Worked numbers: with NoEval no rows, so 192 bytes; otherwise 2 rows of 12 bytes
            // each, 192 + 24 = 216. The type reported is that of the first column, long.
            EXPECT_EQ(ev[0], (Event{QY_EVENT_EOB, noeval ? 0 : 2, noeval ? 192 : 192 + 2 * 12, DOZ_T_LONG}));
            EXPECT_EQ(ev[1].event, QY_EVENT_OK);
            EXPECT_EQ(ev[1].rows, noeval ? 0 : 2);
            EXPECT_EQ(ev[1].bytes, 0);
            // Only the Full mode counts as having returned data to a handler.
            EXPECT_EQ(qymgr_qy_returned_data(), 1);
        } else {
            EXPECT_TRUE(qykit::default_events().empty()) << "no handler for Simple, AsIs and Write";
            EXPECT_EQ(qymgr_qy_returned_data(), 0);
            // NoEval writes nothing for Write but marks Simple and AsIs buffers empty; evaluated
            // queries place the first row at offset 12 for Write and 8 otherwise.
            if (noeval && c.buffer == QY_WRITE) {
                EXPECT_EQ(byte_at(qb, 0), 0x5a) << "a Write buffer is left as the caller filled it";
            } else if (noeval) {
                EXPECT_EQ(short_at(qb, 0), DOZ_EMPTY_MARK);
            } else if (c.buffer == QY_WRITE) {
                // With presence bytes the row starts at 12: presence byte at 12, long at 12 + 4 =
                // 16, short at 12 + 10 = 22.
                EXPECT_EQ(byte_at(qb, 12), 1);
                EXPECT_EQ(int_at(qb, 16), 100);
                EXPECT_EQ(short_at(qb, 22), 110);
            } else {
                // Bare rows start at 8: long at 8 + 0, short at 8 + 4 = 12.
                EXPECT_EQ(int_at(qb, 8), 100);
                EXPECT_EQ(short_at(qb, 12), 110);
            }
        }
        // NoEval reports 0 rows; every evaluated query reports the 2 rows it asked for.
        EXPECT_EQ(qymgr_qy_rows(), noeval ? 0 : 2);
    }
}

// Only an override of 1 changes the word; 0 and -1 both give NoWait's plain 0x010 from mode_cases.
TEST_F(Manager, InteractiveOverrideAddsOrClearsItsBit)
{
    start_own();
    const struct {
        int value;
        uint32_t wire;
    } cases[] = {{1, 0x090}, {0, 0x010}, {-1, 0x010}};
    for (auto c : cases) {
        // Cleared per case so that index 0 is this case's query.
        qykit::sent().clear();
        qymgr_qy_interactive(c.value);
        qymgr_qy_query("PRINT 1", QY_NOWAIT, QY_SIMPLE, QY_REPORT);
        ASSERT_EQ(qykit::sent().size(), 1u);
        EXPECT_EQ(qykit::sent()[0].modes & DOZ_SERVER_MASK, c.wire) << "override " << c.value;
        // PRINT 1 writes its value at the head of the buffer, showing that the query still ran.
        EXPECT_EQ(int_at(qymgr_qy_buffer(), 0), 1);
    }
}

TEST_F(Manager, DebugLogNamesTheModesAndText)
{
    start_own();
    // Turned off again before the capture stops, so no later query in the process writes a log
    // line.
    qymgr_qy_debugging = 1;
    qykit::StderrCapture cap;
    qymgr_qy_query("PRINT 5", QY_BGROUND, QY_FULL, QY_WARN);
    qymgr_qy_debugging = 0;
    std::string err = cap.stop();
    // Only the part after the first closing parenthesis is pinned down: the exec, buffer and error
    // modes by name, then the text.
    EXPECT_NE(err.find(") (BGround,Full,Warn) PRINT 5\n"), std::string::npos) << err;
    // The line must start with the opening parenthesis; its contents are not checked.
    EXPECT_EQ(err[0], '(');
}

// ---- errors -------------------------------------------------------------------

// A failure: a text the interpreter refuses, or codes the test puts into
// the status block after a query (the texts still come from the
// interpreter).
struct ErrorCase {
    const char *what;
    const char *text;
    int codes[3];  // forced; all 0: the interpreter's own
    // Message number of the box the Report mode is expected to show.
    int box;
    // Null-terminated within the three slots; each non-null entry must appear exactly once, in
    // this order.
    const char *stderr_lines[3];  // prefixes printed by Warn, in order
};
// Query code wins: any case with a non-zero first code expects box 4; database alone gives 6,
// database with filer gives 5.
const ErrorCase error_cases[] = {
    {"query error", "NOT A STATEMENT", {0, 0, 0}, 4, {"Query: ", nullptr, nullptr}},
    {"database error", "PRINT 1", {0, 5, 0}, 6, {"Dbase: ", nullptr, nullptr}},
    {"database and filer", "PRINT 1", {0, 5, 9}, 5, {"Dbase: ", "Filer: ", nullptr}},
    {"all three", "PRINT 1", {3, 5, 9}, 4, {"Query: ", "Dbase: ", "Filer: "}},
};

// Installs a hook run after each query that overwrites the status block with the case's codes;
// with all codes zero it removes the hook so an earlier case's codes don't leak into this one.
void force_codes(const ErrorCase &c)
{
    if (c.codes[0] || c.codes[1] || c.codes[2]) {
        // The lambda holds c by reference; the cases live in the static array, so the reference
        // outlives the hook.
        qykit::after_querym() = [&c](const char *) {
            int st[6] = {1, c.codes[0], c.codes[1], c.codes[2], 0, 0};
            set_qstatus(st);
        };
    } else {
        qykit::after_querym() = nullptr;
    }
}

TEST_F(Manager, ReportShowsTheBoxThatFitsTheCodes)
{
    start_own();
    for (const ErrorCase &c : error_cases) {
        SCOPED_TRACE(c.what);
        qykit::boxes().clear();
        force_codes(c);
        qymgr_qy_query(c.text, QY_NOWAIT, QY_SIMPLE, QY_REPORT);
        EXPECT_EQ(qymgr_qy_ok(), 0);
        ASSERT_EQ(qykit::boxes().size(), 1u);
        const qykit::Box &b = qykit::boxes()[0];
        EXPECT_EQ(b.message, c.box);
        char q[82], d[82], f[82];
        // Fetches the three texts of the last query into 82-byte buffers, to compare with what the
        // box shows.
        query_mess(q, d, f);
        // The interpreter's own failure has its text; forced codes may have none.
        const bool own = !c.codes[0] && !c.codes[1] && !c.codes[2];
        if (c.box == 4) {
            EXPECT_EQ(b.text1, q);
            EXPECT_TRUE(!own || !b.text1.empty());
        } else {
            EXPECT_EQ(b.text1, d);
            EXPECT_EQ(b.text2, c.box == 5 ? std::string(f) : "");
        }
    }
}

TEST_F(Manager, ATextTooLongToSendIsReportedWithoutWaiting)
{
    start_own();
    // A text of 6006 characters, which the manager refuses before sending.
    std::string text = "PRINT " + std::string(6000, '1');
    qymgr_qy_query(text.c_str(), QY_WAIT, QY_FULL, QY_REPORT);
    EXPECT_EQ(qymgr_qy_ok(), 0);
    ASSERT_EQ(qykit::boxes().size(), 1u);
    EXPECT_EQ(qykit::boxes()[0].message, 4);
    // Refused before any wait, so the event loop never ran and no Full handler event came.
    EXPECT_EQ(qykit::pumps(), 0);
    EXPECT_TRUE(qykit::default_events().empty());
    // The next query succeeding shows the refusal left the manager idle, not stuck in a query.
    qymgr_qy_query("PRINT 2", QY_WAIT, QY_SIMPLE, QY_REPORT);
    EXPECT_EQ(qymgr_qy_ok(), 1);
}

TEST_F(Manager, WarnPrintsOneLinePerNonZeroCode)
{
    start_own();
    for (const ErrorCase &c : error_cases) {
        SCOPED_TRACE(c.what);
        force_codes(c);
        qykit::StderrCapture cap;
        qymgr_qy_query(c.text, QY_NOWAIT, QY_SIMPLE, QY_WARN);
        std::string err = cap.stop();
        EXPECT_EQ(qymgr_qy_ok(), 0);
        EXPECT_TRUE(qykit::boxes().empty());
        // Each search starts after the end of the previous matched line, so the prefixes must come
        // in the case's order.
        size_t at = 0;
        for (const char *prefix : c.stderr_lines) {
            if (!prefix)
                break;
            size_t p = err.find(prefix, at);
            ASSERT_NE(p, std::string::npos) << prefix << " missing or out of order in:\n" << err;
            at = err.find('\n', p);
            ASSERT_NE(at, std::string::npos);
            if (!c.codes[0] && !c.codes[1] && !c.codes[2]) {
                // For the interpreter's own failure the line holds more than the bare prefix.
                EXPECT_GT(at, p + strlen(prefix)) << "the interpreter's text follows";
            }
        }
        // A prefix not in the case must not appear at all, and an expected one exactly once.
        for (const char *prefix : {"Query: ", "Dbase: ", "Filer: "}) {
            size_t n = 0;
            for (size_t p = err.find(prefix); p != std::string::npos; p = err.find(prefix, p + 1))
                n++;
            bool expected = false;
            for (const char *e : c.stderr_lines)
                expected = expected || (e && strcmp(e, prefix) == 0);
            EXPECT_EQ(n, expected ? 1u : 0u) << prefix;
        }
    }
}

// Counts calls and keeps the three codes of the last call; both are global so the filter can be a
// plain function pointer.
int filter_calls = 0;
int filter_codes[3];
int accept_all(int a, int b, int c)
{
    filter_calls++;
    filter_codes[0] = a;
    filter_codes[1] = b;
    filter_codes[2] = c;
    // Returning 0 makes the failure count as success: qymgr_qy_ok gives 1 and no box appears.
    return 0;
}
// Returning 1 leaves the failure to be reported as usual.
int accept_none(int, int, int) { return 1; }

TEST_F(Manager, IgnoreAndTheErrorFilterSilenceAFailure)
{
    start_own();
    // Ignore silences the failure without any filter set, yet qymgr_qy_ok still reports it.
    qymgr_qy_query("NOT A STATEMENT", QY_NOWAIT, QY_SIMPLE, QY_IGNORE);
    EXPECT_EQ(qymgr_qy_ok(), 0);
    EXPECT_TRUE(qykit::boxes().empty());

    qymgr_qy_set_error_filter(accept_all);
    qymgr_qy_query("NOT A STATEMENT", QY_NOWAIT, QY_SIMPLE, QY_REPORT);
    EXPECT_EQ(qymgr_qy_ok(), 1) << "accepted by the filter";
    EXPECT_TRUE(qykit::boxes().empty());
    EXPECT_EQ(filter_calls, 1);
    // A refused statement has a query code but no database code.
    EXPECT_NE(filter_codes[0], 0);
    EXPECT_EQ(filter_codes[1], 0);

    qymgr_qy_set_error_filter(accept_none);
    qymgr_qy_query("NOT A STATEMENT", QY_NOWAIT, QY_SIMPLE, QY_REPORT);
    EXPECT_EQ(qymgr_qy_ok(), 0);
    EXPECT_EQ(qykit::boxes().size(), 1u);

    // A successful query never asks the filter.
    filter_calls = 0;
    qymgr_qy_set_error_filter(accept_all);
    qymgr_qy_query("PRINT 1", QY_NOWAIT, QY_SIMPLE, QY_REPORT);
    EXPECT_EQ(filter_calls, 0);
}

// ---- Stop ------------------------------------------------------------------------

TEST_F(Manager, StopEndsALongQueryAndTheManagerGoesOn)
{
    start_own();
    // Pressed from inside the wait, after some turns of the loop.
    qykit::on_pump() = [] {
        // Pressed on the third turn of the loop, while the held query is still waiting.
        if (qykit::pumps() == 3)
            qymgr_qy_press_stop();
    };
    qymgr_qy_query("TEST HOLD", QY_BGROUND, QY_FULL, QY_REPORT);
    EXPECT_EQ(qymgr_qy_stopped(), 1);
    EXPECT_EQ(qymgr_qy_ok(), 0);
    EXPECT_TRUE(qykit::boxes().empty()) << "a stop is not reported";
    EXPECT_TRUE(qykit::default_events().empty()) << "no buffer came, so no end event";

    // The hook is removed so the second query is not stopped too.
    qykit::on_pump() = nullptr;
    qymgr_qy_query("TEST ROWS 3 long", QY_WAIT, QY_FULL, QY_REPORT);
    EXPECT_EQ(qymgr_qy_stopped(), 0);
    EXPECT_EQ(qymgr_qy_ok(), 1);
    ASSERT_EQ(qykit::default_events().size(), 2u);
    EXPECT_EQ(qykit::default_events()[1].event, QY_EVENT_OK);
}

TEST_F(Manager, StopPressedBeforeTheQueryWaitsIsDeliveredWhenItDoes)
{
    start_own();
    // No query is waiting, so the press is kept until the next wait.
    qymgr_qy_press_stop();  // nothing installed yet
    qymgr_qy_query("TEST HOLD", QY_WAIT, QY_SIMPLE, QY_REPORT);
    EXPECT_EQ(qymgr_qy_stopped(), 1);

    // The stop was used up: the next query runs to its end.
    qymgr_qy_query("TEST ROWS 1 long", QY_BGROUND, QY_SIMPLE, QY_REPORT);
    EXPECT_EQ(qymgr_qy_stopped(), 0);
    EXPECT_EQ(qymgr_qy_ok(), 1);
}

TEST_F(Manager, StopInsideTheBufferHandlerTakesEffectAfterIt)
{
    start_own();
    // 100 rows per buffer: 5000 rows make 50 buffers, so fewer than 50 events shows the stop cut
    // the query short.
    qymgr_qy_set_buffer_rows(100);
    int aborted_inside = -1;
    qykit::in_default_handler() = [&](int event) {
        // Only at the first buffer, so the stop is pressed once.
        if (event == QY_EVENT_EOB && qykit::default_events().size() == 1) {
            qymgr_qy_press_stop();
            // Still delivering: the interpreter has not been told.
            aborted_inside = qymgr_qy_stopped();
        }
    };
    qymgr_qy_query("TEST ROWS 5000 long", QY_BGROUND, QY_FULL, QY_REPORT);
    // Back to 0 so later tests get the default row count.
    qymgr_qy_set_buffer_rows(0);
    EXPECT_EQ(aborted_inside, 0);
    EXPECT_EQ(qymgr_qy_stopped(), 1);
    const auto &ev = qykit::default_events();
    ASSERT_GE(ev.size(), 2u);
    EXPECT_LT(ev.size(), 50u) << "stopped long before the 50 buffers";
    EXPECT_EQ(ev.back().event, QY_EVENT_STOPPED);
}

// The interpreter forgets a stop that reaches it before it has begun the
// statement.  Held stopped while the query waits in its queue, it gets the
// stop pressed in the wait (and the loop's repeat of it) before it reads
// the statement; resumed, it makes its 50 buffers, all taken in one turn
// of the wait.  The stop is told again at the first buffer, so that no
// other follows it.
TEST_F(Manager, StopTheInterpreterForgotIsToldAgainAtTheFirstBuffer)
{
    start_own();
    qymgr_qy_set_buffer_rows(100);
    pid_t pid = -1;
    int msqid = -1, shmid = -1;
    ASSERT_EQ(doz_get_server_details(qymgr_qy_connection(), &pid, &msqid, &shmid), 0);
    ASSERT_GT(pid, 0);
    // Holds the interpreter so that the press on the first turn reaches it before it reads the
    // statement.
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    qykit::on_pump() = [pid] {
        if (qykit::pumps() == 1) {
            qymgr_qy_press_stop();
        } else if (qykit::pumps() == 2) {
            // Resumed on the second turn, then the loop is drained until the query is no longer
            // busy.
            kill(pid, SIGCONT);
            // Every buffer taken in this one turn, as a busy event loop
            // takes the messages that are there each time it looks.
            while (query_busy() > 0)
                qymgr_headless_ui()->process_event();
        }
    };
    qymgr_qy_query("TEST ROWS 5000 long", QY_BGROUND, QY_FULL, QY_REPORT);
    // Resumes the interpreter in case the query ended before the second turn, so it is not left
    // stopped.
    kill(pid, SIGCONT);  // whatever came of the query
    qymgr_qy_set_buffer_rows(0);
    EXPECT_EQ(qymgr_qy_stopped(), 1);
    const auto &ev = qykit::default_events();
    // The repeated stop at the first buffer allows exactly that buffer and the end event.
    ASSERT_EQ(ev.size(), 2u) << "one buffer, then the end";
    EXPECT_EQ(ev[0].event, QY_EVENT_EOB);
    EXPECT_EQ(ev[1].event, QY_EVENT_STOPPED);

    // The manager goes on: the next query runs to its end.
    qykit::on_pump() = nullptr;
    qymgr_qy_query("TEST ROWS 3 long", QY_WAIT, QY_FULL, QY_REPORT);
    EXPECT_EQ(qymgr_qy_stopped(), 0);
    EXPECT_EQ(qymgr_qy_ok(), 1);
}

// ---- handlers ------------------------------------------------------------------

TEST_F(Manager, OverrideHandlerServesTheNextQueryOnly)
{
    start_own();
    struct Case {
        const char *what;
        const char *text;
        int exec;
        int end_event;  // the override's end event, 0 none
    };
    const Case cases[] = {
        {"success", "TEST ROWS 2 long", QY_BGROUND, QY_EVENT_OK},
        {"failure", "NOT A STATEMENT", QY_NOWAIT, 0},
        {"stopped", "TEST HOLD", QY_BGROUND, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qykit::default_events().clear();
        qykit::override_events().clear();
        // Captures c by reference; only the "stopped" case presses Stop, on its second turn.
        qykit::on_pump() = [&] {
            if (strcmp(c.what, "stopped") == 0 && qykit::pumps() == 2)
                qymgr_qy_press_stop();
        };
        // Reset so the second-turn test counts from this case's own wait.
        qykit::pumps() = 0;
        // Setting the override returns the previous one; nullptr shows the last case's query
        // cleared it.
        EXPECT_EQ(qymgr_qy_set_override_handler(qykit::override_handler), nullptr) << "cleared after the last";
        qymgr_qy_query(c.text, c.exec, QY_FULL, QY_IGNORE);
        EXPECT_TRUE(qykit::default_events().empty());
        // Failure and stop cases check only that the default handler received nothing.
        if (c.end_event) {
            ASSERT_EQ(qykit::override_events().size(), 2u);
            EXPECT_EQ(qykit::override_events()[0].event, QY_EVENT_EOB);
            EXPECT_EQ(qykit::override_events()[1].event, c.end_event);
        }
        qykit::on_pump() = nullptr;
        qykit::override_events().clear();
        // Full with a NoWait query: the default handler gets its buffer and end event, two in all.
        qymgr_qy_query("TEST ROWS 1 long", QY_NOWAIT, QY_FULL, QY_REPORT);
        EXPECT_TRUE(qykit::override_events().empty()) << "the next query goes to the default handler";
        EXPECT_EQ(qykit::default_events().size(), 2u);
    }
}

TEST_F(Manager, SettingAnOverrideOverAnotherWarns)
{
    start_own();
    qykit::StderrCapture cap;
    qymgr_qy_set_override_handler(qykit::override_handler);
    // The second set returns the first override and prints the warning once.
    QyHandler prev = qymgr_qy_set_override_handler(qykit::override_handler);
    std::string err = cap.stop();
    EXPECT_EQ(prev, qykit::override_handler);
    EXPECT_EQ(err, "Warning! QyMgr. Override handler already set\n");
}

TEST_F(Manager, FakeQueryDeliversTheCallersBufferAsAFullResult)
{
    start_own();
    std::vector<unsigned char> buffer(512, 0);
    // The type stored at the head of the buffer is what both events report as their type.
    int16_t t = DOZ_T_SHORT;
    memcpy(buffer.data(), &t, 2);
    qymgr_qy_set_override_handler(qykit::override_handler);
    // 7 rows in 300 bytes; the call returns the caller's buffer, not the manager's.
    EXPECT_EQ(qymgr_qy_fake_query(buffer.data(), 7, 300), buffer.data());
    std::vector<Event> want{{QY_EVENT_EOB, 7, 300, DOZ_T_SHORT}, {QY_EVENT_OK, 0, 0, DOZ_T_SHORT}};
    EXPECT_EQ(qykit::override_events(), want);
    // The handler may read only the 300 bytes given, though the vector holds 512.
    EXPECT_EQ(qykit::readable(), 300u) << "a handler reads no further than the bytes given";
    EXPECT_TRUE(qykit::default_events().empty());
    EXPECT_EQ(qymgr_qy_rows(), 7);
    EXPECT_EQ(qymgr_qy_returned_data(), 1);
    // No override now, so this delivery goes to the default handler.
    qymgr_qy_fake_query(buffer.data(), 1, 100);
    EXPECT_EQ(qykit::default_events().size(), 2u) << "the override served one delivery";
}

// ---- connection ------------------------------------------------------------------

TEST_F(Manager, WithoutAConnectionAQueryReportsAndClearsTheOverride)
{
    start_own();
    // Ends the connection start_own made, so the query below has none to use.
    qymgr_qy_term();
    qymgr_qy_set_override_handler(qykit::override_handler);
    qymgr_qy_query("PRINT 1", QY_WAIT, QY_FULL, QY_REPORT);
    EXPECT_EQ(qymgr_qy_ok(), 0);
    ASSERT_EQ(qykit::boxes().size(), 1u);
    EXPECT_EQ(qykit::boxes()[0].message, 4);
    EXPECT_FALSE(qykit::boxes()[0].text1.empty());
    // Refused at once: no wait, nothing sent.
    EXPECT_EQ(qykit::pumps(), 0);
    EXPECT_TRUE(qykit::sent().empty());
    // Setting nullptr returns nullptr, showing the failed query cleared the override anyway.
    EXPECT_EQ(qymgr_qy_set_override_handler(nullptr), nullptr);
}

TEST_F(Manager, BusyModeAndStopProcedureOfTheWorkspaceAroundAWait)
{
    // Static so that the hooks can be captureless lambdas, which convert to the plain function
    // pointers the hooks struct holds.
    static int mode = 0;
    static std::vector<int> modes_seen;
    static QyStopProc stop = nullptr;
    static int installs = 0;
    QyWorkspaceHooks hooks{[] { return mode; }, [](int m) { mode = m; },
                           [](QyStopProc p) {
                               installs++;
                               QyStopProc prev = stop;
                               stop = p;
                               return prev;
                           }};
    // The hooks are set before start_own so the connection is made with them in place.
    qymgr_qy_set_workspace_hooks(&hooks);
    start_own();
    mode = 1;
    qykit::on_pump() = [] {
        modes_seen.push_back(mode);
        // Calls whatever the manager installed, the way the workspace's button would, so the held
        // query is stopped on the first turn.
        if (stop)
            stop();  // the workspace's Stop button
    };
    qymgr_qy_query("TEST HOLD", QY_BGROUND, QY_SIMPLE, QY_REPORT);
    EXPECT_EQ(qymgr_qy_stopped(), 1);
    ASSERT_FALSE(modes_seen.empty());
    EXPECT_EQ(modes_seen[0], 2) << "busy while it waits";
    EXPECT_EQ(mode, 1) << "restored";
    EXPECT_EQ(stop, nullptr) << "the previous Stop procedure is back";
    // Two installs: the manager's own procedure before the wait and the earlier one, nullptr,
    // after it.
    EXPECT_EQ(installs, 2);

    modes_seen.clear();
    qymgr_qy_query("PRINT 1", QY_NOWAIT, QY_SIMPLE, QY_REPORT);
    // Still 2, so this query neither installed a procedure nor changed the busy mode.
    EXPECT_EQ(installs, 2) << "a NoWait query installs nothing";
    EXPECT_EQ(mode, 1);
    // Removed so later tests run without workspace hooks.
    qymgr_qy_set_workspace_hooks(nullptr);
}

TEST_F(Manager, AttachCopiesTheRequestAndDetachLeavesNoConnection)
{
    // Another program's interpreter, with a request at the head of its buffer.
    int other = qytest::start();
    ASSERT_GE(other, 0);
    pid_t pid;
    int msqid, shmid;
    doz_get_server_details(other, &pid, &msqid, &shmid);
    auto *seg = static_cast<unsigned char *>(doz_get_qbuffer(other));
    // Fills 2056 bytes with i * 7 wrapped to a byte, a pattern the copy into the record must
    // reproduce exactly.
    for (int i = 0; i < 2056; i++)
        seg[i] = static_cast<unsigned char>(i * 7);

    struct Case {
        const char *what;
        pid_t pid;
        bool queries;
    };
    // With pid 0 only the segment is taken, so queries find no server.
    const Case cases[] = {{"attach", pid, true}, {"segment only", 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qykit::boxes().clear();
        AppData tsl = qykit::resources(2);
        std::vector<unsigned char> record(2056, 0);
        // Copies the request from the head of the other program's segment into the record.
        qymgr_qy_init(&tsl, c.pid, msqid, shmid, record.data(), record.size(), 0);
        EXPECT_EQ(memcmp(record.data(), seg, 2056), 0);
        EXPECT_EQ(qymgr_qy_buffer_size(), 200000);
        qykit::StderrCapture cap;
        void *qb = qymgr_qy_query("PRINT 77", QY_NOWAIT, QY_SIMPLE, QY_REPORT);
        std::string err = cap.stop();
        if (c.queries) {
            EXPECT_EQ(int_at(qb, 0), 77);
            // The answer shows up in the other program's segment too, so the manager uses that
            // segment as its buffer.
            EXPECT_EQ(int_at(seg, 0), 77) << "the same segment";
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(err, "Warning! QyMgr. Query attempted with no server connection!\n");
        }
        qymgr_qy_term();
        qymgr_qy_query("PRINT 1", QY_NOWAIT, QY_SIMPLE, QY_REPORT);
        // After qymgr_qy_term a query finds no connection and the Report mode shows one box.
        EXPECT_EQ(qykit::boxes().size(), 1u) << "no connection after the end";
        // The test's resources opened a catalogue; it is closed here when one was opened.
        if (tsl.catd != NL_NO_CATALOGUE)
            nl_catclose(tsl.catd);
    }
    // Ending the attach must not end the other program's interpreter.
    EXPECT_FALSE(doz_dead(other));
}

TEST_F(Manager, ARequestThatBorrowedTheConnectionGivesTheOwnOneBack)
{
    // The other program's interpreter, told apart by its user.
    int other = qytest::start();
    ASSERT_GE(other, 0);
    // Set before start_own so the program's own interpreter reports OWNER, telling it apart from
    // the other one.
    ad.user_name = const_cast<char *>("OWNER");
    start_own();
    pid_t opid, pid;
    int omsqid, oshmid, msqid, shmid;
    doz_get_server_details(other, &opid, &omsqid, &oshmid);
    query_get_server_details(&pid, &msqid, &shmid);

    auto user = [] {
        void *qb = qymgr_qy_query("PRINT SYSUSER()", QY_BGROUND, QY_SIMPLE, QY_REPORT);
        // The answer is read as a string of at most 31 bytes from the head of the buffer.
        return std::string(static_cast<const char *>(qb), strnlen(static_cast<const char *>(qb), 31));
    };
    EXPECT_EQ(user(), "OWNER");

    struct Case {
        const char *what;
        pid_t pid;
        int msqid, shmid;
        const char *user;
    };
    const Case cases[] = {{"another interpreter", opid, omsqid, oshmid, "TESTER"},
                          {"the own interpreter", pid, msqid, shmid, "OWNER"}};
    // With and without the query window.
    for (int run_mode : {0, 1})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in run mode " + std::to_string(run_mode));
            // Run modes 0 and 1, one without and one with the query window.
            ad.runMode = run_mode;
            std::vector<unsigned char> record(2056);
            qymgr_qy_init(&ad, c.pid, c.msqid, c.shmid, record.data(), record.size(), 0);
            EXPECT_EQ(user(), c.user);
            qymgr_qy_term();
            // After term the program's own connection serves the next query again, with no box.
            EXPECT_EQ(user(), "OWNER") << "the own connection is ready again";
            EXPECT_TRUE(qykit::boxes().empty());
        }
}

// Another program's interpreter or segment that cannot be taken after all
// (its queue full, the segment gone): the attach says so and fails, the
// program goes on with its own connection as it was, and a later attach
// borrows as before.  Ending the program there let one display-server
// client end the server.
TEST_F(Manager, AnAttachThatCannotBeMadeFailsAndTheProgramGoesOn)
{
    int other = qytest::start();
    ASSERT_GE(other, 0);
    pid_t opid;
    int omsqid, oshmid;
    doz_get_server_details(other, &opid, &omsqid, &oshmid);
    auto user = [] {
        void *qb = qymgr_qy_query("PRINT SYSUSER()", QY_BGROUND, QY_SIMPLE, QY_REPORT);
        return std::string(static_cast<const char *>(qb), strnlen(static_cast<const char *>(qb), 31));
    };
    struct Case {
        const char *what;
        int run_mode;
        bool own;          // the program has an interpreter of its own
        bool jam;          // the other interpreter's queue full
        pid_t pid;
        int shmid;
        int startup;
    };
    // A segment made and removed at once, so its id no longer names a segment.
    const int gone = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    ASSERT_GE(gone, 0);
    shmctl(gone, IPC_RMID, nullptr);
    // The program with an interpreter of its own first: it is started
    // only before any attach.
    const Case cases[] = {
        {"query window, queue full", 0, true, true, opid, oshmid, 1},
        {"server run mode, queue full", 2, false, true, opid, oshmid, 0},
        {"server run mode, queue full, start-up statements", 3, false, true, opid, oshmid, 1},
        {"server run mode, the segment alone and gone", 2, false, false, 0, gone, 0},
    };
    ad.user_name = const_cast<char *>("OWNER");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ad.runMode = c.run_mode;
        if (c.own)
            start_own();
        {
            // Held in this block so that the queue is free again when it ends, before the retry
            // below.
            std::unique_ptr<qytest::QueueJam> jam;
            if (c.jam) {
                jam = std::make_unique<qytest::QueueJam>(omsqid);
                ASSERT_TRUE(jam->full());
            }
            std::vector<unsigned char> record(2056);
            qykit::StderrCapture cap;
            // qymgr_qy_attach returns 0 on failure and, further down, 1 on success.
            EXPECT_EQ(qymgr_qy_attach(&ad, c.pid, omsqid, c.shmid, record.data(), record.size(), c.startup), 0);
            const std::string err = cap.stop();
            // With a pid the interpreter part fails; with pid 0 only the segment was asked for, so
            // the buffer message is expected.
            EXPECT_NE(err.find(c.pid ? "Cannot start or attach to the DOZ server."
                                     : "Cannot set up the buffer for query results."),
                      std::string::npos)
                << err;
            if (c.own) {
                EXPECT_EQ(user(), "OWNER") << "the own connection as it was";
            }
            EXPECT_TRUE(qykit::boxes().empty());
        }
        // The queue free again: the same attach is made, and ended.
        if (c.pid) {
            std::vector<unsigned char> record(2056);
            ASSERT_EQ(qymgr_qy_attach(&ad, c.pid, omsqid, oshmid, record.data(), record.size(), c.startup), 1);
            EXPECT_EQ(user(), "TESTER");
            qymgr_qy_term();
        }
        if (c.own) {
            EXPECT_EQ(user(), "OWNER") << "the own connection is ready again";
            // Ends the own connection so the next case starts without one.
            qymgr_qy_term();
        }
        EXPECT_FALSE(doz_dead(other));
    }
}

// ---- waits -----------------------------------------------------------------------

TEST_F(Manager, WaitingForAChildEndsOnItsExitAndReapsIt)
{
    start_own();
    struct Case {
        const char *what;
        bool expect_first;  // handler installed before the fork
        bool exits_at_once;
        int status;
    };
    const Case cases[] = {
        {"installed first, quick child", true, true, 3},
        {"installed first, child that waits", true, false, 4},
        {"installed late, quick child", false, true, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A bystander child that ends first must not end the wait.
        int go[2];
        // The child waits until the read end sees end of file, which happens once every copy of
        // the write end is closed.
        ASSERT_EQ(pipe(go), 0);
        // Exits first; the wait must go by the child's pid, so this exit must not end it.
        pid_t bystander = fork();
        if (bystander == 0)
            _exit(0);
        if (c.expect_first)
            qymgr_qy_expect_signal(SIGCHLD);
        pid_t child = fork();
        if (child == 0) {
            // The child closes its copy of the write end, so the parent's close alone brings the
            // end of file.
            close(go[1]);
            char b;
            if (!c.exits_at_once)
                while (read(go[0], &b, 1) < 0) {
                }
            _exit(c.status);
        }
        close(go[0]);
        qykit::pumps() = 0;
        qykit::on_pump() = [&] {
            // On the fifth turn the waiting child is released; go[1] is set to -1 so it is closed
            // only once.
            if (qykit::pumps() == 5 && go[1] >= 0) {
                close(go[1]);  // let the waiting child go
                go[1] = -1;
            }
        };
        if (c.exits_at_once) {
            close(go[1]);
            go[1] = -1;
        }
        // Returns the child's exit status, 3, 4 or 5 per case.
        EXPECT_EQ(qymgr_qy_process_events_till_signal(SIGCHLD, child), c.status);
        qykit::on_pump() = nullptr;
        if (go[1] >= 0)
            close(go[1]);
        errno = 0;
        // The manager reaped the child, so waitpid has no such child and sets ECHILD.
        EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1) << "reaped: no zombie";
        EXPECT_EQ(errno, ECHILD);
        // Reaps the bystander so the next case starts with no leftover child.
        waitpid(bystander, nullptr, 0);
        if (!c.exits_at_once) {
            EXPECT_GE(qykit::pumps(), 5) << "events were processed while it ran";
        }
    }
    // The library still notices its interpreter afterwards.
    qymgr_qy_query("PRINT 1", QY_NOWAIT, QY_SIMPLE, QY_REPORT);
    EXPECT_EQ(qymgr_qy_ok(), 1);
}

TEST_F(Manager, WaitingForAnotherSignal)
{
    start_own();
    qykit::on_pump() = [] {
        // Raised on the second turn, so at least two turns pass before the wait ends.
        if (qykit::pumps() == 2)
            raise(SIGUSR2);
    };
    struct sigaction before;
    sigaction(SIGUSR2, nullptr, &before);
    // Without a pid the wait returns 0 for a plain signal.
    EXPECT_EQ(qymgr_qy_process_events_till_signal(SIGUSR2), 0);
    EXPECT_GE(qykit::pumps(), 2);
    struct sigaction after;
    sigaction(SIGUSR2, nullptr, &after);
    // The handler installed for the wait is removed again afterwards.
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "the previous handler is back";
}

TEST_F(Manager, WaitForTheDataNoticeReturnsWhenNoDataCame)
{
    start_own();
    // volatile because the wait reads it while handlers may set it; here no case ever sets it.
    volatile int handled = 0;
    struct Case {
        const char *what;
        const char *text;
        int buffer;
    };
    const Case cases[] = {{"a Simple query", "PRINT 1", QY_SIMPLE},
                          {"a failed query", "NOT A STATEMENT", QY_FULL},
                          {"a Full query with data but no display", "TEST ROWS 1 long", QY_FULL}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // NoWait with Ignore, so the failed case leaves no box behind.
        qymgr_qy_query(c.text, QY_NOWAIT, c.buffer, QY_IGNORE);
        qykit::pumps() = 0;
        qykit::StderrCapture cap;
        qymgr_qy_wait_for_data_handled(&handled);
        cap.stop();
        // In each case no data notice is due, so the wait returns before any turn of the loop.
        EXPECT_EQ(qykit::pumps(), 0);
    }
}

}  // namespace
