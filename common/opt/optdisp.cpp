// The option display (sections of "keyword value" trace lines, with the source and the server-override flag
// when tracing is on), the include/exclude list in search order, and the raw dumps used by the traces of the
// option readers.
#include "common/opt/optdisp.h"
#include <cstring>
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/opt/optpriv.h"
#include "common/ut/numfmt.h"
#include "common/ut/pattern.h"
#include "common/ut/trace.h"

namespace {

// Printed by optPrintOptions in place of a D_SECRET field that holds a text, so the dump tells
// that a value is set without telling the value or its length.
constexpr const char *masked = "****";

// Only the exact value 1 counts as Yes. Any other nonzero value shows as No, so a flag stored as 2
// or as a bit mask must be reduced to 0 or 1 first.
const char *yesNo(uint32_t v) { return v == 1 ? "Yes" : "No"; }

// The buffer must have room for 50 bytes, the size handed to the formatter. The result skips
// leading blanks, so it may start after the first character of the formatted text; a formatter
// that returns null gives an empty text instead of a null for "%s".
const char *number(char *buffer, uint32_t value)
{
    const char *text = numFormatUint32ToString(value, buffer, 50, 0);
    if (!text) return "";
    while (*text == ' ') ++text;
    return text;
}

const char *passwordAccessName(int32_t v)
{
    switch (v) {
    case 0: return "Prompt";
    case 1: return "Generate";
    case 2: return "Store";
    default: return "Unknown";
    }
}

const char *replaceName(int32_t v)
{
    switch (v) {
    case 1: return "Prompt";
    case 2: return "Yes";
    case 3: return "No";
    case 4: return "All";
    default: return "Unknown";
    }
}

// The loop has no count: it stops at the method looked for or at the OPT_COMM_END row, whose
// displayName then stands for an unknown method. The table therefore has to keep that last row,
// with a printable name in it.
const char *commMethodName(int32_t method)
{
    for (const optCommMethodEntry *e = optCommMethodTable;; ++e)
        if (e->index == OPT_COMM_END || e->method == static_cast<uint32_t>(method)) return e->displayName;
}

// Each name is padded to nine characters, the width of the "---------" column that
// optDispInclExclList prints above them; a longer name would push the patterns out of line.
const char *scopeName(uint32_t func)
{
    switch (func) {
    case IE_ALL: return "All      ";
    case IE_ARCHIVE: return "Archive  ";
    case IE_BACKUP: return "Backup   ";
    case IE_SPACEMGMT: return "HSM      ";
    case IE_SPACEMGMT_IMPLICIT: return "HSM Impl ";
    default: return "unknown  ";
    }
}

// Decides between the short lines and those with source and override flag. Callers must ask before
// they call trStartTracing, because the displays switch tracing on for their own output and the
// user's setting could no longer be told apart. A clitype equal to CLIENT_SPACEMGT gets the short
// lines even while tracing is on.
bool countsAsTracing(optionObject *object)
{
    return trGetTraceState() != 0 && object->privP->clitype != CLIENT_SPACEMGT;
}

} // namespace

const char *optSourceName(uint8_t flags)
{
    // The flags are compared as a whole, not bit by bit, so a name other than "Any" needs zero or
    // one single bit. For example 1 gives "File" and 2 gives "Server", but 3, both bits together,
    // falls through to "Multi". All names are seven characters wide to keep the trace columns
    // aligned.
    switch (flags) {
    case 0: return "Default";
    case 1: return "File   ";
    case 2: return "Server ";
    case 4: return "SrvFrce";
    case 8: return "Appl   ";
    case 16: return "Editor ";
    case 32: return "Upd Usr";
    case 64: return "Upd Sys";
    case 255: return "Any    ";
    default: return "Multi  ";
    }
}

// Writes one option line through trPrint, so it shows only what the trace facility lets through;
// optDisplay starts tracing first for that reason. An id that is not in the shared table still
// prints, under the keyword "bogus", and a null value prints as an empty text.
void optPrintToScreen(optionObject *object, uint16_t optionId, const char *value, uint32_t detailed)
{
    if (!object) return;
    char keyword[64] = "bogus";
    const optSharedOptionEntry *entry = nullptr;
    for (const optSharedOptionEntry *e = optSharedOptionTable; e->id != OPT_END; ++e) {
        if (e->id == optionId) {
            entry = e;
            break;
        }
    }
    if (entry) {
        // At most 63 characters are copied. The array was zero-filled behind "bogus", so its last
        // byte stays zero and even a longer keyword ends properly.
        strncpy(keyword, entry->keyword, sizeof keyword - 1);
        for (char *p = keyword; *p; ++p)
            if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    }
    if (!value) value = "";
    if (!detailed) {
        trPrint("%20s %s\n", keyword, value);
        return;
    }
    // Zero beforehand, so an option for which the lookup stores nothing shows as "0x00=Default".
    uint8_t flags = 0;
    optGetSourceEntry(object, optionId, &flags);
    char source[16];
    // The longest text has 12 characters, such as "0x01=File   ", and fits the 16 bytes with its
    // zero. Longer names in optSourceName would be cut here.
    snprintf(source, sizeof source, "0x%.2x=%s", flags, optSourceName(flags));
    // The entry is tested before its administered field is read, so an unknown id shows N rather
    // than following a null pointer.
    trPrint("SrvCanOvrRde(%s) Src(%s) %20s %s\n", entry && entry->administered == 1 ? "Y" : "N", source, keyword,
            value);
}

