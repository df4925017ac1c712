// The shared library as an application loads it: exactly the operations the public header declares are there
// under their C names, the export map lists each of them by name, the core inside it is not exported, and a
// call answers as the interface does.
#include "api/vrkapi.h"
#include "tests/support/extcmd.h"
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string binaryDir()
{
    const char *bin = getenv("VRK_BINARY_DIR");
    return bin ? bin : VRK_BINARY_DIR;
}

std::string libraryPath() { return binaryDir() + "/api/libApiVR.so"; }

// The names that match the pattern's first group, line by line.
std::set<std::string> namesIn(const std::string &path, const std::regex &pattern)
{
    std::ifstream in(path);
    std::set<std::string> names;
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, pattern)) names.insert(m[1]);
    return names;
}

TEST(SharedLibrary, ExportsExactlyTheOperationsOfTheHeaderByName)
{
    const std::set<std::string> declared = namesIn(std::string(VRK_SOURCE_DIR) + "/api/vrkapi.h",
                                                   std::regex(R"(^(?:int16_t |void |char \*)(vrk\w+)\()"));
    const std::set<std::string> mapped = namesIn(std::string(VRK_SOURCE_DIR) + "/api/libApiVR.map",
                                                 std::regex(R"(^\s+(vrk\w+);)"));
    ASSERT_TRUE(declared.count("vrkInit") && declared.count("vrkQueryApiVersion")) << "the header is read";
    EXPECT_EQ(mapped, declared) << "the export map names each operation of the header";

    vrktest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string symbols = dir.file("symbols");
    ASSERT_EQ(vrktest::runProgram({"nm", "-D", "--defined-only", libraryPath()}, "", symbols), 0);
    const std::set<std::string> exported = namesIn(symbols, std::regex(R"( [TDBR] (\w+)$)"));
    EXPECT_EQ(exported, declared) << "nothing but the interface's operations is exported";
}

TEST(SharedLibrary, LoadsAndAnswersWithoutTheCore)
{
    void *lib = dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char *name :
         {"_Z14anCreateAnchorPP6Anchor", "_Z15gsLoginCallbacktPv", "_Z11vrCoreInitv", "optionObjectP"})
        EXPECT_EQ(dlsym(lib, name), nullptr) << name;

    auto query = reinterpret_cast<void (*)(apiLevelRec *)>(dlsym(lib, "vrkQueryApiVersion"));
    ASSERT_NE(query, nullptr);
    apiLevelRec level{};
    query(&level);
    EXPECT_EQ(level.version, 3);
    EXPECT_EQ(level.release, 1);
    EXPECT_EQ(level.level, 8);
    auto terminate = reinterpret_cast<int16_t (*)(vrkHandle)>(dlsym(lib, "vrkTerminate"));
    ASSERT_NE(terminate, nullptr);
    EXPECT_EQ(terminate(1), 0) << "no handle and no set-up";
    dlclose(lib);
}

} // namespace
