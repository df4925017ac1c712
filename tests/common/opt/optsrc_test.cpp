// Option sources: a fixture directory (system file with two stanzas, user file, include/exclude file and the
// environment variables) read as the command-line client reads it and checked through the option display;
// the readers' error codes and error records for bad files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "common/nls/nlmsg.h"
#include "common/opt/optdisp.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "common/opt/optvalid.h"
#include "common/ut/trace.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, not a failure, so a missing fixture only
// shows up in the comparisons made later.
std::string readFile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held before. The text goes out by its length and in binary mode, so a
// zero byte inside it reaches the file too.
void writeFile(const fs::path &p, const std::string &text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. Turning "@DIR@/log" into "/tmp/vrkoptAbCdEf/log" moves the
    // position from 0 to 17. The searched text must not be empty, because an empty one matches at
    // every position and the loop would not end.
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

class OptSources : public ::testing::Test {
protected:
    fs::path dir;
    // Both pointers start as null because gtest runs TearDown even after an ASSERT in SetUp has
    // failed, possibly before either object was created.
    optionObject *object = nullptr;
    optError *error = nullptr;

    void SetUp() override
    {
        // mkdtemp writes the generated name over the six X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/vrkoptXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directory(dir / "log");
        // The three variables have to be in place before optEnvVarInit at the end of SetUp, which
        // fills paths such as vr_dir and error_log from them. setenv copies its arguments, so the
        // temporary strings may go away after each call.
        setenv("VRK_DIR", dir.c_str(), 1);
        setenv("VRK_LOG", (dir / "log/").c_str(), 1);
        setenv("VRK_CONFIG", (dir / "vrk.opt").c_str(), 1);
        SetMsgLoggingMode(0);
        object = new_optionObject(CLIENT_BACKUP, nullptr);
        error = new_optError();
        ASSERT_NE(object, nullptr);
        ASSERT_NE(error, nullptr);
        ASSERT_EQ(optEnvVarInit(object), 0);
    }
    void TearDown() override
    {
        delete_optError(error);
        delete_optionObject(object);
        unsetenv("VRK_DIR");
        unsetenv("VRK_LOG");
        unsetenv("VRK_CONFIG");
        fs::remove_all(dir);
    }
    void copyFixture()
    {
        for (const char *name : {"vrk.sys", "vrk.opt", "inclexcl.txt"}) {
            // The fixture files hold @DIR@ where a path belongs, because the directory name
            // differs in each run. display() makes the opposite replacement, which lets its text
            // be compared with a fixed file.
            std::string text = readFile(fs::path(VRK_SOURCE_DIR) / "tests/common/opt/fixture" / name);
            writeFile(dir / name, replaceAll(text, "@DIR@", dir.string()));
        }
    }
    // With a null path the user file is the one VRK_CONFIG names at the time of the call. A test
    // can therefore redirect it with setenv alone, without running optEnvVarInit again.
    int user() { return optProcessOptions(object, OPT_SOURCE_USER, nullptr, OPT_SRC_FILE, error); }
    int system() { return optProcessOptions(object, OPT_SOURCE_SYSTEM, nullptr, OPT_SRC_FILE, error); }
    // Captures what the option display writes through the trace by pointing the trace at a
    // temporary stream, then reads that stream back as a string. It creates and deletes the trace
    // object itself, so a test must not hold one of its own across the call.
    std::string display()
    {
        new_TraceObject();
        FILE *out = tmpfile();
        trSet(out);
        optDisplay(object);
        optDispInclExclList(object, nullptr);
        // The trace is detached before the stream is read and closed, so it keeps no pointer to a
        // closed FILE.
        trSet(nullptr);
        // C streams need a flush or a repositioning between writing and reading.
        fflush(out);
        rewind(out);
        std::string text;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
        fclose(out);
        delete_TraceObject();
        return replaceAll(text, dir.string(), "@DIR@");
    }
};

TEST_F(OptSources, FixtureDirectoryGivesTheExpectedOptions)
{
    copyFixture();
    EXPECT_STREQ(object->optP->vr_dir, dir.c_str());
    EXPECT_EQ(std::string(object->optP->error_log), (dir / "log/vrkerror.log").string());
    // The user file is read first because it may name the server, and that name decides which
    // stanza of the system file is taken.
    ASSERT_EQ(user(), 0) << error->fileName << ":" << error->lineNumber;
    // The command line would be validated here, in the user mode the user file leaves.
    ASSERT_EQ(optValidateOptionStr(object, "SUBDIR yes", 1, OPT_SRC_FILE), 0);
    ASSERT_EQ(system(), 0) << error->fileName << ":" << error->lineNumber << " " << error->line;
    const clientOptions &o = *object->optP;
    EXPECT_STREQ(o.serverName, "BETA");
    EXPECT_STREQ(o.migrateServerName, "ALPHA");
    EXPECT_STREQ(o.curVerifier, "SECRETPW");
    EXPECT_EQ(o.tcpPortNum, 1700);
    // Starts at zero so that a call that stored nothing would not pass as VALID_USER by chance.
    uint32_t mode = 0;
    optGetValidMode(object, &mode);
    EXPECT_EQ(mode, static_cast<uint32_t>(VALID_USER));
    // The comparison is for equality, not for a single bit: the port must come from an option file
    // and from no other source.
    uint8_t flags = 0;
    optGetSourceEntry(object, OPT_TCPPORT, &flags);
    EXPECT_EQ(flags, OPT_SRC_FILE);

    std::string expected = readFile(fs::path(VRK_SOURCE_DIR) / "tests/common/opt/fixture/display.txt");
    // The whole display is compared byte for byte, so a change in wording, spacing or order of the
    // display also needs a change in display.txt.
    EXPECT_EQ(display(), expected);
}

TEST_F(OptSources, DumpsNeverShowThePassword)
{
    copyFixture();
    ASSERT_EQ(user(), 0);
    ASSERT_EQ(system(), 0);
    FILE *out = tmpfile();
    optPrintOptions(object, out);
    optPrintPrivateData(object, out);
    fflush(out);
    rewind(out);
    std::string text(65536, '\0');
    // The string is cut to the count fread returned, so the searches run over dumped text and not
    // over the zero bytes it was filled with.
    text.resize(fread(text.data(), 1, text.size(), out));
    fclose(out);
    EXPECT_EQ(text.find("SECRETPW"), std::string::npos);
    // These positive checks keep the test honest: an empty dump would also lack the password, so
    // the masked field and ordinary options have to be found as well.
    EXPECT_NE(text.find("curVerifier       >****<"), std::string::npos);
    EXPECT_NE(text.find("tcpPortNum        1700"), std::string::npos);
    EXPECT_NE(text.find("rawForm"), std::string::npos);
}

// One run of the readers over literal file contents. The return code is compared in each case,
// while a zero line or a null keyword or server means that this detail is not checked.
struct FileCase {
    const char *name;
    const char *user; // null: no user file
    // If the text is empty, the system file is written but system() is not called, which leaves
    // the result of the user file alone to be checked.
    const char *system;
    int rc;
    uint32_t line;       // line number in the error record
    const char *keyword; // keyword field of the error record, or null
    const char *server;  // the chosen server, or null
};

TEST_F(OptSources, BadFilesAndStanzaChoice)
{
    const std::string longLine = "TCPSERVERADDRESS " + std::string(1500, 'x') + "\n";
    const std::string stanza65 = "SERVERNAME " + std::string(65, 's') + "\n TCPSERVERADDRESS h\n";
    const std::string longSystem = "SERVERNAME A\n TCPSERVERADDRESS h\n" + longLine + " TCPPORT 1600\n";
    // The length is given because the constructor would otherwise stop at the zero byte: 13 bytes
    // for the first line and 12 for the second make 25, against 21 up to the zero.
    const std::string zeroUser("DATEFORMAT 1\nSUBDIR y\0es\n", 25);
    const std::string longPassword = "SERVERNAME A\n TCPSERVERADDRESS h\n PASSWORD " + std::string(70, 'p') + "\n";
    const FileCase cases[] = {
        {"option before the first stanza", nullptr, "TCPPORT 1500\nSERVERNAME A\n", 410, 1, "TCPPORT", nullptr},
        {"only a global part", nullptr, "DEFAULTSERVER A\n", 409, 0, nullptr, nullptr},
        {"default server picks its stanza", nullptr,
         "DEFAULTSERVER B\nSERVERNAME A\n TCPSERVERADDRESS a\nSERVERNAME B\n TCPSERVERADDRESS b\n", 0, 0, nullptr, "B"},
        {"first stanza without a name", nullptr,
         "SERVERNAME A\n TCPSERVERADDRESS a\nSERVERNAME B\n TCPSERVERADDRESS b\n", 0, 0, nullptr, "A"},
        {"backup server of the global part", nullptr,
         "BACKUPSERVER b\nSERVERNAME A\n TCPSERVERADDRESS a\nSERVERNAME B\n TCPSERVERADDRESS b\n", 0, 0, nullptr, "B"},
        {"user file names the server", "SERVERNAME b\n",
         "DEFAULTSERVER A\nSERVERNAME A\n TCPSERVERADDRESS a\nSERVERNAME B\n TCPSERVERADDRESS b\n", 0, 0, nullptr, "B"},
        {"named stanza missing", "SERVERNAME C\n", "SERVERNAME A\n TCPSERVERADDRESS a\n", 409, 0, "C", nullptr},
        {"stanza name too long", nullptr, stanza65.c_str(), 400, 1, nullptr, nullptr},
        {"no server address", nullptr, "SERVERNAME A\n TCPPORT 1600\n", 405, 0, nullptr, nullptr},
        {"bad value in the stanza", nullptr, "SERVERNAME A\n TCPSERVERADDRESS a\n TCPPORT 99\n", 400, 3, "TCPPORT",
         nullptr},
        {"bad global value", nullptr, "MIGFILEEXPIRATION x\nSERVERNAME A\n", 400, 1, "MIGFILEEXPIRATION", nullptr},
        {"line counted across comments", "* c\n\nDATEFORMAT 1\n*\n\n  \nTCPBUFFSIZE 9\n", "", 400, 7, "TCPBUFFSIZE",
         nullptr},
        {"over-long line refused, not split", nullptr, longSystem.c_str(), 400, 3, "TCPSERVERADDRESS", nullptr},
        {"zero byte in a line", zeroUser.c_str(), "", 400, 2, "SUBDIR", nullptr},
        {"missing include/exclude file", nullptr, "SERVERNAME A\n TCPSERVERADDRESS a\n INCLEXCL /no/such/file\n", 420,
         0, nullptr, nullptr},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.name);
        // One option object serves all the cases, so defaults, environment values and error record
        // are restored each time. Without this a server name or an error from one case could
        // decide the result of the next.
        optSetOptionDefaults(object, 1);
        optEnvVarInit(object);
        optErrorReset(error);
        fs::remove(dir / "vrk.opt");
        // The case with the zero byte is recognised by its address, since building a string from
        // the bare pointer would drop all that follows the zero. This holds as long as the table
        // keeps zeroUser.c_str() itself and zeroUser is not changed.
        if (c.user) writeFile(dir / "vrk.opt", c.user == zeroUser.c_str() ? zeroUser : std::string(c.user));
        writeFile(dir / "vrk.sys", c.system);
        int rc = 0;
        if (c.user) rc = user();
        // The system file is read only after the user file succeeded, so the error record still
        // describes the first failure when it is checked.
        if (rc == 0 && c.system[0]) rc = system();
        EXPECT_EQ(rc, c.rc);
        // Checked for successful cases too: after the reset the record must still hold 0.
        EXPECT_EQ(error->rc, static_cast<uint32_t>(c.rc));
        if (c.rc && c.line) { EXPECT_EQ(error->lineNumber, c.line); }
        if (c.rc) { EXPECT_NE(error->fileName[0], '\0'); }
        if (c.keyword) { EXPECT_STREQ(error->keyword, c.keyword); }
        if (c.server) { EXPECT_STREQ(object->optP->serverName, c.server); }
    }
    // The password of a refused statement stays out of the error record.
    optSetOptionDefaults(object, 1);
    optEnvVarInit(object);
    optErrorReset(error);
    // The 70-character password is refused, and a refused line is normally quoted in the error
    // record, so this is where the value could leak into messages.
    writeFile(dir / "vrk.sys", longPassword);
    EXPECT_EQ(system(), 400);
    EXPECT_STREQ(error->line, "PASSWORD ****");
}

