// Wildcard pattern compiler and matcher. The compiler turns a pattern into literal runs, classes and wildcard
// operations behind a header with the minimum subject length and the number of backtrack points; the matcher
// walks them with an explicit backtrack stack. Character sizes and searches go through the NLS object.
#include "common/ut/pattern.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlsstr.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstddef>
#include <cstring>

namespace {

// Counts in the compiled form are 16-bit: no compiled form grows past this, whatever output size is given.
constexpr int32_t MX_MAX_FORM = INT16_MAX;

struct CharsEntry {
    int code;
    mxSpecialChars_t chars;
    // When false, mxSetSpecialChars keeps the relative value that the caller's record already had.
    bool writesFlag;
};

constexpr mxSpecialChars_t charsOf(char single, char dir, char drive, char dot, uint32_t relative)
{
    return mxSpecialChars_t{single, '*', dir, drive, '[', '-', ']', '\\', dot, {'\\', '\\'}, 0, relative};
}

constexpr CharsEntry charsTable[] = {
    {11, charsOf('%', 0, 0, 0, 0), false},       {21, charsOf('%', 0, 0, 0, 0), false},
    {12, charsOf('?', '/', 0, '.', 1), true},    {13, charsOf('?', '\\', ':', '.', 1), true},
    {14, charsOf('?', '\\', ':', '.', 1), true}, {22, charsOf('?', '\\', ':', '.', 1), true},
    {18, charsOf('?', ':', 0, '.', 0), true},    {20, charsOf('?', '/', ':', '.', 1), true},
    {23, charsOf('?', '/', 0, '.', 0), true},
};

inline int charSize(const char *p) { return nls.CharSize(p); }

// The 16-bit counts can lie at odd addresses in the byte code, so they are copied with memcpy
// rather than read through a pointer cast.
inline uint16_t get16(const unsigned char *p)
{
    uint16_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

inline void put16(unsigned char *p, uint16_t v) { memcpy(p, &v, sizeof v); }

// The upper five bits of c choose the byte and the lower three the bit: 'a' (97) is bit 1 of byte
// 12.
inline bool isMember(const unsigned char *bitmap, unsigned char c) { return bitmap[c >> 3] & (1u << (c & 7)); }

// Single-use state machine: run() reads the pattern once, and the counters are not reset for a
// second call. element() and classMember() each consume one piece and return the next state: 0
// after an operation, 1 after a literal, 2 and 3 inside a class, 4 after a crossing form. The
// output buffer belongs to the caller.
class Compiler {
public:
    Compiler(const mxSpecialChars_t &chars, unsigned char form, unsigned char *out, int32_t limit)
        : chars_(chars), form_(form), out_(out), limit_(limit)
    {
    }

    int run(const char *pattern);
    int32_t produced() const { return len_; }

private:
    // New output bytes all pass through here, so the limit is checked in one place; put16 just
    // rewrites bytes already produced.
    bool put(unsigned char b)
    {
        if (len_ + 1 > limit_) return false;
        out_[len_++] = b;
        return true;
    }
    // Any operation ends the open literal run, so the next literal byte starts a new run with its
    // own count.
    bool emitOp(unsigned char op)
    {
        lastOp_ = op;
        runAt_ = -1;
        return put(op);
    }
    // The count starts as two zero bytes and is raised in place by appendLiteral, since the length
    // of the run is not known yet.
    bool openRun()
    {
        if (!emitOp(MX_OP_LITERAL) || !put(0) || !put(0)) return false;
        runAt_ = len_ - 2;
        return true;
    }
    // A run must be open. Pass counts as false for inserted bytes that a matching subject may
    // lack, or the minimum length would reject valid subjects.
    bool appendLiteral(unsigned char c, bool counts)
    {
        if (!put(c)) return false;
        put16(out_ + runAt_, static_cast<uint16_t>(get16(out_ + runAt_) + 1));
        if (counts) ++minLen_;
        return true;
    }
    // A run of one delimiter, a directory-crossing form and another such run, none counted in the minimum.
    bool insertCrossing()
    {
        ++backtracks_;
        return openRun() && appendLiteral(chars_.dirDelim, false) && emitOp(MX_OP_CROSS) && openRun() &&
               appendLiteral(chars_.dirDelim, false) && closeRun();
    }
    // Returns true so that it can end a chain of conditions. lastOp_ is left alone, so
    // endsInDelimiter still recognizes a delimiter written just before.
    bool closeRun()
    {
        runAt_ = -1;
        return true;
    }
    // The operation is tested too, because the last byte of a class bitmap could happen to equal
    // the delimiter.
    bool endsInDelimiter() const
    {
        return lastOp_ == MX_OP_LITERAL && len_ > MX_HEADER_SIZE &&
               out_[len_ - 1] == static_cast<unsigned char>(chars_.dirDelim);
    }
    bool crossingAt(const char *p) const
    {
        // The dots are compared one by one and a NUL ends the comparison, so a short pattern is
        // not read past its end.
        if (!chars_.crossDot) return false;
        int dots = form_ == MX_FORM_FOUR_DOTS ? 4 : 3;
        for (int i = 0; i < dots; ++i)
            if (p[i] != chars_.crossDot) return false;
        return true;
    }
    void addMember(unsigned char c) { classMap_[c >> 3] |= static_cast<unsigned char>(1u << (c & 7)); }
    void removeMember(unsigned char c) { classMap_[c >> 3] &= static_cast<unsigned char>(~(1u << (c & 7))); }
    int element(const char *&p, const char *start);
    int classMember(const char *&p);

    // A reference: the record must outlive the compiler, as the parameter of mxCompile does.
    const mxSpecialChars_t &chars_;
    unsigned char form_;
    unsigned char *out_;
    int32_t limit_;
    int32_t len_ = 0;
    int32_t minLen_ = 0;
    int32_t backtracks_ = 0;
    int32_t runAt_ = -1; // count field of the open literal run
    unsigned char lastOp_ = MX_OP_END;
    // Points into out_, at the bitmap of the class being read; null outside a class.
    unsigned char *classMap_ = nullptr;
    bool classStarted_ = false; // a member was read since the class opened
    unsigned char lastMember_ = 0;
    bool driveSeen_ = true; // set to false while a drive part is still expected
};

// One pattern element outside a class: state 0, 1 and (after its delimiter check) 4.
int Compiler::element(const char *&p, const char *start)
{
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == static_cast<unsigned char>(chars_.anyRun)) {
        // One backtrack point for each variable operation; mxMatch sizes its stack from this
        // number, so the two must stay in step.
        ++backtracks_;
        ++p;
        return emitOp(MX_OP_ANYRUN) ? 0 : MX_RC_TOO_LONG;
    }
    if (c == static_cast<unsigned char>(chars_.single)) {
        // The minimum is in bytes, and one is the least that a wildcard character can take.
        ++minLen_;
        ++p;
        return emitOp(MX_OP_ONE) ? 0 : MX_RC_TOO_LONG;
    }
    if (c == static_cast<unsigned char>(chars_.classOpen)) {
        ++minLen_;
        ++p;
        if (!emitOp(MX_OP_CLASS)) return MX_RC_TOO_LONG;
        for (int i = 0; i < MX_CLASS_BITMAP_SIZE; ++i)
            if (!put(0)) return MX_RC_TOO_LONG;
        // Members are set directly in the 32 zero bytes just produced, so a class needs no copying
        // when it closes.
        classMap_ = out_ + len_ - MX_CLASS_BITMAP_SIZE;
        classStarted_ = false;
        return 2;
    }
    // Outside a class the dots are an operation wherever they stand, not text: with the three-dot
    // form "/a..." is refused because no delimiter precedes them.
    if (crossingAt(p)) {
        if (chars_.relative || p != start) {
            if (!endsInDelimiter()) return MX_RC_CROSS_NOT_AFTER;
            // The delimiters on both sides may be the same byte of the subject, so one is taken
            // off. "/a/.../b" counts 3, then 2, then 4, which lets "/a/b" pass the length check.
            --minLen_;
        }
        ++backtracks_;
        if (!emitOp(MX_OP_CROSS)) return MX_RC_TOO_LONG;
        p += form_ == MX_FORM_FOUR_DOTS ? 4 : 3;
        // A four-dot form may end the pattern; a three-dot one must be followed by the delimiter.
        return form_ == MX_FORM_FOUR_DOTS && *p == 0 ? 0 : 4;
    }

    if (runAt_ < 0 && !openRun()) return MX_RC_TOO_LONG;
    if (!appendLiteral(c, true)) return MX_RC_TOO_LONG;
    // The second byte of a double-byte character is copied along with the first, so it cannot be
    // mistaken for a special character. A lead byte at the very end of the pattern is copied
    // alone.
    if (charSize(p) > 1 && p[1]) {
        if (!appendLiteral(static_cast<unsigned char>(p[1]), true)) return MX_RC_TOO_LONG;
        p += 2;
    } else {
        ++p;
    }
    if (!driveSeen_ && chars_.driveDelim && c == static_cast<unsigned char>(chars_.driveDelim)) {
        driveSeen_ = true;
        // A drive followed by a name instead of a delimiter means any depth on that drive: with
        // record 13, "c:abc" compiles like "c:\...\abc". Later drive delimiters are plain text.
        if (*p != chars_.dirDelim && form_ != MX_FORM_NO_DRIVE_CROSSING) {
            if (!insertCrossing()) return MX_RC_TOO_LONG;
            return 0;
        }
    }
    return 1;
}

// One character inside a class: states 2 and 3. -> the next state or a return code.
int Compiler::classMember(const char *&p)
{
    // The bitmap has one bit for each byte value, so a double-byte character cannot be a member.
    if (charSize(p) > 1) return MX_RC_DBCS_IN_CLASS;
    const unsigned char c = static_cast<unsigned char>(*p);
    const bool first = !classStarted_;
    classStarted_ = true;

    // As first character, the range sign and the closing bracket are plain members: "[]a]" holds ]
    // and a. This also guarantees that a range has a preceding member to start from.
    if (first &&
        (c == static_cast<unsigned char>(chars_.classRange) || c == static_cast<unsigned char>(chars_.classClose))) {
        addMember(c);
        lastMember_ = c;
        ++p;
        return 3;
    }
    if (c == static_cast<unsigned char>(chars_.classEscape)) {
        if (!p[1]) return MX_RC_INCOMPLETE;
        if (charSize(p + 1) > 1) return MX_RC_DBCS_IN_CLASS;
        lastMember_ = static_cast<unsigned char>(p[1]);
        addMember(lastMember_);
        p += 2;
        return 3;
    }
    // The range starts at the last member read and its end becomes the new last member, so
    // "[a-c-e]" holds a to e. An end below the start adds nothing. In "[a-]" the bracket is taken
    // as the range's end, so it does not close the class.
    if (c == static_cast<unsigned char>(chars_.classRange)) {
        const char *endChar = p + 1;
        if (!*endChar) return MX_RC_INCOMPLETE;
        if (*endChar == chars_.classEscape) {
            ++endChar;
            if (!*endChar) return MX_RC_INCOMPLETE;
        }
        if (charSize(endChar) > 1) return MX_RC_DBCS_IN_CLASS;
        const unsigned char last = static_cast<unsigned char>(*endChar);
        // v is wider than a byte so that the loop can end when last is 255.
        for (unsigned v = lastMember_; v <= last; ++v) addMember(static_cast<unsigned char>(v));
        lastMember_ = last;
        p = endChar + 1;
        return 3;
    }
    if (c == static_cast<unsigned char>(chars_.classClose)) {
        // A class must not match a delimiter, even one that lies inside a range: "[+-9]" spans '/'
        // in ASCII. Doing this at the close covers members added in any way.
        removeMember(static_cast<unsigned char>(chars_.dirDelim));
        removeMember(static_cast<unsigned char>(chars_.driveDelim));
        classMap_ = nullptr;
        ++p;
        return 0;
    }
    addMember(c);
    lastMember_ = c;
    ++p;
    return 3;
}

int Compiler::run(const char *pattern)
{
    // Reserves the header; it is filled in at the end, when both numbers are known, and stays zero
    // after a failure.
    for (int i = 0; i < MX_HEADER_SIZE; ++i)
        if (!put(0)) return MX_RC_TOO_LONG;

    if (chars_.driveDelim) {
        // Without a drive part before the first delimiter the pattern means any drive.
        const char *q = pattern;
        while (*q && *q != chars_.driveDelim && *q != chars_.dirDelim) q += charSize(q) > 1 && q[1] ? 2 : 1;
        if (*q == chars_.driveDelim) {
            driveSeen_ = false;
        } else {
            // The supplied drive is an any-run followed by the drive delimiter. Unlike the
            // inserted directory delimiters, this one counts in the minimum.
            ++backtracks_;
            if (!emitOp(MX_OP_ANYRUN) || !openRun() || !appendLiteral(chars_.driveDelim, true)) return MX_RC_TOO_LONG;
            closeRun();
            if (*pattern != chars_.dirDelim && form_ != MX_FORM_NO_DRIVE_CROSSING && !insertCrossing())
                return MX_RC_TOO_LONG;
        }
    } else if (chars_.dirDelim && chars_.relative && *pattern != chars_.dirDelim) {
        // A relative pattern matches at any depth: "abc" means "/.../abc".
        if (!insertCrossing()) return MX_RC_TOO_LONG;
    }

    int state = 0;
    const char *p = pattern;
    while (*p) {
        int next;
        if (state == 2 || state == 3) {
            next = classMember(p);
        } else {
            if (state == 4) {
                // matchto finds the end of a crossing by searching for the first byte of the
                // literal that follows, so a delimiter is required here.
                if (*p != chars_.dirDelim) return MX_RC_CROSS_NO_DELIM;
                if (runAt_ >= 0) closeRun();
            }
            next = element(p, pattern);
        }
        // States and return codes share one int: 0 to 4 are states, so an error code returned by
        // element() or classMember() must be above 4.
        if (next > 4) return next;
        state = next;
    }
    // The pattern ended inside a class or right after a crossing form that needs its delimiter.
    if (state != 0 && state != 1) return MX_RC_INCOMPLETE;
    if (!emitOp(MX_OP_END)) return MX_RC_TOO_LONG;

    // Each counted byte and each backtrack point takes at least one byte of the form, so the limit
    // of 32767 bytes keeps both numbers within int16.
    put16(out_, static_cast<uint16_t>(static_cast<int16_t>(minLen_)));
    put16(out_ + 2, static_cast<uint16_t>(static_cast<int16_t>(backtracks_)));
    return RC_OK;
}

// One entry per backtrack point: where the variable operation started and its current candidate.
struct Backtrack {
    // Relative to base, and kept so that the next attempt can continue one position further on.
    int32_t offset;
    const char *base;
    const unsigned char *next; // the operation after the variable one
    unsigned char op;          // MX_OP_ANYRUN or MX_OP_CROSS
};

// Next candidate of a variable operation at or after offset, as an offset from its base; -1 for none.
int32_t matchto(const Backtrack &e, int32_t offset, const char *end, char delim)
{
    const char *from = e.base + offset;
    if (from > end) return -1;
    const unsigned char next = *e.next;
    if (e.op == MX_OP_ANYRUN) {
        switch (next) {
        case MX_OP_END:
            // A closing any-run has to take the whole rest of the subject, which is possible just
            // when no further delimiter is in it.
            if (delim && memchr(from, delim, static_cast<size_t>(end - from))) return -1;
            return static_cast<int32_t>(end - e.base);
        case MX_OP_LITERAL:
        case MX_OP_CLASS: {
            const unsigned char first = e.next[3];
            // Steps by whole characters so that the second byte of a double-byte character is not
            // compared as a character of its own.
            for (const char *q = from; q<end; q += charSize(q)> 1 && q + 1 < end ? 2 : 1) {
                unsigned char c = static_cast<unsigned char>(*q);
                if (next == MX_OP_LITERAL ? c == first : isMember(e.next + 1, c))
                    return static_cast<int32_t>(q - e.base);
                if (c == static_cast<unsigned char>(delim)) return -1;
            }
            return -1;
        }
        // These operations have no fixed first byte to search for, so each position is offered as
        // it is; the caller stops at a delimiter.
        case MX_OP_ONE:
        case MX_OP_ANYRUN: return offset;
        default: break;
        }
    } else if (next == MX_OP_LITERAL) {
        // The search runs on over intermediate delimiters, which is what lets a crossing form span
        // several directories.
        const char *q = nls.StrChr(from, e.next[3]);
        return q ? static_cast<int32_t>(q - e.base) : -1;
    }
    trLogPrintf(__FILE__, __LINE__, TR_GENERAL, "matchto: We cannot be here (in matchto)\n");
    return -1;
}

// Remembers (backtrack point, subject position) pairs from which the rest of the pattern was already tried:
// such a resumption can only fail again, so every pair is walked once and many wildcards stay polynomial.
class Tried {
public:
    Tried(unsigned char *bits, size_t width) : bits_(bits), width_(width) {}
    bool testAndSet(int depth, size_t position)
    {
        // Without a bitmap every pair counts as new; the answer is the same, with possibly
        // repeated work.
        if (!bits_) return false;
        size_t i = static_cast<size_t>(depth) * width_ + position;
        bool seen = bits_[i >> 3] & (1u << (i & 7));
        bits_[i >> 3] |= static_cast<unsigned char>(1u << (i & 7));
        return seen;
    }

private:
    unsigned char *bits_;
    size_t width_;
};

// Largest memory of tried pairs taken per match; longer subjects are matched without it.
constexpr size_t MX_MAX_TRIED_BYTES = 1u << 20;

} // namespace

