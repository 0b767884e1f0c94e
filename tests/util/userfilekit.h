// What the tests of files the user names share: a hook on one stage of the
// writing, taken away again when it goes, and the names a folder holds.
#pragma once

#include "vxsafefile.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace userfile {

// The test's hook for one stage of writing a file the user names.
class Hook {
public:
    Hook(VxUserFileStage stage, std::function<void(const VxUserFile &)> act)
    {
        vx_user_file_hook = [stage, act](VxUserFileStage now, const VxUserFile &f) {
            if (now == stage)
                act(f);
        };
    }
    ~Hook() { vx_user_file_hook = nullptr; }
    Hook(const Hook &) = delete;
    Hook &operator=(const Hook &) = delete;
};

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path &dir)
{
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace userfile
