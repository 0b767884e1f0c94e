// The configuration reader: builds the default tables and the device table
// from the parse tree of the configuration file.

#include "pelx.h"
#include "pelx_msgs.h"
#include "vxutil.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Builds the program's lookup tables from a parsed configuration file: colours, fonts, hatches,
// line styles, markers and colour maps, plus a table of devices. gconfig_GReadConfiguration
// lowercases these key strings into a hash, parses the file, and passes each top-level section to
// a GInitialise* reader in file order. Each reader creates the default table, turns every entry
// block into a record with a GObtain* function, adds it, releases what the record owns, and then
// indexes the table. Each device starts from fresh copies of the default tables as they stand at
// that point in the file. Numbered refinement blocks then replace single entries in those copies,
// and the device's mode fields are applied after the whole block has been seen.
char gconfig_keys[GCONFIG_NKEYS][16] = {
    "fillpage", "backingstore", "baseline", "bitdepth", "blue", "bordercolour", "borderwidth", "character",
    "characters", "colour", "colours", "dashlist", "dcxdim", "dcxpos", "dcydim", "dcypos", "device", "devices",
    "display", "filename", "font", "fonts", "green", "grid", "hatch", "hatches", "height", "iswindow",
    "landscape", "line", "lines", "linestyle", "linewidth", "listlen", "marker", "markers", "markersize",
    "name", "numbits", "numchars", "output", "protocol", "red", "spoolcmd", "ucxdim", "ucydim", "vdcaspect",
    "vdcheight", "width", "prolog", "include", "length", "epilog", "supports", "hpgl_ra", "hpgl_wg", "hpgl_aa",
    "hpgl_pm", "hpgl_fp", "hpgl_ep", "hpgl_lo", "charset", "fixed", "italic", "weight", "typeface", "nls",
    "colourmaps", "map", "clr_planes", "bg_colour", "path", "metrics"};

namespace {

// Each position matches the string at the same index in gconfig_keys. GSetupConfigHash stores that
// index as a node's keyword, so reordering either list on its own changes what every keyword
// means.
enum Key {
    K_FILLPAGE, K_BACKINGSTORE, K_BASELINE, K_BITDEPTH, K_BLUE, K_BORDERCOLOUR, K_BORDERWIDTH, K_CHARACTER,
    K_CHARACTERS, K_COLOUR, K_COLOURS, K_DASHLIST, K_DCXDIM, K_DCXPOS, K_DCYDIM, K_DCYPOS, K_DEVICE, K_DEVICES,
    K_DISPLAY, K_FILENAME, K_FONT, K_FONTS, K_GREEN, K_GRID, K_HATCH, K_HATCHES, K_HEIGHT, K_ISWINDOW,
    K_LANDSCAPE, K_LINE, K_LINES, K_LINESTYLE, K_LINEWIDTH, K_LISTLEN, K_MARKER, K_MARKERS, K_MARKERSIZE,
    K_NAME, K_NUMBITS, K_NUMCHARS, K_OUTPUT, K_PROTOCOL, K_RED, K_SPOOLCMD, K_UCXDIM, K_UCYDIM, K_VDCASPECT,
    K_VDCHEIGHT, K_WIDTH, K_PROLOG, K_INCLUDE, K_LENGTH, K_EPILOG, K_SUPPORTS, K_HPGL_RA, K_HPGL_WG, K_HPGL_AA,
    K_HPGL_PM, K_HPGL_FP, K_HPGL_EP, K_HPGL_LO, K_CHARSET, K_FIXED, K_ITALIC, K_WEIGHT, K_TYPEFACE, K_NLS,
    K_COLOURMAPS, K_MAP, K_CLR_PLANES, K_BG_COLOUR, K_PATH, K_METRICS
};
// Ties the enum to the header's include index and to GCONFIG_NKEYS. An added or dropped key
// without the matching header change fails to compile.
static_assert(int(K_INCLUDE) == int(GK_INCLUDE) && int(K_METRICS) == int(GCONFIG_NKEYS) - 1);

// Registers a class-3 error with the given message number, carrying the catalogue text for the
// line. Callers pass -1 when no single line applies.
void line_error(int number, long line)
{
    gerror_GRegisterError(3, number, 0, vx_msgf(gerror_GCatalogue(), PELX_PARAM_LINENO, static_cast<int>(line)).c_str());
}

// A node without a value reads as the empty string, so strlen, strcmp and strtol below never see
// null.
const char *value_of(const GParseNode *n) { return n->value ? n->value : ""; }

// Parses base 10 and ignores trailing text, so "12abc" gives 12. Text with no number gives 0, and
// an out-of-range value gives 0 rather than a clamped one, because errno is checked.
long number(const GParseNode *n)
{
    errno = 0;
    long v = strtol(value_of(n), nullptr, 10);
    return errno ? 0 : v;
}

// Clamps to the int16_t range: "40000" gives 32767 and "-40000" gives -32768.
int16_t short_number(const GParseNode *n)
{
    long v = number(n);
    return static_cast<int16_t>(v < SHRT_MIN ? SHRT_MIN : v > SHRT_MAX ? SHRT_MAX : v);
}

// Numbers separated by commas (or blanks); false when fewer than `want`
// (want 0: any count) or a part is not a number.
bool numbers(const char *text, std::vector<long> &out, size_t want)
{
    // On failure, out keeps the numbers parsed before the bad part.
    out.clear();
    const char *p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            break;
        char *end;
        // strtol skips leading blanks itself and accepts a sign. If nothing converts, end stays at
        // p and the text is rejected, so ",1" fails.
        long v = strtol(p, &end, 10);
        if (end == p)
            return false;
        out.push_back(v);
        p = end;
        // After each number only a comma may follow, with optional blanks around it. "1, 2" gives
        // two numbers, "1 2" fails, and a trailing comma as in "1,2," is accepted.
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p == ',')
            p++;
        else if (*p)
            return false;
    }
    // Extra numbers beyond want are kept and still succeed. With want 0, empty text fails, and so
    // does text of only blanks.
    return want == 0 ? !out.empty() : out.size() >= want;
}

