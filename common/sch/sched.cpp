// The scheduler's state machine. Between passes no session stays open: every query signs on through
// CheckSession and every branch that leads to a sleep or to the prompted wait closes the session again. The
// sleeps run on the scheduler's clock (schedSeconds), which a test flag can make fast; an interrupt that the
// program has noted ends a sleep through the sleep callback and ends the loop before its next pass.
// This object links into the command-line client's library (vrkclc).
#include "common/sch/sched.h"
#include "client/comclc/clutil.h"
#include "common/com/commobj.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nllog.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/opt/optserv.h"
#include "common/sch/acceptor.h"
#include "common/sch/schexec.h"
#include "common/sch/schqry.h"
#include "common/tca/tcaclnt.h"
#include "common/ut/dates.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

schedWaitHook_t waitHook = nullptr;
constexpr unsigned kSecondsPerMinute = 60;
// Minutes of the query period used when the server sets it to 0.
constexpr uint32_t kZeroQueryPeriodMinutes = 60;
// The word of the timer file's first line that marks a wait for an event's window.
constexpr const char *kExecuteMark = "EXECUTE";

clientOptions *optionsOf(const schedPrivate_t *p) { return p->sess->sessGetOptions(p->sess); }

void dropListener(schedPrivate_t *p)
{
    if (!p->listener) return;
    p->listener->acceptorTerm(p->listener);
    delete_AcceptorObj(p->listener);
    p->listener = nullptr;
}

// Selects polling or prompted mode by SCHEDMODE; a listener that cannot be had falls back to polling.
void InitSchedulerMode(schedPrivate_t *p)
{
    clientOptions *o = optionsOf(p);
    if (o->schedMode == SCHED_MODE_POLLING) {
        dropListener(p);
        p->mode = SCHED_MODE_POLLING;
        return;
    }
    if (o->schedMode != SCHED_MODE_PROMPTED) {
        dropListener(p);
        nlprintf(1816);
        nlprintf(11335);
        p->mode = SCHED_MODE_POLLING;
        return;
    }
    if (o->commMethod != COMM_METHOD_TCPIP) {
        nlprintf(11334);
        nlprintf(11335);
        p->mode = SCHED_MODE_POLLING;
        return;
    }
    dropListener(p);
    const int32_t nonBlocking = trTestVec[TEST_DISABLENONBLOCKING].set ? 0 : 1;
    AcceptorObj *listener = new_AcceptorObj(nullptr, nullptr, COMM_METHOD_TCPIP, nonBlocking, o);
    if (!listener || listener->acceptorInit(listener, nullptr) != 0) {
        delete_AcceptorObj(listener);
        nlprintf(11335);
        p->mode = SCHED_MODE_POLLING;
        return;
    }
    p->listener = listener;
    p->mode = SCHED_MODE_PROMPTED;
    listener->acceptorGetValue(listener, ACCEPTOR_VALUE_ADDRESS, p->listenerAddress);
    listener->acceptorGetValue(listener, ACCEPTOR_VALUE_PORT, p->listenerPort);
}

void reloadPeriods(schedPrivate_t *p)
{
    clientOptions *o = optionsOf(p);
    p->queryPeriod = o->querySchedPeriod;
    p->retryCount = o->maxCmdRetries;
    p->retryPeriod = o->retryPeriod;
}

// A message whose text may lack its line end, on standard error and as a whole line in the schedule log.
void errorLine(unsigned msgno, const char *insert = "")
{
    const char *text = nlmessage(msgno, insert);
    const size_t n = text ? strlen(text) : 0;
    const bool ended = n > 0 && text[n - 1] == '\n';
    nlfprintf(stderr, msgno, insert);
    if (!ended) {
        nlEndLine();
        if (getNlsGlobalObjectHandle()->schedLogCopy) LogSchedMsg("\n");
    }
}

