/* The exported programming interface of libApiVR: the records an application passes in and gets back, their
 * version numbers, the interface's own return codes (2000 and above; the core's codes pass through unchanged)
 * and the exported operations. Records are plain structures laid out in field order with natural alignment.
 * The header stands alone: it compiles as C99 and as C++ and needs nothing but <stdint.h>. */
#ifndef VRKAPI_H
#define VRKAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A 64-bit count as two 32-bit halves, the high half first: sizes, object ids, occupancy and capacity. The
 * client core declares the same record under the same guard. */
#ifndef VR_UINT64_DEFINED
#define VR_UINT64_DEFINED
typedef struct vrUint64_t {
    uint32_t hi;
    uint32_t lo;
} vrUint64_t;
#endif

/* The interface date: the year in native byte order, then month, day, hour, minute and second. A lower
 * bound of year 0 stands for no bound (minus infinity), an upper bound of year 65535 for plus infinity. */
typedef struct vrkDate {
    uint16_t year;
    uint8_t mon;
    uint8_t day;
    uint8_t hour;
    uint8_t min;
    uint8_t sec;
} vrkDate;

/* The handle number that vrkInit hands out; 0 is never a valid handle. */
typedef uint32_t vrkHandle;

/* Booleans of the interface are 32-bit values: 1 true, 0 false. */

/* The level of this interface, reported by vrkQueryApiVersion. */
enum { VRK_API_VERSION = 3, VRK_API_RELEASE = 1, VRK_API_LEVEL = 8 };

/* Return codes of the interface. Codes below 2000 are the client core's (0 success, 102 out of memory, 109
 * invalid argument, 121 no more data, 137 authentication failure, 400 invalid option, ...); a server's reason
 * for ending a transaction or a list passes through as its number. */
