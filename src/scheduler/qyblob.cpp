// Blobs: delivering the interpreter's blobs to files or to the retrieval
// procedure, and sending the program's own blobs for rows it writes.

#include "qysched_int.h"
#include "vxsafefile.h"
#include "vxuserwrite.h"

using namespace qy;

namespace qy {

// ---- blobs -------------------------------------------------------------------

constexpr uint64_t SPEC_TAG = 0x766f7300ULL << 32;  // marks a token of ours

DozBlobWriteSpec *find_write_spec(uint64_t token)
{
    if ((token & 0xffffffff00000000ULL) != SPEC_TAG)
        return nullptr;
    uint64_t i = token & 0xffffffffULL;
    return i >= 1 && i <= lib.write_specs.size() ? lib.write_specs[i - 1] : nullptr;
}

ssize_t read_some(int fd, void *buf, size_t n)
{
    ssize_t r;
    do
        r = read(fd, buf, n);
    while (r < 0 && errno == EINTR);
    return r;
}

bool write_all(int fd, const unsigned char *p, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Copies `in` to `out`: 0, or the read / write failure code.
int copy_fd(int in, int out, size_t block, int read_fail, int write_fail, int *error)
{
    std::vector<unsigned char> buf(block);
    for (;;) {
        ssize_t n = read_some(in, buf.data(), buf.size());
        if (n == 0)
            return 0;
        if (n < 0) {
            *error = errno;
            return read_fail;
        }
        if (!write_all(out, buf.data(), static_cast<size_t>(n))) {
            *error = errno;
            return write_fail;
        }
    }
}

// Tells why a blob was not written into `path`: what stood in its way
// (another account's link named with its owner), the new file beside it
// (`beside`) replaced, or the system's reason, in the file policy's words.
void report_not_written(VxUserFileResult r, int why, const std::string &path, const VxUserFile &f,
                        const std::string &beside)
{
    const VxUserWrite w = vx_user_write_of(r, why, path, f, beside);
    report(QY_BLOB_REFUSED, path.c_str(), vx_user_write_why(lib.lib_catd, w).c_str());
}

// Where a blob's bytes go: the fifo the interpreter announced, or a file
// it names, written as every file the user names is (vxsafefile.h): into
// a new file put in its place only when whole, so that a failure leaves an
// older file as it was, and never through another account's link.
class Destination {
  public:
    Destination() = default;
    Destination(const Destination &) = delete;
    Destination &operator=(const Destination &) = delete;
    ~Destination()
    {
        if (fifo_ >= 0)
            close(fifo_);
    }

    // False, with errno and the cause reported, when it cannot be written.
    bool open(Connection *c, const std::string &dest)
    {
        if (dest.empty())
            return open_fifo(c);
        path_ = dest;
        const VxUserFileResult r = vx_user_file_begin(dest, &file_);
        if (r == VxUserFileResult::WRITTEN)
            return true;
        const int why = errno;
        report_not_written(r, why, path_, file_, "");
        errno = why;
        return false;
    }
    int fd() const { return fifo_ >= 0 ? fifo_ : file_.fd; }
    // Puts the file in place: false, with errno and the cause reported,
    // when it is not (an older file then stays as it was).  A blob file
    // the user did not have is the user's alone (mode 0600), as its
    // bytes may be private.
    bool finish()
    {
        if (fifo_ >= 0)
            return true;
        const std::string beside = file_.temp;
        file_.new_mode = 0600;
        const VxUserFileResult r = vx_user_file_commit(file_);
        const int why = errno;
        if (r == VxUserFileResult::WRITTEN)
            return true;
        report_not_written(r, why, path_, file_, beside);
        errno = why;
        return false;
    }
    // Gives up a file whose bytes could not all be had: nothing is put in
    // place.
    void abandon() { vx_user_file_abandon(file_); }

  private:
    // The fifo SET_FIFO named: written into as it is (nothing is made or
    // cut there), and only when it is a fifo.
    bool open_fifo(Connection *c)
    {
        if (!c->fifo[0]) {
            report(QY_NO_FIFO);
            errno = ENOENT;
            return false;
        }
        do
            fifo_ = ::open(c->fifo, O_WRONLY | O_CLOEXEC);
        while (fifo_ < 0 && errno == EINTR);
        struct stat st {};
        if (fifo_ >= 0 && (fstat(fifo_, &st) != 0 || !S_ISFIFO(st.st_mode))) {
            close(fifo_);
            fifo_ = -1;
            errno = EINVAL;
        }
        return fifo_ >= 0;
    }
    VxUserFile file_;
    std::string path_;
    int fifo_ = -1;
};

int write_blob(Connection *c, const std::string &dest, uint64_t token, int32_t *error)
{
    lib.in_callback = 0;
    DozBlobWriteSpec *spec = find_write_spec(token);
    if (!spec) {
        report(QY_NULL_WRITE_SPEC);
        return -201;
    }
    if (spec->kind < 0 || spec->kind > 3 || (spec->kind >= 2 && !spec->proc))
        return 0;
    int in = -1;
    if (spec->kind == 1) {
        in = open(spec->path, O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            *error = errno;
            return -201;
        }
    }
    Destination out;
    if (!out.open(c, dest)) {
        *error = errno;
        if (in >= 0)
            close(in);
        return -197;
    }
    int r = 0;
    if (spec->kind == 1) {
        int e = 0;
        r = copy_fd(in, out.fd(), 8192, -204, -202, &e);
        *error = e;
        close(in);
        if (r == -202 && dest.empty())
            report(QY_BLOB_NOT_WRITTEN, c->fifo, strerror(e ? e : EIO));
        else if (r == -202)
            report_not_written(VxUserFileResult::FAILED, e ? e : EIO, dest, VxUserFile{}, "");
    } else if (spec->kind >= 2) {
        spec->proc(spec->kind == 2 ? spec->argument : reinterpret_cast<long>(spec), out.fd());
    }
    if (r != 0) {
        out.abandon();
        return r;
    }
    if (!out.finish()) {
        *error = errno;
        return -202;
    }
    return 0;
}

int read_blob(Connection *c, DozReadBlobMsg *m, int len, int32_t *error)
{
    lib.in_callback = 0;
    int text_len = len - 40;
    if (text_len < 0)
        return -197;
    // Both paths must lie inside the message and end there.
    auto text_at = [&](int32_t off, std::string &out) {
        if (off < 0 || off >= text_len)
            return false;
        const char *p = m->text + off;
        size_t n = strnlen(p, static_cast<size_t>(text_len - off));
        if (n == static_cast<size_t>(text_len - off))
            return false;
        out.assign(p, n);
        return true;
    };
    std::string src, dst;
    if (!text_at(m->source_offset, src) || !text_at(m->destination_offset, dst))
        return -197;
    if (src.empty())
        src = c->fifo;
    int in;
    do
        in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    while (in < 0 && errno == EINTR);
    if (in < 0) {
        *error = errno;
        return -197;
    }
    int r = 0;
    if (dst.empty()) {
        if (c->blob_proc)
            c->blob_proc(c->cid, in, m->ident, c->blob_number++);
        else
            r = -200;
    } else {
        Destination out;
        if (!out.open(c, dst)) {
            *error = errno;
            r = -198;
        } else {
            long block = fs_blksize(dst.c_str());
            int e = 0;
            r = copy_fd(in, out.fd(), static_cast<size_t>(std::clamp<long>(block, 512, 1 << 20)), -203, -199, &e);
            *error = e;
            if (r == -199)
                report_not_written(VxUserFileResult::FAILED, e ? e : EIO, dst, VxUserFile{}, "");
            if (r != 0) {
                out.abandon();
            } else if (!out.finish()) {
                *error = errno;
                r = -199;
            }
        }
    }
    close(in);
    return r;
}


}  // namespace qy

void doz_set_blob_write_spec(DozBlobDesc *desc, DozBlobWriteSpec *spec)
{
    if (!desc)
        return;
    if (!spec) {
        // No specification: a zero token, which the interpreter takes as
        // "send no bytes" (an update keeps the stored blob).
        memset(reinterpret_cast<unsigned char *>(desc) + 16, 0, 8);
        return;
    }
    size_t i = 0;
    while (i < lib.write_specs.size() && lib.write_specs[i] != spec)
        i++;
    if (i == lib.write_specs.size())
        lib.write_specs.push_back(spec);
    uint64_t token = SPEC_TAG | static_cast<uint64_t>(i + 1);
    memcpy(reinterpret_cast<unsigned char *>(desc) + 16, &token, 8);
}

void doz_clear_blob_write_specs() { lib.write_specs.clear(); }
