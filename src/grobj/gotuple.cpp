// The point readers: which columns of a dataset are x, y and z, the
// conversion of dates, times and texts into plotting values, generated
// coordinates, missing points, and stepping, paging, finding and copying.

#include "goprop.h"

#include "dsmgr.h"
#include "dsput.h"
#include "vxdate.h"
#include "vxutil.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// How many rows of a number column a reader converts at a time.
constexpr int BLOCK_ROWS = 512;

// A run of a scalar number, date or time column's rows converted into
// plotting values: rows [first, first + count), and whether each has one.
struct NumberBlock {
    int first = 0, count = 0;
    double value[BLOCK_ROWS];
    unsigned char present[BLOCK_ROWS];
};

// How a reader takes a column of the current dataset.
enum ColumnWay : unsigned char {
    WAY_CELL,   // cell by cell (arrays, texts, rows not there)
    WAY_BLOCK,  // converted a block of rows at a time
    WAY_PLACE,  // doubles read where the rows hold them, with no copy
};

// Values converted by one reader, one per coordinate; valid until that
// reader's next read.
struct ReaderStore {
    double value[3];
    char text[3][256];
    // What the last reads found of their dataset, kept while the archive
    // and the time zone stay as they were (a dataset's rows do not move
    // while the archive's changes stay the same).
    struct Recent {
        uint64_t changes = 0;
        int current = -1, zone = -1, dataset = -1, rows = 0;
        int column[3] = {-1, -1, -1};
        ColumnWay way[3] = {WAY_CELL, WAY_CELL, WAY_CELL};
        // For a column read in place: its first row's presence byte, the
        // row size and where the value starts after that byte.
        const unsigned char *cells[3] = {nullptr, nullptr, nullptr};
        size_t stride[3] = {0, 0, 0};
        int offset[3] = {0, 0, 0};
    } recent;
    NumberBlock block[3];
};
ReaderStore triple_store, multiy_store;

double x_scale = 1.0, x_offset = 0.0, z_scale = 1.0, z_offset = 0.0;
int autoinc = 0;
// Counts the changes of the generated coordinates' scale and offset (see
// goprop_go_reader_state).
uint64_t settings_serial = 0;
int page_size = 0;

// The descriptor of a column that is not there.
const DozColDesc absent_column = [] {
    DozColDesc d{};
    d.type = DOZ_T_REAL;
    return d;
}();

int full_year(int year);

// Dates and times through the calendar are slow; a data column repeats
// them.  Converted values are kept per time zone (a NaN: not representable),
// the latest in a small table looked up by the date or time itself (a pair
// of places for each).
constexpr int RECENT_DATES = 4096;
struct Calendar {
    std::string zone = "\x01";
    int serial = 0;  // counts the zone's changes
    std::unordered_map<int64_t, double> seen;
    int64_t recent_key[RECENT_DATES];
    double recent_value[RECENT_DATES];
    Calendar() { forget_recent(); }
    void forget_recent() { std::fill_n(recent_key, RECENT_DATES, int64_t{-1}); }
};
Calendar calendar;

void check_zone()
{
    const char *tz = getenv("TZ");
    const std::string zone = tz ? tz : "";
    if (zone != calendar.zone) {
        calendar.zone = zone;
        calendar.serial++;
        calendar.seen.clear();
        calendar.forget_recent();
    }
}

// A date or time missed by the table of recent ones: from the calendar's
// values kept, or through the calendar.
[[gnu::noinline]] double convert_date(int type, const int16_t f[3], int64_t key, size_t slot)
{
    double v;
    if (auto it = calendar.seen.find(key); it != calendar.seen.end()) {
        v = it->second;
    } else {
        errno = 0;
        const time_t s = type == DOZ_T_DATE ? un_ctime(full_year(f[0]), f[1], f[2], 0, 0, 0, 2)
                                            : un_ctime(1980, 2, 29, f[0], f[1], f[2], 2);
        v = s == -1 && errno == ERANGE ? NAN : static_cast<double>(s);
        if (calendar.seen.size() > 200000)
            calendar.seen.clear();
        calendar.seen.emplace(key, v);
    }
    // The pair of places holds the two latest: the one there moves to the
    // other place.
    calendar.recent_key[slot ^ 1] = calendar.recent_key[slot];
    calendar.recent_value[slot ^ 1] = calendar.recent_value[slot];
    calendar.recent_key[slot] = key;
    calendar.recent_value[slot] = v;
    return v;
}