enum {
    VRK_RC_OK = 0,
    VRK_RC_MORE_DATA_END = 121,        /* no more records, or the object's data is complete */
    VRK_RC_UNKNOWN_OBJINFO = 122,      /* a record's object information is of an unknown form */
    VRK_RC_FS_NOT_IN_TABLE = 124,      /* the file space of a query or an access rule is not registered */
    VRK_RC_LZW_BITS = 130,             /* the object was compressed with more code bits than the expander takes */
    VRK_RC_UNEXPECTED_VERB = 131,      /* the server sent a verb that has no place in the object stream */
    VRK_RC_PROTOCOL = 136,             /* the server's answer broke the protocol */
    VRK_RC_UNKNOWN_STREAM = 150,       /* the object's data stream is of an unknown type */
    VRK_RC_COMPRESS_START = 154,       /* the compressor could not be started */
    VRK_RC_COMPRESS_GREW = 155,        /* the object grew while compressing and COMPRESSALWAYS is off */
    VRK_RC_CONFIRM_NO = 157,           /* the server refused to confirm the data sent */
    VRK_RC_NO_BACKUP_CG = 184,         /* the bound class has no backup copy group (or there is no class) */
    VRK_RC_EXCLUDED = 185,             /* an include/exclude statement excludes the object from backup */
    VRK_RC_NO_ARCHIVE_CG = 186,        /* the bound class has no archive copy group */
    VRK_RC_NULL_OBJNAME = 2000,        /* the objName record is missing */
    VRK_RC_NULL_DATABLK = 2001,        /* the DataBlk record is missing */
    VRK_RC_NULL_BUFFER = 2002,         /* the output text buffer is missing */
    VRK_RC_NULL_OBJATTR = 2004,        /* the objAttrRec record is missing */
    VRK_RC_NO_SESSION = 2006,          /* the handle has no session */
    VRK_RC_NO_POLICY_HDR = 2007,       /* the session's policy set has no header, or no class list */
    VRK_RC_ZERO_BUFFER_LEN = 2008,     /* a DataBlk of buffer length 0 */
    VRK_RC_NULL_BUFFER_PTR = 2009,     /* a DataBlk without a buffer */
    VRK_RC_WRONG_OBJTYPE = 2010,       /* an object type other than file (1) or directory (2), or any (255) */
    VRK_RC_INVALID_VOTE = 2011,        /* a transaction vote other than commit (1) or abort (2) */
    VRK_RC_INVALID_FSUPDACT = 2012,    /* a file-space or object update without an accepted action bit */
    VRK_RC_INVALID_HANDLE = 2014,      /* no handle of that number, or a damaged handle record */
    VRK_RC_INVALID_REPOSITORY = 2015,  /* a repository other than 1 (both), 10 (archive) or 11 (backup) */
    VRK_RC_INVALID_FS = 2016,          /* file-space name empty or not beginning with '/' */
    VRK_RC_INVALID_FULLPATH = 2017,    /* the whole object name is empty or does not begin with '/' */
    VRK_RC_INVALID_LL = 2018,          /* low-level name empty or not beginning with '/' */
    VRK_RC_OWNER_DIFFERS = 2019,       /* an object owner other than the session's owner */
    VRK_RC_BIND_SENDTYPE = 2020,       /* a binding for a send type other than 0 to 3 */
    VRK_RC_INVALID_SENDTYPE = 2022,    /* a send type other than 0 to 3 */
    VRK_RC_INVALID_DELTYPE = 2023,     /* a delete type other than dtArchive and dtBackup */
    VRK_RC_INVALID_VERSTATE = 2024,    /* a version state other than 1 (active), 2 (inactive) or 255 (both) */
    VRK_RC_MCNAME_TOO_LONG = 2025,     /* management-class name too long, or not in the policy set */
    VRK_RC_EMPTY_FSNAME = 2027,        /* an empty file-space name */
    VRK_RC_INVALID_HL = 2028,          /* high-level name not empty and not beginning with '/', '*' or '?' */
    VRK_RC_TOO_MANY_OBJIDS = 2029,     /* a get list of more objects than one request carries */
    VRK_RC_NO_NEW_PASSWORD = 2030,     /* the new password of a password change is missing */
    VRK_RC_NO_OLD_PASSWORD = 2031,     /* the old password of a password change is missing */
    VRK_RC_OWNER_WITH_GENERATE = 2032, /* an owner name given while PASSWORDACCESS is generate */
    VRK_RC_NODE_WITH_GENERATE = 2033,  /* a node name given while PASSWORDACCESS is generate */
    VRK_RC_BAD_CALL_SEQUENCE = 2041,   /* a call out of sequence, or a second handle or set-up */
    VRK_RC_WILDCARD = 2050,            /* a wildcard character where none is allowed */
    VRK_RC_FS_NOT_KNOWN = 2060,        /* a file-space delete of a name the handle's table lacks */
    VRK_RC_FS_NOT_REGISTERED = 2061,   /* the file space is not in the handle's file-space table */
    VRK_RC_FS_REGISTERED = 2062,       /* the file space is registered already */
    VRK_RC_EMPTY_OBJID_LIST = 2063,    /* a get list without objects */
    VRK_RC_UNSUPPORTED_VERSION = 2065, /* a record version the operation does not accept */
    VRK_RC_TXN_LIMIT = 2070,           /* the transaction is full, or the object's destination differs from its */
    VRK_RC_ZERO_COPYGROUP = 2081,      /* a backup delete without a copy-group identifier */
    VRK_RC_ARCHIVE_NO_CG = 2082,       /* an archive file whose binding has no archive copy group */
    VRK_RC_INVALID_QUERYTYPE = 2090,   /* a query type other than 0 to 4 */
    VRK_RC_DESC_TOO_LONG = 2100,       /* archive description of more than 255 characters */
    VRK_RC_OBJINFO_TOO_LONG = 2101,    /* objInfoLen of 256 or more */
    VRK_RC_HL_TOO_LONG = 2102,         /* high-level name of 1,025 characters or more */
    VRK_RC_PASSWORD_TOO_LONG = 2103,   /* password of more than 64 characters */
    VRK_RC_FS_TOO_LONG = 2104,         /* file-space name of 1,025 characters or more */
    VRK_RC_LL_TOO_LONG = 2105,         /* low-level name of 257 characters or more */
    VRK_RC_FSINFO_TOO_LONG = 2106,     /* file-space information longer than the operation takes */
    VRK_RC_ACCESS_CHECK_FAILED = 2111, /* the server could not be asked whether an access rule matches anything */
    VRK_RC_NO_BACKUP_TO_GRANT = 2112,  /* no backup version matches the access rule's pattern */
    VRK_RC_NO_ARCHIVE_TO_GRANT = 2113, /* no archive copy matches the access rule's pattern */
    VRK_RC_INVALID_ACCESS = 2114,      /* an access rule without a node, or a pattern the server check refused */
    VRK_RC_MESSAGE_TOO_LONG = 2120,    /* event-log message of more than 1,024 characters */
    VRK_RC_MORE_DATA = 2200,           /* a record or buffer was returned and more follows */
    VRK_RC_BUFFER_TOO_SMALL = 2210,    /* the caller's record is too small for its version */
    VRK_RC_NO_SYSTEM_OPTFILE = 2230,   /* the system option file was not found */
    VRK_RC_NO_PARTIAL_RETRIEVE = 2231, /* the server cannot send parts of objects */
    VRK_RC_NOT_ALLOWED = 2300,         /* an active-backup query with an owner, a file-space delete without
                                          PASSWORDACCESS generate, or a password change by a process that may
                                          not change the node's password */
    VRK_RC_NOT_BOUND = 2301,           /* the object sent is not the one the last vrkBindMC bound */
    VRK_RC_TXN_ABORTED = 2302          /* the transaction ended aborted; the reason is the server's */
};

