// Blob viewing against the installed interpreter: a blob written into a
// scratch table is printed by the interpreter into the temporary blob
// file and handed to the viewer of its class, whose command runs as it
// stands but for its first "%s".

#include "qykit.h"

#include "dozrow.h"
#include "dozvalue.h"
#include "qyblob.h"
#include "qysched.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class BlobView : public qykit::Manager {
protected:
    std::string scratch, where, dir, client;

    void SetUp() override
    {
        qykit::Manager::SetUp();
        ad.user_name = const_cast<char *>("BRASK");
        start_own();
        dir = vxtest::temp_dir("blobview");
        char n[16];
        snprintf(n, sizeof n, "B%05X", static_cast<unsigned>(getpid()) & 0xfffffu);
        scratch = n;
        where = vxtest::temp_dir("blobview-db");
        ok("CREATE DATABASE " + scratch + " ON '" + where + "'");
        ok("OPEN " + scratch + " EXCLUSIVE");
        ok("CREATE ITEM ID AS LONG(6)");
        ok("CREATE ITEM PHOTO AS BLOB CLASS 3");
        ok("CREATE PICS[10] AS ID PRIMARY,PHOTO NULL");
    }
    void TearDown() override
    {
        qymgr_qy_query("CLOSE", QY_NOWAIT, QY_ASIS, QY_IGNORE);
        qymgr_qy_query(("DROP DATABASE " + scratch).c_str(), QY_NOWAIT, QY_ASIS, QY_IGNORE);
        fs::remove_all(where);
        qyblob_qy_delete_blobfile();
        qykit::Manager::TearDown();
    }
    void ok(const std::string &text)
    {
        qymgr_qy_query(text.c_str(), QY_NOWAIT, QY_ASIS, QY_REPORT);
        ASSERT_TRUE(qymgr_qy_ok()) << text;
    }
    // The classes file of a client directory of the test's own.
    void classes(const std::string &text)
    {
        client = dir + "/client";
        fs::create_directories(client + "/etc");
        std::ofstream(client + "/etc/blobclass") << text;
        setenv("DOZ_CLIENT_DIR", client.c_str(), 1);
        qyblob_qy_read_blob_classes();
        qytest::use_installed_tree();
    }
    // Writes `bytes` as the blob of row `id`; its name as the next
    // DISPLAY delivers it.
    std::string store_blob(int id, const std::string &bytes)
    {
        const std::string source = dir + "/source" + std::to_string(id);
        std::ofstream(source, std::ios::binary) << bytes;
        DozColDesc cols[2] = {};
        cols[0].type = DOZ_T_LONG;
        cols[1].type = DOZ_T_BLOB;
        DozLayout l;
        EXPECT_TRUE(doz_layout(std::span(cols, 2), true, l));
        auto *row = static_cast<unsigned char *>(qymgr_qy_buffer());
        memset(row, 0, static_cast<size_t>(l.row_size));
        const int32_t v = id;
        doz_put(row, l.fields[0], &v, 1, true);
        DozBlobWriteSpec spec{1, 0, "", nullptr};
        snprintf(spec.path, sizeof spec.path, "%s", source.c_str());
        DozBlobDesc d{};
        doz_set_blob_write_spec(&d, &spec);
        doz_put(row, l.fields[1], &d, 1, true);
        qymgr_qy_set_buffer_rows(1);
        qymgr_qy_query("WRITE ID,PHOTO TO PICS", QY_WAIT, QY_WRITE, QY_REPORT);
        EXPECT_TRUE(qymgr_qy_ok()) << qykit::boxes().size();
        qymgr_qy_set_buffer_rows(0);
        const std::string q = "DISPLAY PHOTO FROM PICS WHERE ID=" + std::to_string(id);
        const int cid = qymgr_qy_connection();
        EXPECT_EQ(doz_querym(cid, q.c_str(), DOZ_M_WAIT), 0);
        DozBlobDesc got{};
        memcpy(&got, doz_get_qbuffer(cid), sizeof got);
        char name[64] = "";
        doz_blob_name(&got, name);
        return name;
    }
};

TEST_F(BlobView, TheViewerOfTheClassGetsTheBlobsBytes)
{
    const std::string seen = dir + "/seen", literal = dir + "/literal";
    classes("# viewers\n"
            "3 4 echo wrong > " + dir + "/wrong\n"
            "3 * echo %d%n > " + literal + " && cp %s " + seen + "\n");
    const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3000, '\x7f') + "end";
    const std::string name = store_blob(1, bytes);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(qyblob_qy_view_blob(name.c_str(), 3, 0), 1);
    ASSERT_TRUE(vxtest::wait_for([&] { return slurp(seen) == bytes; }, 60s)) << slurp(seen).size();
    // "%d%n" is no format: the shell got it as it stands.
    ASSERT_TRUE(vxtest::wait_for([&] { return slurp(literal) == "%d%n\n"; }, 60s)) << slurp(literal);
    EXPECT_FALSE(fs::exists(dir + "/wrong"));
    EXPECT_EQ(slurp(qyblob_file_name()), bytes);

    // No viewer for the class; a blob the interpreter does not know.
    EXPECT_EQ(qyblob_qy_view_blob(name.c_str(), 5, 0), 0);
    EXPECT_EQ(qyblob_qy_view_blob("B_0_zzzz", 3, 0), 0);
    // A blob file that is not ours to replace (a directory in its place)
    // is not written through.
    qyblob_qy_delete_blobfile();
    ASSERT_EQ(mkdir(qyblob_file_name().c_str(), 0700), 0);
    EXPECT_EQ(qyblob_qy_view_blob(name.c_str(), 3, 0), 0);
    rmdir(qyblob_file_name().c_str());
    // Deleting removes the file.
    EXPECT_EQ(qyblob_qy_view_blob(name.c_str(), 3, 0), 1);
    EXPECT_TRUE(fs::exists(qyblob_file_name()));
    qyblob_qy_delete_blobfile();
    EXPECT_FALSE(fs::exists(qyblob_file_name()));
}

TEST_F(BlobView, AMissingClassesFileIsToldAndViewsNothing)
{
    qykit::StderrCapture err;
    setenv("DOZ_CLIENT_DIR", (dir + "/nothing").c_str(), 1);
    qyblob_qy_read_blob_classes();
    qytest::use_installed_tree();
    EXPECT_EQ(err.stop(), "Warning! Could not open " + dir + "/nothing/etc/blobclass\n");
    EXPECT_TRUE(qyblob_file_name().empty());
    EXPECT_EQ(qyblob_qy_view_blob("B_0_1", 3, 0), 0);
}

}  // namespace
