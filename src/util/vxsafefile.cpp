// Files written whole beside themselves, then renamed over or copied in.

#include "vxsafefile.h"

#include "vxfilter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string dir_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A new, empty file of our own in `dir` named ".vxXXXXXX" and `suffix`
// (O_EXCL, mode 0600): its descriptor, -1 with errno.
int make_temporary(const std::string &dir, const std::string &suffix, std::string *name)
{
    *name = (dir == "/" ? "" : dir) + "/.vxXXXXXX" + suffix;
    if (name->size() >= 4000 || suffix.find('/') != std::string::npos) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return mkostemps(name->data(), static_cast<int>(suffix.size()), O_CLOEXEC);
}

// The folder's own entry synced, so that a rename in it lasts.
void sync_dir(const std::string &dir)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

bool vx_dir_safe_for_writing(const std::string &dir)
{
    struct stat st;
    if (dir.empty() || lstat(dir.c_str(), &st) != 0)
        return false;
    // A link to the folder counts only when a trusted owner made it: one
    // another account planted could lead anywhere.
    if (S_ISLNK(st.st_mode) && (!settings_owner_trusted(st.st_uid) || stat(dir.c_str(), &st) != 0))
        return false;
    if (!S_ISDIR(st.st_mode))
        return false;
    if (st.st_mode & S_ISVTX)
        return settings_owner_trusted(st.st_uid);
    if (st.st_uid != geteuid())
        return false;
    if (st.st_mode & S_IWOTH)
        return false;
    return !(st.st_mode & S_IWGRP) || st.st_gid == getgid();
}

bool vx_dir_safe_for_reading(const std::string &dir)
{
    struct stat st;
    if (dir.empty() || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !settings_owner_trusted(st.st_uid))
        return false;
    if (st.st_mode & S_ISVTX)
        return true;
    if (st.st_mode & S_IWOTH)
        return false;
    return !(st.st_mode & S_IWGRP) || st.st_gid == getgid();
}

FILE *vx_open_settings_file(const std::string &path, bool *refused)
{
    if (refused)
        *refused = false;
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st) != 0)
        return nullptr;
    // A link is followed only when it is of a trusted owner: one another
    // account planted is refused, wherever it leads.
    if (!vx_dir_safe_for_reading(dir_of(path)) || (S_ISLNK(st.st_mode) && !settings_owner_trusted(st.st_uid))) {
        if (refused)
            *refused = true;
        return nullptr;
    }
    return open_trusted_settings_file(path.c_str(), refused);
}

bool vx_file_replaceable(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

bool vx_path_of_another(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || st.st_uid != geteuid());
}

VxWriteResult vx_write_settings_file(const std::string &path, mode_t mode, const std::function<bool(FILE *)> &write)
{
    struct stat st;
    if (lstat(dir_of(path).c_str(), &st) != 0)
        return VxWriteResult::FAILED;
    if (!vx_dir_safe_for_writing(dir_of(path)))
        return VxWriteResult::DIR_NOT_OWN;
    if (!vx_file_replaceable(path))
        return VxWriteResult::FILE_NOT_OWN;
    std::string temp = path + ".XXXXXX";
    const int fd = path.size() < 4000 ? mkostemp(temp.data(), O_CLOEXEC) : -1;
    if (fd < 0)
        return VxWriteResult::FAILED;
    // The settings folders are shared: the new file is not given the name
    // before it is whole, then replaces what stands there at once.
    FILE *f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        unlink(temp.c_str());
        return VxWriteResult::FAILED;
    }
    bool ok = write(f);
    ok = fflush(f) == 0 && !ferror(f) && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = fchmod(fileno(f), mode) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    // The file's place is checked once more just before the rename: what
    // another user cannot change in such a folder is still as it was.
    ok = ok && vx_file_replaceable(path) && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return VxWriteResult::FAILED;
    }
    return VxWriteResult::WRITTEN;
}

// ---- files the user names ------------------------------------------------------------

