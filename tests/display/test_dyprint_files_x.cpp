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
#include "dytab.h"
#include "menumsgs.h"
#include "mnbld.h"
#include "mndy.h"
#include "mnprint.h"
#include "vxsafefile.h"
#include "vxuserwrite.h"

#include "../util/otheraccount.h"
#include "../util/userfilekit.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sys/ioctl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

using userfile::Hook;
using userfile::names_in;

namespace {

using namespace dygk;
namespace fs = std::filesystem;

std::string work;  // the test's directory, the program's working directory
std::string log_path;

// Conversions and commands that log what they are given: the mode of
// their input (and a conversion's output, and the mode and owner of the
// folder these are in) while they run.
void write_filters(const std::string &path)
{
    vxtest::write_file(path,
                       "CONV : PPM : printf 'convert %s %s %s\\n' \"$(stat -c %a \"$INFILE\")\" \"$(stat -c %a \"$OUTFILE\")\" "
                       "\"$(stat -c '%a %U' \"$(dirname \"$OUTFILE\")\")\" "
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

// The user's account name.
std::string me()
{
    const passwd *pw = getpwuid(geteuid());
    return pw ? pw->pw_name : std::to_string(geteuid());
}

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

// What is printed: a graph format (1-5, 6 the PPM conversion) or the
// table file (0), and how its file begins.
struct Kind {
    int format;
    const char *extension, *head;
};
const Kind kinds[] = {{1, "ps", "%!PS-Adobe-3.0\n"}, {2, "eps", "%!PS-Adobe-3.0 EPSF"}, {3, "hpgl", "IN;"},
                      {4, "pcl", "\x1b" "E"},         {5, "png", "\x89PNG"},            {6, "ppm", "P6"},
                      {0, "txt", ""}};

std::string kind_name(const Kind &k) { return k.format ? std::string("format ") + k.extension : "the table file"; }

// Prints the tables into `file` through the Print command's table part:
// the boxes shown.
std::vector<std::string> print_table(const std::string &file)
{
    PrinterValue *v = mnprint_mn_printer_setup();
    v->tableoutput = 1;
    safe_strcpy(v->tablefile, file.c_str(), sizeof v->tablefile - 1);
    ErrorBoxes boxes;
    dytab_dy_print_table(1);
    vxdl::pump_idle();
    return boxes.texts;
}

// Prints `k` into `file`: the boxes shown.
std::vector<std::string> print_kind(const Kind &k, const std::string &file)
{
    if (k.format == 0)
        return print_table(file);
    set_graph_print(k.format, 1, file);
    return print_graph();
}

// Whether `file` holds what `k` prints.
bool holds_print(const Kind &k, const std::string &file)
{
    const std::string text = fs::exists(file) ? vxtest::read_file(file) : "";
    return k.format ? text.rfind(k.head, 0) == 0 : text.find("REVENUE") != std::string::npos;
}

// The box of a file not written: the graph's first line or the table
// file's, naming `file`, then why in the file policy's words.
template <class... A>
std::string why_box(bool graph, const std::string &file, const VxMsg<A...> &why, std::type_identity_t<A>... args)
{
    const nl_catd cat = go_dy_nlsfd();
    return vx_msgf(cat, graph ? DY_GRAPH_NOT_WRITTEN : DY_TABLE_NOT_WRITTEN, file.c_str(),
                   vx_msgf(cat, why, args...).c_str());
}

// The box of `k` for `file`.
template <class... A>
std::string box_of(const Kind &k, const std::string &file, const VxMsg<A...> &why, std::type_identity_t<A>... args)
{
    return why_box(k.format != 0, file, why, args...);
}

// Root as the user and the account nobody as the other (who needs to
// reach the test's folder): false when there are not two.
bool two_accounts(other::Who *nobody)
{
    *nobody = other::account("nobody");
    if (geteuid() != 0 || !nobody->known)
        return false;
    chmod(work.c_str(), 0755);
    return true;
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
// before anything is drawn, by the graph's print and the table file's
// alike: nothing is made, and what stands there stays.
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
        std::string table;  // the table file's box; none: the table file is written
        bool conversion_too = true;  // the new file's name is given to a device
    };
    const std::string dangling = dir + "/dangling.ps", pipe = dir + "/pipe.ps", missing = dir + "/no such/g.ps";
    std::vector<Row> rows = {
        {"no file name", "", vx_msgf(cat, DY_GRAPH_NO_FILE_NAME), vx_msgf(cat, DY_TABLE_NO_FILE_NAME)},
        {"a link leading nowhere", dangling,
         why_box(true, dangling, UF_LINK_BROKEN, (dir + "/nowhere").c_str(), strerror(ENOENT)),
         why_box(false, dangling, UF_LINK_BROKEN, (dir + "/nowhere").c_str(), strerror(ENOENT))},
        {"a pipe", pipe, why_box(true, pipe, UF_NOT_A_FILE), why_box(false, pipe, UF_NOT_A_FILE)},
        {"a folder that does not exist", missing,
         vx_msgf(cat, DY_GRAPH_NO_DIRECTORY, missing.c_str(), (dir + "/no such").c_str()),
         vx_msgf(cat, DY_TABLE_NO_DIRECTORY, missing.c_str(), (dir + "/no such").c_str())},
        {"a folder too long for the file beside", deep + "/g.ps",
         vx_msgf(cat, DY_GRAPH_FOLDER_TOO_LONG, (deep + "/g.ps").c_str(), 245, 244), "", false},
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
        const std::string planted = shared + "/planted.ps", theirs = shared + "/theirs.ps";
        rows.push_back({"a link another account made", planted,
                        why_box(true, planted, UF_LINK_NOT_OWN, pw->pw_name),
                        why_box(false, planted, UF_LINK_NOT_OWN, pw->pw_name)});
        rows.push_back({"another account's file in a shared folder", theirs,
                        why_box(true, theirs, UF_FILE_NOT_OWN), why_box(false, theirs, UF_FILE_NOT_OWN)});
    }
    for (const Row &r : rows)
        for (int format : {1, 4, 6, 0}) {
            if ((format == 6 && !r.conversion_too) || (format == 0 && r.table.empty()))
                continue;
            SCOPED_TRACE(std::string(r.what) + ", format " + std::to_string(format));
            std::vector<std::string> boxes;
            if (format == 0) {
                boxes = print_table(r.file);
            } else {
                set_graph_print(format, 1, r.file);
                boxes = print_graph();
            }
            ASSERT_EQ(boxes.size(), 1u);
            const std::string &box = format ? r.box : r.table;
            EXPECT_TRUE(vxdl::shows_text(boxes[0], box)) << boxes[0] << "\n" << box;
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
    EXPECT_EQ(log_text(), "convert 600 600 700 " + me() + "\nmail 600\n");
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
        EXPECT_EQ(log_text(), (format == 6 ? "convert 600 600 700 " + me() + "\n" : std::string()) + "mail 600\n");
    }
    fs::remove(log_path);
    mn_print_preview(nullptr);
    EXPECT_EQ(log_text(), "preview 600\n");
    umask(mask);
    EXPECT_FALSE(fs::exists(work + "/unused"));
    for (const auto &e : fs::directory_iterator(mnprint_temporary_base())) {
        const std::string n = e.path().filename().string();
        EXPECT_NE(n.rfind("graphfile_" + std::to_string(getpid()) + "_", 0), 0u) << n;
        EXPECT_NE(n.rfind(".ghostview." + std::to_string(getpid()), 0), 0u) << n;
        EXPECT_NE(n.rfind("vostrelane-mail-", 0), 0u) << n;
        EXPECT_NE(n.rfind("vostrelane-preview-", 0), 0u) << n;
    }
}

// A full disk over a file the user has: the box says the file is left as
// it was (it is, byte for byte), and over no file that nothing was put
// under the name, for the graph's print and the table file alike.
TEST_F(PrintFiles, AFullDiskSaysWhatIsLeftUnderTheName)
{
    for (const Kind &k : {kinds[0], kinds[6]})
        for (bool there : {true, false}) {
            SCOPED_TRACE(kind_name(k) + (there ? ", over a file" : ", no file there"));
            const std::string file = work + "/full-disk." + k.extension;
            fs::remove(file);
            if (there)
                vxtest::write_file(file, "kept\n");
            std::vector<std::string> boxes;
            {
                userfile::FullDisk full(16);
                boxes = print_kind(k, file);
            }
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], boxed(box_of(k, file, there ? UF_FAILED : UF_FAILED_NOTHING_THERE, strerror(EFBIG))));
            EXPECT_EQ(fs::exists(file), there);
            if (there) {
                EXPECT_EQ(vxtest::read_file(file), "kept\n");
            }
            EXPECT_TRUE(left_beside(work).empty());
        }
}

