// Builders of the backup verbs: insert a version, update or expire the active version, rebind to another
// management class, rename, and the two inventory queries. Each lays its verb out in the session's verb buffer
// and sends it once; none waits for an answer (the query records are read with cuGetBackQryResp).
#pragma once
#include "common/ut/nfdate.h"
#include <cstdint>

struct Sess_o;
struct fileSpec_t;

// Update action bits of BackUpd.
enum : uint16_t { CU_BACKUPD_OWNER = 1, CU_BACKUPD_ATTRIBS = 2 };

// Every builder returns the result of the send: 0 once the verb was handed to the communication layer, that
// layer's code otherwise, or 109 (nothing sent) for names that would not fit in a verb or cannot carry the
// boundary shift (an empty low-level name).

int cuBackIns(Sess_o *sess, fileSpec_t *spec, uint8_t objType, uint32_t mgmtClass, uint32_t copyGroup,
              const char *owner, const unsigned char *attrData, uint16_t attrLen, uint32_t sizeEstHi,
              uint32_t sizeEstLo, uint8_t mountWait);
// owner and attrData may be null; each pair is written only when its value is given.
int cuBackUpd(Sess_o *sess, fileSpec_t *spec, uint8_t objType, uint32_t copyGroup, const char *owner,
              const unsigned char *attrData, uint16_t attrLen, uint16_t action);
int cuBackDel(Sess_o *sess, fileSpec_t *spec, uint8_t objType, uint32_t copyGroup);
int cuBackRebind(Sess_o *sess, fileSpec_t *spec, uint8_t objType, uint32_t copyGroup, uint32_t newMgmtClass);
// Sends nothing and returns 0 when the new names equal the old ones.
int cuBackRename(Sess_o *sess, uint32_t fsID, uint8_t objType, const char *oldHl, const char *oldLl, const char *newHl,
                 const char *newLl);
// owner may be null or empty (any owner); pointInTime null means none (minus infinity).
int cuBackQry(Sess_o *sess, const char *nodeName, fileSpec_t *spec, uint8_t objType, uint32_t selection1,
              uint32_t selection2, const char *owner, uint8_t objState, uint8_t queryFlag, const nfDate *pointInTime);
int cuBackActiveQry(Sess_o *sess, uint32_t fsID, uint8_t objType);
