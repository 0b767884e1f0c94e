// The database list read from whatever bytes it holds: listed, written out
// again and a database opened through it, never a crash.

#include "dozstore.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

char folder[] = "/tmp/fuzz-dblist-XXXXXX";

// A server folder of the run's own, taken away at its end.
const std::string &server()
{
    static const std::string dir = [] {
        if (!mkdtemp(folder))
            abort();
        atexit([] { std::filesystem::remove_all(folder); });
        return std::string(folder);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string list = server() + "/databases.list";
    int fd = open(list.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return 0;
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    close(fd);
    std::vector<std::pair<std::string, std::string>> dbs;
    (void)dozstore::list_databases(server(), dbs);
    (void)dozstore::write_database_list(server(), server() + "/.dump");
    dozstore::Fault f;
    (void)dozstore::Database::open(server(), "DEMO", "", dozstore::OpenMode::SHARED, "BRASK", "", f);
    return 0;
}
