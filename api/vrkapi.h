// The exported programming interface of libApiVR: the records an application passes in and gets back, their
// version numbers, the interface's own return codes (2000 and above; the core's codes pass through unchanged)
// and the exported operations. Records are plain structures laid out in field order with natural alignment.
#pragma once
#include <cstdint>
#include "common/ut/dates.h"
#include "common/ut/vruint64.h"

// The handle number that vrkInit hands out; 0 is never a valid handle.
typedef uint32_t vrkHandle;

// The level of this interface, reported by vrkQueryApiVersion.
enum : uint16_t { VRK_API_VERSION = 3, VRK_API_RELEASE = 1, VRK_API_LEVEL = 8 };

// Return codes of the interface. Codes below 2000 are the client core's (0 success, 102 out of memory, 109
// invalid argument, 121 no more data, 137 authentication failure, 400 invalid option, ...).
enum : int16_t {
    VRK_RC_OK = 0,
    VRK_RC_MORE_DATA_END = 121,        // no more records, or the object's data is complete
    VRK_RC_COMPRESS_START = 154,       // the compressor could not be started
    VRK_RC_COMPRESS_GREW = 155,        // the object grew while compressing and COMPRESSALWAYS is off
    VRK_RC_CONFIRM_NO = 157,           // the server refused to confirm the data sent
    VRK_RC_NO_BACKUP_CG = 184,         // the bound class has no backup copy group (or there is no class)
    VRK_RC_EXCLUDED = 185,             // an include/exclude statement excludes the object from backup
    VRK_RC_NO_ARCHIVE_CG = 186,        // the bound class has no archive copy group
    VRK_RC_NULL_OBJNAME = 2000,        // the objName record is missing
    VRK_RC_NULL_BUFFER = 2002,         // the output text buffer is missing
    VRK_RC_NULL_OBJATTR = 2004,        // the objAttrRec record is missing
    VRK_RC_NO_SESSION = 2006,          // the handle has no session
    VRK_RC_NO_POLICY_HDR = 2007,       // the session's policy set has no header
    VRK_RC_WRONG_OBJTYPE = 2010,       // an object type other than file (1) or directory (2)
    VRK_RC_INVALID_VOTE = 2011,        // a transaction vote other than commit (1) or abort (2)
    VRK_RC_INVALID_HANDLE = 2014,      // no handle of that number, or a damaged handle record
    VRK_RC_INVALID_FS = 2016,          // file-space name empty or not beginning with '/'
    VRK_RC_INVALID_FULLPATH = 2017,    // the whole object name is empty or does not begin with '/'
    VRK_RC_INVALID_LL = 2018,          // low-level name empty or not beginning with '/'
    VRK_RC_OWNER_DIFFERS = 2019,       // an object owner other than the session's owner
    VRK_RC_BIND_SENDTYPE = 2020,       // a binding for a send type other than 0 to 3
    VRK_RC_INVALID_SENDTYPE = 2022,    // a send type other than 0 to 3
    VRK_RC_MCNAME_TOO_LONG = 2025,     // management-class name of more than 30 characters
    VRK_RC_INVALID_HL = 2028,          // high-level name not empty and not beginning with '/', '*' or '?'
    VRK_RC_OWNER_WITH_GENERATE = 2032, // an owner name given while PASSWORDACCESS is generate
    VRK_RC_NODE_WITH_GENERATE = 2033,  // a node name given while PASSWORDACCESS is generate
    VRK_RC_BAD_CALL_SEQUENCE = 2041,   // a call out of sequence, or a second handle or set-up
    VRK_RC_WILDCARD = 2050,            // a wildcard character where none is allowed
    VRK_RC_FS_NOT_REGISTERED = 2061,   // the file space is not in the handle's file-space table
    VRK_RC_FS_REGISTERED = 2062,       // the file space is registered already
    VRK_RC_UNSUPPORTED_VERSION = 2065, // a record version the operation does not accept
    VRK_RC_TXN_LIMIT = 2070,           // the transaction is full, or the object's destination differs from its
    VRK_RC_ZERO_COPYGROUP = 2081,      // a backup delete without a copy-group identifier
    VRK_RC_ARCHIVE_NO_CG = 2082,       // an archive file whose binding has no archive copy group
    VRK_RC_DESC_TOO_LONG = 2100,       // archive description of more than 255 characters
    VRK_RC_OBJINFO_TOO_LONG = 2101,    // objInfoLen of 256 or more
    VRK_RC_HL_TOO_LONG = 2102,         // high-level name of 1,025 characters or more
    VRK_RC_PASSWORD_TOO_LONG = 2103,   // password of more than 64 characters
    VRK_RC_FS_TOO_LONG = 2104,         // file-space name of 1,025 characters or more
    VRK_RC_LL_TOO_LONG = 2105,         // low-level name of 257 characters or more
    VRK_RC_MESSAGE_TOO_LONG = 2120,    // event-log message of more than 1,024 characters
    VRK_RC_MORE_DATA = 2200,           // a record or buffer was returned and more follows
    VRK_RC_BUFFER_TOO_SMALL = 2210,    // the caller's record is too small for its version
    VRK_RC_NO_SYSTEM_OPTFILE = 2230,   // the system option file was not found
    VRK_RC_NOT_BOUND = 2301,           // the object sent is not the one the last vrkBindMC bound
    VRK_RC_TXN_ABORTED = 2302,         // the transaction ended aborted; the reason is the server's
};

