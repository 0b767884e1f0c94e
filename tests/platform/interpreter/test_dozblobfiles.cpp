// PRINT BLOB ... TO 'file' through the installed interpreter, as two local
// accounts: the table of blobfilecases.h walked with root
// as the client and nobody as the other account, and again with nobody as
// the client and the database account as the other (only against an
// interpreter with its set-id bits: there the interpreter runs as the
// database account, and what the client names must still be looked at,
// made and put in place as the client's alone).

#include "blobfilecases.h"
#include "dozcalls.h"
#include "dozeng_msgs.h"
#include "dozrow.h"
#include "qytest.h"
#include "vxcat.h"

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using dozcalls::codes;
using dozcalls::run;

// What the interpreter says, as the client sees it (its texts are cut to
// 80 characters).
std::string text_of(const std::string &text) { return text.substr(0, 80); }

std::string said_link(const std::string &, const std::string &link, const std::string &owner)
{
    return "0/155/0 " + text_of(vx_msgf(NL_NO_CATALOGUE, DZE_DB_FILE_LINK_NOT_OWN, link.c_str(), owner.c_str()));
}

std::string said_failed(const std::string &file, int error)
{
    return "0/161/0 " + text_of(vx_msgf(NL_NO_CATALOGUE, DZE_DB_FILE_NOT_WRITTEN, file.c_str(), strerror(error)));
}

// Makes the database `name` in the server directory, with one row whose
// blob holds the bytes of `file`, and delivers that blob: its name ("$n"),
// or "" with the reason in `why`.  (A database of the server directory is
// worked with the database account's ids; one elsewhere with the
// client's, which would hide whose ids PRINT BLOB takes.)
std::string make_blob(int cid, const std::string &name, const std::string &file, std::string *why)
{
    for (const std::string &s : {"CREATE DATABASE " + name, "OPEN " + name,
                                 std::string("CREATE ITEM N AS LONG(9)"), std::string("CREATE ITEM B AS BLOB CLASS 1"),
                                 std::string("CREATE T[10] AS N PRIMARY,B NULL CONFIGURE AS EXTENSIBLE NOCACHED SLOTTED")})
        if (const std::string r = run(cid, s); r != "ok") {
            *why = s + ": " + r;
            return "";
        }
    std::vector<DozColDesc> cols(2);
    cols[0] = DozColDesc{DOZ_T_LONG, 9, -1, {}, 0, "N"};
    cols[1] = DozColDesc{DOZ_T_BLOB, 1, -1, {}, 0, "B"};
    DozLayout layout;
    if (!doz_layout(cols, true, layout)) {
        *why = "no layout";
        return "";
    }
    static DozBlobWriteSpec spec;
    spec = DozBlobWriteSpec{1, 0, "", nullptr};
    snprintf(spec.path, sizeof spec.path, "%s", file.c_str());
    auto *b = static_cast<unsigned char *>(doz_get_qbuffer(cid));
    memset(b, 0, static_cast<size_t>(layout.row_size));
    const int32_t n = 1;
    doz_put(b, layout.fields[0], &n, 1, true);
    DozBlobDesc d{};
    doz_set_blob_write_spec(&d, &spec);
    doz_put(b, layout.fields[1], &d, 1, true);
    doz_set_buffer_rows(cid, 1);
    const bool written = doz_querym(cid, "WRITE N, B TO T", DOZ_M_FLAGS | DOZ_M_WAIT) == 0 && !doz_error(cid);
    doz_set_buffer_rows(cid, DOZ_DEFAULT_ROWS);
    doz_clear_blob_write_specs();
    if (!written) {
        *why = "WRITE: " + codes(cid);
        return "";
    }
    if (const std::string r = run(cid, "DISPLAY B FROM T"); r != "ok") {
        *why = "DISPLAY: " + r;
        return "";
    }
    DozBlobDesc shown;
    memcpy(&shown, b, sizeof shown);
    return "$" + std::to_string(shown.id2);
}

// PRINT BLOB of `blob` into each name in turn.
std::vector<blobfiles::Said> print_all(int cid, const std::string &blob, const std::vector<std::string> &names)
{
    std::vector<blobfiles::Said> out;
    for (const std::string &n : names) {
        const std::string r = run(cid, "PRINT BLOB " + blob + " TO '" + n + "'");
        std::string text = r;
        if (r != "ok" && r != "not sent") {
            char query[81] = "", database[81] = "", filer[81] = "";
            doz_mess(cid, query, database, filer);
            text += std::string(" ") + database;
        }
        out.push_back({r == "ok", r == "ok" ? "" : text});
    }
    return out;
}

std::string bytes_of_blob()
{
    std::string bytes;
    for (int i = 0; i < 20000; i++)
        bytes += static_cast<char>(i * 13 + i / 241);
    return bytes;
}

class PrintBlob : public qytest::Interpreter {
  protected:
    void SetUp() override
    {
        nobody = other::account("nobody");
        if (geteuid() != 0 || !nobody.known)
            GTEST_SKIP() << "not run by root, or no account nobody";
        // Before the interpreter starts: it sees the full disc's file
        // system too.
        blobfiles::own_mounts();
        Interpreter::SetUp();
        root = other::account("root");
        work = vxtest::temp_dir("printblob");
        chmod(work.c_str(), 0755);
        char n[16];
        snprintf(n, sizeof n, "PB%05X", static_cast<unsigned>(getpid()) & 0xfffffu);
        name = n;
        bytes = bytes_of_blob();
        source = work + "/source.bin";
        vxtest::write_file(source, bytes);
        chmod(source.c_str(), 0644);
        road.bytes = bytes;
        road.link_refused = said_link;
        road.not_written = said_failed;
    }
    void TearDown() override
    {
        qytest::close_all();
        if (!name.empty() && !work.empty()) {
            int cid = qytest::start();
            if (cid >= 0)
                run(cid, "DROP DATABASE " + name);
        }
        Interpreter::TearDown();
        if (!work.empty())
            fs::remove_all(work);
    }
    other::Who nobody, root;
    std::string work, name, bytes, source;
    blobfiles::Road road;
};

