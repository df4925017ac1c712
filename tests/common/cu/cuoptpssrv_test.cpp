// The server's option set and policy set end to end: a session signed on to the loopback test server, whose
// answers are built apart from the client's readers, takes its forced and default options and its policy set
// after sign-on and binds files and directories by them; event messages reach the server's client events.
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/com/sesspriv.h"
#include "common/cu/cuoptps.h"
#include "common/fio/fioattr.h"
#include "common/mem/vrkmem.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/opt/optserv.h"
#include "common/opt/optvalid.h"
#include "common/pol/polbind.h"
#include "common/pol/polset.h"
#include "common/unx/psos.h"
#include "common/ut/linklist.h"
#include "common/ut/trace.h"
#include "tests/support/srvclient.h"
#include "tests/support/srvsession.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

const char *kServerPolicy = "DEFINE DOMAIN dom1\n"
                            "DEFINE POLICYSET dom1 ps1\n"
                            "DEFINE MGMTCLASS dom1 ps1 standard\n"
                            "DEFINE MGMTCLASS dom1 ps1 keepmore\n"
                            "DEFINE MGMTCLASS dom1 ps1 archonly\n"
                            "DEFINE COPYGROUP dom1 ps1 standard RETONLY 30\n"
                            "DEFINE COPYGROUP dom1 ps1 standard TYPE ARCHIVE RETVER 365\n"
                            "DEFINE COPYGROUP dom1 ps1 keepmore RETONLY 400 DESTINATION bigpool\n"
                            "DEFINE COPYGROUP dom1 ps1 archonly TYPE ARCHIVE RETVER 3650\n"
                            "ASSIGN DEFMGMTCLASS dom1 ps1 standard\n"
                            "ACTIVATE POLICYSET dom1 ps1\n"
                            "UPDATE NODE node1 DOMAIN dom1\n"
                            "DEFINE CLOPTSET opts\n"
                            "DEFINE CLIENTOPT opts TXNBYTELIMIT 900 FORCE YES\n"
                            "DEFINE CLIENTOPT opts COMPRESSION YES\n"
                            "DEFINE CLIENTOPT opts TCPPORT 1600 FORCE YES\n"
                            "DEFINE CLIENTOPT opts INCLEXCL \"EXCLUDE /tmp/*\"\n"
                            "DEFINE CLIENTOPT opts INCLEXCL \"INCLUDE /srv/* archonly\"\n"
                            "UPDATE NODE node1 CLOPTSET opts\n"
                            "SET OPTIONCHUNK 40\n";

class ServerPolicy : public srvsession::ServerSession {
protected:
    clientOptions *o = nullptr;

    ServerPolicy() { fixtureInit = "REGISTER ADMIN boss bosspw\n"; }
    std::string node() const override { return "NODE1"; }
    // Each test starts the server with its policy and signs on through CheckSession.
    Start atStart() const override { return Start::Nothing; }
    void setOptions(clientOptions *opt) override
    {
        o = opt;
        optSetValidMode(options, VALID_SYSTEM);
    }
    // The server with node NODE1 and the init commands; then a session signed on with the option and policy
    // queries -> CheckSession's result.
    int checkedSignOn(const std::string &init)
    {
        EXPECT_TRUE(startServer(init));
        if (sess) end(sess);
        Sess_o *s = newSession();
        EXPECT_NE(s, nullptr);
        return s ? CheckSession(s, 1) : -1;
    }
    uint8_t sourceOf(uint16_t id)
    {
        uint8_t flags = 0;
        optGetSourceEntry(options, id, &flags);
        return flags;
    }
};

