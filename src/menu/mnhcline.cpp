// The print settings' properties and one line of a settings file.

#include "mnhcline.h"

#include "dlprinter.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// An entry's index is its property number: lookup returns it and the check's switch ranges by it
// (3 graphformat, 15 imagescale), so reordering entries changes which range applies; 13 and 14
// fall to the check's default and take any value.
const HardcopyInfo hardcopy_info[HC_NPROPERTIES] = {
    {"tableformat", HC_INTEGER}, {"tableoutput", HC_INTEGER}, {"tablefile", HC_STRING},
    {"graphformat", HC_INTEGER}, {"graphoutput", HC_INTEGER}, {"graphfile", HC_STRING},
    {"pageheight", HC_REAL},     {"pagewidth", HC_REAL},      {"orientation", HC_INTEGER},
    {"leftmargin", HC_REAL},     {"rightmargin", HC_REAL},    {"topmargin", HC_REAL},
    {"bottommargin", HC_REAL},   {"pageborder", HC_INTEGER},  {"centretopage", HC_INTEGER},
    {"imagescale", HC_INTEGER},  {"plainprint", HC_STRING},   {"psprint", HC_STRING},
    {"psplot", HC_STRING},       {"hpglplot", HC_STRING},     {"pclplot", HC_STRING},
};

int mnprint_mn_lookup_hardcopy_property(const char *name, int *number, int *type)
{
    // Exact, case-sensitive match; a null name or a miss returns 0 and leaves `number` and `type`
    // untouched.
    for (int i = 0; name && i < HC_NPROPERTIES; i++)
        if (strcmp(name, hardcopy_info[i].name) == 0) {
            *number = i;
            *type = hardcopy_info[i].type;
            return 1;
        }
    return 0;
}

int mnprint_mn_inquire_hardcopy_property(int number, const char **name, int *type)
{
    if (number < 0 || number >= HC_NPROPERTIES)
        return 0;
    *name = hardcopy_info[number].name;
    *type = hardcopy_info[number].type;
    return 1;
}

// `value` must point to the type the table gives: int32_t, double or a string.
int mnprint_mn_check_hardcopy_property_value(int number, const void *value)
{
    if (!value || number < 0 || number >= HC_NPROPERTIES)
        return 0;
    auto i = [&] { return *static_cast<const int32_t *>(value); };
    auto d = [&] { return *static_cast<const double *>(value); };
    auto s = [&] { return strlen(static_cast<const char *>(value)); };
    switch (number) {
    case 0: case 8: return i() == 0 || i() == 1;
    case 1: case 4: return i() >= 0 && i() <= 2;
    case 2: case 5: return s() < 256;
    case 3: return i() >= 1 && i() <= 24;
    case 6: case 7: return d() >= 1 && d() <= 100;
    // Margins take -1 as well as 0 to 100: for example -1 and 25.5 pass, -2 and 101 fail.
    case 9: case 10: case 11: case 12: return d() == -1 || (d() >= 0 && d() <= 100);
    case 15: return i() >= 1 && i() <= PRINT_MAX_IMAGE_SCALE;
    case 16: case 17: case 18: case 19: case 20: return s() <= 255;
    default: return 1;
    }
}

HcLine mnhcline_read(const char *line, HcParsed &out)
{
    // Example: "  pagewidth 21.0\n" gives name "pagewidth", number 7 and type real; 21.0 lies
    // within 1 to 100, so HC_LINE_SET.
    const char *p = line + strspn(line, " \t");
    if (*p == '\0' || *p == '\n' || *p == '\r')
        return HC_LINE_BLANK;
    const size_t n = strcspn(p, " \t\r\n");
    const std::string name(p, n);
    if (!mnprint_mn_lookup_hardcopy_property(name.c_str(), &out.number, &out.type))
        return HC_LINE_UNKNOWN;
    p += n;
    if (out.type == HC_STRING) {
        // The separator, then the rest of the line.
        if (*p == ' ' || *p == '\t')
            p++;
        out.text.assign(p, strcspn(p, "\r\n"));
        // A value longer than the 254 characters kept is refused whole:
        // cut, it would name another file or command.
        if (out.text.size() > 254)
            return HC_LINE_BAD;
        // A lone "-" stands for an empty value.
        if (out.text == "-")
            out.text.clear();
        return mnprint_mn_check_hardcopy_property_value(out.number, out.text.c_str()) ? HC_LINE_SET : HC_LINE_BAD;
    }
    char *end = nullptr;
    // Cleared so that an ERANGE from strtol or strtod is seen as a bad line.
    errno = 0;
    if (out.type == HC_INTEGER) {
        const long v = strtol(p, &end, 10);
        // Any text after the number other than blanks refuses the line ("12abc"); the int32 bounds
        // matter where long is 64 bits.
        if (end == p || errno || v < INT32_MIN || v > INT32_MAX || end[strspn(end, " \t\r\n")] != '\0')
            return HC_LINE_BAD;
        out.integer = static_cast<int32_t>(v);
        return mnprint_mn_check_hardcopy_property_value(out.number, &out.integer) ? HC_LINE_SET : HC_LINE_BAD;
    }
    out.real = strtod(p, &end);
    if (end == p || errno || end[strspn(end, " \t\r\n")] != '\0')
        return HC_LINE_BAD;
    return mnprint_mn_check_hardcopy_property_value(out.number, &out.real) ? HC_LINE_SET : HC_LINE_BAD;
}
