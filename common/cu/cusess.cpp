// Session verbs of the sign-on dialogue, Ping and the password update. Builders bound every text to its field
// so that no verb is written past its buffer; parsers take nothing from a received verb that its length does
// not cover. Texts are converted to the server's code page just before sending and back just after receiving.
#include "common/cu/cusess.h"
#include "common/com/sessobj.h"
#include "common/cu/codepage.h"
#include "common/cu/cutxn.h"
#include "common/cu/cuverb.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/unx/pssec.h"
#include "common/ut/dates.h"
#include "common/ut/des.h"
#include "common/ut/numfmt.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include <cstdio>
#include <cstring>

namespace {

// Every text of SignOn and SignOnAsAdmin holds at most this many bytes, so the verbs fit their buffers.
constexpr uint32_t kTextMax = 64;
// The four texts are platform, node name, owner and language. cuSignOn cuts or refuses each at
// kTextMax, which is what makes this size sufficient; another text in the verb needs another
// kTextMax here.
constexpr uint32_t kSignOnBufSize = vbFixedLen(VB_SignOn) + 4 * kTextMax;
constexpr uint32_t kSignOnAsAdminBufSize = 342;
constexpr uint32_t kSignOnAuthBufSize = vbFixedLen(VB_SignOnAuth) + CU_SIGNONAUTH_DATA_MAX;
// The two texts are the administrator name and the password. The password is checked against
// SESS_PASSWORD_MAX rather than kTextMax, so this proof covers it only while that limit does not
// exceed kTextMax.
static_assert(vbFixedLen(VB_SignOnAsAdmin) + 2 * kTextMax <= kSignOnAsAdminBufSize);

// Sign-on client types as the trace names them.
const char *clientTypeName(uint8_t type)
{
    switch (type) {
    case 2: return "ZOMA Open Registration";
    case 3: return "ZOMA Node Update Verifier";
    case 4: return "ZOMA Backup Client General";
    case 5: return "ZOMA Scheduled General";
    case 6: return "ZOMA Admin Console";
    case 7: return "ZOMA Admin General";
    case 8: return "ZOMA Admin Update Verifier";
    case 10: return "ZOMA Admin Mount";
    default: return "Unknown";
    }
}

const char *codePageName(uint8_t cp) { return cp == CP_ASCII ? "ASCII" : cp == CP_EBCDIC ? "EBCDIC" : "????"; }

const char *yesNoCd(uint8_t v) { return v == 1 ? "Yes" : v == 2 ? "No" : "CD"; }

void traceMap(const unsigned char *map)
{
    char text[3 * 16 + 2];
    // Each step prints two digits and a blank, and its terminator is overwritten by the next step.
    // The last one starts at 45 and terminates at 48, where the newline then goes, so the 50 bytes
    // are filled exactly.
    for (int i = 0; i < 16; ++i) snprintf(text + 3 * i, 4, "%02X ", map[i]);
    text[3 * 16] = '\n';
    text[3 * 16 + 1] = 0;
    trPrintf(__FILE__, __LINE__, "%s", text);
}

// Appends a text of n bytes to a verb's variable area and fills its {offset, length} pair; the text is then
// converted to the server's code page in place.
struct VarArea {
    unsigned char *verb;
    uint32_t fixedLen;
    uint32_t used;
    uint8_t codePage;

