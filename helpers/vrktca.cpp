// vrktca, the trusted communication agent: a set-user-id program of the super-user that serves the session of a
// client run by an ordinary user, so that the node's stored password can be read without the user reading it.
// The shared pool is the client's and may change at any moment, so the agent works on a session of its own and
// treats the shared memory as a mailbox: each request copies in the client's public session values (bounded and
// checked), runs the operation on the private session, and copies back the public results. The password, the
// session key, the communication object and every pointer stay in the agent's own memory. The agent works with
// the caller's rights and takes the super-user's only around the password file, whose directory and mail
// program come from the installation's own system option file, never from the caller.
#include "common/com/commobj.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/com/sessshm.h"
#include "common/com/verb.h"
#include "common/cu/cusess.h"
#include "common/mem/mempool.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "common/tca/tcaclnt.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/unx/pswdf.h"
#include "common/unx/pswdfi.h"
#include "common/ut/hooks.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "common/ut/vrcore.h"
#include "common/ut/vrktypes.h"
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kVersion = 3, kRelease = 1, kLevel = 0, kSubLevel = 8;
constexpr const char *kSystemOptionFile = "vrk.sys";

struct Agent {
    unsigned char *base = nullptr; // the client's pool in this process
    size_t size = 0;               // bytes of the segment
    uint32_t privOffset = 0;       // the client's session state in it
    TcaObj *tca = nullptr;         // the agent area in it
    optionObject *options = nullptr;
    Sess_o *sess = nullptr; // the agent's own session
    pid_t parent = -1;
    std::string installDir; // directory of this program (with its trailing "/")
    char passwordDir[OPT_DIR_LEN] = "";
    char mailProgram[OPT_PROG_LEN] = "";
};
Agent agent;

// A field of the shared segment: off and len lie inside it.
bool inSegment(uint64_t off, uint64_t len) { return off <= agent.size && len <= agent.size - off; }

// A text of at most cap characters from the segment at ref into out (cap + 1 bytes); false when the
// reference lies outside the segment.
bool sharedText(uint32_t ref, char *out, size_t cap)
{
    out[0] = 0;
    if (ref == 0) return true;
    if (!inSegment(ref, 1)) return false;
    const size_t room = std::min<size_t>(cap, agent.size - ref);
    size_t n = 0;
    const volatile unsigned char *src = agent.base + ref;
    while (n < room && src[n]) {
        out[n] = static_cast<char>(src[n]);
        ++n;
    }
    out[n] = 0;
    return true;
}

template <size_t N> void copyField(char (&out)[N], const volatile char *in)
{
    size_t n = 0;
    while (n + 1 < N && in[n]) {
        out[n] = in[n];
        ++n;
    }
    out[n] = 0;
}

int setSem(int number, int value)
{
    union {
        int val;
        semid_ds *buf;
        unsigned short *array;
    } arg{};
    arg.val = value;
    return semctl(agent.tca->semId, number, SETVAL, arg);
}

// Runs a password-file step with the super-user's rights. The error log is the caller's choice of file, so
// nothing is logged while the rights are raised.
template <class F> int privileged(F step)
{
    SetMsgLoggingMode(0);
    psExtPEnable();
    const int rc = step();
    psExtPDisable();
    SetMsgLoggingMode(1);
    // A change of the effective user clears the parent-death notice: it is asked for again.
    prctl(PR_SET_PDEATHSIG, SIGALRM);
    if (getppid() != agent.parent) _exit(TCA_EXIT_CLIENT_GONE);
    return rc;
}

// ---- Start-up checks

void versionNotice()
{
    fprintf(stderr, "TCA: Version %d, Release %d, Level %d.%d %s\n", kVersion, kRelease, kLevel, kSubLevel, " ");
    fprintf(stderr, "     build date : %s %s \n", tcaBuildDate, tcaBuildTime);
    fprintf(stderr, "     This program is not for general use.  It is used only by the client's session layer\n"
                    "     to reach the server under the node's identity.\n");
}

bool parseNumber(const char *text, long max, long *out)
{
    if (!text || !*text) return false;
    char *end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno != 0 || *end != 0 || v < 0 || v > max) return false;
    *out = v;
    return true;
}

// A directory or file that only the super-user can change.
bool rootOwned(const std::string &path, bool directory)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH))) return false;
    return directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

