// Colour-map files and the display window's Colourmap pane: the user's own
// and the shared colour-map directories, the user's default map, loading a
// map into the graphs' colour map and saving it, the pane's commands
// (Load, Load default, Save, Save as, Save default, Delete, Edit) with the
// apply procedures of the colour-map file dialog and the editor,
// and the pane's sensitivity.
#pragma once

#include "dlmain.h"
#include "dlvalues.h"

#include <X11/Intrinsic.h>

#include <string>

struct AppData;
struct GoGraph;

// Load: 0 loaded, 1 not found (66/33 with the last path tried), 2 not a
// colour map (66/34; the map stays as it was).  A name with a "/" is a
// path; any other is looked for along VX_COLOURMAP_PATH, in the own and then
// the shared directory.
int mncmap_mn_load_colourmap_file(const char *name);
// Save: 0 saved, 1 empty name, 4 name over 255 characters, 5 directory not
// made (66/36), 6 file not written (66/33; an older file stays as it was).
// `where`: 2 the name is a path, 1 the own directory, 0 the shared one.
int mncmap_mn_save_colourmap_file(GoGraph *graph, const char *name, int where);

// Sets both directories for the user; a change of user loads the user's
// ".DEFAULT" colour map when there is one.
void mncmap_mn_set_colourmap_dirs(const char *user);
// The same for the user the menus work for: the dictionary's, else the
// one the program was started for, else the login's.
void mncmap_set_start_dirs(const AppData *adata);
// A colour map was loaded or saved (its path is kept).
int mncmap_mn_have_named_colourmap();
const std::string &mncmap_colourmap_path();
// Whether the display takes colour maps: where the screen shows colour
// always (on a screen of fixed colours the map's colours are allocated
// afresh); where it cannot, as the graphics library finds.
int mncmap_colourmap_usable();

const std::string &mncmap_own_dir();
const std::string &mncmap_shared_dir();
ColourMapFileValue *mncmap_colourmap_value();

void mndy_mn_set_colourmap_sensitivity();

// The apply procedures of DL_COLOUR_MAP_FILE and DL_COLOUR_MAP_EDITOR.
void mncmap_load_proc(DialogRecord *rec, int *done);
void mncmap_save_as_proc(DialogRecord *rec, int *done);
void mncmap_delete_proc(DialogRecord *rec, int *done);
void mncmap_edit_proc(DialogRecord *rec, int *done);

// The pane's codes (110-116): true when `code` is one of them.
bool mncmap_dispatch(Widget w, int code);
void mncmap_mn_load_colourmap(Widget w);
void mncmap_mn_load_default_colourmap(Widget w);
void mncmap_mn_save_colourmap(Widget w);
void mncmap_mn_save_as_colourmap(Widget w);
void mncmap_mn_save_default_colourmap(Widget w);
void mncmap_mn_delete_colourmap(Widget w);
void mncmap_mn_edit_colourmap(Widget w);

// Where the file commands' error boxes go (tests: set, number and text;
// none: the display shell's error box).
void mncmap_set_error_sink(void (*sink)(int set, int number, const std::string &text));
// Forgets the directories, the user and the path (tests).
void mncmap_reset();
