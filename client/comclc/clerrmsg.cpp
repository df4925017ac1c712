// Return codes and option errors turned into the client's messages. ProcessError2 issues the message through
// the session layer's event reporter (shown, logged, and sent to the server when a session is given);
// ReportOptionError prints on standard error, where start-up problems belong.
#include "client/comclc/clerrmsg.h"
#include "common/com/sessobj.h"
#include "common/com/sessrc.h"
#include "common/cu/cuoptps.h"
#include "common/fs/fsrc.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "common/tca/tcaclnt.h"
#include "common/ut/trace.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct codeMessage_t {
    int32_t code;
    uint16_t msgno;
};

// Codes reported with the three texts as inserts, in ascending order of code.
constexpr codeMessage_t kCodeMessages[] = {
    {-452, NLMSG(1475)}, {-451, NLMSG(1474)}, {-450, NLMSG(1473)}, {-422, NLMSG(1466)}, {-421, NLMSG(1471)},
    {-420, NLMSG(1470)}, {-419, NLMSG(1468)}, {-418, NLMSG(1467)}, {-417, NLMSG(1465)}, {-416, NLMSG(1457)},
    {-415, NLMSG(1458)}, {-414, NLMSG(1451)}, {-413, NLMSG(1459)}, {-412, NLMSG(1456)}, {-411, NLMSG(1463)},
    {-410, NLMSG(1462)}, {-409, NLMSG(1461)}, {-408, NLMSG(1460)}, {-407, NLMSG(1464)}, {-406, NLMSG(1450)},
    {-402, NLMSG(1453)}, {-401, NLMSG(1452)}, {-307, NLMSG(1049)}, {-306, NLMSG(1047)}, {-305, NLMSG(1048)},
    {-304, NLMSG(1404)}, {-303, NLMSG(1403)}, {-302, NLMSG(1402)}, {-301, NLMSG(1401)}, {-300, NLMSG(1400)},
    {-254, NLMSG(1092)}, {-227, NLMSG(1299)}, {-226, NLMSG(1861)}, {-222, NLMSG(1298)}, {-221, NLMSG(1297)},
    {-220, NLMSG(1296)}, {-219, NLMSG(1860)}, {-218, NLMSG(1859)}, {-216, NLMSG(1858)}, {-215, NLMSG(1856)},
    {-214, NLMSG(1857)}, {-213, NLMSG(1854)}, {-212, NLMSG(1853)}, {-211, NLMSG(1852)}, {-210, NLMSG(1851)},
    {-209, NLMSG(1850)}, {-208, NLMSG(1849)}, {-207, NLMSG(1848)}, {-206, NLMSG(1847)}, {-205, NLMSG(1846)},
    {-204, NLMSG(1845)}, {-203, NLMSG(1844)}, {-202, NLMSG(1843)}, {-201, NLMSG(1842)}, {-190, NLMSG(1865)},
    {-161, NLMSG(1021)}, {-160, NLMSG(1020)}, {-159, NLMSG(1019)}, {-158, NLMSG(1018)}, {-155, NLMSG(1014)},
    {-153, NLMSG(1012)}, {-152, NLMSG(1011)}, {-151, NLMSG(1010)}, {-55, NLMSG(1024)},  {-54, NLMSG(1034)},
    {-53, NLMSG(1033)},  {-52, NLMSG(1032)},  {-51, NLMSG(1031)},  {-50, NLMSG(1017)},  {1, NLMSG(1301)},
    {2, NLMSG(1302)},    {3, NLMSG(1303)},    {4, NLMSG(1304)},    {5, NLMSG(1305)},    {6, NLMSG(1306)},
    {7, NLMSG(1307)},    {8, NLMSG(1308)},    {9, NLMSG(1309)},    {10, NLMSG(1310)},   {11, NLMSG(1311)},
    {12, NLMSG(1312)},   {13, NLMSG(1313)},   {14, NLMSG(1314)},   {15, NLMSG(1315)},   {16, NLMSG(1316)},
    {17, NLMSG(1317)},   {18, NLMSG(1318)},   {20, NLMSG(1320)},   {21, NLMSG(1321)},   {22, NLMSG(1322)},
    {23, NLMSG(1323)},   {24, NLMSG(1238)},   {25, NLMSG(1237)},   {26, NLMSG(1326)},   {27, NLMSG(1353)},
    {29, NLMSG(1329)},   {30, NLMSG(1362)},   {32, NLMSG(1248)},   {38, NLMSG(1330)},   {51, NLMSG(1351)},
    {52, NLMSG(1352)},   {53, NLMSG(1353)},   {54, NLMSG(1354)},   {55, NLMSG(1355)},   {56, NLMSG(1356)},
    {57, NLMSG(1357)},   {58, NLMSG(1358)},   {59, NLMSG(1359)},   {61, NLMSG(1361)},   {62, NLMSG(1362)},
    {63, NLMSG(1363)},   {64, NLMSG(1365)},   {65, NLMSG(1364)},   {66, NLMSG(1366)},   {67, NLMSG(1368)},
    {69, NLMSG(1369)},   {70, NLMSG(1367)},   {101, NLMSG(1074)},  {102, NLMSG(1030)},  {104, NLMSG(14005)},
    {105, NLMSG(14006)}, {106, NLMSG(14007)}, {107, NLMSG(14011)}, {108, NLMSG(14012)}, {110, NLMSG(14013)},
    {111, NLMSG(14009)}, {112, NLMSG(14008)}, {113, NLMSG(1234)},  {114, NLMSG(14034)}, {116, NLMSG(14016)},
    {117, NLMSG(14009)}, {118, NLMSG(14017)}, {119, NLMSG(14018)}, {120, NLMSG(14019)}, {122, NLMSG(14020)},
    {125, NLMSG(1221)},  {126, NLMSG(14029)}, {127, NLMSG(14030)}, {128, NLMSG(14031)}, {129, NLMSG(14032)},
    {130, NLMSG(14033)}, {131, NLMSG(1028)},  {132, NLMSG(1220)},  {134, NLMSG(14039)}, {136, NLMSG(1026)},
    {137, NLMSG(1025)},  {138, NLMSG(1501)},  {152, NLMSG(11116)}, {153, NLMSG(11117)}, {154, NLMSG(1225)},
    {155, NLMSG(11118)}, {156, NLMSG(1000)},  {158, NLMSG(14004)}, {160, NLMSG(1500)},  {161, NLMSG(1502)},
    {162, NLMSG(14021)}, {163, NLMSG(14022)}, {164, NLMSG(14023)}, {165, NLMSG(14024)}, {166, NLMSG(14025)},
    {167, NLMSG(14028)}, {171, NLMSG(14010)}, {173, NLMSG(1116)},  {174, NLMSG(1023)},  {178, NLMSG(1265)},
    {179, NLMSG(1266)},  {184, NLMSG(1105)},  {186, NLMSG(1104)},  {187, NLMSG(1103)},  {188, NLMSG(1096)},
    {189, NLMSG(1128)},  {190, NLMSG(1129)},  {191, NLMSG(1267)},  {192, NLMSG(1268)},  {210, NLMSG(1410)},
    {211, NLMSG(1411)},  {255, NLMSG(1412)},  {264, NLMSG(1056)},  {265, NLMSG(14036)}, {266, NLMSG(1058)},
    {267, NLMSG(1448)},  {268, NLMSG(1449)},  {269, NLMSG(1150)},  {292, NLMSG(1504)},  {294, NLMSG(1505)},
    {295, NLMSG(1506)},  {297, NLMSG(1508)},  {298, NLMSG(1509)},  {299, NLMSG(1521)},  {500, NLMSG(1029)},
    {816, NLMSG(1807)},  {821, NLMSG(1269)},  {828, NLMSG(1260)},  {924, NLMSG(1904)},  {935, NLMSG(14042)},
    {936, NLMSG(14043)},
};

