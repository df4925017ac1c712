// The QUERY commands of vrkc that ask the server, and the paged listing they and the restore, delete and cancel
// commands print through. Every listing line is built in a buffer of its own and shown by VrcDisplayResp, which
// cuts it to the screen width and, on a terminal with SCROLLPROMPT, stops at each page; a listing the user ends
// there drains the rest of the server's answer, so that the session stays usable.
#include "client/comclc/clquery.h"
#include "client/comclc/clcmain.h"
#include "client/comclc/clcparse.h"
#include "client/comclc/clerrmsg.h"
#include "client/comclc/clprompt.h"
#include "client/comclc/clutil.h"
#include "common/ba/restobj.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cuarch.h"
#include "common/cu/cuauth.h"
#include "common/cu/cuback.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cuqryresp.h"
#include "common/cu/curtrv.h"
#include "common/cu/cutxn.h"
#include "common/filem/filespec.h"
#include "common/filem/fmparse.h"
#include "common/fio/fioattr.h"
#include "common/fs/corrtab.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/pol/polset.h"
#include "common/sch/schqry.h"
#include "common/ut/byteorder.h"
#include "common/ut/clmisc.h"
#include "common/ut/dates.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The longest text VrcDisplayResp takes of a line.
constexpr size_t kLineMax = 2046;
// A listing line: the longest names a verb carries, the fixed columns and a description.
constexpr size_t kListLine = 3 * 1280 + 512;
// The server function of point-in-time queries.
constexpr unsigned kFuncPointInTime = 6;
// Sizes that stand for "not known" in objects stored through the programming interface.
constexpr uint64_t kUnknownSize32 = 0xFFFFFFFFULL, kUnknownSize64 = ~0ULL;
// Rule numbers of DELETE ACCESS are kept in steps of this many.
constexpr uint32_t kRuleStep = 100;
// The most characters of the DELETE ACCESS answer that are read.
constexpr int kRuleAnswer = 128;

// Null until the option object exists, so callers test the result before they read a setting.
clientOptions *options() { return optionObjectP ? optionObjectP->optP : nullptr; }

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t value64(vrUint64_t v) { return (static_cast<uint64_t>(v.hi) << 32) | v.lo; }

// Turns a null into an empty string, because a null passed to %s is undefined.
const char *nz(const char *s) { return s ? s : ""; }

// The page prompt belongs to a screen: it comes only while output and answers are the terminal's.
bool pagesOnTerminal() { return !clUtIsStdoutRedirected() && !clUtIsStdinRedirected(); }

// The result is at least 1, since VrcDisplayResp divides by it to count the pieces of a line.
int screenColumns()
{
    int32_t rows = 0, columns = 0;
    clcGetScreenSize(&rows, &columns);
    return columns > 0 ? columns : 1;
}

// The heading of a page of the running command's listing.
void pageHeading()
{
    // A command that fits none of the branches gets no heading, and its listing starts straight
    // with its lines.
    const vrkcCB_t *cb = &vrkcCB;
    const int32_t cmd = cb->cmd, sub = cb->subCmd;
    if (cmd == CMD_RESTORE || ((cmd == CMD_QUERY || cmd == CMD_CANCEL) && sub == SUB_RESTORE)) {
        nlprintf(11560);
    } else if (cmd == CMD_QUERY && sub == SUB_BACKUP) {
        nlprintf(11017);
        nlprintf(11018);
    } else if (cmd == CMD_QUERY && sub == SUB_ARCHIVE) {
        nlprintf(11015);
        nlprintf(11016);
    } else if (cmd == CMD_QUERY && sub == SUB_ACCESS) {
        nlprintf(11009);
        nlprintf(11010);
    } else if (cmd == CMD_DELETE && sub == SUB_ACCESS) {
        nlprintf(11011);
        nlprintf(11012);
    }
}

// Ends a listing the user stopped: the rest of the server's answer is read and dropped.
void drainListing(Sess_o *sess)
{
    // The message is flushed out first, because reading the rest of a long answer may take a while
    // and the user should see why the client waits.
    nlprintf(11323);
    fflush(stdout);
    cuFlushServerStream(sess);
    nlprintf(11324);
}

// The 17-character size column: scaled for format 2, else the byte count.
void sizeColumn(const Attrib *attr, char *out, size_t size)
{
    // The scaled form fills the same 17 characters: "API " takes 4, the number 11, then a blank
    // and the unit.
    if (attr->format == 2) {
        char number[24], unit = ' ';
        clcScaleApiSize(attr->size, number, &unit);
        snprintf(out, size, "API %11s %c", number, unit);
    } else {
        char number[24];
        snprintf(out, size, "%s", I64toCh(attr->size, number, 10));
    }
}

// The answer's directory is the subtree's top or lies below it.
bool withinSubtree(const char *hl, const char *top)
{
    // Comparing the prefix alone is not enough: with top "/home/ann" the directories "/home/ann"
    // and "/home/ann/x" pass, while "/home/annex" fails on the character after the prefix.
    size_t n = strlen(top);
    return strncmp(hl, top, n) == 0 && (hl[n] == '\0' || hl[n] == '/');
}

} // namespace

