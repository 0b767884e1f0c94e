// The blob classes file's lines and the viewer's shell command: plain
// text, no interpreter and no X.

#include "qyblob.h"

#include <cstdlib>
#include <cstring>

namespace {

// Strips spaces, tabs, carriage returns, form feeds, vertical tabs and newlines from both ends, so
// "  7 2 xv \r" becomes "7 2 xv"; a line of nothing but these becomes empty.
std::string trimmed(const std::string &s)
{
    const char *blanks = " \t\r\n\f\v";
    const size_t a = s.find_first_not_of(blanks);
    if (a == std::string::npos)
        return "";
    const size_t b = s.find_last_not_of(blanks);
    return s.substr(a, b - a + 1);
}

// A class or subclass word: a decimal number or "*" (-1).
bool parse_number(const std::string &word, int &out)
{
    if (word == "*") {
        out = -1;
        return true;
    }
    // Nine digits at most keeps atoi within int range, since 999999999 is below 2^31.
    if (word.empty() || word.size() > 9)
        return false;
    for (char c : word)
        if (c < '0' || c > '9')
            return false;
    out = atoi(word.c_str());
    return true;
}

}  // namespace

// Only spaces and tabs split the words, and the command keeps its inner blanks: "3 * xv -geometry
// %s" gives class 3, subclass -1 and command "xv -geometry %s". A line with fewer than three words
// fails, and on failure `out` is left as it was.
bool qyblob_parse_line(const std::string &text, QyBlobClass &out)
{
    const std::string line = trimmed(text);
    if (line.empty() || line[0] == '#')
        return false;
    const char *blanks = " \t";
    const size_t e1 = line.find_first_of(blanks);
    if (e1 == std::string::npos)
        return false;
    const size_t s2 = line.find_first_not_of(blanks, e1);
    const size_t e2 = s2 == std::string::npos ? std::string::npos : line.find_first_of(blanks, s2);
    if (e2 == std::string::npos)
        return false;
    const size_t s3 = line.find_first_not_of(blanks, e2);
    if (s3 == std::string::npos)
        return false;
    QyBlobClass c;
    if (!parse_number(line.substr(0, e1), c.blob_class) || !parse_number(line.substr(s2, e2 - s2), c.subclass))
        return false;
    c.command = line.substr(s3);
    out = c;
    return true;
}

std::vector<QyBlobClass> qyblob_read_classes(FILE *f)
{
    std::vector<QyBlobClass> out;
    std::string line;
    int c = 0;
    bool more = f != nullptr;
    while (more) {
        line.clear();
        // Characters past 4096 are stored as NUL bytes, so the memchr check below rejects the
        // line.
        while ((c = fgetc(f)) != EOF && c != '\n')
            if (line.size() < 4096)
                line.push_back(static_cast<char>(c));
            else
                line.push_back('\0');  // far too long: skipped below
        // A last line without a newline is still parsed; only an empty piece at end of file stops
        // the loop.
        more = c != EOF;
        if (line.empty() && !more)
            break;
        // Lines hold at most 255 characters.
        if (line.size() > 255 || memchr(line.data(), '\0', line.size()))
            continue;
        QyBlobClass entry;
        if (qyblob_parse_line(line, entry))
            out.push_back(entry);
    }
    return out;
}

const QyBlobClass *qyblob_find_class(const std::vector<QyBlobClass> &list, int blob_class, int subclass)
{
    // The first match in file order wins, so a wildcard line shadows every more specific line
    // after it.
    for (const QyBlobClass &c : list)
        if ((c.blob_class == -1 || c.blob_class == blob_class) && (c.subclass == -1 || c.subclass == subclass))
            return &c;
    return nullptr;
}

std::string qyblob_shell_command(const std::string &command, const std::string &file)
{
    const size_t at = command.find("%s");
    if (at == std::string::npos)
        return "cat " + file + " | " + command + " &";
    std::string out = command;
    out.replace(at, 2, file);
    return out + " &";
}

