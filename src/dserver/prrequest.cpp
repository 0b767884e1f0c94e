// The display-server requests: the attach-handle-detach cycle of one
// request and the handler of each request type.

#include "dlmess.h"
#include "dsmgr.h"
#include "dsvmsgs.h"
#include "dygrph.h"
#include "dymain.h"
#include "dyprint.h"
#include "dytab.h"
#include "dyzoom.h"
#include "gomain.h"
#include "goprop.h"
#include "gotvar.h"
#include "mncmap.h"
#include "mndy.h"
#include "mngfile.h"
#include "mngraph.h"
#include "mnmisc.h"
#include "mnprint.h"
#include "mnproc.h"
#include "prexec.h"
#include "prproto.h"
#include "prproto_int.h"
#include "qychk.h"
#include "qymgr.h"

#include <Xm/Xm.h>
#include <X11/Shell.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/shm.h>
#include <unistd.h>
#include <vector>

namespace {

void say(const std::string &text)
{
    fputs(text.c_str(), stderr);
    fflush(stderr);
}
nl_catd catd() { return pr.resources ? pr.resources->catd : reinterpret_cast<nl_catd>(-1); }

// ---- graphs by id ---------------------------------------------------------------------

uint64_t id_of(const GoGraph *g) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(g)); }

// ---- the display and hardcopy requests ------------------------------------------------

int r_procedure(PrConnection &c, vxmsg &m)
{
    std::string name, csv;
    if (!pr_get_text(m, prbody::PROC_FILE, prbody::PROC_FILE_SIZE, name) ||
        !pr_get_text(m, prbody::PROC_CSV, prbody::PROC_CSV_SIZE, csv))
        return PR_NOT_POSSIBLE;
    const int flags = pr_get_int(m, prbody::PROC_FLAGS);
    mnproc_set_proc_dirs(c.user.c_str(), c.database.c_str());
    pr.executing_proc = true;
    const int mode = pr.run_mode;
    const int saved_errors = dlmess_dialog_get_error_mode();
    dlmess_dialog_set_error_mode(0);
    // Flag 1: no prompts; flag 2: run mode 3 lowered to 4 during the
    // replay.  Comma-separated output goes to the path the request gives,
    // and only when it gives one.
    const int r = mnproc_mn_execute_proc(name.c_str(), 0, flags & 1 ? 1 : 0, flags & 2 ? 1 : 0, csv.empty() ? 0 : 1,
                                         csv.c_str());
    dlmess_dialog_set_error_mode(saved_errors);
    // A replay that lowered run mode 3 to 4 gives it back.
    if (pr.run_mode != mode && mnp_graph.run_mode_changed)
        mnp_graph.run_mode_changed(mode);
    pr.executing_proc = false;
    // A replay that stopped at a failing query (its client's interpreter
    // gone, say) did not do what the procedure asks: no box said so here.
    if (r == 0)
        return prexec_pr_stopped_at_failed_query() ? PR_PROC_FAILED : PR_OK;
    if (r == 2) {
        dsmgr_ds_clear();
        if (mndy_mn_output_mode() == 1)
            dygrph_dy_clear_graph(1, 0);
        else
            mngraph_mn_new_view(0, 0);
    }
    return r == 1 ? PR_PROC_NOT_FOUND : PR_PROC_FAILED;
}

