// A graph's format written to and read from a graph format file, over the
// property table: values are taken with the property getter (unevaluated,
// so text variables stay as written) and set with the property setter,
// which reduces or refuses a qualifier and says so.

#include "gofile.h"

#include "gomain.h"
#include "goobj.h"
#include "goprop.h"
#include "goshell.h"

#include <algorithm>
#include <cstdio>

namespace {

// The longest text a property takes from a file: the bodies of the
// annotation texts and the titles that land in them hold a page; every
// other text as much as the format keeps of it (a limit text 12
// characters, a label format 16, a legend text 60, the graph's name 14),
// so that a longer one fails the read rather than being cut where the
// setter copies it.
int string_bound(int property)
{
    switch (property) {
    case GP_ANNOTBODY:
    case GP_XTITLE:
    case GP_YTITLE:
    case GP_ZTITLE:
    case GP_TITLE:
    case GP_SYTITLE: return GOFILE_BODY_MAX;
    default: return std::min(GOFILE_STRING_MAX, static_cast<int>(goprop_go_format_text_length(property)));
    }
}

bool lookup(void *, const char *name, GoFileProperty *row)
{
    if (!goprop_go_lookup_property(name, &row->index, &row->qualifiers, &row->access, &row->type))
        return false;
    row->bound = string_bound(row->index);
    return true;
}

struct Reading {
    GoGraph *graph;
    FILE *stream;
};

// The line of the stream's position: the newlines before it, counted from
// the start and the position then restored (a rare path: a bad kind).
int line_at(FILE *stream)
{
    const long at = ftell(stream);
    if (at < 0 || fseek(stream, 0, SEEK_SET) != 0)
        return 0;
    int line = 1;
    for (long i = 0; i < at; i++) {
        const int c = getc(stream);
        if (c == EOF)
            break;
        line += c == '\n';
    }
    fseek(stream, at, SEEK_SET);
    return line;
}

void set(void *client, const GoFileProperty &row, int qualifier, const void *value)
{
    const Reading *r = static_cast<const Reading *>(client);
    // A kind no class draws would be refused later in words that blame
    // the graph's zoom, axes or data: the file's own line says it here,
    // and the graph keeps its kind.
    if (row.index == GP_GRAPHTYPE && value) {
        const int kind = *static_cast<const int *>(value);
        if (!goprop_go_check_property_value(r->graph, GP_GRAPHTYPE, 0, &kind)) {
            go_show_error(GO_FILE_UNKNOWN_KIND, line_at(r->stream), kind);
            return;
        }
    }
    goprop_go_set_property(r->graph, row.index, qualifier, value);
}

}  // namespace

void gofile_go_write_graph(GoGraph *graph, FILE *stream)
{
    if (!graph || !stream)
        return;
    for (int p = 0; p < GO_FORMAT_PROPERTIES; p++) {
        const char *name = nullptr;
        int count = 0, access = 0, type = 0;
        if (!goprop_go_inquire_property(p, &name, &count, &access, &type) || access != 1)
            continue;
        for (int q = 0; q < (count > 0 ? count : 1); q++) {
            gofile_go_write_property_name(stream, name);
            if (count > 0)
                gofile_go_write_qualifier_number(stream, q);
            gofile_go_write_property_value(stream, type, goprop_go_property(graph, p, q, 0));
            putc('\n', stream);
        }
    }
    gobj_go_write_object_properties(graph, stream);
    fputs("\t;\n", stream);
}

int gofile_go_read_graph(GoGraph *graph, FILE *stream)
{
    if (!graph)
        return 0;
    gobj_go_reset_objects(graph);
    if (!graph->format)
        return 0;
    Reading reading{graph, stream};
    // Values the graph cannot take are said in one line for the file.
    GoSetTally refused;
    goprop_go_tally_refusals(&refused);
    const int read = gofile_read_format(stream, GoFileSink{&reading, lookup, set});
    goprop_go_tally_refusals(nullptr);
    if (refused.refused > 0)
        go_say(GO_FILE_VALUES_REFUSED, refused.refused, refused.first);
    return read;
}
