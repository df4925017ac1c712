// Client side of the trusted agent: the agent area in the session's shared pool, finding and checking the
// set-user-id agent, starting it, the hand-over of each request on the two semaphores, and the notice of the
// agent's end from the child reaper. The agent never gives the node's password or the session key back: the
// client sees the session's public values only.
#include "common/com/sessshm.h"
#include "common/tca/tcaclnt.h"
#include "common/com/sessobj.h"
#include "common/com/verb.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nllog.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlpriv.h"
#include "common/pol/polset.h"
#include "common/unx/pschild.h"
#include "common/unx/psos.h"
#include "common/ut/strutil.h"
#include "common/ut/vrktypes.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

const char tcaBuildDate[] = __DATE__;
const char tcaBuildTime[] = __TIME__;

namespace {

// How often the release of the agent is tried before the semaphore set counts as gone.
constexpr int kReleaseAttempts = 1000;

// The agent program's path as the last start found it.
char lastProgramPath[TCA_NAME_SIZE] = "";

union semun_t {
    int val;
    semid_ds *buf;
    unsigned short *array;
};

int setSem(int semId, int number, int value)
{
    semun_t arg{};
    arg.val = value;
    return semctl(semId, number, SETVAL, arg);
}

void feedback(Sess_o *sess, int state)
{
    if (sess->feedback) sess->feedback(state, sess->feedbackArg);
}

const char *howEnded(const TcaObj *tca)
{
    if (tca->agentExited) return "exited";
    if (tca->agentSignalled) return "signalled";
    return "died";
}

bool agentRunning(const TcaObj *tca) { return tca && tca->semId != 0 && !tca->agentEnded; }

int request(Sess_o *sess, uint32_t code)
{
    TcaObj *tca = tcaGetObj(sess);
    if (!tca) return TCA_RC_AGENT_ENDED;
    tca->request = code;
    return WakeUpTCAandWait(tca);
}

// Starts the agent for the session: the semaphore set, the reaper's entry, the child that executes the agent,
// and the wait for the agent's start-up signal -> 0 or the failure's code.
int startAgent(Sess_o *sess, TcaObj *tca, const char *path)
{
    int semId = semget(IPC_PRIVATE, 2, IPC_CREAT | 0600);
    if (semId < 0) {
        trLogPrintf(__FILE__, __LINE__, TR_TRUSTED, "Unable to allocate semaphores, errno = %d.\n", errno);
        return TCA_RC_SEM_ALLOC;
    }
    tca->clientWait = TcaSemOp{0, 0, 0};
    tca->agentWait = TcaSemOp{1, 0, 0};
    if (setSem(semId, 0, 1) != 0 || setSem(semId, 1, 0) != 0) {
        trLogPrintf(__FILE__, __LINE__, TR_TRUSTED, "Unable to initialize semaphores, errno = %d.\n", errno);
        semctl(semId, 0, IPC_RMID);
        return TCA_RC_SEM_INIT;
    }
    tca->semId = semId;
    FILE *traceStream = trGet();
    tca->traceFd = traceStream && traceStream != stderr && traceStream != stdout ? fileno(traceStream) : -1;
    tca->debugDelay = trTestVec[TEST_DSTASTOP].set ? 1 : 0;
    memcpy(tca->trace, Trace, sizeof tca->trace);
    tca->agentEnded = tca->agentExited = tca->agentSignalled = 0;

    char shmId[16], offset[16];
    snprintf(shmId, sizeof shmId, "%d", sess->priv->shmId);
    snprintf(offset, sizeof offset, "%u", sessAddrToRef(sess, sess->priv));

    psChildInstallHandler();
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        tca->agentPid = static_cast<int32_t>(getpid());
        execl(path, path, shmId, TCA_MARKER, offset, tcaBuildDate, tcaBuildTime, static_cast<char *>(nullptr));
        const int err = errno;
        int code = TCA_RC_EXEC_OTHER;
        if (err == ENOENT) {
            trLogPrintf(__FILE__, __LINE__, TR_TRUSTED, "TCA file '%s' not found by execl().\n", path);
            code = TCA_RC_NOT_FOUND;
        } else if (err == EACCES) {
            trLogPrintf(__FILE__, __LINE__, TR_TRUSTED, "Unable to access trusted communication agent '%s'.\n", path);
            code = TCA_RC_NO_ACCESS;
        } else {
            trLogPrintf(__FILE__, __LINE__, TR_TRUSTED, "Unexpected error invoking TCA, errno = %d.\n", err);
        }
        _exit(code);
    }
    if (pid < 0) {
        trLogPrintf(__FILE__, __LINE__, TR_TRUSTED, "Unable to create child process for TCA, errno = %d.\n", errno);
        semctl(semId, 0, IPC_RMID);
        tca->semId = 0;
        return TCA_RC_NO_CHILD;
    }
    tca->agentPid = static_cast<int32_t>(pid);
    psChildRegister(pid, DeadChild, tca);

