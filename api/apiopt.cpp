// Option sources of the programming interface: the order in which the option files and the option string are
// read, the option-string syntax with its interface keywords, and the error messages of each failure.
#include "api/apiopt.h"
#include <cstring>
#include <vector>
#include "api/vrkapi.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "common/opt/optvalid.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

constexpr char kOptionStringName[] = "OPTIONS STRING";

// Longest value of FROMNODE and FROMOWNER.
constexpr size_t kNameMax = 63;

bool isWhite(const char *p) { return *p != '\0' && nls.IsSpace(p); }

const char *skipWhite(const char *p)
{
    while (isWhite(p)) p = nls.CharAdv(p);
    return p;
}

// The keywords only the programming interface knows.
enum apiKeyword { KW_FROMNODE, KW_FROMOWNER, KW_FASTQUERYBACKUP, KW_ALLOWWILDCARDCH, KW_E2AOBJNAME, KW_NONE };
constexpr const char *kKeywords[] = {"FROMNODE", "FROMOWNER", "FASTQUERYBACKUP", "ALLOWWILDCARDCH", "E2AOBJNAME"};

apiKeyword findKeyword(const char *keyword)
{
    for (int k = 0; k < KW_NONE; ++k)
        if (strcmp(keyword, kKeywords[k]) == 0) return static_cast<apiKeyword>(k);
    return KW_NONE;
}

// "yes"/"YES" 1, "no"/"NO" 2, anything else 0.
int32_t yesNo(const char *value)
{
    if (strcmp(value, "yes") == 0 || strcmp(value, "YES") == 0) return 1;
    if (strcmp(value, "no") == 0 || strcmp(value, "NO") == 0) return 2;
    return 0;
}

// Stores one interface keyword -> 0, or 400 for a value it does not take.
int storeApiKeyword(clientOptions *o, apiKeyword keyword, const char *value)
{
    switch (keyword) {
    case KW_FROMNODE:
    case KW_FROMOWNER: {
        size_t n = strlen(value);
        if (n == 0 || n > kNameMax) return RC_INVALID_OPTION;
        char *field = keyword == KW_FROMNODE ? o->fromNode : o->fromOwner;
        utCopyText({field, OPT_NAME_LEN}, value);
        return RC_OK;
    }
    default: {
        int32_t v = yesNo(value);
        if (v == 0) return RC_INVALID_OPTION;
        if (keyword == KW_FASTQUERYBACKUP) o->fastQueryBackup = v;
        else if (keyword == KW_ALLOWWILDCARDCH) o->allowWildcardCh = v;
        else o->e2aObjName = v;
        return RC_OK;
    }
    }
}

void noteError(optError *error, const char *keyword, const char *optString)
{
    utCopyText({error->keyword, sizeof error->keyword}, keyword);
    utCopyText({error->line, sizeof error->line}, optString);
    error->lineNumber = 1;
}

// One "-keyword=value" word of the option string -> 0, 400 or 177.
int applyWord(optionObject *object, const char *optString, char *word, char *keyword, char *value, optError *error)
{
    char *body = word + 1; // the leading marker, whatever it is, is not part of the keyword
    if (*word == '\0') body = word;
    char *equals = strchr(body, '=');
    value[0] = '\0';
    if (equals) {
        *equals = '\0';
        char *cursor = equals + 1;
        int rc = GetQuotedToken(&cursor, value);
        if (rc != RC_OK) return rc;
    }
    // The keyword buffer also receives the value tokens of the general validation.
    if (strlen(body) >= OPT_TOKEN_SIZE) {
        noteError(error, "", optString);
        return RC_INVALID_OPTION;
    }
    strcpy(keyword, body);
    nls.StrUpper(keyword);
    char named[OPT_TOKEN_SIZE];
    strcpy(named, keyword);

    apiKeyword kw = findKeyword(keyword);
    int rc = kw == KW_NONE ? optValidateOption(object, value, keyword, 0, 1, OPT_SRC_API)
                           : storeApiKeyword(object->optP, kw, value);
    if (rc != RC_OK) {
        TRACE(TR_CONFIG, "ParseOptString: option %s refused, rc = %d\n", named, rc);
        noteError(error, named, optString);
        return RC_INVALID_OPTION;
    }
    return RC_OK;
}

// The message of an option code that has one of its own.
struct codeMessage {
    int rc;
    uint16_t msgno;
};
constexpr codeMessage kOwnMessages[] = {
    {RC_OPT_NO_STANZA, NLMSG(1217)},
    {RC_OPT_NO_SERVER_ADDR, NLMSG(1218)},
    {RC_NO_MEMORY, NLMSG(1098)},
    {600, NLMSG(1131)},
    {601, NLMSG(1130)},
    {162, NLMSG(1251)},
};
// The message that follows 1036 for a statement error.
constexpr codeMessage kDetailMessages[] = {
    {148, NLMSG(1041)},
    {149, NLMSG(1042)},
    {RC_INVALID_OPTION, NLMSG(1038)},
    {RC_OPT_QUOTE, NLMSG(1043)},
    {RC_OPT_NODENAME_SAME, NLMSG(1219)},
    {RC_OPT_NOT_GLOBAL, NLMSG(1037)},
    {411, NLMSG(1039)},
    {412, NLMSG(1040)},
};

} // namespace

