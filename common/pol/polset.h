// The session's policy-set object: the server's policy set (domain, policy set, management classes with their
// backup and archive copy groups) parsed from its item stream into a memory pool of its own, the look-ups of
// classes by name and id, and the classes the options name (include statements, DIRMC, ARCHMC) resolved in it.
#pragma once
#include "common/opt/optrc.h"
#include <cstdint>
#include "common/ut/nfdate.h"

struct clientOptions;
struct optMcInfo;
struct OptInclExcl;
struct OptDirExcl;
struct Sess_o;

// Item types of the policy-set answer.
enum : uint16_t {
    PS_ITEM_DOMAIN = 2010,
    PS_ITEM_POLICYSET = 2020,
    PS_ITEM_ACTIVATED = 2030,
    PS_ITEM_DEFAULT_NAME = 2040,
    PS_ITEM_DEFAULT_ID = 2050,
    PS_ITEM_GRACE_ID = 2060,
    PS_ITEM_VALUE_2070 = 2070,
    PS_ITEM_VALUE_2080 = 2080,
    PS_ITEM_CLASS = 3000,
    MC_ITEM_NAME = 3010,
    MC_ITEM_ID = 3020,
    MC_ITEM_DESCRIPTION = 3030,
    MC_ITEM_TECHNIQUE = 3040,
    MC_ITEM_VALUE_3050 = 3050,
    MC_ITEM_FLAG_3060 = 3060,
    MC_ITEM_TEXT_3070 = 3070,
    MC_ITEM_BACKUP_CG = 4000,
    MC_ITEM_ARCHIVE_CG = 4001,
    CG_ITEM_NAME = 4010,
    CG_ITEM_ID = 4020,
    CG_ITEM_VALUE_4030 = 4030,
    CG_ITEM_VALUE_4040 = 4040,
    CG_ITEM_VALUE_4050 = 4050,
    CG_ITEM_VALUE_4060 = 4060,
    CG_ITEM_VALUE_4070 = 4070,
    CG_ITEM_VALUE_4080 = 4080,
    CG_ITEM_SERIALIZATION = 4090,
    CG_ITEM_MODE = 4100,
    CG_ITEM_DESTINATION = 4110,
};

// Every item starts with {u16 length of the whole item, u16 type}.
constexpr uint16_t PS_ITEM_HEADER = 4;

// Kinds of the lists and override pairs the object points at inside the options values block.
enum : uint8_t {
    PSQ_INCLEXCL = 1,
    PSQ_DIREXCL = 2,
    PSQ_FSEXCL = 3,
    PSQ_DFS_INCLEXCL = 4,
    PSQ_DFS_DIREXCL = 5,
    PSQ_ARCHMC = 6,
    PSQ_DIRMC = 7,
    PSQ_DIRARCHMC = 8
};

// Codes of the policy-set query beyond the shared ones: RC_PS_* of common/opt/optrc.h.

// Copy-group serialization and mode bytes.
enum : uint8_t { CG_SER_STATIC = 1, CG_SER_SHARED_STATIC = 2, CG_SER_SHARED_DYNAMIC = 3, CG_SER_DYNAMIC = 4 };
enum : uint8_t { CG_MODE_MODIFIED = 1, CG_MODE_ABSOLUTE = 2 };

// The numeric values of the copy groups and classes are the server's; the client shows them and uses 4070 and
// 4080 only to choose the directory classes when no option names them.
struct BackupCopyGroup_t {
    char *name;
    uint32_t id;
    uint16_t value4030;
    uint16_t value4040;
    uint16_t value4050;
    uint16_t value4060;
    uint16_t value4070;
    uint8_t serialization;
    uint8_t mode;
    char *destination;
    BackupCopyGroup_t *next; // always null: a class has at most one
};

struct ArchiveCopyGroup_t {
    char *name;
    uint32_t id;
    uint16_t value4030;
    uint16_t value4080;
    uint8_t serialization;
    uint8_t mode;
    char *destination;
    ArchiveCopyGroup_t *next; // always null
};

struct pmMgmtClass {
    BackupCopyGroup_t *backupCG;   // null when the class has none
    ArchiveCopyGroup_t *archiveCG; // null when the class has none
    uint32_t id;
    char *name;
    char *description;
    uint8_t technique; // space management: 1 Auto, 2 Selective, 3 None
    uint16_t value3050;
    uint32_t flag3060; // 1 when the item's first byte is 1
    char *text3070;
    pmMgmtClass *next;
};
using MgmtClass_t = pmMgmtClass;

// One fetched policy set; it and everything it points to live in its pool.
struct PolicySetHdr_t {
    char *domainName;
    char *policySetName;
    char *defaultMCName; // name of the class that is the default
    uint32_t defaultMCId;
    uint32_t graceMCId;
    uint16_t value2070; // passed on to the programming interface's session information
    uint16_t value2080;
    nfDate activated;
    uint16_t mcCount; // class items received
    uint16_t longestMCName;
    uint32_t anyBackupCG;
    uint32_t anyArchiveCG;
    pmMgmtClass *mcList;    // most recently received first
    pmMgmtClass *defaultMC; // copy of the default class, named "DEFAULT"
    pmMgmtClass *unknownMC; // id 0, "<Unknown>"
    pmMgmtClass *graceMC;   // the grace class id, "<Grace Period>"
    int pool;
};

