// Table objects: the box of one table of the open database on the canvas.
// The object is the name row and owns the box; it creates, drops, clears
// and alters its table, keeping the database, the dictionary and the table
// list file in step.

#include "obtab.h"
#include "obview.h"

#include "obbox.h"
#include "obdb.h"
#include "obdict.h"
#include "obmain.h"
#include "qychk.h"
#include "vxutil.h"
#include "wsdict.h"
#include "wsmain.h"
#include "wsmsgs.h"
#include "wsobjmgr.h"
#include "wstables.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The class record of a kind, taken by reference so that a call such as cls(OB_TABLE).destroy uses
// the method installed for that kind.
ObClass &cls(int kind) { return obmain_object_class[kind]; }

// The object's own record; its name is the key that every dictionary and database call below uses.
ObTableData *data_of(QueryObject *object) { return static_cast<ObTableData *>(object->kind_data); }

// Measures the label text so the select rectangle can be resized after a rename.
ObPoint label_size(const char *name)
{
    ObPoint size{0, 0};
    obmain_ob_string_size(name, &size);
    return size;
}

// A negative y is clamped to 0 before the workspace is redrawn from that row down.
void refresh_from(int y) { wsmain_ws_refresh_from(std::max(0, y)); }

// Exclusive use of the table, or the error box; 1 when granted.
int lock(const char *table)
{
    if (obdb_obq_exclusive_access(table))
        return 1;
    obbox_error(OB_TABLE_IN_USE, table);
    return 0;
}

// Nothing but blanks (or nothing at all) in a text of at most `size` bytes.
template <size_t N>
bool blank(const char (&text)[N])
{
    // The scan stops at the first NUL or after N bytes, whichever comes first. For example, "" and
    // " \t" are blank, but " a" is not.
    for (size_t i = 0; i < N && text[i]; i++)
        if (text[i] != ' ' && text[i] != '\t')
            return false;
    return true;
}

// ---- methods ----------------------------------------------------------------------------------

void create(QueryObject **result, void *kind_data, int x, int y, QueryObject *drop)
{
    *result = nullptr;
    auto *data = static_cast<ObTableData *>(kind_data);
    // Without an open dictionary there is no relation to build the table from, so no object is
    // made.
    if (!data || !data->name[0] || !wsdict_dictionary)
        return;
    if (!data->new_columns) {
        obbox_error(OB_NEEDS_A_COLUMN);
        return;
    }
    // A table that is shown already, or a new one under a name the
    // database has, is not made twice.
    if (DictRelation *relation = obdict_ob_find_table(data->name); relation && (relation->table_object || drop)) {
        obbox_error(OB_TABLE_EXISTS, data->name);
        return;
    }
    const ObPoint point{x, y};
    // When x and y are both -1, no point is given. The table object above decides where the new
    // name goes in the table list.
    QueryObject *above = obdict_find_table_object_just_above(x == -1 && y == -1 ? nullptr : &point);
    int is_new = 0;
    // is_new tells apart a box built for a new table from an existing one. For an existing box, no
    // database, list or layout work is done.
    QueryObject *object = obview_table_build(data, x, y, &is_new);
    if (!object || !is_new) {
        *result = object;
        return;
    }
    const ObTableData *own = data_of(object);
    // The database table is created from the dictionary relation that the build left under the
    // object's own name.
    if (!obdb_obq_create_table_from_dictionary(obdict_ob_find_table(own->name))) {
        // The box goes, and with it the new relation.
        cls(OB_TABLE).destroy(object);
        return;
    }
    wsobj_ws_add_table_to_list(own->name, above ? data_of(above)->name : nullptr);
    const ObPoint top{0, object->layout.y};
    // Everything from this row down, except the new box, moves down by its height plus the gap.
    // For example, height 40 and gap 10 give 50.
    wsobj_ws_shift_down(&top, object->outer.height + obmain_table_y_gap, object);
    wsobj_ws_resize_drawing_area_for_database();
    refresh_from(object->layout.y);
    *result = object;
}