inline double converted(int type, const int16_t f[3])
{
    const int64_t key = (int64_t(type) << 48) | (int64_t(uint16_t(f[0])) << 32) | (int64_t(uint16_t(f[1])) << 16) |
                        uint16_t(f[2]);
    const auto slot = static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> 52);
    if (calendar.recent_key[slot] == key)
        return calendar.recent_value[slot];
    if (calendar.recent_key[slot ^ 1] == key)
        return calendar.recent_value[slot ^ 1];
    return convert_date(type, f, key, slot);
}

// One scalar cell as a plotting value; false when it is missing (or a date
// or time outside the calendar).
bool cell_value(int type, const unsigned char *cell, double *out)
{
    switch (type) {
    case DOZ_T_LONG: {
        int32_t v;
        memcpy(&v, cell, 4);
        *out = v;
        return true;
    }
    case DOZ_T_SHORT: {
        int16_t v;
        memcpy(&v, cell, 2);
        *out = v;
        return true;
    }
    case DOZ_T_SREAL: {
        float v;
        memcpy(&v, cell, 4);
        *out = v;
        return true;
    }
    case DOZ_T_TINY: *out = cell[0]; return true;
    case DOZ_T_REAL:
    case DOZ_T_COMPLEX: memcpy(out, cell, 8); return true;
    case DOZ_T_DATE:
    case DOZ_T_TIME: {
        // Year, month, day or hour, minute, second.
        int16_t f[3];
        memcpy(f, cell, 6);
        *out = converted(type, f);
        return !std::isnan(*out);
    }
    default: return false;
    }
}

bool number_type(int type)
{
    switch (type) {
    case DOZ_T_LONG:
    case DOZ_T_SHORT:
    case DOZ_T_SREAL:
    case DOZ_T_TINY:
    case DOZ_T_REAL:
    case DOZ_T_COMPLEX:
    case DOZ_T_DATE:
    case DOZ_T_TIME: return true;
    default: return false;
    }
}

// How a reader takes a column: a scalar REAL or COMPLEX column whose
// values lie on doubles' boundaries in place (a complex by its real part),
// any other scalar number, date or time column by blocks of its rows, and
// the rest cell by cell.
ColumnWay column_way(ReaderStore::Recent &recent, int c, int dataset, int column, const DozColDesc *type)
{
    if (type->count != 0 || !number_type(type->type))
        return WAY_CELL;
    if (type->type != DOZ_T_REAL && type->type != DOZ_T_COMPLEX)
        return WAY_BLOCK;
    int stride = 0, offset = 0;
    const unsigned char *cells = dscol_ds_scalar_cells(dataset, column, &stride, &offset);
    if (!cells || stride % alignof(double) != 0 ||
        reinterpret_cast<uintptr_t>(cells + offset) % alignof(double) != 0)
        return WAY_BLOCK;
    recent.cells[c] = cells;
    recent.stride[c] = static_cast<size_t>(stride);
    recent.offset[c] = offset;
    return WAY_PLACE;
}

// Converts `count` cells of type T (a stored number) into plotting values.
template <class T>
void convert_numbers(NumberBlock &b, const unsigned char *cells, int stride, int offset)
{
    for (int r = 0; r < b.count; r++, cells += stride) {
        T v;
        memcpy(&v, cells + offset, sizeof v);
        b.value[r] = static_cast<double>(v);
        b.present[r] = cells[0] != 0;
    }
}

