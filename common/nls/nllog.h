// Error log and schedule log: one dated line per message, each written by its own open, write and close, never
// through a symbolic link; the error log is pruned by age once per process, at its first line.
#pragma once
#include <cstdint>
#include <cstdio>
#include "common/ut/nfdate.h"
#include "common/ut/vrkrc.h"


int LogMsg(const char *text);      // -> characters written, 0 when logging is off, or NL_RC_LOG_* (vrkrc.h)
int LogSchedMsg(const char *text); // -> 0, or 1 when the schedule log cannot be opened
int ErrorLogPrune();               // -> 0, or -1 when the error log cannot be read

// The sorting of a log's lines that both pruners share. Lines are read in pieces of at most 511 characters; a
// piece whose first 10 characters parse as a date in the current format is dated. A dated piece younger than
// retDays days (dates in the future count as today) is kept and turns on the keeping of every undated piece
// after it; the others are removed. Kept pieces go to keep, removed ones to removed when it is given; the yield
// hook runs after each. -> false when a write failed (the counts still cover every piece read).
struct nlPruneCounts_t {
    unsigned long read;
    unsigned long pruned;
};
bool nlPruneLines(FILE *log, FILE *keep, FILE *removed, uint16_t retDays, nlPruneCounts_t *counts);
// (year << 16) + day of the year of the date, 0 for a month outside 1 to 12.
uint32_t NumberOfDays(const nfDate *date);

// The clean-up run before the process ends with status 1 because a log was a symbolic link or could not be
// examined; the program sets the core's clean-up here. Without one only the message layer is taken down.
void nlSetFatalCleanUp(int (*cleanUp)());
