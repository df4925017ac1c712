// The options that check and store their values themselves (LANGUAGE, the node names, the log retentions,
// SCHEDRUNS, the trace and test flags) and the small value helpers of the option processing.
#include "common/opt/optpriv.h"
#include "common/opt/optspec.h"
#include <cctype>
#include <cstdlib>
#include <cstring>
#include "common/nls/nlmsg.h"
#include "common/nls/nlsopt.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optcb.h"
#include "common/opt/optobj.h"
#include "common/opt/optvalid.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

// Checks and stores the options that need more than the table-driven handling, and supplies small
// helpers for names, hexadecimal digits and ${NAME} references. The callbacks share one pattern:
// they check their arguments, take the value apart in place, and write to the client options only
// when store is set, so a call without store is a pure check. valueText and token are working
// buffers that a callback may change. The node name callback also depends on the validation mode,
// because a name from the user's options outranks one from the system file.
bool isLetter(char c) { return isalpha(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

int optBuildFullName(optionObject *object, const char *directory, const char *fileName, const char *delimiter,
                     char *out, size_t outSize)
{
    if (!object || !object->privP || !out || !outSize) return RC_INVALID_ARG;
    if (!directory) directory = "";
    if (!fileName) fileName = "";
    // An empty directory drops the delimiter too, so "vrkerror.log" stays a relative name and does
    // not become "/vrkerror.log".
    const char *delim = directory[0] && delimiter && delimiter[0] ? delimiter : "";
    size_t need = strlen(directory) + strlen(delim) + strlen(fileName);
    // need leaves out the closing zero, so a length equal to outSize is already too long.
    if (need >= outSize) {
        out[0] = '\0';
        return RC_INVALID_ARG;
    }
    snprintf(out, outSize, "%s%s%s", directory, delim, fileName);
    return RC_OK;
}

int optCheckNodeName(optionObject *object, const char *name)
{
    if (!object) return RC_INVALID_ARG;
    if (!name) return 1;
    for (const char *p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '*' || c == '#') return 1;
        // A blank passes here, and so does an empty name; callers that need a non-empty name check
        // the length themselves. isalnum and ispunct follow the current locale, and c is unsigned
        // because they do not accept negative values.
        if (!isalnum(c) && !ispunct(c) && c != ' ') return 1;
    }
    return 0;
}

void optSetVerifier(optionObject *object, char *password)
{
    if (!optObjectUsable(object) || !password) return;
    // Changes the caller's buffer, not just the stored copy.
    nls.StrUpper(password);
    utCopyText(object->optP->curVerifier, password);
}

uint8_t opthctouc(optionObject *, char c, uint32_t *error)
{
    if (error) *error = 0;
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    // The result 0 is also the value of the digit '0', so only *error tells a bad character from a
    // zero.
    if (error) *error = 1;
    return 0;
}

uint8_t opthcpairtouc(optionObject *object, char high, char low, uint32_t *error)
{
    uint32_t bad = 0;
    // The low digit is checked first, and the high one only if that was good. '4' and 'F' give 4 *
    // 16 + 15 = 79.
    uint8_t lo = opthctouc(object, low, &bad);
    if (!bad) {
        uint8_t hi = opthctouc(object, high, &bad);
        if (!bad) {
            if (error) *error = 0;
            return static_cast<uint8_t>(hi * 16 + lo);
        }
    }
    if (error) *error = 1;
    return 0;
}

// A two-state copy: COPYING passes characters through and NAME collects what stands between the
// braces. With HOME set to /u/x, "${HOME}/a" becomes "/u/x/a". A variable's value is copied as it
// is, so a reference inside it is not expanded again.
int optGetEnvString(optionObject *, const char *in, char *out, size_t outSize)
{
    if (!in || !out || !outSize) return RC_INVALID_ARG;
    enum { COPYING, NAME } state = COPYING;
    // Set after a '$' until the next character decides whether a reference begins. In "$$" the
    // second one is copied as a plain '$', so "$${A}" yields "${A}".
    bool heldDollar = false;
    char name[64];
    size_t nameLen = 0, used = 0;
    auto put = [&](char c) {
        // One byte is held back for the zero, which is why the exits below can write out[used]
        // without a test of their own.
        if (used + 1 >= outSize) return false;
        out[used++] = c;
        return true;
    };
    for (const char *p = in; *p; ++p) {
        if (state == COPYING) {
            if (*p == '$' && !heldDollar) {
                heldDollar = true;
            } else if (*p == '{' && heldDollar) {
                heldDollar = false;
                state = NAME;
                nameLen = 0;
            } else {
                heldDollar = false;
                if (!put(*p)) {
                    out[used] = '\0';
                    return RC_INVALID_OPTION;
                }
            }
            continue;
        }
        if (*p != '}') {
            // At most 63 characters are collected, leaving room for the zero that getenv needs.
            if (nameLen + 1 >= sizeof name) {
                out[used] = '\0';
                return RC_INVALID_OPTION;
            }
            name[nameLen++] = *p;
            continue;
        }
        name[nameLen] = '\0';
        state = COPYING;
        const char *value = getenv(name);
        if (!value) {
            out[used] = '\0';
            nlprintf(1044, name);
            return RC_OPT_ENV_UNSET;
        }
        if (strlen(value) > 1024) {
            out[used] = '\0';
            nlprintf(1046, name);
            return RC_OK;
        }
        for (const char *v = value; *v; ++v) {
            if (!put(*v)) {
                out[used] = '\0';
                return RC_INVALID_OPTION;
            }
        }
    }
    out[used] = '\0';
    // The text ended inside a reference, as in "${HOME".
    if (state == NAME) {
        nlprintf(1045);
        return RC_INVALID_OPTION;
    }
    return RC_OK;
}

// optApplyServerOption asks this before its precedence rules. An option added here can be set by
// the server over a local value even when it is only sent as a default.
int optAlwaysForceOpt(optionObject *, uint16_t optionId)
{
    switch (optionId) {
    case OPT_DOMAIN:
    case OPT_EXCLUDE:
    case OPT_EXCLUDE_BACKUP:
    case OPT_EXCLUDE_DIR:
    case OPT_EXCLUDE_FILE:
    case OPT_EXCLUDE_FILE_BACKUP:
    case OPT_EXCLUDE_FILE_SPACEMGMT:
    case OPT_EXCLUDE_FS:
    case OPT_EXCLUDE_SPACEMGMT:
    case OPT_INCLUDE:
    case OPT_INCLUDE_FILE:
    case OPT_QUIET:
    case OPT_VERBOSE: return 1;
    default: return 0;
    }
}

OPT_CALLBACK(optLanguageCallBack)
{
    (void)lineNumber;
    (void)source;
    if (!optObjectUsable(object) || !row || !valueText || !token) return RC_INVALID_ARG;
    // The environment flag makes the statement accepted but without effect, and its value is not
    // even checked.
    if (object->privP->environment & ENV_NOLANGUAGE) return RC_OK;
    char *p = valueText;
    if (GetQuotedToken(&p, token) != RC_OK) return RC_OPT_QUOTE;
    nls.StrLower(token);
    char abbrev[OPT_LANGABBREV_LEN];
    int rc = optLangToken2Abbrev(token, abbrev, 0);
    if (rc != RC_OK) return rc;
    char fileName[OPT_LANGABBREV_LEN + 8];
    snprintf(fileName, sizeof fileName, "vrc%s.txt", abbrev);
    if (!store) return RC_OK;
    clientOptions *o = object->optP;
    char full[sizeof o->language];
    // The path is built in a local buffer first. If it does not fit, both langAbbrev and language
    // keep their old values and go on matching each other.
    if (optBuildFullName(object, o->vr_dir, fileName, "/", full, sizeof full) != RC_OK) return RC_INVALID_OPTION;
    memcpy(o->langAbbrev, abbrev, sizeof o->langAbbrev);
    memcpy(o->language, full, sizeof o->language);
    return RC_OK;
}

OPT_CALLBACK(optMachineNameCallBack)
{
    (void)lineNumber;
    (void)source;
    if (!optObjectUsable(object) || !row || !valueText || !token) return RC_INVALID_ARG;
    char *p = valueText;
    GetToken(&p, token);
    nls.StrUpper(token);
    size_t length = strlen(token);
    // Leaves room for the zero in machineName, which the strcpy below relies on.
    if (length == 0 || length >= OPT_NAME_LEN) return RC_INVALID_OPTION;
    if (optCheckNodeName(object, token) != 0) return RC_OPT_NODENAME_CHAR;
    if (!store) return RC_OK;
    clientOptions *o = object->optP;
    if (object->privP->validMode == VALID_USER) {
        // Marks that the user's options named the node. It is set before the comparison, so even a
        // name equal to the current one keeps the system file from replacing it later.
        o->virtualMachine = 1;
        if (strcmp(token, o->machineName) == 0) return RC_OPT_NODENAME_SAME;
    }
    // The system file's node name is accepted but not stored, because the user's own name takes
    // precedence.
    if (object->privP->validMode == VALID_SYSTEM && o->virtualMachine == 1) return RC_OK;
    strcpy(o->machineName, token);
    object->privP->nodeNameSet = 1;
    return RC_OK;
}

OPT_CALLBACK(optLogRetentionCallBack)
{
    (void)lineNumber;
    (void)source;
    if (!optObjectUsable(object) || !row || !valueText || !token) return RC_INVALID_ARG;
    char *comma = strchr(valueText, ',');
    // Makes "30,S" and "30 S" the same to GetToken: the first call yields 30, the second S.
    if (comma) *comma = ' ';
    char *p = valueText;
    GetToken(&p, token);
    clientOptions *o = object->optP;
    bool errorLog = row->id == OPT_ERRORLOGRETENTION;
    uint16_t *days = errorLog ? &o->errorLogRetDays : &o->schedLogRetDays;
    uint32_t *disposition = errorLog ? &o->errorLogDisposition : &o->schedLogDisposition;
    if (isLetter(token[0])) {
        nls.StrUpper(token);
        if (token[0] != 'N') return RC_INVALID_OPTION;
        // Numbers end at 9999, so the 10000 stored for a word beginning with N cannot be confused
        // with one.
        if (store) *days = 10000;
    } else if (isDigit(token[0])) {
        unsigned long value = strtoul(token, nullptr, 10);
        if (value >= 10000) return RC_INVALID_OPTION;
        if (store) {
            *days = static_cast<uint16_t>(value);
            GetToken(&p, token);
            // Any other second word, or none, leaves the disposition as it was.
            if (token[0] == 's' || token[0] == 'S') *disposition = 'S';
        }
    } else {
        return RC_INVALID_OPTION;
    }
    // The error log's settings are handed on to the message layer too; for the schedule log they
    // are just stored.
    if (store && errorLog) nlsOptSetErrorLogRetention(*days, static_cast<char>(*disposition));
    return RC_OK;
}

OPT_CALLBACK(optSchedRunsCallBack)
{
    (void)lineNumber;
    (void)source;
    if (!optObjectUsable(object) || !row || !valueText || !token) return RC_INVALID_ARG;
    char *p = valueText;
    GetToken(&p, token);
    unsigned long runs;
    if (isLetter(token[0])) {
        nls.StrUpper(token);
        if (token[0] != 'N') return RC_INVALID_OPTION;
        runs = 10000;
    } else {
        runs = strtoul(token, nullptr, 10);
        // The sign is tested separately because strtoul accepts it and wraps the result, so a
        // negative number with many digits could come out as a small positive one.
        if (token[0] == '-' || runs >= 10000) return RC_INVALID_OPTION;
    }
    if (store) object->optP->scheduledRuns = static_cast<uint16_t>(runs);
    return RC_OK;
}

OPT_CALLBACK(optFlagCallBack)
{
    (void)lineNumber;
    (void)source;
    (void)token;
    if (!optObjectUsable(object) || !row || !valueText) return RC_INVALID_ARG;
    // Steps by whole characters, so a comma byte that is the second half of a double-byte
    // character is kept. The test on p[1] stops a cut-off character at the end from carrying p
    // past the zero.
    for (char *p = valueText; *p; p += nls.CharSize(p) > 1 && p[1] ? 2 : 1)
        if (*p == ',') *p = ' ';
    if (!store) return RC_OK;
    char *line = valueText;
    while (*line == ' ' || *line == '\t') ++line;
    // Runs after the commas have become blanks, so a trailing comma disappears as well: " a,b,"
    // ends up as "a b".
    size_t length = strlen(line);
    while (length && (line[length - 1] == ' ' || line[length - 1] == '\t')) line[--length] = '\0';
    int rc;
    switch (row->transform) {
    case transformTestFlag: rc = trProcTestFlags(line); break;
    case transformTraceFlag: rc = trEnable(line); break;
    case transformTraceFile:
        // A trace file that is already named stays in use; a later statement is accepted without
        // effect.
        if (object->optP->traceFileName[0]) return RC_OK;
        rc = trBegin(line);
        break;
    default: return RC_INVALID_OPTION;
    }
    return rc == 0 ? RC_OK : RC_INVALID_OPTION;
}

// The statement is valid in an option file, but its value is neither checked nor stored.
OPT_CALLBACK(optMatchCharCallBack)
{
    (void)object, (void)valueText, (void)token, (void)lineNumber, (void)row, (void)store, (void)source;
    return RC_OK;
}

OPT_CALLBACK(optNWUserCallBack)
{
    (void)object, (void)valueText, (void)token, (void)lineNumber, (void)row, (void)store, (void)source;
    return RC_OK;
}
