// The request record without X: the body offsets a client writes to, the
// bounded reads of its texts, the geometry arithmetic in 64 bits, the
// client ids and the graph state block at the limit of the buffer.

#include "prrecord.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Offsets as a client lays them out, from the start of the shared buffer.
TEST(Record, FieldsLieWhereTheClientPutsThem)
{
    std::vector<unsigned char> shared(PR_RECORD_SIZE, 0);
    auto put32 = [&](size_t at, int32_t v) { memcpy(shared.data() + at, &v, 4); };
    auto put64 = [&](size_t at, uint64_t v) { memcpy(shared.data() + at, &v, 8); };
    const int16_t type = 53;
    memcpy(shared.data(), &type, 2);
    put64(8 + 0, 0x1122334455667788ull);  // graph id
    put32(8 + 8, 7);                      // property
    put32(8 + 12, 2);                     // qualifier
    put32(8 + 16, 1);                     // redraw
    const double d = 2.5;
    memcpy(shared.data() + 8 + 24, &d, 8);
    put32(8 + 2012, 1);                   // gdraw's keep flag
    put32(8 + 264, 1);                    // gsave's place
    put32(8 + 272, 3);                    // procedure flags
    vxmsg m;
    ASSERT_TRUE(pr_copy_record(m, shared.data(), shared.size()));
    EXPECT_EQ(m.type, 53);
    EXPECT_EQ(pr_get_id(m, prbody::ID), 0x1122334455667788ull);
    EXPECT_EQ(pr_get_int(m, prbody::PROP_NUMBER), 7);
    EXPECT_EQ(pr_get_int(m, prbody::PROP_QUALIFIER), 2);
    EXPECT_EQ(pr_get_int(m, prbody::PROP_REDRAW), 1);
    EXPECT_EQ(pr_get_double(m, prbody::PROP_VALUE), 2.5);
    EXPECT_EQ(pr_get_int(m, prbody::GDRAW_KEEP), 1);
    EXPECT_EQ(pr_get_int(m, prbody::GSAVE_PLACE), 1);
    EXPECT_EQ(pr_get_int(m, prbody::PROC_FLAGS), 3);
    // Replies land where the client reads them.
    pr_put_short(m, prbody::GSTAT_W, 40);
    pr_put_double(m, prbody::GCURSOR_VALUES + 16, -1.5);
    memcpy(shared.data(), &m, PR_RECORD_SIZE);
    int16_t w = 0;
    double z = 0;
    memcpy(&w, shared.data() + 8 + 12, 2);
    memcpy(&z, shared.data() + 8 + 24, 8);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(z, -1.5);
    // A segment smaller than the record is not read.
    EXPECT_FALSE(pr_copy_record(m, shared.data(), PR_RECORD_SIZE - 1));
}

TEST(Record, TextsMustEndInsideTheirField)
{
    vxmsg m{};
    std::string out;
    struct Case {
        size_t offset, field;
        const char *text;  // written at offset (no terminator when it fills the field)
        bool fill;         // fills the whole field, no terminator
        bool ok;
    } cases[] = {
        {prbody::PROC_FILE, prbody::PROC_FILE_SIZE, "DAILY", false, true},
        {prbody::PROC_FILE, prbody::PROC_FILE_SIZE, "x", true, false},
        {prbody::GDRAW_TEXT, prbody::GDRAW_TEXT_SIZE, "DISPLAY X FROM T", false, true},
        {prbody::GDRAW_TEXT, prbody::GDRAW_TEXT_SIZE, "y", true, false},
        {prbody::GNAMEVAL_VALUE, prbody::GNAMEVAL_VALUE_SIZE, "z", true, false},
        {prbody::HC_VALUE, prbody::HC_VALUE_SIZE, "/tmp/out.eps", false, true},
    };
    for (const Case &c : cases) {
        memset(&m, 0, sizeof m);
        if (c.fill)
            memset(m.body + c.offset, c.text[0], c.field);
        else
            memcpy(m.body + c.offset, c.text, strlen(c.text) + 1);
        EXPECT_EQ(pr_get_text(m, c.offset, c.field, out), c.ok) << c.offset;
        if (c.ok) {
            EXPECT_EQ(out, c.text);
        }
    }
    // A field that would reach past the body is never read.
    memset(&m, 0, sizeof m);
    EXPECT_FALSE(pr_get_text(m, PR_BODY_SIZE - 4, 8, out));
    EXPECT_EQ(pr_get_int(m, PR_BODY_SIZE - 2), 0);
    // Writing cuts to the field and terminates.
    pr_put_text(m, prbody::FILE_NAME, 4, "abcdef");
    EXPECT_TRUE(pr_get_text(m, prbody::FILE_NAME, 4, out));
    EXPECT_EQ(out, "abc");
}