// Same clamp as short_number, applied to values that are already parsed.
int16_t clamp16(long v) { return static_cast<int16_t>(v < SHRT_MIN ? SHRT_MIN : v > SHRT_MAX ? SHRT_MAX : v); }

// ---- colours -------------------------------------------------------------

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// "#" and hexadecimal digits, three equal parts placed at the top of the
// 16-bit components.  More than four digits a part: the first four count.
int GParseHashColour(GColour *colour, const char *name, long line)
{
    // The caller has already checked that name starts with '#'.
    const char *digits = name + 1;
    size_t n = strlen(digits);
    // The digit count must be a positive multiple of three. "#abc" and "#1234ab" pass; "#abcd" and
    // "#" fail.
    bool ok = n > 0 && n % 3 == 0;
    for (size_t i = 0; ok && i < n; i++)
        ok = hex_digit(digits[i]) >= 0;
    if (!ok) {
        line_error(15, line);
        return -1;
    }
    // Each component takes one third of the digits and is shifted to the top of 16 bits. "#abc"
    // gives red 0xa000; "#1234ab" gives red 0x1200 and blue 0xab00. With six digits a part, only
    // the first four are read and the shift is 0.
    size_t per = n / 3;
    uint16_t *comp[3] = {&colour->red, &colour->green, &colour->blue};
    for (int c = 0; c < 3; c++) {
        unsigned v = 0;
        size_t used = per > 4 ? 4 : per;
        for (size_t i = 0; i < used; i++)
            v = v * 16 + static_cast<unsigned>(hex_digit(digits[c * per + i]));
        *comp[c] = static_cast<uint16_t>(v << (16 - 4 * used));
    }
    return 0;
}

// Reads a colour entry's block; 0 when the colour is to be added.
int GObtainColour(const GParseNode *entry, GColour *colour)
{
    *colour = GColour{};
    // The pixel starts at -1, because only the name and the components are read from the block.
    colour->pixel = -1;
    bool have[3] = {false, false, false};
    uint16_t *comp[3] = {&colour->red, &colour->green, &colour->blue};
    // Only the first red, green or blue child counts; repeats are skipped. A name child returns at
    // once, so children after it are never read. Any other keyword is reported but does not stop
    // the loop.
    for (const GParseNode *k = entry->child; k; k = k->next) {
        int c = k->keyword == K_RED ? 0 : k->keyword == K_GREEN ? 1 : k->keyword == K_BLUE ? 2 : -1;
        if (c >= 0) {
            if (!have[c]) {
                long v = number(k);
                *comp[c] = static_cast<uint16_t>((v < 0 ? 0 : v > 255 ? 255 : v) * 257);
                have[c] = true;
            }
            continue;
        }
        if (k->keyword == K_NAME) {
            const char *name = value_of(k);
            // A "#" name is stored exactly as written once its digits parse.
            if (name[0] == '#') {
                if (GParseHashColour(colour, name, k->line) != 0)
                    return -1;
                safe_strcpy(colour->name, name, sizeof colour->name - 1);
                return 0;
            }
            // Other names are copied into a writable 256-byte buffer, truncated if longer, before
            // the database lookup. The name stored is the buffer's text after the lookup.
            char buf[256];
            safe_strcpy(buf, name, sizeof buf - 1);
            gcolour_GLookupColour(colour, buf);
            safe_strcpy(colour->name, buf, sizeof colour->name - 1);
            return 0;
        }
        line_error(15, k->line);
    }
    // Without a name, all three components must be present, or the colour is not added.
    return have[0] && have[1] && have[2] ? 0 : -1;
}

namespace {

// The new list belongs to map and is freed here only when the name is too long. Colour children
// that GObtainColour rejects are dropped, and the map is still returned and indexed.
int obtain_colour_map(const GParseNode *entry, GColourMap *map)
{
    *map = GColourMap{};
    map->colours = glist_GCreateList();
    if (!map->colours)
        return -1;
    for (const GParseNode *k = entry->child; k; k = k->next) {
        if (k->keyword == K_NAME) {
            // Names longer than 79 characters reject the whole map rather than being truncated.
            if (strlen(value_of(k)) > 79) {
                line_error(15, k->line);
                glist_GDestroyList(map->colours);
                map->colours = nullptr;
                return -1;
            }
            safe_strcpy(map->name, value_of(k), 79);
        } else if (k->keyword == K_COLOUR && k->child) {
            GColour c;
            if (GObtainColour(k, &c) == 0)
                gcolour_GAddMoreColour(map->colours, &c);
        } else {
            line_error(15, k->line);
        }
    }
    glist_GIndexList(map->colours);
    return 0;
}

}  // namespace

// Exposes the namespace-local reader under the public name.
int GObtainColourMap(const GParseNode *entry, GColourMap *map) { return obtain_colour_map(entry, map); }

