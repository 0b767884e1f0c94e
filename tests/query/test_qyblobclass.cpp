// The blob classes file and the viewer's command, without an interpreter:
// which line serves which blob, which lines are skipped, and the shell
// command made of a viewer.

#include "qyblob.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::vector<QyBlobClass> read_text(const std::string &text)
{
    FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    std::vector<QyBlobClass> out = qyblob_read_classes(f);
    fclose(f);
    return out;
}

TEST(BlobClasses, LinesAndTheEntryEachBlobFinds)
{
    const std::string long_line = "7 7 " + std::string(252, 'x');  // 256 characters
    const std::string text = "# viewers\n"
                             "\n"
                             "   \t  \n"
                             "3 4 photo-viewer %s\n"
                             "3 * sound-player\n"
                             "  12   *   \t  pager -s %s  \n" +
                             long_line + "\n" +
                             "bad line here\n"
                             "5\n"
                             "6 7\n"
                             "-2 3 negative\n"
                             "* * fallback %s\n"
                             "9 9 last-without-newline";
    std::vector<QyBlobClass> classes = read_text(text);
    ASSERT_EQ(classes.size(), 5u);
    EXPECT_EQ(classes[2].command, "pager -s %s");  // trimmed at both ends

    struct Case {
        int blob_class, subclass;
        const char *command;  // null: none
    } cases[] = {
        {3, 4, "photo-viewer %s"},
        {3, 5, "sound-player"},  // 3 4 is not used for subclass 5
        {12, 0, "pager -s %s"},
        {7, 7, "fallback %s"},    // the 256-character line was skipped
        {-2, 3, "fallback %s"},
        {9, 9, "fallback %s"},    // "*" comes first
    };
    for (const Case &c : cases) {
        const QyBlobClass *e = qyblob_find_class(classes, c.blob_class, c.subclass);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->command, c.command) << c.blob_class << " " << c.subclass;
    }
    std::vector<QyBlobClass> only_three = read_text("3 4 v\n");
    EXPECT_EQ(qyblob_find_class(only_three, 3, 5), nullptr);
    EXPECT_EQ(qyblob_find_class(only_three, 4, 4), nullptr);
    // A 255-character line is still a line.
    const std::string at_limit = "1 1 " + std::string(251, 'y');
    EXPECT_EQ(read_text(at_limit + "\n").size(), 1u);
}

TEST(BlobClasses, ShellCommandOfAViewer)
{
    struct Case {
        const char *command;
        const char *shell;
    } cases[] = {
        {"xv %s", "xv /tmp/vxblob9 &"},
        {"sound-player", "cat /tmp/vxblob9 | sound-player &"},
        // Not a printf format: only the first "%s" is the file.
        {"show %d%n %s %s", "show %d%n /tmp/vxblob9 %s &"},
        {"cp %s /x/seen", "cp /tmp/vxblob9 /x/seen &"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qyblob_shell_command(c.command, "/tmp/vxblob9"), c.shell);
}

}  // namespace
