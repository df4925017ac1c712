// Tests of tools/check-layers on small scratch trees of three libraries (lo, and hi and side both linking lo):
// a tree that keeps to what it links passes; an upward include (from a header, from a source through a
// relative path, between two libraries that link only lo), a header listed with a lower library that includes
// upward, and an upward call each fail with the offender named; a weak default below a strong definition above
// is no upward call. And on this build's own manifest: the window client's libraries link one above the other,
// and an include planted upward between two of them fails the check.
#include "tests/support/extcmd.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct File {
    std::string path; // below the scratch source tree
    std::string text;
};

struct Case {
    const char *name;
    std::vector<File> files;           // besides the clean tree's
    std::vector<std::string> manifest; // further manifest lines
    int status;                        // exit status of the check
    const char *says;                  // a text the check's complaint holds, or null
};

// The clean tree: lo with a header and a source, hi and side each including lo's header and calling it.
const std::vector<File> kClean = {
    {"lo/lo.h", "#pragma once\nint loValue();\n"},
    {"lo/lo.c", "#include \"lo/lo.h\"\nint loValue(void) { return 1; }\n"},
    {"hi/hi.h", "#pragma once\n#include \"lo/lo.h\"\nint hiValue();\n"},
    {"hi/hi.c", "#include \"hi/hi.h\"\nint hiValue(void) { return loValue() + 1; }\n"},
    {"side/side.h", "#pragma once\nint sideValue();\n"},
    {"side/side.c", "#include \"side/side.h\"\n#include \"lo/lo.h\"\nint sideValue(void) { return loValue(); }\n"},
};

class CheckLayers : public ::testing::Test {
protected:
    vrktest::TempDir scratch;

