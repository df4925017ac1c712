// The options object of a program run: the values block clientOptions that every subsystem reads, the record of
// operations over it reached through optionObjectP, its private data (client type, current source, the source
// flags of every option and the row index) and the option error record that the file readers fill.
#pragma once
#include <cstdint>
#include <cstdio>
#include "common/opt/opttable.h"
#include "common/ut/pattern.h"

struct OptInclExcl;
struct OptDirExcl;
struct DomainEntry;
struct pmMgmtClass;
struct optError;
// The options object's private data (common/opt/optpriv.h): only the options layer and the trusted agent, which
// carries it across to its own process, see its fields; the rest of the client uses the accessors below.
struct optPrivData;

// Source flags recorded per option id by every successful store.
enum : uint8_t {
    OPT_SRC_FILE = 1,
    OPT_SRC_SERVER_DEFAULT = 2,
    OPT_SRC_SERVER_FORCED = 4,
    OPT_SRC_API = 8,
    OPT_SRC_LOCAL2 = 16,
    OPT_SRC_NONE = 128
};

// Sizes of the text fields.
enum : uint32_t {
    OPT_NAME_LEN = 65,
    OPT_PATH_LEN = 1280,
    OPT_DIR_LEN = 1023,
    OPT_LONGTEXT_LEN = 1024,
    OPT_LANGABBREV_LEN = 26,
    OPT_PROG_LEN = 128
};

struct optMcInfo {
    char *mcName;
    pmMgmtClass *mcP;
};

