// Sign-on of a session: the start-up values from the options, the open-and-negotiate loop with its answers to
// the server's refusals, the three negotiation steps and the challenge exchange. No password, key or nonce
// byte is ever traced; every secret held in a local buffer is wiped before the buffer goes.
#include "common/com/sesscntl.h"
#include "common/com/sessctlp.h"
#include "common/com/sessobj.h"
#include "common/cu/codepage.h"
#include "common/cu/cusess.h"
#include "common/cu/cuverb.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optobj.h"
#include "common/opt/optserv.h"
#include "common/pol/polset.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/unx/pswdfi.h"
#include "common/ut/des.h"
#include "common/ut/hooks.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include <cstring>
#include <unistd.h>

namespace {

// Bytes of the area the server's SignOnAuth is received into, and the data it must carry: its echo of the
// client's nonce and its own nonce.
constexpr uint32_t kAuthAnswerArea = 72;
// Length of one nonce. The challenge is an 8-byte session key plus one nonce, 16 bytes; the
// server's answer must hold two nonces, also 16; the final reply is one nonce, 8.
constexpr uint32_t kNonceLen = 8;
// Counts passes of the loop in Logon, the first included, and is shared by refused passwords and
// refused registrations.
constexpr int kMaxAttempts = 3;

// The process works under an identity lent to it: open registration is not offered then.
bool borrowedIdentity() { return gosSystemInfo.borrowedUser && gosSystemInfo.borrowedGroup; }

} // namespace

// ---- Helpers shared by the session-control units

optionObject *scOptionObject(Sess_o *sess)
{
    // Prefers the object that owns this session's options and falls back to the process-wide one.
    // The result can still be null, which callers test for.
    clientOptions *options = sess->sessGetOptions(sess);
    return options && options->owner ? options->owner : optionObjectP;
}

// The type is preset before the lookup, so it holds a defined value even when RC_INVALID_ARG is
// returned for want of an option object.
int scProgramType(Sess_o *sess, uint32_t *type)
{
    *type = CLIENT_BACKUP;
    optionObject *object = scOptionObject(sess);
    return object ? optGetClientType(object, type) : RC_INVALID_ARG;
}

// The session must already have its options when this runs. It comes before sessInit, both in
// Logon and in scInitializeTheSession.
void scFillStartUp(Sess_o *sess)
{
    clientOptions *o = sess->sessGetOptions(sess);
    sess->sessFillSCBstartUp(sess, o->tcpServerAddr, static_cast<uint32_t>(o->tcpPortNum), o->machineName,
                             static_cast<uint16_t>(o->commMethod), o->useExtendedDataVerb, o->language);
}

// The record starts zeroed, so fields that a kind does not use stay empty. The text argument
// matters for the password-file kind alone; the sign-on kinds take the node name from the session.
// The callback's result is ignored.
void scMessage(Sess_o *sess, uint16_t kind, const char *text)
{
    loginMessage_t rec{};
    rec.kind = kind;
    if (kind == LOGIN_MSG_SIGNON_STARTS || kind == LOGIN_MSG_AUTH_FAILED)
        rec.text = sess->sessGetString(sess, SESS_STR_NODENAME);
    if (kind == LOGIN_MSG_PSWD_FILE_NOT_WRITTEN) utCopyText(rec.fileName, text);
    gsLoginCallback(LOGIN_MESSAGE, &rec);
}

// A result of -1 alone counts as failure. The user is then told the file name, and the false
// result leaves it to the caller whether to go on.
bool scPasswordFileCleanUp(Sess_o *sess)
{
    if (pswdFCleanUp(sess) != -1) return true;
    char *name = nullptr;
    pswdFGetPswdFileName(sess, &name);
    scMessage(sess, LOGIN_MSG_PSWD_FILE_NOT_WRITTEN, name);
    return false;
}

// Makes the same choice of function as sessSetPassword, so a password is folded the same way
// wherever it is prepared.
void scUpper(char *text)
{
    nlsInfo_t *nls = getNlsGlobalObjectHandle()->nlsInfo;
    if (nls && nls->StrUpper) nls->StrUpper(text);
    else StrUpper(text);
}