// ---- fonts ---------------------------------------------------------------

namespace {

// Only the exact, case-sensitive text "TRUE" is true; "true", "yes" or an empty value read as
// false.
bool is_true(const GParseNode *n) { return strcmp(value_of(n), "TRUE") == 0; }

// Each line child adds four clamped values, that is two points; values past the fourth are
// ignored. The last metrics child wins. A bad child is reported but does not fail the glyph; ok
// turns false only when an allocation fails.
GVector *obtain_glyph(const GParseNode *character, bool &ok)
{
    std::vector<int16_t> points;
    int16_t metrics[4];
    bool have_metrics = false;
    std::vector<long> v;
    for (const GParseNode *k = character->child; k; k = k->next) {
        if (k->keyword == K_LINE && numbers(value_of(k), v, 4)) {
            for (int i = 0; i < 4; i++)
                points.push_back(clamp16(v[i]));
        } else if (k->keyword == K_METRICS && numbers(value_of(k), v, 4)) {
            for (int i = 0; i < 4; i++)
                metrics[i] = clamp16(v[i]);
            have_metrics = true;
        } else {
            line_error(12, k->line);
        }
    }
    GVector *g = static_cast<GVector *>(vx_malloc(sizeof(GVector), 0));
    if (!g) {
        gerror_GRegisterError(4, 3, 0, nullptr);
        ok = false;
        return nullptr;
    }
    *g = GVector{GV_SHORT, 0, 2, static_cast<int64_t>(points.size() / 2), {nullptr, nullptr, nullptr}};
    if (!points.empty()) {
        g->data[0] = vx_malloc(static_cast<long>(points.size() * sizeof(int16_t)), 0);
        if (g->data[0])
            memcpy(g->data[0], points.data(), points.size() * sizeof(int16_t));
    }
    if (have_metrics) {
        g->data[1] = vx_malloc(sizeof metrics, 0);
        if (g->data[1])
            memcpy(g->data[1], metrics, sizeof metrics);
    }
    // If either block's allocation failed, everything allocated so far is released, so the caller
    // never receives a half-built glyph.
    if ((!points.empty() && !g->data[0]) || (have_metrics && !g->data[1])) {
        gerror_GRegisterError(4, 3, 0, nullptr);
        gvector_GFreeVectorData(g);
        vx_free(g);
        ok = false;
        return nullptr;
    }
    return g;
}

}  // namespace

// Needs font->numchars > 0, which GObtainFont checks first. Glyphs are indexed by each character's
// number. A number outside 0..numchars-1 discards the whole table, and non-character children are
// reported and skipped. On success the font takes ownership of the table.
int GObtainCharacters(const GParseNode *block, GFont *font)
{
    long n = font->numchars;
    GVector **glyphs = static_cast<GVector **>(vx_malloc(n * static_cast<long>(sizeof(GVector *)), 0));
    if (!glyphs) {
        gerror_GRegisterError(4, 3, 0, nullptr);
        return -1;
    }
    for (long i = 0; i < n; i++)
        glyphs[i] = nullptr;
    for (const GParseNode *k = block->child; k; k = k->next) {
        if (k->keyword != K_CHARACTER) {
            line_error(15, k->line);
            continue;
        }
        // The character number comes from the character node's own value. Text that is not a
        // number reads as 0, so it lands on glyph 0.
        long c = number(k);
        if (c < 0 || c >= n) {
            line_error(12, k->line);
            gfont_GFreeGlyphs(glyphs, n);
            return -1;
        }
        bool ok = true;
        GVector *g = obtain_glyph(k, ok);
        if (!ok) {
            gfont_GFreeGlyphs(glyphs, n);
            return -1;
        }
        // A repeated character number frees the earlier glyph, so the later definition wins.
        if (glyphs[c]) {
            gvector_GFreeVectorData(glyphs[c]);
            vx_free(glyphs[c]);
        }
        glyphs[c] = g;
    }
    font->glyphs = glyphs;
    font->flags |= GF_GLYPHS;
    return 0;
}

// Reads a font entry's block into *font (which owns name and path); 0 when
// the font is to be added.
int GObtainFont(const GParseNode *entry, GFont *font)
{
    *font = GFont{};
    const GParseNode *characters = nullptr;
    for (const GParseNode *k = entry->child; k; k = k->next) {
        switch (k->keyword) {
        case K_NAME:
            vx_free(font->name);
            font->name = stralloc(value_of(k));
            font->flags |= GF_NAME;
            break;
        case K_PATH:
            vx_free(font->path);
            font->path = stralloc(value_of(k));
            break;
        case K_HEIGHT: font->height = short_number(k), font->flags |= GF_HEIGHT; break;
        case K_WIDTH: font->width = short_number(k), font->flags |= GF_WIDTH; break;
        case K_BASELINE: font->baseline = short_number(k), font->flags |= GF_BASELINE; break;
        case K_NUMCHARS: font->numchars = short_number(k), font->flags |= GF_NUMCHARS; break;
        case K_NUMBITS: font->numbits = short_number(k), font->flags |= GF_NUMBITS; break;
        case K_VDCHEIGHT: font->vdcheight = short_number(k), font->flags |= GF_VDCHEIGHT; break;
        case K_VDCASPECT: font->vdcaspect = strtod(value_of(k), nullptr), font->flags |= GF_VDCASPECT; break;
        case K_CHARACTERS: characters = k; break;
        case K_CHARSET: safe_strcpy(font->charset, value_of(k), 79), font->flags |= GF_CHARSET; break;
        case K_FIXED: font->fixed = is_true(k), font->flags |= GF_FIXED; break;
        case K_ITALIC: font->italic = is_true(k), font->flags |= GF_ITALIC; break;
        case K_WEIGHT: safe_strcpy(font->weight, value_of(k), 79), font->flags |= GF_WEIGHT; break;
        case K_TYPEFACE: safe_strcpy(font->typeface, value_of(k), 79), font->flags |= GF_TYPEFACE; break;
        case K_NLS: font->nls = is_true(k), font->flags |= GF_NLS; break;
        default: line_error(12, k->line); break;
        }
    }
    if (characters) {
        // A characters block without a positive numchars fails the whole font, freeing the name,
        // path and anything else already held.
        if (!(font->flags & GF_NUMCHARS) || font->numchars <= 0) {
            line_error(12, -1);
            gfont_GFreeFontFields(font);
            return -1;
        }
        if (GObtainCharacters(characters, font) != 0) {
            gfont_GFreeFontFields(font);
            return -1;
        }
        gfont_GKeepGlyphs(font->glyphs, font->numchars);
    }
    return 0;
}

