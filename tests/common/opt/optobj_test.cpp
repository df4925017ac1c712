// The options object: defaults, client types and valid modes, partial resets and the process-wide pointer.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/opt/optpriv.h"
#include "common/opt/optvalid.h"
#include "common/mem/vrkmem.h"
#include "common/pol/polset.h"
#include "common/ut/trace.h"
#include "common/ut/vrcore.h"
#include "tests/support/logcapture.h"

namespace {

// Builds options objects for several client types, changes them through statements, setters and
// resets, and checks fields, return codes and heap use afterwards. A guard deletes its object when
// the scope ends, so a failed ASSERT, which returns from the test, still frees it. The guard
// leaves the valid mode at the VALID_COMBINED of a new object, and tests that parse statements set
// VALID_SYSTEM first. Tests that assign the process-wide optionObjectP end with it null, because
// the pointer outlives their objects.
struct ObjectGuard {
    optionObject *object;
    explicit ObjectGuard(cliType_t type) : object(new_optionObject(type, nullptr)) {}
    ~ObjectGuard() { delete_optionObject(object); }
};

TEST(OptObject, Defaults)
{
    ObjectGuard g(CLIENT_BACKUP);
    ASSERT_NE(g.object, nullptr);
    const clientOptions &o = *g.object->optP;
    // Values are widened to long long so that fields of different width and sign fit one table: -1
    // for mfsDevFd, 0xFFFF for revokeRemoteAccess and the character 'D' compare alike. The name
    // tells which row failed.
    struct Case {
        const char *name;
        long long actual;
        long long expected;
    } numbers[] = {
        {"commMethod", o.commMethod, 1},
        {"compressal", o.compressal, 1},
        {"msgMode", o.msgMode, 4},
        {"netbiosBufSize", o.netbiosBufSize, 16384},
        {"netbiosTimeout", o.netbiosTimeout, 60},
        {"passwordAccess", o.passwordAccess, 0},
        {"replace", o.replace, 1},
        {"followsym", o.followsym, 2},
        {"archSymLinkAsFile", o.archSymLinkAsFile, 1},
        {"subdir", o.subdir, 2},
        {"tcpPortNum", o.tcpPortNum, 1500},
        {"shmPortNum", o.shmPortNum, 1510},
        {"tcpWindowSize", o.tcpWindowSize, 32768},
        {"tcpBuffSize", o.tcpBuffSize, 31744},
        {"ipxServerSock0", o.ipxServerSock0, 0x85},
        {"ipxServerSock1", o.ipxServerSock1, 0x22},
        {"ipxBuffSize", o.ipxBuffSize, 16384},
        {"maxTxnByteLimit", o.maxTxnByteLimit, 2097152},
        {"comfirmFileSize", o.comfirmFileSize, 2097152},
        {"maxRetries", o.maxRetries, 4},
        {"doSparseFile", o.doSparseFile, 1},
        {"displayLogo", o.displayLogo, 1},
        {"virutalRootUser", o.virutalRootUser, 1},
        {"dotDirCheck", o.dotDirCheck, 1},
        {"dCPICBufSize", o.dCPICBufSize, 31744},
        {"scheduledRuns", o.scheduledRuns, 10000},
        {"schedLogRetDays", o.schedLogRetDays, 10000},
        {"errorLogRetDays", o.errorLogRetDays, 10000},
        {"schedLogDisposition", o.schedLogDisposition, 'D'},
        {"errorLogDisposition", o.errorLogDisposition, 'D'},
        {"editor", o.editor, 1},
        {"maxCmdRetries", o.maxCmdRetries, 2},
        {"retryPeriod", o.retryPeriod, 20},
        {"querySchedPeriod", o.querySchedPeriod, 12},
        {"schedMode", o.schedMode, 1},
        {"tcpClientPortNum", o.tcpClientPortNum, 1501},
        {"ScrollLines", o.ScrollLines, 20},
        {"filterFS", o.filterFS, 1},
        {"checkThresholds", o.checkThresholds, 5},
        {"reconcileInterval", o.reconcileInterval, 24},
        {"maxThresholdProc", o.maxThresholdProc, 3},
        {"maxReconcileProce", o.maxReconcileProce, 3},
        {"minRecallDaemons", o.minRecallDaemons, 3},
        {"maxRecallDaemons", o.maxRecallDaemons, 20},
        {"migFileExpiration", o.migFileExpiration, 7},
        {"mfsDevFd", o.mfsDevFd, -1},
        {"mfsDevFd2", o.mfsDevFd2, -1},
        {"kernelMessages", o.kernelMessages, 1},
        {"commRestartDuration", o.commRestartDuration, 60},
        {"commRestartInterval", o.commRestartInterval, 15},
        {"NFStimeout", o.NFStimeout, 10},
        {"stubNotify", o.stubNotify, -1},
        {"fastQueryBackup", o.fastQueryBackup, 2},
        {"allowWildcardCh", o.allowWildcardCh, 2},
        {"e2aObjName", o.e2aObjName, 2},
        {"httpPort", o.httpPort, 1581},
        {"httpsPort", o.httpsPort, 0},
        {"revokeRemoteAccess", o.revokeRemoteAccess, 0xFFFF},
        {"compression", o.compression, 0},
        {"date_format", o.date_format, 0},
        {"maxTraceLength", o.maxTraceLength, 0},
        {"schedCompleteAction", o.schedCompleteAction, 0},
    };
    for (const Case &c : numbers) EXPECT_EQ(c.actual, c.expected) << c.name;
    struct Text {
        const char *name;
        const char *actual;
        const char *expected;
    } texts[] = {
        {"language", o.language, "vrcameng.txt"},
        {"pipeName", o.pipeName, "\\PIPE\\VRKSERV"},
        {"netbiosName", o.netbiosName, "ZOMA"},
        {"serverbiosName", o.serverbiosName, "ZOMASERV1"},
        {"servqueueName", o.servqueueName, "\\QUEUES\\ZOMA\\VRKSERV"},
        {"vrkcDefaultCommand", o.vrkcDefaultCommand, "LOOP"},
        {"serverName", o.serverName, ""},
        {"machineName", o.machineName, ""},
    };
    for (const Text &t : texts) EXPECT_STREQ(t.actual, t.expected) << t.name;
    EXPECT_EQ(o.fileInExList, nullptr);
    EXPECT_EQ(o.domainList, nullptr);
    EXPECT_EQ(o.owner, g.object);
    uint32_t mode = 0;
    EXPECT_EQ(optGetValidMode(g.object, &mode), 0);
    EXPECT_EQ(mode, static_cast<uint32_t>(VALID_COMBINED));
    EXPECT_EQ(g.object->privP->source, OPT_SRC_NONE);
    EXPECT_EQ(g.object->privP->environment, 0x04000010u);
    // rowIndex is looked up by option id and yields the row carrying that id. OPT_END itself has a
    // row, so the index must reach one place past the last real option.
    EXPECT_EQ(g.object->privP->rowIndex[OPT_END]->id, OPT_END);
    EXPECT_EQ(g.object->privP->rowIndex[OPT_TCPPORT]->id, OPT_TCPPORT);
}

// The client type given at construction influences the defaults: passwordAccess is 1 here, while
// the same field starts at 0 for CLIENT_BACKUP.
TEST(OptObject, SpaceManagementPromptsByGeneratedPassword)
{
    ObjectGuard g(CLIENT_SPACEMGT);
    ASSERT_NE(g.object, nullptr);
    EXPECT_EQ(g.object->optP->passwordAccess, 1);
}

// Callers name a client type by its number and get the number back, while the private part keeps
// it as a bit.
TEST(OptObject, ClientTypesAndModes)
{
    ObjectGuard g(CLIENT_BACKUP);
    optionObject *o = g.object;
    // 9 is one past the highest accepted type. The refusal must leave the earlier type in place,
    // which the number 0 and the bit 1 read below confirm.
    EXPECT_EQ(optSetClientType(o, 9), 109);
    // Starts at a value that is no type, so the 0 expected below can only come from the getter.
    uint32_t type = 99;
    EXPECT_EQ(optGetClientType(o, &type), 0);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(o->privP->clientType, 1u);
    // The bit is not simply 1 shifted by the type: type 5 gives 0x40 and type 6 gives 0x20, the
    // reverse of what a shift would give. Replacing the mapping with a shift would break these
    // two.
    struct {
        int32_t type;
        uint32_t bit;
    } bits[] = {{0, 0x1}, {1, 0x2}, {2, 0x4}, {3, 0x8}, {4, 0x10}, {5, 0x40}, {6, 0x20}, {7, 0x80}, {8, 0x100}};
    for (auto &b : bits) {
        EXPECT_EQ(optSetClientType(o, b.type), 0);
        EXPECT_EQ(o->privP->clientType, b.bit) << b.type;
    }
    // The setting for any client is the full 16-bit mask, wider than the 0x1FF that the nine
    // single bits make together.
    EXPECT_EQ(optSetClientTypeAny(o), 0);
    EXPECT_EQ(o->privP->clientType, 0xFFFFu);
    // A mode is judged as a whole value: 0x20 alone is refused, yet 255, which contains that bit,
    // is accepted.
    EXPECT_EQ(optSetValidMode(o, 0x20), 109);
    EXPECT_EQ(optSetValidMode(o, 255), 0);
    EXPECT_EQ(optSetValidMode(o, VALID_SYSTEM), 0);
    EXPECT_EQ(optSetValidMode(nullptr, VALID_SYSTEM), 109);
    EXPECT_EQ(optGetShTabP(o), o->shTabP);
    EXPECT_EQ(optGetClientType(nullptr, &type), 109);
}

TEST(OptObject, PartialResetKeepsNamesAndDropsLists)
{
    ObjectGuard g(CLIENT_BACKUP);
    optionObject *o = g.object;
    // Read once and used after both resets, which relies on a reset rewriting the option block in
    // place instead of allocating another.
    clientOptions *v = o->optP;
    strcpy(v->error_log, "/var/log/vrkerror.log");
    strcpy(v->schedLogName, "/var/log/vrksched.log");
    strcpy(v->serverName, "SRV");
    v->msgMode = 0;
    optSetValidMode(o, VALID_SYSTEM);
    ASSERT_EQ(optValidateOptionStr(o, "EXCLUDE /tmp/*", 1, 1), 0);
    ASSERT_NE(v->fileInExList, nullptr);
    // With 0 the reset keeps the two log names, but the server name, the message mode and the
    // include/exclude list return to their defaults.
    ASSERT_EQ(optSetOptionDefaults(o, 0), 0);
    EXPECT_STREQ(v->error_log, "/var/log/vrkerror.log");
    EXPECT_STREQ(v->schedLogName, "/var/log/vrksched.log");
    EXPECT_STREQ(v->serverName, "");
    EXPECT_EQ(v->msgMode, 4);
    EXPECT_EQ(v->fileInExList, nullptr);
    // With 1 the error log name is cleared as well.
    ASSERT_EQ(optSetOptionDefaults(o, 1), 0);
    EXPECT_STREQ(v->error_log, "");
}

// Resets and the deletion free only the texts and lists that were set: the checked heap writes every free of
// a null pointer to the error log, so a run must leave nothing there.
TEST(OptObject, ResetsAndDeletionFreeOnlyWhatWasSet)
{
    // Declared outside the inner block so that capturing is still on when the guard's destructor
    // deletes the object. The log is compared only after that.
    logcapture::LogCapture log;
    {
        ObjectGuard g(CLIENT_BACKUP);
        optSetValidMode(g.object, VALID_SYSTEM);
        // DIRMC comes twice on purpose: the second statement meets a class name that is already
        // set and has to replace it.
        for (const char *statement : {"GROUPS staff", "DIRMC longterm", "DIRMC shortterm"})
            ASSERT_EQ(optValidateOptionStr(g.object, statement, 1, 1), 0) << statement;
        ASSERT_NE(g.object->optP->groups, nullptr);
        ASSERT_NE(g.object->optP->dirMC.mcName, nullptr);
        ASSERT_EQ(optSetOptionDefaults(g.object, 0), 0);
        EXPECT_EQ(g.object->optP->groups, nullptr);
        // The texts are already gone after the first reset, so this one, and the deletion after
        // it, run over null pointers.
        ASSERT_EQ(optSetOptionDefaults(g.object, 1), 0);
    }
    EXPECT_EQ(log.logged(), "");
}

// A node name marked as preparsed outlasts both kinds of reset, including the full one that clears
// the error log name.
TEST(OptObject, PreparsedNodeNameSurvivesReset)
{
    ObjectGuard g(CLIENT_BACKUP);
    strcpy(g.object->optP->machineName, "EARLY");
    // Comes after the name is copied in and before the first reset, which would otherwise return
    // machineName to its empty default.
    optSetPreparsedNodename(g.object);
    ASSERT_EQ(optSetOptionDefaults(g.object, 0), 0);
    EXPECT_STREQ(g.object->optP->machineName, "EARLY");
    ASSERT_EQ(optSetOptionDefaults(g.object, 1), 0);
    EXPECT_STREQ(g.object->optP->machineName, "EARLY");
    // A NODENAME statement after the early one is ignored.
    optSetValidMode(g.object, VALID_SYSTEM);
    // The ignored statement still returns 0, so a caller cannot tell from the return code that the
    // name stayed as it was.
    EXPECT_EQ(optValidateOptionStr(g.object, "NODENAME LATER", 1, 1), 0);
    EXPECT_STREQ(g.object->optP->machineName, "EARLY");
}

TEST(OptObject, CallersBlockAndProcessPointer)
{
    auto *block = new clientOptions;
    // Fills the block with non-zero bytes, so the port 1500 and the null list head below must have
    // been written by the constructor. A list head left at this pattern would be followed as a
    // pointer.
    memset(block, 0x5a, sizeof *block);
    optionObject *o = new_optionObject(CLIENT_API, block);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->optP, block);
    EXPECT_EQ(block->tcpPortNum, 1500);
    EXPECT_EQ(block->fileInExList, nullptr);
    // Zero records that the option block belongs to the caller. Deleting the object therefore
    // leaves the block alone, and the test releases it itself.
    EXPECT_EQ(o->privP->optionsAllocated, 0u);
    optionObjectP = o;
    EXPECT_EQ(optGetThreadOptionObjectP(), o);
    EXPECT_EQ(optGetThreadOptionP(), block);
    // Deleting the object that optionObjectP names also clears that pointer, and the option lookup
    // then yields null instead of reading through a deleted object.
    delete_optionObject(o);
    EXPECT_EQ(optionObjectP, nullptr);
    EXPECT_EQ(optGetThreadOptionP(), nullptr);
    delete block;
    delete_optionObject(nullptr);
}

