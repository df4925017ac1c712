// Option statements from any source: the entry points that find an option's row, test environment, source and
// client program, and hand the value to the row's callback, which checks and (when asked) stores it.
#pragma once
#include <cstdint>

struct optionObject;

// Codes of option validation beyond the shared ones.
enum : int {
    RC_OPT_QUOTE = 402,
    RC_OPT_USER_OK = 403,
    RC_OPT_USER_DENIED = 404,
    RC_OPT_NO_SERVER_ADDR = 405,
    RC_OPT_FILE_OPEN = 406,
    RC_OPT_NODENAME_CHAR = 407,
    RC_OPT_NODENAME_SAME = 408,
    RC_OPT_NO_STANZA = 409,
    RC_OPT_NOT_GLOBAL = 410,
    RC_OPT_IEFILE_OPEN = 420,
    RC_OPT_OPTFILE = 292,
    RC_OPT_ENV_UNSET = 144
};

// Largest value text a statement may carry: every token taken from it fits the 1024-byte token buffer.
enum : uint32_t { OPT_VALUE_MAX = 1023, OPT_TOKEN_SIZE = 1024 };

int optValidateOptionStr(optionObject *object, const char *statement, uint32_t store, uint8_t source);
int optValidateAnyOptionStr(optionObject *object, const char *statement, uint32_t store, uint8_t source);
// token holds the upper-cased keyword on entry and receives the value tokens (OPT_TOKEN_SIZE bytes).
int optValidateOption(optionObject *object, char *valueText, char *token, uint32_t lineNumber, uint32_t store,
                      uint8_t source);
int optValidateOption2(optionObject *object, char *valueText, char *token, uint32_t lineNumber, uint32_t store,
                       uint8_t source, uint16_t optionId);