// ---- hatches, markers, line styles ---------------------------------------

namespace {

// Packs the values as int16_t coordinate pairs. An empty list leaves the data null and still
// succeeds, although both callers reject empty lists before calling.
int short_vector(GVector *v, const std::vector<int16_t> &values)
{
    *v = GVector{GV_SHORT, 0, 2, static_cast<int64_t>(values.size() / 2), {nullptr, nullptr, nullptr}};
    if (values.empty())
        return 0;
    v->data[0] = vx_malloc(static_cast<long>(values.size() * sizeof(int16_t)), 0);
    if (!v->data[0]) {
        gerror_GRegisterError(4, 3, 0, nullptr);
        return -1;
    }
    memcpy(v->data[0], values.data(), values.size() * sizeof(int16_t));
    return 0;
}

}  // namespace

// Each grid child gives one clamped pair. Grids with fewer than two numbers are reported and
// skipped, and a hatch left with no grids is rejected.
int GObtainHatchStyle(const GParseNode *entry, GHatch *hatch)
{
    std::vector<int16_t> values;
    std::vector<long> v;
    for (const GParseNode *k = entry->child; k; k = k->next) {
        if (k->keyword == K_GRID && numbers(value_of(k), v, 2)) {
            values.push_back(clamp16(v[0]));
            values.push_back(clamp16(v[1]));
        } else {
            line_error(14, k->line);
        }
    }
    if (values.empty()) {
        line_error(14, entry->line);
        return -1;
    }
    return short_vector(hatch, values);
}

// Each line child gives two points, that is four values. A marker with no valid lines is rejected.
int GObtainMarker(const GParseNode *entry, GMarker *marker)
{
    std::vector<int16_t> values;
    std::vector<long> v;
    for (const GParseNode *k = entry->child; k; k = k->next) {
        if (k->keyword == K_LINE && numbers(value_of(k), v, 4)) {
            for (int i = 0; i < 4; i++)
                values.push_back(clamp16(v[i]));
        } else {
            line_error(13, k->line);
        }
    }
    if (values.empty()) {
        line_error(13, entry->line);
        return -1;
    }
    return short_vector(marker, values);
}

// The width defaults to 1 and the dash vector to an empty byte list. Dashes are built only when
// listlen is positive and the dashlist parses.
int GObtainLineStyle(const GParseNode *entry, GLineStyle *style)
{
    *style = GLineStyle{};
    style->width = 1;
    style->dashes = GVector{GV_BYTE, 0, 1, 0, {nullptr, nullptr, nullptr}};
    const char *dashlist = nullptr;
    long listlen = 0;
    bool named = false;
    for (const GParseNode *k = entry->child; k; k = k->next) {
        switch (k->keyword) {
        case K_NAME: safe_strcpy(style->name, value_of(k), 79), named = true; break;
        case K_DASHLIST: dashlist = value_of(k); break;
        case K_LISTLEN: listlen = number(k); break;
        case K_LENGTH: style->length = strtod(value_of(k), nullptr); break;
        case K_LINEWIDTH: style->width = static_cast<int32_t>(number(k)); break;
        default: line_error(11, k->line); break;
        }
    }
    std::vector<long> v;
    // Example: listlen 3 with dashlist "4,2,300,9" keeps three dashes, 4, 2 and 255, since each
    // dash is clamped to 0..255. listlen 3 with "4,2" keeps two.
    if (listlen > 0 && dashlist && numbers(dashlist, v, 0)) {
        // A list shorter than listlen gives only the dashes it has.
        size_t n = std::min(v.size(), static_cast<size_t>(listlen));
        unsigned char *d = static_cast<unsigned char *>(vx_malloc(static_cast<long>(n), 0));
        if (!d) {
            gerror_GRegisterError(4, 3, 0, nullptr);
            return -1;
        }
        for (size_t i = 0; i < n; i++)
            d[i] = static_cast<unsigned char>(v[i] < 0 ? 0 : v[i] > 255 ? 255 : v[i]);
        style->dashes.data[0] = d;
        style->dashes.count = static_cast<int64_t>(n);
        return 0;
    }
    // Without usable dashes, a style is still accepted if it has a dashlist, a positive width or a
    // name. A present dashlist that does not parse therefore passes with no dashes.
    if (!dashlist && style->width <= 0 && !named) {
        line_error(11, -1);
        return -1;
    }
    return 0;
}

