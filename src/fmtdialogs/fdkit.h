// The graph formatting dialogs' kit: style buttons with their pictures,
// reals shown on scales times 100, the scrolled form of series rows, the
// popdown that takes the palette boxes down, and binding tables that copy
// a graph format record into a dialog's controls and back.
//
// A binding names a property of the format record (by name), its
// qualifier, the control that shows it (by path below the dialog, or the
// widget itself) and how the value is converted.  Setval shows each field;
// getval stores each control's value, under two rules:
// - a control that could not show its field (a scale value out of range,
//   an option value with no entry, a text longer than the field allows, a
//   style index with no picture, a toggle value other than 0 and 1) leaves
//   the field as it was unless the user changed the control;
// - a value is stored only when the property check accepts it; else the
//   field keeps its value and the control shows it again.
#pragma once

#include "dlmain.h"

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

struct GoFormat;

// ---- style buttons ---------------------------------------------------------------

// The five kinds of style, in the palette boxes' order.
enum FdStyle : int { FD_STYLE_COLOUR = 0, FD_STYLE_LINE, FD_STYLE_MARKER, FD_STYLE_HATCH, FD_STYLE_FONT, FD_STYLES };

// The picture of a style index as a button shows it (the ordinary colour
// picture, -1 included), or XmUNSPECIFIED_PIXMAP when the picture source
// has none: the server would refuse the source's -1 as a pixmap.
Pixmap fd_style_picture(FdStyle kind, int index);

// A style button of a kind, managed and a tab group: a colour button is a
// push-button widget 48 by 24 that fills on arm, its arm and shadow colours
// the screen's black; the others are push-button gadgets 48 by 24.  Both
// show a picture; pressing one shows the palette box of its kind at it.
// `extra` arguments (attachments) are added at creation.
Widget fd_style_button(Widget parent, const char *name, FdStyle kind, std::initializer_list<Arg> extra = {});
// Keeps the index in the button's user data and shows its picture (none
// when the index has no picture: the index is still kept).
void fd_style_set(Widget button, FdStyle kind, int index);
int fd_style_get(Widget button);

// ---- reals on scales ------------------------------------------------------------

// A real shown on a scale: v x 100 cut toward zero.  The product is nudged
// by 1e-9 away from zero first, so that a value that is a whole number of
// hundredths shows as that number (0.29 x 100 is 28.999999999999996 in
// binary); NaN gives 0 and values beyond the integers saturate.
int fd_real_to_scale(double value);
double fd_scale_to_real(int value);

// ---- layout -----------------------------------------------------------------------

// A frame of a fixed size holding the scrolled window "graphFormSW"
// (scroll bars as needed, automatic scrolling, constant visual) with a form
// `form_name` for rows of controls.  The vertical scroll bar is a tab group
// and takes its own foreground as its background.  `frame_args` (the
// frame's attachments) are added at creation.  All three are left
// unmanaged, so that the rows go into the form before any layout;
// fd_manage_scrolled shows them.
struct FdScrolled {
    Widget frame, window, form;
};
FdScrolled fd_scrolled_rows(Widget parent, const char *frame_name, const char *form_name, Dimension width,
                            Dimension height, std::initializer_list<Arg> frame_args = {});
void fd_manage_scrolled(const FdScrolled &s);

// Puts w's bottom on the bottom line of `with` through a top attachment
// (bottom attachments of rows beside each other leave the form no stable
// height).
void fd_bottom_align(Widget w, Widget with);

// A scale of dialog `set` (title message `title`, from `minimum` to
// `maximum`, at its least) across the form under `above` (none: the
// form's top): attached left and right, managed, a tab group.
Widget fd_scale_across(Widget form, const char *name, int set, int title, int minimum, int maximum, Widget above);

// The popdown of a dialog with style buttons: every palette box first,
// then the standard popdown.
int fd_popdown(DialogRecord *rec);

// ---- binding tables ------------------------------------------------------------------

enum FdConversion : int {
    FD_TOGGLE,     // int 0 or 1
    FD_SCALE,      // int, the scale's value
    FD_SCALE100,   // double, the scale shows it times 100
    FD_OPTION,     // int, the position of the option menu's entry
    FD_COLOUR,     // int style indexes on style buttons
    FD_LINESTYLE,
    FD_MARKER,
    FD_HATCH,
    FD_FONT,
    FD_TEXT,       // a text field of the record
    FD_TEXT_SET,   // a limit text with its set flag: trimmed, set when not empty
};

struct FdBinding {
    const char *property;  // the property's name
    int qualifier;
    const char *path;      // below the dialog widget, "/"-separated
    FdConversion conversion;
};

class FdBindings {
public:
    // Adds the rows of a table, their widgets found by path below `root`.
    // False (and a line on standard error for each) when a row names no
    // property, no widget, or a property the conversion cannot carry; such
    // rows are left out.
    bool bind(Widget root, std::span<const FdBinding> table);
    // Adds one row for a widget at hand (rows whose names repeat).
    bool bind_widget(Widget w, const char *property, int qualifier, FdConversion conversion);

    void setval(GoFormat *format);
    void getval(GoFormat *format);

    size_t size() const { return rows_.size(); }
    Widget widget(size_t row) const { return rows_[row].widget; }
    void clear() { rows_.clear(); }

private:
    struct Row {
        int property;
        int qualifier;
        FdConversion conversion;
        Widget widget;
        bool unshown;        // the control could not show the field
        long shown;          // what the control read right after setval
        std::string shown_text;
    };
    bool add(Widget w, const char *property, int qualifier, FdConversion conversion, const char *where);
    void show(Row &row, GoFormat *format);
    void store(Row &row, GoFormat *format);
    std::vector<Row> rows_;
};

// The end of making a format dialog whose controls are all bound: its form
// managed, the dialog finished with its Help, and the controls bound
// afresh from `table`.
void fd_finish_bound(DialogRecord *rec, Widget form, int help_id, FdBindings &bindings,
                     std::span<const FdBinding> table);

// The setval and getval of a dialog over a graph format record whose
// controls are bound: 0 when `value` is no record; else `also` (when
// given: what the dialog shows or stores besides the bindings) runs first,
// then the bindings, and 1.
using FdFormatStep = void (*)(GoFormat &format);
int fd_bound_setval(FdBindings &bindings, void *value, FdFormatStep also = nullptr);
int fd_bound_getval(FdBindings &bindings, void *value, FdFormatStep also = nullptr);
