// Option sources of the programming interface: the option string's interface keywords and ordinary options,
// its syntax errors with the error record they leave, the order of the four sources, and the messages each
// failure writes to the error log.
#include "api/apiopt.h"
#include "api/vrkapi.h"
#include "common/nls/nlsopt.h"
#include "common/opt/optobj.h"
#include "tests/support/extcmd.h"
#include "tests/support/tracecapture.h"
#include <gtest/gtest.h>
#include <fstream>
#include <string>

namespace {

// Reads options into a fresh option object from files in a temporary directory and from option
// strings, then checks the stored fields, the error record and the error log. SetUp writes a valid
// user file and system file, which a test overwrites when it needs other content. The object is
// also published through the global optionObjectP, and the client type is process-wide, so
// TearDown resets both for the tests that follow.
class OptionSources : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    vrktest::TempDir dir;
    optionObject *object = nullptr;
    clientOptions *o = nullptr;
    // Holds the log as it stood at the end of SetUp; logged() cuts off that many characters, which
    // works as long as the log only grows during a test.
    std::string logBefore;

    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(messages.openMessages());
        nlsOptSetClientType(5); // messages go to the error log only
        object = new_optionObject(CLIENT_API, nullptr);
        ASSERT_NE(object, nullptr);
        optionObjectP = object;
        o = object->optP;
        strcpy(o->vr_dir, dir.file("").c_str());
        o->vr_dir[strlen(o->vr_dir) - 1] = '\0';
        strcpy(o->vr_config, dir.file("vrk.opt").c_str());
        write("vrk.opt", "COMPRESSALWAYS NO\n");
        write("vrk.sys", "SERVERNAME TESTSRV\n  TCPSERVERADDRESS 127.0.0.1\n  TCPPORT 1600\n");
        logBefore = messages.errorLog();
    }
    void TearDown() override
    {
        delete_optionObject(object);
        // Without this the global would go on pointing at the deleted object after the test.
        optionObjectP = nullptr;
        nlsOptSetClientType(0);
    }
    // Replaces the whole file, since an ofstream truncates on opening, and closes it at the end of
    // the statement, so the text is written out before the next read.
    void write(const std::string &name, const std::string &text) { std::ofstream(dir.file(name)) << text; }
    // What this test added to the error log.
    std::string logged() const { return messages.errorLog().substr(logBefore.size()); }
};

TEST_F(OptionSources, OptionStringKeywords)
{
    // Values are stored as typed, so the node b stays lower case, and enclosing quotes are
    // dropped. The last row stores a node name of 63 characters whole; the next test refuses 64
    // for the owner.
    struct Case {
        const char *options;
        int rc;
        const char *fromNode, *fromOwner;
        int32_t fastQuery, wildcard, e2a;
    } cases[] = {
        {"-fromnode=NODEB -fromowner=joe", 0, "NODEB", "joe", 2, 2, 2},
        {"  -FROMNODE=b\t -fromowner=\"joe smith\"  ", 0, "b", "joe smith", 2, 2, 2},
        {"-fastquerybackup=YES -allowwildcardch=yes -e2aobjname=no", 0, "", "", 1, 1, 2},
        {"/e2aobjname=YES -allowwildcardch=NO", 0, "", "", 2, 2, 1}, // any leading marker
        {"   ", 0, "", "", 2, 2, 2},
        {"-fromnode=123456789012345678901234567890123456789012345678901234567890123", 0,
         "123456789012345678901234567890123456789012345678901234567890123", "", 2, 2, 2},
    };
    for (const Case &c : cases) {
        o->fromNode[0] = o->fromOwner[0] = '\0';
        // The value 2 is both the starting point and what NO stores, so a changed flag shows up as
        // 1. Resetting on each round keeps one row's YES from carrying over into the next.
        o->fastQueryBackup = o->allowWildcardCh = o->e2aObjName = 2;
        optError *error = new_optError();
        EXPECT_EQ(ParseOptString(object, c.options, error), c.rc) << c.options;
        EXPECT_STREQ(o->fromNode, c.fromNode) << c.options;
        EXPECT_STREQ(o->fromOwner, c.fromOwner) << c.options;
        EXPECT_EQ(o->fastQueryBackup, c.fastQuery) << c.options;
        EXPECT_EQ(o->allowWildcardCh, c.wildcard) << c.options;
        EXPECT_EQ(o->e2aObjName, c.e2a) << c.options;
        delete_optError(error);
    }
}

