// The option sources: environment variables for the directories and file names, the user option file, the system
// option file whose stanza is chosen by SERVERNAME (else DEFAULTSERVER, else the first stanza), the update file
// and the include/exclude file, plus the USERS/GROUPS check and the early look for the LANGUAGE option.
#include "common/opt/optpriv.h"
#include "common/opt/optsrc.h"
#include "common/ut/clmisc.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsopt.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optdisp.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/opt/optspec.h"
#include "common/opt/optvalid.h"
#include "common/unx/pssec.h"
#include "common/ut/hooks.h"
#include "common/ut/pattern.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

// Fills an options object from the environment and the option files. optProcessOptions sets the
// source flag and picks a reader; the readers open their file, split each line into keyword and
// rest, and pass it to optValidateOption until a statement fails, when the error record tells
// where. The validation mode in the private data says which file is being read. The environment
// step comes before the system file, which is looked for in vr_dir. The user file also comes
// first, since its reader starts by setting the defaults and its node name outranks the system
// file's.
const char *gStrOSAnyMatch = "*";
const char *gStrOSExactMatch = "?";

namespace {

constexpr const char *defaultDir = "/usr/zoma";
constexpr const char *defaultUserFile = "/usr/zoma/vrk.opt";
constexpr const char *defaultApiUserFile = "/usr/zoma/api/vrk.opt";

bool isApi(const optionObject *object) { return object->privP->clitype == CLIENT_API; }


// "/var/log/" becomes "/var/log", so that joining a file name with "/" does not double the slash.
// A lone "/" is kept, because an empty directory would make the joined name relative.
void stripOneSlash(char *text)
{
    size_t n = strlen(text);
    if (n > 1 && text[n - 1] == '/') text[n - 1] = '\0';
}

// Client types whose readers follow INCLEXCL at once and whose DOMAIN gets the local file systems.
bool readsInclExcl(uint32_t clitype)
{
    return clitype == CLIENT_BACKUP || clitype == CLIENT_GUIBACKUP || clitype == CLIENT_SPACEMGT ||
           clitype == CLIENT_API || clitype == CLIENT_DIAGENT;
}
// Differs from the set above in leaving out CLIENT_API: that client follows INCLEXCL, but the
// local file systems are not added to its domain.
bool addsLocalDomain(uint32_t clitype)
{
    return clitype == CLIENT_BACKUP || clitype == CLIENT_GUIBACKUP || clitype == CLIENT_SPACEMGT ||
           clitype == CLIENT_DIAGENT;
}

// The dump of the options under CONFIG. It is made in memory and written line by line through the trace's
// output step, which keeps a ring file within its maximum; written to the trace stream itself it would not.
void traceDump(optionObject *object, unsigned msgno)
{
    if (!Trace[TR_CONFIG]) return;
    trNlsPrintf(__FILE__, __LINE__, msgno);
    if (!trGet()) return;
    char *text = nullptr;
    size_t size = 0;
    FILE *memory = open_memstream(&text, &size);
    if (!memory) return;
    optPrintOptions(object, memory);
    // text and size are only dependable once the stream has been flushed or closed, so this has to
    // come before the loop. The buffer then belongs to this function, which frees it at the end.
    fclose(memory);
    std::string line;
    for (size_t at = 0; text && at < size; at += line.size()) {
        const char *end = static_cast<const char *>(memchr(text + at, '\n', size - at));
        // The newline stays with its line. A last piece without one is taken up to the end of the
        // buffer, so line is never empty and the loop advances.
        line.assign(text + at, end ? static_cast<size_t>(end - (text + at)) + 1 : size - at);
        trOutPlain(line.c_str());
    }
    free(text);
}

// One line of an option file.
struct optLine {
    char text[OPT_LINE_MAX + 1];
    bool tooLong;
    bool hasZero;
};

// Reads the next line (without its newline) -> false at the end of the file. A line longer than OPT_LINE_MAX is
// consumed whole and flagged, so its rest is never taken for a statement of its own.
bool readLine(FILE *stream, optLine *line)
{
    size_t n = 0;
    int c;
    bool any = false;
    line->tooLong = line->hasZero = false;
    while ((c = getc(stream)) != EOF) {
        // Set even for an empty line, so only a read that meets the end of the file at once
        // returns false. A last line without a newline is still delivered.
        any = true;
        if (c == '\n') break;
        // The byte is stored too, so string functions see the text end there. The flag lets the
        // callers refuse the line where they would otherwise act on its first part.
        if (c == '\0') line->hasZero = true;
        if (n < OPT_LINE_MAX) line->text[n++] = static_cast<char>(c);
        else line->tooLong = true;
    }
    line->text[n] = '\0';
    return any;
}

// The keyword of a line (upper-cased) and the rest of the line after it.
char *splitKeyword(char *text, char *keyword)
{
    char *p = text;
    GetToken(&p, keyword);
    nls.StrUpper(keyword);
    return p;
}

// An empty keyword is a blank line, which the readers pass over like a comment.
bool isComment(const char *keyword) { return keyword[0] == '\0' || keyword[0] == '*'; }

// Fills the error record for a statement; a password value never goes into it in the clear.
void noteStatement(optError *error, const char *keyword, const char *line, uint32_t lineNumber)
{
    if (!error) return;
    utCopyText(error->keyword, keyword);
    if (optGetOptionId(keyword) == OPT_PASSWORD) {
        // Five bytes are kept free for the " ****" appended next; the closing zero is already
        // counted in the shortened size.
        utCopyText({error->line, sizeof error->line - 5}, keyword);
        strcat(error->line, " ****");
    } else {
        utCopyText(error->line, line);
    }
    error->lineNumber = lineNumber;
}

uint8_t storeSource(const optionObject *object)
{
    // Statements read while no source has been set count as coming from a file, so the server's
    // defaults will not replace them.
    uint8_t source = object->privP->source;
    return source == OPT_SRC_NONE ? static_cast<uint8_t>(OPT_SRC_FILE) : source;
}

// The reading loop shared by the user, update and include/exclude readers. followInclExcl: an INCLEXCL statement
// is followed at once by reading the include/exclude file. noteAll: the error record is filled before every
// statement (else only for the failing one).
// The include/exclude index lives while statements are read (optinex.h).
struct InExIndexScope {
    optionObject *object;
    explicit InExIndexScope(optionObject *o) : object(o) { optInExIndexBegin(o); }
    // Ends the index on each way out of the reading function, including the early returns on an
    // error.
    ~InExIndexScope() { optInExIndexEnd(object); }
    InExIndexScope(const InExIndexScope &) = delete;
    InExIndexScope &operator=(const InExIndexScope &) = delete;
};

int readStatements(optionObject *object, FILE *stream, const char *fileName, optError *error, bool followInclExcl,
                   bool noteAll, bool yieldEach)
{
    // Scopes can nest: an INCLEXCL statement met in the loop leads to optProcIEFile, which comes
    // back into this function while the outer scope is still open.
    InExIndexScope index(object);
    optLine line;
    char keyword[OPT_TOKEN_SIZE];
    uint32_t lineNumber = 0;
    while (readLine(stream, &line)) {
        ++lineNumber;
        char *rest = splitKeyword(line.text, keyword);
        char statementKeyword[OPT_TOKEN_SIZE];
        // Kept because validation gets keyword as a writable buffer, while the INCLEXCL test and
        // the error record below need the word as it was read.
        strcpy(statementKeyword, keyword);
        if (noteAll) noteStatement(error, keyword, line.text, lineNumber);
        // An overlong line, or one with a zero byte, is refused even if it begins with '*'.
        if (isComment(keyword) && !line.tooLong && !line.hasZero) continue;
        int rc;
        if (line.tooLong || line.hasZero) {
            TRACE(TR_CONFIG, "%s(%u): line %s refused\n", fileName ? fileName : "", lineNumber,
                  line.tooLong ? "too long" : "with a zero byte");
            rc = RC_INVALID_OPTION;
        } else {
            rc = optValidateOption(object, rest, keyword, lineNumber, 1, storeSource(object));
            // The file is read at the point where the statement stands, so its entries are
            // processed before the statements that follow. The name comes from inclExcl, which
            // validation has to fill first.
            if (rc == RC_OK && followInclExcl && optGetOptionId(statementKeyword) == OPT_INCLEXCL &&
                object->optP->inclExcl)
                rc = optProcIEFile(object, error, 0);
        }
        if (rc != RC_OK) {
            // A name already present is kept. It may be that of the include/exclude file, where
            // the failure really happened.
            if (error && !error->fileName[0] && fileName) utCopyText(error->fileName, fileName);
            if (!noteAll) noteStatement(error, statementKeyword, line.text, lineNumber);
            return rc;
        }
        // Asked for by the include/exclude reader only: SwitchProcess is called after each
        // accepted statement, but not after comments.
        if (yieldEach) SwitchProcess(0);
    }
    return RC_OK;
}

bool followsInclExcl(const optionObject *object) { return readsInclExcl(object->privP->clitype); }

// Opens a file of statements; for reading only a regular file is taken (clmOpenRegularFile).
FILE *openStatements(const char *path, const char *mode)
{
    // Modes other than "r" go straight to fopen, without the check for a regular file.
    if (strcmp(mode, "r") != 0) return fopen(path, mode);
    return clmOpenRegularFile(path);
}

// A file that could not be opened but exists is no regular file: the user is told why it is not read.
void tellNotRegular(const char *path)
{
    struct stat st {};
    // A missing file, or a regular one that could not be opened, brings no message here; the
    // caller's return code has to report those.
    if (path && path[0] && stat(path, &st) == 0 && !S_ISREG(st.st_mode)) nlfprintf(stderr, 1158, path);
}

} // namespace

