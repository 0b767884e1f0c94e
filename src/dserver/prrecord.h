// The request record of the display-server protocol: the first 2056 bytes
// of a client's shared buffer, copied in when a request attaches and
// copied back when it ends, and the graph state written after it.  No X
// and no program state here: every read of the client's bytes is bounded
// by the field it lies in, so that the readers can be fuzzed alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The record: a 16-bit request type, the body from offset 8.
inline constexpr size_t PR_RECORD_SIZE = 2056;
inline constexpr size_t PR_BODY_OFFSET = 8;
inline constexpr size_t PR_BODY_SIZE = PR_RECORD_SIZE - PR_BODY_OFFSET;
// The graph state, in the shared buffer after every request.
inline constexpr size_t PR_STATE_COUNT = 2024, PR_STATE_SELECTED = 2032, PR_STATE_FOCUSSED = 2040,
                        PR_STATE_KEEPS = 2048, PR_STATE_IDS = 2056;
// Where a client's own result buffer begins (request 59).
inline constexpr size_t PR_DATA_OFFSET = 4096;

struct vxmsg {
    int16_t type;
    unsigned char pad[6];
    unsigned char body[PR_BODY_SIZE];
};
static_assert(sizeof(vxmsg) == PR_RECORD_SIZE);
static_assert(offsetof(vxmsg, body) == PR_BODY_OFFSET);
// The state block lies inside the record's last bytes: the record must be
// copied back before the state is written.
static_assert(PR_STATE_COUNT < PR_RECORD_SIZE && PR_STATE_KEEPS + 4 <= PR_RECORD_SIZE);

// Request types.
enum PrRequest : int {
    PR_PROCEDURE = 1,
    PR_DTERM = 20,
    PR_DOP = 21,
    PR_DSTATUS = 22,
    PR_DSETHC = 23,
    PR_DGETHC = 24,
    PR_DLOADCMAP = 25,
    PR_DLOADHC = 26,
    PR_TQLSTATUS = 40,
    PR_GNEW = 50,
    PR_GPOS = 51,
    PR_GLOAD = 52,
    PR_GSETPROP = 53,
    PR_GGETPROP = 54,
    PR_GDRAW = 55,
    PR_GSTAT = 56,
    PR_GSAVE = 57,
    PR_GCURSOR = 58,
    PR_GDATA = 59,
    PR_GNAMEVAL = 60,
    PR_DRESIZE = 61,
};

// Status codes of the acknowledgement.
enum PrStatus : int {
    PR_OK = 0,
    PR_BAD_GEOMETRY = 1,
    PR_UNKNOWN_CLIENT = 8,
    PR_NOT_POSSIBLE = 10,
    PR_DISPLAY_REFUSED = 11,
    PR_BAD_PROPERTY = 12,
    PR_PROC_NOT_FOUND = 13,
    PR_NO_GRAPH = 14,
    PR_FORMAT_NOT_FOUND = 15,
    PR_PROC_FAILED = 16,
    PR_QUERY_FAILED = 17,
    PR_TERMINATING = 18,
    PR_BUSY = 19,  // another request is being handled: the client may send this one again
    PR_NO_DATA = 21,
    PR_FORMAT_UNREADABLE = 22,
    PR_SAVE_FAILED = 23,
    PR_NOT_FOCUSSED = 24,
    PR_CURSOR_2 = 25,
    PR_CURSOR_1 = 26,
    PR_VALUE_REFUSED = 27,
    PR_CMAP_NOT_FOUND = 36,
    PR_CMAP_UNREADABLE = 37,
    PR_HC_NOT_FOUND = 38,
    PR_HC_UNREADABLE = 39,
};

// Body offsets and the sizes of their text fields.
namespace prbody {
inline constexpr size_t ID = 0;                 // graph id, 8 bytes
inline constexpr size_t PROC_FILE = 0, PROC_FILE_SIZE = 15;
inline constexpr size_t PROC_CSV = 15, PROC_CSV_SIZE = 257;
inline constexpr size_t PROC_FLAGS = 272;
inline constexpr size_t DOP_OPERATION = 0;
inline constexpr size_t DSTATUS_MODE = 0, DSTATUS_X = 4, DSTATUS_Y = 6, DSTATUS_W = 8, DSTATUS_H = 10,
                        DSTATUS_UNMAPPED = 12;
inline constexpr size_t HC_PROPERTY = 0, HC_VALUE = 8, HC_VALUE_SIZE = PR_BODY_SIZE - 8;
inline constexpr size_t FILE_NAME = 0, FILE_NAME_SIZE = 256;  // requests 25 and 26
inline constexpr size_t TQL_QUERY = 0, TQL_DATABASE = 4, TQL_FILER = 8;
inline constexpr size_t RECT = 8;               // four ints: 8, 12, 16, 20
inline constexpr size_t GLOAD_NAME = 8, GLOAD_NAME_SIZE = 256;
inline constexpr size_t PROP_NUMBER = 8, PROP_QUALIFIER = 12, PROP_REDRAW = 16, PROP_VALUE = 24,
                        PROP_VALUE_SIZE = PR_BODY_SIZE - 24;
inline constexpr size_t GDRAW_TEXT = 8, GDRAW_TEXT_SIZE = 2004, GDRAW_KEEP = 2012;
inline constexpr size_t GSTAT_X = 8, GSTAT_Y = 10, GSTAT_W = 12, GSTAT_H = 14;
inline constexpr size_t GSAVE_NAME = 8, GSAVE_NAME_SIZE = 256, GSAVE_PLACE = 264;
inline constexpr size_t GCURSOR_VALUES = 8;     // three doubles: 8, 16, 24
inline constexpr size_t GDATA_KEEP = 8, GDATA_ROWS = 12, GDATA_BYTES = 16;
inline constexpr size_t GNAMEVAL_NAME = 8, GNAMEVAL_NAME_SIZE = 256, GNAMEVAL_VALUE = 264,
                        GNAMEVAL_VALUE_SIZE = PR_BODY_SIZE - 264;
inline constexpr size_t DRESIZE_RECT = 0;       // four ints: 0, 4, 8, 12
// Every field lies inside the body.
static_assert(PROC_FLAGS + 4 <= PR_BODY_SIZE && PROC_CSV + PROC_CSV_SIZE == PROC_FLAGS);
static_assert(GDRAW_TEXT + GDRAW_TEXT_SIZE == GDRAW_KEEP && GDRAW_KEEP + 4 <= PR_BODY_SIZE);
static_assert(GSAVE_NAME + GSAVE_NAME_SIZE == GSAVE_PLACE && GNAMEVAL_NAME + GNAMEVAL_NAME_SIZE == GNAMEVAL_VALUE);
static_assert(GCURSOR_VALUES + 24 <= PR_BODY_SIZE && PROP_VALUE + 8 <= PR_BODY_SIZE);
}  // namespace prbody