// Shows the option values section by section. All output goes through trPrint, so tracing is
// started for the duration of the call and dealt with again at the end, according to the state
// found on entry. An object that optObjectUsable refuses prints nothing and leaves tracing alone.
void optDisplay(optionObject *object)
{
    if (!optObjectUsable(object)) return;
    clientOptions *o = object->optP;
    // This state and the one in the next line must be read before trStartTracing; afterwards they
    // would describe the display's own tracing, and the end of the function could not tell whether
    // to stop it.
    bool wasOn = trGetTraceState() != 0;
    bool detailed = countsAsTracing(object);
    trStartTracing();
    char buf[50];
    bool firstSection = true;
    // Puts an empty line between sections, but not before the first one and not in the detailed
    // form, where the lines go into a running trace. The flag is captured by reference, so every
    // call sees what the previous one left.
    auto heading = [&](const char *text) {
        if (!detailed && !firstSection) trPrint("\n");
        firstSection = false;
        trPrint("%s", text);
    };
    auto line = [&](uint16_t id, const char *value) { optPrintToScreen(object, id, value, detailed ? 1 : 0); };
    // All numbers share buf, which works because each one is printed before the next is formatted;
    // two results must not be held at once. Signed fields are cast by the callers, so a value of
    // -1 would arrive here as 4294967295.
    auto num = [&](uint16_t id, uint32_t value) { line(id, number(buf, value)); };

    heading("##### COMMUNICATIONS OPTIONS #####\n");
    line(OPT_COMMMETHOD, commMethodName(o->commMethod));
    // The TCP values are shown only when TCP/IP is the chosen method; for another method the
    // section consists of the method's name alone.
    if (o->commMethod == OPT_COMM_TCPIP) {
        line(OPT_TCPSERVERADDRESS, o->tcpServerAddr);
        num(OPT_TCPPORT, static_cast<uint32_t>(o->tcpPortNum));
        num(OPT_TCPBUFFSIZE, o->tcpBuffSize);
        num(OPT_TCPWINDOWSIZE, static_cast<uint32_t>(o->tcpWindowSize));
        line(OPT_TCPCLIENTADDRESS, o->tcpClientAddr);
        num(OPT_TCPCLIENTPORT, static_cast<uint32_t>(o->tcpClientPortNum));
        line(OPT_TCPDEBUG, yesNo(o->tcpDebug));
    }

    heading("##### SCHEDULE OPTIONS #####\n");
    line(OPT_POSTNSCHEDULECMD, o->postNScheduleCmd);
    line(OPT_POSTSCHEDULECMD, o->postScheduleCmd);
    line(OPT_PRENSCHEDULECMD, o->preNScheduleCmd);
    line(OPT_PRESCHEDULECMD, o->preScheduleCmd);
    num(OPT_QUERYSCHEDPERIOD, static_cast<uint32_t>(o->querySchedPeriod));
    num(OPT_RETRYPERIOD, static_cast<uint32_t>(o->retryPeriod));
    line(OPT_SCHEDMODE, o->schedMode == 1 ? "Polling" : o->schedMode == 2 ? "Prompted" : "???");
    line(OPT_SCHEDLOGNAME, o->schedLogName);
    num(OPT_SCHEDLOGRETENTION, o->schedLogRetDays);
    num(OPT_SCHEDRUNS, o->scheduledRuns);

    heading("##### GENERAL OPTIONS #####\n");
    line(OPT_ADMINPROMPTNL, yesNo(static_cast<uint32_t>(o->adminPromptNl)));
    line(OPT_ARCHIVESERVER, o->archiveServerName);
    // The name of a management class may be null. This one then shows as empty, while the
    // directory class further down shows DEFAULT, so the two cases read differently in the output.
    line(OPT_CMD_ARCHMC, o->archMC.mcName ? o->archMC.mcName : "");
    line(OPT_BACKUPSERVER, o->backupServerName);
    line(OPT_BOOKS, o->booksCmd);
    num(OPT_CHANGINGRETRIES, static_cast<uint32_t>(o->maxRetries));
    line(OPT_CLIENTUSE, o->client_use);
    line(OPT_COMPRESSALWAYS, yesNo(o->compressal));
    line(OPT_COMPRESSION, yesNo(o->compression));
    num(OPT_CONFIRMBTWDATAVERB, o->confirmBtwDataVerb);
    num(OPT_CONFIRMFILESIZE, static_cast<uint32_t>(o->comfirmFileSize));
    num(OPT_COMMRESTARTDURATION, o->commRestartDuration);
    num(OPT_COMMRESTARTINTERVAL, o->commRestartInterval);
    num(OPT_DATEFORMAT, static_cast<uint32_t>(o->date_format));
    line(OPT_DIRMC, o->dirMC.mcName ? o->dirMC.mcName : "DEFAULT");
    line(OPT_DOTDIRCHECK, yesNo(o->dotDirCheck));
    line(OPT_VRKCDEFAULTCOMMAND, o->vrkcDefaultCommand);
    line(OPT_EDITOR, yesNo(o->editor));
    num(OPT_ENDTXNWAIT, static_cast<uint32_t>(o->endTxnWait));
    line(OPT_ERRORLOGNAME, o->error_log);
    num(OPT_ERRORLOGRETENTION, o->errorLogRetDays);
    line(OPT_EVENTLOGGING, yesNo(o->bEventLogging));
    line(OPT_FOLLOWSYMBOLIC, yesNo(static_cast<uint32_t>(o->followsym)));
    // groups, like inclExcl and users, is a pointer that stays null until a text is given, hence
    // the None; the options passed without such a test are handed over directly.
    line(OPT_GROUPS, o->groups ? o->groups : "None");
    line(OPT_INCLEXCL, o->inclExcl ? o->inclExcl : "None");
    line(OPT_LANGUAGE, o->language);
    line(OPT_MACHINENAME, o->machineName);
    num(OPT_NUMBERFORMAT, static_cast<uint32_t>(o->number_format));
    line(OPT_OPTIONFORMAT, o->ShortOptForm == 0 ? "Standard" : o->ShortOptForm == 1 ? "Short" : "Unknown");
    line(OPT_PASSWORDACCESS, passwordAccessName(o->passwordAccess));
    line(OPT_REPLACE, replaceName(o->replace));
    num(OPT_SCROLLLINES, static_cast<uint32_t>(o->ScrollLines));
    line(OPT_SCROLLPROMPT, yesNo(o->PromptOnScroll));
    line(OPT_SERVERNAME, o->serverName);
    line(OPT_SLOWINCREMENTAL, yesNo(o->slowIncr));
    line(OPT_SUBDIR, yesNo(static_cast<uint32_t>(o->subdir)));
    num(OPT_TIMEFORMAT, static_cast<uint32_t>(o->time_format));
    line(OPT_TAPEPROMPT, yesNo(o->tapePrompt));
    num(OPT_TRACEMAX, static_cast<uint32_t>(o->maxTraceLength));
    num(OPT_TXNBYTELIMIT, static_cast<uint32_t>(o->maxTxnByteLimit));
    line(OPT_USERS, o->users ? o->users : "None");
    // Only message mode 4 is reported as Verbose; each other value, known or not, reads as Quiet.
    line(OPT_VERBOSE, o->msgMode == 4 ? "Verbose" : "Quiet");
    line(OPT_VIRTUALROOTUSER, yesNo(o->virutalRootUser));
    // Printed without the line helper, in the same 20-column layout but under a literal label
    // instead of an option id. It therefore has no source or override flag in the detailed form
    // either; allLocal below is treated alike.
    trPrint("%20s %s\n", "vr_dir", o->vr_dir);

    heading("##### FILE SPACE OPTIONS #####\n");
    // The title appears only when the list has entries, so an empty list leaves the bare section
    // heading. The entries are printed in the order of their links, from the head on.
    if (o->fileSpaceList) {
        trPrint("%20s\n", "FileSpaceList");
        for (DomainEntry *e = o->fileSpaceList; e; e = e->next) trPrint("          %s \n", e->name);
    }

    heading("##### DOMAIN OPTIONS #####\n");
    trPrint("%20s %s\n", "allLocal", yesNo(object->privP->gotAllLocal));
    if (o->domainList) {
        trPrint("%20s\n", "DomainList");
        for (DomainEntry *e = o->domainList; e; e = e->next) trPrint("             %s \n", e->name);
    }

    heading("##### HSM OPTIONS #####\n");
    num(OPT_CHECKTHRESHOLDS, static_cast<uint32_t>(o->checkThresholds));
    line(OPT_DEFAULTSERVER, o->defaultServerName);
    line(OPT_ERRORPROG, o->errorprog);
    line(OPT_KERNELMESSAGES, yesNo(o->kernelMessages));
    line(OPT_MAILPROG, o->mailprog);
    num(OPT_MAXRECALLDAEMONS, static_cast<uint32_t>(o->maxRecallDaemons));
    num(OPT_MAXRECONCILEPROC, static_cast<uint32_t>(o->maxReconcileProce));
    num(OPT_MAXTHRESHOLDPROC, static_cast<uint32_t>(o->maxThresholdProc));
    num(OPT_MINRECALLDAEMONS, static_cast<uint32_t>(o->minRecallDaemons));
    num(OPT_MIGFILEEXPIRATION, static_cast<uint32_t>(o->migFileExpiration));
    line(OPT_MIGRATESERVER, o->migrateServerName);
    num(OPT_MINMIGFILESIZE, o->minMigFileSize);
    line(OPT_OVERLAPRECALL, yesNo(o->overlapRecall));
    num(OPT_RECONCILEINTERVAL, static_cast<uint32_t>(o->reconcileInterval));

    heading("##### CAD/DIAGENT OPTIONS #####\n");
    num(OPT_HTTPPORT, static_cast<uint32_t>(o->httpPort));
    num(OPT_HTTPSPORT, static_cast<uint32_t>(o->httpsPort));

    heading("##### PRIVILEGE CLASSES ALLOWED REMOTE CLIENT ACCESS #####\n");
    // One row per bit, tested independently, so several lines can appear: a value of 5 prints
    // ACCESS (1) and POLICY (4). Bits outside the table are not shown, and a value with only such
    // bits reads as NONE.
    static constexpr struct {
        uint16_t bit;
        const char *text;
    } classes[] = {{1, "   ACCESS\n"}, {2, "   OWNER\n"}, {4, "   POLICY\n"}, {8, "   SYSTEM\n"}};
    bool any = false;
    for (const auto &c : classes) {
        if (o->revokeRemoteAccess & c.bit) {
            trPrint("%s", c.text);
            any = true;
        }
    }
    if (any) trPrint("\n");
    else trPrint("   NONE\n");

    // When tracing was already on, it stays on and trQuery is called; the same happens for a
    // CLIENT_SPACEMGT object whatever the state was. Otherwise the tracing started above is ended,
    // so the display does not leave it running.
    if (wasOn || object->privP->clitype == CLIENT_SPACEMGT) trQuery();
    else trStopTracing();
}

