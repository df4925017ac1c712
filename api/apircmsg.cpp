// The text of a return code for the application: vrkRCMsg maps the code to a repository message, formats it and
// marks it with the code. It works before vrkSetUp too, setting up the core and the repository for the call.
#include "api/apircmsg.h"
#include <cstdio>
#include <cstring>
#include "api/apianchor.h"
#include "api/apisetup.h"
#include "api/vrkapi.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

// A run of consecutive codes whose messages are consecutive too, from the message of the first.
struct CodeRun {
    // Both ends are inclusive, and a single code has first equal to last. The first matching run
    // wins, so runs must not overlap. A run has to be split wherever the messages stop rising in
    // step: codes 64 and 65 have messages 1365 and 1364 and so need two entries.
    int16_t first, last;
    uint16_t message;
};

// clang-format off
constexpr CodeRun kRuns[] = {
    // The communication layer's codes (negative).
    {-452, -452, NLMSG(1475)}, {-451, -451, NLMSG(1474)}, {-450, -450, NLMSG(1473)}, {-307, -307, NLMSG(1049)},
    {-306, -305, NLMSG(1047)}, {-304, -304, NLMSG(1404)}, {-303, -303, NLMSG(1403)}, {-302, -302, NLMSG(1402)},
    {-301, -301, NLMSG(1401)}, {-300, -300, NLMSG(1400)}, {-227, -227, NLMSG(1299)}, {-226, -226, NLMSG(1299)},
    {-219, -219, NLMSG(1860)}, {-218, -218, NLMSG(1859)}, {-217, -217, NLMSG(8050)}, {-216, -216, NLMSG(1858)},
    {-215, -214, NLMSG(1856)}, {-213, -213, NLMSG(1854)}, {-212, -212, NLMSG(1853)}, {-211, -211, NLMSG(1852)},
    {-210, -210, NLMSG(1851)}, {-209, -209, NLMSG(1850)}, {-208, -208, NLMSG(1849)}, {-207, -207, NLMSG(1848)},
    {-206, -206, NLMSG(1847)}, {-205, -205, NLMSG(1846)}, {-204, -204, NLMSG(1845)}, {-203, -203, NLMSG(1844)},
    {-202, -202, NLMSG(1843)}, {-201, -201, NLMSG(1842)}, {-190, -190, NLMSG(1865)}, {-161, -161, NLMSG(1021)},
    {-160, -160, NLMSG(1020)}, {-159, -159, NLMSG(1019)}, {-158, -158, NLMSG(1018)}, {-155, -155, NLMSG(1014)},
    {-152, -152, NLMSG(1011)}, {-151, -151, NLMSG(1010)}, {-57, -57, NLMSG(210)}, {-56, -56, NLMSG(209)},
    {-55, -55, NLMSG(208)}, {-54, -54, NLMSG(1034)}, {-53, -53, NLMSG(1033)}, {-52, -52, NLMSG(1032)},
    {-51, -51, NLMSG(1031)}, {-50, -50, NLMSG(1017)},
    // The server's reason codes.
    {1, 18, NLMSG(1301)}, {20, 23, NLMSG(1320)}, {24, 24, NLMSG(1238)}, {25, 25, NLMSG(268)}, {26, 26, NLMSG(1326)},
    {27, 27, NLMSG(1126)}, {28, 28, NLMSG(1132)}, {29, 29, NLMSG(1329)}, {33, 34, NLMSG(323)}, {51, 59, NLMSG(1351)},
    {61, 63, NLMSG(1361)}, {64, 64, NLMSG(1365)}, {65, 65, NLMSG(1364)}, {66, 66, NLMSG(1366)},
    {67, 67, NLMSG(1368)},
    // The client core's codes.
    {101, 102, NLMSG(1074)}, {104, 104, NLMSG(1086)}, {105, 105, NLMSG(1076)}, {106, 106, NLMSG(1087)},
    {107, 108, NLMSG(1231)}, {109, 109, NLMSG(201)}, {110, 110, NLMSG(1233)}, {111, 111, NLMSG(1227)},
    {113, 115, NLMSG(1234)}, {116, 116, NLMSG(1241)}, {117, 117, NLMSG(271)}, {118, 120, NLMSG(1242)},
    {121, 121, NLMSG(272)}, {122, 122, NLMSG(1245)}, {123, 123, NLMSG(202)}, {124, 124, NLMSG(1088)},
    {125, 125, NLMSG(1221)}, {126, 126, NLMSG(1201)}, {127, 127, NLMSG(1222)}, {128, 128, NLMSG(1089)},
    {129, 130, NLMSG(1223)}, {131, 131, NLMSG(1028)}, {132, 132, NLMSG(1220)}, {133, 133, NLMSG(1073)},
    {134, 135, NLMSG(203)}, {136, 136, NLMSG(1026)}, {137, 137, NLMSG(1025)}, {138, 139, NLMSG(273)},
    {145, 147, NLMSG(275)}, {148, 149, NLMSG(1041)}, {150, 151, NLMSG(269)}, {154, 154, NLMSG(1225)},
    {155, 155, NLMSG(11118)}, {156, 156, NLMSG(1000)}, {157, 157, NLMSG(278)}, {158, 158, NLMSG(1226)},
    {159, 160, NLMSG(279)}, {162, 167, NLMSG(1251)}, {168, 168, NLMSG(282)}, {169, 169, NLMSG(1835)},
    {173, 173, NLMSG(1116)}, {174, 174, NLMSG(1023)}, {175, 175, NLMSG(1136)}, {176, 176, NLMSG(1050)},
    {177, 177, NLMSG(1043)}, {184, 184, NLMSG(1105)}, {185, 185, NLMSG(1115)}, {186, 186, NLMSG(1104)},
    {187, 187, NLMSG(1103)}, {188, 188, NLMSG(1096)}, {189, 190, NLMSG(1128)}, {200, 200, NLMSG(1510)},
    {292, 292, NLMSG(1504)}, {294, 295, NLMSG(1505)}, {297, 298, NLMSG(1508)}, {400, 400, NLMSG(220)},
    {405, 405, NLMSG(1218)}, {406, 406, NLMSG(1035)}, {408, 408, NLMSG(1219)}, {409, 409, NLMSG(1217)},
    {410, 410, NLMSG(260)}, {411, 412, NLMSG(1039)}, {419, 419, NLMSG(262)}, {420, 420, NLMSG(1838)},
    {600, 600, NLMSG(1131)}, {601, 601, NLMSG(1130)}, {610, 615, NLMSG(315)}, {620, 622, NLMSG(205)},
    {927, 927, NLMSG(1331)},
    // The interface's own codes.
    {2000, 2001, NLMSG(211)}, {2002, 2002, NLMSG(321)}, {2004, 2004, NLMSG(213)}, {2006, 2011, NLMSG(214)},
    {2012, 2012, NLMSG(285)}, {2014, 2020, NLMSG(221)}, {2022, 2027, NLMSG(228)}, {2028, 2029, NLMSG(283)},
    {2030, 2033, NLMSG(234)}, {2034, 2035, NLMSG(286)}, {2041, 2041, NLMSG(238)}, {2050, 2050, NLMSG(239)},
    {2060, 2065, NLMSG(240)}, {2070, 2070, NLMSG(246)}, {2080, 2082, NLMSG(247)}, {2090, 2090, NLMSG(250)},
    {2100, 2106, NLMSG(251)}, {2110, 2110, NLMSG(330)}, {2111, 2111, NLMSG(1091)}, {2112, 2113, NLMSG(331)},
    {2114, 2114, NLMSG(1140)}, {2120, 2120, NLMSG(14999)}, {2200, 2200, NLMSG(258)}, {2210, 2210, NLMSG(259)},
    {2228, 2230, NLMSG(261)}, {2231, 2231, NLMSG(325)}, {2300, 2302, NLMSG(264)}, {2400, 2405, NLMSG(400)},
    {2410, 2419, NLMSG(410)},
};
// clang-format on

