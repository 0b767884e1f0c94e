// Join and group objects.
//
// A group is a labelled box like a sort, excluded by an array statistic.
// A join holds the text that joins two tables; the two tables come from
// the column rows picked while its dialog is open, and the join is drawn
// with dashed lines from its box to both tables' name rows.  Its outer box
// covers the lines too, so that undrawing the join clears them.
//
// The initialiser sets the class flags and the standard methods; the
// kind's own methods go into obmain_object_class[kind] after that.

#include "obdict.h"
#include "obtext.h"
#include "obview.h"
#include "wsmain.h"
#include "wsmgr.h"

#include "vxutil.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- group -----------------------------------------------------------------------------------

void group_validate(void *kind_data, int check, int *result)
{
    obtext_validate<ObGroupData>(kind_data, check, result, obcheck_checks().group, OB_BAD_GROUP, true);
}

bool array_statistic_exists()
{
    for (QueryObject *s = wsdict_dictionary ? wsdict_dictionary->statistics : nullptr; s; s = s->next)
        if (s->kind_data && static_cast<const ObStatisticData *>(s->kind_data)->function == 7)
            return true;
    return false;
}

// One group at most, and none beside an array statistic (the statistic
// refuses the other order).
void group_permit(QueryObject *, int op, int *result)
{
    *result = 0;
    if (op != 0 || !wsdict_dictionary)
        return;
    if (wsdict_dictionary->groups) {
        *result = 2;
        obcheck_error(OB_GROUP_EXISTS);
    } else if (array_statistic_exists()) {
        *result = 2;
        obcheck_error(OB_GROUP_WITH_ARRAY);
    }
}

ObGroupData group_value;

void group_newval(void **value, QueryObject *)
{
    group_value = ObGroupData{};
    group_value.kind = OB_GROUP;
    group_value.sequence = 1;
    *value = &group_value;
}

// ---- join ------------------------------------------------------------------------------------

ObJoinData *join_data(QueryObject *o) { return static_cast<ObJoinData *>(o->kind_data); }

// The top centre of a table's name row, where the join's line ends.
ObPoint name_row_top(const QueryObject *table)
{
    ObPoint p{0, 0};
    obview_table_name_row_top(table, &p.x, &p.y);
    return p;
}

// Where a line from the join to the table starts: the join's horizontal
// centre, on its top edge when the name row lies above, else its bottom.
ObPoint line_start(const QueryObject *join, const ObPoint &end)
{
    const ObBox &s = join->select;
    const int x = s.x + s.width / 2;
    return {x, end.y < s.y ? s.y - 2 : s.y + s.height + 2};
}

// The table a picked object stands for: a column's table, a table's own
// name; empty for anything else.
std::string table_name_of(const QueryObject *o)
{
    if (!o || !o->kind_data)
        return "";
    if (o->kind == OB_COLUMN) {
        const auto *c = static_cast<const ObColumnData *>(o->kind_data);
        return std::string(c->table, strnlen(c->table, sizeof c->table));
    }
    if (o->kind == OB_TABLE) {
        const auto *t = static_cast<const ObTableData *>(o->kind_data);
        return std::string(t->name, strnlen(t->name, sizeof t->name));
    }
    return "";
}

QueryObject *table_object_named(const std::string &name)
{
    if (name.empty())
        return nullptr;
    DictRelation *r = obdict_ob_find_table(name.c_str());
    return r ? r->table_object : nullptr;
}

// The outer box from the layout box, widened over the anchors of both
// tables and the lines to their name rows.
void extend_outer_box(QueryObject *join)
{
    ObBox &o = join->outer;
    int x0 = o.x, y0 = o.y, x1 = o.x + o.width, y1 = o.y + o.height;
    auto cover = [&](int x, int y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
    };
    const ObJoinData *d = join_data(join);
    for (const QueryObject *t : {d->first, d->second}) {
        if (!t)
            continue;
        cover(t->anchor_x, t->anchor_y);
        const ObPoint end = name_row_top(t);
        const ObPoint start = line_start(join, end);
        cover(end.x, end.y);
        cover(start.x, start.y);
    }
    o = {x0, y0, x1 - x0, y1 - y0};
}

// Takes the joined tables from the picks of the open dialog (oldest
// first): the last pick's table is the first table, the nearest earlier
// pick of another table gives the second.  Without one, the table that
// was joined before stays as the second.  Without picks (or when the last
// pick's table has no table object) the old tables stay.
void take_tables(QueryObject *join, QueryObject *old_first, QueryObject *old_second)
{
    std::vector<std::string> picked;
    for (int i = 0; QueryObject *r = wsmgr_ws_enquire_reference(i); i++) {
        std::string name = table_name_of(r);
        if (!name.empty())
            picked.push_back(name);
    }
    QueryObject *first = old_first, *second = old_second;
    QueryObject *last = picked.empty() ? nullptr : table_object_named(picked.back());
    if (last) {
        QueryObject *earlier = nullptr;
        for (size_t k = picked.size() - 1; k-- > 0;)
            if (picked[k] != picked.back()) {
                earlier = table_object_named(picked[k]);
                break;
            }
        if (earlier)
            second = earlier;
        else
            // The table joined before serves; when the picks name that
            // same table again, the other one it was joined with.
            second = old_first == last ? old_second : old_first;
        first = last;
        if (second == first)
            second = nullptr;
    }
    ObJoinData *d = join_data(join);
    d->first = first;
    d->second = second;
    extend_outer_box(join);
}