/* Versions of the records. */
enum {
    objAttrVersion = 2, /* 1 without mcnameP */
    DataBlkVersion = 1,
    bindResultVersion = 1,
    setUpRecVersion = 2, /* 1 without logName */
    apiInfoVersion = 2,  /* 1 without the server name */
    deleteRecVersion = 1,
    archSendBuffVersion = 1,
    archQueryRecVersion = 1,
    backQueryRecVersion = 2, /* 1 without pointInTime */
    activeQueryRecVersion = 1,
    archReplyRecVersion = 2, /* 1 without orderKeyFull and sizeEst */
    backReplyRecVersion = 2, /* 1 without orderKeyFull and sizeEst */
    activeReplyRecVersion = 1,
    mcQueryRecVersion = 1,
    mcReplyRecVersion = 1,
    fsRegisterRecVersion = 1,
    fsUpdateRecVersion = 1,
    fsQueryRecVersion = 1,
    fsReplyRecVersion = 2, /* 1 without the two backup dates, and fsType without its "API:" prefix */
    vrkGetListVersion = 2,
    vrkGetListPORVer = 3, /* with partial-object entries */
    partialEntryRecVersion = 1
};

/* Object types of objName; queries also take any (255). */
enum { VRK_OBJ_FILE = 1, VRK_OBJ_DIRECTORY = 2, VRK_OBJ_ANY = 255 };

/* Query types of vrkBeginQuery. */
enum {
    VRK_QUERY_ARCHIVE = 0,
    VRK_QUERY_BACKUP = 1,
    VRK_QUERY_ACTIVE_BACKUP = 2,
    VRK_QUERY_FILESPACE = 3,
    VRK_QUERY_MGMTCLASS = 4
};

/* Version states of a backup query and of a backup version. */
enum { VRK_STATE_ACTIVE = 1, VRK_STATE_INACTIVE = 2, VRK_STATE_ANY = 255 };

/* Repositories: of vrkDeleteFS (all three), and the get types of vrkBeginGetData (backup 0, archive any other). */
enum { VRK_REPOS_ALL = 1, VRK_REPOS_ARCHIVE = 10, VRK_REPOS_BACKUP = 11 };
enum { VRK_GET_BACKUP = 0, VRK_GET_ARCHIVE = 1 };

/* File-space update actions of vrkUpdateFS (at least one must be given). */
enum {
    VRK_FSUPD_TYPE = 0x02,
    VRK_FSUPD_INFO = 0x04,
    VRK_FSUPD_BACKSTART = 0x08,
    VRK_FSUPD_BACKEND = 0x10,
    VRK_FSUPD_OCCUPANCY = 0x20,
    VRK_FSUPD_CAPACITY = 0x40
};

/* Sizes of the text fields, terminator included, and the limits of the counted fields. */
enum {
    VRK_FS_SIZE = 1025,
    VRK_HL_SIZE = 1025,
    VRK_LL_SIZE = 257,
    VRK_PATH_SIZE = 1280,
    VRK_MCNAME_SIZE = 31,
    VRK_NAME_SIZE = 65,
    VRK_DESCR_SIZE = 256,
    VRK_OBJINFO_SIZE = 256,
    VRK_MCDESCR_SIZE = 257,
    VRK_FSTYPE_SIZE = 33,
    VRK_FSINFO_SIZE = 500,       /* fsInfo of the register and update records */
    VRK_FSREPLY_INFO_SIZE = 502, /* fsInfo of fsReplyRec */
    VRK_MAX_GET_OBJIDS = 4080,   /* objects of one get list */
    VRK_MAX_PARTIAL_OBJIDS = 1300
};