TEST_F(ServerPolicy, OptionsAndPolicySetAfterSignOn)
{
    ASSERT_EQ(optValidateOptionStr(options, "TXNBYTELIMIT 400", 1, 1), 0);
    ASSERT_EQ(optValidateOptionStr(options, "COMPRESSION NO", 1, 1), 0);
    ASSERT_EQ(optValidateOptionStr(options, "INCLUDE /home/.../* KEEPMORE", 1, 1), 0);
    ASSERT_EQ(checkedSignOn(kServerPolicy), 0) << messages.errorLog();

    // A forced value replaces the local one; a default does not; TCPPORT is not the server's to set.
    EXPECT_EQ(o->maxTxnByteLimit, 900 * 1024);
    EXPECT_EQ(sourceOf(OPT_TXNBYTELIMIT), 1 | 4);
    EXPECT_EQ(o->compression, 0u);
    EXPECT_EQ(sourceOf(OPT_COMPRESSION), 1);
    EXPECT_NE(o->tcpPortNum, 1600);

    PolicyObject *pol = sess->sessGetPolicy(sess);
    PolicySetHdr_t *hdr = psqGetPolHdr(pol, 0);
    ASSERT_NE(hdr, nullptr);
    EXPECT_STREQ(hdr->domainName, "DOM1");
    EXPECT_STREQ(hdr->policySetName, "PS1");
    EXPECT_EQ(hdr->mcCount, 3);
    EXPECT_EQ(psqGetMC(pol, "DEFAULT", 0)->id, psqGetMC(pol, "STANDARD", 0)->id);
    EXPECT_STREQ(psqGetMCName(pol, hdr->graceMCId, 0), "<Grace Period>");
    EXPECT_STREQ(psqGetMC(pol, "KEEPMORE", 0)->backupCG->destination, "BIGPOOL");

    // Files: the server's statements are searched before the local one.
    struct Case {
        const char *name;
        uint32_t operation;
        uint8_t state;
        const char *boundClass;
    } cases[] = {
        {"/home/u/a.txt", 0, 1, "KEEPMORE"}, {"/tmp/x", 0, 0, "DEFAULT"},      {"/tmp/x", 3, 2, "DEFAULT"},
        {"/srv/www", 3, 1, "ARCHONLY"},      {"/etc/passwd", 0, 2, "DEFAULT"},
    };
    for (const Case &c : cases) {
        Attrib attrib{};
        pbFileBind(pol, c.name, &attrib, c.operation);
        EXPECT_EQ(pbIncludeState(&attrib), c.state) << c.name << " op " << c.operation;
        ASSERT_NE(attrib.mcP, nullptr) << c.name;
        EXPECT_STREQ(attrib.mcP->name, c.boundClass) << c.name;
        if (c.state != 0) { EXPECT_EQ(attrib.mcId, attrib.mcP->id) << c.name; }
    }
    Attrib archOnly{};
    pbFileBind(pol, "/srv/www", &archOnly, 0);
    EXPECT_EQ(pbIsConsideredExcluded(&archOnly, 0), 1); // a backup of a class without a backup copy group

    // Directories: the longest-kept backup group, and for archives the longest-kept archive group.
    Attrib dir{};
    pbDirBind(pol, &dir, 0);
    EXPECT_STREQ(dir.mcP->name, "KEEPMORE");
    pbDirBind(pol, &dir, 3);
    EXPECT_STREQ(dir.mcP->name, "ARCHONLY");

    ASSERT_TRUE(server.sessionLog(1, "out 19").size() > 0);
    auto log = server.sessionLog(1, "in 160");
    size_t optionAnswers = 0;
    for (const std::string &l : log) optionAnswers += l.rfind("out 163 OptQryResp", 0) == 0;
    EXPECT_GE(optionAnswers, 2u); // the option set came in more than one answer
}

// Options the server names by keyword reach the client under their own option ids and are forced on it.
TEST_F(ServerPolicy, ForcedOptionsByNameReachTheirFields)
{
    const std::string forced = "DEFINE CLOPTSET named\n"
                               "DEFINE CLIENTOPT named CHANGINGRETRIES 1 FORCE YES\n"
                               "DEFINE CLIENTOPT named MAXCMDRETRIES 7 FORCE YES\n"
                               "DEFINE CLIENTOPT named QUIET \"\" FORCE YES\n"
                               "DEFINE CLIENTOPT named RETRYPERIOD 33 FORCE YES\n"
                               "DEFINE CLIENTOPT named SUBDIR YES FORCE YES\n"
                               "UPDATE NODE node1 CLOPTSET named\n";
    ASSERT_EQ(checkedSignOn(std::string(kServerPolicy) + forced), 0) << messages.errorLog();
    struct Case {
        uint16_t id;
        int64_t value, expected;
    };
    const Case cases[] = {
        {OPT_CHANGINGRETRIES, o->maxRetries, 1},
        {OPT_MAXCMDRETRIES, o->maxCmdRetries, 7},
        {OPT_QUIET, o->msgMode, 0},
        {OPT_RETRYPERIOD, o->retryPeriod, 33},
        {OPT_SUBDIR, o->subdir, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.value, c.expected) << "option " << c.id;
        EXPECT_TRUE(sourceOf(c.id) & OPT_SRC_SERVER_FORCED) << "forced by the server, option " << c.id;
    }
}