constexpr bool ascendingCodes()
{
    for (size_t i = 1; i < std::size(kCodeMessages); i++)
        if (kCodeMessages[i - 1].code >= kCodeMessages[i].code) return false;
    return true;
}
static_assert(ascendingCodes(), "the code table must ascend by code");

// Codes reported with only the first text as insert.
constexpr codeMessage_t kFirstTextOnly[] = {
    {124, NLMSG(14000)},
    {133, NLMSG(14001)},
    {601, NLMSG(14002)},
    {600, NLMSG(14003)},
};

// The option readers' codes with a message of their own; the file name is the insert where the table says so.
struct optionMessage_t {
    uint32_t code;
    uint16_t msgno;
    bool withFile;
};
constexpr optionMessage_t kOptionMessages[] = {
    {406, NLMSG(1035), true},  {409, NLMSG(1217), false}, {419, NLMSG(262), false},  {405, NLMSG(1218), false},
    {102, NLMSG(1098), false}, {600, NLMSG(1131), false}, {601, NLMSG(1130), false}, {162, NLMSG(1251), false},
    {420, NLMSG(1838), true},  {421, NLMSG(1156), true},  {422, NLMSG(1155), false},
};

// The second message after the general option-error message, by code.
constexpr codeMessage_t kOptionDetails[] = {
    {148, NLMSG(1041)}, {149, NLMSG(1042)}, {176, NLMSG(1050)}, {400, NLMSG(1038)}, {402, NLMSG(1043)},
    {408, NLMSG(1219)}, {410, NLMSG(1037)}, {411, NLMSG(1039)}, {412, NLMSG(1040)},
};

template <typename Row, size_t N> const Row *findCode(const Row (&rows)[N], int64_t code)
{
    for (const Row &r : rows)
        if (static_cast<int64_t>(r.code) == code) return &r;
    return nullptr;
}

constexpr size_t kInsertMax = 1023;