void messageLine(FILE *stream, unsigned msgno)
{
    nlfprintf(stream, msgno);
    nlEndLine();
}

// Prints one logical line as one or more screen lines. The caller owns counter, sets it to 0
// before its first line and passes the same variable for the whole listing, since it holds the
// number of lines on the current page. Returns 0, CLC_RC_EMPTY_TEXT for null or empty text, which
// callers do not treat as a failure, or RC_ABORT_BY_USER when the user stops at a page.
int VrcDisplayResp(const char *text, int *counter)
{
    if (!text || !*text) return CLC_RC_EMPTY_TEXT;
    size_t length = strnlen(text, kLineMax);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == ' ')) --length;
    const size_t width = static_cast<size_t>(screenColumns());
    // Rounds up, so 200 characters on 80 columns give (200 + 79) / 80 = 3 pieces of 80, 80 and 40.
    // Text made only of blanks or newlines has length 0 here but still gets one piece, an empty
    // line; VrcPrintRestQryResp passes "\n" to get its separator that way.
    const size_t pieces = length == 0 ? 1 : (length + width - 1) / width;
    const bool paging = pagesOnTerminal();
    for (size_t i = 0; i < pieces; ++i) {
        // The reset flag starts at 1 so that, unless CheckPrompt clears it, the heading is printed
        // without wiping what is already on the screen.
        int reset = 1, stop = 0;
        if (paging && CheckPrompt(counter, &reset, &stop) == RC_ABORT_BY_USER) return RC_ABORT_BY_USER;
        // A count of 0 means the top of a page, the first one included. Once the user has chosen
        // to see the rest without stops, no more headings are put between the lines.
        if (*counter == 0 && !vrkcCB.noMorePaging) {
            if (reset == 0) ClearScrn();
            pageHeading();
        }
        const size_t start = i * width;
        // The inner minimum keeps the unsigned subtraction from wrapping when the start lies
        // beyond the text.
        const size_t n = std::min(width, length - std::min(length, start));
        fwrite(text + start, 1, n, stdout);
        fputc('\n', stdout);
        ++*counter;
    }
    return 0;
}

// Writes the scaled number as text and its unit letter. The number buffer must hold 21 bytes,
// enough for 20 digits and the terminator.
void clcScaleApiSize(vrUint64_t size, char *number, char *unit)
{
    const uint64_t s = value64(size);
    struct Step {
        uint64_t above, divisor;
        char unit;
    };
    // The steps are tried from the largest down and the first one exceeded wins, so their order
    // matters. The limits are far above the divisors, which keeps several digits of precision:
    // 5,000,000 stays as bytes, and 200,000,000 becomes 200000 K. The longest result has 10 digits
    // (just below 2^40 in K), so it fits the 11-character field of sizeColumn.
    static constexpr Step steps[] = {{1ULL << 56, 1000000000000ULL, 'T'},
                                     {1ULL << 46, 1000000000ULL, 'G'},
                                     {1ULL << 40, 1000000ULL, 'M'},
                                     {99614720ULL, 1000ULL, 'K'}};
    // Tested before the steps, because 0xFFFFFFFF would otherwise come out as 4294967 K.
    if (s == kUnknownSize32 || s == kUnknownSize64) {
        strcpy(number, "UNKNOWN");
        *unit = ' ';
        return;
    }
    for (const Step &step : steps) {
        // The comparison is strict, so a size of exactly 99614720 is still shown in bytes. The
        // division drops the remainder.
        if (s > step.above) {
            snprintf(number, 21, "%llu", static_cast<unsigned long long>(s / step.divisor));
            *unit = step.unit;
            return;
        }
    }
    snprintf(number, 21, "%llu", static_cast<unsigned long long>(s));
    *unit = 'B';
}

// Forces the scaled size column by setting format 2 in a copy, so the caller's attributes stay as
// they were, and leaves the rest of the line to clcBackupLine.
void ScaleFileSizeBa(const Attrib *attr, const ServerAttrib *sAttr, const char *mcName, const char *fs, const char *hl,
                     const char *ll, char *out, size_t size)
{
    Attrib scaled = *attr;
    scaled.format = 2;
    clcBackupLine(&scaled, sAttr, mcName, fs, hl, ll, out, size);
}

// The archive counterpart of ScaleFileSizeBa, again working on a copy of the attributes.
void ScaleFileSizeAr(const Attrib *attr, const ServerAttrib *sAttr, const char *fs, const char *hl, const char *ll,
                     const char *description, char *out, size_t size)
{
    Attrib scaled = *attr;
    scaled.format = 2;
    clcArchiveLine(&scaled, sAttr, fs, hl, ll, description, out, size);
}

