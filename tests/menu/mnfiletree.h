// A fresh installation tree under /tmp for the tests of the graph format
// and colour-map files, with the menus and the graphics started on it.
#pragma once

#include "gographkit.h"  // first: gtest before the X headers
#include "mnfilekit.h"

#include "dsmgr.h"
#include "grkind.h"
#include "mnbld.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace mnfk {

// <root>/install with an empty etc/<kind>; `own` is the directory of user
// "ann" there, `shared` the shared one.
struct FileTree {
    std::filesystem::path root, install, own, shared;

    // `templ`: mkdtemp's template for the root; `path_variable` is unset.
    // Call through ASSERT_NO_FATAL_FAILURE.
    void make_tree(const std::string &templ, const char *kind, const char *path_variable)
    {
        std::string name = templ;
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        root = name;
        install = root / "install";
        own = install / "etc" / kind / "ann";
        shared = install / "etc" / kind / "shared";
        std::filesystem::create_directories(install / "etc" / kind);
        unsetenv(path_variable);
    }

    // The menus on the tree with the built catalogue, the graphics started
    // on the recording driver and the graph kinds made.  Call through
    // ASSERT_NO_FATAL_FAILURE.
    void start_menus() const
    {
        AppData a{};
        static nl_catd catd =
            catopen((gokit::build_dir() + "/messages/SUN4SOLARIS/C/vostrelane.cat").c_str(), NL_CAT_LOCALE);
        a.catd = catd;
        a.install_dir = const_cast<char *>(install.c_str());
        mnbld_menu_init(&a);
        dsmgr_ds_init(nullptr, nullptr);
        gokit::record_boxes();
        ASSERT_TRUE(gokit::start_graphics());
        gokinds_go_initialise_objects(nullptr);
    }
};

}  // namespace mnfk
