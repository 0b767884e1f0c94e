// Definitions in the forms the tree has them, and names that are mentioned
// but not defined here.
#include "gomain.h"

namespace {

int drawn(GoGraph *graph) { return graph != nullptr; }

}  // namespace

// The return type on a line of its own; the parameters and the body's
// brace on later lines.
static int
goline_draw_graph(GoGraph *graph, int reason,
                  uint64_t *flags)
{
    return drawn(graph) + goline_called_only(graph, reason, flags);
}

int gopoint_scatter_draw(GoGraph *graph, int reason, uint64_t *flags) { return drawn(graph) + reason; }

const char *gopie_draw_graph(GoGraph *graph, int reason, uint64_t *flags)  // a comment
{
    const char *text = "gopie_in_string(graph) {";
    return graph ? text : "";
}

int goline_declared_only(GoGraph *graph);

// goline_in_comment(graph)
// {
struct GoOnly {
    int goline_member(GoGraph *graph) { return goline_declared_only(graph); }
};

// A block after a macro's call: no return type before the name.
goline_untyped(GK_LINE)
{
}
