// Column objects: one column row of a table box, laid out left to right.
// Through them columns are added to a table (collected while the column
// dialog is open and sent when it is dismissed), altered and dropped.

#include "obbox.h"
#include "obdb.h"
#include "obdict.h"
#include "obmain.h"
#include "obtab.h"
#include "obview.h"
#include "qychk.h"
#include "vxutil.h"
#include "wsdict.h"
#include "wsmain.h"
#include "wsmsgs.h"
#include "wsobjmgr.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Casts without a check. The object must be a column object.
ObColumnData *data_of(QueryObject *object) { return static_cast<ObColumnData *>(object->kind_data); }

// ---- the columns collected for an existing table ---------------------------------------------

struct Pending {
    // One record per distinct name; collecting the same name again overwrites it in place.
    std::vector<ObColumnData> records;
    // Kept in first-collected order, parallel to `records`. Each node and its item come from
    // `vx_malloc` and are freed by `free_pending_columns`.
    DictColumn *columns = nullptr;  // shown to the dialog, each with its own item
} pending;

void free_pending_columns()
{
    // Frees each item before its column and leaves `pending.columns` null.
    while (DictColumn *c = pending.columns) {
        pending.columns = c->next;
        vx_free(c->item);
        vx_free(c);
    }
}

void clear_pending()
{
    free_pending_columns();
    pending.records.clear();
}

void fill_pending_column(DictColumn *c, const ObColumnData *d)
{
    safe_strcpy(c->name, d->name, sizeof c->name);
    c->key = d->key;
    c->null = d->null;
    DictItem *it = c->item;
    safe_strcpy(it->name, d->name, sizeof it->name);
    safe_strcpy(it->alias, d->alias, sizeof it->alias);
    it->type = d->type;
    it->length = d->length;
    it->fraction = d->fraction;
    it->array_size = d->array_size;
    it->var = d->var;
    // `ndims` is clamped to 0..8, but the whole `dims` array is copied either way.
    it->ndims = std::clamp(d->ndims, 0, 8);
    memcpy(it->dims, d->dims, sizeof it->dims);
}

DictColumn *column_of(const QueryObject *object, DictRelation **relation_out = nullptr)
{
    // A linear search of every column of every relation. `relation_out` is written only on a
    // match.
    for (DictRelation *r = wsdict_dictionary ? wsdict_dictionary->relations : nullptr; r; r = r->next)
        for (DictColumn *c = r->columns; c; c = c->next)
            if (c->object == object) {
                if (relation_out)
                    *relation_out = r;
                return c;
            }
    return nullptr;
}

// Moves the rows right of `x` left by `d`.
void shift_left(DictRelation *relation, int x, int d)
{
    // A zero shift returns at once. A negative `d` moves the rows right, as `resize_row` needs
    // when a row widens.
    if (!d)
        return;
    for (DictColumn *c = relation->columns; c; c = c->next) {
        QueryObject *o = c->object;
        if (!o || o->select.x <= x)
            continue;
        o->anchor_x -= d;
        o->select.x -= d;
        o->drop.x -= d;
        o->layout.x -= d;
        // The row flagged first moves its outer box 2 further than the others.
        o->outer.x -= (o->flags & OB_FLAG_FIRST_COLUMN) ? d + 2 : d;
    }
}

int lock(const char *table)
{
    // On success the caller must later call `obdb_obq_no_access` for the same table. On failure
    // the error box is shown and 0 returned.
    if (obdb_obq_exclusive_access(table))
        return 1;
    obbox_error(OB_TABLE_IN_USE, table);
    return 0;
}

ObTableData *table_data(DictRelation *relation)
{
    // Null when there is no relation or the relation has no table object.
    return relation && relation->table_object ? static_cast<ObTableData *>(relation->table_object->kind_data)
                                              : nullptr;
}

// ---- create: a row of a new box, or the additions to an existing table ---------------------------