// The directory of path that could not be made and the system's reason: the first one below the deepest
// directory that exists, and what the system says of making something in that one.
std::string missingDirectory(const std::string &path, std::string *reason)
{
    std::string below = path, existing = path;
    for (size_t cut = existing.find_last_of('/'); cut != std::string::npos && cut > 0;
         cut = existing.find_last_of('/')) {
        below = existing;
        existing.resize(cut);
        struct stat st {};
        if (stat(existing.c_str(), &st) == 0) break;
    }
    int e = EACCES;
    if (faccessat(AT_FDCWD, existing.empty() ? "/" : existing.c_str(), W_OK | X_OK, AT_EACCESS) != 0) e = errno;
    *reason = strerror(e);
    return below;
}

} // namespace

void ReportDirectoryNotMade(const char *path)
{
    std::string reason;
    const std::string directory = missingDirectory(path ? path : "", &reason);
    nlfprintf(stderr, 1069, directory.c_str(), reason.c_str());
}

void ProcessError2(int32_t code, Sess_o *sess, const char *text1, const char *text2, const char *text3, int wide,
                   const char *sourceFile, uint16_t sourceLine)
{
    TRACE(TR_ENTER, "ProcessError: rc=%d, from=%s(%d)\n", code, sourceFile ? sourceFile : "",
          static_cast<int>(sourceLine));
    char first[kInsertMax + 1] = "";
    if (text1) {
        strncpy(first, text1, kInsertMax);
        first[kInsertMax] = '\0';
    }
    if (!text2) text2 = "";
    if (!text3) text3 = "";
    const uint8_t mask = wide ? 31 : 15;

    switch (code) {
    case 0:
    case 121:
    case 144:
    case 159: return;
    case -150:
        // The options keep no name of a communication gateway on this platform.
        nlfprintf(stderr, 1009, "");
        return;
    case 168: {
        const clientOptions *o = optGetThreadOptionP();
        nlfprintf(stderr, 1503, o ? o->serverName : "");
        return;
    }
    case TCA_RC_NOT_FOUND:
    case TCA_RC_NOT_SETUID:
    case TCA_RC_NO_ACCESS:
    case TCA_RC_INSTALLATION:
        // The trusted agent cannot be started or cannot use its installation: that needs mending before any
        // command can work, so the reason goes to standard error with the other start-up problems (the error
        // log has the path, and a message that names the program gets it).
        nlfprintf(stderr, findCode(kCodeMessages, code)->msgno, tcaProgramPath());
        nlEndLine();
        return;
    case -50:
        // A server that stopped answering is named as such, not as a connection that failed.
        if (uint32_t waited = sess ? sessAnswerTimedOut(sess) : 0) {
            cuLogEvent(mask, sess, NLMSG(1016), waited);
            return;
        }
        // A server that could not be reached is named with the address, the port and the system's reason.
        if (const char *address = nullptr; sess) {
            int32_t port = 0;
            if (int err = sessConnectFailure(sess, &address, &port))
                cuLogEvent(mask, sess, NLMSG(22470), address, static_cast<int>(port), strerror(err));
        }
        break;
    case RC_MKDIR_DENIED: {
        // The object's own name says which directory could not be made below the deepest one that exists.
        std::string reason;
        const std::string directory = missingDirectory(std::string(first) + text2 + text3, &reason);
        cuLogEvent(mask, sess, NLMSG(14040), directory.c_str(), reason.c_str(), first, text2, text3);
        return;
    }
    case 115: cuLogEvent(mask, sess, NLMSG(14015), first, text2, text3, code); return;
    case 185: cuLogEvent(mask, sess, NLMSG(1115), strcmp(first, "/") == 0 ? "" : first, text2, text3); return;
    default: break;
    }
    if (const codeMessage_t *only = findCode(kFirstTextOnly, code)) {
        cuLogEvent(mask, sess, only->msgno, first);
        return;
    }
    const codeMessage_t *row = findCode(kCodeMessages, code);
    if (row) cuLogEvent(mask, sess, row->msgno, first, text2, text3);
    else cuLogEvent(mask, sess, NLMSG(14014), first, text2, text3, code);
}

int ReportLostLookup(Sess_o *sess)
{
    if (!sess || sess->sessIsSignedOn(sess)) return 0;
    ProcessError2(COMM_RC_FAILURE, sess, "", "", "", 0, __FILE__, __LINE__);
    return COMM_RC_FAILURE;
}

void ReportOptionError(uint32_t code, uint32_t lineNumber, const char *text1, const char *text2, const char *fileName)
{
    if (!text1) text1 = "";
    if (!text2) text2 = "";
    if (!fileName) fileName = "";
    nlfprintf(stderr, 11315);
    if (const optionMessage_t *own = findCode(kOptionMessages, code)) {
        if (own->withFile) nlfprintf(stderr, own->msgno, fileName);
        else nlfprintf(stderr, own->msgno);
        char sample[OPT_PATH_LEN];
        if (code == RC_OPT_FILE_OPEN && optSampleOf(fileName, sample, sizeof sample))
            nlfprintf(stderr, 1068, sample, fileName);
    } else {
        nlfprintf(stderr, 1036, text1, fileName, lineNumber, text2);
        if (const codeMessage_t *detail = findCode(kOptionDetails, code)) nlfprintf(stderr, detail->msgno);
    }
    nlfprintf(stderr, 11315);
}
