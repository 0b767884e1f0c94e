// The procedure reader: replays a procedure file.  It runs the queries
// again, asks the variable prompts again, recreates each graph with its
// place, size, data order and format, and records everything again as it
// goes, so that a replayed procedure can be saved anew.
//
// The display window's graph view, the workspace's interaction mode and
// the comma-separated output of the transfer module are reached through
// `prexec_hooks`, which start-up fills.  Those that show and make graphs
// (show_graphs, clear_graphs, create_graph, create_default_graph,
// canvas_size) and output_csv are always set: a replay or an output that
// needs one and finds it empty ends the program (vx_missing).  What else
// is left empty is skipped.
#pragma once

#include <X11/Intrinsic.h>
#include <nl_types.h>

#include <cstdio>
#include <string>

struct PrExecHooks {
    // Whether the display shows graphs (null: the table).
    int (*showing_graphs)();
    // Switches the display to the graph view (1) or the table (0); 0 when
    // it cannot.
    int (*show_graphs)(int on);
    void (*clear_graphs)();
    // Makes a graph at the place and size (pixels) and reads its format
    // from the file, which it leaves behind the format's closing line; 0
    // when the format cannot be read.
    int (*create_graph)(int x, int y, int width, int height, FILE *file);
    // Makes a graph at the default place with the default format, for the
    // data of a group whose graph block names none while no graph takes
    // new data; 0 when it cannot.
    int (*create_default_graph)();
    void (*canvas_size)(int *width, int *height);
    // The focussed graph, and keeping the current dataset in it: 0 when
    // the graph does not draw that data, with why in `why` (the display
    // says nothing of it while refusals are held).
    void *(*focussed_graph)();
    int (*keep_dataset)(std::string &why);
    // Holds (1) or lets go (0) the display's boxes of data its graph
    // refuses, for the replay's run; the setting before.
    int (*hold_refusals)(int hold);
    // The data order new data is shown with.
    int (*data_order)();
    void (*set_data_order)(int order);
    // The workspace's interaction mode (2 busy).
    int (*get_mode)();
    void (*set_mode)(int mode);
    // Writes the rows of a statement as comma-separated text; its result
    // is the answer of the output.
    int (*output_csv)(const char *statement, FILE *file, int mode);
    // The shells of the prompts (display) and of the question before a
    // CSV file is replaced (query window); none: nothing is asked.
    Widget display_shell;
    Widget query_shell;
    nl_catd catd;
    int run_mode;
};
extern PrExecHooks prexec_hooks;

// Replays the open file.  1 when the replay ran to its end or stopped at a
// failing query, 0 when the file does not follow the grammar, the data
// came back otherwise than recorded or its graph does not draw it.  With `to_csv` only the CSV file at
// `csv_path` is written (exec_output_to_csv).
int prexec_pr_execute_procedure(FILE *file, int no_prompts, int to_csv, const char *csv_path, int csv_mode);
// Whether the last replay stopped at a failing query (its failure shown
// in a box where boxes are shown): whoever answers for the replay without
// one (a display server's client) says it failed.
bool prexec_pr_stopped_at_failed_query();
// Where and why the last replay that answered 0 stopped ("Line 7: ..."),
// empty when the file was not at fault.
const std::string &prexec_pr_fault_text();
// The callback at the end of a replay (none: nothing).
void prexec_pr_on_eop(void (*callback)());
// The display has shown the new data.
void prexec_pr_notify_data_handled();
// The first data query of the file written as comma-separated text to
// `path`.  Mode 0 asks before an existing file is replaced.
int exec_output_to_csv(FILE *file, const char *path, int mode);
