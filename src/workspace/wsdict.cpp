// The data dictionary: reading it from the interpreter's system relations,
// clearing it, the sparse indexes, and the bookkeeping of the query objects
// (kind lists, selection, references, assignments, table nomination).

#include "wsdict.h"
#include "dlkit.h"
#include "obcheck.h"
#include "wsdict_int.h"
#include "wsmsgs.h"

#include "vxutil.h"

#include <cstdarg>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Null until the first init; most entry points below test it before use.
WsDictionary *wsdict_dictionary = nullptr;
QySysvars wsdict_sysvars{};
WsNomination wsdict_nomination{};
// Both flags are zeroed whenever the dictionary is cleared.
int wsdict_db_open = 0;
int wsdict_db_exclusive = 0;

namespace {

// Holds one copy only: save overwrites it, and restore copies it back whole.
WsNomination saved_nomination{};
// Called when the contents are freed, when the first variable is linked or the last unlinked, and
// when the selection becomes empty or non-empty.
void (*activity_notify)() = nullptr;

// A sparse index: the first entry of every block of 256 rows, last block
// first.
struct SparseEntry {
    // Points at an entry of the relations list or the items list, stored untyped.
    void *entry;
    SparseEntry *next;
};
// read_list pushes every 256th row at the front, so the head is the last block's first entry.
// Reading 600 items gives nodes for rows 512, 256 and 0, in that order.
SparseEntry *item_idx = nullptr;
SparseEntry *rels_idx = nullptr;
constexpr int BLOCK = 256;

void say(const std::string &text)
{
    fputs(text.c_str(), stderr);
    fflush(stderr);
}

template <class T>
T *alloc_zeroed()
{
    void *p = vx_malloc(static_cast<long>(sizeof(T)), 1);
    memset(p, 0, sizeof(T));
    return static_cast<T *>(p);
}

// Frees only the index nodes; the entries they point at belong to their lists.
void free_sparse(SparseEntry *&head)
{
    while (head) {
        SparseEntry *n = head->next;
        vx_free(head);
        head = n;
    }
}

void push_sparse(SparseEntry *&head, void *entry)
{
    auto *e = alloc_zeroed<SparseEntry>();
    e->entry = entry;
    e->next = head;
    head = e;
}

// Removes every node that points at the entry, so later look-ups never start from it.
void forget_sparse(SparseEntry *&head, const void *entry)
{
    for (SparseEntry **p = &head; *p;) {
        if ((*p)->entry == entry) {
            SparseEntry *gone = *p;
            *p = gone->next;
            vx_free(gone);
        } else {
            p = &(*p)->next;
        }
    }
}

// ---- row fields ---------------------------------------------------------------------------

void field_text(const unsigned char *row, int at, int width, char *dst, size_t room)
{
    // Reads at most width bytes, stopping at a NUL, and copies at most room - 1 of them, always
    // terminating the copy. A 9-byte field "EMP" followed by NULs gives "EMP"; nine letters with
    // no NUL give all nine.
    const char *src = reinterpret_cast<const char *>(row + at);
    size_t n = strnlen(src, static_cast<size_t>(width));
    n = std::min(n, room - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

int32_t field_i32(const unsigned char *row, int at)
{
    // memcpy reads the field whatever its alignment in the row, in the machine's byte order.
    int32_t v;
    memcpy(&v, row + at, sizeof v);
    return v;
}

int32_t field_i16(const unsigned char *row, int at)
{
    // The 16-bit value is sign-extended to 32 bits.
    int16_t v;
    memcpy(&v, row + at, sizeof v);
    return v;
}

// An unsigned byte from 0 to 255.
int32_t field_byte(const unsigned char *row, int at) { return row[at]; }

// ---- running the statements ------------------------------------------------------------------

// Runs one dictionary statement in the Simple mode, announcing as many rows
// as the buffer holds rows of `row_size` bytes.  The rows, or null when
// the statement failed (the manager has reported it); `rows` gets their
// count.
const unsigned char *run(const char *text, int row_size, int *rows)
{
    *rows = 0;
    // Announces as many rows as fit in the buffer, at least 1, and resets the setting to 0
    // afterwards. A 4096-byte buffer with 52-byte rows announces 78 rows. A row size of 0 leaves
    // the setting alone.
    int bytes = qymgr_qy_buffer_size();
    if (row_size > 0 && bytes > 0)
        qymgr_qy_set_buffer_rows(std::max(1, bytes / row_size));
    void *buffer = qymgr_qy_query(text, QY_NOWAIT, QY_SIMPLE, QY_REPORT);
    const int ok = qymgr_qy_ok();
    const int n = qymgr_qy_rows();
    if (row_size > 0 && bytes > 0)
        qymgr_qy_set_buffer_rows(0);
    // On failure, or with a negative count, the result is null and *rows stays 0.
    if (!ok || !buffer || n < 0)
        return nullptr;
    // A count whose rows would reach past the buffer is treated as a failure, so no caller reads
    // beyond it.
    if (row_size > 0 && static_cast<long>(n) * row_size > qymgr_qy_buffer_size())
        return nullptr;
    *rows = n;
    return static_cast<const unsigned char *>(buffer);
}

// ---- the statements ----------------------------------------------------------------------------

const char REL_ALL[] =
    "DISPLAY %RNAME,%MAXSIZE,%DLOC, \t\t SYSINFO(%DLOC,%DNAME,'FIXED'), \t\t SYSINFO(%DLOC,%DNAME,'STRUCTURE'), "
    "\t\t SYSINFO(%DLOC,%DNAME,'REQMEM'), \t\t SYSINFO(%DLOC,%DNAME,'SIZE') FROM %RELATNS \t\t SEQUENCE BY %RNAME";
// The single-relation statements are formatted with a name, which must first pass through
// quoted_name.
const char REL_ONE[] =
    "DISPLAY %%RNAME,%%MAXSIZE,%%DLOC, \t\t SYSINFO(%%DLOC,%%DNAME,'FIXED'), \t\t "
    "SYSINFO(%%DLOC,%%DNAME,'STRUCTURE'), \t\t SYSINFO(%%DLOC,%%DNAME,'REQMEM'), \t\t "
    "SYSINFO(%%DLOC,%%DNAME,'SIZE') FROM %%RELATNS\t\tWHERE %%RNAME='%s'";
// REL_ALL, ITEM_ALL and USER_ALL use single "%" and are passed to run directly, never through
// statement.
const char ITEM_ALL[] = "DISPLAY %INAME,%ALIAS,%ITYPE,%ILEN,%IFRAC,\t\t\t%IARR,%INDIMS,%IDIMS FROM %ITEMS SEQUENCE BY %INAME";
const char ITEM_ONE[] =
    "DISPLAY %%INAME,%%ALIAS,%%ITYPE,%%ILEN,%%IFRAC,%%IARR,\t\t\t %%INDIMS,%%IDIMS FROM %%ITEMS WHERE %%INAME='%s'";
const char USER_ALL[] = "DISPLAY %UNAME,%ACCESS FROM %USERS";
const char COL_ALL[] = "DISPLAY %%RNAME,%%INAME,%%KEY,%%NULL FROM %%COLS";
const char COL_ONE[] = "DISPLAY %%INAME,%%KEY,%%NULL FROM %%COLS \t\t\tWHERE %%RNAME='%s'";
const char PRIV_ALL[] = "DISPLAY %%RNAME,%%UNAME,%%PRIV, %%RESTRICTION FROM %%PRIVS";
const char PRIV_ONE[] = "DISPLAY %%UNAME,%%PRIV, %%RESTRICTION FROM %%PRIVS \t\t\tWHERE %%RNAME='%s'";
const char INDEX_ALL[] = "DISPLAY %%RNAME,%%XNO,%%XLOC,%%XUNIQUE,%%XUPDATE FROM %%INDEXES \t\t\tSEQUENCE BY %%RNAME";
const char INDEX_ONE[] = "DISPLAY %%XNO,%%XUNIQUE,%%XUPDATE FROM %%INDEXES \t\t\tWHERE %%RNAME='%s'";
const char KEY_ALL[] = "DISPLAY %%RNAME,%%XNO,%%INAME,%%KNO,%%KASC,%%KNATIVE \t\t    FROM %%KEYS SEQUENCE BY %%RNAME,%%XNO";
// Formatted with the relation's quoted name and the index number.
const char KEY_ONE[] = "DISPLAY %%INAME,%%KNO,%%KASC,%%KNATIVE FROM %%KEYS \t\t\tWHERE %%RNAME='%s' AND %%XNO=%d";
// Used for names that begin with "RSLT": the rest of the name is appended to RESULT() in the WHERE
// clause.
const char KEY_ONE_RESULT[] =
    "DISPLAY %%INAME,%%KNO,%%KASC,%%KNATIVE FROM %%KEYS \t\t\tWHERE %%RNAME=RESULT()+'%s' AND %%XNO=%d";

// The fixed statements have no arguments, but carry "%%" as written:
// formatting them gives the statement.
[[gnu::format(printf, 1, 2)]] std::string statement(const char *format, ...)
{
    // vsnprintf always ends the text within these 1024 bytes.
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Single quotes inside a name never reach the interpreter unquoted.
std::string quoted_name(const char *name)
{
    // Each quote is doubled, so O'NEIL becomes O''NEIL inside the quoted literal.
    std::string s;
    for (const char *p = name; *p; p++) {
        s += *p;
        if (*p == '\'')
            s += '\'';
    }
    return s;
}

// ---- building entries -------------------------------------------------------------------------

DictRelation *relation_from_row(const unsigned char *row)
{
    // A 52-byte row holds the name in bytes 0 to 8, the maximum size at 12, the location in 16 to
    // 35, and four 32-bit values from 36 to 48.
    auto *r = alloc_zeroed<DictRelation>();
    field_text(row, 0, 9, r->name, sizeof r->name);
    r->maxsize = field_i32(row, 12);
    field_text(row, 16, 20, r->location, sizeof r->location);
    r->fixed = field_i32(row, 36);
    r->structure = field_i32(row, 40);
    r->reqmem = field_i32(row, 44);
    r->size = field_i32(row, 48);
    return r;
}

DictItem *item_from_row(const unsigned char *row)
{
    // A 76-byte row holds the name at 0, the alias at 13, the type as 16 bits at 26, and the
    // dimensions from 44.
    auto *it = alloc_zeroed<DictItem>();
    field_text(row, 0, 13, it->name, sizeof it->name);
    field_text(row, 13, 13, it->alias, sizeof it->alias);
    it->type = field_i16(row, 26);
    it->length = field_i32(row, 28);
    it->fraction = field_i32(row, 32);
    int32_t arr = field_i32(row, 36);
    // A negative array value marks a variable array, and its magnitude is kept. The 64-bit
    // negation keeps the smallest 32-bit value from overflowing.
    it->array_size = arr < 0 ? -static_cast<int64_t>(arr) : arr;
    it->var = arr < 0;
    // Clamped to 0 to 8, so the dimension reads stay within the row: 44 + 4 × 8 = 76.
    it->ndims = std::clamp(field_i16(row, 40), 0, 8);
    for (int d = 0; d < it->ndims; d++)
        it->dims[d] = field_i32(row, 44 + 4 * d);
    return it;
}

// Appends at the tail pointer `tail` (a pointer to the last next link).
template <class T>
void append(T **&tail, T *entry)
{
    *tail = entry;
    // The tail moves to the new entry's link, so the next append goes after it. The entry's next
    // must already be null, which alloc_zeroed gives.
    tail = &entry->next;
}

// The last next link of a list, where an entry is appended.
template <class T>
T **list_tail(T *&head)
{
    // Walks the whole list, so each call costs one pass.
    T **tail = &head;
    while (*tail)
        tail = &(*tail)->next;
    return tail;
}

template <class T>
void free_list(T *&head)
{
    while (head) {
        T *n = head->next;
        vx_free(head);
        head = n;
    }
}

// Frees each index's key list along with the index.
void free_index_list(DictIndex *&head)
{
    while (head) {
        DictIndex *n = head->next;
        wsdict_free_keys(head->keys);
        vx_free(head);
        head = n;
    }
}

// next is cleared first, so the free sees a single object rather than a list. The pointer is
// nulled so that it cannot be freed twice.
void free_one_object(QueryObject *&object)
{
    if (object) {
        object->next = nullptr;
        obmain_ob_free_object(object);
        object = nullptr;
    }
}

// Frees only the objects; the relation and its lists stay, so a kept dictionary can have fresh
// objects made for it.
void free_relation_objects(DictRelation *r)
{
    free_one_object(r->table_object);
    free_one_object(r->index_object);
    free_one_object(r->priv_object);
    for (DictColumn *c = r->columns; c; c = c->next)
        free_one_object(c->object);
}

void free_relation(DictRelation *r)
{
    free_relation_objects(r);
    free_list(r->columns);
    free_list(r->privs);
    free_index_list(r->indexes);
    vx_free(r);
}

void free_relations()
{
    WsDictionary *d = wsdict_dictionary;
    // Frees from the head, then drops the whole relation index, whose nodes point into the freed
    // list.
    while (d->relations) {
        DictRelation *n = d->relations->next;
        free_relation(d->relations);
        d->relations = n;
    }
    free_sparse(rels_idx);
}

void free_items()
{
    free_list(wsdict_dictionary->items);
    free_sparse(item_idx);
}

template <class T>
void free_links(T *&head)
{
    while (head) {
        T *n = head->next;
        vx_free(head);
        head = n;
    }
}

// Every object list but the variables', the user object, the relations'
// objects, and the lists that point at objects.
void free_objects_but_variables()
{
    // Variables survive, and so do relations and items. Only the objects made for them go.
    WsDictionary *d = wsdict_dictionary;
    for (DictRelation *r = d->relations; r; r = r->next)
        free_relation_objects(r);
    free_one_object(d->user_object);
    // Each kind list is replaced by the value obmain_ob_free_object returns.
    for (QueryObject **list : {&d->expressions, &d->conditions, &d->statistics, &d->sorts, &d->groups, &d->joins})
        *list = obmain_ob_free_object(*list);
    // Frees only the link records; the objects they pointed at were freed above or are variables.
    free_links(d->references);
    free_links(d->selected);
    free_links(d->assignments);
}

void contents_freed()
{
    // The counts go to zero because the selections, references and assignments that held them are
    // gone. The table names are left as they are.
    wsdict_nomination.first_count = 0;
    wsdict_nomination.second_count = 0;
    if (activity_notify)
        activity_notify();
}

// ---- reading the lists ------------------------------------------------------------------------

// Runs a whole-list statement and appends one entry a row, made by `make`, to the list that
// ends at `tail`; every BLOCK-th entry also goes into `index` when one is given.
template <class T, class Make>
bool read_list(const char *text, int row_size, T **tail, Make make, SparseEntry **index = nullptr)
{
    // Rows 0, 256, 512 and so on go into the index. Sparse look-ups rely on the list being sorted
    // by name, which the SEQUENCE BY in each indexed statement gives.
    int n;
    const unsigned char *b = run(text, row_size, &n);
    if (!b)
        return false;
    for (int i = 0; i < n; i++) {
        T *entry = make(b + static_cast<size_t>(i) * row_size);
        append(tail, entry);
        if (index && i % BLOCK == 0)
            push_sparse(*index, entry);
    }
    return true;
}

bool read_relations()
{
    return read_list(REL_ALL, 52, &wsdict_dictionary->relations, relation_from_row, &rels_idx);
}

bool read_items()
{
    return read_list(ITEM_ALL, 76, &wsdict_dictionary->items, item_from_row, &item_idx);
}

DictUser *user_from_row(const unsigned char *row)
{
    auto *u = alloc_zeroed<DictUser>();
    // A 34-byte row holds the user name in bytes 0 to 30 and the access value as 16 bits at 32.
    field_text(row, 0, 31, u->name, sizeof u->name);
    u->access = field_i16(row, 32);
    return u;
}

bool read_users()
{
    return read_list(USER_ALL, 34, &wsdict_dictionary->users, user_from_row);
}

// Scans the whole list, without the index.
DictRelation *find_relation_linear(const char *name)
{
    for (DictRelation *r = wsdict_dictionary->relations; r; r = r->next)
        if (strcmp(r->name, name) == 0)
            return r;
    return nullptr;
}

DictColumn *column_from(const unsigned char *row, int name_at, int key_at, int null_at, bool warn_missing)
{
    auto *c = alloc_zeroed<DictColumn>();
    field_text(row, name_at, 13, c->name, sizeof c->name);
    c->key = field_byte(row, key_at);
    c->null = field_byte(row, null_at);
    // Resolved against the items already read, which is why items are read before columns.
    c->item = wsdict_find_item(c->name);
    if (!c->item && warn_missing)
        say(vx_msgf(obmain_ob_nlsfd, WS_NO_ITEM));
    return c;
}

// Runs a statement whose rows are grouped by their relation's name (the
// row's first field) and appends each row's entry, made by `make`, to that
// relation's list `list`.  A row of no relation is handed to `orphan`.
template <class T, class Make, class Orphan>
bool read_by_relation(const char *text, int row_size, T *DictRelation::*list, Make make, Orphan orphan)
{
    int n;
    const unsigned char *b = run(text, row_size, &n);
    if (!b)
        return false;
    DictRelation *rel = nullptr;
    T **tail = nullptr;
    // The relation is looked up only when the name changes. Rows A, A, B look up A once and B
    // once. Rows of one relation that are not adjacent still reach the same list, because
    // list_tail finds its end again.
    char last[10] = "";
    bool first = true;
    for (int i = 0; i < n; i++) {
        const unsigned char *row = b + static_cast<size_t>(i) * row_size;
        char name[10];
        field_text(row, 0, 9, name, sizeof name);
        if (first || strcmp(name, last) != 0) {
            first = false;
            safe_strcpy(last, name, sizeof last - 1);
            rel = find_relation_linear(name);
            tail = rel ? list_tail(rel->*list) : nullptr;
        }
        if (rel)
            append(tail, make(row, rel));
        else
            orphan(name);
    }
    return true;
}

bool read_columns()
{
    // A 24-byte row holds the relation at 0, the item at 9, the key byte at 22 and the null byte
    // at 23.
    return read_by_relation(
        statement(COL_ALL).c_str(), 24, &DictRelation::columns,
        [](const unsigned char *row, DictRelation *) { return column_from(row, 9, 22, 23, true); },
        [](const char *name) { say(vx_msgf(obmain_ob_nlsfd, WS_NO_RELATION, name)); });
}

bool read_privileges()
{
    int n;
    // Each privilege is pushed at the front, so a relation lists its privileges in reverse of the
    // rows. Rows of an unknown relation are skipped without a message.
    const unsigned char *b = run(statement(PRIV_ALL).c_str(), 124, &n);
    if (!b)
        return false;
    for (int i = 0; i < n; i++) {
        const unsigned char *row = b + static_cast<size_t>(i) * 124;
        char name[10];
        field_text(row, 0, 9, name, sizeof name);
        DictRelation *rel = wsdict_find_relation(name);
        if (!rel)
            continue;
        auto *p = alloc_zeroed<DictPriv>();
        field_text(row, 9, 31, p->user, sizeof p->user);
        p->level = field_i16(row, 40);
        field_text(row, 42, 82, p->restriction, sizeof p->restriction);
        p->next = rel->privs;
        rel->privs = p;
    }
    return true;
}

// A 36-byte row holds the index number at 12, the location from 16, and two flag bytes at 33 and
// 34.
DictIndex *index_from_row(const unsigned char *row, DictRelation *rel)
{
    auto *x = alloc_zeroed<DictIndex>();
    safe_strcpy(x->relation, rel->name, sizeof x->relation - 1);
    x->number = field_i32(row, 12);
    field_text(row, 16, 17, x->location, sizeof x->location);
    x->unique = field_byte(row, 33);
    // The flag is inverted: a nonzero byte stores 0, and a zero byte stores 1.
    x->noupdate = field_byte(row, 34) ? 0 : 1;
    return x;
}

bool read_indexes()
{
    // Indexes of an unknown relation are dropped without a message.
    return read_by_relation(statement(INDEX_ALL).c_str(), 36, &DictRelation::indexes, index_from_row,
                            [](const char *) {});
}

DictIndex *index_of(DictRelation *rel, int number)
{
    for (DictIndex *x = rel ? rel->indexes : nullptr; x; x = x->next)
        if (x->number == number)
            return x;
    return nullptr;
}

// Walks to the end on each call, so keys keep the order of the rows.
void append_key(DictKey *&head, DictKey *key)
{
    DictKey **tail = &head;
    while (*tail)
        tail = &(*tail)->next;
    *tail = key;
}

bool read_keys()
{
    int n;
    const unsigned char *b = run(statement(KEY_ALL).c_str(), 40, &n);
    if (!b)
        return false;
    for (int i = 0; i < n; i++) {
        const unsigned char *row = b + static_cast<size_t>(i) * 40;
        char name[10];
        field_text(row, 0, 9, name, sizeof name);
        // A key row holds the relation, the index number at 12, the key's name at 16, its number
        // at 32, and flags at 36 and 37. Keys of an unknown relation or index are dropped. This
        // runs after the indexes are read.
        DictIndex *x = index_of(find_relation_linear(name), field_i32(row, 12));
        if (!x)
            continue;
        auto *k = alloc_zeroed<DictKey>();
        field_text(row, 16, 13, k->name, sizeof k->name);
        k->number = field_i32(row, 32);
        k->ascending = static_cast<char>(row[36]);
        k->native = static_cast<char>(row[37]);
        append_key(x->keys, k);
    }
    return true;
}

// A row size of 0 leaves the buffer's row setting alone. The text is read as one field no wider
// than the buffer or the room: a 4096-byte buffer and 64 bytes of room give up to 63 characters.
bool read_text(const char *text, char *dst, size_t room)
{
    int n;
    const unsigned char *b = run(text, 0, &n);
    if (!b)
        return false;
    size_t size = static_cast<size_t>(std::max(qymgr_qy_buffer_size(), 0));
    field_text(b, 0, static_cast<int>(std::min(size, room)), dst, room);
    return true;
}

// Fetches one item by name and appends it to the items list.
DictItem *fetch_item(const char *name)
{
    // Appended at the end and not put into the sparse index. The later scans in sparse_find still
    // find it there.
    int n;
    const unsigned char *b = run(statement(ITEM_ONE, quoted_name(name).c_str()).c_str(), 76, &n);
    if (!b || n < 1)
        return nullptr;
    DictItem *it = item_from_row(b);
    DictItem **tail = &wsdict_dictionary->items;
    while (*tail)
        tail = &(*tail)->next;
    *tail = it;
    return it;
}

}  // namespace

// ---- module-internal --------------------------------------------------------------------------

void wsdict_forget_item(const DictItem *item) { forget_sparse(item_idx, item); }
// Lets other parts of the module keep the relation index from pointing at an entry they remove.
void wsdict_forget_relation(const DictRelation *relation) { forget_sparse(rels_idx, relation); }
// Calls the activity hook set by wsdict_ws_set_activity_notify, if one has been set.
void wsdict_call_activity_notify()
{
    if (activity_notify)
        activity_notify();
}

// ---- reading --------------------------------------------------------------------------------

void wsdict_ws_init_dictionary()
{
    // Allocates the dictionary once; later calls reuse it and empty it.
    if (!wsdict_dictionary)
        wsdict_dictionary = alloc_zeroed<WsDictionary>();
    wsdict_ws_clear_dictionary(0);
    // A picked column whose name two tables in view share is qualified.
    dl_column_name_shared_hook = obcheck_column_name_shared;
    wsdict_dictionary->user[0] = '\0';
    wsdict_dictionary->revision = 0;

    // The system variables are reset whole before their defaults are set. When TZ is unset or
    // empty, the default zone is "GMT0BST".
    wsdict_sysvars = QySysvars{};
    wsdict_sysvars.lockwait = -1;
    safe_strcpy(wsdict_sysvars.dpriv, "READ", sizeof wsdict_sysvars.dpriv - 1);
    wsdict_sysvars.reserved = 1;
    const char *tz = getenv("TZ");
    safe_strcpy(wsdict_sysvars.timezone, tz && *tz ? tz : "GMT0BST", sizeof wsdict_sysvars.timezone - 1);

    // Static so that its address stays valid after return. The pointers it holds lead into the
    // dictionary, which stays allocated.
    static QyDictionaryHooks hooks;
    hooks.user_name = wsdict_dictionary->user;
    hooks.user_size = sizeof wsdict_dictionary->user;
    hooks.server_revision = &wsdict_dictionary->revision;
    hooks.sysvars = &wsdict_sysvars;
    qymgr_qy_set_dictionary(&hooks);
}

// Everything but the variables is freed before reading, and the database name is stored even if
// the read then fails.
int wsdict_ws_read_dictionary(const char *database)
{
    if (!wsdict_dictionary)
        wsdict_ws_init_dictionary();
    WsDictionary *d = wsdict_dictionary;
    free_objects_but_variables();
    free_relations();
    free_items();
    free_list(d->users);
    contents_freed();
    safe_strcpy(d->database, database ? database : "", sizeof d->database - 1);

    // The order matters, and && stops at the first failure. Relations come before columns,
    // privileges and indexes, which are attached to them; items come before columns; indexes come
    // before keys.
    bool ok = read_relations() && read_items() && read_users() && read_columns() && read_privileges() &&
              read_indexes() && read_keys() && read_text("PRINT RESULT()", d->result, sizeof d->result) &&
              read_text("PRINT LOCATE('%ROOT')", d->root, sizeof d->root);
    if (!ok) {
        // Never a dictionary cut short: all of it or nothing.
        free_relations();
        free_items();
        free_list(d->users);
        // The database name stays; the result and root texts are emptied.
        d->result[0] = d->root[0] = '\0';
        contents_freed();
        return 0;
    }
    return 1;
}

// Refused when the relation is already present. The single-relation rows lack the relation name,
// so they are narrower: a column row is 15 bytes against 24, with the item at 0 and the flags at
// 13 and 14.
int wsdict_ws_read_result_into_dictionary(const char *table)
{
    if (!wsdict_dictionary || !table)
        return 0;
    if (find_relation_linear(table)) {
        say(vx_msgf(obmain_ob_nlsfd, WS_RESULT_IN_DICTIONARY));
        return 0;
    }
    const std::string name = quoted_name(table);
    int n;
    const unsigned char *b = run(statement(REL_ONE, name.c_str()).c_str(), 52, &n);
    if (!b || n < 1)
        return 0;
    DictRelation *rel = relation_from_row(b);

    // Columns, privileges, indexes and keys are gathered on the new entry
    // before it is linked: a failed statement adds nothing.
    bool ok = true;
    b = run(statement(COL_ONE, name.c_str()).c_str(), 15, &n);
    if (!b)
        ok = false;
    DictColumn **ctail = &rel->columns;
    for (int i = 0; ok && i < n; i++)
        append(ctail, column_from(b + static_cast<size_t>(i) * 15, 0, 13, 14, false));
    // Items missing from the dictionary are fetched one at a time. An item still not found is
    // reported, and the read goes on.
    for (DictColumn *c = rel->columns; ok && c; c = c->next) {
        if (c->item)
            continue;
        c->item = wsdict_find_item(c->name);
        if (!c->item)
            c->item = fetch_item(c->name);
        if (!c->item)
            say(vx_msgf(obmain_ob_nlsfd, WS_NO_ITEM));
    }
    // Here privileges are appended in row order, unlike the whole read, which pushes them at the
    // front.
    if (ok && (b = run(statement(PRIV_ONE, name.c_str()).c_str(), 116, &n))) {
        DictPriv **ptail = &rel->privs;
        for (int i = 0; i < n; i++) {
            const unsigned char *row = b + static_cast<size_t>(i) * 116;
            auto *p = alloc_zeroed<DictPriv>();
            field_text(row, 0, 32, p->user, sizeof p->user);
            p->level = field_i16(row, 32);
            field_text(row, 34, 82, p->restriction, sizeof p->restriction);
            append(ptail, p);
        }
    } else {
        ok = false;
    }
    // An 8-byte index row holds the number at 0 and the flags at 4 and 5; these rows carry no
    // location.
    if (ok && (b = run(statement(INDEX_ONE, name.c_str()).c_str(), 8, &n))) {
        DictIndex **xtail = &rel->indexes;
        for (int i = 0; i < n; i++) {
            const unsigned char *row = b + static_cast<size_t>(i) * 8;
            auto *x = alloc_zeroed<DictIndex>();
            safe_strcpy(x->relation, rel->name, sizeof x->relation - 1);
            x->number = field_i32(row, 0);
            x->unique = field_byte(row, 4);
            x->noupdate = field_byte(row, 5) ? 0 : 1;
            append(xtail, x);
        }
    } else {
        ok = false;
    }
    // qymgr_qy_ok tells a failed key read from an index with no keys, since both return null.
    for (DictIndex *x = rel->indexes; ok && x; x = x->next) {
        x->keys = wsdict_ws_read_index_keys(rel->name, x->number);
        ok = qymgr_qy_ok();
    }
    if (!ok) {
        // Frees everything gathered on the unlinked entry.
        free_relation(rel);
        return 0;
    }
    // Linked at the end and not into the sparse index, where the later scans in sparse_find reach
    // it.
    DictRelation **tail = &wsdict_dictionary->relations;
    while (*tail)
        tail = &(*tail)->next;
    *tail = rel;
    return 1;
}

// With keep_variables nonzero the variable objects stay. Either way the relations, items, users,
// texts and open flags are reset.
void wsdict_ws_clear_dictionary(int keep_variables)
{
    if (!wsdict_dictionary)
        return;
    WsDictionary *d = wsdict_dictionary;
    free_objects_but_variables();
    if (!keep_variables)
        d->variables = obmain_ob_free_object(d->variables);
    free_relations();
    free_items();
    free_list(d->users);
    d->database[0] = d->result[0] = d->root[0] = '\0';
    wsdict_db_open = 0;
    wsdict_db_exclusive = 0;
    contents_freed();
}

// Only the objects and their links go; the relations, items and users stay.
void wsdict_ws_clear_dictionary_objects()
{
    if (!wsdict_dictionary)
        return;
    free_objects_but_variables();
    contents_freed();
}

DictKey *wsdict_ws_read_index_keys(const char *relation, int number)
{
    std::string text;
    // For a name that begins with "RSLT", the rest is given relative to RESULT(), so "RSLTX" is
    // looked up as RESULT()+'X'.
    if (relation && strncmp(relation, "RSLT", 4) == 0)
        text = statement(KEY_ONE_RESULT, quoted_name(relation + 4).c_str(), number);
    else
        text = statement(KEY_ONE, quoted_name(relation ? relation : "").c_str(), number);
    int n;
    const unsigned char *b = run(text.c_str(), 24, &n);
    DictKey *head = nullptr;
    DictKey **tail = &head;
    // A failed statement gives null, the same as an index with no keys.
    for (int i = 0; b && i < n; i++) {
        const unsigned char *row = b + static_cast<size_t>(i) * 24;
        auto *k = alloc_zeroed<DictKey>();
        field_text(row, 0, 13, k->name, sizeof k->name);
        // A 24-byte key row holds the name at 0, the number at 16 and flags at 20 and 21.
        k->number = field_i32(row, 16);
        k->ascending = static_cast<char>(row[20]);
        k->native = static_cast<char>(row[21]);
        append(tail, k);
    }
    return head;
}

void wsdict_free_keys(DictKey *keys)
{
    while (keys) {
        DictKey *n = keys->next;
        vx_free(keys);
        keys = n;
    }
}

// Keys 1 NAME ascending and 2 DATE descending give "NAME, DATE DESC". Keys numbered 1 and 3 give
// only key 1. Where two keys share a number, the first in the list is used. With no keys the
// result is empty, and the text is cut to size - 1.
char *wsdict_make_keystr(char *buffer, size_t size, const DictKey *keys)
{
    if (!buffer || size == 0)
        return buffer;
    std::string text;
    // Key numbers 1, 2, 3, ... in turn; a number that no key has ends it.
    for (int number = 1;; number++) {
        const DictKey *k = keys;
        while (k && k->number != number)
            k = k->next;
        if (!k)
            break;
        if (number > 1)
            text += ", ";
        text += k->name;
        if (!k->ascending)
            text += " DESC";
        if (k->native)
            text += " NATIVE";
    }
    safe_strcpy(buffer, text.c_str(), size - 1);
    return buffer;
}

// ---- look-up through the sparse indexes --------------------------------------------------------

namespace {

// The index runs last block first. The search skips nodes whose first name sorts after the name,
// then scans that block forward until the names pass it. Then come the fallback scans described
// below.
template <class T>
T *sparse_find(SparseEntry *index, T *list, const char *name)
{
    if (!name)
        return nullptr;
    SparseEntry *e = index;
    while (e && strcmp(static_cast<T *>(e->entry)->name, name) > 0)
        e = e->next;
    if (e)
        for (T *t = static_cast<T *>(e->entry); t; t = t->next) {
            int c = strcmp(t->name, name);
            if (c == 0)
                return t;
            if (c > 0)
                break;
        }
    // Entries added after the read stand at the end of the list.
    for (T *t = index ? static_cast<T *>(index->entry) : list; t; t = t->next)
        if (strcmp(t->name, name) == 0)
            return t;
    // A renamed entry may stand anywhere.
    for (T *t = list; t; t = t->next)
        if (strcmp(t->name, name) == 0)
            return t;
    return nullptr;
}

// Returns the full number of index nodes, even beyond max. Only the first max are written, in
// index order, last block first.
template <class T>
int sparse_list(SparseEntry *index, const T **out, int max)
{
    int n = 0;
    for (SparseEntry *e = index; e; e = e->next, n++)
        if (n < max)
            out[n] = static_cast<const T *>(e->entry);
    return n;
}

}  // namespace

DictItem *wsdict_find_item(const char *name)
{
    // The result is null before the dictionary exists.
    return wsdict_dictionary ? sparse_find(item_idx, wsdict_dictionary->items, name) : nullptr;
}

DictRelation *wsdict_find_relation(const char *name)
{
    return wsdict_dictionary ? sparse_find(rels_idx, wsdict_dictionary->relations, name) : nullptr;
}

// Lists the first item of each 256-item block, last block first.
int wsdict_item_index(const DictItem **out, int max) { return sparse_list(item_idx, out, max); }

// ---- object lists -------------------------------------------------------------------------------

QueryObject **wsdict_kind_list(int kind)
{
    // Kinds made from the dictionary itself, such as columns and tables, have no list here and
    // give null.
    WsDictionary *d = wsdict_dictionary;
    if (!d)
        return nullptr;
    switch (kind) {
    case OB_EXPRESSION: return &d->expressions;
    case OB_CONDITION: return &d->conditions;
    case OB_STATISTIC: return &d->statistics;
    case OB_VARIABLE: return &d->variables;
    case OB_SORT: return &d->sorts;
    case OB_GROUP: return &d->groups;
    case OB_JOIN: return &d->joins;
    default: return nullptr;
    }
}

void wsdict_ws_link_object(QueryObject *object)
{
    QueryObject **list = object ? wsdict_kind_list(object->kind) : nullptr;
    if (!list)
        return;
    // Notifies only when the variable list goes from empty to non-empty.
    const bool first_variable = object->kind == OB_VARIABLE && !*list;
    object->next = *list;
    *list = object;
    if (first_variable)
        wsdict_call_activity_notify();
}

void wsdict_ws_unlink_object(QueryObject *object)
{
    if (!object)
        return;
    // Unlinking also drops the object's selections (the newest one), its references and its
    // assignments, and releases the nominations they held.
    if (QueryObject **list = wsdict_kind_list(object->kind)) {
        for (QueryObject **p = list; *p; p = &(*p)->next)
            if (*p == object) {
                *p = object->next;
                object->next = nullptr;
                if (object->kind == OB_VARIABLE && !*list)
                    wsdict_call_activity_notify();
                break;
            }
    }
    if (wsdict_ws_is_selected(object))
        wsdict_ws_unselect_object(object);
    wsdict_ws_unreference_object(object);
    wsdict_ws_unassign_object(object);
}

namespace {

// Keeps prev and next both right in the doubly linked list.
template <class T>
void push_front(T *&head, T *entry)
{
    entry->prev = nullptr;
    entry->next = head;
    if (head)
        head->prev = entry;
    head = entry;
}

template <class T>
void remove_entry(T *&head, T *entry)
{
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        head = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    // Frees the link record, not the object it holds.
    vx_free(entry);
}

}  // namespace

// The same object may be selected twice. The newest selection is at the head, which the query
// builder relies on.
void wsdict_ws_select_object(QueryObject *object)
{
    if (!wsdict_dictionary || !object)
        return;
    const bool was_empty = !wsdict_dictionary->selected;
    auto *s = alloc_zeroed<ObSelection>();
    s->object = object;
    push_front(wsdict_dictionary->selected, s);
    if (was_empty)
        wsdict_call_activity_notify();
}

// Removes only the first matching entry, the newest, and releases that entry's nomination.
void wsdict_ws_unselect_object(QueryObject *object)
{
    if (!wsdict_dictionary || !object)
        return;
    for (ObSelection *s = wsdict_dictionary->selected; s; s = s->next)
        if (s->object == object) {
            remove_entry(wsdict_dictionary->selected, s);
            wsdict_ws_release_nomination(object);
            if (!wsdict_dictionary->selected)
                wsdict_call_activity_notify();
            return;
        }
}

int wsdict_ws_is_selected(const QueryObject *object)
{
    for (ObSelection *s = wsdict_dictionary ? wsdict_dictionary->selected : nullptr; s; s = s->next)
        if (s->object == object)
            return 1;
    return 0;
}

int wsdict_ws_objects_selected() { return wsdict_dictionary && wsdict_dictionary->selected ? 1 : 0; }

void wsdict_ws_reference_object(QueryObject *referring, QueryObject *referred)
{
    if (!wsdict_dictionary || !referring || !referred)
        return;
    // Objects made from the dictionary never refer to anything.
    switch (referring->kind) {
    case OB_COLUMN:
    case OB_TABLE:
    case OB_INDEX:
    case OB_USER:
    case OB_PRIVILEGE: return;
    default: break;
    }
    // The references the referred object holds, gathered first: the new
    // entries go on the same list.
    int derived = 0;
    for (ObReference *r = wsdict_dictionary->references; r; r = r->next)
        if (r->referring == referred)
            derived++;
    // When the referred object itself refers to others, the referring object gets derived copies
    // of those references and no direct one. If E refers to C1 and C2, a condition referring to E
    // gets K→C1 and K→C2. Pushing from the back keeps them in E's order.
    if (derived) {
        QueryObject **targets =
            static_cast<QueryObject **>(vx_malloc(static_cast<long>(sizeof(QueryObject *)) * derived, 1));
        int n = 0;
        for (ObReference *r = wsdict_dictionary->references; r; r = r->next)
            if (r->referring == referred)
                targets[n++] = r->referred;
        for (int i = n - 1; i >= 0; i--) {
            auto *e = alloc_zeroed<ObReference>();
            e->referring = referring;
            e->referred = targets[i];
            e->derived = 1;
            push_front(wsdict_dictionary->references, e);
        }
        vx_free(targets);
        return;
    }
    auto *e = alloc_zeroed<ObReference>();
    e->referring = referring;
    e->referred = referred;
    push_front(wsdict_dictionary->references, e);
}

void wsdict_ws_unreference_object(QueryObject *object)
{
    if (!wsdict_dictionary || !object)
        return;
    for (ObReference *r = wsdict_dictionary->references; r;) {
        ObReference *n = r->next;
        if (r->referring == object || r->referred == object) {
            QueryObject *a = r->referring, *b = r->referred;
            const int derived = r->derived;
            remove_entry(wsdict_dictionary->references, r);
            // Only direct references hold nominations, matching what the recount counts.
            if (!derived) {
                wsdict_ws_release_nomination(a);
                wsdict_ws_release_nomination(b);
            }
        }
        r = n;
    }
}

// A variable prompted for at run time has an assignment with no target.
void wsdict_ws_assign_object(QueryObject *variable, QueryObject *target)
{
    if (!wsdict_dictionary || !variable)
        return;
    auto *a = alloc_zeroed<ObAssignment>();
    a->variable = variable;
    a->assigned = target;
    push_front(wsdict_dictionary->assignments, a);
}

void wsdict_ws_unassign_object(QueryObject *object)
{
    if (!wsdict_dictionary || !object)
        return;
    // Removing an assignment also removes the target's reference to its variable.
    for (ObAssignment *a = wsdict_dictionary->assignments; a;) {
        ObAssignment *n = a->next;
        if (a->variable == object || a->assigned == object) {
            QueryObject *variable = a->variable, *target = a->assigned;
            remove_entry(wsdict_dictionary->assignments, a);
            for (ObReference *r = wsdict_dictionary->references; r;) {
                ObReference *rn = r->next;
                if (r->referring == target && r->referred == variable)
                    remove_entry(wsdict_dictionary->references, r);
                r = rn;
            }
            wsdict_ws_release_nomination(target);
            wsdict_ws_release_nomination(variable);
        }
        a = n;
    }
}

int wsdict_ws_variables_exist() { return wsdict_dictionary && wsdict_dictionary->variables ? 1 : 0; }

void wsdict_ws_set_activity_notify(void (*proc)()) { activity_notify = proc; }

// ---- table nomination -------------------------------------------------------------------------------

namespace {

// The table an object nominates ("RSLT" for the result table), or null
// when the object takes no part.
const char *nominated_table(const QueryObject *object, char *buffer, size_t room)
{
    // An object without data, or of another kind, nominates no table. The dictionary's result
    // relation is named "RSLT".
    if (!object || !object->kind_data)
        return nullptr;
    const char *name;
    if (object->kind == OB_COLUMN)
        name = static_cast<const ObColumnData *>(object->kind_data)->table;
    else if (object->kind == OB_TABLE)
        name = static_cast<const ObTableData *>(object->kind_data)->name;
    else
        return nullptr;
    if (wsdict_dictionary && wsdict_dictionary->result[0] && strcmp(name, wsdict_dictionary->result) == 0)
        name = "RSLT";
    safe_strcpy(buffer, name, room - 1);
    return buffer;
}

}  // namespace

// Tracks at most two tables and counts the objects that name each. A third table is refused with
// 0, and objects naming no table are always accepted. With A counting 2 and B counting 1, a column
// of C is refused.
int wsdict_ws_check_nominations(QueryObject *object)
{
    char buffer[32];
    const char *name = nominated_table(object, buffer, sizeof buffer);
    if (!name)
        return 1;
    WsNomination &n = wsdict_nomination;
    if (n.first_count && strcmp(n.first, name) == 0) {
        n.first_count++;
        return 1;
    }
    if (n.second_count && strcmp(n.second, name) == 0) {
        n.second_count++;
        return 1;
    }
    if (n.first_count && n.second_count)
        return 0;
    if (!n.first_count) {
        safe_strcpy(n.first, name, sizeof n.first - 1);
        n.first_count = 1;
    } else {
        safe_strcpy(n.second, name, sizeof n.second - 1);
        n.second_count = 1;
    }
    return 1;
}

void wsdict_ws_release_nomination(QueryObject *object)
{
    char buffer[32];
    const char *name = nominated_table(object, buffer, sizeof buffer);
    if (!name)
        return;
    WsNomination &n = wsdict_nomination;
    // When the first table's count reaches zero, the second table moves up into the first slot.
    if (n.first_count && strcmp(n.first, name) == 0) {
        if (--n.first_count == 0) {
            memcpy(n.first, n.second, sizeof n.first);
            n.first_count = n.second_count;
            n.second_count = 0;
        }
    } else if (n.second_count && strcmp(n.second, name) == 0) {
        n.second_count--;
    } else {
        // Releasing a table that holds no slot is reported, and the counts are left unchanged.
        say(vx_msgf(obmain_ob_nlsfd, WS_NOT_NOMINATED));
    }
}

void wsdict_ws_recount_nominations()
{
    // Rebuilt from what holds nominations: the selections, the direct references and the
    // assignments. A third table's refusal is ignored here.
    WsNomination &n = wsdict_nomination;
    n.first_count = 0;
    n.second_count = 0;
    if (!wsdict_dictionary)
        return;
    // What each will release again, as it releases it.
    for (ObSelection *s = wsdict_dictionary->selected; s; s = s->next)
        wsdict_ws_check_nominations(s->object);
    for (ObReference *r = wsdict_dictionary->references; r; r = r->next)
        if (!r->derived) {
            wsdict_ws_check_nominations(r->referring);
            wsdict_ws_check_nominations(r->referred);
        }
    for (ObAssignment *a = wsdict_dictionary->assignments; a; a = a->next) {
        wsdict_ws_check_nominations(a->assigned);
        wsdict_ws_check_nominations(a->variable);
    }
}

void wsdict_ws_save_nomination() { saved_nomination = wsdict_nomination; }
void wsdict_ws_restore_nomination() { wsdict_nomination = saved_nomination; }

// Only a slot with a nonzero count is renamed.
void wsdict_ws_notify_table_rename(const char *old_name, const char *new_name)
{
    if (!old_name || !new_name)
        return;
    WsNomination &n = wsdict_nomination;
    if (n.first_count && strcmp(n.first, old_name) == 0)
        safe_strcpy(n.first, new_name, sizeof n.first - 1);
    if (n.second_count && strcmp(n.second, old_name) == 0)
        safe_strcpy(n.second, new_name, sizeof n.second - 1);
}