// Client types are ordered: those below CT_FIRST_ADMIN_TYPE are nodes, the rest administrators.
// New types have to keep to that order.
uint8_t scUpdateType(uint8_t clientType)
{
    return clientType < CT_FIRST_ADMIN_TYPE ? CT_NODE_UPDATE_VERIFIER : CT_ADMIN_UPDATE_VERIFIER;
}

// ---- Sign-on

int Logoff(Sess_o *sess) { return sess->sessClose(sess); }

int Disconnect(Sess_o *sess) { return sess->sessTerminate(sess); }

// The local state is tested first, so the ping is not sent for a session that is not signed on.
// The ping is needed because the local state alone does not show that the server still answers.
bool IsConnected(Sess_o *sess) { return sess->sessIsSignedOn(sess) && cuPing(sess) == RC_OK; }

int OpenSess(Sess_o *sess)
{
    int rc = sess->sessOpen(sess);
    if (rc != RC_OK) return rc;
    rc = sess->negotiateSession(sess);
    if (rc != RC_OK) return rc;
    const char *accessOwner = sess->sessGetString(sess, SESS_STR_ACCESSOWNER);
    // Fills a gap only: an access owner that is already set is kept. It waits for a successful
    // negotiation.
    if (!accessOwner || !*accessOwner)
        sess->sessSetString(sess, SESS_STR_ACCESSOWNER, sess->sessGetString(sess, SESS_STR_OWNER));
    return RC_OK;
}

// The order is fixed and the first failure ends it. Each of the three steps logs the session off
// itself before it returns an error, so nothing is cleaned up here.
int NegotiateSession(Sess_o *sess)
{
    int rc = scIdentifyTheSession(sess);
    if (rc == RC_OK) rc = scSignOnTheSession(sess);
    if (rc == RC_OK) rc = scAuthenticateTheSession(sess);
    return rc;
}

// A failed send and a failed answer log different messages, 20013 and 20014, which tells in the
// log which half of the exchange broke.
int scIdentifyTheSession(Sess_o *sess)
{
    int rc = cuIdentify(sess);
    if (rc != RC_OK) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20013);
        Logoff(sess);
        return rc;
    }
    rc = cuIdentifyResp(sess);
    if (rc != RC_OK) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20014);
        Logoff(sess);
    }
    return rc;
}

int scSignOnTheSession(Sess_o *sess)
{
    // Large buffers need both the session's wish and the function in the function map. The wish is
    // withdrawn here, before cuSignOn runs, so that the sign-on does not go out with a setting the
    // map does not back.
    if (!sess->sessTestFuncMap(sess, SESS_FUNC_LARGEBUFFERS) && sess->sessGetBool(sess, SESS_BOOL_LARGEBUFFERS)) {
        trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20777);
        sess->sessSetBool(sess, SESS_BOOL_LARGEBUFFERS, 0);
    }
    pswdFAddserverName(sess);

    int rc = cuSignOn(sess);
    if (rc != RC_OK) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20015);
        Logoff(sess);
        return rc;
    }
    // A refused sign-on marks the link broken, so that the close sends no SignOff.
    if (sess->sessGetUint8(sess, SESS_U8_SIGNONFORM) == 2 && sess->sessTestFuncMap(sess, SESS_FUNC_ENHANCED)) {
        // With sign-on form 2 and the enhanced function, the order is SignOn, enhanced sign-on,
        // its response, and then the plain response read below. Without them the middle pair is
        // skipped.
        rc = cuSignOnEnhanced(sess);
        if (rc != RC_OK) {
            trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20015);
            Logoff(sess);
            return rc;
        }
        rc = cuSignOnEResp(sess);
        if (rc != RC_OK) {
            trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20016);
            sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 1);
            Logoff(sess);
            return rc;
        }
    }
    rc = cuSignOnResp(sess);
    // A refused reopen counts as success at this point, so the session goes on to authentication
    // instead of being closed.
    if (rc == RC_REOPEN_REFUSED) rc = RC_OK;
    if (rc != RC_OK) {
        // The mark has to be set before Logoff, because Logoff is what runs the close that depends
        // on it. Failures to send, above, do not set it.
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20016);
        sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 1);
        Logoff(sess);
    }
    return rc;
}

