// The start-up sequence that main() runs between opening the catalogue and
// entering its loop, and the process's exits.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

extern Widget displevel;

void startup_sequence(Boolean iconic);
void configure_date_time_format();
Widget initialise_display_window(Boolean iconic);
void initialise_query_window();

// The graphics library over the installation's configuration, catalogue
// and colour names (drivers installed); a failure ends the program.
void startup_initialise_graphics();

// The windows and the dialogs for the run mode, realised and shown: the
// part of the sequence that needs no interpreter.
void startup_build_user_interface(Boolean iconic);
// Where the display window (width x height) opens beside the query window
// (its root rectangle, the height of its tools at its top) on a screen of
// the size given: to its right, else to its left, else as far right as the
// screen allows and below the tools, so that the tools stay in view.
struct StartupPlace {
    int x, y;
};
StartupPlace startup_display_place(int query_x, int query_y, int query_width, int tools_height,
                                   int width, int height, int screen_width, int screen_height);
// The resource database's `fontList` texts, converted once and shared.
void startup_share_resource_font_lists(Widget shell);

void shell_close_cb(Widget w, XtPointer client, XtPointer call);
void save_yourself_cb(Widget w, XtPointer client, XtPointer call);
[[noreturn]] void on_forced_exit();
[[noreturn]] void on_timer_exit();
void arm_idle_timer();

// The restart command for WM_SAVE_YOURSELF: `argv` as the window has it,
// the open database's name (null: none) and whether it was opened
// exclusively.
// The indexes of the words that hold a password (the value of "-password",
// a resource line of -xrm that gives the password resource a value in any
// spelling, used or not), found as the program's start reads the line
// (cmdwords.h).
std::vector<size_t> startup_password_values(const std::vector<std::string> &words);
// The words of a command line without the password in them.
std::vector<std::string> command_without_password(const std::vector<std::string> &argv);
// The application shell's copy of the command line (its WM_COMMAND, and the
// restart command made from it) without the password in it.
void startup_forget_password_words(Widget shell);
std::vector<std::string> rewrite_restart_command(const std::vector<std::string> &argv, const char *database,
                                                 bool exclusive);

// The first line of a password file, at most 49 characters.  1 read, 0
// empty, -1 not opened.
int read_password_file(const char *path, std::string &password);
