// Format files of a real graph: the demo database's revenue of department
// 10 by date (the installed interpreter), its format set away from the
// defaults in every group with a full set of annotation objects; the
// format written and read through memory, and two graphs compared
// property by property and object by object.
#pragma once

#include "godemo.h"
#include "gographkit.h"

#include "gofile.h"
#include "goobjroot.h"
#include "prmgr.h"
#include "vxtest.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace gofmt {

using gokit::Graph;

inline std::string written(GoGraph *g)
{
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    gofile_go_write_graph(g, f);
    fclose(f);
    std::string s(buf, size);
    free(buf);
    return s;
}

inline int read_into(GoGraph *g, std::string text)
{
    FILE *f = fmemopen(text.data(), text.size(), "r");
    const int r = gofile_go_read_graph(g, f);
    fclose(f);
    return r;
}

// A value of the getter (unevaluated) as text, so that two graphs'
// values can be held and compared; nullopt for automatic.
inline std::optional<std::string> value_of(GoGraph *g, int p, int q)
{
    int type = 0;
    goprop_go_inquire_property(p, nullptr, nullptr, nullptr, &type);
    const void *v = goprop_go_property(g, p, q, 0);
    if (!v)
        return std::nullopt;
    if (p == GP_DATAFUNC)
        return std::to_string(reinterpret_cast<uintptr_t>(v));
    char number[64];
    switch (type) {
    case GT_TEXT: return std::string(static_cast<const char *>(v));
    case GT_DOUBLE: snprintf(number, sizeof number, "%.17g", *static_cast<const double *>(v)); return number;
    default: return std::to_string(*static_cast<const int *>(v));
    }
}

// The ids of the graph's objects.
inline std::vector<int> object_ids(GoGraph *g)
{
    std::vector<int> ids;
    for (int id = 0; id < 600; id++)
        if (gobj_go_get_an_object(g, id))
            ids.push_back(id);
    return ids;
}

// Every property 0-224, every instance (the objects' ids for 197-224),
// compared between two graphs.
inline void expect_same_properties(GoGraph *a, GoGraph *b)
{
    const std::vector<int> ids = object_ids(a);
    ASSERT_EQ(object_ids(b), ids);
    for (int id : ids) {
        const auto *oa = static_cast<const gobj::Object *>(gobj_go_get_an_object(a, id));
        const auto *ob = static_cast<const gobj::Object *>(gobj_go_get_an_object(b, id));
        EXPECT_EQ(oa->cls, ob->cls) << "object " << id;
    }
    int compared = 0;
    for (int p = 0; p < GO_NUM_PROPERTIES; p++) {
        int count = 0;
        goprop_go_inquire_property(p, nullptr, &count, nullptr, nullptr);
        std::vector<int> qualifiers;
        if (count < 0)
            qualifiers = ids;
        for (int q = 0; q < count; q++)
            qualifiers.push_back(q);
        if (count == 0)
            qualifiers.push_back(0);
        for (int q : qualifiers) {
            if (p >= GP_OBJTYPE && p != GP_ANNOT) {
                void *va = nullptr, *vb = nullptr;
                if (!gobj_go_get_obj_property(a, p, q, 0, &va)) {
                    EXPECT_EQ(gobj_go_get_obj_property(b, p, q, 0, &vb), 0) << p << " " << q;
                    continue;
                }
            }
            const std::optional<std::string> va = value_of(a, p, q);
            EXPECT_EQ(value_of(b, p, q), va) << "property " << p << " qualifier " << q;
            compared++;
        }
    }
    EXPECT_GT(compared, 5000);
}

class DemoFormats : public ::testing::Test {
protected:
    void SetUp() override
    {
        godemo::ensure_demo();
        godemo::use_installed_interpreter();
        dsmgr_ds_init(nullptr, nullptr);
        goprop_go_forget_default_graph_format();
        gokit::record_boxes();
        ASSERT_TRUE(gokit::start_graphics());
        ASSERT_NO_FATAL_FAILURE(godemo::open_demo());
        qymgr_qy_query("DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE", QY_NOWAIT, QY_FULL,
                       QY_REPORT);
        ASSERT_TRUE(qymgr_qy_returned_data());
        dataset = dsmgr_ds_current();
        dscol_ds_characterise(3);
        dsmgr_ds_retain();
    }
    void TearDown() override
    {
        qymgr_qy_term();
        gokit::stop_graphics();
        go_set_display_hooks(nullptr);
        dsmgr_ds_init(nullptr, nullptr);
    }
    int dataset = -1;
};

inline void set_int(GoGraph *g, int p, int q, int v) { goprop_go_set_property(g, p, q, &v); }
inline void set_double(GoGraph *g, int p, int q, double v) { goprop_go_set_property(g, p, q, &v); }
inline void set_text(GoGraph *g, int p, int q, const char *v) { goprop_go_set_property(g, p, q, v); }

