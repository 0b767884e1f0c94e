// Files the user names, written through a stream on the new file's
// descriptor and put in place by the one policy.

#include "vxuserwrite.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string expand_home(const std::string &path)
{
    const char *home = getenv("HOME");
    return path.size() > 1 && path[0] == '~' && path[1] == '/' && home ? home + path.substr(1) : path;
}

}  // namespace

VxUserStream::~VxUserStream()
{
    if (stream_)
        close(false);
}

FILE *VxUserStream::open(const std::string &path, mode_t new_mode, const std::string &suffix)
{
    if (stream_)
        close(false);
    what_ = VxUserWrite{};
    new_mode_ = new_mode;
    what_.path = path;
    errno = 0;
    what_.result = vx_user_file_begin(path, &file_, suffix);
    what_.error = errno;
    what_.link = file_.link;
    what_.owner = file_.owner;
    if (what_.result != VxUserFileResult::WRITTEN)
        return nullptr;
    what_.target = file_.target;
    what_.existed = file_.way != VxUserFileWay::NEW;
    // The stream has a descriptor of its own: the file's stays the
    // policy's, to be put in place or removed.
    const int fd = fcntl(file_.fd, F_DUPFD_CLOEXEC, 3);
    stream_ = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!stream_) {
        what_.result = VxUserFileResult::FAILED;
        what_.error = errno ? errno : EIO;
        if (fd >= 0)
            ::close(fd);
        vx_user_file_abandon(file_);
        return nullptr;
    }
    return stream_;
}

const VxUserWrite &VxUserStream::close(bool keep)
{
    if (!stream_)
        return what_;
    errno = 0;
    const bool flushed = fflush(stream_) == 0 && !ferror(stream_);
    int why = errno;
    const bool closed = ::fclose(stream_) == 0 && flushed;
    if (!why)
        why = errno;
    stream_ = nullptr;
    what_.temp = file_.temp;
    if (!keep || !closed) {
        vx_user_file_abandon(file_);
        what_.result = VxUserFileResult::FAILED;
        what_.error = keep ? (why ? why : EIO) : ECANCELED;
        return what_;
    }
    // A file made new gets its mode less the umask, as open(2) gives it.
    if (new_mode_)
        file_.new_mode = new_mode_;
    errno = 0;
    what_.result = vx_user_file_commit(file_);
    what_.error = errno;
    what_.owner = file_.owner;
    return what_;
}

VxUserWrite vx_write_user_file(const std::string &path, const std::function<bool(FILE *)> &write, mode_t new_mode)
{
    VxUserStream s;
    FILE *f = s.open(path, new_mode);
    if (!f)
        return s.what();
    errno = 0;
    const bool ok = write(f) && fflush(f) == 0 && !ferror(f);
    const int why = errno;
    if (!ok) {
        // A write that failed (a full disk, say): the system's reason for
        // it, when it gave one; the old file is left as it was.
        s.close(false);
        VxUserWrite w = s.what();
        w.error = why ? why : EIO;
        return w;
    }
    return s.close(true);
}

std::string vx_user_write_why(nl_catd cd, const VxUserWrite &w)
{
    const std::string path = expand_home(w.path);
    const char *cause = strerror(w.error ? w.error : EIO);
    switch (w.result) {
    case VxUserFileResult::LINK_NOT_OWN:
        if (w.link == path || w.link == w.path)
            return vx_msgf(cd, UF_LINK_NOT_OWN, vx_account_name(w.owner).c_str());
        return vx_msgf(cd, UF_LINK_ON_WAY_NOT_OWN, w.link.c_str(), vx_account_name(w.owner).c_str());
    case VxUserFileResult::LINK_BROKEN: {
        char to[4096] = "";
        ssize_t n = readlink(path.c_str(), to, sizeof to - 1);
        if (n < 0)
            n = readlink(w.link.c_str(), to, sizeof to - 1);
        to[n > 0 ? n : 0] = '\0';
        return vx_msgf(cd, UF_LINK_BROKEN, to, cause);
    }
    case VxUserFileResult::NOT_A_FILE: {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? vx_msgf(cd, UF_IS_FOLDER)
                                                                    : vx_msgf(cd, UF_NOT_A_FILE);
    }
    case VxUserFileResult::FILE_NOT_OWN: return vx_msgf(cd, UF_FILE_NOT_OWN);
    case VxUserFileResult::CHANGED: return vx_msgf(cd, UF_CHANGED);
    case VxUserFileResult::REPLACED:
        if (w.owner == static_cast<uid_t>(-1))
            return vx_msgf(cd, UF_BESIDE_REMOVED, w.temp.c_str());
        return vx_msgf(cd, UF_BESIDE_REPLACED, w.temp.c_str(), vx_account_name(w.owner).c_str());
    case VxUserFileResult::FAILED:
    case VxUserFileResult::WRITTEN: break;
    }
    // A failure leaves the name as it was: the old file, or nothing.
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? vx_msgf(cd, UF_FAILED, cause) : vx_msgf(cd, UF_FAILED_NOTHING_THERE, cause);
}

std::string vx_account_name(uid_t uid)
{
    if (const passwd *pw = getpwuid(uid))
        return pw->pw_name;
    return std::to_string(uid);
}

VxUserWrite vx_user_write_of(VxUserFileResult result, int error, const std::string &path, const VxUserFile &file,
                             const std::string &beside)
{
    VxUserWrite w;
    w.result = result;
    w.error = error;
    w.path = path;
    w.link = file.link;
    w.owner = file.owner;
    w.temp = beside;
    w.target = file.target;
    return w;
}
