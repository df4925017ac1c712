// The return-code table of the window client and the object-failure event table, both as constant tables
// searched in order. A row maps the codes first..last in order to the messages message..message+(last-first).
#include "client/comgui/dcgrcmap.h"
#include "common/cu/cuoptps.h"
#include "common/nls/nllog.h"
#include "common/nls/nlmsg.h"
#include "common/ut/trace.h"
#include <cstdint>

namespace {

// Turns return codes into message numbers and reports an object's failure as a log event, with two
// constant tables that are searched from the top. The two halves meet only through message
// numbers: cgMap goes from a code to a message, and cgLog takes a message number from its caller
// and looks up the event for it. A miss gives 0 in both lookups, and the callers treat it
// differently: cgMap logs the code and answers with a fixed message, while cgLog logs the message
// number itself. The tables never change at run time, so no call has to come first.
struct CodeRow {
    int first, last;
    int message;
};

// The rows do not overlap, so their order does not affect the result; a new row must keep that,
// since the first match wins and cgTableSize would count a shared code twice. A range is right
// only where the messages run in step with the codes: 20 to 23 give NLMSG(5122) to NLMSG(5122) +
// 3. Codes between rows, such as 19, are unlisted.
constexpr CodeRow kCodes[] = {
    {-452, -452, NLMSG(1475)}, {-451, -451, NLMSG(1474)}, {-450, -450, NLMSG(1473)}, {-422, -422, NLMSG(1466)},
    {-421, -421, NLMSG(1471)}, {-420, -420, NLMSG(1470)}, {-419, -419, NLMSG(1468)}, {-418, -418, NLMSG(1467)},
    {-417, -417, NLMSG(1465)}, {-416, -415, NLMSG(1457)}, {-414, -414, NLMSG(1451)}, {-413, -413, NLMSG(1459)},
    {-412, -412, NLMSG(1456)}, {-411, -411, NLMSG(1463)}, {-410, -410, NLMSG(1462)}, {-409, -409, NLMSG(1461)},
    {-408, -408, NLMSG(1460)}, {-407, -407, NLMSG(1464)}, {-406, -406, NLMSG(1450)}, {-402, -402, NLMSG(1453)},
    {-401, -401, NLMSG(1452)}, {-307, -307, NLMSG(1049)}, {-306, -305, NLMSG(1047)}, {-304, -304, NLMSG(1404)},
    {-303, -303, NLMSG(1403)}, {-302, -302, NLMSG(1402)}, {-301, -301, NLMSG(1401)}, {-300, -300, NLMSG(1400)},
    {-227, -227, NLMSG(1299)}, {-226, -226, NLMSG(1861)}, {-222, -222, NLMSG(1298)}, {-221, -221, NLMSG(1297)},
    {-220, -220, NLMSG(1296)}, {-219, -219, NLMSG(1860)}, {-218, -218, NLMSG(1859)}, {-216, -216, NLMSG(1858)},
    {-215, -214, NLMSG(1856)}, {-213, -213, NLMSG(1854)}, {-212, -212, NLMSG(1853)}, {-211, -211, NLMSG(1852)},
    {-210, -210, NLMSG(1851)}, {-209, -209, NLMSG(1850)}, {-208, -208, NLMSG(1849)}, {-207, -207, NLMSG(1848)},
    {-206, -206, NLMSG(1847)}, {-205, -205, NLMSG(1846)}, {-204, -204, NLMSG(1845)}, {-203, -203, NLMSG(1844)},
    {-202, -202, NLMSG(1843)}, {-201, -201, NLMSG(1842)}, {-190, -190, NLMSG(1865)}, {-161, -161, NLMSG(1021)},
    {-160, -160, NLMSG(1020)}, {-159, -159, NLMSG(1019)}, {-158, -158, NLMSG(1018)}, {-155, -155, NLMSG(1014)},
    {-153, -153, NLMSG(5106)}, {-152, -152, NLMSG(1011)}, {-151, -151, NLMSG(1010)}, {-150, -150, NLMSG(5080)},
    {-58, -58, NLMSG(5053)},   {-55, -55, NLMSG(1024)},   {-54, -54, NLMSG(5105)},   {-53, -53, NLMSG(5104)},
    {-52, -52, NLMSG(5103)},   {-51, -51, NLMSG(5102)},   {-50, -50, NLMSG(5101)},

    {0, 15, NLMSG(5028)},      {16, 17, NLMSG(5117)},     {18, 18, NLMSG(5121)},     {20, 23, NLMSG(5122)},
    {24, 24, NLMSG(1238)},     {25, 25, NLMSG(1237)},     {26, 26, NLMSG(5091)},     {27, 27, NLMSG(1353)},
    {29, 30, NLMSG(5092)},     {32, 32, NLMSG(5150)},     {38, 38, NLMSG(5151)},     {51, 54, NLMSG(5044)},
    {55, 58, NLMSG(5049)},     {59, 59, NLMSG(5109)},     {61, 61, NLMSG(1361)},     {62, 63, NLMSG(5093)},
    {64, 64, NLMSG(5120)},     {65, 65, NLMSG(5119)},     {66, 66, NLMSG(1366)},     {67, 67, NLMSG(5152)},
    {69, 69, NLMSG(1369)},     {70, 70, NLMSG(5153)},     {101, 102, NLMSG(5053)},   {104, 111, NLMSG(5055)},
    {112, 112, NLMSG(1147)},   {113, 117, NLMSG(5063)},   {118, 118, NLMSG(5159)},   {119, 133, NLMSG(5068)},
    {135, 137, NLMSG(5083)},   {138, 138, NLMSG(1501)},   {139, 139, NLMSG(5080)},   {140, 144, NLMSG(5086)},
    {145, 145, NLMSG(5080)},   {146, 146, NLMSG(5080)},   {147, 147, NLMSG(5080)},   {149, 149, NLMSG(1042)},
    {150, 155, NLMSG(5095)},   {156, 159, NLMSG(5111)},   {160, 160, NLMSG(1500)},   {161, 161, NLMSG(1502)},
    {162, 163, NLMSG(5115)},   {164, 164, NLMSG(5110)},   {165, 166, NLMSG(5107)},   {167, 167, NLMSG(1256)},
    {168, 168, NLMSG(5155)},   {171, 171, NLMSG(1230)},   {172, 172, NLMSG(5175)},   {173, 173, NLMSG(1116)},
    {174, 174, NLMSG(1023)},   {175, 175, NLMSG(5163)},   {178, 179, NLMSG(1265)},   {184, 184, NLMSG(5128)},
    {185, 185, NLMSG(5127)},   {186, 186, NLMSG(5129)},   {187, 187, NLMSG(1103)},   {188, 188, NLMSG(1096)},
    {189, 190, NLMSG(5003)},   {191, 192, NLMSG(1267)},   {210, 211, NLMSG(1410)},   {255, 255, NLMSG(1412)},
    {264, 264, NLMSG(1056)},   {265, 265, NLMSG(5166)},   {266, 266, NLMSG(1058)},   {267, 268, NLMSG(5173)},
    {269, 269, NLMSG(1150)},   {292, 292, NLMSG(1504)},   {294, 295, NLMSG(1505)},   {297, 298, NLMSG(1508)},
    {299, 299, NLMSG(1521)},   {400, 400, NLMSG(1038)},   {402, 402, NLMSG(1043)},   {404, 404, NLMSG(1216)},
    {405, 405, NLMSG(1218)},   {406, 406, NLMSG(1035)},   {407, 407, NLMSG(5025)},   {408, 408, NLMSG(1219)},
    {409, 409, NLMSG(1217)},   {410, 410, NLMSG(1037)},   {411, 412, NLMSG(1039)},   {415, 415, NLMSG(5026)},
    {420, 420, NLMSG(1838)},   {421, 421, NLMSG(1156)},   {422, 422, NLMSG(1155)},   {500, 500, NLMSG(1029)},
    {600, 600, NLMSG(5126)},   {601, 601, NLMSG(1130)},   {816, 816, NLMSG(1807)},   {821, 821, NLMSG(5154)},
    {828, 828, NLMSG(1260)},   {924, 924, NLMSG(1904)},   {925, 925, NLMSG(5158)},   {935, 935, NLMSG(5180)},
};

constexpr int kUnexpectedCode = NLMSG(5064);

// The failure events: the message a client shows for one object's failure, and the event logged for it.
struct EventRow {
    // The plain number that callers pass to cgLog, compared as it stands; only the event goes
    // through NLMSG.
    unsigned message;
    int event;
};

// cgLog compares the looked-up event with this value to choose the call that passes the file space
// alone. In kEvents only message 5126 leads to it, so changing that row's event means changing
// this constant too.
constexpr int kEventFileSpaceOnly = NLMSG(14003);

// Each message appears once, but two messages may share an event, as 5057 and 5163 do, so an event
// cannot be traced back to one message.
constexpr EventRow kEvents[] = {
    {1130, NLMSG(14002)}, {1147, NLMSG(14008)}, {1230, NLMSG(14010)}, {5055, NLMSG(14005)}, {5056, NLMSG(14006)},
    {5057, NLMSG(14007)}, {5058, NLMSG(14011)}, {5059, NLMSG(14012)}, {5061, NLMSG(14013)}, {5062, NLMSG(14009)},
    {5064, NLMSG(14014)}, {5065, NLMSG(14015)}, {5066, NLMSG(14016)}, {5068, NLMSG(14018)}, {5069, NLMSG(14019)},
    {5071, NLMSG(14020)}, {5075, NLMSG(14029)}, {5076, NLMSG(14030)}, {5077, NLMSG(14031)}, {5078, NLMSG(14032)},
    {5079, NLMSG(14033)}, {5107, NLMSG(14024)}, {5108, NLMSG(14025)}, {5110, NLMSG(14023)}, {5113, NLMSG(14004)},
    {5115, NLMSG(14021)}, {5126, NLMSG(14003)}, {5163, NLMSG(14007)}, {5166, NLMSG(14036)},
};

// Destinations of a failure event (the meaning of the bits is cuLogEvent's); the restore side adds one.
constexpr uint8_t kEventDestinations = 13;
// This bit is not among those of 13, so adding it keeps the other destinations: 13 | 16 = 29.
constexpr uint8_t kRestoreSideDestination = 16;

} // namespace

