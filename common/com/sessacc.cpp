// Accessors of the session object: every session value read and written by its numeric field id, the fixed
// texts cut to their fields, the pool-held texts copied into the session's pool, and the fill helpers that the
// sign-on code uses to store what it read or was given.
#include "common/com/sesspriv.h"
#include "common/com/commobj.h"
#include "common/mem/mempool.h"
#include "common/nls/nlmsg.h"
#include "common/ut/strutil.h"
#include <cstring>

namespace {

// A copy of text in the session's pool, referenced from *ref -> false, the field keeping its old value, when
// the copy cannot be made.
bool setPoolText(Sess_o *sess, uint32_t *ref, const char *text)
{
    // The copy's address is turned into a reference before anything is stored, and a reference of
    // 0 is taken as failure. The text that *ref named before is not freed here, so callers must
    // not expect a replaced text to be given back.
    char *copy = mpStrDup(sess->priv->poolHandle, text);
    uint32_t r = sessAddrToRef(sess, copy);
    if (r) *ref = r;
    return r != 0;
}

// Accessors come here for an id they have no case for, and then return their own fallback value.
// The file and line passed on are those of this helper, whichever accessor called it.
void unknownId() { sessAssertFailed("bFalse", __FILE__, __LINE__); }

} // namespace

// Hands out a pointer into the session's own storage, not a copy, so a later sessSetString on a
// fixed field changes the text under a caller that kept the pointer. Null means that there is no
// private record or that the id is unknown.
char *sessGetString(Sess_o *sess, uint16_t id)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return nullptr;
    switch (id) {
    // The pool-held texts are stored as references and turned into addresses on each call, whereas
    // the fixed fields below are returned directly.
    case SESS_STR_NODENAME: return static_cast<char *>(sessRefToAddr(sess, p->nodeNameRef));
    case SESS_STR_LANGUAGE: return static_cast<char *>(sessRefToAddr(sess, p->languageRef));
    case SESS_STR_PLATFORM: return static_cast<char *>(sessRefToAddr(sess, p->platformRef));
    case SESS_STR_SERVERADDR: return static_cast<char *>(sessRefToAddr(sess, p->serverAddrRef));
    case SESS_STR_OWNER: return p->owner;
    case SESS_STR_SERVERTYPE: return p->serverType;
    case SESS_STR_SERVERNAME: return p->serverName;
    case SESS_STR_SIGNONREPLY: return p->signOnReply;
    case SESS_STR_ACCESSNODE: return p->accessNode;
    case SESS_STR_ACCESSOWNER: return p->accessOwner;
    // The two function maps are byte arrays passed out under a char pointer. sessSetString has no
    // case for them, so their ids can be read but not set by id.
    case SESS_STR_CLIENTFUNCMAP: return reinterpret_cast<char *>(p->clientFuncMap);
    case SESS_STR_SERVERFUNCMAP: return reinterpret_cast<char *>(p->serverFuncMap);
    default: unknownId(); return nullptr;
    }
}

// A null value is ignored and leaves the field as it was; an empty string is a real value and is
// stored.
void sessSetString(Sess_o *sess, uint16_t id, const char *value)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p || !value) return;
    switch (id) {
    case SESS_STR_NODENAME:
        // Setting the node name also resets the access node, but only once the pool copy has
        // succeeded, so a failed copy changes neither. Order matters to callers: node name "A" and
        // then access node "B" keeps both values, while the reverse order leaves "A" in both.
        if (setPoolText(sess, &p->nodeNameRef, value)) utCopyText(p->accessNode, value);
        break;
    case SESS_STR_LANGUAGE: setPoolText(sess, &p->languageRef, value); break;
    case SESS_STR_PLATFORM: setPoolText(sess, &p->platformRef, value); break;
    case SESS_STR_SERVERADDR: setPoolText(sess, &p->serverAddrRef, value); break;
    case SESS_STR_OWNER:
        // The owner is copied to the access owner as well, so a different access owner has to be
        // set after the owner, not before it.
        utCopyText(p->owner, value);
        utCopyText(p->accessOwner, value);
        break;
    case SESS_STR_SERVERTYPE: utCopyText(p->serverType, value); break;
    case SESS_STR_SERVERNAME: utCopyText(p->serverName, value); break;
    case SESS_STR_SIGNONREPLY: utCopyText(p->signOnReply, value); break;
    case SESS_STR_ACCESSNODE: utCopyText(p->accessNode, value); break;
    case SESS_STR_ACCESSOWNER: utCopyText(p->accessOwner, value); break;
    default: unknownId(); break;
    }
}

