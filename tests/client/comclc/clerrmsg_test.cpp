// Every return code's message as the user sees it, with its inserts, the codes treated apart, what goes to
// the error log and to the server (sent at once, or held with the wide flag), the trace line, and the
// reports of option errors on standard error.
#include "client/comclc/clerrmsg.h"
#include "common/tca/tcaclnt.h"
#include "common/com/sesspriv.h"
#include "common/cu/cuoptps.h"
#include "common/fs/fsrc.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/ut/byteorder.h"
#include "common/ut/linklist.h"
#include "tests/client/comclc/termtest.h"
#include "tests/support/extcmd.h"
#include "tests/support/fakelink.h"
#include "tests/support/tracecapture.h"
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace fakelink;
using termtest::format;

namespace {

// The codes and their messages as the client's error vocabulary lists them; "a to b: m to n" maps member by
// member.
const char *kVocabulary =
    "-452: 1475; -451: 1474; -450: 1473; -422: 1466; -421: 1471; -420: 1470; -419: 1468; -418: 1467; -417: "
    "1465;"
    "-416: 1457; -415: 1458; -414: 1451; -413: 1459; -412: 1456; -411: 1463; -410: 1462; -409: 1461; -408: "
    "1460;"
    "-407: 1464; -406: 1450; -402: 1453; -401: 1452; -307: 1049; -306: 1047; -305: 1048; -304: 1404; -303: "
    "1403;"
    "-302: 1402; -301: 1401; -300: 1400; -254: 1092; -227: 1299; -226: 1861; -222: 1298; -221: 1297; -220: "
    "1296;"
    "-219: 1860; -218: 1859; -216: 1858; -215: 1856; -214: 1857; -213: 1854; -212: 1853; -211: 1852; -210: "
    "1851;"
    "-209: 1850; -208: 1849; -207: 1848; -206: 1847; -205: 1846; -204: 1845; -203: 1844; -202: 1843; -201: "
    "1842;"
    "-190: 1865; -161: 1021; -160: 1020; -159: 1019; -158: 1018; -155: 1014; -153: 1012; -152: 1011; -151: "
    "1010;"
    "-55: 1024; -54: 1034; -53: 1033; -52: 1032; -51: 1031; -50: 1017; 1 to 18: 1301 to 1318; 20 to 23: 1320 "
    "to 1323;"
    "24: 1238; 25: 1237; 26: 1326; 27: 1353; 29: 1329; 30: 1362; 32: 1248; 38: 1330; 51 to 59: 1351 to 1359;"
    "61 to 63: 1361 to 1363; 64: 1365; 65: 1364; 66: 1366; 67: 1368; 69: 1369; 70: 1367; 101: 1074; 102: "
    "1030;"
    "104 to 106: 14005 to 14007; 107: 14011; 108: 14012; 110: 14013; 111: 14009; 112: 14008; 113: 1234; 114: "
    "14034;"
    "116: 14016; 117: 14009; 118 to 120: 14017 to 14019; 122: 14020; 125: 1221; 126 to 130: 14029 to 14033; "
    "131: 1028;"
    "132: 1220; 136: 1026; 137: 1025; 138: 1501; 152: 11116; 153: 11117; 154: 1225; 155: 11118; 156: 1000; "
    "158: 14004;"
    "160: 1500; 161: 1502; 162 to 166: 14021 to 14025; 167: 14028; 171: 14010; 173: 1116; 174: 1023; 178: "
    "1265;"
    "179: 1266; 184: 1105; 186: 1104; 187: 1103; 188: 1096; 189: 1128; 190: 1129; 191: 1267; 192: 1268; 210: "
    "1410;"
    "211: 1411; 255: 1412; 264: 1056; 265: 14036; 266: 1058; 267: 1448; 268: 1449; 269: 1150; 292: 1504; "
    "294: 1505;"
    "295: 1506; 297: 1508; 298: 1509; 299: 1521; 500: 1029; 816: 1807; 821: 1269; 828: 1260; 924: 1904; "
    "935: 14042";

std::vector<std::pair<int, unsigned>> vocabulary()
{
    std::vector<std::pair<int, unsigned>> out;
    std::stringstream all(kVocabulary);
    std::string item;
    while (std::getline(all, item, ';')) {
        int a, b;
        unsigned m, n;
        if (sscanf(item.c_str(), " %d to %d: %u to %u", &a, &b, &m, &n) == 4) {
            for (int c = a; c <= b; c++) out.push_back({c, m + static_cast<unsigned>(c - a)});
        } else if (sscanf(item.c_str(), " %d: %u", &a, &m) == 2) {
            out.push_back({a, m});
        } else {
            ADD_FAILURE() << "cannot read " << item;
        }
    }
    return out;
}

// Standard output and error of the process collected while the object lives.
class Captured {
public:
    Captured()
    {
        fflush(stdout);
        for (int i = 0; i < 2; i++) {
            char name[] = "/tmp/vrkclemXXXXXX";
            files_[i] = mkstemp(name);
            unlink(name);
            saved_[i] = dup(i + 1);
            dup2(files_[i], i + 1);
        }
    }
    ~Captured() { restore(); }
    // Restores the streams -> what was written to standard output and to standard error.
    std::pair<std::string, std::string> restore()
    {
        if (done_) return texts_;
        fflush(stdout);
        std::string text[2];
        for (int i = 0; i < 2; i++) {
            dup2(saved_[i], i + 1);
            close(saved_[i]);
            lseek(files_[i], 0, SEEK_SET);
            char buf[4096];
            ssize_t n;
            while ((n = read(files_[i], buf, sizeof buf)) > 0) text[i].append(buf, static_cast<size_t>(n));
            close(files_[i]);
        }
        done_ = true;
        texts_ = {text[0], text[1]};
        return texts_;
    }

private:
    int files_[2], saved_[2];
    bool done_ = false;
    std::pair<std::string, std::string> texts_;
};

class Reports : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    optionObject *options = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(messages.openMessages());
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        optionObjectP = options;
    }
    void TearDown() override
    {
        optionObjectP = nullptr;
        delete_optionObject(options);
    }
    std::pair<std::string, std::string> report(int code, const char *t1, const char *t2, const char *t3,
                                               Sess_o *sess = nullptr, int wide = 0)
    {
        Captured c;
        ProcessError2(code, sess, t1, t2, t3, wide, "caller.cpp", 77);
        return c.restore();
    }
};