// ---- sections ------------------------------------------------------------

namespace {

// Every child must be entry_key with a block. A wrong keyword reports wrong_number, and the right
// keyword without a block reports 15. Records that fail to read are skipped without free_record.
// After add returns, free_record releases what the record owns.
template <class T, class Obtain, class Add, class Free>
void read_section(const GParseNode *section, long entry_key, int wrong_number, Obtain obtain, Add add, Free free_record)
{
    for (const GParseNode *k = section->child; k; k = k->next) {
        if (k->keyword != entry_key || !k->child) {
            line_error(k->keyword != entry_key ? wrong_number : 15, k->line);
            continue;
        }
        T record;
        if (obtain(k, &record) != 0)
            continue;
        add(&record);
        free_record(&record);
    }
}

// Adapter so the vector-based records fit the free_record slot.
void free_vector_record(GVector *v) { gvector_GFreeVectorData(v); }

}  // namespace

int GInitialiseColours(const GParseNode *section)
{
    gcolour_GCreateDefColourTable();
    // A GColour owns nothing that needs releasing, hence the empty free function.
    read_section<GColour>(section, K_COLOUR, 15, GObtainColour, gcolour_GAddColour, [](GColour *) {});
    return gcolour_GIndexColourTable();
}

int GInitialiseFont(const GParseNode *section)
{
    gfont_GCreateDefFontTable();
    read_section<GFont>(section, K_FONT, 12, GObtainFont, gfont_GAddFont, gfont_GFreeFontFields);
    return gfont_GIndexFontTable();
}

int GInitialiseHatches(const GParseNode *section)
{
    ghatch_GCreateDefHatchTable();
    read_section<GHatch>(section, K_HATCH, 15, GObtainHatchStyle, ghatch_GAddHatch, free_vector_record);
    return ghatch_GIndexHatchTable();
}

int GInitialiseLines(const GParseNode *section)
{
    glines_GCreateDefLineTable();
    read_section<GLineStyle>(section, K_LINESTYLE, 15, GObtainLineStyle, glines_GAddLine,
                             [](GLineStyle *l) { gvector_GFreeVectorData(&l->dashes); });
    return glines_GIndexLineTable();
}

// A separate loop from read_section because markersize children must be passed over silently
// rather than reported as wrong entries.
int GInitialiseMarkers(const GParseNode *section)
{
    gmarker_GCreateDefMarkerTable();
    for (const GParseNode *k = section->child; k; k = k->next) {
        if (k->keyword == K_MARKERSIZE)
            continue;  // read, without effect
        if (k->keyword != K_MARKER || !k->child) {
            line_error(k->keyword != K_MARKER ? 13 : 15, k->line);
            continue;
        }
        GMarker m;
        if (GObtainMarker(k, &m) != 0)
            continue;
        gmarker_GAddMarker(&m);
        gvector_GFreeVectorData(&m);
    }
    return gmarker_GIndexMarkerTable();
}

int GInitialiseColourMaps(const GParseNode *section)
{
    gstyle_GCreateDefColourMapTable();
    // A map whose reading failed never reaches this lambda. The null check covers a record whose
    // list is already gone.
    read_section<GColourMap>(section, K_MAP, 15, GObtainColourMap, gstyle_GAddColourMap, [](GColourMap *m) {
        if (m->colours)
            gcolour_GDestroyColourTable(m->colours);
    });
    return gstyle_GIndexColourMapTable();
}

// ---- devices -------------------------------------------------------------

namespace {

// Replaces entry N of a device's working table from a refinement block;
// an empty table is left alone.
template <class T, class Obtain, class Replace, class Free>
void refine(const GParseNode *block, long entry_key, int wrong_number, GList *table, long offset, Obtain obtain,
            Replace replace, Free free_record)
{
    // Refinement entries are matched to table positions by their own numeric value minus offset.
    // Wrong keywords and empty entries are reported as in read_section.
    for (const GParseNode *k = block->child; k; k = k->next) {
        if (k->keyword != entry_key || !k->child) {
            line_error(k->keyword != entry_key ? wrong_number : 15, k->line);
            continue;
        }
        // When the table is empty, entries are skipped before being read, so their contents are
        // not checked or reported.
        if (glist_GGetListLen(table) == 0)
            continue;
        T record;
        if (obtain(k, &record) != 0)
            continue;
        // A value that is not a number reads as 0 here, so it aims at position -offset.
        replace(table, &record, number(k) - offset);
        free_record(&record);
    }
}

}  // namespace

// Always returns 0; problems are reported only through line_error.
int GInitialiseDeviceColours(const GParseNode *block, GList *table)
{
    refine<GColour>(block, K_COLOUR, 15, table, 0, GObtainColour, gcolour_GReplaceColour, [](GColour *) {});
    return 0;
}
int GInitialiseDeviceFonts(const GParseNode *block, GList *table)
{
    refine<GFont>(block, K_FONT, 12, table, 0, GObtainFont, gfont_GReplaceFont, gfont_GFreeFontFields);
    return 0;
}
int GInitialiseDeviceHatches(const GParseNode *block, GList *table)
{
    refine<GHatch>(block, K_HATCH, 15, table, 0, GObtainHatchStyle, ghatch_GReplaceHatch, free_vector_record);
    return 0;
}
int GInitialiseDeviceLines(const GParseNode *block, GList *table)
{
    // Line styles are numbered from 1, so entry "3" replaces position 2. Every other table uses
    // offset 0.
    refine<GLineStyle>(block, K_LINESTYLE, 15, table, 1, GObtainLineStyle, glines_GReplaceLine,
                       [](GLineStyle *l) { gvector_GFreeVectorData(&l->dashes); });
    return 0;
}
int GInitialiseDeviceMarkers(const GParseNode *block, GList *table)
{
    refine<GMarker>(block, K_MARKER, 13, table, 0, GObtainMarker, gmarker_GReplaceMarker, free_vector_record);
    return 0;
}
int GInitialiseDeviceColourMaps(const GParseNode *block, GList *table)
{
    refine<GColourMap>(block, K_MAP, 15, table, 0, GObtainColourMap, gstyle_GReplaceColourMap, [](GColourMap *m) {
        if (m->colours)
            gcolour_GDestroyColourTable(m->colours);
    });
    return 0;
}

