// The preferences model over a user option file and a system option file with the stanza of srv1: one table of
// the value mappings (the preference an option line gives, its mask, and the line a change writes, into which
// file); saves in sequence (unchanged values write nothing, COMPRESSALWAYS waits for COMPRESSION, the prompted
// schedule block is written every time); the read-only controls (a read-only system file, an option the server
// forces); and failed saves, which change no file, say why, and leave the preferences to be saved again.
#include <gtest/gtest.h>
#include "client/comgui/optcommon.h"
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/opt/optserv.h"
#include "tests/support/optfiledir.h"

namespace fs = std::filesystem;
using vrktest::inodeOf;
using vrktest::readText;

namespace {

const std::string kSystemHead = "SERVERNAME srv1\n   TCPSERVERADDRESS 127.0.0.1\n";
const std::string kUserHead = "SERVERNAME srv1\n";

struct DataFree {
    void operator()(optCommonGuiData *d) const { VRK_FREE(d); }
};
using Data = std::unique_ptr<optCommonGuiData, DataFree>;

class Preferences : public ::testing::Test {
protected:
    vrktest::OptionFileDir dirs;
    optError *error = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(dirs.ok());
        SetMsgLoggingMode(0);
        error = new_optError();
        ASSERT_NE(error, nullptr);
    }
    void TearDown() override
    {
        dirs.superUserAgain();
        delete_optError(error);
    }
    fs::path sys() const { return dirs.system(); }
    fs::path opt() const { return dirs.user(); }
    void files(const std::string &systemLines, const std::string &userLines)
    {
        vrktest::writeText(sys(), kSystemHead + systemLines);
        vrktest::writeText(opt(), kUserHead + userLines);
    }
    void ordinaryUser(bool systemWritable, bool systemDirWritable)
    {
        ASSERT_TRUE(dirs.ordinaryUser(systemWritable, systemDirWritable));
    }
    void superUserAgain() { dirs.superUserAgain(); }
    Data read(optionCommonClass &model)
    {
        Data d(model.getCommonGuiData(error));
        EXPECT_NE(d, nullptr) << error->rc << " " << error->fileName << ":" << error->lineNumber << " " << error->line;
        return d;
    }
};

using Show = std::function<std::string(const optCommonGuiData &)>;
using Change = std::function<void(optCommonGuiData &)>;

// The mask byte of an option's preference; OPT_END stands for TCPNODELAY, which has no option id here.
uint8_t maskOf(const optCommonGuiData &d, uint16_t option)
{
    if (option == OPT_END) return d.tcpNoDelay.mask;
    for (const optOffsetEntry *e = optOffsetTable; e->optionId; ++e)
        if (e->optionId == option) return *(reinterpret_cast<const uint8_t *>(&d) + e->maskOffset);
    ADD_FAILURE() << "no mask of option " << option;
    return 0xff;
}

std::string num(long v) { return std::to_string(v); }
std::string frame(const optLogFrame &f) { return num(f.pruned) + "/" + num(f.retentionDays) + "/" + num(f.save); }

struct Mapping {
    char file;         // 'S' the stanza of srv1, 'U' the user option file
    uint16_t option;   // whose mask byte is checked
    const char *line;  // the option's line in that file, "" when the option is left at its default
    Show show;         // the preference as derived
    const char *shown; // ... expected
    uint8_t mask;      // the preference's mask byte
    Change change;     // the user's edit
    const char *wrote; // the line the save leaves in place of `line` (or adds), "" for none, "-" removed
};

