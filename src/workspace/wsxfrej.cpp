/*
 * Splits the text at spaces and turns each entry whose number names a row of the batch into a
 * WsRejection, in the order of the text.
 */
#include "wsxfrej.h"

#include <cstdlib>

std::vector<WsRejection> wsxfrej_parse(std::string_view text, size_t rows)
{
    std::vector<WsRejection> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string entry(text.substr(at, end - at));
        at = end + 1;
        const size_t colon = entry.find(':');
        // An entry without a colon, or with no number before it, gets 0 and is passed over.
        const int n = colon == std::string::npos ? 0 : atoi(entry.substr(0, colon).c_str());
        if (n < 1 || static_cast<size_t>(n) > rows)
            continue;
        const size_t item = entry.find(':', colon + 1);
        // "4:V:NAME" gives 'V' with column "NAME", while "4:V" or "4:V:" gives '?'.
        const char cause = colon + 1 < entry.size() ? entry[colon + 1] : '\0';
        if (cause == 'K')
            out.push_back({n, 'K', {}});
        else if (cause == 'V' && item != std::string::npos && item + 1 < entry.size())
            out.push_back({n, 'V', entry.substr(item + 1)});
        else
            out.push_back({n, '?', {}});
    }
    return out;
}
