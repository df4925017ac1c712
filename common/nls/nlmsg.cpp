// Message layer: the NLS global object, the message repository with its cache of recently used messages, the
// formatting of a message with its prefix and inserts (printf form or ordered form), and the output calls that
// send the result to its destination and, by severity, to the error and schedule logs.
#include "common/nls/nlmsg.h"
#include "common/nls/nlforms.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nllog.h"
#include "common/nls/nlpriv.h"
#include "common/nls/nlsopt.h"
#include "common/unx/psstr.h"
#include "common/ut/byteorder.h"
#include "common/ut/trace.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

// Turns a message number and its arguments into text and passes it on. A typical call looks the
// number up in a ring of cached messages, reads and checks the repository record on a miss,
// formats it into the buffer of the private data, and then hands that buffer to the logs, an
// output function, a stream or the caller. Buffer, insert area and cache are shared and nothing
// here locks them, so a formatted text lasts only until another call formats. newNlsGlobalObject
// has to run first and nlinit second, since without an open repository a lookup finds nothing but
// cached messages.
NlsGlobalObject_t NlsGlobalObject;

// Indexed by the three-bit severity of a record header, so it needs all eight letters: 5 gives W,
// 6 gives E. sbcsReadMsg uses the index without a further check.
static const char kSeverityLetter[] = "ZTRKIWES";
// Translates a repository severity into the one stored in an event record. A message of severity 6
// (letter E) is reported as 4, one of severity 4 (letter I) as 2.
static const uint8_t kEventSeverity[8] = {0, 7, 0, 0, 2, 3, 4, 5};
static const char kUnknownText[] = "?????";
enum { CLIENT_TYPE_API = 5 };

nlsPrivData_t *nlPrivData() { return NlsGlobalObject.nlsPrivDataP; }

// Calls of this layer that are running. The trace calls made inside them must not enter the layer again, so
// a message of the trace facility waits until the outermost call has finished its text.
static unsigned nlCallDepth = 0;

// Lent to the trace facility as messagesBusy, which is how it learns that a message has to wait.
bool nlIsBusy() { return nlCallDepth > 0; }

namespace {
// Counts nested calls by scope, so that the depth falls again on every return path, early ones
// included. Copying is disabled because a copy would count down once more than was counted up.
struct MessageCall {
    MessageCall() { ++nlCallDepth; }
    ~MessageCall()
    {
        // The depth drops before the waiting trace messages are shown: at zero nlIsBusy answers
        // false and they may enter the layer. This runs after the return value of the outermost
        // call has been computed, so showing them does not change that result.
        if (--nlCallDepth == 0) trShowDeferred();
    }
    MessageCall(const MessageCall &) = delete;
    MessageCall &operator=(const MessageCall &) = delete;
};
} // namespace

namespace {

// The standard stream whose last message left its line open (a progress line waiting for its result, a text
// without a line end), or null. A message with a prefix starts on a line of its own, on either stream; a text
// without a prefix continues the line. A prompt's line (a message with answers, or a text that ends in a blank
// for the answer to follow) is ended by the answer typed.
FILE *openLine = nullptr;

// Writes a text and records in openLine whether the cursor was left in the middle of a line. If
// "Working..." went to stdout without a line end, openLine is stdout, and the next prefixed
// message first gets a line end there, even when it is itself written to stderr.
void toTerminal(FILE *stream, const char *text, bool prefixed, bool prompt)
{
    if (!text || !*text) return;
    if (prefixed && openLine) {
        fputc('\n', openLine);
        fflush(openLine);
        openLine = nullptr;
    }
    // Buffered standard output is pushed out first; otherwise an error could appear ahead of text
    // that was written before it.
    if (stream == stderr) fflush(stdout);
    fputs(text, stream);
    const char last = text[strlen(text) - 1];
    // A line end closes only the line of its own stream: text ending in a newline on stderr leaves
    // an open line on stdout remembered.
    if (prompt || last == ' ') openLine = nullptr;
    else if (last != '\n') openLine = stream;
    else if (openLine == stream) openLine = nullptr;
}

// A message with a response string expects an answer, and the line end typed with that answer
// closes its line.
bool isPrompt(const nlsMsg_t *msg) { return msg->response[0] != '\0'; }

} // namespace

// Ends a line left open by an earlier message. Calling it with no open line does nothing, so it
// can be called before output that bypasses toTerminal.
void nlEndLine()
{
    if (!openLine) return;
    fputc('\n', openLine);
    fflush(openLine);
    openLine = nullptr;
}

// Sends a finished text by severity alone. There is no message record to ask for a prefix here, so
// the fallback to standard output assumes one from NL_SEV_K upward. A severity beyond the table
// has no output function and takes the fallback as well.
void nlOutput(unsigned severity, const char *text)
{
    nlOutputFunc_t fn = severity < NL_NUM_OUTPUTS ? NlsGlobalObject.output[severity] : nullptr;
    if (fn) fn(text);
    else toTerminal(stdout, text, severity >= NL_SEV_K, false);
}