    WaitForTCA(tca);
    if (tca->agentEnded) {
        trLogPrintf(__FILE__, __LINE__, TR_TRUSTED, "TCA %s during initialization, return = %d.\n", howEnded(tca),
                    tca->result);
        trLogPrintf(__FILE__, __LINE__, TR_TRUSTED, "Calling program build date %s %s - check the vrktca date.\n",
                    tcaBuildDate, tcaBuildTime);
        // The agent takes its messages only from the repository beside it: the one it could not use is named,
        // and the installation is what needs mending.
        if (tca->agentExited && tca->result == TCA_EXIT_NO_REPOSITORY) {
            std::string repository(path);
            repository.erase(repository.rfind('/') + 1);
            char text[NL_MSG_MAX] = "";
            nlsprintf(text, 1517, (repository + "vrcameng.txt").c_str());
            LogMsg(text);
            return TCA_RC_INSTALLATION;
        }
        return TCA_RC_AGENT_ENDED;
    }
    return RC_OK;
}

// The semaphore set of an agent that has ended goes, so that the session can start another.
void retireAgent(TcaObj *tca)
{
    if (tca->semId != 0) semctl(tca->semId, 0, IPC_RMID);
    tca->semId = 0;
    tca->agentPid = 0;
}

} // namespace

const char *tcaProgramPath() { return lastProgramPath; }

TcaObj *tcaGetObj(Sess_o *sess)
{
    if (!sess || !sess->priv) return nullptr;
    return static_cast<TcaObj *>(sessRefToAddr(sess, sess->priv->tcaObjRef));
}

int NewTcaObj(Sess_o *sess)
{
    if (!sess || !sess->priv) return RC_INVALID_ARG;
    sessPrivate_t *p = sess->priv;
    auto *tca = static_cast<TcaObj *>(mpAlloc(p->poolHandle, static_cast<int32_t>(sizeof(TcaObj))));
    const uint32_t ref = sessAddrToRef(sess, tca);
    if (!tca || !ref) {
        trLogPrintf(__FILE__, __LINE__, TR_TRUSTED, "No room for the trusted agent's area in the session pool.\n");
        return RC_NO_MEMORY;
    }
    memset(tca, 0, sizeof *tca);
    tca->traceFd = -1;
    tca->clientPid = static_cast<int32_t>(getpid());

    clientOptions *values = sess->sessGetOptions(sess);
    if (!values) return RC_INVALID_ARG;
    optionObject *owner = values->owner ? values->owner : optionObjectP;
    if (const nlsPrivData_t *pd = nlPrivData()) {
        utCopyText(tca->repository, pd->reposName);
        utCopyText(tca->errorLog, pd->errorLogName ? pd->errorLogName : values->error_log);
    } else {
        utCopyText(tca->errorLog, values->error_log);
    }
    utCopyText(tca->directory, values->vr_dir);
    uint32_t type = CLIENT_BACKUP;
    if (owner) optGetClientType(owner, &type);
    tca->clientType = type;
    p->tcaObjRef = ref;

    // From here on the client and the agent read one set of option values, in the shared pool.
    memcpy(&tca->options, values, sizeof tca->options);
    p->options.ref = sessAddrToRef(sess, &tca->options);
    p->optionsCopied = 1;
    if (owner && owner->optP == values) {
        if (owner->privP) {
            memcpy(&tca->optionsPriv, owner->privP, sizeof tca->optionsPriv);
            VRK_FREE(owner->privP);
            owner->privP = &tca->optionsPriv;
        }
        VRK_FREE(values);
        owner->optP = &tca->options;
    }
    PolicyObject *policy = sess->sessGetPolicy(sess);
    return policy ? policy->psqPolicyObjectUpdate(policy, &tca->options) : RC_OK;
}