// The message of a failed query, on standard error.
void ProcessGetSchedErr(int code)
{
    TRACE(TR_GENERAL, "ProcessGetSchedErr: rc=%d\n", code);
    struct Row {
        int code;
        unsigned msgno;
    };
    // A trusted agent that cannot serve this user (138, 160, 161) is named as such, not as a lost session.
    static constexpr Row rows[] = {
        {-50, NLMSG(1017)}, {51, NLMSG(1351)},  {52, NLMSG(1352)},  {53, NLMSG(1353)},  {54, NLMSG(1354)},
        {55, NLMSG(1355)},  {56, NLMSG(1356)},  {57, NLMSG(1357)},  {58, NLMSG(1358)},  {59, NLMSG(1359)},
        {61, NLMSG(1361)},  {62, NLMSG(1362)},  {63, NLMSG(1363)},  {64, NLMSG(1365)},  {65, NLMSG(1364)},
        {66, NLMSG(1366)},  {67, NLMSG(1368)},  {69, NLMSG(1369)},  {70, NLMSG(1367)},  {174, NLMSG(1023)},
        {138, NLMSG(1501)}, {160, NLMSG(1500)}, {161, NLMSG(1502)}, {299, NLMSG(1521)},
    };
    unsigned msgno = NLMSG(1029);
    for (const Row &r : rows)
        if (r.code == code) msgno = r.msgno;
    // The agent's messages name its program.
    errorLine(msgno, tcaProgramPath());
}

// A text for the schedule log alone.
void logOnly(unsigned msgno)
{
    char text[NL_MSG_MAX] = "";
    nlsprintf(text, msgno);
    LogSchedMsg(text);
}

void DisplayCmd(const pendingSchedule_t &s)
{
    char date[32] = "", time[32] = "";
    dateFmt(&s.windowStart, date, time);
    nlprintf(11247);
    nlprintf(11248);
    nlprintf(11249, s.schedName);
    nlprintf(11250, s.action);
    nlprintf(11251, s.objects);
    // The options text may carry a password: screen and schedule log show it as asterisks.
    char shown[SCHED_SHOWN_OPTIONS_SIZE];
    nlprintf(11252, utHidePasswords(s.options, shown, sizeof shown, SCHED_PASSWORD_ABBREV));
    nlprintf(11253, time, date);
    nlprintf(11248);
}

int32_t sleepOr(schedPrivate_t *p, uint32_t minutes, int32_t sleepState)
{
    p->sleepMinutes = minutes;
    if (!p->externalTimer) return sleepState;
    p->executeAfterWait = sleepState == SCHED_STATE_SLEEP_EXECUTE ? 1 : 0;
    return SCHED_STATE_WRITE_SLEEP;
}

// State 4 -> the next state; *result gets the query's code.
int32_t HandleQueryState(SchedObj *object, int *result)
{
    schedPrivate_t *p = object->priv;
    nlprintf(11235);
    const int rc = object->QueryPendingSchedule(object);
    *result = rc;
    const pendingSchedule_t &s = p->current;
    const bool pending = s.schedNameLen > 0;
    switch (rc) {
    case 0:
        if (pending) DisplayCmd(s);
        else nlprintf(11246);
        break;
    case RC_PASSWORD_EXPIRED: nlprintf(11344); break;
    case RC_SCHED_MODE_PROMPTED_ONLY: nlprintf(1819); break;
    case RC_SCHED_MODE_NOT_POLLING: nlprintf(11336); break;
    case RC_SCHED_MODE_NOT_PROMPTED: nlprintf(11337); break;
    default: break;
    }
    if (rc == RC_PASSWORD_EXPIRED || rc == RC_NODE_NOT_REGISTERED || rc == RC_AUTH_FAILURE) {
        ProcessGetSchedErr(rc);
        p->running = 0;
        return SCHED_STATE_STOP;
    }
    if (rc != 0) {
        ProcessGetSchedErr(rc);
        CloseSchedSession(p->sess);
        p->sleepMinutes = schedRetryMinutes(p);
        return SCHED_STATE_SLEEP_RETRY;
    }
    reloadPeriods(p);
    if ((pending && s.minutesToWindow == 0) || p->executeAfterWait) {
        p->executeAfterWait = 0;
        return SCHED_STATE_EXECUTE;
    }
    if (p->agreedMode == SCHED_MODE_PROMPTED) return SCHED_STATE_WAIT_FOR_SERVER;
    CloseSchedSession(p->sess);
    const uint32_t period = schedQueryMinutes(p);
    if (pending && s.minutesToWindow <= period) return sleepOr(p, s.minutesToWindow, SCHED_STATE_SLEEP_EXECUTE);
    return sleepOr(p, period, SCHED_STATE_SLEEP_REFRESH);
}