TEST_F(OptionSources, OptionStringErrorsNameTheKeyword)
{
    const std::string tooLong = "-fromowner=" + std::string(64, 'x');
    struct Case {
        // Keywords match in any case, but YES is taken only as all capitals or all small letters,
        // which is why Yes fails.
        std::string options;
        int rc;
        const char *keyword;
    } cases[] = {
        {"fromnode=NODEB", 400, "ROMNODE"}, // the first character is dropped unchecked
        {"-FASTQUERYBACKUP=Yes", 400, "FASTQUERYBACKUP"},
        {"-e2aobjname", 400, "E2AOBJNAME"},
        {"-fromnode=", 400, "FROMNODE"},
        {tooLong, 400, "FROMOWNER"},
        {"-tapeprompt=yes -nosuchoption=1", 400, "NOSUCHOPTION"},
        {"-", 400, ""},
    };
    for (const Case &c : cases) {
        optError *error = new_optError();
        EXPECT_EQ(ParseOptString(object, c.options.c_str(), error), c.rc) << c.options;
        // The record holds the keyword in capitals, as nosuchoption shows, but keeps the option
        // string whole and unchanged rather than just the failing token.
        EXPECT_STREQ(error->keyword, c.keyword) << c.options;
        EXPECT_EQ(error->lineNumber, 1u) << c.options;
        EXPECT_EQ(error->line, c.options) << c.options;
        delete_optError(error);
    }
    // Options are stored as they are parsed and not rolled back on an error; no later row sets
    // this one again, so its value outlasts the loop.
    EXPECT_EQ(o->tapePrompt, 1u) << "the ordinary option before the failing one was stored";

    // An unclosed quote and a quote inside a value are refused at once, the record left empty.
    for (const char *bad : {"-fromnode=\"NODEB", "-fromowner=jo\"e", "-fromnode='a b"}) {
        optError *error = new_optError();
        EXPECT_EQ(ParseOptString(object, bad, error), 177) << bad;
        EXPECT_STREQ(error->keyword, "") << bad;
        EXPECT_STREQ(error->line, "") << bad;
        delete_optError(error);
    }
}