int GetProgramPath(Sess_o *sess, const char *programName, char *pathOut)
{
    const TcaObj *tca = tcaGetObj(sess);
    const char *dir = tca && tca->clientType == CLIENT_API ? tca->directory : gosSystemInfo.identity;
    if (!dir) dir = "";
    const size_t n = strlen(dir);
    const int written = snprintf(pathOut, TCA_NAME_SIZE, "%s%s%s", dir, n && dir[n - 1] == '/' ? "" : "/", programName);
    if (written < 0 || written >= TCA_NAME_SIZE) return TCA_RC_NOT_FOUND;

    struct stat st {};
    if (stat(pathOut, &st) != 0) {
        if (errno == ENOENT) return TCA_RC_NOT_FOUND;
        if (errno == EACCES) return TCA_RC_NO_ACCESS;
        return TCA_RC_NOT_SETUID;
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != 0 || !(st.st_mode & S_ISUID)) return TCA_RC_NOT_SETUID;
    if (access(pathOut, X_OK) != 0) return TCA_RC_NO_ACCESS;
    return RC_OK;
}

void WaitForTCA(TcaObj *tca)
{
    if (tca->agentEnded) {
        setSem(tca->semId, 0, 0);
        return;
    }
    for (;;) {
        sembuf op{tca->clientWait.number, tca->clientWait.operation, tca->clientWait.flags};
        if (semop(tca->semId, &op, 1) == 0) return;
        // An interrupted wait goes on unless the agent has ended; a set that is gone cannot be waited on.
        if (errno != EINTR || tca->agentEnded) return;
    }
}

int WakeUpTCAandWait(TcaObj *tca)
{
    if (!agentRunning(tca)) return TCA_RC_AGENT_ENDED;
    setSem(tca->semId, 0, 1);
    TRACE(TR_TRUSTED, "TCAsess: Waking up TCA process.\n");
    int attempt = 0;
    while (setSem(tca->semId, 1, 0) != 0) {
        if (++attempt >= kReleaseAttempts || (errno != EINTR && errno != EAGAIN)) {
            trLogPrintf(__FILE__, __LINE__, TR_TRUSTED, "Unable to release the TCA, errno = %d.\n", errno);
            return TCA_RC_AGENT_ENDED;
        }
    }
    WaitForTCA(tca);
    if (tca->agentEnded) {
        trLogPrintf(__FILE__, __LINE__, TR_TRUSTED, "TCA %s, return = %d.\n", howEnded(tca), tca->result);
        return TCA_RC_AGENT_ENDED;
    }
    return tca->result;
}

void DeadChild(pid_t, int status, void *tcaArea)
{
    const int saved = errno;
    auto *tca = static_cast<TcaObj *>(tcaArea);
    tca->result = status;
    tca->agentEnded = 1;
    if (status != -1 && WIFEXITED(status)) {
        tca->result = WEXITSTATUS(status);
        tca->agentExited = 1;
    } else if (status != -1 && WIFSIGNALED(status)) {
        tca->result = WTERMSIG(status);
        tca->agentSignalled = 1;
    }
    if (tca->semId) setSem(tca->semId, 0, 0);
    errno = saved;
}

int TcaSessInit(Sess_o *sess)
{
    sessPrivate_t *p = sess ? sess->priv : nullptr;
    if (!p) return RC_INVALID_ARG;
    TRACE(TR_SESSION, "TCASess entry to sessInit(), session state is %d.\n", static_cast<int>(p->state));
    if (p->state != sUninit && p->state != sTRANSERR) return RC_PROTOCOL;
    TcaObj *tca = tcaGetObj(sess);
    if (!tca) return TCA_RC_AGENT_ENDED;

    char path[TCA_NAME_SIZE];
    int rc = GetProgramPath(sess, TCA_PROGRAM_NAME, path);
    utCopyText(lastProgramPath, path);
    if (rc != RC_OK) {
        trLogPrintf(__FILE__, __LINE__, TR_TRUSTED, "Unable to locate valid trusted communication agent.\n");
        trLogPrintf(__FILE__, __LINE__, TR_TRUSTED, "tcaPath is >%s<.\n", path);
        return rc;
    }
    TRACE(TR_TRUSTED, "tcaPath is >%s<.\n", path);
    // Every session of a long-running client gets an agent: one that ended (a terminated session, an agent
    // that died) is followed by a new one.
    if (tca->semId != 0 && tca->agentEnded) retireAgent(tca);
    if (tca->semId == 0) {
        rc = startAgent(sess, tca, path);
        if (rc != RC_OK) return rc;
    }
    return request(sess, TCA_REQ_INIT);
}

