// The values the display window's menus hand to the graph formatting
// dialogs: the saved-file value of the graph format file dialog and the
// annotation value of the annotation text dialog and its sub-dialogs.  The
// menus own one record of each; the dialogs read and write them through
// setval and getval.
#pragma once

#include "vxfilter.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The graph format file dialog (40): the user's own directory of formats,
// the shared one, the chosen name and whether it is (to be) shared.
struct GraphFileValue {
    char user_dir[256];
    char shared_dir[256];
    char name[16];
    int32_t shared;
};
static_assert(std::is_standard_layout_v<GraphFileValue>);
static_assert(offsetof(GraphFileValue, user_dir) == 0 && offsetof(GraphFileValue, shared_dir) == 256);
static_assert(offsetof(GraphFileValue, name) == 512 && offsetof(GraphFileValue, shared) == 528);
static_assert(sizeof(GraphFileValue) == 532);

// The longest format name the dialog takes.
inline constexpr int GRAPH_FILE_NAME_MAX = 15;

// The annotation text dialog (52): the graph that owns the text (a graph
// record, opaque here), the text's object id on it (0-227 the titles, from
// 228 the user's texts), the mode (1 adding, 2 editing) and the body as
// typed.
inline constexpr int ANNOT_BODY_SIZE = 4104;
inline constexpr int ANNOT_ADD = 1, ANNOT_EDIT = 2;

struct AnnotValue {
    void *graph;
    int32_t id;
    int32_t mode;
    char body[ANNOT_BODY_SIZE];
};
static_assert(std::is_standard_layout_v<AnnotValue>);
static_assert(offsetof(AnnotValue, graph) == 0 && offsetof(AnnotValue, id) == sizeof(void *));
static_assert(offsetof(AnnotValue, mode) == sizeof(void *) + 4 && offsetof(AnnotValue, body) == sizeof(void *) + 8);

// The colour-map file dialog (47): the layout of the graph format file
// dialog's value (own and shared directories, name, shared flag).
using ColourMapFileValue = GraphFileValue;

// The print settings dialog (41): how tables and graphs are printed, the
// page and the commands the chosen conversion and e-mail run.
struct PrinterValue {
    int32_t tableformat;   // 0 plain text, 1 PostScript
    int32_t tableoutput;   // 0 print command, 1 file, 2 file then mail
    char tablefile[256];
    int32_t graphformat;   // 1 PS, 2 EPS, 3 HP-GL, 4 PCL, 5 PNG, 6-24 conversions
    int32_t graphoutput;
    char graphfile[256];
    int32_t imagescale;    // 1-9999
    double pageheight, pagewidth;  // 1-100, portrait terms
    int32_t orientation;   // 0 portrait, 1 landscape
    double leftmargin, rightmargin, topmargin, bottommargin;  // -1 automatic, 0-100
    int32_t pageborder, centretopage;
    char conversion[FILTER_COMMAND_SIZE];
    char mail[FILTER_COMMAND_SIZE];
};
static_assert(std::is_standard_layout_v<PrinterValue>);
static_assert(offsetof(PrinterValue, tablefile) == 8 && offsetof(PrinterValue, graphformat) == 264);
static_assert(offsetof(PrinterValue, graphfile) == 272 && offsetof(PrinterValue, imagescale) == 528);
static_assert(offsetof(PrinterValue, pageheight) == 536 && offsetof(PrinterValue, orientation) == 552);
static_assert(offsetof(PrinterValue, leftmargin) == 560 && offsetof(PrinterValue, pageborder) == 592);
static_assert(offsetof(PrinterValue, conversion) == 600 && offsetof(PrinterValue, mail) == 1112);

// The graph formats a hardcopy set may hold: the five built in, then one
// per conversion of the filters file, at most 19 of them.
inline constexpr int PRINT_BUILTIN_FORMATS = 5;
inline constexpr int PRINT_MAX_FORMAT = 24;
inline constexpr int PRINT_MAX_CONVERSIONS = PRINT_MAX_FORMAT - PRINT_BUILTIN_FORMATS;

// The hardcopy file dialog (49): the hardcopy directory and the chosen
// set's name.
inline constexpr int HC_NAME_MAX = 14;
struct HcFileValue {
    char directory[256];
    char name[HC_NAME_MAX + 1];
};
static_assert(offsetof(HcFileValue, name) == 256 && sizeof(HcFileValue) == 271);

// The marker read-out dialog (50): for each of the two markers, one entry
// per dataset of the first eight: whether it is set, and the label, the
// value and the second value, each at most 79 bytes and its terminator.
inline constexpr int MARKER_COUNT = 2;
inline constexpr int MARKER_DATASETS = 8;
inline constexpr int MARKER_TEXT_SIZE = 80;

struct MarkerEntry {
    unsigned char set;
    char label[MARKER_TEXT_SIZE];
    char value[MARKER_TEXT_SIZE];
    char second[MARKER_TEXT_SIZE];
};
static_assert(std::is_standard_layout_v<MarkerEntry>);
static_assert(offsetof(MarkerEntry, label) == 1 && offsetof(MarkerEntry, value) == 81);
static_assert(offsetof(MarkerEntry, second) == 161 && sizeof(MarkerEntry) == 241);

struct MarkerValue {
    MarkerEntry entry[MARKER_COUNT][MARKER_DATASETS];  // [marker][dataset]
};
static_assert(sizeof(MarkerValue) == 2 * 8 * 241);
