// Command table and command-line parser of vrkc. The tables are constant; a line is parsed in place in
// vrkcCB's line buffer, so operands point into it until the next parse.
#include "client/comclc/clcparse.h"
#include "client/comclc/clcmain.h"
#include "client/comclc/cledit.h"
#include "client/comclc/clerrmsg.h"
#include "client/comclc/clprompt.h"
#include "client/comclc/clutil.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/opt/opttable.h"
#include "common/opt/optvalid.h"
#include "common/ut/dates.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The options accepted with every command. Keywords of other platforms that the option table does not know
// are refused before this list is consulted.
constexpr uint16_t commonOpts[] = {OPT_COMMMETHOD,
                                   OPT_COMPRESSION,
                                   OPT_COMPRESSALWAYS,
                                   OPT_CPICBUFFERSIZE,
                                   OPT_CPICMODENAME,
                                   OPT_DATEFORMAT,
                                   OPT_DOMAIN,
                                   OPT_ERRORLOGNAME,
                                   OPT_EDITOR,
                                   OPT_ERRORLOGRETENTION,
                                   OPT_EVENTLOGGING,
                                   OPT_FILESPACE,
                                   OPT_FOLLOWSYMBOLIC,
                                   OPT_ARCHSYMLINKASFILE,
                                   OPT_IPXBUFFERSIZE,
                                   OPT_IPXSERVERADDRESS,
                                   OPT_IPXSOCKET,
                                   OPT_LANADAPTER,
                                   OPT_LANGUAGE,
                                   OPT_LARGECOMMBUFFERS,
                                   OPT_MACHINENAME,
                                   OPT_MAXCMDRETRIES,
                                   OPT_NAMEDPIPENAME,
                                   OPT_NETBIOSBUFFERSIZE,
                                   OPT_NETBIOSNAME,
                                   OPT_NETBIOSSERVERNAME,
                                   OPT_NETBIOSTIMEOUT,
                                   OPT_NFSTIMEOUT,
                                   OPT_NODENAME,
                                   OPT_CMD_NOTRACE,
                                   OPT_NUMBERFORMAT,
                                   OPT_NWUSER,
                                   OPT_OPTFILE,
                                   OPT_PARTNERLUNAME,
                                   OPT_PASSWORD,
                                   OPT_PASSWORDACCESS,
                                   OPT_POSTNSCHEDULECMD,
                                   OPT_POSTSCHEDULECMD,
                                   OPT_PRENSCHEDULECMD,
                                   OPT_PRESCHEDULECMD,
                                   OPT_QUERYSCHEDPERIOD,
                                   OPT_QUIET,
                                   OPT_RETRYPERIOD,
                                   OPT_SCHEDCOMPLETEACTION,
                                   OPT_SCHEDLOGNAME,
                                   OPT_SCHEDLOGRETENTION,
                                   OPT_SCHEDMODE,
                                   OPT_SCHEDRUNS,
                                   OPT_SCROLLLINES,
                                   OPT_SCROLLPROMPT,
                                   OPT_SERVERNAME,
                                   OPT_SYMBOLICDESTINATION,
                                   OPT_TAPEPROMPT,
                                   OPT_TCPBUFFSIZE,
                                   OPT_TCPCLIENTADDRESS,
                                   OPT_TCPCLIENTPORT,
                                   OPT_TCPPORT,
                                   OPT_TCPSERVERADDRESS,
                                   OPT_TCPWINDOWSIZE,
                                   OPT_TESTFLAGS,
                                   OPT_TIMEFORMAT,
                                   OPT_TFLAGS,
                                   OPT_TPNAME,
                                   OPT_TRACEFILE,
                                   OPT_TRACEFLAGS,
                                   OPT_TRACEMAX,
                                   OPT_TXNBYTELIMIT,
                                   OPT_USELARGEBUFFERS,
                                   OPT_USEUNCNAMES,
                                   OPT_VERBOSE,
                                   OPT_VIRTUALMOUNTPOINT,
                                   OPT_VIRTUALNODENAME,
                                   OPT_VIRTUALROOTUSER,
                                   0};

