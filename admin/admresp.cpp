// The display loop of one response. Every record is read to its end, also after the administrator cancelled
// the display, so that the next command starts at its own answer; once cancelled nothing more is shown but the
// count of the end record.
#include "admin/admresp.h"
#include "admin/admglob.h"
#include "admin/admtab.h"
#include "admin/admverb.h"
#include "client/comclc/clutil.h"
#include "common/com/sessobj.h"
#include "common/cu/codepage.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/ut/byteorder.h"
#include "common/ut/vrktypes.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kAnswerSize = 20; // an answer of up to 19 characters at the page prompt

// The state of one display.
struct Display {
    Sess_o *sess;
    respFmtCtx_t ctx;
    int32_t rows;
    uint32_t lineWidth;   // the screen, or the width of a file
    uint32_t screenWidth; // terminal texts always fit the screen
    char delimiter = ' ';
    int delimited = 0;
    int cancel = 0;
    int32_t lineCount = 0;
    uint32_t openRoom = 0; // room left on a line a text record left open; 0 when none is open
    uint8_t codePage;
    char line[ADM_FMT_LINE_SIZE];
};

bool printableEnd(const char *line)
{
    size_t n = strlen(line);
    return n > 0 && line[n - 1] != '\n';
}

// Writes the complete lines of text, each counted; text after the last line end is not written.
void writeLines(Display &d, const char *text, int redirect)
{
    std::string one;
    for (const char *p = text; *p; ++p) {
        one += *p;
        if (*p != '\n') continue;
        if (!d.cancel) {
            OutText(one.c_str(), redirect);
            CheckPageScroll(&d.lineCount, d.rows, &d.cancel);
        }
        one.clear();
    }
}

void lineEnd(Display &d, int redirect)
{
    OutMsg(NLMSG(11281), redirect);
    CheckPageScroll(&d.lineCount, d.rows, &d.cancel);
}

// Text and terminal text records: wrapped lines; a line the text leaves unfinished stays open for the next.
int showText(Display &d, uint8_t type)
{
    unsigned char len[2];
    int rc = GetResponseBytes(&d.ctx, len, sizeof len, d.sess);
    if (rc != RC_OK) return rc;
    const int redirect = type == ADM_REC_TERMTEXT ? 0 : 1;
    char *position = nullptr;
    uint32_t remaining = GetTwo(len);
    while (remaining > 0) {
        uint32_t width = d.openRoom ? d.openRoom : type == ADM_REC_TERMTEXT ? d.screenWidth : d.lineWidth;
        d.openRoom = 0;
        rc = FormatText(&d.ctx, d.line, width, &position, &remaining, d.codePage, d.sess);
        if (rc != RC_OK) return rc;
        if (d.cancel) continue;
        OutText(d.line, redirect);
        if (!printableEnd(d.line)) {
            CheckPageScroll(&d.lineCount, d.rows, &d.cancel);
        } else if (remaining > 0) {
            lineEnd(d, redirect);
        } else {
            uint32_t used = static_cast<uint32_t>(strlen(d.line));
            if (used < width) d.openRoom = width - used;
            else lineEnd(d, redirect);
        }
    }
    return RC_OK;
}

// A text shown like a prefixed text record: wrapped at the line width, each line a line of its own.
int showPrefixed(Display &d, char *text, uint32_t length)
{
    char *position = text;
    uint32_t remaining = length;
    while (remaining > 0) {
        int rc = FormatText(&d.ctx, d.line, d.lineWidth, &position, &remaining, d.codePage, d.sess);
        if (rc != RC_OK) return rc;
        if (d.cancel) continue;
        OutText(d.line, 1);
        // Every record is a line group of its own, so its last line is ended too.
        if (printableEnd(d.line)) OutMsg(NLMSG(11281), 1);
        CheckPageScroll(&d.lineCount, d.rows, &d.cancel);
    }
    return RC_OK;
}

int showPrefixedRecord(Display &d)
{
    unsigned char fixed[ADM_PREFIXED_LEN];
    int rc = GetResponseBytes(&d.ctx, fixed, sizeof fixed, d.sess);
    if (rc != RC_OK) return rc;
    const uint32_t n = GetTwo(fixed + ADM_PREFIXED_LEN - 2);
    char *text = nullptr;
    rc = admReadText(&d.ctx, n, d.codePage, d.sess, &text);
    if (rc != RC_OK) return rc;
    rc = showPrefixed(d, text, n);
    VRK_FREE(text);
    return rc;
}

// A field of the console message's variable part; a reference outside it gives an empty field.
std::string consoleField(const unsigned char *fixed, const std::string &variable, unsigned index)
{
    const unsigned char *ref = fixed + 15 + 4 * index;
    size_t offset = GetTwo(ref), length = GetTwo(ref + 2);
    if (offset > variable.size() || length > variable.size() - offset) return std::string();
    return variable.substr(offset, length);
}

int showConsoleMessage(Display &d)
{
    unsigned char fixed[ADM_CONSOLE_FIXED];
    int rc = GetResponseBytes(&d.ctx, fixed, sizeof fixed, d.sess);
    if (rc != RC_OK) return rc;
    size_t total = 0;
    for (unsigned i = 0; i < ADM_CONSOLE_FIELDS; ++i) total += GetTwo(fixed + 15 + 4 * i + 2);
    std::string variable(total, '\0');
    rc = GetResponseBytes(&d.ctx, variable.data(), static_cast<uint32_t>(total), d.sess);
    if (rc != RC_OK) return rc;
    Cvt2ClientCS(d.codePage, reinterpret_cast<unsigned char *>(variable.data()), static_cast<uint32_t>(total));

    std::string origin = consoleField(fixed, variable, 1);
    std::string message = consoleField(fixed, variable, 8);
    std::string id(8, ' ');
    std::string body = message;
    if (message.compare(0, 3, "KVQ") == 0) {
        id = message.substr(0, 8);
        body = message.size() > 8 ? message.substr(8) : std::string();
    }
    std::string text = id + " (" + admMessageText(NLMSG(14985)) + ": " + std::to_string(GetFour(fixed + 4)) + ", " +
                       admMessageText(NLMSG(14986)) + ": " + origin + ") " + body;
    return showPrefixed(d, text.data(), static_cast<uint32_t>(text.size()));
}

