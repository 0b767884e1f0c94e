// The table list dialog's list without widgets: the file read and
// written, the list items and the rules of the six edit buttons.

#include "dltlist.h"

#include "vxtest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Button numbers 0 to 5 passed as the button argument of dltlist_edit, in the same order as the
// dialog's listEditB buttons that the widget tests index.
enum { SHOW, HIDE, TO_TOP, TO_BOTTOM, GATHER, BY_NAME };

// Writes content into a file of one shared temporary folder and returns its path; a repeated name
// overwrites the earlier file, so each caller passes a distinct name.
std::string write_temp(const std::string &name, const std::string &content)
{
    // Static, so the folder is made on the first call only and every file of this test lands in
    // it.
    static const std::string dir = vxtest::temp_dir("dltlist");
    const std::string path = dir + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // any read.
    std::ofstream(path) << content;
    return path;
}

std::string read_back(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// "NAME flag" words of the records, in list order.
std::string shown(const std::vector<DlTableRecord> &records)
{
    // For records STAFF shown and DEPT hidden, this yields "STAFF+ DEPT-", the same notation that
    // list_of parses.
    std::string s;
    for (const DlTableRecord &r : records)
        s += (s.empty() ? "" : " ") + std::string(r.name) + (r.shown ? "+" : "-");
    return s;
}

// Builds records from words such as "A+ B-": the last character sets the shown flag and is cut
// off, and order counts up from 0 in word order.
std::vector<DlTableRecord> list_of(const std::string &text)
{
    std::vector<DlTableRecord> records;
    std::istringstream in(text);
    std::string word;
    int place = 0;
    while (in >> word) {
        DlTableRecord r{};
        const bool on = word.back() == '+';
        word.pop_back();
        // snprintf cuts a longer name to the record's name buffer and always ends it with a NUL.
        snprintf(r.name, sizeof r.name, "%s", word.c_str());
        r.shown = on ? 1 : 0;
        r.order = place++;
        records.push_back(r);
    }
    return records;
}

// The file is read as whitespace-separated name and flag pairs. A bad flag stops the read at that
// point, keeps the records before it and reports an incomplete read. A name over 11 characters is
// dropped while the read goes on.
TEST(TableListFile, ReadsPairsUntilTheEndAndSaysWhetherItGotThere)
{
    struct Case {
        const char *what;
        const char *content;
        const char *records;
        bool complete;
    } cases[] = {
        {"lines of pairs", "STAFF 1\nDEPT 0\nSALES 1\n", "STAFF+ DEPT- SALES+", true},
        {"line breaks mean nothing", "STAFF\n1 DEPT\t0   SALES 1", "STAFF+ DEPT- SALES+", true},
        {"an empty file", "", "", true},
        {"a flag other than 0 is shown", "A 2\nB -1\nC 0\n", "A+ B+ C-", true},
        {"a name over 11 characters is skipped", "STAFF 1\nABCDEFGHIJKL 1\nDEPT 1\n", "STAFF+ DEPT+", true},
        {"11 characters are kept", "ABCDEFGHIJK 1\n", "ABCDEFGHIJK+", true},
        {"a flag that is not a number", "STAFF 1\nDEPT x\nSALES 1\n", "STAFF+", false},
        {"a flag with a tail", "STAFF 1\nDEPT 1x\n", "STAFF+", false},
        {"a last name without its flag", "STAFF 1\nDEPT", "STAFF+", false},
    };
    // The counter gives each case its own file, so no case reads text left by another.
    int i = 0;
    for (const Case &c : cases) {
        std::vector<DlTableRecord> records;
        const std::string path = write_temp("read" + std::to_string(i++), c.content);
        EXPECT_EQ(dltlist_read_file(path.c_str(), records), c.complete) << c.what;
        EXPECT_EQ(shown(records), c.records) << c.what;
        // Orders must run 0, 1, 2 after a skipped name too, so the skipped record leaves no gap.
        for (size_t k = 0; k < records.size(); k++)
            EXPECT_EQ(records[k].order, static_cast<int>(k)) << c.what;
    }
    // The list starts non-empty, to show that a failed read also empties it.
    std::vector<DlTableRecord> records = list_of("OLD+");
    EXPECT_FALSE(dltlist_read_file((vxtest::temp_dir("dltlist-missing") + "/none").c_str(), records));
    EXPECT_TRUE(records.empty());
}

TEST(TableListFile, WritesOneLineARecordInListOrder)
{
    std::vector<DlTableRecord> records = list_of("SALES+ STAFF+ DEPT-");
    // The file already holds text, so the expected content proves the write replaces it rather
    // than appending.
    const std::string path = write_temp("written", "old text that goes\n");
    ASSERT_TRUE(dltlist_write_file(path.c_str(), records));
    EXPECT_EQ(read_back(path), "SALES 1\nSTAFF 1\nDEPT 0\n");
    std::vector<DlTableRecord> again;
    // Reading the written file back must give the same records and a complete read.
    EXPECT_TRUE(dltlist_read_file(path.c_str(), again));
    EXPECT_EQ(shown(again), "SALES+ STAFF+ DEPT-");
    // A path that cannot be written: refused, nothing made.
    const std::string dir = vxtest::temp_dir("dltlist-dir");
    EXPECT_FALSE(dltlist_write_file(dir.c_str(), records));
    EXPECT_FALSE(dltlist_write_file((dir + "/no/such/dir/file").c_str(), records));
}

// The lists lie in a folder every user may write (mode 1777).  Under the
// name of this user's list another account (nobody) planted a link towards
// a file of this user's, a dangling link, or a list of its own: the dialog
// neither reads it nor writes through it or over it, and says so once,
// the file named.  The user's own list in the same folder is written.
TEST(TableListFile, WhatAnotherAccountPlantedUnderTheNameIsNotUsed)
{
    // Needs root to hand files to the account nobody; otherwise the test is skipped.
    const passwd *pw = getpwnam("nobody");
    if (geteuid() != 0 || !pw)
        GTEST_SKIP() << "not run by root, or no account nobody: no other account's files to make";
    const std::string dir = vxtest::temp_dir("dltlist-shared");
    const std::string shared = dir + "/tables";
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    // Mode 01777: anyone may create entries, and the sticky bit keeps others from removing or
    // renaming them.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string victim = dir + "/private", made = dir + "/made";
    std::ofstream(victim) << "STAFF 1\n";
    struct Case {
        const char *what;
        const char *name;
        std::function<void(const std::string &)> plant;
    } cases[] = {
        {"a link towards a file of the user's", "DB.A",
         [&](const std::string &at) { std::filesystem::create_symlink(victim, at); }},
        {"a dangling link", "DB.B", [&](const std::string &at) { std::filesystem::create_symlink(made, at); }},
        {"a list of nobody's", "DB.C", [&](const std::string &at) { std::ofstream(at) << "DEPT 0\n"; }},
    };
    const std::vector<DlTableRecord> records = list_of("SALES+ DEPT-");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string listed = shared + "/" + c.name;
        c.plant(listed);
        // lchown changes the owner of the link itself, leaving its target alone.
        ASSERT_EQ(lchown(listed.c_str(), pw->pw_uid, pw->pw_gid), 0);
        // The inode is recorded so that a rename over the name would show up as a changed st_ino.
        struct stat before {};
        ASSERT_EQ(lstat(listed.c_str(), &before), 0);
        testing::internal::CaptureStderr();
        std::vector<DlTableRecord> read = list_of("OLD+");
        EXPECT_FALSE(dltlist_read_file(listed.c_str(), read));
        EXPECT_TRUE(read.empty());
        EXPECT_FALSE(dltlist_write_file(listed.c_str(), records));
        // A second write checks that the warning appears only once for the same file.
        EXPECT_FALSE(dltlist_write_file(listed.c_str(), records));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Warning! DlTables. Table list " + listed +
                      " belongs to another user or lies where others can change it: it is neither read nor "
                      "written\n")
            << "told once";
        EXPECT_EQ(read_back(victim), "STAFF 1\n");
        EXPECT_FALSE(std::filesystem::exists(made));
        struct stat after {};
        ASSERT_EQ(lstat(listed.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
        EXPECT_EQ(after.st_uid, pw->pw_uid);
        // After case k (0-based), exactly k + 1 planted entries should exist, e.g. 3 after the
        // third case; one more means a temporary file was left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared), {}), 1 + (&c - cases))
            << "a temporary left behind";
    }
    // Owned by the user running the test, so this list is used even in the shared folder, with no
    // warning.
    const std::string own = shared + "/DB.ME";
    std::ofstream(own) << "DEPT 1\n";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(dltlist_write_file(own.c_str(), records));
    std::vector<DlTableRecord> again;
    EXPECT_TRUE(dltlist_read_file(own.c_str(), again));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(shown(again), "SALES+ DEPT-");
}

// Item layout: the name padded to 14 characters, then '*' or a space at index 14, then a space.
// For example, "STAFF" plus 9 spaces, then "* ".
TEST(TableListItems, SixteenColumnsWithTheStarOfAShownTableInTheFifteenth)
{
    struct Case {
        const char *name;
        int shown;
        const char *item;
    } cases[] = {
        {"STAFF", 1, "STAFF         * "},
        {"STAFF", 0, "STAFF           "},
        {"ABCDEFGHIJK", 1, "ABCDEFGHIJK   * "},
        {"", 1, "              * "},
    };
    for (const Case &c : cases) {
        DlTableRecord r{};
        snprintf(r.name, sizeof r.name, "%s", c.name);
        r.shown = c.shown;
        EXPECT_EQ(dltlist_item_text(r), c.item) << c.name;
        EXPECT_EQ(dltlist_item_text(r).size(), 16u);
    }
}

// Each case edits a fresh list. Shown tables always end up before hidden ones, and each group is
// ordered by its orders. For example, A- B+ C- D+ gives B+ D+ A- C-.
TEST(TableListEdits, EachButtonOnTheSelectionThenShownTablesFirst)
{
    struct Case {
        const char *what;
        const char *before;
        std::vector<int> selected;
        int button;
        const char *after;
        bool acted;
    } cases[] = {
        // The first button pressed after a read sorts shown tables first.
        {"show nothing new: sorted", "A- B+ C- D+", {1}, SHOW, "B+ D+ A- C-", true},
        {"showing joins the shown after lower orders", "A+ B- C+ D-", {1}, SHOW, "A+ B+ C+ D-", true},
        {"hide", "A+ B+ C+ D-", {0, 2}, HIDE, "B+ A- C- D-", true},
        {"two to the top, in listed order", "A+ B+ C+ D+ E-", {2, 3}, TO_TOP, "C+ D+ A+ B+ E-", true},
        {"two to the bottom of their group", "A+ B+ C+ D+ E-", {0, 1}, TO_BOTTOM, "C+ D+ A+ B+ E-", true},
        {"gather behind the first", "A+ B+ C+ D+ E+", {1, 4}, GATHER, "A+ B+ E+ C+ D+", true},
        {"gather three", "A+ B+ C+ D+ E+ F+", {0, 3, 5}, GATHER, "A+ D+ F+ B+ C+ E+", true},
        {"by name with nothing selected", "D+ B- A+ C- E+", {}, BY_NAME, "A+ D+ E+ B- C-", true},
        {"by name compares bytes", "b+ B+ a+ A+", {}, BY_NAME, "A+ B+ a+ b+", true},
        {"no selection: nothing", "B- A+", {}, TO_TOP, "B- A+", false},
        {"a place beyond the list is no selection", "B- A+", {7}, SHOW, "B- A+", false},
    };
    for (const Case &c : cases) {
        std::vector<DlTableRecord> records = list_of(c.before);
        // The result says whether the button acted; an empty or out-of-range selection leaves the
        // list untouched.
        EXPECT_EQ(dltlist_edit(records, c.selected, c.button), c.acted) << c.what;
        EXPECT_EQ(shown(records), c.after) << c.what;
        // After every edit the orders are renumbered 0, 1, 2 to match list positions.
        for (size_t k = 0; k < records.size(); k++)
            EXPECT_EQ(records[k].order, static_cast<int>(k)) << c.what;
    }
}

// Checks the same rules on 300 records, where positions go far past single digits.
TEST(TableListEdits, LongListsKeepTheOrdersOfEveryRule)
{
    // 300 shown tables T000 ... T299.
    std::string text;
    for (int i = 0; i < 300; i++) {
        char name[8];
        // "T%03d+" needs 6 bytes including the NUL, so 8 is enough for 0 to 299.
        snprintf(name, sizeof name, "T%03d+", i);
        text += std::string(text.empty() ? "" : " ") + name;
    }
    auto names = [](const std::vector<DlTableRecord> &r, std::initializer_list<int> at) {
        std::string s;
        for (int i : at)
            s += std::string(s.empty() ? "" : " ") + r[static_cast<size_t>(i)].name;
        return s;
    };
    std::vector<DlTableRecord> r = list_of(text);
    ASSERT_TRUE(dltlist_edit(r, std::vector<int>{10, 290}, TO_BOTTOM));
    // T010 and T290 move to the last two places, 298 and 299; T011 moves up to place 10 and T299
    // to place 297.
    EXPECT_EQ(names(r, {0, 10, 297, 298, 299}), "T000 T011 T299 T010 T290");

    r = list_of(text);
    ASSERT_TRUE(dltlist_edit(r, std::vector<int>{5, 299}, TO_TOP));
    // T005 and T299 move to places 0 and 1, pushing T000 to place 2 and T298 to the end.
    EXPECT_EQ(names(r, {0, 1, 2, 299}), "T005 T299 T000 T298");

    r = list_of(text);
    ASSERT_TRUE(dltlist_edit(r, std::vector<int>{3, 260, 299}, GATHER));
    // T003 stays at place 3, T260 and T299 follow it at places 4 and 5, and T004 moves to place 6;
    // T298 ends last.
    EXPECT_EQ(names(r, {2, 3, 4, 5, 6, 299}), "T002 T003 T260 T299 T004 T298");
    EXPECT_EQ(r.size(), 300u);
}

}  // namespace