// Converts the block of rows holding `row` of a column read by blocks;
// false when the dataset's rows are not there.
bool fill_block(NumberBlock &b, int dataset, int column, const DozColDesc *type, int row, int rows)
{
    int stride = 0, offset = 0;
    const unsigned char *cells = dscol_ds_scalar_cells(dataset, column, &stride, &offset);
    if (!cells || row < 0 || row >= rows)
        return false;
    b.first = row / BLOCK_ROWS * BLOCK_ROWS;
    b.count = std::min(BLOCK_ROWS, rows - b.first);
    cells += static_cast<size_t>(b.first) * static_cast<size_t>(stride);
    switch (type->type) {
    case DOZ_T_LONG: convert_numbers<int32_t>(b, cells, stride, offset); break;
    case DOZ_T_SHORT: convert_numbers<int16_t>(b, cells, stride, offset); break;
    case DOZ_T_SREAL: convert_numbers<float>(b, cells, stride, offset); break;
    case DOZ_T_TINY: convert_numbers<unsigned char>(b, cells, stride, offset); break;
    case DOZ_T_REAL:
    case DOZ_T_COMPLEX: convert_numbers<double>(b, cells, stride, offset); break;
    case DOZ_T_DATE:
    case DOZ_T_TIME:
        for (int r = 0; r < b.count; r++, cells += stride) {
            b.present[r] = 0;
            if (!cells[0])
                continue;
            int16_t f[3];  // year, month, day or hour, minute, second
            memcpy(f, cells + offset, sizeof f);
            b.value[r] = converted(type->type, f);
            b.present[r] = !std::isnan(b.value[r]);
        }
        break;
    default:
        for (int r = 0; r < b.count; r++, cells += stride) {
            b.present[r] = 0;
            if (cells[0])
                b.present[r] = cell_value(type->type, cells + offset, &b.value[r]) ? 1 : 0;
        }
    }
    return true;
}

bool array_y(const GoTuple *t) { return t->ytype && t->ytype->count != 0; }

// Types that hold no number: texts, booleans, characters and blobs.
bool non_scalar(int type)
{
    return type == DOZ_T_STRING || type == DOZ_T_BOOL || type == DOZ_T_CHAR || type == DOZ_T_BLOB;
}

int clamp_int(double v)
{
    if (std::isnan(v) || v >= 2147483647.0 || v <= -2147483648.0)
        return std::isnan(v) ? 0 : (v > 0 ? 2147483647 : -2147483647 - 1);
    return static_cast<int>(v);
}

// Days of 1970-01-01 ... of a stored date.  A stored year of two digits is
// taken with the pivot 30 (29 is 2029, 30 is 1930); a full year as it is.
int full_year(int year)
{
    if (year >= 100)
        return year;
    return year > 29 ? year + 1900 : year + 2000;
}

void setup(GoTuple *t, bool multiy)
{
    check_zone();
    const int character = dsmgr_ds_character(t->dataset);
    const int order = dsmgr_ds_order(t->dataset);
    int col[3] = {2, 2, 2};
    if (order >= 1 && order <= 6)
        std::copy_n(dscol_order_columns[order - 1], 3, col);
    if (character == DS_CH_Y || character == DS_CH_YARRAY)
        col[0] = col[2] = -1;
    else if (character == DS_CH_XY || character == DS_CH_Y_XOTHER || character == DS_CH_YOTHER_X ||
             character == DS_CH_XYARRAY)
        col[2] = -1;
    const DozColDesc *type[3];
    for (int c = 0; c < 3; c++) {
        type[c] = col[c] >= 0 && col[c] < dsmgr_ds_columns(t->dataset) ? dscol_ds_get_tinfo(t->dataset, col[c])
                                                                        : nullptr;
        if (!type[c]) {
            col[c] = -1;
            type[c] = &absent_column;
        }
    }
    if (multiy) {
        std::swap(col[0], col[2]);
        std::swap(type[0], type[2]);
    }
    t->status = GT_S_READ;
    t->xcol = col[0];
    t->ycol = col[1];
    t->zcol = col[2];
    t->xtype = type[0];
    t->ytype = type[1];
    t->ztype = type[2];
    t->xcount = t->ycount = t->zcount = 0;
    t->row = 0;
    t->element = 0;
    t->counter = 0;
}

// Generation modes of a coordinate.
enum { MODE_ELEMENT = 0, MODE_COUNTER = 2 };

double generated(const GoTuple *t, int mode, double scale, double offset)
{
    if (mode == MODE_ELEMENT) {
        const int last = std::max(1, t->ycount);
        return (t->element % last) * scale + offset;
    }
    if (mode == MODE_COUNTER)
        return t->counter * scale + offset;
    return 0;
}