void clcBackupLine(const Attrib *attr, const ServerAttrib *sAttr, const char *mcName, const char *fs, const char *hl,
                   const char *ll, char *out, size_t size)
{
    char column[32];
    sizeColumn(attr, column, sizeof column);
    char date[16] = "", time[16] = "";
    dateFmt(&sAttr->date1, date, time);
    // The class name is both padded and cut to 10 characters, so the state letter and the object
    // name stay in their columns whatever its length. A line longer than the buffer is cut by
    // snprintf.
    snprintf(out, size, "%17s  %10s %-10s  %-10.10s  %c  %s%s%s", column, date, time, nz(mcName),
             sAttr->state == CU_STATE_ACTIVE ? 'A' : 'I', nz(fs), nz(hl), nz(ll));
}

void clcArchiveLine(const Attrib *attr, const ServerAttrib *sAttr, const char *fs, const char *hl, const char *ll,
                    const char *description, char *out, size_t size)
{
    char column[32];
    sizeColumn(attr, column, sizeof column);
    // The expiration buffer has message size, not date size, because it may receive the text of
    // message 11040.
    char date[16] = "", time[16] = "", expires[NL_MSG_MAX] = "";
    dateFmt(&sAttr->date1, date, time);
    // A year of 65535 is a marker rather than a date, so message 11040 takes the place of the
    // expiration date.
    if (GetTwo(sAttr->date2.year) == 65535) nlsprintf(expires, 11040);
    else dateFmt(&sAttr->date2, expires, nullptr);
    snprintf(out, size, "%17s  %10s %-10s  %s%s%s %s %s", column, date, time, nz(fs), nz(hl), nz(ll), expires,
             nz(description));
}

// Reads the answer of a query already sent, one object at a time, until the server's end marker,
// which becomes RC_OK. Other codes go back as they are, RC_NOTHING_MATCHED among them, which
// QueryBA accepts as an empty listing. count receives the objects shown, after filtering, while
// lines is only the page position for VrcDisplayResp.
int PrintQryResp(fileSpec_t *spec, int kind, int *count, const char *subtree)
{
    vrkcCB_t *cb = &vrkcCB;
    Sess_o *sess = cb->sess;
    PolicyObject *pol = sess->sessGetPolicy(sess);
    *count = 0;
    int lines = 0;
    // The name buffers follow the session's buffer size, with a floor of 1024 and a byte for the
    // terminator.
    const size_t nameSize = std::max<size_t>(sessGetBufferSize(sess), 1024) + 1;
    std::vector<char> hl(nameSize), ll(nameSize), line(kListLine);
    char description[RM_DESCRIPTION_SIZE + 1];
    for (;;) {
        // These are set afresh for each answer, so a field that one object leaves unset cannot
        // carry over from the object before.
        Attrib attr{};
        ServerAttrib sAttr{};
        uint32_t fsID = spec->fsID;
        description[0] = '\0';
        int rc = kind == CLC_QRY_BACKUP ? cuGetBackQryResp(sess, &fsID, hl, ll, &attr, &sAttr)
                                        : cuGetArchQryResp(sess, &fsID, hl, ll, &attr, &sAttr, description);
        if (rc == RC_MORE_DATA_END) return RC_OK;
        if (rc == RC_UNSAFE_NAME) continue; // a name that cannot be shown as it is; the listing goes on
        if (rc != RC_OK) return rc;
        if (subtree && !withinSubtree(hl.data(), subtree)) continue;
        if (kind == CLC_QRY_BACKUP) {
            // The date range is applied here for backups because cuBackQry is given no range; the
            // archive query passes its range along with the request. Both limits are inclusive: an
            // object dated exactly fromDate or toDate is listed.
            if (cb->fromDateGiven && dateCmp(&sAttr.date1, &cb->fromDate) < 0) continue;
            if (cb->toDateGiven && dateCmp(&sAttr.date1, &cb->toDate) > 0) continue;
            const char *mc = pol ? pol->psqGetMCName(pol, attr.mcId, 1) : "";
            clcBackupLine(&attr, &sAttr, mc, spec->fs, hl.data(), ll.data(), line.data(), line.size());
        } else {
            clcArchiveLine(&attr, &sAttr, spec->fs, hl.data(), ll.data(), description, line.data(), line.size());
        }
        rc = VrcDisplayResp(line.data(), &lines);
        // A user's stop leaves objects unread on the session, so they are drained before the code
        // is returned.
        if (rc != RC_OK && rc != CLC_RC_EMPTY_TEXT) {
            drainListing(sess);
            return rc;
        }
        ++*count;
    }
}