int showTable(Display &d)
{
    if (commadelim || tabdelim) {
        d.delimiter = commadelim ? ',' : '\t';
        d.delimited = 1;
        d.lineWidth = ADM_REDIRECT_WIDTH;
    }
    int rc = BeginTabularOutput(&d.ctx, d.lineWidth, d.codePage, d.sess);
    if (rc != RC_OK) return rc;
    if (!d.delimited && !d.cancel) {
        while ((rc = FormatTableTitle(&d.ctx, d.line, d.sess)) == RC_OK) writeLines(d, d.line, 1);
        if (rc == ADM_FMT_DONE) lineEnd(d, 1);
        if (rc == ADM_FMT_DONE)
            while ((rc = FormatTableHeadings(&d.ctx, d.line, d.sess)) == RC_OK) writeLines(d, d.line, 1);
        if (rc != ADM_FMT_DONE) {
            EndTabularOutput(&d.ctx);
            return rc;
        }
    } else {
        // No headings are shown: what is pending from now on is a row's continuation.
        d.ctx.table->pending = 0;
    }
    while ((rc = FormatTableLine(&d.ctx, d.line, d.sess, d.delimiter)) == RC_OK) writeLines(d, d.line, 1);
    EndTabularOutput(&d.ctx);
    return rc == ADM_FMT_END_TABLE ? RC_OK : rc;
}

} // namespace

void CheckPageScroll(int32_t *lineCount, int32_t rows, int *cancel)
{
    if (rows == 0 || redirectlevel != -1 || quietmode || (mode == ADM_MODE_BATCH && fileout)) return;
    if (++*lineCount < rows - 1) return;
    if (!clUtIsStdinRedirected() && !clUtIsStdoutRedirected()) {
        OutMsg(NLMSG(18025), 0);
        char answer[kAnswerSize] = "";
        if (fgets(answer, sizeof answer, stdin) && (answer[0] == 'c' || answer[0] == 'C')) {
            *cancel = 1;
            OutMsg(NLMSG(11281), 0);
            OutMsg(NLMSG(18027), 0);
        } else {
            *cancel = 0;
        }
        // The rest of a long answer line is not read as the next answer.
        if (!strchr(answer, '\n') && !feof(stdin))
            for (int c = getchar(); c != EOF && c != '\n'; c = getchar()) {}
    } else {
        *cancel = 0;
    }
    OutMsg(NLMSG(11281), 0);
    *lineCount = 0;
}

int ProcessCommandResponse(Sess_o *sess)
{
    Display d{};
    d.sess = sess;
    admInitFmtCtx(&d.ctx);
    int32_t rows = 0, columns = 0;
    clUtGetScreenSize(&rows, &columns);
    d.rows = mode == ADM_MODE_CONSOLE || mode == ADM_MODE_MOUNT ? 0 : rows;
    d.screenWidth = columns > 0 ? static_cast<uint32_t>(columns) : 1;
    d.lineWidth = redirectlevel != -1 ? ADM_REDIRECT_WIDTH : d.screenWidth;
    d.codePage = sess->sessGetUint8(sess, SESS_U8_SERVERCODEPAGE);
    const uint32_t abandonedBefore = admAbandonCount();

    int result = RC_OK;
    for (;;) {
        unsigned char type;
        int rc = GetResponseBytes(&d.ctx, &type, 1, sess);
        if (rc != RC_OK) {
            result = rc;
            break;
        }
        switch (type) {
        case ADM_REC_TEXT:
        case ADM_REC_TERMTEXT: rc = showText(d, type); break;
        case ADM_REC_TABLE: rc = showTable(d); break;
        case ADM_REC_PREFIXED: rc = showPrefixedRecord(d); break;
        case ADM_REC_CONSOLE: rc = showConsoleMessage(d); break;
        case ADM_REC_END: {
            unsigned char end[ADM_END_LEN];
            rc = GetResponseBytes(&d.ctx, end, sizeof end, sess);
            if (rc != RC_OK) break;
            result = static_cast<int>(GetTwo(end));
            const uint32_t count = GetFour(end + 2);
            if (result == 0 && count > 0) OutMsg(NLMSG(8003), 1, count);
            admFreeFmtCtx(&d.ctx);
            return result;
        }
        default: continue; // not a record type: the next byte is read as one
        }
        if (rc != RC_OK) {
            result = rc;
            break;
        }
    }
    admFreeFmtCtx(&d.ctx);
    // A record that could not be formatted leaves the rest of the answer unread, where the next command would
    // take it for its own: the answer is abandoned like one that could not be received.
    if (admAbandonCount() == abandonedBefore) result = admAbandonResponse(sess, result);
    return result;
}

// Console and mount mode wait for what the server pushes, for as long as it has nothing to say.
void ConsoleModeProcessing(Sess_o *sess)
{
    sessHoldAnswers(sess, SESS_HOLD_ALL, true);
    ProcessCommandResponse(sess);
    sessHoldAnswers(sess, SESS_HOLD_ALL, false);
}

void MountModeProcessing(Sess_o *sess)
{
    sessHoldAnswers(sess, SESS_HOLD_ALL, true);
    ProcessCommandResponse(sess);
    sessHoldAnswers(sess, SESS_HOLD_ALL, false);
}