// Works in two ways. Without a pattern it lists the directory excludes and then the
// include/exclude statements; with one it compiles just that pattern and shows the compiled form
// as text, which lets a user see how it is understood. The pattern is changed in place, so it must
// be writable memory and not a literal.
void optDispInclExclList(optionObject *object, char *testPattern)
{
    if (!optObjectUsable(object)) return;
    // Read before tracing starts, as in optDisplay, because the last line depends on the earlier
    // state.
    bool detailed = countsAsTracing(object);
    trStartTracing();
    clientOptions *o = object->optP;
    char text[1279];
    if (!testPattern || !testPattern[0]) {
        trPrint("Mode Function  Pattern (match from top down)\n");
        trPrint("---- --------- -----------------------------\n");
        if (!o->dirExList) trPrint("No exclude directory statements defined.\n");
        // The directory statements come first and carry no scope of their own, so the word
        // "Directory", nine characters long, fills the Function column.
        for (OptDirExcl *e = o->dirExList; e; e = e->nextP) {
            // text is used only when the conversion returned 0. A failing statement gets an error
            // text on its own line and the loop goes on, so one bad pattern does not hide the
            // entries after it.
            bool ok = mxDisplayPattern(e->pattern, text, sizeof text) == 0;
            trPrint("%s %s %s\n", "Excl", "Directory", ok ? text : "error processing directory exclude statement");
        }
        if (!o->fileInExList) trPrint("No include/exclude statements defined.\n");
        for (OptInclExcl *e = o->fileInExList; e; e = e->nextP) {
            bool ok = mxDisplayPattern(e->pattern, text, sizeof text) == 0;
            const char *mode = e->mode == IE_INCLUDE ? "Incl" : e->mode == IE_EXCLUDE ? "Excl" : "????";
            trPrint("%s %s %s\n", mode, scopeName(e->func), ok ? text : "error processing include/exclude statement");
        }
    } else {
        // Folds a to z to capitals before compiling and leaves other bytes as they are. The
        // caller's text remains in capitals after the call.
        for (char *p = testPattern; *p; ++p)
            if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
        unsigned char compiled[1023];
        int32_t length = 0;
        // The second call runs only when the first returned 0, so the uninitialized compiled
        // buffer is never displayed. The special characters come from the object, so the pattern
        // is read with the same wildcards and delimiters that the object holds.
        bool ok = mxCompile(testPattern, compiled, sizeof compiled, &length, object->privP->specialChars, 0) == 0 &&
                  mxDisplayPattern(compiled, text, sizeof text) == 0;
        trPrint("compiled pattern: %s\n", ok ? text : "error processing include/exclude statement");
    }
    if (!detailed) trStopTracing();
}