    // Offsets are relative to the variable area, not to the verb. After a platform of 5 bytes and
    // a node name of 8, the pairs are 0, 5 and 5, 8, and used is 13. Nothing here checks the room
    // left, so callers must bound n first. Enciphered or otherwise finished bytes need convert
    // false, since a conversion would change them.
    void add(uint32_t pairAt, const void *text, uint32_t n, bool convert = true)
    {
        unsigned char *at = verb + fixedLen + used;
        if (n) memcpy(at, text, n);
        SetTwo(verb + pairAt, used);
        SetTwo(verb + pairAt + 2, n);
        if (convert) Cvt2ServerCS(codePage, at, n);
        used += n;
    }
    uint32_t length() const { return fixedLen + used; }
};

// A received text field copied into out (size bytes), cut to fit, terminated and converted to the client's
// code page -> false when the field runs past the verb.
bool takeText(const vbView_t &v, uint32_t fixedLen, uint32_t pairAt, uint8_t codePage, char *out, size_t size)
{
    uint32_t n;
    const unsigned char *f = vbField(v, fixedLen, pairAt, &n);
    if (!f) return false;
    // One byte is kept for the terminator, so size must be at least 1. A field of 80 bytes for a
    // buffer of 64 is cut to 63, with the zero at index 63. A long text is therefore shortened
    // without an error; only a field outside the verb fails.
    if (n > size - 1) n = static_cast<uint32_t>(size - 1);
    memcpy(out, f, n);
    out[n] = 0;
    Cvt2ClientCS(codePage, reinterpret_cast<unsigned char *>(out), n);
    return true;
}

// The session's own option object is preferred and the global one is the fallback. With neither,
// the preset CLIENT_BACKUP is the answer.
uint32_t programType(Sess_o *sess)
{
    clientOptions *options = sess->sessGetOptions(sess);
    optionObject *object = options && options->owner ? options->owner : optionObjectP;
    uint32_t type = CLIENT_BACKUP;
    if (object) optGetClientType(object, &type);
    return type;
}

bool nodeNameSetByOption(Sess_o *sess)
{
    clientOptions *options = sess->sessGetOptions(sess);
    // Unlike programType, this does not fall back to the global option object: a session without
    // options passes null on.
    optionObject *object = options ? options->owner : nullptr;
    return optNodeNameGiven(object);
}

int checkPassword(const char *text)
{
    // Reading at most one byte past the limit is enough to tell a text that is too long, and keeps
    // the scan bounded.
    size_t n = strnlen(text, SESS_PASSWORD_MAX + 1);
    return n == 0 || n > SESS_PASSWORD_MAX ? static_cast<int>(RC_PASSWORD_LENGTH) : static_cast<int>(RC_OK);
}

void upperText(char *text)
{
    nlsInfo_t *nls = getNlsGlobalObjectHandle()->nlsInfo;
    if (nls && nls->StrUpper) nls->StrUpper(text);
    else StrUpper(text);
}

// The closing EndTxn of a password update -> its failure, the server's abort reason, or 0.
int endUpdate(Sess_o *sess)
{
    // The commit vote passed in can come back as an abort, so both the return code and the vote
    // have to be looked at before the update counts as done.
    uint8_t vote = TXN_VOTE_COMMIT, reason = 0;
    int rc = cuEndTxn(sess, &vote, &reason);
    if (rc != 0) return rc;
    return vote == TXN_VOTE_ABORT ? static_cast<int>(reason) : static_cast<int>(RC_OK);
}

} // namespace

int cuIdentify(Sess_o *sess)
{
    unsigned char verb[VB_HDR_LEN];
    vbSetHeader(verb, VB_Identify, VB_HDR_LEN);
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20425);
    int rc = sess->sessSendVerb(sess, verb);
    if (rc != 0) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20414);
    return rc;
}

