// The colour-map editor on a configuration without devices, so that
// device 0 cannot be opened on its drawing area: the editor says so once
// and pointer input on the palette does nothing.  And the temporary copy is removed when the
// program exits with the editor open.

#include "fdtestkit.h"

#include "dlcme.h"
#include "vxtest_x.h"

#include <X11/extensions/XTest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

constexpr int CME = 48;
DialogRecord *rec() { return &dlmain_dialogs[CME]; }
Display *dpy() { return vxdl::app().display; }

void dismiss(DialogRecord *r, int *done)
{
    r->popdown(r);
    *done = 1;
}

TEST(ColourMapEditorWithoutDevice, SaysSoAndIgnoresThePointer)
{
    const std::string dir = fs::temp_directory_path() / ("cme-nodev-" + std::to_string(getpid()));
    fs::create_directories(dir);
    setenv("TMPDIR", dir.c_str(), 1);
    const std::string etc = fdtest::build_dir() + "/etc";
    fs::copy_file(etc + "/pelxstroke.cfg", dir + "/pelxstroke.cfg", fs::copy_options::overwrite_existing);
    std::string config = fdtest::configuration(16);
    const size_t at = config.find("devices : {");
    ASSERT_NE(at, std::string::npos);
    config.erase(at);
    std::ofstream(dir + "/pelx.cfg") << config;
    x11_GInstallDriver();
    const std::string cat = fdtest::build_dir() + "/messages/SUN4SOLARIS/C/pelx.cat";
    ASSERT_EQ(GInitialise(dir.c_str(), "pelx.cfg", cat.c_str(), (etc + "/pelx.rgb").c_str()), 0);

    dlcme_initialise_cme_dialog(rec());
    rec()->create(rec(), vxdl::app().other);
    rec()->dismiss = dismiss;
    const char *src = getenv("VX_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    ASSERT_TRUE(vxtest::override_translations(dlcme_widgets().area, std::string(src) + "/data/app-defaults/Vostrelane",
                                              "vostrelane.displayShell.cme_popup.cme.form1.frame1.cmapA.translations",
                                              "Vostrelane.TopLevelShell.XmDialogShell.XmSelectionBox.XmForm.XmFrame."
                                              "XmDrawingArea.Translations"));
    CaptureStderr();
    rec()->popup(rec(), 0, 0, 0, 4);
    ASSERT_TRUE(vxdl::wait_viewable(dlcme_widgets().area));
    vxdl::pump_idle();
    // A click on the palette, and the menu's button.
    Window child;
    int rx, ry;
    XTranslateCoordinates(dpy(), XtWindow(dlcme_widgets().area), DefaultRootWindow(dpy()), 40, 40, &rx, &ry, &child);
    XTestFakeMotionEvent(dpy(), DefaultScreen(dpy()), rx, ry, 0);
    for (unsigned b : {1u, 2u}) {
        XTestFakeButtonEvent(dpy(), b, True, 0);
        XTestFakeButtonEvent(dpy(), b, False, 0);
    }
    XSync(dpy(), False);
    vxdl::pump_idle();
    const std::string said = GetCapturedStderr();
    EXPECT_NE(said.find("Error! DlCme. Failed to initialise device\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("Failed to initialise device", said.find("Failed to initialise device") + 1),
              std::string::npos)
        << "said once: " << said;
    EXPECT_FALSE(dlcme_has_canvas());
    EXPECT_FALSE(dlcme_selection().selected);
    for (int i = 0; i < 6; i++)
        EXPECT_FALSE(XtIsSensitive(dlcme_widgets().sliders[i]));
    // The menu's items and Reset do nothing either.
    for (Widget item : dlcme_widgets().items)
        XtCallCallbacks(item, XmNactivateCallback, nullptr);
    vxdl::press_box(rec()->widget, XmDIALOG_APPLY_BUTTON);
    EXPECT_FALSE(dlcme_selection().clipped);

    // The copy made at popup goes when the program exits with the editor open.
    const std::string copy = dlcme_temp_path();
    ASSERT_FALSE(copy.empty());
    ASSERT_TRUE(fs::exists(copy));
    const pid_t pid = fork();
    if (pid == 0)
        std::exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(fs::exists(copy));
    vxdl::press_box(rec()->widget, XmDIALOG_CANCEL_BUTTON);
    fs::remove_all(dir);
}

}  // namespace
