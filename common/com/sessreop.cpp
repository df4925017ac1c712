// Keeping a session: re-opening it on a timer after a communication failure, with a callback that is told
// each step and may stop the attempt, and the connection information shown to the user.
#include "common/com/sessctlp.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/pol/polset.h"
#include "common/unx/psos.h"
#include "common/ut/dates.h"
#include "common/ut/hooks.h"
#include "common/ut/numfmt.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include <cmath>
#include <cstring>

namespace {

// A restart duration of 9999 switches the overall limit off: ReopenSess then goes on until an open
// succeeds, a positive code comes back or the callback stops it.
constexpr uint16_t kNoLimit = 9999;

// The value 1 gives message 11373 and every other value 11374, so 0 and 2 read alike. The result
// is the caller's own buffer, which must live as long as the text is used.
const char *yesNoText(uint8_t value, char *buffer)
{
    buffer[0] = 0;
    nlsprintf(buffer, value == 1 ? 11373 : 11374);
    return buffer;
}

// A session text, empty when it was never set.
const char *textOf(Sess_o *sess, uint16_t id)
{
    const char *text = sess->sessGetString(sess, id);
    return text ? text : "";
}

// The time left of the interval as hh:mm:ss.
void remainingText(vrTimer_t *timer, char out[16])
{
    unsigned hours = 0, minutes = 0, seconds = 0;
    // Rounding up counts a begun second as a whole one: with 0.4 seconds left the value formatted
    // is 1.
    vrFormatTime(std::ceil(vrTimeRemaining(timer)), &hours, &minutes, &seconds);
    nfDate at{};
    // The cap keeps a large count from wrapping in one byte, where 300 would become 44. An
    // interval of at most 65535 seconds stays below 19 hours, so it does not come into play here.
    at.hour = static_cast<uint8_t>(hours > 255 ? 255 : hours);
    at.min = static_cast<uint8_t>(minutes);
    at.sec = static_cast<uint8_t>(seconds);
    numFormatNfTimeToString(&at, out);
}

// Waits one interval, telling the callback the time left at least once and then once a second -> 140 when
// the interval ran out, else the callback's other answer.
int waitInterval(Sess_o *sess, reopenCallback_t callback, void *argument, uint16_t intervalSeconds)
{
    vrTimer_t *timer = vrCreateTimer();
    // ReopenSess treats this code like an answer of the callback other than 140 and leaves its
    // loop.
    if (!timer) return RC_NO_MEMORY;
    vrStartTimer(timer, intervalSeconds);
    int answer = RC_CONTINUE;
    // An interval of 0 skips the sleep but still asks the callback once, so the user can stop
    // attempts that follow each other without a pause.
    do {
        if (intervalSeconds > 0) psSuspendCPU(1);
        char text[16] = {};
        remainingText(timer, text);
        answer = callback(sess, REOPEN_WAITING, argument, text);
    } while (answer == RC_CONTINUE && vrTimeRemaining(timer) > 0.0);
    vrDestroyTimer(timer);
    return answer;
}

} // namespace

