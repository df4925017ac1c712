// Getting objects back through the programming interface: vrkBeginGetData asks for a list of objects by id
// (whole or in byte ranges), vrkGetObj finds one in the server's stream and returns its first bytes,
// vrkGetData the next, vrkEndGetObj and vrkEndGetData end them. The stream's verbs become the application's
// own bytes: the compression flag goes, LZW data is expanded, the stream and block headers are taken off, the
// server's Confirms are answered, and what did not fit the caller's buffer waits for the next call.
#pragma once
#include <cstdint>
#include "api/vrkapi.h"

struct AnchorInfo;
struct Sess_o;
struct cmExpansion_t;

// Where the reader of the current object stands in the verb it has not used up.
enum apiPending_t : uint8_t {
    API_PENDING_NONE,   // the next verb is to be received
    API_PENDING_PLAIN,  // bytes of the verb in the session's buffer still to pass on
    API_PENDING_EXPAND, // the expander holds more of the verb's data (it filled its output last time)
    API_PENDING_FLUSH,  // the object's data has ended: the expander gives out what it still holds
    API_PENDING_END,    // the object ends once the expanded bytes are passed on
};

// The get sequence of a handle, made by vrkBeginGetData and freed by vrkEndGetData.
struct apiGetRec {
    uint32_t streamOpen; // until the server's EndTxn was read
    uint32_t mountWait;
    // The current object.
    uint32_t objectDone;  // its data has ended (or it was not in the stream)
    uint16_t firstData;   // the next Data verb is its first and carries the compression flag
    uint16_t compressed;  // its data is LZW-compressed
    uint8_t endReason;    // the reason its EndObjData gave
    apiPending_t pending; // what is left of the last verb
    uint32_t pendingPos;  // next byte of the pending verb's data
    uint32_t pendingEnd;  // end of that data (offsets from the verb's first byte)
    // The expander and its output.
    cmExpansion_t *expander;
    unsigned char *expBuf;
    uint32_t expSize;
    uint32_t expanded; // bytes the expander has placed in expBuf
    uint32_t expPos;   // of those, bytes passed on
    uint32_t expReset; // expBuf was handed out whole: the expander starts it again
    // The structured stream inside the object's data.
    uint32_t headerSeen; // the stream-type byte was read
    uint16_t streamType;
    uint32_t inBlock;
    unsigned char blockHeader[9];
    uint16_t gathered;  // bytes of a block header split across verbs
    uint64_t remaining; // bytes of the current block still to come
};

// Frees the handle's get record with its expander and buffer; none is ignored.
void apiFreeGetRec(AnchorInfo *info);

// The stream machinery on its own, for the session that carries the stream:
// Finds the object's BeginObjData, passing over other objects' data and answering Confirm -> 0 found; 121 the
// stream ended without it (or ended by the server with reason 5); the server's reason; 131 an unexpected verb;
// 136 an EndTxn or EndObjData that cannot be read; or the receive's code.
int SearchObj(Sess_o *sess, apiGetRec *rec, const vrUint64_t *objId);
// Resets the per-object part of the record for the object just found.
void InitGetInfo(apiGetRec *rec);
// Fills the caller's buffer with the object's next bytes -> 2200 full and more follows, 121 the object's data
// is complete, or a failure (150, 131, 130, 102, the server's reason, the receive's code, ...). numBytes counts
// what was placed, also on failure.
int apiReadObject(Sess_o *sess, apiGetRec *rec, DataBlk *data);
