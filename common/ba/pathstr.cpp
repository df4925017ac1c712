// Name and path strings: the encoded-pattern match, display shortening of paths, trailing blanks, the file
// system's name comparison, the root case of a file-space text and the conversions to and from two-byte UCS.
#include "common/ba/pathstr.h"
#include <cstring>
#include "common/nls/nlsstr.h"

// Size of the character at p, never below 1 nor beyond the bytes that remain.
static int charSizeAt(const char *p, int remaining)
{
    int size = nls.CharSize(p);
    if (size < 1) size = 1;
    return size > remaining ? remaining : size;
}

// The pattern is matched left to right; on a mismatch only the most recent run of any-string bytes is
// widened by one character and the rest tried again. Earlier runs need no second try: whatever they could
// have absorbed more, the later run absorbs as well, so the answers are those of trying every split, in time
// bounded by the product of the lengths.
int Match(const char *string, int stringLen, const char *pattern, int patternLen)
{
    if (!string || stringLen < 0) stringLen = 0;
    if (!pattern || patternLen < 0) patternLen = 0;
    int si = 0, pi = 0;
    int runPattern = -1; // pattern position after the last run of any-string bytes
    int runString = 0;   // string position that run's match was last tried from
    for (;;) {
        if (pi < patternLen && pattern[pi] == ENC_ANY_STRING) {
            while (pi < patternLen && pattern[pi] == ENC_ANY_STRING) ++pi;
            if (pi == patternLen) return 1;
            runPattern = pi;
            runString = si;
            continue;
        }
        if (pi == patternLen) {
            if (si == stringLen) return 1;
        } else if (si < stringLen) {
            int size = charSizeAt(string + si, stringLen - si);
            if (pattern[pi] == ENC_ONE_CHAR) {
                si += size;
                pi += 1;
                continue;
            }
            if (size <= patternLen - pi && memcmp(string + si, pattern + pi, static_cast<size_t>(size)) == 0) {
                si += size;
                pi += charSizeAt(pattern + pi, patternLen - pi);
                continue;
            }
        }
        if (runPattern < 0 || runString >= stringLen) return 0;
        runString += charSizeAt(string + runString, stringLen - runString);
        si = runString;
        pi = runPattern;
    }
}

void strCompressPathName(char *path, uint16_t maxLen)
{
    if (!path) return;
    size_t length = nls.StrLen(path);
    if (length <= maxLen || length >= STR_WORK_SIZE) return;
    char work[STR_WORK_SIZE];
    memcpy(work, path, length + 1);
    const char *headEnd = length > 1 ? nls.StrChr(work + 1, '/') : nullptr;
    if (!headEnd) return;
    size_t head = static_cast<size_t>(headEnd - work) + 1; // through the head's closing "/"
    const char *last = nls.StrrChr(work, '/');
    size_t tail = static_cast<size_t>(last - work); // where the tail's "/" is
    if (head + 3 + (length - tail) <= maxLen) {
        for (size_t i = tail; i-- > head;) {
            if (work[i] != '/') continue;
            if (head + 3 + (length - i) > maxLen) break;
            tail = i;
        }
    }
    // The tail must start after the head, and the shortened form must be shorter than the path: it is written
    // over the path in place.
    if (tail < head || head + 3 + (length - tail) >= length) return;
    memcpy(path + head, "...", 3);
    memcpy(path + head + 3, work + tail, length - tail + 1);
}

void strStripTrailingSpaces(char *text)
{
    if (!text || !*text) return;
    char *last = text;
    for (char *p = text; *p; p = nls.CharAdv(p))
        if (!nls.IsSpace(p)) last = p;
    *nls.CharAdv(last) = '\0';
}

int strStrCmpFS(const char *a, const char *b) { return nls.StrCmp(a, b); }

int strStrnCmpFS(const char *name, const char *other, int count)
{
    char work[STR_WORK_SIZE];
    size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    if (n > STR_WORK_SIZE - 1) n = STR_WORK_SIZE - 1;
    size_t i = 0;
    for (; i < n && name[i]; ++i) work[i] = name[i];
    work[i] = '\0';
    return nls.StrCmp(work, other);
}

const char *strCheckRoot(const char *fsName, const char *path)
{
    if (!fsName) return "";
    if (nls.StrCmp(fsName, "/") == 0 && (!path || path[0] == '\0' || path[0] == '/')) return "";
    return fsName;
}

int strLocalToUcs(const char *local, int, char *out, int outSize, int *outLen)
{
    int written = 0;
    if (local && out)
        for (const char *p = local; *p && written + 2 <= outSize; ++p) {
            out[written++] = '\0';
            out[written++] = *p;
        }
    if (outLen) *outLen = written;
    return written;
}

int strUcsToLocal(const char *ucs, int length, char *out, int outSize, int *outLen)
{
    int count = ucs && length > 0 ? length / 2 : 0;
    if (outLen) *outLen = 0;
    if (!out || outSize < count + 1) return -1;
    for (int i = 0; i < count; ++i) out[i] = ucs[2 * i + 1];
    out[count] = '\0';
    if (outLen) *outLen = count;
    return count;
}