int cuIdentifyResp(Sess_o *sess)
{
    vbView_t v;
    int rc = cuRecvVerb(sess, &v);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20416);
        return rc;
    }
    uint32_t type = vbGetHeader(v.verb).type;
    if (type != VB_IdentifyResp) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20417, type);
        return RC_PROTOCOL;
    }
    const unsigned char *b = v.verb;
    // The code page is needed before either text can be converted, so it is read ahead of the full
    // check. The guard keeps a short verb from being read at byte 5; the 0 used instead is never
    // applied, because the condition below then fails at its first test.
    uint8_t codePage = vbHasFixed(v, vbFixedLen(VB_IdentifyResp)) ? b[5] : 0;
    char serverName[SESS_NAME_SIZE], serverType[SESS_SERVERTYPE_SIZE];
    if (!vbHasFixed(v, vbFixedLen(VB_IdentifyResp)) ||
        !takeText(v, vbFixedLen(VB_IdentifyResp), 13, codePage, serverName, sizeof serverName) ||
        !takeText(v, vbFixedLen(VB_IdentifyResp), 17, codePage, serverType, sizeof serverType)) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION, "cuIdentifyResp: malformed IdentifyResp of %u bytes.\n", v.length);
        return RC_PROTOCOL;
    }
    // Session fields are set only from here on, after both texts were read, so a malformed answer
    // leaves the session as it was. The code page stored next is the one that the later builders
    // and parsers fetch for their own texts, so this answer has to be handled before them.
    sess->sessSetUint8(sess, SESS_U8_IDENTIFYVALUE, b[4]);
    sess->sessSetUint8(sess, SESS_U8_SERVERCODEPAGE, codePage);
    nfDate date;
    memcpy(&date, b + 6, sizeof date);
    // With this test setting the server's date is moved by the given number of days before it is
    // stored, so the session and the trace below both show the moved date.
    if (trTestVec[TEST_BUMPDAYS].set) {
        nfDate moved;
        dateIncr(&date, static_cast<int>(trTestVec[TEST_BUMPDAYS].value), &moved);
        date = moved;
    }
    sess->sessSetDate(sess, SESS_DATE_SERVER, date);
    sess->sessSetString(sess, SESS_STR_SERVERNAME, serverName);
    sess->sessSetString(sess, SESS_STR_SERVERTYPE, serverType);
    sess->sessSetServerLevel(sess, static_cast<uint16_t>(GetTwo(b + 21)), static_cast<uint16_t>(GetTwo(b + 23)),
                             static_cast<uint16_t>(GetTwo(b + 25)), static_cast<uint16_t>(GetTwo(b + 27)));
    sess->sessCopyFuncMap(sess, b + 29);
    if (Trace[TR_VERBINFO]) {
        char day[16], time[16];
        snprintf(day, sizeof day, "%04u-%02u-%02u", GetTwo(date.year), date.mon, date.day);
        numFormatNfTimeToString(&date, time);
        trNlsPrintf(__FILE__, __LINE__, 20418, serverName);
        trNlsPrintf(__FILE__, __LINE__, 20419, static_cast<unsigned>(b[4]), serverType, day, time);
        trNlsPrintf(__FILE__, __LINE__, 20420, static_cast<int>(GetTwo(b + 21)), static_cast<int>(GetTwo(b + 23)),
                    static_cast<int>(GetTwo(b + 25)), static_cast<int>(GetTwo(b + 27)));
        trNlsPrintf(__FILE__, __LINE__, 20421, codePageName(codePage));
        traceMap(b + 29);
    }
    return RC_OK;
}

int cuPing(Sess_o *sess)
{
    unsigned char verb[VB_HDR_LEN];
    vbSetHeader(verb, VB_Ping, VB_HDR_LEN);
    int rc = sess->sessSendVerb(sess, verb);
    if (rc != 0) return rc;
    vbView_t v;
    rc = cuRecvVerb(sess, &v);
    if (rc != 0) return rc;
    // The server answers a Ping with a Ping, so the same type is expected back and any other verb
    // is a protocol error.
    if (vbGetHeader(v.verb).type != VB_Ping) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20423);
        return RC_PROTOCOL;
    }
    return RC_OK;
}