// Runs QUERY BACKUP or QUERY ARCHIVE from the parsed command line: checks the operand and the
// session, turns the operand into a file specification, sends the query and prints the answer.
// Returns 0 for a finished listing, even an empty one, 1 when the session check fails, and
// otherwise -1 or the code from ReportLostLookup.
int QueryBA(int kind)
{
    vrkcCB_t *cb = &vrkcCB;
    Sess_o *sess = cb->sess;
    const bool backup = kind == CLC_QRY_BACKUP;
    if (cb->operandCount < 2 || !cb->operands[1]) {
        nlfprintf(stderr, 1079);
        return -1;
    }
    int rc = CheckSession(sess, 1);
    if (rc != RC_OK) {
        ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
        return 1;
    }
    // Tested before the query is built, so a server without this function gets message 1093
    // instead of a request with a date it cannot use.
    if (backup && cb->pitDateGiven && !sess->sessTestFuncMap(sess, kFuncPointInTime)) {
        nlfprintf(stderr, 1093);
        return -1;
    }
    const char *operand = cb->operands[1];
    const char *node = sessGetString(sess, SESS_STR_ACCESSNODE);
    const char *owner = sessGetString(sess, SESS_STR_ACCESSOWNER);
    char fsName[FM_PATH_BUF] = "";
    fileSpec_t *spec = parseRestOperand(operand, node, fsName, cb->fsTable, sess);
    if (!spec) {
        nlfprintf(stderr, 1081, operand);
        return -1;
    }
    // Frees the specification on each return path below, so none of them has to.
    struct SpecGuard {
        fileSpec_t *spec;
        ~SpecGuard() { fmDeleteFileSpec(spec); }
    } guard{spec};
    if (spec->fsID == NULL_FSID) {
        // A file space can also be missing because the lookup itself failed. If ReportLostLookup
        // returns a code, that is the result, and the "not found" message is left out.
        if (int lost = ReportLostLookup(sess)) return lost;
        nlfprintf(stderr, backup ? 1084 : 1083, operand);
        return -1;
    }

    // When both flags are set, filesOnly wins.
    const uint8_t objType = cb->filesOnly ? CU_OBJ_FILE : cb->dirsOnly ? CU_OBJ_DIR : CU_OBJ_ANY;
    // The any-match pattern one level down widens the query to the subdirectories; it also matches
    // directories whose names merely begin like the top one, which the listing leaves out again.
    std::string top;
    bool filterSubtree = false;
    const clientOptions *o = options();
    if (o && o->subdir == 1) {
        // The directory is copied before fmConCat widens the specification, because PrintQryResp
        // must compare with the name the user gave.
        top = nz(spec->hl);
        // A name with wildcards cannot serve as a literal prefix, so in that case the answers are
        // not filtered.
        filterSubtree = !clmAnyWildCards(top.c_str(), static_cast<int32_t>(top.size()));
        if (fmConCat(spec, "*", FM_CAT_HL) != RC_OK) {
            ProcessError2(RC_NO_MEMORY, sess, "", "", "", 0, __FILE__, __LINE__);
            return -1;
        }
    }

    // Either query is sent only if the transaction started; a failure of the start or of the query
    // ends in message 1091.
    rc = cuBeginTxn(sess);
    if (rc == RC_OK && backup) {
        rc = cuBackQry(sess, node, spec, objType, 0, 0, owner, cb->inactive ? CU_STATE_ANY : CU_STATE_ACTIVE,
                       CU_QRY_FALSE, cb->pitDateGiven ? &cb->pitDate : nullptr);
    } else if (rc == RC_OK) {
        // With no description given, "*" is sent so that archives match whatever their description
        // is.
        const char *description = cb->description[0] ? cb->description : "*";
        rc = cuArchQry(sess, node, spec, objType, 0, 0, owner, CU_QRY_FALSE,
                       cb->fromDateGiven ? &cb->fromDate : nullptr, cb->toDateGiven ? &cb->toDate : nullptr, nullptr,
                       nullptr, description);
    }
    if (rc != RC_OK) {
        nlfprintf(stderr, 1091);
        return -1;
    }
    int count = 0;
    rc = PrintQryResp(spec, kind, &count, filterSubtree ? top.c_str() : nullptr);
    if (rc == RC_OK || rc == RC_NOTHING_MATCHED) {
        // The count decides, not the return code: the message also comes when the server sent
        // objects but the filters of PrintQryResp dropped them all.
        if (count == 0) messageLine(stderr, 1092);
        return 0;
    }
    ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
    return -1;
}

