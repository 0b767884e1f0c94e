// The floor of bench_startup: the smallest Motif program that maps a main
// window, and waits.

#include <Xm/MainW.h>
#include <Xm/Xm.h>

int main(int argc, char **argv)
{
    XtAppContext app;
    Widget top = XtOpenApplication(&app, "BenchFloor", nullptr, 0, &argc, argv, nullptr, applicationShellWidgetClass,
                                   nullptr, 0);
    if (!top)
        return 1;
    XtVaSetValues(top, XmNwidth, 400, XmNheight, 300, nullptr);
    Widget mw = XmCreateMainWindow(top, const_cast<char *>("main"), nullptr, 0);
    XtManageChild(mw);
    XtRealizeWidget(top);
    XtAppMainLoop(app);
    return 0;
}