int cuSignOn(Sess_o *sess)
{
    clientOptions *options = sess->sessGetOptions(sess);
    uint8_t form = sess->sessGetUint8(sess, SESS_U8_SIGNONFORM);
    uint8_t codePage = sess->sessGetUint8(sess, SESS_U8_SERVERCODEPAGE);

    // The owner: the program's own for the programming interface when it prompts for passwords; none when
    // the process may handle the node's password or the node was named by option; else the login name.
    char login[ID_NAME_SIZE] = "";
    const char *owner = "";
    // Only the first and second branches give an owner. When neither applies, the empty text is
    // sent and the session's stored owner is left alone; the second branch also stores the login
    // name in the session.
    if (options && options->passwordAccess == 0 && programType(sess) == CLIENT_API) {
        owner = sess->sessGetString(sess, SESS_STR_OWNER);
    } else if (!psGetpswdA() && !nodeNameSetByOption(sess)) {
        int rc = psGetOwner(login);
        if (rc != 0) return rc;
        owner = login;
        sess->sessSetString(sess, SESS_STR_OWNER, login);
    }
    const char *platform = sess->sessGetString(sess, SESS_STR_PLATFORM);
    const char *node = sess->sessGetString(sess, SESS_STR_NODENAME);
    const char *language = sess->sessGetString(sess, SESS_STR_LANGUAGE);
    if (!platform) platform = "";
    if (!node) node = "";
    if (!owner) owner = "";
    if (!language) language = "";
    size_t nodeLen = strlen(node), ownerLen = strlen(owner);
    // Node name and owner are refused when too long, while platform and language are merely cut to
    // kTextMax below. A shortened node name or owner would identify somebody else. The check also
    // protects the copy into upperNode.
    if (nodeLen > kTextMax || ownerLen > kTextMax) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION,
                    "cuSignOn: node name (%u characters) or owner (%u) longer than %u characters.\n",
                    static_cast<unsigned>(nodeLen), static_cast<unsigned>(ownerLen), kTextMax);
        return RC_INVALID_ARG;
    }

    unsigned char verb[kSignOnBufSize] = {};
    VarArea area{verb, vbFixedLen(VB_SignOn), 0, codePage};
    verb[4] = form == 1 ? 'g' : 'f';
    verb[9] = sess->sessGetUint8(sess, SESS_U8_CLIENTTYPE);
    verb[10] = form;
    area.add(5, platform, static_cast<uint32_t>(strnlen(platform, kTextMax)));
    char upperNode[kTextMax + 1];
    // The name is upper-cased in a copy, so the session keeps its own spelling. The copy takes the
    // terminator along, and since conversion happens inside the verb, upperNode stays readable for
    // the trace.
    memcpy(upperNode, node, nodeLen + 1);
    MemUpper(upperNode, static_cast<int32_t>(nodeLen));
    area.add(11, upperNode, static_cast<uint32_t>(nodeLen));
    area.add(15, owner, static_cast<uint32_t>(ownerLen));
    verb[19] = sess->sessGetUint8(sess, SESS_U8_WILDCARDSET);
    area.add(20, language, static_cast<uint32_t>(strnlen(language, kTextMax)));
    // The two matching characters are single bytes in the fixed part, so VarArea does not convert
    // them. For form 1 they are converted separately; for other forms they go out as the session
    // holds them.
    verb[24] = static_cast<unsigned char>(sess->sessGetChar(sess, SESS_CHAR_MATCHALL));
    verb[25] = static_cast<unsigned char>(sess->sessGetChar(sess, SESS_CHAR_MATCHONE));
    if (form == 1) Cvt2ServerCS(codePage, verb + 24, 2);
    memcpy(verb + 26, sess->sessGetString(sess, SESS_STR_CLIENTFUNCMAP), SESS_FUNCMAP_SIZE);
    // Without large buffers, the matching bit is cleared in the verb's copy only, and the
    // session's map keeps it. The function number picks the byte by division and the mask by
    // remainder: a number 19 would mean byte 26 + 2 and mask entry 3. This has to follow the
    // memcpy, which would otherwise set the bit again.
    if (!sess->sessGetBool(sess, SESS_BOOL_LARGEBUFFERS))
        verb[26 + SESS_FUNC_CLIENT_LARGEBUFFERS / 8] &= static_cast<unsigned char>(
            ~vrkMaskTable[SESS_FUNC_CLIENT_LARGEBUFFERS % 8]);
    // The header comes last because the total length is known only once all texts have been added.
    vbSetHeader(verb, VB_SignOn, area.length());

    if (Trace[TR_VERBINFO]) {
        trNlsPrintf(__FILE__, __LINE__, 20426, clientTypeName(verb[9]), upperNode);
        trNlsPrintf(__FILE__, __LINE__, 20415, platform, form == 1 ? "Admin" : "Node", owner);
        if (form == 1) {
            trNlsPrintf(__FILE__, __LINE__, 20422, language);
            bool defaults = sess->sessGetUint8(sess, SESS_U8_WILDCARDSET) == 1;
            trNlsPrintf(__FILE__, __LINE__, 20424, defaults ? "Default" : "???",
                        sess->sessGetChar(sess, SESS_CHAR_MATCHALL), sess->sessGetChar(sess, SESS_CHAR_MATCHONE));
        }
        trNlsPrintf(__FILE__, __LINE__, 20438);
        traceMap(verb + 26);
    }
    int rc = sess->sessSendVerb(sess, verb);
    if (rc != 0) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20427);
    return rc;
}

