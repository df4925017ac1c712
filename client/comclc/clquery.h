// The QUERY commands of vrkc that ask the server (backup and archive copies, file spaces, management classes,
// restartable restores, schedules, access rules) and the listing helpers that the restore, delete and cancel
// commands share with them: the paged output of listing lines, the file-space table and the list of
// restartable restores. Listings go to standard output; failures to standard error or through ProcessError2.
#pragma once
#include "common/ut/vruint64.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct fileSpec_t;
struct corrSTable_t;
struct _CorrServerInfo;
struct pmMgmtClass;
struct RestartList_t;
struct Attrib;
struct ServerAttrib;

// VrcDisplayResp's result for an empty text: nothing was shown.
constexpr int CLC_RC_EMPTY_TEXT = 999;
// Kinds of QueryBA and PrintQryResp.
enum : int { CLC_QRY_BACKUP = 1, CLC_QRY_ARCHIVE = 2 };

// A message of the shared return-code set (1074, 1092, 1116 ...), which carries no line end of its own, on a
// line of its own.
void messageLine(FILE *stream, unsigned msgno);

// Shows one listing line: at most 2046 characters, trailing newlines and blanks dropped, cut into pieces of the
// screen width. Before each piece the page prompt may come (on a terminal, with SCROLLPROMPT); a piece that
// starts a page is preceded by the heading of the running command. counter counts the lines since the last
// page prompt. -> 0, 999 for an empty text, 101 when the user ended the listing at the page prompt.
int VrcDisplayResp(const char *text, int *counter);

// QUERY BACKUP (kind 1) and QUERY ARCHIVE (kind 2) of operand 1 -> 0 (also when nothing matched), 1 when the
// session cannot be opened, -1 for any other failure after its message.
int QueryBA(int kind);
// Lists the answers of the query that is running for spec -> 0 at their end, the stop code of VrcDisplayResp
// (the rest of the answers drained), or the reader's failure. *count receives the objects listed. With
// subtree (the path the query was widened below), answers outside that directory and its subdirectories are
// left out.
int PrintQryResp(fileSpec_t *spec, int kind, int *count, const char *subtree = nullptr);

// The number and unit of a size of an object stored through the programming interface: "UNKNOWN" and a
// blank for the two unknown-size values, else the size truncated to T, G, M, K or B. number holds 21 bytes.
void clcScaleApiSize(vrUint64_t size, char *number, char *unit);
// The backup and archive lines of an object stored through the programming interface (attribute format 2),
// with the size column scaled: "API", the number in 11 columns, the unit. out holds size bytes.
void ScaleFileSizeBa(const Attrib *attr, const ServerAttrib *sAttr, const char *mcName, const char *fs, const char *hl,
                     const char *ll, char *out, size_t size);
void ScaleFileSizeAr(const Attrib *attr, const ServerAttrib *sAttr, const char *fs, const char *hl, const char *ll,
                     const char *description, char *out, size_t size);
// The listing line of one backup or archive answer; the size column in decimal, or scaled for format 2.
void clcBackupLine(const Attrib *attr, const ServerAttrib *sAttr, const char *mcName, const char *fs, const char *hl,
                   const char *ll, char *out, size_t size);
void clcArchiveLine(const Attrib *attr, const ServerAttrib *sAttr, const char *fs, const char *hl, const char *ll,
                    const char *description, char *out, size_t size);

// QUERY FILESPACE of the node of queries -> 0, -1, or the session's failure.
int QueryFilespace();
// Signs on and loads vrkcCB's file-space table with the file spaces of the node of queries -> 0 with *entries
// and *order (VRK_FREE) in listing order, or with no entries after message 11318; -1 when the table cannot be
// loaded or ordered, or the session's failure after its message.
int clcLoadFilespaceTable(_CorrServerInfo ***order, uint32_t *entries);
// Lists the file spaces in the order of the index array, numbered from 1 -> 0, 101 when the user ended it at
// the page prompt, 124 without a table or array.
int PrintFilespaceTable(corrSTable_t *table, _CorrServerInfo **order);

// QUERY MGMTCLASS: the policy set's header and its classes (with -DETAIL their copy groups) -> 0, 102, or the
// first failure of DisplayMC.
int QueryMC();
// -> 0, or -1 after message 1103 for no class.
int DisplayMC(const pmMgmtClass *mc);

// QUERY RESTORE -> 0, 102, 121 when the server holds no restartable restore, 1 when the session cannot be
// opened, or the query's code.
int QueryRE();
void VrcPrintRestQryResp(RestartList_t *list);

// QUERY SCHEDULE -> 0, or 1 after a failure.
int QuerySched();

// QUERY ACCESS (deleteMode 0) and DELETE ACCESS (1): lists the access rules of this node, numbered in delete
// mode, and deletes the rules whose numbers the user gives -> 0, 101, 102, 121 (nothing deleted) or the failure.
int PrintAccess(int deleteMode);
// Ends PrintAccess: message 1148 for 0 and 101, else the code's message; frees the rule numbers and spec ->
// code.
int PrintAccessExit(int code, int sourceLine, int deleteMode, uint32_t *ruleIds, fileSpec_t *spec);
