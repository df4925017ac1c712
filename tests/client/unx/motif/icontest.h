// Test support for the icon library and pictures: each test runs in a scratch directory of its own, where the
// library file "icons.ncc" lives, and the built-in image is the program's own again afterwards.
#pragma once
#include <gtest/gtest.h>
#include "client/unx/motif/iconlib.h"
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace vrktest {

using Bytes = std::vector<unsigned char>;

class IconScratchTest : public ::testing::Test {
protected:
    std::string dir, home;
    void SetUp() override
    {
        char tmpl[] = "/tmp/icon_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        char *cwd = getcwd(nullptr, 0);
        home = cwd;
        free(cwd);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        IconLibrary::IconLibSetImage(nullptr, 0);
        (void)!chdir(home.c_str());
        (void)!system(("rm -rf " + dir).c_str());
    }
    static Bytes readFile(const char *path = kIconLibFile)
    {
        std::ifstream f(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), {});
    }
};

} // namespace vrktest