int cuSignOnEnhanced(Sess_o *sess)
{
    TRACE(TR_ENTER, "Enter function: cuSignOnEhanched\n");
    unsigned char *verb = sess->sessGetBufferP(sess);
    // The session's buffer may hold an earlier verb, so the fixed part is cleared before single
    // fields are set. The variable area needs no clearing, as only the bytes that were added are
    // counted in the length.
    memset(verb, 0, vbFixedLen(VB_SignOnEnhanced));
    // These four values are repeated as literals in the trace call 22300 below, so a change here
    // has to be made there too.
    SetTwo(verb + 4, 3);
    SetTwo(verb + 6, 1);
    SetTwo(verb + 8, 0);
    SetTwo(verb + 10, 8);
    uint32_t type = programType(sess);
    // Space management sends 2, the programming interface 3 and every other program type 1, which
    // includes the backup default of programType.
    verb[16] = type == CLIENT_SPACEMGT ? 2 : type == CLIENT_API ? 3 : 1;
    const char *platform = vrGetSystemInfo()->platform;
    VarArea area{verb, vbFixedLen(VB_SignOnEnhanced), 0, sess->sessGetUint8(sess, SESS_U8_SERVERCODEPAGE)};
    area.add(12, platform, static_cast<uint32_t>(strnlen(platform, PS_PLATFORM_TEXT_MAX)));
    vbSetHeader(verb, VB_SignOnEnhanced, area.length());
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 22300, 3, 1, 0, 8);
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 22301, platform, static_cast<int>(verb[16]));
    int rc = sess->sessSendVerb(sess, verb);
    if (rc != 0) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20427);
    return rc;
}

int cuSignOnEResp(Sess_o *sess)
{
    vbView_t v;
    int rc = cuRecvVerb(sess, &v);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20430);
        return rc;
    }
    if (vbGetHeader(v.verb).type != VB_SignOnEResp) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20431);
        return RC_PROTOCOL;
    }
    uint32_t vectorLen = 0;
    const unsigned char *vector = vbField(v, vbFixedLen(VB_SignOnEResp), 5, &vectorLen);
    if (!vector) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION, "cuSignOnEResp: malformed SignOnEResp of %u bytes.\n", v.length);
        return RC_PROTOCOL;
    }
    // A refusal is returned before anything is stored, so the session keeps its earlier event
    // vector. The reason is added to a base to form the code: reason 5 becomes
    // RC_SIGNON_REFUSED_BASE + 5.
    if (v.verb[4] != 0) {
        int refused = RC_SIGNON_REFUSED_BASE + v.verb[4];
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20436, refused);
        return refused;
    }
    sess->sessSetEventVector(sess, vector, static_cast<uint16_t>(vectorLen));
    sess->sessFillSCBsignonE(sess, GetFour(v.verb + 9));
    TRACE(TR_VERBINFO, "cuSignOnResp: ... etc.\n");
    return RC_OK;
}

