// Printing the graph view over files the user already has, on the test X
// server, with the installed interpreter and the demo database: in every
// format and through a conversion, a private file, a file its group
// writes, a symbolic link and a hard link keep their mode, owner, group
// and links and hold the new graph; what may not be written into (a link
// another account made or one leading nowhere, another account's file in
// a shared folder, a pipe, a folder too long for the new file beside) is
// refused with a box naming its cause; a conversion that fails or writes
// nothing leaves the user's file and link as they were and mails nothing;
// the copies e-mailed and previewed, and a conversion's PostScript, stay
// the user's alone (mode 0600) while their commands read them.

#include "dygraphkit.h"  // first: gtest before the X headers

#include "dymsgs.h"
#include "dyprint.h"
#include "mnprint.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace dygk;
namespace fs = std::filesystem;

std::string work;  // the test's directory, the program's working directory
std::string log_path;

// Conversions and commands that log what they are given: the mode of
// their input (and a conversion's output) while they run.
void write_filters(const std::string &path)
{
    vxtest::write_file(path,
                       "CONV : PPM : printf 'convert %s %s\\n' \"$(stat -c %a \"$INFILE\")\" \"$(stat -c %a \"$OUTFILE\")\" "
                       ">> \"$VX_PRINT_LOG\"; gs -q -dSAFER -dBATCH -dNOPAUSE -r20 "
                       "-sDEVICE=ppmraw -sOutputFile=\"$OUTFILE\" \"$INFILE\"\n"
                       "CONV : NOTHING : exit 0\n"
                       "CONV : FAIL : echo half > \"$OUTFILE\"; exit 3\n"
                       "CONV : EMPTY : : > \"$OUTFILE\"\n"
                       "EMAIL :: stat -L -c 'mail %a' \"$INFILE\" >> \"$VX_PRINT_LOG\"\n"
                       "PSPREVIEW :: stat -L -c 'preview %a' \"$INFILE\" >> \"$VX_PRINT_LOG\"\n");
    chmod(path.c_str(), 0644);
}

class PrintFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        work = vxtest::temp_dir("dyprintfiles");
        log_path = work + "/commands.log";
        write_filters(work + "/filters");
        setenv("VX_FILTERS_FILE", (work + "/filters").c_str(), 1);
        setenv("VX_PRINT_LOG", log_path.c_str(), 1);
        ASSERT_EQ(chdir(work.c_str()), 0);
        wstest::ensure_demo();
        qytest::use_installed_tree();
        start_program();
        qymgr_qy_query("DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE", QY_WAIT, QY_FULL,
                       QY_REPORT);
        ASSERT_TRUE(qymgr_qy_returned_data());
        const int revenue = dsmgr_ds_current();
        ASSERT_TRUE(vxdl::pump_until([revenue] { return dsmgr_ds_printed(revenue) != 0; }));
        ctrl_key(XK_g);
        ASSERT_TRUE(vxdl::pump_until([] { return dygrph_dy_graph_mode() != 0; }));
        vxdl::pump_idle();
    }
    static void TearDownTestSuite() { qymgr_qy_term(); }
    void SetUp() override
    {
        mnprint_reset_printer_setup();
        fs::remove(log_path);
    }
};

std::string log_text() { return fs::exists(log_path) ? vxtest::read_file(log_path) : ""; }

void set_graph_print(int format, int output, const std::string &file)
{
    PrinterValue *v = mnprint_mn_printer_setup();
    mnprint_mn_set_hardcopy_property(3, &format);
    v->graphoutput = output;
    safe_strcpy(v->graphfile, file.c_str(), sizeof v->graphfile - 1);
}

// Prints through the Print menu's command: the boxes shown.
std::vector<std::string> print_graph()
{
    ErrorBoxes boxes;
    mnprint_mn_print(nullptr);
    vxdl::pump_idle();
    return boxes.texts;
}

// A message as a box shows it: its lines run together.
std::string boxed(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

struct stat lstat_of(const std::string &p)
{
    struct stat st {};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st;
}

struct stat stat_of(const std::string &p)
{
    struct stat st {};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    return st;
}

// The files a print left beside the ones asked for.
std::vector<std::string> left_beside(const std::string &dir)
{
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".vx", 0) == 0 || e.path().extension() == ".tmp")
            out.push_back(e.path().filename().string());
    return out;
}