// 0 stands both for a missing private record and for an unknown id; the second case is also
// reported through unknownId.
signed char sessGetChar(Sess_o *sess, uint16_t id)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return 0;
    switch (id) {
    case SESS_CHAR_MATCHALL: return static_cast<signed char>(p->matchAll);
    case SESS_CHAR_MATCHONE: return static_cast<signed char>(p->matchOne);
    default: unknownId(); return 0;
    }
}

char *sessGetCharP(Sess_o *sess, uint16_t id)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return nullptr;
    if (id == SESS_CHARP_TEXTAREA) return p->textArea;
    unknownId();
    return nullptr;
}

// A missing private record reads as false. A caller that must tell "off" from "no record" cannot
// do so from this result.
uint32_t sessGetBool(Sess_o *sess, uint16_t id)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return 0;
    switch (id) {
    case SESS_BOOL_HAVEPASSWORD: return p->havePassword;
    case SESS_BOOL_NEEDTA: return p->needTA;
    // The id SESS_XFER serves two accessors: here it gives the in-progress flag, in sessGetUint32
    // the start second.
    case SESS_XFER: return p->xferInProgress;
    case SESS_BOOL_FLAG37: return p->flag37;
    case SESS_BOOL_LARGEBUFFERS: return p->largeBuffers;
    case SESS_BOOL_SERVERSTREAM: return p->serverStream;
    case SESS_BOOL_RESULT19: return p->result19;
    case SESS_BOOL_TIMINGOFF: return p->timingOff;
    case SESS_BOOL_GIVEUPAUTH: return p->giveUpAuth;
    default: unknownId(); return 0;
    }
}

// Accepts fewer ids than sessGetBool: SESS_BOOL_NEEDTA has no case here, so an attempt to set it
// is reported and dropped. The value is stored as given, not reduced to 0 or 1.
void sessSetBool(Sess_o *sess, uint16_t id, uint32_t value)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return;
    switch (id) {
    case SESS_BOOL_HAVEPASSWORD: p->havePassword = value; break;
    case SESS_XFER: p->xferInProgress = value; break;
    case SESS_BOOL_FLAG37: p->flag37 = value; break;
    case SESS_BOOL_LARGEBUFFERS: p->largeBuffers = value; break;
    case SESS_BOOL_SERVERSTREAM: p->serverStream = value; break;
    case SESS_BOOL_RESULT19: p->result19 = value; break;
    case SESS_BOOL_TIMINGOFF: p->timingOff = value; break;
    case SESS_BOOL_GIVEUPAUTH: p->giveUpAuth = value; break;
    default: unknownId(); break;
    }
}

// 255 is the fallback for a missing record or an unknown id, so a field that really holds 255
// looks the same to the caller.
uint8_t sessGetUint8(Sess_o *sess, uint16_t id)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return 255;
    switch (id) {
    case SESS_U8_SERVERCODEPAGE: return p->serverCodePage;
    case SESS_U8_SETTING11: return p->setting11;
    case SESS_U8_WILDCARDSET: return p->wildcardSet;
    case SESS_U8_DELPERM13: return p->delPerm13;
    case SESS_U8_DELPERM14: return p->delPerm14;
    case SESS_U8_SETTING15: return p->setting15;
    case SESS_U8_AUTHENTICATION: return p->authentication;
    case SESS_U8_IDENTIFYVALUE: return p->identifyValue;
    case SESS_U8_CLIENTTYPE: return p->signOnClientType;
    case SESS_U8_COMPRESSION: return p->compression;
    case SESS_U8_OPENREG: return p->openReg;
    case SESS_U8_SIGNONFORM: return p->signOnForm;
    case SESS_U8_KEYESTABLISHED: return p->keyEstablished;
    case SESS_U8_LINKBROKEN: return p->linkBroken;
    case SESS_U8_STATE: return static_cast<uint8_t>(p->state);
    case SESS_U8_VALUE51: return p->value51;
    default: unknownId(); return 255;
    }
}

// Takes a subset of the ids that sessGetUint8 reads. The values agreed at sign-on, such as
// compression, setting11 and the two delPerm fields, are written by sessFillSCBsignon, and
// wildcardSet by sessFillSCBadmin; their ids are refused here.
void sessSetUint8(Sess_o *sess, uint16_t id, uint8_t value)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return;
    switch (id) {
    case SESS_U8_SERVERCODEPAGE: p->serverCodePage = value; break;
    case SESS_U8_AUTHENTICATION: p->authentication = value; break;
    case SESS_U8_IDENTIFYVALUE: p->identifyValue = value; break;
    case SESS_U8_CLIENTTYPE: p->signOnClientType = value; break;
    case SESS_U8_SIGNONFORM: p->signOnForm = value; break;
    case SESS_U8_KEYESTABLISHED: p->keyEstablished = value; break;
    case SESS_U8_LINKBROKEN: p->linkBroken = value; break;
    case SESS_U8_STATE: p->state = value; break;
    case SESS_U8_VALUE51: p->value51 = value; break;
    default: unknownId(); break;
    }
}