TEST(OptObject, SlotsAndSourceFlags)
{
    ObjectGuard g(CLIENT_BACKUP);
    optionObject *o = g.object;
    // The object carries pointers to the plain functions, so a call through a slot and a direct
    // call do the same work. The object still has to be passed as the first argument.
    EXPECT_EQ(o->optSetValidMode, &optSetValidMode);
    EXPECT_EQ(o->optValidateOption, &optValidateOption);
    EXPECT_EQ(o->reserved, nullptr);
    o->optSetValidMode(o, VALID_SYSTEM);
    ASSERT_EQ(o->optValidateOptionStr(o, "TCPPORT 1600", 1, OPT_SRC_FILE), 0);
    ASSERT_EQ(o->optValidateOptionStr(o, "TCPPORT 1700", 1, OPT_SRC_SERVER_FORCED), 0);
    uint8_t flags = 0;
    EXPECT_EQ(optGetSourceEntry(o, OPT_TCPPORT, &flags), 1);
    // Source flags accumulate: the forced server value adds its bit to that of the option file and
    // does not erase it.
    EXPECT_EQ(flags, OPT_SRC_FILE | OPT_SRC_SERVER_FORCED);
    // OPT_END marks the end of the ids and has no source entry, which is reported by 0 where a
    // real option gives 1.
    EXPECT_EQ(optGetSourceEntry(o, OPT_END, &flags), 0);
    uint32_t forced = 9;
    EXPECT_EQ(optIsOptServerForced(o, OPT_TCPPORT, &forced), 0);
    EXPECT_EQ(forced, 1u);
    // An option that no source has set is still a valid question: the call succeeds and answers 0.
    // Only an id outside the table gives 400.
    EXPECT_EQ(optIsOptServerForced(o, OPT_TCPWINDOWSIZE, &forced), 0);
    EXPECT_EQ(forced, 0u);
    EXPECT_EQ(optIsOptServerForced(o, OPT_END, &forced), 400);
    // A validation-only call records nothing.
    ASSERT_EQ(o->optValidateOptionStr(o, "TCPWINDOWSIZE 64", 0, OPT_SRC_FILE), 0);
    optGetSourceEntry(o, OPT_TCPWINDOWSIZE, &flags);
    EXPECT_EQ(flags, 0);
}