// Options that LOOP mode refuses: they would change the server or node under an open session.
constexpr uint16_t loopRefusedOpts[] = {
    OPT_MACHINENAME, OPT_NODENAME, OPT_SERVERNAME, OPT_TCPPORT, OPT_TCPSERVERADDRESS, OPT_COMMMETHOD, 0};

// PASSWORD may be abbreviated to three letters on the command line.
constexpr unsigned kPasswordAbbrev = 3;

// A text of the command line as messages show it: passwords as asterisks (valid until the next call).
const char *shown(const char *text)
{
    static char hidden[CLC_LINE_SIZE];
    return utHidePasswords(text, hidden, sizeof hidden, kPasswordAbbrev);
}

bool inList(const uint16_t *list, uint16_t id)
{
    for (; list && *list; ++list)
        if (*list == id) return true;
    return false;
}

struct persistentOptions_t {
    int32_t replace;
    int32_t subdir;
    uint32_t scrollPrompt;
    int32_t scrollLines;
};
persistentOptions_t persistentoptionBlockDefault;
bool persistentBlockMade = false;

clientOptions *options() { return optionObjectP ? optionObjectP->optP : nullptr; }

void resetCommandFields(vrkcCB_t *cb)
{
    cb->cmd = CMD_NONE;
    cb->subCmd = 0;
    cb->operandCount = 0;
    cb->inactive = cb->dirsOnly = cb->filesOnly = cb->latest = cb->pick = 0;
    cb->restart = cb->detail = cb->ifNewer = cb->deleteFiles = cb->incrByDate = 0;
    cb->volInformation = cb->noPrompt = 0;
    cb->fromDateGiven = cb->toDateGiven = cb->pitDateGiven = 0;
    auto setTime = [](nfDate *d, uint8_t h, uint8_t m, uint8_t s) {
        d->hour = h;
        d->min = m;
        d->sec = s;
    };
    setTime(&cb->fromDate, 0, 0, 0);
    setTime(&cb->toDate, 23, 59, 59);
    setTime(&cb->pitDate, 23, 59, 59);
    cb->traceSelector = 'g';
    cb->preservePath = 1;
    cb->nodeName[0] = '\0';
    cb->ownerName[0] = '\0';
    if (clientOptions *o = options()) {
        if (o->archMC.mcName) VRK_FREE(o->archMC.mcName);
        o->archMC.mcName = nullptr;
    }
}

// Rules of how many operands a command takes.
enum operandRule_t { NO_OPERAND, ONE_OPERAND, TWO_OPERANDS, ONE_FILESPEC, SET_ACCESS, SET_PASSWORD, STOP, MANY };

operandRule_t operandRule(int32_t cmd, int32_t sub)
{
    switch (cmd) {
    case CMD_HELP:
    case CMD_LOOP: return NO_OPERAND;
    case CMD_SCHEDULE:
    case CMD_MACRO: return ONE_OPERAND;
    case CMD_RESTORE:
    case CMD_RETRIEVE: return TWO_OPERANDS;
    case CMD_QUERY:
        return sub == SUB_ARCHIVE || sub == SUB_BACKUP || sub == SUB_INCLEXCL || sub == SUB_SESSION || sub == SUB_TSA
                   ? ONE_FILESPEC
                   : NO_OPERAND;
    case CMD_DELETE: return sub == SUB_ARCHIVE ? ONE_FILESPEC : NO_OPERAND;
    case CMD_SET: return sub == SUB_ACCESS ? SET_ACCESS : SET_PASSWORD;
    case CMD_CANCEL:
    case CMD_RESTART: return NO_OPERAND;
    case CMD_ESCAPE: return STOP;
    default: return MANY;
    }
}

