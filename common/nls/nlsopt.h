// Option values that the NLS and message layer reads: date, time and number formats, the error-log retention,
// the schedule-log name and the client type. They are kept here until the options object holds them; the
// option rules and the programs set them through these calls.
#pragma once
#include <cstdint>

int nlsOptGetDateFormat(); // DATEFORMAT, 0-5 (0 at start)
void nlsOptSetDateFormat(int value);
int nlsOptGetTimeFormat(); // TIMEFORMAT, 0-4 (0 at start)
void nlsOptSetTimeFormat(int value);
int nlsOptGetNumberFormat(); // NUMBERFORMAT, 1-6 (0 until set)
void nlsOptSetNumberFormat(int value);

// ERRORLOGRETENTION: days (10000 = no pruning) and disposition 'D' (discard) or 'S' (save).
uint16_t nlsOptGetErrorLogRetDays();
char nlsOptGetErrorLogDisposition();
void nlsOptSetErrorLogRetention(uint16_t days, char disposition);

// SCHEDLOGNAME ("vrksched.log" at start).
const char *nlsOptGetSchedLogName();
void nlsOptSetSchedLogName(const char *name);

// The program's client type: 0 command line, 1 administrative, 5 programming-interface library, ...
uint32_t nlsOptGetClientType();
void nlsOptSetClientType(uint32_t type);

// Puts every value back to its start value.
void nlsOptReset();
