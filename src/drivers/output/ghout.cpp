// The output channel: files and spool commands.

#include "ghout.h"
#include "vxproc.h"
#include "vxuserwrite.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// The system's reason for the last failure on a channel.
int last_error = 0;

// Keeps the reason of a failure that just happened (errno, else EIO);
// returns -1.
int failed_with(int error)
{
    last_error = error ? error : EIO;
    return -1;
}

FILE *GHOpenOutputPipe(const char *command) { return fopen_pipe("/bin/sh", "sh", command, 1); }

int GHCloseOutputPipe(FILE *stream) { return fclose_pipe(stream); }

// The file written through a descriptor, and that descriptor.
std::string through_name;
int through_fd = -1;

// A stream on a copy of the descriptor, emptied and from its start.
FILE *open_through()
{
    const int fd = fcntl(through_fd, F_DUPFD_CLOEXEC, 3);
    if (fd < 0 || ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
        const int why = errno;
        if (fd >= 0)
            close(fd);
        failed_with(why);
        return nullptr;
    }
    FILE *f = fdopen(fd, "w");
    if (!f) {
        failed_with(errno);
        close(fd);
    }
    return f;
}

// The files opened by name (no descriptor given for them): each written as
// every file the user names is, through the one policy.
std::vector<std::unique_ptr<VxUserStream>> named;

FILE *open_named(const std::string &path)
{
    auto s = std::make_unique<VxUserStream>();
    FILE *f = s->open(path);
    if (!f) {
        const VxUserWrite &w = s->what();
        failed_with(w.result == VxUserFileResult::FAILED ? w.error : w.error ? w.error : EPERM);
        return nullptr;
    }
    named.push_back(std::move(s));
    return f;
}

// The policy's stream of `f`, taken from the list; null for others.
std::unique_ptr<VxUserStream> take_named(FILE *f)
{
    for (auto i = named.begin(); i != named.end(); ++i)
        if ((*i)->stream() == f) {
            std::unique_ptr<VxUserStream> s = std::move(*i);
            named.erase(i);
            return s;
        }
    return nullptr;
}

}  // namespace

FILE *ghout_GHOpenOutput(const char *name, unsigned char kind)
{
    last_error = 0;
    if (!name) {
        last_error = EINVAL;
        return nullptr;
    }
    errno = 0;
    if (kind == GHOUT_SPOOL) {
        FILE *pipe = GHOpenOutputPipe(name);
        if (!pipe)
            failed_with(errno);
        return pipe;
    }
    if (through_fd >= 0 && through_name == name)
        return open_through();
    // Only a leading "~" is expanded, and only to $HOME: "~/plot.ps" is
    // plot.ps in the home directory; "~user" forms are not understood.
    std::string path = name;
    const char *home = getenv("HOME");
    if (name[0] == '~' && home)
        path = std::string(home) + (name + 1);
    return open_named(path);
}

int ghout_GHCloseOutput(FILE *stream, unsigned char kind)
{
    if (!stream)
        return 0;
    // What the stream still buffers is written now: its failure counts,
    // and so does one of an earlier write.
    errno = 0;
    const bool unwritten = fflush(stream) != 0;
    const int flush_error = errno;
    const bool failed = unwritten || ferror(stream);
    if (failed && (unwritten || last_error == 0))
        failed_with(flush_error);
    if (kind == GHOUT_SPOOL)
        return GHCloseOutputPipe(stream) != 0 || failed ? -1 : 0;
    // A file by name takes its place only when whole; the old one stays
    // as it was otherwise.
    if (std::unique_ptr<VxUserStream> s = take_named(stream)) {
        const VxUserWrite &w = s->close(!failed);
        if (failed)
            return -1;
        return w.written() ? 0 : failed_with(w.error ? w.error : EEXIST);
    }
    errno = 0;
    if (fclose(stream) != 0)
        return failed_with(errno);
    return failed ? -1 : 0;
}

void ghout_GHWriteFileThrough(const char *name, int fd)
{
    through_name = fd >= 0 && name ? name : "";
    through_fd = fd >= 0 && name ? fd : -1;
}

int ghout_GHLastError() { return last_error; }

void ghout_GHForgetError() { last_error = 0; }

int ghout_GHWriteOutput(FILE *stream, const void *bytes, size_t count)
{
    if (!stream || !bytes || count == 0)
        return -1;
    errno = 0;
    return fwrite(bytes, count, 1, stream) == 1 ? 0 : failed_with(errno);
}

int ghout_GHWriteStringOutput(FILE *stream, const char *text)
{
    return ghout_GHWriteOutput(stream, text, text ? strlen(text) : 0);
}

int ghout_GHNl(FILE *stream) { return ghout_GHWriteOutput(stream, "\n", 1); }

int ghout_GHWriteIncludedFile(FILE *stream, const char *path)
{
    if (!stream || !path)
        return -1;
    FILE *in = fopen(path, "r");
    if (!in)
        return -1;
    char block[4096];
    int result = 0;
    size_t n;
    while ((n = fread(block, 1, sizeof block, in)) > 0)
        if (fwrite(block, 1, n, stream) != n) {
            result = failed_with(errno);
            break;
        }
    if (ferror(in))
        result = -1;
    fclose(in);
    return result;
}

const char *gencode_GByteToHex(unsigned char byte)
{
    static char text[3];
    static const char digits[] = "0123456789abcdef";
    text[0] = digits[byte >> 4];
    text[1] = digits[byte & 0xF];
    text[2] = '\0';
    return text;
}
