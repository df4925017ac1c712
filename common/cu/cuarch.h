// Builders of the archive verbs: insert an archive copy, update or delete one by its object id, and the two
// queries (copies by name, owner, dates and description; the distinct descriptions of a node). Each lays its
// verb out in the session's verb buffer and sends it once; the query records are read with the readers of
// common/cu/cuqryresp.h.
#pragma once
#include "common/ut/nfdate.h"
#include <cstdint>

struct Sess_o;
struct fileSpec_t;

// Update action bits of ArchUpd.
enum : uint16_t { CU_ARCHUPD_OWNER = 1, CU_ARCHUPD_ATTRIBS = 2, CU_ARCHUPD_DESCR = 4 };

// The lowest server level (version*1000 + release*100 + level*10 + sublevel) that takes ArchUpd.
constexpr uint16_t CU_ARCHUPD_MIN_LEVEL = 3121;
// ArchUpd refused for a server of a lower level.
constexpr int CU_RC_LEVEL_TOO_LOW = 58;

// Results as for the backup builders: the send's result, or 109 (nothing sent) for names that would not fit.

// owner and description may be null (sent empty); the description is sent as given.
int cuArchIns(Sess_o *sess, fileSpec_t *spec, uint8_t objType, uint32_t mgmtClass, uint32_t copyGroup,
              const char *owner, const char *description, const unsigned char *attrData, uint16_t attrLen,
              uint32_t sizeEstHi, uint32_t sizeEstLo, uint8_t mountWait);
// owner, attrData and description may be null; each pair is written only when its value is given. The object
// type does not reach the verb. -> 58 without sending for a server below level 3.1.2.1.
int cuArchUpd(Sess_o *sess, uint32_t objIdHi, uint32_t objIdLo, uint8_t objType, const char *owner,
              const unsigned char *attrData, uint16_t attrLen, const char *description, uint16_t action);
int cuArchDel(Sess_o *sess, uint32_t objIdHi, uint32_t objIdLo);
// A null or empty owner is sent as "*", a null description empty. A null date stands for no bound: minus
// infinity for the lower bounds, plus infinity for the upper ones.
int cuArchQry(Sess_o *sess, const char *nodeName, fileSpec_t *spec, uint8_t objType, uint32_t selection1,
              uint32_t selection2, const char *owner, uint8_t queryFlag, const nfDate *insLower, const nfDate *insUpper,
              const nfDate *secondLower, const nfDate *secondUpper, const char *description);
int cuArchDescQry(Sess_o *sess, const char *nodeName, const char *owner, const nfDate *insLower, const nfDate *insUpper,
                  const char *description);