// For an API client, values already in the object win over the VRKI_ variables; other clients take
// theirs from the VRK_ variables alone. The directory falls back to defaultDir, and the language
// and error log paths are then derived from the directories chosen.
int optEnvVarInitialize(optionObject *object, const char *)
{
    if (!optObjectUsable(object)) return RC_INVALID_ARG;
    clientOptions *o = object->optP;
    std::vector<char> dir, config, log;
    // Copies the value, since it may come from the very field that is written later. Null and
    // empty text both leave the vector empty, so empty() is the one test for "not given".
    auto take = [](std::vector<char> &to, const char *value) {
        if (value && value[0]) to.assign(value, value + strlen(value) + 1);
    };
    if (!isApi(object)) {
        take(dir, getenv("VRK_DIR"));
        take(config, getenv("VRK_CONFIG"));
        take(log, getenv("VRK_LOG"));
    } else {
        take(dir, o->vr_dir[0] ? o->vr_dir : getenv("VRKI_DIR"));
        if (dir.empty()) psGetApiPath();
        if (o->vr_config[0]) {
            take(config, o->vr_config);
        } else {
            take(config, getenv("VRKI_CONFIG"));
            // Saved in the object because optOpenUserOptionFile and optProcUserOptions look there
            // for the file an API client has named.
            if (!config.empty()) utCopyText(o->vr_config, config.data());
        }
        take(log, o->vr_log[0] ? o->vr_log : getenv("VRKI_LOG"));
    }
    if (Trace[TR_CONFIG]) trNlsPrintf(__FILE__, __LINE__, 21312);
    if (dir.empty()) {
        utCopyText(o->vr_dir, defaultDir);
    } else {
        if (Trace[TR_CONFIG]) trNlsPrintf(__FILE__, __LINE__, 21314, dir.data());
        utCopyText(o->vr_dir, dir.data());
        stripOneSlash(o->vr_dir);
    }
    char name[sizeof o->language];
    char file[] = "vrcameng.txt";
    nls.StrLower(file);
    if (optBuildFullName(object, o->vr_dir, file, "/", name, sizeof name) == RC_OK)
        memcpy(o->language, name, sizeof o->language);
    if (!log.empty()) {
        if (Trace[TR_CONFIG]) trNlsPrintf(__FILE__, __LINE__, 21315, log.data());
        utCopyText(o->vr_log, log.data());
        stripOneSlash(o->vr_log);
    } else if (!dir.empty()) {
        // Only a directory that was named also serves for the logs. When vr_dir holds just the
        // default, vr_log stays empty.
        utCopyText(o->vr_log, o->vr_dir);
    } else {
        o->vr_log[0] = '\0';
    }
    char logFile[sizeof o->error_log];
    if (!isApi(object)) utCopyText(logFile, "vrkerror.log");
    else utCopyText(logFile, o->error_log[0] ? o->error_log : "vrierror.log");
    nls.StrLower(logFile);
    char full[sizeof o->error_log];
    // With an empty vr_log the result is the bare file name, which is relative to the current
    // directory. If the path does not fit, error_log keeps its old value.
    if (optBuildFullName(object, o->vr_log, logFile, "/", full, sizeof full) == RC_OK)
        memcpy(o->error_log, full, sizeof o->error_log);
    return RC_OK;
}

