// Message texts laid out to a width (see dlwrap.h).

#include "dlwrap.h"

#include <cstdlib>
#include <vector>

namespace {

// The byte length of the character at `at` (1 for a byte that starts none).
size_t char_length(const std::string &s, size_t at)
{
    const int k = mblen(s.data() + at, s.size() - at);
    return k > 0 ? static_cast<size_t>(k) : 1;
}

// Where each character of `s` starts.
std::vector<size_t> char_starts(const std::string &s)
{
    std::vector<size_t> starts;
    mblen(nullptr, 0);
    for (size_t at = 0; at < s.size(); at += char_length(s, at))
        starts.push_back(at);
    return starts;
}

constexpr const char *ELLIPSIS = "...";

// `word` shortened in its middle to fit: as many characters of its head
// and tail as fit around the ellipsis, the head taking the odd one.
std::string shortened(const std::string &word, int max_width, const std::function<int(const std::string &)> &width)
{
    const std::vector<size_t> starts = char_starts(word);
    const size_t n = starts.size();
    if (n == 0)
        return ELLIPSIS;
    // `keep` (under n) characters around the ellipsis; the tail starts at
    // the word's end when it keeps none.
    auto make = [&](size_t keep) {
        const size_t head = (keep + 1) / 2, tail = keep / 2;
        return word.substr(0, starts[head]) + ELLIPSIS + word.substr(tail ? starts[n - tail] : word.size());
    };
    size_t low = 0, high = n - 1;  // `low` characters always fit (none: the ellipsis alone)
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (width(make(mid)) <= max_width)
            low = mid;
        else
            high = mid - 1;
    }
    return make(low);
}

// `word` broken into pieces that fit, at least one character each.
void pieces(const std::string &word, int max_width, const std::function<int(const std::string &)> &width,
            std::vector<std::string> &out)
{
    const std::vector<size_t> starts = char_starts(word);
    std::string line;
    for (size_t i = 0; i < starts.size(); i++) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : word.size();
        const std::string ch = word.substr(starts[i], end - starts[i]);
        if (!line.empty() && width(line + ch) > max_width) {
            out.push_back(line);
            line.clear();
        }
        line += ch;
    }
    if (!line.empty())
        out.push_back(line);
}

}  // namespace

std::string dlwrap_fit(const std::string &text, int max_width, const std::function<int(const std::string &)> &width)
{
    std::vector<std::string> lines, whole;
    size_t from = 0;
    while (from <= text.size()) {
        size_t nl = text.find('\n', from);
        if (nl == std::string::npos)
            nl = text.size();
        const std::string paragraph = text.substr(from, nl - from);
        from = nl + 1;
        if (width(paragraph) <= max_width) {
            lines.push_back(paragraph);
            continue;
        }
        // Word by word; the blanks between words stay as they were.
        std::string line;
        size_t at = 0;
        while (at < paragraph.size()) {
            const size_t space_end = paragraph.find_first_not_of(' ', at);
            if (space_end == std::string::npos)
                break;
            size_t word_end = paragraph.find(' ', space_end);
            if (word_end == std::string::npos)
                word_end = paragraph.size();
            const std::string gap = paragraph.substr(at, space_end - at);
            std::string word = paragraph.substr(space_end, word_end - space_end);
            at = word_end;
            if (width(word) > max_width) {
                whole.push_back(word);
                word = shortened(word, max_width, width);
            }
            if (!line.empty() && width(line + gap + word) > max_width) {
                lines.push_back(line);
                line = word;
            } else {
                line += gap + word;  // (at the paragraph's start, its indent)
            }
        }
        lines.push_back(line);
    }
    for (const std::string &w : whole) {
        lines.emplace_back();
        pieces(w, max_width, width, lines);
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); i++)
        out += (i ? "\n" : "") + lines[i];
    return out;
}