int mxSetSpecialChars(int code, mxSpecialChars_t *record)
{
    if (!record) return RC_INVALID_ARG;
    for (const CharsEntry &e : charsTable) {
        if (e.code != code) continue;
        // Saved first because the assignment below replaces the whole record. For codes 11 and 21
        // the caller therefore has to set relative beforehand.
        uint32_t relative = record->relative;
        *record = e.chars;
        if (!e.writesFlag) record->relative = relative;
        return RC_OK;
    }
    return RC_INVALID_ARG;
}

int mxCompile(const char *pattern, unsigned char *out, int32_t outSize, int32_t *produced, mxSpecialChars_t record,
              unsigned char form)
{
    if (!pattern || !out || !produced) return RC_INVALID_ARG;
    if (outSize < MX_HEADER_SIZE) return MX_RC_TOO_LONG;
    // After a failed compilation *produced still receives the bytes written so far; the two early
    // returns above leave it untouched.
    Compiler compiler(record, form, out, outSize < MX_MAX_FORM ? outSize : MX_MAX_FORM);
    int rc = compiler.run(pattern);
    *produced = compiler.produced();
    return rc;
}

int mxMatch(const unsigned char *compiled, const char *subject, mxSpecialChars_t record)
{
    if (!compiled || !subject) return 0;
    const int16_t minLen = static_cast<int16_t>(get16(compiled));
    const int16_t points = static_cast<int16_t>(get16(compiled + 2));
    const size_t length = strlen(subject);
    if (minLen > 0 && length < static_cast<size_t>(minLen)) return 0;

    const int count = points > 0 ? points : 0;
    Backtrack *stack = nullptr;
    unsigned char *triedBits = nullptr;
    if (count > 0) {
        size_t stackBytes = static_cast<size_t>(count) * sizeof(Backtrack);
        // One bit for each pair of backtrack point and position, the end of the subject included:
        // 2 points and 100 characters take 202 bits, 26 bytes.
        size_t triedBytes = (static_cast<size_t>(count) * (length + 1) + 7) / 8;
        if (triedBytes > MX_MAX_TRIED_BYTES) triedBytes = 0;
        // Stack and bits share one block, so a single free at the end releases both. The stack
        // comes first because its entries need pointer alignment, and the bits must start at zero.
        void *block = VRK_CALLOC(1, static_cast<int32_t>(stackBytes + triedBytes));
        if (!block) {
            trLogPrintf(__FILE__, __LINE__, TR_GENERAL, "mxMatch: no memory for %d backtrack points\n", count);
            return 0;
        }
        stack = static_cast<Backtrack *>(block);
        if (triedBytes) triedBits = static_cast<unsigned char *>(block) + stackBytes;
    }
    Tried tried(triedBits, length + 1);

    const char *const end = subject + length;
    const char delim = record.dirDelim;
    const unsigned char *op = compiled + MX_HEADER_SIZE;
    const char *pos = subject;
    int top = 0;
    int answer = 0;

    // Takes the next candidate of the top entry that was not tried before; false when it has none.
    auto advance = [&](Backtrack &e, int32_t from) {
        for (int32_t candidate = matchto(e, from, end, delim); candidate >= 0;) {
            // The entry must already be on the stack. The byte code has no branches, so the stack
            // depth identifies the variable operation, and the same pair means the same remaining
            // work.
            if (!tried.testAndSet(top - 1, static_cast<size_t>(e.base + candidate - subject))) {
                e.offset = candidate;
                pos = e.base + candidate;
                op = e.next;
                return true;
            }
            const char c = e.base[candidate];
            // An any-run may stop at a delimiter but not take it, so no later candidate exists;
            // the end of the subject is the last one for both operations.
            if (c == 0 || (e.op == MX_OP_ANYRUN && c == delim)) return false;
            candidate = matchto(e, candidate + 1, end, delim);
        }
        return false;
    };

    for (;;) {
        bool failed = false;
        switch (*op) {
        case MX_OP_END:
            // The pattern must cover the whole subject; text left over sends the match back to an
            // earlier candidate.
            if (pos == end) {
                answer = 1;
                goto done;
            }
            failed = true;
            break;
        case MX_OP_LITERAL: {
            const uint16_t n = get16(op + 1);
            // The remaining length is checked first, so memcmp does not read past the end of the
            // subject.
            if (static_cast<size_t>(end - pos) >= n && memcmp(pos, op + 3, n) == 0) {
                pos += n;
                op += 3 + n;
            } else {
                failed = true;
            }
            break;
        }
        case MX_OP_CLASS:
            if (pos < end && isMember(op + 1, static_cast<unsigned char>(*pos))) {
                ++pos;
                op += 1 + MX_CLASS_BITMAP_SIZE;
            } else {
                failed = true;
            }
            break;
        case MX_OP_ONE:
            if (pos < end && charSize(pos) > 1) {
                // A double-byte character is taken whole; a lead byte that ends the subject counts
                // as one byte.
                pos += end - pos > 1 ? 2 : 1;
                ++op;
            } else if (pos < end && *pos != delim) {
                ++pos;
                ++op;
            } else {
                failed = true;
            }
            break;
        case MX_OP_ANYRUN:
        case MX_OP_CROSS: {
            if (top >= count) goto done; // a form this compiler did not produce
            Backtrack &e = stack[top++];
            // The delimiter just matched serves both sides of a crossing form: "/a/.../b" matches "/a/b".
            e = Backtrack{0, *op == MX_OP_CROSS && pos > subject ? pos - 1 : pos, op + 1, *op};
            // Without a first candidate the entry is removed again, and the loop below goes on
            // with the entries before it.
            if (!advance(e, 0)) {
                --top;
                failed = true;
            }
            break;
        }
        default:
            trLogPrintf(__FILE__, __LINE__, TR_GENERAL, "mxCompile: We cannot be here -- flagbyte = %.2X\n", *op);
            goto done;
        }

        // Unwinds until an entry yields another candidate; advance then resets pos and op, and
        // matching resumes from there. With the stack empty the answer stays 0.
        while (failed) {
            if (top == 0) goto done;
            Backtrack &e = stack[top - 1];
            const char c = e.base[e.offset];
            if (c != 0 && !(e.op == MX_OP_ANYRUN && c == delim) && advance(e, e.offset + 1)) {
                failed = false;
            } else {
                --top;
            }
        }
    }

done:
    if (stack) VRK_FREE(stack);
    return answer;
}