typedef struct apiLevelRec {
    uint16_t version;
    uint16_t release;
    uint16_t level;
} apiLevelRec;

/* The name of one stored object. */
typedef struct objName {
    char fs[VRK_FS_SIZE]; /* file space, beginning with '/' */
    char hl[VRK_HL_SIZE]; /* directory part: empty or beginning with '/' */
    char ll[VRK_LL_SIZE]; /* last component, beginning with '/' */
    uint8_t objType;      /* VRK_OBJ_FILE or VRK_OBJ_DIRECTORY */
} objName;

/* The attributes of an object to send or update. */
typedef struct objAttrRec {
    uint16_t version;       /* 1 or 2 */
    char owner[66];         /* empty: the session's owner */
    vrUint64_t sizeEst;     /* estimated bytes of the object's data */
    uint32_t objCompressed; /* 1: the caller's data is compressed already */
    uint16_t objInfoLen;    /* 0 to 255 */
    const char *objInfo;    /* objInfoLen bytes stored with the object */
    const char *mcnameP;    /* version 2: a management class instead of the bound one (30 characters at most) */
} objAttrRec;

/* A caller buffer of object data or of one query record. */
typedef struct DataBlk {
    uint16_t version;   /* 1 */
    uint32_t bufferLen; /* sending: bytes in the buffer; receiving: its capacity */
    uint32_t numBytes;  /* receiving: bytes placed; sending: bytes accepted */
    char *bufferPtr;
} DataBlk;

/* The result of a management-class binding. */
typedef struct bindResultRec {
    uint16_t version; /* 1 */
    char mcName[VRK_MCNAME_SIZE];
    uint32_t backupCGExists;  /* 1: the class has a backup copy group */
    uint32_t archiveCGExists; /* 1: the class has an archive copy group */
    char backupCGName[VRK_MCNAME_SIZE];
    char archiveCGName[VRK_MCNAME_SIZE];
} bindResultRec;

/* Process set-up given to vrkSetUp. Empty text fields are taken from VRKI_DIR, VRKI_CONFIG and VRKI_LOG. */
typedef struct setUpRec {
    uint16_t version;               /* 1; 2 or higher adds logName */
    char vrkiDir[VRK_PATH_SIZE];    /* directory of the library's files (message repository, system option file) */
    char vrkiConfig[VRK_PATH_SIZE]; /* client option file */
    char vrkiLog[VRK_PATH_SIZE];    /* directory of the error log */
    char **argv;                    /* the application's argument vector (only the program path is used); may be null */
    char logName[VRK_PATH_SIZE];    /* name of the error log; empty: the default name */
} setUpRec;

/* The options in force, filled by vrkQuerySessOptions and vrkQueryCliOptions. */
typedef struct optionsRec {
    char vrkiDir[VRK_PATH_SIZE];
    char vrkiConfig[VRK_PATH_SIZE];
    char serverName[66];
    uint16_t commMethod;      /* 1 TCP/IP */
    char serverAddress[1024]; /* the address option of that method; untouched for a method without one */
    char nodeName[68];
    uint32_t compression;
    uint32_t compressAlways;
    uint32_t passwordAccess; /* 1: PASSWORDACCESS generate */
} optionsRec;