// delete_op picks the action: 1 drops the table, 2 clears it, 3 deletes the rows that match the
// condition. Only a successful drop sets *result.
void del(QueryObject *object, void *kind_data, int *result)
{
    *result = 0;
    auto *data = static_cast<ObTableData *>(kind_data);
    if (!data)
        return;
    ObTableData *own = data_of(object);
    // The name is held as a std::string for the messages and database calls that follow.
    const std::string name = own->name;
    switch (data->delete_op) {
    case 1: {
        if (!obbox_confirm(OB_ASK_DROP_TABLE, name.c_str()) || !lock(name.c_str()))
            return;
        *result = obdb_obq_drop_table(name.c_str());
        if (!*result) {
            obdb_obq_no_access(name.c_str());
            return;
        }
        // After a drop, the table list file loses the name. The boxes below move up by the same
        // height plus gap that creation added.
        wsobj_ws_delete_table_from_list(name.c_str());
        const ObPoint top{0, object->layout.y};
        wsobj_ws_shift_down(&top, -(object->outer.height + obmain_table_y_gap), object);
        refresh_from(object->layout.y);
        return;
    }
    case 2:
        if (!obbox_confirm(OB_ASK_CLEAR_TABLE, name.c_str()) || !lock(name.c_str()))
            return;
        obdb_obq_clear_table(name.c_str());
        break;
    case 3:
        // No condition is every row: asked and done as a clear.
        if (blank(data->condition)) {
            if (!obbox_confirm(OB_ASK_CLEAR_TABLE, name.c_str()) || !lock(name.c_str()))
                return;
            obdb_obq_clear_table(name.c_str());
            break;
        }
        // Deleting rows by condition is only confirmed. Unlike the clear paths, it does not go
        // through lock.
        if (!obbox_confirm(OB_ASK_DELETE_ROWS, name.c_str()))
            return;
        obdb_obq_delete_rows_from_table(name.c_str(), data->condition);
        break;
    default: return;
    }
    // After a clear or a row delete, the box's rows are reset, the view is redrawn and the table
    // is released.
    obtab_reset_table_object_rows(own->name);
    refresh_from(object->layout.y);
    obdb_obq_no_access(name.c_str());
}

}  // namespace

// The change mask of an alter: what differs between the dialog's values
// and the relation.
int obtab_change_mask(const ObTableData *data, const DictRelation *relation)
{
    // Bits: 1 rename, 2 shrink, 4 grow, 8 location, 16 structure, 32 memory, 64 extendability. An
    // empty dialog name means no rename. For example, size 100 against maxsize 200 with nothing
    // else different gives 2.
    int mask = 0;
    if (data->name[0] && strcmp(data->name, relation->name) != 0)
        mask |= 1;
    if (data->size < relation->maxsize)
        mask |= 2;
    if (data->size > relation->maxsize)
        mask |= 4;
    if (strcmp(data->location, relation->location) != 0)
        mask |= 8;
    if (data->structure != relation->structure)
        mask |= 16;
    if (data->memory != relation->reqmem)
        mask |= 32;
    // extendable and fixed are opposites. extendable 1 with fixed 0 sets no bit, while extendable
    // 1 with fixed 1 sets 64.
    if ((data->extendable ? 0 : 1) != (relation->fixed ? 1 : 0))
        mask |= 64;
    return mask;
}

