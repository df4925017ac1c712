// Test support of the operation controllers against the test server: the fixture their tests share (the box
// recorder, an application controller that records, a scratch directory that a mount table of its own makes
// the local file space, the session signed on, the progress windows' stand-ins) and the window hooks of one
// operation made to give stand-ins.
#pragma once
#include "client/comgui/dcgopui.h"
#include "common/fs/fslist.h"
#include "tests/client/comgui/ctlfixture.h"
#include "tests/client/comgui/srvtreefixture.h"
#include "tests/support/extcmd.h"
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace ctlfixture {

class OperationFixture : public srvtreefixture::ServerTreeFixture {
protected:
    BoxRecorder boxes;
    RecordingController app;
    vrktest::TempDir scratch;
    std::string local; // the scratch file space's directory

    // Fills the local directory before the mount table is written.
    virtual void fillLocal() {}
    // Further lines of the mount table.
    virtual std::string moreMounts() { return ""; }

    void SetUp() override
    {
        fixtureInit += kRefusingAdmin;
        ServerTreeFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(scratch.ok());
        local = scratch.file("local");
        ASSERT_EQ(mkdir(local.c_str(), 0755), 0);
        fillLocal();
        if (HasFatalFailure()) return;
        std::ofstream(scratch.file("mounts")) << "/dev/sda1 " << local << " ext4 rw 0 0\n" << moreMounts();
        fsSetMountTablePath(scratch.file("mounts").c_str());
        ASSERT_EQ(CheckSession(sess, 1), 0) << messages.errorLog();
        FakeProgress::install();
    }
    void TearDown() override
    {
        fsSetMountTablePath(nullptr);
        ServerTreeFixture::TearDown();
    }
};

// What a stand-in window's log notes: the window raised, shown, hidden.
enum : unsigned { kLogNone = 0, kLogFront = 1, kLogShow = 2, kLogHide = 4, kLogAll = 7 };

// The operations every operation window offers its controller, for a test's stand-in window Self: the
// controller kept, no component, and "front", "show" and "hide" noted in Self::calls where logs has their bit.
template <typename Self, typename View, unsigned logs = kLogNone> class StandInView : public View {
public:
    DcgBaseController *controller = nullptr;
    void ciSetController(DcgBaseController *c) override { controller = c; }
    MotifComponent *ciComponent() override { return nullptr; }
    void ciWindowToFront() override { note(kLogFront, "front"); }
    void ciShowWindow() override { note(kLogShow, "show"); }
    void ciHideWindow() override { note(kLogHide, "hide"); }
    void ciStatusMessage(const char *) override {}
    void ciUpdateFilterStatusButton(int) override {}

private:
    static void note(unsigned bit, const char *what)
    {
        if constexpr (logs != kLogNone)
            if (logs & bit) Self::calls.push_back(what);
    }
};

// The hooks of one operation's window making stand-ins of type Fake; the removal deletes the window, with
// Logged after noting "destroy" in Fake::calls.
template <typename Fake, bool Logged = false, typename View>
void useViews(View *(*DcgViews::*make)(MotifComponent *, MotifComponent *), void (*DcgViews::*remove)(View *))
{
    dcgViews.*make = [](MotifComponent *, MotifComponent *) -> View * { return new Fake; };
    dcgViews.*remove = [](View *window) {
        if constexpr (Logged) Fake::calls.push_back("destroy");
        delete window;
    };
}

} // namespace ctlfixture
