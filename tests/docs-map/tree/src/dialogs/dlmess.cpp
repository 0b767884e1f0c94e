/*
 * Each of the three functions passes its record and its own dialog id to initialise.
 */
#include "dlmain.h"

void dlmess_initialise_error_dialog(DialogRecord *rec)
{
    initialise(rec, DL_ERROR);
}
void dlmess_initialise_warning_dialog(DialogRecord *rec) { initialise(rec, DL_WARNING); }
void dlarrow_initialise_arrow_dialog(DialogRecord *rec) { initialise(rec, DL_ARROW); }
