// The demo's badges carry photos: every badge row of the installed DEMO
// has a PHOTO whose bytes, printed back by the interpreter, are one of the
// pictures the build made (in turn, in the rows' order), each a PNG.

#include "dozrow.h"
#include "qytest.h"
#include "vxtest.h"
#include "vxtest_demo.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks that each badge row of the installed DEMO database holds a photo whose bytes equal one of
// the build's PNG pictures, taken in name order and reused in rotation. The fixture connects as
// the demo's owner, gives the connection a query buffer b and opens DEMO. The test first walks
// BADGES with FETCH to collect the keys in row order and checks their count against department 10.
// It then reads each badge's photo descriptor and has the interpreter print the blob to a
// temporary file, which is compared byte for byte.
constexpr uint32_t SIMPLE = DOZ_M_WAIT;
// FETCH runs with the flag bit added, and its rows are decoded through a layout instead of the
// fixed offsets used for DISPLAY results.
constexpr uint32_t WRITE = DOZ_M_FLAGS | DOZ_M_WAIT;

// Reads the whole file as bytes; a missing or unreadable file gives an empty string.
std::string bytes_of(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Badges : public qytest::Interpreter {
protected:
    int cid = -1;
    unsigned char *b = nullptr;
    std::string where;

    void SetUp() override
    {
        Interpreter::SetUp();
        vxtest::ensure_demo();
        where = vxtest::temp_dir("badges");
        // As the demo's owner, the user the program starts as.
        ASSERT_EQ(doz_init(&cid, "", "BRASK", DOZ_START_WORD), 0);
        ASSERT_NE(doz_create_buffer(cid, 200000), nullptr);
        ASSERT_EQ(doz_set_buffer_rows(cid, DOZ_DEFAULT_ROWS), 0);
        b = static_cast<unsigned char *>(doz_get_qbuffer(cid));
        ok("OPEN DEMO");
    }
    void TearDown() override
    {
        if (cid >= 0 && !doz_dead(cid))
            doz_querym(cid, "CLOSE", SIMPLE);
        Interpreter::TearDown();
        std::filesystem::remove_all(where);
    }
    void ok(const std::string &text, uint32_t modes = SIMPLE)
    {
        ASSERT_EQ(doz_querym(cid, text.c_str(), modes), 0) << text;
        ASSERT_EQ(doz_error(cid), 0) << text;
    }
    int rows()
    {
        int st[6] = {};
        doz_get_qstatus(cid, st);
        return st[DOZ_ST_ROWS];
    }
    // Reads a 4-byte integer at an offset into the buffer; memcpy avoids an unaligned access.
    int32_t l32(size_t at)
    {
        int32_t v;
        memcpy(&v, b + at, 4);
        return v;
    }
};

TEST_F(Badges, EveryBadgeHasOneOfTheBuildsPicturesInTurn)
{
    std::vector<std::string> pictures;
    std::error_code none;
    // With the error_code overload a missing photos directory yields no entries instead of
    // throwing, and that ends in the skip below.
    for (const auto &e : std::filesystem::directory_iterator(vxtest::install_dir() + "/demo/photos", none))
        if (e.path().extension() == ".png")
            pictures.push_back(e.path().string());
    if (pictures.empty())
        GTEST_SKIP() << "the build made no photos (no ImageMagick)";
    std::sort(pictures.begin(), pictures.end());

    // The badges' keys in the order the row editor meets them.
    std::vector<DozColDesc> cols(2);
    cols[0] = DozColDesc{DOZ_T_LONG, 6, -1, {}, 0, "EMPNO"};
    cols[1] = DozColDesc{DOZ_T_BLOB, 1, -1, {}, 0, "PHOTO"};
    DozLayout layout;
    ASSERT_TRUE(doz_layout(cols, true, layout));
    std::vector<int32_t> keys;
    // Runs FETCH FIRST, then FETCH NEXT, until an error or an empty result; the 1000-key assertion
    // stops a cursor that never ends.
    for (const char *move = "FETCH FIRST FROM BADGES";; move = "FETCH NEXT FROM BADGES") {
        ASSERT_EQ(doz_querym(cid, move, WRITE), 0);
        if (doz_error(cid) || rows() < 1)
            break;
        int n = 0;
        bool present = false;
        int32_t key = 0;
        memcpy(&key, doz_get(b, layout.fields[0], &n, &present), 4);
        keys.push_back(key);
        ASSERT_LT(keys.size(), 1000u);
    }
    // One badge for each member of department 10.
    ok("DISPLAY COUNT EMPNO FROM STAFF WHERE DEPTNO=10");
    // DISPLAY COUNT leaves the count as a 4-byte integer at the start of the buffer.
    ASSERT_EQ(static_cast<int32_t>(keys.size()), l32(0));
    ASSERT_FALSE(keys.empty());

    for (size_t k = 0; k < keys.size(); k++) {
        // Pictures are reused in rotation: with 3 pictures, badges 0 to 4 expect pictures 0, 1, 2,
        // 0 and 1.
        const std::string want = bytes_of(pictures[k % pictures.size()]);
        ASSERT_GT(want.size(), 8u);
        EXPECT_EQ(want.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << pictures[k % pictures.size()];
        ok("DISPLAY PHOTO FROM BADGES WHERE EMPNO=" + std::to_string(keys[k]));
        ASSERT_EQ(rows(), 1) << keys[k];
        DozBlobDesc photo;
        // The descriptor fills the start of the buffer. Its size is checked first, and id2 then
        // names the blob for PRINT BLOB.
        memcpy(&photo, b, sizeof photo);
        EXPECT_EQ(photo.size, static_cast<int32_t>(want.size())) << keys[k];
        const std::string out = where + "/" + std::to_string(keys[k]) + ".png";
        ok("PRINT BLOB $" + std::to_string(photo.id2) + " TO '" + out + "'");
        EXPECT_TRUE(bytes_of(out) == want) << keys[k];
    }
}

}  // namespace
