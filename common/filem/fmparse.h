// Operand and path parsing: backup, restore and destination operands turned into file specifications (file space
// from the local mount table or from the server's file-space table, directory path, last component), the path
// canonicaliser they share, a component walk over a path, the early scan of a command line for a few options, the
// growable operand array of the command-line parser and the splitters of network names.
#pragma once
#include <cstdint>

struct fileSpec_t;
struct volSpec_t;
struct corrSTable_t;
struct Sess_o;

// Size of the path buffers of the parsers: a joined operand must be shorter than this.
constexpr uint32_t FM_PATH_BUF = 1024;
// Longest last component, its leading delimiter included.
constexpr uint32_t FM_MAX_COMPONENT = 256;

// Backup, selective backup and archive operands: the file space is the longest local mount point.
// -> a new file specification (fmDeleteFileSpec), or null for every failure.
fileSpec_t *parseBackOperand(const char *operand);

// Restore, retrieve, query, delete and access-rule operands: the file space is the longest file space that the
// server holds for nodeName ("{fs}rest" names it explicitly). fsOut (FM_PATH_BUF bytes) receives the server file
// space matched, empty when none was. The table is reloaded through sess, so no other transaction may be open
// on it. -> a new file specification, or null.
fileSpec_t *parseRestOperand(const char *operand, const char *nodeName, char *fsOut, corrSTable_t *table, Sess_o *sess);

// The destination of a restore or retrieve; source gives the name spaces. No wildcard is allowed anywhere.
// -> a new file specification with isDestination 1, or null.
fileSpec_t *parseDestOperand(const fileSpec_t *source, const char *destination);

// Canonicalises path in place: "." and empty components dropped, ".." taking back the component before it, the
// leading "//" of a network name and a trailing delimiter kept.
void DoCanon(char *path, char delimiter);

// Splits path (shorter than FM_PATH_BUF) at the longest local mount point: fsOut (FM_PATH_BUF bytes) gets the
// mount point, restOut (FM_PATH_BUF bytes, may be null) the rest with its leading delimiter, and the volume spec's
// fs is set to fsOut. Without a match fsOut keeps what the caller put there and restOut gets the whole path.
void psParseLocalFS(const char *path, char *fsOut, char *restOut, volSpec_t *volume);

// Splits path (shorter than FM_PATH_BUF) at the longest file space of the server's table for nodeName, or at the
// braces of "{fs}rest" / "{fs}:rest". fsOut, fsField and restOut hold FM_PATH_BUF bytes each; fsField is fsOut
// but empty for the root file space. -> 0, or -1 for an opening brace without its closing one.
int psParseServerFS(volSpec_t *volume, Sess_o *sess, corrSTable_t *table, const char *nodeName, const char *path,
                    char *fsOut, char *fsField, char *restOut);

// State of one walk of parsePath; owned by the caller.
struct parsePathCtx_t {
    char path[FM_PATH_BUF];
    char component[FM_PATH_BUF];
    char *cursor;
    char delimiter;
};

// parsePath(ctx, path) starts a walk (the delimiter is path's first character; a path that does not fit the
// context ends the walk at once) and returns null; parsePath(ctx, null) returns the next component with its
// leading delimiter (in ctx), or null at the end.
char *parsePath(parsePathCtx_t *ctx, const char *path);

// One option of the early command-line scan; a table of them ends with a null name.
struct clPreScanEntry_t {
    const char *name; // upper-case keyword without the '-'
    char *value;      // set by the scan: a heap copy (vrkFree) of the value, empty without '='; null when unseen
    uint16_t minLen;  // shortest accepted abbreviation
};

// Finds the table's options on the command line. Every value is reset to null first (the caller frees values
// of an earlier scan). -> 0, 1 for an unbalanced quote (message 1125 on standard error), or 102.
int clPreScan(clPreScanEntry_t *table, const char *commandLine);

// Makes sure *array has a free slot at *used: created with 20 null slots, grown by 20 when full.
// -> 0, or 102 with the array freed and *array, *used and *capacity reset.
int getParsingSpace(char ***array, int *used, int *capacity);

// Splits the file space of a network name into file space, server, volume and flags; only when the
// specification has no volume yet.
void fmParseUncName(fileSpec_t *spec);

// Splits server/share/rest: serverOut and shareOut (each at least strlen(path) + 1 bytes) get the lower-cased
// server and share; with restOut the share ends at the next delimiter and *restOut points there (or at the end),
// without it the share is the whole remainder.
void parseUncName(const char *path, char *serverOut, char *shareOut, const char **restOut);