// States 1, 2 and 3: one procedure with their message and the state that follows the sleep.
int32_t HandleSleepState(schedPrivate_t *p, unsigned msgno, int32_t target)
{
    if (!p->sleepTimer) {
        nlprintf(msgno);
        p->sleepTimer = vrCreateTimer();
        if (!p->sleepTimer) {
            nlprintf(1075);
            p->running = 0;
            return p->state;
        }
        vrStartTimer(p->sleepTimer, schedSeconds(p->sleepMinutes));
        if (p->blockingSleep) p->running = NightyNight(p, p->sleepMinutes);
    }
    if (!p->running) return p->state;
    if (vrHasTimerPopped(p->sleepTimer) || vrTimeRemaining(p->sleepTimer) <= 0.0) {
        vrDestroyTimer(p->sleepTimer);
        p->sleepTimer = nullptr;
        return target;
    }
    return p->state;
}

// State 7: the sleep goes to the timer file, and the loop ends.
int32_t HandleWriteSleep(schedPrivate_t *p)
{
    FILE *f = p->timerFile ? fopen(p->timerFile, "w") : nullptr;
    if (!f) return SCHED_STATE_STOP;
    const pendingSchedule_t &s = p->current;
    char date[32] = "", time[32] = "";
    dateFmt(&s.windowStart, date, time);
    fprintf(f, "%lu%s\n%s\n%s\n%s\n%s\n%s %s\n", static_cast<unsigned long>(p->sleepMinutes),
            p->executeAfterWait ? " EXECUTE" : "", s.schedName, s.action, s.objects, s.options, time, date);
    fclose(f);
    return SCHED_STATE_STOP;
}

int DoState(SchedObj *object)
{
    schedPrivate_t *p = object->priv;
    int result = 0;
    int32_t next = p->state;
    switch (p->state) {
    case SCHED_STATE_SLEEP_REFRESH: next = HandleSleepState(p, 11239, SCHED_STATE_QUERY); break;
    case SCHED_STATE_SLEEP_EXECUTE: next = HandleSleepState(p, 11237, SCHED_STATE_EXECUTE); break;
    case SCHED_STATE_SLEEP_RETRY: next = HandleSleepState(p, 11236, SCHED_STATE_QUERY); break;
    case SCHED_STATE_QUERY: next = HandleQueryState(object, &result); break;
    case SCHED_STATE_EXECUTE:
        if (p->running == 1) {
            p->inEvent = 1;
            object->ExecuteSchedule(object);
            // An interrupt that came during the event leaves it marked: the run ends as an interrupted one.
            if (!clUtInterruptPending()) p->inEvent = 0;
        }
        next = SCHED_STATE_QUERY;
        break;
    case SCHED_STATE_WAIT_FOR_SERVER:
        nlprintf(11338);
        fflush(stdout);
        // Nothing is exchanged with the server while the listener waits: the program may end the run there.
        if (waitHook) waitHook(true);
        WaitForServerTap(p->sess, p->listener, &p->running);
        if (waitHook) waitHook(false);
        next = SCHED_STATE_QUERY;
        break;
    case SCHED_STATE_WRITE_SLEEP: next = HandleWriteSleep(p); break;
    case SCHED_STATE_STOP:
    default: p->running = 0; break;
    }
    p->state = next;
    return result;
}

int InitScheduler(SchedObj *object)
{
    schedPrivate_t *p = object->priv;
    clientOptions *o = optionsOf(p);
    o->tapePrompt = 0;
    p->queryPeriod = o->querySchedPeriod;
    p->retryCount = o->maxCmdRetries;
    p->retryPeriod = o->retryPeriod;
    Sess_o *sess = p->sess;
    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, CT_SCHEDULED_CLIENT);
    sess->sessSetVoid(sess, SESS_VOID_SCHEDCONTEXT, object);
    sess->reopenHook = ReopenSchedSessionHandler;
    InitSchedulerMode(p);
    // A prompted mode that could not be had is tried again only when SCHEDMODE changes.
    p->lastSchedMode = o->schedMode;
    p->state = SCHED_STATE_QUERY;
    return 0;
}