optionObject *threadObject = nullptr;
// Stands in for a thread context that answers requests by number: 1 asks for the options object,
// and other numbers get null. The callback has no parameter for user data, so the object comes
// from a global.
void *yieldThreadObject(int what) { return what == 1 ? threadObject : nullptr; }

// The lookup prefers the object yielded by the context in the main anchor. It falls back to
// optionObjectP when there is no anchor or when the context yields null.
TEST(OptObject, ThreadObjectFromTheMainAnchor)
{
    ObjectGuard process(CLIENT_BACKUP), thread(CLIENT_API);
    optionObjectP = process.object;
    EXPECT_EQ(optGetThreadOptionObjectP(), process.object); // no anchor
    MainAnchor *anchor = new_MainAnchor();
    ASSERT_NE(anchor, nullptr);
    void *context[4] = {nullptr, nullptr, nullptr, nullptr};
    void *(*yield)(int) = yieldThreadObject;
    // The callback belongs in the fourth slot of the context. Its bytes are copied because a
    // function pointer does not convert implicitly to void*.
    memcpy(&context[3], &yield, sizeof yield);
    ASSERT_EQ(anchorStore(anchor, context, 0), 0);
    EXPECT_EQ(optGetThreadOptionObjectP(), process.object); // the context yields none yet
    threadObject = thread.object;
    EXPECT_EQ(optGetThreadOptionObjectP(), thread.object);
    EXPECT_EQ(optGetThreadOptionP(), thread.object->optP);
    delete_MainAnchor(anchor);
    // The globals are set back to null before the guards delete the objects, so later lookups
    // start again from the state without an anchor.
    GAnchorP = nullptr;
    threadObject = nullptr;
    optionObjectP = nullptr;
}