int optEnvVarInit(optionObject *object) { return optEnvVarInitialize(object, nullptr); }
int optNwEnvVarInit(optionObject *object, const char *name) { return optEnvVarInitialize(object, name); }

FILE *optOpenUserOptionFile(optionObject *object, char *path, const char *mode)
{
    if (!optObjectUsable(object) || !path || !mode) return nullptr;
    if (!path[0]) {
        const char *name = isApi(object)
                               ? (object->optP->vr_config[0] ? object->optP->vr_config : getenv("VRKI_CONFIG"))
                               : getenv("VRK_CONFIG");
        const char *fallback = isApi(object) ? defaultApiUserFile : defaultUserFile;
        // The chosen name is written back, so a path passed in empty must be a buffer of
        // OPT_PATH_LEN bytes. The callers use it afterwards for messages and the error record.
        utCopyText({path, OPT_PATH_LEN}, name && name[0] ? name : fallback);
    }
    TRACE(TR_CONFIG, "optOpenUserOptionFile(): Opening user options file '%s' .\n", path);
    return openStatements(path, mode);
}

FILE *optOpenSystemOptionFile(optionObject *object, char *path, const char *mode)
{
    if (!optObjectUsable(object) || !path || !mode) return nullptr;
    // A path from the caller is used as it is. Only an empty one is replaced by vrk.sys in vr_dir,
    // and only then does a failure leave a trace message here.
    if (path[0]) return openStatements(path, mode);
    char name[OPT_PATH_LEN];
    if (optBuildFullName(object, object->optP->vr_dir, "vrk.sys", "/", name, sizeof name) != RC_OK) return nullptr;
    utCopyText({path, OPT_PATH_LEN}, name);
    FILE *stream = openStatements(path, mode);
    if (!stream && Trace[TR_CONFIG]) trNlsPrintf(__FILE__, __LINE__, 21301, path);
    return stream;
}

