// The menu module's headless parts: labels and mnemonics, the user-menu
// text, the settings directory and file rules, and the notify procedures
// of the dialog binding.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "mnbld.h"
#include "mnmisc.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One handle_mnemonic case: the raw text, the label expected with the "@" removed, and the
// mnemonic expected, where L' ' means none was found.
struct LabelCase {
    const char *text;
    const char *label;
    wchar_t mnemonic;
};

TEST(Labels, MnemonicsAreTakenOut)
{
    ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
    std::string hundred(100, 'x');
    const LabelCase cases[] = {
        {"@Open", "Open", L'O'},
        {"Sa@ve", "Save", L'v'},
        {"Close", "Close", L' '},
        {"@Save @as", "Save as", L'a'},       // the last "@" wins
        {"\xc3\x9c@\xc3\xa4nder", "\xc3\x9c\xc3\xa4nder", L'\xe4'},  // multibyte
        {"End@", "End", L' '},
        {"", "", L' '},
    };
    for (const LabelCase &c : cases) {
        wchar_t m = 0;
        EXPECT_EQ(handle_mnemonic(c.text, &m), c.label) << c.text;
        EXPECT_EQ(m, c.mnemonic) << c.text;
    }
    // 100 characters are cut at 80.
    wchar_t m = 0;
    // "@" plus 100 x's is 101 bytes: the "@" is dropped, the label keeps the first 80 bytes, and
    // the mnemonic is the x that followed the "@".
    EXPECT_EQ(handle_mnemonic(("@" + hundred).c_str(), &m), hundred.substr(0, 80));
    EXPECT_EQ(m, L'x');
    // A cut never splits a character: 79 bytes and a two-byte character
    // leave 79.
    std::string text = std::string(79, 'a') + "\xc3\xa4" + "b";
    // The text is 79 a's, a two-byte character and "b", 82 bytes in all; an 80-byte cut would fall
    // inside the two-byte character, so the label stops at 79 bytes.
    EXPECT_EQ(handle_mnemonic(text.c_str(), &m), std::string(79, 'a'));
    setlocale(LC_ALL, "C");
}

TEST(Labels, KeySymbols)
{
    // Latin-1 characters map straight to their keysym, others get the 0x01000000 Unicode keysym
    // offset, and the no-mnemonic space gives NoSymbol.
    EXPECT_EQ(char_to_keysym(L'O'), static_cast<KeySym>('O'));
    EXPECT_EQ(char_to_keysym(L'\xe4'), static_cast<KeySym>(0xe4));
    EXPECT_EQ(char_to_keysym(L'\x20ac'), static_cast<KeySym>(0x010020ac));
    EXPECT_EQ(char_to_keysym(L' '), static_cast<KeySym>(NoSymbol));
}

// One parse_user_menu case: a name for failure messages, the text (possibly null), whether a menu
// results, and the expected title and label/command pairs.
struct UserCase {
    const char *name;
    const char *text;
    bool menu;
    const char *title;
    std::vector<std::pair<std::string, std::string>> items;
};

TEST(UserMenus, TextFormat)
{
    // As these cases show, the first nonblank line is the title and each item is a label, a TAB
    // and a command up to the newline; a label may span lines, blanks around fields are trimmed,
    // text without a TAB is dropped, and a title with no items gives no menu.
    const UserCase cases[] = {
        {"tools", "@Tools\nList\tls -l\n   Disk\tdf -k\n", true, "Tools", {{"List", "ls -l"}, {"Disk", "df -k"}}},
        {"title only", "Tools\n", false, "", {}},
        {"title without newline", "  Tools  ", false, "", {}},
        {"blank", " \n\t ", false, "", {}},
        {"none", nullptr, false, "", {}},
        {"trailing text without TAB", "Tools\nList\tls\nrest of it", true, "Tools", {{"List", "ls"}}},
        {"label across lines", "T\nMulti\nline\tcmd one\n", true, "T", {{"Multi\nline", "cmd one"}}},
        {"blanks trimmed, mnemonic", "  @Run  \n  Sho@w \t  echo hi  \n", true, "Run", {{"Show", "echo hi"}}},
        {"empty command", "T\nNothing\t\nNext\tx\n", true, "T", {{"Nothing", ""}, {"Next", "x"}}},
    };
    for (const UserCase &c : cases) {
        UserMenu m;
        EXPECT_EQ(parse_user_menu(c.text, m), c.menu) << c.name;
        // When no menu is made, the contents of m are not checked.
        if (!c.menu)
            continue;
        EXPECT_EQ(m.title, c.title) << c.name;
        ASSERT_EQ(m.items.size(), c.items.size()) << c.name;
        for (size_t i = 0; i < c.items.size(); i++) {
            EXPECT_EQ(m.items[i].label, c.items[i].first) << c.name;
            EXPECT_EQ(m.items[i].command, c.items[i].second) << c.name;
        }
    }
}