// Reads and writes of the body's fields; an offset past the body reads 0
// and writes nothing.
int32_t pr_get_int(const vxmsg &m, size_t offset);
int64_t pr_get_long(const vxmsg &m, size_t offset);
double pr_get_double(const vxmsg &m, size_t offset);
uint64_t pr_get_id(const vxmsg &m, size_t offset);
void pr_put_int(vxmsg &m, size_t offset, int32_t v);
void pr_put_short(vxmsg &m, size_t offset, int16_t v);
void pr_put_long(vxmsg &m, size_t offset, int64_t v);
void pr_put_double(vxmsg &m, size_t offset, double v);
void pr_put_id(vxmsg &m, size_t offset, uint64_t v);
// A text that must end inside its field: false when it does not (or the
// field is not inside the body).
bool pr_get_text(const vxmsg &m, size_t offset, size_t field, std::string &out);
// Writes a text into a field, cut to fit, terminated.
void pr_put_text(vxmsg &m, size_t offset, size_t field, const std::string &text);

// Copies the record out of a shared buffer of `size` bytes: false when the
// buffer is smaller than the record.
bool pr_copy_record(vxmsg &m, const void *buffer, size_t size);

// The sizes gdata names for the client's own result buffer, which starts
// at PR_DATA_OFFSET of a segment of `segment` bytes: rows and bytes not
// negative, the bytes inside the segment, and a byte at least for each row.
bool pr_data_sizes_valid(int64_t rows, int64_t bytes, int64_t segment);

// The placement of a graph in percent: valid when x <= 100, x + width >= 0,
// y <= 100, y + height >= 0, width > 1 and height > 1 (sums in 64 bits).
bool pr_geometry_valid(int64_t x, int64_t y, int64_t width, int64_t height);
// Percent to pixels over a canvas less a 5-pixel border, in 64 bits and
// held to what X takes.  False when the canvas is too small or the width
// or height comes out below 1.
bool pr_percent_to_pixels(const int32_t percent[4], int canvas_width, int canvas_height, int pixels[4]);

// The graph state written into a shared buffer of `size` bytes after the
// record was copied back: the count, the selected and focussed graphs'
// ids, whether the focussed graph keeps its data, and the ids in display
// order from 2056.  When count × 8 is not below size − 2056 the four
// fields are 0 and no id is written.  Returns the ids written.
int pr_write_state(void *buffer, size_t size, int count, uint64_t selected, uint64_t focussed, int keeps,
                   const uint64_t *ids);

// The dresize arithmetic: the shell's geometry with the given values in
// place of those not 99999, moved left (up) by what passes the screen's
// width (height) and right (down) by what lies left of (above) it, so
// that no position takes it off the screen; one wider (higher) than the
// screen lies at x = screen width - width (y likewise).  Results are held
// to what X takes.
struct PrGeometry {
    int x, y, width, height;
};
inline constexpr int32_t PR_KEEP = 99999;
PrGeometry pr_resize_geometry(PrGeometry current, const int32_t wanted[4], int screen_width, int screen_height);
// The largest display shell dresize makes, in screens: a shell wider than
// the screen is moved left to show its right-hand part, but one of many
// screens' size only costs the X server and the program seconds of work
// for every client, and shows nothing more.
inline constexpr int PR_RESIZE_SCREENS = 2;
// Whether dresize may give the shell this size: width and height at least
// 1 and at most PR_RESIZE_SCREENS times the screen's.
bool pr_resize_size_valid(const PrGeometry &g, int screen_width, int screen_height);

// The id of a new client: one more than the highest id in use (1 for the
// first).  The acknowledgement carries it in one byte: past 255 the lowest
// free id is taken, and 0 means every id of 1-255 is in use.
int pr_next_client_id(const std::vector<int> &ids);