int optProcessOptions(optionObject *object, uint32_t source, char *path, uint8_t sourceFlag, optError *error)
{
    if (!object || !object->privP || !error) return RC_INVALID_ARG;
    // The flag is set for the length of this call, as storeSource reads it for each statement.
    // Every way out below puts the old value back.
    uint8_t savedSource = object->privP->source;
    object->privP->source = sourceFlag;
    if (path && path[0]) utCopyText(error->fileName, path);
    // The path chosen is left in the caller's 1280-byte buffer when one is given.
    char own[OPT_PATH_LEN] = "";
    // The openers write the path they chose into this buffer, so there has to be one even if the
    // caller gave none.
    char *work = path ? path : own;
    int rc;
    switch (source) {
    case OPT_SOURCE_COMBINED:
        // This mode is what makes optProcOptions follow INCLEXCL. The other readers set their mode
        // themselves.
        optSetValidMode(object, VALID_COMBINED);
        rc = optProcOptions(object, error, work);
        break;
    case OPT_SOURCE_USER: rc = optProcUserOptions(object, error, work); break;
    case OPT_SOURCE_SYSTEM: rc = optProcSysOptions(object, error, work); break;
    case OPT_SOURCE_UPDATE: rc = optProcUpdateOptions(object, error, work); break;
    default: object->privP->source = savedSource; return static_cast<int>(RC_INVALID_ARG);
    }
    // Reached with an empty name when the caller left the choice of file to the opener; the record
    // then names the file chosen.
    if (!error->fileName[0]) utCopyText(error->fileName, work);
    error->rc = static_cast<uint32_t>(rc);
    object->privP->source = savedSource;
    return rc;
}

int optProcOptions(optionObject *object, optError *error, char *path)
{
    // Must stay first, as everything set below and read from the file goes on top of the defaults.
    int rc = optSetOptionDefaults(object, 0);
    if (rc != RC_OK) return rc;
    clientOptions *o = object->optP;
    utCopyText(o->schedLogName, "vrksched.log");
    gStrOSAnyMatch = "*";
    gStrOSExactMatch = "?";
    utCopyText(o->netbiosName, "ZOMA");
    traceDump(object, 21304);
    mxSetSpecialChars(MX_UNIX_CHARS, &object->privP->specialChars);
    object->privP->gotSpecChars = 1;
    if (object->privP->clitype != CLIENT_ADMIN) {
        char host[OPT_NAME_LEN] = "";
        // One byte is held back and zeroed by hand because gethostname need not terminate a name
        // it had to cut. The upper-cased host name becomes the node name unless a statement
        // changes it; in VALID_USER mode a statement repeating it gets RC_OPT_NODENAME_SAME.
        if (gethostname(host, sizeof host - 1) == 0) {
            host[sizeof host - 1] = '\0';
            nls.StrUpper(host);
            utCopyText(o->machineName, host);
        }
    }
    FILE *stream = optOpenUserOptionFile(object, path, "r");
    if (!stream) {
        tellNotRegular(path);
        if (error) utCopyText(error->fileName, path);
        return RC_OPT_FILE_OPEN;
    }
    // In VALID_USER mode an INCLEXCL statement is validated, but its file is not read at this
    // point.
    bool follow = object->privP->validMode == VALID_COMBINED && followsInclExcl(object);
    rc = readStatements(object, stream, path, error, follow, true, false);
    fclose(stream);
    if (rc != RC_OK) return rc;
    traceDump(object, 21306);
    return RC_OK;
}

