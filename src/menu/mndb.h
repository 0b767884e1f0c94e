// The Database and View panes' commands of the query window.
#pragma once

#include "dldbdialogs.h"
#include "mndbstmt.h"
#include "vxadata.h"

#include <X11/Intrinsic.h>

#include <cstdio>
#include <functional>
#include <string>

// Menu routines (dispatch codes 6-17).
void mndb_mn_open_database(Widget w);
void mndb_mn_build_database(Widget w);
void mndb_mn_configure_database(Widget w);
void mndb_mn_close_database(Widget w);
void mndb_mn_drop_database(Widget w);
void mndb_mn_password_database(Widget w);
void mndb_mn_schema_database(Widget w);
void mndb_mn_quit(Widget w);
void mnqview_mn_refresh(Widget w);
void mnqview_mn_reread_dictionary(Widget w);
void mnqview_mn_set_options(Widget w);
void mnqview_mn_set_tables(Widget w);

// Opens a database (mode 0 shared, 1 exclusive, 2 forced; a null
// password sends none).  Returns the name, or null when the open failed
// in run mode 0.
const char *mndb_mn_open_db(const char *name, const char *location, const char *password, int mode);
// Writes a schema file the user named through `write` (told whether the
// file is new) as every file the user names is written (vxuserwrite):
// whole into a new file put in place only then, never through another
// account's link; with `append` the file's earlier bytes come first.  A
// file that is not written is named in an error box with why; false then.
bool mndb_write_schema_file(const char *path, bool append, const std::function<bool(FILE *, bool)> &write);
// Where the boxes of a schema file not written go instead of the screen
// (tests; null: the screen).
void mndb_set_schema_error_sink(void (*sink)(int set, int number, const std::string &text));
// Deletes the user's table-list file of the database; returns 1.
int mndb_mn_remove_table_list_file(const char *database, const char *user);
void mnqview_mn_set_initial_options(const AppData *adata);
// Refresh the two panes (run mode 0 only).
void mnqy_mn_set_dbase_sensitivity();
void mnqy_mn_set_view_sensitivity();

// The values the commands own.
extern DbListValue dblist_dval;
extern PasswordValue password_dval, first_password_dval;
extern DbConfigValue dbconfig_dval;
extern char file_dval[DLFILE_PATH_SIZE];
extern MnqOptions options_dval;
// The options the workspace shows now (the last applied).
extern MnqOptions mnqview_options;
extern char tables_dval[256];