// A group the file may be given that is not the user's own.
gid_t other_group()
{
    if (geteuid() == 0)
        return 65534;
    gid_t groups[64];
    const int n = getgroups(64, groups);
    for (int i = 0; i < n; i++)
        if (groups[i] != getegid())
            return groups[i];
    return getegid();
}

// In every format and through a conversion, over a private file, a file
// its group writes, a symbolic link of the user's and a hard link: the
// graph arrives in the file the name stood for, which keeps its mode,
// owner, group and links.
TEST_F(PrintFiles, ExistingFilesKeepModeOwnerGroupAndLinks)
{
    const std::string dir = work + "/kept", elsewhere = work + "/elsewhere";
    fs::create_directories(dir);
    fs::create_directories(elsewhere);
    struct Format {
        int format;
        const char *extension, *head;
    } formats[] = {{1, "ps", "%!PS-Adobe-3.0\n"}, {2, "eps", "%!PS-Adobe-3.0 EPSF"}, {3, "hpgl", "IN;"},
                   {4, "pcl", "\x1b" "E"},         {5, "png", "\x89PNG"},            {6, "ppm", "P6"}};
    enum Kind { PRIVATE, GROUP, SYMLINK, HARDLINK };
    const char *kinds[] = {"a private file", "a file its group writes", "a symbolic link", "a hard link"};
    for (const Format &f : formats)
        for (Kind kind : {PRIVATE, GROUP, SYMLINK, HARDLINK}) {
            SCOPED_TRACE(std::string(kinds[kind]) + " as " + f.extension);
            const std::string name = dir + "/graph-" + std::to_string(kind) + "." + f.extension;
            // The file holding the text: the name itself, where the link
            // leads, or the name's second link.
            std::string file = name;
            if (kind == SYMLINK)
                file = elsewhere + "/target." + f.extension;
            if (kind == HARDLINK)
                file = elsewhere + "/second." + f.extension;
            vxtest::write_file(file, "an older picture\n");
            ASSERT_EQ(chmod(file.c_str(), kind == GROUP ? 0660 : kind == SYMLINK ? 0640 : 0600), 0);
            if (kind == GROUP) {
                ASSERT_EQ(chown(file.c_str(), static_cast<uid_t>(-1), other_group()), 0);
            }
            if (kind == SYMLINK)
                fs::create_symlink(file, name);
            if (kind == HARDLINK)
                fs::create_hard_link(file, name);
            const struct stat before = stat_of(file);
            set_graph_print(f.format, 1, name);
            const std::vector<std::string> boxes = print_graph();
            EXPECT_TRUE(boxes.empty()) << boxes.front();
            EXPECT_EQ(vxtest::read_file(file).rfind(f.head, 0), 0u) << "the new graph where the name leads";
            const struct stat after = stat_of(file);
            EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            EXPECT_EQ(after.st_nlink, before.st_nlink);
            if (kind == SYMLINK) {
                EXPECT_TRUE(S_ISLNK(lstat_of(name).st_mode)) << "still a link";
            }
            if (kind == HARDLINK) {
                EXPECT_EQ(lstat_of(name).st_ino, after.st_ino) << "the two names one file";
            }
            EXPECT_TRUE(left_beside(dir).empty()) << left_beside(dir).front();
            EXPECT_TRUE(left_beside(elsewhere).empty()) << left_beside(elsewhere).front();
        }
}