// Prints the file spaces in the sequence of the order array, numbered from 1 by their place in it.
// It keeps its own page count instead of using VrcDisplayResp, so it prints its own headings too.
// Returns 124 for a null argument and RC_ABORT_BY_USER when the user stops.
int PrintFilespaceTable(corrSTable_t *table, _CorrServerInfo **order)
{
    if (!table || !order) return 124;
    const clientOptions *o = options();
    nlprintf(11002);
    nlprintf(11003);
    char prompt[NL_MSG_MAX] = "";
    // A negative result is raised to 0, since converted to size_t it would become a huge length.
    const size_t promptLength = static_cast<size_t>(std::max(nlsprintf(prompt, 11320), 0));
    const bool paging = pagesOnTerminal();
    const bool traced = Trace[TR_GENERAL] || Trace[TR_FILEOPS];
    int written = 0;
    const uint32_t entries = table->ctGetNumEntries(table);
    for (uint32_t i = 0; i < entries; ++i) {
        _CorrServerInfo *entry = order[i];
        nfDate complete{};
        table->ctGetBackCompleteDate(table, entry, &complete);
        char date[16] = "", time[16] = "", line[CT_FSNAME_MAX + 128];
        dateFmt(&complete, date, time);
        int n = snprintf(line, sizeof line, "%3u   %s %s  %-6s   %-12s", i + 1, date, time,
                         nz(table->ctGetFilespaceType(table, entry)), nz(table->ctGetFilespaceName(table, entry)));
        // The identifier is appended only if the line was not cut; otherwise n would point past
        // the buffer.
        if (traced && n >= 0 && static_cast<size_t>(n) < sizeof line)
            snprintf(line + n, sizeof line - static_cast<size_t>(n), " fsID: %u", table->ctGetfsID(table, entry));
        // Asked again for each entry, so a window resized at the prompt is taken into account.
        int32_t rows = 0, columns = 0;
        clcGetScreenSize(&rows, &columns);
        const size_t width = columns > 0 ? static_cast<size_t>(columns) : 1;
        const size_t length = strlen(line);
        for (size_t start = 0; start == 0 || start < length; start += width) {
            // Leaves room for the prompt and a few spare lines. With 24 rows, 80 columns and a
            // prompt of 60 characters the page ends at 24 - (60 / 80 + 4) = 20 lines; a prompt of
            // 100 characters makes it 19.
            const int pageEnd = rows - static_cast<int>(promptLength / width + 4);
            if (paging && o && o->PromptOnScroll && !vrkcCB.noMorePaging &&
                (written >= o->ScrollLines || written >= pageEnd)) {
                nlfprintf(stderr, 11320);
                // The first answer letter stops the listing and the second turns off paging, which
                // VrcDisplayResp honours as well. Whatever else comes back, the end of input
                // included, shows the next page.
                int answer = CheckResp(11320);
                if (answer == 1) return RC_ABORT_BY_USER;
                written = 0;
                if (answer == 2) {
                    nlfprintf(stderr, 11322);
                    vrkcCB.noMorePaging = 1;
                } else {
                    ClearScrn();
                    nlprintf(11002);
                    nlprintf(11003);
                }
            }
            fwrite(line + start, 1, std::min(width, length - start), stdout);
            fputc('\n', stdout);
            ++written;
            if (length == 0) break;
        }
    }
    return RC_OK;
}

// Fetches the file space table of the accessed node and an index array for it. The caller owns the
// array and frees it with VRK_FREE. A result of 0 with no entries means an empty table, already
// reported by message 11318, and no array. Check the result first: if the array cannot be made,
// the result is -1 although entries is already set.
int clcLoadFilespaceTable(_CorrServerInfo ***order, uint32_t *entries)
{
    vrkcCB_t *cb = &vrkcCB;
    Sess_o *sess = cb->sess;
    *order = nullptr;
    *entries = 0;
    int rc = CheckSession(sess, 0);
    if (rc != RC_OK) {
        ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
        return rc;
    }
    corrSTable_t *table = cb->fsTable;
    const char *node = sessGetString(sess, SESS_STR_ACCESSNODE);
    ctTempSetFromNode(table, sess, node);
    if (table->ctGetTable(table) != RC_OK) return -1;
    *entries = table->ctGetNumEntries(table);
    if (*entries == 0) {
        nlprintf(11318, node);
        return 0;
    }
    *order = table->ctMakeIndexArray(table);
    return *order ? 0 : -1;
}

int QueryFilespace()
{
    _CorrServerInfo **order = nullptr;
    uint32_t entries = 0;
    int rc = clcLoadFilespaceTable(&order, &entries);
    if (rc != 0 || entries == 0) return rc;
    // The result is not passed on, so a listing the user stops still counts as success, and the
    // array is freed either way.
    PrintFilespaceTable(vrkcCB.fsTable, order);
    VRK_FREE(order);
    return 0;
}

