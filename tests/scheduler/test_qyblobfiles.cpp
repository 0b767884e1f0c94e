// Blobs the client library saves into files the interpreter names (its
// READ_BLOB with a destination, and WRITE_BLOB into a file), as two local
// accounts: root the user, nobody the other.  Both walk the table of
// blobfilecases.h; besides, a failed read or write leaves the older file
// whole, and a blob file the user did not have is the user's alone.

#include "blobfilecases.h"
#include "dozrow.h"
#include "qytest.h"
#include "vxcat.h"
#include "vxmsg.h"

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

std::string said_link(const std::string &file, const std::string &link, const std::string &owner)
{
    return vx_msgf(NL_NO_CATALOGUE, QY_BLOB_LINK_NOT_OWN, file.c_str(), link.c_str(), owner.c_str());
}

std::string said_failed(const std::string &file, int error)
{
    return vx_msgf(NL_NO_CATALOGUE, QY_BLOB_NOT_WRITTEN, file.c_str(), strerror(error));
}

class BlobFiles : public Interpreter {
  protected:
    void SetUp() override
    {
        nobody = other::account("nobody");
        if (geteuid() != 0 || !nobody.known)
            GTEST_SKIP() << "not run by root, or no account nobody";
        // Before the interpreter starts, so that it sees the full disc's
        // file system too.
        blobfiles::own_mounts();
        Interpreter::SetUp();
        root = other::account("root");
        cid = qytest::start();
        ASSERT_GE(cid, 0);
        work = vxtest::temp_dir("blobfiles");
        bytes.clear();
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
    // READ_BLOB of the source into `dst`: the client's result code.
    int read_into(const std::string &dst, const std::string &src = "")
    {
        std::string q = "TEST READBLOB '" + (src.empty() ? source : src) + "' '" + dst + "'";
        if (doz_querym(cid, q.c_str(), DOZ_M_WAIT) != 0)
            return 1;
        return first_long(cid);
    }
    // WRITE_BLOB of a blob made from the file `src` into `dst`.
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
    // The road of `write`: each name written in turn, what the library
    // reported said.  The C library's rand() is unseeded before each, as
    // in a process just started.
    blobfiles::Road road(const std::function<int(const std::string &)> &write)
    {
        blobfiles::Road r;
        r.bytes = bytes;
        r.write_all = [write](const std::vector<std::string> &names) {
            std::vector<blobfiles::Said> out;
            for (const std::string &n : names) {
                qytest::errors().clear();
                srand(1);
                const int result = write(n);
                out.push_back({result == 0, qytest::errors()});
            }
            return out;
        };
        r.link_refused = said_link;
        r.not_written = said_failed;
        return r;
    }
    other::Who nobody, root;
    int cid = -1;
    std::string work, bytes, source;
    DozBlobWriteSpec spec{};
};

TEST_F(BlobFiles, ReadBlobIntoAFileWalksTheTable)
{
    blobfiles::walk(road([this](const std::string &n) { return read_into(n); }), work + "/read", root, nobody);
}

TEST_F(BlobFiles, WriteBlobIntoAFileWalksTheTable)
{
    blobfiles::walk(road([this](const std::string &n) { return write_into(n); }), work + "/write", root, nobody);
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
        EXPECT_EQ(vxtest::read_file(work + n), bytes);
        EXPECT_EQ(blobfiles::stat_of(work + n).st_mode & 07777, 0600u);
    }
}

}  // namespace