int Scheduler(SchedObj *object)
{
    schedPrivate_t *p = object->priv;
    int rc = 0;
    // A noted interrupt ends the loop; the program acts on it once the scheduler has returned.
    while (p->running && !clUtInterruptPending()) rc = object->DoState(object);
    nlprintf(11276);
    return rc;
}

int QueryPendingSchedule(SchedObj *object)
{
    schedPrivate_t *p = object->priv;
    Sess_o *sess = p->sess;
    clientOptions *o = optionsOf(p);
    int rc = CheckSession(sess, 0);
    if (rc != 0) {
        trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20391, rc);
        return rc;
    }
    if (sess->sessTestFuncMap(sess, SESS_FUNC_ENHANCED)) {
        if (optionObjectP) optTypeFreeOptions(optionObjectP, OPT_SRC_SERVER_DEFAULT | OPT_SRC_SERVER_FORCED);
        rc = optSendQuery(sess);
        if (rc == RC_NOTHING_MATCHED) {
            TRACE(TR_CONFIG, "QueryPendingSchedule(): optSendQuery(): RC_ABORT_NO_MATCH\n");
        } else if (rc != 0) {
            trLogPrintf(__FILE__, __LINE__, TR_CONFIG, "QueryPendingSchedule(): optSendQuery(): reasoncode = %d \n",
                        rc);
            return rc;
        }
    }
    if (p->mode != o->schedMode && p->lastSchedMode != o->schedMode) InitSchedulerMode(p);
    p->lastSchedMode = o->schedMode;

    logOnly(11430);
    rc = cuGetSchedCmd(sess, &p->current, p->mode, p->listenerPort, p->listenerAddress);
    if (rc == 0) {
        const pendingSchedule_t &s = p->current;
        if (s.retryCount >= 0) p->retryCount = o->maxCmdRetries = s.retryCount;
        if (s.retryPeriod >= 0) p->retryPeriod = o->retryPeriod = s.retryPeriod;
        if (s.queryPeriod >= 0) p->queryPeriod = o->querySchedPeriod = s.queryPeriod;
        if (p->mode == SCHED_MODE_POLLING) {
            if (s.schedMode == 0 || s.schedMode == SCHED_MODE_POLLING) p->agreedMode = SCHED_MODE_POLLING;
            else rc = s.schedMode == 3 ? RC_SCHED_MODE_PROMPTED_ONLY : RC_SCHED_MODE_NOT_POLLING;
        } else {
            if (s.schedMode == 0 || s.schedMode == SCHED_MODE_PROMPTED) p->agreedMode = SCHED_MODE_PROMPTED;
            else rc = RC_SCHED_MODE_NOT_PROMPTED;
        }
    }
    if (rc != 0) TRACE(TR_GENERAL, "Scheduler: Return code from GetSchedCmd is %d\n", rc);
    logOnly(11431);
    return rc;
}

pendingSchedule_t *GetCurrentSchedule(SchedObj *object) { return &object->priv->current; }

void UseImmediateSleeps(SchedObj *object, int32_t blocking) { object->priv->blockingSleep = blocking; }

// True when a word of the line is the EXECUTE mark, whatever its case: the line this client writes ("45
// EXECUTE") and a line that holds the mark alone both say that the wait was for an event's window.
bool marksExecute(const char *line)
{
    char word[10];
    while (*line) {
        while (*line == ' ' || *line == '\t') ++line;
        size_t n = 0;
        while (line[n] && line[n] != ' ' && line[n] != '\t' && line[n] != '\n' && line[n] != '\r') ++n;
        if (n == 0) break;
        if (n < sizeof word) {
            for (size_t i = 0; i < n; ++i) word[i] = static_cast<char>(toupper(static_cast<unsigned char>(line[i])));
            word[n] = '\0';
            if (strcmp(word, kExecuteMark) == 0) return true;
        }
        line += n;
    }
    return false;
}