TEST_F(PrintBlob, TheCallersFilesWalkTheTable)
{
    const int cid = qytest::start();
    ASSERT_GE(cid, 0);
    std::string why;
    const std::string blob = make_blob(cid, name, source, &why);
    ASSERT_FALSE(blob.empty()) << why;
    road.write_all = [&](const std::vector<std::string> &names) { return print_all(cid, blob, names); };
    blobfiles::walk(road, work + "/cases", root, nobody);
}

// Whether `sig` is ignored or caught by the process `pid` (its status
// in /proc): false when it is at its default.
bool ignored_or_caught(pid_t pid, int sig)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    bool found = false;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigIgn:", 0) == 0 || line.rfind("SigCgt:", 0) == 0) {
            found = true;
            if ((std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1)
                return true;
        }
    return !found;
}

// A file-size limit below the blob on the interpreter, whose file-size
// signal is at its default as a user's process has it: PRINT BLOB fails
// with its code and the cause, the interpreter goes on, an older file
// stays whole and nothing is left beside it, over a file and for a new one.
TEST_F(PrintBlob, AFileSizeLimitFailsThePrintAndTheInterpreterGoesOn)
{
    const int cid = qytest::start();
    ASSERT_GE(cid, 0);
    std::string why;
    const std::string blob = make_blob(cid, name, source, &why);
    ASSERT_FALSE(blob.empty()) << why;
    pid_t server = -1;
    int msqid = -1, shmid = -1;
    ASSERT_EQ(doz_get_server_details(cid, &server, &msqid, &shmid), 0);
    ASSERT_FALSE(ignored_or_caught(server, SIGXFSZ)) << "the interpreter's file-size signal is not at its default";
    const std::string dir = work + "/limited";
    fs::create_directories(dir);
    vxtest::write_file(dir + "/older.bin", "older\n");
    rlimit old{}, limit{};
    if (prlimit(server, RLIMIT_FSIZE, nullptr, &old) != 0 && errno == EPERM)
        GTEST_SKIP() << "the installed interpreter is set-id: its limits are not the test's to change";
    ASSERT_EQ(prlimit(server, RLIMIT_FSIZE, nullptr, &old), 0);
    limit = {4096, old.rlim_max};
    ASSERT_LT(limit.rlim_cur, bytes.size());
    ASSERT_EQ(prlimit(server, RLIMIT_FSIZE, &limit, nullptr), 0);
    const std::vector<blobfiles::Said> said = print_all(cid, blob, {dir + "/older.bin", dir + "/new.bin"});
    prlimit(server, RLIMIT_FSIZE, &old, nullptr);
    ASSERT_EQ(said.size(), 2u);
    for (const auto &[s, file] : {std::pair{said[0], dir + "/older.bin"}, {said[1], dir + "/new.bin"}}) {
        EXPECT_FALSE(s.written) << file;
        EXPECT_EQ(s.text, said_failed(file, EFBIG));
    }
    EXPECT_EQ(vxtest::read_file(dir + "/older.bin"), "older\n");
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"older.bin"}) << "nothing left beside it";
    // The same interpreter writes the blob once the limit is gone.
    EXPECT_EQ(run(cid, "PRINT BLOB " + blob + " TO '" + dir + "/new.bin'"), "ok");
    EXPECT_TRUE(vxtest::read_file(dir + "/new.bin") == bytes);
}

// nobody the client of an interpreter that runs as the database account:
// a link of the database account's is another account's to nobody, and
// the files made are nobody's.
TEST_F(PrintBlob, ASecondAccountsFilesAreItsOwnThroughASetIdInterpreter)
{
    struct stat st;
    if (stat((qytest::server_dir() + "/tqlserver").c_str(), &st) != 0 || !(st.st_mode & S_ISUID) || st.st_uid == 0)
        GTEST_SKIP() << "the installed interpreter has no set-id bits (a sanitizer build)";
    const passwd *pw = getpwuid(st.st_uid);
    ASSERT_NE(pw, nullptr);
    const other::Who database = other::account(pw->pw_name);
    const other::Who client = nobody;
    const std::string dbname = name, from = source;
    road.write_all = [&](const std::vector<std::string> &names) {
        return blobfiles::unpack(qytest::in_child([&]() -> std::string {
            if (setgroups(0, nullptr) != 0 || setresgid(client.gid, client.gid, client.gid) != 0 ||
                setresuid(client.uid, client.uid, client.uid) != 0)
                return "0cannot become nobody\x1e";
            int cid = -1;
            if (doz_init(&cid, "", "BRASK", DOZ_START_WORD) != 0 || !doz_create_buffer(cid, 200000))
                return "0no connection: " + qytest::errors() + "\x1e";
            std::string why;
            const std::string blob = make_blob(cid, dbname, from, &why);
            if (blob.empty())
                return "0" + why + "\x1e";
            const std::string out = blobfiles::pack(print_all(cid, blob, names));
            run(cid, "CLOSE");
            run(cid, "DROP DATABASE " + dbname);
            doz_term(cid);
            return out;
        }));
    };
    name.clear();  // dropped by nobody
    blobfiles::walk(road, work + "/cases", nobody, database);
    // What nobody wrote is nobody's.
    EXPECT_EQ(blobfiles::stat_of(work + "/cases/shared/beside.bin").st_uid, nobody.uid);
}

}  // namespace
