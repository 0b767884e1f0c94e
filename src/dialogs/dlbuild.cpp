// The shared builders: option menus, toggles, scales and text fields in
// the dialogs' fonts, with their texts from the catalogue.

#include "dlmain.h"

#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <climits>
#include <cmath>

// ---- builders ---------------------------------------------------------------------------------

Widget dlmain_create_option_menu(Widget parent, const char *name, int id, int label_number,
                                 std::span<const int> entry_numbers, const char *button_name, XtCallbackProc cb)
{
    // Each entry's position is stored as both its user data and its callback's client data.
    // dlmain_set_option and dlmain_get_option match on that user data.
    Widget pulldown = XmCreatePulldownMenu(parent, const_cast<char *>("pulldown"), nullptr, 0);
    std::vector<Widget> buttons;
    for (size_t i = 0; i < entry_numbers.size(); i++) {
        XmString s = dlmain_xmstring(id, entry_numbers[i]);
        Widget b = XtVaCreateWidget(button_name, xmPushButtonGadgetClass, pulldown, XmNlabelString, s, XmNuserData,
                                    reinterpret_cast<XtPointer>(static_cast<long>(i)), nullptr);
        // The label string can be freed here because Motif copies compound strings given as
        // resources.
        XmStringFree(s);
        if (dlmain_label_font)
            XtVaSetValues(b, XmNfontList, dlmain_label_font, nullptr);
        if (cb)
            XtAddCallback(b, XmNactivateCallback, cb, reinterpret_cast<XtPointer>(static_cast<long>(i)));
        buttons.push_back(b);
    }
    if (!buttons.empty())
        XtManageChildren(buttons.data(), static_cast<Cardinal>(buttons.size()));
    XmString label = dlmain_xmstring(id, label_number);
    std::vector<Arg> args;
    dlmain_add_arg(args, XmNsubMenuId, reinterpret_cast<XtArgVal>(pulldown));
    dlmain_add_arg(args, XmNlabelString, reinterpret_cast<XtArgVal>(label));
    // The entry the menu shows from the start, so that it reads as it looks
    // before it is first shown.
    if (!buttons.empty())
        dlmain_add_arg(args, XmNmenuHistory, reinterpret_cast<XtArgVal>(buttons[0]));
    Widget om = XmCreateOptionMenu(parent, const_cast<char *>(name), args.data(), static_cast<Cardinal>(args.size()));
    // The option menu keeps its own copy of the label, so the string is freed once the menu
    // exists.
    XmStringFree(label);
    if (dlmain_label_font)
        XtVaSetValues(XmOptionLabelGadget(om), XmNfontList, dlmain_label_font, nullptr);
    return om;
}