TEST_F(Reports, EveryCodeOfTheVocabulary)
{
    auto codes = vocabulary();
    ASSERT_EQ(codes.size(), 194u);
    for (const auto &[code, msgno] : codes) {
        if (code == RC_MKDIR_DENIED) continue; // names its directory: see ADirectoryThatCannotBeMadeIsNamed
        auto [out, err] = report(code, "/home", "/user/", "file.txt");
        // A trusted agent that cannot be started or cannot use its installation is a start-up problem, told on
        // standard error; the message that names the agent program names the one last tried.
        const bool agentUnusable = code == 138 || code == 160 || code == 161 || code == 299;
        std::string want = agentUnusable ? format(msgno, tcaProgramPath())
                                         : format(msgno, "/home", "/user/", "file.txt");
        ASSERT_FALSE(want.empty()) << "message " << msgno << " of code " << code << " is not in the repository";
        // The report is the message on a line of its own: a text with its own line end is given no second one.
        EXPECT_EQ(agentUnusable ? err : out, want.back() == '\n' ? want : want + "\n")
            << "code " << code << " message " << msgno;
        EXPECT_EQ(agentUnusable ? out : err, "") << code;
    }
}

// A directory that could not be made (167) is named, the first below the deepest one that exists, with the
// system's reason, in place of the code's bare number.
TEST_F(Reports, ADirectoryThatCannotBeMadeIsNamed)
{
    vrktest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string ro = dir.file("ro");
    ASSERT_EQ(mkdir(ro.c_str(), 0555), 0);
    auto [out, err] = report(RC_MKDIR_DENIED, ro.c_str(), "/sub/deeper/", "file.txt");
    EXPECT_EQ(out,
              format(14040, (ro + "/sub").c_str(), strerror(EACCES), ro.c_str(), "/sub/deeper/", "file.txt") + "\n");
    EXPECT_EQ(err, "");
}

