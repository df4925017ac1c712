// How the options object shows itself: the sectioned display of the effective options written to the trace,
// the include/exclude and EXCLUDE.DIR lists in search order, and raw dumps of a table row, the private data and
// the values block. Passwords and verifiers never appear in the clear.
#pragma once
#include <cstdint>
#include <cstdio>

struct optionObject;
struct optionTableEntry;

void optDisplay(optionObject *object);
void optPrintToScreen(optionObject *object, uint16_t optionId, const char *value, uint32_t detailed);
void optDispInclExclList(optionObject *object, char *testPattern);
void optPrintTableEntry(FILE *stream, const optionTableEntry *row);
void optPrintPrivateData(optionObject *object, FILE *stream);
void optPrintOptions(optionObject *object, FILE *stream);
// The seven-character name of a source-flag combination ("Default", "File   ", ... "Multi  ").
const char *optSourceName(uint8_t flags);
