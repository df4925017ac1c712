// The server's answers to the interface's archive, backup, active-backup and file-space queries, read by
// parsers of the library's own: they keep what the shared readers drop (copy group, class number, owner, media
// class, the application's object information and the size estimate). Each reader takes one verb; the answers
// end with the server's EndTxn. Every field and every length the server sends is checked against the verb and
// against the caller's buffer before anything is written.
#pragma once
#include <cstdint>
#include <span>
#include "api/vrkapi.h"
#include "common/ut/nfdate.h"

struct Sess_o;
struct ServerAttrib;
struct pmMgmtClass;
struct PolicyObject;

// The application's object information as stored with an object of this interface.
struct apiObjInfo_t {
    uint16_t objInfoLen;
    char *objInfo;     // the caller's buffer
    uint16_t capacity; // its size: a longer information is refused
    vrUint64_t sizeEst;
};

// What an archive or backup answer carries beyond the name and the server's attributes.
struct replyExtrasRec {
    uint32_t mcNum;
    uint32_t copyGroup;
    pmMgmtClass *mc; // the policy set's class of that number, or null
    nfDate insDate;
    uint8_t mediaKind;
    char owner[VRK_NAME_SIZE];
    vrUint64_t sizeEst;
};

// How the reader of one answer sees its session: the server's code page, whether object names need
// conversion, and the policy set that the class numbers refer to (may be null).
struct apiRespCtx_t {
    uint8_t codePage;
    bool convertNames;
    PolicyObject *policy;
};

// Outputs of one archive or backup answer; an empty span or a null pointer skips its output.
struct apiObjAnswer_t {
    uint32_t *fsID;
    std::span<char> hl;
    std::span<char> ll;
    apiObjInfo_t *objInfo;
    ServerAttrib *sAttr;
    std::span<char> description; // archive answers only
    replyExtrasRec *extras;
};

// Outputs of one file-space answer; each may be left out. info receives at most *infoLen bytes (its capacity on
// entry); *infoLen then holds the server's length.
struct apiFSAnswer_t {
    std::span<char> name;
    uint32_t *fsID;
    std::span<char> type;
    unsigned char *info;
    uint16_t *infoLen;
    vrUint64_t *occupancy;
    vrUint64_t *capacity;
    vrkDate *backStart;
    vrkDate *backComplete;
};

enum apiAnswerKind_t { API_ANSWER_ARCHIVE, API_ANSWER_BACKUP };

// Results of the readers: 0 one record; 121 the server's EndTxn voted commit; the EndTxn's reason when it voted
// abort; 122 (names, attributes and extras filled) when the object information is of an unknown form or longer
// than its buffer; 136 any other verb, an EndTxn without a reason for its abort, a field outside the verb or a
// text its buffer cannot hold (outputs then untouched); a receive's failure unchanged. *ended, when given, is
// set when the answers are over: the EndTxn was read or the session failed.
int apicuGetArchQryResp(Sess_o *sess, uint32_t *fsID, std::span<char> hl, std::span<char> ll, apiObjInfo_t *objInfo,
                        ServerAttrib *sAttr, std::span<char> description, replyExtrasRec *extras,
                        bool *ended = nullptr);
// Reads BackQryResp, BackQryRespEnhanced2 and BackActiveQryResp; the last fills only the names, the extras
// (without the media class) and the object information.
int apicuGetBackQryResp(Sess_o *sess, uint32_t *fsID, std::span<char> hl, std::span<char> ll, apiObjInfo_t *objInfo,
                        ServerAttrib *sAttr, replyExtrasRec *extras, bool *ended = nullptr);
int apicuGetFSQryResp(Sess_o *sess, const apiFSAnswer_t &out, bool *ended = nullptr);

// The same work on one received verb of length bytes (the readers above receive it first).
int apiReadObjAnswer(const unsigned char *verb, uint32_t length, apiAnswerKind_t kind, const apiRespCtx_t &ctx,
                     const apiObjAnswer_t &out, bool *ended = nullptr);
int apiReadFSAnswer(const unsigned char *verb, uint32_t length, uint8_t codePage, const apiFSAnswer_t &out,
                    bool *ended = nullptr);

// Reads an object-information block of available bytes -> 0, or 122 for an unknown form, a block that runs past
// the bytes at hand or an information longer than out's buffer (out untouched).
int ApiNetToAttrib(apiObjInfo_t *out, const unsigned char *block, uint32_t available);