void collect(const ObColumnData *data, DictRelation *relation)
{
    // A name already in the dictionary is refused and nothing is collected.
    if (obdict_ob_find_column(relation->name, data->name)) {
        obbox_error(OB_COLUMN_EXISTS, relation->name, data->name);
        return;
    }
    auto same = std::find_if(pending.records.begin(), pending.records.end(),
                             [&](const ObColumnData &p) { return strcmp(p.name, data->name) == 0; });
    if (same != pending.records.end())
        *same = *data;
    else
        pending.records.push_back(*data);
    DictColumn *c = pending.columns;
    while (c && strcmp(c->name, data->name) != 0)
        c = c->next;
    if (!c) {
        // New nodes are zeroed so `next` and the other fields start null. They are appended at the
        // tail to keep collection order.
        c = static_cast<DictColumn *>(vx_malloc(sizeof(DictColumn), 1));
        memset(c, 0, sizeof *c);
        c->item = static_cast<DictItem *>(vx_malloc(sizeof(DictItem), 1));
        memset(c->item, 0, sizeof *c->item);
        DictColumn **tail = &pending.columns;
        while (*tail)
            tail = &(*tail)->next;
        *tail = c;
    }
    fill_pending_column(c, data);
}

void commit_pending(DictRelation *relation)
{
    QueryObject *table = relation->table_object;
    const std::string name = relation->name;
    // If the lock fails, the whole pending set is discarded rather than kept for a later try.
    if (!lock(name.c_str())) {
        clear_pending();
        return;
    }
    ObTableData *t = table_data(relation);
    const int count = static_cast<int>(pending.records.size());
    // These point into `pending.records`, so `clear_pending` must wait until the names are no
    // longer used.
    std::vector<const char *> names;
    // Each row is laid out and the box widened before the database is asked, so a failure below
    // must undo them.
    for (ObColumnData &d : pending.records) {
        safe_strcpy(d.table, name.c_str(), sizeof d.table);
        QueryObject *row = obview_column_layout(table, &d);
        obview_table_adjust_box(table, row);
        t->columns++;
        names.push_back(d.name);
    }
    if (obdb_obq_add_columns_from_dictionary(relation, names.data(), count)) {
        wsobj_ws_resize_drawing_area_for_database();
    } else {
        // Undoes every collected name: the row is unlinked and destroyed, the dictionary column
        // deleted, the box refitted to its last row, and the count taken back.
        for (const char *n : names)
            if (DictColumn *c = obdict_ob_find_column(name.c_str(), n)) {
                QueryObject *row = c->object;
                c->object = nullptr;
                if (row) {
                    wsdict_ws_unlink_object(row);
                    obmain_std_destroy_object(row);
                }
                obdict_ob_delete_column(c);
            }
        obview_table_adjust_box(table, obdict_find_last_column_object(relation));
        t->columns -= count;
    }
    wsmain_ws_refresh_from(std::max(0, table->layout.y));
    clear_pending();
    // The lock is released only after the pending set is cleared.
    obdb_obq_no_access(name.c_str());
}

void create(QueryObject **result, void *kind_data, int, int, QueryObject *drop)
{
    *result = nullptr;
    auto *data = static_cast<ObColumnData *>(kind_data);
    // A column value with an empty name creates nothing.
    if (data && !data->name[0])
        return;
    DictRelation *relation = obtab_relation_of(drop);
    if (!relation || !drop)
        return;
    // A box still being built (no table object yet) gets its row laid out at once instead of
    // collected.
    if (!relation->table_object) {
        obview_column_create(result, kind_data, 0, 0, drop);
        return;
    }
    if (data) {
        collect(data, relation);
        // The dialog starts again on a fresh value that lists what waits.
        void *fresh = nullptr;
        // The dialog's value is reset to a fresh one. It is copied over `data` when `newval`
        // returned other storage, and `pending` lets the dialog list the waiting columns.
        obmain_object_class[OB_COLUMN].newval(&fresh, drop);
        if (fresh != data)
            memcpy(data, fresh, sizeof *data);
        data->pending = pending.columns;
        return;
    }
    // A null `kind_data` commits whatever was collected.
    if (!pending.records.empty())
        commit_pending(relation);
}

// ---- drop ----------------------------------------------------------------------------------

bool any_key(const DictRelation *relation)
{
    for (const DictColumn *c = relation->columns; c; c = c->next)
        if (c->key)
            return true;
    return false;
}