/* The facts of a signed-on session, filled by vrkQuerySessInfo. */
typedef struct apiInfo {
    uint16_t version; /* 1; 2 or higher adds serverName */
    char serverHost[66];
    uint16_t serverPort;
    vrkDate serverDate;
    char serverType[34];
    uint16_t serverVer;
    uint16_t serverRel;
    uint16_t serverLev;
    uint16_t serverSubLev;
    char nodeType[17];    /* the platform text sent at sign-on: the application type when one was given */
    char fsdelim;         /* '/' */
    char hldelim;         /* '/' */
    uint8_t compression;  /* the server's setting: 1 yes, 2 no, 3 the client's choice */
    uint8_t archDel;      /* the server lets the node delete archive copies (1 yes) */
    uint8_t backDel;      /* the server lets the node delete backup copies (1 yes) */
    uint8_t reserved1[6]; /* not written */
    uint16_t maxObjPerTxn;
    char id[VRK_NAME_SIZE];       /* node name of the session */
    char owner[VRK_NAME_SIZE];    /* owner of the session, empty when none */
    char confFile[VRK_PATH_SIZE]; /* always returned empty */
    uint8_t reserved2;            /* always 0 */
    char domainName[31];          /* from the policy set */
    char policySetName[32];
    vrkDate polActDate;
    char dfltMCName[32];
    uint16_t gpBackRetn;
    uint16_t gpArchRetn;
    char serverName[VRK_NAME_SIZE]; /* version 2 and higher */
} apiInfo;

/* What vrkDeleteObj deletes. */
enum { dtArchive = 0, dtBackup = 1 };
typedef struct delBack {
    uint16_t version; /* 1 */
    objName *objNameP;
    uint32_t copyGroup; /* copy-group identifier of the object, not 0 */
} delBack;
typedef struct delArch {
    uint16_t version; /* 1 */
    vrUint64_t objId;
} delArch;
typedef union deleteRec {
    delBack backInfo;
    delArch archInfo;
} deleteRec;

/* The send buffer of archive sends. */
typedef struct archSendBuff {
    uint16_t version;        /* 1 */
    const char *description; /* 255 characters at most; empty: no description */
} archSendBuff;

/* Update actions of vrkUpdateObj: backup versions take the first two, archive copies all three. */
enum { VRK_OBJUPD_OWNER = 0x1, VRK_OBJUPD_OBJINFO = 0x2, VRK_OBJUPD_DESCR = 0x4 };

/* A message for the event log. */
typedef struct logEventRec {
    const char *message;  /* 1,024 characters at most */
    uint32_t destination; /* 0 server only, 1 local error log only, other values both */
} logEventRec;

/* ---- Queries: the query buffers of vrkBeginQuery and the records vrkGetNextQObj returns. The caller sets
 * a record's version in the DataBlk buffer before each call; the record's size is reported in numBytes. */

/* Query type 0: archive copies by name, owner, dates and description. */
typedef struct archQueryRec {
    uint16_t version;        /* 1 */
    struct objName *objName; /* name patterns and object type (1, 2 or 255) */
    const char *owner;       /* 64 characters at most; null or empty: the session's owner, or any */
    vrkDate insDateLower;    /* year 0: no lower bound */
    vrkDate insDateUpper;    /* year 65535: no upper bound */
    vrkDate expDateLower;
    vrkDate expDateUpper;
    const char *descr; /* description pattern */
} archQueryRec;

/* Query type 1: backup versions by name, owner, version state and point in time. */
typedef struct backQueryRec {
    uint16_t version; /* 1 or 2 */
    struct objName *objName;
    const char *owner;
    uint8_t versionState; /* VRK_STATE_* */
    vrkDate pointInTime;  /* version 2: year 0, or a year after the current one, means none */
} backQueryRec;

/* Query type 2: every active backup version of the file space and object type the name gives. */
typedef struct activeQueryRec {
    uint16_t version; /* 1 */
    struct objName *objName;
} activeQueryRec;

/* One archive copy. */
typedef struct archReplyRec {
    uint16_t version; /* 1 or 2 */
    struct objName objName;
    uint32_t copyGroup;
    char mcName[VRK_MCNAME_SIZE];
    char owner[VRK_NAME_SIZE];
    vrUint64_t objId;
    uint32_t orderKey[2]; /* version 1: the last two words of the restore-order key */
    uint8_t mediaKind;
    uint8_t reserved;
    vrkDate insDate;
    vrkDate expDate;
    char descr[VRK_DESCR_SIZE];
    uint16_t objInfoLen;
    char objInfo[VRK_OBJINFO_SIZE];
    uint32_t orderKeyFull[5]; /* version 2: the whole restore-order key */
    vrUint64_t sizeEst;       /* version 2: the size estimate stored with the object */
} archReplyRec;