// Shows the compiled form, not the pattern as written: with the UNIX record "abc" appears as
// "/.../abc", and "[a-c]" as "[abc]". The form must be complete, since the loop runs to its end
// operation.
int mxDisplayPattern(const unsigned char *compiled, char *out, int32_t outSize)
{
    if (!compiled || !out || outSize <= 0) return RC_INVALID_ARG;
    int32_t len = 0;
    auto add = [&](char c) {
        if (len + 1 >= outSize) return false; // room for the NUL stays
        out[len++] = c;
        return true;
    };
    int rc = RC_OK;
    for (const unsigned char *op = compiled + MX_HEADER_SIZE; rc == RC_OK && *op != MX_OP_END;) {
        switch (*op) {
        case MX_OP_LITERAL: {
            const uint16_t n = get16(op + 1);
            for (uint16_t i = 0; i < n && rc == RC_OK; ++i)
                if (!add(static_cast<char>(op[3 + i]))) rc = MX_RC_TOO_LONG;
            op += 3 + n;
            break;
        }
        case MX_OP_CLASS:
            if (!add('[')) rc = MX_RC_TOO_LONG;
            for (unsigned c = 0; c < 256 && rc == RC_OK; ++c)
                if (isMember(op + 1, static_cast<unsigned char>(c)) && !add(static_cast<char>(c))) rc = MX_RC_TOO_LONG;
            if (rc == RC_OK && !add(']')) rc = MX_RC_TOO_LONG;
            op += 1 + MX_CLASS_BITMAP_SIZE;
            break;
        case MX_OP_ONE:
            if (!add('?')) rc = MX_RC_TOO_LONG;
            ++op;
            break;
        case MX_OP_ANYRUN:
            if (!add('*')) rc = MX_RC_TOO_LONG;
            ++op;
            break;
        case MX_OP_CROSS:
            for (int i = 0; i < 3 && rc == RC_OK; ++i)
                if (!add('.')) rc = MX_RC_TOO_LONG;
            ++op;
            break;
        default: rc = RC_INVALID_ARG; break;
        }
    }
    // add() keeps one byte free for this, so the text is terminated even when it was cut short or
    // an unknown operation stopped it.
    out[len] = 0;
    return rc;
}
