// The table list file and its copy in memory.

#include "wstables.h"
#include "wsmsgs.h"

#include "obdict.h"
#include "vxsafefile.h"
#include "vxutil.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The path of the list file; an empty path is stored when none is given, and changing it lets the
// not-own message be given again for the new file.
char list_path[256] = "";
// The list in memory, in the file's order, each entry with its shown flag; hidden entries stay in
// it and are written back.
std::vector<TableListEntry> table_list;
constexpr size_t GROWTH = 40;

void say(const std::string &text)
{
    fputs(text.c_str(), stderr);
    fflush(stderr);
}

// Capacity is reserved in whole steps of GROWTH, always above `needed`: needing 41 reserves
// (41/40+1)*40 = 80, and needing 40 also reserves 80.
void make_room(size_t needed)
{
    if (needed > table_list.capacity())
        table_list.reserve((needed / GROWTH + 1) * GROWTH);
}

bool is_system(const char *name) { return name[0] == '%'; }

bool hex(char c) { return isxdigit(static_cast<unsigned char>(c)) != 0; }

// The hex tests read characters 2 and 3 only after "RS" has matched, so a shorter name stops at
// its terminator.
bool rs_prefix(const char *name) { return name[0] == 'R' && name[1] == 'S' && hex(name[2]) && hex(name[3]); }

// Another connection's result or temporary table: "RS##" or "TMP##".
bool other_connection_table(const char *name)
{
    // Only the first three characters of a five-character name are checked, so "TMP" followed by
    // any two characters counts.
    size_t n = strlen(name);
    return (n == 4 && rs_prefix(name)) || (n == 5 && strncmp(name, "TMP", 3) == 0);
}

// Matches the first four characters of the dictionary's result name when it has one, or "RSLT" in
// every case.
bool result_table_name(const char *name)
{
    const char *result = wsdict_dictionary ? wsdict_dictionary->result : "";
    return (result[0] && strncmp(name, result, 4) == 0) || strncmp(name, "RSLT", 4) == 0;
}

bool own_result_prefix(const char *name)
{
    const char *result = wsdict_dictionary ? wsdict_dictionary->result : "";
    return result[0] && strncmp(name, result, 4) == 0;
}

bool may_see(const char *name) { return obdict_ob_i_may(PRIV_READ, name) != 0; }

// Linear scan over every entry, hidden ones included.
bool in_list(const char *name)
{
    for (const TableListEntry &e : table_list)
        if (strcmp(e.name, name) == 0)
            return true;
    return false;
}

// The index of the first entry with the name (among the shown ones only
// when asked); the count when there is none.
int lookup(const char *name, bool shown_only)
{
    for (size_t i = 0; i < table_list.size(); i++)
        if ((!shown_only || table_list[i].shown) && strcmp(table_list[i].name, name) == 0)
            return static_cast<int>(i);
    // Only the shown-only search tells the user; callers test the returned index against the
    // count.
    if (shown_only)
        say(vx_msgf(obmain_ob_nlsfd, WS_TABLE_NOT_IN_LIST));
    return static_cast<int>(table_list.size());
}

TableListEntry entry(const char *name, int shown)
{
    // Zero-initialised, so fields not set here are zero and the name stays terminated when
    // truncated.
    TableListEntry e{};
    safe_strcpy(e.name, name, sizeof e.name - 1);
    e.shown = shown;
    return e;
}

void insert_at(size_t at, const TableListEntry &e)
{
    make_room(table_list.size() + 1);
    // `at` may equal the size, which appends.
    table_list.insert(table_list.begin() + static_cast<long>(at), e);
}

// The list file of another account (or a link, or a folder another
// account controls) is neither read nor written; that is told once per
// file.
std::string told_path;

void tell_not_own()
{
    // Once per path: set_table_list_file clears told_path only when the path changes.
    if (told_path == list_path)
        return;
    told_path = list_path;
    say(vx_msgf(obmain_ob_nlsfd, WS_LIST_NOT_OWN, list_path));
}

// Writes the file through `write`: beside itself and renamed over, never
// through a link, mode 0644 (the user's own, read by others).  The
// message `failed` when it could not be written for another reason.
void write_list_file(const std::function<bool(FILE *)> &write, const VxMsg<> &failed)
{
    switch (vx_write_settings_file(list_path, 0644, write)) {
    case VxWriteResult::WRITTEN: return;
    case VxWriteResult::DIR_NOT_OWN:
    case VxWriteResult::FILE_NOT_OWN: return tell_not_own();
    case VxWriteResult::FAILED: return say(vx_msgf(obmain_ob_nlsfd, failed));
    }
}