int DcgRCMap::cgLookup(int rc)
{
    // Both ends of a row belong to it. For rc = -415 the row -416 to -415 matches, the offset is
    // -415 - (-416) = 1, and the answer is NLMSG(1457) + 1. Subtracting first also gives a
    // positive offset for negative codes.
    for (const CodeRow &row : kCodes)
        if (rc >= row.first && rc <= row.last) return row.message + (rc - row.first);
    return 0;
}

// Counts codes, not rows: the row 0 to 15 adds 16, and a row whose ends are equal adds 1.
int DcgRCMap::cgTableSize()
{
    int codes = 0;
    for (const CodeRow &row : kCodes) codes += row.last - row.first + 1;
    return codes;
}

int DcgRCMap::cgMap(int rc)
{
    if (Trace[TR_ENTER]) trPrintf(__FILE__, __LINE__, "Enter DcgRCMap::cgMap: rc = %d\n", rc);
    // Code 0 is listed too and gets a message of its own, so a caller cannot take a nonzero answer
    // as a sign of failure.
    if (int message = cgLookup(rc)) return message;
    // nlmessage answers null while message output is off: then there is nothing to log.
    if (const char *text = nlmessage(5027, rc)) {
        LogMsg(text);
        if (Trace[TR_GENERAL]) trPrintf(__FILE__, __LINE__, "%s", text);
    }
    // Returned whether or not the code could be logged, so the caller has a message to show in
    // either case.
    return kUnexpectedCode;
}

