// The graphics library and the style pictures on a test configuration for
// the format dialogs' tests: a chosen number of colours, two line styles,
// 20 markers (16 with pictures), two hatches and the two fonts of the
// shipped configuration, drawn by the X11 driver on the test display; and
// the fixture of the dialogs made on the display shell in the test process.
#pragma once

#include <gtest/gtest.h>  // before the X headers, which define None

#include "dlmain.h"
#include "dltestkit.h"
#include "fmtdialogs.h"
#include "gopix.h"
#include "gdriver.h"
#include "pelx.h"

// After gtest: Xlib defines names gtest uses.
#include "gx11.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fdtest {

inline std::string build_dir() { return getenv("VX_BUILD_DIR") ? getenv("VX_BUILD_DIR") : "."; }

inline std::string configuration(int colours)
{
    std::ostringstream c;
    c << "/*\n   PelxRevisionNumber: 1 0\n */\ncolours : {\n";
    for (int i = 0; i < colours; i++)
        c << "    colour : any { red : " << (i * 47) % 256 << " green : " << (255 - i * 29 % 256) << " blue : "
          << (i * 83) % 256 << " }\n";
    c << "}\nfonts : {\n    font : any { name : \"fixed\" height : 13 width : 6 charset : \"iso8859-1\" fixed : TRUE"
         " italic : FALSE weight : \"medium\" typeface : \"fixed\" nls : FALSE }\n"
         "    include : \"pelxstroke.cfg\"\n}\nmarkers : {\n    markersize : 1\n";
    for (int i = 0; i < 20; i++)
        c << "    marker : any { line : -5,0,5,0 line : 0,-5,0,5 }\n";
    c << "}\nhatches : {\n    hatch : any { grid : 45,16 }\n    hatch : any { grid : 0,16  grid : 90,16 }\n}\n"
         "lines : {\n    linestyle : any { name : \"dashed\" dashlist : 8,4 listlen : 2 length : 12 }\n}\n"
         "colourmaps : {\n    map : any {\n        name : \"ramp\"\n";
    for (int i = 0; i < 64; i++)
        c << "        colour : any { red : " << 255 - i * 4 << " green : 0 blue : " << i * 4 << " }\n";
    c << "    }\n}\n"
         "devices : {\n    device : any {\n        protocol : X\n        dcxdim : 600\n        dcydim : 450\n"
         "        ucxdim : 1024\n        ucydim : 768\n        dcxpos : 10\n        dcypos : 10\n"
         "        bg_colour : 0\n        borderwidth : 3\n        bordercolour : 1\n        bitdepth : 24\n"
         "        iswindow : TRUE\n        backingstore : TRUE\n    }\n}\n";
    return c.str();
}

