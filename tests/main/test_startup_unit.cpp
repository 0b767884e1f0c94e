// The start-up module's pure parts: the restart command written on
// WM_SAVE_YOURSELF and the password file of the command line.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "cmdwords.h"
#include "startup.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

using Words = std::vector<std::string>;

TEST(RestartCommand, Rewrite)
{
    struct Case {
        Words argv;
        const char *database;
        bool exclusive;
        Words expect;
    } cases[] = {
        {{"/opt/vx/bin/vostrelane.bin", "-tsl"}, nullptr, false, {"vostrelane", "-tsl", "-shared"}},
        {{"v", "-database", "sales", "-exclusive"}, nullptr, true, {"vostrelane", "-database", "%NODB%", "-shared"}},
        {{"v", "-database", "sales", "-forced"}, "STOCK", true, {"vostrelane", "-database", "STOCK", "-exclusive"}},
        {{"v", "-database", "sales", "-exclusive"}, "STOCK", false,
         {"vostrelane", "-database", "STOCK", "-shared"}},
        {{"v"}, "STOCK", false, {"vostrelane", "-database", "STOCK", "-shared"}},
        {{"v", "-shared", "-display", ":1"}, "B", true, {"vostrelane", "-exclusive", "-display", ":1", "-database", "B"}},
        {{"v", "-database"}, nullptr, false, {"vostrelane", "-database", "%NODB%", "-shared"}},
        {{}, nullptr, false, {"vostrelane", "-shared"}},
        // a password given on the command line is never written back
        {{"v", "-password", "BRASK", "-database", "sales"}, "SALES", false,
         {"vostrelane", "-database", "SALES", "-shared"}},
        {{"v", "-xrm", "*password: BRASK", "-xrm", "*passwordfile: /p", "-password"}, nullptr, false,
         {"vostrelane", "-xrm", "*passwordfile: /p", "-password", "-shared"}},
    };
    for (const Case &c : cases) {
        std::string where;
        for (auto &w : c.argv)
            where += w + " ";
        EXPECT_EQ(rewrite_restart_command(c.argv, c.database, c.exclusive), c.expect) << where;
    }
}

