// The retrieve controller against the test server, after an archive of a scratch file by the archive
// controller: a file under its description node retrieved to its place (whole again) and to a typed
// directory, the description reaching the query; nothing selected, nothing asked; a cancelled destination
// dialog leaves the window as it was.
#include <gtest/gtest.h>
#include "client/comgui/dcgarchc.h"
#include "client/comgui/dcgcltree.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgretrc.h"
#include "client/comgui/dcgrstat.h"
#include "client/comgui/dcgrtvtree.h"
#include "common/fs/fslist.h"
#include "tests/client/comgui/ctlfixture.h"
#include "tests/client/comgui/opfixture.h"
#include "tests/client/comgui/srvtreefixture.h"
#include "tests/support/extcmd.h"
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

using ctlfixture::FakeProgress;
using namespace treefixture;

// Plays the archive window while SetUp archives the scratch file. It keeps the options it is
// given, but hands back a copy whose description is set to "d1", the name selectArchived later
// looks for directly below the root of the retrieve tree; change one and the other must follow.
class NullArchiveView : public ctlfixture::StandInView<NullArchiveView, DcgArchiveView, ctlfixture::kLogNone> {
public:
    DcgArOptions options{};
    void ciInitializeOptions(DcgArOptions o) override { options = o; }
    void ciInitializeWindowItems() override {}
    void ciInitializeListboxes(DcgClientFileSystemTree *) override {}
    DcgArOptions ciGetOptions() override
    {
        DcgArOptions o = options;
        snprintf(o.description, sizeof o.description, "d1");
        o.overrideMC = 1;
        o.mcChoice = 0;
        return o;
    }
};

// Unlike the archive view, this one passes options by pointer: the controller gets back the very
// struct it handed in, so the view must not be asked for options after that struct is gone.
class FakeRetrieveView
    : public ctlfixture::StandInView<FakeRetrieveView, DcgRetrieveView, ctlfixture::kLogShow | ctlfixture::kLogHide> {
public:
    // Static, so a test can read it without a pointer to the view, which is made inside the
    // controller through dcgViews. The entries outlive each view, hence the clear in SetUp.
    static inline std::vector<std::string> calls;
    DcgRestOptions *options = nullptr;
    void ciInitializeOptions(DcgRestOptions *o) override { options = o; }
    void ciInitializeWindowItems() override {}
    void ciInitializeListboxes(DcgServerRtrvFileSystemTree *) override {}
    DcgRestOptions *ciGetOptions() override { return options; }
};

