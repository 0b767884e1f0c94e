// The road kit of the format dialogs' road tests: the program's display
// window (dygraphkit.h) with the installed interpreter and the demo
// database, the kinds' images of the installed tree; graphs of queries;
// the Format menu's accelerators; the colour of a style picture; pictures
// of dialogs as the screen shows them, for the documentation.  The tests
// that use it run alone on their display (SERIAL).
#pragma once

#include "dygraphkit.h"  // first: gtest before the X headers

#include <X11/Intrinsic.h>

#include <filesystem>
#include <initializer_list>
#include <vector>

namespace fdroad {

using dygk::Picture;

// The program's display window on the demo database with the installed
// tree, the kinds' images looked up there as the launcher sets it.
void start_demo();

// The suite fixture of a road: start_demo, and graph formats saved below
// a scratch folder of the suite's (the user BRASK's etc/graphs there); at
// the end the interpreter ended and the folder removed.
class Road : public ::testing::Test {
protected:
    static inline std::filesystem::path scratch;
    static void SetUpTestSuite();
    static void TearDownTestSuite();
};

DialogRecord *dialog(int id);
bool shown(Widget w);
// Whether dialog `id` is up.
bool up(int id);
// A widget of dialog `id` at a "/"-separated path (a failure when none).
Widget named(int id, const char *path);
// A choice from an option menu by the pointer: the menu posted, the n-th
// entry named `button` clicked; waits until the menu reads n.
void choose_nth(Widget option, const char *button, int n);

// Shift and a key, the focus in the canvas: the Format menu's accelerators.
void shift_key(KeySym key);
// Dialog `id` opened by its accelerator (Shift and `key`); waits until it
// and its form can be seen.
void open_by_key(int id, KeySym key);

// The colour a style picture shows, read from its middle (0xRRGGBB).
long picture_colour(long pixmap);

// A query's result, printed in the table view: its dataset.
int run_query(const char *text);
// The table view and a new view, so that the next query's data make a
// graph of their own.
void fresh_view();
// A dataset shown as a graph (Ctrl-G): waits until the selected graph is
// of it, and returns that graph (none after a failure).
GoGraph *as_graph(int dataset);
// A query's result shown as a new graph in a new view.
GoGraph *graph_of(const char *text);

// A dataset's points that have both x and y (not null), in order (the
// display kit's point, so tests that use both kits see one type).
using dygk::Point;
std::vector<Point> points_of(GoGraph *g, int dataset);

// ---- pictures ------------------------------------------------------------------------------

// The root rectangle of a widget's shell.
struct Box {
    int x, y, width, height;
};
Box root_box(Widget w);
// The screen's pixels of a root rectangle (black beyond the screen).
Picture screen_part(int x, int y, int width, int height);
// The screen around the shells of the widgets.
Picture shells_picture(std::initializer_list<Widget> widgets);
// The screen around the shells of the widgets saved as PNG `name` into
// $VX_IMAGE_DIR/dialogs (for scripts/images.sh), else into `fallback`.
void save_dialog_picture(const char *name, std::initializer_list<Widget> widgets,
                         const std::filesystem::path &fallback);

}  // namespace fdroad
