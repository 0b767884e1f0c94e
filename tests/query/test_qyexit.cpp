// The start-up of the own interpreter and the outcomes that end the
// program, each in a process of its own (tests/query/qyprobe.cpp).

#include "qytest.h"
#include "vxtest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

// `how`: "" starts and awaits the interpreter in one call; "begun" begins
// its start and takes its answer later.  `program` (QYINT) replaces the
// server directory's interpreter.
vxtest::Result probe(const char *mode, const std::string &server_dir = qytest::server_dir(), const char *how = "",
                     const std::string &program = "")
{
    qytest::use_installed_tree();
    vxtest::Options o;
    o.set_env["DOZ_CLIENT_DIR"] = vxtest::install_dir();
    o.set_env["DOZ_SERVER_DIR"] = server_dir;
    o.set_env["TZ"] = "UTC0";
    if (program.empty())
        o.unset_env = {"QYINT"};
    else
        o.set_env["QYINT"] = program;
    return vxtest::run({QYPROBE, mode, how}, o);
}

const char *const both_ways[] = {"", "begun"};

// True when the interpreter runs the start-up statements.
bool interpreter_has_language()
{
    qytest::use_installed_tree();
    int cid = qytest::start();
    if (cid < 0)
        return false;
    doz_querym(cid, "SET %NLSRADIX FALSE", DOZ_M_WAIT);
    bool ok = doz_error(cid) == 0;
    qytest::close_all();
    return ok;
}

// Begun while the program makes its windows or awaited at once, the start
// sends and stores the same.
TEST(QueryManagerStart, StartupChecksTheRevisionAndSendsTheSystemVariables)
{
    ASSERT_TRUE(interpreter_has_language()) << "the installed interpreter refuses SET";
    for (const char *how : both_ways) {
        SCOPED_TRACE(how);
        vxtest::Result r = probe("startup", qytest::server_dir(), how);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out,
                  "sent PRINT REVISION()\n"
                  "sent SET %UNIQUE FALSE\n"
                  "sent SET %LOCKWAIT -1\n"
                  "sent SET %DPRIV 'READ'\n"
                  "sent SET %DATEINPUT '%d/%m/%y'\n"
                  "sent SET %OVERWRITE FALSE\n"
                  "sent SET %WRITECHECK 0\n"
                  "sent SET %NLSRADIX FALSE\n"
                  "sent DEFINE FROMVAR FROM %USERS WHERE %UNAME=SYSUSER()\n"
                  "user TESTER\n"
                  "revision 3.10\n"
                  "sysvars 0 -1 READ 1 %d/%m/%y UTC0 0 0 0\n"
                  "ok 1\n"
                  "authorised\n");
        EXPECT_EQ(r.err.find("Warning!"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Query:"), std::string::npos) << r.err;
    }
}

TEST(QueryManagerStart, AnOldInterpreterEndsTheProgram)
{
    for (const char *how : both_ways) {
        SCOPED_TRACE(how);
        vxtest::Result r = probe("old-revision", qytest::server_dir(), how);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Panic! QyMgr. Incorrect DOZ Server revision\n");
        EXPECT_EQ(r.out, "sent PRINT REVISION()\n") << "nothing is sent after the check";
    }
}

// No program to start, and a program that ends without answering (found
// only when the answer is taken): the same words either way, then 1.
TEST(QueryManagerStart, AnInterpreterThatCannotStartEndsTheProgram)
{
    const std::string empty = vxtest::temp_dir("qyempty");
    const std::string quitting = vxtest::quitting_server_dir("qyquit");
    ASSERT_NE(quitting, "");
    const std::string quitter = quitting + "/quitter";
    struct Case {
        const char *name;
        std::string server_dir, program;
    } cases[] = {{"no program", empty, ""}, {"ends without answering", quitting, quitter}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string first_words;
        for (const char *how : both_ways) {
            SCOPED_TRACE(how);
            vxtest::Result r = probe("startup", c.server_dir, how, c.program);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("Cannot start or attach to the DOZ server.\n"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("Check database"), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "") << "nothing is sent";
            if (*how) {
                EXPECT_EQ(r.err, first_words);
            }
            first_words = r.err;
        }
    }
    std::filesystem::remove_all(empty);
    std::filesystem::remove_all(quitting);
}

TEST(QueryManagerStart, APanicQueryPrintsTheTextsAndEnds)
{
    vxtest::Result r = probe("panic");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("still running"), std::string::npos);
    EXPECT_EQ(r.err.rfind("Query: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nCheck database is compatible with DOZ server\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Dbase:"), std::string::npos);
}

}  // namespace
