// Run mode 6: the program shows no window; each client names the window
// graphs are drawn into in the root window's "VX_CLIENT_ID" property when
// it connects.  The drawing is read back from the client's window.

#include "dserverkit.h"

#include <X11/Xutil.h>

using namespace std::chrono_literals;
using vxclient::Client;

namespace {

void set_client_id(Display *dpy, Window w)
{
    Atom a = XInternAtom(dpy, "VX_CLIENT_ID", False);
    if (w) {
        unsigned long v = w;
        XChangeProperty(dpy, DefaultRootWindow(dpy), a, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(&v), 1);
    } else {
        XDeleteProperty(dpy, DefaultRootWindow(dpy), a);
    }
    XSync(dpy, False);
}

// Pixels of the window's area that are not its black background.
long drawn_pixels(Display *dpy, Window w, int width, int height)
{
    XImage *im = XGetImage(dpy, w, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!im)
        return -1;
    long n = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (XGetPixel(im, x, y) != 0)
                n++;
    XDestroyImage(im);
    return n;
}

TEST(DisplayServerNoWindow, GraphsAreDrawnIntoTheClientsWindow)
{
    auto server = dskit::start({"-tslnowin"}, "nowin");
    ASSERT_TRUE(server->running());
    // Without the property a client cannot be served.
    Client lost;
    set_client_id(lost.dpy, 0);
    EXPECT_EQ(lost.connect(server->instance), 10);

    Client c(1 << 16);
    ASSERT_TRUE(c.ready());
    const int W = 400, H = 300;
    Window target = XCreateSimpleWindow(c.dpy, DefaultRootWindow(c.dpy), 0, 0, W, H, 0, 0, 0);
    XSelectInput(c.dpy, target, ExposureMask);
    XMapWindow(c.dpy, target);
    XEvent e;
    ASSERT_TRUE(vxtest::wait_for([&] { return XCheckWindowEvent(c.dpy, target, ExposureMask, &e) == True; }, 60s));
    set_client_id(c.dpy, target);
    ASSERT_EQ(c.connect(server->instance), 0);
    EXPECT_EQ(drawn_pixels(c.dpy, target, W, H), 0);

    c.clear();
    c.type(dskit::GNEW);
    c.put32(8, 0);
    c.put32(12, 0);
    c.put32(16, 100);
    c.put32(20, 100);
    ASSERT_EQ(c.request(), 0) << server->child().err();
    const uint64_t graph = c.get64(0);
    const std::vector<unsigned char> data = dskit::full_buffer({{1, 5}, {2, 9}, {3, 2}, {4, 7}});
    c.clear();
    c.type(dskit::GDATA);
    c.put64(0, graph);
    c.put32(12, 4);
    c.put32(16, static_cast<int32_t>(data.size()));
    memcpy(c.shm + 4096, data.data(), data.size());
    ASSERT_EQ(c.request(), 0) << server->child().err();
    XSync(c.dpy, False);
    EXPECT_GT(drawn_pixels(c.dpy, target, W, H), 1000);

    // What needs the program's own window is refused.
    struct {
        int16_t type;
        int32_t op;
        int status;
    } refused[] = {{dskit::GCURSOR, 0, 10}, {dskit::DOP, 5, 10}, {dskit::DOP, 6, 10}};
    for (const auto &r : refused) {
        c.clear();
        c.type(r.type);
        if (r.type == dskit::GCURSOR)
            c.put64(0, graph);
        else
            c.put32(0, r.op);
        EXPECT_EQ(c.request(), r.status) << r.type;
    }
    c.clear();
    c.type(dskit::DSTATUS);
    EXPECT_EQ(c.request(), 0);
    EXPECT_EQ(c.get32(0), 6);
    EXPECT_EQ(c.get32(12), 1);  // the program's window is not mapped
    set_client_id(c.dpy, 0);
    XDestroyWindow(c.dpy, target);
    dskit::stop(*server);
}

}  // namespace