TEST(OptObject, ErrorRecord)
{
    optError *e = new_optError();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->lineNumber, 0u);
    EXPECT_EQ(e->optErrorReset, &optErrorReset);
    strcpy(e->keyword, "X");
    e->rc = 400;
    // Works in place: the keyword becomes empty and rc zero, while the record stays allocated
    // until it is deleted separately.
    optErrorReset(e);
    EXPECT_STREQ(e->keyword, "");
    EXPECT_EQ(e->rc, 0u);
    delete_optError(e);
    delete_optError(nullptr);
}

} // namespace

namespace {

// The bytes the checked heap holds for its callers, as its validation reports them.
long heapAllocated()
{
    // A trace object is created only when none exists, and only that one is deleted at the end.
    // One set up by somebody else stays in place.
    const bool hadObject = traceObj != nullptr;
    if (!hadObject) new_TraceObject();
    FILE *out = tmpfile();
    // The report goes to a temporary file, so the current trace stream is remembered and put back
    // before the file is closed.
    FILE *saved = trGet();
    trSet(out);
    trStartTracing();
    // The detail class is switched on just for this check and then returns to its former value.
    unsigned char detail = Trace[TR_MEMDETAIL];
    Trace[TR_MEMDETAIL] = 1;
    vrkCheckMemory();
    Trace[TR_MEMDETAIL] = detail;
    trSet(saved);
    // Needed between writing and reading the same stream, and it makes the search start at the top
    // of the report.
    rewind(out);
    // Remains -1 when the report has no total line, which callers can tell from a heap that holds
    // nothing.
    long total = -1;
    char line[512];
    // The offset 24 is the length of the searched text including its final blank, so atol starts
    // at the digits. With several such lines the last one counts.
    while (fgets(line, sizeof line, out))
        if (const char *at = strstr(line, "Total memory allocated: ")) total = atol(at + 24);
    fclose(out);
    if (!hadObject) delete_TraceObject();
    return total;
}

} // namespace