// Returns the whole file as text. A file that cannot be opened gives an empty string, so a missing
// file shows up as a failed comparison with "archived data".
std::string contents(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RetrieveControllerTest : public ctlfixture::OperationFixture {
protected:
    // Both values are static because the dialog lambda in SetUp captures nothing and so cannot
    // reach the fixture object. An empty path means the original location.
    static inline std::string typedDestination;
    static inline int destinationAnswer = 0;

    // Only ARCHONLY gets a copy group of TYPE ARCHIVE; the default class STANDARD has one without
    // a TYPE. The order matters: each command names things defined by those before it, and the
    // activation comes last so that it takes in the whole set.
    std::string moreInit() const override
    {
        return "DEFINE DOMAIN STANDARD\nDEFINE POLICYSET STANDARD STANDARD\n"
               "DEFINE MGMTCLASS STANDARD STANDARD STANDARD\nDEFINE COPYGROUP STANDARD STANDARD STANDARD\n"
               "DEFINE MGMTCLASS STANDARD STANDARD ARCHONLY\n"
               "DEFINE COPYGROUP STANDARD STANDARD ARCHONLY TYPE ARCHIVE RETVER 99\n"
               "ASSIGN DEFMGMTCLASS STANDARD STANDARD STANDARD\nACTIVATE POLICYSET STANDARD STANDARD\n";
    }
    // The temporary stream closes at the end of its statement, so the file is complete before the
    // archive reads it. Its 13 bytes matter to the failure test, whose limit of 4 must be smaller
    // than the file.
    void fillLocal() override
    {
        ASSERT_EQ(mkdir(scratch.file("elsewhere").c_str(), 0755), 0);
        std::ofstream(local + "/a") << "archived data";
    }
    // A mount-table line that makes the second directory a mounted file system of its own, apart
    // from the one the file is archived from.
    std::string moreMounts() override { return "/dev/sda2 " + scratch.file("elsewhere") + " ext4 rw 0 0\n"; }
    void SetUp() override
    {
        OperationFixture::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, so the failure
        // has to be looked for here before the session is used.
        if (HasFatalFailure()) return;
        typedDestination.clear();
        destinationAnswer = 0;
        // Answers the destination dialog without a window: with "" the original location is
        // chosen, with a typed path originalLocation is 0 and the path is copied, cut to the size
        // of the field. The return value is the dialog's outcome.
        dcgViews.doRestoreDestination = [](DcgRestoreDestOptions *d, MotifComponent *, MotifComponent *) {
            d->originalLocation = typedDestination.empty() ? 1 : 0;
            snprintf(d->destinationPath, sizeof d->destinationPath, "%s", typedDestination.c_str());
            return destinationAnswer;
        };
        archive();
        // The archive has left message 5021 here, and the tests compare the complete list of
        // messages, so it must go before they start.
        boxes.boxes.clear();
        ctlfixture::useViews<FakeRetrieveView>(&DcgViews::createRetrieveByTree, &DcgViews::destroyRetrieveByTree);
        FakeRetrieveView::calls.clear();
    }
    // Drives a real archive controller from open to run, one tree level at a time. A failed ASSERT
    // returns to SetUp, which carries on, but gtest then skips the test body because a fatal
    // failure was recorded.
    void archive()
    {
        dcgViews.createArchiveByTree = [](MotifComponent *, MotifComponent *) -> DcgArchiveView * {
            return new NullArchiveView;
        };
        dcgViews.destroyArchiveByTree = [](DcgArchiveView *w) { delete w; };
        DcgArchiveController a(&app, nullptr, nullptr, sess);
        a.cgListenToInforms(INFORM_ARCHIVE_OPEN, nullptr);
        ASSERT_NE(a.tree, nullptr);
        void *group = at(*a.tree, {"Local"});
        ASSERT_NE(group, nullptr);
        // A node's children can be found once it has been loaded, so the group is loaded before
        // the volume is looked up, and the volume before the file.
        a.tree->cgLoadNode(group, bTrue, bFalse);
        void *vol = at(*a.tree, {"Local", local});
        ASSERT_NE(vol, nullptr);
        a.tree->cgLoadNode(vol, bTrue, bFalse);
        void *file = find(*a.tree, vol, "/a");
        ASSERT_NE(file, nullptr);
        a.tree->cgSetSelectionState(file, selWhole, bTrue);
        a.cgListenToInforms(INFORM_ARCHIVE_RUN, nullptr);
        ASSERT_EQ(boxes.messages(), (std::vector<unsigned>{5021}));
    }
    // The file /a under the description d1, selected.
    void selectArchived(DcgRetrieveController &c)
    {
        DcgServerRtrvFileSystemTree *t = c.tree;
        ASSERT_NE(t, nullptr);
        void *n = t->cgGetRoot();
        // Walks root, description, file space, file, loading each node before searching it. On a
        // miss the message prints both the containers and the files found at that level.
        for (const std::string &name : {std::string("d1"), local, std::string("/a")}) {
            t->cgLoadNode(n, bTrue, bFalse);
            void *next = find(*t, n, name);
            ASSERT_NE(next, nullptr) << name << " in " << ::testing::PrintToString(children(*t, n))
                                     << ::testing::PrintToString(pets(*t, n));
            n = next;
        }
        t->cgSetSelectionState(n, selWhole, bTrue);
    }
};

TEST_F(RetrieveControllerTest, AFileUnderItsDescriptionComesBackToItsPlaceOrToATypedDirectory)
{
    // With the original gone, the text compared below can come from the server alone, and no
    // existing file stands in the way of the first retrieve.
    std::filesystem::remove(local + "/a");
    DcgRetrieveController c(&app, nullptr, nullptr, sess);
    c.cgListenToInforms(INFORM_OPEN, nullptr);
    selectArchived(c);
    markLog();
    c.cgListenToInforms(INFORM_RUN, nullptr);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5024}));
    EXPECT_EQ(contents(local + "/a"), "archived data");
    c.cgListenToInforms(INFORM_ACTIVITY_CLOSE, nullptr);

    boxes.boxes.clear();
    typedDestination = scratch.file("elsewhere");
    DcgRetrieveController other(&app, nullptr, nullptr, sess);
    other.cgListenToInforms(INFORM_OPEN, nullptr);
    selectArchived(other);
    other.cgListenToInforms(INFORM_RUN, nullptr);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5024}));
    std::string found;
    // The search is by file name at any depth, so the test does not depend on which directories
    // the retrieve creates below the typed one.
    for (const auto &e : std::filesystem::recursive_directory_iterator(typedDestination))
        if (e.path().filename() == "a") found = e.path().string();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(contents(found), "archived data");
}

// An object that cannot be written fails: the run is never told as plain success, the warning counts it.
TEST_F(RetrieveControllerTest, ObjectsThatFailedAreCountedInTheResult)
{
    // Files of this process may not grow past a few bytes during the run: the object is too large to write.
    std::filesystem::remove(local + "/a");
    DcgRetrieveController c(&app, nullptr, nullptr, sess);
    c.cgListenToInforms(INFORM_OPEN, nullptr);
    selectArchived(c);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit drops to 4 bytes. The hard limit keeps its value, since an unprivileged
    // process could not raise it again afterwards.
    const struct rlimit small = {4, saved.rlim_max};
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error that the retrieve can count.
    void (*savedHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    c.cgListenToInforms(INFORM_RUN, nullptr);
    // The limit holds for the whole process, so it is lifted straight after the run, before the
    // checks below can return early.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedHandler);
    ASSERT_NE(c.stats, nullptr);
    const unsigned failed = c.stats->status.failed;
    EXPECT_EQ(failed, 1u);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5169}));
    ctlfixture::expectFailuresTold(boxes, 5169, failed);
}

TEST_F(RetrieveControllerTest, NothingSelectedOrTheDestinationCancelledRunsNothing)
{
    DcgRetrieveController c(&app, nullptr, nullptr, sess);
    c.cgListenToInforms(INFORM_OPEN, nullptr);
    c.cgListenToInforms(INFORM_RUN, nullptr);
    EXPECT_TRUE(FakeProgress::alive.empty());
    selectArchived(c);
    // Opening the nodes in selectArchived sends queries of its own; the mark keeps them out of the
    // check for ArchQry below.
    markLog();
    // A nonzero answer from the dialog ends the run before it gets a progress window, a query or a
    // message box.
    destinationAnswer = 101;
    c.cgListenToInforms(INFORM_RUN, nullptr);
    EXPECT_TRUE(FakeProgress::alive.empty());
    EXPECT_TRUE(FakeRetrieveView::calls.empty());
    EXPECT_TRUE(received("ArchQry").empty());
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
