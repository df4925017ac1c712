// The activity controller with recording progress windows: a new window is always the detailed one and
// replaces an existing one; the switch to the small window keeps a pressed Stop (the next update answers 101)
// and hides the old window before the new one is made and removes it after; a switch to the level already
// shown changes nothing but still has the owner redisplay; updates of the other family, or without a window,
// answer 0; every inform but the switches goes to the owner with its answer.
#include <gtest/gtest.h>
#include "client/comgui/dcgactc.h"
#include "client/comgui/dcginform.h"
#include "tests/client/comgui/ctlfixture.h"
#include <string>
#include <vector>

namespace {

using ctlfixture::FakeProgress;

class ActivityTest : public ::testing::Test {
protected:
    ctlfixture::BoxRecorder boxes; // puts the hooks back at the end
    ctlfixture::RecordingController owner;
    DcgActivityController activity{&owner};
    DcgBackupStatus snapshot{};

    void SetUp() override { FakeProgress::install(); }
};

TEST_F(ActivityTest, ANewWindowIsDetailedAndReplacesTheOldOne)
{
    EXPECT_EQ(activity.cgUpdateStatus(snapshot, BS_ALL), 0);
    EXPECT_EQ(activity.cgGetWindowAsOwner(), nullptr);
    activity.cgCreateActivityWindow(cgActivityBackup, nullptr, nullptr);
    EXPECT_EQ(activity.detail, 2);
    ASSERT_EQ(FakeProgress::alive.size(), 1u);
    EXPECT_EQ(FakeProgress::alive[0]->controller, &activity);
    EXPECT_EQ(activity.cgUpdateStatus(snapshot, BS_ALL), 140);
    EXPECT_EQ(activity.cgUpdateStatus(DcgRestoreStatus{}, RS_ALL), 0); // not this family's window

    activity.cgCreateActivityWindow(cgActivityBackup, nullptr, nullptr);
    EXPECT_EQ(FakeProgress::log, (std::vector<std::string>{"make high", "destroy high", "make high"}));
    EXPECT_EQ(FakeProgress::alive.size(), 1u);

    activity.cgDestroyActivityWindow();
    EXPECT_TRUE(FakeProgress::alive.empty());
    EXPECT_EQ(activity.kind, cgActivityNone);
    EXPECT_EQ(activity.cgUpdateStatus(snapshot, BS_ALL), 0);
}

TEST_F(ActivityTest, SwitchingKeepsAPressedStopAndTheOwnerRedisplays)
{
    activity.cgCreateActivityWindow(cgActivityRestore, nullptr, nullptr);
    FakeProgress::alive[0]->state.stopRequested = 1;
    FakeProgress::log.clear();
    EXPECT_EQ(activity.cgListenToInforms(INFORM_ACTIVITY_LESS, nullptr), 0);
    EXPECT_EQ(FakeProgress::log, (std::vector<std::string>{"hide resthigh", "make restlow", "destroy resthigh"}));
    EXPECT_EQ(activity.detail, 1);
    EXPECT_EQ(activity.cgUpdateStatus(DcgRestoreStatus{}, RS_ALL), 101);
    EXPECT_EQ(activity.cgUpdateStatus(DcgRestoreStatus{}, RS_ALL), 140);

    // Already small: no new window, but the owner redisplays every time.
    FakeProgress::log.clear();
    activity.cgListenToInforms(INFORM_ACTIVITY_LESS, nullptr);
    EXPECT_TRUE(FakeProgress::log.empty());
    activity.cgListenToInforms(INFORM_ACTIVITY_MORE, nullptr);
    EXPECT_EQ(activity.detail, 2);
    EXPECT_EQ(owner.informs, (std::vector<unsigned short>{INFORM_REDISPLAY, INFORM_REDISPLAY, INFORM_REDISPLAY}));
}

TEST_F(ActivityTest, OtherInformsGoToTheOwnerWithItsAnswer)
{
    owner.answer = 159;
    EXPECT_EQ(activity.cgListenToInforms(INFORM_SKIP_OBJECT, nullptr), 159);
    EXPECT_EQ(activity.cgListenToInforms(INFORM_ACTIVITY_CLOSE, nullptr), 159);
    EXPECT_EQ(owner.informs, (std::vector<unsigned short>{INFORM_SKIP_OBJECT, INFORM_ACTIVITY_CLOSE}));

    // A window that cannot be made leaves the controller without one, and the old one stays on a switch.
    dcgViews.createActivityHigh = nullptr;
    activity.cgCreateActivityWindow(cgActivityBackup, nullptr, nullptr);
    EXPECT_EQ(activity.detail, 0);
    EXPECT_EQ(activity.cgUpdateStatus(snapshot, BS_ALL), 0);
}

} // namespace