int scAuthenticateTheSession(Sess_o *sess)
{
    // An open-registration client skips the challenge, and the authentication result is not read
    // for it either.
    if (sess->sessGetUint8(sess, SESS_U8_CLIENTTYPE) == CT_OPEN_REGISTRATION) return RC_OK;

    switch (sess->sessGetUint8(sess, SESS_U8_AUTHENTICATION)) {
    // No challenge is exchanged for this value, so no key counts as established, but the server's
    // result is still read after the switch.
    case 0:
        trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20017);
        sess->sessSetUint8(sess, SESS_U8_KEYESTABLISHED, 0);
        break;
    case 1: {
        const unsigned char noKey[8] = {};
        // Overwrites any key from an earlier sign-on, so that a failure before the new key is
        // drawn does not leave the old one in the session.
        sess->sessSetSessKey(sess, noKey);
        trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20018);
        int rc = Authenticate(sess);
        if (rc != RC_OK) {
            // After a failed nonce check the server still sends its verdict; it is read before the close.
            if (rc == RC_AUTH_FAILURE && sess->sessGetUint8(sess, SESS_U8_LINKBROKEN)) cuGetAuthResult(sess);
            trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20019);
            Logoff(sess);
            return rc;
        }
        break;
    }
    default:
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20020);
        Logoff(sess);
        return RC_PROTOCOL;
    }

    // Reached for values 0 and 1. A failed challenge has already returned above, after reading the
    // verdict itself where one was due, so the verdict is not read twice.
    int rc = cuGetAuthResult(sess);
    if (rc != RC_OK) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20021);
        Logoff(sess);
    }
    return rc;
}

// Three-way exchange: send a fresh session key and nonce under a key made from the password, check
// that the server echoes the nonce under the session key, and return the server's own nonce the
// same way. The password text itself is not put into these messages.
int Authenticate(Sess_o *sess)
{
    int rc = sess->getPassword(sess);
    if (rc != RC_OK) return rc;

    // Works on a copy because the upper-casing and the code page conversion below change the bytes
    // in place.
    char password[SESS_NAME_SIZE] = {};
    const char *held = sess->sessGetPasswordAddr(sess);
    utCopyText(password, held);
    // A typed password that the file cannot take is told now; the sign-on goes on with the copy.
    scPasswordFileCleanUp(sess);

    CryptObj *crypt = new_CryptObj();
    if (!crypt) {
        // finish does not exist yet at this point, so the password is wiped by hand.
        utWipe(password, sizeof password);
        return RC_NO_MEMORY;
    }
    unsigned char passwordKey[8] = {}, sessKey[8] = {}, nonce[kNonceLen] = {}, challenge[16] = {};
    unsigned char answer[kAuthAnswerArea] = {};
    // From here on, returns must go through finish, which frees the cipher object and wipes the
    // listed buffers. A secret added later has to be added here too, or wiped by its own line as
    // reply is.
    auto finish = [&](int result) {
        delete_CryptObj(crypt);
        utWipe(password, sizeof password);
        utWipe(passwordKey, sizeof passwordKey);
        utWipe(sessKey, sizeof sessKey);
        utWipe(nonce, sizeof nonce);
        utWipe(challenge, sizeof challenge);
        utWipe(answer, sizeof answer);
        return result;
    };

    // A password that is empty by now cannot be used to answer the challenge.
    const uint32_t length = static_cast<uint32_t>(strlen(password));
    if (length == 0) return finish(RC_AUTH_FAILURE);
    // Folding comes before the conversion, because afterwards the bytes are in the server's code
    // page and local case rules no longer fit. The length taken above serves both the conversion
    // and the key, so the conversion must keep it.
    scUpper(password);
    Cvt2ServerCS(sess->sessGetUint8(sess, SESS_U8_SERVERCODEPAGE), reinterpret_cast<unsigned char *>(password), length);
    rc = crypt->desUtEncKey(crypt, reinterpret_cast<unsigned char *>(password), length, passwordKey);
    if (rc != RC_OK) return finish(rc);

    // The nonce is drawn only if the key was, and one test then covers both results.
    rc = crypt->desUtRandKey(crypt, sessKey);
    if (rc == RC_OK) rc = crypt->desUtRandKey(crypt, nonce);
    if (rc != RC_OK) return finish(rc);
    // Stored before the server has proved anything; the key counts as established only when
    // KEYESTABLISHED is set after the echo check.
    sess->sessSetSessKey(sess, sessKey);

    // Layout of the challenge: bytes 0 to 7 session key, bytes 8 to 15 nonce.
    memcpy(challenge, sessKey, 8);
    memcpy(challenge + 8, nonce, kNonceLen);
    trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20041);
    // Enciphers in place; the second argument is 1 to encipher and 0 to decipher. This is the one
    // use of the password key, since later messages go under the session key.
    crypt->desCipherData(crypt, 1, passwordKey, cuCipherIv, challenge, sizeof challenge);

    rc = cuSignOnAuth(sess, challenge, sizeof challenge);
    if (rc != RC_OK) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20042);
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20043);
        return finish(rc);
    }

    vbView_t v{};
    // Received into the local area instead of the session's buffer, so that finish can wipe the
    // deciphered nonces.
    rc = cuRecvInto(sess, answer, sizeof answer, &v);
    if (rc != RC_OK) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20044);
        return finish(rc);
    }
    const vbHeader_t h = vbGetHeader(v.verb);
    uint32_t dataLen = 0;
    unsigned char *data = nullptr;
    if (h.type == VB_SignOnAuth && vbHasFixed(v, vbFixedLen(VB_SignOnAuth)))
        data = const_cast<unsigned char *>(vbField(v, vbFixedLen(VB_SignOnAuth), 4, &dataLen));
    // The answer must carry both nonces; anything shorter is not an answer to this challenge.
    if (!data || dataLen < 2 * kNonceLen) {
        // Reached for a wrong verb type, a missing field or short data: 15 bytes are refused, 16
        // are accepted.
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20045, static_cast<int>(h.length));
        return finish(RC_PROTOCOL);
    }

    crypt->desCipherData(crypt, 0, sessKey, cuCipherIv, data, dataLen);
    trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20046);
    trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20047);
    // The outcome is kept and acted on only after the reply has been sent, so the exchange runs to
    // its end even when the echo is wrong.
    const bool echoed = memcmp(data, nonce, kNonceLen) == 0;

    unsigned char reply[kNonceLen];
    // Bytes 8 to 15 of the deciphered answer are the server's nonce, which goes back enciphered
    // anew as a message of its own.
    memcpy(reply, data + kNonceLen, kNonceLen);
    crypt->desCipherData(crypt, 1, sessKey, cuCipherIv, reply, sizeof reply);
    rc = cuSignOnAuth(sess, reply, sizeof reply);
    utWipe(reply, sizeof reply);
    if (rc != RC_OK) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20048);
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20049);
        return finish(rc);
    }

    if (echoed) {
        sess->sessSetUint8(sess, SESS_U8_KEYESTABLISHED, 1);
        return finish(RC_OK);
    }
    trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20050);
    // This mark tells scAuthenticateTheSession that the server's verdict is still to be read. The
    // empty-password failure returns the same code without setting it, since nothing was sent
    // then.
    sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 1);
    return finish(RC_AUTH_FAILURE);
}