namespace {

// Indexed by valueType, so the names must stand in the order of that enumeration. A surplus name
// does not compile, but a missing one leaves a null pointer at the end that would reach a "%s".
constexpr const char *typeNames[optValueTypeCount] = {
    "vrInt8Type",         "vrUint8Type",           "vrInt16Type",        "vrUint16Type",
    "vrInt32Type",        "vrUint32Type",          "vrBoolType",         "charType",
    "uCharType",          "charPtrType",           "OptInclExclPtrType", "FSnameEntryPtrType",
    "DomainEntryPtrType", "OptDirExclPtrType",     "enumType",           "OptionErrorNodePtrType",
    "pmMgmtClassPtrType", "nwPasswordEntryPtrType"};

const char *ruleName(uint32_t rule)
{
    // The position is the rule number, so the empty texts at 5 and 22 hold the place of numbers
    // without a name; removing one would shift every later name. Rule 20, for example, lands on
    // "ruleIncludeExclude".
    static constexpr const char *names[] = {"ruleNone",
                                            "ruleToggle",
                                            "ruleNotNull",
                                            "ruleStringLength",
                                            "ruleIsDigit",
                                            "",
                                            "ruleMinMax",
                                            "ruleDefMinMax",
                                            "ruleQuotedStringLength",
                                            "ruleAlphaNumeric",
                                            "ruleAbsolutePath",
                                            "ruleFunction",
                                            "ruleDialMode",
                                            "ruleCommMethod",
                                            "ruleFormat",
                                            "ruleIpxAddress",
                                            "ruleIpxSocket",
                                            "ruleHostCommand",
                                            "ruleTcpBufferSize",
                                            "rulePasswordAccess",
                                            "ruleIncludeExclude",
                                            "ruleShortOptForm",
                                            "",
                                            "ruleAllLocal",
                                            "ruleErrorLogName",
                                            "ruleOptFile",
                                            "ruleLast"};
    // The range is checked before the array is read. A number past the end and one with an empty
    // place both give "unknown".
    return rule < sizeof names / sizeof names[0] && names[rule][0] ? names[rule] : "unknown";
}

const char *transformName(uint32_t transform)
{
    // Same scheme as the rule names: the position is the transform number, and the empty text at
    // 23 keeps "transformNwIgnoreCompressBit" at 24.
    static constexpr const char *names[] = {"transformNone",
                                            "transformBaudRate",
                                            "transformDialMode",
                                            "transformFileSize",
                                            "transformKilobyteToByte",
                                            "transformModeName",
                                            "transformFullSpace",
                                            "transformTcpWindowSize",
                                            "transformReplace",
                                            "transformScheduleCmd",
                                            "transformNoUpper",
                                            "transformTraceFileLength",
                                            "transformDateFormat",
                                            "transformNumberFormat",
                                            "transformTimeFormat",
                                            "transformPhoneNumber",
                                            "transformQuietVerbose",
                                            "transformSchedCompleteAction",
                                            "transformSchedMode",
                                            "transformTestFlag",
                                            "transformTraceFlag",
                                            "transformTraceFile",
                                            "transformErrorLog",
                                            "",
                                            "transformNwIgnoreCompressBit",
                                            "transformLast"};
    return transform < sizeof names / sizeof names[0] && names[transform][0] ? names[transform] : "unknown";
}

// Name i belongs to bit 1 << i, so the order is fixed: CLIENT_ADMIN at index 1 stands for 2 and
// CLIENT_API at index 6 for 64. The two functions that read the table loop to a literal 9, which
// has to grow with it.
constexpr const char *clientBitNames[] = {"CLIENT_BACKUP",   "CLIENT_ADMIN",    "CLIENT_GUIBACKUP",
                                          "CLIENT_GUIADMIN", "CLIENT_GUISCHED", "CLIENT_SPACEMGT",
                                          "CLIENT_API",      "CLIENT_DICAD",    "CLIENT_DIAGENT"};
// Also ordered by bit; printModeBits loops to a literal 5 that must match the number of names.
constexpr const char *modeBitNames[] = {"VALID_COMBINED", "VALID_SYSTEM", "VALID_USER", "VALID_INCLEXCL",
                                        "VALID_DFSINCLEXCL"};

void printEnvironment(FILE *stream, uint32_t mask)
{
    fprintf(stream, "environment { ");
    // ENV_ANY is compared as a whole mask first. Otherwise only the large-buffer bit has a name,
    // so a mask without it prints empty braces.
    if (mask == ENV_ANY) fprintf(stream, "ENV_ANY ");
    else if (mask & ENV_LARGEBUFFERS) fprintf(stream, "ENV_LARGEBUFFERS ");
    fprintf(stream, "}\n");
}

void printClientBits(FILE *stream, uint32_t mask)
{
    // Tested before the bits, so a row valid everywhere prints one word instead of a list. Other
    // masks print a name for each set bit: 5 gives CLIENT_BACKUP and CLIENT_GUIBACKUP. Bits from
    // the tenth on print nothing.
    if (mask == CLIENT_ANY) {
        fprintf(stream, "CLIENT_ANY ");
        return;
    }
    for (unsigned i = 0; i < 9; ++i)
        if (mask & (1u << i)) fprintf(stream, "%s ", clientBitNames[i]);
}

// For a field that should hold exactly one client bit. Zero or a combination, such as 3, matches
// no single bit and gives "unknown", where printClientBits would list the names.
const char *singleClientBitName(uint32_t bit)
{
    if (bit == CLIENT_ANY) return "CLIENT_ANY";
    for (unsigned i = 0; i < 9; ++i)
        if (bit == (1u << i)) return clientBitNames[i];
    return "unknown";
}

void printModeBits(FILE *stream, uint32_t mask)
{
    if (mask == VALID_ANY) {
        fprintf(stream, "VALID_ANY ");
        return;
    }
    for (unsigned i = 0; i < 5; ++i)
        if (mask & (1u << i)) fprintf(stream, "%s ", modeBitNames[i]);
}

} // namespace