// Alternates between waiting and opening until one of them settles the matter. Once the callback
// has agreed to the first question, every way out runs through the clean-up after the loop, which
// is why the loop uses break and not return.
int ReopenSess(Sess_o *sess, reopenCallback_t callback, void *argument)
{
    clientOptions *options = sess->sessGetOptions(sess);
    const uint16_t duration = options->commRestartDuration;
    if (duration == 0) return RC_REOPEN_FAILED;
    int rc = callback(sess, REOPEN_ASK, argument, nullptr);
    if (rc != RC_CONTINUE) return rc;

    const bool limited = duration != kNoLimit;
    trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 1809);
    PolicyObject *policy = sess->sessGetPolicy(sess);
    // Switched off for the whole loop and back on below. Either function pointer may be null.
    if (policy && policy->psqDisableQuery) policy->psqDisableQuery(policy);
    vrTimer_t *limit = vrCreateTimer();
    // The duration is in minutes, so 10 gives 600 seconds. For 9999 the timer runs too, but is
    // never looked at.
    if (limit) vrStartTimer(limit, static_cast<unsigned>(duration) * 60u);

    for (;;) {
        rc = waitInterval(sess, callback, argument, options->commRestartInterval);
        if (rc != RC_CONTINUE) break;
        rc = OpenSess(sess);
        // An open can succeed and still carry result 19. The mark is cleared so that it does not
        // count against a later open, and the session, which is open at this point, has to be
        // closed again.
        if (rc == RC_OK && sess->sessGetBool(sess, SESS_BOOL_RESULT19)) {
            sess->sessSetBool(sess, SESS_BOOL_RESULT19, 0);
            callback(sess, REOPEN_REFUSED, argument, nullptr);
            sess->sessClose(sess);
            rc = RC_REOPEN_REFUSED;
            break;
        }
        // For the scheduled client the hook's code replaces that of the open: a negative one leads
        // to another round, a positive one ends the loop.
        if (rc == RC_OK && sess->sessGetUint8(sess, SESS_U8_CLIENTTYPE) == CT_SCHEDULED_CLIENT && sess->reopenHook)
            rc = sess->reopenHook(sess);
        if (rc == RC_OK) {
            sess->sessSetUint32(sess, SESS_U32_REOPENCOUNT, sess->sessGetUint32(sess, SESS_U32_REOPENCOUNT) + 1);
            break;
        }
        // Positive codes are final; negative ones such as -50 are worth another attempt while time
        // remains.
        if (rc > 0) break;
        // The limit is tested only after an attempt. With a limit of 60 seconds and an interval of
        // 45, opens are made after about 45 and 90 seconds. If the limit timer could not be
        // created, a limited re-open makes one attempt.
        if (limited && (!limit || vrTimeRemaining(limit) <= 0.0)) break;
    }

    vrDestroyTimer(limit);
    if (policy && policy->psqEnableQuery) policy->psqEnableQuery(policy);
    if (rc == RC_OK) {
        callback(sess, REOPEN_DONE, argument, nullptr);
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 1810);
    } else {
        // A refused session reaches this too, so its callback hears REOPEN_REFUSED first and
        // REOPEN_GAVE_UP after it.
        callback(sess, REOPEN_GAVE_UP, argument, nullptr);
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 1811);
    }
    // A last code of -50 is returned as 500; positive codes, the callback's own answers among
    // them, pass unchanged.
    return rc < 0 ? RC_REOPEN_FAILED : rc;
}

// The record points into the local buffers and at the session's texts, so its pointers to the
// buffers hold only until this function returns. Node and owner names are filled in whether or not
// the session is signed on.
int ConnectionInfo(Sess_o *sess)
{
    char level[NL_MSG_MAX] = {}, lastAccess[NL_MSG_MAX] = {};
    char backDelete[NL_MSG_MAX] = {}, archDelete[NL_MSG_MAX] = {};
    loginConnInfo_t rec{};
    if (sess->sessIsSignedOn(sess)) {
        uint16_t version = 0, release = 0, lvl = 0, sublevel = 0;
        sess->sessGetServerLevel(sess, &version, &release, &lvl, &sublevel);
        nlsprintf(level, 11371, version, release, lvl, sublevel);
        const nfDate at = sess->sessGetDate(sess, SESS_DATE_AUTHRESULT);
        char dateText[32] = {}, timeText[16] = {};
        dateFmt(&at, dateText, nullptr);
        numFormatNfTimeToString(&at, timeText);
        nlsprintf(lastAccess, 11372, dateText, timeText);
        rec.serverName = textOf(sess, SESS_STR_SERVERNAME);
        rec.serverType = textOf(sess, SESS_STR_SERVERTYPE);
        rec.serverLevel = level;
        rec.lastAccess = lastAccess;
        rec.backDelete = yesNoText(sess->sessGetUint8(sess, SESS_U8_DELPERM14), backDelete);
        rec.archDelete = yesNoText(sess->sessGetUint8(sess, SESS_U8_DELPERM13), archDelete);
    } else {
        rec.serverName = "NOT CONNECTED";
        // The fields that need a signed-on server get empty texts, so the callback finds no null
        // pointer in them.
        rec.serverType = rec.serverLevel = rec.lastAccess = rec.backDelete = rec.archDelete = "";
    }
    rec.nodeName = textOf(sess, SESS_STR_NODENAME);
    rec.owner = textOf(sess, SESS_STR_OWNER);
    rec.accessNode = textOf(sess, SESS_STR_ACCESSNODE);
    rec.accessOwner = textOf(sess, SESS_STR_ACCESSOWNER);
    return gsLoginCallback(LOGIN_CONNECTION_INFO, &rec);
}