TEST_F(Preferences, ValueMappings)
{
    // Masks: 16 the option file set it, 32 the user file takes it, 64 the system file.
    const Mapping rows[] = {
        // Units: kilobytes both ways, rounded up where the option layer stores a byte short.
        {'S', OPT_TXNBYTELIMIT, "TXNBYTELIMIT 25000", [](auto &d) { return num(d.kBytesPerTrans.value); }, "25000",
         0x50, [](auto &) {}, ""},
        {'S', OPT_TXNBYTELIMIT, "TXNBYTELIMIT 25000", [](auto &d) { return num(d.kBytesPerTrans.value); }, "25000",
         0x50, [](auto &d) { d.kBytesPerTrans.value = 30000; }, "TXNBYTELIMIT 30000"},
        {'S', OPT_TXNBYTELIMIT, "TXNBYTELIMIT 2097152", [](auto &d) { return num(d.kBytesPerTrans.value); }, "2097152",
         0x50, [](auto &) {}, ""},
        {'S', OPT_TCPBUFFSIZE, "TCPBUFFSIZE 512", [](auto &d) { return num(d.tcpBufferSize.value); }, "512", 0x50,
         [](auto &d) { d.tcpBufferSize.value = 256; }, "TCPBUFFSIZE 256"},
        {'S', OPT_TCPWINDOWSIZE, "", [](auto &d) { return num(d.tcpWindowSize.value); }, "32", 0x40,
         [](auto &d) { d.tcpWindowSize.value = 128; }, "TCPWINDOWSIZE 128"},
        {'S', OPT_TCPPORT, "TCPPORT 1500", [](auto &d) { return num(d.tcpPort.value); }, "1500", 0x50,
         [](auto &d) { d.tcpPort.value = 1600; }, "TCPPORT 1600"},
        {'S', OPT_COMMRESTARTINTERVAL, "COMMRESTARTINTERVAL 60000",
         [](auto &d) { return num(d.restartInterval.value); }, "60000", 0x50,
         [](auto &d) { d.restartInterval.value = 15; }, "COMMRESTARTINTERVAL 15"},
        {'S', OPT_MAXCMDRETRIES, "MAXCMDRETRIES 3", [](auto &d) { return num(d.maxCmdRetries.value); }, "3", 0x50,
         [](auto &d) { d.maxCmdRetries.value = 5; }, "MAXCMDRETRIES 5"},
        // Retention forms.
        {'S', OPT_ERRORLOGRETENTION, "ERRORLOGRETENTION N", [](auto &d) { return frame(d.errorLogFrame); }, "0/0/0",
         0x50,
         [](auto &d) { d.errorLogFrame.pruned = 1, d.errorLogFrame.retentionDays = 30, d.errorLogFrame.save = 1; },
         "ERRORLOGRETENTION 30 S"},
        {'S', OPT_ERRORLOGRETENTION, "ERRORLOGRETENTION 30 S", [](auto &d) { return frame(d.errorLogFrame); }, "1/30/1",
         0x50, [](auto &d) { d.errorLogFrame.save = 0; }, "ERRORLOGRETENTION 30"},
        {'S', OPT_SCHEDLOGRETENTION, "SCHEDLOGRETENTION 7", [](auto &d) { return frame(d.scheduleLogFrame); }, "1/7/0",
         0x50, [](auto &d) { d.scheduleLogFrame.pruned = 0; }, "SCHEDLOGRETENTION N"},
        // Flags and choices.
        {'U', OPT_TAPEPROMPT, "TAPEPROMPT YES", [](auto &d) { return num(d.promptBeforeMount.value); }, "1", 0x30,
         [](auto &d) { d.promptBeforeMount.value = 0; }, "TAPEPROMPT NO"},
        {'S', OPT_COMPRESSION, "COMPRESSION NO", [](auto &d) { return num(d.compress.value); }, "0", 0x50,
         [](auto &d) { d.compress.value = 1; }, "COMPRESSION YES"},
        {'U', OPT_REPLACE, "REPLACE ALL",
         [](auto &d) { return num(d.replaceRadio.value) + num(d.replaceReadOnlyFiles); }, "21", 0x30,
         [](auto &d) { d.replaceReadOnlyFiles = 0; }, "REPLACE YES"},
        {'U', OPT_REPLACE, "REPLACE NO",
         [](auto &d) { return num(d.replaceRadio.value) + num(d.replaceReadOnlyFiles); }, "10", 0x30,
         [](auto &d) { d.replaceRadio.value = REPLACE_RADIO_PROMPT; }, "REPLACE PROMPT"},
        {'U', OPT_REPLACE, "", [](auto &d) { return num(d.replaceRadio.value); }, "0", 0x20,
         [](auto &d) { d.replaceRadio.value = REPLACE_RADIO_YES, d.replaceReadOnlyFiles = 1; }, "REPLACE ALL"},
        {'S', OPT_COMMMETHOD, "COMMMETHOD TCPIP",
         [](auto &d) { return num(d.protocol.value) + num(d.methodAvailable[0]); }, "01", 0x50,
         [](auto &d) { d.protocol.value = 7; }, "COMMMETHOD TCPIP"},
        {'U', OPT_LANGUAGE, "LANGUAGE german", [](auto &d) { return num(d.language.value); }, "1", 0x30,
         [](auto &d) { d.language.value = 10; }, "LANGUAGE bportuguese"},
        {'U', OPT_DATEFORMAT, "DATEFORMAT 3", [](auto &d) { return num(d.dateFormat.value); }, "2", 0x30,
         [](auto &d) { d.dateFormat.value = 4; }, "DATEFORMAT 5"},
        {'U', OPT_TIMEFORMAT, "TIMEFORMAT 2", [](auto &d) { return num(d.timeFormat.value); }, "1", 0x30,
         [](auto &d) { d.timeFormat.value = 9; }, "TIMEFORMAT 1"},
        {'U', OPT_NUMBERFORMAT, "NUMBERFORMAT 6", [](auto &d) { return num(d.numberFormat.value); }, "5", 0x30,
         [](auto &d) { d.numberFormat.value = 0; }, "NUMBERFORMAT 1"},
        // Texts: quoted or not, emptied texts that are written and those that are not.
        {'S', OPT_NODENAME, "NODENAME alpha", [](auto &d) { return std::string(d.nodeName.value); }, "ALPHA", 0x50,
         [](auto &d) { d.nodeName.value[0] = '\0'; }, "-"},
        {'S', OPT_NODENAME, "", [](auto &d) { return num(d.nodeName.size); }, "65", 0x40,
         [](auto &d) { strcpy(d.nodeName.value, "BETA"); }, "NODENAME BETA"},
        {'U', OPT_BOOKS, "", [](auto &d) { return std::string(d.bookReader.value); }, "", 0x20,
         [](auto &d) { strcpy(d.bookReader.value, "xpdf manual.pdf"); }, "BOOKS \"xpdf manual.pdf\""},
        {'S', OPT_PRESCHEDULECMD, "PRESCHEDULECMD \"echo hi\"",
         [](auto &d) { return std::string(d.preScheduleCmd.value); }, "echo hi", 0x50,
         [](auto &d) { d.preScheduleCmd.value[0] = '\0'; }, "PRESCHEDULECMD \"\""},
        {'S', OPT_POSTSCHEDULECMD, "POSTSCHEDULECMD 'say \"done\"'",
         [](auto &d) { return std::string(d.postScheduleCmd.value); }, "say \"done\"", 0x50,
         [](auto &d) { strcpy(d.postScheduleCmd.value, "say \"ok\""); }, "POSTSCHEDULECMD 'say \"ok\"'"},
        {'S', OPT_TCPSERVERADDRESS, "", [](auto &d) { return std::string(d.tcpServerAddress.value); }, "127.0.0.1",
         0x50, [](auto &d) { d.tcpServerAddress.value[0] = '\0'; }, ""},
        {'S', OPT_SYMBOLICDESTINATION, "SYMBOLICDESTINATION ABC",
         [](auto &d) { return std::string(d.cpicSymbolicDest.value); }, "ABC", 0x50, [](auto &) {}, ""},
        {'S', OPT_TPNAME, "TPNAME tp1", [](auto &d) { return std::string(d.cpicTpName.value); }, "tp1", 0x50,
         [](auto &d) { d.cpicTpName.value[0] = '\0'; }, "TPNAME "},
        // Read-only: this system's option table has no TCPNODELAY (its mask is checked by OPT_END).
        {'S', OPT_END, "", [](auto &d) { return num(d.tcpNoDelay.value); }, "0", 0x00,
         [](auto &d) { d.tcpNoDelay.value = 1; }, ""},
    };
    for (const Mapping &r : rows) {
        SCOPED_TRACE(std::string(1, r.file) + " '" + r.line + "'");
        const bool system = r.file == 'S';
        const std::string line = r.line;
        // The stanza's lines are indented, the user file's are not.
        const std::string indent = system ? "   " : "";
        const std::string inFile = line.empty() ? "" : indent + line + "\n";
        files(system ? inFile : "", system ? "" : inFile);
        const std::string sysBefore = readText(sys()), optBefore = readText(opt());

        optionCommonClass model(bTrue, nullptr);
        Data d = read(model);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(r.show(*d), r.shown);
        EXPECT_EQ(maskOf(*d, r.option), r.mask);
        r.change(*d);
        ASSERT_EQ(model.setCommonGuiData(d.get()), 1) << model.failedLine;

        std::string wrote = r.wrote;
        std::string expectSys = sysBefore, expectOpt = optBefore;
        std::string &expect = system ? expectSys : expectOpt;
        const std::string head = system ? kSystemHead : kUserHead;
        if (wrote == "-") expect = head;
        else if (!wrote.empty() && !line.empty()) expect = head + indent + wrote + "\n";
        else if (!wrote.empty() && system) expect = "SERVERNAME srv1\n" + wrote + "\n   TCPSERVERADDRESS 127.0.0.1\n";
        else if (!wrote.empty()) expect = head + wrote + "\n";
        EXPECT_EQ(readText(sys()), expectSys);
        EXPECT_EQ(readText(opt()), expectOpt);
    }
}

} // namespace

