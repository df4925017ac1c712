// Session start and end of the programming interface: vrkInit and vrkTerminate with their steps, the library's
// sign-on callback (the library never prompts: it answers with the password the application gave), and the
// queries of the interface level, the session facts and the options in force.
#include "api/apisess.h"
#include <cstring>
#include "api/apianchor.h"
#include "api/apiopt.h"
#include "api/apisetup.h"
#include "api/vrkapi.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/fs/corrtab.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optobj.h"
#include "common/pol/polset.h"
#include "common/ut/hooks.h"
#include "common/ut/instr.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

// Longest node name, owner name and password a caller may give.
constexpr size_t kNameMax = 64;
// Client capability that callers of interface version 2 do not understand.
constexpr unsigned kCapabilityOfVersion3 = 9;

// Copies at most N - 1 characters and ends the field in every case, so a longer text is cut
// without notice: an eight-byte field given "ABCDEFGHIJ" holds "ABCDEFG". A null text leaves an
// empty string, which lets the queries below pass session strings on untested. Where a cut value
// would be wrong, the length has to be checked first, as CheckNodeName does.
template <size_t N> void copyField(char (&field)[N], const char *text)
{
    size_t n = text ? strnlen(text, N - 1) : 0;
    if (n) memcpy(field, text, n);
    field[n] = '\0';
}

// The handle behind the session's client-use pointer, when it is the live one.
Anchor *callbackAnchor(void *clientUse)
{
    // The pointer comes back in the callback record as an untyped value. It is compared with
    // globalAnchor before the magic is read, so a pointer to anything but the current handle is
    // not dereferenced.
    auto *anchor = static_cast<Anchor *>(clientUse);
    return anchor && anchor == globalAnchor && anchor->magic == AN_ANCHOR_MAGIC ? anchor : nullptr;
}

// Copies the handle's password copy into a callback's buffer -> true when there was one.
bool givePassword(Anchor *anchor, char *buffer, uint16_t capacity)
{
    // A handle has no password copy when vrkInit was given a null password; the buffer is then
    // left as it was, and the callback decides what the false means.
    if (!anchor || !anchor->info->password || !buffer) return false;
    size_t n = strnlen(anchor->info->password, capacity);
    memcpy(buffer, anchor->info->password, n);
    buffer[n] = '\0';
    return true;
}

// Null and an empty string both count as not given, so an application may pass either for a
// parameter it does not use.
bool given(const char *text) { return text && text[0]; }

// The order of the tests decides the code returned: with both names given under passwordAccess 1,
// the caller gets the code for the owner, not the one for the node. It has to run before sign-on.
int CheckNodeName(Anchor *anchor, const char *node, const char *owner)
{
    clientOptions *o = anchor->info->optObject->optP;
    if (given(node)) {
        if (strlen(node) > kNameMax) return RC_INVALID_OPTION;
        // The application's node replaces one from any option file, the system file's included.
        o->virtualMachine = 0;
        copyField(o->machineName, node);
        nls.StrUpper(o->machineName);
    }
    // A longer owner would be cut to the name of another owner.
    if (given(owner) && strlen(owner) > kNameMax) return RC_INVALID_ARG;
    if (o->passwordAccess == 1) {
        if (given(owner)) return VRK_RC_OWNER_WITH_GENERATE;
        if (given(node)) return VRK_RC_NODE_WITH_GENERATE;
    }
    return RC_OK;
}

// Runs after the session object is made and before CheckSession signs on: the sign-on callback can
// reach the password only through the client-use pointer set here.
void apiSessionPrep(Anchor *anchor, const char *owner, const char *appType)
{
    Sess_o *sess = anchor->info->sess;
    sess->sessSetClientUseP(sess, anchor);
    // Done before sign-on, and only for a session that uses the trusted agent. apiEndHandle reads
    // the same flag to decide whether there are saved signal settings to put back, so the two
    // tests must stay alike.
    if (sess->sessGetBool(sess, SESS_BOOL_NEEDTA)) QumUnblockSigcld(anchor);
    if (given(owner) && anchor->info->optObject->optP->passwordAccess != 1)
        sess->sessSetString(sess, SESS_STR_OWNER, owner);
    if (given(appType)) sess->sessSetString(sess, SESS_STR_PLATFORM, appType);
}

