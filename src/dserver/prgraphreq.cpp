// The display-server's graph requests (50-60): graphs named by their ids,
// placed in percent of the canvas, their properties, data drawn from a
// query or from the client's own buffer, formats and the value cursor.

#include "dsbuffer.h"
#include "dsmgr.h"
#include "dsvmsgs.h"
#include "dygrph.h"
#include "dymain.h"
#include "dyzoom.h"
#include "gomain.h"
#include "goprop.h"
#include "gotvar.h"
#include "mndy.h"
#include "mngfile.h"
#include "mngraph.h"
#include "prproto_int.h"
#include "qymgr.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void say(const std::string &text)
{
    fputs(text.c_str(), stderr);
    fflush(stderr);
}

nl_catd catd() { return pr.resources ? pr.resources->catd : reinterpret_cast<nl_catd>(-1); }

uint64_t id_of(const GoGraph *g) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(g)); }

// The graph a client names: its id is compared with the graph list's,
// never taken for an address.  `serial` (when not 0) is the graph's
// number in the run as it was taken before a wait: a graph made since
// where the one named lay is not it.
GoGraph *graph_of(uint64_t id, uint64_t serial = 0)
{
    if (id == 0)
        return nullptr;
    int count = 0;
    dygraph_dy_get_graph_state(&count, nullptr, nullptr, nullptr);
    std::vector<GoGraph *> ids(static_cast<size_t>(count));
    if (count > 0)
        dygraph_dy_get_graph_ids(ids.data());
    for (GoGraph *g : ids)
        if (id_of(g) == id)
            return serial == 0 || g->serial == serial ? g : nullptr;
    return nullptr;
}

GoGraph *select_graph(const vxmsg &m)
{
    GoGraph *g = graph_of(pr_get_id(m, prbody::ID));
    if (!g || !dygraph_dy_select_graph(g, 1))
        return nullptr;
    return g;
}

// Percent to pixels over the canvas, or false (status 1).
bool to_pixels(const int32_t percent[4], int pixels[4])
{
    if (!pr_geometry_valid(percent[0], percent[1], percent[2], percent[3]))
        return false;
    int w = 0, h = 0;
    dymain_dy_get_canvas_size(&w, &h);
    return pr_percent_to_pixels(percent, w, h, pixels);
}

// The new data of a drawing request reaches the display through its
// notice: the request waits for it, or not at all when the data was
// refused.  Other clients' requests meanwhile are answered busy (the
// handler's nested dispatch).
void wait_for_display()
{
    qymgr_qy_wait_for_data_handled(&pr.data_handled);
}

// Rows shown and the graph keeping them (requests 55 and 59), judged by
// the dataset this request made: a query that delivered nothing, or data
// that was refused, leaves the current dataset as it was: no data.  Rows
// the graph's kind does not draw (a number beside a text for horizontal
// bars, one row where a line needs two), an axis the data's range cannot
// be drawn on (too short, or its scaling stopped on an arithmetic error),
// or a draw the kind stopped short (a contour map's grid that could not be
// completed) are refused, not done, though the display took them (under
// -tsledit its box said why).  The graph is
// found again by its id: the waits before run the event loop, in which the
// user may have done away with it (a new view), and then it is gone.
int after_data(uint64_t id, uint64_t serial, int keep)
{
    GoGraph *g = graph_of(id, serial);
    if (!g)
        return PR_NO_GRAPH;
    if (!qymgr_qy_returned_data() || qymgr_qy_rows() <= 0 || dsmgr_ds_new_rows() <= 0)
        return PR_NO_DATA;
    if (dygrph_dy_graph_mode() &&
        (!dygrph_dy_graph_dataset_compatible(g, dsmgr_ds_current(), 0) || gomain_go_rows_refused(g) ||
         gostat_go_axis_too_short(g) || gomain_go_draw_refused(g)))
        return PR_DISPLAY_REFUSED;
    if (!keep)
        return PR_OK;
    if (dsmgr_ds_check_datanull())
        return PR_NO_DATA;
    if (!dygrph_dy_keep_graph())
        return PR_DISPLAY_REFUSED;
    dsmgr_ds_retain();
    return PR_OK;
}