bool optSampleOf(const char *optionFile, char *sample, size_t size)
{
    if (!optionFile || !*optionFile || !sample || size == 0) return false;
    // A name that had to be cut could belong to another file, so it is not looked up.
    // "/usr/zoma/vrk.opt" leads to "/usr/zoma/vrk.opt.smp".
    if (static_cast<size_t>(snprintf(sample, size, "%s.smp", optionFile)) >= size) return false;
    struct stat st {};
    return stat(sample, &st) == 0 && S_ISREG(st.st_mode);
}

int optProcUserOptions(optionObject *object, optError *error, char *path)
{
    if (!optObjectUsable(object)) return RC_INVALID_ARG;
    optSetValidMode(object, VALID_USER);
    int rc = optProcOptions(object, error, path);
    if (rc != RC_OPT_FILE_OPEN) return rc;
    if (error) utCopyText(error->fileName, path);
    // The user file is optional. Failing to open it is an error only if the configuration setting
    // names a file; otherwise the defaults stand and the result is RC_OK.
    const char *named = isApi(object) ? object->optP->vr_config : getenv("VRK_CONFIG");
    return named && named[0] ? static_cast<int>(RC_OPT_FILE_OPEN) : static_cast<int>(RC_OK);
}

namespace {

// The options accepted in the system file before its first SERVERNAME line. Others there are
// refused with RC_OPT_NOT_GLOBAL, so a new global option must be added here too.
constexpr uint16_t globalOptions[] = {
    OPT_DEFAULTSERVER,     OPT_MIGRATESERVER,    OPT_BACKUPSERVER,     OPT_ARCHIVESERVER,    OPT_CHECKTHRESHOLDS,
    OPT_RECONCILEINTERVAL, OPT_MAXTHRESHOLDPROC, OPT_MAXRECONCILEPROC, OPT_MINRECALLDAEMONS, OPT_MAXRECALLDAEMONS,
    OPT_MIGFILEEXPIRATION, OPT_MINMIGFILESIZE,   OPT_OVERLAPRECALL,    OPT_KERNELMESSAGES};

bool isGlobalOption(uint16_t id)
{
    for (uint16_t g : globalOptions)
        if (g == id) return true;
    return false;
}

// The stanza name of a SERVERNAME line (upper case) -> false when it is empty or longer than 64 characters.
bool stanzaName(char *rest, char *name)
{
    GetToken(&rest, name);
    nls.StrUpper(name);
    size_t n = strlen(name);
    return n > 0 && n < OPT_NAME_LEN;
}

// Hands rc back unchanged, so a caller can record the line and return in one statement. Unlike
// readStatements, it replaces a file name already in the record.
int refuseLine(optError *error, const char *path, const char *keyword, const optLine &line, uint32_t lineNumber, int rc)
{
    noteStatement(error, keyword, line.text, lineNumber);
    if (error && path) utCopyText(error->fileName, path);
    return rc;
}

// Reads the options before the first stanza and settles which server is wanted. The SERVERNAME
// line that ends this part is consumed, so the caller has to rewind to consider that stanza.
int sysGlobalPart(optionObject *object, FILE *stream, const char *path, optError *error, bool *sawStanza)
{
    clientOptions *o = object->optP;
    optLine line;
    char keyword[OPT_TOKEN_SIZE];
    char name[OPT_TOKEN_SIZE];
    uint32_t lineNumber = 0;
    *sawStanza = false;
    while (readLine(stream, &line)) {
        ++lineNumber;
        char *rest = splitKeyword(line.text, keyword);
        noteStatement(error, keyword, line.text, lineNumber);
        if (line.tooLong || line.hasZero) return refuseLine(error, path, keyword, line, lineNumber, RC_INVALID_OPTION);
        if (isComment(keyword)) continue;
        uint16_t id = optGetOptionId(keyword);
        if (id == OPT_SERVERNAME) {
            // Applied only now, when all global options are known, and only to names still empty.
            // For a client other than CLIENT_SPACEMGT with no name set, DEFAULTSERVER A and
            // BACKUPSERVER B give serverName B and migrateServerName A.
            if (!o->serverName[0] && o->defaultServerName[0]) utCopyText(o->serverName, o->defaultServerName);
            if (!o->migrateServerName[0] && o->defaultServerName[0])
                utCopyText(o->migrateServerName, o->defaultServerName);
            // Without a default, the first stanza in the file becomes the migration server.
            if (!o->migrateServerName[0]) {
                if (!stanzaName(rest, name)) {
                    utCopyText(error->keyword, name);
                    return refuseLine(error, path, name, line, lineNumber, RC_INVALID_OPTION);
                }
                utCopyText(o->migrateServerName, name);
            }
            *sawStanza = true;
            return RC_OK;
        }
        if (!isGlobalOption(id)) return refuseLine(error, path, keyword, line, lineNumber, RC_OPT_NOT_GLOBAL);
        char statementKeyword[OPT_TOKEN_SIZE];
        strcpy(statementKeyword, keyword);
        int rc = optValidateOption(object, rest, keyword, lineNumber, 1, storeSource(object));
        if (rc != RC_OK) return refuseLine(error, path, statementKeyword, line, lineNumber, RC_INVALID_OPTION);
        bool spaceMgt = object->privP->clitype == CLIENT_SPACEMGT;
        // Both statements fill serverName only while it is empty, so the one that comes first in
        // the file decides. A space management client takes its name from neither.
        if (id == OPT_BACKUPSERVER && !o->serverName[0] && !spaceMgt) utCopyText(o->serverName, o->backupServerName);
        if (id == OPT_ARCHIVESERVER && !o->serverName[0] && !o->backupServerName[0] && !spaceMgt)
            utCopyText(o->serverName, o->archiveServerName);
    }
    return RC_OK;
}

} // namespace