namespace {

TEST_F(Preferences, UnchangedValuesWriteNothingAndCompressAlwaysWaitsForCompression)
{
    files("   COMPRESSION NO\n", "COMPRESSALWAYS NO\n");
    const ino_t sysInode = inodeOf(sys()), optInode = inodeOf(opt());
    optionCommonClass model(bTrue, nullptr);
    Data d = read(model);
    ASSERT_NE(d, nullptr);

    // Nothing changed, or only COMPRESSALWAYS while compression stays off: no line, no file rewritten.
    EXPECT_EQ(model.setCommonGuiData(d.get()), 1);
    d->continueCompress.value = 1;
    EXPECT_EQ(model.setCommonGuiData(d.get()), 1);
    EXPECT_EQ(inodeOf(sys()), sysInode);
    EXPECT_EQ(inodeOf(opt()), optInode);
    EXPECT_EQ(readText(opt()), kUserHead + "COMPRESSALWAYS NO\n");

    // Compression switched on in a later save writes both lines, each into its own file.
    d->compress.value = 1;
    EXPECT_EQ(model.setCommonGuiData(d.get()), 1);
    EXPECT_EQ(readText(sys()), kSystemHead + "   COMPRESSION YES\n");
    EXPECT_EQ(readText(opt()), kUserHead + "COMPRESSALWAYS YES\n");

    // A second save of the same values writes nothing again.
    const ino_t written = inodeOf(sys());
    EXPECT_EQ(model.setCommonGuiData(d.get()), 1);
    EXPECT_EQ(inodeOf(sys()), written);

    // The diagnostic dump names every page and shows the values with their masks.
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    model.printCommonGuiData(out, d.get());
    fclose(out);
    std::string dump(text, size);
    free(text);
    for (const char *page : {"General", "Scheduler", "Backup", "Communication", "Restore", "National language"})
        EXPECT_NE(dump.find(page), std::string::npos) << page;
    EXPECT_NE(dump.find("compress             1 (mask 0x50)"), std::string::npos) << dump;
}

TEST_F(Preferences, PromptedScheduleIsWrittenOnEverySave)
{
    files("   SCHEDMODE PROMPTED\n   TCPCLIENTADDRESS client.example\n", "");
    optionCommonClass model(bTrue, nullptr);
    Data d = read(model);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->scheduleMode.value, SCHEDULE_RADIO_PROMPTED);
    EXPECT_STREQ(d->tcpClientAddress.value, "CLIENT.EXAMPLE");