// Shows one management class, with the copy groups only when detail is asked for. A null class
// prints message 1103 and gives -1, which QueryMC also uses to report a missing policy set.
int DisplayMC(const pmMgmtClass *mc)
{
    if (!mc) {
        messageLine(stderr, 1103);
        return -1;
    }
    nlprintf(11175, nz(mc->name));
    nlprintf(11176, nz(mc->description));
    if (!vrkcCB.detail) return 0;

    char text[NL_MSG_MAX] = "";
    const unsigned technique = mc->technique == 1   ? 11211
                               : mc->technique == 2 ? 11212
                               : mc->technique == 3 ? 11213
                                                    : 11214;
    nlsprintf(text, technique);
    nlprintf(11207, text);
    nlprintf(11208, static_cast<unsigned>(mc->value3050));
    nlsprintf(text, mc->flag3060 ? 11088 : 11089);
    nlprintf(11209, text);
    nlprintf(11210, mc->text3070 ? mc->text3070 : "<NULL>");

    char noLimit[NL_MSG_MAX] = "";
    nlsprintf(noLimit, 11206);
    // A count of 10000 means no limit.
    auto count = [&](uint16_t value, unsigned numbered, unsigned unlimited) {
        // A value of 3 prints the numbered message with 3; a value of 10000 prints the other
        // message with the text of 11206.
        if (value == 10000) nlprintf(unlimited, noLimit);
        else nlprintf(numbered, static_cast<unsigned>(value));
    };
    auto serializationAndMode = [](uint8_t serialization, uint8_t mode, const char *destination) {
        // The table is indexed by the distance from CG_SER_STATIC, so it relies on the four
        // constants being consecutive and in this order. A value outside the range prints no line.
        static constexpr unsigned kSerialization[] = {11189, 11190, 11191, 11192};
        if (serialization >= CG_SER_STATIC && serialization <= CG_SER_DYNAMIC)
            nlprintf(kSerialization[serialization - CG_SER_STATIC]);
        if (mode == CG_MODE_MODIFIED) nlprintf(11193);
        else if (mode == CG_MODE_ABSOLUTE) nlprintf(11194);
        nlprintf(11195, nz(destination));
    };
    nlprintf(11177);
    // The copy groups form a linked list; a class without any prints just the heading above.
    for (const BackupCopyGroup_t *cg = mc->backupCG; cg; cg = cg->next) {
        nlprintf(11178, nz(cg->name));
        nlprintf(11179);
        nlprintf(11180, static_cast<unsigned>(cg->value4030));
        count(cg->value4040, 11181, 11182);
        count(cg->value4050, 11183, 11184);
        count(cg->value4060, 11185, 11186);
        count(cg->value4070, 11187, 11188);
        serializationAndMode(cg->serialization, cg->mode, cg->destination);
    }
    for (const ArchiveCopyGroup_t *cg = mc->archiveCG; cg; cg = cg->next) {
        nlprintf(11178, nz(cg->name));
        nlprintf(11196);
        nlprintf(11197);
        count(cg->value4080, 11198, 11199);
        serializationAndMode(cg->serialization, cg->mode, cg->destination);
    }
    return 0;
}

// Prints the header of the active policy set, then each management class through DisplayMC,
// stopping at the first that fails.
int QueryMC()
{
    Sess_o *sess = vrkcCB.sess;
    int rc = CheckSession(sess, 1);
    if (rc != RC_OK) {
        ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
        return rc;
    }
    PolicyObject *pol = sess->sessGetPolicy(sess);
    PolicySetHdr_t *hdr = pol ? pol->psqGetPolHdr(pol, 1) : nullptr;
    if (!hdr) return DisplayMC(nullptr);
    char date[16] = "", time[16] = "";
    dateFmt(&hdr->activated, date, time);
    nlprintf(11200, nz(hdr->domainName));
    nlprintf(11201, nz(hdr->policySetName));
    nlprintf(11202, date, time);
    nlprintf(11203, nz(hdr->defaultMCName));
    nlprintf(11204, static_cast<unsigned>(hdr->value2070));
    nlprintf(11205, static_cast<unsigned>(hdr->value2080));
    char **names = pol->psqGetMCList(pol, 1);
    if (!names) return RC_NO_MEMORY;
    rc = 0;
    // The list of names ends with a null pointer. A name without a class gives a null, for which
    // DisplayMC returns -1, and that ends the loop.
    for (char **name = names; *name && rc == 0; ++name) rc = DisplayMC(pol->psqGetMC(pol, *name, 1));
    // Only the array is released here, not the names it points to.
    VRK_FREE(names);
    return rc;
}

// Prints each restartable restore as five lines and a blank one. The list is already complete in
// memory, so a user's stop needs no draining of the session, unlike in PrintQryResp.
void VrcPrintRestQryResp(RestartList_t *list)
{
    int counter = 0;
    const uint16_t entries = list->GetNumEntries(list);
    char text[NL_MSG_MAX];
    for (uint16_t i = 0; i < entries; ++i) {
        const RestartEntry_t *e = list->GetItemAt(list, i);
        // A skipped entry still uses up its number, so the numbers shown match the positions in
        // the list.
        if (!e) continue;
        char date[16] = "", time[16] = "";
        dateFmt(&e->startDate, date, time);
        nlsprintf(text, 11561, i + 1);
        // Only the user's stop ends the listing; a message that comes out empty is passed over.
        if (VrcDisplayResp(text, &counter) == RC_ABORT_BY_USER) return;
        nlsprintf(text, 11562, date, time);
        if (VrcDisplayResp(text, &counter) == RC_ABORT_BY_USER) return;
        nlsprintf(text, 11563, e->owner);
        if (VrcDisplayResp(text, &counter) == RC_ABORT_BY_USER) return;
        nlsprintf(text, 11564, e->source);
        if (VrcDisplayResp(text, &counter) == RC_ABORT_BY_USER) return;
        if (e->dest[0]) nlsprintf(text, 11565, e->dest);
        else nlsprintf(text, 11566);
        if (VrcDisplayResp(text, &counter) == RC_ABORT_BY_USER) return;
        if (VrcDisplayResp("\n", &counter) == RC_ABORT_BY_USER) return;
    }
}