struct polPrivate_t {
    uint32_t queryEnabled;
    PolicySetHdr_t *ownPS;
    PolicySetHdr_t *otherPS;
    OptInclExcl **inclExcl;    // kind 1
    OptDirExcl **dirExcl;      // kind 2
    OptDirExcl **fsExcl;       // kind 3
    OptInclExcl **dfsInclExcl; // kind 4
    OptDirExcl **dfsDirExcl;   // kind 5
    optMcInfo *archMC;         // kind 6
    optMcInfo *dirMC;          // kind 7
    optMcInfo *dirArchMC;      // kind 8
};

struct PolicyObject {
    int (*psqSendQuery)(PolicyObject *pol, Sess_o *sess, char *node);
    void (*psqEnableQuery)(PolicyObject *pol);
    void (*psqDisableQuery)(PolicyObject *pol);
    pmMgmtClass *(*psqGetMC)(PolicyObject *pol, const char *name, uint32_t other);
    pmMgmtClass *(*psqGetMC_N)(PolicyObject *pol, uint32_t id, uint32_t other);
    char *(*psqGetMCName)(PolicyObject *pol, uint32_t id, uint32_t other);
    PolicySetHdr_t *(*psqGetPolHdr)(PolicyObject *pol, uint32_t other);
    char **(*psqGetMCList)(PolicyObject *pol, uint32_t other);
    void (*psqSetOverRideMC)(PolicyObject *pol, uint8_t kind, optMcInfo *pair);
    optMcInfo *(*psqGetOverRideMC)(PolicyObject *pol, uint8_t kind);
    void (*psqSetOptInclExcl)(PolicyObject *pol, uint8_t kind, OptInclExcl **head);
    OptInclExcl *(*psqGetOptInclExcl)(PolicyObject *pol, uint8_t kind);
    void (*psqSetOptDirExcl)(PolicyObject *pol, uint8_t kind, OptDirExcl **head);
    OptDirExcl *(*psqGetOptDirExcl)(PolicyObject *pol, uint8_t kind);
    int (*psqPolicyObjectUpdate)(PolicyObject *pol, clientOptions *values);
    polPrivate_t *privP;
};

PolicyObject *new_PolicyObject(clientOptions *values);
// Fetches the policy set of node through the session's PSQry and installs it (psqInstallPolicySet). Part of
// the session layer (polquery.cpp): a session puts it in the slot of its own policy object, which otherwise
// refuses to query with RC_INVALID_ARG.
int psqSendQuery(PolicyObject *pol, Sess_o *sess, char *node);
void delete_PolicyObject(PolicyObject *pol);
void polPtrsInit(PolicyObject *pol);
int psqPolicyObjectUpdate(PolicyObject *pol, clientOptions *values);
void psqEnableQuery(PolicyObject *pol);
void psqDisableQuery(PolicyObject *pol);
pmMgmtClass *psqGetMC(PolicyObject *pol, const char *name, uint32_t other);
pmMgmtClass *psqGetMC_N(PolicyObject *pol, uint32_t id, uint32_t other);
char *psqGetMCName(PolicyObject *pol, uint32_t id, uint32_t other);
PolicySetHdr_t *psqGetPolHdr(PolicyObject *pol, uint32_t other);
// Heap array (vrkFree) of the class names in collation order, ended by a null entry; null when out of memory
// or when no policy set is held.
char **psqGetMCList(PolicyObject *pol, uint32_t other);
void psqSetOverRideMC(PolicyObject *pol, uint8_t kind, optMcInfo *pair);
optMcInfo *psqGetOverRideMC(PolicyObject *pol, uint8_t kind);
void psqSetOptInclExcl(PolicyObject *pol, uint8_t kind, OptInclExcl **head);
OptInclExcl *psqGetOptInclExcl(PolicyObject *pol, uint8_t kind);
void psqSetOptDirExcl(PolicyObject *pol, uint8_t kind, OptDirExcl **head);
OptDirExcl *psqGetOptDirExcl(PolicyObject *pol, uint8_t kind);
// Writes the policy set to the trace when trace class POLICY is on.
void DumpPS(const PolicySetHdr_t *header);

// What installing a policy set needs of the session: its options values (the node name), the server's code page
// of the text items, whether the server's function map has bit 9 (archive directories take the default class)
// and the exchange that fetches the answer for a node. fetch returns 0 with the answer's bytes, which stay valid
// until installation ends, or the exchange's code.
struct psqSource_t {
    clientOptions *values;
    uint8_t serverCodePage;
    uint32_t archDirDefault;
    int (*fetch)(void *arg, const char *node, const unsigned char **data, uint16_t *length);
    void *arg;
};

// Fetches (through source->fetch) and installs the policy set of node: the own set for a null or empty node or
// the values' node name, else the other-node set; for the own set the option classes are then resolved.
// -> 0, the fetch code, 102, 136 (an item that does not fit the answer), 181, 182, 183, 187, 189 or 190.
int psqInstallPolicySet(PolicyObject *pol, const psqSource_t *source, const char *node);