int r_dop(PrConnection &, vxmsg &m)
{
    Widget shell = pr.toplevel;
    switch (pr_get_int(m, prbody::DOP_OPERATION)) {
    case 0: return PR_OK;
    case 1: mngraph_mn_new_view(0, 0); return PR_OK;
    case 2: dymain_dy_refresh_display(); return PR_OK;
    case 3: {
        if (mndy_mn_output_mode() != 1)
            return PR_OK;
        // The capture reads the pixels of the window shown: the client's
        // window in run mode 6, else the canvas.  A window that is not
        // shown has none, and its capture would be an empty file.
        Widget canvas = dymain_dy_canvas();
        const Window client = pr.run_mode == RUN_TSL_NOWIN ? static_cast<Window>(gomain_go_get_wid()) : 0;
        const Window captured = client ? client : (canvas && XtIsRealized(canvas) ? XtWindow(canvas) : 0);
        if (!prproto_window_viewable(captured))
            return PR_NOT_POSSIBLE;
        return dygrph_dy_snapshot_display() ? PR_OK : PR_NOT_POSSIBLE;
    }
    case 4: {
        // The table's print shows its box as the graph's does (where boxes
        // are shown at all: run mode 3) and fails as the graph's does.
        const int printed = mndy_mn_output_mode() == 1 ? dygrph_dy_print_graph(1) : dytab_dy_print_table(1);
        return printed ? PR_OK : PR_NOT_POSSIBLE;
    }
    case 5:
        if (pr.run_mode == RUN_TSL_NOWIN)
            return PR_NOT_POSSIBLE;
        if (pr.resources && pr.resources->nomap == 1 && !pr.raised_once) {
            pr.raised_once = true;
            XtPopup(shell, XtGrabNone);
        } else {
            pr.raised_once = true;
            XMapRaised(XtDisplay(shell), XtWindow(shell));
        }
        return PR_OK;
    case 6:
        if (pr.run_mode == RUN_TSL_NOWIN)
            return PR_NOT_POSSIBLE;
        XUnmapWindow(XtDisplay(shell), XtWindow(shell));
        return PR_OK;
    default: return PR_BAD_GEOMETRY;
    }
}

int r_dstatus(PrConnection &, vxmsg &m)
{
    int x = 0, y = 0, w = 0, h = 0, unmapped = 0;
    dymain_dy_get_window_info(&x, &y, &w, &h, &unmapped);
    pr_put_int(m, prbody::DSTATUS_MODE, pr.run_mode);
    pr_put_short(m, prbody::DSTATUS_X, static_cast<int16_t>(x));
    pr_put_short(m, prbody::DSTATUS_Y, static_cast<int16_t>(y));
    pr_put_short(m, prbody::DSTATUS_W, static_cast<int16_t>(w));
    pr_put_short(m, prbody::DSTATUS_H, static_cast<int16_t>(h));
    pr_put_int(m, prbody::DSTATUS_UNMAPPED, unmapped);
    return PR_OK;
}

// A hardcopy property's value from the body: an int (the low 32 bits of
// 8 bytes), a double or a text.  False for a text not ended in its field.
struct HcValue {
    int32_t i = 0;
    double d = 0;
    std::string text;
    const void *address(int type) const
    {
        return type == HC_INTEGER ? static_cast<const void *>(&i)
               : type == HC_REAL  ? static_cast<const void *>(&d)
                                  : static_cast<const void *>(text.c_str());
    }
};

bool read_hc_value(const vxmsg &m, int type, HcValue &v)
{
    if (type == HC_INTEGER)
        v.i = static_cast<int32_t>(static_cast<uint64_t>(pr_get_long(m, prbody::HC_VALUE)) & 0xffffffffu);
    else if (type == HC_REAL)
        v.d = pr_get_double(m, prbody::HC_VALUE);
    else
        return pr_get_text(m, prbody::HC_VALUE, prbody::HC_VALUE_SIZE, v.text);
    return true;
}

int r_dsethc(PrConnection &, vxmsg &m)
{
    const int number = pr_get_int(m, prbody::HC_PROPERTY);
    const char *name = nullptr;
    int type = 0;
    if (!mnprint_mn_inquire_hardcopy_property(number, &name, &type))
        return PR_BAD_PROPERTY;
    HcValue v;
    if (!read_hc_value(m, type, v))
        return PR_NOT_POSSIBLE;
    if (!mnprint_mn_check_hardcopy_property_value(number, v.address(type)))
        return number == 3 ? PR_OK : PR_VALUE_REFUSED;
    mnprint_mn_set_hardcopy_property(number, v.address(type));
    return PR_OK;
}

