// vrktca, the trusted communication agent: a set-user-id program of the super-user that serves the session of a
// client run by an ordinary user, so that the node's stored password can be read without the user reading it.
// The shared pool is the client's and may change at any moment, so the agent works on a session of its own and
// treats the shared memory as a mailbox: each request copies in the caller's public session values (bounded and
// checked), runs the operation on the private session, and copies back the public results. The password, the
// session key, the communication object, the session's state and every pointer stay in the agent's own memory.
// Whose password is used, where it goes and what is done with it come from the installation beside the agent
// program (helpers/vrktcainst.cpp) and from the server, never from the caller. The agent works with the caller's
// rights and takes the super-user's only to read the system option file and around the password file; nothing
// is traced or logged meanwhile.
#include "common/com/commobj.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/com/sessshm.h"
#include "common/com/verb.h"
#include "common/cu/cusess.h"
#include "common/mem/mempool.h"
#include "common/nls/nllog.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlpriv.h"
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
#include "helpers/vrktcainst.h"
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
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
constexpr const char *kRepository = "vrcameng.txt";

struct Agent {
    unsigned char *base = nullptr; // the client's pool in this process
    size_t size = 0;               // bytes of the segment
    uint32_t privOffset = 0;       // the client's session state in it
    TcaObj *tca = nullptr;         // the agent area in it
    optionObject *options = nullptr;
    Sess_o *sess = nullptr; // the agent's own session
    pid_t parent = -1;
    int semId = -1;           // the session's semaphore set, as the area named it at the start
    std::string installDir;   // directory of this program (with its trailing "/")
    int installFd = -1;       // that directory, checked
    int installRc = RC_OK;    // TCA_RC_INSTALLATION: the system option file cannot serve the caller's stanza
    bool expiredSeen = false; // the server answered this agent's last sign-on: the password has expired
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
    return semctl(agent.semId, number, SETVAL, arg);
}

// A message of the agent for the caller's error log and trace, written with the caller's rights.
void logMessage(unsigned msgno, ...)
{
    char text[NL_MSG_MAX];
    text[0] = 0;
    va_list args;
    va_start(args, msgno);
    nlvsprintf(text, static_cast<uint16_t>(msgno), args);
    va_end(args);
    LogMsg(text);
    TRACE(TR_TRUSTED, "%s", text);
}