// -> true when the operand may be stored; else the messages are printed.
bool operandAccepted(operandRule_t rule, int n, const char *token)
{
    int limit = 0;
    switch (rule) {
    case NO_OPERAND:
        nlprintf(1038, token);
        nlprintf(1820, token);
        return false;
    case ONE_OPERAND: limit = 1; break;
    case TWO_OPERANDS: limit = 2; break;
    case ONE_FILESPEC: limit = 2; break;
    case SET_ACCESS: limit = 6; break;
    case SET_PASSWORD: limit = 4; break;
    case MANY: limit = 20; break;
    case STOP: return true;
    }
    if (n < limit) return true;
    nlfprintf(stderr, 1102);
    nlfprintf(stderr, 1133);
    return false;
}

// RESTORE, RETRIEVE, the QUERY sub-commands that take an operand and the commands of many operands sign on
// before their first operand is taken.
bool checksSessionFirst(operandRule_t rule, int32_t cmd)
{
    return rule == TWO_OPERANDS || rule == MANY || (rule == ONE_FILESPEC && cmd == CMD_QUERY);
}

// Copies the value of a name option (1 to 64 characters) -> false after message 1107.
bool nameValue(const char *value, char *out)
{
    size_t n = strlen(value);
    if (n < 1 || n >= CLC_NAME_SIZE) {
        nlfprintf(stderr, 1107, value);
        return false;
    }
    memcpy(out, value, n + 1);
    return true;
}

// PRESERVEPATH value -> its level, or -1.
int preservePathLevel(const char *value)
{
    char word[CLC_LINE_SIZE];
    snprintf(word, sizeof word, "%s", value);
    StrUpper(word);
    struct level_t {
        const char *name;
        uint32_t minLen;
        int level;
    };
    static constexpr level_t levels[] = {{"COMPLETE", 1, 2}, {"ALL", 3, 2},     {"PARTIAL", 1, 1}, {"SUBTREE", 3, 1},
                                         {"NONE", 1, 0},     {"FLATTEN", 4, 0}, {"NOBASE", 6, 3}};
    for (const level_t &l : levels)
        if (Abbrev(word, l.name, l.minLen)) return l.level;
    return -1;
}

// A date or time option's value that does not parse: the values it takes shown by today's date or the time
// now in the formats in force.
void reportBadMoment(const char *token, const char *value, bool date)
{
    nfDate now{};
    dateLocal(&now);
    char day[32] = "", time[32] = "";
    psDateFormat(&now, day, time);
    nlfprintf(stderr, date ? 1070 : 1059, value, token, date ? day : time);
}