int r_dgethc(PrConnection &, vxmsg &m)
{
    const int number = pr_get_int(m, prbody::HC_PROPERTY);
    const char *name = nullptr;
    int type = 0;
    if (!mnprint_mn_inquire_hardcopy_property(number, &name, &type))
        return PR_BAD_PROPERTY;
    const void *value = mnprint_mn_hardcopy_property(number, 0);
    if (!value)
        return PR_BAD_PROPERTY;
    if (type == HC_INTEGER)
        pr_put_long(m, prbody::HC_VALUE, *static_cast<const int32_t *>(value));
    else if (type == HC_REAL)
        pr_put_double(m, prbody::HC_VALUE, *static_cast<const double *>(value));
    else
        pr_put_text(m, prbody::HC_VALUE, prbody::HC_VALUE_SIZE, static_cast<const char *>(value));
    return PR_OK;
}

int r_dloadcmap(PrConnection &, vxmsg &m)
{
    std::string name;
    if (!pr_get_text(m, prbody::FILE_NAME, prbody::FILE_NAME_SIZE, name))
        return PR_NOT_POSSIBLE;
    switch (mncmap_mn_load_colourmap_file(name.c_str())) {
    case 0: return PR_OK;
    case 1: return PR_CMAP_NOT_FOUND;
    default: return PR_CMAP_UNREADABLE;
    }
}

int r_dloadhc(PrConnection &, vxmsg &m)
{
    std::string name;
    if (!pr_get_text(m, prbody::FILE_NAME, prbody::FILE_NAME_SIZE, name))
        return PR_NOT_POSSIBLE;
    switch (mnprint_mn_load_hardcopy_file(name.c_str(), 0)) {
    case 0: return PR_OK;
    case 1: return PR_HC_NOT_FOUND;
    default: return PR_HC_UNREADABLE;
    }
}

int r_tqlstatus(PrConnection &, vxmsg &m)
{
    pr_put_int(m, prbody::TQL_QUERY, pr.last_codes[0]);
    pr_put_int(m, prbody::TQL_DATABASE, pr.last_codes[1]);
    pr_put_int(m, prbody::TQL_FILER, pr.last_codes[2]);
    return PR_OK;
}

int r_dresize(PrConnection &, vxmsg &m)
{
    Widget shell = pr.toplevel;
    Position x = 0, y = 0;
    Dimension w = 0, h = 0;
    XtVaGetValues(shell, XmNx, &x, XmNy, &y, XmNwidth, &w, XmNheight, &h, nullptr);
    int32_t wanted[4];
    for (int i = 0; i < 4; i++)
        wanted[i] = pr_get_int(m, prbody::DRESIZE_RECT + 4 * size_t(i));
    Screen *screen = XtScreen(shell);
    const int sw = WidthOfScreen(screen), sh = HeightOfScreen(screen);
    PrGeometry g = pr_resize_geometry({x, y, w, h}, wanted, sw, sh);
    if (!pr_resize_size_valid(g, sw, sh))
        return PR_BAD_GEOMETRY;
    const Dimension nw = static_cast<Dimension>(g.width), nh = static_cast<Dimension>(g.height);
    if (pr.resources && pr.resources->noResize == 1)
        XtVaSetValues(shell, XmNminWidth, nw, XmNmaxWidth, nw, XmNminHeight, nh, XmNmaxHeight, nh, nullptr);
    XtVaSetValues(shell, XmNx, static_cast<Position>(g.x), XmNy, static_cast<Position>(g.y), XmNwidth, nw,
                  XmNheight, nh, nullptr);
    return PR_OK;
}

}  // namespace