TEST(Record, GeometryIsCheckedAndConvertedIn64Bits)
{
    struct Case {
        int32_t x, y, w, h;
        bool valid;
    } cases[] = {
        {0, 0, 50, 50, true},     {100, 100, 2, 2, true},   {101, 0, 10, 10, false},
        {0, 101, 10, 10, false},  {-20, 0, 10, 10, false},  {-20, 0, 20, 10, true},
        {0, 0, 1, 10, false},     {0, 0, 10, 1, false},     // width 1 is refused
        {INT_MIN, 0, INT_MAX, 10, false},                   // the sum is below 0 in 64 bits
        {100, 100, INT_MAX, INT_MAX, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pr_geometry_valid(c.x, c.y, c.w, c.h), c.valid) << c.x << " " << c.y << " " << c.w << " " << c.h;

    int px[4];
    const int32_t half[4] = {0, 50, 50, 50};
    ASSERT_TRUE(pr_percent_to_pixels(half, 410, 210, px));
    EXPECT_EQ(px[0], 5);
    EXPECT_EQ(px[1], 105);
    EXPECT_EQ(px[2], 200);
    EXPECT_EQ(px[3], 100);
    // Huge percentages stay within X's 16 bits instead of overflowing.
    const int32_t huge[4] = {100, 100, INT_MAX, INT_MAX};
    ASSERT_TRUE(pr_percent_to_pixels(huge, 1000, 1000, px));
    EXPECT_EQ(px[2], 32767);
    EXPECT_EQ(px[3], 32767);
    // What comes out below one pixel never reaches X.
    const int32_t thin[4] = {0, 0, 2, 50};
    EXPECT_FALSE(pr_percent_to_pixels(thin, 40, 400, px));
    EXPECT_FALSE(pr_percent_to_pixels(half, 10, 400, px));
}

TEST(Record, ResizeKeepsTheWindowOnTheScreen)
{
    const PrGeometry now{10, 20, 300, 200};
    struct Case {
        int32_t want[4];
        PrGeometry out;
    } cases[] = {
        {{PR_KEEP, PR_KEEP, PR_KEEP, PR_KEEP}, {10, 20, 300, 200}},
        {{900, PR_KEEP, PR_KEEP, PR_KEEP}, {724, 20, 300, 200}},    // x + width past 1024
        {{PR_KEEP, PR_KEEP, 2000, PR_KEEP}, {-976, 20, 2000, 200}}, // wider than the screen: x = 1024 - 2000
        {{PR_KEEP, 700, PR_KEEP, 100}, {10, 668, 300, 100}},
        {{PR_KEEP, PR_KEEP, 0, PR_KEEP}, {10, 20, 0, 200}},          // refused by the caller
        // positions off each side of the screen come back onto it
        {{-32768, 0, 900, 700}, {0, 0, 900, 700}},
        {{0, -32768, 900, 700}, {0, 0, 900, 700}},
        {{5000, 5000, 900, 700}, {124, 68, 900, 700}},
        {{-1, 99999, PR_KEEP, PR_KEEP}, {0, 20, 300, 200}},
        {{INT32_MIN, INT32_MAX, PR_KEEP, PR_KEEP}, {0, 568, 300, 200}},
        // wider and higher than the screen, from anywhere: its lower right
        {{-32768, -32768, 2000, 1000}, {-976, -232, 2000, 1000}},
        {{3000, 3000, 2000, 1000}, {-976, -232, 2000, 1000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.want[0] << ", " << c.want[1] << ", " << c.want[2] << ", " << c.want[3]);
        PrGeometry g = pr_resize_geometry(now, c.want, 1024, 768);
        EXPECT_EQ(g.x, c.out.x);
        EXPECT_EQ(g.y, c.out.y);
        EXPECT_EQ(g.width, c.out.width);
        EXPECT_EQ(g.height, c.out.height);
    }
}

// The sizes a resize may give the shell: up to twice the screen, the
// sizes of a screen of 1024 x 768 worked out by hand.
TEST(Record, ResizeSizesUpToTwiceTheScreen)
{
    struct Case {
        int width, height;
        bool valid;
    } cases[] = {
        {1, 1, true},         {2048, 1536, true},  {2049, 100, false}, {100, 1537, false},
        {32767, 32767, false}, {0, 100, false},    {100, -1, false},   {INT_MAX, INT_MAX, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pr_resize_size_valid({0, 0, c.width, c.height}, 1024, 768), c.valid) << c.width << " x " << c.height;
    // What the arithmetic holds to X's range is judged as it comes out.
    const int32_t huge[4] = {PR_KEEP, PR_KEEP, 70000, 70000};
    EXPECT_FALSE(pr_resize_size_valid(pr_resize_geometry({0, 0, 300, 200}, huge, 1024, 768), 1024, 768));
}

// gdata's sizes against a segment of 8192 bytes, whose result buffer
// starts at 4096.
TEST(Record, DataSizesLieInsideTheSegment)
{
    struct Case {
        int64_t rows, bytes;
        bool valid;
    } cases[] = {
        {0, 0, true},     {5, 4096, true},   {5, 4097, false}, {-1, 100, false},
        {5, -1, false},   {101, 100, false}, {100, 100, true}, {INT_MAX, INT_MAX, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pr_data_sizes_valid(c.rows, c.bytes, 8192), c.valid) << c.rows << " rows, " << c.bytes << " bytes";
}

TEST(Record, ClientIdsStayInOneByte)
{
    EXPECT_EQ(pr_next_client_id({}), 1);
    EXPECT_EQ(pr_next_client_id({1}), 2);
    // Client 1 left: the next gets 3, one more than the highest.
    EXPECT_EQ(pr_next_client_id({2}), 3);
    std::vector<int> many;
    for (int i = 2; i <= 255; i++)
        many.push_back(i);
    EXPECT_EQ(pr_next_client_id(many), 1);  // past 255: the lowest free
    many.push_back(1);
    EXPECT_EQ(pr_next_client_id(many), 0);  // all 255 in use
}

TEST(Record, StateBlockUpToTheBufferLimit)
{
    const uint64_t ids[3] = {11, 22, 33};
    struct Case {
        size_t size;
        int count;
        int written;
    } cases[] = {
        {PR_STATE_IDS + 25, 3, 3},  // 24 bytes of ids fit below 25
        {PR_STATE_IDS + 24, 3, 0},  // count × 8 not below the room: zeros
        {PR_STATE_IDS, 0, 0},
        {PR_STATE_IDS - 1, 0, 0},   // no room for the block at all
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> b(c.size + 8, 0xee);
        EXPECT_EQ(pr_write_state(b.data(), c.size, c.count, 22, 33, 1, ids), c.written) << c.size;
        if (c.size < PR_STATE_IDS) {
            EXPECT_EQ(b[PR_STATE_COUNT], 0xee);
            continue;
        }
        int32_t n = -1, keeps = -1;
        uint64_t sel = 1, foc = 1;
        memcpy(&n, b.data() + PR_STATE_COUNT, 4);
        memcpy(&sel, b.data() + PR_STATE_SELECTED, 8);
        memcpy(&foc, b.data() + PR_STATE_FOCUSSED, 8);
        memcpy(&keeps, b.data() + PR_STATE_KEEPS, 4);
        EXPECT_EQ(n, c.written);
        EXPECT_EQ(sel, c.written ? 22u : 0u);
        EXPECT_EQ(foc, c.written ? 33u : 0u);
        EXPECT_EQ(keeps, c.written ? 1 : 0);
        if (c.written) {
            uint64_t last = 0;
            memcpy(&last, b.data() + PR_STATE_IDS + 16, 8);
            EXPECT_EQ(last, 33u);
        } else {
            EXPECT_EQ(b[PR_STATE_IDS], 0xee);
        }
        EXPECT_EQ(b[c.size], 0xee);  // nothing past the buffer
    }
}

}  // namespace