struct clientOptions {
    int32_t commMethod;
    uint32_t compression;
    uint32_t compressal;
    int32_t lanAdapter;
    char language[OPT_LONGTEXT_LEN];
    char langAbbrev[OPT_LANGABBREV_LEN];
    char error_log[OPT_PATH_LEN];
    char vr_dir[OPT_DIR_LEN];
    char vr_log[OPT_DIR_LEN];
    char vr_pw[OPT_DIR_LEN];
    char machineName[OPT_NAME_LEN];
    int32_t msgMode;
    char pipeName[64];
    char netbiosName[17];
    char serverbiosName[17];
    int32_t netbiosBufSize;
    int32_t netbiosTimeout;
    int32_t passwordAccess;
    char servqueueName[32];
    int32_t replace;
    char serverName[OPT_NAME_LEN];
    char defaultServerName[OPT_NAME_LEN];
    char backupServerName[OPT_NAME_LEN];
    char archiveServerName[OPT_NAME_LEN];
    char migrateServerName[OPT_NAME_LEN];
    int32_t followsym;
    int32_t subdir;
    int32_t tcpPortNum;
    int32_t shmPortNum;
    char tcpServerAddr[OPT_NAME_LEN];
    int32_t tcpWindowSize;
    uint32_t tcpBuffSize;
    uint32_t tcpDebug;
    uint32_t tcpDelay;
    char ipxSocket[4];         // text of IPXSOCKET: never written, the value goes to the two bytes below
    char ipxServerAddress[20]; // text of IPXSERVERADDRESS: likewise
    uint8_t ipxServerNet[4];
    uint8_t ipxServerNode[6];
    uint8_t ipxServerSock0;
    uint8_t ipxServerSock1;
    uint32_t ipxBuffSize;
    uint32_t useExtendedDataVerb;
    uint32_t LargeCommBufSize;
    OptInclExcl *fileInExList;
    DomainEntry *fsnameList;
    DomainEntry *domainList;
    char client_use[OPT_LONGTEXT_LEN];
    int32_t endTxnWait;
    int32_t maxTxnByteLimit;
    int32_t comfirmFileSize;
    uint16_t confirmBtwDataVerb;
    int32_t maxRetries;
    char traceFileName[OPT_PATH_LEN];
    int32_t maxTraceLength;
    uint32_t slowIncr;
    uint32_t doSparseFile;
    uint32_t displayLogo;
    uint32_t guiStatistics;
    OptDirExcl *dirExList;
    OptDirExcl *fsExList;
    OptInclExcl *dfsFileInExList;
    OptDirExcl *dfsDirExList;
    char *afsBackUpMntPnt;
    char *dfsBackUpMntPnt;
    char *dfsInclExcl;
    char vrkcDefaultCommand[21];
    DomainEntry *fileSpaceList;
    DomainEntry *automountList;
    char *groups;
    char *users;
    char mailprog[OPT_PROG_LEN];
    char errorprog[OPT_PROG_LEN];
    char *inclExcl;
    uint32_t virtualMachine;
    uint32_t virutalRootUser;
    uint32_t dotDirCheck;
    char MatchAllChar;
    char MatchOneChar;
    uint32_t tapePrompt;
    uint8_t schedCompleteAction;
    char curVerifier[OPT_NAME_LEN];
    char sym_dest_name[9];
    char partner_LU_name[18];
    char TP_name[OPT_NAME_LEN];
    char modeName[9];
    int32_t dCPICBufSize;
    uint32_t tcpOverSLIP;
    int32_t comPort;
    int32_t dialMode;
    int32_t dteSpeed;
    char modemType[33];
    char phoneNumber[33];
    char slipDestAddress[OPT_NAME_LEN];
    char slipHostAddress[OPT_NAME_LEN];
    char slipInterface[9];
    uint16_t scheduledRuns;
    uint16_t schedLogRetDays;
    uint32_t schedLogDisposition;
    uint16_t errorLogRetDays;
    uint32_t errorLogDisposition;
    char vr_config[OPT_DIR_LEN];
    char optFileName[OPT_PATH_LEN];
    void *errorList;
    int32_t ViewerBufferSize;
    uint32_t allLocal;
    uint32_t allLofs; // DOMAIN ALL-LOFS seen
    int32_t date_format;
    int32_t time_format;
    int32_t number_format;
    int16_t maxCmdRetries;
    int16_t retryPeriod;
    int16_t querySchedPeriod;
    char schedLogName[OPT_PATH_LEN];
    int32_t schedMode;
    int32_t tcpClientPortNum;
    char tcpClientAddr[OPT_NAME_LEN];
    char preScheduleCmd[OPT_PATH_LEN];
    char preNScheduleCmd[OPT_PATH_LEN];
    char postScheduleCmd[OPT_PATH_LEN];
    char postNScheduleCmd[OPT_PATH_LEN];
    uint32_t waitforPreCmd;
    uint32_t waitforPostCmd;
    uint32_t blockCmd;
    uint32_t S_preScheduleCmd;
    uint32_t S_postScheduleCmd;
    uint32_t S_waitforPreCmd;
    uint32_t S_waitforPostCmd;
    uint32_t S_PreCmd;
    uint32_t S_PostCmd;
    char booksCmd[OPT_PATH_LEN];
    optMcInfo archMC;
    optMcInfo dirMC;
    optMcInfo dirArchMC;
    uint32_t nwIgnoreCompress;
    uint32_t nwWaitOnError;
    void *nwPasswords;
    char *nwpwfile;
    uint32_t PromptOnScroll;
    int32_t NFStimeout;
    int32_t ScrollLines;
    uint32_t filterFS;
    char *FSTypes[3];
    int32_t ShortOptForm;
    int32_t checkThresholds;
    int32_t reconcileInterval;
    int32_t maxThresholdProc;
    int32_t maxReconcileProce;
    int32_t minRecallDaemons;
    int32_t maxRecallDaemons;
    int32_t migFileExpiration;
    int32_t mfsDevFd;
    int32_t mfsDevFd2;
    uint32_t migfsck;
    uint32_t kernelMessages;
    uint32_t restoreMigState;
    uint32_t skipKobServerACP;
    uint32_t skipNTPermissions;
    uint32_t skipNTSecurityCRC;
    int32_t maxTimeSlice;
    uint32_t bBackupReg;
    uint32_t bActivateKey;
    uint32_t bClusterNode;
    char *regBackupRootDir;
    char *regSaveRootDir;
    uint32_t bRunAsService;
    uint32_t bEventLogging;
    uint32_t bUseUNCNames;
    uint16_t commRestartDuration;
    uint16_t commRestartInterval;
    uint32_t recalldSlave;
    int32_t stubNotify;
    int32_t adminPromptNl;
    uint32_t bBackupEventLog;
    char *eventBackupRootDir;
    char *eventRestoreRootDir;
    // Fields of options without a dump name.
    int32_t allowWildcardCh;
    int32_t e2aObjName;
    int32_t fastQueryBackup;
    int32_t archSymLinkAsFile;
    char fromNode[OPT_NAME_LEN];
    char fromOwner[OPT_NAME_LEN];
    uint32_t editor;
    uint32_t guiTreeViewAfterBackup;
    int32_t httpPort;
    int32_t httpsPort;
    uint32_t minMigFileSize;
    uint32_t overlapRecall;
    uint16_t revokeRemoteAccess; // privilege classes allowed remote access: 1 ACCESS, 2 OWNER, 4 POLICY, 8 SYSTEM
    optionObject *owner;         // last member: the options object that owns the block
};

struct optionObject {
    clientOptions *optP;
    optSharedTable *shTabP;

