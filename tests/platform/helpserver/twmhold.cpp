// Loaded into twm (LD_PRELOAD) by the help server's window-manager test.
// twm frames and maps a window as it handles the window's MapRequest, and
// finishes taking it on when it reads the MapNotify that follows: the
// handler for that begins by grabbing the server.  While the file named by
// VX_TWM_HOLD exists and the window whose number it holds is shown, twm
// waits at its next grab, just before that (the grab not yet made, so
// that other clients go on), with "<file>.held" made for the test to see;
// it goes on once the file is gone, or after a minute.  A busy machine
// gives twm the same delay there by chance.

#include <X11/Xlib.h>

#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

bool held_window_shown(Display *d, const char *hold)
{
    unsigned long window = 0;
    if (!(std::ifstream(hold) >> window) || !window)
        return false;
    XWindowAttributes a;
    return XGetWindowAttributes(d, static_cast<Window>(window), &a) && a.map_state == IsViewable;
}

}  // namespace

extern "C" int XGrabServer(Display *d)
{
    using Real = int (*)(Display *);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XGrabServer"));
    const char *hold = getenv("VX_TWM_HOLD");
    if (hold && access(hold, F_OK) == 0 && held_window_shown(d, hold)) {
        const std::string held = std::string(hold) + ".held";
        const int fd = open(held.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0)
            close(fd);
        for (int waited = 0; waited < 60000 && access(hold, F_OK) == 0; waited++)
            usleep(1000);
        unlink(held.c_str());
    }
    return real ? real(d) : 0;
}
