// Files the program writes for a user, by one policy.  The new text goes
// into a new file the program makes (O_EXCL, mode 0600, a name from the
// system's randomness) beside the file, or in the temporary folder when
// that folder cannot be written; it is written through the descriptor it
// was made with, never opened again by its name, and put under the name
// only when whole: a name with no file takes it without replacing what
// came meanwhile, the user's own file with one link is exchanged for it,
// and a file with other links (or another account's, or in a folder that
// cannot be written) is copied into.  A file there keeps its mode, owner,
// group, links and extended attributes (its access-control list); an old
// file stays whole on any failure, and the new file is removed.  Links
// are followed only when the user or root made them.  Settings files go
// the same way (vx_write_settings_file), once no other account controls
// their folder.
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

// Writes the settings file `path` through `write` when its folder and the
// file there pass the checks above, then as every file the user names
// (vx_user_file_begin, vx_user_file_commit): into a new file through its
// descriptor, put in place only when `write` returned true and all of it
// was written; a file there keeps its mode, owner, group, links and
// attributes, a new one gets `mode` less the umask.  Nothing is left behind on failure,
// and an older file stays as it was.
VxWriteResult vx_write_settings_file(const std::string &path, mode_t mode, const std::function<bool(FILE *)> &write);

// ---- files the user names ------------------------------------------------------------

// What came of writing a file the user names.
enum class VxUserFileResult {
    WRITTEN,
    FAILED,        // it cannot be written, or the new file made, written or put in place (errno tells why)
    LINK_NOT_OWN,  // a symbolic link another account made, at the name or on its way (`link`, `owner`)
    LINK_BROKEN,   // a symbolic link that leads to no file (errno tells why)
    NOT_A_FILE,    // a folder, device or pipe stands under the name (or where its link leads)
    FILE_NOT_OWN,  // another account's file in a folder where others may put files
    CHANGED,       // the file was replaced, removed or made while the new one was made
    REPLACED,      // the new file beside the name was replaced or removed before it was put in place (`owner`)
};

// How a file the user names is put in place.
enum class VxUserFileWay {
    NEW,       // none there: the new file is renamed to the name (never over one that came meanwhile)
    REPLACE,   // the user's own file with one link: exchanged for the new one, which has its mode, group and attributes
    IN_PLACE,  // hard links, another account's file, a folder that cannot be written: copied into
};

// A file the user names, being written.  The new text is written through
// `fd` alone, the new file vx_user_file_begin made (empty, O_EXCL, mode
// 0600), never by its name `temp`, which another account that can write
// the folder could change; vx_user_file_commit puts it in place.  The
// folders and the file that stood under the name are held open from the
// start: what is written, and where, is what was looked at.  Not copied;
// what it holds is let go (the new file removed) when it goes.
struct VxUserFile {
    std::string path;    // the name asked for
    std::string target;  // the file written: the name, or where its links lead
    std::string temp;    // the new file's name, for the boxes: never to be opened
    int fd = -1;         // the new file, open for reading and writing
    VxUserFileWay way = VxUserFileWay::NEW;
    // LINK_NOT_OWN: the link (as reached) and its owner; LINK_BROKEN: the
    // link that led nowhere.  REPLACED: the owner of what stands under
    // `temp` now (-1 when nothing does).
    std::string link;
    uid_t owner = static_cast<uid_t>(-1);
    dev_t dev = 0;  // the file as it stood (not NEW)
    ino_t ino = 0;
    mode_t mode = 0;
    gid_t gid = 0;
    // The mode a file made new gets, less the umask, as open(2) gives it:
    // set before vx_user_file_commit (vx_user_file_begin sets 0666).
    mode_t new_mode = 0666;
    // Held open: the target's folder, the new file's folder (that one, or
    // the temporary folder) and the file that stood under the name.
    int dir = -1, temp_dir = -1, held = -1;
    std::string leaf, temp_leaf;  // names in those folders
    // From the new file's making until it is let go: the signals are
    // guarded as below, and the new file is listed for
    // vx_user_files_remove_unfinished (`slot`, -1 when the list is full).
    bool guarded = false;
    int slot = -1;

    VxUserFile() = default;
    VxUserFile(const VxUserFile &) = delete;
    VxUserFile &operator=(const VxUserFile &) = delete;
    ~VxUserFile();
};

// Looks at `path` and makes the file its new text is written into: beside
// the file written (or, when that folder cannot be written, in $TMPDIR or
// /tmp), named ".vxXXXXXX" followed by `suffix`.  Every link on the way
// (the name's, and any in its folders or where it leads) is followed only
// when it is the user's or root's (LINK_NOT_OWN else, naming the link and
// whose it is; LINK_BROKEN when it leads nowhere); another account's file
// is refused (FILE_NOT_OWN) in a shared folder (one its group or others
// may write, or sticky), and written into elsewhere.  FAILED with errno
// when it cannot be written or the new file cannot be made.
VxUserFileResult vx_user_file_begin(const std::string &path, VxUserFile *file, const std::string &suffix = "");
// Puts the new file in place as `way` says, synced to the disk: mode,
// owner, group, extended attributes (an access-control list among them)
// and links of a file that was there stay as they were; a new file gets
// the mode the umask gives.  Checked first, and once more after it is
// put in place: the name still leads to the file looked at (CHANGED
// else), and the new file's name still holds the file made (REPLACED
// else, and what came under the name is taken away again).  The new file
// is let go afterwards, whatever the result.  FAILED with errno.  Copied
// into (IN_PLACE), the name is looked at once more after the copy: a file
// put under it meanwhile keeps it, and the result is CHANGED.
VxUserFileResult vx_user_file_commit(VxUserFile &file);
// Removes the new file (only when its name still holds it) and lets go
// of all that is held.
void vx_user_file_abandon(VxUserFile &file);

// From the moment a new file is made until it is let go, the process does
// not end in the middle of it: a write past the file-size limit
// (RLIMIT_FSIZE) fails with EFBIG rather than raising SIGXFSZ (which is
// ignored meanwhile, and given back as it was when the last is let go),
// and SIGINT, SIGTERM, SIGHUP and SIGQUIT, where they are at their
// default, remove the new files before they end the process.  A program
// that catches those signals itself calls vx_user_files_remove_unfinished
// on its way out.
//
// Removes every new file of this process not yet put in place nor let go
// (only where its name still holds it).  Safe in a signal handler.
void vx_user_files_remove_unfinished();

// True while the guard above holds SIGXFSZ ignored where the process had it
// at its default: a program started meanwhile gets the default back (an
// ignored signal would otherwise pass through its exec).  Safe between a
// fork and an exec.
bool vx_user_files_hold_size_signal();

// The stages at which tests may act as another account would.
enum class VxUserFileStage {
    MADE,     // the new file is made and nothing written into it yet
    PLACING,  // the new file is whole and checked, and about to take the name (or be copied in)
};
// For tests: called at each stage of every file the user names, with the
// file (empty: nothing is called).
extern std::function<void(VxUserFileStage stage, const VxUserFile &file)> vx_user_file_hook;