// Starts with every bit set, so commands not named stay supported, and bits above the seven listed
// are never cleared. A value of exactly "FALSE" clears a bit and anything else sets it: hpgl_pm
// FALSE alone gives 0xFFFFFFF7.
uint32_t GObtainSupportedCommands(const GParseNode *block)
{
    static const struct {
        long key;
        uint32_t bit;
    } bits[] = {{K_HPGL_RA, 0x1}, {K_HPGL_WG, 0x2}, {K_HPGL_AA, 0x4}, {K_HPGL_PM, 0x8},
                {K_HPGL_FP, 0x10}, {K_HPGL_EP, 0x20}, {K_HPGL_LO, 0x40}};
    uint32_t flags = 0xFFFFFFFFu;
    for (const GParseNode *k = block->child; k; k = k->next) {
        bool known = false;
        for (auto &b : bits)
            if (b.key == k->keyword) {
                known = true;
                if (strcmp(value_of(k), "FALSE") == 0)
                    flags &= ~b.bit;
                else
                    flags |= b.bit;
            }
        if (!known)
            line_error(15, k->line);
    }
    return flags;
}

// The match is exact and case-sensitive, and the list position is the protocol number. An unknown
// name gives GP_IMAGE.
unsigned char gconfig_GProtocolNumber(const char *name)
{
    static const char *names[] = {"X", "PostScript", "EPS", "HP-GL", "HP-GL/2", "PCL"};
    for (unsigned char i = 0; i < 6; i++)
        if (strcmp(name, names[i]) == 0)
            return i;
    return GP_IMAGE;
}

namespace {

// Holds the six working tables of the devices section. reset refills each one from its default
// table before every device, and the destructor destroys all six when GInitialiseDevices returns,
// on its early return too.
struct Working {
    GList *t[GT_COUNT] = {};
    void reset()
    {
        gcolour_GCopyDefaultColourTable(t[GT_COLOURS]);
        gfont_GCopyDefaultFontTable(t[GT_FONTS]);
        ghatch_GCopyDefaultHatchTable(t[GT_HATCHES]);
        glines_GCopyDefaultLineTable(t[GT_LINES]);
        gmarker_GCopyDefaultMarkerTable(t[GT_MARKERS]);
        gstyle_GCopyDefaultColourMapTable(t[GT_COLOURMAPS]);
    }
    ~Working()
    {
        gcolour_GDestroyColourTable(t[GT_COLOURS]);
        gfont_GDestroyFontTable(t[GT_FONTS]);
        ghatch_GDestroyHatchTable(t[GT_HATCHES]);
        glines_GDestroyLineTable(t[GT_LINES]);
        gmarker_GDestroyMarkerTable(t[GT_MARKERS]);
        gstyle_GDestroyColourMapTable(t[GT_COLOURMAPS]);
    }
};

// Only exact "TRUE" or "FALSE" change the field. Any other value leaves it as it was and returns
// false.
bool set_flag(const GParseNode *k, unsigned char &field)
{
    if (strcmp(value_of(k), "TRUE") == 0)
        field = 1;
    else if (strcmp(value_of(k), "FALSE") == 0)
        field = 0;
    else
        return false;
    return true;
}

// Values of 255 characters or more are refused, not truncated, so up to 254 characters are stored.
bool set_text(const GParseNode *k, char *field)
{
    if (strlen(value_of(k)) >= 255)
        return false;
    safe_strcpy(field, value_of(k), 254);
    return true;
}

}  // namespace

