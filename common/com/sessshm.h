// The private state of a session as it lies in the session's pool. When the trusted agent serves the session the
// pool is shared memory that the agent maps at its own address, so everything the agent follows is a 32-bit
// reference: an offset from the pool base (0 none). Pointers that only this process uses are native. The agent
// reads the shared-memory id, the communication object and its own area, and the options words. The session
// object's units, the trusted agent's client (common/tca) and the agent (vrktca) include this header; every other
// part of the client reaches a session through its operations and accessors (sessobj.h).
#pragma once
#include "common/com/sessobj.h"
#include "common/ut/nfdate.h"
#include <cstdint>

struct LinkedList_t;
struct PolicyObject;
struct clientOptions;

struct sessPrivate_t {
    int32_t shmId; // shared-memory id of the pool
    int32_t poolHandle;
    void *clientUseP;     // opaque value of the owning program, given to the sign-on callback
    uint32_t nodeNameRef; // string 5, a copy in the pool
    uint32_t platformRef; // string 7
    uint32_t languageRef; // string 6
    uint32_t reserved24;
    uint32_t serverAddrRef; // string 9
    uint32_t pswdFIRef;     // password-file object
    uint32_t verbBufferRef;
    uint32_t commObjRef;
    uint32_t tcaObjRef; // trusted-agent area
    char serverName[SESS_NAME_SIZE];
    char serverType[SESS_SERVERTYPE_SIZE];
    char signOnReply[SESS_REPLY_SIZE];
    char accessNode[SESS_NAME_SIZE];
    char accessOwner[SESS_NAME_SIZE];
    char owner[SESS_NAME_SIZE];
    uint32_t serverPort;
    uint8_t signOnForm;
    uint8_t signOnClientType;
    uint16_t commMethod;
    uint8_t wildcardSet;
    char matchAll;
    char matchOne;
    uint32_t needTA;
    uint32_t havePassword;
    char password[SESS_NAME_SIZE]; // upper case
    unsigned char clientFuncMap[SESS_FUNCMAP_SIZE];
    uint8_t identifyValue;
    uint8_t serverCodePage;
    nfDate serverDate;
    uint16_t serverLevel[4]; // version, release, level, sublevel
    unsigned char serverFuncMap[SESS_FUNCMAP_SIZE];
    uint8_t openReg;
    uint8_t compression;
    uint8_t setting11;
    uint8_t delPerm13;
    uint8_t delPerm14;
    uint8_t setting15;
    uint8_t authentication;
    uint16_t maxObjects;
    uint16_t adminValue;
    unsigned char eventVector[SESS_EVENTVEC_SIZE];
    uint32_t commTimeOut;
    nfDate authResultDate;
    uint32_t largeBuffers;
    uint8_t keyEstablished;
    unsigned char sessKey[8];
    uint32_t state;
    uint8_t linkBroken;
    uint16_t commFuncVecIndx;
    uint32_t xferStartSec; // time of day at which the last transfer started
    uint32_t xferStartUsec;
    uint32_t xferInProgress;
    uint32_t timingOff;
    uint32_t reserved684;
    uint32_t flag37;
    uint32_t serverStream; // bool 43
    uint32_t reserved696;
    LinkedList_t *eventList; // verbs cached by sessCacheEvent
    uint32_t result19;
    uint32_t reopenCount;
    void *schedContext;
    PolicyObject *policy;
    union {
        clientOptions *address; // while optionsCopied is 0
        uint32_t ref;           // once the trusted-agent client copied the block into the pool
    } options;
    uint32_t optionsCopied;
    uint8_t value51;
    char textArea[SESS_TEXTAREA_SIZE];
    uint32_t giveUpAuth;
    uint16_t lastCall[3];
    uint32_t verbBufferSize; // bytes of the verb buffer: the largest verb the session can receive
    uint32_t answerWait;     // seconds a receive waits before the server gave its time-out; 0: the default
    uint32_t answerHold;     // SESS_HOLD_ bits: answers the server may keep back as long as it needs
};