// Versions of the records.
enum : uint16_t {
    objAttrVersion = 2, // 1 without mcnameP
    DataBlkVersion = 1,
    bindResultVersion = 1,
    setUpRecVersion = 2, // 1 without logName
    apiInfoVersion = 2,  // 1 without the server name
    deleteRecVersion = 1,
    archSendBuffVersion = 1,
};

// Object types of objName.
enum : uint8_t { VRK_OBJ_FILE = 1, VRK_OBJ_DIRECTORY = 2 };

// Sizes of the text fields, terminator included.
enum : uint32_t {
    VRK_FS_SIZE = 1025,
    VRK_HL_SIZE = 1025,
    VRK_LL_SIZE = 257,
    VRK_PATH_SIZE = 1280,
    VRK_MCNAME_SIZE = 31,
    VRK_NAME_SIZE = 65,
};

// The interface date: the fields of the stored date {year, mon, day, hour, min, sec}, the year in native byte
// order; the same record as the core's native-year date.
typedef vrDate_t vrkDate;

struct apiLevelRec {
    uint16_t version;
    uint16_t release;
    uint16_t level;
};

// The name of one stored object.
struct objName {
    char fs[VRK_FS_SIZE]; // file space, beginning with '/'
    char hl[VRK_HL_SIZE]; // directory part: empty or beginning with '/'
    char ll[VRK_LL_SIZE]; // last component, beginning with '/'
    uint8_t objType;      // VRK_OBJ_FILE or VRK_OBJ_DIRECTORY
};

// The attributes of an object to send or update.
struct objAttrRec {
    uint16_t version;       // 1 or 2
    char owner[66];         // empty: the session's owner
    vrUint64_t sizeEst;     // estimated bytes of the object's data
    uint32_t objCompressed; // 1: the caller's data is compressed already
    uint16_t objInfoLen;    // 0 to 255
    const char *objInfo;    // objInfoLen bytes stored with the object
    const char *mcnameP;    // version 2: a management class instead of the bound one (30 characters at most)
};

// A caller buffer of object data.
struct DataBlk {
    uint16_t version;   // 1
    uint32_t bufferLen; // sending: bytes in the buffer; receiving: its capacity
    uint32_t numBytes;  // receiving: bytes placed; sending: bytes accepted
    char *bufferPtr;
};

// The result of a management-class binding.
struct bindResultRec {
    uint16_t version; // 1
    char mcName[VRK_MCNAME_SIZE];
    uint32_t backupCGExists;  // 1: the class has a backup copy group
    uint32_t archiveCGExists; // 1: the class has an archive copy group
    char backupCGName[VRK_MCNAME_SIZE];
    char archiveCGName[VRK_MCNAME_SIZE];
};

// Process set-up given to vrkSetUp. Empty text fields are taken from VRKI_DIR, VRKI_CONFIG and VRKI_LOG.
struct setUpRec {
    uint16_t version;               // 1; 2 or higher adds logName
    char vrkiDir[VRK_PATH_SIZE];    // directory of the library's files (message repository, system option file)
    char vrkiConfig[VRK_PATH_SIZE]; // client option file
    char vrkiLog[VRK_PATH_SIZE];    // directory of the error log
    char **argv;                    // the application's argument vector (only the program path is used); may be null
    char logName[VRK_PATH_SIZE];    // name of the error log; empty: the default name
};

// The options in force, filled by vrkQuerySessOptions and vrkQueryCliOptions.
struct optionsRec {
    char vrkiDir[VRK_PATH_SIZE];
    char vrkiConfig[VRK_PATH_SIZE];
    char serverName[66];
    uint16_t commMethod;      // 1 TCP/IP
    char serverAddress[1024]; // the address option of that method; untouched for a method without one
    char nodeName[68];
    uint32_t compression;
    uint32_t compressAlways;
    uint32_t passwordAccess; // 1: PASSWORDACCESS generate
};

