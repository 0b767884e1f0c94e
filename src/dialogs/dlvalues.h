// The values the display window's menus hand to the graph formatting
// dialogs: the saved-file value of the graph format file dialog and the
// annotation value of the annotation text dialog and its sub-dialogs.  The
// menus own one record of each; the dialogs read and write them through
// setval and getval.
#pragma once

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