// The command-only options -> 0 done, or the parse's result; *handled false for the other options.
int commandOption(vrkcCB_t *cb, uint16_t id, const char *token, const char *value, bool *handled)
{
    *handled = true;
    switch (id) {
    case OPT_CMD_ALL: cb->traceSelector = 'g'; return 0;
    case OPT_CMD_ON: cb->traceSelector = 'e'; return 0;
    case OPT_CMD_OFF: cb->traceSelector = 'f'; return 0;
    case OPT_CMD_ARCHMC: {
        if (!*value) {
            nlfprintf(stderr, 1107, value);
            return -1;
        }
        char *copy = VRK_STRDUP(value);
        if (!copy) {
            nlfprintf(stderr, 1085);
            return -1;
        }
        StrUpper(copy);
        clientOptions *o = options();
        if (o->archMC.mcName) VRK_FREE(o->archMC.mcName);
        o->archMC.mcName = copy;
        return 0;
    }
    case OPT_CMD_DELETEFILES: cb->deleteFiles = 1; return 0;
    case OPT_CMD_DETAIL: cb->detail = 1; return 0;
    case OPT_CMD_DIRSONLY: cb->dirsOnly = 1; return 0;
    case OPT_CMD_FILESONLY: cb->filesOnly = 1; return 0;
    case OPT_CMD_IFNEWER: cb->ifNewer = 1; return 0;
    case OPT_CMD_INACTIVE: cb->inactive = 1; return 0;
    case OPT_CMD_INCRBYDATE: cb->incrByDate = 1; return 0;
    case OPT_CMD_LATEST: cb->latest = 1; return 0;
    case OPT_CMD_NOPROMPT: cb->noPrompt = 1; return 0;
    case OPT_CMD_PICK: cb->pick = 1; return 0;
    case OPT_CMD_VOLINFORMATION: cb->volInformation = 1; return 0;
    case OPT_CMD_DESCRIPTION: snprintf(cb->description, sizeof cb->description, "%s", value); return 0;
    case OPT_CMD_FROMDATE:
    case OPT_CMD_TODATE:
    case OPT_CMD_PITDATE: {
        nfDate *d = id == OPT_CMD_FROMDATE ? &cb->fromDate : id == OPT_CMD_TODATE ? &cb->toDate : &cb->pitDate;
        nfDate parsed = *d;
        if (dateParse(value, &parsed) != 0) {
            reportBadMoment(token, value, true);
            return -1;
        }
        d->year[0] = parsed.year[0];
        d->year[1] = parsed.year[1];
        d->mon = parsed.mon;
        d->day = parsed.day;
        (id == OPT_CMD_FROMDATE ? cb->fromDateGiven : id == OPT_CMD_TODATE ? cb->toDateGiven : cb->pitDateGiven) = 1;
        return 0;
    }
    case OPT_CMD_FROMTIME:
    case OPT_CMD_TOTIME:
    case OPT_CMD_PITTIME: {
        nfDate *d = id == OPT_CMD_FROMTIME ? &cb->fromDate : id == OPT_CMD_TOTIME ? &cb->toDate : &cb->pitDate;
        nfDate parsed = *d;
        if (timeParse(value, &parsed) != 0) {
            reportBadMoment(token, value, false);
            return -1;
        }
        d->hour = parsed.hour;
        d->min = parsed.min;
        d->sec = parsed.sec;
        return 0;
    }
    case OPT_FROMNODE: return nameValue(value, cb->nodeName) ? 0 : -1;
    case OPT_FROMOWNER: return nameValue(value, cb->ownerName) ? 0 : -1;
    case OPT_CMD_NOTRACE: trReset(); return 0;
    case OPT_CMD_PRESERVEPATH: {
        int level = preservePathLevel(value);
        if (level < 0) {
            nlprintf(1038, value);
            return RC_INVALID_OPTION;
        }
        cb->preservePath = static_cast<uint16_t>(level);
        return 0;
    }
    default: *handled = false; return 0;
    }
}

// The refusal of an option of the command line, told as precisely as the option table allows: where the option
// belongs when the command line cannot take it, else which values it takes (message 1107 when the table does
// not say). The command line takes what the user option file takes.
void reportRefusedOption(const char *token, uint16_t id, const char *value)
{
    optRowFacts f{};
    if (!optGetRowFacts(optionObjectP, id, &f)) {
        nlfprintf(stderr, 1107, token);
        return;
    }
    if (!f.validHere) {
        nlfprintf(stderr, f.validMode & VALID_SYSTEM ? 1060 : 1061, token);
        return;
    }
    switch (f.rule) {
    case ruleToggle: nlfprintf(stderr, f.transform == transformReplace ? 1063 : 1062, value, token); return;
    case ruleMinMax:
    case ruleDefMinMax: nlfprintf(stderr, 1064, value, token, f.parm1, f.parm2); return;
    case ruleStringLength:
    case ruleQuotedStringLength: nlfprintf(stderr, 1065, value, token, f.parm1, f.parm2); return;
    case ruleIsDigit: nlfprintf(stderr, 1066, value, token); return;
    case rulePasswordAccess: nlfprintf(stderr, 1067, value, token, "PROMPT", "GENERATE"); return;
    case ruleShortOptForm: nlfprintf(stderr, 1067, value, token, "SHORT", "STANDARD"); return;
    default: nlfprintf(stderr, 1107, token); return;
    }
}

