// The run modes' dialogs: the table of their initialisers, and the steps
// of the start-up sequence that fill and make them.
#pragma once

#include "dlmain.h"

// The dialog table: which initialiser fills which slot in which run
// modes (bit n: run mode n).
struct StartupDialog {
    int id;
    void (*initialise)(DialogRecord *rec);
    unsigned run_modes;
};
extern const StartupDialog startup_dialogs[];
extern const int startup_dialog_count;

// The dialog framework started and every slot of the run mode filled by
// its initialiser.
void initialise_dialogs();
// The message boxes made, and every other dialog of the run mode left to
// be made on its window's shell when first needed (the display window's
// made by then).
void create_dialogs_pre_realize();
// What needs the display window realised: the style pictures and the
// formatting dialogs' palette boxes.
void create_dialogs_post_realize();