// A built-in text (the repository itself is at fault): formatted into the message buffer, shown with
// severity E and traced.
static void builtinError(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Does not look up a message, so it works while the repository cannot be opened or read. It
// overwrites the shared message buffer, which is why callers that want the unknown-message text
// there store it after GetMsg has failed.
static void builtinError(const char *format, ...)
{
    nlsPrivData_t *pd = nlPrivData();
    if (!pd) return;
    va_list args;
    va_start(args, format);
    vsnprintf(pd->msgBuf, sizeof pd->msgBuf, format, args);
    va_end(args);
    nlOutput(NL_SEV_E, pd->msgBuf);
    TRACE(TR_NLS, "%s", pd->msgBuf);
}

// ---------------------------------------------------------------------------------------------------------
// Object and private data

NlsGlobalObject_t *getNlsGlobalObjectHandle() { return &NlsGlobalObject; }

// The zeroed allocation gives an empty cache, no repository and no log name; only the two fields
// that start as 1 are set. Returns null when memory runs out, and nlPrivData then stays null.
nlsPrivData_t *newNlsInstanceData()
{
    auto *pd = static_cast<nlsPrivData_t *>(VRK_CALLOC(1, sizeof(nlsPrivData_t)));
    if (!pd) return nullptr;
    // Logging is on from the start, and the first schedule-log text gets a time stamp because the
    // log counts as being at a line start.
    pd->loggingMode = 1;
    pd->schedAtLineStart = 1;
    return pd;
}

static void flushCache(nlsPrivData_t *pd);

// Releases everything the private data owns before the data itself: the cached messages, the
// repository stream and the copied error-log name. Null is accepted, which covers an object whose
// private data could not be allocated.
void destroyNlsInstanceData(nlsPrivData_t *pd)
{
    if (!pd) return;
    flushCache(pd);
    if (pd->repos) fclose(pd->repos);
    if (pd->errorLogName) VRK_FREE(pd->errorLogName);
    VRK_FREE(pd);
}

// Declared early because the trace services installed by newNlsGlobalObject reach it through
// traceShowMessage.
static int showInOwnBuffer(unsigned msgno, va_list args);

static int traceShowMessage(unsigned msgno, va_list args) { return showInOwnBuffer(msgno, args); }
static void traceShowText(const char *text) { nlOutput(NL_SEV_E, text); }

NlsGlobalObject_t *newNlsGlobalObject(const nlsCallbacks_t *callbacks)
{
    // The trace facility formats, shows and logs its messages through this layer. The services stay lent
    // after destroyNlsGlobalObject: without private data they do nothing.
    trServices_t services = {};
    services.formatMessage = nlFormatText;
    services.showMessage = traceShowMessage;
    services.showText = traceShowText;
    services.logText = LogMsg;
    services.messagesBusy = nlIsBusy;
    trSetServices(&services);

    // Clears the object without releasing what it pointed to, so an earlier object has to go
    // through destroyNlsGlobalObject before this runs again.
    memset(&NlsGlobalObject, 0, sizeof NlsGlobalObject);
    NlsGlobalObject.nlsInfo = newNlsInfoObject();
    initNlsInfoObject(NlsGlobalObject.nlsInfo);
    NlsGlobalObject.nlsPrivDataP = newNlsInstanceData();
    // The whole table of output functions is copied, so the callbacks structure is not needed
    // after the call. Without callbacks the entries stay null and messages go to standard output.
    if (callbacks) memcpy(NlsGlobalObject.output, callbacks->output, sizeof NlsGlobalObject.output);
    return &NlsGlobalObject;
}

// Both pointers are set to null after their data is released. Calls that arrive later then see
// null private data and return early instead of using freed memory.
void destroyNlsGlobalObject()
{
    destroyNlsInfoObject(NlsGlobalObject.nlsInfo);
    NlsGlobalObject.nlsInfo = nullptr;
    destroyNlsInstanceData(NlsGlobalObject.nlsPrivDataP);
    NlsGlobalObject.nlsPrivDataP = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Cache ring

static void AddList(nlsMsg_t *msg)
{
    nlsPrivData_t *pd = nlPrivData();
    TRACE(TR_NLS, "Adding message: %d to the cache.\n", msg->msgNum);
    // The ring keeps the most recently used message at cacheHead, which makes cacheHead->prev the
    // least recently used one. The new entry is linked between these two and then becomes the
    // head. The caller must have checked that private data exists.
    nlsMsg_t *head = pd->cacheHead;
    if (!head) {
        // A single entry points to itself in both directions; DeleteList recognises the last entry
        // by this.
        msg->next = msg->prev = msg;
    } else {
        msg->next = head;
        msg->prev = head->prev;
        head->prev->next = msg;
        head->prev = msg;
    }
    pd->cacheHead = msg;
    pd->cacheCount++;
}

// Only unlinks the entry and lowers the count; the memory stays with the caller. GetMsg uses this
// both to move an entry to the front and to take out the oldest one before freeing it.
static void DeleteList(nlsMsg_t *msg)
{
    nlsPrivData_t *pd = nlPrivData();
    TRACE(TR_NLS, "Deleting message: %d from the cache.\n", msg->msgNum);
    if (msg->next == msg) {
        pd->cacheHead = nullptr;
    } else {
        msg->prev->next = msg->next;
        msg->next->prev = msg->prev;
        // The head moves on to the next most recent entry, so that cacheHead never points to an
        // entry outside the ring.
        if (pd->cacheHead == msg) pd->cacheHead = msg->next;
    }
    msg->next = msg->prev = nullptr;
    pd->cacheCount--;
}

// Works on the data it is given rather than on the global object. Message pointers obtained from
// GetMsg are invalid afterwards.
static void flushCache(nlsPrivData_t *pd)
{
    nlsMsg_t *head = pd->cacheHead;
    if (head) {
        nlsMsg_t *m = head;
        do {
            // The link has to be read before the entry that holds it is freed.
            nlsMsg_t *next = m->next;
            TRACE(TR_NLS, "Flushing cache entry for message: %d\n", m->msgNum);
            VRK_FREE(m);
            m = next;
        } while (m != head);
    }
    pd->cacheHead = nullptr;
    pd->cacheCount = 0;
}

// Called when a repository is opened, so that no text of the previous one is served under the same
// number.
void FlushNLSCache()
{
    if (nlsPrivData_t *pd = nlPrivData()) flushCache(pd);
}

// ---------------------------------------------------------------------------------------------------------
// Conversions in repository texts

namespace {
// What the scan learns about one conversion. Together the fields tell which arguments it takes
// from the list: "%-*.3lu" gives stars 1, length 'l' and conv 'u', so an int followed by an
// unsigned long.
struct ConvSpec {
    unsigned stars; // '*' width or precision: integer arguments before the value
    char length;    // 0, 'h', 'H' (hh), 'l', 'L' (ll), 'z'
    char conv;      // conversion letter
};
}

// Reads the conversion at p (just after its '%'); returns the character after it, or null when it is not a
// conversion this layer formats (argument numbers, %n and unknown letters are refused).
static const char *scanConversion(const char *p, ConvSpec *spec)
{
    // Everything read here has to agree with what vsnprintf will later take, because textInserts
    // and printfItems derive argument types from it. For a null result conv is not set and must
    // not be used.
    spec->stars = 0;
    spec->length = 0;
    while (*p && strchr("-+ #0'", *p)) p++;
    // The first pass reads the width, the second the precision, which exists only after a dot.
    // Digits take no argument, while each '*' takes one int.
    for (int field = 0; field < 2; field++) {
        if (field == 1) {
            if (*p != '.') break;
            p++;
        }
        if (*p == '*') {
            spec->stars++;
            p++;
        } else {
            while (*p >= '0' && *p <= '9') p++;
        }
    }
    if (*p == 'h') {
        spec->length = 'h';
        // Doubled length letters are stored as one capital, so that length stays a single
        // character: "hh" becomes 'H' and "ll" becomes 'L'.
        if (*++p == 'h') spec->length = 'H', p++;
    } else if (*p == 'l') {
        spec->length = 'l';
        if (*++p == 'l') spec->length = 'L', p++;
    } else if (*p == 'z') {
        spec->length = 'z';
        p++;
    }
    // The test for the end of the text has to come first, since strchr also finds the terminating
    // zero and would accept a conversion that was cut off.
    if (!*p || !strchr("diouxXcspeEfgG", *p)) return nullptr;
    // Length letters are refused with these conversions. "%ls", for example, would make the
    // formatter expect wide characters where callers pass ordinary text.
    if ((spec->length && strchr("cspeEfgG", *p))) return nullptr;
    spec->conv = *p;
    return p + 1;
}

// Finds the next conversion of a printf-form text from s on ("%%" is text). -> the character after it, or
// null at the end of the text; *bad is set when the conversion is one this layer does not format.
static const char *nextConversion(const char *s, ConvSpec *spec, bool *bad)
{
    *bad = false;
    while ((s = strchr(s, '%')) != nullptr && s[1] == '%') s += 2;
    // Null without bad set means that the text is used up. The loops over a text stop on null in
    // either case and need the flag to tell the two apart.
    if (!s) return nullptr;
    const char *end = scanConversion(s + 1, spec);
    *bad = end == nullptr;
    return end;
}

// A printf-form text is safe to format when every conversion is one scanConversion accepts.
static bool printfFormOk(const char *text)
{
    ConvSpec spec;
    bool bad = false;
    // The body is empty because the walk itself does the work; only the reason why it stopped
    // matters.
    for (const char *p = text; (p = nextConversion(p, &spec, &bad)) != nullptr;) {}
    return !bad;
}

// Value kinds of ordered inserts and the conversions that fit them.
enum { KIND_STRING = 0, KIND_INT = 1, KIND_UINT = 2, KIND_DOUBLE = 3 };

// Accepts a descriptor that is exactly one conversion and nothing else, because each insert is
// formatted by itself with a fixed argument list. The number of '*' must equal lead: "%*d" needs
// lead 1, and with lead 0 snprintf would read an argument that is not there.
static bool descriptorOk(const char *format, unsigned lead, unsigned kind)
{
    if (format[0] != '%' || lead > 2 || kind > KIND_DOUBLE) return false;
    ConvSpec spec;
    const char *end = scanConversion(format + 1, &spec);
    // Apart from a single 'h', length letters are refused, because nlOrderInsert takes every
    // integer insert from the list as a plain int.
    if (!end || *end || spec.stars != lead || (spec.length && spec.length != 'h')) return false;
    switch (kind) {
    case KIND_STRING: return spec.conv == 's';
    case KIND_DOUBLE: return strchr("eEfgG", spec.conv) != nullptr;
    default: return strchr("diouxXc", spec.conv) != nullptr;
    }
}

namespace {
// The parsed ordered form: n inserts, the order list, descriptors and n + 1 pieces.
struct Ordered {
    // The pointers lead into the text that was parsed, so the structure is usable only while that
    // text exists. order[k] is the insert that argument k fills.
    unsigned n = 0;
    const unsigned char *order = nullptr;
    unsigned lead[15] = {};
    unsigned kind[15] = {};
    const char *format[15] = {};
    const char *piece[16] = {};
};
}

// Checks an ordered text of len bytes (marker included) and fills out; false for anything malformed.
static bool parseOrdered(const char *text, size_t len, Ordered *out)
{
    // The layout is a zero marker, the count, the order list, then for each insert a lead byte, a
    // kind byte and a zero-terminated descriptor, and last the zero-terminated pieces. Each read
    // is checked against end before it is made, as the bytes come straight from the repository
    // file.
    const char *end = text + len;
    const char *p = text + 1;
    if (p >= end) return false;
    out->n = static_cast<unsigned char>(*p++);
    // The arrays hold 15 inserts and 16 pieces, so a larger count would write past them.
    if (out->n > 15 || static_cast<size_t>(end - p) < out->n) return false;
    out->order = reinterpret_cast<const unsigned char *>(p);
    bool used[15] = {};
    for (unsigned k = 0; k < out->n; k++) {
        // The list must name each insert exactly once. A repeated index would leave another insert
        // without a value.
        if (out->order[k] >= out->n || used[out->order[k]]) return false;
        used[out->order[k]] = true;
    }
    p += out->n;
    for (unsigned i = 0; i < out->n; i++) {
        // Three bytes are the least an insert can take up: lead, kind and the zero that ends its
        // descriptor.
        if (end - p < 3) return false;
        out->lead[i] = static_cast<unsigned char>(p[0]);
        out->kind[i] = static_cast<unsigned char>(p[1]);
        out->format[i] = p + 2;
        const char *zero = static_cast<const char *>(memchr(p + 2, 0, end - (p + 2)));
        if (!zero || !descriptorOk(out->format[i], out->lead[i], out->kind[i])) return false;
        p = zero + 1;
    }
    // There is one piece more than there are inserts, for the text after the last one. It may be
    // empty but still needs its terminating zero.
    for (unsigned i = 0; i <= out->n; i++) {
        const char *zero = p < end ? static_cast<const char *>(memchr(p, 0, end - p)) : nullptr;
        if (!zero) return false;
        out->piece[i] = p;
        p = zero + 1;
    }
    return true;
}

const char *nlKnownInserts(uint16_t msgno)
{
    const nlKnownForm_t *end = nlKnownForms + nlKnownFormCount;
    // The binary search depends on the table being sorted. It stops at the first number not below
    // msgno, so a gap has to be told from a hit: with entries 3 and 7, a search for 5 stops at 7
    // and the comparison below yields null.
    const nlKnownForm_t *at = std::lower_bound(nlKnownForms, end, msgno,
                                               [](const nlKnownForm_t &f, uint16_t n) { return f.msgno < n; });
    return at != end && at->msgno == msgno ? at->inserts : nullptr;
}

// The inserts a text of the repository takes (printf form or parsed ordered form), one letter per argument
// as nlforms.h names them (and L, z, p for the long long, size and pointer conversions the formatter also
// knows) into out (cap bytes) -> false when they do not fit.
static bool textInserts(const char *text, const Ordered *ordered, char *out, size_t cap)
{
    size_t n = 0;
    auto put = [&](char letter) {
        // One byte is kept back for the terminating zero written at the end.
        if (n + 1 >= cap) return false;
        out[n++] = letter;
        return true;
    };
    bool fits = true;
    if (ordered) {
        // Goes through the inserts in argument order, not in the order in which they appear in the
        // text, because the list it is compared with describes the arguments.
        for (unsigned k = 0; k < ordered->n && fits; k++) {
            const unsigned i = ordered->order[k];
            for (unsigned l = 0; l < ordered->lead[i]; l++) fits = fits && put('i');
            fits = fits && put(ordered->kind[i] == KIND_STRING ? 's' : ordered->kind[i] == KIND_DOUBLE ? 'f' : 'i');
        }
    } else {
        ConvSpec spec;
        bool bad = false;
        for (const char *p = text; fits && (p = nextConversion(p, &spec, &bad)) != nullptr;) {
            for (unsigned l = 0; l < spec.stars; l++) fits = fits && put('i');
            // Characters and the h and hh lengths arrive as int after promotion, so they share the
            // letter i. "%-*s %lu" yields "isl": the width, the string and the long.
            char letter = 'i';
            if (spec.conv == 's') letter = 's';
            else if (spec.conv == 'p') letter = 'p';
            else if (strchr("eEfgG", spec.conv)) letter = 'f';
            else if (spec.length == 'l' || spec.length == 'L' || spec.length == 'z') letter = spec.length;
            fits = fits && put(letter);
        }
    }
    out[n] = '\0';
    return fits;
}

// ---------------------------------------------------------------------------------------------------------
// Reading the repository

static bool readAt(FILE *f, long offset, void *buf, size_t len)
{
    // A short read counts as a failure, so callers never work with a partly filled buffer.
    return fseek(f, offset, SEEK_SET) == 0 && fread(buf, 1, len, f) == len;
}

// Looks up where a message starts. Behind the 64-byte control record the index holds two bytes per
// number, counted from 1: message 1 is at offset 64, message 10 at 82. The result counts 64-byte
// units from 1, and 0 means that there is no such message; an error has then already been shown.
static uint16_t ReadIndex(uint16_t msgno)
{
    nlsPrivData_t *pd = nlPrivData();
    if (msgno == 0) {
        builtinError("KVL0106E ReadIndex: Message index not found for message %u.\n", msgno);
        return 0;
    }
    long indexOffset = 64 + 2L * (msgno - 1);
    TRACE(TR_NLS, "ReadIndex: indexOffset = %u\n", static_cast<unsigned>(indexOffset));
    unsigned char entry[2];
    if (fseek(pd->repos, indexOffset, SEEK_SET) != 0 || fread(entry, 1, 2, pd->repos) != 2) {
        // A number beyond the end of the index is simply not in this repository.
        if (feof(pd->repos) && !ferror(pd->repos)) {
            clearerr(pd->repos);
            builtinError("KVL0106E ReadIndex: Message index not found for message %u.\n", msgno);
        } else {
            // A seek clears the end-of-file mark but not the error mark. If that stayed set, a
            // later number beyond the index would be reported as a read error.
            clearerr(pd->repos);
            builtinError("KVL0105E ReadIndex: Error trying to read index for message %u from repository '%s'.\n", msgno,
                         pd->reposName);
        }
        return 0;
    }
    uint16_t record = static_cast<uint16_t>(GetTwo(entry));
    TRACE(TR_NLS, "ReadIndex: msgIndex = %u\n", record);
    if (record == 0) builtinError("KVL0106E ReadIndex: Message index not found for message %u.\n", msgno);
    return record;
}

// Every piece is read at its own offset into a buffer of this call, so that nothing a trace line does between
// two reads can change what is read.
static nlsMsg_t *sbcsReadMsg(uint16_t msgno, uint16_t record)
{
    nlsPrivData_t *pd = nlPrivData();
    FILE *f = pd->repos;
    // Record numbers count from 1 in steps of 64 bytes, so record 3 starts at offset 128. Zero
    // must not get here; ReadIndex has already turned it into "not found".
    unsigned long recOffset = 64UL * (record - 1);
    TRACE(TR_NLS, "ReadMsg: recOffset = %lu (%lX)\n", recOffset, recOffset);
    long at = static_cast<long>(recOffset);
    char text[NL_MSG_MAX];
    size_t len = 0;
    char response[8] = "";
    unsigned severity = 0;
    bool first = true, more;
    do {
        unsigned char hdr[2];
        if (!readAt(f, at, hdr, 2)) {
            clearerr(f);
            builtinError("KVL0107E ReadMsg: Error trying to read header for message %u from repository '%s'.\n", msgno,
                         pd->reposName);
            return nullptr;
        }
        at += 2;
        unsigned header = GetTwo(hdr);
        more = (header & 0x8000) != 0;
        // The header packs four fields: bit 15 says that another piece follows, bits 12 to 14 hold
        // the severity, bits 9 to 11 the response length and the low nine bits the text length.
        // 0x5A14 is a last piece of severity 5 with a 5-byte response and 20 bytes of text.
        unsigned sev = (header >> 12) & 7, r = (header >> 9) & 7, t = header & 0x1FF;
        TRACE(TR_NLS, "ReadMsg: Msg hdr = %04hX : ", static_cast<unsigned short>(header));
        TRACE(TR_NLS, "ReadMsg: Severity = %X, Length = %d, resplen= %d\n", sev, t, r);
        if (r > 0) {
            if (!readAt(f, at, response, r)) {
                clearerr(f);
                builtinError("KVL0119E ReadMsg: Error trying to read response string for message %u from "
                             "repository '%s'.\n",
                             msgno, pd->reposName);
                return nullptr;
            }
            // The length field has three bits, so r is at most 7 and the terminator still fits the
            // eight bytes.
            response[r] = '\0';
            at += r;
        }
        // Only the first piece decides the severity and gets a prefix; the text of later pieces is
        // appended directly.
        if (first) {
            severity = sev;
            if (sev >= NL_SEV_K) {
                len = static_cast<size_t>(
                    snprintf(text, sizeof text, "KVL%04u%c ", msgno % 10000u, kSeverityLetter[sev]));
                TRACE(TR_NLS, "ReadMsg: prefixLen = %d\n", static_cast<int>(len));
            }
            first = false;
        }
        // The comparison uses >= to keep a byte for the terminator. It comes before the read, so
        // that a long chain of pieces cannot run past the buffer.
        if (len + t >= sizeof text || (t > 0 && !readAt(f, at, text + len, t))) {
            clearerr(f);
            builtinError("KVL0108E ReadMsg: Error trying to read text for message %u from repository '%s'.\n", msgno,
                         pd->reposName);
            return nullptr;
        }
        len += t;
        at += static_cast<long>(t);
    } while (more);
    text[len] = '\0';

    // A text the formatter could not handle safely counts as unreadable.
    size_t prefix = severity >= NL_SEV_K ? NL_PREFIX_LEN : 0;
    Ordered ordered;
    // An empty body is accepted as it is. A body starting with a zero byte must parse as the
    // ordered form; any other must contain no zero byte and only accepted conversions, since the
    // formatter would stop at an embedded zero.
    bool ok = len == prefix ||
              (text[prefix] != '\0' ? strlen(text + prefix) == len - prefix && printfFormOk(text + prefix)
                                    : parseOrdered(text + prefix, len - prefix, &ordered));
    if (!ok) {
        builtinError("KVL0108E ReadMsg: Error trying to read text for message %u from repository '%s'.\n", msgno,
                     pd->reposName);
        return nullptr;
    }
    // The program's callers pass the inserts of its own message source: a text that takes others would read
    // arguments that were never passed.
    if (const char *known = nlKnownInserts(msgno); known && len > prefix) {
        char inserts[64];
        const bool orderedForm = text[prefix] == '\0';
        if (!textInserts(text + prefix, orderedForm ? &ordered : nullptr, inserts, sizeof inserts) ||
            strcmp(inserts, known) != 0) {
            builtinError("KVL0114E ReadMsg: Message %u of repository '%s' takes other inserts than the program "
                         "passes.\n",
                         msgno, pd->reposName);
            return nullptr;
        }
    }

    // The text follows the structure in the same allocation. The copy below also writes the
    // terminator, whose byte has to come from the text member's share of the structure size.
    auto *msg = static_cast<nlsMsg_t *>(VRK_MALLOC(static_cast<int32_t>(sizeof(nlsMsg_t) + len)));
    if (!msg) {
        builtinError("KVL0109E ReadMsg: Insufficient memory for allocation of message structure.\n");
        return nullptr;
    }
    memset(msg, 0, sizeof *msg);
    msg->msgNum = msgno;
    msg->severity = static_cast<uint8_t>(severity);
    memcpy(msg->response, response, sizeof response);
    msg->textLen = static_cast<uint32_t>(len);
    memcpy(msg->text, text, len + 1);
    return msg;
}

static nlsMsg_t *ReadMsg(uint16_t msgno, uint16_t record)
{
    nlsMsg_t *msg = sbcsReadMsg(msgno, record);
    // The conversion is applied once, before the message enters the cache, so a later cache hit
    // must not convert again.
    if (msg && NlsGlobalObject.reposToAnsi) psOEMToAnsi(msg->text);
    return msg;
}

// Returns the message from the cache or reads it in, null when it cannot be had. The cache keeps
// ownership: callers must not free the result, and it is valid only until a later miss evicts it
// or the cache is flushed.
static nlsMsg_t *GetMsg(uint16_t msgno)
{
    nlsPrivData_t *pd = nlPrivData();
    if (!pd) return nullptr;
    TRACE(TR_NLS, "Searching for message number: %d\n", msgno);
    if (nlsMsg_t *head = pd->cacheHead) {
        nlsMsg_t *m = head;
        do {
            if (m->msgNum == msgno) {
                TRACE(TR_NLS, "Found message: %d in cache.\n", msgno);
                // A hit moves to the front, which keeps the eviction order right. LogSchedMsg also
                // depends on it, because it looks at the number of the front entry to recognise
                // the current message.
                if (m != head) {
                    DeleteList(m);
                    AddList(m);
                }
                return m;
            }
            m = m->next;
        } while (m != head);
    }
    // After nlterm or a failed nlinit there is no stream to read; messages still in the cache were
    // already served above.
    if (!pd->repos) return nullptr;
    uint16_t record = ReadIndex(msgno);
    if (record == 0) return nullptr;
    nlsMsg_t *msg = ReadMsg(msgno, record);
    if (!msg) return nullptr;
    // The least recently used entry makes room before the new one is added. Eviction needs an
    // entry to remove, so even a capacity of 0 leaves one message cached, the one being returned.
    if (pd->cacheHead && pd->cacheCount >= pd->cacheCapacity) {
        nlsMsg_t *oldest = pd->cacheHead->prev;
        DeleteList(oldest);
        VRK_FREE(oldest);
    }
    AddList(msg);
    return msg;
}

// ---------------------------------------------------------------------------------------------------------
// Opening and closing

int nlinit(const char *reposName, uint32_t cacheCapacity, const char *errorLogName, int)
{
    MessageCall call;
    nlsPrivData_t *pd = nlPrivData();
    if (!pd) return 0;
    NlsGlobalObject.oemLogMsgs = trTestVec[TEST_OEMLOGMSGS].set ? 1 : 0;
    NlsGlobalObject.reposToAnsi = trTestVec[TEST_ANSINLSREPOS].set ? 0 : 1;
    // The OEM setting wins when both display tests are on. With neither, client types up to 1 get
    // OEM display.
    if (trTestVec[TEST_OEMDISPLAY].set) NlsGlobalObject.oemDisplay = 1;
    else if (trTestVec[TEST_ANSIDISPLAY].set) NlsGlobalObject.oemDisplay = 0;
    else NlsGlobalObject.oemDisplay = nlsOptGetClientType() <= 1 ? 1 : 0;

    snprintf(pd->reposName, sizeof pd->reposName, "%s", reposName ? reposName : "");
    pd->cacheCapacity = cacheCapacity;
    nlResetErrorLogName(errorLogName);
    // Old entries and the old stream go before the new file is opened, so nlinit can be called
    // again to change the repository. If opening then fails, repos stays null and lookups find
    // nothing.
    FlushNLSCache();
    if (pd->repos) {
        fclose(pd->repos);
        pd->repos = nullptr;
    }

    pd->repos = fopen(pd->reposName, "rbe");
    if (!pd->repos) {
        builtinError("KVL0101E NLInit: Unable to open message repository '%s'.\n", pd->reposName);
        return NL_RC_OPEN;
    }
    unsigned char control[64];
    if (!readAt(pd->repos, 0, control, sizeof control)) {
        fclose(pd->repos);
        pd->repos = nullptr;
        builtinError("KVL0103E NLInit: Error trying to read header record from message repository '%s'.\n",
                     pd->reposName);
        return NL_RC_HEADER;
    }
    if (memcmp(control, "V3R1", 4) != 0) {
        fclose(pd->repos);
        pd->repos = nullptr;
        builtinError("KVL0113E NLInit: Message repository '%s' has an invalid control record.\n", pd->reposName);
        return NL_RC_CONTROL;
    }
    nlsInfo_t *info = NlsGlobalObject.nlsInfo;
    // A format already marked as set is kept; the repository only supplies defaults, taken from
    // bytes 20 to 22 of the control record.
    if (!NlsGlobalObject.dateFmtSet) {
        nlsOptSetDateFormat(static_cast<int8_t>(control[20]));
        if (info) info->SetDateFmt(info);
    }
    if (!NlsGlobalObject.timeFmtSet) {
        nlsOptSetTimeFormat(static_cast<int8_t>(control[21]));
        if (info) info->SetTimeFmt(info);
    }
    if (!NlsGlobalObject.numberFmtSet) {
        int numberFormat = static_cast<int8_t>(control[22]);
        // This check comes after the repository was accepted and the date and time formats were
        // applied. On this return the stream stays open, unlike on the earlier error returns.
        if (numberFormat < 1 || numberFormat > 6) {
            builtinError("KVL0112E NLInit: Invalid default number format.\n");
            return NL_RC_NUMBERFMT;
        }
        nlsOptSetNumberFormat(numberFormat);
        nlsSetNumberSeparators(info, numberFormat);
    }
    return 0;
}

namespace {
int toStderr(const char *text) { return fputs(text, stderr); }
} // namespace

int nlinitAtStartup(const char *reposName, uint32_t cacheCapacity, const char *errorLogName, const char *dirVariable)
{
    // A reference to the table entry, so that the assignments below change which function nlOutput
    // calls. The previous one is put back whether or not nlinit succeeded.
    nlOutputFunc_t &errorOutput = NlsGlobalObject.output[NL_SEV_E];
    nlOutputFunc_t was = errorOutput;
    errorOutput = toStderr;
    int rc = nlinit(reposName, cacheCapacity, errorLogName, 0);
    errorOutput = was;
    if (rc != 0) {
        const char *dir = getenv(dirVariable);
        // Written directly, because without a repository no message could be looked up for it. An
        // empty variable is reported as not set.
        fprintf(stderr,
                "The message repository is read from the directory that %s names (%s); set %s to the directory "
                "that holds vrcameng.txt.\n",
                dirVariable, dir && *dir ? dir : "not set", dirVariable);
    }
    return rc;
}

// Closes the repository and drops the error-log name, but keeps the private data and the cache.
// Cached messages can therefore still be formatted, and nlinit can open a repository again.
void nlterm()
{
    nlsPrivData_t *pd = nlPrivData();
    if (!pd) return;
    if (pd->repos) {
        fflush(pd->repos);
        fclose(pd->repos);
        pd->repos = nullptr;
    }
    if (pd->errorLogName) {
        VRK_FREE(pd->errorLogName);
        pd->errorLogName = nullptr;
    }
    pd->schedLog = nullptr;
}

// A null name keeps the current one. The copy is made before the old name is freed, so a failed
// copy changes nothing and the current name itself may be passed in.
void nlResetErrorLogName(const char *name)
{
    nlsPrivData_t *pd = nlPrivData();
    if (!pd || !name) return;
    char *copy = VRK_STRDUP(name);
    if (!copy) return;
    if (pd->errorLogName) VRK_FREE(pd->errorLogName);
    pd->errorLogName = copy;
}

void SetMsgLoggingMode(int mode)
{
    if (nlsPrivData_t *pd = nlPrivData()) pd->loggingMode = static_cast<uint32_t>(mode);
}

int nlresponse(uint16_t msgno, char *buf)
{
    MessageCall call;
    nlsMsg_t *msg = GetMsg(msgno);
    if (!msg) return -1;
    // The whole response field is copied, not just its text, so buf must have room for all of it.
    // A null buf merely tests whether the message exists.
    if (buf) memcpy(buf, msg->response, sizeof msg->response);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Formatting

// Formats the text (after any prefix) with the arguments into dest of cap bytes; returns the length written.
static int nlOrderInsert(char *dest, size_t cap, const char *text, size_t len, va_list args)
{
    if (cap == 0) return 0;
    dest[0] = '\0';
    if (len == 0) return 0;
    if (text[0] != '\0') {
        int n = vsnprintf(dest, cap, text, args);
        if (n < 0) {
            dest[0] = '\0';
            return 0;
        }
        // vsnprintf returns the length the full text would have had. When that does not fit, the
        // length actually stored is returned, cap - 1.
        return static_cast<size_t>(n) < cap ? n : static_cast<int>(cap - 1);
    }
    Ordered o;
    if (!parseOrdered(text, len, &o)) return 0;
    nlsPrivData_t *pd = nlPrivData();
    size_t used = 0;
    for (unsigned i = 0; i < o.n; i++) pd->inserts[i] = nullptr;
    for (unsigned k = 0; k < o.n; k++) {
        // Arguments are read in the order passed but stored under their place in the text. With
        // order {1, 0}, pieces "Copied ", " to " and "", and arguments "a" and "b", insert 1 is
        // "a" and insert 0 is "b", giving "Copied b to a".
        unsigned i = o.order[k];
        int leadValue[2] = {0, 0};
        // Width and precision integers precede their value in the list. parseOrdered limits them
        // to two, which is the size of leadValue.
        for (unsigned l = 0; l < o.lead[i]; l++) leadValue[l] = va_arg(args, int);
        char *area = pd->insertArea + used;
        size_t room = sizeof pd->insertArea - used;
        int n = 0;
        // The descriptor was checked against its kind and leading-integer count when the message was read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        switch (o.kind[i]) {
        case KIND_STRING: {
            const char *s = va_arg(args, const char *);
            if (!s) s = "(null)";
            n = o.lead[i] == 0   ? snprintf(area, room, o.format[i], s)
                : o.lead[i] == 1 ? snprintf(area, room, o.format[i], leadValue[0], s)
                                 : snprintf(area, room, o.format[i], leadValue[0], leadValue[1], s);
            break;
        }
        case KIND_DOUBLE: {
            double d = va_arg(args, double);
            n = o.lead[i] == 0   ? snprintf(area, room, o.format[i], d)
                : o.lead[i] == 1 ? snprintf(area, room, o.format[i], leadValue[0], d)
                                 : snprintf(area, room, o.format[i], leadValue[0], leadValue[1], d);
            break;
        }
        default: {
            int v = va_arg(args, int);
            n = o.lead[i] == 0   ? snprintf(area, room, o.format[i], v)
                : o.lead[i] == 1 ? snprintf(area, room, o.format[i], leadValue[0], v)
                                 : snprintf(area, room, o.format[i], leadValue[0], leadValue[1], v);
            break;
        }
        }
#pragma GCC diagnostic pop
        if (n < 0) {
            area[0] = '\0';
            n = 0;
        }
        pd->inserts[i] = area;
        // The inserts are packed one after another, each with its terminator. n may exceed what
        // was stored, so it is limited first: with 10 bytes of room and a 15-character result, 9
        // characters and the zero remain, and used grows by 10.
        used += std::min(static_cast<size_t>(n), room > 0 ? room - 1 : 0) + 1;
        // A full area keeps its last byte available, so later inserts still get a valid pointer
        // and come out as empty strings.
        if (used >= sizeof pd->insertArea) used = sizeof pd->insertArea - 1;
    }
    size_t out = 0;
    auto append = [&](const char *s) {
        size_t l = strlen(s);
        // A piece that does not fit is cut, with one byte left for the terminator; out never
        // passes cap - 1.
        if (l > cap - 1 - out) l = cap - 1 - out;
        memcpy(dest + out, s, l);
        out += l;
    };
    for (unsigned i = 0; i <= o.n; i++) {
        append(o.piece[i]);
        if (i < o.n && pd->inserts[i]) append(pd->inserts[i]);
    }
    dest[out] = '\0';
    return static_cast<int>(out);
}

// The prefix was put in front of the stored text when it was read, so it must be skipped before
// looking for the marker of the ordered form.
static size_t prefixLength(const nlsMsg_t *msg)
{
    return msg->severity >= NL_SEV_K && msg->textLen >= NL_PREFIX_LEN ? NL_PREFIX_LEN : 0;
}

// Formats the message into the message buffer; returns the length after the prefix.
static int formatMessage(const nlsMsg_t *msg, va_list args)
{
    nlsPrivData_t *pd = nlPrivData();
    size_t prefix = prefixLength(msg);
    // The prefix is copied rather than formatted, and only the body goes through the formatter.
    // The result excludes it: a 9-character prefix with 20 characters of body returns 20.
    memcpy(pd->msgBuf, msg->text, prefix);
    return nlOrderInsert(pd->msgBuf + prefix, sizeof pd->msgBuf - prefix, msg->text + prefix, msg->textLen - prefix,
                         args);
}

// Unlike formatMessage it writes to the caller's buffer and counts the prefix in its result. buf
// always ends up terminated, and is empty when the message is not found.
int nlFormatText(char *buf, size_t size, unsigned msgno, va_list args)
{
    MessageCall call;
    if (!buf || size == 0) return 0;
    buf[0] = '\0';
    nlsMsg_t *msg = GetMsg(static_cast<uint16_t>(msgno));
    if (!msg) return 0;
    size_t prefix = prefixLength(msg);
    // When not even the prefix fits, as much of it as possible is stored: a size of 5 gives "KVL0"
    // for a message numbered below 1000.
    if (prefix >= size) {
        memcpy(buf, msg->text, size - 1);
        buf[size - 1] = '\0';
        return static_cast<int>(size - 1);
    }
    memcpy(buf, msg->text, prefix);
    return static_cast<int>(prefix) +
           nlOrderInsert(buf + prefix, size - prefix, msg->text + prefix, msg->textLen - prefix, args);
}

// The log copies of a formatted message: the schedule log while its copy flag is on, the error log for W, E
// and S while an error-log name is set.
static void routeToLogs(const nlsMsg_t *msg, bool scheduleCopy)
{
    nlsPrivData_t *pd = nlPrivData();
    if (scheduleCopy && NlsGlobalObject.schedLogCopy == 1) LogSchedMsg(pd->msgBuf);
    // The number of the message plays no part here; both copies are taken from the message buffer,
    // so formatMessage must have run just before.
    if (msg->severity >= NL_SEV_W && pd->errorLogName) LogMsg(pd->msgBuf);
}

// A formatted message to the severity's output function, or to standard output.
static void show(const nlsMsg_t *msg, const char *text)
{
    nlOutputFunc_t fn = msg->severity < NL_NUM_OUTPUTS ? NlsGlobalObject.output[msg->severity] : nullptr;
    if (fn) fn(text);
    else toTerminal(stdout, text, prefixLength(msg) > 0, isPrompt(msg));
}

int nlvfprintf(FILE *, uint16_t msgno, va_list args)
{
    MessageCall call;
    nlsMsg_t *msg = GetMsg(msgno);
    if (!msg) return 0;
    int n = formatMessage(msg, args);
    routeToLogs(msg, true);
    // Messages still reach the logs for an API client, but nothing is displayed on its behalf.
    if (nlsOptGetClientType() != CLIENT_TYPE_API) show(msg, nlPrivData()->msgBuf);
    return n;
}

// Shows a message as nlvfprintf does, but formatted in a buffer of its own: it runs when another call of the
// layer has just finished, whose text in the message buffer its caller may still be reading.
static int showInOwnBuffer(unsigned msgno, va_list args)
{
    MessageCall call;
    char text[NL_MSG_MAX];
    int n = nlFormatText(text, sizeof text, msgno, args);
    // nlFormatText counts the prefix, so a result of 0 covers a message that was not found. The
    // second lookup fetches severity and response, which the text alone does not carry.
    nlsMsg_t *msg = n > 0 ? GetMsg(static_cast<uint16_t>(msgno)) : nullptr;
    if (!msg) return 0;
    nlsPrivData_t *pd = nlPrivData();
    if (NlsGlobalObject.schedLogCopy == 1) LogSchedMsg(text);
    if (msg->severity >= NL_SEV_W && pd->errorLogName) LogMsg(text);
    if (nlsOptGetClientType() != CLIENT_TYPE_API) show(msg, text);
    return n - static_cast<int>(prefixLength(msg));
}

// msgno is unsigned rather than uint16_t because va_start needs a last named parameter whose type
// is not changed by default promotion.
int nlprintf(unsigned msgno, ...)
{
    va_list args;
    va_start(args, msgno);
    int n = nlvfprintf(stdout, msgno, args);
    va_end(args);
    return n;
}

int nlfprintf(FILE *stream, unsigned msgno, ...)
{
    MessageCall call;
    if (NlsGlobalObject.outputOff) return 0;
    nlsMsg_t *msg = GetMsg(msgno);
    if (!msg) return 0;
    va_list args;
    va_start(args, msgno);
    int n = formatMessage(msg, args);
    va_end(args);
    routeToLogs(msg, true);
    bool library = nlsOptGetClientType() == CLIENT_TYPE_API;
    // Only the standard streams go through toTerminal, which tracks open lines. Any other stream
    // gets the bare text, for an API client too, and a null stream leaves just the log copies.
    if (stream == stdout || stream == stderr) {
        if (!library) toTerminal(stream, nlPrivData()->msgBuf, prefixLength(msg) > 0, isPrompt(msg));
    } else if (stream) {
        fputs(nlPrivData()->msgBuf, stream);
    }
    return n;
}

int nlcprintf(unsigned msgno, ...)
{
    MessageCall call;
    if (NlsGlobalObject.outputOff) return 0;
    nlsMsg_t *msg = GetMsg(msgno);
    if (!msg) return 0;
    va_list args;
    va_start(args, msgno);
    int n = formatMessage(msg, args);
    va_end(args);
    // Always goes to standard error, whatever the client type, and makes no log copies.
    toTerminal(stderr, nlPrivData()->msgBuf, prefixLength(msg) > 0, isPrompt(msg));
    return n;
}

int nlvsprintf(char *buf, uint16_t msgno, va_list args)
{
    MessageCall call;
    if (NlsGlobalObject.outputOff) return 0;
    nlsMsg_t *msg = GetMsg(msgno);
    if (!msg) return 0;
    int n = formatMessage(msg, args);
    routeToLogs(msg, false);
    // No size is passed, so buf must be large enough for the whole message. It receives the prefix
    // too, although the returned length leaves it out. When the message is not found, buf is left
    // untouched.
    if (buf) strcpy(buf, nlPrivData()->msgBuf);
    return n;
}

int nlsprintf(char *buf, unsigned msgno, ...)
{
    va_list args;
    va_start(args, msgno);
    int n = nlvsprintf(buf, msgno, args);
    va_end(args);
    return n;
}

int nlMessage(uint16_t msgno, char *buf, ...)
{
    MessageCall call;
    if (NlsGlobalObject.outputOff || !nlPrivData()) return -1;
    nlsMsg_t *msg = GetMsg(msgno);
    if (!msg) {
        if (buf) strcpy(buf, kUnknownText);
        return -1;
    }
    va_list args;
    va_start(args, buf);
    formatMessage(msg, args);
    va_end(args);
    routeToLogs(msg, false);
    if (buf) strcpy(buf, nlPrivData()->msgBuf);
    return 0;
}

// The returned pointer is the shared message buffer. The caller must not free it and has to copy
// the text before another call of the layer formats something.
char *nlmessage(unsigned msgno, ...)
{
    MessageCall call;
    nlsPrivData_t *pd = nlPrivData();
    if (NlsGlobalObject.outputOff || !pd) return nullptr;
    nlsMsg_t *msg = GetMsg(msgno);
    if (!msg) {
        // Stored after the failed lookup, which may itself have left an error text in this buffer.
        strcpy(pd->msgBuf, kUnknownText);
        return pd->msgBuf;
    }
    va_list args;
    va_start(args, msgno);
    formatMessage(msg, args);
    va_end(args);
    routeToLogs(msg, false);
    return pd->msgBuf;
}

// Gives the message text with its insert places taken out, for callers that have no arguments. buf
// must hold NL_MSG_MAX bytes.
void nlapimsg(uint16_t msgno, char *buf)
{
    MessageCall call;
    if (!buf) return;
    nlsMsg_t *msg = GetMsg(msgno);
    if (!msg) {
        strcpy(buf, kUnknownText);
        return;
    }
    // The text without inserts: an ordered text contributes its pieces.
    char plain[NL_MSG_MAX];
    size_t prefix = prefixLength(msg);
    size_t len = 0;
    memcpy(plain, msg->text, prefix);
    len = prefix;
    Ordered o;
    if (msg->textLen > prefix && msg->text[prefix] == '\0' &&
        parseOrdered(msg->text + prefix, msg->textLen - prefix, &o)) {
        for (unsigned i = 0; i <= o.n; i++) {
            size_t l = std::min(strlen(o.piece[i]), sizeof plain - 1 - len);
            memcpy(plain + len, o.piece[i], l);
            len += l;
        }
    } else {
        size_t l = std::min(strlen(msg->text + prefix), sizeof plain - 1 - len);
        memcpy(plain + len, msg->text + prefix, l);
        len += l;
    }
    plain[len] = '\0';

    size_t out = 0;
    const size_t limit = NL_MSG_MAX - 1;
    bool prefixed = false;
    // Looks for the prefix at offsets 0, 1 and 2, so up to two characters in front of it are
    // tolerated. Otherwise a neutral prefix is supplied.
    for (size_t i = 0; i < 3 && i + 3 <= len; i++) prefixed = prefixed || strncmp(plain + i, "KVL", 3) == 0;
    if (!prefixed) {
        memcpy(buf, "KVL0000X", 8);
        out = 8;
    }
    for (size_t i = 0; i < len && out < limit;) {
        unsigned char c = static_cast<unsigned char>(plain[i]);
        // Insert places are recognised by their first characters and skipped by a fixed count. In
        // "File '%s' not found." the four characters "'%s'" are skipped.
        size_t drop = 0;
        if (c < 0x20 || c == 0x7F) drop = 1;
        else if (c == '\'' && plain[i + 1] == '%') drop = 4;
        else if (c == '\'' && plain[i + 1] == '@') drop = 6;
        else if (c == '@') drop = 4;
        else if (c == '%') drop = 2;
        else if (c == '\'' && plain[i + 1] == '\'') drop = 2;
        if (drop) {
            // The skip is limited to what is left, so a place at the very end cannot carry i past
            // the text.
            i += std::min(drop, len - i);
            continue;
        }
        // A blank or full stop replaces a blank before it, which closes the gap left by a removed
        // insert: "File '%s' not found." becomes "File not found." and "Open %s." becomes "Open."
        if ((c == '.' || c == ' ') && out > 0 && buf[out - 1] == ' ') buf[out - 1] = static_cast<char>(c);
        else buf[out++] = static_cast<char>(c);
        i++;
    }
    buf[out] = '\0';
}

// ---------------------------------------------------------------------------------------------------------
// Event inserts

// Appends one insert item {u16 value length + 4, u16 kind, value}; false when it does not fit.
static bool nlInsertItem(unsigned char **bufPtr, const unsigned char *end, int kind, uint32_t number, const char *text)
{
    size_t valueLen;
    switch (kind) {
    case NL_ITEM_CHAR: valueLen = 1; break;
    case NL_ITEM_SHORT: valueLen = 2; break;
    case NL_ITEM_LONG: valueLen = 4; break;
    case NL_ITEM_STRING: valueLen = text ? strlen(text) : 0; break;
    default:
        TRACE(TR_EVENT, "nlInsertItem: unsupported type %d\n", kind);
        valueLen = 0;
        break;
    }
    unsigned char *p = *bufPtr;
    // The length field has 16 bits and includes the four bytes of the item head. Both limits are
    // checked before anything is written, so a refused item leaves the buffer and the position
    // unchanged.
    if (valueLen > 0xFFFF - 4 || static_cast<size_t>(end - p) < valueLen + 4) return false;
    // For the string "abc" the length field holds 7, followed by the kind and three bytes without
    // a terminator.
    SetTwo(p, static_cast<unsigned>(valueLen + 4));
    SetTwo(p + 2, static_cast<unsigned>(kind));
    p += 4;
    switch (kind) {
    case NL_ITEM_CHAR: *p = static_cast<unsigned char>(number); break;
    case NL_ITEM_SHORT: SetTwo(p, number & 0xFFFF); break;
    case NL_ITEM_LONG: SetFour(p, number); break;
    case NL_ITEM_STRING: memcpy(p, text, valueLen); break;
    default: break;
    }
    *bufPtr = p + valueLen;
    return true;
}

// Describes the inserts of a printf-form text as items; false when they do not fit.
static bool printfItems(const char *text, va_list args, unsigned char **p, const unsigned char *end, uint8_t *count)
{
    TRACE(TR_EVENT, "parsing out inserts:\n");
    ConvSpec spec;
    bool bad;
    for (const char *s = text; (s = nextConversion(s, &spec, &bad)) != nullptr;) {
        // Width and precision yield no item but must be taken off the list, or the value after
        // them would be read from the wrong place.
        for (unsigned i = 0; i < spec.stars; i++) (void)va_arg(args, int);
        bool ok = true;
        switch (spec.conv) {
        case 's': {
            const char *str = va_arg(args, const char *);
            TRACE(TR_EVENT, "   found string '%s'\n", str ? str : "");
            ok = nlInsertItem(p, end, NL_ITEM_STRING, 0, str);
            break;
        }
        case 'p': {
            // A pointer is described by its printed form, never by the memory it points to.
            char shown[32];
            snprintf(shown, sizeof shown, "%p", va_arg(args, void *));
            ok = nlInsertItem(p, end, NL_ITEM_STRING, 0, shown);
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        // Doubles have no item kind: the argument is consumed, and continue skips the count as
        // well.
        case 'G': (void)va_arg(args, double); continue;
        default: {
            unsigned long long v;
            // Each length is read with its own type to stay in step with the argument list. The
            // items then keep only the low bits, 32 for a long and 16 for a short.
            if (spec.length == 'L') v = va_arg(args, unsigned long long);
            else if (spec.length == 'l') v = va_arg(args, unsigned long);
            else if (spec.length == 'z') v = va_arg(args, size_t);
            else v = va_arg(args, unsigned);
            if (spec.conv == 'u') {
                TRACE(TR_EVENT, "   found short '%u'\n", static_cast<unsigned>(v & 0xFFFF));
                ok = nlInsertItem(p, end, NL_ITEM_SHORT, static_cast<uint32_t>(v), nullptr);
            } else if (spec.conv == 'c') {
                TRACE(TR_EVENT, "   found char '%c'\n", static_cast<char>(v));
                ok = nlInsertItem(p, end, NL_ITEM_CHAR, static_cast<uint32_t>(v), nullptr);
            } else {
                TRACE(TR_EVENT, "   found int '%d'\n", static_cast<int>(v));
                ok = nlInsertItem(p, end, NL_ITEM_LONG, static_cast<uint32_t>(v), nullptr);
            }
            break;
        }
        }
        if (!ok) return false;
        (*count)++;
    }
    return true;
}

// The same for an ordered text, argument position by argument position.
static bool orderedItems(const Ordered &o, va_list args, unsigned char **p, const unsigned char *end, uint8_t *count)
{
    *count = static_cast<uint8_t>(*count + o.n);
    for (unsigned k = 0; k < o.n; k++) {
        unsigned i = o.order[k];
        // As in the printf form, the leading integers are consumed without an item of their own.
        for (unsigned l = 0; l < o.lead[i]; l++) (void)va_arg(args, int);
        bool ok = true;
        if (o.kind[i] == KIND_STRING) {
            const char *str = va_arg(args, const char *);
            TRACE(TR_TEST, "found string '%s'\n", str ? str : "");
            ok = nlInsertItem(p, end, NL_ITEM_STRING, 0, str);
        } else if (o.kind[i] == KIND_DOUBLE) {
            (void)va_arg(args, double);
            TRACE(TR_TEST, "found fdouble\n");
        } else {
            int v = va_arg(args, int);
            TRACE(TR_TEST, "found int '%d'\n", v);
            ok = nlInsertItem(p, end, NL_ITEM_LONG, static_cast<uint32_t>(v) & 0xFFFF, nullptr);
        }
        if (!ok) return false;
    }
    return true;
}

// Builds an event record in buf, first the insert items if asked for and then the text without a
// terminator, and returns the bytes used. Two items of 7 and 8 bytes with a 20-character text
// return 35. If it does not fit, the result is 0 and nothing is displayed or logged.
int nlLogPrintf(nlEventCtrl_t *ctrl, unsigned char *buf, int avail, va_list args)
{
    MessageCall call;
    TRACE(TR_ENTER, "Enter: nlLogPrintf\n");
    nlsPrivData_t *pd = nlPrivData();
    if (!ctrl || !pd) return 0;
    TRACE(TR_EVENT, "nlLogPrintf: msg number = %d\n", ctrl->msgno);
    nlsMsg_t *msg = GetMsg(ctrl->msgno);
    if (!msg) {
        strcpy(pd->msgBuf, kUnknownText);
        return 0;
    }
    va_list walk;
    // Formatting uses up the argument list, and the items need to read the same arguments again,
    // so a second list is taken beforehand.
    va_copy(walk, args);
    size_t prefix = prefixLength(msg);
    int n = formatMessage(msg, args);
    size_t textLen = prefix + static_cast<size_t>(n);
    // Counts the prefix, and is set even when the record turns out not to fit.
    ctrl->textLen = static_cast<uint16_t>(textLen);

    unsigned char *p = buf;
    const unsigned char *end = buf + (avail > 0 ? avail : 0);
    // A null buf is treated like one that is too small: the message is formatted, but the call
    // returns 0.
    bool fits = buf != nullptr;
    if (ctrl->flags & NL_EV_INSERTS) {
        TRACE(TR_EVENT, "non-fastpath\n");
        ctrl->severity = kEventSeverity[msg->severity & 7];
        ctrl->insertCount = 0;
        const char *body = msg->text + prefix;
        Ordered o;
        if (fits && msg->textLen > prefix && body[0] == '\0') {
            if (parseOrdered(body, msg->textLen - prefix, &o))
                fits = orderedItems(o, walk, &p, end, &ctrl->insertCount);
        } else if (fits) {
            fits = printfItems(body, walk, &p, end, &ctrl->insertCount);
        }
    } else {
        TRACE(TR_EVENT, "fastpath\n");
    }
    va_end(walk);
    if (!fits || textLen > static_cast<size_t>(end - p)) {
        TRACE(TR_ERROR, "nlLogPrintf(): msgSize(%d) greater than avail(%d); returning.\n", static_cast<int>(textLen),
              static_cast<int>(end - p));
        return 0;
    }
    // The copy is made before a line end may be added below, so neither the record nor textLen
    // includes it; only the displayed and logged text does.
    memcpy(p, pd->msgBuf, textLen);
    p += textLen;

    // The line end is added only to a text that has none of its own.
    if ((ctrl->flags & NL_EV_NEWLINE) && textLen + 1 < sizeof pd->msgBuf &&
        (textLen == 0 || pd->msgBuf[textLen - 1] != '\n')) {
        TRACE(TR_TEST, "adding newline character to buffer\n");
        pd->msgBuf[textLen] = '\n';
        pd->msgBuf[textLen + 1] = '\0';
    }
    if (ctrl->flags & NL_EV_STDOUT) toTerminal(stdout, pd->msgBuf, prefix > 0, isPrompt(msg));
    if ((ctrl->flags & NL_EV_ERRORLOG) && pd->errorLogName) LogMsg(pd->msgBuf);
    if (NlsGlobalObject.schedLogCopy == 1) LogSchedMsg(pd->msgBuf);
    if (ctrl->flags & NL_EV_OUTPUT) show(msg, pd->msgBuf);
    return static_cast<int>(p - buf);
}