// Dumps one row of the option table, with numbers turned into names where a table exists. A null
// stream or row is ignored, so callers need not test for them.
void optPrintTableEntry(FILE *stream, const optionTableEntry *row)
{
    if (!stream || !row) return;
    // The type is checked against optValueTypeCount before it serves as an index, so a damaged row
    // prints "unknown" instead of reading past the names.
    fprintf(stream, "Option Entry id = %d offset = 0x%x  type = %s\n", row->id, row->valueField,
            row->valueType < optValueTypeCount ? typeNames[row->valueType] : "unknown");
    fprintf(stream, "arraySize %d ", row->arraySize);
    printEnvironment(stream, row->environment);
    fprintf(stream, "client type = { ");
    printClientBits(stream, row->clientType);
    fprintf(stream, "}\n valid mode = { ");
    printModeBits(stream, row->validMode);
    fprintf(stream, "}\n%s\n", ruleName(row->rule));
    fprintf(stream, "parm 1 = %d parm 2 = %d\n", row->parm1, row->parm2);
    fprintf(stream, "transform = %s\n", transformName(row->transform));
    // A function pointer has no printf format of its own, so it is cast to unsigned long for
    // "%lx". This compiles only where that type is wide enough for a pointer.
    fprintf(stream, "callback 0x%lx\n", reinterpret_cast<unsigned long>(row->callBack));
}

