// Name and path strings of the engine and the user interfaces: the match of a name against a pattern in the
// server's wildcard form, path shortening for display, trailing-blank removal, the file system's comparison
// of names, the file-space text printed before a path, and two-byte UCS text. Characters are stepped through
// the NLS information object, so multibyte local text is taken one character at a time.
#pragma once
#include <cstdint>

// Wildcard bytes of the server's form (EncodePattern writes them for "*" and "?").
constexpr char ENC_ANY_STRING = 0x18;
constexpr char ENC_ONE_CHAR = 0x19;

// 1 when all stringLen bytes of string match all patternLen bytes of pattern, else 0. Case-exact; neither
// text needs a terminating zero.
int Match(const char *string, int stringLen, const char *pattern, int patternLen);

// Paths and names handled in one working buffer hold at most this many bytes and a zero.
constexpr uint32_t STR_WORK_SIZE = 1280;

// Shortens path in place for display: head directory, "...", as many trailing components as fit in maxLen.
// A path that fits, has no directory after its first character, cannot be made shorter, or is longer than a
// working buffer is left alone.
void strCompressPathName(char *path, uint16_t maxLen);
// Cuts trailing white space; a text of white space only keeps its first character.
void strStripTrailingSpaces(char *text);
// The file system's comparison of two names: negative, 0 or positive.
int strStrCmpFS(const char *a, const char *b);
// Compares the first count bytes of name (at most STR_WORK_SIZE - 1, fewer when name ends sooner), taken as a
// whole text, with all of other.
int strStrnCmpFS(const char *name, const char *other, int count);
// The text to print before path: "" when fsName is "/" and path is empty or begins with "/", else fsName.
const char *strCheckRoot(const char *fsName, const char *path);

// Local text up to its zero as two-byte UCS, {0, byte} per byte, as many as fit in outSize bytes; no
// terminator. -> the number of bytes written (even), also in *outLen. sourceLen is not used.
int strLocalToUcs(const char *local, int sourceLen, char *out, int outSize, int *outLen);
// UCS text of length bytes back to local text: the second byte of each whole code, then a zero; an odd last
// byte is ignored. -> the number of characters, also in *outLen; -1 (nothing written) when out, of outSize
// bytes, cannot hold them and the zero.
int strUcsToLocal(const char *ucs, int length, char *out, int outSize, int *outLen);
