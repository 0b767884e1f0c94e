// Roads through the installed program's editors, driven from outside as a
// user drives them (xdotool on the test X server, no window manager), on a
// copy of DEMO whose table list shows only the tables a road needs: the
// join built by dropping the join tool on a column and clicking another,
// a join of one table refused, a COUNT statistic grouped by department,
// and a row appended into an empty table.  The canvas's tables are found
// in its pixels; the rows a run gives are read from the query target's
// command (a file the program's own pipe writes) and compared with what
// the interpreter answers to the same question on its own connection.

#include "qytest.h"
#include "vxtest_demo.h"
#include "xwinkit.h"

#include <X11/Xatom.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using namespace xwin;

namespace {

std::string describe(const Header &h)
{
    std::ostringstream os;
    os << "header " << h.top << ".." << h.bottom << " edges";
    for (int e : h.edges)
        os << " " << e;
    return os.str();
}

// ---- message texts -----------------------------------------------------------------------

// Text `number` of set `set` of the installed message catalogue sources.
std::string catalogue_text(int set, int number)
{
    const std::string dir = std::string(getenv("VX_SOURCE_DIR") ? getenv("VX_SOURCE_DIR") : "") +
                            "/data/messages/C/vostrelane";
    std::error_code e;
    char prefix[8];
    snprintf(prefix, sizeof prefix, "%03d-", set);
    for (const auto &f : fs::directory_iterator(dir, e)) {
        if (f.path().filename().string().rfind(prefix, 0) != 0)
            continue;
        std::ifstream in(f.path());
        std::string line;
        const std::string key = std::to_string(number) + " \"";
        while (std::getline(in, line))
            if (line.rfind(key, 0) == 0 && line.size() > key.size() + 1)
                return line.substr(key.size(), line.rfind('"') - key.size());
    }
    return "";
}

// Whether `text`, drawn in the core font `font`, stands in the pixels of
// `box` (as a label draws it: ink where the glyphs are).
bool shows_text(Display *dpy, const Image &box, const std::string &text, const std::string &font)
{
    XFontStruct *fs = XLoadQueryFont(dpy, font.c_str());
    if (!fs)
        return false;
    const int w = XTextWidth(fs, text.c_str(), static_cast<int>(text.size()));
    const int h = fs->ascent + fs->descent;
    Pixmap pm = XCreatePixmap(dpy, DefaultRootWindow(dpy), static_cast<unsigned>(w), static_cast<unsigned>(h),
                              static_cast<unsigned>(DefaultDepth(dpy, DefaultScreen(dpy))));
    GC gc = XCreateGC(dpy, pm, 0, nullptr);
    XSetForeground(dpy, gc, WhitePixel(dpy, DefaultScreen(dpy)));
    XFillRectangle(dpy, pm, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSetForeground(dpy, gc, BlackPixel(dpy, DefaultScreen(dpy)));
    XSetFont(dpy, gc, fs->fid);
    XDrawString(dpy, pm, gc, 0, fs->ascent, text.c_str(), static_cast<int>(text.size()));
    XImage *im = XGetImage(dpy, pm, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    std::vector<std::pair<int, int>> glyph_ink, paper;
    for (int y = 0; im && y < h; y++)
        for (int x = 0; x < w; x++)
            (ink(XGetPixel(im, x, y)) ? glyph_ink : paper).emplace_back(x, y);
    if (im)
        XDestroyImage(im);
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, pm);
    XFreeFont(dpy, fs);
    if (glyph_ink.empty())
        return false;
    for (int oy = 0; oy + h <= box.at.h; oy++)
        for (int ox = 0; ox + w <= box.at.w; ox++) {
            bool match = true;
            for (auto [x, y] : glyph_ink)
                if (!box.ink_at(ox + x, oy + y)) {
                    match = false;
                    break;
                }
            for (size_t k = 0; match && k < paper.size(); k += 3)
                match = !box.ink_at(ox + paper[k].first, oy + paper[k].second);
            if (match)
                return true;
        }
    return false;
}

// ---- the fixture: a copy of DEMO, the interpreter's own connection ----------------------

class Roads : public ProgramWindows {
protected:
    int cid = -1;
    std::string name, location, list_file, scratch;
    Window query = 0, display = 0;
    std::unique_ptr<vxtest::Child> child;

    void SetUp() override
    {
        ProgramWindows::SetUp();
        vxtest::ensure_demo();
        qytest::use_installed_tree();
        ASSERT_EQ(doz_init(&cid, "", "BRASK", DOZ_START_WORD), 0);
        ASSERT_TRUE(doz_create_buffer(cid, 200000));
        ASSERT_EQ(doz_set_buffer_rows(cid, DOZ_DEFAULT_ROWS), 0);
        char buf[16];
        snprintf(buf, sizeof buf, "RD%04X", static_cast<unsigned>(getpid()) & 0xffffu);
        name = buf;
        location = vxtest::temp_dir("roads");
        scratch = vxtest::temp_dir("roads-out");
        ASSERT_EQ(run("CREATE DATABASE " + name + " ON '" + location + "'"), "ok");
        const fs::path demo = fs::path(vxtest::install_dir()) / "server" / "DEMO";
        const fs::path copy = fs::path(location) / name;
        for (const char *f : {"doz.sqlite-wal", "doz.sqlite-shm"})
            fs::remove(copy / f);
        fs::copy_file(demo / "doz.sqlite", copy / "doz.sqlite", fs::copy_options::overwrite_existing);
        if (fs::exists(demo / "doz.sqlite-wal"))
            fs::copy_file(demo / "doz.sqlite-wal", copy / "doz.sqlite-wal", fs::copy_options::overwrite_existing);
        ASSERT_EQ(run("OPEN " + name), "ok");
    }
    void TearDown() override
    {
        if (child) {
            kill(child->pid, SIGTERM);
            vxtest::Result r;
            if (!child->wait(30s, r))
                child->kill_now();
            child.reset();
        }
        if (cid >= 0) {
            run("CLOSE");
            run("DROP DATABASE " + name);
        }
        qytest::close_all();
        std::error_code e;
        fs::remove_all(location, e);
        fs::remove_all(scratch, e);
        if (!list_file.empty())
            fs::remove(list_file, e);
        ProgramWindows::TearDown();
    }

    // The whole number a one-value statement gives (its first column, read
    // from the simple buffer as a 32-bit integer); -1 when refused.
    long value(const std::string &statement)
    {
        if (run(statement) != "ok")
            return -1;
        int32_t v = 0;
        memcpy(&v, doz_get_qbuffer(cid), sizeof v);
        return v;
    }
    // A statement on the test's own connection: "ok" or its codes.
    std::string run(const std::string &statement)
    {
        if (doz_querym(cid, statement.c_str(), DOZ_M_WAIT) != 0)
            return "not sent";
        if (!doz_error(cid))
            return "ok";
        int st[6] = {};
        doz_get_qstatus(cid, st);
        return std::to_string(st[1]) + "/" + std::to_string(st[2]) + "/" + std::to_string(st[3]);
    }
    // The rows a statement gives on the test's own connection (-1: refused).
    int rows(const std::string &statement)
    {
        if (run(statement) != "ok")
            return -1;
        int st[6] = {};
        doz_get_qstatus(cid, st);
        return st[DOZ_ST_ROWS];
    }

    // The program started on the copy, its canvas showing `shown` (in that
    // order) and no other table.
    void start_with(const std::string &title, const std::vector<std::string> &shown,
                    const std::vector<std::string> &options = {})
    {
        list_file = vxtest::install_dir() + "/etc/tables/" + name + ".BRASK";
        std::string list;
        for (const std::string &t : shown)
            list += t + " 1\n";
        std::ifstream script(vxtest::install_dir() + "/demo/demo.doz");
        const std::regex made("^CREATE ([A-Z0-9_]+)\\[");
        std::string line;
        std::smatch m;
        while (std::getline(script, line))
            if (std::regex_search(line, m, made) &&
                std::find(shown.begin(), shown.end(), m[1].str()) == shown.end())
                list += m[1].str() + " 0\n";
        vxtest::write_file(list_file, list);
        // (Made in place: a copy's end would end the program.)
        std::vector<std::string> argv{launcher(), "-displayname", title, "-database", name};
        argv.insert(argv.end(), options.begin(), options.end());
        child.reset(new vxtest::Child(vxtest::start(argv)));
        ASSERT_TRUE(both_windows(title, query, display)) << child->err();
        // The query window alone in view, moved from where it opened: the
        // canvas takes its drops and clicks where the window is now.
        vxtest::run({xdotool, "windowmove", "--sync", std::to_string(display), "900", "600"});
        vxtest::run({xdotool, "windowmove", "--sync", std::to_string(query), "23", "17"});
        vxtest::run({xdotool, "windowsize", "--sync", std::to_string(query), "1240", "720"});
        ASSERT_TRUE(vxtest::wait_for([&] { return root_rect(dpy, query).x == 23 && root_rect(dpy, query).w == 1240; }, 20s));
        vxtest::run({xdotool, "windowraise", std::to_string(query)});
    }

    // The headers of the shown tables, once the canvas has drawn them all
    // (table i with columns[i] columns).
    std::vector<Header> tables(const std::vector<size_t> &columns)
    {
        const size_t count = columns.size();
        std::vector<Header> found;
        vxtest::wait_for(
            [&] {
                const Rect canvas = biggest_inside(dpy, query);
                const Rect q = root_rect(dpy, query);
                // The part of the canvas inside the window.
                const Rect view{canvas.x, canvas.y, std::min(canvas.w, q.x + q.w - canvas.x - 24),
                                std::min(canvas.h, q.y + q.h - canvas.y - 24)};
                // (An object's boxed label looks like a header of one
                // column: headers of other widths are passed over.)
                found.clear();
                for (const Header &h : headers(dpy, view))
                    if (found.size() < count && h.edges.size() == columns[found.size()] + 1)
                        found.push_back(h);
                return found.size() == count;
            },
            30s);
        return found;
    }

    void drop_tool(Tool tool, int x, int y) { ASSERT_TRUE(xwin::drop_tool(dpy, query, tool, x, y)); }

    // A window of the program titled `title`, once shown.
    Window wait_titled(const std::string &title)
    {
        Window w = 0;
        vxtest::wait_for([&] { return (w = titled(dpy, title)) != 0; }, 20s);
        return w;
    }

    // The query's rows from now on go to a file through the target dialog's
    // command (its fourth target); the file's path.
    std::string rows_into_file();
    // Run (Query, Run by its key); the lines the target's command was given.
    std::vector<std::string> run_canvas(const std::string &file);
    // The editor a tool dropped at a point opens (titled `title`), shown.
    Window editor_of(Tool tool, int x, int y, const std::string &title)
    {
        Window w = 0;
        for (int attempt = 0; attempt < 2 && !w; attempt++) {
            drop_tool(tool, x, y);
            vxtest::wait_for([&] { return (w = titled(dpy, title)) != 0 && viewable(dpy, w); }, 15s);
        }
        return w;
    }
    // A column selected by a click on its header.
    void select_column(const Header &h, int i)
    {
        const Rect cell = h.cell(i);
        const double before = ink_share(dpy, cell);
        click(cell.x + 6, h.y());
        EXPECT_TRUE(vxtest::wait_for([&] { return ink_share(dpy, cell) > before + 0.3; }, 10s))
            << "column " << i << " not selected";
    }
};

std::string Roads::rows_into_file()
{
    const std::string file = scratch + "/rows.txt";
    Window target = 0;
    for (int attempt = 0; attempt < 3 && !target; attempt++) {
        type_keys(query, {"ctrl+t"});
        target = wait_titled("Query Target");
    }
    EXPECT_NE(target, 0u) << "no target dialog";
    if (!target)
        return file;
    std::vector<Rect> fields;
    vxtest::wait_for([&] { return (fields = text_fields(dpy, target)).size() >= 4; }, 10s);
    EXPECT_GE(fields.size(), 4u);
    if (fields.size() < 4)
        return file;
    // The targets' radio box across the top (the widest of the lines), its
    // fourth, Pipe, at about four fifths of its width; the command's field
    // at the bottom.
    const Rect radio = *std::max_element(fields.begin(), fields.end(), [](const Rect &a, const Rect &b) {
        return a.w < b.w;
    });
    vxtest::run({xdotool, "windowfocus", "--sync", std::to_string(target)});
    click(radio.x + radio.w * 78 / 100, radio.y + radio.h / 2);
    retype(dpy, fields.back(), "cat > " + file);
    EXPECT_EQ(field_reading(dpy, fields.back(), "cat > " + file), "cat > " + file) << "the command field stays grey";
    vxtest::run({xdotool, "key", "Return"});
    EXPECT_TRUE(vxtest::wait_for([&] { return !viewable(dpy, target); }, 10s)) << "the target dialog stays";
    return file;
}

std::vector<std::string> Roads::run_canvas(const std::string &file)
{
    std::error_code e;
    fs::remove(file, e);
    type_keys(query, {"ctrl+r"});
    // The command's file is whole once the program closed its pipe: the
    // Run button is Run again.
    std::vector<std::string> lines;
    vxtest::wait_for(
        [&] {
            if (!fs::exists(file))
                return false;
            std::ifstream in(file);
            std::vector<std::string> now;
            std::string l;
            while (std::getline(in, l))
                now.push_back(l);
            const bool same = !now.empty() && now == lines;
            lines = std::move(now);
            return same;
        },
        30s);
    return lines;
}

// The join road: STAFF and DEPT on the canvas, the join tool dropped on
// STAFF.DEPTNO, DEPT.DEPTNO clicked into the join editor, OK; ENAME and
// DNAME selected and run.  The rows are those of the interpreter's
// DEPT.DEPTNO = STAFF.DEPTNO, one a member of staff; a join typed with both
// sides on one table is refused with the message that says so.
TEST_F(Roads, JoinByPicking)
{
    ASSERT_NO_FATAL_FAILURE(start_with("join-road", {"STAFF", "DEPT"}));
    const std::vector<Header> t = tables({9, 4});
    ASSERT_EQ(t.size(), 2u) << child->err();
    ASSERT_EQ(t[0].edges.size(), 10u) << describe(t[0]);
    ASSERT_EQ(t[1].edges.size(), 5u) << describe(t[1]);
    const Header &staff = t[0], &dept = t[1];
    const std::string file = rows_into_file();

    // A join of one table: refused, its message naming the table (read
    // from the box's pixels: the text drawn in a label font is there; the
    // same words with another table's name are not).
    drop_tool(JOIN, staff.edges[3] - 5, staff.bottom - 2);
    Window editor = wait_titled("Join");
    ASSERT_NE(editor, 0u) << "no join editor; " << child->err();
    std::vector<Rect> fields = text_fields(dpy, editor);
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(field_reading(dpy, fields[0], "STAFF.DEPTNO"), "STAFF.DEPTNO") << "the column dropped on goes in with its table";
    vxtest::run({xdotool, "windowfocus", "--sync", std::to_string(editor)});
    retype(dpy, fields[0], "DEPTNO=DEPTNO");
    vxtest::run({xdotool, "key", "Return"});
    Window box = wait_titled("Error");
    ASSERT_NE(box, 0u) << "the join of one table was taken";
    {
        const std::string message = catalogue_text(62, 41);
        ASSERT_FALSE(message.empty());
        const std::string lead = message.substr(0, message.find("%s"));
        const char *fonts[] = {"-*-helvetica-medium-r-normal--12-*-*-*-*-*-iso8859-1",
                               "-*-helvetica-bold-r-normal--12-*-*-*-*-*-iso8859-1", "fixed"};
        auto says = [&](const Image &picture, const std::string &table) {
            for (const char *font : fonts)
                if (shows_text(dpy, picture, lead + table, font))
                    return true;
            return false;
        };
        // The box is read once its text is drawn: it is found by its title
        // as soon as it is mapped, before its label has been exposed.
        Image picture;
        const bool read = vxtest::wait_for(
            [&] {
                picture = grab(dpy, root_rect(dpy, box));
                return says(picture, "STAFF") || says(picture, "DEPT");
            },
            10s);
        EXPECT_TRUE(read) << "the box does not say: " << message;
        EXPECT_FALSE(says(picture, "NUMS"));
    }
    EXPECT_TRUE(close_window(box, "Return"));
    EXPECT_TRUE(viewable(dpy, editor)) << "the editor closed on a refused join";
    EXPECT_TRUE(close_window(editor, "Escape"));

    // The join picked as the editor invites: dropped on STAFF.DEPTNO,
    // DEPT.DEPTNO clicked; both go in with their tables.
    drop_tool(JOIN, staff.edges[3] - 5, staff.bottom - 2);
    ASSERT_TRUE(vxtest::wait_for([&] { return viewable(dpy, editor = titled(dpy, "Join")); }, 20s));
    fields = text_fields(dpy, editor);
    ASSERT_FALSE(fields.empty());
    // (The canvas takes a click as a pick once no second click can follow:
    // the field is read, its clicks moving the insertion point, only once
    // the pick has drawn text past where "STAFF.DEPTNO" ends.)
    const Rect &f = fields[0];
    const Rect past{f.x + 120, f.y + 5, f.w - 126, f.h - 10};
    EXPECT_EQ(ink_share(dpy, past), 0.0);
    click(dept.x(0), dept.y());
    EXPECT_TRUE(vxtest::wait_for([&] { return ink_share(dpy, past) > 0; }, 10s)) << "no pick";
    EXPECT_EQ(field_reading(dpy, fields[0], "STAFF.DEPTNO=DEPT.DEPTNO"), "STAFF.DEPTNO=DEPT.DEPTNO");
    vxtest::run({xdotool, "windowfocus", "--sync", std::to_string(editor)});
    vxtest::run({xdotool, "key", "Return"});
    ASSERT_TRUE(vxtest::wait_for([&] { return !viewable(dpy, editor); }, 10s)) << "the join was refused";

    select_column(staff, 1);
    select_column(dept, 1);
    const std::vector<std::string> joined = run_canvas(file);
    const int interpreter = rows("DISPLAY ENAME, DNAME FROM STAFF, DEPT JOIN DEPT.DEPTNO = STAFF.DEPTNO");
    EXPECT_EQ(static_cast<int>(joined.size()), interpreter);
    EXPECT_EQ(static_cast<int>(joined.size()), rows("DISPLAY ENAME FROM STAFF"))
        << "a join of one table pairs every row with every row";
    EXPECT_EQ(end(*child), 0) << child->err();
    EXPECT_EQ(child->err(), "") << "lines on standard error";
    child.reset();
}

// A COUNT statistic dropped on SALES.REVENUE, a group dropped on
// SALES.DEPTNO, the department selected and run: each department's line
// gives the count the interpreter gives for that department alone, and
// every department with sales has its line.
TEST_F(Roads, CountByGroup)
{
    ASSERT_NO_FATAL_FAILURE(start_with("count-road", {"SALES"}));
    const std::vector<Header> t = tables({5});
    ASSERT_EQ(t.size(), 1u) << child->err();
    const std::string file = rows_into_file();

    Window editor = editor_of(STATISTIC, t[0].edges[5] - 5, t[0].bottom - 2, "Statistic");
    ASSERT_NE(editor, 0u) << "no statistic editor; " << child->err();
    // The functions' radio box: the tallest window of the editor that is
    // not a text field (two columns of four and three); Count the fourth
    // of the first.
    std::vector<std::pair<Window, Rect>> all;
    leaves(dpy, editor, all);
    Rect radio{};
    for (auto &[w, r] : all)
        if (r.h > radio.h && r.w < 400)
            radio = r;
    ASSERT_GT(radio.h, 60) << radio;
    vxtest::run({xdotool, "windowfocus", "--sync", std::to_string(editor)});
    click(radio.x + radio.w / 4, radio.y + radio.h * 7 / 8);
    std::vector<Rect> fields = text_fields(dpy, editor);
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(field_reading(dpy, fields[0], "REVENUE"), "REVENUE");
    vxtest::run({xdotool, "key", "Return"});
    ASSERT_TRUE(vxtest::wait_for([&] { return !viewable(dpy, editor); }, 10s)) << "the statistic was refused";

    // The window moved again between two drops: the canvas places the
    // drop from where its window is now.
    vxtest::run({xdotool, "windowmove", "--sync", std::to_string(query), "61", "43"});
    ASSERT_TRUE(vxtest::wait_for([&] { return root_rect(dpy, query).x == 61; }, 20s));
    const std::vector<Header> moved = tables({5});
    ASSERT_EQ(moved.size(), 1u);
    const Header &sales = moved[0];
    EXPECT_EQ(sales.edges[0], t[0].edges[0] + 61 - 23);
    editor = editor_of(GROUP, sales.edges[2] - 5, sales.bottom - 2, "Group");
    ASSERT_NE(editor, 0u) << "no group editor; " << child->err();
    fields = text_fields(dpy, editor);
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(field_reading(dpy, fields[0], "DEPTNO"), "DEPTNO");
    vxtest::run({xdotool, "windowfocus", "--sync", std::to_string(editor)});
    vxtest::run({xdotool, "key", "Return"});
    ASSERT_TRUE(vxtest::wait_for([&] { return !viewable(dpy, editor); }, 10s)) << "the group was refused";

    select_column(sales, 1);
    const std::vector<std::string> lines = run_canvas(file);
    // Each line: the count, then the department (the statistic was selected
    // when it was made, the department after it).
    std::map<long, long> counted;
    for (const std::string &l : lines) {
        std::istringstream in(l);
        long count = -1, dept = -1;
        in >> count >> dept;
        EXPECT_TRUE(in && counted.emplace(dept, count).second) << l;
    }
    int departments = 0;
    for (long d = 10; d <= 60; d += 10) {
        const long expected = value("DISPLAY COUNT REVENUE FROM SALES WHERE DEPTNO=" + std::to_string(d));
        ASSERT_GE(expected, 0) << d;
        if (expected == 0)
            continue;
        departments++;
        EXPECT_EQ(counted[d], expected) << "department " << d;
    }
    EXPECT_GT(departments, 1);
    EXPECT_EQ(static_cast<int>(lines.size()), departments);
    EXPECT_EQ(end(*child), 0) << child->err();
    EXPECT_EQ(child->err(), "") << "lines on standard error";
    child.reset();
}

// The row editor on an empty table: the moves grey; a row appended is
// written and shown, and the moves wake (First and Next step between two
// rows appended).
TEST_F(Roads, RowAppendedIntoAnEmptyTable)
{
    ASSERT_EQ(run("CREATE MEMOS[10] AS SPECNO PRIMARY,DNAME NULL"), "ok");
    ASSERT_NO_FATAL_FAILURE(start_with("row-road", {"MEMOS"}));
    const std::vector<Header> t = tables({2});
    ASSERT_EQ(t.size(), 1u) << child->err();
    const Header &memos = t[0];
    // Dropped on the table's name, above its headers.
    Window editor = editor_of(ROW_EDIT, memos.edges[0] + 12, memos.top - 8, "Row Editor");
    ASSERT_NE(editor, 0u) << "no row editor; " << child->err();
    // The two columns of buttons: the moves and Find (five), then Append,
    // Update and Delete (three); the form's fields, SPECNO first.
    std::vector<std::pair<Window, Rect>> all;
    leaves(dpy, editor, all);
    std::vector<Rect> columns;
    for (auto &[w, r] : all)
        if (r.h >= 60 && r.w >= 40 && r.w < 220)
            columns.push_back(r);
    std::sort(columns.begin(), columns.end(), [](const Rect &a, const Rect &b) { return a.h > b.h; });
    ASSERT_GE(columns.size(), 2u);
    const Rect moves = columns[0], changes = columns[1];
    auto button = [](const Rect &column, int k, int n) {
        return Rect{column.x + 4, column.y + column.h * k / n + 2, column.w - 8, column.h / n - 4};
    };
    auto press = [&](const Rect &b) {
        vxtest::run({xdotool, "windowfocus", "--sync", std::to_string(editor)});
        click(b.x + b.w / 2, b.y + b.h / 2);
    };
    const Rect first = button(moves, 0, 5), next = button(moves, 2, 5), append = button(changes, 0, 3);
    std::vector<Rect> fields = text_fields(dpy, editor);
    ASSERT_GE(fields.size(), 2u);
    const Rect specno = fields[0], dname = fields[1];
    EXPECT_EQ(field_text(dpy, specno), "");
    const std::vector<unsigned long> grey = pixels(dpy, first);

    vxtest::run({xdotool, "windowfocus", "--sync", std::to_string(editor)});
    retype(dpy, specno, "7");
    retype(dpy, dname, "Seven");
    press(append);
    EXPECT_TRUE(vxtest::wait_for([&] { return rows("DISPLAY SPECNO FROM MEMOS") == 1; }, 20s));
    EXPECT_TRUE(vxtest::wait_for([&] { return pixels(dpy, first) != grey; }, 10s)) << "First stays grey";
    EXPECT_EQ(field_reading(dpy, specno, "7"), "7");
    EXPECT_EQ(field_reading(dpy, dname, "Seven"), "Seven");

    vxtest::run({xdotool, "windowfocus", "--sync", std::to_string(editor)});
    retype(dpy, specno, "8");
    retype(dpy, dname, "Eight");
    press(append);
    EXPECT_TRUE(vxtest::wait_for([&] { return rows("DISPLAY SPECNO FROM MEMOS") == 2; }, 20s));
    press(first);
    EXPECT_EQ(field_reading(dpy, dname, "Seven"), "Seven");
    press(next);
    EXPECT_EQ(field_reading(dpy, dname, "Eight"), "Eight");
    EXPECT_TRUE(close_window(editor, "Escape"));
    EXPECT_EQ(end(*child), 0) << child->err();
    EXPECT_EQ(child->err(), "") << "lines on standard error";
    child.reset();
}

}  // namespace

// Database, Drop (offered on a database opened exclusively): its confirm
// opens wholly on the screen over or beside the query window, and at the
// same place beside it after the window moved; Cancel drops nothing.
TEST_F(Roads, DropConfirmOverTheWindowThatAsked)
{
    ASSERT_EQ(run("CLOSE"), "ok");
    start_with("drop-dialog", {"DEPT"}, {"-exclusive"});
    const Rect s = screen();
    Rect was{};
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round == 1) {
            vxtest::run({xdotool, "windowmove", "--sync", std::to_string(query), "13", "40"});
            ASSERT_TRUE(vxtest::wait_for([&] { return root_rect(dpy, query).y == 40; }, 20s));
        }
        std::vector<std::pair<Window, std::string>> all;
        program_windows(dpy, DefaultRootWindow(dpy), all, true);
        std::set<Window> known;
        for (auto &[w, t] : all)
            known.insert(w);
        Window box = 0;
        for (int attempt = 0; attempt < 3 && !box; attempt++) {
            type_keys(query, {"F10"});
            vxtest::run({xdotool, "key", "d"});
            vxtest::wait_for([&] { return posted_menus(dpy) >= 1; }, 5s);
            vxtest::run({xdotool, "key", "d"});
            box = new_window(known, 8s);
            if (!box && posted_menus(dpy) > 0)
                vxtest::run({xdotool, "key", "Escape", "Escape"});
        }
        ASSERT_NE(box, 0u) << "Database, Drop opened nothing; " << child->err();
        const Rect b = root_rect(dpy, box), p = root_rect(dpy, query);
        EXPECT_GE(b.x, 0) << b;
        EXPECT_GE(b.y, 0) << b;
        EXPECT_LE(b.x + b.w, s.w) << b;
        EXPECT_LE(b.y + b.h, s.h) << b;
        EXPECT_TRUE(b.meets(p.grown(40))) << b << " not over or beside " << p;
        const Rect offset{b.x - p.x, b.y - p.y, b.w, b.h};
        if (round == 1 && p.x + was.x >= 0 && p.y + was.y >= 0 && p.x + was.x + was.w <= s.w &&
            p.y + was.y + was.h <= s.h) {
            EXPECT_EQ(offset.x, was.x) << b;
            EXPECT_EQ(offset.y, was.y) << b;
        }
        was = offset;
        EXPECT_TRUE(close_window(box, "Escape"));
    }
    kill(child->pid, SIGTERM);
    vxtest::Result r;
    ASSERT_TRUE(child->wait(30s, r)) << child->err();
    child.reset();
    EXPECT_EQ(run("OPEN " + name), "ok") << "the database is still there";
}
