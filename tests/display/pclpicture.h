// A reader of PCL 5 raster pictures for the tests, following the printer
// language's rules rather than any writer's habits:
// - the page: a portrait logical page whose left edge lies a quarter inch
//   (180 decipoints) in from the paper's left edge, 71/300 inch (170) on
//   the ISO A papers; horizontal cursor positions count from it and
//   vertical ones from the top margin, which Reset and Page Size (ESC&l#A:
//   1 Executive, 2 Letter, 3 Legal, 6 Ledger, 25 A5, 26 A4, 27 A3; any
//   other size is refused) set to half an inch and ESC&l#E to # lines of
//   1/6 inch;
// - Simple Colour (ESC*r#U) makes a fixed palette of 1 plane (#=1: white,
//   black), 3 planes of RGB (#=3) or of CMY (#=-3); any other value is not
//   PCL 5.  Assign Colour Index (ESC*v#I) leaves a fixed palette as it is;
// - Configure Image Data (ESC*v#W, 6 or 18 bytes) makes a palette of
//   2^bits entries whose components ESC*v#A/B/C set on the scale between
//   the black and the white references (the long form's, else 0 and
//   2^bits-per-primary - 1); ESC*v#I stores them in an entry.  An entry
//   of such a palette that no ESC*v#I set is refused when a pixel uses it;
// - raster: resolution, source width and height, presentation, start at
//   the logical page's left edge (ESC*r0A) or at the cursor (ESC*r1A),
//   compression modes 0 and 1, rows by plane (V) ended by W; planes beyond
//   the palette's bits are ignored, missing ones are 0.
// Any other command, a row wider than the raster or more rows than its
// height is an error: the reader is as strict as the pictures it checks.
#pragma once

#include "dypicture.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pclpic {

struct Raster {
    int width = 0, height = 0, resolution = 0, planes = 1;  // planes: bits per palette index
    bool configured = false;  // the palette came from Configure Image Data
    dypic::Picture picture;
    std::map<int, long> palette;  // index -> 0xRRGGBB, as the raster began
    // Where the raster's top left corner lies on the paper, in decipoints
    // from the paper's left and top edges.
    long left_dp = 0, top_dp = 0;
    int paper = 0;  // the Page Size in force, 0 when none was sent
    // The raster's extent on the paper in decipoints.
    long width_dp() const { return resolution ? width * 720L / resolution : 0; }
    long height_dp() const { return resolution ? height * 720L / resolution : 0; }
};

// The paper of a Page Size code, upright, in inches; false for none.
inline bool paper_inches(int code, double &width, double &height)
{
    switch (code) {
    case 1: width = 7.25, height = 10.5; return true;
    case 2: width = 8.5, height = 11; return true;
    case 3: width = 8.5, height = 14; return true;
    case 6: width = 11, height = 17; return true;
    case 25: width = 5.83, height = 8.27; return true;
    case 26: width = 8.27, height = 11.69; return true;
    case 27: width = 11.69, height = 16.54; return true;
    default: return false;
    }
}

// 1 when the whole raster lies on paper of `width` by `height` inches,
// at least `inset` inches in from every edge.
inline bool on_paper(const Raster &r, double width, double height, double inset = 0)
{
    const long in = static_cast<long>(inset * 720);
    return r.left_dp >= in && r.top_dp >= in && r.left_dp + r.width_dp() <= static_cast<long>(width * 720) - in &&
           r.top_dp + r.height_dp() <= static_cast<long>(height * 720) - in;
}

