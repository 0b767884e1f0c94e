// The log beside a database file (its "-wal") looked into for a change,
// whatever bytes it holds: an answer, never a crash nor a read past them.

#include "dozst_int.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

char folder[] = "/tmp/fuzz-wallog-XXXXXX";

const std::string &log_file()
{
    static const std::string file = [] {
        if (!mkdtemp(folder))
            abort();
        atexit([] { std::filesystem::remove_all(folder); });
        return std::string(folder) + "/doz.sqlite-wal";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int fd = open(log_file().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return 0;
    const bool whole = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (whole)
        (void)dozstore::log_holds_change(log_file());
    return 0;
}