void optPrintPrivateData(optionObject *object, FILE *stream)
{
    if (!object || !object->privP || !stream) return;
    // Indexed by the clitype number, whose order is not that of clientBitNames: here 5 is ctCLAPI
    // and 6 is ctCLSpaceMGT, whereas bit 5 is CLIENT_SPACEMGT and bit 6 is CLIENT_API. The tables
    // cannot stand in for each other.
    static constexpr const char *cliNames[] = {"ctCLBackup", "ctCLAdmin", "ctGUIBackup", "ctGUIAdmin",
                                               "ctGUISched", "ctCLAPI",   "ctCLSpaceMGT"};
    optPrivData *p = object->privP;
    fprintf(stream, "optionObject Private Data: \n");
    fprintf(stream, "clitype = %s", p->clitype < 7 ? cliNames[p->clitype] : "unknown");
    fprintf(stream, " clientType = %s", singleClientBitName(p->clientType));
    fprintf(stream, " validMode = ");
    printModeBits(stream, p->validMode);
    fprintf(stream, "\n");
    printEnvironment(stream, p->environment);
    fprintf(stream, "Booleans optionsAllocated %d\n", p->optionsAllocated);
    fprintf(stream, "GetAllLocal %d gotSpecChars %d hitInclExcl %d\n", p->GetAllLocal, p->gotSpecChars, p->hitInclExcl);
    fprintf(stream, "         gotAllLocal      %d\n", p->gotAllLocal);
    // The characters are printed as numbers, so one that is zero or unprintable remains visible in
    // the dump.
    const mxSpecialChars_t &s = p->specialChars;
    fprintf(stream, "specialChars onechar   %d\n", s.single);
    fprintf(stream, "  anychars       %d dirsep     %d drivesep %d\n", s.anyRun, s.dirDelim, s.driveDelim);
    fprintf(stream, "             openclass %d\n", s.classOpen);
    fprintf(stream, "  range          %d closeclass %d literal  %d\n", s.classRange, s.classClose, s.classEscape);
    fprintf(stream, "             maybedir  %d  leading_dirsep %d\n", s.crossDot, s.relative);
    fprintf(stream, "LastNotAllLocal 0x%lx\n", reinterpret_cast<unsigned long>(p->LastNotAllLocal));
}