// The path options expand ${NAME} references. An expansion that grows the value to the longest a value may be
// is read whole and one byte longer is refused; neither is written back into the reader's line, which has no
// room for it.
TEST_F(OptSources, PathOptionsExpandToTheLongestValue)
{
    // A directory whose path has the given length.
    auto deepDirectory = [&](size_t length) {
        std::string path = dir.string();
        while (path.size() + 202 < length) path += "/" + std::string(200, 'd');
        // Each turn of the loop adds 201 characters and stops while 2 to 202 are still to come, so
        // this last name has 1 to 201 letters and no name exceeds the usual limit of 255. From 17
        // to 1000: four turns reach 821, then a slash and 178 letters make 1000. The start path
        // must be at least two characters shorter than the length asked for.
        path += "/" + std::string(length - path.size() - 1, 'e');
        fs::create_directories(path);
        return path;
    };
    const std::string longest = deepDirectory(OPT_VALUE_MAX), shorter = deepDirectory(OPT_VALUE_MAX - 1);
    setenv("VRKTEST_LONGEST", longest.c_str(), 1);
    setenv("VRKTEST_SHORTER", shorter.c_str(), 1);
    // One byte beyond OPT_VALUE_MAX once expanded, although the statement in the file is short.
    // The limit is thus tested on the expanded value and not on the line.
    setenv("VRKTEST_TOOLONG", (longest + "x").c_str(), 1);
    // Compares the full name, so a path that was stored truncated does not count as found. An
    // empty list gives false.
    auto holds = [](const DomainEntry *e, const std::string &name) {
        for (; e; e = e->next)
            if (name == e->name) return true;
        return false;
    };
    struct Case {
        const char *statement;
        bool userFile;
        int rc;
        // A pointer to member, so that each row can select its list in whatever clientOptions the
        // object holds when the check is made.
        DomainEntry *clientOptions::*list; // where the expanded path goes, or null
        const std::string *path;
    } cases[] = {
        {"DOMAIN ${VRKTEST_LONGEST}", false, 0, &clientOptions::domainList, &longest},
        {"DOMAIN ${VRKTEST_LONGEST}", true, 0, &clientOptions::domainList, &longest},
        {"FILESPACE ${VRKTEST_LONGEST}", false, 0, &clientOptions::fileSpaceList, &longest},
        {"VIRTUALMOUNTPOINT ${VRKTEST_LONGEST}", false, 0, &clientOptions::fileSpaceList, &longest},
        {"VIRTUALMOUNTPOINT ${VRKTEST_SHORTER}", true, 0, &clientOptions::fileSpaceList, &shorter},
        {"AUTOMOUNT ${VRKTEST_SHORTER}", false, 0, nullptr, nullptr}, // not automounted: not kept
        {"DOMAIN ${VRKTEST_TOOLONG}", false, 400, nullptr, nullptr},
        {"VIRTUALMOUNTPOINT ${VRKTEST_TOOLONG}", false, 400, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        optSetOptionDefaults(object, 1);
        optEnvVarInit(object);
        optErrorReset(error);
        fs::remove(dir / "vrk.opt");
        std::string stanza = "SERVERNAME A\n TCPSERVERADDRESS a\n";
        // The same statement is tried from either source: on its own in the user file, or as an
        // indented line at the end of the server stanza.
        if (c.userFile) writeFile(dir / "vrk.opt", std::string(c.statement) + "\n");
        else stanza += std::string(" ") + c.statement + "\n";
        writeFile(dir / "vrk.sys", stanza);
        int rc = c.userFile ? user() : 0;
        if (rc == 0) rc = system();
        EXPECT_EQ(rc, c.rc) << error->fileName << ":" << error->lineNumber << " " << error->keyword;
        if (c.list) { EXPECT_TRUE(holds(object->optP->*c.list, *c.path)); }
        EXPECT_EQ(object->optP->automountList, nullptr);
    }
    // The environment belongs to the whole process and TearDown clears only the fixture's own
    // three variables, so these would otherwise stay set for later tests.
    for (const char *name : {"VRKTEST_LONGEST", "VRKTEST_SHORTER", "VRKTEST_TOOLONG"}) unsetenv(name);
}

// An option or include/exclude file that is no regular file is refused at once: /dev/zero would never end, a
// FIFO without a writer would block and a directory would read as an empty file.
TEST_F(OptSources, FilesThatAreNoRegularFilesAreRefused)
{
    fs::create_directory(dir / "adir");
    ASSERT_EQ(mkfifo((dir / "afifo").c_str(), 0600), 0);
    const std::string kinds[] = {(dir / "adir").string(), "/dev/zero", (dir / "afifo").string()};
    alarm(60); // a reader that hangs fails the test instead of the whole run
    for (const std::string &name : kinds) {
        SCOPED_TRACE(name);
        char path[OPT_PATH_LEN];
        optSetOptionDefaults(object, 1);
        optEnvVarInit(object);
        optErrorReset(error);
        // Set after optEnvVarInit and put back right after the call, because the INCLEXCL check
        // below and the next round should not depend on this name.
        setenv("VRK_CONFIG", name.c_str(), 1);
        EXPECT_EQ(user(), 406);
        setenv("VRK_CONFIG", (dir / "vrk.opt").c_str(), 1);
        snprintf(path, sizeof path, "%s", name.c_str());
        EXPECT_EQ(optProcessOptions(object, OPT_SOURCE_SYSTEM, path, OPT_SRC_FILE, error), 406);
        // The buffer is filled again so that the second call does not rely on the first having
        // left it unchanged.
        snprintf(path, sizeof path, "%s", name.c_str());
        EXPECT_EQ(optProcessOptions(object, OPT_SOURCE_UPDATE, path, OPT_SRC_FILE, error), 406);
        writeFile(dir / "vrk.sys", "SERVERNAME A\n TCPSERVERADDRESS a\n INCLEXCL " + name + "\n");
        optErrorReset(error);
        // The system file itself is fine here; the refusal comes from the file INCLEXCL names. The
        // code is therefore 420 and not 406, and the record must name that inner file.
        EXPECT_EQ(system(), 420);
        EXPECT_EQ(std::string(error->fileName), name);
    }
    // Cancels the pending alarm; its signal would otherwise end the process during some later
    // test.
    alarm(0);
}

TEST_F(OptSources, UserFileMissing)
{
    // No vrk.opt has been written, and a user file that VRK_CONFIG names has to exist.
    EXPECT_EQ(user(), 406);
    EXPECT_EQ(std::string(error->fileName), (dir / "vrk.opt").string());
    unsetenv("VRK_CONFIG");
    optErrorReset(error);
    char path[OPT_PATH_LEN];
    strcpy(path, (dir / "absent.opt").c_str());
    // With VRK_CONFIG unset, a user file that does not exist is accepted and gives 0. The same
    // path as an update source is still an error, and so is the absent system file at the end.
    EXPECT_EQ(optProcessOptions(object, OPT_SOURCE_USER, path, OPT_SRC_FILE, error), 0);
    EXPECT_EQ(optProcessOptions(object, OPT_SOURCE_UPDATE, path, OPT_SRC_FILE, error), 406);
    // 7 stands for a source number the reader does not know, which is answered with 109.
    EXPECT_EQ(optProcessOptions(object, 7, path, OPT_SRC_FILE, error), 109);
    EXPECT_EQ(optProcessOptions(object, OPT_SOURCE_SYSTEM, nullptr, OPT_SRC_FILE, error), 406);
}

TEST_F(OptSources, IncludeExcludeFileErrorNamesThatFile)
{
    writeFile(dir / "ie.txt", "* list\nEXCLUDE /a\nINCLUDE /b/[x\n");
    writeFile(dir / "vrk.sys", "SERVERNAME A\n TCPSERVERADDRESS a\n INCLEXCL " + (dir / "ie.txt").string() + "\n");
    EXPECT_EQ(system(), 412);
    EXPECT_EQ(std::string(error->fileName), (dir / "ie.txt").string());
    EXPECT_EQ(error->lineNumber, 3u);
    EXPECT_STREQ(error->keyword, "INCLUDE");
}

// A statement already in the list is dropped whichever source brings it again: a line before INCLEXCL, the
// include/exclude file itself, or the stanza after it.
TEST_F(OptSources, RepeatedIncludeExcludeStatementsAreDropped)
{
    writeFile(dir / "ie.txt", "INCLUDE /a/*\nEXCLUDE /a/*\nINCLUDE /a/*\nEXCLUDE.BACKUP /a/*\nEXCLUDE /a/*\n");
    writeFile(dir / "vrk.sys", "SERVERNAME A\n TCPSERVERADDRESS a\n INCLUDE /a/*\n INCLEXCL " +
                                   (dir / "ie.txt").string() + "\n EXCLUDE.BACKUP /a/*\n INCLUDE /b/*\n");
    ASSERT_EQ(system(), 0);
    std::vector<std::string> entries;
    for (const OptInclExcl *e = object->optP->fileInExList; e; e = e->nextP)
        entries.push_back(std::to_string(e->mode) + "." + std::to_string(e->func) + " " + e->rawForm);
    EXPECT_EQ(entries, (std::vector<std::string>{"1.1 /b/*", "2.3 /a/*", "2.1 /a/*", "1.1 /a/*"}));
}

// The dumps of the options that the readers write under CONFIG go through the trace's own output step, so a
// ring file keeps within its maximum wherever its end position stands when a dump comes.
TEST_F(OptSources, OptionDumpsKeepTheRingWithinItsMaximum)
{
    // The update changes no option, so what it adds to the trace comes from the reader's own
    // output.
    writeFile(dir / "upd.opt", "* nothing but a comment\n");
    new_TraceObject();
    trMaxLen(10240);
    const std::string ring = (dir / "t.trc").string();
    ASSERT_EQ(trBegin(ring.c_str()), 0);
    trEnable("CONFIG");
    // 100 rounds of 80 letters and a newline hand the trace at least 8100 bytes, which brings the
    // ring well towards its maximum of 10240 before the dumps are written.
    for (int filled = 0; filled < 9000; filled += 90) trPrintf("x.cpp", 1, "%s\n", std::string(80, 'f').c_str());
    char path[OPT_PATH_LEN];
    snprintf(path, sizeof path, "%s", (dir / "upd.opt").c_str());
    EXPECT_EQ(optProcessOptions(object, OPT_SOURCE_UPDATE, path, OPT_SRC_FILE, error), 0);
    // The trace is closed before the file is read, so that the size measured is the final one.
    trClose();
    delete_TraceObject();
    std::string text = readFile(dir / "t.trc");
    EXPECT_LE(text.size(), 10240u);
    EXPECT_NE(text.find("Client Options: "), std::string::npos) << "the dumps are in the ring";
}

TEST_F(OptSources, EarlyLanguage)
{
    // optGetLanguage takes no option object and finds the user file through VRK_CONFIG, so it can
    // run before any options are set up.
    char abbrev[OPT_LANGABBREV_LEN];
    writeFile(dir / "vrk.opt", "LANGUAGE FRENCH\n");
    EXPECT_EQ(optGetLanguage(abbrev), 1);
    EXPECT_STREQ(abbrev, "fra");
    writeFile(dir / "vrk.opt", "LANG german\nLANGUAGE KLINGONESE\n");
    // The later statement decides: german was valid, but the unknown language after it gives 0 and
    // an empty abbreviation. A file with no language statement is no error and gives "ameng".
    EXPECT_EQ(optGetLanguage(abbrev), 0);
    EXPECT_STREQ(abbrev, "");
    writeFile(dir / "vrk.opt", "SERVERNAME X\n");
    EXPECT_EQ(optGetLanguage(abbrev), 1);
    EXPECT_STREQ(abbrev, "ameng");
}

TEST_F(OptSources, UserCheck)
{
    // The tests may run as the super-user, who may always use the client; other client types are not checked.
    optSetValidMode(object, VALID_SYSTEM);
    ASSERT_EQ(optValidateOptionStr(object, "USERS nobody-here", 1, 1), 0);
    // 403 is the answer for a user who may use the client and 404 for one missing from the USERS
    // list. The expected value follows the real user id, so the test passes under either account.
    EXPECT_EQ(optCheckUser(object), getuid() == 0 ? 403 : 404);
    optSetClientType(object, CLIENT_API);
    EXPECT_EQ(optCheckUser(object), 403);
    EXPECT_EQ(optCheckUser(nullptr), 109);
}

} // namespace