TEST_F(OptionSources, FullTokensKeepQuotesAndEndAfterTheClosingOne)
{
    // The rest column is the text left at the cursor. Leading blanks are skipped, but the blank
    // after a token stays, and a closing quote ends the token even with no blank behind it. A
    // double quote inside single quotes is ordinary text. With an unclosed quote, the token takes
    // everything up to the end and the code is 177.
    struct Case {
        const char *text;
        const char *token, *rest;
        int rc;
    } cases[] = {
        {"  -a=b -c", "-a=b", " -c", 0},       {"-a=\"b c\" -d", "-a=\"b c\"", " -d", 0},
        {"-a='x\"y' z", "-a='x\"y'", " z", 0}, {"-a=\"b\"c", "-a=\"b\"", "c", 0},
        {"-a=\"b c", "-a=\"b c", "", 177},     {"", "", "", 0},
    };
    for (const Case &c : cases) {
        std::string text = c.text;
        // No token is longer than its text, so the text's size plus one for the terminator is
        // enough. The cursor points into text, which therefore has to live until the rest is
        // compared.
        std::string token(text.size() + 1, '\0');
        char *cursor = text.data();
        EXPECT_EQ(GetFullToken(&cursor, token.data()), c.rc) << c.text;
        EXPECT_STREQ(token.c_str(), c.token) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
}

TEST_F(OptionSources, FourSourcesInOrder)
{
    write("more.opt", "COMPRESSALWAYS YES\nTAPEPROMPT YES\n");
    write("vrk.sys", "SERVERNAME TESTSRV\n  TCPSERVERADDRESS 127.0.0.1\n  TCPPORT 1600\n  COMPRESSION YES\n");
    // The user file sets COMPRESSALWAYS NO, the configuration file YES; the option string turns TAPEPROMPT off
    // again; the system file comes last.
    ASSERT_EQ(SetAPIConfigOptions(object, dir.file("more.opt").c_str(), "-tapeprompt=no -fromnode=other"), 0)
        << logged();
    // Each value shows which source prevailed: 1 here means the configuration file overrode the
    // user file, tapePrompt 0 means the option string overrode the configuration file, and
    // compression 1 can only come from the system file.
    EXPECT_EQ(o->compressal, 1u);
    EXPECT_EQ(o->tapePrompt, 0u);
    EXPECT_EQ(o->compression, 1u);
    EXPECT_STREQ(o->fromNode, "other");
    EXPECT_STREQ(o->serverName, "TESTSRV");
    EXPECT_STREQ(o->tcpServerAddr, "127.0.0.1");
    EXPECT_EQ(o->tcpPortNum, 1600);
    EXPECT_EQ(logged(), "");

    // A later read without the option string does not keep the node the earlier one named.
    write("vrk.sys", "SERVERNAME TESTSRV\n  TCPSERVERADDRESS 127.0.0.1\n");
    // This reads into the same object again, now without a configuration file. COMPRESSALWAYS
    // falls back to the user file's NO, and compression returns to 0 because the rewritten system
    // file no longer mentions it.
    ASSERT_EQ(SetAPIConfigOptions(object, nullptr, ""), 0);
    EXPECT_STREQ(o->fromNode, "");
    EXPECT_EQ(o->compressal, 0u);
    EXPECT_EQ(o->compression, 0u);
}

TEST_F(OptionSources, FailuresAreLoggedByMessageNumber)
{
    // A null userFile means the valid default text, and a null configFile means that no
    // configuration file is named. The systemFile column is only a flag: any non-null value, even
    // an empty one, removes vrk.sys, and its text is not written anywhere.
    struct Case {
        const char *what;
        const char *userFile, *configFile, *options, *systemFile;
        int rc;
        std::vector<std::string> messages;
    } cases[] = {
        {"bad user file", "COMPRESSALWAYS maybe\n", nullptr, nullptr, nullptr, 400, {"KVL1036E", "KVL1038E"}},
        {"missing configuration file", nullptr, "nothere.opt", nullptr, nullptr, 406, {"KVL1035E"}},
        {"bad option string", nullptr, nullptr, "-fastquerybackup=Yes", nullptr, 400, {"KVL1036E", "KVL1038E"}},
        {"unclosed quote", nullptr, nullptr, "-fromnode=\"NODEB", nullptr, 177, {"KVL1036E"}},
        {"missing system file", nullptr, nullptr, nullptr, "", 2230, {"KVL1035E", "KVL0263E"}},
        {"no stanza", nullptr, nullptr, "-servername=OTHER", nullptr, 409, {"KVL1217E"}},
    };
    for (const Case &c : cases) {
        // Both files are put back in order on each round, because an earlier row may have left a
        // faulty user file or removed the system file.
        write("vrk.opt", c.userFile ? c.userFile : "COMPRESSALWAYS NO\n");
        if (c.systemFile) std::remove(dir.file("vrk.sys").c_str());
        else write("vrk.sys", "SERVERNAME TESTSRV\n  TCPSERVERADDRESS 127.0.0.1\n");
        std::string config = c.configFile ? dir.file(c.configFile) : "";
        // The start is taken anew for each row, since the messages of the rows before are already
        // in the log.
        size_t before = messages.errorLog().size();
        EXPECT_EQ(SetAPIConfigOptions(object, c.configFile ? config.c_str() : nullptr, c.options), c.rc) << c.what;
        std::string log = messages.errorLog().substr(before);
        size_t lines = 0, at = 0;
        for (const std::string &m : c.messages) {
            size_t found = log.find(m, at);
            EXPECT_NE(found, std::string::npos) << c.what << ": " << m << " in\n" << log;
            // The next search starts from this message, so the messages must appear in the order
            // listed: for the missing system file, KVL1035E before KVL0263E.
            if (found != std::string::npos) at = found;
        }
        // One line is expected for each listed message, so an additional message fails the row
        // even when all the expected ones were found.
        for (char ch : log) lines += ch == '\n';
        EXPECT_EQ(lines, c.messages.size()) << c.what << ":\n" << log;
        // These extra checks pick their row by its description, so the text here has to stay the
        // same as in the table.
        if (std::string(c.what) == "bad user file") {
            EXPECT_NE(log.find("'COMPRESSALWAYS' in '" + dir.file("vrk.opt") + "', line 1"), std::string::npos) << log;
        }
        if (std::string(c.what) == "unclosed quote") {
            EXPECT_NE(log.find("keyword '' in 'OPTIONS STRING', line 0: "), std::string::npos) << log;
        }
        if (std::string(c.what) == "missing system file") {
            EXPECT_NE(log.find(dir.file("vrk.sys")), std::string::npos) << log;
        }
    }
}

} // namespace