TEST_F(Reports, CodesTreatedApart)
{
    strcpy(options->optP->serverName, "SRV1");
    struct Case {
        int code;
        const char *t1;
        std::string out, err;
    } cases[] = {
        {0, "/home", "", ""},
        {121, "/home", "", ""},
        {144, "/home", "", ""},
        {159, "/home", "", ""},
        {-150, "/home", "", format(1009, "")},
        {168, "/home", "", format(1503, "SRV1")},
        {115, "/home", format(14015, "/home", "/user/", "file.txt", 115) + "\n", ""},
        {124, "/home", format(14000, "/home") + "\n", ""},
        {133, "/home", format(14001, "/home") + "\n", ""},
        {601, "/home", format(14002, "/home") + "\n", ""},
        {600, "/home", format(14003, "/home") + "\n", ""},
        {185, "/home", format(1115, "/home", "/user/", "file.txt"), ""},
        {185, "/", format(1115, "", "/user/", "file.txt"), ""},
        {999, "/home", format(14014, "/home", "/user/", "file.txt", 999) + "\n", ""},
        {-1, "/home", format(14014, "/home", "/user/", "file.txt", -1) + "\n", ""},
        {19, "/home", format(14014, "/home", "/user/", "file.txt", 19) + "\n", ""},
    };
    for (const Case &c : cases) {
        auto [out, err] = report(c.code, c.t1, "/user/", "file.txt");
        EXPECT_EQ(out, c.out) << c.code;
        EXPECT_EQ(err, c.err) << c.code;
    }
    EXPECT_NE(format(14014, "a", "b", "c", 999).find("999"), std::string::npos) << "the code is shown";
}

TEST_F(Reports, MissingTextsAndALongFirstText)
{
    auto [out, err] = report(104, nullptr, nullptr, nullptr);
    EXPECT_EQ(out, format(14005, "", "", "") + "\n");
    std::string longName(3000, 'n');
    auto [cut, err2] = report(104, longName.c_str(), "", "");
    EXPECT_EQ(cut, format(14005, std::string(1023, 'n').c_str(), "", "") + "\n");
}

TEST_F(Reports, LoggedAndTracedWithTheCaller)
{
    ASSERT_TRUE(messages.begin("ENTER"));
    report(106, "/home", "/user/", "file.txt");
    std::string trace = messages.end();
    EXPECT_NE(trace.find("ProcessError: rc=106, from=caller.cpp(77)"), std::string::npos) << trace;
    EXPECT_NE(messages.errorLog().find(format(14007, "/home", "/user/", "file.txt")), std::string::npos)
        << messages.errorLog();
}

class ReportsToTheServer : public Reports {
protected:
    Sess_o *sess = nullptr;
    FakeLink link;

    void SetUp() override
    {
        Reports::SetUp();
        sess = new_SessionObject(options->optP);
        ASSERT_NE(sess, nullptr);
        sess->sessFillSCBstartUp(sess, "127.0.0.1", 1500, "node1", COMM_METHOD_TCPIP, 0, "AMENG");
        ASSERT_EQ(sess->sessInit(sess), 0);
        install(sess, &link);
        ASSERT_EQ(sess->sessOpen(sess), 0);
        unsigned char map[16] = {0x02}; // the server keeps events
        sess->sessCopyFuncMap(sess, map);
        unsigned char vector[SESS_EVENTVEC_SIZE] = {};
        for (unsigned e : {14007u, 14014u}) {
            unsigned bit = e - SESS_EVENT_FIRST;
            vector[bit / 8] |= static_cast<unsigned char>(0x80u >> (bit % 8));
        }
        sess->sessSetEventVector(sess, vector, SESS_EVENTVEC_SIZE);
    }
    void TearDown() override
    {
        if (sess) sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 1);
        endSession(sess);
        Reports::TearDown();
    }
};