// The password directory and mail program of the installation: from the system option file beside this
// program, read with the super-user's rights only when it and its directory belong to the super-user.
void readInstallationOptions(uint32_t clientType, const char *serverName)
{
    if (agent.installDir.empty() || !rootOwned(agent.installDir, true)) return;
    std::string file = agent.installDir + kSystemOptionFile;
    if (!rootOwned(file, false)) return;
    optionObject *scratch = new_optionObject(static_cast<cliType_t>(clientType), nullptr);
    optError *error = new_optError();
    if (scratch && error) {
        snprintf(scratch->optP->serverName, sizeof scratch->optP->serverName, "%s", serverName);
        const int rc = privileged(
            [&] { return optProcessOptions(scratch, OPT_SOURCE_SYSTEM, file.data(), OPT_SRC_FILE, error); });
        if (rc == RC_OK) {
            copyField(agent.passwordDir, scratch->optP->vr_pw);
            copyField(agent.mailProgram, scratch->optP->mailprog);
        } else {
            TRACE(TR_TRUSTED, "TCA: system option file %s not used, rc = %d.\n", file.c_str(), rc);
        }
    }
    if (error) delete_optError(error);
    if (scratch) delete_optionObject(scratch);
}

// The caller's option values the session code reads, copied field by field from the shared block into the
// agent's own: nothing else of the block (lists, pointers, file and program names) is taken.
void takeOptions(bool atStart)
{
    volatile const clientOptions &in = agent.tca->options;
    clientOptions *o = agent.options->optP;
    o->commMethod = in.commMethod;
    o->tcpPortNum = in.tcpPortNum;
    o->tcpClientPortNum = in.tcpClientPortNum;
    o->tcpWindowSize = in.tcpWindowSize;
    o->tcpBuffSize = in.tcpBuffSize;
    o->tcpDebug = in.tcpDebug;
    o->tcpDelay = in.tcpDelay;
    copyField(o->tcpServerAddr, in.tcpServerAddr);
    copyField(o->tcpClientAddr, in.tcpClientAddr);
    copyField(o->machineName, in.machineName);
    copyField(o->language, in.language);
    o->msgMode = in.msgMode;
    if (atStart) {
        // These decide the session's buffers and password file: fixed for the agent's life.
        o->useExtendedDataVerb = in.useExtendedDataVerb ? 1 : 0;
        copyField(o->serverName, in.serverName);
    }
    o->passwordAccess = 1;
    o->curVerifier[0] = 0;
    copyField(o->vr_pw, agent.passwordDir);
    copyField(o->mailprog, agent.mailProgram);
}

// The server name becomes part of the password file's name: it must stay a name in the password directory.
bool plainName(const char *name) { return !strchr(name, '/') && strcmp(name, ".") != 0 && strcmp(name, "..") != 0; }

// ---- The agent's session

int agentGetPassword(Sess_o *sess)
{
    return privileged([&] { return pswdFGetPassword(sess); });
}

// The agent never prompts: a password the file does not give cannot be had.
int agentNoPrompt(Sess_o *)
{
    TRACE(TR_TRUSTED, "TCA: a password was asked for; the agent cannot prompt.\n");
    return RC_AUTH_FAILURE;
}

// The expired password is replaced by a generated one, which the server takes and the password file keeps;
// the file steps run with the super-user's rights.
int agentPassExpGenerate(Sess_o *sess)
{
    const uint8_t saved = sess->sessGetUint8(sess, SESS_U8_CLIENTTYPE);
    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, CT_NODE_UPDATE_VERIFIER);
    int rc = OpenSess(sess);
    if (rc != RC_OK) {
        sess->sessClearPassword(sess);
        if (rc == RC_AUTH_FAILURE) privileged([&] { return psDeletePasswordFile(sess); });
    } else {
        char newPassword[9] = {};
        rc = pswdFGeneratePswd(newPassword);
        if (rc == RC_OK) rc = agentGetPassword(sess);
        if (rc == RC_OK) rc = cuUpdVerifier(sess, newPassword);
        if (rc == RC_OK) {
            sess->sessSetPassword(sess, newPassword);
            auto *object = static_cast<pswdFI_t *>(sess->sessGetpswdFIp(sess));
            pswdFIsetMailPswd(object);
            pswdFIsetWritePswd(object);
            if (privileged([&] { return pswdFCleanUp(sess); }) != 0)
                trLogPrintf(__FILE__, __LINE__, TR_TRUSTED, "TCA: the new password could not be stored.\n");
        }
        utWipe(newPassword, sizeof newPassword);
    }
    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, saved);
    return rc;
}