// The facts of a signed-on session, filled by vrkQuerySessInfo.
struct apiInfo {
    uint16_t version; // 1; 2 or higher adds serverName
    char serverHost[66];
    uint16_t serverPort;
    vrkDate serverDate;
    char serverType[34];
    uint16_t serverVer;
    uint16_t serverRel;
    uint16_t serverLev;
    uint16_t serverSubLev;
    char nodeType[17];    // the platform text sent at sign-on: the application type when one was given
    char fsdelim;         // '/'
    char hldelim;         // '/'
    uint8_t compression;  // the server's setting: 1 yes, 2 no, 3 the client's choice
    uint8_t archDel;      // the server lets the node delete archive copies (1 yes)
    uint8_t backDel;      // the server lets the node delete backup copies (1 yes)
    uint8_t reserved1[6]; // not written
    uint16_t maxObjPerTxn;
    char id[VRK_NAME_SIZE];       // node name of the session
    char owner[VRK_NAME_SIZE];    // owner of the session, empty when none
    char confFile[VRK_PATH_SIZE]; // always returned empty
    uint8_t reserved2;            // always 0
    char domainName[31];          // from the policy set
    char policySetName[32];
    vrkDate polActDate;
    char dfltMCName[32];
    uint16_t gpBackRetn;
    uint16_t gpArchRetn;
    char serverName[VRK_NAME_SIZE]; // version 2 and higher
};

// What vrkDeleteObj deletes.
enum dtType : uint8_t { dtArchive = 0, dtBackup = 1 };
struct delBack {
    uint16_t version; // 1
    objName *objNameP;
    uint32_t copyGroup; // copy-group identifier of the object, not 0
};
struct delArch {
    uint16_t version; // 1
    vrUint64_t objId;
};
union deleteRec {
    delBack backInfo;
    delArch archInfo;
};

// The send buffer of archive sends.
struct archSendBuff {
    uint16_t version;        // 1
    const char *description; // 255 characters at most; empty: no description
};

// A message for the event log.
struct logEventRec {
    const char *message;  // 1,024 characters at most
    uint32_t destination; // 0 server only, 1 local error log only, other values both
};

extern "C" {

// Stands the client core up in the process (explicit set-up), and tears it down again once no handle exists.
int16_t vrkSetUp(uint32_t mtFlag, setUpRec *setUp);
int16_t vrkCleanUp(uint32_t mtFlag);

// Signs a session on and hands out its handle; each text may be null. configFile names a further option file,
// options is an option string of "-keyword=value" words. 52: the password has expired; the handle stays for a
// password change or vrkTerminate.
int16_t vrkInit(vrkHandle *handle, apiLevelRec *level, const char *node, const char *owner, const char *password,
                const char *appType, const char *configFile, const char *options);
// Signs off and frees the handle (and, without vrkSetUp, the process set-up); accepted in every state.
int16_t vrkTerminate(vrkHandle handle);

void vrkQueryApiVersion(apiLevelRec *level);
// The facts of the handle's session, in any state.
int16_t vrkQuerySessInfo(vrkHandle handle, apiInfo *info);
// The options in force, of the handle's process or (without a handle) of the option files.
int16_t vrkQuerySessOptions(vrkHandle handle, optionsRec *options);
int16_t vrkQueryCliOptions(optionsRec *options);

// Binds the object to a management class for a send of sendType (0 and 2 backup, 1 and 3 archive) by the
// include/exclude statements and the session's policy set; the send that follows must be of this object.
int16_t vrkBindMC(vrkHandle handle, objName *name, uint32_t sendType, bindResultRec *result);

// Transactions: objects are sent between vrkBeginTxn and vrkEndTxn. Each object is bound first, then sent with
// vrkSendObj (the first buffer of its data, or none), vrkSendData (further buffers) and vrkEndSendObj. The
// send buffer of an archive send is its archSendBuff; backup sends leave it null. vote: 1 commit, 2 abort;
// *reason receives the server's reason (2302 when the transaction ended aborted).
int16_t vrkBeginTxn(vrkHandle handle);
int16_t vrkSendObj(vrkHandle handle, uint32_t sendType, archSendBuff *sendBuff, objName *name, objAttrRec *attr,
                   DataBlk *data);
int16_t vrkSendData(vrkHandle handle, DataBlk *data);
int16_t vrkEndSendObj(vrkHandle handle);
int16_t vrkEndTxn(vrkHandle handle, uint8_t vote, uint16_t *reason);

} // extern "C"