int cuSignOnResp(Sess_o *sess)
{
    vbView_t v;
    int rc = cuRecvVerb(sess, &v);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20430);
        return rc;
    }
    if (vbGetHeader(v.verb).type != VB_SignOnResp) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20431);
        return RC_PROTOCOL;
    }
    char reply[SESS_REPLY_SIZE];
    if (!takeText(v, vbFixedLen(VB_SignOnResp), 4, sess->sessGetUint8(sess, SESS_U8_SERVERCODEPAGE), reply,
                  sizeof reply)) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION, "cuSignOnResp: malformed SignOnResp of %u bytes.\n", v.length);
        return RC_PROTOCOL;
    }
    const unsigned char *b = v.verb;
    sess->sessSetString(sess, SESS_STR_SIGNONREPLY, reply);
    // Unlike cuSignOnEResp, the reply text and the sign-on values are stored before the result is
    // examined, so they are also in the session after a refused sign-on.
    sess->sessFillSCBsignon(sess, b[9], b[10], b[11], b[12], b[13], b[14], b[15],
                            static_cast<uint16_t>(GetTwo(b + 16)));
    uint8_t result = b[8];
    if (Trace[TR_VERBINFO]) {
        trNlsPrintf(__FILE__, __LINE__, 20432, b[15] ? "On" : "Off", b[9] == 1 ? "Open" : "Closed", yesNoCd(b[10]));
        trNlsPrintf(__FILE__, __LINE__, 20433, b[12] == 1 ? "Yes" : "No", b[13] == 1 ? "Yes" : "No",
                    b[14] == 1 ? "Yes" : "No");
        trNlsPrintf(__FILE__, __LINE__, 20434, yesNoCd(b[11]), GetTwo(b + 16));
        trNlsPrintf(__FILE__, __LINE__, 20435, reply, static_cast<int>(result));
    }
    sess->sessFillSCBlastCall(sess, 0, 0, 0);
    if (result == 0) return RC_OK;
    // Result 19 counts as a successful sign-on, but leaves a mark in the session by which later
    // code can tell it from result 0. Any other nonzero result is a refusal.
    if (result == 19) {
        sess->sessSetBool(sess, SESS_BOOL_RESULT19, 1);
        return RC_OK;
    }
    trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20436, RC_SIGNON_REFUSED_BASE + result);
    return RC_SIGNON_REFUSED_BASE + result;
}

int cuSignOnAsAdmin(Sess_o *sess, const char *name, char *password, uint16_t passwordLength)
{
    if (!name) name = "";
    size_t nameLen = strlen(name);
    if (nameLen > kTextMax) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION, "cuSignOnAsAdmin: administrator name longer than %u.\n", kTextMax);
        return RC_INVALID_ARG;
    }
    // An empty password is allowed here, unlike in cuUpdVerifier. It skips the encryption and is
    // sent as a pair with length 0. A nonzero length requires a buffer.
    if (passwordLength > SESS_PASSWORD_MAX || (passwordLength && !password)) return RC_PASSWORD_LENGTH;
    uint8_t codePage = sess->sessGetUint8(sess, SESS_U8_SERVERCODEPAGE);
    unsigned char verb[kSignOnAsAdminBufSize] = {};
    VarArea area{verb, vbFixedLen(VB_SignOnAsAdmin), 0, codePage};
    char upperName[kTextMax + 1];
    memcpy(upperName, name, nameLen + 1);
    MemUpper(upperName, static_cast<int32_t>(nameLen));
    area.add(4, upperName, static_cast<uint32_t>(nameLen));
    if (passwordLength) {
        CryptObj *crypt = new_CryptObj();
        if (!crypt) return RC_NO_MEMORY;
        unsigned char *pw = reinterpret_cast<unsigned char *>(password);
        // The text is converted first and then enciphered, so that deciphering yields the server's
        // code page. Both steps work in the caller's buffer, which must be writable and no longer
        // holds the readable password afterwards; a caller that needs it again must keep a copy.
        Cvt2ServerCS(codePage, pw, passwordLength);
        crypt->desCipherData(crypt, 1, sess->sessGetSessKey(sess), cuCipherIv, pw, passwordLength);
        delete_CryptObj(crypt);
    }
    // The bytes are already converted and enciphered, so they are added without conversion.
    area.add(8, password, passwordLength, false);
    vbSetHeader(verb, VB_SignOnAsAdmin, area.length());
    int rc = sess->sessSendVerb(sess, verb);
    utWipe(verb, sizeof verb);
    if (rc != 0)
        trLogPrintf(__FILE__, __LINE__, TR_SESSION, "cuSignOnAsAdmin: Error %d sending SignOnAsAdmin verb to server.\n",
                    rc);
    return rc;
}