// Another account that plants, in /tmp, the names the copies e-mailed and
// previewed once had for this process (graphfile_<pid>_<n>.<ext>,
// tablefile_<pid>_<n>.txt, .ghostview.<pid>[.<n>], 1,000 of each, links to
// a file of the user's) stops no e-mail and no preview: each command gets
// its copy, under that name in a folder of the program's own, and nothing
// is written through a planted name.  A copy that cannot be made is told
// in a box, and no command runs.
TEST_F(PrintFiles, PlantedNamesStopNoMailOrPreview)
{
    other::Who nobody = other::account("nobody");
    const bool as_other = geteuid() == 0 && nobody.known;
    const std::string victim = work + "/victim", pid = std::to_string(getpid());
    vxtest::write_file(victim, "the user's\n");
    std::vector<std::string> planted;
    for (int n = 0; n < 1000; n++)
        for (const std::string &name : {"graphfile_" + pid + "_" + std::to_string(n) + ".ps",
                                        "tablefile_" + pid + "_" + std::to_string(n) + ".txt",
                                        ".ghostview." + pid + "." + std::to_string(n)})
            planted.push_back("/tmp/" + name);
    planted.push_back("/tmp/.ghostview." + pid);
    for (const std::string &p : planted) {
        fs::remove(p);
        fs::create_symlink(victim, p);
        if (as_other) {
            ASSERT_EQ(lchown(p.c_str(), nobody.uid, nobody.gid), 0) << p;
        }
    }
    // Commands that record what they are given, and what the file holds.
    const std::string record = work + "/record";
    vxtest::write_file(record, "#!/bin/sh\nprintf '%s %s %s\\n' \"$1\" \"$2\" \"$(head -c 4 \"$2\" | tr -dc A-Za-z%!)\" "
                               ">> \"$VX_PRINT_LOG\"\n");
    chmod(record.c_str(), 0755);
    const std::string filters = vxtest::read_file(work + "/filters");
    vxtest::write_file(work + "/filters", "EMAIL :: " + record + " mail \"$INFILE\"\nPSPREVIEW :: " + record +
                                              " preview \"$INFILE\"\n");
    chmod((work + "/filters").c_str(), 0644);
    struct Case {
        const char *what;
        int output_mode;  // 1 the graph, 0 the tables
        bool preview;
        std::string name, head;
    } cases[] = {
        {"a graph e-mailed", 1, false, "graphfile_" + pid + "_", "%!PS"},
        {"the tables e-mailed", 0, false, "tablefile_" + pid + "_", ""},
        {"a graph previewed", 1, true, ".ghostview." + pid, "%!PS"},
    };
    set_graph_print(1, 0, "");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(log_path);
        mndy_mn_set_output_mode(c.output_mode);
        ErrorBoxes boxes;
        c.preview ? mn_print_preview(nullptr) : mn_send_via_email(nullptr);
        vxdl::pump_idle();
        EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
        const std::string said = log_text();
        const std::string kind = c.preview ? "preview " : "mail ";
        ASSERT_EQ(said.rfind(kind + mnprint_temporary_base() + "/vostrelane-", 0), 0u) << said;
        const fs::path copy = said.substr(kind.size(), said.find(' ', kind.size()) - kind.size());
        EXPECT_EQ(copy.filename().string().rfind(c.name, 0), 0u) << said;
        if (!c.head.empty()) {
            EXPECT_EQ(said.substr(said.find(' ', kind.size()) + 1), c.head + "\n");
        }
        EXPECT_FALSE(fs::exists(copy.parent_path())) << "the copy goes with its folder";
    }
    mndy_mn_set_output_mode(1);
    EXPECT_EQ(vxtest::read_file(victim), "the user's\n");
    for (const std::string &p : planted)
        EXPECT_EQ(lstat_of(p).st_uid, as_other ? nobody.uid : geteuid()) << p;

    // No copy can be made (the temporary folder's name leaves no room for
    // it in a print setting's file name): a box says so, no command runs.
    const std::string deep = work + "/" + std::string(250 - work.size(), 't');
    fs::create_directories(deep);
    const char *tmpdir = getenv("TMPDIR");
    const std::string saved = tmpdir ? tmpdir : "";
    setenv("TMPDIR", deep.c_str(), 1);
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "e-mail");
        fs::remove(log_path);
        ErrorBoxes boxes;
        preview ? mn_print_preview(nullptr) : mn_send_via_email(nullptr);
        vxdl::pump_idle();
        ASSERT_EQ(boxes.texts.size(), 1u);
        const std::string box = vx_msgf(mnbld_mn_nlsfd, preview ? MN_PREVIEW_COPY_NOT_MADE : MN_MAIL_COPY_NOT_MADE,
                                        deep.c_str(), strerror(ENAMETOOLONG));
        EXPECT_TRUE(vxdl::shows_text(boxes.texts[0], box)) << boxes.texts[0] << "\n" << box;
        EXPECT_EQ(log_text(), "") << "no command ran";
    }
    if (tmpdir)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_TRUE(fs::is_empty(deep));
    vxtest::write_file(work + "/filters", filters);
    chmod((work + "/filters").c_str(), 0644);
    for (const std::string &p : planted)
        fs::remove(p);
}