// What may not be written into is refused with a box naming its cause,
// before anything is drawn: nothing is made, and what stands there stays.
TEST_F(PrintFiles, FilesNotToBeWrittenAreRefusedWithTheirCause)
{
    const nl_catd cat = go_dy_nlsfd();
    const std::string dir = work + "/refused";
    fs::create_directories(dir);
    vxtest::write_file(work + "/mine", "mine\n");
    fs::create_symlink(dir + "/nowhere", dir + "/dangling.ps");
    ASSERT_EQ(mkfifo((dir + "/pipe.ps").c_str(), 0600), 0);
    // A folder whose name leaves no room for the new file beside the one
    // asked for ("/.vxXXXXXX", 10 characters, in 254): 245 characters.
    const std::string deep = work + "/" + std::string(244 - work.size(), 'd');
    ASSERT_EQ(deep.size(), 245u);
    fs::create_directories(deep);
    struct Row {
        const char *what;
        std::string file, box;
        bool conversion_too = true;  // a conversion's device writes the PostScript beside the name
    };
    std::vector<Row> rows = {
        {"no file name", "", vx_msgf(cat, DY_GRAPH_NO_FILE_NAME)},
        {"a link leading nowhere", dir + "/dangling.ps",
         vx_msgf(cat, DY_GRAPH_LINK_BROKEN, (dir + "/dangling.ps").c_str(), (dir + "/nowhere").c_str(),
                 strerror(ENOENT))},
        {"a pipe", dir + "/pipe.ps", vx_msgf(cat, DY_GRAPH_NOT_A_FILE, (dir + "/pipe.ps").c_str())},
        {"a folder too long for the file beside", deep + "/g.ps",
         vx_msgf(cat, DY_GRAPH_FOLDER_TOO_LONG, (deep + "/g.ps").c_str(), 245, 244), false},
    };
    // Another account's link and file in a shared folder (root makes
    // them nobody's).
    const passwd *pw = getpwnam("nobody");
    const std::string shared = work + "/shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    if (geteuid() == 0 && pw) {
        fs::create_symlink(work + "/mine", shared + "/planted.ps");
        ASSERT_EQ(lchown((shared + "/planted.ps").c_str(), pw->pw_uid, pw->pw_gid), 0);
        vxtest::write_file(shared + "/theirs.ps", "theirs\n");
        ASSERT_EQ(chown((shared + "/theirs.ps").c_str(), pw->pw_uid, pw->pw_gid), 0);
        chmod((shared + "/theirs.ps").c_str(), 0666);
        rows.push_back({"a link another account made", shared + "/planted.ps",
                        vx_msgf(cat, DY_GRAPH_LINK_NOT_OWN, (shared + "/planted.ps").c_str())});
        rows.push_back({"another account's file in a shared folder", shared + "/theirs.ps",
                        vx_msgf(cat, DY_GRAPH_FILE_NOT_OWN, (shared + "/theirs.ps").c_str())});
    }
    for (const Row &r : rows)
        for (int format : {1, 4, 6}) {
            if (format == 6 && !r.conversion_too)
                continue;
            SCOPED_TRACE(std::string(r.what) + ", format " + std::to_string(format));
            set_graph_print(format, 1, r.file);
            const std::vector<std::string> boxes = print_graph();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(vxdl::shows_text(boxes[0], r.box)) << boxes[0] << "\n" << r.box;
            EXPECT_EQ(gomain_go_device_type(), 0) << "the screen device back";
        }
    EXPECT_EQ(vxtest::read_file(work + "/mine"), "mine\n");
    EXPECT_FALSE(fs::exists(dir + "/nowhere"));
    for (const std::string &d : {dir, deep, shared})
        EXPECT_TRUE(left_beside(d).empty()) << left_beside(d).front();
    EXPECT_TRUE(fs::is_empty(deep));
    if (geteuid() == 0 && pw) {
        EXPECT_EQ(vxtest::read_file(shared + "/theirs.ps"), "theirs\n");
        EXPECT_TRUE(fs::is_symlink(shared + "/planted.ps"));
    }
    // The figure the box gives is one a folder can have: 244 characters.
    const std::string fits = deep.substr(0, 244);
    fs::create_directories(fits);
    set_graph_print(1, 1, fits + "/g.ps");
    EXPECT_TRUE(print_graph().empty());
    EXPECT_EQ(vxtest::read_file(fits + "/g.ps").rfind("%!PS-Adobe-3.0", 0), 0u);
}

