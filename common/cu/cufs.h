// File-space verbs: register a file space with the server (FSAdd), change it (FSUpd), delete it (FSDel), each in
// a server transaction of its own, and list the file spaces of a node (FSQry) with the reader of one FSQryResp
// record. The server file-space table of the file system layer and the programming interface call them.
#pragma once
#include "common/com/verb.h"
#include "common/ut/nfdate.h"
#include "common/ut/vruint64.h"
#include <cstdint>
#include <span>

struct Sess_o;

// Update action bits of FSUpd as the callers use them; the builder passes the mask through unchanged.
enum : uint16_t {
    CU_FSUPD_NAME = 1,
    CU_FSUPD_TYPE = 2,
    CU_FSUPD_INFO = 4,
    CU_FSUPD_INCRSTART = 8,
    CU_FSUPD_INCREND = 16,
    CU_FSUPD_OCCUPANCY = 32,
    CU_FSUPD_CAPACITY = 64,
    CU_FSUPD_DELIMITER = 128,
};

// Bytes of file-space information that the reader hands back at most.
constexpr uint32_t CU_FSINFO_KEPT = 8;

// The three transaction builders -> 0 when the server voted commit, the server's abort reason when it voted
// abort, the error of BeginTxn, of the send or of EndTxn, or 109 (nothing sent) for texts that would not fit.
int cuFSAdd(Sess_o *sess, const char *name, const char *type, const unsigned char *info, uint16_t infoLen,
            uint8_t delimiter, uint16_t fsWord, uint32_t capacityHi, uint32_t capacityLo, uint32_t occupancyHi,
            uint32_t occupancyLo);
// Each optional field is written when its argument is given (not null), whatever the mask says.
int cuFSUpd(Sess_o *sess, uint32_t fsID, uint16_t action, const char *name, const char *type, const unsigned char *info,
            uint16_t infoLen, const vrUint64_t *capacity, const vrUint64_t *occupancy, const uint8_t *delimiter);
int cuFSDel(Sess_o *sess, uint32_t fsID, uint8_t repository);

// Opens a transaction and sends FSQry; the records are then read with cuGetFSQryResp. nodeName may be null.
int cuFSQry(Sess_o *sess, const char *nodeName, const char *pattern);

// One file space as a record describes it. Every output may be left out (an empty span, a null pointer).
struct cuFSRecord_t {
    std::span<char> name; // zero-terminated, in the client's code page
    uint32_t *fsID;
    std::span<char> type;          // zero-terminated, in the client's code page
    std::span<unsigned char> info; // receives at most CU_FSINFO_KEPT bytes
    uint16_t *infoLen;             // the server's information length; must be given with info
    uint8_t *delimiter;
    uint16_t *fsWord;
    nfDate *incrStart;
    nfDate *incrEnd;
};

// Reads one verb of the answer -> 0 for a record, 121 at the end of a list that held records, 2 when it held
// none or the server aborted with reason 2, another abort reason, 136 for an unexpected or malformed verb or
// for a text that its buffer cannot hold, or the receive's code.
int cuGetFSQryResp(Sess_o *sess, std::span<char> name, uint32_t *fsID, std::span<char> type,
                   std::span<unsigned char> info, uint16_t *infoLen, uint8_t *delimiter, uint16_t *fsWord,
                   nfDate *incrStart, nfDate *incrEnd);

// The reader's work on one received record of length bytes -> 0, or 136 for another verb, a malformed record or
// a text that its buffer cannot hold (the outputs are then untouched).
int cuParseFSQryResp(const unsigned char *verb, uint32_t length, uint8_t codePage, const cuFSRecord_t &out);