// Ends the half-made handle and hands rc on unchanged; a failure inside the clean-up does not
// replace it. An implicit set-up is taken down with the handle, while one made by vrkSetUp stays.
int failInit(uint32_t *handle, int rc)
{
    ApiCleanUp(handle, rc);
    return apiTraceExit("vrkInit", rc);
}

// A null result means there is no text for the code, and apiEndHandle then traces the number
// alone.
const char *causeText(int cause)
{
    switch (cause) {
    case RC_PASSWORD_EXPIRED: return "Passwood expired issue changepassword command.";
    case RC_NO_MEMORY: return "Not enough memory on system";
    case RC_AUTH_FAILURE: return "Authentication failure - you have entered an incorrect password";
    case VRK_RC_OWNER_WITH_GENERATE:
    case VRK_RC_NODE_WITH_GENERATE: return "User has Passwordaccess=generate, but appl supplied node or owner.";
    case VRK_RC_PASSWORD_TOO_LONG: return "Password length is too long.";
    default: return nullptr;
    }
}

} // namespace

int GetMyFSTable(AnchorInfo *info)
{
    Sess_o *sess = info->sess;
    // The table is made once for a handle and kept in its record; a later call fills the same
    // table again.
    if (!info->fsTable) {
        info->fsTable = new_CorrSTable(sess, sess->sessGetString(sess, SESS_STR_NODENAME));
        if (!info->fsTable) return RC_NO_MEMORY;
    }
    // With FROMNODE the table lists the other node's file spaces, and the session reads that node's data.
    const char *fromNode = info->optObject->optP->fromNode;
    // An empty fromNode leaves both the table and the session on the session's own node. Otherwise
    // both are switched before ctGetTable below, so that it asks for the other node's file spaces.
    if (fromNode[0]) {
        sess->sessSetString(sess, SESS_STR_ACCESSNODE, fromNode);
        ctTempSetFromNode(info->fsTable, sess, fromNode);
    }
    return info->fsTable->ctGetTable(info->fsTable);
}

void QumUnblockSigcld(Anchor *anchor)
{
    AnchorInfo *info = anchor->info;
    // With a null new action, sigaction only reads the current disposition. The mask call further
    // down does change something: it takes SIGCHLD out of the blocked set and saves the whole
    // previous mask.
    sigaction(SIGCHLD, nullptr, &info->savedSigcld);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGCHLD);
    sigprocmask(SIG_UNBLOCK, &only, &info->savedSigMask);
}

void QumResetSigs(Anchor *anchor)
{
    AnchorInfo *info = anchor->info;
    // Needs the values QumUnblockSigcld saved. SIG_SETMASK replaces the mask as a whole, so other
    // signals return to their saved state as well.
    sigaction(SIGCHLD, &info->savedSigcld, nullptr);
    sigprocmask(SIG_SETMASK, &info->savedSigMask, nullptr);
}

void apiFillOptionsRec(optionsRec *out, const optionObject *object)
{
    const clientOptions *o = object->optP;
    copyField(out->vrkiDir, o->vr_dir);
    copyField(out->vrkiConfig, o->vr_config);
    copyField(out->serverName, o->serverName);
    out->commMethod = static_cast<uint16_t>(o->commMethod);
    const char *address = nullptr;
    // The address has a separate option for each listed method, so the method picks the source:
    // method 9 reports pipeName even when tcpServerAddr is also set.
    switch (o->commMethod) {
    case 1: address = o->tcpServerAddr; break;
    case 6: address = o->sym_dest_name; break;
    case 7: address = o->ipxServerAddress; break;
    case 8: address = o->serverbiosName; break;
    case 9: address = o->pipeName; break;
    case 11: address = o->servqueueName; break;
    default: break;
    }
    if (address) {
        size_t n = strnlen(address, sizeof out->serverAddress - 1);
        memcpy(out->serverAddress, address, n);
        out->serverAddress[n] = '\0';
    }
    copyField(out->nodeName, o->machineName);
    out->compression = o->compression ? 1 : 0;
    out->compressAlways = o->compressal ? 1 : 0;
    // Only the value 1 is reported as 1; any other setting reads as 0.
    out->passwordAccess = o->passwordAccess == 1 ? 1 : 0;
}

