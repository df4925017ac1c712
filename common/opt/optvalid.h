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

// What the option table holds about an option, for the message that tells why a statement was refused: the
// sources where its statements are valid (VALID_ bits of opttable.h), whether the source being read now is
// one of them, and the rule with its two parameters and transform, which say what values it takes.
struct optRowFacts {
    uint8_t validMode;
    bool validHere;
    uint32_t rule;
    uint32_t parm1, parm2;
    uint32_t transform;
};
// -> false for an option without a row.
bool optGetRowFacts(optionObject *object, uint16_t optionId, optRowFacts *facts);