// Reads one device entry's block into entry (modes and mask); the working
// tables take its refinements.
int GObtainDevice(const GParseNode *device, GDeviceEntry *entry, GList *const tables[GT_COUNT])
{
    // Mode keywords are collected by keyword index and applied after the loop, because which ones
    // a device may use depends on its protocol, which can appear anywhere in the block. A repeated
    // mode keyword keeps its last occurrence. Table refinements are applied at once, in file
    // order.
    const GParseNode *remembered[GCONFIG_NKEYS] = {};
    GDeviceModes &m = entry->modes;
    for (const GParseNode *k = device->child; k; k = k->next) {
        switch (k->keyword) {
        case K_PROTOCOL:
            m.protocol = gconfig_GProtocolNumber(value_of(k));
            entry->mask |= GDM_PROTOCOL;
            break;
        case K_COLOURS:
            if (k->child)
                GInitialiseDeviceColours(k, tables[GT_COLOURS]);
            break;
        case K_FONTS:
            if (k->child)
                GInitialiseDeviceFonts(k, tables[GT_FONTS]);
            break;
        case K_HATCHES:
            if (k->child)
                GInitialiseDeviceHatches(k, tables[GT_HATCHES]);
            break;
        case K_LINES:
            if (k->child)
                GInitialiseDeviceLines(k, tables[GT_LINES]);
            break;
        case K_MARKERS:
            if (k->child)
                GInitialiseDeviceMarkers(k, tables[GT_MARKERS]);
            break;
        case K_COLOURMAPS:
            if (k->child)
                GInitialiseDeviceColourMaps(k, tables[GT_COLOURMAPS]);
            break;
        case K_DCXDIM: case K_DCYDIM: case K_UCXDIM: case K_UCYDIM: case K_DCXPOS: case K_DCYPOS:
        case K_BG_COLOUR: case K_BORDERWIDTH: case K_BORDERCOLOUR: case K_BITDEPTH: case K_DISPLAY:
        case K_ISWINDOW: case K_BACKINGSTORE: case K_LANDSCAPE: case K_OUTPUT: case K_FILLPAGE:
        case K_SPOOLCMD: case K_FILENAME: case K_PROLOG: case K_EPILOG: case K_SUPPORTS: case K_CLR_PLANES:
            remembered[k->keyword] = k;
            break;
        default:
            line_error(15, k->line);
            break;
        }
    }
    // Sizes and positions, for every kind of device.
    static const struct {
        long key;
        int64_t GDeviceModes::*field;
        uint64_t bit;
    } sizes[] = {{K_DCXDIM, &GDeviceModes::dcxdim, GDM_DCXDIM}, {K_DCYDIM, &GDeviceModes::dcydim, GDM_DCYDIM},
                 {K_UCXDIM, &GDeviceModes::ucxdim, GDM_UCXDIM}, {K_UCYDIM, &GDeviceModes::ucydim, GDM_UCYDIM},
                 {K_DCXPOS, &GDeviceModes::dcxpos, GDM_DCXPOS}, {K_DCYPOS, &GDeviceModes::dcypos, GDM_DCYPOS}};
    for (auto &s : sizes)
        if (const GParseNode *k = remembered[s.key]) {
            // A value that is not a number still sets the mask bit, with the field at 0.
            m.*(s.field) = number(k);
            entry->mask |= s.bit;
        }
    bool x = m.protocol == GP_X;
    // Returns the node only when the keyword is present and allowed for this protocol. A present
    // but disallowed keyword is reported without a line number.
    auto allowed = [&](long key, bool ok) {
        const GParseNode *k = remembered[key];
        if (!k)
            return static_cast<const GParseNode *>(nullptr);
        if (!ok) {
            line_error(15, -1);
            return static_cast<const GParseNode *>(nullptr);
        }
        return k;
    };
    // The mask bit is set even when the value is neither TRUE nor FALSE; the field then keeps its
    // earlier value.
    auto flag = [&](long key, bool ok, unsigned char &field, uint64_t bit) {
        if (const GParseNode *k = allowed(key, ok)) {
            if (!set_flag(k, field))
                line_error(15, k->line);
            entry->mask |= bit;
        }
    };
    // Unlike flag, the mask bit is set only when the text fits.
    auto text = [&](long key, bool ok, char *field, uint64_t bit) {
        if (const GParseNode *k = allowed(key, ok)) {
            if (set_text(k, field))
                entry->mask |= bit;
            else
                line_error(15, k->line);
        }
    };
    // Border and bit depth settings are accepted only for the X protocol.
    if (const GParseNode *k = allowed(K_BORDERWIDTH, x))
        m.borderwidth = number(k), entry->mask |= GDM_BORDERWIDTH;
    if (const GParseNode *k = allowed(K_BORDERCOLOUR, x))
        m.bordercolour = number(k), entry->mask |= GDM_BORDERCOLOUR;
    if (const GParseNode *k = allowed(K_BITDEPTH, x))
        m.bitdepth = number(k), entry->mask |= GDM_BITDEPTH;
    flag(K_ISWINDOW, x, m.iswindow, GDM_ISWINDOW);
    flag(K_BACKINGSTORE, x, m.backingstore, GDM_BACKINGSTORE);
    text(K_DISPLAY, x, m.display, GDM_DISPLAY);
    // Page and output settings are accepted only for protocols other than X.
    flag(K_LANDSCAPE, !x, m.landscape, GDM_LANDSCAPE);
    if (const GParseNode *k = allowed(K_OUTPUT, !x))
        m.output = strcmp(value_of(k), "FILE") == 0 ? 0 : 1, entry->mask |= GDM_OUTPUT;
    flag(K_FILLPAGE, !x, m.fillpage, GDM_FILLPAGE);
    text(K_SPOOLCMD, !x, m.spoolcmd, GDM_SPOOLCMD);
    text(K_FILENAME, !x, m.filename, GDM_FILENAME);
    text(K_PROLOG, !x, m.prolog, GDM_PROLOG);
    text(K_EPILOG, !x, m.epilog, GDM_EPILOG);
    // Colour planes are accepted only for PCL.
    if (const GParseNode *k = allowed(K_CLR_PLANES, m.protocol == GP_PCL))
        m.clr_planes = short_number(k), entry->mask |= GDM_CLRPLANES;
    // The background colour is read for any protocol and sets no mask bit.
    if (const GParseNode *k = remembered[K_BG_COLOUR])
        m.bg_colour = number(k);
    // A supports keyword without a block means every command is supported.
    if (const GParseNode *k = remembered[K_SUPPORTS]) {
        m.supports = k->child ? GObtainSupportedCommands(k) : 0xFFFFFFFFu;
        entry->mask |= GDM_SUPPORTS;
    }
    // HP-GL/2 forces full support whatever the block said. The mask bit still depends only on
    // whether the supports keyword appeared.
    if (m.protocol == GP_HPGL2)
        m.supports = 0xFFFFFFFFu;
    return 0;
}