namespace {

// Tells optPrintOptions how to read the bytes at a field's offset. The read is a plain cast, so
// the kind must match the field's declared type in width and sign; D_BOOL, for instance, reads
// four bytes, and nothing checks the pairing at compile time.
enum dumpKind { D_INT, D_UINT, D_I16, D_U16, D_U8, D_TEXT, D_BOOL, D_PTR, D_SECRET, D_CHAR, D_BYTES };
struct dumpField {
    const char *label;
    dumpKind kind;
    size_t offset;
    // Needed only for D_TEXT, where it bounds the search for the ending zero, and for D_BYTES,
    // where it is the number of bytes shown.
    size_t size;
};
// Builds a row from the field name alone: the name becomes the label, and offset and size come
// from the structure, so rows stay right when clientOptions is rearranged.
#define DF(label, kind)                                                                                                \
    {                                                                                                                  \
#label, kind, offsetof(clientOptions, label), sizeof(clientOptions::label)                                     \
    }
// The same for a member inside a member or an array element, with the label given as a separate
// text.
#define DFN(name, kind, field)                                                                                         \
    {                                                                                                                  \
        name, kind, offsetof(clientOptions, field), sizeof(clientOptions::field)                                       \
    }

// The rows print in this order, which need not be that of the structure. D_PTR rows show only the
// address: groups, users and inclExcl appear as text in optDisplay but as pointers here. A new
// field is missing from the dump until it gets a row, and one that must not be readable needs
// D_SECRET.
const dumpField dumpFields[] = {
    DF(commMethod, D_INT),
    DF(compression, D_BOOL),
    DF(compressal, D_BOOL),
    DF(lanAdapter, D_INT),
    DF(language, D_TEXT),
    DF(error_log, D_TEXT),
    DF(vr_dir, D_TEXT),
    DF(vr_log, D_TEXT),
    DF(vr_pw, D_TEXT),
    DF(machineName, D_TEXT),
    DF(msgMode, D_INT),
    DF(pipeName, D_TEXT),
    DF(netbiosName, D_TEXT),
    DF(serverbiosName, D_TEXT),
    DF(netbiosBufSize, D_INT),
    DF(netbiosTimeout, D_INT),
    DF(passwordAccess, D_INT),
    DF(servqueueName, D_TEXT),
    DF(replace, D_INT),
    DF(serverName, D_TEXT),
    DF(defaultServerName, D_TEXT),
    DF(backupServerName, D_TEXT),
    DF(archiveServerName, D_TEXT),
    DF(migrateServerName, D_TEXT),
    DF(followsym, D_INT),
    DF(subdir, D_INT),
    DF(tcpPortNum, D_INT),
    DF(shmPortNum, D_INT),
    DF(tcpServerAddr, D_TEXT),
    DF(tcpWindowSize, D_INT),
    DF(tcpBuffSize, D_UINT),
    DF(tcpDebug, D_BOOL),
    DF(tcpDelay, D_BOOL),
    DF(ipxSocket, D_TEXT),
    DF(ipxServerAddress, D_TEXT),
    DF(ipxServerNet, D_BYTES),
    DF(ipxServerNode, D_BYTES),
    DF(ipxServerSock0, D_U8),
    DF(ipxServerSock1, D_U8),
    DF(ipxBuffSize, D_UINT),
    DF(useExtendedDataVerb, D_BOOL),
    DF(LargeCommBufSize, D_UINT),
    DF(fileInExList, D_PTR),
    DF(fsnameList, D_PTR),
    DF(domainList, D_PTR),
    DF(client_use, D_TEXT),
    DF(endTxnWait, D_INT),
    DF(maxTxnByteLimit, D_INT),
    DF(comfirmFileSize, D_INT),
    DF(confirmBtwDataVerb, D_U16),
    DF(maxRetries, D_INT),
    DF(traceFileName, D_TEXT),
    DF(maxTraceLength, D_INT),
    DF(slowIncr, D_BOOL),
    DF(doSparseFile, D_BOOL),
    DF(displayLogo, D_BOOL),
    DF(guiStatistics, D_BOOL),
    DF(dirExList, D_PTR),
    DF(fsExList, D_PTR),
    DF(dfsFileInExList, D_PTR),
    DF(dfsDirExList, D_PTR),
    DF(afsBackUpMntPnt, D_PTR),
    DF(dfsBackUpMntPnt, D_PTR),
    DF(dfsInclExcl, D_PTR),
    DF(vrkcDefaultCommand, D_TEXT),
    DF(fileSpaceList, D_PTR),
    DF(automountList, D_PTR),
    DF(groups, D_PTR),
    DF(users, D_PTR),
    DF(mailprog, D_TEXT),
    DF(errorprog, D_TEXT),
    DF(inclExcl, D_PTR),
    DF(virtualMachine, D_UINT),
    DF(virutalRootUser, D_BOOL),
    DF(dotDirCheck, D_BOOL),
    DF(MatchAllChar, D_CHAR),
    DF(MatchOneChar, D_CHAR),
    DF(tapePrompt, D_BOOL),
    DF(schedCompleteAction, D_U8),
    DF(curVerifier, D_SECRET),
    DF(sym_dest_name, D_TEXT),
    DF(partner_LU_name, D_TEXT),
    DF(TP_name, D_TEXT),
    DF(modeName, D_TEXT),
    DF(dCPICBufSize, D_INT),
    DF(tcpOverSLIP, D_UINT),
    DF(comPort, D_INT),
    DF(dialMode, D_INT),
    DF(dteSpeed, D_INT),
    DF(modemType, D_TEXT),
    DF(phoneNumber, D_TEXT),
    DF(slipDestAddress, D_TEXT),
    DF(slipHostAddress, D_TEXT),
    DF(slipInterface, D_TEXT),
    DF(scheduledRuns, D_U16),
    DF(schedLogRetDays, D_U16),
    DF(schedLogDisposition, D_UINT),
    DF(errorLogRetDays, D_U16),
    DF(errorLogDisposition, D_UINT),
    DF(vr_config, D_TEXT),
    DF(optFileName, D_TEXT),
    DF(errorList, D_PTR),
    DF(ViewerBufferSize, D_INT),
    DF(allLocal, D_UINT),
    DF(date_format, D_INT),
    DF(time_format, D_INT),
    DF(number_format, D_INT),
    DF(maxCmdRetries, D_I16),
    DF(retryPeriod, D_I16),
    DF(querySchedPeriod, D_I16),
    DF(schedLogName, D_TEXT),
    DF(schedMode, D_INT),
    DF(tcpClientPortNum, D_INT),
    DF(tcpClientAddr, D_TEXT),
    DF(preScheduleCmd, D_TEXT),
    DF(preNScheduleCmd, D_TEXT),
    DF(postScheduleCmd, D_TEXT),
    DF(postNScheduleCmd, D_TEXT),
    DF(waitforPreCmd, D_UINT),
    DF(waitforPostCmd, D_UINT),
    DF(blockCmd, D_UINT),
    DF(S_preScheduleCmd, D_UINT),
    DF(S_postScheduleCmd, D_UINT),
    DF(S_waitforPreCmd, D_UINT),
    DF(S_waitforPostCmd, D_UINT),
    DF(S_PreCmd, D_UINT),
    DF(S_PostCmd, D_UINT),
    DF(booksCmd, D_TEXT),
    DFN("archMC.mcName", D_PTR, archMC.mcName),
    DFN("archMC.mcP", D_PTR, archMC.mcP),
    DFN("dirMC.mcName", D_PTR, dirMC.mcName),
    DFN("dirMC.mcP", D_PTR, dirMC.mcP),
    DFN("dirArchMC.mcName", D_PTR, dirArchMC.mcName),
    DFN("dirArchMC.mcP", D_PTR, dirArchMC.mcP),
    DF(nwIgnoreCompress, D_UINT),
    DF(nwWaitOnError, D_UINT),
    DF(nwPasswords, D_PTR),
    DF(nwpwfile, D_PTR),
    DF(PromptOnScroll, D_BOOL),
    DF(NFStimeout, D_INT),
    DF(ScrollLines, D_INT),
    DF(filterFS, D_UINT),
    DFN("FSTypes[0]", D_PTR, FSTypes[0]),
    DF(ShortOptForm, D_INT),
    DF(checkThresholds, D_INT),
    DF(reconcileInterval, D_INT),
    DF(maxThresholdProc, D_INT),
    DF(maxReconcileProce, D_INT),
    DF(minRecallDaemons, D_INT),
    DF(maxRecallDaemons, D_INT),
    DF(migFileExpiration, D_INT),
    DF(mfsDevFd, D_INT),
    DF(migfsck, D_UINT),
    DF(kernelMessages, D_BOOL),
    DF(restoreMigState, D_UINT),
    DF(skipKobServerACP, D_UINT),
    DF(skipNTPermissions, D_UINT),
    DF(skipNTSecurityCRC, D_UINT),
    DF(maxTimeSlice, D_INT),
    DF(bBackupReg, D_UINT),
    DF(bActivateKey, D_UINT),
    DF(bClusterNode, D_UINT),
    DF(regBackupRootDir, D_PTR),
    DF(regSaveRootDir, D_PTR),
    DF(bRunAsService, D_UINT),
    DF(bEventLogging, D_BOOL),
    DF(bUseUNCNames, D_BOOL),
    DF(commRestartDuration, D_U16),
    DF(commRestartInterval, D_U16),
    DF(useExtendedDataVerb, D_BOOL),
    DF(recalldSlave, D_UINT),
    DF(stubNotify, D_INT),
    DF(adminPromptNl, D_INT),
    DF(bBackupEventLog, D_UINT),
    DF(eventBackupRootDir, D_PTR),
    DF(eventRestoreRootDir, D_PTR),
};
#undef DF
#undef DFN

// The caller prints the number beside this text, so a value that reads "unknown" can still be
// identified.
const char *modeText(uint32_t mode) { return mode == 1 ? "include" : mode == 2 ? "exclude" : "unknown"; }
const char *funcText(uint32_t func)
{
    switch (func) {
    case 1: return "all";
    case 2: return "archive";
    case 3: return "backup";
    case 4: return "spaceman";
    case 5: return "spaceman implicit";
    default: return "unknown";
    }
}

} // namespace

