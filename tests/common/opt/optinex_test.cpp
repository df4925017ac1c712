// Include/exclude, EXCLUDE.DIR, EXCLUDE.FS and DOMAIN lists: order, duplicates, exclusion tests and the local
// file systems of ALL-LOCAL.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "common/fs/fslist.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/opt/optpriv.h"
#include "common/opt/optserv.h"
#include "common/opt/optvalid.h"
#include "tests/support/logcapture.h"

namespace {

struct ObjectGuard {
    optionObject *object;
    ObjectGuard() : object(new_optionObject(CLIENT_BACKUP, nullptr)) { optSetValidMode(object, VALID_SYSTEM); }
    ~ObjectGuard() { delete_optionObject(object); }
};

std::vector<std::string> rawForms(const OptInclExcl *e)
{
    std::vector<std::string> out;
    for (; e; e = e->nextP) out.push_back(std::string(e->mode == IE_INCLUDE ? "I " : "E ") + e->rawForm);
    return out;
}

std::vector<std::string> names(const DomainEntry *e)
{
    std::vector<std::string> out;
    for (; e; e = e->next) out.push_back(e->name);
    return out;
}

TEST(OptInclExcl, LastStatementIsSearchedFirst)
{
    ObjectGuard g;
    optionObject *o = g.object;
    ASSERT_EQ(optValidateOptionStr(o, "EXCLUDE /a/*", 1, 1), 0);
    ASSERT_EQ(optValidateOptionStr(o, "INCLUDE /a/b", 1, 1), 0);
    ASSERT_EQ(optValidateOptionStr(o, "INCLUDE /a/b", 1, 1), 0);        // repeated: dropped
    ASSERT_EQ(optValidateOptionStr(o, "INCLUDE /a/b mgmt2", 1, 1), 0);  // same text and scope: dropped too
    ASSERT_EQ(optValidateOptionStr(o, "EXCLUDE.BACKUP /a/b", 1, 1), 0); // other type: kept
    ASSERT_EQ(optValidateOptionStr(o, "EXCLUDE.FILE.BACKUP /a/b", 1, 1), 0);
    ASSERT_EQ(optValidateOptionStr(o, "INCLUDE \"/a/with blank\" Class1", 1, 4), 0);
    EXPECT_EQ(rawForms(o->optP->fileInExList),
              (std::vector<std::string>{"I /a/with blank", "E /a/b", "I /a/b", "E /a/*"}));
    const OptInclExcl *head = o->optP->fileInExList;
    EXPECT_STREQ(head->mcName, "CLASS1");
    EXPECT_EQ(head->source, 4);
    const OptInclExcl *b = head->nextP->nextP;
    EXPECT_STREQ(b->mcName, "");
    EXPECT_EQ(b->func, IE_ALL);
    EXPECT_EQ(head->nextP->func, IE_BACKUP);
    EXPECT_EQ(head->nextP->mcName, nullptr);
    EXPECT_EQ(o->privP->hitInclExcl, 1u);
}

// Statements without a class, as EXCLUDE always is, are freed without a null free reaching the checked heap,
// which would report it in the error log; so are those a server sent, when they are withdrawn, and directory
// and file-space exclusions, whose text is not kept.
TEST(OptInclExcl, FreedEntriesLeaveTheErrorLogEmpty)
{
    logcapture::LogCapture log;
    {
        ObjectGuard g;
        ASSERT_EQ(optValidateOptionStr(g.object, "EXCLUDE /a/*.tmp", 1, 1), 0);
        ASSERT_EQ(optValidateOptionStr(g.object, "INCLUDE /a/*.txt Texts", 1, 1), 0);
        ASSERT_EQ(optValidateOptionStr(g.object, "EXCLUDE /b/*", 1, OPT_SRC_SERVER_FORCED), 0);
        ASSERT_EQ(optValidateOptionStr(g.object, "EXCLUDE.DIR /c", 1, 1), 0);
        ASSERT_EQ(optValidateOptionStr(g.object, "EXCLUDE.FS /d", 1, 1), 0);
        optTypeFreeOptions(g.object, OPT_SRC_SERVER_FORCED);
        EXPECT_EQ(rawForms(g.object->optP->fileInExList), (std::vector<std::string>{"I /a/*.txt", "E /a/*.tmp"}));
    }
    EXPECT_EQ(log.logged(), "");
}

TEST(OptInclExcl, RefusedPatterns)
{
    ObjectGuard g;
    optionObject *o = g.object;
    const std::string long1024 = "EXCLUDE /" + std::string(1023, 'x');
    struct Case {
        const char *statement;
        int rc;
    } cases[] = {
        {"EXCLUDE /a/[bc", 412},     {"EXCLUDE /a/...x", 148},  {"EXCLUDE /a...b", 149}, {"INCLUDE \"/a/b", 402},
        {"INCLUDE /a/b \"cls", 402}, {"EXCLUDE.DIR /a/[", 412}, {long1024.c_str(), 400},
    };
    for (const Case &c : cases) EXPECT_EQ(optValidateOptionStr(o, c.statement, 1, 1), c.rc) << c.statement;
    EXPECT_EQ(o->optP->fileInExList, nullptr);
    EXPECT_EQ(o->optP->dirExList, nullptr);
    // In the user option file include/exclude statements are not options.
    optSetValidMode(o, VALID_USER);
    EXPECT_EQ(optValidateOptionStr(o, "EXCLUDE /a", 1, 1), 400);
}

TEST(OptInclExcl, FileSpaceAndDirectoryExclusions)
{
    ObjectGuard g;
    optionObject *o = g.object;
    EXPECT_EQ(optCheckFsExclude(o, "/home"), 3);
    ASSERT_EQ(optValidateOptionStr(o, "EXCLUDE.FS /ho*", 1, 2), 0);
    ASSERT_EQ(optValidateOptionStr(o, "EXCLUDE.DIR /proc", 1, 1), 0);
    ASSERT_EQ(optValidateOptionStr(o, "EXCLUDE.DIR /proc", 1, 1), 0); // these lists keep repeats
    EXPECT_EQ(optCheckFsExclude(o, "/home"), 0);
    EXPECT_EQ(optCheckFsExclude(o, "/usr"), 3);
    EXPECT_EQ(optCheckFsExclude(o, std::string(2000, '/').c_str()), 3);
    EXPECT_EQ(o->optP->fsExList->source, 2);
    ASSERT_NE(o->optP->dirExList, nullptr);
    EXPECT_NE(o->optP->dirExList->nextP, nullptr);
    EXPECT_EQ(o->optP->fileInExList, nullptr);
    EXPECT_EQ(o->privP->hitInclExcl, 0u);
}

TEST(OptDomain, ExplicitNamesThenLocalFileSystems)
{
    fsSetMountTablePath(VRK_SOURCE_DIR "/tests/common/opt/fixture/mounts");
    ObjectGuard g;
    optionObject *o = g.object;
    optionObjectP = o;         // the mount list asks the process's options for EXCLUDE.FS
    optSetFSLister(GetFSList); // as the file layer does when it starts
    ASSERT_EQ(optValidateOptionStr(o, "DOMAIN /home,/usr", 1, 1), 0);
    ASSERT_EQ(optValidateOptionStr(o, "DOMAIN /home all-local /ignored", 1, 1), 0);
    EXPECT_EQ(o->privP->gotAllLocal, 1u);
    EXPECT_EQ(names(o->optP->domainList), (std::vector<std::string>{"/home", "/usr"}));
    // What the system-file reader does once every option is read.
    DomainEntry *last = o->optP->domainList->next;
    o->privP->LastNotAllLocal = last;
    ASSERT_EQ(optGetLocalFS(o), 0);
    o->privP->localAdded = 1;
    EXPECT_EQ(names(o->optP->domainList), (std::vector<std::string>{"/home", "/usr", "/", "/data disk"}));
    EXPECT_EQ(optFSNotAllLocal(o, "/home"), 1);
    EXPECT_EQ(optFSNotAllLocal(o, "/usr"), 1);
    EXPECT_EQ(optFSNotAllLocal(o, "/data disk"), 0);
    EXPECT_EQ(optRefreshLocal(o), 1);
    // Refreshing replaces only the local part.
    ASSERT_EQ(optGetLocalFS(o), 0);
    EXPECT_EQ(names(o->optP->domainList), (std::vector<std::string>{"/home", "/usr", "/", "/data disk"}));
    fsSetMountTablePath(VRK_SOURCE_DIR "/no/such/table");
    ASSERT_EQ(optGetLocalFS(o), 0);
    EXPECT_EQ(names(o->optP->domainList), (std::vector<std::string>{"/home", "/usr"}));
    fsSetMountTablePath(nullptr);
    optSetFSLister(nullptr);
}

TEST(OptDomain, AllLofsAndEmptyValue)
{
    ObjectGuard g;
    optionObject *o = g.object;
    EXPECT_EQ(optValidateOptionStr(o, "DOMAIN ALL-LOFS", 1, 1), 0);
    EXPECT_EQ(o->optP->allLofs, 1u);
    EXPECT_EQ(o->optP->domainList, nullptr);
    EXPECT_EQ(optValidateOptionStr(o, "DOMAIN", 1, 1), 109);
    EXPECT_EQ(optValidateOptionStr(o, "DOMAIN \"/a b", 1, 1), 402);
}

} // namespace