// Gets the whole list before printing anything, and frees it on success and failure alike.
int QueryRE()
{
    Sess_o *sess = vrkcCB.sess;
    int rc = CheckSession(sess, 1);
    if (rc != RC_OK) {
        ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
        return 1;
    }
    RestartList_t *list = new_RestartList();
    if (!list) return RC_NO_MEMORY;
    rc = rmGetRestartList(sess, sessGetString(sess, SESS_STR_ACCESSNODE), sessGetString(sess, SESS_STR_ACCESSOWNER),
                          list);
    if (rc == RC_OK) {
        VrcPrintRestQryResp(list);
    } else if (rc == RC_NOTHING_MATCHED) {
        nlprintf(11046);
        // An empty list is reported to the caller as RC_MORE_DATA_END, not as RC_OK, so the two
        // can be told apart.
        rc = RC_MORE_DATA_END;
    }
    delete_RestartList(list);
    return rc;
}

int QuerySched()
{
    Sess_o *sess = vrkcCB.sess;
    int rc = QuerySchedules(sess);
    if (rc == RC_OK) return 0;
    ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
    return 1;
}

// The common way out of PrintAccess: it reports the outcome, frees the rule numbers and the
// specification, and returns the code unchanged. A user's stop gets the same closing message as
// success. The caller must not use either pointer afterwards; nulls are allowed, so it also serves
// the early failures.
int PrintAccessExit(int code, int sourceLine, int deleteMode, uint32_t *ruleIds, fileSpec_t *spec)
{
    if (code == RC_OK || code == RC_ABORT_BY_USER) nlprintf(1148, deleteMode ? "Delete Access" : "Query Access");
    else ProcessError2(code, vrkcCB.sess, "", "", "", 0, __FILE__, static_cast<uint16_t>(sourceLine));
    if (ruleIds) VRK_FREE(ruleIds);
    if (spec) fmDeleteFileSpec(spec);
    return code;
}

