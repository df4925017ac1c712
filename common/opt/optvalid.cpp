// Validation of option statements: the entry points, the general callback that implements every table rule
// (numbers and ranges, toggles, texts, paths, formats, communication method ...), and the callbacks of DOMAIN,
// AUTOMOUNT, FILESPACE, VIRTUALMOUNTPOINT, FSTYPES, USERS, GROUPS and REVOKEREMOTEACCESS.
#include "common/opt/optpriv.h"
#include "common/opt/optvalid.h"
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include "common/fs/fskind.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsopt.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optcb.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/opt/optspec.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

bool isBlank(const char *p) { return *p && nls.IsSpace(p); }

char *skipBlanks(char *p)
{
    while (isBlank(p)) ++p;
    return p;
}

bool allDigits(const char *word)
{
    if (!*word) return false;
    for (const char *p = word; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// Decimal value of a digit word; false when it does not fit 32 bits.
bool digitValue(const char *word, uint32_t *value)
{
    errno = 0;
    unsigned long long v = strtoull(word, nullptr, 10);
    if (errno == ERANGE || v > UINT32_MAX) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

// The decimal conversion of a word without a digit test: leading digits (after an optional sign) or 0.
long long looseValue(const char *word)
{
    errno = 0;
    long long v = strtoll(word, nullptr, 10);
    return errno == ERANGE ? (v < 0 ? LLONG_MIN : LLONG_MAX) : v;
}

// Kilobytes to bytes in a signed 32-bit field: a product beyond the field keeps the largest value it holds.
int32_t kiloToBytes32(int64_t kilobytes)
{
    int64_t bytes = kilobytes * 1024;
    return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

uint32_t kiloToBytesU32(uint64_t kilobytes)
{
    uint64_t bytes = kilobytes * 1024;
    return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
}


void replaceChar(char *text, char from, char to)
{
    for (char *p = text; *p; ++p)
        if (*p == from) *p = to;
}

bool storeNumber(void *field, uint32_t type, int64_t value)
{
    switch (type) {
    case vrInt8Type: *static_cast<int8_t *>(field) = static_cast<int8_t>(value); return true;
    case vrUint8Type: *static_cast<uint8_t *>(field) = static_cast<uint8_t>(value); return true;
    case vrInt16Type: *static_cast<int16_t *>(field) = static_cast<int16_t>(value); return true;
    case vrUint16Type: *static_cast<uint16_t *>(field) = static_cast<uint16_t>(value); return true;
    case vrInt32Type: *static_cast<int32_t *>(field) = static_cast<int32_t>(value); return true;
    case vrUint32Type:
    case vrBoolType: *static_cast<uint32_t *>(field) = static_cast<uint32_t>(value); return true;
    default: return false;
    }
}

bool isTextRow(const optionTableEntry *row)
{
    return (row->valueType == charType && row->arraySize) || (row->valueType == charPtrType && !row->arraySize);
}

// Stores a word into a text row: a field of arraySize characters, or an allocated copy.
int storeText(void *field, const optionTableEntry *row, const char *word, uint32_t maxChars)
{
    if (row->valueType == charPtrType) {
        char *copy = VRK_STRDUP(word);
        if (!copy) return RC_NO_MEMORY;
        char **slot = static_cast<char **>(field);
        if (*slot) VRK_FREE(*slot);
        *slot = copy;
        return RC_OK;
    }
    uint32_t limit = maxChars < row->arraySize - 1 ? maxChars : row->arraySize - 1;
    char *text = static_cast<char *>(field);
    memset(text, 0, limit + 1);
    memcpy(text, word, strnlen(word, limit));
    return RC_OK;
}

int ruleToggleCb(optionObject *object, char *p, char *token, const optionTableEntry *row, uint32_t store)
{
    GetToken(&p, token);
    int32_t yes = static_cast<int32_t>(row->parm1), no = static_cast<int32_t>(row->parm2);
    int32_t result = utilParseToggle(token, yes, no);
    int64_t value;
    if (row->valueType == vrBoolType) {
        if (result == TOGGLE_UNKNOWN) return RC_INVALID_OPTION;
        value = result == yes ? 1 : 0;
    } else if (row->valueType == vrInt32Type) {
        if (result == TOGGLE_UNKNOWN) {
            if (row->transform != transformReplace) return RC_INVALID_OPTION;
            if (token[0] == 'P') result = 1;
            else if (token[0] == 'A') result = 4;
            else return RC_INVALID_OPTION;
        }
        value = result;
    } else {
        return RC_INVALID_OPTION;
    }
    if (store) storeNumber(optFieldP(object->optP, row), row->valueType, value);
    return RC_OK;
}

int ruleNotNullCb(optionObject *object, char *p, char *token, const optionTableEntry *row, uint32_t store)
{
    void *field = optFieldP(object->optP, row);
    switch (row->transform) {
    case transformQuietVerbose:
        if (row->valueType != vrInt32Type) return RC_INVALID_OPTION;
        if (store) storeNumber(field, row->valueType, row->parm1);
        return RC_OK;
    case transformSchedCompleteAction:
    case transformSchedMode: {
        // Two keyword choices, abbreviable to their minimum, stored as 1 or 2.
        struct Choice {
            const char *keyword;
            int minimum;
        };
        static constexpr Choice completeAction[2] = {{"QUIT", 1}, {"SHUTDOWN", 4}};
        static constexpr Choice schedMode[2] = {{"POLLING", 2}, {"PROMPTED", 2}};
        const Choice *choices = row->transform == transformSchedMode ? schedMode : completeAction;
        GetToken(&p, token);
        if (!token[0]) return RC_INVALID_OPTION;
        nls.StrUpper(token);
        int value = 0;
        for (int i = 0; i < 2 && !value; ++i)
            if (Abbrev(token, choices[i].keyword, choices[i].minimum)) value = i + 1;
        if (!value) return RC_INVALID_OPTION;
        if (store) storeNumber(field, row->valueType, value);
        return RC_OK;
    }
    default: return RC_INVALID_OPTION;
    }
}

int ruleStringLengthCb(optionObject *object, char *p, char *token, const optionTableEntry *row, uint32_t store)
{
    if (!isTextRow(row)) return RC_INVALID_OPTION;
    GetToken(&p, token);
    size_t length = strlen(token);
    if (length < row->parm1 || length > row->parm2) return RC_INVALID_OPTION;
    if (!store) return RC_OK;
    void *field = optFieldP(object->optP, row);
    switch (row->transform) {
    case transformNone: nls.StrUpper(token); return storeText(field, row, token, row->parm2);
    case transformNoUpper: return storeText(field, row, token, row->parm2);
    case transformFullSpace: {
        if (row->valueType != charType || row->parm2 >= row->arraySize) return RC_INVALID_OPTION;
        char *text = static_cast<char *>(field);
        memset(text, ' ', row->parm2);
        memcpy(text, token, length);
        text[row->parm2] = '\0';
        return RC_OK;
    }
    default: return RC_OK;
    }
}

int ruleIsDigitCb(optionObject *object, char *p, char *token, const optionTableEntry *row, uint32_t store)
{
    GetToken(&p, token);
    uint32_t n;
    if (!allDigits(token) || !digitValue(token, &n)) return RC_INVALID_OPTION;
    void *field = optFieldP(object->optP, row);
    if (row->valueType == vrUint16Type) {
        if (store) storeNumber(field, row->valueType, static_cast<uint16_t>(n));
        return RC_OK;
    }
    if (row->valueType != vrInt32Type) return RC_INVALID_OPTION;
    if (n > INT32_MAX) return RC_INVALID_OPTION;
    if (!store) return RC_OK;
    if (row->transform == transformNone) storeNumber(field, row->valueType, n);
    else if (row->transform == transformFileSize)
        storeNumber(field, row->valueType, kiloToBytes32(static_cast<int64_t>(n) + 1));
    return RC_OK;
}

int ruleMinMaxCb(optionObject *object, char *p, char *token, const optionTableEntry *row, uint32_t store)
{
    GetToken(&p, token);
    uint32_t n;
    if (!allDigits(token) || !digitValue(token, &n)) return RC_INVALID_OPTION;
    void *field = optFieldP(object->optP, row);
    switch (row->valueType) {
    case vrInt16Type: {
        int16_t v = static_cast<int16_t>(n);
        if (v < static_cast<int16_t>(row->parm1) || v > static_cast<int16_t>(row->parm2)) return RC_INVALID_OPTION;
        if (store) storeNumber(field, row->valueType, v);
        return RC_OK;
    }
    case vrUint16Type: {
        uint16_t v = static_cast<uint16_t>(n);
        if (v < static_cast<uint16_t>(row->parm1) || v > static_cast<uint16_t>(row->parm2)) return RC_INVALID_OPTION;
        if (!store) return RC_OK;
        if (row->transform == transformNone) storeNumber(field, row->valueType, v);
        else if (row->transform == transformBaudRate)
            storeNumber(field, row->valueType, v < 19200 ? 9600 : v < 38400 ? 19200 : 38400);
        return RC_OK;
    }
    case vrInt32Type: {
        if (n > INT32_MAX) return RC_INVALID_OPTION;
        int32_t v = static_cast<int32_t>(n);
        if (v < static_cast<int32_t>(row->parm1) || v > static_cast<int32_t>(row->parm2)) return RC_INVALID_OPTION;
        if (!store) return RC_OK;
        bool kilo = row->transform == transformKilobyteToByte || row->transform == transformTcpWindowSize;
        storeNumber(field, row->valueType, kilo ? kiloToBytes32(v) : v);
        return RC_OK;
    }
    case vrUint32Type: {
        if (n < row->parm1 || n > row->parm2) return RC_INVALID_OPTION;
        if (!store) return RC_OK;
        storeNumber(field, row->valueType, row->transform == transformKilobyteToByte ? kiloToBytesU32(n) : n);
        return RC_OK;
    }
    default: return RC_INVALID_OPTION;
    }
}

int ruleDefMinMaxCb(optionObject *object, char *p, char *token, const optionTableEntry *row, uint32_t store)
{
    GetToken(&p, token);
    uint32_t n;
    if (!allDigits(token) || !digitValue(token, &n)) return RC_INVALID_OPTION;
    if (n != 0 && (n < row->parm1 || n > row->parm2)) return RC_INVALID_OPTION;
    void *field = optFieldP(object->optP, row);
    if (row->valueType == vrUint16Type) {
        if (store) storeNumber(field, row->valueType, n);
        return RC_OK;
    }
    if (row->valueType != vrInt32Type) return RC_INVALID_OPTION;
    if (!store) return RC_OK;
    int32_t value = static_cast<int32_t>(n);
    if (row->transform == transformTraceFileLength) {
        value = kiloToBytes32(n);
        if (value > 0) trMaxLen(value);
    }
    storeNumber(field, row->valueType, value);
    return RC_OK;
}

int ruleQuotedStringLengthCb(optionObject *object, char *p, char *token, const optionTableEntry *row, uint32_t store)
{
    if (!isTextRow(row)) return RC_INVALID_OPTION;
    clientOptions *o = object->optP;
    bool schedCmd = row->transform == transformScheduleCmd;
    if (schedCmd && store) {
        if (row->id == OPT_PRESCHEDULECMD) o->waitforPreCmd = 1;
        if (row->id == OPT_PRENSCHEDULECMD) o->waitforPreCmd = 0;
        if (row->id == OPT_POSTSCHEDULECMD) o->waitforPostCmd = 1;
        if (row->id == OPT_POSTNSCHEDULECMD) o->waitforPostCmd = 0;
    }
    if (GetQuotedToken(&p, token) != RC_OK) return RC_OPT_QUOTE;
    size_t length = strlen(token);
    if (length < row->parm1 || length > row->parm2) return RC_INVALID_OPTION;
    if (!store) return RC_OK;
    void *field = optFieldP(o, row);
    if (schedCmd && length == 0) {
        o->blockCmd = 1;
        return RC_OK;
    }
    int rc = storeText(field, row, token, row->parm2);
    // The message layer writes the schedule log under the name it holds: it follows the option.
    if (rc == RC_OK && row->id == OPT_SCHEDLOGNAME) nlsOptSetSchedLogName(o->schedLogName);
    return rc;
}

int ruleAbsolutePathCb(optionObject *object, char *p, const optionTableEntry *row, uint32_t store)
{
    p = skipBlanks(p);
    if (!*p) return RC_OK;
    if (*p != '/') return RC_INVALID_OPTION;
    if (store && row->valueType == charType && row->arraySize) {
        uint32_t limit = row->parm2 < row->arraySize - 1 ? row->parm2 : row->arraySize - 1;
        utCopyText({static_cast<char *>(optFieldP(object->optP, row)), limit + 1}, p);
    }
    return RC_OK;
}

int ruleNoneCb(optionObject *object, char *p, const optionTableEntry *row, uint32_t store)
{
    if (row->valueType != charPtrType || row->arraySize != 0) return RC_INVALID_OPTION;
    p = skipBlanks(p);
    if (!*p) return RC_OK;
    size_t length = strlen(p);
    while (length && (p[length - 1] == ' ' || p[length - 1] == '\t')) --length;
    if (!store) return RC_OK;
    auto *copy = static_cast<char *>(VRK_MALLOC(static_cast<int32_t>(length + 1)));
    if (!copy) return RC_NO_MEMORY;
    memcpy(copy, p, length);
    copy[length] = '\0';
    char **slot = static_cast<char **>(optFieldP(object->optP, row));
    if (*slot) VRK_FREE(*slot);
    *slot = copy;
    return RC_OK;
}

int ruleCommMethodCb(optionObject *object, char *p, char *token, uint32_t store)
{
    GetToken(&p, token);
    nls.StrUpper(token);
    bool slip = false;
    if (Abbrev(token, "SLIP", 4)) {
        slip = true;
        strcpy(token, optCommMethodTable[0].keyword);
    }
    const optCommMethodEntry *row = nullptr;
    for (const optCommMethodEntry *e = optCommMethodTable; e->index != OPT_COMM_END; ++e) {
        if (Abbrev(token, e->keyword, e->minLen)) {
            row = e;
            break;
        }
    }
    if (!row || !(row->environment & object->privP->environment)) return RC_INVALID_OPTION;
    if (store) {
        object->optP->commMethod = static_cast<int32_t>(row->method);
        if (slip) object->optP->tcpOverSLIP = 1;
    }
    return RC_OK;
}

int ruleFormatCb(optionObject *object, char *p, char *token, const optionTableEntry *row, uint32_t store)
{
    GetToken(&p, token);
    long long n = looseValue(token);
    clientOptions *o = object->optP;
    switch (row->transform) {
    case transformDateFormat:
        if (n < 0 || n > 5) return RC_INVALID_OPTION;
        if (store) {
            o->date_format = static_cast<int32_t>(n);
            nlsOptSetDateFormat(o->date_format);
            setDateFmt(&nls);
            NlsGlobalObject.dateFmtSet = 1;
        }
        return RC_OK;
    case transformNumberFormat:
        if (n < 1 || n > 6) return RC_INVALID_OPTION;
        if (store) {
            o->number_format = static_cast<int32_t>(n);
            nlsOptSetNumberFormat(o->number_format);
            nlsSetNumberSeparators(&nls, o->number_format);
            nls.decimalSeparator2 = nls.decimalSeparator;
            NlsGlobalObject.numberFmtSet = 1;
        }
        return RC_OK;
    case transformTimeFormat:
        if (n < 0 || n > 4) return RC_INVALID_OPTION;
        if (store) {
            o->time_format = static_cast<int32_t>(n);
            nlsOptSetTimeFormat(o->time_format);
            setTimeFmt(&nls);
            NlsGlobalObject.timeFmtSet = 1;
        }
        return RC_OK;
    default: return RC_INVALID_OPTION;
    }
}

// IPX address (ten bytes) or socket (two bytes) from pairs of hexadecimal digits.
int ruleIpxCb(optionObject *object, char *p, char *token, const optionTableEntry *row, uint32_t store, bool address)
{
    uint32_t digits = address ? 20 : 4;
    if (row->valueType != charType || row->arraySize != digits || row->parm2 != digits) return RC_INVALID_OPTION;
    GetToken(&p, token);
    nls.StrUpper(token);
    if (strlen(token) != digits || row->transform != transformNone) return RC_INVALID_OPTION;
    uint8_t bytes[10];
    for (uint32_t i = 0; i < digits / 2; ++i) {
        uint32_t error = 0;
        bytes[i] = opthcpairtouc(object, token[2 * i], token[2 * i + 1], &error);
        if (error) return RC_INVALID_OPTION;
    }
    if (!store) return RC_OK;
    clientOptions *o = object->optP;
    if (address) {
        memcpy(o->ipxServerNet, bytes, 4);
        memcpy(o->ipxServerNode, bytes + 4, 6);
    } else {
        o->ipxServerSock0 = bytes[0];
        o->ipxServerSock1 = bytes[1];
    }
    return RC_OK;
}

int ruleTcpBufferSizeCb(optionObject *object, char *p, char *token, uint32_t store)
{
    GetToken(&p, token);
    long long n = looseValue(token);
    if (n < 1 || n > 512) return RC_INVALID_OPTION;
    if (store) object->optP->tcpBuffSize = n == 512 ? 524287 : static_cast<uint32_t>(n) * 1024;
    return RC_OK;
}

// A word of two keywords with their minimums -> the matching value, or -1.
int twoWordChoice(char *p, char *token, const char *first, uint32_t firstMin, int firstValue, const char *second,
                  uint32_t secondMin, int secondValue)
{
    GetToken(&p, token);
    nls.StrUpper(token);
    if (Abbrev(token, first, firstMin)) return firstValue;
    if (Abbrev(token, second, secondMin)) return secondValue;
    return -1;
}

int ruleErrorLogNameCb(optionObject *object, char *p, char *token, uint32_t store)
{
    if (GetQuotedToken(&p, token) != RC_OK) return RC_OPT_QUOTE;
    size_t length = strlen(token);
    if (length == 0 || length >= OPT_PATH_LEN) {
        nlprintf(11340, token);
        nlprintf(11341, object->optP->error_log);
        return RC_OK;
    }
    if (store) {
        utCopyText(object->optP->error_log, token);
        nlResetErrorLogName(object->optP->error_log);
    }
    return RC_OK;
}

int ruleOptFileCb(optionObject *object, char *p, char *token, uint32_t store)
{
    if (GetQuotedToken(&p, token) != RC_OK) return RC_OPT_QUOTE;
    size_t length = strlen(token);
    if (length == 0 || length >= OPT_PATH_LEN) return RC_INVALID_OPTION;
    if (store) utCopyText(object->optP->optFileName, token);
    return RC_OK;
}

// Expands ${NAME} references of the value text (commas already blanks) into out of outSize bytes -> 0, or a
// failure code. The value text points into the reader's line, which has no room for an expansion to grow in;
// the blanks before the first word take no room in out.
int expandValue(optionObject *object, char *valueText, char *out, size_t outSize)
{
    int rc = optGetEnvString(object, skipBlanks(valueText), out, outSize);
    if (rc == RC_OPT_ENV_UNSET) {
        out[0] = '\0';
        return RC_OK;
    }
    return rc == RC_OK ? RC_OK : RC_INVALID_OPTION;
}

} // namespace

OPT_CALLBACK(optGeneralCallBack)
{
    (void)lineNumber;
    (void)source;
    if (!optObjectUsable(object) || !row || !valueText || !token) return RC_INVALID_ARG;
    char *p = valueText;
    switch (row->rule) {
    case ruleNone: return ruleNoneCb(object, p, row, store);
    case ruleToggle: return ruleToggleCb(object, p, token, row, store);
    case ruleNotNull: return ruleNotNullCb(object, p, token, row, store);
    case ruleStringLength: return ruleStringLengthCb(object, p, token, row, store);
    case ruleIsDigit: return ruleIsDigitCb(object, p, token, row, store);
    case ruleMinMax: return ruleMinMaxCb(object, p, token, row, store);
    case ruleDefMinMax: return ruleDefMinMaxCb(object, p, token, row, store);
    case ruleQuotedStringLength: return ruleQuotedStringLengthCb(object, p, token, row, store);
    case ruleAbsolutePath: return ruleAbsolutePathCb(object, p, row, store);
    case ruleCommMethod: return ruleCommMethodCb(object, p, token, store);
    case ruleFormat: return ruleFormatCb(object, p, token, row, store);
    case ruleIpxAddress: return ruleIpxCb(object, p, token, row, store, true);
    case ruleIpxSocket: return ruleIpxCb(object, p, token, row, store, false);
    case ruleTcpBufferSize: return ruleTcpBufferSizeCb(object, p, token, store);
    case rulePasswordAccess: {
        int value = twoWordChoice(p, token, "PROMPT", 1, 0, "GENERATE", 1, 1);
        if (value < 0) return RC_INVALID_OPTION;
        if (value == 1 && object->optP->virtualMachine == 1) value = 0;
        if (store) object->optP->passwordAccess = value;
        return RC_OK;
    }
    case ruleIncludeExclude: return optInclExclStatement(object, valueText, token, lineNumber, row, store, source);
    case ruleShortOptForm: {
        int value = twoWordChoice(p, token, "SHORT", 2, 1, "STANDARD", 2, 0);
        if (value < 0) return RC_INVALID_OPTION;
        if (store) storeNumber(optFieldP(object->optP, row), row->valueType, value);
        return RC_OK;
    }
    case ruleAllLocal: {
        int value = twoWordChoice(p, token, "ALL", 1, 0, "LOCAL", 1, 1);
        if (value < 0) return RC_INVALID_OPTION;
        if (store) storeNumber(optFieldP(object->optP, row), row->valueType, value);
        return RC_OK;
    }
    case ruleErrorLogName: return ruleErrorLogNameCb(object, p, token, store);
    case ruleOptFile: return ruleOptFileCb(object, p, token, store);
    default: return RC_INVALID_OPTION;
    }
}

int optValidateOption2(optionObject *object, char *valueText, char *token, uint32_t lineNumber, uint32_t store,
                       uint8_t source, uint16_t optionId)
{
    if (!optObjectUsable(object) || optionId >= OPT_END || !valueText || !token) return RC_INVALID_ARG;
    optPrivData *priv = object->privP;
    const optionTableEntry *row = priv->rowIndex ? priv->rowIndex[optionId] : nullptr;
    if (!row || !row->callBack) return RC_INVALID_ARG;
    if (row->environment != ENV_ANY && !(row->environment & priv->environment)) return RC_OK;
    if (row->validMode != VALID_ANY && !(row->validMode & priv->validMode)) return RC_INVALID_OPTION;
    if (row->clientType != CLIENT_ANY && !(row->clientType & priv->clientType)) return RC_OK;
    // Every token taken from the value goes into the 1024-byte token buffer; longer values cannot be valid.
    if (strlen(valueText) > OPT_VALUE_MAX) return RC_INVALID_OPTION;
    int rc = row->callBack(object, valueText, token, lineNumber, row, store, source);
    if (rc == RC_OK && store == 1) priv->sourceFlags[optionId] |= source;
    return rc;
}

bool optGetRowFacts(optionObject *object, uint16_t optionId, optRowFacts *facts)
{
    if (!optObjectUsable(object) || optionId >= OPT_END || !facts) return false;
    optPrivData *priv = object->privP;
    const optionTableEntry *row = priv->rowIndex ? priv->rowIndex[optionId] : nullptr;
    if (!row) return false;
    facts->validMode = row->validMode;
    facts->validHere = row->validMode == VALID_ANY || (row->validMode & priv->validMode) != 0;
    facts->rule = row->rule;
    facts->parm1 = row->parm1;
    facts->parm2 = row->parm2;
    facts->transform = row->transform;
    return true;
}

int optValidateOption(optionObject *object, char *valueText, char *token, uint32_t lineNumber, uint32_t store,
                      uint8_t source)
{
    if (!optObjectUsable(object) || !token) return RC_INVALID_ARG;
    if (!token[0]) return RC_INVALID_OPTION;
    uint16_t id = optGetOptionId(token);
    if (id == OPT_OPTFILE) return RC_OPT_OPTFILE;
    if (id == OPT_NODENAME && object->privP->preparsedNodename) return RC_OK;
    if (id >= OPT_END) return RC_INVALID_OPTION;
    return optValidateOption2(object, valueText ? valueText : const_cast<char *>(""), token, lineNumber, store, source,
                              id);
}

int optValidateOptionStr(optionObject *object, const char *statement, uint32_t store, uint8_t source)
{
    if (!optObjectUsable(object) || !statement) return RC_INVALID_ARG;
    // Keyword and value each fit their 1024-byte buffers or the statement is refused.
    const char *start = statement;
    while (isBlank(start)) ++start;
    const char *end = start;
    while (*end && !nls.IsSpace(end)) ++end;
    if (static_cast<size_t>(end - start) >= OPT_TOKEN_SIZE || strlen(end) > OPT_VALUE_MAX) return RC_INVALID_OPTION;
    char keyword[OPT_TOKEN_SIZE];
    char value[OPT_TOKEN_SIZE];
    memcpy(keyword, start, static_cast<size_t>(end - start));
    keyword[end - start] = '\0';
    strcpy(value, end);
    nls.StrUpper(keyword);
    return optValidateOption(object, value, keyword, 0, store, source);
}

int optValidateAnyOptionStr(optionObject *object, const char *statement, uint32_t store, uint8_t source)
{
    if (!optObjectUsable(object)) return RC_INVALID_ARG;
    uint32_t savedClientBit = object->privP->clientType;
    uint32_t savedMode = object->privP->validMode;
    optSetClientTypeAny(object);
    int rc = optSetValidMode(object, VALID_ANY);
    if (rc != RC_OK) {
        object->privP->clientType = savedClientBit;
        return rc;
    }
    rc = optValidateOptionStr(object, statement, store, source);
    object->privP->clientType = savedClientBit;
    object->privP->validMode = savedMode;
    return rc;
}

OPT_CALLBACK(optDomainCallBack)
{
    (void)lineNumber;
    (void)source;
    if (!optObjectUsable(object) || !row || !valueText || !token) return RC_INVALID_ARG;
    replaceChar(valueText, ',', ' ');
    if (!valueText[0]) return RC_INVALID_ARG;
    char expanded[OPT_TOKEN_SIZE];
    if (expandValue(object, valueText, expanded, sizeof expanded) != RC_OK) return RC_INVALID_OPTION;
    char *p = expanded;
    bool sawAll = false;
    for (;;) {
        if (GetQuotedToken(&p, token) != RC_OK) return RC_OPT_QUOTE;
        if (!token[0]) return RC_OK;
        if (strlen(token) >= OPT_TOKEN_SIZE) return RC_INVALID_OPTION;
        char upper[OPT_TOKEN_SIZE];
        strcpy(upper, token);
        nls.StrUpper(upper);
        if (Abbrev(upper, "ALL-LOFS", 8)) {
            object->optP->allLofs = 1;
            sawAll = true;
        } else if (Abbrev(upper, "ALL-LOCAL", 9)) {
            object->privP->gotAllLocal = 1;
            sawAll = true;
        } else if (store && !sawAll) {
            if (!optAddDomainEntry(object, token, &object->optP->domainList)) return RC_NO_MEMORY;
        }
    }
}

// The mount class of a directory: 8 an ordinary directory, 24 the root of a mounted file system, 32 the root of
// an automounted one.
static uint32_t mountClassOf(const char *path, const struct stat &st)
{
    char parent[OPT_PATH_LEN + 4];
    snprintf(parent, sizeof parent, "%s/..", path);
    struct stat up;
    bool isRoot = stat(parent, &up) != 0 || up.st_dev != st.st_dev || up.st_ino == st.st_ino;
    if (!isRoot) return 8;
    char **autofs = optListFileSystems(FS_KIND_SPECIAL);
    uint32_t cls = 24;
    if (autofs) {
        for (char **name = autofs; *name; ++name) {
            struct stat m;
            if (stat(*name, &m) == 0 && m.st_dev == st.st_dev && m.st_ino == st.st_ino) cls = 32;
            VRK_FREE(*name);
        }
        VRK_FREE(autofs);
    }
    return cls;
}

// The directory read back after changing into it equals the word (the previous directory is restored).
static bool sameAfterChdir(const char *word, bool *ok)
{
    *ok = false;
    char previous[4096];
    if (!getcwd(previous, sizeof previous)) return false;
    bool same = false;
    if (chdir(word) == 0) {
        char now[4096];
        if (getcwd(now, sizeof now)) {
            *ok = true;
            same = strcmp(now, word) == 0;
        }
        if (chdir(previous) != 0) TRACE(TR_CONFIG, "optMountPointCallBack: cannot return to '%s'\n", previous);
    }
    return same;
}

OPT_CALLBACK(optMountPointCallBack)
{
    (void)lineNumber;
    (void)source;
    if (!optObjectUsable(object) || !row || !valueText || !token) return RC_INVALID_ARG;
    replaceChar(valueText, ',', ' ');
    if (!valueText[0]) return RC_INVALID_ARG;
    char expanded[OPT_TOKEN_SIZE];
    if (expandValue(object, valueText, expanded, sizeof expanded) != RC_OK) return RC_INVALID_OPTION;
    char *p = expanded;
    if (GetQuotedToken(&p, token) != RC_OK) return RC_OPT_QUOTE;
    if (!store || !token[0]) return RC_OK;
    clientOptions *o = object->optP;
    bool automount = row->id == OPT_AUTOMOUNT;
    while (token[0]) {
        if (strlen(token) >= OPT_TOKEN_SIZE) return RC_INVALID_OPTION;
        struct stat st;
        int rc = o->followsym == 1 ? stat(token, &st) : lstat(token, &st);
        if (rc != 0) {
            if (errno == ENOENT || errno == EACCES || errno == ENOTDIR) nlprintf(1837, token);
        } else if (!S_ISDIR(st.st_mode)) {
            nlprintf(1837, token);
        } else {
            uint32_t cls = mountClassOf(token, st);
            if (automount) {
                if (cls == 32) {
                    if (!optAddDomainEntry(object, token, &o->automountList)) return RC_NO_MEMORY;
                } else if (cls != 24) {
                    nlprintf(1837, token);
                }
            } else if (cls == 8) {
                bool ok;
                bool same = sameAfterChdir(token, &ok);
                if (ok && (same || o->followsym == 1)) {
                    if (!optAddDomainEntry(object, token, &o->fileSpaceList)) return RC_NO_MEMORY;
                } else {
                    nlprintf(1837, token);
                }
            }
        }
        if (GetQuotedToken(&p, token) != RC_OK) return RC_OPT_QUOTE;
    }
    return RC_OK;
}

OPT_CALLBACK(optFsTypeCallBack)
{
    (void)lineNumber;
    (void)source;
    if (!optObjectUsable(object) || !row || !valueText || !token) return RC_INVALID_ARG;
    replaceChar(valueText, ',', ' ');
    char *p = valueText;
    if (GetQuotedToken(&p, token) != RC_OK) return RC_OPT_QUOTE;
    if (!store || !token[0]) return RC_OK;
    clientOptions *o = object->optP;
    while (token[0]) {
        if (strlen(token) >= 31) return RC_INVALID_OPTION;
        int used = 0;
        while (used < 3 && o->FSTypes[used]) ++used;
        if (used == 3) return RC_OK;
        nls.StrUpper(token);
        if (strcmp(token, "*") == 0) {
            o->filterFS = 0;
        } else {
            o->FSTypes[used] = VRK_STRDUP(token);
            if (!o->FSTypes[used]) return RC_NO_MEMORY;
        }
        if (GetQuotedToken(&p, token) != RC_OK) return RC_OPT_QUOTE;
    }
    return RC_OK;
}

OPT_CALLBACK(optUserGroupCallBack)
{
    (void)lineNumber;
    (void)source;
    (void)token;
    if (!optObjectUsable(object) || !row || !valueText) return RC_INVALID_ARG;
    if (!store) return RC_OK;
    char *p = skipBlanks(valueText);
    if (!*p) return RC_OK;
    replaceChar(p, '\t', ' ');
    char **slot = static_cast<char **>(optFieldP(object->optP, row));
    if (!slot) return RC_INVALID_ARG;
    size_t added = strlen(p) + 2; // " value "
    size_t old = *slot ? strlen(*slot) : 0;
    auto *text = static_cast<char *>(VRK_MALLOC(static_cast<int32_t>(old + added + 1)));
    if (!text) {
        if (Trace[TR_CONFIG]) {
            if (old) trNlsPrintf(__FILE__, __LINE__, 21309);
            else trNlsPrintf(__FILE__, __LINE__, 21308);
        }
        return RC_NO_MEMORY;
    }
    if (old) memcpy(text, *slot, old);
    text[old] = ' ';
    strcpy(text + old + 1, p);
    strcat(text, " ");
    if (*slot) VRK_FREE(*slot);
    *slot = text;
    return RC_OK;
}

OPT_CALLBACK(optRevokeAccessCallBack)
{
    (void)lineNumber;
    (void)source;
    if (!optObjectUsable(object) || !row || !valueText || !token) return RC_INVALID_ARG;
    replaceChar(valueText, ',', ' ');
    char *p = valueText;
    if (GetQuotedToken(&p, token) != RC_OK) return RC_OPT_QUOTE;
    if (!store) return RC_OK;
    if (!token[0]) return RC_INVALID_OPTION;
    nls.StrUpper(token);
    if (strcmp(token, "NONE") == 0) object->optP->revokeRemoteAccess = 0xFFFF;
    else if (strcmp(token, "ACCESS") == 0) object->optP->revokeRemoteAccess &= static_cast<uint16_t>(~1u);
    else return RC_INVALID_OPTION;
    return RC_OK;
}
