// Option menus picked with real clicks, for the axes and titles dialogs'
// tests, whose option menus hold cascades.
#pragma once

#include "dltestkit.h"

#include <Xm/RowColumn.h>

namespace fdpick {

// Whether the pulldown of an option menu is posted.
inline bool posted(Widget option)
{
    Widget pulldown = nullptr;
    XtVaGetValues(option, XmNsubMenuId, &pulldown, nullptr);
    XWindowAttributes a{};
    return XGetWindowAttributes(vxdl::app().display, XtWindow(XtParent(pulldown)), &a) && a.map_state == IsViewable;
}
// The toolkit leaves an option menu's pulldown posted (under the
// dialog, where the dialog lowers it) after a pick from one of its
// cascades' sub-pulldowns, and holds the pointer for it: the user's
// next click takes it down.
inline void settle(Widget option)
{
    vxdl::pump_idle();
    if (posted(option)) {
        vxdl::click(XmOptionButtonGadget(option));
        ASSERT_TRUE(vxdl::pump_until([&] { return !posted(option); }));
    }
}
// Picks an entry of an option menu's pulldown, through the cascade
// that holds it when there is one, with real clicks.
inline void pick(Widget option, Widget cascade, Widget entry)
{
    settle(option);
    vxdl::click(XmOptionButtonGadget(option));
    ASSERT_TRUE(vxdl::pump_until([&] { return posted(option); }));
    if (cascade)
        vxdl::click(cascade);
    ASSERT_TRUE(vxdl::wait_viewable(entry)) << XtName(entry);
    vxdl::click(entry);
    ASSERT_TRUE(vxdl::pump_until([&] {
        Widget history = nullptr;
        XtVaGetValues(option, XmNmenuHistory, &history, nullptr);
        return history == entry;
    }));
    vxdl::pump_idle();
}

}  // namespace fdpick
