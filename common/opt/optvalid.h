// Option statements from any source: the entry points that find an option's row, test environment, source and
// client program, and hand the value to the row's callback, which checks and (when asked) stores it.
#pragma once
#include "common/opt/optrc.h"
#include <cstdint>

struct optionObject;

// Codes of option validation beyond the shared ones: RC_OPT_* of common/opt/optrc.h.

// Largest value text a statement may carry: every token taken from it fits the 1024-byte token buffer.
enum : uint32_t { OPT_VALUE_MAX = 1023, OPT_TOKEN_SIZE = 1024 };

int optValidateOptionStr(optionObject *object, const char *statement, uint32_t store, uint8_t source);
int optValidateAnyOptionStr(optionObject *object, const char *statement, uint32_t store, uint8_t source);
// token holds the upper-cased keyword on entry and receives the value tokens (OPT_TOKEN_SIZE bytes).
int optValidateOption(optionObject *object, char *valueText, char *token, uint32_t lineNumber, uint32_t store,
                      uint8_t source);
int optValidateOption2(optionObject *object, char *valueText, char *token, uint32_t lineNumber, uint32_t store,
                       uint8_t source, uint16_t optionId);
