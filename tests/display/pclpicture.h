// A reader of the PCL raster stream the program's PCL device writes, for
// the tests: the page reset and orientation, the cursor position, the
// raster's size and resolution, palette assignments, raster start and end,
// the compression mode (0 unpacked, 1 run-length pairs) and row transfers
// by plane (V) and by row (W).  It turns the rows into a picture of red,
// green and blue bytes.  Any other command, a row wider than the raster or
// a transfer outside a raster is an error: the reader is as strict as the
// stream it checks.
#pragma once

#include "dypicture.h"

#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace pclpic {

struct Raster {
    int width = 0, height = 0, resolution = 0, planes = 1;
    dypic::Picture picture;
    std::map<int, long> palette;  // index -> 0xRRGGBB
};

namespace detail {

// The driver's palette levels for black and white of each component (its
// scale runs from about 4 to about 90).
inline int component(long level, int c)
{
    static const int lo[3] = {4, 4, 6}, hi[3] = {90, 88, 85};
    long v = (level - lo[c]) * 255 / (hi[c] - lo[c]);
    return static_cast<int>(v < 0 ? 0 : v > 255 ? 255 : v);
}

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

}  // namespace detail

// Reads `s` into `r`; false with the reason in `why`.
inline bool read(const std::string &s, Raster &r, std::string &why)
{
    r = Raster{};
    int mode = 0, row = 0;
    bool in_raster = false, ended = false;
    long colour[3] = {0, 0, 0};
    std::vector<std::vector<unsigned char>> planes;
    auto put_row = [&]() -> bool {
        if (!in_raster || r.picture.rgb.empty()) {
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
            for (size_t m = 0; m < planes.size() && m < static_cast<size_t>(r.planes); m++) {
                const size_t byte = static_cast<size_t>(x / 8);
                if (byte < planes[m].size() && (planes[m][byte] & (0x80 >> (x % 8))))
                    index |= 1 << m;
            }
            long rgb;
            if (r.planes == 1)
                rgb = index ? 0x000000 : 0xffffff;
            else if (auto it = r.palette.find(index); it != r.palette.end())
                rgb = it->second;
            else
                rgb = (index & 1 ? 0xff0000 : 0) | (index & 2 ? 0x00ff00 : 0) | (index & 4 ? 0x0000ff : 0);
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
        if (s[i + 1] == 'E') {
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
            while (end < s.size() && (isdigit(static_cast<unsigned char>(s[end])) || s[end] == '-'))
                end++;
            if (end >= s.size()) {
                why = "a cut command in " + group;
                return false;
            }
            const long v = end > i ? std::stol(s.substr(i, end - i)) : 0;
            const char letter = s[end];
            const char L = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
            i = end + 1;
            std::string data;
            if (group == "*b" && (L == 'W' || L == 'V')) {
                if (v < 0 || i + static_cast<size_t>(v) > s.size()) {
                    why = "a transfer past the end";
                    return false;
                }
                data = s.substr(i, static_cast<size_t>(v));
                i += static_cast<size_t>(v);
            }
            const std::string cmd = group + L;
            if (cmd == "&lE" || cmd == "&aH" || cmd == "&aV" || cmd == "*rF") {
            } else if (cmd == "*rS") {
                r.width = static_cast<int>(v);
            } else if (cmd == "*rT") {
                r.height = static_cast<int>(v);
            } else if (cmd == "*tR") {
                r.resolution = static_cast<int>(v);
            } else if (cmd == "*rU") {
                r.planes = static_cast<int>(v);
            } else if (cmd == "*vA" || cmd == "*vB" || cmd == "*vC") {
                colour[L - 'A'] = v;
            } else if (cmd == "*vI") {
                r.palette[static_cast<int>(v)] = long(detail::component(colour[0], 0)) << 16 |
                                                 long(detail::component(colour[1], 1)) << 8 |
                                                 detail::component(colour[2], 2);
            } else if (cmd == "*rA") {
                if (r.width <= 0 || r.height <= 0 || r.width > 20000 || r.height > 20000) {
                    why = "a raster without a sensible size";
                    return false;
                }
                in_raster = true;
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
                // A row's planes beyond those announced are not drawn.
                if (static_cast<int>(planes.size()) < r.planes)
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