void UseExternalTimer(SchedObj *object, const char *fileName)
{
    schedPrivate_t *p = object->priv;
    p->externalTimer = 1;
    if (p->timerFile) VRK_FREE(p->timerFile);
    p->timerFile = fileName ? VRK_STRDUP(fileName) : nullptr;
    p->executeAfterWait = 0;
    FILE *f = fileName ? fopen(fileName, "r") : nullptr;
    if (!f) return;
    char line[256] = "";
    if (fgets(line, sizeof line, f) && marksExecute(line)) p->executeAfterWait = 1;
    fclose(f);
}

} // namespace

void schedSetWaitHook(schedWaitHook_t hook) { waitHook = hook; }

bool schedBetweenEvents(const SchedObj *object) { return object && object->priv && object->priv->inEvent == 0; }

unsigned schedSeconds(uint32_t minutes)
{
    const trTestEntry_t &scale = trTestVec[TEST_SCHEDMINUTE];
    uint64_t seconds;
    if (scale.set && scale.value > 0) seconds = (static_cast<uint64_t>(minutes) * scale.value + 999) / 1000;
    else seconds = static_cast<uint64_t>(minutes) * kSecondsPerMinute;
    return seconds > UINT_MAX ? UINT_MAX : static_cast<unsigned>(seconds);
}

uint32_t schedRetryMinutes(const schedPrivate_t *priv)
{
    return priv->retryPeriod > 0 ? static_cast<uint32_t>(priv->retryPeriod) : 1;
}

uint32_t schedQueryMinutes(const schedPrivate_t *priv)
{
    return priv->queryPeriod > 0 ? static_cast<uint32_t>(priv->queryPeriod) * 60 : kZeroQueryPeriodMinutes;
}

int NightyNight(schedPrivate_t *priv, uint32_t minutes)
{
    if (minutes < 60) {
        if (minutes == 1) nlprintf(11244);
        else nlprintf(11245, static_cast<unsigned>(minutes));
    } else {
        const uint32_t hours = minutes / 60, rest = minutes % 60;
        if (hours == 1) nlprintf(11268);
        else nlprintf(11269, static_cast<unsigned>(hours));
        if (rest == 0) nlprintf(11272);
        else if (rest == 1) nlprintf(11270);
        else nlprintf(11271, static_cast<unsigned>(rest));
    }
    // What led to the wait is shown before it, also when the output goes to a file or a pipe.
    fflush(stdout);
    return vrkSleep(schedSeconds(minutes), priv->sleepCallback, priv->sleepData);
}

SchedObj *new_SchedObj(Sess_o *sess, schedCommand_t command, void *commandContext, vrSleepCallback_t sleepCallback,
                       void *sleepData)
{
    auto *object = static_cast<SchedObj *>(VRK_CALLOC(1, sizeof(SchedObj)));
    if (!object) return nullptr;
    auto *p = static_cast<schedPrivate_t *>(VRK_CALLOC(1, sizeof(schedPrivate_t)));
    if (!p) {
        VRK_FREE(object);
        return nullptr;
    }
    *object = {InitScheduler,      Scheduler,          DoState,          ExecuteSchedule, QueryPendingSchedule,
               GetCurrentSchedule, UseImmediateSleeps, UseExternalTimer, QuerySchedules,  p};
    p->state = SCHED_STATE_NONE;
    p->running = 1;
    p->blockingSleep = 1;
    p->sess = sess;
    p->command = command;
    p->commandContext = commandContext;
    p->sleepCallback = sleepCallback;
    p->sleepData = sleepData;
    p->owner = object;
    return object;
}

void delete_SchedObj(SchedObj *object)
{
    if (!object) return;
    if (schedPrivate_t *p = object->priv) {
        if (p->timerFile) VRK_FREE(p->timerFile);
        vrDestroyTimer(p->sleepTimer);
        dropListener(p);
        if (p->sess && p->sess->sessGetVoid(p->sess, SESS_VOID_SCHEDCONTEXT) == object) {
            p->sess->sessSetVoid(p->sess, SESS_VOID_SCHEDCONTEXT, nullptr);
            p->sess->reopenHook = nullptr;
        }
        VRK_FREE(p);
    }
    VRK_FREE(object);
}