// The client's public session values into the agent's session. The shared state is copied once, so every
// value used comes from one snapshot the client cannot change any more.
void syncIn(const sessPrivate_t &s)
{
    Sess_o *sess = agent.sess;
    sessPrivate_t *p = sess->priv;
    struct Text {
        uint16_t id;
        uint32_t ref;
        size_t cap;
    };
    const Text texts[] = {{SESS_STR_NODENAME, s.nodeNameRef, SESS_PASSWORD_MAX},
                          {SESS_STR_PLATFORM, s.platformRef, SESS_PASSWORD_MAX},
                          {SESS_STR_LANGUAGE, s.languageRef, OPT_LONGTEXT_LEN - 1},
                          {SESS_STR_SERVERADDR, s.serverAddrRef, SESS_PASSWORD_MAX}};
    for (const Text &t : texts) {
        char value[OPT_LONGTEXT_LEN];
        if (!sharedText(t.ref, value, t.cap) || t.ref == 0) continue;
        const char *now = sess->sessGetString(sess, t.id);
        if (!now || strcmp(now, value) != 0) sess->sessSetString(sess, t.id, value);
    }
    copyField(p->accessNode, s.accessNode);
    copyField(p->accessOwner, s.accessOwner);
    p->serverPort = s.serverPort;
    p->signOnForm = s.signOnForm;
    p->signOnClientType = s.signOnClientType;
    p->commMethod = s.commMethod;
    p->wildcardSet = s.wildcardSet;
    p->matchAll = s.matchAll;
    p->matchOne = s.matchOne;
    memcpy(p->clientFuncMap, s.clientFuncMap, sizeof p->clientFuncMap);
    p->largeBuffers = s.largeBuffers;
    p->state = s.state;
    p->linkBroken = s.linkBroken;
    p->timingOff = s.timingOff;
    p->giveUpAuth = s.giveUpAuth;
    p->reopenCount = s.reopenCount;
    p->answerWait = s.answerWait;
    p->answerHold = s.answerHold;
}

// The agent's public session values back to the client. The password and the session key never leave.
void syncOut(sessPrivate_t *s)
{
    const sessPrivate_t *p = agent.sess->priv;
    memcpy(s->serverName, p->serverName, sizeof s->serverName);
    memcpy(s->serverType, p->serverType, sizeof s->serverType);
    memcpy(s->signOnReply, p->signOnReply, sizeof s->signOnReply);
    memcpy(s->accessNode, p->accessNode, sizeof s->accessNode);
    memcpy(s->accessOwner, p->accessOwner, sizeof s->accessOwner);
    memcpy(s->owner, p->owner, sizeof s->owner);
    s->signOnClientType = p->signOnClientType;
    memcpy(s->clientFuncMap, p->clientFuncMap, sizeof s->clientFuncMap);
    s->identifyValue = p->identifyValue;
    s->serverCodePage = p->serverCodePage;
    s->serverDate = p->serverDate;
    memcpy(s->serverLevel, p->serverLevel, sizeof s->serverLevel);
    memcpy(s->serverFuncMap, p->serverFuncMap, sizeof s->serverFuncMap);
    s->openReg = p->openReg;
    s->compression = p->compression;
    s->setting11 = p->setting11;
    s->delPerm13 = p->delPerm13;
    s->delPerm14 = p->delPerm14;
    s->setting15 = p->setting15;
    s->authentication = p->authentication;
    s->maxObjects = p->maxObjects;
    s->adminValue = p->adminValue;
    memcpy(s->eventVector, p->eventVector, sizeof s->eventVector);
    s->commTimeOut = p->commTimeOut;
    s->authResultDate = p->authResultDate;
    s->largeBuffers = p->largeBuffers;
    s->keyEstablished = p->keyEstablished;
    s->xferStartSec = p->xferStartSec;
    s->xferStartUsec = p->xferStartUsec;
    s->xferInProgress = p->xferInProgress;
    s->result19 = p->result19;
    s->reopenCount = p->reopenCount;
    s->answerHold = p->answerHold; // a hold of the next answer ends with the answer the agent received
    s->state = p->state;
    s->linkBroken = p->linkBroken;
    s->havePassword = 0;
    utWipe(s->password, sizeof s->password);
    utWipe(s->sessKey, sizeof s->sessKey);
}