int DcgRCLog::cgEventFor(unsigned int messageNumber)
{
    // Messages without a row are an expected case; the 0 returned for them makes cgLog take its
    // local branch.
    for (const EventRow &row : kEvents)
        if (row.message == messageNumber) return row.event;
    return 0;
}

void DcgRCLog::cgLog(unsigned int messageNumber, Sess_o *session, int rc, const char *fileSpace, const char *path,
                     const char *name, vrBool_t restoreSide)
{
    // Only a value equal to bTrue adds the restore bit.
    const uint8_t flags = kEventDestinations | (restoreSide == bTrue ? kRestoreSideDestination : 0);
    if (Trace[TR_ENTER]) trPrintf(__FILE__, __LINE__, "Enter DcgRCMap::cgLog, msg=%d\n", messageNumber);
    // Null names become empty strings here, before any of the three calls, so that a string
    // conversion in the event text has something to read.
    const char *fs = fileSpace ? fileSpace : "";
    const char *hl = path ? path : "";
    const char *ll = name ? name : "";
    const int event = cgEventFor(messageNumber);
    // The formatter takes an insert for every conversion of the text: each call passes the object's names and
    // the return code, whether or not the text shows them, so that no conversion reads a missing argument.
    // The code travels as one byte when that byte is not zero.
    const int code = (rc & 0xFF) != 0 ? (rc & 0xFF) : rc;
    // Without an event of its own, the message number is logged with a null session in place of
    // the caller's; the other two branches pass the session on. The code has been reduced by now:
    // -50 travels as 206 and 300 as 44, while 256, whose low byte is zero, stays 256 and so does
    // not look like success.
    if (event == 0) cuLogEvent(flags, nullptr, static_cast<uint16_t>(messageNumber), fs, hl, ll, code);
    else if (event == kEventFileSpaceOnly) cuLogEvent(flags, session, static_cast<uint16_t>(event), fs);
    else cuLogEvent(flags, session, static_cast<uint16_t>(event), fs, hl, ll, code);
}
