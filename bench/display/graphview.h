// Shared by the benchmarks that draw a line graph in the display window's
// graph view (bench_graph, bench_print): the toolkit, the graphics library
// with the build's configuration, the display window on an 800 x 600
// canvas, the points as the archive's current dataset and the graph view
// holding one graph of them.
#pragma once

#include "dsmgr.h"
#include "dygrph.h"
#include "dymain.h"
#include "giinit.h"
#include "gomain.h"
#include "gpinit.h"
#include "grkind.h"
#include "gx11.h"
#include "qymgr.h"
#include "vxbench_points.h"

#include <Xm/MainW.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vxbench {

struct GraphView {
    XtAppContext app = nullptr;
    Widget top = nullptr, canvas = nullptr;
    Display *display = nullptr;
    GoGraph *graph = nullptr;
    int dataset = -1;
    int width = 0, height = 0;  // the canvas's size
    std::string etc;            // the build's graphics configuration
    long input_peak = -1;       // the peak (MB) once the points were made, before the view drew them
    bool peak_restarted = false;  // VmHWM counts from the view's first draw
    AppData ad{};
};

inline void drain_events(XtAppContext app)
{
    while (XtAppPending(app))
        XtAppProcessEvent(app, XtIMAll);
}

// A line of /proc/self/status in megabytes (VmRSS, VmHWM), -1 when absent.
inline long status_mb(const char *key)
{
    FILE *f = fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    const size_t n = strlen(key);
    while (fgets(line, sizeof line, f))
        if (!strncmp(line, key, n) && line[n] == ':')
            kb = atol(line + n + 1);
    fclose(f);
    return kb < 0 ? -1 : kb / 1024;
}

// Starts the process's peak resident memory (VmHWM) again from what it
// holds now; false where the system does not allow it.
inline bool restart_peak()
{
    FILE *f = fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = fputs("5", f) >= 0;
    return fclose(f) == 0 && ok;
}

// Opens the display and builds the graph view over a line graph of
// `points` points.  `before_realize` runs once the graphics objects are
// initialised, before the window is realised (hooks a benchmark adds).
// False, with the reason on standard error under `program`'s name, when
// any step fails.
template <typename BeforeRealize>
bool open_graph_view(GraphView &v, const char *program, long points, BeforeRealize before_realize)
{
    int xargc = 1;
    std::string name = program;
    char *xargv[] = {name.data(), nullptr};
    v.top = XtOpenApplication(&v.app, "Vostrelane", nullptr, 0, &xargc, xargv, nullptr, applicationShellWidgetClass,
                              nullptr, 0);
    if (!v.top) {
        fprintf(stderr, "cannot open the display\n");
        return false;
    }
    v.etc = std::string(VX_BENCH_BUILD) + "/etc";
    const std::string cat = std::string(VX_BENCH_BUILD) + "/messages/SUN4SOLARIS/C/pelx.cat";
    gpinit_GInstallDriver();
    giinit_GInstallDriver();
    x11_GInstallDriver();
    if (GInitialise(v.etc.c_str(), "pelx.cfg", cat.c_str(), (v.etc + "/pelx.rgb").c_str()) != 0) {
        fprintf(stderr, "%s: cannot read the graphics configuration in %s\n", program, v.etc.c_str());
        return false;
    }
    v.ad.catd = NL_NO_CATALOGUE;
    v.ad.runMode = 0;
    v.ad.buffer_size = v.ad.queryBufferSize = 4000000;
    XtVaSetValues(v.top, XmNwidth, 800, XmNheight, 600, nullptr);
    Widget mw = XmCreateMainWindow(v.top, const_cast<char *>("displayWindow"), nullptr, 0);
    XtManageChild(mw);
    XmMainWindowSetAreas(mw, nullptr, nullptr, nullptr, nullptr, dymain_display_init(v.top, mw, &v.ad, nullptr));
    v.canvas = dymain_dy_canvas();
    dsmgr_ds_init(v.canvas, &v.ad);
    gokinds_go_initialise_objects(&v.ad);
    before_realize();
    dy_hooks.set_graph_background = [](unsigned long pixel) { gomain_go_set_background(static_cast<long>(pixel)); };
    XtRealizeWidget(v.top);
    drain_events(v.app);
    v.display = XtDisplay(v.canvas);

    // The points as the archive's current dataset (data order xyz).
    v.dataset = points_dataset(points);
    if (v.dataset < 0) {
        fprintf(stderr, "%s: cannot make the dataset\n", program);
        return false;
    }
    // The benchmark's own making of the points (its columns, the result
    // buffer and the dataset's copy, all at once) sets the peak so far; the
    // view's peak is counted apart.
    v.input_peak = status_mb("VmHWM");
    v.peak_restarted = restart_peak();
    // The graph view takes the canvas: one graph over the whole of it, with
    // the dataset set but not drawn yet.
    dygrph_dy_enable_graph_mode(1);
    drain_events(v.app);
    v.graph = dygrph_dy_focussed_graph();
    if (!v.graph || v.graph->first != v.dataset) {
        fprintf(stderr, "%s: the graph did not take the data\n", program);
        return false;
    }
    dymain_dy_get_canvas_size(&v.width, &v.height);
    return true;
}

}  // namespace vxbench