// A password already held is used without asking. To be asked again the session's password must
// first be cleared, as Logon does after a refusal.
int GetPassword(Sess_o *sess)
{
    char *password = sess->sessGetPasswordAddr(sess);
    if (password && *password) return RC_OK;
    loginPassword_t rec{};
    rec.nodeName = sess->sessGetString(sess, SESS_STR_NODENAME);
    // The callback writes straight into the session's field, so no second transfer is needed, but
    // the text arrives as typed.
    rec.password = password;
    rec.passwordCap = LOGIN_TEXT_CAP;
    rec.clientUse = sess->sessGetClientUseP(sess);
    int rc = gsLoginCallback(LOGIN_PASSWORD, &rec);
    if (rc == RC_OK && password) {
        // The session holds its password in upper case, as it is stored and sent.
        char typed[SESS_NAME_SIZE];
        // sessSetPassword copies into the very field that password points to, so the text takes a
        // detour through a local buffer to keep source and target apart.
        utCopyText(typed, password);
        sess->sessSetPassword(sess, typed);
        utWipe(typed, sizeof typed);
    }
    return rc;
}

// Prepares the session on first use, then opens it, reacting to expired passwords, unknown nodes
// and refused passwords. It ends with either a signed-on report to the login callback or a Logoff
// and the error code.
int Logon(Sess_o *sess)
{
    uint32_t programType;
    int rc = scProgramType(sess, &programType);
    if (rc != RC_OK) return rc;
    clientOptions *options = sess->sessGetOptions(sess);

    // The start callback and the initialisation run for an uninitialised session; a later Logon on
    // the same session goes straight to the open loop.
    if (sess->sessIsUninit(sess)) {
        char password[SESS_NAME_SIZE] = {};
        utCopyText(password, options->curVerifier);
        if (sess->sessGetUint8(sess, SESS_U8_CLIENTTYPE) == CT_ADMIN_CLIENT && programType == CLIENT_GUIADMIN)
            password[0] = 0;
        loginStart_t rec{};
        // The callback gets the options' own name buffer together with its capacity, so
        // scFillStartUp has to run after it to pick up a changed name.
        rec.nodeName = options->machineName;
        rec.nodeNameCap = LOGIN_TEXT_CAP;
        rec.password = password;
        rec.passwordCap = LOGIN_TEXT_CAP;
        rec.prompted = options->passwordAccess != 1;
        rec.clientUse = sess->sessGetClientUseP(sess);
        rc = gsLoginCallback(LOGIN_START, &rec);
        // Any other callback result is ignored, as sessInit overwrites rc below.
        if (rc == RC_ABORT_BY_USER) {
            utWipe(password, sizeof password);
            return rc;
        }
        if (options->passwordAccess == 0 && password[0]) sess->sessSetPassword(sess, password);
        utWipe(password, sizeof password);
        scFillStartUp(sess);
        rc = sess->sessInit(sess);
        if (rc != RC_OK) return rc;
    }

    scMessage(sess, LOGIN_MSG_SIGNON_STARTS, nullptr);
    // Remembered once, so that the enable here and the disable after the loop always pair up even
    // if the password file goes away in between. The loop has no return for the same reason; a new
    // exit must use break.
    const bool withFile = sess->sessGetpswdFIp(sess) != nullptr;
    if (withFile) psExtPEnable();

    // A pass ends at the break unless a branch uses continue. With three refused passwords and no
    // file, attempts goes to 1 and 2 and the loop repeats; at 3 the test fails and RC_AUTH_FAILURE
    // stands.
    for (int attempts = 0;;) {
        rc = OpenSess(sess);
        if (rc == RC_PASSWORD_EXPIRED) {
            rc = PasswordExpired(sess);
        } else if (rc == RC_NODE_NOT_REGISTERED) {
            if (sess->sessGetUint8(sess, SESS_U8_CLIENTTYPE) < CT_FIRST_ADMIN_TYPE) {
                // If one of these conditions fails, rc stays RC_NODE_NOT_REGISTERED and the loop
                // ends with it.
                if (sess->sessGetUint8(sess, SESS_U8_OPENREG) == 1 && programType != CLIENT_API &&
                    programType != CLIENT_DICAD && programType != CLIENT_DIAGENT && !borrowedIdentity())
                    rc = OpenRegistration(sess);
            } else {
                loginRegister_t rec{};
                rec.nodeName = options->machineName;
                rec.password = sess->sessGetPasswordAddr(sess);
                rec.passwordCap = LOGIN_TEXT_CAP;
                // A nonzero result asks for another try under the name now in the options; 0
                // leaves the loop with rc unchanged.
                if (gsLoginCallback(LOGIN_REGISTER, &rec) != 0) {
                    sess->sessSetString(sess, SESS_STR_NODENAME, options->machineName);
                    if (++attempts < kMaxAttempts) continue;
                }
            }
        } else if (rc == RC_AUTH_FAILURE) {
            // Without this, GetPassword would find the refused password still held and offer it
            // again on the next pass.
            sess->sessClearPassword(sess);
            if (!withFile) {
                scMessage(sess, LOGIN_MSG_AUTH_FAILED, nullptr);
                if (!sess->sessGetBool(sess, SESS_BOOL_GIVEUPAUTH) && ++attempts < kMaxAttempts) continue;
            } else {
                // The stored password was refused: the file goes, so that the password is asked for again.
                psDeletePasswordFile(sess);
                if (psGetpswdA()) {
                    // One further open with the newly obtained password, outside the attempts
                    // count; its result is final.
                    rc = OpenSess(sess);
                    // The typed password is stored before the server has judged it; a refused one goes too.
                    if (rc == RC_AUTH_FAILURE) psDeletePasswordFile(sess);
                } else {
                    scMessage(sess, LOGIN_MSG_AUTH_FAILED, nullptr);
                }
            }
        }
        break;
    }

    if (withFile) psExtPDisable();
    if (Trace[TR_TRUSTED])
        trTracePoint(__FILE__, __LINE__, TR_TRUSTED, "Eff uid after disable = %d, rc=%d. \n",
                     static_cast<int>(geteuid()), rc);

    // A failed negotiation step may have logged off already, so closing must tolerate a second
    // call.
    if (rc != RC_OK) {
        Logoff(sess);
        return rc;
    }
    loginSignedOn_t rec{};
    rec.show = 1;
    rec.serverName = sess->sessGetString(sess, SESS_STR_SERVERNAME);
    rec.serverType = sess->sessGetString(sess, SESS_STR_SERVERTYPE);
    sess->sessGetServerLevel(sess, &rec.version, &rec.release, &rec.level, &rec.sublevel);
    rec.compression = sess->sessGetUint8(sess, SESS_U8_COMPRESSION);
    rec.serverDate = sess->sessGetDate(sess, SESS_DATE_SERVER);
    rec.authDate = sess->sessGetDate(sess, SESS_DATE_AUTHRESULT);
    gsLoginCallback(LOGIN_SIGNED_ON, &rec);
    return RC_OK;
}

