// Option menus picked with real clicks, for the format dialogs' tests (the
// axes and titles dialogs' option menus hold cascades).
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

// Picks an entry of an option menu's pulldown, through the cascade that
// holds it when there is one, with real clicks.  The whole menu goes with
// the pick, from a cascade's sub-pulldown too.
inline void pick(Widget option, Widget cascade, Widget entry)
{
    vxdl::pump_idle();
    ASSERT_FALSE(posted(option)) << "a menu left posted";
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
    ASSERT_TRUE(vxdl::pump_until([&] { return !posted(option); })) << "the menu went with the pick";
}

// Picks an option menu's entry with the pointer: the entry is its history
// and its pulldown has gone.
inline void choose_entry(Widget option_menu, Widget entry)
{
    vxdl::click(XmOptionButtonGadget(option_menu));
    ASSERT_TRUE(vxdl::wait_viewable(entry));
    vxdl::click(entry);
    ASSERT_TRUE(vxdl::pump_until([&] {
        Widget now = nullptr;
        XtVaGetValues(option_menu, XmNmenuHistory, &now, nullptr);
        return now == entry && !XtIsManaged(XtParent(entry));
    }));
}

}  // namespace fdpick
