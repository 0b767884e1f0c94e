// The rows a statement keeps between its read and its write (dozeng_spill.h).
//
// A row in the file: its number of values (uint32), then each value: its
// type + 1 (uint8), flags (uint8: 1 null, 2 dimensions, 4 text), count and
// len (int32 each), the dimensions (uint32 n, n int32), the text (uint32 n,
// n bytes), its elements (uint32 n), each a mask (uint8: 1 i, 2 r, 4 im)
// and the parts the mask names (int64, double, double; zero parts, by
// their bits, are left out).  Native byte order: the file never outlives
// the process that wrote it.

#include "dozeng_spill.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace doz {

namespace {

constexpr size_t FILE_BUFFER = 256 * 1024;

template <class T>
void put(FILE *f, T v)
{
    fwrite(&v, sizeof v, 1, f);
}

template <class T>
bool get(FILE *f, T &v)
{
    return fread(&v, sizeof v, 1, f) == 1;
}

bool zero_bits(double d)
{
    uint64_t b;
    memcpy(&b, &d, sizeof b);
    return b == 0;
}

void put_value(FILE *f, const Value &v)
{
    put<uint8_t>(f, static_cast<uint8_t>(v.type + 1));
    put<uint8_t>(f, static_cast<uint8_t>((v.null ? 1 : 0) | (v.dims.empty() ? 0 : 2) | (v.s.empty() ? 0 : 4)));
    put<int32_t>(f, v.count);
    put<int32_t>(f, v.len);
    if (!v.dims.empty()) {
        put<uint32_t>(f, static_cast<uint32_t>(v.dims.size()));
        fwrite(v.dims.data(), sizeof(int32_t), v.dims.size(), f);
    }
    if (!v.s.empty()) {
        put<uint32_t>(f, static_cast<uint32_t>(v.s.size()));
        fwrite(v.s.data(), 1, v.s.size(), f);
    }
    put<uint32_t>(f, static_cast<uint32_t>(v.e.size()));
    for (const Elem &e : v.e) {
        const uint8_t mask = (e.i ? 1 : 0) | (zero_bits(e.r) ? 0 : 2) | (zero_bits(e.im) ? 0 : 4);
        put(f, mask);
        if (mask & 1)
            put(f, e.i);
        if (mask & 2)
            put(f, e.r);
        if (mask & 4)
            put(f, e.im);
    }
}

// Counts past these are no row this file was given.
constexpr uint32_t MOST_VALUES = 1u << 16;
constexpr uint32_t MOST_DIMS = 64;
constexpr uint32_t MOST_BYTES = 1u << 30;
constexpr uint32_t MOST_ELEMENTS = 1u << 20;

bool get_value(FILE *f, Value &v)
{
    uint8_t type = 0, flags = 0;
    uint32_t n = 0;
    if (!get(f, type) || !get(f, flags) || !get(f, v.count) || !get(f, v.len))
        return false;
    v.type = static_cast<int>(type) - 1;
    v.null = flags & 1;
    v.dims.clear();
    if (flags & 2) {
        if (!get(f, n) || n > MOST_DIMS)
            return false;
        v.dims.resize(n);
        if (fread(v.dims.data(), sizeof(int32_t), n, f) != n)
            return false;
    }
    v.s.clear();
    if (flags & 4) {
        if (!get(f, n) || n > MOST_BYTES)
            return false;
        v.s.resize(n);
        if (fread(v.s.data(), 1, n, f) != n)
            return false;
    }
    if (!get(f, n) || n > MOST_ELEMENTS)
        return false;
    v.e.resize(n);
    for (Elem &e : v.e) {
        uint8_t mask = 0;
        e = Elem{};
        if (!get(f, mask) || ((mask & 1) && !get(f, e.i)) || ((mask & 2) && !get(f, e.r)) ||
            ((mask & 4) && !get(f, e.im)))
            return false;
    }
    return true;
}

}  // namespace

RowSpill::~RowSpill()
{
    if (file_)
        fclose(file_);
}

// A file of ours alone with no name, in the folder TMPDIR names (else the
// system's): O_TMPFILE where the file system has it, else a new name
// (never one that was there) removed at once.  Made with the interpreter's
// own ids, so that no other account reads or changes the rows in it; a
// folder it cannot write in fails the statement as a full disc does.  (A
// program set-user-id to another account is not given TMPDIR by the
// system's loader: the system's folder serves it then.)
bool RowSpill::begin_file()
{
    const char *tmpdir = getenv("TMPDIR");
    const char *dir = tmpdir && *tmpdir ? tmpdir : P_tmpdir;
    int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name = std::string(dir) + "/.dozrowsXXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            unlink(name.c_str());
    }
    file_ = fd >= 0 ? fdopen(fd, "w+") : nullptr;
    if (!file_) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    setvbuf(file_, nullptr, _IOFBF, FILE_BUFFER);
    return true;
}

bool RowSpill::add(const std::vector<Value> &row)
{
    if (failed_)
        return false;
    if (head_.size() < IN_MEMORY) {
        head_.push_back(row);
        rows_++;
        return true;
    }
    if (!file_ && !begin_file()) {
        failed_ = true;
        return false;
    }
    put<uint32_t>(file_, static_cast<uint32_t>(row.size()));
    for (const Value &v : row)
        put_value(file_, v);
    if (ferror(file_)) {
        failed_ = true;
        return false;
    }
    rows_++;
    return true;
}

bool RowSpill::rewind()
{
    read_ = 0;
    if (failed_)
        return false;
    if (file_ && (fflush(file_) != 0 || fseek(file_, 0, SEEK_SET) != 0)) {
        failed_ = true;
        return false;
    }
    return true;
}

bool RowSpill::next(std::vector<Value> &row)
{
    if (failed_ || read_ >= rows_)
        return false;
    if (read_ < head_.size()) {
        row = head_[read_++];
        return true;
    }
    uint32_t n = 0;
    if (!file_ || !get(file_, n) || n > MOST_VALUES) {
        failed_ = true;
        return false;
    }
    row.resize(n);
    for (Value &v : row)
        if (!get_value(file_, v)) {
            failed_ = true;
            return false;
        }
    read_++;
    return true;
}

}  // namespace doz
