// Private data of the message layer, shared by the message repository code and the error and schedule logs
// (both in common/nls); nothing outside this folder includes it.
#pragma once
#include <cstdint>
#include <cstdio>
#include "common/nls/nlmsg.h"

// One cached message: the text exactly as read, prefix included, with its length (ordered texts hold zeros).
struct nlsMsg_t {
    nlsMsg_t *next;
    nlsMsg_t *prev;
    uint16_t msgNum;
    uint8_t severity;
    char response[8];
    uint32_t textLen;
    char text[1]; // textLen bytes and a zero
};
typedef nlsMsg_t *nlsMsgP;

struct nlsPrivData_t {
    nlsMsg_t *cacheHead; // most recently used message
    FILE *errorLog;      // open only while a line is written
    FILE *schedLog;
    FILE *repos;
    char reposName[1280];
    char msgBuf[NL_MSG_MAX];
    uint32_t cacheCapacity;
    uint32_t cacheCount;
    char *errorLogName;   // heap copy
    uint32_t loggingMode; // 0: nothing is written to either log
    char insertArea[NL_MSG_MAX];
    char *inserts[31];
    uint8_t openFailReported; // the error log's open failure has been reported
    uint8_t pruned;           // pruning has run in this process
    uint8_t schedAtLineStart; // the schedule log is at the start of a line
};

nlsPrivData_t *nlPrivData();
// Sends a text to the output function of a severity, or to standard output when there is none.
void nlOutput(unsigned severity, const char *text);