// ---- every format and the table file, against another account ---------------------------

// A link of the user's that leads through a link of another account's (in
// the shared temporary folder, to the user's profile) is refused in every
// format and for the table file, with a box naming that link and whose it
// is; the profile is not written.
TEST_F(PrintFiles, AChainThroughAnotherAccountsLinkIsRefused)
{
    other::Who nobody;
    if (!two_accounts(&nobody))
        GTEST_SKIP() << "not run by root, or no account nobody";
    const std::string home = work + "/chain", sticky = work + "/chain-shared";
    fs::create_directories(home);
    fs::create_directories(sticky);
    fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
    const std::string profile = home + "/.profile";
    vxtest::write_file(profile, "the profile\n");
    for (const Kind &k : kinds) {
        SCOPED_TRACE(kind_name(k));
        const std::string shared = sticky + "/shared." + k.extension, name = home + "/g." + k.extension;
        fs::create_symlink(profile, shared);
        ASSERT_EQ(lchown(shared.c_str(), nobody.uid, nobody.gid), 0);
        fs::create_symlink(shared, name);
        const std::vector<std::string> boxes = print_kind(k, name);
        ASSERT_EQ(boxes.size(), 1u);
        const std::string box = box_of(k, name, UF_LINK_ON_WAY_NOT_OWN, shared.c_str(), "nobody");
        EXPECT_TRUE(vxdl::shows_text(boxes[0], box)) << boxes[0] << "\n" << box;
        EXPECT_TRUE(vxtest::read_file(profile) == "the profile\n") << "the profile written";
        EXPECT_TRUE(fs::is_symlink(name));
        EXPECT_TRUE(left_beside(home).empty()) << left_beside(home).front();
        EXPECT_EQ(gomain_go_device_type(), 0) << "the screen device back";
    }
    EXPECT_EQ(log_text(), "") << "nothing converted or mailed";
}