void del(QueryObject *object, void *, int *result)
{
    *result = 0;
    // `*result` stays 0 on every refusal below.
    DictRelation *relation = nullptr;
    DictColumn *column = column_of(object, &relation);
    if (!column || !relation)
        return;
    const std::string table = relation->name, name = column->name;
    // A count that could not be read is taken as rows.
    const int rows = qychk_table_rows(table.c_str());
    // Any non-zero count, including a failed read, asks for confirmation, and declining stops
    // before locking.
    if (rows != 0 && !obbox_confirm(OB_ASK_DROP_COLUMN, name.c_str(), table.c_str()))
        return;
    if (!lock(table.c_str()))
        return;
    // The column is unlinked first so the checks below see the relation without it. Both refusal
    // paths relink it.
    obdict_ob_unlink_column(column);
    if (!relation->columns || !any_key(relation)) {
        const bool none_left = !relation->columns;
        obdict_ob_relink_column();
        if (none_left)
            obbox_error(OB_NEEDS_A_COLUMN);
        else
            obbox_error(OB_NEEDS_A_KEY);
        obdb_obq_no_access(table.c_str());
        return;
    }
    *result = obdb_obq_drop_column_from_dictionary(relation, rows != 0);
    if (*result) {
        QueryObject *next = nullptr;
        // Takes the first column in list order whose row lies right of the dropped one.
        for (DictColumn *c = relation->columns; c && !next; c = c->next)
            if (c->object && c->object->select.x > object->select.x)
                next = c->object;
        // The first-row frame passes to that row: it grows 2 wider and moves 2 left, matching the
        // extra 2 that `shift_left` gives a first row.
        if (next && (object->flags & OB_FLAG_FIRST_COLUMN)) {
            next->flags |= OB_FLAG_FIRST_COLUMN;
            next->outer.width += 2;
            next->layout.width += 2;
            next->layout.x -= 2;
        }
        // Shifting by the gap between the two rows closes the hole the dropped row leaves.
        if (next)
            shift_left(relation, object->select.x, next->select.x - object->select.x);
        if (QueryObject *table = relation->table_object) {
            obview_table_adjust_box(table, obdict_find_last_column_object(relation));
            table_data(relation)->columns--;
            wsmain_ws_refresh_from(std::max(0, table->layout.y));
        }
    }
    // The relink and the unlock run whether the drop succeeded or not.
    obdict_ob_relink_column();
    obdb_obq_no_access(table.c_str());
}

// ---- alter ---------------------------------------------------------------------------------

bool same_type(const ObColumnData *d, const DictItem *it)
{
    if (d->type != it->type || d->length != it->length || d->fraction != it->fraction ||
        d->array_size != it->array_size || d->var != it->var || d->ndims != it->ndims)
        return false;
    // Only the clamped `ndims` entries of `dims` are compared.
    for (int i = 0; i < std::clamp(d->ndims, 0, 8); i++)
        if (d->dims[i] != it->dims[i])
            return false;
    return true;
}

// Unlike `fill_pending_column`, this leaves the item's name alone.
void store_item(DictItem *it, const ObColumnData *d)
{
    safe_strcpy(it->alias, d->alias, sizeof it->alias);
    it->type = d->type;
    it->length = d->length;
    it->fraction = d->fraction;
    it->array_size = d->array_size;
    it->var = d->var;
    it->ndims = std::clamp(d->ndims, 0, 8);
    memcpy(it->dims, d->dims, sizeof it->dims);
}

void resize_row(QueryObject *object, DictRelation *relation, const char *name, int length)
{
    const int inner = obview_column_cell_width(name, length);
    const bool first = object->flags & OB_FLAG_FIRST_COLUMN;
    // The first row takes 4 beyond the cell and the others take 2. For example, if the old width
    // is 20 and the new is 26, `shift_left` gets -6 and the later rows move 6 right.
    const int width = inner + (first ? 4 : 2);
    const int old = object->outer.width;
    if (width == old)
        return;
    object->outer.width = object->layout.width = width;
    object->select.width = object->drop.width = inner;
    shift_left(relation, object->select.x, old - width);
    if (QueryObject *table = relation->table_object) {
        obview_table_adjust_box(table, obdict_find_last_column_object(relation));
        wsobj_ws_resize_drawing_area_for_database();
        wsmain_ws_refresh_from(std::max(0, table->layout.y));
    }
}

