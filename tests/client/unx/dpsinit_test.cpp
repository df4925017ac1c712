// Every window and prompt the controllers open through a creation hook has its maker once the window client's
// start-up has run: a hook left empty makes its operation quietly do nothing, or take a default the user was
// meant to be asked about.
#include <gtest/gtest.h>
#include "client/comgui/dcghelp.h"
#include "client/comgui/dcgviews.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/dpsinit.h"

namespace {

TEST(StartUpHooks, EveryWindowTheControllersOpenHasItsMaker)
{
    dcgViews = DcgViews{};
    ASSERT_EQ(DpsAppInitAndCleanup::ciPreInitialize(), 0);
    const struct {
        const char *name;
        bool set;
    } hooks[] = {
        {"createRetrieveByTree", dcgViews.createRetrieveByTree != nullptr},
        {"destroyRetrieveByTree", dcgViews.destroyRetrieveByTree != nullptr},
        {"createRestoreByTree", dcgViews.createRestoreByTree != nullptr},
        {"destroyRestoreByTree", dcgViews.destroyRestoreByTree != nullptr},
        {"doRestoreDestination", dcgViews.doRestoreDestination != nullptr},
        {"doRestartable", dcgViews.doRestartable != nullptr},
        {"createArchiveDeleteByTree", dcgViews.createArchiveDeleteByTree != nullptr},
        {"destroyArchiveDeleteByTree", dcgViews.destroyArchiveDeleteByTree != nullptr},
        {"createArchiveByTree", dcgViews.createArchiveByTree != nullptr},
        {"destroyArchiveByTree", dcgViews.destroyArchiveByTree != nullptr},
        {"createBackupByTree", dcgViews.createBackupByTree != nullptr},
        {"destroyBackupByTree", dcgViews.destroyBackupByTree != nullptr},
        {"doEstimationDialog", dcgViews.doEstimationDialog != nullptr},
        {"createActivityLow", dcgViews.createActivityLow != nullptr},
        {"createActivityHigh", dcgViews.createActivityHigh != nullptr},
        {"createRestActivityLow", dcgViews.createRestActivityLow != nullptr},
        {"createRestActivityHigh", dcgViews.createRestActivityHigh != nullptr},
        {"createListView", dcgViews.createListView != nullptr},
        {"doFileExists", dcgViews.doFileExists != nullptr},
        {"doMountPrompt", dcgViews.doMountPrompt != nullptr},
        {"createPolicyInfo", dcgViews.createPolicyInfo != nullptr},
        {"destroyPolicyInfo", dcgViews.destroyPolicyInfo != nullptr},
        {"doFilespaceDelete", dcgViews.doFilespaceDelete != nullptr},
    };
    for (const auto &h : hooks) EXPECT_TRUE(h.set) << h.name;
    delete gSoup.help;
    gSoup.help = nullptr;
}

} // namespace