// The graph requests (prgraphreq.cpp).
int prgraph_gnew(PrConnection &c, vxmsg &m);
int prgraph_gpos(PrConnection &c, vxmsg &m);
int prgraph_gload(PrConnection &c, vxmsg &m);
int prgraph_gsetprop(PrConnection &c, vxmsg &m);
int prgraph_ggetprop(PrConnection &c, vxmsg &m);
int prgraph_gdraw(PrConnection &c, vxmsg &m);
int prgraph_gstat(PrConnection &c, vxmsg &m);
int prgraph_gsave(PrConnection &c, vxmsg &m);
int prgraph_gcursor(PrConnection &c, vxmsg &m);
int prgraph_gdata(PrConnection &c, vxmsg &m);
int prgraph_gnameval(PrConnection &c, vxmsg &m);

namespace {

using PrHandler = int (*)(PrConnection &c, vxmsg &m);
struct PrEntry {
    int type;
    PrHandler handler;
};
const PrEntry requests[] = {
    {PR_PROCEDURE, r_procedure},  {PR_DOP, r_dop},           {PR_DSTATUS, r_dstatus},
    {PR_DSETHC, r_dsethc},        {PR_DGETHC, r_dgethc},     {PR_DLOADCMAP, r_dloadcmap},
    {PR_DLOADHC, r_dloadhc},      {PR_TQLSTATUS, r_tqlstatus}, {PR_GNEW, prgraph_gnew},
    {PR_GPOS, prgraph_gpos},      {PR_GLOAD, prgraph_gload}, {PR_GSETPROP, prgraph_gsetprop},
    {PR_GGETPROP, prgraph_ggetprop}, {PR_GDRAW, prgraph_gdraw}, {PR_GSTAT, prgraph_gstat},
    {PR_GSAVE, prgraph_gsave},    {PR_GCURSOR, prgraph_gcursor}, {PR_GDATA, prgraph_gdata},
    {PR_GNAMEVAL, prgraph_gnameval}, {PR_DRESIZE, r_dresize},
};

// Records each query's codes for request 40 and accepts none of them.
int keep_codes(int query, int database, int filer)
{
    pr.last_codes[0] = query;
    pr.last_codes[1] = database;
    pr.last_codes[2] = filer;
    return 1;
}

// Whether the connection's interpreter and shared buffer can be used: an
// attach that fails would end the program through the query manager.
bool usable(const PrConnection &c, vxmsg &m)
{
    if (c.pid != 0) {
        struct msqid_ds q;
        // The interpreter may run as the database account: a refusal to
        // signal it still says it is there.
        const bool gone = c.pid < 0 || (kill(c.pid, 0) != 0 && errno == ESRCH);
        if (gone || c.msqid < 0 || msgctl(c.msqid, IPC_STAT, &q) != 0)
            return false;
    } else if (pr.run_mode == RUN_INTERACTIVE || pr.run_mode == RUN_CONNECTED) {
        // With an interpreter of its own the manager borrows the client's:
        // it needs one.
        return false;
    }
    // The request's type decides the attach: read it first.
    return prrequest_read_record(c, m);
}

void first_request(PrConnection &c)
{
    if (c.named)
        return;
    c.named = true;
    if (c.pid != 0) {
        char user[64] = "", database[64] = "";
        qychk_qy_get_user_and_db_names(user, database);
        c.user = user;
        c.database = database;
    } else {
        c.user = "VXAPI";
        c.database = "<NODB>";
    }
}

// Request 20: the client leaves.  The last client of a graphics server
// ends the program, after its acknowledgement.
int dterm(PrConnection &c, vxmsg &m, bool *acknowledged)
{
    if (!pr.graphics_server)
        mngraph_mn_new_view(0, 0);
    prproto_remove_connection(c.cid);
    if (!pr.graphics_server || prproto_connection_count() > 0)
        return PR_OK;
    prproto_finish_record(m);
    qymgr_qy_term();
    prproto_pr_protocol_term();
    prproto_acknowledge(c.cid, c.window, PR_OK);
    *acknowledged = true;
    sleep(1);
    if (mn_hooks.exit)
        mn_hooks.exit();
    exit(0);
}

}  // namespace