// One option token whose text starts at start in the line; *cursor is after the token as GetToken left it
// and moves past a value read again from the line.
int parseOption(vrkcCB_t *cb, char *token, char *start, char **cursor, const clcCmdEntry_t *cmdRow,
                const clcSubCmdEntry_t *subRow)
{
    static char value[CLC_LINE_SIZE];
    value[0] = '\0';
    char *eq = strchr(token, '=');
    if (eq) {
        *eq = '\0';
        char *from = start + (eq - token) + 1;
        int rc = GetQuotedToken(&from, value);
        *cursor = from;
        if (rc != 0) {
            *eq = '=';
            nlfprintf(stderr, 1125, shown(token));
            return rc;
        }
    }
    char keyword[CLC_LINE_SIZE];
    snprintf(keyword, sizeof keyword, "%s", token + 1);
    StrUpper(keyword);
    // A password never reaches the trace file.
    const bool secret = Abbrev(keyword, "PASSWORD", 3) != 0;
    TRACE(TR_GENERAL, "Argument is: '%s', value: '%s'\n", token,
          !*value  ? "No value supplied"
          : secret ? "********"
                   : value);
    uint16_t id = *keyword ? optGetOptionId(keyword) : static_cast<uint16_t>(OPT_END);
    if (id == OPT_END || id == OPT_LANGUAGE) {
        nlfprintf(stderr, 1107, token);
        return RC_INVALID_OPTION;
    }
    if (cb->loop && inList(loopRefusedOpts, id)) {
        nlfprintf(stderr, 1808, token);
        return RC_INVALID_OPTION;
    }
    if (!inList(commonOpts, id) && !inList(cmdRow->options, id) && !(subRow && inList(subRow->options, id))) {
        nlfprintf(stderr, 1108, token, cmdRow->name);
        return !cmdRow->options && !(subRow && subRow->options) ? RC_INVALID_OPTION : -1;
    }

    switch (id) {
    case OPT_NODENAME: reportRefusedOption(token, id, value); return -1;
    case OPT_OPTFILE:
    case OPT_PRESCHEDULECMD:
    case OPT_PRENSCHEDULECMD:
    case OPT_POSTSCHEDULECMD:
    case OPT_POSTNSCHEDULECMD: return 0;
    default: break;
    }
    bool handled = false;
    int rc = commandOption(cb, id, token, value, &handled);
    if (handled) return rc;
    // The validator takes the keyword buffer for its value tokens: the value is kept for the message.
    char given[CLC_LINE_SIZE];
    snprintf(given, sizeof given, "%s", value);
    rc = optionObjectP->optValidateOption(optionObjectP, value, keyword, 0, 1, 8);
    if (rc != 0) reportRefusedOption(token, id, given);
    return rc;
}

} // namespace

clPreScanEntry_t clcLocalOptions[] = {
    {"OPTFILE", nullptr, 7},  {"USELARGEBUFFERS", nullptr, 6}, {"LARGECOMMBUFFERS", nullptr, 8},
    {"TRACEMAX", nullptr, 6}, {"TRACEFILE", nullptr, 7},       {"CLUSTERNODE", nullptr, 7},
    {"NODENAME", nullptr, 3}, {nullptr, nullptr, 0},
};

int ParseCommand(const char *token, int *rowIndex)
{
    if (rowIndex) *rowIndex = -1;
    if (token[0] == '\x1b') return CMD_ESCAPE;
    char word[CLC_LINE_SIZE];
    snprintf(word, sizeof word, "%s", token);
    StrUpper(word);
    for (size_t i = 0; i < cmdTable.size(); ++i) {
        if (Abbrev(word, cmdTable[i].name, cmdTable[i].minLen)) {
            if (rowIndex) *rowIndex = static_cast<int>(i);
            return cmdTable[i].id;
        }
    }
    return CMD_NONE;
}

