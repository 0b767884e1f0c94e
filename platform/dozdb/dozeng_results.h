// Result-table prefixes and their records.
//
// A connection's result tables live in the database it has open, and a
// database may be opened from any installation (OPEN name ON 'location'),
// so the prefix a connection's result tables bear is claimed beside the
// database: `<database dir>/result.RSxx.lock`, held (flock) by the one
// connection whose result tables bear RSxx while it has the database open.
// The file names those tables, one a line, so that the tables of a
// connection that ended without closing (its interpreter killed), or that
// could not drop them at CLOSE (the database kept locked), can be told
// from user tables of like names and dropped later.
//
// A lock file is trusted, its record read or written, only when it is a
// plain file of one link that the account whose ids open it owns and no
// other account may write: a file another account planted beside a
// shared database is passed over, never taken as a record.  A record
// names only tables of its own prefix ("RSxx" and what follows): a line
// naming anything else is never dropped.
//
// The prefix of the server directory (`<server dir>/.result.RSxx.lock`,
// platform/doztql) is the one a connection asks for first; earlier
// releases kept the record there ("root<TAB>table" lines), which is still
// swept.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace doz {

// Whether a table named in a record is gone: not there, or dropped now.
// false keeps it in the record.
using DropResult = std::function<bool(const std::string &table)>;

// Whether a prefix whose lock was just taken may be used: `fd` holds its
// lock (and its record); false, with the reason in `why`, lets it go.
using PrefixUsable = std::function<bool(const std::string &prefix, int fd, std::string &why)>;

// ---- beside the database -------------------------------------------------

// `<database dir>/result.<prefix>.lock`.
std::string db_result_lock_path(const std::string &dir, const std::string &prefix);

// Whether `table` is named as one of the result tables of `prefix`.
bool result_table_of(const std::string &prefix, const std::string &table);

// Claims a prefix in the database directory `dir`, whose files are opened
// with the client's ids when `caller` (else the database account's):
// `wanted` when no other connection holds it there and `usable` takes it,
// else the next such one ("RS" and two hex digits, in order, round).  A
// lock file that cannot be opened or is not to be trusted (another
// account's, one others may write, a link, not a plain file) is passed
// over.  Returns the prefix, with the descriptor that holds its lock in
// `fd`; "" when none is to be had, with `why` telling which file and why.
std::string claim_db_prefix(const std::string &dir, bool caller, const std::string &wanted, int &fd,
                            std::string &why, const PrefixUsable &usable);

// Adds `table` to the record of the prefix whose lock `fd` holds.
void record_db_result(int fd, const std::string &table);

// Whether another connection holds `prefix` in the database directory.
bool db_prefix_held(const std::string &dir, bool caller, const std::string &prefix);

// Hands `drop` the tables of `prefix` named in the record of every
// trusted lock file whose lock is free (its connection has ended), each
// taken out of its record once gone.
void sweep_free_results(const std::string &dir, bool caller, const DropResult &drop);

// The same for the own record (`own_fd`, of `prefix`); whether nothing of
// it is left.
bool sweep_own_results(int own_fd, const std::string &prefix, const DropResult &drop);

// The names of `tables` (the tables a CLOSE left, say) as an error text
// holds them in `room` characters, a blank between two: all of them where
// they fit, else as many as leave room for the text `more` gives for the
// count of the rest ("... and 22 more"), and that text.
std::string names_that_fit(const std::vector<std::string> &tables, size_t room,
                           const std::function<std::string(size_t rest)> &more);

// ---- in the server directory (records of earlier releases) ----------------

// `<server dir>/.result.<prefix>.lock`: the file whose lock a live
// connection holds; earlier releases wrote "root<TAB>table" lines in it.
std::string result_lock_path(const std::string &server_dir, const std::string &prefix);

// Hands each result table recorded for the database at `root` to `drop`
// and takes it out of its record: the own prefix's (whose lock this
// process holds), and those of every prefix whose lock is free (its
// connection has ended).  Only tables of the record's own prefix, in
// trusted files.
void sweep_result_tables(const std::string &server_dir, const std::string &own_prefix, const std::string &root,
                         const DropResult &drop);

}  // namespace doz
