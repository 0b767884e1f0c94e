// A statement run on a connection and its outcome, for the interpreter's
// tests that drive it through the client library.
#pragma once

#include "qytest.h"

#include <string>

namespace dozcalls {

// The status block's three codes, "status1/status2/status3".
inline std::string codes(int cid)
{
    int st[6] = {};
    doz_get_qstatus(cid, st);
    return std::to_string(st[1]) + "/" + std::to_string(st[2]) + "/" + std::to_string(st[3]);
}

// "ok", "not sent", or the codes of the statement's failure.
inline std::string run(int cid, const std::string &text)
{
    if (doz_querym(cid, text.c_str(), DOZ_M_WAIT) != 0)
        return "not sent";
    return doz_error(cid) ? codes(cid) : "ok";
}

// The rows the last statement gave or touched.
inline int rows_of(int cid)
{
    int st[6] = {};
    doz_get_qstatus(cid, st);
    return st[DOZ_ST_ROWS];
}

}  // namespace dozcalls