int optProcSysOptions(optionObject *object, optError *error, char *path)
{
    if (!optObjectUsable(object)) return RC_INVALID_ARG;
    clientOptions *o = object->optP;
    FILE *stream = optOpenSystemOptionFile(object, path, "r");
    if (!stream) {
        tellNotRegular(path);
        if (error) utCopyText(error->fileName, path);
        return RC_OPT_FILE_OPEN;
    }
    // The failure exits put this mode back. After success the mode is VALID_USER, whatever it was
    // before.
    uint32_t savedMode = object->privP->validMode;
    optSetValidMode(object, VALID_SYSTEM);
    bool sawStanza = false;
    int rc = sysGlobalPart(object, stream, path, error, &sawStanza);
    // The file holds no SERVERNAME line at all. A file with stanzas but without the wanted one is
    // reported further down with the same code.
    if (rc == RC_OK && !sawStanza) {
        if (error) {
            utCopyText(error->keyword, o->serverName);
            utCopyText(error->fileName, path);
        }
        rc = RC_OPT_NO_STANZA;
    }
    if (rc != RC_OK) {
        fclose(stream);
        object->privP->validMode = savedMode;
        return rc;
    }

    // Find the stanza: the first one when no server is named, else the one of that name.
    rewind(stream);
    optLine line;
    char keyword[OPT_TOKEN_SIZE];
    char name[OPT_TOKEN_SIZE];
    // Counting starts again with the rewound file, so that reported numbers still fit its lines.
    uint32_t lineNumber = 0;
    bool found = false;
    while (!found && readLine(stream, &line)) {
        ++lineNumber;
        char *rest = splitKeyword(line.text, keyword);
        // Bad lines are passed over during the search, so a fault in another server's stanza does
        // not stop this client. The chosen stanza's body is checked strictly below.
        if (line.tooLong || line.hasZero || isComment(keyword) || optGetOptionId(keyword) != OPT_SERVERNAME) continue;
        if (!stanzaName(rest, name)) {
            rc = refuseLine(error, path, keyword, line, lineNumber, RC_INVALID_OPTION);
            if (error) utCopyText(error->keyword, name);
            fclose(stream);
            object->privP->validMode = savedMode;
            return rc;
        }
        // name is in upper case and the comparison is exact, so serverName has to be in upper case
        // as well to be found.
        if (!o->serverName[0] || strcmp(name, o->serverName) == 0) found = true;
    }
    if (!found) {
        if (error) {
            utCopyText(error->keyword, o->serverName);
            utCopyText(error->fileName, path);
            // No single line is at fault, so the record must not keep the one left by the global
            // part.
            error->lineNumber = 0;
            error->line[0] = '\0';
        }
        fclose(stream);
        object->privP->validMode = savedMode;
        return RC_OPT_NO_STANZA;
    }
    // Happens when neither the caller nor the global options named a server: the client then
    // belongs to the first stanza.
    if (!o->serverName[0]) utCopyText(o->serverName, name);

    // The stanza body, up to the next SERVERNAME line.
    bool follow = followsInclExcl(object);
    InExIndexScope index(object);
    while (readLine(stream, &line)) {
        ++lineNumber;
        char *rest = splitKeyword(line.text, keyword);
        noteStatement(error, keyword, line.text, lineNumber);
        if (line.tooLong || line.hasZero) {
            rc = refuseLine(error, path, keyword, line, lineNumber, RC_INVALID_OPTION);
            break;
        }
        if (isComment(keyword)) continue;
        uint16_t id = optGetOptionId(keyword);
        // The next stanza begins. rc is still RC_OK here, because any failure has already left the
        // loop.
        if (id == OPT_SERVERNAME) break;
        rc = optValidateOption(object, rest, keyword, lineNumber, 1, storeSource(object));
        // Unlike the user file, the system file has its include/exclude file followed for these
        // client types in any mode.
        if (rc == RC_OK && follow && id == OPT_INCLEXCL && o->inclExcl) rc = optProcIEFile(object, error, 0);
        if (rc != RC_OK) {
            if (error && !error->fileName[0]) utCopyText(error->fileName, path);
            break;
        }
    }
    fclose(stream);
    if (rc != RC_OK) {
        object->privP->validMode = savedMode;
        return rc;
    }
    // Tested after the whole stanza, as the address may stand anywhere in it. An address already
    // set by an earlier source satisfies the test too.
    if (!o->tcpServerAddr[0]) {
        if (error) utCopyText(error->fileName, path);
        object->privP->validMode = savedMode;
        return RC_OPT_NO_SERVER_ADDR;
    }
    if (addsLocalDomain(object->privP->clitype) && (!o->domainList || object->privP->gotAllLocal)) {
        DomainEntry *last = o->domainList;
        while (last && last->next) last = last->next;
        // Marks the end of the explicitly named domains before optGetLocalFS runs; null means that
        // there were none.
        object->privP->LastNotAllLocal = last;
        rc = optGetLocalFS(object);
        if (rc != RC_OK) {
            object->privP->validMode = savedMode;
            return rc;
        }
        object->privP->localAdded = 1;
    }
    traceDump(object, 21303);
    optSetValidMode(object, VALID_USER);
    return RC_OK;
}

