// The axis chooser of the axes and titles dialogs.

#include "fdaxmenu.h"

#include "dlkit.h"
#include "dlmain.h"

#include <Xm/CascadeBG.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>

#include <algorithm>
#include <cstdint>
#include <string>

std::vector<FdAxisRange> fd_axis_cascades(int per_cascade)
{
    std::vector<FdAxisRange> ranges;
    if (per_cascade < 1)
        return ranges;
    for (int first = FD_FIRST_SECONDARY_AXIS; first <= FD_LAST_SECONDARY_AXIS; first += per_cascade)
        ranges.push_back({first, std::min(first + per_cascade - 1, FD_LAST_SECONDARY_AXIS)});
    return ranges;
}

namespace {

XtPointer code_data(int code) { return reinterpret_cast<XtPointer>(static_cast<intptr_t>(code)); }

// The font goes in with the other arguments: set afterwards, it would
// lay each of the 215 entries out twice.
std::vector<Arg> label_args(const FdAxisMenuSpec &spec, const DlXmString &label)
{
    std::vector<Arg> args(1);
    XtSetArg(args[0], XmNlabelString, label.arg());
    if (spec.font) {
        args.emplace_back();
        XtSetArg(args.back(), XmNfontList, reinterpret_cast<XtArgVal>(spec.font));
    }
    return args;
}

Widget entry(Widget pulldown, const FdAxisMenuSpec &spec, const std::string &text, int code)
{
    DlXmString label(text);
    std::vector<Arg> args = label_args(spec, label);
    Widget b = XtCreateWidget(spec.button_name, xmPushButtonGadgetClass, pulldown, args.data(),
                              static_cast<Cardinal>(args.size()));
    if (spec.callback)
        XtAddCallback(b, XmNactivateCallback, spec.callback, code_data(code));
    return b;
}

// A sub-pulldown went away: the main pulldown's menu shell goes under and
// the form the menu hangs from takes the keyboard.
void sub_unmapped(Widget, XtPointer client, XtPointer)
{
    auto *pulldown = static_cast<Widget>(client);
    Widget main_shell = XtParent(pulldown);
    Widget form = XtParent(main_shell);
    if (main_shell && XtIsRealized(main_shell))
        XLowerWindow(XtDisplay(main_shell), XtWindow(main_shell));
    if (form && XtIsRealized(form))
        XSetInputFocus(XtDisplay(form), XtWindow(form), RevertToParent, CurrentTime);
}

// A pick from a sub-pulldown takes only that pulldown down: the main one
// would stay posted (lowered, under the dialog) and keep the pointer, so
// that the user's next click anywhere in the program only took it down.
// Unmanaging a posted menu pane takes it down; posting manages it again.
void sub_picked(Widget, XtPointer client, XtPointer)
{
    auto pulldown = static_cast<Widget>(client);
    if (XtIsManaged(pulldown))
        XtUnmanageChild(pulldown);
}

}  // namespace

FdAxisMenu fd_axis_menu(Widget parent, const FdAxisMenuSpec &spec)
{
    FdAxisMenu m;
    m.pulldown = XmCreatePulldownMenu(parent, const_cast<char *>("pulldown"), nullptr, 0);
    for (const FdAxisEntry &e : spec.primary)
        m.primary.push_back(entry(m.pulldown, spec, dlmain_message(spec.id, e.message), e.code));
    // Managed together at the end: one layout of the pulldown, not one
    // an entry.
    std::vector<Widget> children = m.primary;
    children.push_back(XtCreateWidget("sepB", xmSeparatorGadgetClass, m.pulldown, nullptr, 0));
    for (const FdAxisRange &r : fd_axis_cascades(spec.per_cascade)) {
        Widget sub = XmCreatePulldownMenu(m.pulldown, const_cast<char *>("pulldown2"), nullptr, 0);
        XtAddCallback(sub, XmNunmapCallback, sub_unmapped, m.pulldown);
        std::vector<Widget> entries;
        for (int n = r.first; n <= r.last; n++) {
            entries.push_back(entry(sub, spec, vx_msgf(dlmain_catd, *spec.entry_label, n), n + spec.code_offset));
            XtAddCallback(entries.back(), XmNactivateCallback, sub_picked, m.pulldown);
        }
        XtManageChildren(entries.data(), static_cast<Cardinal>(entries.size()));
        m.secondary.insert(m.secondary.end(), entries.begin(), entries.end());
        DlXmString label(vx_msgf(dlmain_catd, *spec.cascade_label, r.first, r.last));
        std::vector<Arg> args = label_args(spec, label);
        args.emplace_back();
        XtSetArg(args.back(), XmNsubMenuId, sub);
        Widget cascade = XtCreateWidget("axis sub menu", xmCascadeButtonGadgetClass, m.pulldown, args.data(),
                                        static_cast<Cardinal>(args.size()));
        m.cascades.push_back(cascade);
    }
    children.insert(children.end(), m.cascades.begin(), m.cascades.end());
    XtManageChildren(children.data(), static_cast<Cardinal>(children.size()));
    return m;
}