    // Nothing changed on the scheduler page, and still the address and the mode are written.
    const ino_t before = inodeOf(sys());
    EXPECT_EQ(model.setCommonGuiData(d.get()), 1);
    EXPECT_NE(inodeOf(sys()), before);
    EXPECT_EQ(readText(sys()), kSystemHead + "   SCHEDMODE PROMPTED\n   TCPCLIENTADDRESS CLIENT.EXAMPLE\n");

    // Back to polling with another period: the period line first, then the mode.
    d->scheduleMode.value = SCHEDULE_RADIO_POLLING;
    d->queryHours.value = 8;
    EXPECT_EQ(model.setCommonGuiData(d.get()), 1);
    EXPECT_EQ(readText(sys()), "SERVERNAME srv1\nQUERYSCHEDPERIOD 8\n   TCPSERVERADDRESS 127.0.0.1\n"
                               "   SCHEDMODE POLLING\n   TCPCLIENTADDRESS CLIENT.EXAMPLE\n");
}

TEST_F(Preferences, ReadOnlySystemFileLeavesOnlyUserPreferencesWritable)
{
    files("   NODENAME alpha\n", "TAPEPROMPT YES\n");
    const std::string sysBefore = readText(sys());
    ordinaryUser(false, true);
    optionCommonClass model(bTrue, nullptr);
    Data d = read(model);
    ASSERT_NE(d, nullptr);
    for (const optOffsetEntry *e = optOffsetTable; e->optionId; ++e) {
        const uint8_t mask = *(reinterpret_cast<const uint8_t *>(d.get()) + e->maskOffset);
        const optionTableEntry *row = optFindTableEntry(e->optionId);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(mask & OPTPREF_WRITABLE, (row->validMode & VALID_USER) ? OPTPREF_USER_FILE : 0) << e->optionId;
    }
    d->nodeName.value[0] = '\0';
    d->compress.value = 1;
    d->tcpPort.value = 1700;
    d->promptBeforeMount.value = 0;
    EXPECT_EQ(model.setCommonGuiData(d.get()), 1);
    superUserAgain();
    EXPECT_EQ(readText(sys()), sysBefore);
    EXPECT_EQ(readText(opt()), kUserHead + "TAPEPROMPT NO\n");
}

