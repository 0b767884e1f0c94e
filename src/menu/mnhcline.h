// The print settings' 21 named properties and one line of a settings file
// read into a property and its value, without storing it (headless: the
// settings files' reader and the display server's requests both use it).
#pragma once

#include <cstdint>
#include <string>

// Property types.
inline constexpr int HC_STRING = 0, HC_INTEGER = 1, HC_REAL = 3;
inline constexpr int HC_NPROPERTIES = 21;
// The print commands among the properties: plain print, PostScript print,
// graph print, graph plot, PCL.
inline constexpr int HC_PLAINPRINT = 16, HC_PSPRINT = 17, HC_PSPLOT = 18, HC_HPGLPLOT = 19, HC_PCLPLOT = 20;
struct HardcopyInfo {
    char name[16];
    int32_t type;
};
extern const HardcopyInfo hardcopy_info[HC_NPROPERTIES];

int mnprint_mn_lookup_hardcopy_property(const char *name, int *number, int *type);
int mnprint_mn_inquire_hardcopy_property(int number, const char **name, int *type);
// Whether `value` (an int32_t, a double or a string, by the property's
// type) is one the property takes.
int mnprint_mn_check_hardcopy_property_value(int number, const void *value);

// A settings file line: set (a known property with a value it takes),
// blank, an unknown property's name, or a value the property does not take.
enum HcLine { HC_LINE_SET, HC_LINE_BLANK, HC_LINE_UNKNOWN, HC_LINE_BAD };

struct HcParsed {
    int number = -1;
    int type = HC_STRING;
    int32_t integer = 0;
    double real = 0;
    std::string text;  // at most 254 characters
};

// One line: a property's name, a separator and its value ("-" stands for
// an empty string).  `out` holds the value when the line is HC_LINE_SET.
HcLine mnhcline_read(const char *line, HcParsed &out);