// The new file a print makes beside the name, in a folder nobody's group
// may write (2775) and in one anyone may write (0777): the account nobody
// puts its own link to another file of the user's in its place the moment
// it is made, before anything is written (or, over a file already there,
// the moment it is about to take the name).  In every format and for the
// table file, the other file is unchanged, the name holds what it held,
// nothing of nobody's takes it, and the box says what happened.
TEST_F(PrintFiles, TheNewFileBesideSwappedForALinkChangesNothing)
{
    other::Who nobody;
    if (!two_accounts(&nobody))
        GTEST_SKIP() << "not run by root, or no account nobody";
    other::Account theirs(nobody);
    ASSERT_TRUE(theirs.ok);
    const std::string victim = work + "/victim";
    vxtest::write_file(victim, "another file of the user's\n");
    for (mode_t mode : {02775, 0777})
        for (bool existing : {false, true})
            for (const Kind &k : kinds) {
                const VxUserFileStage stage = existing ? VxUserFileStage::PLACING : VxUserFileStage::MADE;
                SCOPED_TRACE(kind_name(k) + (mode == 0777 ? " in 0777" : " in 2775") +
                             (existing ? ", over a file, when placed" : ", new, when made"));
                const std::string team = work + "/team";
                fs::create_directories(team);
                ASSERT_EQ(chown(team.c_str(), 0, nobody.gid), 0);
                ASSERT_EQ(chmod(team.c_str(), mode), 0);
                const std::string name = team + "/g." + k.extension;
                if (existing) {
                    vxtest::write_file(name, "older\n");
                    chmod(name.c_str(), 0640);
                }
                std::string beside;
                int acted = -1;
                Hook hook(stage, [&](const VxUserFile &f) {
                    beside = f.temp;
                    acted = theirs.remove(f.temp);
                    if (acted == 0)
                        acted = theirs.link(victim, f.temp);
                });
                const std::vector<std::string> boxes = print_kind(k, name);
                EXPECT_EQ(acted, 0) << strerror(acted);
                ASSERT_EQ(boxes.size(), 1u);
                const std::string box = box_of(k, name, UF_BESIDE_REPLACED, beside.c_str(), "nobody");
                EXPECT_TRUE(vxdl::shows_text(boxes[0], box)) << boxes[0] << "\n" << box;
                EXPECT_TRUE(vxtest::read_file(victim) == "another file of the user's\n") << "the other file written";
                if (existing) {
                    EXPECT_FALSE(fs::is_symlink(name));
                    EXPECT_TRUE(vxtest::read_file(name) == "older\n") << "the older file replaced";
                    EXPECT_EQ(stat_of(name).st_mode & 07777, 0640u);
                } else {
                    EXPECT_FALSE(fs::exists(fs::symlink_status(name))) << "nothing took the name";
                }
                // Only nobody's link is left beside, theirs to remove.
                std::vector<std::string> expected = {fs::path(beside).filename().string()};
                if (existing)
                    expected.push_back("g." + std::string(k.extension));
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(names_in(team), expected);
                EXPECT_EQ(gomain_go_device_type(), 0) << "the screen device back";
                fs::remove_all(team);
            }
    EXPECT_EQ(log_text().find("mail"), std::string::npos) << "nothing mailed";
}

