// A file the user names written whole through the one policy (vxsafefile):
// a stream on the new file's descriptor, put in place only when all of it
// was written, and the cause of a refusal in words, for each road's box.
#pragma once

#include "vxmsg.h"
#include "vxsafefile.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#define VXMSG(name, set, num, fb, ...) inline constexpr VxMsg<__VA_ARGS__> name{set, num, fb};
#include "util_msgs.def"
#undef VXMSG

// What came of writing a file the user names.
struct VxUserWrite {
    VxUserFileResult result = VxUserFileResult::FAILED;
    int error = 0;       // why, when FAILED or LINK_BROKEN
    std::string path;    // the name asked for
    std::string link;    // LINK_NOT_OWN, LINK_BROKEN: the link
    uid_t owner = static_cast<uid_t>(-1);  // LINK_NOT_OWN, REPLACED: whose
    std::string temp;    // REPLACED: the new file's name
    std::string target;  // the file written: the name, or where the user's links lead
    bool existed = false;  // a file stood there, which keeps its mode, owner, links
    bool written() const { return result == VxUserFileResult::WRITTEN; }
};

// A file the user names, written through a stream.
class VxUserStream {
public:
    VxUserStream() = default;
    ~VxUserStream();
    VxUserStream(const VxUserStream &) = delete;
    VxUserStream &operator=(const VxUserStream &) = delete;

    // Looks at `path` and makes its new file: a stream on that file, or
    // null with what() telling why.  While it is open a file-size limit
    // fails the write (the old file kept) rather than ending the program
    // (vxsafefile.h).  A file made new under the name gets `new_mode` less
    // the umask (0: 0666 less the umask); one there keeps its own.
    FILE *open(const std::string &path, mode_t new_mode = 0, const std::string &suffix = "");
    // Closes the stream: when `keep` and every byte was written, the new
    // file takes the name (a file there keeps its mode, owner, group,
    // links and attributes); else it is removed and the file under the
    // name is left as it was.  What came of it.
    const VxUserWrite &close(bool keep);
    FILE *stream() const { return stream_; }
    const VxUserWrite &what() const { return what_; }

private:
    VxUserFile file_;
    FILE *stream_ = nullptr;
    VxUserWrite what_;
    mode_t new_mode_ = 0;
};

// Writes `path` whole through `write`, which returns false when it failed
// (errno telling why, when the system said); a file made new gets
// `new_mode` less the umask (0: 0666 less the umask).
VxUserWrite vx_write_user_file(const std::string &path, const std::function<bool(FILE *)> &write,
                               mode_t new_mode = 0);

// The cause of `w` in words, from the catalogue `cd` (set 81): the text
// under a road's own first line that names the file.  Every road words
// its refusals so, and no other way.
std::string vx_user_write_why(nl_catd cd, const VxUserWrite &w);

// What came of a file written through vx_user_file_begin and
// vx_user_file_commit directly, as vx_user_write_why takes it: `error`
// the errno, `beside` the new file's name (REPLACED).
VxUserWrite vx_user_write_of(VxUserFileResult result, int error, const std::string &path, const VxUserFile &file,
                             const std::string &beside = "");

// The name of the account `uid`, or its number.
std::string vx_account_name(uid_t uid);