namespace detail {

constexpr long kLogicalLeft = 180;  // decipoints from the paper's left edge
constexpr long kLogicalLeftIso = 170;  // on the A papers
constexpr long kLine = 120;         // decipoints a line at 6 lines an inch

inline bool unpack(int mode, const std::string &data, std::vector<unsigned char> &out, std::string &why)
{
    out.clear();
    if (mode == 0) {
        out.assign(data.begin(), data.end());
        return true;
    }
    if (mode != 1) {
        why = "compression mode " + std::to_string(mode);
        return false;
    }
    if (data.size() % 2) {
        why = "a run-length row of odd length";
        return false;
    }
    for (size_t i = 0; i < data.size(); i += 2)
        out.insert(out.end(), static_cast<size_t>(static_cast<unsigned char>(data[i])) + 1,
                   static_cast<unsigned char>(data[i + 1]));
    return true;
}

inline long simple_colour(int kind, int index)
{
    static const long rgb[8] = {0x000000, 0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};
    if (kind == 1)
        return index ? 0x000000 : 0xffffff;
    if (kind == 3)
        return rgb[index & 7];
    return rgb[7 - (index & 7)];  // CMY: 0 white ... 7 black
}

struct State {
    long h = 0, v = 0;           // cursor, decipoints
    long top_margin = 360;       // decipoints from the paper's top edge
    int paper = 0;               // Page Size, 0 none sent
    long logical_left = kLogicalLeft;
    int simple = 1;              // the fixed palette in force (1, 3, -3); 0 after Configure Image Data
    int bits = 1;                // bits per index
    long white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    long component[3] = {0, 0, 0};
    std::map<int, long> set;     // entries Assign Colour Index stored
};

inline int level(long v, long black, long white)
{
    if (white == black)
        return 0;
    const double t = static_cast<double>(v - black) / static_cast<double>(white - black);
    return static_cast<int>(std::clamp(t, 0.0, 1.0) * 255 + 0.5);
}

inline bool configure(State &st, const std::string &d, std::string &why)
{
    if (d.size() != 6 && d.size() != 18) {
        why = "Configure Image Data of " + std::to_string(d.size()) + " bytes";
        return false;
    }
    auto b = [&](size_t i) { return static_cast<unsigned char>(d[i]); };
    if (b(0) != 0 || b(1) != 0) {
        why = "a colour space or pixel encoding other than device RGB indexed by plane";
        return false;
    }
    if (b(2) < 1 || b(2) > 8) {
        why = "bits per index " + std::to_string(b(2));
        return false;
    }
    st.simple = 0;
    st.bits = b(2);
    st.set.clear();
    for (int c = 0; c < 3; c++) {
        st.white[c] = (1L << std::min<int>(b(3 + static_cast<size_t>(c)), 16)) - 1;
        st.black[c] = 0;
    }
    if (d.size() == 18)
        for (int c = 0; c < 3; c++) {
            auto word = [&](size_t i) { return static_cast<long>(static_cast<int16_t>(b(i) << 8 | b(i + 1))); };
            st.white[c] = word(6 + 2 * static_cast<size_t>(c));
            st.black[c] = word(12 + 2 * static_cast<size_t>(c));
        }
    return true;
}

}  // namespace detail