// Reads coordinate c of the current point from its cell in the rows: an
// array element, a text, or a number column whose rows are not there.
[[gnu::noinline]] void read_cell(GoTuple *t, int c, int mode, int column, const DozColDesc *type,
                                 ReaderStore &store, int32_t *count, double **value, const char **text)
{
    double &own = store.value[c];
    int n = 0;
    const auto *cell = static_cast<const unsigned char *>(dscol_ds_get(t->dataset, t->row, column, &n));
    *count = n;
    *value = nullptr;
    if (!cell || n <= 0)
        return;
    const int e = std::min(t->element, n - 1);
    if (number_type(type->type)) {
        if (!cell_value(type->type, cell + static_cast<size_t>(e) * doz_elem_size(*type), &own))
            return;
        *value = &own;
        return;
    }
    switch (type->type) {
    case DOZ_T_STRING: {
        *text = reinterpret_cast<const char *>(cell + static_cast<size_t>(e) * (type->width + 1));
        own = generated(t, mode, 1.0, 0.0);
        break;
    }
    case DOZ_T_BOOL:
    case DOZ_T_CHAR:
    case DOZ_T_BLOB: {
        const int width = type->type == DOZ_T_BLOB ? 24 : std::clamp<int>(type->width, 1, 255);
        safe_strcpy(store.text[c], dsprint_ds_sprint(cell, width, -1, type->type), sizeof store.text[c] - 1);
        *text = store.text[c];
        own = generated(t, mode, 1.0, 0.0);
        break;
    }
    default: return;
    }
    *value = &own;
}

// Reads coordinate c (0 x, 1 y, 2 z) of the current point: generated, from
// the column's numbers, or from its cell.
inline void read_coordinate(GoTuple *t, int c, int mode, int column, const DozColDesc *type, ReaderStore &store,
                            int32_t *count, double **value, const char **text)
{
    *text = nullptr;
    if (column < 0) {
        double &own = store.value[c];
        *count = 0;
        own = mode == MODE_ELEMENT ? generated(t, mode, x_scale, x_offset) : generated(t, mode, z_scale, z_offset);
        *value = &own;
        return;
    }
    ReaderStore::Recent &recent = store.recent;
    NumberBlock &b = store.block[c];
    if (recent.column[c] != column) {
        recent.column[c] = column;
        recent.way[c] = column_way(recent, c, t->dataset, column, type);
        b.count = 0;
    }
    if (recent.way[c] == WAY_PLACE) {
        const unsigned char *cell = recent.cells[c] + static_cast<size_t>(t->row) * recent.stride[c];
        *count = 1;
        *value = cell[0] ? const_cast<double *>(reinterpret_cast<const double *>(cell + recent.offset[c])) : nullptr;
        return;
    }
    if (recent.way[c] == WAY_BLOCK) {
        const int r = t->row - b.first;
        if (r >= 0 && r < b.count) {
            *count = 1;
            *value = b.present[r] ? &b.value[r] : nullptr;
            return;
        }
        if (fill_block(b, t->dataset, column, type, t->row, recent.rows)) {
            *count = 1;
            *value = b.present[t->row - b.first] ? &b.value[t->row - b.first] : nullptr;
            return;
        }
    }
    read_cell(t, c, mode, column, type, store, count, value, text);
}

bool missing(const double *value, const char *text, const DozColDesc *type)
{
    if (!value)
        return true;
    if (non_scalar(type->type))
        return text == nullptr;
    return clamp_int(*value) == -9999;
}

// Brings the reader's memory of the tuple's dataset up to date.
void recall(const GoTuple *t, ReaderStore &store)
{
    ReaderStore::Recent &r = store.recent;
    const uint64_t changes = dsmgr_ds_changes();
    const int current = dsmgr_ds_current();
    if (r.changes == changes && r.current == current && r.zone == calendar.serial && r.dataset == t->dataset)
        return;
    r = ReaderStore::Recent{};
    for (NumberBlock &b : store.block)
        b.count = 0;
    r.changes = changes;
    r.current = current;
    r.zone = calendar.serial;
    r.dataset = t->dataset;
    r.rows = dsmgr_ds_rows(t->dataset);
}

