// The demo database DEMO, built into the installed server directory once;
// concurrent tests wait for the one that builds it (the same lock and mark
// as the workspace's tests use).
#pragma once

#include "vxtest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vxtest {

// Whether DEMO was built, and from the installed script as it stands.
inline bool demo_ready(const std::string &ready)
{
    std::error_code e1, e2;
    const auto built = std::filesystem::last_write_time(ready, e1);
    const auto script = std::filesystem::last_write_time(install_dir() + "/demo/demo.doz", e2);
    return !e1 && (e2 || script <= built);
}

inline void ensure_demo()
{
    const std::string server = install_dir() + "/server";
    const std::string ready = server + "/.demo.ready";
    if (demo_ready(ready))
        return;
    int fd = open((server + "/.demo.build.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    if (!demo_ready(ready)) {
        // A build that was cut short leaves nothing we could trust.
        std::filesystem::remove_all(server + "/DEMO");
        std::string list = server + "/databases.list";
        if (FILE *f = fopen(list.c_str(), "r")) {
            std::string kept;
            char buf[512];
            while (fgets(buf, sizeof buf, f))
                if (strncmp(buf, "DEMO\t", 5) != 0)
                    kept += buf;
            fclose(f);
            if (FILE *w = fopen(list.c_str(), "w")) {
                fputs(kept.c_str(), w);
                fclose(w);
            }
        }
        Options o;
        o.timeout = std::chrono::milliseconds(600000);
        Result r = run({server + "/dozdemo", "-q", server, install_dir() + "/demo/demo.doz"}, o);
        ASSERT_EQ(r.status, 0) << r.err;
        // The badges' photos, through the interpreter as tests/demo-fixture.sh
        // writes them (none when the build had no ImageMagick).
        std::vector<std::string> photos{server + "/dozphotos", "DEMO"};
        std::error_code none;
        for (const auto &e : std::filesystem::directory_iterator(install_dir() + "/demo/photos", none))
            if (e.path().extension() == ".png")
                photos.push_back(e.path().string());
        std::sort(photos.begin() + 2, photos.end());
        if (photos.size() > 2) {
            o.set_env["DOZ_CLIENT_DIR"] = install_dir();
            o.set_env["DOZ_SERVER_DIR"] = server;
            Result p = run(photos, o);
            ASSERT_EQ(p.status, 0) << p.err;
        }
        FILE *f = fopen(ready.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    flock(fd, LOCK_UN);
    close(fd);
}

}  // namespace vxtest