namespace {

// A shared folder, where other accounts may put files: open to others, or
// with the sticky bit.
bool others_may_put_files(const std::string &dir)
{
    struct stat st;
    return stat(dir.c_str(), &st) != 0 || (st.st_mode & (S_IWOTH | S_ISVTX)) != 0;
}

std::string temporary_folder()
{
    const char *tmp = getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// Copies the `size` bytes of `in` into the file looked at, when it is still
// that file: its room taken first, so that a full disk leaves it as it was,
// then written from its start, cut to the new length and synced.
VxUserFileResult copy_into(const VxUserFile &f, int in, off_t size)
{
    const int out = open(f.target.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (out < 0)
        return errno == ELOOP ? VxUserFileResult::CHANGED : VxUserFileResult::FAILED;
    struct stat st;
    if (fstat(out, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != f.dev || st.st_ino != f.ino) {
        close(out);
        return VxUserFileResult::CHANGED;
    }
    if (size > st.st_size && fallocate(out, 0, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
        const int why = errno;
        close(out);
        errno = why;
        return VxUserFileResult::FAILED;
    }
    bool ok = true;
    char block[65536];
    for (off_t at = 0; ok && at < size;) {
        const ssize_t n = pread(in, block, sizeof block, at);
        ok = n > 0;
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = pwrite(out, block + done, static_cast<size_t>(n - done), at + done);
            ok = w > 0;
            done += ok ? w : 0;
        }
        at += ok ? n : 0;
    }
    ok = ok && ftruncate(out, size) == 0 && fsync(out) == 0;
    const int why = ok ? 0 : errno ? errno : EIO;
    ok = close(out) == 0 && ok;
    if (!ok)
        errno = why ? why : errno;
    return ok ? VxUserFileResult::WRITTEN : VxUserFileResult::FAILED;
}

// Gives the temporary `in` the mode and group the name's file is to have,
// syncs it and renames it to the name: a new file never over one that came
// meanwhile, a replaced one only while it is the file looked at.  `copy`
// is set when the group cannot be given (another group of the user's is
// not one the file may have): the text is then copied in.
VxUserFileResult rename_into(const VxUserFile &f, int in, const struct stat &ts, bool *copy)
{
    *copy = false;
    if (f.way == VxUserFileWay::NEW) {
        const mode_t mask = umask(0);
        umask(mask);
        if (fchmod(in, 0666 & ~mask) != 0 || fsync(in) != 0)
            return VxUserFileResult::FAILED;
        if (renameat2(AT_FDCWD, f.temp.c_str(), AT_FDCWD, f.target.c_str(), RENAME_NOREPLACE) == 0)
            return VxUserFileResult::WRITTEN;
        if (errno == EEXIST)
            return VxUserFileResult::CHANGED;
        if (errno != EINVAL && errno != ENOSYS)
            return VxUserFileResult::FAILED;
        // A file system without that rename: a second link, which is no
        // more made over a file than that rename is.
        if (link(f.temp.c_str(), f.target.c_str()) != 0)
            return errno == EEXIST ? VxUserFileResult::CHANGED : VxUserFileResult::FAILED;
        unlink(f.temp.c_str());
        return VxUserFileResult::WRITTEN;
    }
    if (ts.st_gid != f.gid && fchown(in, static_cast<uid_t>(-1), f.gid) != 0) {
        *copy = true;
        return VxUserFileResult::FAILED;
    }
    if (fchmod(in, f.mode) != 0 || fsync(in) != 0)
        return VxUserFileResult::FAILED;
    struct stat now;
    if (lstat(f.target.c_str(), &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != f.dev || now.st_ino != f.ino ||
        now.st_nlink != 1)
        return VxUserFileResult::CHANGED;
    return rename(f.temp.c_str(), f.target.c_str()) == 0 ? VxUserFileResult::WRITTEN : VxUserFileResult::FAILED;
}

}  // namespace

VxUserFileResult vx_user_file_begin(const std::string &path, VxUserFile *file, const std::string &suffix)
{
    VxUserFile &f = *file;
    f = VxUserFile{};
    f.path = f.target = path;
    struct stat st;
    if (path.empty()) {
        errno = ENOENT;
        return VxUserFileResult::FAILED;
    }
    // A link is the user's word for where the file is, when the user (or
    // root) made it; one another account planted is not followed.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (st.st_uid != geteuid() && st.st_uid != 0)
            return VxUserFileResult::LINK_NOT_OWN;
        char *real = realpath(path.c_str(), nullptr);
        if (!real)
            return VxUserFileResult::LINK_BROKEN;
        f.target = real;
        free(real);
    }
    const std::string dir = dir_of(f.target);
    const bool exists = lstat(f.target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        return VxUserFileResult::FAILED;
    if (exists && !S_ISREG(st.st_mode))
        return VxUserFileResult::NOT_A_FILE;
    const bool dir_writable = access(dir.c_str(), W_OK | X_OK) == 0;
    if (!exists) {
        if (!dir_writable)
            return VxUserFileResult::FAILED;
        f.way = VxUserFileWay::NEW;
    } else {
        f.dev = st.st_dev;
        f.ino = st.st_ino;
        f.mode = st.st_mode & 07777;
        f.gid = st.st_gid;
        // Another account's file in a shared folder may have been put
        // there for the user to write into; elsewhere it is the user's to
        // write when its mode says so.
        if (st.st_uid != geteuid() && others_may_put_files(dir))
            return VxUserFileResult::FILE_NOT_OWN;
        if (access(f.target.c_str(), W_OK) != 0)
            return VxUserFileResult::FAILED;
        f.way = st.st_uid == geteuid() && st.st_nlink == 1 && dir_writable ? VxUserFileWay::REPLACE
                                                                          : VxUserFileWay::IN_PLACE;
    }
    const int fd = make_temporary(dir_writable ? dir : temporary_folder(), suffix, &f.temp);
    if (fd < 0) {
        f.temp.clear();
        return VxUserFileResult::FAILED;
    }
    close(fd);
    return VxUserFileResult::WRITTEN;
}

VxUserFileResult vx_user_file_commit(VxUserFile &f)
{
    if (f.temp.empty()) {
        errno = ENOENT;
        return VxUserFileResult::FAILED;
    }
    VxUserFileResult r = VxUserFileResult::FAILED;
    int why = 0;
    const int in = open(f.temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat ts {};
    if (in < 0 || fstat(in, &ts) != 0) {
        why = errno;
    } else if (!S_ISREG(ts.st_mode) || ts.st_uid != geteuid()) {
        why = EPERM;
    } else {
        bool copy = f.way == VxUserFileWay::IN_PLACE;
        if (!copy)
            r = rename_into(f, in, ts, &copy);
        if (copy)
            r = copy_into(f, in, ts.st_size);
        why = errno;
    }
    if (in >= 0)
        close(in);
    if (r == VxUserFileResult::WRITTEN && f.way != VxUserFileWay::IN_PLACE)
        sync_dir(dir_of(f.target));
    // Renamed, the temporary's name is free: nothing of ours to remove.
    struct stat left;
    if (in < 0 || (lstat(f.temp.c_str(), &left) == 0 && left.st_dev == ts.st_dev && left.st_ino == ts.st_ino))
        unlink(f.temp.c_str());
    f.temp.clear();
    errno = why;
    return r;
}

void vx_user_file_abandon(VxUserFile &f)
{
    if (!f.temp.empty())
        unlink(f.temp.c_str());
    f.temp.clear();
}