namespace {

void edit(QueryObject *object, void *kind_data)
{
    auto *data = static_cast<ObTableData *>(kind_data);
    if (!data || !object)
        return;
    ObTableData *own = data_of(object);
    DictRelation *relation = obdict_ob_find_table(own->name);
    if (!relation)
        return;
    // With nothing changed, the table is not locked and nothing is sent to the database.
    const int mask = obtab_change_mask(data, relation);
    if (!mask)
        return;
    char old_name[sizeof relation->name];
    safe_strcpy(old_name, relation->name, sizeof old_name);
    char new_name[sizeof relation->name];
    // Without bit 1, new_name is the old name, so the rename steps and the final release use one
    // name.
    safe_strcpy(new_name, (mask & 1) ? data->name : old_name, sizeof new_name);
    if (!lock(old_name))
        return;

    // A snapshot of the relation, used to restore the dictionary if the database refuses the
    // change.
    const DictRelation saved = *relation;
    safe_strcpy(relation->location, data->location, sizeof relation->location);
    relation->maxsize = data->size;
    relation->fixed = data->extendable ? 0 : 1;
    relation->structure = data->structure;
    relation->reqmem = data->memory;
    // The dictionary is updated first, including the rename. The database is then given the
    // relation, the old name and the mask to work out the change.
    if (mask & 1)
        obdict_ob_rename_table(relation, new_name);

    const int ok = obdb_obq_change_table_from_dictionary(relation, old_name, mask);
    if (ok) {
        if (mask & 1) {
            wsobj_ws_rename_table_on_list(old_name, new_name);
            wsdict_ws_notify_table_rename(old_name, new_name);
        }
        // The object's record becomes the dialog's values under the new name. It keeps its own
        // rows and columns, drops new_columns and points at the dictionary's current relation and
        // item lists.
        ObTableData copy = *data;
        safe_strcpy(copy.name, new_name, sizeof copy.name);
        copy.new_columns = nullptr;
        copy.rows = own->rows;
        copy.columns = own->columns;
        copy.relations = wsdict_dictionary->relations;
        copy.items = wsdict_dictionary->items;
        *own = copy;
        // The label is resized. The index, privilege and column objects of the table take the new
        // name, so obtab_table_name_of still finds the relation.
        if (mask & 1) {
            const ObPoint size = label_size(new_name);
            object->select.width = size.x;
            object->select.height = size.y;
            if (QueryObject *o = relation->index_object)
                safe_strcpy(static_cast<ObIndexData *>(o->kind_data)->table, new_name, sizeof(ObIndexData::table));
            if (QueryObject *o = relation->priv_object)
                safe_strcpy(static_cast<ObPrivilegeData *>(o->kind_data)->table, new_name,
                            sizeof(ObPrivilegeData::table));
            for (DictColumn *c = relation->columns; c; c = c->next)
                if (c->object)
                    safe_strcpy(static_cast<ObColumnData *>(c->object->kind_data)->table, new_name,
                                sizeof(ObColumnData::table));
        }
    } else {
        // On refusal, the dictionary gets back the old name and the saved fields.
        if (mask & 1)
            obdict_ob_rename_table(relation, old_name);
        safe_strcpy(relation->location, saved.location, sizeof relation->location);
        relation->maxsize = saved.maxsize;
        relation->fixed = saved.fixed;
        relation->structure = saved.structure;
        relation->reqmem = saved.reqmem;
    }
    // Released under the name the table has now.
    obdb_obq_no_access(ok ? new_name : old_name);
}

// A new table (non-null new_columns) needs at least one key column, even when check is 0.
// Reserved-name checks run only when check is set.
void validate(void *kind_data, int check, int *result)
{
    *result = 1;
    auto *data = static_cast<ObTableData *>(kind_data);
    if (!data || !data->name[0])
        return;
    if (data->new_columns) {
        bool key = false;
        for (const ObColumnData *c = data->new_columns; c; c = c->chain)
            key = key || c->key;
        if (!key) {
            *result = 0;
            obbox_error(OB_NEEDS_A_KEY);
            return;
        }
    }
    if (!check)
        return;
    if (!qychk_qy_check_reserved(data->name)) {
        *result = 0;
        obbox_error(OB_RESERVED_NAME, data->name);
    }
    // Every reserved column name is reported, not just the first. Each one is marked with indexed
    // -1, and the loop goes on after a refusal.
    for (ObColumnData *c = data->new_columns; c; c = c->chain)
        if (!qychk_qy_check_reserved(c->name)) {
            *result = 0;
            obbox_error(OB_RESERVED_NAME, c->name);
            c->indexed = -1;
        }
}

// *result is 0 when allowed, 1 when only looking is allowed, and 2 when creating is refused.
// Opening a system table (op 1) always gives 1, even for a DBA.
void permit(QueryObject *object, int op, int *result)
{
    *result = 0;
    // For a null or non-table object, the name is empty, so it is neither a system table nor
    // looked up for privileges.
    const char *name = object && object->kind == OB_TABLE ? data_of(object)->name : "";
    if (op == 1 && obtab_is_system(name)) {
        obbox_warning(OB_SYSTEM_TABLE);
        *result = 1;
        return;
    }
    // A DBA passes. Without create privilege, op 0 gets 2 and any other op gets 1. With create
    // privilege, opening needs admin privilege on the table.
    if (!obdict_ob_i_have_dbpriv(DBPRIV_DBA)) {
        if (!obdict_ob_i_have_dbpriv(DBPRIV_CREATE))
            *result = op == 0 ? 2 : 1;
        else if (op == 1 && !obdict_ob_i_have_priv_on(PRIV_ADMIN, name))
            *result = 1;
    }
    if (!*result)
        return;
    if (op == 1) {
        // The look-only warning is shown once per object, because OB_FLAG_WARNED stays set.
        if (object && !(object->flags & OB_FLAG_WARNED)) {
            object->flags |= OB_FLAG_WARNED;
            obbox_warning(OB_TABLE_LOOK_ONLY);
        }
    } else {
        obbox_error(OB_NO_TABLE_CREATE);
    }
}

}  // namespace

// ---- shared with the other kinds -------------------------------------------------------------

int obtab_is_system(const char *name) { return name && name[0] == '%'; }

// Maps a table, column, index or privilege object to the name of its table. Any other kind, or
// missing data, gives "".
const char *obtab_table_name_of(const QueryObject *object)
{
    if (!object || !object->kind_data)
        return "";
    switch (object->kind) {
    case OB_TABLE: return static_cast<const ObTableData *>(object->kind_data)->name;
    case OB_COLUMN: return static_cast<const ObColumnData *>(object->kind_data)->table;
    case OB_INDEX: return static_cast<const ObIndexData *>(object->kind_data)->table;
    case OB_PRIVILEGE: return static_cast<const ObPrivilegeData *>(object->kind_data)->table;
    default: return "";
    }
}

DictRelation *obtab_relation_of(const QueryObject *object)
{
    const char *name = obtab_table_name_of(object);
    // An empty name returns null without a dictionary lookup.
    return name[0] ? obdict_ob_find_table(name) : nullptr;
}

void obtab_initialise_table_object()
{
    obmain_set_class(OB_TABLE, {.dialog_id = DL_TABLE,
                                .drawn = 1,
                                .selection = OB_SELECT_CLICK,
                                .referenceable = 1,
                                .editable = 1,
                                .drop_mask = ob_drop_tools({DL_COLUMN, DL_ROW_EDIT, DL_TRANSFER})});
    // The methods below are assigned after obview_install_table, so any of these five entries it
    // sets are replaced.
    obview_install_table();
    ObClass &c = obmain_object_class[OB_TABLE];
    c.create = create;
    c.del = del;
    c.edit = edit;
    c.validate = validate;
    c.permit = permit;
}