/* One backup version. */
typedef struct backReplyRec {
    uint16_t version; /* 1 or 2 */
    struct objName objName;
    uint32_t copyGroup;
    char mcName[VRK_MCNAME_SIZE];
    char owner[VRK_NAME_SIZE];
    vrUint64_t objId;
    uint32_t orderKey[2];
    uint8_t mediaKind;
    uint8_t versionState; /* 1 active, 2 inactive */
    vrkDate insDate;      /* the backup date */
    vrkDate expDate;
    uint16_t objInfoLen;
    char objInfo[VRK_OBJINFO_SIZE];
    uint32_t orderKeyFull[5]; /* version 2 */
    vrUint64_t sizeEst;       /* version 2 */
} backReplyRec;

/* One active backup version; the file-space name and object type are the query's. */
typedef struct activeReplyRec {
    uint16_t version; /* 1 */
    struct objName objName;
    uint32_t copyGroup;
    char mcName[VRK_MCNAME_SIZE];
    char owner[VRK_NAME_SIZE];
    vrkDate insDate;
    uint16_t objInfoLen;
    char objInfo[VRK_OBJINFO_SIZE];
} activeReplyRec;

/* Query type 4: the classes of the session's policy set. */
typedef struct mcQueryRec {
    uint16_t version;   /* 1 */
    const char *mcName; /* empty: every class */
    uint32_t detail;    /* 1: mcDetailReplyRec records; any other value: mcReplyRec */
} mcQueryRec;

typedef struct mcReplyRec {
    uint16_t version; /* 1 */
    char mcName[VRK_MCNAME_SIZE];
    char mcDescr[VRK_MCDESCR_SIZE];
} mcReplyRec;

/* A copy group as the detailed class record shows it; all zero when the class has none. */
typedef struct archDetailCG {
    char cgName[VRK_MCNAME_SIZE];
    uint16_t frequency;
    uint16_t retainVers;
    uint8_t copySer;  /* 1 static, 2 shared static, 3 shared dynamic, other dynamic */
    uint8_t copyMode; /* 1 modified, other absolute */
    char destName[VRK_MCNAME_SIZE];
} archDetailCG;

typedef struct backupDetailCG {
    char cgName[VRK_MCNAME_SIZE];
    uint16_t frequency;
    uint16_t verDataExst;
    uint16_t verDataDltd;
    uint16_t retXtraVers;
    uint16_t retOnlyVers;
    uint8_t copySer;
    uint8_t copyMode;
    char destName[VRK_MCNAME_SIZE];
} backupDetailCG;

typedef struct mcDetailReplyRec {
    uint16_t version; /* 1 */
    char mcName[VRK_MCNAME_SIZE];
    char mcDescr[VRK_MCDESCR_SIZE];
    archDetailCG archDet;
    backupDetailCG backupDet;
} mcDetailReplyRec;

/* ---- File spaces. */

typedef struct fsRegisterRec {
    uint16_t version;   /* 1 */
    const char *fsName; /* beginning with '/' */
    const char *fsType; /* the application's type; stored as "API:" and the type */
    vrUint64_t occupancy;
    vrUint64_t capacity;
    uint16_t fsInfoLen; /* 480 at most */
    char fsInfo[VRK_FSINFO_SIZE];
} fsRegisterRec;

typedef struct fsUpdateRec {
    uint16_t version;   /* 1 */
    const char *fsType; /* sent as given */
    vrUint64_t occupancy;
    vrUint64_t capacity;
    uint16_t fsInfoLen; /* 500 at most */
    char fsInfo[VRK_FSINFO_SIZE];
} fsUpdateRec;

/* Query type 3: file spaces by name pattern. */
typedef struct fsQueryRec {
    uint16_t version; /* 1 */
    const char *fsName;
} fsQueryRec;

typedef struct fsReplyRec {
    uint16_t version; /* 1 or 2 */
    char fsName[VRK_FS_SIZE];
    char fsType[VRK_FSTYPE_SIZE]; /* version 1: without the "API:" prefix; none for another client's space */
    vrUint64_t occupancy;
    vrUint64_t capacity;
    uint16_t fsInfoLen;
    char fsInfo[VRK_FSREPLY_INFO_SIZE];
    vrkDate backStartDate; /* version 2 */
    vrkDate backCompleteDate;
} fsReplyRec;

/* ---- Getting objects back. */

