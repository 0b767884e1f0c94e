// The dataset archive, the default query handler that fills it, and the
// new-data notice to the display canvas.

#include "dsmgr.h"
#include "dsbuffer.h"
#include "dsput.h"

#include "dozrow.h"
#include "dozvalue.h"
#include "qymgr.h"
#include "vxadata.h"
#include "vxcat.h"
#include "vxmsg.h"
#include "vxutil.h"

#include <X11/Intrinsic.h>

#define VXMSG(name, set, num, fb, ...) inline constexpr VxMsg<__VA_ARGS__> name{set, num, fb};
#include "dataset_msgs.def"
#undef VXMSG

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>

DsArchive dsmgr_archive;

namespace {
// Counts the changes of the archive's datasets (see dsmgr_ds_changes).
uint64_t changes = 1;
}  // namespace

// ds_manager is the query manager's default query handler.
static_assert(std::is_same_v<decltype(&ds_manager), QyHandler>);
static_assert(DS_EV_OK == QY_EVENT_OK && DS_EV_EOB == QY_EVENT_EOB && DS_EV_STOPPED == QY_EVENT_STOPPED &&
              DS_EV_FAILED == QY_EVENT_FAILED);

namespace {

nl_catd catd = NL_NO_CATALOGUE;
Widget display_window = nullptr;
int query_started = 0;
// A buffer of the running query was refused: the query leaves the archive
// as it was.
bool refused = false;
// The rows of the dataset the last query that ended well put into the
// archive; -1 when it put none.
int new_rows = -1;
int data_null = 0;
// The dataset of the running query.  It takes the current slot only when
// the query ends well, so that a stopped or failed query leaves the
// archive as it was.
DsDataset *building = nullptr;

template <class... A>
void say(const VxMsg<A...> &m, typename std::type_identity<A>::type... args)
{
    fputs(vx_msgf(catd, m, args...).c_str(), stderr);
}

// ---- the row block ---------------------------------------------------------
// A result's rows arrive a buffer at a time onto the end of one block.  A
// small block comes from malloc; from DS_MAP_FROM bytes on the block is
// a mapping of its own, which grows by moving its pages (mremap) rather
// than copying its bytes.  Fresh pages are dear here (a page fault each,
// tens of microseconds on a virtual machine, and slow first writes), so a
// mapping of DS_HUGE_PAGE bytes or more asks for huge pages (a fault for
// 2 MB rather than 4 KB), and the last mapping given back is kept, up to
// DS_SPARE_MAX bytes, for the next result to fill: as the C library keeps
// freed memory for the next allocation.

long page_round(long n)
{
    static const long page = std::max(4096L, sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
}

// The length of a mapping for `n` bytes: whole pages, and whole huge pages
// from one huge page on.
long map_round(long n)
{
    const long len = page_round(n);
    return len >= DS_HUGE_PAGE ? (len + DS_HUGE_PAGE - 1) / DS_HUGE_PAGE * DS_HUGE_PAGE : len;
}

// Asks for huge pages for a mapping of a huge page or more.  Only a hint:
// where the system has none to give, small pages serve.
void ask_huge_pages(void *block, long len)
{
    if (len >= DS_HUGE_PAGE)
        madvise(block, static_cast<size_t>(len), MADV_HUGEPAGE);
}

unsigned char *spare = nullptr;
long spare_len = 0;

void drop_spare()
{
    if (spare)
        munmap(spare, static_cast<size_t>(spare_len));
    spare = nullptr;
    spare_len = 0;
}

void release_rows(DsDataset *ds)
{
    if (ds->mapped && ds->mapped <= DS_SPARE_MAX && ds->mapped >= spare_len) {
        drop_spare();
        spare = ds->data;
        spare_len = ds->mapped;
    } else if (ds->mapped) {
        munmap(ds->data, static_cast<size_t>(ds->mapped));
    } else {
        vx_free(ds->data);
    }
    ds->data = nullptr;
    ds->mapped = 0;
    ds->capacity = 0;
}

// Makes the pages of bytes [from, to) of a mapped block writable in one
// call rather than a fault for each.  Only a hint: where it is refused the
// copy faults the pages in.
void prefault(unsigned char *block, long from, long to)
{
    if (to > from)
        madvise(block + from, static_cast<size_t>(to - from), MADV_POPULATE_WRITE);
}

// A mapping of at least `len` bytes (page multiple), the spare when there
// is one; its length in `got`.  MAP_FAILED when memory ran out.
void *new_mapping(long len, long *got)
{
    if (spare) {
        void *p = spare;
        long have = spare_len;
        if (have < len) {
            p = mremap(spare, static_cast<size_t>(have), static_cast<size_t>(len), MREMAP_MAYMOVE);
            have = len;
        }
        if (p != MAP_FAILED) {
            spare = nullptr;
            spare_len = 0;
            *got = have;
            return p;
        }
        drop_spare();  // a fresh mapping may still fit where it would not grow
    }
    void *p = mmap(nullptr, static_cast<size_t>(len), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *got = len;
    return p;
}

// Makes room for `room` bytes, keeping the first data_bytes; false, with
// the block as it was, when memory ran out.
bool grow_rows(DsDataset *ds, long room)
{
    if (!ds->mapped && room < DS_MAP_FROM) {
        auto *grown = static_cast<unsigned char *>(vx_realloc(ds->data, room, 0));
        if (!grown)
            return false;
        ds->data = grown;
        ds->capacity = room;
        return true;
    }
    const long len = map_round(room);
    if (ds->mapped) {
        void *p = mremap(ds->data, static_cast<size_t>(ds->mapped), static_cast<size_t>(len), MREMAP_MAYMOVE);
        if (p == MAP_FAILED)
            return false;
        ask_huge_pages(p, len);
        ds->data = static_cast<unsigned char *>(p);
        ds->mapped = ds->capacity = len;
        return true;
    }
    long got = 0;
    void *p = new_mapping(len, &got);
    if (p == MAP_FAILED)
        return false;
    ask_huge_pages(p, got);
    prefault(static_cast<unsigned char *>(p), 0, page_round(ds->data_bytes));
    if (ds->data_bytes > 0)
        memcpy(p, ds->data, static_cast<size_t>(ds->data_bytes));
    vx_free(ds->data);
    ds->data = static_cast<unsigned char *>(p);
    ds->mapped = ds->capacity = got;
    return true;
}

void free_dataset(DsDataset *ds)
{
    if (!ds)
        return;
    changes++;
    release_rows(ds);
    delete ds;
}

DsDataset *dataset_at(int i)
{
    if (i < 0 || i > dsmgr_archive.current || i >= DS_ARCHIVE_SIZE)
        return nullptr;
    return dsmgr_archive.slot[i];
}

DsDataset *archived(int i)
{
    DsDataset *ds = dataset_at(i);
    if (!ds)
        say(DS_NOT_IN_ARCHIVE);
    return ds;
}

// The columns of a descriptor table, without its closing entry.
size_t column_count(const std::vector<DozColDesc> &t)
{
    size_t n = 0;
    while (n < t.size() && t[n].type != DOZ_T_END)
        n++;
    return n;
}

// The new dataset of a query's first buffer: its table (none without
// one), the row alignment and the row stride the table lays out to.
DsDataset *start_dataset(const DozReader &reader, const DsBufferHead &head)
{
    auto *ds = new DsDataset;
    if (head.had_table)
        ds->tinfo = tinfo_table(reader);
    DozColDesc end{};
    end.type = DOZ_T_END;
    end.precision = static_cast<int16_t>(row_alignment(reader));
    ds->tinfo.push_back(end);
    ds->stride = head.stride;
    return ds;
}

// Copies the rows of one buffer onto the end of the dataset.  `len` bytes
// follow the head, as far as the interpreter and the segment allow; only
// whole rows are kept.
void add_rows(DsDataset *ds, const unsigned char *rows_at, int rows, long len, bool first)
{
    int keep = 0;
    if (ds->stride > 0 && rows > 0 && len > 0)
        keep = static_cast<int>(std::min<long>(rows, len / ds->stride));
    const long add = static_cast<long>(keep) * ds->stride;
    // Once the rows could not be stored the dataset stays empty: rows after
    // a gap would pass for the whole result.
    if (add == 0 || ds->store_failed)
        return;
    if (first) {
        if (!grow_rows(ds, add)) {
            say(DS_STORE_FAILED);
            ds->store_failed = true;
            return;
        }
    } else if (ds->data_bytes + add > ds->capacity) {
        // The block doubles, so that a long result is not copied over and
        // over; what is left over goes back when the result is complete.
        const long need = ds->data_bytes + add;
        const long room = std::max(need, std::min<long>(INT_MAX, 2 * ds->capacity));
        if (need > INT_MAX || !grow_rows(ds, room)) {
            say(DS_ADD_FAILED);
            release_rows(ds);
            ds->data_bytes = 0;
            ds->rows = 0;
            ds->store_failed = true;
            return;
        }
    }
    if (ds->mapped)  // the pages this buffer's rows go to, in one call
        prefault(ds->data, page_round(ds->data_bytes + 1) - page_round(1),
                 std::min(ds->mapped, page_round(ds->data_bytes + add)));
    memcpy(ds->data + ds->data_bytes, rows_at, static_cast<size_t>(add));
    ds->data_bytes += static_cast<int>(add);
    ds->rows += keep;
}

// Gives back the room the rows did not take.
void fit(DsDataset *ds)
{
    if (ds->data && ds->capacity > ds->data_bytes && ds->data_bytes > 0) {
        if (ds->mapped) {
            // Pages move, bytes stay: a mapping shrinks in place.
            const long len = page_round(ds->data_bytes);
            if (len < ds->mapped &&
                mremap(ds->data, static_cast<size_t>(ds->mapped), static_cast<size_t>(len), 0) != MAP_FAILED)
                ds->mapped = len;
        } else if (auto *tight = static_cast<unsigned char *>(realloc(ds->data, static_cast<size_t>(ds->data_bytes)))) {
            ds->data = tight;
        }
    }
    ds->capacity = ds->data_bytes;
}

void end_of_buffer(int rows, int data_bytes, DozReader &reader)
{
    // The reader goes no further than the query manager's segment, or the
    // bytes said to be filled of any other buffer.
    if (empty_buffer(reader))
        return;
    // Once a buffer of the result was refused the whole result is: rows
    // after it would pass for all of them.
    if (refused) {
        clear_buffer(reader);
        return;
    }
    DsBufferHead head;
    if (dsbuf_read_head(reader, data_bytes, head) != DS_BUF_OK) {
        say(DS_BAD_BUFFER);
        refused = true;
        free_dataset(building);
        building = nullptr;
        clear_buffer(reader);
        return;
    }
    const bool first = !query_started;
    if (first) {
        query_started = 1;
        free_dataset(building);
        building = start_dataset(reader, head);
    } else if (head.had_table) {
        say(DS_TINFO_LATER);
    }
    add_rows(building, buffer_cursor(reader), rows, head.len, first);
    clear_buffer(reader);
}

// Tells the display canvas that new data is there; false when there is
// no canvas to tell.
bool send_client_event()
{
    if (!display_window || !XtIsRealized(display_window))
        return false;
    const Atom newdata_atom = qymgr_qy_newdata_atom();
    if (newdata_atom == None)
        return false;
    Display *dpy = XtDisplay(display_window);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.send_event = True;
    ev.xclient.display = dpy;
    ev.xclient.window = XtWindow(display_window);
    ev.xclient.message_type = newdata_atom;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 0;
    XSendEvent(dpy, XtWindow(display_window), False, NoEventMask, &ev);
    XFlush(dpy);
    return true;
}

void empty_archive()
{
    for (DsDataset *&ds : dsmgr_archive.slot) {
        free_dataset(ds);
        ds = nullptr;
    }
    dsmgr_archive.current = 0;
}

}  // namespace

void dsmgr_ds_init(Widget display_canvas, const AppData *resources)
{
    if (resources) {
        catd = resources->catd;
        set_date_time_format(resources->dateOutputFormat, resources->timeOutputFormat);
        if (resources->dateInputFormat)
            dsprint_ds_set_date_input_format(resources->dateInputFormat);
        set_complex_format(resources->complexOutputFormat);
    }
    display_window = display_canvas;
    empty_archive();
    free_dataset(building);
    building = nullptr;
    query_started = 0;
    refused = false;
    new_rows = -1;
    qymgr_qy_set_handler(ds_manager);
}

void ds_manager(int event, int rows, int data_bytes, DozReader &buffer)
{
    switch (event) {
    case DS_EV_EOB: end_of_buffer(rows, data_bytes, buffer); break;
    case DS_EV_OK: {
        const int cur = dsmgr_archive.current;
        // Only a dataset this query built, from buffers that could be read,
        // takes the slot and is shown; otherwise the archive and the
        // display keep what they had, and whoever waits for the display
        // learns at once that nothing new comes.
        DsDataset *made = query_started && !refused ? building : nullptr;
        if (made) {
            fit(made);
            free_dataset(dsmgr_archive.slot[cur]);
            dsmgr_archive.slot[cur] = made;
        } else {
            free_dataset(building);
        }
        building = nullptr;
        query_started = 0;
        refused = false;
        new_rows = made ? made->rows : -1;
        if (made) {
            dscol_ds_setup_colinfo(made->tinfo, made->rows, made->colinfo, &made->columns, &made->row_size);
            changes++;
        }
        if (!made || !send_client_event())
            qymgr_qy_data_not_shown();
        break;
    }
    case DS_EV_STOPPED:
    case DS_EV_FAILED:
        free_dataset(building);
        building = nullptr;
        query_started = 0;
        refused = false;
        new_rows = -1;
        break;
    default: break;
    }
}

void dsmgr_ds_retain()
{
    const int cur = dsmgr_archive.current;
    if (!dsmgr_archive.slot[cur])
        return;
    if (cur >= DS_ARCHIVE_SIZE - 1) {
        say(DS_TOO_MANY);
        return;
    }
    dsmgr_archive.current = cur + 1;
    free_dataset(dsmgr_archive.slot[cur + 1]);
    dsmgr_archive.slot[cur + 1] = nullptr;
}

void dsmgr_ds_clear()
{
    for (int i = 0; i <= dsmgr_archive.current && i < DS_ARCHIVE_SIZE; i++) {
        free_dataset(dsmgr_archive.slot[i]);
        dsmgr_archive.slot[i] = nullptr;
    }
    dsmgr_archive.current = 0;
}

int dsmgr_ds_current() { return dsmgr_archive.current; }
int dsmgr_ds_new_rows() { return new_rows; }
uint64_t dsmgr_ds_changes() { return changes; }
int dsmgr_ds_current_exists() { return dsmgr_archive.slot[dsmgr_archive.current] ? 1 : 0; }

int dsmgr_ds_rows(int i)
{
    DsDataset *ds = archived(i);
    return ds ? ds->rows : 0;
}

int dsmgr_ds_columns(int i)
{
    DsDataset *ds = archived(i);
    return ds ? ds->columns : 0;
}

// A dataset outside the archive has no character, and asking is no error:
// the kinds' walks over a graph's datasets end on it, and data the user
// did away with before the display took it (a new view) is refused by it.
int dsmgr_ds_character(int i)
{
    DsDataset *ds = dataset_at(i);
    return ds ? ds->character : 0;
}

int dsmgr_ds_order(int i)
{
    DsDataset *ds = archived(i);
    return ds ? ds->order : 3;
}

int dsmgr_ds_printed(int i)
{
    DsDataset *ds = archived(i);
    return ds ? ds->printed : 0;
}

void dsmgr_ds_set_printed(int i)
{
    if (DsDataset *ds = archived(i))
        ds->printed = 1;
}

void dsmgr_ds_set_datanull(int flag) { data_null = flag; }
int dsmgr_ds_check_datanull() { return data_null; }

// ---- columns and values ------------------------------------------------------

int dscol_ds_setup_colinfo(std::vector<DozColDesc> &descriptors, int rows, std::vector<DsColInfo> &info,
                           int *columns, int *row_size)
{
    const size_t n = column_count(descriptors);
    info.clear();
    for (size_t i = 0; i < n; i++)
        if (!strncmp(descriptors[i].name, "%NAME", 5))
            descriptors[i].name[0] = '\0';
    DozLayout l;
    const bool ok = n == 0 || doz_layout(std::span<const DozColDesc>(descriptors.data(), n), true, l);
    for (size_t i = 0; i < n; i++)
        info.push_back({ok && rows > 0 ? l.fields[i].presence : 0, descriptors[i], ok && rows > 0 ? l.fields[i].value : 0});
    *columns = static_cast<int>(n);
    *row_size = ok && rows > 0 && n > 0 ? l.row_size : 0;
    return ok ? 0 : -1;
}

int dscol_ds_class(const DozColDesc *d)
{
    if (!d)
        return DS_COL_ABSENT;
    if (d->count != 0)
        return DS_COL_ARRAY;
    switch (d->type) {
    case DOZ_T_LONG:
    case DOZ_T_SHORT:
    case DOZ_T_REAL:
    case DOZ_T_DATE:
    case DOZ_T_TIME:
    case DOZ_T_COMPLEX:
    case DOZ_T_SREAL:
    case DOZ_T_TINY: return DS_COL_NUMERIC;
    default: return DS_COL_OTHER;
    }
}

namespace {

int character_of(int y, int x, int z)
{
    const bool xnone_or_array = x == DS_COL_ABSENT || x == DS_COL_ARRAY;
    const bool znone_or_array = z == DS_COL_ABSENT || z == DS_COL_ARRAY;
    if (y == DS_COL_NUMERIC) {
        if (xnone_or_array)
            return DS_CH_Y;
        if (x == DS_COL_OTHER)
            return DS_CH_Y_XOTHER;
        // x numeric
        if (znone_or_array)
            return DS_CH_XY;
        return z == DS_COL_NUMERIC ? DS_CH_XYZ : DS_CH_XY_ZOTHER;
    }
    if (y == DS_COL_OTHER)
        return x == DS_COL_NUMERIC ? DS_CH_YOTHER_X : 0;
    if (y == DS_COL_ARRAY) {
        if (x != DS_COL_ARRAY)
            return DS_CH_YARRAY;
        switch (z) {
        case DS_COL_ABSENT: return DS_CH_XYARRAY;
        case DS_COL_NUMERIC: return DS_CH_XYARRAY_Z;
        case DS_COL_OTHER: return DS_CH_XYARRAY_ZOTHER;
        default: return DS_CH_XYZARRAY;
        }
    }
    return 0;
}

}  // namespace

const int dscol_order_columns[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {2, 0, 1}, {1, 2, 0}, {2, 1, 0}};

int dscol_ds_characterise(int order)
{
    DsDataset *ds = dsmgr_archive.slot[dsmgr_archive.current];
    if (!ds)
        return order;
    const size_t n = column_count(ds->tinfo);
    int cls[3];
    for (size_t c = 0; c < 3; c++)
        cls[c] = dscol_ds_class(c < n ? &ds->tinfo[c] : nullptr);
    if (order < 1 || order > 6)
        order = 3;
    if (cls[2] == DS_COL_ABSENT) {
        if (order == 2 || order == 5)
            order = 1;
        else if (order == 4 || order == 6)
            order = 3;
    }
    if (cls[1] == DS_COL_ABSENT)
        order = 3;
    const int *xyz = dscol_order_columns[order - 1];
    ds->order = order;
    ds->character = character_of(cls[xyz[1]], cls[xyz[0]], cls[xyz[2]]);
    return ds->character;
}

const void *dscol_ds_get(int dataset, int row, int column, int *count)
{
    if (count)
        *count = 0;
    DsDataset *ds = dataset_at(dataset);
    if (!ds) {
        say(DS_GET_NOT_IN_ARCHIVE);
        return nullptr;
    }
    if (column < 0 || column >= static_cast<int>(ds->colinfo.size())) {
        say(DS_GET_COLUMN_RANGE);
        return nullptr;
    }
    if (row < 0 || ds->rows <= 0 || !ds->data || ds->row_size <= 0) {
        say(DS_GET_ROW_RANGE);
        return nullptr;
    }
    if (row >= ds->rows) {
        say(DS_GET_ROW_RANGE);
        row = ds->rows - 1;
    }
    // The value points into the dataset's rows, which outlive this reader.
    DozReader reader(ds->data, static_cast<size_t>(ds->data_bytes));
    set_buffer_cursor(reader, ds->data + static_cast<size_t>(row) * ds->row_size + ds->colinfo[column].offset);
    int n = 0;
    const void *v = extract(reader, ds->colinfo[column].desc, &n);
    if (count)
        *count = n;
    return v;
}

const DozColDesc *dscol_ds_get_tinfo(int dataset, int column)
{
    DsDataset *ds = dataset_at(dataset);
    if (!ds) {
        say(DS_GET_NOT_IN_ARCHIVE);
        return nullptr;
    }
    if (column < 0 || static_cast<size_t>(column) >= column_count(ds->tinfo)) {
        say(DS_GET_COLUMN_RANGE);
        return nullptr;
    }
    return &ds->tinfo[static_cast<size_t>(column)];
}

const DozColDesc *dscol_ds_get_tinfo_list(int dataset)
{
    DsDataset *ds = dataset_at(dataset);
    if (!ds) {
        say(DS_GET_NOT_IN_ARCHIVE);
        return nullptr;
    }
    return ds->tinfo.data();
}

const unsigned char *dscol_ds_scalar_cells(int dataset, int column, int *stride, int *value_offset)
{
    DsDataset *ds = dataset_at(dataset);
    if (!ds || column < 0 || column >= static_cast<int>(ds->colinfo.size()) || ds->rows <= 0 || !ds->data ||
        ds->row_size <= 0)
        return nullptr;
    const DsColInfo &c = ds->colinfo[static_cast<size_t>(column)];
    if (c.desc.count != 0 || c.value <= c.offset)
        return nullptr;
    *stride = ds->row_size;
    *value_offset = c.value - c.offset;
    return ds->data + c.offset;
}