// Where the verb of a send or receive lies in the segment, and its room -> false when that is outside it.
bool verbArea(const sessPrivate_t &s, unsigned char **area, uint32_t *room)
{
    if (agent.tca->smallBuffer) {
        *area = agent.tca->smallVerb;
        *room = TCA_SMALL_BUFFER_SIZE;
        return true;
    }
    if (s.verbBufferRef == 0 || !inSegment(s.verbBufferRef, s.verbBufferSize)) return false;
    *area = agent.base + s.verbBufferRef;
    *room = std::min(s.verbBufferSize, sessGetBufferSize(agent.sess));
    return true;
}

int sendVerb(const sessPrivate_t &s)
{
    unsigned char *area;
    uint32_t room;
    if (!verbArea(s, &area, &room) || room < VB_EXT_HDR_LEN) return RC_PROTOCOL;
    unsigned char *own = sessGetBufferP(agent.sess);
    memcpy(own, area, VB_EXT_HDR_LEN);
    const vbHeader_t h = vbGetHeader(own);
    if (h.length < h.headerLen || h.length > room) {
        trLogPrintf(__FILE__, __LINE__, TR_TRUSTED, "TCA: verb type %u of %u bytes to send does not fit %u bytes.\n",
                    h.type, h.length, room);
        return RC_PROTOCOL;
    }
    memcpy(own, area, h.length);
    // The copy is sent as it was checked, whatever the shared buffer holds by now.
    if (h.type == VB_ExtendedHeader || own[2] == VB_ExtendedHeader) {
        SetFour(own + 8, h.length);
    } else {
        SetTwo(own, static_cast<uint16_t>(h.length));
    }
    return agent.sess->sessSendVerb(agent.sess, own);
}

int recvVerb(const sessPrivate_t &s)
{
    unsigned char *area;
    uint32_t room;
    if (!verbArea(s, &area, &room)) return RC_PROTOCOL;
    unsigned char *own = sessGetBufferP(agent.sess);
    int rc = agent.sess->sessRecvVerb(agent.sess, own, room);
    if (rc == RC_OK) memcpy(area, own, vbGetHeader(own).length);
    return rc;
}

int serve(uint32_t code)
{
    sessPrivate_t snapshot;
    memcpy(&snapshot, agent.base + agent.privOffset, sizeof snapshot);
    if (code != TCA_REQ_RECV && code != TCA_REQ_SEND && code != TCA_REQ_FLUSH) takeOptions(false);
    syncIn(snapshot);
    Sess_o *sess = agent.sess;
    int rc;
    switch (code) {
    case TCA_REQ_INIT: rc = sess->sessInit(sess); break;
    case TCA_REQ_OPEN: rc = sess->sessOpen(sess); break;
    case TCA_REQ_CLOSE: rc = sess->sessClose(sess); break;
    case TCA_REQ_TERMINATE: rc = sess->sessTerminate(sess); break;
    case TCA_REQ_RECV: rc = recvVerb(snapshot); break;
    case TCA_REQ_SEND: rc = sendVerb(snapshot); break;
    case TCA_REQ_FLUSH: rc = sess->sessFlushVerb(sess); break;
    case TCA_REQ_NEGOTIATE: rc = sess->negotiateSession(sess); break;
    case TCA_REQ_PASSEXPGEN: rc = sess->passwordExpiredGenerate(sess); break;
    default:
        TRACE(TR_TRUSTED, "TCA: Received invalid request id %d.\n", static_cast<int>(code));
        return TCA_RC_INVALID_REQUEST;
    }
    syncOut(reinterpret_cast<sessPrivate_t *>(agent.base + agent.privOffset));
    return rc;
}

// ---- The hand-over

void CheckForClient(int)
{
    if (getppid() != agent.parent) _exit(TCA_EXIT_CLIENT_GONE);
    alarm(TCA_WATCHDOG_SECONDS);
}

void WaitForClient()
{
    alarm(TCA_WATCHDOG_SECONDS);
    for (;;) {
        sembuf op{agent.tca->agentWait.number, agent.tca->agentWait.operation, agent.tca->agentWait.flags};
        op.sem_num = 1; // the agent's own semaphore, whatever the area says
        op.sem_flg = 0;
        if (semop(agent.tca->semId, &op, 1) == 0) break;
        if (errno != EINTR) exit(TCA_EXIT_CLIENT_GONE); // the set is gone: so is the client's session
    }
    alarm(0);
}

void WakeUpClient()
{
    TRACE(TR_TRUSTED, "TCA: Waking up client process.\n");
    for (int attempt = 0; setSem(0, 0) != 0; ++attempt)
        if (errno != EINTR || attempt > 1000) exit(TCA_EXIT_CLIENT_GONE);
}

