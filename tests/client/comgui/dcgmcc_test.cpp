// The management-class controller against the test server: the header lines of the node's policy set, the
// sorted class list with the default class's position, the display lines of a class with both copy groups,
// of one with only a backup or only an archive group (no-limit values, a missing description), and the
// window's opening and closing through the creation hooks.
#include <gtest/gtest.h>
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgmcc.h"
#include "common/ut/linklist.h"
#include "tests/client/comgui/ctlfixture.h"
#include "tests/support/srvsession.h"
#include <string>
#include <utility>
#include <vector>

namespace {

class RecordingOwner : public DcgBaseController {
public:
    std::vector<unsigned short> informs;
    int32_t cgListenToInforms(unsigned short inform, void *) override
    {
        informs.push_back(inform);
        return 0;
    }
};

class RecordingPolicyView : public DcgPolicyView {
public:
    static inline std::vector<std::string> calls;
    DcgBaseController *controller = nullptr;
    void ciSetController(DcgBaseController *c) override
    {
        controller = c;
        calls.push_back("controller");
    }
    int ciInitializeWindowItems() override
    {
        calls.push_back("init");
        auto *mc = static_cast<DcgMgmtClassController *>(controller);
        int rc = mc->cgGetPolicyInfo();
        mc->cgGetMgmtClassInfo(mc->defaultIndex);
        return rc;
    }
    void ciShowWindow() override { calls.push_back("show"); }
};

class MgmtClassTest : public srvsession::ServerSession {
protected:
    ctlfixture::BoxRecorder boxes;
    RecordingOwner owner;

    std::string moreInit() const override
    {
        return "DEFINE DOMAIN STANDARD\n"
               "DEFINE POLICYSET STANDARD STANDARD\n"
               "DEFINE MGMTCLASS STANDARD STANDARD STANDARD\n"
               "DEFINE COPYGROUP STANDARD STANDARD STANDARD\n"
               "ASSIGN DEFMGMTCLASS STANDARD STANDARD STANDARD\n"
               "DEFINE COPYGROUP STANDARD STANDARD STANDARD TYPE ARCHIVE RETVER NOLIMIT\n"
               "DEFINE MGMTCLASS STANDARD STANDARD ARCHONLY\n"
               "DEFINE COPYGROUP STANDARD STANDARD ARCHONLY TYPE ARCHIVE RETVER 99 DESTINATION ARCHPOOL\n"
               "DEFINE MGMTCLASS STANDARD STANDARD BACKONLY DESCRIPTION \"backup only\"\n"
               "DEFINE COPYGROUP STANDARD STANDARD BACKONLY VEREXISTS NOLIMIT VERDELETED 3 RETEXTRA NOLIMIT "
               "RETONLY 60 MODE ABSOLUTE SERIALIZATION DYNAMIC DESTINATION OTHERPOOL\n"
               "ACTIVATE POLICYSET STANDARD STANDARD\n";
    }
    void SetUp() override
    {
        ServerSession::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(CheckSession(sess, 1), 0) << messages.errorLog();
    }
    static std::vector<std::string> names(LinkedList_t *list)
    {
        std::vector<std::string> out;
        for (llNode_t *i = list->llGetNextItem(list, nullptr); i; i = list->llGetNextItem(list, i))
            out.push_back(static_cast<char *>(list->llGetData(list, i)));
        return out;
    }
    static std::vector<std::pair<std::string, std::string>> lines(DcgMgmtClassController &c)
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (llNode_t *i = c.lines->llGetNextItem(c.lines, nullptr); i; i = c.lines->llGetNextItem(c.lines, i)) {
            auto *l = static_cast<DcgPolicyLine *>(c.lines->llGetData(c.lines, i));
            out.emplace_back(l->label, l->value);
        }
        return out;
    }
};

using Lines = std::vector<std::pair<std::string, std::string>>;

