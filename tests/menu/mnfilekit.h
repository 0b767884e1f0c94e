// What the tests of the graph format and colour-map files share: the error
// boxes the file commands report through their sink, and a file read whole.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mnfk {

struct Box {
    int set, number;
    std::string text;
};
inline std::vector<Box> errors;
inline void sink(int set, int number, const std::string &text) { errors.push_back({set, number, text}); }

inline std::string slurp(const std::filesystem::path &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace mnfk