// One line: a name of at most 11 characters, blanks, a whole number, and
// nothing else.
bool parse_line(const std::string &line, TableListEntry &out)
{
    size_t i = 0, n = line.size();
    while (i < n && isspace(static_cast<unsigned char>(line[i])))
        i++;
    size_t start = i;
    while (i < n && !isspace(static_cast<unsigned char>(line[i])))
        i++;
    const size_t len = i - start;
    // A name longer than 11 characters rejects the whole line rather than being truncated.
    if (len == 0 || len > 11)
        return false;
    std::string name = line.substr(start, len);
    while (i < n && isspace(static_cast<unsigned char>(line[i])))
        i++;
    const char *p = line.c_str() + i;
    char *end = nullptr;
    // errno is cleared so that a number out of long's range (ERANGE) rejects the line.
    errno = 0;
    long flag = strtol(p, &end, 10);
    if (end == p || errno != 0)
        return false;
    for (const char *q = end; *q; q++)
        if (!isspace(static_cast<unsigned char>(*q)))
            return false;
    // Any nonzero number means shown: "EMP 2" gives EMP shown, "EMP 0" hidden, "EMP 2x" is refused
    // by the trailing-character check.
    out = entry(name.c_str(), flag != 0);
    return true;
}

}  // namespace

void wsobj_ws_set_table_list_file(const char *path)
{
    if (strcmp(list_path, path ? path : "") != 0)
        told_path.clear();
    safe_strcpy(list_path, path ? path : "", sizeof list_path - 1);
}

const char *wsobj_ws_table_list_file() { return list_path; }

void wsobj_ws_create_table_list()
{
    write_list_file(
        [](FILE *f) {
            // Every relation except system and other-connection ones, written as shown when the
            // user may read it, else hidden.
            for (DictRelation *r = wsdict_dictionary ? wsdict_dictionary->relations : nullptr; r; r = r->next)
                if (!is_system(r->name) && !other_connection_table(r->name))
                    fprintf(f, "%s %d\n", r->name, may_see(r->name) ? 1 : 0);
            return true;
        },
        WS_LIST_NOT_CREATED);
}

void wsobj_ws_read_table_list(int check)
{
    table_list.clear();
    make_room(1);
    bool changed = false;
    bool refused = false;
    FILE *f = vx_open_settings_file(list_path, &refused);
    // A missing file is created from the dictionary and reopened; changed makes sure the checked
    // result is written back.
    if (!f && !refused) {
        wsobj_ws_create_table_list();
        changed = true;
        f = vx_open_settings_file(list_path, &refused);
    }
    if (refused) {
        // Another's file: the tables of the dictionary, kept in memory only.
        tell_not_own();
        // Another account's file is never read; with check forced, the list is built from the
        // dictionary in memory only.
        check = 1;
    } else if (!f) {
        say(vx_msgf(obmain_ob_nlsfd, WS_LIST_NOT_READ));
        wsobj_ws_create_result_objects();
        return;
    }
    std::string line;
    bool warned = false;
    // With no stream, c starts as EOF so the loop never reads.
    for (int c = f ? 0 : EOF; c != EOF;) {
        line.clear();
        while ((c = fgetc(f)) != EOF && c != '\n')
            line += static_cast<char>(c);
        // Blank lines are skipped without marking the file for rewriting.
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        TableListEntry e;
        if (!parse_line(line, e)) {
            // A line we cannot take is dropped, and the file put right.
            if (!warned)
                say(vx_msgf(obmain_ob_nlsfd, WS_LIST_NOT_READ));
            warned = true;
            changed = true;
            continue;
        }
        // Another connection's result entries are dropped from memory only; they alone do not
        // cause a rewrite.
        if (rs_prefix(e.name) && !own_result_prefix(e.name))
            continue;
        // With check, entries whose relation is gone or unreadable are dropped and the file
        // rewritten.
        if (check && (!wsdict_find_relation(e.name) || !may_see(e.name))) {
            changed = true;
            continue;
        }
        make_room(table_list.size() + 1);
        table_list.push_back(e);
    }
    if (f)
        fclose(f);

    if (check) {
        // New tables go to the front in dictionary order: list [A,B] with new X then Y becomes
        // [X,Y,A,B].
        size_t at = 0;  // after the table added before it in this step
        for (DictRelation *r = wsdict_dictionary ? wsdict_dictionary->relations : nullptr; r; r = r->next) {
            if (is_system(r->name) || other_connection_table(r->name) || in_list(r->name))
                continue;
            // Set even for an unreadable table that is not added, so its presence still causes a
            // rewrite.
            changed = true;
            if (!may_see(r->name))
                continue;
            if (rs_prefix(r->name)) {
                if (!own_result_prefix(r->name))
                    continue;
                // Renames the dictionary's relation in place to the "RSLT" prefix before listing
                // it, and skips it when that name is already listed.
                memcpy(r->name, "RSLT", 4);
                if (in_list(r->name))
                    continue;
            }
            insert_at(at++, entry(r->name, 1));
        }
    }
    // Another account's file is never written.
    if (changed && !refused)
        wsobj_ws_write_table_list();
    wsobj_ws_create_result_objects();
}