// 65535 plays the part that 255 plays in sessGetUint8: no record, or an id without a case.
uint16_t sessGetUint16(Sess_o *sess, uint16_t id)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return 65535;
    switch (id) {
    case SESS_U16_MAXOBJECTS: return p->maxObjects;
    case SESS_U16_COMMMETHOD: return p->commMethod;
    case SESS_U16_ADMINVALUE: return p->adminValue;
    default: unknownId(); return 65535;
    }
}

// maxObjects has no case here, because it arrives together with the other sign-on values in
// sessFillSCBsignon.
void sessSetUint16(Sess_o *sess, uint16_t id, uint16_t value)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return;
    switch (id) {
    case SESS_U16_COMMMETHOD: p->commMethod = value; break;
    case SESS_U16_ADMINVALUE: p->adminValue = value; break;
    default: unknownId(); break;
    }
}

// The fallback is the largest 32-bit value, so a caller that uses the result as a time-out or
// count should rule out a missing record first.
uint32_t sessGetUint32(Sess_o *sess, uint16_t id)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return 0xFFFFFFFF;
    switch (id) {
    case SESS_XFER: return p->xferStartSec;
    case SESS_U32_COMMTIMEOUT: return p->commTimeOut;
    case SESS_U32_REOPENCOUNT: return p->reopenCount;
    default: unknownId(); return 0xFFFFFFFF;
    }
}

// The reopen count is the one value set by id here; the communication time-out is stored by
// sessFillSCBsignonE.
void sessSetUint32(Sess_o *sess, uint16_t id, uint32_t value)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return;
    if (id == SESS_U32_REOPENCOUNT) p->reopenCount = value;
    else unknownId();
}

// Without a private record the result is an empty date and nothing is reported; an unknown id on a
// live session gives the same empty date but is reported first.
nfDate sessGetDate(Sess_o *sess, uint16_t id)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (p && id == SESS_DATE_SERVER) return p->serverDate;
    if (p && id == SESS_DATE_AUTHRESULT) return p->authResultDate;
    if (p) unknownId();
    return nfDate{};
}

void sessSetDate(Sess_o *sess, uint16_t id, nfDate value)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return;
    if (id == SESS_DATE_SERVER) p->serverDate = value;
    else if (id == SESS_DATE_AUTHRESULT) p->authResultDate = value;
    else unknownId();
}

void *sessGetVoid(Sess_o *sess, uint16_t id)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return nullptr;
    if (id == SESS_VOID_SCHEDCONTEXT) return p->schedContext;
    unknownId();
    return nullptr;
}

// Stores the bare pointer. Nothing here frees the previous context, so its lifetime stays with the
// caller.
void sessSetVoid(Sess_o *sess, uint16_t id, void *value)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return;
    if (id == SESS_VOID_SCHEDCONTEXT) p->schedContext = value;
    else unknownId();
}

// Returns the address of the key field itself, so what it points at changes with the next
// sessSetSessKey.
unsigned char *sessGetSessKey(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    return p ? p->sessKey : nullptr;
}

void sessSetSessKey(Sess_o *sess, const unsigned char key[8])
{
    sessPrivate_t *p = SESS_PRIV(sess);
    // The count copied comes from the field, not from the argument: the [8] in the parameter list
    // is not enforced by the language, so the caller must supply a full key.
    if (p && key) memcpy(p->sessKey, key, sizeof p->sessKey);
}

uint32_t sessGetServerPort(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    return p ? p->serverPort : 0;
}

// The verb buffer is held as a reference, like the pool texts, and resolved on each call; its
// length comes separately from sessGetBufferSize.
unsigned char *sessGetBufferP(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    return p ? static_cast<unsigned char *>(sessRefToAddr(sess, p->verbBufferRef)) : nullptr;
}

uint32_t sessGetBufferSize(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    return p ? p->verbBufferSize : 0;
}

void *sessGetClientUseP(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    return p ? p->clientUseP : nullptr;
}

void sessSetClientUseP(Sess_o *sess, void *pointer)
{
    if (sessPrivate_t *p = SESS_PRIV(sess)) p->clientUseP = pointer;
}

commObj *sessGetCommt(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    return p ? static_cast<commObj *>(sessRefToAddr(sess, p->commObjRef)) : nullptr;
}

// When there is no communication object, or it has no commGetValue function, the result is 0 and
// out is left untouched, so the caller should initialise out beforehand.
int sessGetCommAddrString(Sess_o *sess, char *out)
{
    commObj *comm = sessGetCommt(sess);
    if (!comm || !comm->commFunc.commGetValue) return 0;
    return comm->commFunc.commGetValue(comm, 3, out);
}