bool prrequest_read_record(const PrConnection &c, vxmsg &m)
{
    struct shmid_ds ds;
    if (c.shmid < 0 || shmctl(c.shmid, IPC_STAT, &ds) != 0 || ds.shm_segsz < PR_RECORD_SIZE)
        return false;
    void *at = shmat(c.shmid, nullptr, SHM_RDONLY);
    if (at == reinterpret_cast<void *>(-1))
        return false;
    const bool ok = pr_copy_record(m, at, ds.shm_segsz);
    shmdt(at);
    return ok;
}

void prproto_finish_record(const vxmsg &m)
{
    void *buffer = qymgr_qy_buffer();
    const int size = qymgr_qy_buffer_size();
    if (!buffer || size < static_cast<int>(PR_RECORD_SIZE))
        return;
    // The copy spans the state block: it goes first.
    memcpy(buffer, &m, PR_RECORD_SIZE);
    int count = 0, keeps = 0;
    GoGraph *selected = nullptr, *focussed = nullptr;
    dygraph_dy_get_graph_state(&count, &selected, &focussed, &keeps);
    std::vector<GoGraph *> graphs(static_cast<size_t>(count));
    if (count > 0)
        dygraph_dy_get_graph_ids(graphs.data());
    std::vector<uint64_t> ids;
    for (GoGraph *g : graphs)
        ids.push_back(id_of(g));
    pr_write_state(buffer, static_cast<size_t>(size), count, id_of(selected), id_of(focussed), keeps, ids.data());
}

int prrequest_handle(PrConnection &c, vxmsg &m, bool *acknowledged)
{
    *acknowledged = false;
    if (!usable(c, m)) {
        say(vx_msgf(catd(), DSV_CANNOT_ATTACH, c.cid));
        return PR_NOT_POSSIBLE;
    }
    const int type = m.type;
    // The record as the attach copies it, terminated.
    struct {
        vxmsg m;
        char end;
    } record{};
    // What passed the checks above may still be refused (the interpreter
    // cannot be reached, the segment not written): this client is told,
    // and the program serves on.
    if (!qymgr_qy_attach(pr.resources, c.pid, c.msqid, c.shmid, &record.m, PR_RECORD_SIZE,
                         type == PR_PROCEDURE || type == PR_GDRAW)) {
        say(vx_msgf(catd(), DSV_CANNOT_ATTACH, c.cid));
        return PR_NOT_POSSIBLE;
    }
    m = record.m;
    pr.query_cid = qymgr_qy_connection();
    pr.buffer_size = qymgr_qy_buffer_size();
    first_request(c);
    mngraph_mn_set_graph_dirs(c.user.c_str());
    mncmap_mn_set_colourmap_dirs(c.user.c_str());
    gomain_go_set_wid(c.draw_window);
    const int saved_errors = dlmess_dialog_get_error_mode();
    dlmess_dialog_set_error_mode(pr.run_mode == RUN_TSL_EDIT ? 1 : 0);
    qymgr_qy_set_error_filter(keep_codes);

    int status = PR_OK;
    if (m.type == PR_DTERM) {
        status = dterm(c, m, acknowledged);
    } else {
        const PrEntry *entry = nullptr;
        for (const PrEntry &e : requests)
            if (e.type == m.type)
                entry = &e;
        if (entry) {
            status = entry->handler(c, m);
        } else {
            say(vx_msgf(catd(), DSV_UNKNOWN_TYPE));
            status = PR_NOT_POSSIBLE;
        }
    }
    prproto_finish_record(m);
    qymgr_qy_set_error_filter(nullptr);
    qymgr_qy_term();
    // The query window's own boxes are shown again.
    if (!pr.graphics_server)
        dlmess_dialog_set_error_mode(saved_errors);
    // Request 20 answers for itself: its connection is gone by now.
    if (m.type == PR_DTERM && !*acknowledged) {
        prproto_acknowledge(c.cid, c.window, status);
        *acknowledged = true;
    }
    return status;
}