void edit(QueryObject *object, void *kind_data)
{
    auto *data = static_cast<ObColumnData *>(kind_data);
    if (!data || !object)
        return;
    DictRelation *relation = nullptr;
    DictColumn *column = column_of(object, &relation);
    if (!column || !relation || !column->item)
        return;
    DictItem *item = column->item;
    char old_name[sizeof column->name], new_name[sizeof column->name];
    safe_strcpy(old_name, column->name, sizeof old_name);
    // An empty name in the dialog keeps the old name.
    safe_strcpy(new_name, data->name[0] ? data->name : old_name, sizeof new_name);
    const bool renamed = strcmp(new_name, old_name) != 0;
    // Compares up to the alias field's size less one.
    const bool realiased = strncmp(data->alias, item->alias, sizeof item->alias - 1) != 0;
    const bool retyped = !same_type(data, item);
    // Key and null are compared as true or false, not by value.
    const bool constrained = (data->key != 0) != (column->key != 0) || (data->null != 0) != (column->null != 0);
    // Nothing changed, so the table is never locked.
    if (!renamed && !realiased && !retyped && !constrained)
        return;
    const std::string table = relation->name;
    if (!lock(table.c_str()))
        return;

    // These copies let `restore` undo the in-memory changes below.
    const DictColumn saved_column = *column;
    const DictItem saved_item = *item;
    DictItem *target = item;
    DictItem saved_target{};
    bool made_item = false;
    safe_strcpy(column->name, new_name, sizeof column->name);
    column->key = data->key;
    column->null = data->null;
    if (renamed) {
        // Records whether this call creates the item for the new name, so `restore` deletes only
        // an item it made.
        made_item = !wsdict_find_item(new_name);
        ObColumnData named = *data;
        safe_strcpy(named.name, new_name, sizeof named.name);
        // If no item can be made, the old item is kept and retyped.
        target = obdict_ob_create_item_maybe(&named);
        if (!target)
            target = item;
        column->item = target;
    }
    saved_target = *target;
    store_item(target, data);

    // Copies the saved fields back but keeps the current `next` links, so the list order is never
    // disturbed.
    auto restore = [&] {
        DictColumn *link = column->next;
        *column = saved_column;
        column->next = link;
        DictItem *item_link = item->next;
        *item = saved_item;
        item->next = item_link;
        if (target != item) {
            DictItem *target_link = target->next;
            *target = saved_target;
            target->next = target_link;
            if (made_item)
                obdict_ob_delete_item_maybe(new_name);
        }
    };

    // Checked after `data->key` was stored, so clearing the last key is refused.
    if (!any_key(relation)) {
        obbox_error(OB_NEEDS_A_KEY);
        restore();
        obdb_obq_no_access(table.c_str());
        return;
    }
    // A retype without a rename would change an item that other columns share, so it is refused.
    if (!renamed && retyped && obdict_ob_is_shared_item(item)) {
        obbox_error(OB_SHARED_ITEM, item->name);
        restore();
        obdb_obq_no_access(table.c_str());
        return;
    }

    int ok;
    // After the earlier return, this branch runs exactly when the column was retyped or
    // constrained. `old` describes only the column as it was, with its `next` cut.
    if ((!renamed && !realiased) || retyped || constrained) {
        DictColumn old = saved_column;
        DictItem old_item = saved_item;
        old.item = &old_item;
        old.next = nullptr;
        ok = obdb_obq_change_column_from_dictionary(relation, &old, new_name);
    } else {
        // A plain rename or alias change. The alias rename's result is not checked.
        ok = renamed ? obdb_obq_rename_column(old_name, new_name, table.c_str()) : 1;
        if (ok && realiased)
            obdb_obq_rename_alias(new_name, data->alias);
    }
    if (ok) {
        if (renamed) {
            // On success the old name's item goes, and the key is renamed to follow the column.
            obdict_ob_delete_item_maybe(old_name);
            obdict_ob_rename_key(relation, old_name, new_name);
        }
        // The object takes the dialog's value but keeps `indexed` and `spare_pointer`. Its list
        // pointers are reset to the relation's columns and the dictionary's items.
        ObColumnData *own = data_of(object);
        const ObColumnData kept = *own;
        *own = *data;
        safe_strcpy(own->name, new_name, sizeof own->name);
        safe_strcpy(own->table, table.c_str(), sizeof own->table);
        own->columns = relation->columns;
        own->items = wsdict_dictionary ? wsdict_dictionary->items : nullptr;
        own->pending = nullptr;
        own->indexed = kept.indexed;
        own->spare_pointer = kept.spare_pointer;
        own->chain = nullptr;
        // The row is resized only when the name or the length changed.
        if (renamed || data->length != saved_item.length)
            resize_row(object, relation, new_name, data->length);
    } else {
        restore();
    }
    obdb_obq_no_access(table.c_str());
}

