// The filters file reader.

#include "vxfilter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The directory named at start-up, empty until filters_set_install_dir is called; its owner is the
// third owner settings_owner_trusted accepts.
static std::string install_dir;
static std::string path_buffer;

void filters_set_install_dir(const char *dir) { install_dir = dir ? dir : ""; }

const char *filters_file_path()
{
    if (const char *env = getenv("VX_FILTERS_FILE"); env && *env)
        return env;
    // path_buffer keeps the built path so that the returned pointer stays valid until the next
    // call; with no install directory the result is "", which open_trusted_settings_file turns
    // into null.
    path_buffer = install_dir.empty() ? std::string() : install_dir + "/etc/filters";
    return path_buffer.c_str();
}

static std::string refused_path;

bool settings_file_trusted(int fd)
{
    struct stat st;
    // The checks run on the opened descriptor, so a device or FIFO standing behind the name is
    // refused here.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (st.st_mode & S_IWOTH)
        return false;
    // A group-writable file passes only when its group is our real group.
    if ((st.st_mode & S_IWGRP) && st.st_gid != getgid())
        return false;
    return settings_owner_trusted(st.st_uid);
}

bool settings_owner_trusted(uid_t uid)
{
    if (uid == getuid() || uid == 0)
        return true;
    // The installation's owner: the owner of the tree start-up named.
    struct stat tree;
    // stat follows a link at the install directory, so the owner compared is that of the directory
    // it leads to.
    return !install_dir.empty() && stat(install_dir.c_str(), &tree) == 0 && uid == tree.st_uid;
}

FILE *open_trusted_settings_file(const char *path, bool *refused)
{
    if (refused)
        *refused = false;
    if (!path || !*path)
        return nullptr;
    // The file is judged by what was opened, not by its name: it cannot be
    // swapped between the look and the read.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // O_NONBLOCK keeps the open from waiting on a FIFO placed at the path; settings_file_trusted
    // then refuses it as not regular.
    if (fd < 0)
        return nullptr;
    if (!settings_file_trusted(fd)) {
        close(fd);
        // *refused is set only when the file exists and opened but failed the ownership or mode
        // checks.
        if (refused)
            *refused = true;
        return nullptr;
    }
    // On success the FILE owns fd; when fdopen fails the descriptor is closed here instead.
    FILE *f = fdopen(fd, "r");
    if (!f)
        close(fd);
    return f;
}

const char *filters_file_refused() { return refused_path.empty() ? nullptr : refused_path.c_str(); }

static bool blank(char c) { return c == ' ' || c == '\t'; }

// One entry line (leading blanks gone, keyword matched); false when it
// holds no entry that fits.
static bool parse_entry(const std::string &line, FilterEntry &entry)
{
    // For "CONV : GIF : gs -q" (keyword already matched), the first ":" ends the keyword part,
    // blanks are skipped, the label "GIF" ends at the blank, the next ":" is searched from there
    // and the command is "gs -q"; for "EMAIL :: mail" the label stops at once at ":" and is empty.
    size_t p = line.find(':');
    if (p == std::string::npos)
        return false;
    p++;
    while (p < line.size() && blank(line[p]))
        p++;
    size_t start = p;
    while (p < line.size() && !blank(line[p]) && line[p] != ':')
        p++;
    std::string label = line.substr(start, p - start);
    p = line.find(':', p);
    if (p == std::string::npos)
        return false;
    p++;
    while (p < line.size() && blank(line[p]))
        p++;
    std::string command = line.substr(p);
    // A command too long for FilterEntry drops the whole entry, while a long label is only cut;
    // both memcpy calls then copy at most the field's size.
    if (command.size() > FILTER_COMMAND_SIZE - 1)
        return false;
    if (label.size() > FILTER_LABEL_SIZE - 1)
        label.resize(FILTER_LABEL_SIZE - 1);
    memcpy(entry.label, label.c_str(), label.size() + 1);
    memcpy(entry.command, command.c_str(), command.size() + 1);
    return true;
}

int read_filters_file(const char *keyword, FilterEntry *entries, int maximum)
{
    if (!keyword || !*keyword || maximum <= 0)
        return 0;
    const char *path = filters_file_path();
    bool refused = false;
    FILE *f = open_trusted_settings_file(path, &refused);
    // Updated on every read, so filters_file_refused reports only the last one.
    refused_path = refused ? path : "";
    if (!f)
        return 0;
    size_t klen = strlen(keyword);
    int found = 0;
    std::string line;
    bool too_long = false;
    bool more = true;
    // Reading stops once `maximum` entries are filled; later lines are never read.
    while (more && found < maximum) {
        int c = getc(f);
        if (c != EOF && c != '\n') {
            // Characters past FILTER_LINE_MAX are still consumed up to the newline, and the whole
            // line is then skipped.
            if (line.size() < FILTER_LINE_MAX)
                line += static_cast<char>(c);
            else
                too_long = true;
            continue;
        }
        // A last line without a newline is still handled before the loop ends; the empty read at
        // end of file is not.
        more = c != EOF;
        if (!too_long && !(c == EOF && line.empty())) {
            size_t s = 0;
            while (s < line.size() && blank(line[s]))
                s++;
            // Only a "#" in the first column marks a comment.
            bool comment = !line.empty() && line[0] == '#';
            if (!comment && line.size() - s >= klen && line.compare(s, klen, keyword) == 0 &&
                parse_entry(line.substr(s), entries[found]))
                found++;
        }
        line.clear();
        too_long = false;
    }
    fclose(f);
    return found;
}