// Starts the library on a configuration of `colours` colours (0: the
// build's own configuration), makes the pictures on the display shell of
// the dialog kit's application and the palette boxes on it.
inline bool start(int colours)
{
    vxdl::App &a = vxdl::app();
    static const std::string dir = [] {
        std::string d = std::filesystem::temp_directory_path() / ("fmtdialogs-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    const std::string etc = build_dir() + "/etc";
    std::string config_dir = etc;
    if (colours > 0) {
        std::filesystem::copy_file(etc + "/pelxstroke.cfg", dir + "/pelxstroke.cfg",
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream(dir + "/pelx.cfg") << configuration(colours);
        config_dir = dir;
    }
    x11_GInstallDriver();
    GColourMapParams(1, 0, 1);
    const std::string cat = build_dir() + "/messages/SUN4SOLARIS/C/pelx.cat";
    if (GInitialise(config_dir.c_str(), "pelx.cfg", cat.c_str(), (etc + "/pelx.rgb").c_str()) != 0)
        return false;
    gopix_go_initialise_pixmaps(a.other, nullptr);
    dlbox_create_graph_boxes(a.other);
    return true;
}

inline void stop()
{
    dlbox_popdown_all_boxes();
    gopix_go_free_pixmaps();
    GTerminate();
    gep_GSetDriver(GDRV_X11, nullptr);
    gcolmap_GSetColourCells(nullptr);
    x11_GForgetDisplay(vxdl::app().display);
}

// Counts the X errors the server reports (the default handler would end
// the process).
struct XErrors {
    static inline int count = 0;
    XErrorHandler previous;
    XErrors() : previous(XSetErrorHandler([](Display *, XErrorEvent *) {
        count++;
        return 0;
    }))
    {
        count = 0;
    }
    ~XErrors() { XSetErrorHandler(previous); }
    int seen() const
    {
        XSync(vxdl::app().display, False);
        return count;
    }
};

inline Pixmap picture_of(Widget w)
{
    Pixmap p = 0;
    XtVaGetValues(w, XmNlabelPixmap, &p, nullptr);
    return p;
}


// ---- dialogs on the display shell ------------------------------------------------------

// Format dialogs made as start-up makes them on the display shell, each
// answering Apply, Cancel and Dismiss as the Format menu does for the
// value it was opened on: Apply stores the controls into the value, Cancel
// shows the value again, Dismiss takes the dialog down.  A suite's fixture
// derives from DisplayShell, starts the library and makes its dialogs in
// SetUpTestSuite; each test's TearDown takes them down and forgets their
// values.
class DisplayShell : public ::testing::Test {
protected:
    // The value dialog `id` was opened on (nullptr: none; Apply and Cancel
    // then touch nothing).
    static void *&registered(int id) { return values()[id]; }
    // How many times Apply or OK reached the Format menu's answer.
    static int applies() { return apply_count(); }

    // Dialog `id` made by `initialise`, created on the display shell, the
    // Format menu's answers hooked (made again: the same dialog).
    static DialogRecord *make(int id, void (*initialise)(DialogRecord *))
    {
        DialogRecord *rec = record(id);
        initialise(rec);
        rec->create(rec, vxdl::app().other);
        rec->apply = apply_notify;
        rec->reset = reset_notify;
        rec->dismiss = dismiss_notify;
        if (std::find(made().begin(), made().end(), id) == made().end())
            made().push_back(id);
        return rec;
    }
    static DialogRecord *record(int id) { return &dlmain_dialogs[static_cast<size_t>(id)]; }
    // Opens dialog `id` on a value, as the Format menu does, and waits until
    // it shows and `ready` (by default the dialog itself) can be seen.
    static void open(int id, void *value, Widget ready = nullptr)
    {
        registered(id) = value;
        DialogRecord *d = record(id);
        d->setval(d, value);
        d->popup(d, 0, 0, 0, 4);
        ASSERT_TRUE(vxdl::pump_until([d] { return d->widget && XtIsManaged(d->widget); }));
        ASSERT_TRUE(vxdl::wait_viewable(ready ? ready : d->widget));
    }
    static void apply(int id) { vxdl::press_box(record(id)->widget, XmDIALOG_APPLY_BUTTON); }
    static void ok(int id) { vxdl::press_box(record(id)->widget, XmDIALOG_OK_BUTTON); }

    static void TearDownTestSuite()
    {
        made().clear();
        fdtest::stop();
    }
    void TearDown() override
    {
        vxdl::cancel_pending();
        for (int id : made())
            record(id)->popdown(record(id));
        values().clear();
    }

private:
    static std::map<int, void *> &values()
    {
        static std::map<int, void *> v;
        return v;
    }
    static std::vector<int> &made()
    {
        static std::vector<int> m;
        return m;
    }
    static int &apply_count()
    {
        static int n = 0;
        return n;
    }
    static void apply_notify(DialogRecord *rec, int *done)
    {
        if (void *v = values()[rec->id])
            rec->getval(rec, v);
        apply_count()++;
        *done = 1;
    }
    static void reset_notify(DialogRecord *rec, int *done)
    {
        if (void *v = values()[rec->id])
            rec->setval(rec, v);
        *done = 1;
    }
    static void dismiss_notify(DialogRecord *rec, int *done)
    {
        rec->popdown(rec);
        *done = 1;
    }
};

}  // namespace fdtest