// A heap list of classes goes back whole: the copy groups with their texts, the class texts and the classes.
TEST(OptObject, ManagementClassListIsFreedWhole)
{
    const long before = heapAllocated();
    // Without this a missing report would be taken as a baseline.
    ASSERT_GE(before, 0);
    pmMgmtClass *list = nullptr;
    // Makes three shapes: class 0 has both copy groups and its texts, class 1 lacks the
    // description, and class 2 lacks the backup group. Inserting at the head leaves the order 2,
    // 1, 0.
    for (int i = 0; i < 3; ++i) {
        // Blocks and texts come from the checked heap, whose total is being measured. The block
        // starts zeroed, so members left unset are null, and the freeing function has to accept
        // that.
        auto *mc = static_cast<pmMgmtClass *>(VRK_CALLOC(1, sizeof(pmMgmtClass)));
        ASSERT_NE(mc, nullptr);
        mc->name = VRK_STRDUP(("CLASS" + std::to_string(i)).c_str());
        mc->description = i == 1 ? nullptr : VRK_STRDUP("a class");
        mc->text3070 = VRK_STRDUP("t");
        if (i != 2) {
            mc->backupCG = static_cast<BackupCopyGroup_t *>(VRK_CALLOC(1, sizeof(BackupCopyGroup_t)));
            mc->backupCG->name = VRK_STRDUP("STANDARD");
            mc->backupCG->destination = VRK_STRDUP("BACKUPPOOL");
        }
        mc->archiveCG = static_cast<ArchiveCopyGroup_t *>(VRK_CALLOC(1, sizeof(ArchiveCopyGroup_t)));
        mc->archiveCG->name = VRK_STRDUP("STANDARD");
        mc->next = list;
        list = mc;
    }
    // Shows that the measurement notices these blocks. Otherwise the equality at the end could
    // hold without anything being freed.
    EXPECT_GT(heapAllocated(), before);
    optFreePMMgmtClass(list);
    optFreePMMgmtClass(nullptr);
    EXPECT_EQ(heapAllocated(), before);
}