// Writes the raw values of clientOptions and then the file include/exclude list. Unlike optDisplay
// it writes straight to the stream, without touching the trace state, and applies no names to the
// values except yes and no. It returns without output when the object, either of its two parts or
// the stream is null.
void optPrintOptions(optionObject *object, FILE *stream)
{
    if (!object || !object->privP || !object->optP || !stream) return;
    static const char dashes[] = "--------------------------------------------------\n";
    const char *base = reinterpret_cast<const char *>(object->optP);
    fputs(dashes, stream);
    fputs("Client Options: \n", stream);
    fputs(dashes, stream);
    for (const dumpField &f : dumpFields) {
        // Turns the row's offset into an address in this object's options; base is a char pointer
        // so that the sum counts bytes.
        const char *at = base + f.offset;
        fprintf(stream, "%-18s", f.label);
        switch (f.kind) {
        case D_INT: fprintf(stream, "%d\n", *reinterpret_cast<const int32_t *>(at)); break;
        case D_UINT: fprintf(stream, "%u\n", *reinterpret_cast<const uint32_t *>(at)); break;
        case D_I16: fprintf(stream, "%d\n", *reinterpret_cast<const int16_t *>(at)); break;
        case D_U16: fprintf(stream, "%u\n", *reinterpret_cast<const uint16_t *>(at)); break;
        case D_U8: fprintf(stream, "%u\n", *reinterpret_cast<const uint8_t *>(at)); break;
        // Shows the character's code, so an unset character reads as 0 rather than putting a zero
        // byte into the output.
        case D_CHAR: fprintf(stream, "%d\n", *at); break;
        case D_BOOL: fprintf(stream, "%s\n", *reinterpret_cast<const uint32_t *>(at) == 1 ? "yes" : "no"); break;
        // strnlen stops at the field size, so a text that fills its array without a zero is not
        // read past its end. The cast is needed because the precision in "%.*s" takes an int. The
        // angle brackets make an empty text and trailing blanks visible.
        case D_TEXT: fprintf(stream, ">%.*s<\n", static_cast<int>(strnlen(at, f.size)), at); break;
        // An empty field prints "><" and any other the fixed mask, so neither the content nor its
        // length reaches the stream.
        case D_SECRET: fprintf(stream, ">%s<\n", at[0] ? masked : ""); break;
        case D_PTR:
            // The field holds a pointer, so its address is read as a pointer to a pointer; what it
            // points to is not followed, and a null prints as 0x0.
            fprintf(stream, "0x%lx\n", reinterpret_cast<unsigned long>(*reinterpret_cast<void *const *>(at)));
            break;
        case D_BYTES:
            // Two hex digits for each byte. Without the cast to unsigned char, a byte such as 0xab
            // would be sign-extended where char is signed and print as ffffffab.
            for (size_t i = 0; i < f.size; ++i) fprintf(stream, "%.2x", static_cast<unsigned char>(at[i]));
            fputc('\n', stream);
            break;
        }
    }
    fputs(dashes, stream);
    fputs("file include exclude list\n", stream);
    for (OptInclExcl *e = object->optP->fileInExList; e; e = e->nextP) {
        fprintf(stream, "  nextP 0x%lx mcInfo mcName 0x%lx mcP 0x%lx\n", reinterpret_cast<unsigned long>(e->nextP),
                reinterpret_cast<unsigned long>(e->mcName), reinterpret_cast<unsigned long>(e->mcP));
        fprintf(stream, "    lineNumber %d mode %d %s func %d %s\n", e->lineNumber, e->mode, modeText(e->mode), e->func,
                funcText(e->func));
        // A null rawForm is replaced by the word NULL before it reaches "%s". Of the compiled
        // pattern only the first byte is shown, as a number, since that form is not meant to be
        // read as text; optDispInclExclList converts it with mxDisplayPattern.
        fprintf(stream, "    rawForm 0x%lx >%s< pattern[0] %d\n", reinterpret_cast<unsigned long>(e->rawForm),
                e->rawForm ? e->rawForm : "NULL", e->pattern[0]);
    }
    fputs(dashes, stream);
}