int cuSignOnAsAdminResp(Sess_o *sess)
{
    vbView_t v;
    int rc = cuRecvVerb(sess, &v);
    if (rc != 0) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION,
                    "cuSignOnAsAdminResp: Error %d reading SignOnAsAdmin response from server.\n", rc);
        return rc;
    }
    uint32_t type = vbGetHeader(v.verb).type;
    if (type != VB_SignOnAsAdminResp || !vbHasFixed(v, vbFixedLen(VB_SignOnAsAdminResp))) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION,
                    "cuSignOnAsAdminResp: Out of sequence verb received. Verb # %hd: \n", static_cast<short>(type));
        return RC_PROTOCOL;
    }
    // Both values are stored before the result in byte 7 is looked at, so a refused administrator
    // sign-on sets them too.
    sess->sessSetUint16(sess, SESS_U16_ADMINVALUE, static_cast<uint16_t>(GetTwo(v.verb + 4)));
    sess->sessSetUint8(sess, SESS_U8_AUTHENTICATION, v.verb[6]);
    return v.verb[7] ? RC_SIGNON_REFUSED_BASE + v.verb[7] : RC_OK;
}

int cuSignOnAuth(Sess_o *sess, const unsigned char *data, uint16_t length)
{
    if (length > CU_SIGNONAUTH_DATA_MAX || (length && !data)) return RC_INVALID_ARG;
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20429);
    unsigned char verb[kSignOnAuthBufSize] = {};
    // The data is the only variable field, so its offset is 0. It is copied as raw bytes without a
    // code-page conversion, and a length of 0 sends the fixed part alone.
    SetTwo(verb + 4, 0);
    SetTwo(verb + 6, length);
    if (length) memcpy(verb + vbFixedLen(VB_SignOnAuth), data, length);
    vbSetHeader(verb, VB_SignOnAuth, vbFixedLen(VB_SignOnAuth) + length);
    int rc = sess->sessSendVerb(sess, verb);
    utWipe(verb, sizeof verb);
    if (rc != 0) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20428);
    return rc;
}

int cuGetSignOnAuth(Sess_o *sess, unsigned char *out, uint32_t *length)
{
    vbView_t v;
    int rc = cuRecvVerb(sess, &v);
    if (rc != 0) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION, "cuGetSignOnAuth: Error %d reading SignOnAuth verb from server.\n",
                    rc);
        return rc;
    }
    uint32_t type = vbGetHeader(v.verb).type;
    if (type != VB_SignOnAuth) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION, "cuGetSignOnAuth: Out of sequence verb received. Verb # %hd: \n",
                    static_cast<short>(type));
        return RC_PROTOCOL;
    }
    uint32_t n = 0;
    const unsigned char *data = vbField(v, vbFixedLen(VB_SignOnAuth), 4, &n);
    // On entry *length is the room at out, and on success it becomes the number of bytes received.
    // A field of 24 bytes for a room of 16 is a protocol error: nothing is copied and *length
    // keeps its value. The data is not cut to fit, in contrast to takeText.
    if (!data || n > *length) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION,
                    "cuGetSignOnAuth: SignOnAuth data does not fit the verb or the %u bytes given for it.\n", *length);
        return RC_PROTOCOL;
    }
    // A caller with no room gives no area; an empty field then needs none.
    if (n) memcpy(out, data, n);
    *length = n;
    return RC_OK;
}

int cuGetAuthResult(Sess_o *sess)
{
    vbView_t v;
    int rc = cuRecvVerb(sess, &v);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20410);
        return rc;
    }
    if (vbGetHeader(v.verb).type != VB_AuthResult || !vbHasFixed(v, vbFixedLen(VB_AuthResult))) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20411);
        return RC_PROTOCOL;
    }
    // Only the value 1 in byte 11 means success. The date is stored after this test, so a failed
    // authentication leaves the session's date untouched.
    if (v.verb[11] != 1) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20412, static_cast<int>(v.verb[11]));
        return RC_AUTH_FAILURE;
    }
    nfDate date;
    memcpy(&date, v.verb + 4, sizeof date);
    sess->sessSetDate(sess, SESS_DATE_AUTHRESULT, date);
    return RC_OK;
}