namespace {

TEST(OptDisplay, TracingOnShowsSourcesAndStaysOn)
{
    optionObject *object = new_optionObject(CLIENT_BACKUP, nullptr);
    ASSERT_NE(object, nullptr);
    optSetValidMode(object, VALID_SYSTEM);
    ASSERT_EQ(optValidateOptionStr(object, "TXNBYTELIMIT 400", 1, OPT_SRC_FILE), 0);
    // The second value replaces the first but both sources stay recorded. The display checked
    // below therefore shows 0x03 as Multi, with 500 * 1024 = 512,000 and not the 409,600 of the
    // first.
    ASSERT_EQ(optValidateAnyOptionStr(object, "TXNBYTELIMIT 500", 1, OPT_SRC_SERVER_DEFAULT), 0);
    new_TraceObject();
    FILE *out = tmpfile();
    trSet(out);
    trStartTracing();
    optDisplay(object);
    // The display must not switch tracing off as a side effect, so the state is read before the
    // test stops tracing itself.
    EXPECT_EQ(trGetTraceState(), 1);
    trStopTracing();
    // Tracing is off by now, yet the lists still have to reach the stream given to trSet.
    optDispInclExclList(object, nullptr);
    char pattern[] = "/home/*.c";
    optDispInclExclList(object, pattern);
    trSet(nullptr);
    rewind(out);
    std::string text(65536, '\0');
    text.resize(fread(text.data(), 1, text.size(), out));
    fclose(out);
    delete_TraceObject();
    delete_optionObject(object);
    EXPECT_NE(text.find("SrvCanOvrRde(Y) Src(0x03=Multi  )         txnbytelimit 512,000\n"), std::string::npos);
    char line[128];
    // The name is right-aligned in 20 columns, which puts 13 blanks before "tcpport". This option
    // was never set here, so its source is shown as Default.
    snprintf(line, sizeof line, "SrvCanOvrRde(N) Src(0x00=Default) %20s %s\n", "tcpport", "1,500");
    EXPECT_NE(text.find(line), std::string::npos);
    EXPECT_NE(text.find("No exclude directory statements defined.\nNo include/exclude statements defined.\n"),
              std::string::npos);
    EXPECT_NE(text.find("compiled pattern: /HOME/*.C\n"), std::string::npos);
    EXPECT_EQ(text.find("\n\n#####"), std::string::npos); // no empty line before headings when tracing
}

} // namespace