/* A byte range of one object, counted in the application's data; offset and length both 0 mean the whole
 * object. The server takes the range from the object as stored: ask for ranges only of objects that were
 * stored uncompressed. */
typedef struct partialEntryRec {
    uint16_t version; /* 1 */
    vrUint64_t offset;
    vrUint64_t length;
} partialEntryRec;

/* The objects of vrkBeginGetData, in the order the server is to send them. */
typedef struct vrkGetList {
    uint16_t version;  /* 1 or 2; vrkGetListPORVer with partial entries */
    uint32_t numObjId; /* at most VRK_MAX_GET_OBJIDS, VRK_MAX_PARTIAL_OBJIDS for vrkGetListPORVer */
    vrUint64_t *objId;
    partialEntryRec *partialObjData; /* vrkGetListPORVer: one entry per object */
} vrkGetList;

/* ---- Access rules: another node (and owner) may get this node's backup versions or archive copies that
 * match a name pattern. */

enum { atBackup = 0, atArchive = 1 }; /* accessType */

/* One rule as vrkQueryAccess lists it. */
typedef struct accessRuleRec {
    uint16_t version;          /* not written */
    char node[VRK_NAME_SIZE];  /* the node the rule lets in */
    char owner[VRK_NAME_SIZE]; /* the owner the rule lets in; "root" for a rule without one */
    struct objName objName;    /* the pattern (its object type is not written); file space "*" is every one */
    uint32_t accessType;       /* atBackup or atArchive */
    uint32_t ruleNum;          /* the server's number of the rule, the key of vrkDeleteAccess */
} accessRuleRec;

/* Stands the client core up in the process (explicit set-up), and tears it down again once no handle exists. */
int16_t vrkSetUp(uint32_t mtFlag, setUpRec *setUp);
int16_t vrkCleanUp(uint32_t mtFlag);

/* Signs a session on and hands out its handle; each text may be null. configFile names a further option file,
 * options is an option string of "-keyword=value" words. Node, owner and password take 64 characters at most, the
 * application type 16 (longer ones are refused, not cut). 52: the password has expired; the handle stays for a
 * password change or vrkTerminate. */
int16_t vrkInit(vrkHandle *handle, apiLevelRec *level, const char *node, const char *owner, const char *password,
                const char *appType, const char *configFile, const char *options);
/* Signs off and frees the handle (and, without vrkSetUp, the process set-up); accepted in every state. */
int16_t vrkTerminate(vrkHandle handle);

void vrkQueryApiVersion(apiLevelRec *level);
/* The facts of the handle's session, in any state. */
int16_t vrkQuerySessInfo(vrkHandle handle, apiInfo *info);
/* The options in force, of the handle's process or (without a handle) of the option files. */
int16_t vrkQuerySessOptions(vrkHandle handle, optionsRec *options);
int16_t vrkQueryCliOptions(optionsRec *options);

/* Binds the object to a management class for a send of sendType (0 and 2 backup, 1 and 3 archive) by the
 * include/exclude statements and the session's policy set; the send that follows must be of this object. */
int16_t vrkBindMC(vrkHandle handle, objName *name, uint32_t sendType, bindResultRec *result);

/* Transactions: objects are sent between vrkBeginTxn and vrkEndTxn. Each object is bound first, then sent with
 * vrkSendObj (the first buffer of its data, or none), vrkSendData (further buffers) and vrkEndSendObj. The
 * send buffer of an archive send is its archSendBuff; backup sends leave it null. vote: 1 commit, 2 abort;
 * *reason receives the server's reason (2302 when the transaction ended aborted). */
int16_t vrkBeginTxn(vrkHandle handle);
int16_t vrkSendObj(vrkHandle handle, uint32_t sendType, archSendBuff *sendBuff, objName *name, objAttrRec *attr,
                   DataBlk *data);
int16_t vrkSendData(vrkHandle handle, DataBlk *data);
int16_t vrkEndSendObj(vrkHandle handle);
int16_t vrkEndTxn(vrkHandle handle, uint8_t vote, uint16_t *reason);

/* Queries: vrkBeginQuery with the query buffer of the type, vrkGetNextQObj until it answers 121 (2200 for each
 * record placed in the DataBlk's buffer), then vrkEndQuery, which may also come earlier. */