void dlmain_set_option(Widget option_menu, int position)
{
    Widget pulldown = nullptr;
    XtVaGetValues(option_menu, XmNsubMenuId, &pulldown, nullptr);
    if (!pulldown)
        return;
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(pulldown, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    // Entries are found by their stored position, not by their child index.
    for (Cardinal i = 0; i < n; i++)
        if (dlmain_get_user_data(children[i]) == position) {
            XtVaSetValues(option_menu, XmNmenuHistory, children[i], nullptr);
            return;
        }
    // No entry for the value: the menu keeps what it shows, but a menu not
    // shown yet has no entry and would read -1 until the toolkit shows its
    // first one; give it that one now so that it reads as it will look.
    Widget shown = nullptr;
    XtVaGetValues(option_menu, XmNmenuHistory, &shown, nullptr);
    if (!shown && n > 0)
        XtVaSetValues(option_menu, XmNmenuHistory, children[0], nullptr);
}

int dlmain_get_option(Widget option_menu)
{
    Widget shown = nullptr;
    XtVaGetValues(option_menu, XmNmenuHistory, &shown, nullptr);
    // An option menu that shows no entry reads as -1.
    return shown ? static_cast<int>(dlmain_get_user_data(shown)) : -1;
}

Widget dlmain_create_toggle(Widget parent, const char *name, int id, int number)
{
    XmString s = dlmain_xmstring(id, number);
    Widget t = XtVaCreateWidget(name, xmToggleButtonWidgetClass, parent, XmNlabelString, s, nullptr);
    XmStringFree(s);
    if (dlmain_label_font)
        XtVaSetValues(t, XmNfontList, dlmain_label_font, nullptr);
    return t;
}

void dlmain_set_toggle(Widget toggle, int on)
{
    // The final False means setting the state does not call the toggle's value-changed callbacks.
    XmToggleButtonSetState(toggle, on ? True : False, False);
}

int dlmain_get_toggle(Widget toggle)
{
    return XmToggleButtonGetState(toggle) ? 1 : 0;
}

Widget dlmain_create_scale(Widget parent, const char *name, int id, int title_number, int minimum, int maximum,
                           int value)
{
    std::vector<Arg> args;
    dlmain_add_arg(args, XmNorientation, XmHORIZONTAL);
    dlmain_add_arg(args, XmNshowValue, True);
    dlmain_add_arg(args, XmNprocessingDirection, XmMAX_ON_RIGHT);
    dlmain_add_arg(args, XmNminimum, minimum);
    // The maximum is kept above the minimum. For example, a range of 5 to 5 becomes 5 to 6.
    dlmain_add_arg(args, XmNmaximum, std::max(minimum + 1, maximum));
    // The starting value is clamped to that range. For example, 10 on a 0 to 5 scale starts at 5.
    dlmain_add_arg(args, XmNvalue, std::clamp(value, minimum, std::max(minimum + 1, maximum)));
    XmString title = nullptr;
    // A negative title number creates the scale without a title.
    if (title_number >= 0) {
        title = dlmain_xmstring(id, title_number);
        dlmain_add_arg(args, XmNtitleString, reinterpret_cast<XtArgVal>(title));
    }
    if (dlmain_label_font)
        dlmain_add_arg(args, XmNfontList, reinterpret_cast<XtArgVal>(dlmain_label_font));
    Widget s = XmCreateScale(parent, const_cast<char *>(name), args.data(), static_cast<Cardinal>(args.size()));
    if (title)
        XmStringFree(title);
    return s;
}

void dlmain_set_scale(Widget scale, int value)
{
    int minimum = 0, maximum = 0;
    XtVaGetValues(scale, XmNminimum, &minimum, XmNmaximum, &maximum, nullptr);
    // The value is clamped to the scale's current range. For example, 150 on a 0 to 100 scale sets
    // 100.
    XmScaleSetValue(scale, std::clamp(value, minimum, maximum));
}

int dlmain_get_scale(Widget scale)
{
    int v = 0;
    XmScaleGetValue(scale, &v);
    return v;
}

int dlmain_real_to_scale(double value)
{
    if (std::isnan(value))
        return 0;
    // Real values are kept on a scale in hundredths. For example, 1.237 becomes 123.7 and rounds
    // to 124.
    double v = std::round(value * 100.0);
    // Infinities and values beyond the int range are clamped to INT_MIN or INT_MAX before the
    // conversion. NaN has already been mapped to 0 above.
    return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

double dlmain_scale_to_real(int value)
{
    // This is the inverse of dlmain_real_to_scale. For example, 124 reads back as 1.24.
    return value / 100.0;
}

void dlmain_set_scale_real(Widget scale, double value)
{
    dlmain_set_scale(scale, dlmain_real_to_scale(value));
}

double dlmain_get_scale_real(Widget scale)
{
    return dlmain_scale_to_real(dlmain_get_scale(scale));
}

Widget dlmain_create_text_field(Widget parent, const char *name, int columns, int max_length)
{
    std::vector<Arg> args;
    // A zero or negative column count or maximum length leaves the toolkit's default in place.
    if (columns > 0)
        dlmain_add_arg(args, XmNcolumns, columns);
    if (max_length > 0)
        dlmain_add_arg(args, XmNmaxLength, max_length);
    if (dlmain_data_font)
        dlmain_add_arg(args, XmNfontList, reinterpret_cast<XtArgVal>(dlmain_data_font));
    // The field is created unmanaged, so the caller must manage it.
    return XmCreateTextField(parent, const_cast<char *>(name), args.data(), static_cast<Cardinal>(args.size()));
}
