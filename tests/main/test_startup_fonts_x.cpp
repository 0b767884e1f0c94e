// The resource files' `fontList` texts are converted once at start-up:
// widgets then share one font per text (a font loaded per widget made
// the formatting dialogs' thousands of rows take seconds), and a more
// specific entry still wins over the general one.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "startup.h"

#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/RowColumn.h>
#include <Xm/XmP.h>

namespace {

Font font_of(Widget w)
{
    XmFontList list = nullptr;
    XtVaGetValues(w, XmNfontList, &list, nullptr);
    XFontStruct *font = nullptr;
    return list && XmeRenderTableGetDefaultFont(list, &font) && font ? font->fid : 0;
}

TEST(ResourceFontLists, SharedPerTextAndMoreSpecificEntriesKept)
{
    String fallback[] = {const_cast<char *>("FontTest*fontList: -*-helvetica-medium-r-normal--12-*-*-*-*-*-iso8859-1"),
                         const_cast<char *>("FontTest*special*fontList: 6x10"), nullptr};
    int argc = 1;
    char name[] = "fonttest";
    char *argv[] = {name, nullptr};
    XtAppContext app = nullptr;
    Widget shell = XtOpenApplication(&app, "FontTest", nullptr, 0, &argc, argv, fallback,
                                     applicationShellWidgetClass, nullptr, 0);
    ASSERT_NE(shell, nullptr);
    startup_share_resource_font_lists(shell);

    Widget box = XmCreateRowColumn(shell, const_cast<char *>("box"), nullptr, 0);
    Widget special = XmCreateRowColumn(box, const_cast<char *>("special"), nullptr, 0);
    Widget kinds[] = {XmCreateLabel(box, const_cast<char *>("a"), nullptr, 0),
                      XmCreateLabelGadget(box, const_cast<char *>("b"), nullptr, 0),
                      XmCreateLabelGadget(box, const_cast<char *>("c"), nullptr, 0)};
    Widget s1 = XmCreateLabelGadget(special, const_cast<char *>("s1"), nullptr, 0);
    Widget s2 = XmCreateLabel(special, const_cast<char *>("s2"), nullptr, 0);

    Font general = font_of(kinds[0]);
    ASSERT_NE(general, 0u);
    for (Widget w : kinds)
        EXPECT_EQ(font_of(w), general) << XtName(w);
    EXPECT_NE(font_of(s1), general);
    EXPECT_EQ(font_of(s1), font_of(s2));
    XFontStruct *small = XLoadQueryFont(XtDisplay(shell), "6x10");
    ASSERT_NE(small, nullptr);
    XFontStruct *got = nullptr;
    XmFontList list = nullptr;
    XtVaGetValues(s1, XmNfontList, &list, nullptr);
    ASSERT_TRUE(XmeRenderTableGetDefaultFont(list, &got));
    EXPECT_EQ(got->max_bounds.width, small->max_bounds.width);
    EXPECT_EQ(got->ascent + got->descent, small->ascent + small->descent);
    XFreeFont(XtDisplay(shell), small);
    XtDestroyApplicationContext(app);
}

}  // namespace