// Lists the access rules and, in delete mode, then asks which of them to delete. While listing it
// records each rule's server identifier in ids, so that the number shown, less one, is the index
// of the rule to delete.
int PrintAccess(int deleteMode)
{
    vrkcCB_t *cb = &vrkcCB;
    Sess_o *sess = cb->sess;
    uint32_t *ids = nullptr;
    fileSpec_t *spec = nullptr;
    int rc = CheckSession(sess, 0);
    if (rc != RC_OK) return PrintAccessExit(rc, __LINE__, deleteMode, ids, spec);
    corrSTable_t *table = cb->fsTable;
    ctTempSetFromNode(table, sess, sessGetString(sess, SESS_STR_ACCESSNODE));
    rc = table->ctGetTable(table);
    if (rc != RC_OK) return PrintAccessExit(rc, __LINE__, deleteMode, ids, spec);
    // One empty specification is reused for all rules; cuGetAuthQryResp fills it in for each.
    spec = fmNewFileSpec("", "", "");
    if (!spec) return PrintAccessExit(RC_NO_MEMORY, __LINE__, deleteMode, ids, spec);
    rc = cuAuthQry(sess);
    if (rc != RC_OK) {
        TRACE(TR_GENERAL, "PrintAccess: the access-rule query failed, rc = %d\n", rc);
        return PrintAccessExit(rc, __LINE__, deleteMode, ids, spec);
    }
    uint32_t capacity = 0, rules = 0;
    if (deleteMode) {
        ids = static_cast<uint32_t *>(VRK_MALLOC(kRuleStep * sizeof *ids));
        if (!ids) {
            // The query has already been sent, so its answer must be read off before leaving, or
            // the next request would meet it.
            cuFlushServerStream(sess);
            return PrintAccessExit(RC_NO_MEMORY, __LINE__, deleteMode, ids, spec);
        }
        capacity = kRuleStep;
    }

    int counter = 0;
    const char delimiter[2] = {spec->dirDelimiter ? spec->dirDelimiter : '/', '\0'};
    const std::string anyFile = std::string(delimiter) + "*";
    char backupText[NL_MSG_MAX] = "", archiveText[NL_MSG_MAX] = "";
    nlsprintf(backupText, 11013);
    nlsprintf(archiveText, 11014);
    for (;;) {
        uint32_t id = 0;
        uint8_t kind = 0;
        char node[RM_NAME_SIZE] = "", user[RM_NAME_SIZE] = "";
        rc = cuGetAuthQryResp(sess, &id, &kind, node, user, spec);
        // A server may end an empty list with "nothing matched": no rule is a complete answer, not a failure.
        if (rc == RC_NOTHING_MATCHED && rules == 0) rc = RC_MORE_DATA_END;
        if (rc != RC_OK) break;
        if (!user[0]) snprintf(user, sizeof user, "root");
        const char *name = "*";
        // A rule without a file space whose directory is "*" and whose file is the delimiter and
        // "*" covers everything, and is shown as a plain "*" instead of a composed name.
        if (!(spec->fsID == NULL_FSID && strcmp(nz(spec->hl), "*") == 0 &&
              strcmp(nz(spec->ll), anyFile.c_str()) == 0)) {
            const char *fs = "*";
            if (spec->fsID != NULL_FSID)
                fs = nz(table->ctGetFilespaceName(table, table->ctFindItem(table, spec->fsID, nullptr)));
            int set = fmSetFileSpace(spec, fs);
            // A directory of "*" or of the delimiter alone is replaced by an empty path before the
            // full name is built.
            if (set == RC_OK && (strcmp(nz(spec->hl), "*") == 0 || strcmp(nz(spec->hl), delimiter) == 0))
                set = fmSetPathName(spec, "");
            const char *full = set == RC_OK ? fmGetFullName(spec) : nullptr;
            if (!full) {
                cuFlushServerStream(sess);
                rc = RC_NO_MEMORY;
                break;
            }
            name = full;
        }
        char line[kListLine];
        int n = deleteMode ? snprintf(line, sizeof line, "%3u   ", rules + 1) : 0;
        snprintf(line + n, sizeof line - static_cast<size_t>(n), "%-8s %-10s  %-10s  %s",
                 kind == CU_REPOS_BACKUP ? backupText : archiveText, node, user, name);
        int shown = VrcDisplayResp(line, &counter);
        if (shown != RC_OK && shown != CLC_RC_EMPTY_TEXT) {
            drainListing(sess);
            rc = shown;
            break;
        }
        if (deleteMode) {
            // The array grows when it is full: rule 101 finds rules and capacity both at 100 and
            // raises the capacity to 200. The new pointer goes to a separate variable first, so
            // that on failure ids still holds the old block for PrintAccessExit to free.
            if (rules == capacity) {
                auto *grown = static_cast<uint32_t *>(VRK_REALLOC(ids, (capacity + kRuleStep) * sizeof *ids));
                if (!grown) {
                    cuFlushServerStream(sess);
                    rc = RC_NO_MEMORY;
                    break;
                }
                ids = grown;
                capacity += kRuleStep;
            }
            ids[rules] = id;
        }
        ++rules;
    }
    fputc('\n', stdout);
    // A user who stops the listing is not asked for numbers, so nothing is deleted.
    if (rc == RC_ABORT_BY_USER) return PrintAccessExit(rc, __LINE__, deleteMode, ids, spec);
    if (rc != RC_MORE_DATA_END) return PrintAccessExit(rc, __LINE__, deleteMode, ids, spec);
    if (!deleteMode) return PrintAccessExit(RC_OK, __LINE__, deleteMode, ids, spec);

    nlfprintf(stderr, 11319);
    fflush(stderr);
    // Room for 128 characters, the newline and the terminator.
    char answer[kRuleAnswer + 2] = "";
    if (!fgets(answer, sizeof answer, stdin)) {
        messageLine(stderr, 1116);
        return PrintAccessExit(RC_MORE_DATA_END, __LINE__, deleteMode, ids, spec);
    }
    // The rest of an over-long answer is not read as the next command.
    if (!strchr(answer, '\n'))
        for (int c = getchar(); c != EOF && c != '\n'; c = getchar()) {}
    // Stays at this value until a deletion succeeds, so an answer that is blank or has no valid
    // number returns RC_MORE_DATA_END rather than RC_OK.
    int result = RC_MORE_DATA_END;
    char *save = nullptr;
    // Words are handled from left to right and each deletion takes effect at once. With five
    // rules, "2, 9 q 4" deletes rule 2, rejects 9 with message 1137 and stops at q, so rule 4
    // stays and rule 2 is not restored.
    for (char *word = strtok_r(answer, " ,\t\n", &save); word; word = strtok_r(nullptr, " ,\t\n", &save)) {
        if (word[0] == 'q' || word[0] == 'Q') {
            messageLine(stdout, 1074);
            return PrintAccessExit(result, __LINE__, deleteMode, ids, spec);
        }
        char *end = nullptr;
        long number = strtol(word, &end, 10);
        // The whole word must be a number, so "3x" is rejected. A number too large for long is
        // clamped by strtol and fails the range test.
        if (*end != '\0' || number < 1 || number > static_cast<long>(rules)) {
            nlfprintf(stderr, 1137, word);
            continue;
        }
        // The identifiers come from the listing, so a deletion does not shift the numbers that
        // follow. The first one that fails ends the command, and the remaining numbers are not
        // processed.
        result = cuAuthDel(sess, ids[number - 1]);
        if (result != RC_OK) return PrintAccessExit(result, __LINE__, deleteMode, ids, spec);
    }
    return PrintAccessExit(result, __LINE__, deleteMode, ids, spec);
}