GoTuple *read(GoTuple *t, bool multiy, ReaderStore &store)
{
    if (t->step == 0)
        setup(t, multiy);
    recall(t, store);
    if (t->row >= store.recent.rows || t->row < 0) {
        t->status |= t->row < 0 ? GT_S_START : GT_S_END;
        t->x = t->y = t->z = nullptr;
        t->xtext = t->ytext = t->ztext = nullptr;
        return t;
    }
    int xmode = MODE_COUNTER, zmode = MODE_COUNTER;
    if (array_y(t))
        xmode = MODE_ELEMENT;
    read_coordinate(t, 1, MODE_COUNTER, t->ycol, t->ytype, store, &t->ycount, &t->y, &t->ytext);
    read_coordinate(t, 0, xmode, t->xcol, t->xtype, store, &t->xcount, &t->x, &t->xtext);
    read_coordinate(t, 2, zmode, t->zcol, t->ztype, store, &t->zcount, &t->z, &t->ztext);
    t->null = missing(t->y, t->ytext, t->ytype) || missing(t->x, t->xtext, t->xtype) ||
              (t->zcol >= 0 && missing(t->z, t->ztext, t->ztype));
    if (autoinc)
        goprop_go_next_point(t);
    return t;
}

// Puts the tuple's current point into the run as point i.
inline void keep_point(const GoTuple *t, GoPointRun *run, int i)
{
    const double *v[3] = {t->x, t->y, t->z};
    for (int c = 0; c < 3; c++) {
        run->has[c][i] = v[c] != nullptr;
        run->value[c][i] = v[c] ? *v[c] : 0.0;
    }
    run->null[i] = static_cast<unsigned char>(t->null != 0);
    if (run->places)
        run->place[i] = {t->step, t->row, t->counter, t->element, t->status};
}

// Whether a plotting value counts as missing (see `missing`): absent, or
// -9999 once truncated to a whole number.
inline bool missing_value(bool has, double v) { return !has || (v > -10000.0 && v <= -9999.0); }

// read_run_rows where every coordinate is generated or read in place: the
// same values and marks, straight from the rows, a column at a time; the
// generated coordinates then, in order, as each counts the points not
// missing before it.
void read_run_places(GoTuple *t, const ReaderStore::Recent &recent, GoPointRun *run, int rows)
{
    const int col[3] = {t->xcol, t->ycol, t->zcol};
    const int first = run->count;
    const int n = std::min(GO_RUN_POINTS - first, rows - t->row);
    if (n <= 0) {
        t->x = t->y = t->z = nullptr;
        return;
    }
    unsigned char *null = run->null + first;
    std::fill_n(null, n, 0);
    for (int c = 0; c < 3; c++) {
        double *v = run->value[c] + first;
        unsigned char *has = run->has[c] + first;
        if (col[c] < 0) {
            std::fill_n(has, n, 1);
            continue;
        }
        const size_t stride = recent.stride[c];
        const unsigned char *cell = recent.cells[c] + static_cast<size_t>(t->row) * stride + recent.offset[c];
        const unsigned char *mark = recent.cells[c] + static_cast<size_t>(t->row) * stride;
        for (int r = 0; r < n; r++, cell += stride, mark += stride) {
            double x;
            memcpy(&x, cell, sizeof x);
            const bool present = mark[0] != 0;
            x = present ? x : 0.0;
            v[r] = x;
            has[r] = present;
            null[r] |= static_cast<unsigned char>(missing_value(present, x));
        }
    }
    int32_t counter = t->counter;
    const int32_t step = t->step, row = t->row;
    double *gen[3];
    int gens = 0;
    bool gen_xy = false;  // (a generated z makes no point missing)
    for (int c = 0; c < 3; c++)
        if (col[c] < 0) {
            gen[gens++] = run->value[c] + first;
            gen_xy = gen_xy || c < 2;
        }
    if (gens == 1 && !gen_xy && !run->places) {
        // The usual line: x and y read, z generated.
        double *z = gen[0];
        for (int r = 0; r < n; r++) {
            z[r] = counter * z_scale + z_offset;
            counter += null[r] ? 0 : 1;
        }
    } else {
        for (int r = 0; r < n; r++) {
            if (gens > 0) {
                const double g = counter * z_scale + z_offset;
                for (int k = 0; k < gens; k++)
                    gen[k][r] = g;
                if (gen_xy)
                    null[r] |= static_cast<unsigned char>(missing_value(true, g));
            }
            if (run->places)
                run->place[first + r] = {step + r, row + r, counter, t->element, GT_S_READ};
            counter += null[r] ? 0 : 1;
        }
    }
    t->counter = counter;
    t->row += n;
    t->step += n;
    t->status = GT_S_READ;
    run->count = first + n;
    t->x = t->y = t->z = nullptr;  // the run holds the values
}

