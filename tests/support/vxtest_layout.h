// The DOZ storage's older row layouts made from its present one by plain
// SQL, for the tests of the rewrite at a database's first open.
#pragma once

#include <string>

namespace vxtest {

// SQL that turns the data table `dt` (columns c0 .. c<columns - 1>) and
// its key table `kt` back into the layout of format 2: each row's key in
// the row (kb, third column) under a unique index naming the row's
// place, no key table.  A sequenced table names its rows' ids in seq;
// its index on seq is made again.  `kt` may be "" for a table without a
// key (kb then NULL).  The format itself is set by the caller.
inline std::string keys_into_rows_sql(const std::string &dt, const std::string &kt, int columns, bool sequenced)
{
    std::string cols, picked;
    for (int i = 0; i < columns; ++i) {
        cols += ", c" + std::to_string(i);
        picked += ", d.c" + std::to_string(i);
    }
    std::string sql = "CREATE TABLE old_rows(nat INTEGER PRIMARY KEY, seq INTEGER, kb BLOB" + cols + ");";
    sql += "INSERT INTO old_rows SELECT d.nat, d.seq, " + std::string(kt.empty() ? "NULL" : "k.kb") + picked +
           " FROM " + dt + " d";
    if (!kt.empty())
        sql += " LEFT JOIN " + kt + " k ON k.id = d." + (sequenced ? "seq" : "nat");
    sql += " ORDER BY d.nat;";
    if (!kt.empty())
        sql += "DROP TABLE " + kt + ";";
    sql += "DROP TABLE " + dt + "; ALTER TABLE old_rows RENAME TO " + dt + ";";
    if (!kt.empty())
        sql += "CREATE UNIQUE INDEX " + dt + "_key ON " + dt + "(kb);";
    if (sequenced)
        sql += "CREATE INDEX " + dt + "_seq ON " + dt + "(seq);";
    return sql;
}

}  // namespace vxtest