void wsobj_ws_write_table_list()
{
    write_list_file(
        [](FILE *f) {
            // Shown entries are written first, then hidden ones, each group in memory order; the
            // memory order itself is unchanged.
            for (int shown = 1; shown >= 0; shown--)
                for (const TableListEntry &e : table_list)
                    if ((e.shown != 0) == (shown != 0))
                        fprintf(f, "%s %d\n", e.name, shown);
            return true;
        },
        WS_LIST_NOT_WRITTEN);
}

void wsobj_ws_add_table_to_list(const char *name, const char *after)
{
    // Empty, over-long and result-table names are never listed.
    if (!name || !*name || strlen(name) > 11 || result_table_name(name))
        return;
    size_t at = 0;
    // With no `after` the table goes first; an `after` not shown in the list adds nothing.
    if (after) {
        int i = lookup(after, true);
        if (i >= static_cast<int>(table_list.size()))
            return;
        at = static_cast<size_t>(i) + 1;
    }
    insert_at(at, entry(name, 1));
    wsobj_ws_write_table_list();
}

void wsobj_ws_delete_table_from_list(const char *name)
{
    if (!name || result_table_name(name))
        return;
    // Only the first shown entry is removed; a hidden entry with the same name stays.
    int i = lookup(name, true);
    if (i >= static_cast<int>(table_list.size()))
        return;
    table_list.erase(table_list.begin() + i);
    wsobj_ws_write_table_list();
}

void wsobj_ws_rename_table_on_list(const char *old_name, const char *new_name)
{
    if (!old_name || !new_name)
        return;
    // The result table is never listed, so renaming it to an ordinary name adds that name at the
    // front instead.
    if (result_table_name(old_name)) {
        if (strlen(new_name) <= 11 && !result_table_name(new_name)) {
            insert_at(0, entry(new_name, 1));
            wsobj_ws_write_table_list();
        }
        return;
    }
    // A table renamed to a result name leaves the list.
    if (result_table_name(new_name)) {
        wsobj_ws_delete_table_from_list(old_name);
        return;
    }
    if (strlen(new_name) > 11)
        return;
    int i = lookup(old_name, true);
    if (i >= static_cast<int>(table_list.size()))
        return;
    safe_strcpy(table_list[static_cast<size_t>(i)].name, new_name, sizeof table_list[0].name - 1);
    wsobj_ws_write_table_list();
}

TableListEntry *wsobj_ws_get_table_name(int index, DictRelation **relation)
{
    if (relation)
        *relation = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= table_list.size())
        return nullptr;
    TableListEntry &e = table_list[static_cast<size_t>(index)];
    // Hidden entries, and names the dictionary no longer has, give null with *relation left null.
    DictRelation *r = e.shown ? wsdict_find_relation(e.name) : nullptr;
    if (!r)
        return nullptr;
    if (relation)
        *relation = r;
    return &e;
}

// Counts hidden entries as well as shown ones.
int ws_get_num_displayed_tables() { return static_cast<int>(table_list.size()); }

const TableListEntry *wsobj_ws_table_list(int *count)
{
    if (count)
        *count = static_cast<int>(table_list.size());
    // The pointer is invalidated by any insertion that reallocates the vector.
    return table_list.data();
}