int ParseSubCommand(const char *token, std::span<const clcSubCmdEntry_t> table, int *rowIndex)
{
    *rowIndex = -1;
    char word[CLC_LINE_SIZE];
    snprintf(word, sizeof word, "%s", token);
    StrUpper(word);
    for (size_t i = 0; i < table.size(); ++i) {
        if (Abbrev(word, table[i].name, table[i].minLen)) {
            *rowIndex = static_cast<int>(i);
            return table[i].id;
        }
    }
    return 0;
}

namespace {

// A line that fills the buffer without its end, when more of it follows: the rest up to the line end is read
// and dropped -> true.
bool lineTooLong(const char *line, FILE *stream)
{
    const size_t n = strlen(line);
    if (n < static_cast<size_t>(CLC_LINE_SIZE) - 1 || line[n - 1] == '\n') return false;
    int c = getc(stream);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') c = getc(stream);
    return true;
}

} // namespace

int argSetup(char *line)
{
    vrkcCB_t *cb = &vrkcCB;
    clUtCheckInterrupt();
    const bool fromMacro = cb->macroNesting > 0;
    char *got = nullptr;
    if (!fromMacro) {
        int promptLength = 0;
        if (!clUtIsStdinRedirected()) {
            promptLength = nlprintf(11001);
            fflush(stdout);
        }
        got = Edit(cb->editor, line, CLC_LINE_SIZE, promptLength);
    } else {
        got = fgets(line, CLC_LINE_SIZE, cb->input);
    }
    // A line or the end of the input that an interrupt cut short: the interrupt is acted on first.
    clUtCheckInterrupt();
    if (!got) {
        if (fromMacro) {
            fclose(cb->macroFiles[--cb->macroNesting]);
            cb->macroFiles[cb->macroNesting] = nullptr;
            cb->input = cb->macroNesting > 0 ? cb->macroFiles[cb->macroNesting - 1] : stdin;
            line[0] = '\0';
            return -1;
        }
        if (!clUtIsStdinRedirected()) {
            putchar('\n');
            nlprintf(1116);
            putchar('\n');
        }
        VrcNormalCleanUp(cb);
        clUtExit(0);
    }
    if (got != line) snprintf(line, CLC_LINE_SIZE, "%s", got);
    // A line read by fgets that fills the buffer without its end is refused whole, its rest dropped, rather
    // than cut into two commands.
    FILE *stream = fromMacro ? cb->input : stdin;
    if ((fromMacro || (cb->editor && cb->editor->plainInput)) && lineTooLong(line, stream)) {
        nlfprintf(stderr, 1157, CLC_LINE_SIZE - 1);
        return 2;
    }
    if (fromMacro && cb->verbose) {
        fputs(line, stdout);
        if (!strchr(line, '\n')) fputc('\n', stdout);
    }
    size_t n = strlen(line);
    if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
    // The editor fills the rest of its buffer with blanks; they are no part of the line.
    while (n > 0 && line[n - 1] == ' ') line[--n] = '\0';
    size_t skip = strspn(line, " \t");
    if (skip) memmove(line, line + skip, n - skip + 1);
    return line[0] == '\0' ? 1 : 0;
}