// ---- the rest --------------------------------------------------------------------------------

void validate(void *kind_data, int check, int *result)
{
    *result = 1;
    auto *data = static_cast<ObColumnData *>(kind_data);
    // Starts accepting. An empty name passes without any box.
    if (!data || !data->name[0])
        return;
    // Too long a name would be cut short in the database: refused with or
    // without the interpreter's checks.
    if (strnlen(data->name, sizeof data->name) >= 13) {
        *result = 0;
        obbox_error(OB_COLUMN_NAME_LONG, data->name);
        return;
    }
    // The reserved-name check runs only when `check` is set.
    if (check && qy_check_reserved_col(data->name)) {
        *result = 0;
        obbox_error(OB_RESERVED_NAME, data->name);
    }
}

void permit(QueryObject *object, int op, int *result)
{
    *result = 0;
    const char *table = obtab_table_name_of(object);
    if (obtab_is_system(table)) {
        if (op == 0) {
            *result = 2;
            obbox_error(OB_SYSTEM_TABLE);
        } else {
            *result = 1;
            obbox_warning(OB_SYSTEM_TABLE);
        }
        return;
    }
    // A DBA may always alter. Anyone else needs the create privilege together with admin on the
    // table.
    if (!obdict_ob_i_have_dbpriv(DBPRIV_DBA) &&
        (!obdict_ob_i_have_dbpriv(DBPRIV_CREATE) || !obdict_ob_i_have_priv_on(PRIV_ADMIN, table)))
        *result = op == 0 ? 2 : 1;
    if (!*result)
        return;
    // For op 1 the warning shows once per table object, and the flag is never cleared here. A
    // second call returns 1 without a box.
    if (op == 1) {
        DictRelation *r = obdict_ob_find_table(table);
        QueryObject *t = r ? r->table_object : nullptr;
        if (t && (t->flags & OB_FLAG_COLUMN_WARNED))
            return;
        if (t)
            t->flags |= OB_FLAG_COLUMN_WARNED;
    }
    if (*result == 1)
        obbox_warning(OB_COLUMNS_NOT_ALLOWED);
    else
        obbox_error(OB_COLUMNS_NOT_ALLOWED);
}

}  // namespace

void obcol_initialise_column_object()
{
    // The callbacks below are stored in the same class entry after `obmain_set_class` and
    // `obview_install_column` have run.
    obmain_set_class(OB_COLUMN, {.dialog_id = DL_COLUMN,
                                 .drawn = 1,
                                 .selection = OB_SELECT_CLICK | OB_SELECT_BAND,
                                 .referenceable = 1,
                                 .editable = 1,
                                 .dismiss_notify = 1,
                                 .drop_mask = ob_drop_tools({DL_EXPRESSION, DL_CONDITION, DL_STATISTIC, DL_SORT,
                                                             DL_GROUP, DL_JOIN})});
    obview_install_column();
    ObClass &c = obmain_object_class[OB_COLUMN];
    c.create = create;
    c.del = del;
    c.edit = edit;
    c.validate = validate;
    c.permit = permit;
}

// The columns waiting for the dismissal of the column dialog (tests).
int obcol_pending_count() { return static_cast<int>(pending.records.size()); }