// The words of a command line a password leaves: "-password" and its word,
// an -xrm line giving the password resource a value in any spelling,
// whether or not the toolkit uses it; a password file's path stays. The
// words overwritten in the process's own arguments are the values of those
// left out.
TEST(RestartCommand, WordsWithoutThePassword)
{
    struct Case {
        Words argv;
        Words expect;
        std::vector<size_t> values;
    } cases[] = {
        {{"v", "-password", "S3CRET", "-tsl"}, {"v", "-tsl"}, {2}},
        {{"v", "-password", "-password", "-password", "x"}, {"v"}, {2, 4}},
        {{"v", "-passwordfile", "/home/u/pw"}, {"v", "-passwordfile", "/home/u/pw"}, {}},
        {{"v", "-xrm", "vostrelane.password:S", "-xrm", "*Password :S", "-xrm", "*font: fixed"},
         {"v", "-xrm", "*font: fixed"}, {2, 4}},
        {{"v", "-xrm", "*passwordfile: /p"}, {"v", "-xrm", "*passwordfile: /p"}, {}},
        {{"v", "-password"}, {"v", "-password"}, {}},  // no word after it: nothing to hide
        // the toolkit's short form of -xrm, blanks around the name, a
        // component wildcard
        {{"v", "-xr", "*password:S", "-xr", "*font: fixed"}, {"v", "-xr", "*font: fixed"}, {2}},
        {{"v", "-xrm", " \t*Password\t: S", "-xrm", "?.password:S", "-tsl"}, {"v", "-tsl"}, {2, 4}},
        // "-x" names no option alone; an option word shorter than
        // "-password" is also one of "-passwordfile": neither is taken,
        // and the program ends on the words left, but a resource line of
        // the password among them is wiped, and so is the password a
        // shortened "-password" was meant for
        {{"v", "-x", "*password:S", "-passw", "S"}, {"v", "-x"}, {2, 4}},
        {{"v", "-pass", "S", "-tsl"}, {"v", "-tsl"}, {2}},
        {{"v", "-pa", "S", "--PASSW=S", "-Passwo", "S"}, {"v"}, {2, 3, 5}},
        // "-p" begins -procedure too: not the password's
        {{"v", "-p", "S", "-p=S"}, {"v", "-p", "S", "-p=S"}, {}},
        // words an option takes as its value are no options: the
        // resource line after a -xrm whose own line was "-password"
        {{"v", "-xrm", "-password", "-xrm", "*password:PW"}, {"v", "-xrm", "-password"}, {4}},
        {{"v", "-title", "-password", "-password", "PW", "-tsl"}, {"v", "-title", "-password", "-tsl"}, {4}},
        {{"v", "-password", "-xrm", "-xrm", "*font: fixed"}, {"v", "-xrm", "*font: fixed"}, {2}},
        {{"v", "-xrm", "-xrm", "*password:PW"}, {"v", "-xrm", "-xrm"}, {3}},
        // a line for the name or class the program is given, and one the
        // toolkit does not use: any binding, any case, commented, a line
        // after the first, a line without its colon
        {{"v", "-name", "ops", "-xrm", "ops.password:PW", "-xrm", "other.password:X"}, {"v", "-name", "ops"}, {4, 6}},
        {{"v", "-cl", "Ops", "-xrm", "Ops.Password:PW"}, {"v", "-cl", "Ops"}, {4}},
        {{"v", "-xrm", ".password:PW", "-xrm", "password:PW", "-tsl"}, {"v", "-tsl"}, {2, 4}},
        {{"v", "-xrm", "*PASSWORD:PW", "-xrm", "a.b?PassWord: PW"}, {"v"}, {2, 4}},
        {{"v", "-xrm", "! *password:PW", "-xrm", "!*password:PW", "-xrm", " #\t.password: PW"}, {"v"}, {2, 4, 6}},
        // a word that gives other resources too keeps them, with its option
        {{"v", "-xrm", "*font: fixed\n*password: PW"}, {"v", "-xrm", "*font: fixed"}, {2}},
        {{"v", "-xrm", "*password: PW\n*fontList: fixed\n! o.Password:X\n*title: t", "-tsl"},
         {"v", "-xrm", "*fontList: fixed\n*title: t", "-tsl"}, {2}},
        {{"v", "-xrm", "*password: \\\nPW\n*font: f"}, {"v", "-xrm", "*font: f"}, {2}},
        {{"v", "-xrm", "*password: PW\n\n  \n"}, {"v"}, {2}},
        {{"v", "-xrm", "*pass\\\nword: PW", "-xrm", "*password: \\\nPW"}, {"v"}, {2, 4}},
        {{"v", "-xrm", "*password PW", "-xrm", "*password\t\t:\tPW", "-xrm", "! * password : PW"}, {"v"}, {2, 4, 6}},
        // the password resource without a value, and other resources
        {{"v", "-xrm", "*password"}, {"v", "-xrm", "*password"}, {}},
        {{"v", "-xrm", "*password:  ", "-xrm", "! *password:"}, {"v", "-xrm", "*password:  ", "-xrm", "! *password:"}, {}},
        {{"v", "-xrm", "*password.x: PW", "-xrm", "*mypassword: PW", "-xrm", "! *passwordfile: /p"},
         {"v", "-xrm", "*password.x: PW", "-xrm", "*mypassword: PW", "-xrm", "! *passwordfile: /p"}, {}},
        {{"v", "-title", "*password:PW"}, {"v", "-title", "*password:PW"}, {}},
        // "-class" is taken off the line first, with the word after it
        {{"v", "-class", "-password", "PW"}, {"v", "-class", "-password", "PW"}, {}},
        // the option misspelt: no option takes these words and the program
        // ends on them, but the password in them is wiped first
        {{"v", "--password", "PW", "-tsl"}, {"v", "-tsl"}, {2}},
        {{"v", "-password=PW", "--PassWord=PW", "-tsl"}, {"v", "-tsl"}, {1, 2}},
        {{"v", "--password", "--password", "PW"}, {"v"}, {2, 3}},
        {{"v", "-password=", "--passwordfile=/p", "password=x", "--password"},
         {"v", "-password=", "--passwordfile=/p", "password=x", "--password"}, {}},
        {{"v", "-xrm", "--password", "PW"}, {"v", "-xrm", "--password", "PW"}, {}},
    };
    for (const Case &c : cases) {
        std::string where;
        for (auto &w : c.argv)
            where += w + " ";
        EXPECT_EQ(command_without_password(c.argv), c.expect) << where;
        EXPECT_EQ(startup_password_values(c.argv), c.values) << where;
    }
}

// The bytes wiped in a word that carries the password: the whole word,
// but only the password's values in resource lines that give others too
// (a value continued on the next line with its backslash and line end).
TEST(RestartCommand, OnlyThePasswordsValueIsWipedBesideOtherResources)
{
    struct Case {
        Words argv;
        size_t word;
        std::string wiped;
    } cases[] = {
        {{"v", "-password", "S3CRET"}, 2, "______"},
        {{"v", "--password=S3"}, 1, "_____________"},
        {{"v", "-xrm", "*password: PW"}, 2, "_____________"},
        {{"v", "-xrm", "*fontList: fixed\n*password: secret"}, 2, "*fontList: fixed\n*password: ______"},
        {{"v", "-xrm", "*Password:PW\n*font: f\n!x.password : Q"}, 2, "*Password:__\n*font: f\n!x.password : _"},
        {{"v", "-xrm", "*password: P\\\nW\n*font: f"}, 2, "*password: ____\n*font: f"},
        {{"v", "-xrm", "*password: \\\nPW\n*font: f"}, 2, "*password: \\\n__\n*font: f"},
        {{"v", "-x", "*font: f\n*password:P"}, 2, "*font: f\n*password:_"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argv[c.word]);
        const PasswordWords found = cmdwords_password_words(c.argv);
        ASSERT_NE(std::find(found.values.begin(), found.values.end(), c.word), found.values.end());
        std::string word = c.argv[c.word];
        for (const auto &[begin, end] : found.wiped(c.word, word.size()))
            word.replace(begin, end - begin, end - begin, '_');
        EXPECT_EQ(word, c.wiped);
    }
}

