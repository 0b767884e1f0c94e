// Fuzz target: the blob classes file.  Every entry has a class and
// subclass of -1 or more and a command of at most 255 characters with no
// blanks at its ends, and the reading ends.

#include "qyblob.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!f)
        return 0;
    std::vector<QyBlobClass> classes = qyblob_read_classes(f);
    fclose(f);
    for (const QyBlobClass &c : classes) {
        if (c.blob_class < -1 || c.subclass < -1 || c.command.empty() || c.command.size() > 255 ||
            c.command.front() == ' ' || c.command.back() == ' ')
            abort();
        std::string shell = qyblob_shell_command(c.command, "/tmp/vxblob1");
        if (shell.size() < 2 || shell.compare(shell.size() - 2, 2, " &") != 0)
            abort();
    }
    return 0;
}
