// Settings files written in folders other users may reach (the shared
// settings folders are open to every user, with the sticky bit): a file is
// written into a temporary beside it and renamed over it when whole, never
// through a link, and only where no other user can put something in its
// place.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <sys/types.h>

enum class VxWriteResult {
    WRITTEN,
    DIR_NOT_OWN,   // the folder is another's, a link, or writable by others without the sticky bit
    FILE_NOT_OWN,  // the file there is another's, a link or no regular file
    FAILED,        // the temporary could not be made, written or renamed
};

// Whether files may be written in `dir`: a directory of the user's own
// that no other user can write, or a folder with the sticky bit (where
// nobody replaces another's file) that belongs to the user, root or the
// installation's owner; reached through a link only when the link is the
// user's, root's or the installation owner's.
bool vx_dir_safe_for_writing(const std::string &dir);

// Whether the file at `path` may be replaced: there is none, or it is a
// regular file of the user's own (a link is never one).
bool vx_file_replaceable(const std::string &path);

// Whether settings files may be read from `dir`: a directory of the
// user's, root's or the installation owner's that no other user can write
// (or only with the sticky bit, where nobody replaces another's file).
bool vx_dir_safe_for_reading(const std::string &dir);

// fopen(path, "r") of a settings file that can be trusted: in a folder
// vx_dir_safe_for_reading accepts, and a regular file open_trusted_settings_file
// (vxfilter.h) accepts.  Null when it cannot be opened, and null with
// `*refused` set when it is there but not to be trusted.
FILE *vx_open_settings_file(const std::string &path, bool *refused);

// Whether what lies at `path` is a link or another account's: what
// vx_file_replaceable refuses for that reason, rather than for being a
// folder of the user's own, say.
bool vx_path_of_another(const std::string &path);

// Writes `path` through `write`, which fills a temporary made beside it
// (O_EXCL, mode 0600 while it is written); the temporary is synced, given
// `mode` and renamed over `path` only when `write` returned true.  Nothing
// is left behind on failure, and an older file stays as it was.
VxWriteResult vx_write_settings_file(const std::string &path, mode_t mode, const std::function<bool(FILE *)> &write);