// Reads the rest of a run with one of the point readers' own stores: the
// points of the rows after the tuple's, read and stepped over as `read`
// and goprop_go_next_point do for a column of single values.
void read_run_rows(GoTuple *t, ReaderStore &store, GoPointRun *run)
{
    const int rows = store.recent.rows;
    if (t->row < 0)
        return;
    const int col[3] = {t->xcol, t->ycol, t->zcol};
    bool places = true;
    for (int c = 0; c < 3; c++)
        places = places && (col[c] < 0 || (store.recent.column[c] == col[c] && store.recent.way[c] == WAY_PLACE));
    if (places) {
        read_run_places(t, store.recent, run, rows);
        return;
    }
    int i = run->count;
    while (i < GO_RUN_POINTS && t->row >= 0 && t->row < rows) {
        read_coordinate(t, 1, MODE_COUNTER, t->ycol, t->ytype, store, &t->ycount, &t->y, &t->ytext);
        read_coordinate(t, 0, MODE_COUNTER, t->xcol, t->xtype, store, &t->xcount, &t->x, &t->xtext);
        read_coordinate(t, 2, MODE_COUNTER, t->zcol, t->ztype, store, &t->zcount, &t->z, &t->ztext);
        t->null = missing(t->y, t->ytext, t->ytype) || missing(t->x, t->xtext, t->xtype) ||
                  (t->zcol >= 0 && missing(t->z, t->ztext, t->ztype));
        keep_point(t, run, i++);
        t->status = GT_S_READ;
        t->row++;
        if (!t->null)
            t->counter++;
        t->step++;
    }
    run->count = i;
}

// The last element index of an array row: the smallest present count.
int last_element(const GoTuple *t)
{
    int n = t->ycount;
    if (t->xcount > 0)
        n = std::min(n, t->xcount);
    if (t->zcount > 0)
        n = std::min(n, t->zcount);
    return n - 1;
}

}  // namespace

GoTuple *goprop_triple_reader(GoTuple *t) { return read(t, false, triple_store); }
GoTuple *goprop_multiy_reader(GoTuple *t) { return read(t, true, multiy_store); }

int goprop_go_read_run(GoTuple *t, GoTupleReader reader, GoPointRun *run)
{
    const int was = autoinc;
    autoinc = 0;
    ReaderStore *own = reader == goprop_triple_reader   ? &triple_store
                       : reader == goprop_multiy_reader ? &multiy_store
                                                        : nullptr;
    run->count = 0;
    while (run->count < GO_RUN_POINTS) {
        reader(t);
        if (t->status & GT_S_END)
            break;
        keep_point(t, run, run->count++);
        goprop_go_next_point(t);
        if (own && !array_y(t) && !(t->status & GT_S_END)) {
            read_run_rows(t, *own, run);
            break;
        }
    }
    autoinc = was;
    return run->count;
}

void set_scale_offset(double xscale, double xoffset, double zscale, double zoffset)
{
    if (xscale != x_scale || xoffset != x_offset || zscale != z_scale || zoffset != z_offset)
        settings_serial++;
    x_scale = xscale;
    x_offset = xoffset;
    z_scale = zscale;
    z_offset = zoffset;
}

void goprop_go_tuple_autoinc(int flag) { autoinc = flag; }

uint64_t goprop_go_reader_state()
{
    check_zone();
    return settings_serial << 32 ^ static_cast<uint64_t>(static_cast<uint32_t>(calendar.serial));
}
int goprop_go_tuple_autoinc_get() { return autoinc; }

void goprop_go_next_point(GoTuple *t)
{
    if (t->status & GT_S_END)
        return;
    t->status = GT_S_READ;
    if (array_y(t)) {
        const int last = std::max(1, t->ycount);
        if (t->element == 0)
            t->status = GT_S_READ | GT_S_CELL_START;
        if (t->element % last == last - 1)
            t->status |= GT_S_ROW_END;
        t->element++;
        if (t->element >= std::max({t->xcount, t->ycount, t->zcount})) {
            t->element = 0;
            t->row++;
            t->counter++;
            t->status |= GT_S_ROW_END;
        }
    } else {
        t->row++;
        if (!t->null)
            t->counter++;
    }
    t->step++;
}