TEST_F(Preferences, OptionForcedByTheServerIsReadOnly)
{
    files("   COMPRESSION NO\n", "");
    optionObject *running = new_optionObject(CLIENT_BACKUP, nullptr);
    ASSERT_NE(running, nullptr);
    char yes[] = "YES";
    ASSERT_EQ(optApplyServerOption(running, OPT_COMPRESSION, yes, 1), 0);
    optionObject *saved = optionObjectP;
    optionObjectP = running;
    {
        optionCommonClass model(bTrue, nullptr);
        Data d = read(model);
        ASSERT_NE(d, nullptr);
        // The value the option files hold, and not writable though the system file names it.
        EXPECT_EQ(d->compress.value, 0);
        EXPECT_EQ(d->compress.mask, OPT_SRC_LOCAL2);
        EXPECT_EQ(d->continueCompress.mask & OPTPREF_WRITABLE, OPTPREF_USER_FILE);
        d->compress.value = 1;
        EXPECT_EQ(model.setCommonGuiData(d.get()), 1);
        EXPECT_EQ(readText(sys()), kSystemHead + "   COMPRESSION NO\n");
    }
    optionObjectP = saved;
    delete_optionObject(running);
}

TEST_F(Preferences, FailedSaveChangesNoFileAndIsTriedAgain)
{
    files("   TCPPORT 1500\n", "TAPEPROMPT YES\n");
    const std::string sysBefore = readText(sys()), optBefore = readText(opt());
    optionCommonClass model(bTrue, nullptr);
    Data d = read(model);
    ASSERT_NE(d, nullptr);

    // A line the option layer refuses ends the save before any file is written.
    d->promptBeforeMount.value = 0;
    d->tcpPort.value = 99;
    EXPECT_EQ(model.setCommonGuiData(d.get()), 0);
    EXPECT_EQ(model.failure, OPTSAVE_LINE_REJECTED);
    EXPECT_STREQ(model.failedLine, "TCPPORT 99");
    EXPECT_EQ(readText(sys()), sysBefore);
    EXPECT_EQ(readText(opt()), optBefore);
    // Mended, the next save writes both lines: TAPEPROMPT, set before the failure, still counts as changed.
    d->tcpPort.value = 1600;
    EXPECT_EQ(model.setCommonGuiData(d.get()), 1);
    EXPECT_EQ(model.failure, OPTSAVE_OK);
    EXPECT_EQ(readText(sys()), kSystemHead + "   TCPPORT 1600\n");
    EXPECT_EQ(readText(opt()), kUserHead + "TAPEPROMPT NO\n");

    // The system file's directory takes no new file: the user file is written, the system file stays.
    d->tcpPort.value = 1700;
    d->promptBeforeMount.value = 1;
    ordinaryUser(true, false);
    EXPECT_EQ(model.setCommonGuiData(d.get()), 0);
    EXPECT_EQ(model.failure, OPTSAVE_WRITE_FAILED);
    EXPECT_EQ(std::string(model.failedPath), sys().string());
    EXPECT_EQ(model.failedErrno, EACCES);
    superUserAgain();
    EXPECT_EQ(readText(sys()), kSystemHead + "   TCPPORT 1600\n");
    EXPECT_EQ(readText(opt()), kUserHead + "TAPEPROMPT YES\n");
    // Once the directory takes files again, the same save without an edit writes the system file's line.
    EXPECT_EQ(model.setCommonGuiData(d.get()), 1);
    EXPECT_EQ(readText(sys()), kSystemHead + "   TCPPORT 1700\n");

    // The user option file went away after the notebook read it: it is not created again.
    fs::remove(opt());
    d->promptBeforeMount.value = 0;
    EXPECT_EQ(model.setCommonGuiData(d.get()), 0);
    EXPECT_EQ(model.failure, OPTSAVE_NOT_WRITABLE);
    EXPECT_EQ(std::string(model.failedPath), opt().string());
    EXPECT_FALSE(fs::exists(opt()));
}

TEST_F(Preferences, OptionFileErrorGivesNoRecord)
{
    files("   TCPPORT 99\n", "");
    optionCommonClass model(bTrue, nullptr);
    EXPECT_EQ(model.getCommonGuiData(error), nullptr);
    EXPECT_NE(error->rc, 0u);
    EXPECT_EQ(std::string(error->fileName), sys().string());
    EXPECT_EQ(model.setCommonGuiData(nullptr), 0);
}

} // namespace
