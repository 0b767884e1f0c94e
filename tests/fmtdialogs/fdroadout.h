// The road kit from outside: the installed program started as a user
// starts it (bin/vostrelane on the demo database as BRASK) and driven by
// xdotool alone; its top-level windows found by class and title, its
// controls by their windows' geometry, its pixels and the PRIMARY
// selection read back through Xlib, the bell heard through XKB.  The
// tests that use it run alone on their display (SERIAL).
#pragma once

#include "vxtest.h"

#include <gtest/gtest.h>  // before the X headers, which define None

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

namespace fdroad::outside {

using vxtest::xdotool;
// The installed launcher.
std::string launcher();
// A window as xdotool names it.
std::string id(Window w);

// A top-level window of the program: by WM_CLASS and, when given, the
// beginning of its title; `with_command`: the application shell.
Window find_window(Display *dpy, Window w, const char *title, bool with_command = false);
// The mapped children of a window, in the order they were made.
std::vector<Window> mapped_children(Display *dpy, Window w);
// The first window below `w` with exactly `count` mapped children.
Window with_children(Display *dpy, Window w, size_t count);
// The parent of a window.
Window parent_of(Display *dpy, Window w);

struct Box {
    Window w;
    int x, y, width, height;  // within the parent
};
Box box_of(Display *dpy, Window w);
// Boxes sorted by rows (top first), then from the left.
void sort_by_rows(std::vector<Box> &boxes);
// The first mapped window below `w` of a height in [low, high] at least
// `wide` pixels wide (a one-line text field).
Window text_line(Display *dpy, Window w, int low, int high, int wide);
// Mapped descendants of `w` without mapped children, with their boxes in
// `w`'s coordinates.
void leaves(Display *dpy, Window w, int ox, int oy, std::vector<Box> &out);

// A window's pixels, three bytes (RGB) a pixel, row by row.
using Pixels = std::vector<unsigned char>;
Pixels picture(Display *dpy, Window w);
// Whether the pixel at (x, y) of a picture `width` wide is white.
bool white_at(const Pixels &pic, int width, int x, int y);

// The text a field offers as PRIMARY once it has taken it (bounded wait).
std::string primary(Display *dpy, Window field);

// The middles (y) of the push buttons stacked in a column [x0, x1) of a
// window: rows all of one colour other than the window's background
// (the buttons' shadows), paired top and bottom.
std::vector<int> button_rows(Display *dpy, Window w, int x0, int x1);

// The demo's rows of a statement as the installed interpreter gives them
// (dozdemo as BRASK): one vector of words a row.  Asked again until it
// gives at least `at_least` rows (bounded); what dozdemo said is printed
// when it never does.
std::vector<std::vector<std::string>> demo_rows(const std::string &statement, size_t at_least);

// The fixture: a connection of its own with XKB's bell events, the
// program started and ended, the input a user gives it.
class Road : public ::testing::Test {
protected:
    Display *dpy = nullptr;
    int xkb_event = 0;
    // The program and its two top-level windows.
    std::unique_ptr<vxtest::Child> child;
    Window display = 0, query = 0;

    void SetUp() override;
    void TearDown() override;

    // The program on DEMO as BRASK in the C locale and UTC, its display
    // window titled `name` at the screen's corner 640 by 480, the query
    // window out of its way; `empty` its first picture.
    void start(const std::string &name, const std::vector<std::string> &extra = {});
    Pixels empty;
    // The program asked to end (SIGTERM) and waited for.
    void stop();
    // What the program wrote to standard error.
    std::string err() const;

    // Bells heard since the last call.
    int bells();
    Window wait_window(const char *title, bool with_command = false);
    // Keys typed into a top-level window.
    void keys(Window w, const std::vector<std::string> &names);
    // A dialog opened by keys typed into `w` (tried three times: a key
    // typed while the window was still taking the focus is lost); 0 when
    // it did not come.
    Window open_by_keys(Window w, const std::vector<std::string> &names, const char *title);
    void click(Window w);
    void click_at(Window w, int x, int y);
    // A field's text replaced: clicked, emptied from its end, typed.
    void retype(Window shell, Window field, const std::string &text);
    // A field's whole text selected by the keys (the field clicked first).
    void select_all(Window shell, Window field);
    // The window's picture once it has stopped changing and differs from
    // `from` (bounded; a picture caught mid-draw fails the comparisons
    // that follow, it never passes them).
    Pixels settled(Window w, const Pixels &from);
    bool becomes(Window w, const Pixels &want);

    // A query typed into the DOZ dialog (Ctrl-Q in the query window) and
    // run; the display window's picture once it shows the result.
    Pixels run_query(const std::string &statement, const Pixels &before);
    // The same without waiting for the window to change; false when the
    // dialog or its statement line could not be found.
    bool type_query(const std::string &statement);
};

}  // namespace fdroad::outside