void goprop_go_previous_point(GoTuple *t)
{
    if (t->status & GT_S_START)
        return;
    t->status = GT_S_READ;
    if (array_y(t)) {
        const int last = std::max(1, t->ycount);
        if (t->element % last == last - 1)
            t->status |= GT_S_CELL_START;
        if (t->element > 0) {
            t->element--;
            if (t->element == 0)
                t->status |= GT_S_ELEMENT0;
        } else {
            t->element = last - 1;
            t->row--;
            t->counter--;
            t->status |= GT_S_CELL_START;
        }
    } else {
        t->row--;
        if (!t->null)
            t->counter--;
    }
    t->step--;
}

int goprop_go_peek_data_event(GoTuple *t, int backward)
{
    const bool arr = array_y(t);
    if (backward)
        return t->row <= 0 && (!arr || t->element <= 0) ? GT_S_START : 0;
    const int rows = dsmgr_ds_rows(t->dataset);
    if (rows <= 0)
        return GT_S_END;
    if (t->row >= rows - 1 && (!arr || t->element >= last_element(t)))
        return GT_S_END;
    return 0;
}

void go_set_page_size(GoTuple *t)
{
    if (!array_y(t)) {
        page_size = dsmgr_ds_rows(t->dataset) / 10;
        return;
    }
    int n = 0;
    for (int c : {t->ycount, t->xcount, t->zcount})
        if (c > 0 && (n == 0 || c < n))
            n = c;
    page_size = n / 10;
}

void goprop_go_page_forward(GoTuple *t)
{
    for (int i = 0; i < page_size && !goprop_go_peek_data_event(t, 0); i++)
        goprop_go_next_point(t);
}

void goprop_go_page_back(GoTuple *t)
{
    for (int i = 0; i < page_size && !goprop_go_peek_data_event(t, 1); i++)
        goprop_go_previous_point(t);
}

void goprop_go_to_start(GoTuple *t) { t->step = 0; }

void goprop_go_to_end(GoTuple *t)
{
    while (!(t->status & GT_S_END) && !goprop_go_peek_data_event(t, 0))
        goprop_go_next_point(t);
}

void goprop_go_copy_tuple(GoTuple *destination, const GoTuple *source)
{
    double *dst_value[3] = {destination->x, destination->y, destination->z};
    double *storage[3];
    for (int c = 0; c < 3; c++)
        storage[c] = destination->own[c] ? destination->own[c] : dst_value[c];
    const double *src_value[3] = {source->x, source->y, source->z};
    *destination = *source;
    double **out[3] = {&destination->x, &destination->y, &destination->z};
    for (int c = 0; c < 3; c++) {
        destination->own[c] = storage[c];
        if (src_value[c] && storage[c]) {
            *storage[c] = *src_value[c];
            *out[c] = storage[c];
        } else {
            *out[c] = nullptr;
        }
    }
}

void goprop_go_restore_tuple(GoTuple *destination, const GoTuple *source)
{
    goprop_go_copy_tuple(destination, source);
}

int goprop_go_tuples_match(const GoTuple *a, const GoTuple *b)
{
    return a->x && b->x && *a->x == *b->x;
}

int goprop_go_find_tuple(GoTuple *t, const GoTuple *target, int backward, GoTupleReader reader)
{
    if (!target->x)
        return 0;
    const double want = *target->x;
    const int edge = backward ? GT_S_START : GT_S_END;
    for (;;) {
        if ((goprop_go_peek_data_event(t, backward) & edge) || (t->status & edge))
            return t->x && *t->x == want ? 1 : 0;
        if (t->x && *t->x == want)
            return 1;
        if (t->x && (backward ? *t->x < want : *t->x > want))
            return 0;
        do {
            if (backward)
                goprop_go_previous_point(t);
            else
                goprop_go_next_point(t);
            t->null = 0;
            reader(t);
        } while (t->null && !(t->status & edge) && !(goprop_go_peek_data_event(t, backward) & edge));
    }
}

int goprop_null_tuple(const GoTuple *t) { return t->null; }