int16_t vrkBeginQuery(vrkHandle handle, uint32_t queryType, void *queryBuffer);
int16_t vrkGetNextQObj(vrkHandle handle, DataBlk *data);
int16_t vrkEndQuery(vrkHandle handle);

/* File spaces of the application: register, change (the fields that the actions name), delete the backup (11),
 * archive (10) or all (1) data of. */
int16_t vrkRegisterFS(vrkHandle handle, fsRegisterRec *fs);
int16_t vrkUpdateFS(vrkHandle handle, const char *fsName, fsUpdateRec *fs, uint32_t fsUpdAct);
int16_t vrkDeleteFS(vrkHandle handle, const char *fsName, uint8_t repository);

/* Getting objects back: vrkBeginGetData with the list; per object, in the list's order (objects may be
 * skipped), vrkGetObj, vrkGetData while it answers 2200, and vrkEndGetObj; then vrkEndGetData. getType 0 gets
 * backup versions, any other value archive copies. */
int16_t vrkBeginGetData(vrkHandle handle, uint32_t mountWait, uint32_t getType, vrkGetList *list);
int16_t vrkGetObj(vrkHandle handle, vrUint64_t *objId, DataBlk *data);
int16_t vrkGetData(vrkHandle handle, DataBlk *data);
int16_t vrkEndGetObj(vrkHandle handle);
int16_t vrkEndGetData(vrkHandle handle);

/* Deletes one stored object inside a transaction (the deletion counts against the transaction's objects): an
 * archive copy by its id, or the backup version of a name with its copy group. The server's answer comes with
 * vrkEndTxn. */
int16_t vrkDeleteObj(vrkHandle handle, uint32_t delType, deleteRec delObj);
/* Changes a stored object, called while idle (it runs a query and a transaction of its own): the owner
 * (VRK_OBJUPD_OWNER), the object information (VRK_OBJUPD_OBJINFO, with the attributes' sizeEst) and, for archive
 * send types, the description (VRK_OBJUPD_DESCR, taken from descr). A sizeEst of 0 is replaced by the stored
 * object's estimate. 2: no such object is stored. */
int16_t vrkUpdateObj(vrkHandle handle, uint32_t sendType, const char *descr, objName *name, objAttrRec *attr,
                     uint32_t objUpdAct);

/* Changes the node's password on the server (each of 1 to 64 characters); also completes a handle whose
 * vrkInit answered 52, which then works on with the new password. */
int16_t vrkChangePW(vrkHandle handle, const char *oldPassword, const char *newPassword);
/* Puts an application message into the server's event log, the local error log or both. */
int16_t vrkLogEvent(vrkHandle handle, logEventRec *event);
/* Writes a line of the application into the trace, when the API trace class is on. */
int16_t vrkTrace(vrkHandle handle, const char *text);

/* DES of a short text under the caller's 8-byte key: vrkEncryptEx enciphers a text of 1 to 64 characters into
 * 64 bytes of the 65-byte area out (another text leaves out untouched); vrkDecryptEx turns the 64 bytes back
 * into the text in its 65-byte area out. vrkCreateDesKeyEx derives an 8-byte key from a text, or makes a random
 * one from the system's random source when the text is null or empty; it returns key, or null when no random
 * key could be had (key untouched). */
void vrkEncryptEx(const char *key, const char *text, char *out);
void vrkDecryptEx(const char *key, const char *enciphered, char *out);
char *vrkCreateDesKeyEx(char *key, const char *text);

/* Access rules of the node: define one (after the server has shown that the pattern matches something; file
 * space "*" matches every object), list them (an array the handle owns until the next vrkQueryAccess or its
 * end) and delete one by its number. An owner "root", or none, stands for the rule without an owner. */
int16_t vrkSetAccess(vrkHandle handle, uint32_t accessType, objName *pattern, const char *node, const char *owner);
int16_t vrkQueryAccess(vrkHandle handle, accessRuleRec **rules, uint16_t *count);
int16_t vrkDeleteAccess(vrkHandle handle, uint32_t ruleNum);

/* The text of a return code of the interface, marked with the code, in any state and also before vrkSetUp
 * (handle is not read). The text is at most VRK_RCMSG_SIZE bytes, its terminator included. */
enum { VRK_RCMSG_SIZE = 1024 };
int16_t vrkRCMsg(vrkHandle handle, int16_t rc, char *msg);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VRKAPI_H */
