// Object data path of the programming interface: the attribute block of an insert verb, and the application's
// buffers turned into the object's data stream (marker byte, stream header, the bytes) in Data verbs that fill
// the session's verb buffer, plain or LZW-compressed, with a Confirm whenever the transaction's timer has
// popped. The application's buffers are never kept: each call sends what it can and returns.
#pragma once
#include <cstdint>
#include "api/vrkapi.h"

struct Anchor;
struct AnchorInfo;
struct Sess_o;
struct cmCompression_t;
struct fileSpec_t;

// Object kinds of the send path.
enum : uint16_t {
    API_KIND_BACKUP_FILE = 1,
    API_KIND_BACKUP_DIR = 2,
    API_KIND_ARCHIVE_FILE = 6,
    API_KIND_ARCHIVE_DIR = 29
};

// Compression marker: the first data byte of an object.
enum : uint16_t { API_MARKER_PLAIN = 0, API_MARKER_COMPRESSED = 2 };

// Length of the generic attribute header in front of the application's object information.
constexpr uint32_t API_ATTR_HDR_LEN = 20;
// Length of the data stream's header: stream header byte and one block header of unknown length.
constexpr uint32_t API_STREAM_HDR_LEN = 10;

// The object being sent, as the send record describes it.
struct apiObjBlock {
    uint16_t kind;           // API_KIND_*
    fileSpec_t *fileSpec;    // while vrkSendObj prepares the object; null afterwards
    uint8_t objType;         // 1 file, 2 directory
    objAttrRec attributes;   // the caller's record; its two pointers are not kept
    uint32_t bytesSent;      // caller bytes taken by the last data call
    char *description;       // heap copy of the archive description; null for backup
    uint16_t compressMarker; // API_MARKER_*
    uint16_t mountWait;      // 1 or 2, sent with the insert verb
};

// One object being sent: made by vrkSendObj, freed when the object ends, the transaction ends or the handle
// goes.
struct apiSendRec {
    uint32_t headerWritten; // the stream header has been placed
    unsigned char *staging; // input of the compressor (the verb's data room in size)
    uint32_t stagingSize;
    uint64_t inBytes;         // stream bytes taken so far (the stream header included)
    uint16_t markerPending;   // 1 until a Data verb has carried the marker byte
    uint64_t outBytes;        // bytes sent so far (the marker included)
    unsigned char *attrBlock; // the attribute bytes sent with the insert verb
    uint16_t attrLen;
    cmCompression_t *compressor;
    apiObjBlock *objBlock;
    int failure; // the code of the data call that broke the object's stream; 0 while sound
};

// A new send record with its object block -> null when memory runs out.
apiSendRec *apiNewSendRec();
// Frees the handle's send record with its buffers, compressor and object block; none is ignored.
void apiFreeSendRec(AnchorInfo *info);

// Sends one caller buffer of the handle's object, compressed when marker is not 0 -> 0, 154, 155, 157 and the
// other Confirm failures, or the send's code. *taken: caller bytes taken. An empty buffer ends the object's
// data: a compressed stream sends its last codes. After a failure the object's stream is incomplete, and every
// later call for the object answers that failure again without sending anything.
int apiSendData(Sess_o *sess, uint16_t marker, uint32_t *taken, const DataBlk *data, Anchor *anchor);
// The two paths over the verb buffer verb (the session's).
int UncompressedObjSend(Sess_o *sess, const char *data, uint32_t length, unsigned char *verb, uint32_t *taken,
                        Anchor *anchor);
int CompressedObjSend(Sess_o *sess, const char *data, uint32_t length, unsigned char *verb, uint16_t marker,
                      uint32_t *taken, Anchor *anchor);
// Copies source bytes into room bytes at dest, the object's stream header first when it has none yet ->
// 0, or 121 for an empty source. *placed: bytes written; *used: source bytes taken.
int ApiObjRead(const char *source, uint32_t sourceLen, unsigned char *dest, uint32_t room, uint32_t *placed,
               uint32_t *used, Anchor *anchor);
// Writes the generic attribute header (API_ATTR_HDR_LEN bytes) -> its length in *headerLen.
void ApiAttribToNet(unsigned char *dest, uint16_t objInfoLen, uint32_t sizeEstHi, uint32_t sizeEstLo,
                    uint16_t *headerLen);
// The attribute block of an insert or update verb into dest (API_ATTR_HDR_LEN + objInfoLen bytes): the generic
// header with the record's size estimate, then its object information -> the block's length.
uint16_t apiBuildAttrBlock(unsigned char *dest, const objAttrRec *attr);