// How many instances a property has by its qualifier kind (0: any).
int instances(int kind)
{
    switch (kind) {
    case GQ_SINGLE: return 1;
    case GQ_OBJECT: return 0;
    default: return kind;
    }
}

struct PropValue {
    int32_t i = 0;
    double d = 0;
    std::string text;
    const void *address(int type) const
    {
        return type == GT_DOUBLE ? static_cast<const void *>(&d)
               : type == GT_TEXT ? static_cast<const void *>(text.c_str())
                                 : static_cast<const void *>(&i);
    }
};

}  // namespace

int prgraph_gnew(PrConnection &, vxmsg &m)
{
    int32_t percent[4];
    for (int i = 0; i < 4; i++)
        percent[i] = pr_get_int(m, prbody::RECT + 4 * size_t(i));
    int pixels[4];
    if (!to_pixels(percent, pixels))
        return PR_BAD_GEOMETRY;
    // Placed where the client says: the user draws no rectangle.
    GoGraph *g = dygrph_dy_new_graph(0, 0, 1, pixels);
    if (!g)
        return PR_DISPLAY_REFUSED;
    if (mndy_mn_output_mode() != 1)
        mndview_mn_as_graph(nullptr);
    pr_put_id(m, prbody::ID, id_of(g));
    return PR_OK;
}

int prgraph_gpos(PrConnection &, vxmsg &m)
{
    GoGraph *g = select_graph(m);
    if (!g)
        return PR_NO_GRAPH;
    int32_t now[4] = {0, 0, 0, 0};
    dygraph_dy_get_percent_values(g, now);
    int32_t percent[4];
    for (int i = 0; i < 4; i++) {
        percent[i] = pr_get_int(m, prbody::RECT + 4 * size_t(i));
        if (percent[i] == -1)
            percent[i] = now[i];
    }
    int pixels[4];
    if (!to_pixels(percent, pixels))
        return PR_BAD_GEOMETRY;
    // Unchanged percentages keep the graph's own pixels.
    const int own[4] = {g->x, g->y, g->width, g->height};
    for (int i = 0; i < 4; i++)
        if (pr_get_int(m, prbody::RECT + 4 * size_t(i)) == -1)
            pixels[i] = own[i];
    dygraph_dy_explicit_pos_graph(g, 1, pixels);
    return PR_OK;
}

int prgraph_gload(PrConnection &, vxmsg &m)
{
    std::string name;
    if (!select_graph(m))
        return PR_NO_GRAPH;
    if (!pr_get_text(m, prbody::GLOAD_NAME, prbody::GLOAD_NAME_SIZE, name))
        return PR_NOT_POSSIBLE;
    switch (mngraph_mn_load_graph_format(name.c_str())) {
    case 0: return PR_OK;
    case 1: return PR_FORMAT_NOT_FOUND;
    case 2: return PR_FORMAT_UNREADABLE;
    default: return PR_DISPLAY_REFUSED;
    }
}

int prgraph_gsetprop(PrConnection &, vxmsg &m)
{
    GoGraph *g = select_graph(m);
    if (!g)
        return PR_NO_GRAPH;
    const int property = pr_get_int(m, prbody::PROP_NUMBER);
    const int qualifier = pr_get_int(m, prbody::PROP_QUALIFIER);
    const int redraw = pr_get_int(m, prbody::PROP_REDRAW);
    if (property != 32767) {
        const char *name = nullptr;
        int kind = 0, access = 0, type = 0;
        if (!goprop_go_inquire_property(property, &name, &kind, &access, &type) || access == GA_NOT_SAVED)
            return PR_BAD_PROPERTY;
        const int n = instances(kind);
        if (qualifier < 0 || (n > 0 && qualifier >= n))
            return PR_VALUE_REFUSED;
        PropValue v;
        if (type == GT_DOUBLE)
            v.d = pr_get_double(m, prbody::PROP_VALUE);
        else if (type == GT_TEXT) {
            if (!pr_get_text(m, prbody::PROP_VALUE, prbody::PROP_VALUE_SIZE, v.text))
                return PR_NOT_POSSIBLE;
        } else
            v.i = static_cast<int32_t>(static_cast<uint64_t>(pr_get_long(m, prbody::PROP_VALUE)) & 0xffffffffu);
        if (!goprop_go_check_property_value(g, property, qualifier, v.address(type)))
            return PR_VALUE_REFUSED;
        goprop_go_set_property(g, property, qualifier, v.address(type));
    }
    int kind_changed = 0;
    if (!dygrph_dy_notify_property_change(redraw ? 1 : 0, property == GP_GRAPHTYPE ? 1 : 0, &kind_changed))
        return PR_DISPLAY_REFUSED;
    return PR_OK;
}