bool remakeCmdLine(int argc, char **argv, char *line)
{
    line[0] = '\0';
    size_t used = 0;
    bool fits = true;
    // The blank after the last word may find no room; it is no part of any word.
    auto append = [&](const char *text, size_t n, bool blank = false) {
        const size_t room = used < CLC_LINE_SIZE - 1 ? CLC_LINE_SIZE - 1 - used : 0;
        if (n > room && !blank) fits = false;
        if (!fits || n > room) return;
        for (size_t k = 0; k < n; ++k) line[used + k] = text[k];
        used += n;
        line[used] = '\0';
    };
    for (int i = 1; i < argc; ++i) {
        char *arg = argv[i];
        if (!arg) continue;
        char *eq = arg[0] == '-' ? strchr(arg, '=') : nullptr;
        const bool blank = strpbrk(arg, " \t") != nullptr;
        if (blank && eq) {
            append(arg, static_cast<size_t>(eq - arg) + 1);
            append("\"", 1);
            append(eq + 1, strlen(eq + 1));
            append("\"", 1);
        } else if (blank) {
            append("\"", 1);
            append(arg, strlen(arg));
            append("\"", 1);
        } else {
            append(arg, strlen(arg));
        }
        append(" ", 1, true);
    }
    // A password is now in the line; the process list and the process's command line no longer show it.
    clUtBlankPasswordArgs(argc, argv, kPasswordAbbrev);
    if (!fits) line[0] = '\0';
    return fits;
}

int CheckPrompt(int *count, int *reset, int *stop)
{
    clientOptions *o = options();
    if (o && o->PromptOnScroll && !vrkcCB.noMorePaging && *count >= o->ScrollLines) {
        *reset = 0;
        nlfprintf(stderr, 11320);
        int answer = CheckResp(11320);
        if (answer == 1) return RC_ABORT_BY_USER;
        if (answer == 2) {
            nlfprintf(stderr, 11322);
            vrkcCB.noMorePaging = 1;
            *stop = 1;
        }
        *count = 0;
    }
    return 0;
}

void clcParseCheckSession()
{
    Sess_o *sess = vrkcCB.sess;
    if (!sess) return;
    int rc = CheckSession(sess, 1);
    if (rc == 0) SetPersistentOptionBlock(2);
    else ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
}

void SetPersistentOptionBlock(int mode)
{
    clientOptions *o = options();
    if (!o) return;
    persistentOptions_t &b = persistentoptionBlockDefault;
    if (mode == 1) {
        o->replace = b.replace;
        o->subdir = b.subdir;
        o->PromptOnScroll = b.scrollPrompt;
        o->ScrollLines = b.scrollLines;
    } else if (mode == 2) {
        b.replace = o->replace;
        b.subdir = o->subdir;
        b.scrollPrompt = o->PromptOnScroll;
        b.scrollLines = o->ScrollLines;
    }
}

