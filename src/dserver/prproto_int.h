// What the protocol's handler and its requests share.
#pragma once

#include "prrecord.h"
#include "vxadata.h"

#include <X11/Intrinsic.h>

#include <string>
#include <sys/types.h>

struct PrConnection {
    int cid = 0;
    Window window = 0;        // acknowledgements go here
    pid_t pid = 0;            // the client's interpreter, 0: shared segment only
    int msqid = -1, shmid = -1;
    bool named = false;       // the user name was filled at the first request
    std::string user, database;
    Window draw_window = 0;   // run mode 6: the client's window graphs are drawn into
    // The server asked to hear of the client window's structure (its
    // destruction ends the connection) and should stop when it leaves.
    bool watching = false;
};

struct PrState {
    AppData *resources = nullptr;
    Widget toplevel = nullptr;
    Display *display = nullptr;
    int run_mode = 0;
    bool graphics_server = false;  // run mode not 0
    bool executing_proc = false;
    int query_cid = -1, buffer_size = 0;
    int last_codes[3] = {0, 0, 0};  // query, database and filer codes for request 40
    bool raised_once = false;
    volatile int data_handled = 0;
};
extern PrState pr;

// Handles one request of a connection on its record; returns the status.
// Request 20 acknowledges itself and may end the program; `acknowledged`
// is then set.
int prrequest_handle(PrConnection &c, vxmsg &m, bool *acknowledged);
// Removes a connection (request 20).
void prproto_remove_connection(int cid);
// The connections left.
int prproto_connection_count();
// Whether a window (ours or a client's) is shown: it and every window
// above it mapped.  False for a window that is gone.
bool prproto_window_viewable(Window w);
// Whether the canvas is shown: viewable and with some part on the screen.
bool prproto_canvas_shown(Widget canvas);
// Around a request's wait for a click on the canvas: the wait is ended
// when the canvas stops being shown (whatever made it so), when the
// window of the client that waits (`client`) is gone, or when another
// client asks to show or hide the display (that request is handled right
// after this one).  End tells whether the wait was ended so.
void prproto_begin_point_wait(Widget canvas, Window client);
bool prproto_end_point_wait();
// A connection's request record read from its shared buffer; false when
// the buffer cannot be read.
bool prrequest_read_record(const PrConnection &c, vxmsg &m);
// Sends the acknowledgement; false when the client's window is gone (the
// connection of that id and window is then dropped).
bool prproto_acknowledge(int cid, Window window, int status);
// Ends the shared buffer's use by the request: the record is copied back,
// then the graph state written.
void prproto_finish_record(const vxmsg &m);