TEST(UserMenus, OverlongFields)
{
    std::string long_label(200, 'L');
    std::string cmd255(255, 'c');
    std::string cmd256(256, 'c');
    // The 150-character title and the 200-character label are both cut to 123 characters; the
    // 255-character command is kept and the 256-character one rejects its item, so "After" becomes
    // the third item.
    std::string text = std::string(150, 'T') + "\n" + long_label + "\tok\nFits\t" + cmd255 + "\nToo long\t" +
                       cmd256 + "\nAfter\tdate\n";
    UserMenu m;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(parse_user_menu(text.c_str(), m));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(m.title, std::string(123, 'T'));
    ASSERT_EQ(m.items.size(), 3u);
    EXPECT_EQ(m.items[0].label, std::string(123, 'L'));
    EXPECT_EQ(m.items[1].command, cmd255);
    EXPECT_EQ(m.items[2].label, "After");
    // The rejected item's label must appear in the message written to stderr.
    EXPECT_NE(err.find("Too long"), std::string::npos) << err;
}

// Each test gets a fresh directory under /tmp; TearDown gives the owner full rights on it before
// removing it and clears the search variable SettingsLookup sets.
class TempTree : public ::testing::Test {
protected:
    fs::path root;
    void SetUp() override
    {
        char templ[] = "/tmp/vxmenuXXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        root = templ;
    }
    void TearDown() override
    {
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root);
        unsetenv("VX_TEST_PATH");
    }
    void write(const fs::path &p, const char *text = "x\n")
    {
        // Parent directories are made first, so a test can write into trees that do not exist yet.
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
};

// A user's own directory is 0755 and a shared one 01777, whatever the
// mask; the mask itself is left as it was.
TEST_F(TempTree, MakeDirKeepsTheMaskAndMakesOnlyTheLastComponent)
{
    // With the mask at 0, a 0755 result shows that mnmisc_mn_make_dir sets the mode itself instead
    // of relying on the mask.
    mode_t old = umask(0);
    std::string dir = (root / "settings").string();
    EXPECT_EQ(mnmisc_mn_make_dir(dir.c_str()), 1);
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // umask returns the mask in force, so 0 here shows the call put back the mask it found.
    EXPECT_EQ(umask(077), 0u) << "the mask changed";
    const std::string shared = (root / "shared").string();
    // The shared directory still gets 01777 while the mask is 077.
    EXPECT_EQ(mnmisc_mn_make_dir(shared.c_str(), true), 1);
    ASSERT_EQ(stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01777u);
    umask(022);
    EXPECT_EQ(mnmisc_mn_make_dir(dir.c_str()), 1);  // exists
    // Only the last component is made, so a path whose parent "a" is missing fails, as does the
    // empty path.
    EXPECT_EQ(mnmisc_mn_make_dir((root / "a" / "b").c_str()), 0);
    EXPECT_EQ(mnmisc_mn_make_dir(""), 0);
    // A later file keeps the user's mask.
    std::ofstream((root / "later").string()) << "x";
    ASSERT_EQ(stat((root / "later").c_str(), &st), 0);
    // An ofstream file is created with 0666, and the 022 mask set above turns that into 0644.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    umask(old);
}

TEST_F(TempTree, SettingsLookup)
{
    // The files are laid out so that each lookup case has a different winner among the search
    // path, the own tree and the shared tree.
    fs::path own = root / "own", shared = root / "shared", search = root / "search";
    write(own / "MINE");
    write(shared / "MINE");
    write(shared / "COMMON");
    write(search / "COMMON");
    write(search / "LOCKED");
    write(own / "LOCKED");
    // A non-root user cannot open the locked search copy, so the lookup falls back to the own
    // tree; root ignores the permission bits and gets the search copy.
    fs::permissions(search / "LOCKED", fs::perms::none);
    bool root_user = geteuid() == 0;
    struct Case {
        const char *name;
        const char *path_var;
        std::string expect;
    } cases[] = {
        {"COMMON", nullptr, (shared / "COMMON").string()},                        // shared
        {"MINE", nullptr, (own / "MINE").string()},                               // own first
        {"COMMON", "/nowhere:SEARCH", (search / "COMMON").string()},              // search path hit
        {"LOCKED", "SEARCH", (root_user ? search : own).string() + "/LOCKED"},    // found, will not open
        {"NONE", "SEARCH", ""},                                                   // nowhere
        {"", nullptr, ""},
    };
    for (const Case &c : cases) {
        if (c.path_var) {
            std::string v = c.path_var;
            // The placeholder is replaced by the real directory, so "/nowhere:SEARCH" becomes
            // "/nowhere:" followed by the search tree's path; the missing /nowhere entry is passed
            // over.
            v.replace(v.find("SEARCH"), 6, search.string());
            setenv("VX_TEST_PATH", v.c_str(), 1);
        } else {
            // Cleared so that a previous case's path does not carry over.
            unsetenv("VX_TEST_PATH");
        }
        EXPECT_EQ(mnmisc_find_settings_file("VX_TEST_PATH", own.string(), shared.string(), c.name), c.expect)
            << c.name;
    }
}