int GInitialiseDevices(const GParseNode *section)
{
    // If any working table cannot be created, the function returns before adding or indexing
    // devices.
    gdev_GCreateDefDeviceTable();
    Working w;
    w.t[GT_COLOURS] = gcolour_GCreateDevColourTable();
    w.t[GT_FONTS] = gfont_GCreateDevFontTable();
    w.t[GT_HATCHES] = ghatch_GCreateDevHatchTable();
    w.t[GT_LINES] = glines_GCreateDevLineTable();
    w.t[GT_MARKERS] = gmarker_GCreateDevMarkerTable();
    w.t[GT_COLOURMAPS] = gstyle_GCreateDevColourMapTable();
    for (GList *t : w.t)
        if (!t)
            return -1;
    for (const GParseNode *k = section->child; k; k = k->next) {
        if (k->keyword != K_DEVICE || !k->child) {
            line_error(15, k->line);
            continue;
        }
        // Each device starts from the default tables as they stand now, so a default section
        // placed later in the file does not reach earlier devices.
        w.reset();
        // Each entry starts from a clean record, so no field of the
        // previous device reaches this one.
        GDeviceEntry entry{};
        // Until the block says otherwise, every command is supported and no colour map is chosen.
        entry.modes.supports = 0xFFFFFFFFu;
        entry.modes.colourmap = -1;
        // The result is not checked, so every device entry with a block is added, even one with
        // reported errors.
        GObtainDevice(k, &entry, w.t);
        // Each device entry gets the pointers of the same six working tables that the next reset
        // overwrites and the destructor destroys.
        for (int i = 0; i < GT_COUNT; i++)
            entry.tables[i] = w.t[i];
        gdev_GAddDevice(&entry);
    }
    return gdev_GIndexDeviceTable();
}

// ---- the whole configuration ---------------------------------------------

int GSetupConfigHash(GHashTable *table)
{
    // Lowercases the shared key strings in place, then inserts each one with its index as value;
    // that index is the keyword every parse node carries. If an insert fails, the function stops
    // and the keys inserted so far stay in the table.
    for (long i = 0; i < GCONFIG_NKEYS; i++) {
        GLowerCase(gconfig_keys[i]);
        if (ghash_GInsertHash(table, gconfig_keys[i], static_cast<int>(strlen(gconfig_keys[i])), i) != 0)
            return -1;
    }
    return 0;
}

// Top-level sections are read in file order. A repeated section runs its reader again, and that
// reader builds its default table anew. The readers' results are ignored, so this always returns
// 0.
int GInitialiseTables(GParseNode *tree, const char *database_path)
{
    // The colour database is read first so that colour names in any section can be looked up.
    gcolour_GReadColourDatabase(database_path);
    for (GParseNode *k = tree; k; k = k->next) {
        int (*reader)(const GParseNode *) = nullptr;
        switch (k->keyword) {
        case K_COLOURS: reader = GInitialiseColours; break;
        case K_DEVICES: reader = GInitialiseDevices; break;
        case K_FONTS: reader = GInitialiseFont; break;
        case K_HATCHES: reader = GInitialiseHatches; break;
        case K_LINES: reader = GInitialiseLines; break;
        case K_MARKERS: reader = GInitialiseMarkers; break;
        case K_COLOURMAPS: reader = GInitialiseColourMaps; break;
        default: line_error(15, k->line); continue;
        }
        // A known section keyword without a block is reported without a line number and skipped.
        if (!k->child) {
            line_error(15, -1);
            continue;
        }
        reader(k);
    }
    return 0;
}

// The steps run in order: build the keyword hash, open the file, parse it, build the tables, then
// free the tree and the hash. A null config_file is reported like a file that cannot be opened.
// Errors inside sections do not change the 0 result.
int gconfig_GReadConfiguration(const char *directory, const char *config_file, const char *database_path)
{
    GHashTable *keys = ghash_GCreateHashTable(1009);
    if (!keys)
        return -1;
    if (GSetupConfigHash(keys) != 0) {
        ghash_GDestroyHashTable(keys);
        return -1;
    }
    FILE *f = config_file ? gparse_GOpenParseFile(config_file, directory) : nullptr;
    if (!f) {
        gerror_GRegisterError(4, 4, 0, nullptr);
        ghash_GDestroyHashTable(keys);
        return -1;
    }
    GParseNode *tree = nullptr;
    // Line counting starts at 1 and is handed to the parser by pointer.
    int line = 1;
    // On a parse failure, whatever part of the tree was built is freed along with the file and the
    // hash.
    if (gparse_GCreateParseTree(&tree, f, directory, keys, &line) != 0) {
        gerror_GRegisterError(3, 15, 0, nullptr);
        gparse_GCloseParseFile(f);
        gparse_GFreeParseTree(tree);
        ghash_GDestroyHashTable(keys);
        return -1;
    }
    gparse_GCloseParseFile(f);
    GInitialiseTables(tree, database_path);
    gparse_GFreeParseTree(tree);
    ghash_GDestroyHashTable(keys);
    return 0;
}
