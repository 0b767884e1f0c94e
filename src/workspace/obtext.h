// The methods shared by the query objects that hold one text: expression,
// condition, sort, group and join.  Each is a labelled box whose record
// (`Data`, with its `text`) comes from its dialog; the kind's own file adds
// what is its own (an expression's variable, a join's tables).
#pragma once

#include "obcheck.h"
#include "obmain.h"
#include "wsdict.h"

#include "vxutil.h"

// Makes an object of kind `K` at (x, y) from the dialog's record; an empty
// text makes none.  `finish` gets the object's own copy, its text ended,
// before the box is measured.  Returns the copy, or null when none was made.
template <class Data, ObKind K, class Finish>
Data *obtext_create(QueryObject **result, void *kind_data, int x, int y, QueryObject *drop, Finish finish)
{
    *result = nullptr;
    auto *data = static_cast<Data *>(kind_data);
    if (!data || !data->text[0])
        return nullptr;
    const ObPoint at{x, y};
    obmain_std_create_object(result, obmain_kind_prefix[K], data, sizeof *data, &at, drop, K);
    auto *copy = static_cast<Data *>((*result)->kind_data);
    copy->text[sizeof copy->text - 1] = '\0';
    finish(copy);
    obmain_ob_set_object_bounds(*result, obmain_kind_prefix[K], copy);
    return copy;
}

// Puts the dialog's record into the object; an empty text leaves it as it
// is.  `finish` as for obtext_create.  Returns the copy, or null.
template <class Data, ObKind K, class Finish>
Data *obtext_edit(QueryObject *object, void *kind_data, Finish finish)
{
    auto *data = static_cast<Data *>(kind_data);
    if (!object || !data || !data->text[0])
        return nullptr;
    obmain_std_edit_object(object, obmain_kind_prefix[K], data);
    auto *copy = static_cast<Data *>(object->kind_data);
    copy->text[sizeof copy->text - 1] = '\0';
    finish(copy);
    obmain_ob_set_object_bounds(object, obmain_kind_prefix[K], copy);
    return copy;
}

template <class Data>
void obtext_keep(Data *)
{
}

// The plain methods for a kind whose copy needs nothing more than its text
// ended.
template <class Data, ObKind K>
void obtext_create_plain(QueryObject **result, void *kind_data, int x, int y, QueryObject *drop)
{
    obtext_create<Data, K>(result, kind_data, x, y, drop, obtext_keep<Data>);
}

template <class Data, ObKind K>
void obtext_edit_plain(QueryObject *object, void *kind_data)
{
    obtext_edit<Data, K>(object, kind_data, obtext_keep<Data>);
}

// Checks the record's text (when `check` asks) with `check_text`; with
// `names` set, a name of no column of the database is refused as well (the
// checks read the text against a system table and pass such a name).  A
// refusal sets *result to 0 and shows `refused`.  Returns true when the text
// was checked and passed.
template <class Data>
bool obtext_validate(void *kind_data, int check, int *result, int (*check_text)(const char *),
                     const VxMsg<> &refused, bool names)
{
    *result = 1;
    auto *data = static_cast<Data *>(kind_data);
    if (!check || !data)
        return false;
    char text[sizeof data->text];
    safe_strcpy(text, data->text, sizeof text - 1);
    if (!check_text(text) || (names && !obcheck_unknown_name(text).empty())) {
        *result = 0;
        obcheck_error(refused);
        return false;
    }
    return true;
}

// At most one object of a kind on the canvas: a new one (op 0) is refused
// with `exists` while the dictionary's `list` holds one; the one there may
// always be opened.
inline void obtext_permit_one(QueryObject *WsDictionary::*list, int op, int *result, const VxMsg<> &exists)
{
    *result = 0;
    if (op == 0 && wsdict_dictionary && wsdict_dictionary->*list) {
        *result = 2;
        obcheck_error(exists);
    }
}

// The record a new object's dialog starts from: empty, of kind `K`.
template <class Data, ObKind K>
void obtext_newval(void **value, QueryObject *)
{
    static Data fresh;
    fresh = Data{};
    fresh.kind = K;
    *value = &fresh;
}

template <ObKind K>
void obtext_draw(QueryObject *object, int selected)
{
    obmain_std_draw_object(object, obmain_kind_prefix[K], selected);
}

// A kind of labelled box: its dialog, its label's prefix message and what
// sets it apart from the other such kinds.
struct ObTextClass {
    DlDialog dialog_id;
    int prefix;
    int referenceable = 0;
    int drop_mask = 0;  // ob_drop_tools
};

// Sets up the class of kind `K` with the flags of a labelled box (drawn,
// selected when made, editable, movable, trashable) and the methods above;
// the caller adds the kind's own.
template <class Data, ObKind K>
ObClass &obtext_set_class(const ObTextClass &text)
{
    obmain_set_class(K, {.dialog_id = text.dialog_id,
                         .drawn = 1,
                         .selection = OB_SELECT_ON_CREATE,
                         .referenceable = text.referenceable,
                         .editable = 1,
                         .movable = 1,
                         .trashable = 1,
                         .drop_mask = text.drop_mask});
    obmain_load_prefix(K, text.prefix);
    ObClass &c = obmain_object_class[K];
    c.create = obtext_create_plain<Data, K>;
    c.edit = obtext_edit_plain<Data, K>;
    c.newval = obtext_newval<Data, K>;
    c.draw = obtext_draw<K>;
    c.undraw = obmain_std_undraw_object;
    return c;
}
