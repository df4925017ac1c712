// The server's client option set: its items turned into option statements and applied with the server as the
// source, under the rules by which a server value may replace a local one; and the removal of include/exclude
// entries by source.
#pragma once
#include "common/opt/optrc.h"
#include <cstdint>

struct optionObject;
struct Sess_o;

// Codes of server options refused by the precedence rules: RC_OPT_NOT_ADMINISTERED and RC_OPT_LOCAL_VALUE of
// common/opt/optrc.h.

// Every item is {u16 length of the whole item, u16 option id, u8 force flag, value text}.
constexpr uint32_t OPT_ITEM_HEADER = 5;
// The value buffer of one item holds 1023 characters and its zero.
constexpr uint32_t OPT_ITEM_VALUE_SIZE = 1024;

// Reads the fields of the item at item -> the option id.
uint16_t GetItemFields(const unsigned char *item, uint16_t *id, uint16_t *length, uint8_t *forced,
                       const unsigned char **value);
// For INCLEXCL: the id of the statement's keyword with value cut to the statement's remainder, or 0 when the
// statement is neither an include nor an exclude; other ids come back unchanged.
uint16_t ConvertInclExcl(uint16_t id, char *value);
// -> 0 or the validation code; 109, 400 (no such option, or a statement too long), 417 (the server may not
// set the option), 418 (a default for an option a local source has set).
int optApplyServerOption(optionObject *object, uint16_t id, char *value, uint32_t forced);
// Applies every item of one answer's option data (length bytes in the server's code page). A refused item is
// traced and passed over -> 0, or 136 when an item is shorter than its header or runs past the data (the
// items before it stay applied).
int optApplyServerItems(optionObject *object, uint8_t serverCodePage, const unsigned char *data, uint32_t length);
// Unlinks and frees every include/exclude, EXCLUDE.DIR and EXCLUDE.FS entry whose source shares a bit with
// the mask; the others keep their order.
void optTypeFreeOptions(optionObject *object, uint8_t sourceMask);
// Queries the server's option set for the calling thread's options object and applies it -> the verb
// exchange's last answer (0 when the server ended the query normally), or 136 when an answer held a malformed
// item (the answers are still read to the server's EndTxn).
int optSendQuery(Sess_o *sess);
