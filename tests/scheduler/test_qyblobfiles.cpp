// Blobs the client library saves into files the interpreter names (its
// READ_BLOB with a destination, and WRITE_BLOB into a file), as two local
// accounts: root the user, nobody the other.  Both walk the one table of
// cases of tests/util/userfilekit.h; besides, a failed read leaves the
// older file whole, and a blob file the user did not have is the user's
// alone.

#include "../util/userfilekit.h"
#include "dozrow.h"
#include "../util/otheraccount.h"
#include "qytest.h"
#include "vxcat.h"
#include "vxmsg.h"
#include "vxuserwrite.h"

#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using qytest::Interpreter;

#define VXMSG(name, set, num, fb, ...) inline constexpr VxMsg<__VA_ARGS__> name{set, num, fb};
#include "scheduler_msgs.def"
#undef VXMSG

namespace {

int32_t first_long(int cid)
{
    int32_t v;
    memcpy(&v, doz_get_qbuffer(cid), 4);
    return v;
}

// What the library says, in the file policy's words (without the
// catalogue: their fallbacks).
std::string said_link(const std::string &file, const std::string &link, const std::string &owner)
{
    const std::string why = link == file ? vx_msgf(NL_NO_CATALOGUE, UF_LINK_NOT_OWN, owner.c_str())
                                         : vx_msgf(NL_NO_CATALOGUE, UF_LINK_ON_WAY_NOT_OWN, link.c_str(), owner.c_str());
    return vx_msgf(NL_NO_CATALOGUE, QY_BLOB_REFUSED, file.c_str(), why.c_str());
}

// A failed write over a file there, which is kept.
std::string said_failed(const std::string &file, int error)
{
    return vx_msgf(NL_NO_CATALOGUE, QY_BLOB_REFUSED, file.c_str(),
                   vx_msgf(NL_NO_CATALOGUE, UF_FAILED, strerror(error)).c_str());
}

class BlobFiles : public Interpreter {
  protected:
    void SetUp() override
    {
        Interpreter::SetUp();
        cid = qytest::start();
        ASSERT_GE(cid, 0);
        // Again: the library's first start sets its own.
        doz_set_system_error_proc(qytest::collect_error);
        work = vxtest::temp_dir("blobfiles");
        for (int i = 0; i < 20000; i++)
            bytes += static_cast<char>(i * 7 + i / 251);
        source = work + "/source.bin";
        vxtest::write_file(source, bytes);
    }
    void TearDown() override
    {
        Interpreter::TearDown();
        if (!work.empty())
            fs::remove_all(work);
    }
    // READ_BLOB of the source (or `src`) into `dst`: the library's result.
    int read_into(const std::string &dst, const std::string &src = "")
    {
        std::string q = "TEST READBLOB '" + (src.empty() ? source : src) + "' '" + dst + "'";
        if (doz_querym(cid, q.c_str(), DOZ_M_WAIT) != 0)
            return 1;
        return first_long(cid);
    }
    // WRITE_BLOB of a blob made from the source (or `src`) into `dst`.
    int write_into(const std::string &dst, const std::string &src = "")
    {
        DozColDesc col{};
        col.type = DOZ_T_BLOB;
        DozLayout l;
        if (!doz_layout(std::span(&col, 1), true, l))
            return 1;
        spec = DozBlobWriteSpec{1, 0, "", nullptr};
        snprintf(spec.path, sizeof spec.path, "%s", (src.empty() ? source : src).c_str());
        DozBlobDesc d{};
        doz_set_blob_write_spec(&d, &spec);
        auto *b = static_cast<unsigned char *>(doz_get_qbuffer(cid));
        memset(b, 0, static_cast<size_t>(l.row_size));
        doz_put(b, l.fields[0], &d, 1, true);
        doz_set_buffer_rows(cid, 1);
        std::string q = "TEST WRITEBLOB '" + dst + "'";
        const int sent = doz_querym(cid, q.c_str(), DOZ_M_WAIT | DOZ_M_FLAGS);
        doz_set_buffer_rows(cid, DOZ_DEFAULT_ROWS);
        int32_t r = 1;
        if (sent == 0)
            memcpy(&r, b + 4, 4);  // FLAGS layout: presence byte, then the long
        doz_clear_blob_write_specs();
        return r;
    }
    // The road of `write`: written when the library's result is 0; what
    // it reported is what it said.
    static userfile::Outcome outcome(int result)
    {
        return {result == 0, qytest::errors()};
    }
    int cid = -1;
    std::string work, bytes, source;
    DozBlobWriteSpec spec{};
};

TEST_F(BlobFiles, ReadBlobIntoAFileWalksTheTable)
{
    userfile::Options o;
    o.private_files = true;
    userfile::walk_cases(
        [this](const std::string &path) {
            qytest::errors().clear();
            return outcome(read_into(path));
        },
        o);
}

TEST_F(BlobFiles, WriteBlobIntoAFileWalksTheTable)
{
    userfile::Options o;
    o.private_files = true;
    userfile::walk_cases(
        [this](const std::string &path) {
            qytest::errors().clear();
            return outcome(write_into(path));
        },
        o);
}

// What the library says: another account's link named with its owner, and
// a full disc with the system's reason.
TEST_F(BlobFiles, RefusalsAndFailuresAreToldInTheLibrarysWords)
{
    other::Who nobody = other::account("nobody");
    if (geteuid() != 0 || !nobody.known)
        GTEST_SKIP() << "not run by root, or no account nobody";
    const std::string shared = work + "/shared", planted = shared + "/planted.bin", mine = work + "/mine";
    fs::create_directories(shared);
    chmod(shared.c_str(), 01777);
    vxtest::write_file(mine, "mine\n");
    fs::create_symlink(mine, planted);
    ASSERT_EQ(lchown(planted.c_str(), nobody.uid, nobody.gid), 0);
    qytest::errors().clear();
    EXPECT_EQ(read_into(planted), -198);
    EXPECT_EQ(qytest::errors(), said_link(planted, planted, "nobody"));
    qytest::errors().clear();
    EXPECT_EQ(write_into(planted), -197);
    EXPECT_EQ(qytest::errors(), said_link(planted, planted, "nobody"));
    EXPECT_EQ(vxtest::read_file(mine), "mine\n");

    for (bool reading : {true, false}) {
        SCOPED_TRACE(reading ? "READ_BLOB" : "WRITE_BLOB");
        qytest::errors().clear();
        int r;
        {
            userfile::FullDisk full(16);
            r = reading ? read_into(mine) : write_into(mine);
        }
        EXPECT_EQ(r, reading ? -199 : -202);
        EXPECT_EQ(qytest::errors(), said_failed(mine, EFBIG));
        EXPECT_EQ(vxtest::read_file(mine), "mine\n");
    }
}

// A source that fails while it is read (a folder) leaves the older file
// as it was on both roads, with nothing left beside it; a new blob file is
// the user's alone, whatever the umask.
TEST_F(BlobFiles, AFailedCopyKeepsTheOlderFileAndANewOneIsPrivate)
{
    const std::string older = work + "/older.bin", folder = work + "/folder";
    fs::create_directories(folder);
    vxtest::write_file(older, "older\n");
    EXPECT_EQ(read_into(older, folder), -203);
    EXPECT_EQ(vxtest::read_file(older), "older\n");
    EXPECT_EQ(write_into(older, folder), -204);
    EXPECT_EQ(vxtest::read_file(older), "older\n");
    for (const auto &e : fs::directory_iterator(work))
        EXPECT_NE(e.path().filename().string().rfind(".vx", 0), 0u) << e.path() << " left beside";

    const mode_t mask = umask(022);
    EXPECT_EQ(read_into(work + "/new-read.bin"), 0);
    EXPECT_EQ(write_into(work + "/new-write.bin"), 0);
    umask(mask);
    for (const char *n : {"/new-read.bin", "/new-write.bin"}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(vxtest::read_file(work + n) == bytes) << "the blob's bytes";
        struct stat st {};
        EXPECT_EQ(stat((work + n).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

}  // namespace