int optProcUpdateOptions(optionObject *object, optError *error, char *path)
{
    if (!optObjectUsable(object)) return RC_INVALID_ARG;
    // An update goes on top of the current options, without a reset to the defaults. INCLEXCL is
    // not followed, and a file that cannot be opened is always an error here.
    optSetValidMode(object, VALID_USER);
    traceDump(object, 21304);
    FILE *stream = optOpenUserOptionFile(object, path, "r");
    if (!stream) {
        tellNotRegular(path);
        if (error) utCopyText(error->fileName, path);
        return RC_OPT_FILE_OPEN;
    }
    int rc = readStatements(object, stream, path, error, false, true, false);
    fclose(stream);
    if (rc != RC_OK) return rc;
    traceDump(object, 21306);
    return RC_OK;
}

int optProcIEFile(optionObject *object, optError *error, uint32_t second)
{
    if (!optObjectUsable(object)) return RC_INVALID_ARG;
    clientOptions *o = object->optP;
    // This function is usually called while another file is being read, so the reader's mode has
    // to be restored on success and on failure, or its remaining statements would be validated
    // under the wrong one.
    uint32_t savedMode = object->privP->validMode;
    const char *source = second == 1 ? o->dfsInclExcl : o->inclExcl;
    optSetValidMode(object, second == 1 ? VALID_DFSINCLEXCL : VALID_INCLEXCL);
    char name[OPT_PATH_LEN];
    utCopyText(name, source);
    size_t n = strlen(name);
    if (n && name[n - 1] == '\n') name[n - 1] = '\0';
    FILE *stream = name[0] ? openStatements(name, "r") : nullptr;
    if (!stream) {
        tellNotRegular(name);
        if (Trace[TR_CONFIG]) trNlsPrintf(__FILE__, __LINE__, 21302, name);
        object->privP->validMode = savedMode;
        if (error) utCopyText(error->fileName, name);
        return RC_OPT_IEFILE_OPEN;
    }
    // readStatements fills in a file name only when there is none. Cleared here, the record names
    // the include/exclude file if a statement in it fails, and not the option file that led to it.
    if (error) error->fileName[0] = '\0';
    // followInclExcl is false, so an INCLEXCL statement inside this file cannot start another
    // round of reading.
    int rc = readStatements(object, stream, name, error, false, false, true);
    fclose(stream);
    object->privP->validMode = savedMode;
    return rc;
}

