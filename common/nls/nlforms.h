// The inserts that the callers of each message of the program's own message source pass, one letter per
// argument in argument order (i an int, l a long, s a text, f a double): a table generated from
// common/nls/messages.txt by tools/nlsc --forms and compiled into the runtime. The message layer refuses a
// repository text whose conversions differ, so that no repository makes a message read what was never passed.
#pragma once
#include <cstddef>
#include <cstdint>

struct nlKnownForm_t {
    uint16_t msgno;
    const char *inserts;
};
extern const nlKnownForm_t nlKnownForms[]; // ascending by number
extern const size_t nlKnownFormCount;

// The inserts the program passes for a message number, null for a number its source does not have.
const char *nlKnownInserts(uint16_t msgno);