    optionObject *(*new_optionObject)(cliType_t clientType, clientOptions *values);
    void (*delete_optionObject)(optionObject *object);
    int (*optGetClientType)(optionObject *object, uint32_t *out);
    int (*optSetClientType)(optionObject *object, int32_t clientType);
    int (*optSetClientTypeAny)(optionObject *object);
    int (*optGetEnvironmentType)(optionObject *object, uint32_t *out);
    int (*optGetValidMode)(optionObject *object, uint32_t *out);
    int (*optSetValidMode)(optionObject *object, uint32_t mode);
    clientOptions *(*optGetOptionP)(optionObject *object);
    optSharedTable *(*optGetShTabP)(optionObject *object);
    void *reserved;
    int (*optEnvVarInit)(optionObject *object);
    int (*optNwEnvVarInit)(optionObject *object, const char *name);
    void (*optDisplay)(optionObject *object);
    void (*optDispInclExclList)(optionObject *object, char *testPattern);
    void (*optPrintToScreen)(optionObject *object, uint16_t id, const char *value, uint32_t detailed);
    int (*optValidateOptionStr)(optionObject *object, const char *statement, uint32_t store, uint8_t source);
    int (*optValidateAnyOptionStr)(optionObject *object, const char *statement, uint32_t store, uint8_t source);
    int (*optValidateOption)(optionObject *object, char *valueText, char *token, uint32_t lineNumber, uint32_t store,
                             uint8_t source);
    void (*optSetVerifier)(optionObject *object, char *password);
    int (*optSetOptionDefaults)(optionObject *object, uint32_t full);
    FILE *(*optOpenUserOptionFile)(optionObject *object, char *path, const char *mode);
    FILE *(*optOpenSystemOptionFile)(optionObject *object, char *path, const char *mode);
    int (*optProcessOptions)(optionObject *object, uint32_t source, char *path, uint8_t sourceFlag, optError *error);
    int (*optAddIncludeExcludeEntry)(optionObject *object, uint32_t store, const char *pattern, uint8_t type,
                                     uint8_t scope);
    int (*optGetLocalFS)(optionObject *object);
    void (*optPrintPrivateData)(optionObject *object, FILE *stream);
    void (*optPrintOptions)(optionObject *object, FILE *stream);
    int (*optIsOptServerForced)(optionObject *object, uint16_t id, uint32_t *forced);
    int (*optApplyServerOption)(optionObject *object, uint16_t id, char *value, uint32_t forced);
    void (*optResetMethods)(optionObject *object);
    int (*optGetSourceEntry)(optionObject *object, uint16_t id, uint8_t *flags);
    int (*optAddDirExcludeEntry)(optionObject *object, const char *pattern);
    int (*optAddFsExcludeEntry)(optionObject *object, const char *pattern);
    int (*optCheckFsExclude)(optionObject *object, const char *fileSpaceName);
    int (*optCheckNodeName)(optionObject *object, const char *name);
    int (*optCheckUser)(optionObject *object);
    int (*optFSNotAllLocal)(optionObject *object, const char *name);
    int (*optRefreshLocal)(optionObject *object);
    void (*optTypeFreeOptions)(optionObject *object, uint8_t sourceMask);
    void (*optSetPreparsedClusterNode)(optionObject *object);
    void (*optSetPreparsedNodename)(optionObject *object);

    optPrivData *privP;
};

// The option error record of the file readers.
struct optError {
    char keyword[1024];
    char line[1024];
    char fileName[OPT_PATH_LEN];
    uint32_t lineNumber;
    uint32_t rc;
    optError *(*new_optError)();
    void (*delete_optError)(optError *record);
    void (*optErrorReset)(optError *record);
    void (*optErrorLog)(optError *record);
};

// The options object of the process.
extern optionObject *optionObjectP;

optionObject *new_optionObject(cliType_t clientType, clientOptions *values);
// Whether the node name came from a NODENAME option of the user's rather than from the machine name: the sign-on
// then neither replaces nor offers to change it. False for a null object.
bool optNodeNameGiven(const optionObject *object);
void optSetNodeNameGiven(optionObject *object, bool given);
void delete_optionObject(optionObject *object);
void optResetMethods(optionObject *object);
int optPrivateDataInitialize(optionObject *object, int32_t clientType);
int optSetOptionDefaults(optionObject *object, uint32_t full);
int optGetClientType(optionObject *object, uint32_t *out);
int optSetClientType(optionObject *object, int32_t clientType);
int optSetClientTypeAny(optionObject *object);
int optGetEnvironmentType(optionObject *object, uint32_t *out);
int optGetValidMode(optionObject *object, uint32_t *out);
int optSetValidMode(optionObject *object, uint32_t mode);
clientOptions *optGetOptionP(optionObject *object);
optSharedTable *optGetShTabP(optionObject *object);
optionObject *optGetThreadOptionObjectP();
clientOptions *optGetThreadOptionP();
void optSetPreparsedNodename(optionObject *object);
void optSetPreparsedClusterNode(optionObject *object);
// Per-option source flags -> 1 with the flags written, 0 when they cannot be read.
int optGetSourceEntry(optionObject *object, uint16_t id, uint8_t *flags);
// -> 0 with *forced 1 when the server forced the option, else 0; 109 without object; 400 for an id >= 999.
int optIsOptServerForced(optionObject *object, uint16_t id, uint32_t *forced);
// True when object, private data and values block are all present.
bool optObjectUsable(const optionObject *object);
// The value field of a row inside a values block, or null for a row without a field.
void *optFieldP(clientOptions *values, const optionTableEntry *row);

optError *new_optError();
void delete_optError(optError *record);
void optErrorReset(optError *record);
void optErrorLog(optError *record);

// Frees what the values block owns (lists and allocated texts) and empties those fields.
void optFreeOptions(optionObject *object);
// Frees a management-class list built on the heap: each class with its backup and archive copy groups (each with
// its name and destination), its name, description and third text, and the class itself. Null is ignored.
void optFreePMMgmtClass(pmMgmtClass *list);