int apiEndHandle(uint32_t *handle, int cause)
{
    // Without an option object no set-up is in force, so there is no handle to end and nothing to
    // trace with.
    if (!optionObjectP) return RC_OK;
    if (cause != RC_OK && Trace[TR_API]) {
        trPrintf(__FILE__, __LINE__, "ApiCleanUp was called because of rc = %d \n", cause);
        if (const char *text = causeText(cause)) trPrintf(__FILE__, __LINE__, "%s\n", text);
    }
    // No handle is a normal case, not an error: the process-only clean-up passes null, and RC_OK
    // here lets ApiCleanUp go on to the process half.
    if (!handle || *handle == 0) return RC_OK;
    TRACE(TR_API, "ApiCleanUp : handle is = %d \n", static_cast<int>(*handle));
    Anchor *anchor = nullptr;
    int rc = anFindAnchor(*handle, &anchor);
    if (rc != RC_OK) return rc;
    AnchorInfo *info = anchor->info;
    if (Sess_o *sess = info->sess) {
        // An open transaction is dropped with the session: no verb is sent for it.
        bool agent = sess->sessGetBool(sess, SESS_BOOL_NEEDTA) != 0;
        // A session whose sign-on failed is not closed but still has to be terminated. The agent
        // flag was read beforehand, while the session was whole, and the signals are put back once
        // the session has ended.
        if (sess->sessIsSignedOn(sess)) sess->sessClose(sess);
        sess->sessTerminate(sess);
        if (agent) QumResetSigs(anchor);
    }
    // The caller's number is cleared only after the handle is really gone. On a failure it keeps
    // its value, and ApiCleanUp stops before the process half.
    rc = anDeleteAnchor(*handle);
    if (rc != RC_OK) return rc;
    *handle = 0;
    return RC_OK;
}

int gsLoginCallback(uint16_t code, void *record)
{
    // LOGIN_START merely offers the password, so a missing one is no error there. LOGIN_PASSWORD
    // demands it, and a missing one becomes RC_AUTH_FAILURE, since nobody can be prompted.
    switch (code) {
    case LOGIN_START: {
        auto *rec = static_cast<loginStart_t *>(record);
        givePassword(callbackAnchor(rec->clientUse), rec->password, rec->passwordCap);
        return RC_OK;
    }
    case LOGIN_PASSWORD_EXPIRED: return RC_PASSWORD_EXPIRED;
    case LOGIN_PASSWORD: {
        auto *rec = static_cast<loginPassword_t *>(record);
        return givePassword(callbackAnchor(rec->clientUse), rec->password, rec->passwordCap) ? RC_OK : RC_AUTH_FAILURE;
    }
    case LOGIN_REGISTER: return RC_NODE_NOT_REGISTERED;
    default: return RC_OK;
    }
}

extern "C" void vrkQueryApiVersion(apiLevelRec *level)
{
    // There is no return code to report a null pointer with, so it is ignored. The values are
    // constants, and the call needs neither a set-up nor a handle.
    if (!level) return;
    level->version = VRK_API_VERSION;
    level->release = VRK_API_RELEASE;
    level->level = VRK_API_LEVEL;
}