TEST_F(TempTree, SaveMakesTheDirectoryAndShares)
{
    mode_t old = umask(022);
    fs::path dir = root / "formats";
    // The writer callback reports success as a bool; fputs returns a negative value on failure.
    EXPECT_EQ(mnmisc_save_settings_file(dir.string(), "F1", [](FILE *f) { return fputs("one\n", f) >= 0; }),
              MN_SAVED);
    struct stat st {};
    ASSERT_EQ(stat((dir / "F1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Expecting 022 back shows the save left the mask as it was.
    EXPECT_EQ(umask(022), 022u);
    // Two missing levels cannot be made, because only the last directory is created.
    EXPECT_EQ(mnmisc_save_settings_file((root / "x" / "y").string(), "F", [](FILE *) { return true; }),
              MN_SAVE_NO_DIR);
    // A directory standing at the file's name makes the file impossible to open for writing.
    fs::create_directories(dir / "F2");  // a directory where the file should go
    EXPECT_EQ(mnmisc_save_settings_file(dir.string(), "F2", [](FILE *) { return true; }), MN_SAVE_NOT_WRITABLE);
    // A writer that returns false is reported apart from a failed open.
    EXPECT_EQ(mnmisc_save_settings_file(dir.string(), "F3", [](FILE *) { return false; }), MN_SAVE_WRITE_FAILED);
    umask(old);
}

// ---- the notify procedures on a record of our own ----------------------------------

int getvals = 0, setvals = 0, popdowns = 0;
// Stub getval: counts its calls and stores 42 through the value pointer, so the test can see that
// Apply read the dialog.
int getval(DialogRecord *, void *value)
{
    getvals++;
    *static_cast<int *>(value) = 42;
    return 0;
}
// The comma operator counts the call and then returns 0.
int setval(DialogRecord *, void *) { return ++setvals, 0; }
int popdown(DialogRecord *) { return ++popdowns, 0; }
int applied = 0;
// The registered Apply procedure: counts its runs and sets done so the dialog would close.
void apply_once(DialogRecord *, int *done)
{
    applied++;
    *done = 1;
}
int resets = 0;
void on_reset(DialogRecord *) { resets++; }

TEST(DialogBinding, NotifyProcedures)
{
    // Clearing the table first means the record holds only what this test puts in it.
    dlmain_clear_dialogs();
    mnmisc_install_notify(40);
    DialogRecord *rec = &dlmain_dialogs[DL_GRAPH_FORMAT_FILE];
    rec->getval = getval;
    rec->setval = setval;
    rec->popdown = popdown;
    int value = 0;
    // Only the code given to mnmisc_install_notify is accepted; any other code is refused with 0.
    EXPECT_EQ(mnmisc_mn_register(40, &value, apply_once), 1);
    EXPECT_EQ(mnmisc_mn_register(57, &value, apply_once), 0);

    // Apply: the value is read, the procedure runs once and the reset
    // hook goes.
    mnmisc_mn_tell_me_reset(on_reset);
    int done = 0;
    testing::internal::CaptureStderr();
    // Apply fetches the value through getval, runs the registered procedure and drops the reset
    // hook.
    rec->apply(rec, &done);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(value, 42);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(mnmisc_reset_hook(), nullptr);

    // A second Apply: the value is still read, the procedure does not run.
    value = 0;
    testing::internal::CaptureStderr();
    rec->apply(rec, &done);
    // The procedure is consumed by its first run, so the second Apply only warns.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning! MenuMgr. No Apply proc registered\n");
    EXPECT_EQ(value, 42);
    EXPECT_EQ(applied, 1);

    // Reset refills and calls the hook, which stays; dismiss clears it.
    mnmisc_mn_tell_me_reset(on_reset);
    done = 0;
    // Reset refills the dialog through setval and then calls the hook, which stays registered.
    rec->reset(rec, &done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(setvals, 1);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(mnmisc_reset_hook(), on_reset);
    done = 0;
    rec->dismiss(rec, &done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(popdowns, 1);
    EXPECT_EQ(mnmisc_reset_hook(), nullptr);

    // Starting from 1 makes the 0 written by the delete notify visible.
    done = 1;
    testing::internal::CaptureStderr();
    rec->del(rec, &done);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning! MenuMgr. Unexpected DeleteNotify from dialog\n");
    EXPECT_EQ(done, 0);

    // adopt maps a known number to its dialog record and an unknown one to null.
    EXPECT_EQ(rec->adopt(rec, 12), &dlmain_dialogs[DL_GROUP]);
    EXPECT_EQ(rec->adopt(rec, 99), nullptr);
    // A slot without its dialog cannot be shown.
    EXPECT_FALSE(mnmisc_dialog_available(DL_GRAPH_FORMAT_FILE));
}

}  // namespace