constexpr uint16_t kSuccessMessage = NLMSG(302);
// Stands for any code that lies in a gap between the runs, such as 19 or 2003.
constexpr uint16_t kUnknownMessage = NLMSG(322);
// The least length of the code form. Shorter forms are padded with blanks to it, and the text
// buffer in vrkRCMsg is enlarged by the same amount.
constexpr size_t kFormLen = 8;
constexpr size_t kRepositoryFailure = 610;

} // namespace

uint16_t apiMessageOfCode(int16_t rc)
{
    // No run covers 0, so without this test success would come out as the unknown code.
    if (rc == RC_OK) return kSuccessMessage;
    // The distance from the run's first code is added to its message. Code 2008 falls in the run
    // 2006 to 2011, which starts at message 214, and gives 216; code -305 in the run from -306
    // gives 1048.
    for (const CodeRun &run : kRuns)
        if (rc >= run.first && rc <= run.last) return static_cast<uint16_t>(run.message + (rc - run.first));
    return kUnknownMessage;
}

// out needs room for 7 bytes: the longest value, -32768, takes six characters and the terminator.
void ItoA(int16_t value, char *out) { snprintf(out, 7, "%d", static_cast<int>(value)); }

// Overwrites the start of the text with the code form instead of inserting it, so the text behind
// it does not move. Code 11 gives "(RC11)" and two blanks, code 2041 gives "(RC2041)", exactly 8
// characters. The buffer must hold the form and a terminator even if the text is empty.
void SwapMsgNumWithRC(int16_t rc, char *text)
{
    char digits[8];
    ItoA(rc, digits);
    char form[16];
    int n = snprintf(form, sizeof form, "(RC%s)", digits);
    // A long code may exceed the usual length: -32768 gives "(RC-32768)", 10 characters, and then
    // covers two more characters of the text.
    const size_t formLen = static_cast<size_t>(n) > kFormLen ? static_cast<size_t>(n) : kFormLen;
    for (size_t i = static_cast<size_t>(n); i < formLen; ++i) form[i] = ' ';
    // Measured before the copy, which may overwrite the terminator. A text shorter than the form
    // gets a new terminator behind it; one of equal or greater length still has its own.
    const size_t textLen = strlen(text);
    memcpy(text, form, formLen);
    if (textLen < formLen) text[formLen] = '\0';
}

