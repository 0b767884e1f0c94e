// Schema editors open beside the table they edit (see dlbeside.h).

#include "dlbeside.h"

#include "dlmain.h"
#include "obdict.h"
#include "wsdict.h"
#include "wsmain.h"
#include "wsobj.h"

#include <Xm/Xm.h>

#include <algorithm>

namespace {

// True only when the w by h box at (x, y) overlaps `r`. The tests are strict, so boxes that merely
// touch edges do not meet. A rectangle with zero width or height meets nothing, so a zeroed `keep`
// blocks no place.
bool meets(int x, int y, int w, int h, const XRectangle &r)
{
    return r.width > 0 && r.height > 0 && x < r.x + r.width && r.x < x + w && y < r.y + r.height && r.y < y + h;
}

}  // namespace

bool dlbeside_place(const XRectangle &avoid, const XRectangle &keep, int width, int height, int screen_width,
                    int screen_height, int *x, int *y)
{
    constexpr int GAP = 8;
    const int right = avoid.x + avoid.width, bottom = avoid.y + avoid.height;
    // The side tries use the table's top, clamped so that a dialog of this height still fits on
    // the screen. For example, with a screen 1024 high, a dialog 300 high and avoid.y 900, top is
    // 724.
    const int top = std::clamp<int>(avoid.y, 0, std::max(0, screen_height - height));
    // The same clamp across the screen gives the left edge shared by the below and above tries.
    const int left = std::clamp<int>(avoid.x, 0, std::max(0, screen_width - width));
    // The tries in order: right of the box, left of it, below it and above it, each 8 pixels
    // clear. The first one accepted wins.
    const int tries[4][2] = {{right + GAP, top}, {avoid.x - width - GAP, top}, {left, bottom + GAP},
                             {left, avoid.y - height - GAP}};
    for (const auto &t : tries) {
        // Along the side, moved off Run when it stands in the way.
        for (int shift : {0, 1}) {
            int tx = t[0], ty = t[1];
            if (shift && meets(tx, ty, width, height, keep)) {
                // The first two tries lie beside the box, so they step down below Run. The last
                // two lie over or under it, so they step right of Run.
                if (&t - tries < 2)
                    ty = keep.y + keep.height + GAP;
                else
                    tx = keep.x + keep.width + GAP;
            }
            // A place is taken only when it lies wholly on the screen and meets neither the
            // table's box nor Run. The unshifted place is tried before the shifted one.
            if (tx >= 0 && ty >= 0 && tx + width <= screen_width && ty + height <= screen_height &&
                !meets(tx, ty, width, height, avoid) && !meets(tx, ty, width, height, keep)) {
                *x = tx;
                *y = ty;
                return true;
            }
        }
    }
    return false;
}

// Resolves the table to its box on the canvas and clips that box to the visible area. It converts
// the result to root coordinates, adds Run's root rectangle, and gives both to dlbeside_place with
// the dialog's size.
bool dlbeside_table_place(Widget dialog, const char *table, int *x, int *y)
{
    DictRelation *r = table && *table ? obdict_ob_find_table(table) : nullptr;
    const QueryObject *t = r ? r->table_object : nullptr;
    Widget canvas = wsmain_ws_canvas();
    if (!t || !dialog || !canvas || !XtIsRealized(canvas))
        return false;
    // The part of the table's box in view.
    const ObBox v = wsmain_ws_visible_box(), &o = t->outer;
    const int cx0 = std::max(o.x, v.x), cy0 = std::max(o.y, v.y);
    const int cx1 = std::min(o.x + o.width, v.x + v.width), cy1 = std::min(o.y + o.height, v.y + v.height);
    // An empty clip means no part of the table is in view, so nothing is placed.
    if (cx1 <= cx0 || cy1 <= cy0)
        return false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    wsmain_ws_canvas_to_root(cx0, cy0, &x0, &y0);
    wsmain_ws_canvas_to_root(cx1, cy1, &x1, &y1);
    const XRectangle avoid{static_cast<short>(x0), static_cast<short>(y0), static_cast<unsigned short>(x1 - x0),
                           static_cast<unsigned short>(y1 - y0)};
    XRectangle keep{};
    Widget run = wsmain_ws_run_button();
    int rx = 0, ry = 0;
    // Run is kept clear only when it is managed and its root place is known. Otherwise `keep`
    // stays all zero, which meets nothing.
    if (run && XtIsManaged(run) && dlmain_root_place(run, 0, 0, &rx, &ry)) {
        Dimension rw = 0, rh = 0;
        XtVaGetValues(run, XmNwidth, &rw, XmNheight, &rh, nullptr);
        keep = {static_cast<short>(rx), static_cast<short>(ry), rw, rh};
    }
    // The dialog's size: its own once shown, else what it asks for.
    Dimension w = 0, h = 0;
    XtVaGetValues(dialog, XmNwidth, &w, XmNheight, &h, nullptr);
    // A width or height of 1 or less is treated as a size not yet settled. In that case the
    // preferred geometry is used instead.
    if (w <= 1 || h <= 1) {
        XtWidgetGeometry pref{};
        XtQueryGeometry(dialog, nullptr, &pref);
        w = pref.width;
        h = pref.height;
    }
    Screen *screen = XtScreen(dialog);
    return dlbeside_place(avoid, keep, w, h, WidthOfScreen(screen), HeightOfScreen(screen), x, y);
}