int clcParseCmdLine(int argc, char **argv, clPreScanEntry_t *early)
{
    vrkcCB_t *cb = &vrkcCB;
    resetCommandFields(cb);

    if (cb->loop || cb->macroNesting > 0) {
        int rc = argSetup(cb->line);
        if (rc == 1) return 1;
        if (rc == -1) return 0;
        if (rc == 2) return -1;
    } else if (getNlsGlobalObjectHandle()->schedLogCopy && argv && argv[0]) {
        snprintf(cb->line, sizeof cb->line, "%s", argv[0]);
    } else if (cb->line[0] == '\0' && !remakeCmdLine(argc, argv, cb->line)) {
        // Cut, the line would lose its last options: refused, told once for the early scan and the parse.
        static bool told = false;
        if (!told) nlfprintf(stderr, 1157, CLC_LINE_SIZE - 1);
        told = true;
        return -1;
    }

    if (early) return clPreScan(early, cb->line);

    if (!persistentBlockMade) {
        persistentBlockMade = true;
        SetPersistentOptionBlock(2);
    } else {
        SetPersistentOptionBlock(1);
    }

    static char token[CLC_LINE_SIZE];
    char *cursor = cb->line;
    const clcCmdEntry_t *cmdRow = nullptr;
    const clcSubCmdEntry_t *subRow = nullptr;
    cb->operandCount = 0;
    for (;;) {
        if (getParsingSpace(&cb->operands, &cb->operandCount, &cb->operandCapacity) != 0) {
            nlfprintf(stderr, 1075);
            return RC_NO_MEMORY;
        }
        while (*cursor == ' ' || *cursor == '\t') ++cursor;
        char *start = cursor;
        bool quoted = *start == '"';
        if (quoted) {
            int rc = GetQuotedToken(&cursor, token);
            if (rc != 0) {
                nlfprintf(stderr, 1125, shown(start));
                return rc;
            }
        } else {
            GetToken(&cursor, token);
        }

        if (!cmdRow) {
            int row = -1;
            cb->cmd = ParseCommand(token, &row);
            if (cb->cmd == CMD_ESCAPE) return 0;
            if (cb->cmd == CMD_NONE) {
                if (cb->loop || cb->macroNesting > 0) {
                    nlprintf(1141, shown(token));
                    return -1;
                }
                clientOptions *o = options();
                const char *fallback = o && o->vrkcDefaultCommand[0] ? o->vrkcDefaultCommand : "LOOP";
                cb->cmd = ParseCommand(fallback, &row);
                if (cb->cmd == CMD_NONE || cb->cmd == CMD_ESCAPE) {
                    cb->cmd = CMD_NONE;
                    nlprintf(1141, fallback);
                    return -1;
                }
                // A first word that is no option, before a default command that takes no operand, is a
                // mistyped command: told as one, as the command loop tells it.
                if (token[0] != '\0' && (token[0] != '-' || quoted) && operandRule(cb->cmd, 0) == NO_OPERAND) {
                    cb->cmd = CMD_NONE;
                    nlprintf(1141, shown(token));
                    return -1;
                }
                cmdRow = &cmdTable[row];
                cursor = cb->line;
                continue;
            }
            cmdRow = &cmdTable[row];
            const std::span<const clcSubCmdEntry_t> subTable = cmdRow->subCommands;
            if (!subTable.empty()) {
                while (*cursor == ' ' || *cursor == '\t') ++cursor;
                if (*cursor == '-' || *cursor == '"') {
                    nlprintf(1138, token);
                    return -1;
                }
                char *word = cursor;
                GetToken(&cursor, token);
                if (*cursor) *cursor++ = '\0';
                cb->operands[cb->operandCount++] = word;
                int subIndex = -1;
                cb->subCmd = ParseSubCommand(word, subTable, &subIndex);
                if (subIndex < 0) {
                    nlprintf(1139, word, cmdRow->name);
                    return -1;
                }
                subRow = &subTable[subIndex];
            }
            continue;
        }

        if (token[0] == '\0' && !quoted) {
            if (cb->latest && cb->pick) {
                nlfprintf(stderr, 1117);
                return 1;
            }
            if (cb->dirsOnly && cb->filesOnly) {
                nlfprintf(stderr, 1143);
                return 1;
            }
            clientOptions *o = options();
            cb->verbose = o && o->msgMode == 4;
            return 0;
        }

        if (token[0] == '-' && !quoted) {
            int rc = parseOption(cb, token, start, &cursor, cmdRow, subRow);
            if (rc != 0) return rc;
            continue;
        }

        operandRule_t rule = operandRule(cb->cmd, cb->subCmd);
        if (rule == STOP) return 0;
        if (!operandAccepted(rule, cb->operandCount, token)) return -1;
        if (checksSessionFirst(rule, cb->cmd)) clcParseCheckSession();
        // The operand stays in the line: cut off after the word (a quoted word loses its closing quote).
        if (quoted) cursor[-1] = '\0';
        else if (*cursor) *cursor++ = '\0';
        char *operand = start;
        if (*operand == '"' || *operand == '\'') ++operand;
        size_t n = strlen(operand);
        if (n > 0 && operand[n - 1] == '"') operand[n - 1] = '\0';
        cb->operands[cb->operandCount++] = operand;
    }
}
