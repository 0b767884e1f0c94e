// The floor of bench_startup: the smallest Motif program that maps a main
// window with a menu bar, set up for the user's locale as every localised
// Motif program is (and as the program is): the locale's input method,
// with its compose table, is opened when the window is realised.  With
// --bare, the floor as it was first measured: the C locale (no input
// method's table to read) and no menu bar; given beside, so that figures
// taken against either can be compared.

#include <Xm/CascadeB.h>
#include <Xm/MainW.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include <clocale>
#include <cstring>

int main(int argc, char **argv)
{
    const bool bare = argc > 1 && !strcmp(argv[argc - 1], "--bare");
    if (bare)
        argc--;
    if (!bare) {
        setlocale(LC_ALL, "");
        XtSetLanguageProc(nullptr, nullptr, nullptr);
    }
    XtAppContext app;
    Widget top = XtOpenApplication(&app, "BenchFloor", nullptr, 0, &argc, argv, nullptr, applicationShellWidgetClass,
                                   nullptr, 0);
    if (!top)
        return 1;
    XtVaSetValues(top, XmNwidth, 400, XmNheight, 300, nullptr);
    Widget mw = XmCreateMainWindow(top, const_cast<char *>("main"), nullptr, 0);
    if (!bare) {
        Widget bar = XmCreateMenuBar(mw, const_cast<char *>("menuBar"), nullptr, 0);
        Widget menu = XmCreatePulldownMenu(bar, const_cast<char *>("fileMenu"), nullptr, 0);
        XtManageChild(XmCreatePushButton(menu, const_cast<char *>("Quit"), nullptr, 0));
        XtVaCreateManagedWidget("File", xmCascadeButtonWidgetClass, bar, XmNsubMenuId, menu, nullptr);
        XtManageChild(bar);
    }
    XtManageChild(mw);
    XtRealizeWidget(top);
    XtAppMainLoop(app);
    return 0;
}