// Runs a step with the super-user's rights: reading the system option file or the password file. The error
// log and the trace are the caller's, so nothing is logged or traced while the rights are raised; and what the
// step creates (the password file, a missing password directory) does not take the caller's umask.
template <class F> auto privileged(F step)
{
    const int traced = trGetTraceState();
    trStopTracing();
    SetMsgLoggingMode(0);
    const mode_t callersMask = umask(077);
    psExtPEnable();
    auto result = step();
    psExtPDisable();
    umask(callersMask);
    SetMsgLoggingMode(1);
    if (traced) trStartTracing();
    // A change of the effective user clears the parent-death notice: it is asked for again.
    prctl(PR_SET_PDEATHSIG, SIGALRM);
    if (getppid() != agent.parent) _exit(TCA_EXIT_CLIENT_GONE);
    return result;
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

// The installation's message repository: the one beside this program, a trusted file in the trusted
// directory, and the file opened is the one checked -> false when it cannot be used.
bool openRepository(const char *errorLog)
{
    struct stat checked {};
    struct stat opened {};
    if (agent.installFd < 0 || fstatat(agent.installFd, kRepository, &checked, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(checked.st_mode) || !tcaTrusted(checked))
        return false;
    const std::string path = agent.installDir + kRepository;
    if (nlinit(path.c_str(), 50, errorLog[0] ? errorLog : nullptr) != 0) return false;
    const nlsPrivData_t *pd = nlPrivData();
    return pd && pd->repos && fstat(fileno(pd->repos), &opened) == 0 && opened.st_dev == checked.st_dev &&
           opened.st_ino == checked.st_ino;
}

// The caller's stanza of the installation's system option file: read with the super-user's rights when the
// file and its directory are trusted, taken by the agent's own reader into a fresh options object, and the
// values the agent uses copied into its options. A file the agent cannot use is logged, naming the file, and
// every request but the close and the end is answered with TCA_RC_INSTALLATION.
void readInstallation(uint32_t clientType)
{
    clientOptions *o = agent.options->optP;
    const std::string file = agent.installDir + kSystemOptionFile;
    std::string text;
    struct stat st {};
    TcaInstallResult r = privileged([&] { return tcaReadTrustedFile(agent.installFd, kSystemOptionFile, &text, &st); });
    optionObject *scratch = nullptr;
    if (r.fault == TCA_INST_OK) {
        scratch = new_optionObject(static_cast<cliType_t>(clientType), nullptr);
        if (!scratch) r.fault = TCA_INST_UNREADABLE;
        else r = tcaReadStanza(text, o->serverName, scratch);
    }
    utWipe(text.data(), text.size());
    switch (r.fault) {
    case TCA_INST_OK: {
        const clientOptions *in = scratch->optP;
        utCopyText(o->serverName, r.stanza.c_str());
        utCopyText(o->vr_pw, in->vr_pw);
        utCopyText(o->mailprog, in->mailprog);
        o->commMethod = in->commMethod;
        utCopyText(o->tcpServerAddr, in->tcpServerAddr);
        o->tcpPortNum = in->tcpPortNum;
        o->tcpWindowSize = in->tcpWindowSize;
        o->tcpBuffSize = in->tcpBuffSize;
        utCopyText(o->tcpClientAddr, in->tcpClientAddr);
        o->tcpClientPortNum = in->tcpClientPortNum;
        o->useExtendedDataVerb = in->useExtendedDataVerb ? 1 : 0;
        break;
    }
    case TCA_INST_UNTRUSTED: logMessage(1513, file.c_str()); break;
    case TCA_INST_UNREADABLE: logMessage(1514, file.c_str(), strerror(r.err)); break;
    case TCA_INST_NO_STANZA: logMessage(1515, r.stanza.c_str(), file.c_str()); break;
    case TCA_INST_BAD_LINE: logMessage(1516, static_cast<unsigned>(r.line), file.c_str(), r.keyword.c_str()); break;
    case TCA_INST_NO_ADDRESS: logMessage(1520, r.stanza.c_str(), file.c_str()); break;
    }
    if (scratch) delete_optionObject(scratch);
    if (r.fault != TCA_INST_OK) agent.installRc = TCA_RC_INSTALLATION;
}

// The caller's option values the session code reads, copied field by field from the shared block into the
// agent's own: his node name, language and message mode, and at the start the stanza he asks for. Nothing else
// of the block (server, communication options, lists, pointers, file and program names, the password) is taken.
void takeOptions(bool atStart)
{
    volatile const clientOptions &in = agent.tca->options;
    clientOptions *o = agent.options->optP;
    copyField(o->machineName, in.machineName);
    copyField(o->language, in.language);
    o->msgMode = in.msgMode;
    if (atStart) copyField(o->serverName, in.serverName);
    o->passwordAccess = 1;
    o->curVerifier[0] = 0;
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

// The node types the agent signs on as for its caller: the backup-archive client and the scheduled client.
// The other types (registration, password updates, administrators) are no caller's to choose.
bool callerSignOnType(uint8_t type) { return type == CT_BACKUP_CLIENT || type == CT_SCHEDULED_CLIENT; }

// The expired password is replaced by a generated one, which the server takes and the password file keeps;
// the file steps run with the super-user's rights. Only the server's answer to this agent's own sign-on
// starts it, and neither password goes over a session whose key was not proven: a server that signs on
// without authentication would read them as they are. A refused sign-on leaves the password file alone: the
// caller can bring one about (his node name, his timing), and root's own client deletes a refused password.
int agentPassExpGenerate(Sess_o *sess)
{
    if (!agent.expiredSeen) {
        logMessage(1519);
        return RC_AUTH_FAILURE;
    }
    agent.expiredSeen = false;
    const uint8_t saved = sess->sessGetUint8(sess, SESS_U8_CLIENTTYPE);
    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, CT_NODE_UPDATE_VERIFIER);
    int rc = OpenSess(sess);
    if (rc != RC_OK) {
        sess->sessClearPassword(sess);
    } else if (sess->sessGetUint8(sess, SESS_U8_KEYESTABLISHED) != 1) {
        logMessage(1518, agent.options->optP->serverName);
        rc = RC_AUTH_FAILURE;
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

// The caller's public session values into the agent's session: what he may choose (his node name, platform
// and language, the node and owner whose data he asks for, the node type, wildcards, his function map and
// timing). The agent signs on in the node form only. The shared state is copied once, so every value used comes from one snapshot the
// caller cannot change any more. The server's address and port, the method, the buffers, the session's state,
// its broken-link flag, its re-open count and its answer settings are the agent's own and never read back.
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
                          {SESS_STR_LANGUAGE, s.languageRef, OPT_LONGTEXT_LEN - 1}};
    for (const Text &t : texts) {
        char value[OPT_LONGTEXT_LEN];
        if (!sharedText(t.ref, value, t.cap) || t.ref == 0) continue;
        const char *now = sess->sessGetString(sess, t.id);
        if (!now || strcmp(now, value) != 0) sess->sessSetString(sess, t.id, value);
    }
    copyField(p->accessNode, s.accessNode);
    copyField(p->accessOwner, s.accessOwner);
    if (callerSignOnType(s.signOnClientType)) p->signOnClientType = s.signOnClientType;
    p->wildcardSet = s.wildcardSet;
    p->matchAll = s.matchAll;
    p->matchOne = s.matchOne;
    memcpy(p->clientFuncMap, s.clientFuncMap, sizeof p->clientFuncMap);
    p->timingOff = s.timingOff;
    p->giveUpAuth = s.giveUpAuth;
}

// The agent's public session values back to the client, its state and broken-link flag among them. The
// password and the session key never leave; the client keeps its own re-open count and answer settings.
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
    s->state = p->state;
    s->linkBroken = p->linkBroken;
    s->havePassword = 0;
    utWipe(s->password, sizeof s->password);
    utWipe(s->sessKey, sizeof s->sessKey);
}

// Where the verb of a send or receive lies in the segment, and its room (at most the agent's own buffer) ->
// false when that is outside the segment.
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

// The verb is copied out of the segment once: its header into the agent's buffer, where it is checked, then
// the rest of the verb behind it. The shared header is never read again, so what goes out is what was checked.
int sendVerb(const sessPrivate_t &s)
{
    unsigned char *area;
    uint32_t room;
    if (!verbArea(s, &area, &room) || room < VB_HDR_LEN) return RC_PROTOCOL;
    unsigned char *own = sessGetBufferP(agent.sess);
    memcpy(own, area, VB_HDR_LEN);
    if (own[2] == VB_ExtendedHeader) {
        if (room < VB_EXT_HDR_LEN) return RC_PROTOCOL;
        memcpy(own + VB_HDR_LEN, area + VB_HDR_LEN, VB_EXT_HDR_LEN - VB_HDR_LEN);
    }
    const vbHeader_t h = vbGetHeader(own);
    if (h.length < h.headerLen || h.length > room) {
        trLogPrintf(__FILE__, __LINE__, TR_TRUSTED, "TCA: verb type %u of %u bytes to send does not fit %u bytes.\n",
                    h.type, h.length, room);
        return RC_PROTOCOL;
    }
    memcpy(own + h.headerLen, area + h.headerLen, h.length - h.headerLen);
    return agent.sess->sessSendVerb(agent.sess, own);
}

// A receive waits as long as the caller's answer settings say for this one receive (0: as long as the server
// takes); the agent's session keeps no hold of its own after it.
int recvVerb(const sessPrivate_t &s)
{
    unsigned char *area;
    uint32_t room;
    if (!verbArea(s, &area, &room)) return RC_PROTOCOL;
    sessPrivate_t *p = agent.sess->priv;
    const uint32_t wait = agent.tca->answerWait;
    p->answerHold = wait == 0 ? static_cast<uint32_t>(SESS_HOLD_NEXT) : 0u;
    p->answerWait = wait;
    unsigned char *own = sessGetBufferP(agent.sess);
    int rc = agent.sess->sessRecvVerb(agent.sess, own, room);
    p->answerHold = 0;
    if (rc == RC_OK) memcpy(area, own, vbGetHeader(own).length);
    return rc;
}

int serve(uint32_t code)
{
    if (code < TCA_REQ_INIT || code > TCA_REQ_PASSEXPGEN || code == TCA_REQ_REOPEN) {
        TRACE(TR_TRUSTED, "TCA: Received invalid request id %d.\n", static_cast<int>(code));
        return TCA_RC_INVALID_REQUEST;
    }
    // An installation that cannot serve the caller's stanza answers everything but the end of the session.
    if (agent.installRc != RC_OK && code != TCA_REQ_CLOSE && code != TCA_REQ_TERMINATE) return agent.installRc;
    sessPrivate_t snapshot;
    memcpy(&snapshot, agent.base + agent.privOffset, sizeof snapshot);
    if (code != TCA_REQ_RECV && code != TCA_REQ_SEND && code != TCA_REQ_FLUSH) takeOptions(false);
    syncIn(snapshot);
    Sess_o *sess = agent.sess;
    int rc = RC_OK;
    switch (code) {
    case TCA_REQ_INIT:
        agent.expiredSeen = false;
        rc = sess->sessInit(sess);
        break;
    case TCA_REQ_OPEN:
        agent.expiredSeen = false;
        rc = sess->sessOpen(sess);
        break;
    case TCA_REQ_CLOSE: rc = sess->sessClose(sess); break;
    case TCA_REQ_TERMINATE: rc = sess->sessTerminate(sess); break;
    case TCA_REQ_RECV: rc = recvVerb(snapshot); break;
    case TCA_REQ_SEND: rc = sendVerb(snapshot); break;
    case TCA_REQ_FLUSH: rc = sess->sessFlushVerb(sess); break;
    case TCA_REQ_NEGOTIATE:
        agent.expiredSeen = false;
        if (!callerSignOnType(snapshot.signOnClientType)) {
            TRACE(TR_TRUSTED, "TCA: sign-on type %u refused.\n", static_cast<unsigned>(snapshot.signOnClientType));
            rc = RC_AUTH_FAILURE;
            break;
        }
        rc = sess->negotiateSession(sess);
        agent.expiredSeen = rc == RC_PASSWORD_EXPIRED;
        break;
    case TCA_REQ_PASSEXPGEN: rc = sess->passwordExpiredGenerate(sess); break;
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
        // The agent's own semaphore and operation, whatever the area says.
        sembuf op{1, 0, 0};
        if (semop(agent.semId, &op, 1) == 0) break;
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

#if defined(__SANITIZE_ADDRESS__)
// In the sanitizer build: the leak check at exit stops the process's threads through ptrace, which a process
// started set-user-id (not dumpable) refuses; the check would end such an agent with a fatal error and its
// caller would see an agent that died instead of its answer. There the check is off.
extern "C" int __lsan_is_turned_off() { return prctl(PR_GET_DUMPABLE) != 1; }
#endif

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
        // The stamps that turn the comparison off are taken only by a test build of the agent.
#ifdef VRK_TCA_TEST_STAMPS
    const bool testStamps = strcmp(argv[4], TCA_TEST_BUILDDATE) == 0 && strcmp(argv[5], TCA_TEST_BUILDTIME) == 0;
#else
    const bool testStamps = false;
#endif
    if (!testStamps && (strcmp(argv[4], tcaBuildDate) != 0 || strcmp(argv[5], tcaBuildTime) != 0)) {
        fprintf(stderr, "Error : calling program and vrktca are not compatible\n");
        fprintf(stderr, "calling program build date : %s %s \n", argv[4], argv[5]);
        fprintf(stderr, "TCA build date             : %s %s \n", tcaBuildDate, tcaBuildTime);
        return TCA_EXIT_INCOMPATIBLE;
    }

    // From here on the agent works with the caller's rights; the super-user's come back only to read the
    // system option file and around the password file. The path is the kernel's, not the caller's argv[0].
    vrGetSystemInfo();
    std::string self = ownPath();
    char *programPath = static_cast<char *>(malloc(self.size() + 1));
    if (!programPath) return TCA_EXIT_INCOMPATIBLE;
    memcpy(programPath, self.c_str(), self.size() + 1);
    gosSystemInfo.pswdAccess = psExtPConstructor(programPath);
    if (!gosSystemInfo.pswdAccess || (getuid() != 0 && geteuid() != getuid())) return TCA_EXIT_INCOMPATIBLE;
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
    agent.semId = agent.tca->semId;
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

    // The installation's directory, opened once the inherited descriptors are gone.
    const bool installTrusted = tcaOpenInstallDir(self, &agent.installDir, &agent.installFd) == TCA_INST_OK;

    uint32_t clientType = agent.tca->clientType;
    if (clientType > CLIENT_DIAGENT) clientType = CLIENT_BACKUP;
    agent.options = new_optionObject(static_cast<cliType_t>(clientType), nullptr);
    if (!agent.options) return TCA_EXIT_NO_REPOSITORY;
    optionObjectP = agent.options;
    takeOptions(true);

    // The messages are the installation's own, beside the program; a caller's repository could print the
    // agent's memory with conversions its callers never pass.
    char errorLog[TCA_LOGNAME_SIZE];
    copyField(errorLog, agent.tca->errorLog);
    char header[NL_MSG_MAX] = "";
    if (!installTrusted || !openRepository(errorLog) || nlsprintf(header, 11342) <= 0 ||
        strchr(header, '\n') != strrchr(header, '\n') || (strchr(header, '\n') && strchr(header, '\n')[1] != 0)) {
        // The header line of the password file comes from the repository: it must be a single line.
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

    readInstallation(clientType);
    clientOptions *o = agent.options->optP;
    if (agent.installRc == RC_OK && !plainName(o->serverName)) {
        TRACE(TR_TRUSTED, "TCA: server name '%s' refused.\n", o->serverName);
        return TCA_EXIT_INCOMPATIBLE;
    }
    // The agent's own session, in its own memory. It is made while the process counts as one that may handle
    // the password (so its pool is private); afterwards it signs on with the caller's login name as owner, to
    // the server of the installation's stanza.
    agent.sess = new_SessionObject(o);
    if (!agent.sess) return TCA_EXIT_NO_REPOSITORY;
    gosSystemInfo.pswdAccess->pswdAuthorized = 0;
    agent.sess->sessFillSCBstartUp(agent.sess, o->tcpServerAddr, static_cast<uint32_t>(o->tcpPortNum), o->machineName,
                                   static_cast<uint16_t>(o->commMethod), o->useExtendedDataVerb, o->language);
    agent.sess->getPassword = agentGetPassword;
    agent.sess->promptPassword = agentNoPrompt;
    agent.sess->passwordExpiredGenerate = agentPassExpGenerate;
    auto *passwordFile = static_cast<pswdFI_t *>(agent.sess->sessGetpswdFIp(agent.sess));
    pswdFISetGetVer(passwordFile, agentNoPrompt);
    // A password file the agent writes is root's, and a new password is mailed by a mail program that runs
    // with root's ids in surroundings of its own, not with the caller's.
    if (passwordFile) {
        passwordFile->changeOwner = 1;
        passwordFile->fileUid = 0;
        passwordFile->fileGid = 0;
    }
    pswdSetMailIdentity(0, 0);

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