extern "C" int16_t vrkInit(vrkHandle *handleP, apiLevelRec *level, const char *node, const char *owner,
                           const char *password, const char *appType, const char *configFile, const char *options)
{
    int rc = psIsEntryAllowed(1);
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    if (!handleP) return RC_INVALID_ARG;
    *handleP = 0;
    // An option object without globalSetup belongs to an implicit set-up still in use, for example
    // by a live handle, so a second vrkInit is refused. After vrkSetUp this block is skipped, and
    // anCreateAnchor decides whether another handle may exist.
    if (!globalSetup) {
        if (optionObjectP) return VRK_RC_BAD_CALL_SEQUENCE;
        rc = ApiSetUp(0, nullptr, configFile, options);
        if (rc != RC_OK) return static_cast<int16_t>(rc);
    }
    Anchor *anchor = nullptr;
    rc = anCreateAnchor(&anchor);
    if (rc != RC_OK) {
        // An implicit set-up made for this call goes again; an explicit one and a live handle stay.
        if (!globalAnchor) ApiCleanUp(nullptr, rc);
        return static_cast<int16_t>(rc);
    }
    *handleP = anchor->handle;
    AnchorInfo *info = anchor->info;

    // The copy must exist before sign-on, because the callback takes the password from the handle.
    // The length test guards the strcpy: 64 characters pass, 65 are refused.
    if (password) {
        if (strlen(password) > kNameMax) return static_cast<int16_t>(failInit(handleP, VRK_RC_PASSWORD_TOO_LONG));
        info->password = static_cast<char *>(VRK_CALLOC(1, VRK_NAME_SIZE));
        if (!info->password) return static_cast<int16_t>(failInit(handleP, RC_NO_MEMORY));
        strcpy(info->password, password);
    }

    info->optObject = optionObjectP;
    // After vrkSetUp, which passes no file or string, this is where the application's options are
    // first read. After an implicit set-up they are applied to the same object a second time. It
    // must come before the session is built from the options.
    rc = SetAPIConfigOptions(optionObjectP, configFile, options);
    if (rc != RC_OK) return static_cast<int16_t>(failInit(handleP, rc));

    info->sess = new_SessionObject(optionObjectP->optP);
    if (!info->sess) return static_cast<int16_t>(failInit(handleP, RC_NO_MEMORY));
    Sess_o *sess = info->sess;
    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, CT_BACKUP_CLIENT);
    if (level && level->version == 2) sess->sessResetClientFuncMap(sess, kCapabilityOfVersion3);
    if (Trace[TR_INSTR_API]) trPrintInstrAPI(0);

    rc = CheckNodeName(anchor, node, owner);
    // The application type is the node type the session information reports whole.
    if (rc == RC_OK && given(appType) && strlen(appType) >= sizeof(apiInfo::nodeType)) rc = RC_INVALID_ARG;
    if (rc != RC_OK) return static_cast<int16_t>(failInit(handleP, rc));
    TRACE(TR_API, "caller's ver/rel/lev = %d/%d/%d  library's ver/rel/lev = %d/%d/%d. \n", level ? level->version : 0,
          level ? level->release : 0, level ? level->level : 0, VRK_API_VERSION, VRK_API_RELEASE, VRK_API_LEVEL);
    apiSessionPrep(anchor, owner, appType);

    rc = CheckSession(sess, 1);
    // An expired password is the one sign-on failure that keeps the handle: the caller has its
    // number and the session object remains. The file-space table is not fetched, and the state is
    // not set to AN_ST_IDLE.
    if (rc == RC_PASSWORD_EXPIRED) return static_cast<int16_t>(apiTraceExit("vrkInit", rc));
    if (rc != RC_OK) return static_cast<int16_t>(failInit(handleP, rc));
    if (Trace[TR_API]) {
        trPrintf(__FILE__, __LINE__, "vrkInit Session started. Use TrustedAgent = %s.\n",
                 sess->sessGetBool(sess, SESS_BOOL_NEEDTA) ? "true" : "false");
        trPrintf(__FILE__, __LINE__, "vrkInit: node parm = %s.\n", node ? node : "<NULL>");
        trPrintf(__FILE__, __LINE__, "         owner parm = %s.\n", owner ? owner : "<NULL>");
    }
    rc = GetMyFSTable(info);
    if (rc != RC_OK) return static_cast<int16_t>(failInit(handleP, rc));
    info->state = AN_ST_IDLE;
    return static_cast<int16_t>(apiTraceExit("vrkInit", RC_OK));
}

extern "C" int16_t vrkTerminate(vrkHandle handle)
{
    int rc = psIsEntryAllowed(0);
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    // With no live handle the number passed in is not looked at; what is left of an implicit
    // set-up is taken down, and the call succeeds.
    if (!globalAnchor) {
        ApiCleanUp(nullptr, RC_OK);
        return RC_OK;
    }
    Anchor *anchor = nullptr;
    rc = anFindAnchor(handle, &anchor);
    // The state machine decides whether the handle may end now. A refusal leaves the handle and
    // its session untouched.
    if (rc == RC_OK) rc = anRunStateMachine(anchor, AN_EV_TERMINATE);
    if (rc != RC_OK) return static_cast<int16_t>(apiTraceExit("vrkTerminate", rc));
    uint32_t number = handle;
    rc = ApiCleanUp(&number, RC_OK);
    TRACE(TR_API, "vrkTerminate: call ApiCleanUp . rc = %d\n", rc);
    return static_cast<int16_t>(apiTraceExit("vrkTerminate", RC_OK));
}