TEST_F(ServerPolicy, ServerDefaultsFillOnlyWhatIsNotSetLocallyAndAreWithdrawnAtTheNextSignOn)
{
    ASSERT_EQ(optValidateOptionStr(options, "EXCLUDE /local/*", 1, 1), 0);
    ASSERT_EQ(checkedSignOn(kServerPolicy), 0) << messages.errorLog();
    EXPECT_EQ(o->compression, 1u);
    EXPECT_EQ(sourceOf(OPT_COMPRESSION), 2);
    auto statements = [&]() {
        std::vector<std::string> out;
        for (const OptInclExcl *e = o->fileInExList; e; e = e->nextP) out.push_back(e->rawForm);
        return out;
    };
    EXPECT_EQ(statements(), (std::vector<std::string>{"/srv/*", "/tmp/*", "/local/*"}));
    // The node loses its option set; signing on again withdraws the server's statements.
    srvtest::Conn admin(static_cast<unsigned>(server.port()));
    srvtest::signOnAdmin(admin);
    ASSERT_EQ(srvtest::adminCommand(admin, "UPDATE NODE node1 CLOPTSET \"\"").second, 0);
    ASSERT_EQ(Logoff(sess), 0);
    ASSERT_EQ(CheckSession(sess, 1), 0);
    EXPECT_EQ(statements(), (std::vector<std::string>{"/local/*"}));
}

TEST_F(ServerPolicy, NodeWithoutPolicySetCannotSignOnForWork)
{
    EXPECT_EQ(checkedSignOn("DEFINE DOMAIN dom1\n"), 188);
    // The failed query leaves an empty set: no class to bind to.
    EXPECT_EQ(psqGetMC(sess->sessGetPolicy(sess), nullptr, 0), nullptr);
}

TEST_F(ServerPolicy, SpoiltAnswersAreRefused)
{
    struct Case {
        const char *fault;
        int rc;
    } cases[] = {
        {"FAULT MALFORM FIELDPAST VERB PSQryResp\n", 136},
        {"FAULT MALFORM TRUNCATED VERB PSQryResp\n", 136},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        EXPECT_NE(checkedSignOn(std::string(kServerPolicy) + c.fault), 0);
        EXPECT_EQ(psqGetMC(sess->sessGetPolicy(sess), nullptr, 0), nullptr);
        for (const OptInclExcl *e = o->fileInExList; e; e = e->nextP) EXPECT_EQ(e->mcP, nullptr);
    }
}

TEST_F(ServerPolicy, EventsReachTheServer)
{
    ASSERT_EQ(checkedSignOn(std::string(kServerPolicy) + "SET CLIENTEVENTS ALL\n"), 0) << messages.errorLog();
    EXPECT_EQ(cuLogEvent(CU_EV_SERVER, sess, 14999, "KVL1234E"), 0);
    EXPECT_EQ(cuLogEvent(CU_EV_SERVER | CU_EV_HOLD, sess, 14999, "KVL5678E"), 0);
    LinkedList_t *held = SESS_PRIV(sess)->eventList;
    ASSERT_EQ(held->llGetNumItems(held), 1u);
    void *block = held->llGetData(held, held->head);
    ASSERT_EQ(sess->sessFlushEvent(sess), 0);
    VRK_FREE(block); // the session's event list has no destructor for its items
    ASSERT_EQ(sess->sessFlushVerb(sess), 0);
    // The server keeps the events as it reads them, on the session's own thread.
    auto both = [&]() {
        auto lines = server.sessionLog(1);
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string &l) { return l.rfind("in 224 EventLog", 0) == 0; }) == 2;
    };
    for (int waited = 0; !both() && waited < 5000; waited += 20) usleep(20000);
    ASSERT_TRUE(both());
    srvtest::Conn admin(static_cast<unsigned>(server.port()));
    srvtest::signOnAdmin(admin);
    auto [out, rc] = srvtest::adminCommand(admin, "QUERY EVENTS NODE node1");
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("NODE1 14999 "), std::string::npos) << out;
    EXPECT_NE(out.find("'KVL1234E'"), std::string::npos) << out;
    EXPECT_NE(out.find("'KVL5678E'"), std::string::npos) << out;
}

} // namespace