int TcaSessOpen(Sess_o *sess) { return request(sess, TCA_REQ_OPEN); }

int TcaSessClose(Sess_o *sess)
{
    if (!sess || !sess->priv) return RC_INVALID_ARG;
    feedback(sess, sessFeedbackDone);
    TcaObj *tca = tcaGetObj(sess);
    if (agentRunning(tca)) return request(sess, TCA_REQ_CLOSE);
    // Without an agent there is no connection left to close.
    sess->priv->state = sUninit;
    sess->priv->linkBroken = 1;
    return RC_OK;
}

int TcaSessTerminate(Sess_o *sess)
{
    TcaObj *tca = tcaGetObj(sess);
    if (!tca || tca->semId == 0) return RC_OK;
    const pid_t pid = tca->agentPid;
    if (!tca->agentEnded) {
        tca->request = TCA_REQ_TERMINATE;
        WakeUpTCAandWait(tca);
    }
    if (pid > 0 && psChildUnregister(pid) == RC_OK) {
        int status = 0;
        while (waitpid(pid, &status, WUNTRACED) < 0 && errno == EINTR) {}
    }
    // The agent is gone for good: later requests of this session answer 294.
    tca->agentEnded = 1;
    return RC_OK;
}

int TcaSessSendVerb(Sess_o *sess, const unsigned char *verb)
{
    TcaObj *tca = tcaGetObj(sess);
    if (!tca) return TCA_RC_AGENT_ENDED;
    if (!verb) return RC_INVALID_ARG;
    feedback(sess, sessFeedbackSend);
    if (verb == sess->sessGetBufferP(sess)) {
        tca->smallBuffer = 0;
    } else {
        const vbHeader_t h = vbGetHeader(verb);
        if (h.length > TCA_SMALL_VERB_MAX || h.length < h.headerLen) {
            TRACE(TR_TRUSTED, "Verb in private buffer too large to use small buffer.\n");
            return TCA_RC_VERB_TOO_LARGE;
        }
        memcpy(tca->smallVerb, verb, h.length);
        tca->smallBuffer = 1;
    }
    int rc = request(sess, TCA_REQ_SEND);
    feedback(sess, sessFeedbackDone);
    return rc;
}

int TcaSessRecvVerb(Sess_o *sess, unsigned char *buffer, uint32_t bufferSize)
{
    TcaObj *tca = tcaGetObj(sess);
    if (!tca) return TCA_RC_AGENT_ENDED;
    if (!buffer) return RC_INVALID_ARG;
    feedback(sess, sessFeedbackRecv);
    const bool own = buffer == sess->sessGetBufferP(sess);
    tca->smallBuffer = own ? 0 : 1;
    // The answer settings are the client's own: the agent is told how long this one receive may wait.
    tca->answerWait = sessAnswerWait(sess);
    int rc = request(sess, TCA_REQ_RECV);
    feedback(sess, sessFeedbackDone);
    if (rc == RC_OK) sessHoldAnswers(sess, SESS_HOLD_NEXT, false);
    if (rc != RC_OK || own) return rc;
    const vbHeader_t h = vbGetHeader(tca->smallVerb);
    if (h.length > TCA_SMALL_VERB_MAX || h.length < h.headerLen) {
        TRACE(TR_TRUSTED, "Verb in private buffer too large to use small buffer.\n");
        return TCA_RC_VERB_TOO_LARGE;
    }
    // The caller's area is as small as the verbs it expects; a longer one is refused as a receive would be.
    if (h.length > bufferSize) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION,
                    "TcaSessRecvVerb(): verb type %u of %u bytes does not fit a buffer of %u bytes.\n", h.type,
                    h.length, bufferSize);
        return RC_PROTOCOL;
    }
    memcpy(buffer, tca->smallVerb, h.length);
    return RC_OK;
}

int TcaSessFlushVerb(Sess_o *sess)
{
    if (!sess) return RC_INVALID_ARG;
    feedback(sess, sessFeedbackSend);
    int rc = request(sess, TCA_REQ_FLUSH);
    feedback(sess, sessFeedbackDone);
    return rc;
}

int TcaSessNegotiate(Sess_o *sess) { return request(sess, TCA_REQ_NEGOTIATE); }

int TcaPassExpGenerate(Sess_o *sess) { return request(sess, TCA_REQ_PASSEXPGEN); }

int TcaSessReopen(Sess_o *sess) { return request(sess, TCA_REQ_REOPEN); }
