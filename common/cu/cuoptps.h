// Option, policy-set and event-log verbs: the option query (OptQry answered by OptQryResp chunks and EndTxn),
// the policy-set query (PSQry answered by one PSQryResp and EndTxn) and EventLog, one formatted message for the
// server's activity log, sent at once or held in the session's event list.
#pragma once
#include "common/com/sessrc.h"
#include <cstdint>

struct Sess_o;

// Destination flags of an event beyond those of the message formatter: 0x08 send to the server, 0x10 hold
// the verb in the session's event list.
enum : uint8_t { CU_EV_SERVER = 0x08, CU_EV_HOLD = 0x10 };

// Codes of these verbs beyond the shared ones: RC_PS_NOT_FOUND, RC_EVENT_EMPTY and RC_EVENT_TOO_LONG of
// common/com/sessrc.h.

// Limits of an event: the formatting buffer, the longest message sent, the EventLog block.
enum : uint32_t { CU_EVENT_FORMAT_SIZE = 7164, CU_EVENT_MAX = 3000, CU_EVENT_BLOCK = 3030 };

// Opens a transaction and sends OptQry -> 0 or the error of BeginTxn or of the send.
int cuOptQry(Sess_o *sess);
// -> 140 with *data at the option data of an OptQryResp inside the verb buffer; 0 after the server's commit
// EndTxn; 2 after an abort with reason 2; another abort reason as it is; 136 for any other verb or a field
// that runs past its verb; or the receive error.
int cuGetOptQryResp(Sess_o *sess, unsigned char **data, uint16_t *length);
// Opens a transaction and sends PSQry for the node (upper-cased) -> 0 or the error of BeginTxn or of the send.
int cuPSQry(Sess_o *sess, const char *node);
// Reads to the server's EndTxn -> 0 with *data at the PSQryResp data inside the verb buffer (null and 0 when
// none came); 188 after an abort with reason 2; another abort reason as it is; 136 for a second PSQryResp,
// any other verb or a field that runs past its verb; or the receive error.
int cuGetPSQryResp(Sess_o *sess, unsigned char **data, uint16_t *length);
// Formats message msgno with its inserts for the destinations in flags -> 0, the send or cache result, 616
// when the formatter produced nothing, 623 when the message is too long to be sent. The message number is a
// 16-bit number on the wire; it is taken as unsigned because the inserts follow it, and va_start must not be
// given a parameter that undergoes promotion.
int cuLogEvent(uint8_t flags, Sess_o *sess, unsigned msgno, ...);