// The tables come from the picks only, never from the dialog's record.
void clear_tables(ObJoinData *copy) { copy->first = copy->second = nullptr; }

void join_create(QueryObject **result, void *kind_data, int x, int y, QueryObject *drop)
{
    if (obtext_create<ObJoinData, OB_JOIN>(result, kind_data, x, y, drop, clear_tables))
        take_tables(*result, nullptr, nullptr);
}

void join_edit(QueryObject *object, void *kind_data)
{
    const ObJoinData *old = object && object->kind_data ? join_data(object) : nullptr;
    QueryObject *old_first = old ? old->first : nullptr, *old_second = old ? old->second : nullptr;
    if (obtext_edit<ObJoinData, OB_JOIN>(object, kind_data, clear_tables))
        take_tables(object, old_first, old_second);
}

void join_move(QueryObject *object, ObPoint *point)
{
    obmain_std_move_object(object, point);
    object->outer = object->layout;
    extend_outer_box(object);
}

void join_validate(void *kind_data, int check, int *result)
{
    if (!obtext_validate<ObJoinData>(kind_data, check, result, obcheck_checks().join, OB_BAD_JOIN, true))
        return;
    const auto *data = static_cast<const ObJoinData *>(kind_data);
    char text[sizeof data->text];
    safe_strcpy(text, data->text, sizeof text - 1);
    // Both sides of one table would pair every row of the one with every
    // row of the other: refused, with the table named.
    const std::string one = obcheck_join_one_table(text);
    if (!one.empty()) {
        *result = 0;
        obcheck_error(OB_JOIN_ONE_TABLE, one.c_str());
    }
}

void join_permit(QueryObject *, int op, int *result)
{
    obtext_permit_one(&WsDictionary::joins, op, result, OB_JOIN_EXISTS);
}

void join_draw(QueryObject *object, int selected)
{
    if (!obcheck_can_draw() || !object || !object->kind_data)
        return;
    Display *d = obmain_gri.display;
    Window w = obmain_gri.window;
    GC gc = obmain_gri.gc;
    const ObBox &s = object->select;
    XSetForeground(d, gc, obmain_gri.outline);
    XDrawRectangle(d, w, gc, s.x - 1, s.y - 1, static_cast<unsigned>(std::max(0, s.width + 2)),
                   static_cast<unsigned>(std::max(0, s.height + 2)));
    XSetForeground(d, gc, selected ? obmain_gri.foreground : obmain_gri.background);
    XFillRectangle(d, w, gc, s.x, s.y, static_cast<unsigned>(std::max(0, s.width)),
                   static_cast<unsigned>(std::max(0, s.height)));
    XSetForeground(d, gc, selected ? obmain_gri.background : obmain_gri.foreground);
    XSetBackground(d, gc, selected ? obmain_gri.foreground : obmain_gri.background);
    const char *label = obmain_ob_string_value(obmain_kind_prefix[OB_JOIN], object->kind_data);
    XmString xs = XmStringGenerate(const_cast<char *>(label), nullptr, XmCHARSET_TEXT, nullptr);
    if (obmain_gri.label_fonts)
        XmStringDraw(d, w, obmain_gri.label_fonts, xs, gc, static_cast<Position>(s.x), static_cast<Position>(s.y + 2),
                     static_cast<Dimension>(std::max(1, s.width)), XmALIGNMENT_CENTER, XmSTRING_DIRECTION_L_TO_R,
                     nullptr);
    XmStringFree(xs);
    XSetForeground(d, gc, obmain_gri.foreground);
    XSetBackground(d, gc, obmain_gri.background);
    const ObJoinData *data = join_data(object);
    if (!data->first && !data->second)
        return;
    XSetLineAttributes(d, gc, 0, LineOnOffDash, CapButt, JoinMiter);
    for (const QueryObject *t : {data->first, data->second}) {
        if (!t)
            continue;
        const ObPoint end = name_row_top(t);
        const ObPoint start = line_start(object, end);
        XDrawLine(d, w, gc, start.x, start.y, end.x, end.y);
    }
    XSetLineAttributes(d, gc, 2, LineSolid, CapButt, JoinMiter);
}

}  // namespace

void objoin_ws_remove_join_to(const QueryObject *table)
{
    QueryObject *j = wsdict_dictionary && table ? wsdict_dictionary->joins : nullptr;
    for (; j; j = j->next) {
        const ObJoinData *d = join_data(j);
        if (d && (d->first == table || d->second == table))
            break;
    }
    if (!j)
        return;
    const ObBox old = j->outer;
    obmain_object_class[OB_JOIN].undraw(j);
    wsdict_ws_unlink_object(j);
    obmain_object_class[OB_JOIN].destroy(j);
    wsmain_ws_expose_box(old, nullptr);
}

void objoin_initialise_join_object()
{
    ObClass &c = obtext_set_class<ObJoinData, OB_JOIN>({.dialog_id = DL_JOIN, .prefix = 13});
    c.create = join_create;
    c.edit = join_edit;
    c.move = join_move;
    c.validate = join_validate;
    c.permit = join_permit;
    c.draw = join_draw;
}

void objoin_initialise_group_object()
{
    ObClass &c = obtext_set_class<ObGroupData, OB_GROUP>({.dialog_id = DL_GROUP, .prefix = 12});
    c.validate = group_validate;
    c.permit = group_permit;
    c.newval = group_newval;
}