int optCheckUser(optionObject *object)
{
    if (!optObjectUsable(object) || !(object->privP->environment & ENV_PLATFORM)) return RC_INVALID_ARG;
    uint32_t t = object->privP->clitype;
    clientOptions *o = object->optP;
    // The lists restrict only the backup, GUI backup and diagnostic clients, and never root. With
    // neither list set everyone is admitted.
    if ((t != CLIENT_BACKUP && t != CLIENT_GUIBACKUP && t != CLIENT_DIAGENT) || getuid() == 0 ||
        (!o->users && !o->groups))
        return RC_OPT_USER_OK;
    auto listed = [](const char *list, const char *name) {
        // Room for the name, a blank on each side and the zero. The blanks keep "ann" from
        // matching inside "joanne"; they also mean that the list must have a blank before its
        // first name and after its last.
        std::vector<char> key(strlen(name) + 3);
        snprintf(key.data(), key.size(), " %s ", name);
        return strstr(list, key.data()) != nullptr;
    };
    char name[ID_NAME_SIZE];
    if (o->users && GetSingleIDName(getuid(), name, ID_KIND_USER) == RC_OK && listed(o->users, name))
        return RC_OPT_USER_OK;
    // Reached when the user list is absent or did not match. Without a group list nothing is left
    // that could admit the user.
    if (!o->groups) return RC_OPT_USER_DENIED;
    gid_t groups[17];
    groups[0] = getgid();
    int more = getgroups(16, groups + 1);
    // A failed call leaves just the real group in groups[0] to be checked. The supplementary
    // groups start at index 1, hence the loop's i <= more.
    if (more < 0) more = 0;
    for (int i = 0; i <= more; ++i)
        if (GetSingleIDName(groups[i], name, ID_KIND_GROUP) == RC_OK && listed(o->groups, name)) return RC_OPT_USER_OK;
    return RC_OPT_USER_DENIED;
}

int optGetLanguage(char *abbreviation)
{
    if (!abbreviation) return 0;
    memset(abbreviation, 0, OPT_LANGABBREV_LEN);
    // The answer when the file has no LANGUAGE statement, and also what the caller finds in the
    // buffer after an early return of 0.
    strcpy(abbreviation, "ameng");
    optionObject *object = new_optionObject(CLIENT_BACKUP, nullptr);
    if (!object) return 0;
    char path[OPT_PATH_LEN] = "";
    FILE *stream = nullptr;
    // A temporary options object is enough for this look ahead. The empty path makes the opener
    // pick the configured or default user file, and the object is deleted on both ways out.
    if (optEnvVarInit(object) != RC_OK || !(stream = optOpenUserOptionFile(object, path, "r"))) {
        delete_optionObject(object);
        return 0;
    }
    bool found = false;
    optLine line;
    char keyword[OPT_TOKEN_SIZE];
    char token[OPT_TOKEN_SIZE];
    while (readLine(stream, &line)) {
        // Skipped and not refused, as reporting bad lines is left to the real reading of the file.
        if (line.tooLong || line.hasZero) continue;
        char *rest = splitKeyword(line.text, keyword);
        if (isComment(keyword) || !optSTAbbrev(object->shTabP, keyword, OPT_LANGUAGE)) continue;
        GetToken(&rest, token);
        found = true;
        // The loop runs on to the end of the file, so with several LANGUAGE statements the last
        // one is looked up last.
        optLangToken2Abbrev(token, abbreviation, 0);
    }
    fclose(stream);
    delete_optionObject(object);
    // 0 only if a statement was found and the buffer is empty after the lookup; without a
    // statement the default counts as success.
    return found && !abbreviation[0] ? 0 : 1;
}

int optReadOptionStream(optionObject *object, FILE *stream, const char *fileName, optError *error)
{
    if (!optObjectUsable(object) || !stream) return RC_INVALID_ARG;
    // The stream stays open and remains the caller's to close. The validation mode is used as the
    // caller left it, and INCLEXCL is not followed.
    return readStatements(object, stream, fileName, error, false, true, false);
}