// Every saved property set away from its default: a number one on (a
// double a quarter on), a text by its kind; then the instances the issue
// of a saved graph turns on: several dataset slots, the last extra y
// axis, every overlay and threshold, legend texts with quotes and
// backslashes; the ten titles with a two-line note, a page of user text
// and an arrow with a head.
inline void dress(GoGraph *g)
{
    for (int p = 0; p < GO_FORMAT_PROPERTIES; p++) {
        int count = 0, access = 0, type = 0;
        goprop_go_inquire_property(p, nullptr, &count, &access, &type);
        if (access != GA_SAVED || goprop_go_property_in_objects(p))
            continue;
        for (int q : {0, 1, 5, 7, 8, 214, 215}) {
            if (q >= (count > 0 ? count : 1))
                continue;
            const void *now = goprop_go_property(g, p, q, 0);
            switch (type) {
            case GT_INT: set_int(g, p, q, (now ? *static_cast<const int *>(now) : 0) + 1 + q % 3); break;
            case GT_DOUBLE: set_double(g, p, q, (now ? *static_cast<const double *>(now) : 0) + 0.25 + q); break;
            default: {
                char v[32];
                snprintf(v, sizeof v, "%d.%d", p, q);
                if (p == GP_XLABELFORMAT || p == GP_YLABELFORMAT || p == GP_ZLABELFORMAT || p == GP_SYLABELFORMAT)
                    snprintf(v, sizeof v, "%%.%df", 1 + q % 5);
                if (p == GP_GRAPHNAME)
                    snprintf(v, sizeof v, "revenue");
                set_text(g, p, q, v);
            }
            }
        }
    }
    set_text(g, GP_LGDSTEXT, 0, "say \"ten\" \\ back");
    set_text(g, GP_LGDSTEXT, 3, "\\\\\"");
    set_text(g, GP_LGDOLEXT, 8, "mean \"[%MEAN]\"");
    set_text(g, GP_YMAXIMUM, 0, "MAX(REVENUE)");  // a limit is a bare expression of 12 characters at most
    set_text(g, GP_THRESH_VAL, 7, "1500.5");
    set_text(g, GP_SYTITLE, 214, "Axis 214");
    set_int(g, GP_SECYAXIS, 214, 1);
    set_int(g, GP_SYTYPE, 214, 3);
    set_text(g, GP_YMINIMUM, 0, nullptr);  // automatic again
    // Doubles six decimals do not say: small, large and negative ones.
    set_double(g, GP_LABELSIZE, 0, 1e-7);
    set_double(g, GP_XSCALE, 0, 2.5e-9);
    set_double(g, GP_XOFFSET, 0, -1.0 / 3);
    set_double(g, GP_ZSCALE, 0, 6.02214076e23);
    set_double(g, GP_ZOFFSET, 0, -1.5e300);
    for (int t = 0; t < GO_TITLES; t++) {
        const std::string title = t == 9 ? "Revenue of department 10\nby date" : "Title " + std::to_string(t);
        set_text(g, GP_TITLE, t, title.c_str());
    }
    const int text = gobj_go_create_text(g);
    ASSERT_GE(text, 228);
    std::string page;
    while (page.size() < 4000)
        page += "Revenue \"quoted\" and a \\ backslash; ";
    page.resize(4000);
    set_text(g, GP_ANNOTBODY, text, page.c_str());
    set_double(g, GP_HOFFSET, text, 25.123456789);
    set_int(g, GP_FGCOL, text, 4);
    const int arrow = gobj_go_create_arrow(g, text);
    ASSERT_GE(arrow, 0);
    set_text(g, GP_ARROW_X, arrow, "7300");
    set_text(g, GP_ARROW_Y, arrow, "[%MAXIMUM]");
    set_int(g, GP_ARROW_TIP, arrow, 1);
    set_int(g, GP_ARROW_SCALE, arrow, 12);
    set_int(g, GP_ARROW_HANGLE, arrow, 20);
}


// The graph recorded in a procedure with the query that showed it, as the
// procedure writer writes it (the graph's block at 10, 20 of a 600 x 400
// canvas, 300 x 200, its format inside, then the query's block).
inline std::string recorded_procedure(GoGraph *g, const char *query)
{
    static GoGraph *recorded = nullptr;
    recorded = g;
    prmgr_graph_writer.geometry = [](void *graph, int *x, int *y, int *w, int *h, int *order) {
        *x = 10;
        *y = 20;
        *w = 300;
        *h = 200;
        *order = 3;
        return graph == recorded ? 1 : 0;
    };
    prmgr_graph_writer.canvas_size = [](int *w, int *h) {
        *w = 600;
        *h = 400;
    };
    prmgr_graph_writer.write_format = [](FILE *f, void *graph) { gofile_go_write_graph(static_cast<GoGraph *>(graph), f); };
    prmgr_pr_new_procedure();
    prmgr_pr_register_query(std::vector<std::string>{query}, PR_DATA);
    prmgr_pr_retain_query(PR_DATA);
    prmgr_pr_end_subprocedure(g);
    const std::string procedure =
        vxtest::written_by([](FILE *out) { EXPECT_EQ(prmgr_pr_write_procedure(out, 1, nullptr), 0); });
    prmgr_graph_writer = PrGraphWriter{};
    prmgr_pr_new_procedure();
    recorded = nullptr;
    return procedure;
}

}  // namespace gofmt