int prgraph_ggetprop(PrConnection &, vxmsg &m)
{
    GoGraph *g = select_graph(m);
    if (!g)
        return PR_NO_GRAPH;
    const int property = pr_get_int(m, prbody::PROP_NUMBER);
    const int qualifier = pr_get_int(m, prbody::PROP_QUALIFIER);
    const char *name = nullptr;
    int kind = 0, access = 0, type = 0;
    if (!goprop_go_inquire_property(property, &name, &kind, &access, &type))
        return PR_BAD_PROPERTY;
    const int n = instances(kind);
    if (qualifier < 0 || (n > 0 && qualifier >= n))
        return PR_VALUE_REFUSED;
    if (type == GT_SHORT)
        return PR_OK;
    // The data reader of a kind is no value a client can take.
    const void *value = property == GP_DATAFUNC ? nullptr : goprop_go_property(g, property, qualifier, 0);
    if (type == GT_DOUBLE)
        pr_put_double(m, prbody::PROP_VALUE, value ? *static_cast<const double *>(value) : 0.0);
    else if (type == GT_TEXT)
        pr_put_text(m, prbody::PROP_VALUE, prbody::PROP_VALUE_SIZE, value ? static_cast<const char *>(value) : "");
    else
        pr_put_long(m, prbody::PROP_VALUE, value ? *static_cast<const int32_t *>(value) : 0);
    return PR_OK;
}

int prgraph_gdraw(PrConnection &, vxmsg &m)
{
    const uint64_t id = pr_get_id(m, prbody::ID);
    GoGraph *g = graph_of(id);
    if (!g || !dygraph_dy_is_focussed_graph(g))
        return PR_NOT_FOCUSSED;
    if (dygrph_dy_maximised_graph() && dygrph_dy_maximised_graph() != g)
        dygrph_dy_restore_graph(1);
    if (!dygraph_dy_select_graph(g, 1))
        return PR_NO_GRAPH;
    std::string text;
    if (!pr_get_text(m, prbody::GDRAW_TEXT, prbody::GDRAW_TEXT_SIZE, text))
        return PR_NOT_POSSIBLE;
    const int keep = pr_get_int(m, prbody::GDRAW_KEEP);
    const uint64_t serial = g->serial;
    pr.data_handled = 0;
    qymgr_qy_query(text.c_str(), QY_BGROUND, QY_FULL, QY_IGNORE);
    if (qymgr_qy_returned_data())
        wait_for_display();
    if (!qymgr_qy_ok())
        return graph_of(id, serial) ? PR_QUERY_FAILED : PR_NO_GRAPH;
    return after_data(id, serial, keep);
}

int prgraph_gstat(PrConnection &, vxmsg &m)
{
    GoGraph *g = select_graph(m);
    if (!g)
        return PR_NO_GRAPH;
    int32_t percent[4] = {0, 0, 0, 0};
    dygraph_dy_get_percent_values(g, percent);
    pr_put_short(m, prbody::GSTAT_X, static_cast<int16_t>(percent[0]));
    pr_put_short(m, prbody::GSTAT_Y, static_cast<int16_t>(percent[1]));
    pr_put_short(m, prbody::GSTAT_W, static_cast<int16_t>(percent[2]));
    pr_put_short(m, prbody::GSTAT_H, static_cast<int16_t>(percent[3]));
    return PR_OK;
}

int prgraph_gsave(PrConnection &, vxmsg &m)
{
    GoGraph *g = select_graph(m);
    if (!g)
        return PR_NO_GRAPH;
    std::string name;
    if (!pr_get_text(m, prbody::GSAVE_NAME, prbody::GSAVE_NAME_SIZE, name))
        return PR_NOT_POSSIBLE;
    const int place = pr_get_int(m, prbody::GSAVE_PLACE);
    const int where = place == 0 ? 1 : place == 1 ? 0 : 2;
    switch (mngraph_mn_save_graph_format(g, name.c_str(), where)) {
    case 0: return PR_OK;
    case 1: return PR_NOT_POSSIBLE;
    default: return PR_SAVE_FAILED;
    }
}