int GetFullToken(char **cursor, char *token)
{
    const char *p = skipWhite(*cursor);
    char quote = '\0';
    while (*p != '\0') {
        if (quote == '\0' && isWhite(p)) break;
        if (*p == '"' || *p == '\'') {
            if (quote == '\0') {
                quote = *p;
            } else if (*p == quote) {
                *token++ = *p++;
                quote = '\0';
                break;
            }
        }
        const char *next = nls.CharAdv(p);
        while (p < next) *token++ = *p++;
    }
    *token = '\0';
    *cursor = const_cast<char *>(p);
    return quote != '\0' ? static_cast<int>(RC_QUOTE_ERROR) : static_cast<int>(RC_OK);
}

int ParseOptString(optionObject *object, const char *optString, optError *error)
{
    if (!optObjectUsable(object) || !optString || !error) return RC_INVALID_ARG;
    const char *start = skipWhite(optString);
    size_t tokens = 1;
    for (const char *p = start; *p;) {
        if (!isWhite(p)) {
            p = nls.CharAdv(p);
            continue;
        }
        ++tokens;
        p = skipWhite(p);
    }

    // Every buffer holds the whole string, so no word can run past one.
    size_t size = strlen(optString) + 1;
    std::vector<char> text(start, start + strlen(start) + 1), word(size), value(size);
    std::vector<char> keyword(size > size_t{OPT_TOKEN_SIZE} ? size : size_t{OPT_TOKEN_SIZE});
    char *cursor = text.data();
    for (size_t i = 0; i < tokens; ++i) {
        GetFullToken(&cursor, word.data());
        if (word[0] == '\0') continue;
        int rc = applyWord(object, optString, word.data(), keyword.data(), value.data(), error);
        if (rc != RC_OK) return rc;
    }
    return RC_OK;
}

void ApiReportOptionError(int rc, optError *error)
{
    const char *file = error ? error->fileName : "";
    if (rc == RC_OPT_FILE_OPEN) {
        nlprintf(1035, file);
    } else if (rc == VRK_RC_NO_SYSTEM_OPTFILE) {
        nlprintf(1035, file);
        nlprintf(263);
    } else {
        bool own = false;
        for (const codeMessage &m : kOwnMessages)
            if (m.rc == rc) {
                nlprintf(m.msgno);
                own = true;
            }
        if (!own) {
            nlprintf(1036, error ? error->keyword : "", file, error ? error->lineNumber : 0u, error ? error->line : "");
            for (const codeMessage &m : kDetailMessages)
                if (m.rc == rc) nlprintf(m.msgno);
        }
    }
    if (error) delete_optError(error);
}

int SetAPIConfigOptions(optionObject *object, const char *configFile, const char *optString)
{
    if (!optObjectUsable(object)) return RC_INVALID_ARG;
    optError *error = new_optError();
    if (!error) return RC_NO_MEMORY;
    clientOptions *o = object->optP;
    // The node and owner whose data a session reads come from this call's sources only; a value an earlier
    // handle was given must not carry over to the next one.
    o->fromNode[0] = '\0';
    o->fromOwner[0] = '\0';
    auto fail = [&](int rc) {
        TRACE(TR_CONFIG, "SetAPIConfigOptions: rc = %d, file %s\n", rc, error->fileName);
        ApiReportOptionError(rc, error);
        return rc;
    };

    char path[OPT_PATH_LEN] = "";
    int rc = optProcessOptions(object, OPT_SOURCE_USER, path, OPT_SRC_FILE, error);
    if (rc != RC_OK) {
        if (path[0]) utCopyText({error->fileName, sizeof error->fileName}, path);
        return fail(rc == RC_INVALID_ARG ? RC_INVALID_OPTION : rc);
    }

    if (configFile && configFile[0]) {
        optErrorReset(error);
        // A name that does not fit the path buffer would be cut to the name of another file.
        rc = strlen(configFile) < sizeof path ? RC_OK : RC_INVALID_ARG;
        if (rc == RC_OK) {
            strcpy(path, configFile);
            rc = optProcessOptions(object, OPT_SOURCE_UPDATE, path, OPT_SRC_FILE, error);
        }
        if (rc != RC_OK) {
            utCopyText({error->fileName, sizeof error->fileName}, configFile);
            return fail(rc == RC_INVALID_ARG ? RC_INVALID_OPTION : rc);
        }
    }

    if (optString && optString[0]) {
        optErrorReset(error);
        rc = ParseOptString(object, optString, error);
        if (rc != RC_OK) {
            utCopyText({error->fileName, sizeof error->fileName}, kOptionStringName);
            return fail(rc);
        }
    }

    optErrorReset(error);
    path[0] = '\0';
    rc = optProcessOptions(object, OPT_SOURCE_SYSTEM, path, OPT_SRC_FILE, error);
    if (rc != RC_OK) {
        if (path[0]) utCopyText({error->fileName, sizeof error->fileName}, path);
        if (rc == RC_OPT_FILE_OPEN) rc = VRK_RC_NO_SYSTEM_OPTFILE;
        else if (rc == RC_INVALID_ARG) rc = RC_INVALID_OPTION;
        return fail(rc);
    }
    delete_optError(error);
    return RC_OK;
}
