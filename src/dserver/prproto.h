// The display-server protocol: other programs drive the display window
// over X client messages.  A client connects with "VX_CONNECT_MSG" (its
// window and its interpreter connection's ids), sends requests with
// "VX_NOTIFY_MSG" whose bodies lie in its shared buffer, and gets each
// answered with "VX_ACK_MSG" (client id, status).  The program's window is
// published in the root window's "VX_WINDOW_ID" property (prefixed by the
// `displayId` instance name).
#pragma once

#include "vxadata.h"

#include <X11/Intrinsic.h>

// Interns the atoms, installs the handler of client messages on
// `toplevel` and publishes its window.
void prproto_pr_protocol_init(AppData *resources, Widget toplevel);
// Tells every client that the server ends (status 18) and withdraws the
// window property; nothing when the protocol never started.
void prproto_pr_protocol_term();
// The display has shown the data of a request that waits for it (the
// new-data notice's receiver calls this beside the replay's).
void prproto_pr_notify_data_handled();
// The run mode changed (3 and 4 swap around a replay).
void prproto_pr_set_run_mode(int mode);