int prgraph_gcursor(PrConnection &c, vxmsg &m)
{
    const uint64_t id = pr_get_id(m, prbody::ID);
    GoGraph *g = graph_of(id);
    if (id != 0 && !g)
        return PR_NO_GRAPH;
    const uint64_t serial = g ? g->serial : 0;
    if (pr.run_mode == RUN_TSL_NOWIN)
        return PR_NOT_POSSIBLE;
    // The point is a click on the canvas.  While the display is not shown
    // (a client unmapped it, the user iconified it, it lies off the screen)
    // no one can make one, and the wait would keep every other client at
    // busy: it is not begun, and it ends when the display leaves the
    // screen, when the client that asked is gone, or when another client
    // asks to show or hide it.
    Widget canvas = dymain_dy_canvas();
    if (!prproto_canvas_shown(canvas))
        return PR_NOT_POSSIBLE;
    double v[3] = {0, 0, 0};
    prproto_begin_point_wait(canvas, c.window);
    const int taken = dygraph_dy_use_cursor_once(g, &v[0], &v[1], &v[2]);
    if (prproto_end_point_wait() && taken != 0)
        return PR_NOT_POSSIBLE;
    // The graph named may have gone during the wait (a new view).
    if (id != 0 && !graph_of(id, serial))
        return PR_NO_GRAPH;
    switch (taken) {
    case 0:
        for (int i = 0; i < 3; i++)
            pr_put_double(m, prbody::GCURSOR_VALUES + 8 * size_t(i), v[i]);
        return PR_OK;
    case 1: return PR_CURSOR_1;
    default: return PR_CURSOR_2;
    }
}

int prgraph_gdata(PrConnection &c, vxmsg &m)
{
    const uint64_t id = pr_get_id(m, prbody::ID);
    GoGraph *g = select_graph(m);
    if (!g)
        return PR_NO_GRAPH;
    if (!dygraph_dy_is_focussed_graph(g))
        return PR_NOT_FOCUSSED;
    const int keep = pr_get_int(m, prbody::GDATA_KEEP);
    const int rows = pr_get_int(m, prbody::GDATA_ROWS);
    const int bytes = pr_get_int(m, prbody::GDATA_BYTES);
    const unsigned char *buffer = static_cast<const unsigned char *>(qymgr_qy_buffer());
    if (!buffer || !pr_data_sizes_valid(rows, bytes, qymgr_qy_buffer_size()))
        return PR_NOT_POSSIBLE;
    // The client's bytes are copied before they are checked: the client
    // can write its segment at any time, and what was checked must be
    // what is read.  Eight-byte units keep the rows' values aligned.
    std::vector<uint64_t> copy((static_cast<size_t>(bytes) + 7) / 8 + 1, 0);
    memcpy(copy.data(), buffer + PR_DATA_OFFSET, static_cast<size_t>(bytes));
    {
        DozReader check(copy.data(), static_cast<size_t>(bytes));
        DsBufferHead head;
        if (dsbuf_check(check, rows, bytes, head) != DS_BUF_OK) {
            say(vx_msgf(catd(), DSV_DATA_REFUSED, c.cid));
            return PR_NO_DATA;
        }
    }
    const uint64_t serial = g->serial;
    pr.data_handled = 0;
    qymgr_qy_fake_query(copy.data(), rows, bytes);
    if (qymgr_qy_returned_data())
        wait_for_display();
    return after_data(id, serial, keep);
}

int prgraph_gnameval(PrConnection &, vxmsg &m)
{
    GoGraph *g = select_graph(m);
    if (!g)
        return PR_NO_GRAPH;
    std::string name, value;
    if (!pr_get_text(m, prbody::GNAMEVAL_NAME, prbody::GNAMEVAL_NAME_SIZE, name) ||
        !pr_get_text(m, prbody::GNAMEVAL_VALUE, prbody::GNAMEVAL_VALUE_SIZE, value))
        return PR_NOT_POSSIBLE;
    gotvar_go_set_name_value(g, name.c_str(), value.c_str());
    return PR_OK;
}