void sessSetCommFuncVecIndx(Sess_o *sess, uint16_t index)
{
    if (sessPrivate_t *p = SESS_PRIV(sess)) p->commFuncVecIndx = index;
}

// Each output pointer may be null when the caller does not need that part. Without a private
// record none of them is written.
void sessGetServerLevel(Sess_o *sess, uint16_t *version, uint16_t *release, uint16_t *level, uint16_t *sublevel)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return;
    if (version) *version = p->serverLevel[0];
    if (release) *release = p->serverLevel[1];
    if (level) *level = p->serverLevel[2];
    if (sublevel) *sublevel = p->serverLevel[3];
}

void sessSetServerLevel(Sess_o *sess, uint16_t version, uint16_t release, uint16_t level, uint16_t sublevel)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return;
    p->serverLevel[0] = version;
    p->serverLevel[1] = release;
    p->serverLevel[2] = level;
    p->serverLevel[3] = sublevel;
}

// Gives the password field itself, not a copy. GetPassword lets the login callback write straight
// into it, and such a write bypasses the upper-casing done by sessSetPassword.
char *sessGetPasswordAddr(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    return p ? p->password : nullptr;
}

// Cuts the text to the field first and then upper-cases it in place, preferring the language
// environment's function over the general one. havePassword is not touched here.
void sessSetPassword(Sess_o *sess, const char *text)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p || !text) return;
    utCopyText(p->password, text);
    nlsInfo_t *nls = getNlsGlobalObjectHandle()->nlsInfo;
    if (nls && nls->StrUpper) nls->StrUpper(p->password);
    else StrUpper(p->password);
}

// Wipes the full field rather than just the current text, so the tail of an earlier, longer
// password goes too. The flag is cleared with it so that the two agree.
void sessClearPassword(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return;
    utWipe(p->password, sizeof p->password);
    p->havePassword = 0;
}

PolicyObject *sessGetPolicy(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    return p ? p->policy : nullptr;
}

// The session keeps the pointer alone; a policy object set earlier is not freed here.
void sessSetPolicy(Sess_o *sess, PolicyObject *policy)
{
    if (sessPrivate_t *p = SESS_PRIV(sess)) p->policy = policy;
}

clientOptions *sessGetOptions(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return nullptr;
    // optionsCopied tells which form the options are held in: a reference that must be resolved,
    // or a plain address. Whoever changes the options has to keep the flag in step, or the wrong
    // form would be read.
    return p->optionsCopied ? static_cast<clientOptions *>(sessRefToAddr(sess, p->options.ref)) : p->options.address;
}

// The texts go through sessSetString, so a null one keeps its old value, whereas port, method and
// largeBuffers are overwritten regardless. Passing the node here also resets the access node.
void sessFillSCBstartUp(Sess_o *sess, const char *serverAddress, uint32_t port, const char *node, uint16_t method,
                        uint32_t largeBuffers, const char *language)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return;
    sessSetString(sess, SESS_STR_SERVERADDR, serverAddress);
    sessSetString(sess, SESS_STR_NODENAME, node);
    sessSetString(sess, SESS_STR_LANGUAGE, language);
    p->serverPort = port;
    p->commMethod = method;
    p->largeBuffers = largeBuffers;
}

void sessFillSCBadmin(Sess_o *sess, char matchAll, char matchOne, uint8_t wildcardSet)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return;
    p->matchAll = matchAll;
    p->matchOne = matchOne;
    p->wildcardSet = wildcardSet;
}

// Seven neighbouring parameters share the type uint8_t, so the compiler will not notice two
// swapped arguments; check the order at the call against the assignments below.
void sessFillSCBsignon(Sess_o *sess, uint8_t registration, uint8_t compression, uint8_t setting11, uint8_t delPerm13,
                       uint8_t delPerm14, uint8_t setting15, uint8_t authentication, uint16_t maxObjects)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return;
    p->openReg = registration;
    p->compression = compression;
    p->setting11 = setting11;
    p->delPerm13 = delPerm13;
    p->delPerm14 = delPerm14;
    p->setting15 = setting15;
    p->authentication = authentication;
    p->maxObjects = maxObjects;
}

void sessFillSCBsignonE(Sess_o *sess, uint32_t timeOut)
{
    if (sessPrivate_t *p = SESS_PRIV(sess)) p->commTimeOut = timeOut;
}

void sessFillSCBlastCall(Sess_o *sess, uint16_t a, uint16_t b, uint16_t c)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return;
    p->lastCall[0] = a;
    p->lastCall[1] = b;
    p->lastCall[2] = c;
}