// The user's own NAME.tmp beside the file stays as it is through a
// conversion that succeeds, one that fails and one that writes nothing
// (which keep their PostScript under a name no file had), and through
// one whose last step fails; the conversion's own files go with it.
TEST_F(PrintFiles, TheUsersTmpFileIsKeptThroughConversions)
{
    const std::string dir = work + "/tmpkept", tmpdir = work + "/tmpdir";
    fs::create_directories(dir);
    fs::create_directories(tmpdir);
    chmod(tmpdir.c_str(), 0700);
    const char *old_tmpdir = getenv("TMPDIR");
    const std::string kept_tmpdir = old_tmpdir ? old_tmpdir : "";
    setenv("TMPDIR", tmpdir.c_str(), 1);
    const std::string name = dir + "/g.ppm", mine = name + ".tmp";
    vxtest::write_file(mine, "the user's own\n");
    chmod(mine.c_str(), 0644);
    const nl_catd cat = go_dy_nlsfd();
    auto users_tmp_kept = [&] {
        EXPECT_EQ(vxtest::read_file(mine), "the user's own\n");
        EXPECT_EQ(stat_of(mine).st_mode & 07777, 0644u);
        EXPECT_TRUE(fs::is_empty(tmpdir)) << "the conversion's folder gone";
    };
    // Ending well.
    set_graph_print(6, 1, name);
    EXPECT_TRUE(print_graph().empty());
    EXPECT_EQ(vxtest::read_file(name).rfind("P6", 0), 0u);
    users_tmp_kept();
    // Failing, and writing nothing: the PostScript kept as g.ppm.1.tmp.
    struct Row {
        int format;
        std::string command, how;
    } rows[] = {{8, "echo half > \"$OUTFILE\"; exit 3", vx_msgf(cat, DY_COMMAND_EXIT_STATUS, 3)}, {7, "exit 0", ""}};
    const std::string kept = name + ".1.tmp";
    for (const Row &r : rows) {
        SCOPED_TRACE(r.command);
        set_graph_print(r.format, 1, name);
        const std::vector<std::string> boxes = print_graph();
        ASSERT_EQ(boxes.size(), 1u);
        const std::string box =
            r.how.empty() ? vx_msgf(cat, DY_COMMAND_WROTE_NOTHING, r.command.c_str(), name.c_str(), kept.c_str())
                          : vx_msgf(cat, DY_COMMAND_FAILED, r.command.c_str(), r.how.c_str(), "", kept.c_str());
        EXPECT_EQ(boxes[0], boxed(box));
        EXPECT_EQ(vxtest::read_file(kept).rfind("%!PS-Adobe-3.0", 0), 0u) << "its PostScript kept";
        EXPECT_EQ(stat_of(kept).st_mode & 07777, 0600u);
        EXPECT_EQ(vxtest::read_file(name).rfind("P6", 0), 0u) << "the older picture stays";
        users_tmp_kept();
        fs::remove(kept);
    }
    // The last step failing after the conversion ended well: the file
    // made again under the name meanwhile.
    {
        Hook hook(VxUserFileStage::MADE, [&](const VxUserFile &) {
            fs::remove(name);
            vxtest::write_file(name, "made again\n");
        });
        set_graph_print(6, 1, name);
        const std::vector<std::string> boxes = print_graph();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], boxed(why_box(true, name, UF_CHANGED)));
    }
    EXPECT_EQ(vxtest::read_file(name), "made again\n");
    users_tmp_kept();
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"g.ppm", "g.ppm.tmp"}));
    if (old_tmpdir)
        setenv("TMPDIR", kept_tmpdir.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

// The output of getfacl for a file, without its name.
std::string acl_of(const std::string &file)
{
    const std::string out = work + "/acl.out";
    if (std::system(("getfacl -p '" + file + "' 2>/dev/null | grep -v '^# file' > '" + out + "'").c_str()) != 0)
        return "getfacl failed";
    const std::string text = vxtest::read_file(out);
    fs::remove(out);
    return text;
}

// A private file shared with one account through an access-control list,
// its group kept out (group::--- with a mask): printed over in every
// format and as the table file, it keeps its list (getfacl before and
// after), the account still reads it, and its group still may not.
TEST_F(PrintFiles, AFileKeepsItsAccessList)
{
    other::Who nobody;
    if (!two_accounts(&nobody))
        GTEST_SKIP() << "not run by root, or no account nobody";
    if (std::system("command -v getfacl >/dev/null && command -v setfacl >/dev/null") != 0)
        GTEST_SKIP() << "no getfacl and setfacl (the package acl)";
    other::Account theirs(nobody);
    ASSERT_TRUE(theirs.ok);
    const std::string dir = work + "/acl";
    fs::create_directories(dir);
    chmod(dir.c_str(), 0755);
    for (const Kind &k : kinds) {
        SCOPED_TRACE(kind_name(k));
        const std::string name = dir + "/g." + k.extension;
        vxtest::write_file(name, "older\n");
        ASSERT_EQ(chmod(name.c_str(), 0600), 0);
        ASSERT_EQ(std::system(("setfacl -m u:nobody:r,g::---,m::r '" + name + "'").c_str()), 0);
        const std::string before = acl_of(name);
        ASSERT_NE(before.find("user:nobody:r--"), std::string::npos) << before;
        const std::vector<std::string> boxes = print_kind(k, name);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        EXPECT_TRUE(holds_print(k, name));
        EXPECT_EQ(acl_of(name), before);
        EXPECT_EQ(stat_of(name).st_mode & 07777, 0640u) << "the mode the list gives: its mask as the group's";
        EXPECT_EQ(theirs.read(name), 0) << "the account it is shared with still reads it";
        EXPECT_TRUE(left_beside(dir).empty()) << left_beside(dir).front();
    }
}

// A file deleted and made again under the name while the print draws (the
// file system often gives the new one the old one's number): in every
// format and for the table file the newcomer is not replaced, and the box
// says the file changed.
TEST_F(PrintFiles, AFileMadeAgainWhileDrawnIsNotReplaced)
{
    const std::string dir = work + "/remade";
    fs::create_directories(dir);
    for (const Kind &k : kinds)
        for (int i = 0; i < 3; i++) {
            SCOPED_TRACE(kind_name(k) + " try " + std::to_string(i));
            const std::string name = dir + "/g." + k.extension;
            vxtest::write_file(name, "older\n");
            Hook hook(VxUserFileStage::MADE, [&](const VxUserFile &) {
                fs::remove(name);
                vxtest::write_file(name, "made again\n");
            });
            const std::vector<std::string> boxes = print_kind(k, name);
            ASSERT_EQ(boxes.size(), 1u);
            const std::string box = box_of(k, name, UF_CHANGED);
            EXPECT_TRUE(vxdl::shows_text(boxes[0], box)) << boxes[0] << "\n" << box;
            EXPECT_EQ(vxtest::read_file(name), "made again\n");
            EXPECT_TRUE(left_beside(dir).empty()) << left_beside(dir).front();
        }
}

// The same in a folder nobody's group may write (2775), the file deleted
// and made again by the account nobody while the print draws: in every
// format and for the table file the newcomer stays nobody's as it was,
// nothing is left beside it, and the box says the file changed.
TEST_F(PrintFiles, AFileMadeAgainByAnotherAccountInATeamFolderIsNotReplaced)
{
    other::Who nobody;
    if (!two_accounts(&nobody))
        GTEST_SKIP() << "not run by root, or no account nobody";
    other::Account theirs(nobody);
    ASSERT_TRUE(theirs.ok);
    const std::string team = work + "/remadeteam";
    fs::create_directories(team);
    ASSERT_EQ(chown(team.c_str(), 0, nobody.gid), 0);
    ASSERT_EQ(chmod(team.c_str(), 02775), 0);
    for (const Kind &k : kinds) {
        SCOPED_TRACE(kind_name(k));
        const std::string name = team + "/g." + k.extension;
        vxtest::write_file(name, "older\n");
        int acted = -1;
        Hook hook(VxUserFileStage::MADE, [&](const VxUserFile &) {
            acted = theirs.remove(name);
            if (acted == 0)
                acted = theirs.make(name, "made again\n");
        });
        const std::vector<std::string> boxes = print_kind(k, name);
        EXPECT_EQ(acted, 0) << strerror(acted);
        ASSERT_EQ(boxes.size(), 1u);
        const std::string box = box_of(k, name, UF_CHANGED);
        EXPECT_TRUE(vxdl::shows_text(boxes[0], box)) << boxes[0] << "\n" << box;
        EXPECT_EQ(vxtest::read_file(name), "made again\n");
        EXPECT_EQ(lstat_of(name).st_uid, nobody.uid);
        EXPECT_TRUE(left_beside(team).empty()) << left_beside(team).front();
        fs::remove(name);
    }
}

// A file put under the name at the last moment, after the last look and
// just before the print's new file takes the name: in every format and for
// the table file it keeps the name, nothing is left hidden beside it, and
// the box says the file changed.
TEST_F(PrintFiles, AFilePutUnderTheNameAtTheLastMomentKeepsIt)
{
    const std::string dir = work + "/lastmoment";
    fs::create_directories(dir);
    // A file with a second name is copied into rather than exchanged: the
    // name is looked at once more after the copy.
    for (const bool second : {false, true}) {
        for (const Kind &k : kinds) {
            SCOPED_TRACE(kind_name(k) + (second ? ", a file with a second name" : ""));
            const std::string name = dir + "/g." + k.extension;
            vxtest::write_file(name, "older\n");
            fs::remove(dir + "/second");
            if (second)
                fs::create_hard_link(name, dir + "/second");
            Hook hook(VxUserFileStage::PLACING, [&](const VxUserFile &) {
                vxtest::write_file(dir + "/newcomer", "newcomer\n");
                fs::rename(dir + "/newcomer", name);
            });
            const std::vector<std::string> boxes = print_kind(k, name);
            ASSERT_EQ(boxes.size(), 1u);
            const std::string box = box_of(k, name, UF_CHANGED);
            EXPECT_TRUE(vxdl::shows_text(boxes[0], box)) << boxes[0] << "\n" << box;
            EXPECT_EQ(vxtest::read_file(name), "newcomer\n");
            EXPECT_TRUE(left_beside(dir).empty()) << left_beside(dir).front();
        }
    }
}

// A file-size limit below the print, its signal at the default as the
// user's program has it: in every format the program writes itself and
// for the table file the print fails with a box that gives the cause, the
// program goes on, the older file stays whole and nothing is left beside.
TEST_F(PrintFiles, AFileSizeLimitFailsThePrintWithItsCause)
{
    const std::string dir = work + "/limited";
    fs::create_directories(dir);
    const std::string older(8192, 'o');
    for (const Kind &k : kinds) {
        if (k.format == 6)
            continue;  // the conversion's own program meets the limit
        SCOPED_TRACE(kind_name(k));
        const std::string name = dir + "/g." + k.extension;
        vxtest::write_file(name, older);
        std::vector<std::string> boxes;
        {
            userfile::FullDisk limit(64);
            boxes = print_kind(k, name);
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxed(boxes[0]).find(strerror(EFBIG)), std::string::npos) << boxes[0];
        EXPECT_TRUE(vxtest::read_file(name) == older) << "the older file whole";
        EXPECT_TRUE(left_beside(dir).empty()) << left_beside(dir).front();
    }
}

// A name ending in "/" (after a file, or a link whose text ends so): in
// every format and for the table file the box says it cannot be opened,
// with the system's reason, and the file is as it was.
TEST_F(PrintFiles, ANameEndingInASlashIsRefused)
{
    const std::string dir = work + "/slashed";
    fs::create_directories(dir);
    for (const Kind &k : kinds) {
        const std::string file = dir + "/g." + k.extension;
        vxtest::write_file(file, "older\n");
        fs::remove(dir + "/link");
        fs::create_symlink("g." + std::string(k.extension) + "/", dir + "/link");
        for (const std::string &name : {file + "/", dir + "/link"}) {
            SCOPED_TRACE(kind_name(k) + " " + name);
            const std::vector<std::string> boxes = print_kind(k, name);
            ASSERT_EQ(boxes.size(), 1u);
            const std::string box =
                vx_msgf(go_dy_nlsfd(), k.format ? DY_GRAPH_OPEN_FAILED : DY_TABLE_OPEN_FAILED, name.c_str(),
                        strerror(ENOTDIR));
            EXPECT_TRUE(vxdl::shows_text(boxes[0], box)) << boxes[0] << "\n" << box;
            EXPECT_EQ(vxtest::read_file(file), "older\n");
        }
    }
    EXPECT_TRUE(left_beside(dir).empty()) << left_beside(dir).front();
}

// A file of the user's in a folder the user may not write (made immutable,
// which holds for root too): every format and the table file, a
// conversion as well, write into the file itself.
TEST_F(PrintFiles, AFileInAFolderThatCannotBeWrittenIsWrittenInto)
{
    const std::string dir = work + "/locked";
    fs::create_directories(dir);
    for (const Kind &k : kinds)
        vxtest::write_file(dir + "/g." + k.extension, "older\n");
    // Immutable while the test runs, and writable again however it ends.
    struct Locked {
        int fd = -1, flags = 0;
        bool on = false;
        explicit Locked(const std::string &d) : fd(open(d.c_str(), O_RDONLY | O_DIRECTORY))
        {
            int with = 0;
            on = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                 ioctl(fd, FS_IOC_SETFLAGS, &(with = flags | FS_IMMUTABLE_FL)) == 0;
        }
        ~Locked()
        {
            if (on)
                ioctl(fd, FS_IOC_SETFLAGS, &flags);
            if (fd >= 0)
                close(fd);
        }
    };
    std::optional<Locked> locked(std::in_place, dir);
    if (!locked->on)
        GTEST_SKIP() << "the folder cannot be made immutable here";
    for (const Kind &k : kinds) {
        SCOPED_TRACE(kind_name(k));
        const std::string name = dir + "/g." + k.extension;
        const ino_t before = stat_of(name).st_ino;
        const std::vector<std::string> boxes = print_kind(k, name);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        EXPECT_TRUE(holds_print(k, name));
        EXPECT_EQ(stat_of(name).st_ino, before) << "the same file, written into";
    }
    locked.reset();
    EXPECT_EQ(names_in(dir).size(), std::size(kinds)) << "nothing left beside";
}

}  // namespace