TEST_F(ReportsToTheServer, SentAtOnceOrHeldWhenWide)
{
    auto [out, err] = report(106, "/home", "/user/", "file.txt", sess, 0);
    EXPECT_EQ(out, format(14007, "/home", "/user/", "file.txt") + "\n");
    auto sent = sentVerbs(link);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][2], VB_EventLog);
    EXPECT_EQ(GetTwo(sent[0].data() + 4), 14007u);

    link.sent.clear();
    report(999, "/home", "", "", sess, 1);
    EXPECT_TRUE(sentVerbs(link).empty()) << "the wide flag holds the event";
    LinkedList_t *held = SESS_PRIV(sess)->eventList;
    ASSERT_EQ(held->llGetNumItems(held), 1u);
    ASSERT_EQ(sess->sessFlushEvent(sess), 0);
    sent = sentVerbs(link);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(GetTwo(sent[0].data() + 4), 14014u);

    link.sent.clear();
    report(102, "", "", "", sess, 0); // a message the server does not take as an event
    EXPECT_TRUE(sentVerbs(link).empty());
}

TEST_F(Reports, OptionErrors)
{
    const std::string rule = format(11315);
    struct Case {
        uint32_t code;
        std::string middle;
    } cases[] = {
        {406, format(1035, "/etc/vrk.opt")},
        {409, format(1217)},
        {419, format(262)},
        {405, format(1218)},
        {102, format(1098)},
        {600, format(1131)},
        {601, format(1130)},
        {162, format(1251)},
        {420, format(1838, "/etc/vrk.opt")},
        {421, format(1156, "/etc/vrk.opt")},
        {422, format(1155)},
        {400, format(1036, "COMPRESION", "/etc/vrk.opt", 12u, "COMPRESION yes") + format(1038)},
        {148, format(1036, "COMPRESION", "/etc/vrk.opt", 12u, "COMPRESION yes") + format(1041)},
        {149, format(1036, "COMPRESION", "/etc/vrk.opt", 12u, "COMPRESION yes") + format(1042)},
        {176, format(1036, "COMPRESION", "/etc/vrk.opt", 12u, "COMPRESION yes") + format(1050)},
        {402, format(1036, "COMPRESION", "/etc/vrk.opt", 12u, "COMPRESION yes") + format(1043)},
        {408, format(1036, "COMPRESION", "/etc/vrk.opt", 12u, "COMPRESION yes") + format(1219)},
        {410, format(1036, "COMPRESION", "/etc/vrk.opt", 12u, "COMPRESION yes") + format(1037)},
        {411, format(1036, "COMPRESION", "/etc/vrk.opt", 12u, "COMPRESION yes") + format(1039)},
        {412, format(1036, "COMPRESION", "/etc/vrk.opt", 12u, "COMPRESION yes") + format(1040)},
        {407, format(1036, "COMPRESION", "/etc/vrk.opt", 12u, "COMPRESION yes")},
    };
    for (const Case &c : cases) {
        ASSERT_FALSE(c.middle.empty()) << c.code;
        Captured cap;
        ReportOptionError(c.code, 12, "COMPRESION", "COMPRESION yes", "/etc/vrk.opt");
        auto [out, err] = cap.restore();
        EXPECT_EQ(out, "") << c.code;
        EXPECT_EQ(err, rule + c.middle + rule) << c.code;
    }
    Captured cap;
    ReportOptionError(400, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(cap.restore().second, rule + format(1036, "", "", 0u, "") + format(1038) + rule);
}

} // namespace