extern "C" int16_t vrkQuerySessInfo(vrkHandle handle, apiInfo *out)
{
    int rc = apiTraceEntry("vrkQuerySessInfo ENTRY: vrkHandle=%d, apiInfoP:>%p<", static_cast<int>(handle),
                           static_cast<void *>(out));
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    if (!out) return RC_INVALID_ARG;
    // The version is input: the caller sets it before the call to say how large its record is.
    // Version 1 gets everything but serverName, which is filled from version 2 on.
    if (out->version < 1) return VRK_RC_UNSUPPORTED_VERSION;
    Anchor *anchor = nullptr;
    rc = anFindAnchor(handle, &anchor);
    if (rc != RC_OK) return static_cast<int16_t>(apiTraceExit("vrkQuerySessInfo", rc));
    Sess_o *sess = anchor->info->sess;
    if (!sess) return static_cast<int16_t>(apiTraceExit("vrkQuerySessInfo", VRK_RC_NO_SESSION));
    PolicyObject *policy = sess->sessGetPolicy(sess);
    PolicySetHdr_t *header = policy ? policy->psqGetPolHdr(policy, 0) : nullptr;
    // Checked before the first field is written, so a refused call leaves the caller's record as
    // it was.
    if (!header) return static_cast<int16_t>(apiTraceExit("vrkQuerySessInfo", VRK_RC_NO_POLICY_HDR));

    copyField(out->serverHost, sess->sessGetString(sess, SESS_STR_SERVERADDR));
    out->serverPort = static_cast<uint16_t>(sess->sessGetServerPort(sess));
    nfDate serverDate = sess->sessGetDate(sess, SESS_DATE_SERVER);
    Date2VrkDate(&out->serverDate, &serverDate);
    copyField(out->serverType, sess->sessGetString(sess, SESS_STR_SERVERTYPE));
    sess->sessGetServerLevel(sess, &out->serverVer, &out->serverRel, &out->serverLev, &out->serverSubLev);
    copyField(out->nodeType, sess->sessGetString(sess, SESS_STR_PLATFORM));
    out->fsdelim = '/';
    out->hldelim = '/';
    out->compression = sess->sessGetUint8(sess, SESS_U8_COMPRESSION);
    out->archDel = sess->sessGetUint8(sess, SESS_U8_DELPERM13);
    out->backDel = sess->sessGetUint8(sess, SESS_U8_DELPERM14);
    out->maxObjPerTxn = sess->sessGetUint16(sess, SESS_U16_MAXOBJECTS);
    copyField(out->id, sess->sessGetString(sess, SESS_STR_NODENAME));
    copyField(out->owner, sess->sessGetString(sess, SESS_STR_OWNER));
    out->confFile[0] = '\0';
    out->reserved2 = 0;
    copyField(out->domainName, header->domainName);
    copyField(out->policySetName, header->policySetName);
    Date2VrkDate(&out->polActDate, &header->activated);
    copyField(out->dfltMCName, header->defaultMCName);
    out->gpBackRetn = header->value2070;
    out->gpArchRetn = header->value2080;
    if (out->version >= 2) copyField(out->serverName, sess->sessGetString(sess, SESS_STR_SERVERNAME));
    TRACE(TR_API, "vrkQuerySessInfo: completed\n");
    return static_cast<int16_t>(apiTraceExit("vrkQuerySessInfo", RC_OK));
}

extern "C" int16_t vrkQuerySessOptions(vrkHandle handle, optionsRec *out)
{
    TRACE(TR_API, "vrkQuerySessoptions: function started\n");
    if (!out) return RC_INVALID_ARG;
    Anchor *anchor = nullptr;
    int rc = anFindAnchor(handle, &anchor);
    if (rc == RC_OK) rc = anRunStateMachine(anchor, AN_EV_QUERYSESSOPTIONS);
    if (rc != RC_OK) return static_cast<int16_t>(apiTraceExit("vrkQuerySessOptions", rc));
    apiFillOptionsRec(out, anchor->info->optObject);
    return static_cast<int16_t>(apiTraceExit("vrkQuerySessOptions", anFinishStateMachine(anchor)));
}

extern "C" int16_t vrkQueryCliOptions(optionsRec *out)
{
    int rc = psIsEntryAllowed(1);
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    if (!out) return RC_INVALID_ARG;
    // Refused while a handle lives, since the clean-up below belongs to a process without one;
    // vrkQuerySessOptions serves that case.
    if (globalAnchor) return VRK_RC_BAD_CALL_SEQUENCE;
    if (!globalSetup) {
        rc = ApiSetUp(0, nullptr, nullptr, nullptr);
        if (rc != RC_OK) return static_cast<int16_t>(rc);
    }
    apiFillOptionsRec(out, optionObjectP);
    // Takes down the set-up made just above. When vrkSetUp is in force, globalSetup makes this do
    // nothing, and the application's set-up survives the query.
    ApiCleanUp(nullptr, RC_OK);
    return RC_OK;
}