// Builds the message as its original prefix, then the code form, then the rest of the text. The
// handle is used for the trace alone and does not influence the result. msg must have room for
// VRK_RCMSG_SIZE bytes.
extern "C" int16_t vrkRCMsg(vrkHandle handle, int16_t rc, char *msg)
{
    if (!msg) return VRK_RC_NULL_BUFFER;
    msg[0] = '\0';
    int failed = psIsEntryAllowed(1);
    if (failed != RC_OK) {
        snprintf(msg, VRK_RCMSG_SIZE, "rc = %d, vrkRCMsg error rc = %d", rc, failed);
        return static_cast<int16_t>(failed);
    }
    // Without vrkSetUp (or a handle's implicit set-up) there are no options and no repository yet: this call
    // makes what it needs and undoes it again.
    const bool ownSetUp = optionObjectP == nullptr;
    // A failed set-up returns from inside this block, so apiProcessCleanUp at the end is reached
    // after a successful one. The plain text written here needs no message repository.
    if (ownSetUp) {
        failed = ApiMessageSetUp();
        if (failed != RC_OK) {
            int n = snprintf(msg, VRK_RCMSG_SIZE, "rc = %d, vrkRCMsg error rc = %d", rc, failed);
            // The file tried, and where its directory comes from, so that the application can put it right.
            if (failed == kRepositoryFailure && n > 0 && static_cast<size_t>(n) < VRK_RCMSG_SIZE)
                snprintf(msg + n, VRK_RCMSG_SIZE - n,
                         " Unable to open message text file %s (VRKI_DIR names its directory)", apiRepositoryTried());
            return static_cast<int16_t>(failed);
        }
    }
    TRACE(TR_API, "vrkRCMsg ENTRY: vrkHandle=%d rc: %d msg : %p\n", static_cast<int>(handle), rc,
          static_cast<void *>(msg));

    // Room for the longest formatted message and a code form longer than the prefix it replaces.
    char text[NL_MSG_MAX + kFormLen];
    text[0] = '\0';
    // The success message is formatted directly by its number, while every other code goes through
    // the table and nlapimsg.
    if (rc == RC_OK) nlsprintf(text, kSuccessMessage);
    else nlapimsg(apiMessageOfCode(rc), text);
    // The prefix has to be saved to msg before SwapMsgNumWithRC overwrites the start of text.
    // strnlen keeps a text shorter than the prefix from being copied past its end.
    const size_t prefixLen = strnlen(text, NL_PREFIX_LEN);
    memcpy(msg, text, prefixLen);
    SwapMsgNumWithRC(rc, text);
    // Continues right behind the prefix, which was copied without a terminator; this call supplies
    // it and cuts a long message to the room left. The text goes through "%s" so that percent
    // signs in it are not taken as formats.
    snprintf(msg + prefixLen, VRK_RCMSG_SIZE - prefixLen, "%s", text);

    // Undone just when this call did the set-up. Otherwise the options and the repository belong
    // to the application's running interface and have to stay.
    if (ownSetUp) apiProcessCleanUp();
    return RC_OK;
}