// Ensures a live signed-on session. Flag 1 additionally fetches the server's client options, for
// node types with the enhanced function, and the policy.
int CheckSession(Sess_o *sess, uint32_t flag)
{
    if (!IsConnected(sess)) {
        int rc = Logon(sess);
        if (rc != RC_OK) return rc;
    }
    optionObject *object = scOptionObject(sess);
    if (flag == 1 && sess->sessTestFuncMap(sess, SESS_FUNC_ENHANCED) &&
        sess->sessGetUint8(sess, SESS_U8_CLIENTTYPE) < CT_FIRST_ADMIN_TYPE) {
        // Options that came from the server earlier are dropped before asking again, so that
        // values the server no longer sends do not linger.
        if (object) optTypeFreeOptions(object, OPT_SRC_SERVER_DEFAULT | OPT_SRC_SERVER_FORCED);
        // A failed options query is traced but does not fail the check, unlike the policy query
        // below.
        int rc = optSendQuery(sess);
        if (rc == RC_NOTHING_MATCHED) TRACE(TR_CONFIG, "checkSession(): optSendQuery(): RC_ABORT_NO_MATCH\n");
        else if (rc != RC_OK)
            trLogPrintf(__FILE__, __LINE__, TR_CONFIG, "checkSession(): optSendQuery(): reasoncode = %d \n", rc);
    }
    if (Trace[TR_CONFIG] && object && object->optDisplay) object->optDisplay(object);
    if (flag != 1) return RC_OK;

    // A session without its policy object is one whose creation ran out of memory.
    PolicyObject *policy = sess->sessGetPolicy(sess);
    // The policy is asked for under the access node, which can differ from the session's node
    // name. A failure here closes the session.
    int rc = policy ? policy->psqSendQuery(policy, sess, sess->sessGetString(sess, SESS_STR_ACCESSNODE)) : RC_NO_MEMORY;
    if (rc != RC_OK) {
        Logoff(sess);
        return rc;
    }
    return RC_OK;
}

// Stops after the open: unlike Logon it runs no negotiation and calls no login callback, so the
// session is not signed on when this returns.
int scInitializeTheSession(Sess_o *sess)
{
    if (sess->sessIsUninit(sess)) {
        scFillStartUp(sess);
        int rc = sess->sessInit(sess);
        if (rc != RC_OK) return rc;
    }
    return sess->sessOpen(sess);
}

// Both failures are logged and returned without a Logoff, so the session is left for the caller to
// close or keep.
int scSignOnAsAdmin(Sess_o *sess, const char *name, char *password, uint16_t passwordLength)
{
    int rc = cuSignOnAsAdmin(sess, name, password, passwordLength);
    if (rc != RC_OK) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION, "scSignOnAsAdmin: Error %d sending SignOnAsAdmin verb to server\n",
                    rc);
        return rc;
    }
    rc = cuSignOnAsAdminResp(sess);
    if (rc != RC_OK)
        trLogPrintf(__FILE__, __LINE__, TR_SESSION,
                    "scSignOnAsAdmin: Error %d receiving SignOnAsAdminResp verb from server\n", rc);
    return rc;
}
