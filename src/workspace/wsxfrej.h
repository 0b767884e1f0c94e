// The interpreter's account of the rows a WRITE refused (%REJECTED), read
// without X or a connection so that any text it might send can be tried.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct WsRejection {
    int row;             // of the batch, from 1
    char cause;          // 'K' a key already stored, 'V' a value of no use in `column`, '?' else
    std::string column;  // with 'V'
};

// The entries of `text` ("n:K", "n:V:COLUMN", "n:..." apart by spaces)
// that name a row of a batch of `rows`; the others are passed over.
std::vector<WsRejection> wsxfrej_parse(std::string_view text, size_t rows);