// A conversion that fails, or ends well but writes nothing (or an empty
// file), over an older file reached through a link: a box, the older file
// and the link as they were, the file the conversion wrote gone, its
// PostScript kept, and nothing mailed.
TEST_F(PrintFiles, ConversionsThatWriteNothingLeaveTheUsersFile)
{
    const nl_catd cat = go_dy_nlsfd();
    const std::string dir = work + "/converted";
    fs::create_directories(dir);
    const std::string older = dir + "/older.ppm", name = dir + "/picture.ppm", ps = name + ".tmp";
    vxtest::write_file(older, "the older picture\n");
    chmod(older.c_str(), 0600);
    fs::create_symlink(older, name);
    struct Row {
        const char *what;
        int format;
        std::string command, how;  // no `how`: it ended well but wrote nothing
    } rows[] = {
        {"ending well, writing nothing", 7, "exit 0", ""},
        {"writing half, then failing", 8, "echo half > \"$OUTFILE\"; exit 3", vx_msgf(cat, DY_COMMAND_EXIT_STATUS, 3)},
        {"writing an empty file", 9, ": > \"$OUTFILE\"", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        set_graph_print(r.format, 2, name);
        const std::vector<std::string> boxes = print_graph();
        ASSERT_EQ(boxes.size(), 1u);
        const std::string box = r.how.empty()
                                    ? vx_msgf(cat, DY_COMMAND_WROTE_NOTHING, r.command.c_str(), name.c_str(), ps.c_str())
                                    : vx_msgf(cat, DY_COMMAND_FAILED, r.command.c_str(), r.how.c_str(), "", ps.c_str());
        EXPECT_EQ(boxes[0], boxed(box));
        EXPECT_EQ(vxtest::read_file(older), "the older picture\n");
        EXPECT_EQ(stat_of(older).st_mode & 07777, 0600u);
        EXPECT_TRUE(fs::is_symlink(name)) << "the user's link stays";
        EXPECT_EQ(vxtest::read_file(ps).rfind("%!PS-Adobe-3.0", 0), 0u) << "its PostScript kept";
        EXPECT_EQ(stat_of(ps).st_mode & 07777, 0600u);
        fs::remove(ps);
        EXPECT_EQ(log_text(), "") << "nothing mailed";
        for (const auto &e : fs::directory_iterator(dir))
            EXPECT_TRUE(e.path() == older || e.path() == name) << e.path();
        EXPECT_EQ(gomain_go_device_type(), 0) << "the screen device back";
    }
    // A conversion that ends well writes through the link, and then mails.
    set_graph_print(6, 2, name);
    EXPECT_TRUE(print_graph().empty());
    EXPECT_EQ(vxtest::read_file(older).rfind("P6", 0), 0u);
    EXPECT_EQ(stat_of(older).st_mode & 07777, 0600u);
    EXPECT_TRUE(fs::is_symlink(name));
    EXPECT_EQ(log_text(), "convert 600 600\nmail 600\n");
}

// The copies e-mailed and previewed, in every format and through a
// conversion, and the conversion's PostScript and output while it runs:
// the user's alone (mode 0600) while their commands read them, and gone
// afterwards.
TEST_F(PrintFiles, MailedAndPreviewedCopiesStayPrivate)
{
    const mode_t mask = umask(022);
    for (int format = 1; format <= 6; format++) {
        SCOPED_TRACE(format);
        fs::remove(log_path);
        set_graph_print(format, 1, work + "/unused");
        mn_send_via_email(nullptr);
        EXPECT_EQ(log_text(), std::string(format == 6 ? "convert 600 600\n" : "") + "mail 600\n");
    }
    fs::remove(log_path);
    mn_print_preview(nullptr);
    EXPECT_EQ(log_text(), "preview 600\n");
    umask(mask);
    EXPECT_FALSE(fs::exists(work + "/unused"));
    for (const auto &e : fs::directory_iterator("/tmp")) {
        const std::string n = e.path().filename().string();
        EXPECT_NE(n.rfind("graphfile_" + std::to_string(getpid()) + "_", 0), 0u) << n;
        EXPECT_NE(n.rfind(".ghostview." + std::to_string(getpid()), 0), 0u) << n;
    }
}

}  // namespace
