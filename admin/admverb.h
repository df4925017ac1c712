// The administrative command verb and its answer: each command travels as text in one AdmCmd verb; the
// answer is a stream of typed records spread over one or more AdmCmdResp verbs, which the reader hands out
// byte by byte to the display code, across verb boundaries.
#pragma once
#include "common/com/verb.h"
#include <cstdint>

struct Sess_o;
struct respFmtCtx_t;

// Record types of the response stream.
enum : uint8_t {
    ADM_REC_TEXT = 1,
    ADM_REC_TABLE = 2,
    ADM_REC_PREFIXED = 3,
    ADM_REC_TERMTEXT = 4,
    ADM_REC_CONSOLE = 5,
    ADM_REC_END = 255,
};

// Value types of the table rows.
enum : uint8_t {
    ADM_VAL_AGGREGATE = 0,
    ADM_VAL_STRING = 1,
    ADM_VAL_UNSIGNED = 2,
    ADM_VAL_SIGNED = 3,
    ADM_VAL_DECIMAL = 4,
    ADM_VAL_DATE = 10,
    ADM_VAL_TIME = 11,
    ADM_VAL_DATETIME = 12,
    ADM_VAL_EMPTY = 253,
    ADM_VAL_AGGR_END = 254,
    ADM_VAL_TABLE_END = 255,
};

// Sizes inside the stream: a value header {type, 2 unused, decimal places, u16 data length}; the end record
// after its type {u16 result, u32 count}; the prefixed text record after its type {10 bytes, u16 length}; the
// console message record after its type (the references of its nine fields at 15, 19, ... 47).
enum : uint32_t {
    ADM_VALHDR_LEN = 6,
    ADM_END_LEN = 6,
    ADM_PREFIXED_LEN = 12,
    ADM_CONSOLE_FIXED = 51,
    ADM_CONSOLE_FIELDS = 9,
};

// The end record's result that asks for confirmation of the command.
constexpr int ADM_RESULT_CONFIRM = 1;

// Reader state: the next unread byte of the current AdmCmdResp verb and how many of its bytes are left.
extern unsigned char *respP;
extern uint16_t respBytesLeft;

// AdmCmd is {u16 length, 0xF0, 0xA5, u16 text offset (0), u16 text length, commit, confirm, text}.
// Builds AdmCmd in the session's verb buffer (the text in the server's code page, enciphered under the session
// key when the session is authenticated) and sends it -> 0, the send's code, 102 (no cipher object) or 109 (a
// text longer than one verb holds).
int cuAdmCmd(Sess_o *sess, const char *text, uint8_t commitFlag, uint8_t confirmFlag);

// Receives one verb; an AdmCmdResp gives its first payload byte and payload length -> 0. A receive failure
// gives its code, another verb 136; both leave the position null and the count 0.
int cuGetAdmCmdResp(Sess_o *sess, unsigned char **position, uint16_t *count);

// Copies the next count bytes of the response stream to destination (null: they are dropped), receiving
// further verbs as needed -> 0. A receive failure is handled here for every reader: the message for its code,
// messages 8001 and 8064, the session closed; outside interactive mode the program ends, else the
// administrator is signed on again and the result is the receive code (-1 when the sign-on fails too).
int GetResponseBytes(respFmtCtx_t *context, void *destination, uint32_t count, Sess_o *sess);

// Drops whatever is left of the current answer: the next read starts with a fresh verb.
void admResetResponseReader();

// The failure handling of GetResponseBytes, also for an answer that cannot be followed any further (its rest
// would otherwise be taken for the next command's answer) -> as there.
int admAbandonResponse(Sess_o *sess, int rc);
// How many answers have been abandoned so far.
uint32_t admAbandonCount();
