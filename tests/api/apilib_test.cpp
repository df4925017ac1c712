// The shared library as an application loads it: the interface's operations are there under their C names,
// the core inside it is not exported, and a call answers as the interface does.
#include "api/vrkapi.h"
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <cstdlib>
#include <string>

namespace {

TEST(SharedLibrary, ExportsTheInterfaceOnly)
{
    const char *bin = getenv("VRK_BINARY_DIR");
    std::string path = std::string(bin ? bin : VRK_BINARY_DIR) + "/api/libApiVR.so";
    void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char *name : {"vrkSetUp", "vrkCleanUp", "vrkInit", "vrkTerminate", "vrkQueryApiVersion",
                             "vrkQuerySessInfo", "vrkQuerySessOptions", "vrkQueryCliOptions", "vrkBindMC",
                             "vrkBeginTxn", "vrkSendObj", "vrkSendData", "vrkEndSendObj", "vrkEndTxn"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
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