int cuUpdVerifier(Sess_o *sess, char *newPassword)
{
    char *current = sess->sessGetPasswordAddr(sess);
    // Both passwords are checked before either is changed or a transaction is begun. The limit
    // also matters for the copy into the fixed work area below, which has no check of its own.
    if (!current || !newPassword || checkPassword(current) != 0 || checkPassword(newPassword) != 0)
        return RC_PASSWORD_LENGTH;
    // current points at the password that the session itself holds, so this changes the session's
    // copy, just as the next line changes the caller's string.
    upperText(current);
    upperText(newPassword);
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20437, "****", "****");
    int rc = cuBeginTxn(sess);
    if (rc != 0) return rc;
    CryptObj *crypt = new_CryptObj();
    if (!crypt) return RC_NO_MEMORY;

    uint8_t codePage = sess->sessGetUint8(sess, SESS_U8_SERVERCODEPAGE);
    // The session key can be used only once it has been established. In any other state the loop
    // converts the texts but does not encipher them.
    bool encrypt = sess->sessGetUint8(sess, SESS_U8_KEYESTABLISHED) == 1;
    unsigned char *verb = sess->sessGetBufferP(sess);
    VarArea area{verb, vbFixedLen(VB_VerUpd), 0, codePage};
    const char *texts[2] = {current, newPassword};
    for (int i = 0; i < 2; ++i) {
        // Each text is prepared in a scratch area, so the session's password and the caller's
        // string stay readable, unlike the password given to cuSignOnAsAdmin. The area is cleared
        // after every pass because it held the text in the clear.
        unsigned char work[SESS_NAME_SIZE] = {};
        uint32_t n = static_cast<uint32_t>(strlen(texts[i]));
        memcpy(work, texts[i], n);
        Cvt2ServerCS(codePage, work, n);
        if (encrypt) crypt->desCipherData(crypt, 1, sess->sessGetSessKey(sess), cuCipherIv, work, n);
        // The index selects the pair: the current password uses the one at 4, the new password the
        // one at 8. Lengths of 8 and 10 give 0, 8 and 8, 10.
        area.add(4 + 4 * static_cast<uint32_t>(i), work, n, false);
        utWipe(work, sizeof work);
    }
    delete_CryptObj(crypt);
    vbSetHeader(verb, VB_VerUpd, area.length());
    rc = sess->sessSendVerb(sess, verb);
    // The wipe stands before the check of rc, so the passwords leave the shared verb buffer after
    // a failed send as well.
    utWipe(verb + vbFixedLen(VB_VerUpd), area.used);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20413);
        return rc;
    }
    // No separate answer to the update is read; whether the server took the new password shows
    // only in the vote that ends the transaction.
    return endUpdate(sess);
}

int cuSendVerUpdVerb(Sess_o *sess, const void *oldPassword, uint16_t oldLength, const void *newPassword,
                     uint16_t newLength)
{
    // A null text is accepted only with length 0. The sum is formed in 32 bits, so two lengths of
    // up to 65535 cannot wrap, and it must fit both the session's buffer and a 16-bit length.
    if ((oldLength && !oldPassword) || (newLength && !newPassword) ||
        vbFixedLen(VB_VerUpd) + static_cast<uint32_t>(oldLength) + newLength > sessGetBufferSize(sess) ||
        vbFixedLen(VB_VerUpd) + static_cast<uint32_t>(oldLength) + newLength > 0xFFFF)
        return RC_INVALID_ARG;
    int rc = cuBeginTxn(sess);
    if (rc != 0) return rc;
    unsigned char *verb = sess->sessGetBufferP(sess);
    // The caller supplies both texts in their final form: they are not upper-cased, converted or
    // enciphered here as cuUpdVerifier does. The code page of 0 is never used, because both calls
    // of add pass convert as false.
    VarArea area{verb, vbFixedLen(VB_VerUpd), 0, 0};
    area.add(4, oldPassword, oldLength, false);
    area.add(8, newPassword, newLength, false);
    vbSetHeader(verb, VB_VerUpd, area.length());
    rc = sess->sessSendVerb(sess, verb);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20413);
        return rc;
    }
    return endUpdate(sess);
}