// Reads `s` into `r`; false with the reason in `why`.
inline bool read(const std::string &s, Raster &r, std::string &why)
{
    r = Raster{};
    detail::State st;
    int mode = 0, row = 0;
    bool in_raster = false, ended = false;
    std::vector<std::vector<unsigned char>> planes;
    auto put_row = [&]() -> bool {
        if (!in_raster) {
            why = "a row outside a raster";
            return false;
        }
        if (row >= r.height) {
            why = "more rows than the raster's height";
            return false;
        }
        for (const auto &p : planes)
            if (p.size() * 8 > static_cast<size_t>(r.width) + 7) {
                why = "a row wider than the raster";
                return false;
            }
        for (int x = 0; x < r.width; x++) {
            int index = 0;
            for (size_t m = 0; m < planes.size() && m < static_cast<size_t>(st.bits); m++) {
                const size_t byte = static_cast<size_t>(x / 8);
                if (byte < planes[m].size() && (planes[m][byte] & (0x80 >> (x % 8))))
                    index |= 1 << m;
            }
            long rgb;
            if (st.simple) {
                rgb = detail::simple_colour(st.simple, index);
            } else if (auto it = st.set.find(index); it != st.set.end()) {
                rgb = it->second;
            } else {
                why = "palette entry " + std::to_string(index) + " used but never set";
                return false;
            }
            unsigned char *p = &r.picture.rgb[3 * (static_cast<size_t>(row) * r.width + x)];
            p[0] = static_cast<unsigned char>(rgb >> 16);
            p[1] = static_cast<unsigned char>(rgb >> 8);
            p[2] = static_cast<unsigned char>(rgb);
        }
        planes.clear();
        row++;
        return true;
    };
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '\033' || i + 1 >= s.size()) {
            why = "a stray byte at " + std::to_string(i);
            return false;
        }
        if (s[i + 1] == 'E') {  // Reset
            st = detail::State{};
            i += 2;
            continue;
        }
        if (i + 2 >= s.size()) {
            why = "a cut command at " + std::to_string(i);
            return false;
        }
        const std::string group = s.substr(i + 1, 2);
        i += 3;
        for (;;) {
            size_t end = i;
            const bool relative = end < s.size() && (s[end] == '+' || s[end] == '-');
            if (relative)
                end++;
            while (end < s.size() && (isdigit(static_cast<unsigned char>(s[end])) || s[end] == '.'))
                end++;
            if (end >= s.size()) {
                why = "a cut command in " + group;
                return false;
            }
            const std::string number = s.substr(i, end - i);
            const long v = number.empty() || number == "+" || number == "-" ? 0 : std::stol(number);
            const char letter = s[end];
            const char L = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
            i = end + 1;
            std::string data;
            if ((group == "*b" && (L == 'W' || L == 'V')) || (group == "*v" && L == 'W')) {
                if (v < 0 || i + static_cast<size_t>(v) > s.size()) {
                    why = "a transfer past the end";
                    return false;
                }
                data = s.substr(i, static_cast<size_t>(v));
                i += static_cast<size_t>(v);
            }
            const std::string cmd = group + L;
            if (cmd == "&lA") {
                if (v != 1 && v != 2 && v != 3 && v != 6 && v != 25 && v != 26 && v != 27) {
                    why = "page size " + std::to_string(v);
                    return false;
                }
                st.paper = static_cast<int>(v);
                st.logical_left = v >= 25 ? detail::kLogicalLeftIso : detail::kLogicalLeft;
                st.top_margin = 360;
            } else if (cmd == "&lE") {
                st.top_margin = v * detail::kLine;
            } else if (cmd == "&lO") {
                if (v != 0) {
                    why = "an orientation other than portrait";
                    return false;
                }
            } else if (cmd == "&aH") {
                st.h = relative ? st.h + v : v;
            } else if (cmd == "&aV") {
                st.v = relative ? st.v + v : v;
            } else if (cmd == "*rF") {
                if (v != 0 && v != 3) {
                    why = "presentation mode " + std::to_string(v);
                    return false;
                }
            } else if (cmd == "*rS") {
                r.width = static_cast<int>(v);
            } else if (cmd == "*rT") {
                r.height = static_cast<int>(v);
            } else if (cmd == "*tR") {
                if (v != 75 && v != 100 && v != 150 && v != 200 && v != 300 && v != 600) {
                    why = "raster resolution " + std::to_string(v);
                    return false;
                }
                r.resolution = static_cast<int>(v);
            } else if (cmd == "*rU") {
                if (v != 1 && v != 3 && v != -3) {
                    why = "Simple Colour " + std::to_string(v) + " (not PCL 5)";
                    return false;
                }
                st.simple = static_cast<int>(v);
                st.bits = v == 1 ? 1 : 3;
                st.set.clear();
            } else if (cmd == "*vW") {
                if (!detail::configure(st, data, why))
                    return false;
            } else if (cmd == "*vA" || cmd == "*vB" || cmd == "*vC") {
                st.component[L - 'A'] = v;
            } else if (cmd == "*vI") {
                // A fixed palette keeps its colours.
                if (!st.simple && v >= 0 && v < (1L << st.bits))
                    st.set[static_cast<int>(v)] = long(detail::level(st.component[0], st.black[0], st.white[0])) << 16 |
                                                  long(detail::level(st.component[1], st.black[1], st.white[1])) << 8 |
                                                  detail::level(st.component[2], st.black[2], st.white[2]);
                st.component[0] = st.component[1] = st.component[2] = 0;
            } else if (cmd == "*rA") {
                if (r.width <= 0 || r.height <= 0 || r.width > 20000 || r.height > 20000 || r.resolution == 0) {
                    why = "a raster without a sensible size or resolution";
                    return false;
                }
                in_raster = true;
                r.planes = st.bits;
                r.configured = st.simple == 0;
                r.palette = st.set;
                if (st.simple)
                    for (int e = 0; e < (1 << st.bits); e++)
                        r.palette[e] = detail::simple_colour(st.simple, e);
                r.left_dp = st.logical_left + (v == 1 ? st.h : 0);
                r.paper = st.paper;
                r.top_dp = st.top_margin + st.v;
                r.picture.width = r.width;
                r.picture.height = r.height;
                r.picture.rgb.assign(3 * static_cast<size_t>(r.width) * r.height, 255);
            } else if (cmd == "*rB" || cmd == "*rC") {
                in_raster = false;
                ended = true;
            } else if (cmd == "*bM") {
                mode = static_cast<int>(v);
            } else if (cmd == "*bV" || cmd == "*bW") {
                std::vector<unsigned char> plane;
                if (!detail::unpack(mode, data, plane, why))
                    return false;
                planes.push_back(std::move(plane));
                if (L == 'W' && !put_row())
                    return false;
            } else {
                why = "an unknown command ESC" + cmd + " at " + std::to_string(i);
                return false;
            }
            if (isupper(static_cast<unsigned char>(letter)))
                break;
        }
    }
    if (!ended || row != r.height) {
        why = "the raster ended after " + std::to_string(row) + " of " + std::to_string(r.height) + " rows";
        return false;
    }
    return true;
}

}  // namespace pclpic