    // Writes the tree (the clean one with the case's files over it), compiles each library's sources into its
    // archive and runs the check -> its exit status, its complaint in *said.
    int run(const Case &c, std::string *said)
    {
        const std::string src = scratch.file("src"), build = scratch.file("build");
        std::filesystem::create_directories(build);
        std::vector<File> files = kClean;
        for (const File &f : c.files) files.push_back(f);
        for (const File &f : files) {
            std::filesystem::create_directories(std::filesystem::path(src + "/" + f.path).parent_path());
            EXPECT_TRUE(vrktest::writeFile(src + "/" + f.path, f.text.data(), f.text.size())) << f.path;
        }
        std::string manifest;
        for (const char *lib : {"lo", "hi", "side"}) {
            std::string objects;
            for (const File &f : files) {
                if (f.path.rfind(std::string(lib) + "/", 0) != 0 || !f.path.ends_with(".c")) continue;
                const std::string object = build + "/" + std::filesystem::path(f.path).stem().string() + ".o";
                const std::string cmd = "cc -c -I'" + src + "' -o '" + object + "' '" + src + "/" + f.path + "'";
                EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
                objects += " '" + object + "'";
                manifest += std::string("src ") + lib + " " + f.path + "\n";
            }
            const std::string archive = build + "/lib" + lib + ".a";
            EXPECT_EQ(system(("ar rcs '" + archive + "'" + objects).c_str()), 0);
            manifest += std::string("layer ") + lib + (std::string(lib) == "lo" ? "" : " lo") + "\n";
            manifest += std::string("obj ") + lib + " " + archive + "\n";
            manifest += std::string("dir ") + lib + " " + lib + "\n";
        }
        for (const std::string &line : c.manifest) manifest += line + "\n";
        EXPECT_TRUE(vrktest::writeFile(build + "/layers.txt", manifest.data(), manifest.size()));
        const std::string out = scratch.file("said");
        const std::string cmd = std::string("'") + VRK_SOURCE_DIR + "/tools/check-layers' '" + build + "' '" + src +
                                "' >/dev/null 2>'" + out + "'";
        const int status = system(cmd.c_str());
        *said = vrktest::readText(out);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(CheckLayers, FailsOnUpwardIncludesAndCallsAndNamesThem)
{
    const Case cases[] = {
        {"clean tree", {}, {}, 0, nullptr},
        {"header includes upward",
         {{"lo/lo.h", "#pragma once\n#include \"hi/hi.h\"\nint loValue();\n"}},
         {},
         1,
         "lo/lo.h:2 (lo) includes hi/hi.h (hi)"},
        {"source includes upward through a relative path",
         {{"lo/lo.c", "#include \"../hi/hi.h\"\nint loValue(void) { return 1; }\n"}},
         {},
         1,
         "lo/lo.c:1 (lo) includes hi/hi.h (hi)"},
        {"sibling includes sibling",
         {{"side/side.h", "#pragma once\n#include \"hi/hi.h\"\nint sideValue();\n"}},
         {},
         1,
         "side/side.h:2 (side) includes hi/hi.h (hi)"},
        {"header listed with a lower library includes upward",
         {{"hi/shared.h", "#pragma once\n#include \"hi/hi.h\"\n"},
          {"lo/lo.c", "#include \"hi/shared.h\"\nint loValue(void) { return 1; }\n"}},
         {"hdr lo hi/shared.h"},
         1,
         "hi/shared.h:2 (lo) includes hi/hi.h (hi)"},
        {"call upward",
         {{"lo/lo.c", "int hiValue(void);\nint loValue(void) { return hiValue(); }\n"}},
         {},
         1,
         "lo lo.o calls hiValue of hi hi.o"},
        {"weak default below a strong definition above",
         {{"lo/hook.c", "__attribute__((weak)) int hook(void) { return 0; }\n"},
          {"lo/lo.c", "int hook(void);\nint loValue(void) { return hook(); }\n"},
          {"hi/hook.c", "int hook(void) { return 2; }\n"}},
         {},
         0,
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(scratch.file("src"));
        std::filesystem::remove_all(scratch.file("build"));
        std::string said;
        EXPECT_EQ(run(c, &said), c.status) << said;
        if (c.says) EXPECT_NE(said.find(c.says), std::string::npos) << said;
        else EXPECT_EQ(said, "");
    }
}

TEST_F(CheckLayers, AMissingManifestIsAnError)
{
    const std::string cmd = std::string("'") + VRK_SOURCE_DIR + "/tools/check-layers' '" + scratch.file("none") +
                            "' 2>/dev/null";
    const int status = system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

// The window client's libraries in the order of their subsystems (settings store and toolkit, services and tree
// model, windows and dialogs, application and controllers), each linking the one before it.
TEST(WindowClientLayers, EachLinksTheOneBelowAndAnUpwardIncludeFails)
{
    const std::string build = VRK_BINARY_DIR;
    std::istringstream manifest(vrktest::readText(build + "/layers.txt"));
    std::vector<std::string> layers;
    for (std::string line; std::getline(manifest, line);)
        if (line.rfind("layer vrkwin", 0) == 0 || line.rfind("layer vrkmotif", 0) == 0) layers.push_back(line);
    if (layers.empty()) GTEST_SKIP() << "the window toolkit is not built here";
    const std::vector<std::string> expected = {"layer vrkwinstore vrkclc", "layer vrkmotif vrkwinstore",
                                               "layer vrkwinsvc vrkmotif", "layer vrkwin vrkwinsvc",
                                               "layer vrkwinapp vrkwin"};
    EXPECT_EQ(layers, expected);

    // Each case is one file of the real tree, in a scratch source tree of its own, with one include more; the
    // objects checked are this build's.
    struct Planted {
        const char *file;
        const char *include;
        const char *says; // null: the include goes downward and the check passes
    };
    const Planted cases[] = {
        {"client/comgui/dcgbase.h", "client/unx/motif/motapp.h",
         "client/comgui/dcgbase.h:2 (vrkwinstore) includes client/unx/motif/motapp.h (vrkmotif)"},
        {"client/unx/motif/motapp.h", "client/unx/dbasewin.h",
         "client/unx/motif/motapp.h:2 (vrkmotif) includes client/unx/dbasewin.h (vrkwinsvc)"},
        {"client/comgui/dcgtree.cpp", "client/unx/dlistdraw.h",
         "client/comgui/dcgtree.cpp:2 (vrkwinsvc) includes client/unx/dlistdraw.h (vrkwin)"},
        {"client/unx/dbackwin.h", "client/comgui/dvrkapp.h",
         "client/unx/dbackwin.h:2 (vrkwin) includes client/comgui/dvrkapp.h (vrkwinapp)"},
        {"client/comgui/dcgsnap.h", "client/comgui/dcgbstat.h",
         "client/comgui/dcgsnap.h:2 (vrkwin) includes client/comgui/dcgbstat.h (vrkwinapp)"},
        {"client/comgui/dvrkapp.h", "client/comgui/dcgtree.h", nullptr},
    };
    for (const Planted &c : cases) {
        SCOPED_TRACE(c.file);
        vrktest::TempDir scratch;
        const std::string src = scratch.file("src"), planted = src + "/" + c.file;
        std::filesystem::create_directories(std::filesystem::path(planted).parent_path());
        const std::string text = std::string("#pragma once\n#include \"") + c.include + "\"\n";
        ASSERT_TRUE(vrktest::writeFile(planted, text.data(), text.size()));
        const std::string said = scratch.file("said");
        const std::string cmd = std::string("'") + VRK_SOURCE_DIR + "/tools/check-layers' '" + build + "' '" + src +
                                "' >/dev/null 2>'" + said + "'";
        const int status = system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        const std::string complaint = vrktest::readText(said);
        if (c.says) {
            EXPECT_EQ(WEXITSTATUS(status), 1) << complaint;
            EXPECT_NE(complaint.find(c.says), std::string::npos) << complaint;
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0) << complaint;
        }
    }
}

} // namespace