TEST_F(MgmtClassTest, TheHeaderAndTheSortedClassesOfThePolicySet)
{
    DcgMgmtClassController c(&owner, nullptr, nullptr, sess);
    ASSERT_EQ(c.cgGetPolicyInfo(), 0);
    EXPECT_STREQ(c.domainName, "STANDARD");
    EXPECT_STREQ(c.policySetName, "STANDARD");
    EXPECT_STREQ(c.defaultClassName, "STANDARD");
    EXPECT_EQ(std::string(c.serverLine).rfind("Server ", 0), 0u) << c.serverLine;
    EXPECT_NE(std::string(c.activationLine).find(' '), std::string::npos);
    EXPECT_EQ(names(c.classNames), (std::vector<std::string>{"ARCHONLY", "BACKONLY", "STANDARD"}));
    EXPECT_EQ(c.defaultIndex, 2);
    // A second fill replaces the first.
    ASSERT_EQ(c.cgGetPolicyInfo(), 0);
    EXPECT_EQ(names(c.classNames).size(), 3u);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MgmtClassTest, TheLinesOfAClassShowItsCopyGroups)
{
    DcgMgmtClassController c(&owner, nullptr, nullptr, sess);
    ASSERT_EQ(c.cgGetPolicyInfo(), 0);

    // Only a backup group: no-limit values in words, the others with their units.
    ASSERT_EQ(c.cgGetMgmtClassInfo(1), 0);
    EXPECT_EQ(lines(c), (Lines{{"Management class", "BACKONLY"},
                               {"Description", "backup only"},
                               {"Copy group", " "},
                               {"Name", "STANDARD"},
                               {"Type", "Backup"},
                               {"Backup frequency", "0 days"},
                               {"Versions while the file exists", "No limit"},
                               {"Versions after the file is deleted", "3 versions"},
                               {"Keep extra versions", "No limit"},
                               {"Keep the only version", "60 days"},
                               {"Serialization", "Dynamic"},
                               {"Copy mode", "Absolute"},
                               {"Destination", "OTHERPOOL"}}));

    // Only an archive group, and no description: a single blank.
    ASSERT_EQ(c.cgGetMgmtClassInfo(0), 0);
    Lines archiveOnly = lines(c);
    ASSERT_EQ(archiveOnly.size(), 10u);
    EXPECT_EQ(archiveOnly[1], (std::pair<std::string, std::string>{"Description", " "}));
    EXPECT_EQ(archiveOnly[4], (std::pair<std::string, std::string>{"Type", "Archive"}));
    EXPECT_EQ(archiveOnly[5], (std::pair<std::string, std::string>{"Copy frequency", "On request"}));
    EXPECT_EQ(archiveOnly[6], (std::pair<std::string, std::string>{"Keep archive copies", "99 days"}));
    EXPECT_EQ(archiveOnly[9], (std::pair<std::string, std::string>{"Destination", "ARCHPOOL"}));

    // Both groups, the archive copies kept without limit; a position past the list gives no lines.
    ASSERT_EQ(c.cgGetMgmtClassInfo(2), 0);
    Lines both = lines(c);
    ASSERT_EQ(both.size(), 2u + 11u + 8u);
    EXPECT_EQ(both[4].second, "Backup");
    EXPECT_EQ(both[15].second, "Archive");
    EXPECT_EQ(both[17], (std::pair<std::string, std::string>{"Keep archive copies", "No limit"}));
    ASSERT_EQ(c.cgGetMgmtClassInfo(3), 0);
    EXPECT_TRUE(lines(c).empty());
}

TEST_F(MgmtClassTest, TheWindowOpensFilledAndClosingTellsTheOwner)
{
    RecordingPolicyView::calls.clear();
    dcgViews.createPolicyInfo = [](MotifComponent *, MotifComponent *) -> DcgPolicyView * {
        return new RecordingPolicyView;
    };
    dcgViews.destroyPolicyInfo = [](DcgPolicyView *w) {
        RecordingPolicyView::calls.push_back("destroy");
        delete w;
    };
    DcgMgmtClassController c(&owner, nullptr, nullptr, sess);
    EXPECT_EQ(c.cgListenToInforms(INFORM_OPEN, nullptr), 0);
    ASSERT_NE(c.window, nullptr);
    EXPECT_EQ(lines(c).size(), 21u); // the default class, STANDARD
    EXPECT_EQ(c.cgListenToInforms(INFORM_OPEN, nullptr), 0);
    EXPECT_EQ(c.cgListenToInforms(INFORM_CLOSE, nullptr), 0);
    EXPECT_EQ(c.window, nullptr);
    EXPECT_EQ(RecordingPolicyView::calls, (std::vector<std::string>{"controller", "init", "show", "destroy"}));
    EXPECT_EQ(owner.informs, (std::vector<unsigned short>{INFORM_POLICY_CLOSED}));

    // Without a window to make: the lack is reported and nothing is open.
    dcgViews.createPolicyInfo = nullptr;
    EXPECT_EQ(c.cgListenToInforms(INFORM_OPEN, nullptr), 0);
    EXPECT_EQ(c.window, nullptr);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

} // namespace