// The reading of the line word for word is XrmParseCommand's: the same
// words are left over, with the toolkit's options and the program's and
// with "-class" alone, whatever abbreviations, values that look like
// options and options without their value the line holds.
TEST(CommandWords, ReadAsTheToolkitReads)
{
    const Words lines[] = {
        {"v", "-tsl", "-display", ":1", "-xrm", "*font: fixed", "left"},
        {"v", "-xr", "a:b", "-x", "-tsl", "-pass", "p", "-password"},
        {"v", "-password", "-password", "-title", "-xrm", "-geo", "10x10", "-ge"},
        {"v", "-rv", "+rv", "-r", "-tsle", "-tsln", "-tslnom", "-nomap", "-no"},
        {"v", "", "x", "-", "--", "-class", "C", "-cl", "D", "-c"},
        {"v", "-displayid", "X", "-displayn", "Y", "-display", "-display"},
    };
    const std::vector<XrmOptionDescRec> toolkit = cmdwords_toolkit_table();
    const std::span<const XrmOptionDescRec> tables[] = {toolkit, cmdwords_class_table()};
    for (const std::span<const XrmOptionDescRec> table : tables)
        for (const Words &line : lines) {
            std::string where;
            for (const std::string &w : line)
                where += "'" + w + "' ";
            std::vector<char *> argv;
            for (const std::string &w : line)
                argv.push_back(const_cast<char *>(w.c_str()));
            argv.push_back(nullptr);
            int argc = static_cast<int>(line.size());
            XrmDatabase db = nullptr;
            XrmParseCommand(&db, const_cast<XrmOptionDescRec *>(table.data()), static_cast<int>(table.size()), "v",
                            &argc, argv.data());
            if (db)
                XrmDestroyDatabase(db);
            Words toolkit_left(argv.begin(), argv.begin() + argc);
            Words ours;
            const std::vector<CmdWord> read = cmdwords_read(table, line);
            for (size_t i = 0; i < line.size(); i++)
                if (i == 0 || (read[i].option < 0 && read[i].value_of < 0))
                    ours.push_back(line[i]);
            EXPECT_EQ(ours, toolkit_left) << where << (table.size() == 1 ? "(-class)" : "");
        }
}

TEST(PasswordFile, FirstLineOfAtMost49Characters)
{
    char dir[] = "/tmp/vxpwXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/pw";
    struct Case {
        std::string content;
        int result;
        std::string password;
    } cases[] = {
        {"secret\nsecond\n", 1, "secret"},
        {"nonewline", 1, "nonewline"},
        {std::string(60, 'p') + "\n", 1, std::string(49, 'p')},
        {"\nlater\n", 0, ""},
        {"", 0, ""},
    };
    for (const Case &c : cases) {
        std::ofstream(path) << c.content;
        std::string pw = "unchanged";
        EXPECT_EQ(read_password_file(path.c_str(), pw), c.result) << c.content;
        EXPECT_EQ(pw, c.password) << c.content;
    }
    std::string pw;
    EXPECT_EQ(read_password_file((std::string(dir) + "/none").c_str(), pw), -1);
    unlink(path.c_str());
    rmdir(dir);
}

// The display window opens beside the query window when the screen has
// room, and never over the query window's tools.
TEST(DisplayWindowPlace, BesideTheQueryWindow)
{
    struct Case {
        int qx, qy, qw, tools;
        int w, h, sw, sh;
        int want_x, want_y;
    } cases[] = {
        {0, 0, 800, 150, 800, 600, 1920, 1080, 800, 0},    // room on the right
        {1000, 0, 800, 150, 800, 600, 1920, 1080, 200, 0}, // room on the left only
        {0, 0, 800, 150, 800, 600, 1280, 1024, 480, 150},  // no room: right-most, below the tools
        {0, 0, 800, 150, 800, 900, 1280, 1024, 480, 124},  // too tall to go below all of it: kept on screen
        {0, 0, 800, 150, 1400, 600, 1280, 1024, 0, 150},   // wider than the screen
    };
    for (const Case &c : cases) {
        const StartupPlace at = startup_display_place(c.qx, c.qy, c.qw, c.tools, c.w, c.h, c.sw, c.sh);
        EXPECT_EQ(at.x, c.want_x) << c.qx << " " << c.sw;
        EXPECT_EQ(at.y, c.want_y) << c.qx << " " << c.sw;
        EXPECT_GE(at.x, 0);
        EXPECT_GE(at.y, 0);
        EXPECT_LE(at.y + c.h, std::max(c.sh, c.h));
        // Side by side or below the tools: never over them.
        const bool beside = at.x >= c.qx + c.qw || at.x + c.w <= c.qx;
        if (!beside && c.qy + c.tools + c.h <= c.sh) {
            EXPECT_GE(at.y, c.qy + c.tools);
        }
    }
}

}  // namespace
