// The request record's fields, the geometry arithmetic and the graph
// state block: plain bytes, bounded by the field and the buffer.

#include "prrecord.h"

#include <algorithm>
#include <cstring>

namespace {

// X keeps coordinates in 16 bits and sizes in 16 unsigned bits.
constexpr int64_t X_COORD_MIN = -32768, X_COORD_MAX = 32767, X_SIZE_MAX = 32767;

// Compares `bytes` with the room left after `offset` rather than adding them, so a huge offset
// cannot wrap around. For example, offset 2040 with 8 bytes fits exactly (8 <= 8), while offset
// 2045 with 8 bytes is refused (3 left).
bool inside(size_t offset, size_t bytes) { return offset <= PR_BODY_SIZE && bytes <= PR_BODY_SIZE - offset; }

// Out of range, the value-initialised T, that is 0, is returned. memcpy reads fields at unaligned
// offsets such as 4 or 12 without needing alignment of T.
template <class T> T get(const vxmsg &m, size_t offset)
{
    T v{};
    if (inside(offset, sizeof v))
        memcpy(&v, m.body + offset, sizeof v);
    return v;
}

template <class T> void put(vxmsg &m, size_t offset, T v)
{
    if (inside(offset, sizeof v))
        memcpy(m.body + offset, &v, sizeof v);
}

// Expects lo <= hi. Every caller passes fixed bounds that keep this.
int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

int32_t pr_get_int(const vxmsg &m, size_t offset) { return get<int32_t>(m, offset); }
int64_t pr_get_long(const vxmsg &m, size_t offset) { return get<int64_t>(m, offset); }
double pr_get_double(const vxmsg &m, size_t offset) { return get<double>(m, offset); }
uint64_t pr_get_id(const vxmsg &m, size_t offset) { return get<uint64_t>(m, offset); }
void pr_put_int(vxmsg &m, size_t offset, int32_t v) { put(m, offset, v); }
void pr_put_short(vxmsg &m, size_t offset, int16_t v) { put(m, offset, v); }
void pr_put_long(vxmsg &m, size_t offset, int64_t v) { put(m, offset, v); }
void pr_put_double(vxmsg &m, size_t offset, double v) { put(m, offset, v); }
void pr_put_id(vxmsg &m, size_t offset, uint64_t v) { put(m, offset, v); }

// `out` is emptied first, so a failed read leaves it empty. memchr searches only the field's
// bytes, so an unterminated text never pulls in the next field. A text with an inner NUL reads up
// to that NUL.
bool pr_get_text(const vxmsg &m, size_t offset, size_t field, std::string &out)
{
    out.clear();
    if (field == 0 || !inside(offset, field))
        return false;
    const void *end = memchr(m.body + offset, '\0', field);
    if (!end)
        return false;
    out.assign(reinterpret_cast<const char *>(m.body + offset),
               static_cast<const unsigned char *>(end) - (m.body + offset));
    return true;
}

void pr_put_text(vxmsg &m, size_t offset, size_t field, const std::string &text)
{
    if (field == 0 || !inside(offset, field))
        return;
    // Keeps one byte for the terminator. With a 15-byte field and a 20-character text, 14 bytes
    // are copied and the NUL goes at offset + 14.
    const size_t n = std::min(text.size(), field - 1);
    memcpy(m.body + offset, text.data(), n);
    m.body[offset + n] = '\0';
}

bool pr_copy_record(vxmsg &m, const void *buffer, size_t size)
{
    if (!buffer || size < PR_RECORD_SIZE)
        return false;
    // Only the record's bytes are taken. On failure `m` is left untouched.
    memcpy(&m, buffer, PR_RECORD_SIZE);
    return true;
}

bool pr_geometry_valid(int64_t x, int64_t y, int64_t width, int64_t height)
{
    // A graph may start off the canvas as long as part of it reaches in. For example, x = -50 with
    // width 60 gives a sum of 10 and is valid. Width and height must be at least 2.
    return x <= 100 && x + width >= 0 && y <= 100 && y + height >= 0 && width > 1 && height > 1;
}

// Trace: a 210-pixel canvas gives w = 200. Then x 10% → 10·200/100 + 5 = 25, and width 50% → 100.
// Negative percents truncate toward zero: -3% → -6 + 5 = -1. On false, `pixels` is not written.
bool pr_percent_to_pixels(const int32_t percent[4], int canvas_width, int canvas_height, int pixels[4])
{
    if (canvas_width <= 10 || canvas_height <= 10)
        return false;
    const int64_t w = canvas_width - 10, h = canvas_height - 10;
    // Truncated toward zero, as the graph view's own conversion does.
    const int64_t x = int64_t{percent[0]} * w / 100 + 5;
    const int64_t y = int64_t{percent[1]} * h / 100 + 5;
    const int64_t width = int64_t{percent[2]} * w / 100;
    const int64_t height = int64_t{percent[3]} * h / 100;
    if (width < 1 || height < 1)
        return false;
    pixels[0] = static_cast<int>(clamp64(x, X_COORD_MIN, X_COORD_MAX));
    pixels[1] = static_cast<int>(clamp64(y, X_COORD_MIN, X_COORD_MAX));
    pixels[2] = static_cast<int>(clamp64(width, 1, X_SIZE_MAX));
    pixels[3] = static_cast<int>(clamp64(height, 1, X_SIZE_MAX));
    return true;
}

int pr_write_state(void *buffer, size_t size, int count, uint64_t selected, uint64_t focussed, int keeps,
                   const uint64_t *ids)
{
    if (!buffer || size < PR_STATE_IDS)
        return 0;
    unsigned char *b = static_cast<unsigned char *>(buffer);
    const uint64_t room = size - PR_STATE_IDS;
    // The product is taken in 64 bits so a large count cannot overflow. The test is strict: with
    // size 2080 the room is 24, so 2 ids fit but 3 (24 bytes) do not.
    const bool fits = count >= 0 && uint64_t(count) * 8 < room && (count == 0 || ids);
    const int32_t n = fits ? count : 0;
    const uint64_t s = fits ? selected : 0, f = fits ? focussed : 0;
    const int32_t k = fits ? keeps : 0;
    // The four fields are written even when the ids do not fit. The client then reads zeros rather
    // than the previous request's state.
    memcpy(b + PR_STATE_COUNT, &n, sizeof n);
    memcpy(b + PR_STATE_SELECTED, &s, sizeof s);
    memcpy(b + PR_STATE_FOCUSSED, &f, sizeof f);
    memcpy(b + PR_STATE_KEEPS, &k, sizeof k);
    if (!fits)
        return 0;
    if (count > 0)
        memcpy(b + PR_STATE_IDS, ids, size_t(count) * 8);
    return count;
}

bool pr_data_sizes_valid(int64_t rows, int64_t bytes, int64_t segment)
{
    // With an 8192-byte segment, the result buffer may hold at most 4096 bytes.
    return rows >= 0 && bytes >= 0 && int64_t(PR_DATA_OFFSET) + bytes <= segment && rows <= bytes;
}

PrGeometry pr_resize_geometry(PrGeometry current, const int32_t wanted[4], int screen_width, int screen_height)
{
    // The values are widened to 64 bits so that position plus size cannot overflow int.
    int64_t g[4] = {current.x, current.y, current.width, current.height};
    for (int i = 0; i < 4; i++)
        if (wanted[i] != PR_KEEP)
            g[i] = wanted[i];
    // Moved back by what passes the right (bottom) edge, then by what lies
    // left of (above) the screen: the shell stays where the user and a
    // click on it reach it.  One wider (higher) than the screen shows its
    // right-hand (lower) part.
    if (g[0] + g[2] > screen_width)
        g[0] -= g[0] + g[2] - screen_width;
    // Trace on a 1024-wide screen: x 900 with width 300 becomes 724, and the max below keeps it
    // there. Width 1500 at x 0 becomes -476, and min(0, -476) lets it stay there. x -100 with
    // width 300 is raised to 0.
    if (g[1] + g[3] > screen_height)
        g[1] -= g[1] + g[3] - screen_height;
    g[0] = std::max(g[0], std::min<int64_t>(0, screen_width - g[2]));
    g[1] = std::max(g[1], std::min<int64_t>(0, screen_height - g[3]));
    PrGeometry out;
    out.x = static_cast<int>(clamp64(g[0], X_COORD_MIN, X_COORD_MAX));
    out.y = static_cast<int>(clamp64(g[1], X_COORD_MIN, X_COORD_MAX));
    // A size below 1 stays as it is: the caller refuses it.
    out.width = static_cast<int>(clamp64(g[2], -1, X_SIZE_MAX));
    out.height = static_cast<int>(clamp64(g[3], -1, X_SIZE_MAX));
    return out;
}

bool pr_resize_size_valid(const PrGeometry &g, int screen_width, int screen_height)
{
    // The limit is multiplied in 64 bits, so twice a large screen size cannot overflow.
    return g.width >= 1 && g.height >= 1 && int64_t(g.width) <= int64_t(PR_RESIZE_SCREENS) * screen_width &&
           int64_t(g.height) <= int64_t(PR_RESIZE_SCREENS) * screen_height;
}

int pr_next_client_id(const std::vector<int> &ids)
{
    // Starting from 0 makes an empty list give 1 and ignores negative ids. Duplicates do no harm.
    // For example, {3, 7} gives 8, and once 255 is present, {1, 255} gives 2.
    int highest = 0;
    for (int id : ids)
        highest = std::max(highest, id);
    if (highest < 255)
        return highest + 1;
    for (int id = 1; id <= 255; id++)
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            return id;
    return 0;
}