void closeInherited(int keep)
{
    struct rlimit limit {};
    int top = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                  ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536))
                  : 1024;
    for (int fd = 3; fd < top; ++fd)
        if (fd != keep) close(fd);
}

std::string ownPath()
{
    char path[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) return std::string();
    path[n] = 0;
    return path;
}

} // namespace

// The agent never asks anyone: only notices pass.
int gsLoginCallback(uint16_t code, void *)
{
    if (code == LOGIN_MESSAGE || code == LOGIN_SIGNED_ON) return RC_OK;
    TRACE(TR_TRUSTED, "TCA: sign-on callback code %u refused.\n", static_cast<unsigned>(code));
    return RC_AUTH_FAILURE;
}

void SwitchProcess(int) {}

int main(int argc, char **argv)
{
    vrCoreInit();
    if (argc < 3 || strcmp(argv[2], TCA_MARKER) != 0) {
        versionNotice();
        return TCA_EXIT_BAD_MARKER;
    }
    if (argc != 6) {
        fprintf(stderr, "Error : calling program and vrktca are not compatible\n");
        fprintf(stderr, "TCA build date             : %s %s \n", tcaBuildDate, tcaBuildTime);
        return TCA_EXIT_INCOMPATIBLE;
    }
    if (geteuid() != 0) return TCA_EXIT_INCOMPATIBLE;
    const bool testStamps = strcmp(argv[4], TCA_TEST_BUILDDATE) == 0 && strcmp(argv[5], TCA_TEST_BUILDTIME) == 0;
    if (!testStamps && (strcmp(argv[4], tcaBuildDate) != 0 || strcmp(argv[5], tcaBuildTime) != 0)) {
        fprintf(stderr, "Error : calling program and vrktca are not compatible\n");
        fprintf(stderr, "calling program build date : %s %s \n", argv[4], argv[5]);
        fprintf(stderr, "TCA build date             : %s %s \n", tcaBuildDate, tcaBuildTime);
        return TCA_EXIT_INCOMPATIBLE;
    }

    // From here on the agent works with the caller's rights; the super-user's come back only around the
    // password file. The path is the kernel's, not the caller's argv[0].
    vrGetSystemInfo();
    std::string self = ownPath();
    char *programPath = static_cast<char *>(malloc(self.size() + 1));
    if (!programPath) return TCA_EXIT_INCOMPATIBLE;
    memcpy(programPath, self.c_str(), self.size() + 1);
    gosSystemInfo.pswdAccess = psExtPConstructor(programPath);
    if (!gosSystemInfo.pswdAccess || (getuid() != 0 && geteuid() != getuid())) return TCA_EXIT_INCOMPATIBLE;
    agent.installDir = programPath;
    gosSystemInfo.identity = programPath;

    long shmId = 0, offset = 0;
    if (!parseNumber(argv[1], INT_MAX, &shmId) || !parseNumber(argv[3], UINT32_MAX, &offset))
        return TCA_EXIT_NO_SEGMENT;
    shmid_ds info{};
    if (shmctl(static_cast<int>(shmId), IPC_STAT, &info) != 0 || info.shm_perm.uid != getuid())
        return TCA_EXIT_NO_SEGMENT;
    void *base = shmat(static_cast<int>(shmId), nullptr, 0);
    if (base == reinterpret_cast<void *>(-1)) return TCA_EXIT_NO_SEGMENT;
    agent.base = static_cast<unsigned char *>(base);
    agent.size = info.shm_segsz;
    agent.privOffset = static_cast<uint32_t>(offset);
    if (offset % 8 != 0 || !inSegment(agent.privOffset, sizeof(sessPrivate_t))) return TCA_EXIT_NO_SEGMENT;
    const uint32_t tcaRef = reinterpret_cast<volatile sessPrivate_t *>(agent.base + agent.privOffset)->tcaObjRef;
    if (tcaRef == 0 || tcaRef % 8 != 0 || !inSegment(tcaRef, sizeof(TcaObj))) return TCA_EXIT_NO_SEGMENT;
    agent.tca = reinterpret_cast<TcaObj *>(agent.base + tcaRef);
    agent.parent = getppid();

    if (agent.tca->debugDelay) {
        fprintf(stderr, "+++ Debug Delay in PID %d +++\n", static_cast<int>(getpid()));
        pause();
        fprintf(stderr, "now continuing... \n");
    }

    const int traceFd = agent.tca->traceFd;
    closeInherited(traceFd);
    new_TraceObject();
    trStopTracing();
    for (unsigned i = 0; i < TR_NUM_CLASSES; ++i) Trace[i] = agent.tca->trace[i] ? 1 : 0;
    if (traceFd >= 3 && fcntl(traceFd, F_GETFD) != -1) {
        if (FILE *stream = fdopen(traceFd, "a")) trSet(stream);
    }

    uint32_t clientType = agent.tca->clientType;
    if (clientType > CLIENT_DIAGENT) clientType = CLIENT_BACKUP;
    agent.options = new_optionObject(static_cast<cliType_t>(clientType), nullptr);
    if (!agent.options) return TCA_EXIT_NO_REPOSITORY;
    optionObjectP = agent.options;
    takeOptions(true);
    if (!plainName(agent.options->optP->serverName)) {
        TRACE(TR_TRUSTED, "TCA: server name '%s' refused.\n", agent.options->optP->serverName);
        return TCA_EXIT_INCOMPATIBLE;
    }

    char repository[TCA_NAME_SIZE], errorLog[TCA_LOGNAME_SIZE];
    copyField(repository, agent.tca->repository);
    copyField(errorLog, agent.tca->errorLog);
    char header[NL_MSG_MAX] = "";
    if (nlinit(repository, 50, errorLog[0] ? errorLog : nullptr) != 0 || nlsprintf(header, 11342) <= 0 ||
        strchr(header, '\n') != strrchr(header, '\n') || (strchr(header, '\n') && strchr(header, '\n')[1] != 0)) {
        // The header line of the password file comes from the repository: one that is not a single line
        // would let a repository of the caller's choosing plant chunks in the file.
        TRACE(TR_TRUSTED, "TCA: NLS initialization failed, terminating.\n");
        agent.tca->result = TCA_EXIT_NO_REPOSITORY;
        return TCA_EXIT_NO_REPOSITORY;
    }
    trStartTracing();
    if (testStamps) TRACE(TR_GENERAL, "TCA: BUILDDATE and BUILDTIME checking disabled\n");
    else {
        TRACE(TR_GENERAL, "TCA: BUILDDATE:%s\n", tcaBuildDate);
        TRACE(TR_GENERAL, "TCA: BUILDTIME:%s\n", tcaBuildTime);
    }

    readInstallationOptions(clientType, agent.options->optP->serverName);
    takeOptions(false);
    // The agent's own session, in its own memory. It is made while the process counts as one that may handle
    // the password (so its pool is private); afterwards it signs on with the caller's login name as owner.
    agent.sess = new_SessionObject(agent.options->optP);
    if (!agent.sess) return TCA_EXIT_NO_REPOSITORY;
    gosSystemInfo.pswdAccess->pswdAuthorized = 0;
    agent.sess->getPassword = agentGetPassword;
    agent.sess->promptPassword = agentNoPrompt;
    agent.sess->passwordExpiredGenerate = agentPassExpGenerate;
    pswdFISetGetVer(static_cast<pswdFI_t *>(agent.sess->sessGetpswdFIp(agent.sess)), agentNoPrompt);

    pkInstallSignalHandler(SIGALRM, CheckForClient);
    prctl(PR_SET_PDEATHSIG, SIGALRM);
    if (getppid() != agent.parent) return TCA_EXIT_CLIENT_GONE;

    if (setSem(1, 1) != 0) {
        TRACE(TR_TRUSTED, "TCA: Error setting semaphore, errno = %d.\n", errno);
        agent.tca->result = TCA_EXIT_SEMAPHORE;
        return TCA_EXIT_SEMAPHORE;
    }
    if (Trace[TR_TRUSTED] || Trace[TR_GENERAL]) {
        trPrintf(__FILE__, __LINE__, "TCA: Version %d, Release %d, Level %d.%d %s\n", kVersion, kRelease, kLevel,
                 kSubLevel, " ");
        trPrintf(__FILE__, __LINE__, "TCA: Value of memPoolAddr (shrMemP): %lx\n",
                 reinterpret_cast<unsigned long>(agent.base));
    }
    agent.tca->result = 0;
    WakeUpClient();

    for (;;) {
        WaitForClient();
        const uint32_t code = agent.tca->request;
        const int rc = serve(code);
        agent.tca->result = rc;
        if (setSem(1, 1) != 0) exit(TCA_EXIT_CLIENT_GONE);
        WakeUpClient();
        if (code == TCA_REQ_TERMINATE) break;
    }
    delete_SessionObject(agent.sess);
    nlterm();
    return TCA_EXIT_DONE;
}
