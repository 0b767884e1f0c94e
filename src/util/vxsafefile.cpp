// Settings files written beside themselves and renamed over.

#include "vxsafefile.h"

#include "vxfilter.h"

#include <cerrno>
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
