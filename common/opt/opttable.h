// The option table and its keyword vocabulary: one constant row per option (where its value lives in
// clientOptions, its type, environments, client programs, sources, rule, transform and callback), the keyword
// rows with their minimum abbreviations, and the LANGUAGE and COMMMETHOD vocabularies.
#pragma once
#include <cstddef>
#include <cstdint>

struct optionObject;
struct optionTableEntry;

// Option ids. Every per-option array has OPT_ID_LIMIT entries indexed by id; OPT_END is the end row of both
// tables and the answer for a keyword that names no row.
enum : uint16_t {
    OPT_ADMINPROMPTNL = 121,
    OPT_ARCHIVESERVER = 123,
    OPT_AUTOMOUNT = 124,
    OPT_BACKUPSERVER = 132,
    OPT_BOOKS = 133,
    OPT_CHANGINGRETRIES = 141,
    OPT_CHECKTHRESHOLDS = 142,
    OPT_CLIENTUSE = 143,
    OPT_COMMMETHOD = 144,
    OPT_COMMRESTARTDURATION = 145,
    OPT_COMMRESTARTINTERVAL = 146,
    OPT_COMPRESSALWAYS = 148,
    OPT_COMPRESSION = 149,
    OPT_CONFIRMBTWDATAVERB = 150,
    OPT_CONFIRMFILESIZE = 151,
    OPT_CPICBUFFERSIZE = 152,
    OPT_CPICMODENAME = 153,
    OPT_DATEFORMAT = 161,
    OPT_DEFAULTSERVER = 162,
    OPT_DIRMC = 166,
    OPT_DOMAIN = 167,
    OPT_DOTDIRCHECK = 168,
    OPT_VRKCDEFAULTCOMMAND = 169,
    OPT_EDITOR = 181,
    OPT_ENDTXNWAIT = 182,
    OPT_ERRORLOGNAME = 183,
    OPT_ERRORLOGRETENTION = 184,
    OPT_ERRORPROG = 185,
    OPT_EVENTLOGGING = 186,
    OPT_EXCLUDE = 187,
    OPT_EXCLUDE_BACKUP = 188,
    OPT_EXCLUDE_DIR = 189,
    OPT_EXCLUDE_FILE = 190,
    OPT_EXCLUDE_FILE_BACKUP = 191,
    OPT_EXCLUDE_FILE_SPACEMGMT = 192,
    OPT_EXCLUDE_FS = 193,
    OPT_EXCLUDE_SPACEMGMT = 194,
    OPT_FILESPACE = 201,
    OPT_FOLLOWSYMBOLIC = 203,
    OPT_FSTYPES = 204,
    OPT_ARCHSYMLINKASFILE = 205,
    OPT_GROUPS = 211,
    OPT_GUIFILESYSINFO = 212,
    OPT_GUITREEVIEWAFTERBACKUP = 213,
    OPT_INCLEXCL = 222,
    OPT_INCLUDE = 223,
    OPT_INCLUDE_FILE = 224,
    OPT_IPXBUFFERSIZE = 225,
    OPT_IPXSERVERADDRESS = 226,
    OPT_IPXSOCKET = 227,
    OPT_KERNELMESSAGES = 231,
    OPT_LANADAPTER = 241,
    OPT_LANGUAGE = 242,
    OPT_LOGO = 243,
    OPT_LARGECOMMBUFFERS = 244,
    OPT_MACHINENAME = 251,
    OPT_MAILPROG = 252,
    OPT_MAKESPARSEFILE = 253,
    OPT_MAXCMDRETRIES = 256,
    OPT_MAXRECALLDAEMONS = 257,
    OPT_MAXRECONCILEPROC = 258,
    OPT_MAXTHRESHOLDPROC = 259,
    OPT_MIGFILEEXPIRATION = 260,
    OPT_MIGRATESERVER = 261,
    OPT_MINRECALLDAEMONS = 262,
    OPT_MEMORYEFFICIENTBACKUP = 264,
    OPT_NAMEDPIPENAME = 271,
    OPT_NETBIOSBUFFERSIZE = 272,
    OPT_NETBIOSNAME = 273,
    OPT_NETBIOSSERVERNAME = 274,
    OPT_NETBIOSTIMEOUT = 275,
    OPT_NODENAME = 276,
    OPT_NUMBERFORMAT = 277,
    OPT_NWUSER = 279,
    OPT_NFSTIMEOUT = 282,
    OPT_OPTIONFORMAT = 291,
    OPT_OPTFILE = 292,
    OPT_PARTNERLUNAME = 301,
    OPT_PASSWORD = 302,
    OPT_PASSWORDACCESS = 303,
    OPT_PASSWORDDIR = 304,
    OPT_POSTNSCHEDULECMD = 306,
    OPT_POSTSCHEDULECMD = 307,
    OPT_PRENSCHEDULECMD = 308,
    OPT_PRESCHEDULECMD = 309,
    OPT_PROCESSORUTILIZATION = 310,
    OPT_QUERYSCHEDPERIOD = 321,
    OPT_QUIET = 322,
    OPT_RECONCILEINTERVAL = 331,
    OPT_REPLACE = 334,
    OPT_RETRYPERIOD = 336,
    OPT_SCHEDCOMPLETEACTION = 341,
    OPT_SCHEDLOGNAME = 342,
    OPT_SCHEDLOGRETENTION = 343,
    OPT_SCHEDMODE = 344,
    OPT_SCHEDRUNS = 345,
    OPT_SCROLLLINES = 346,
    OPT_SCROLLPROMPT = 347,
    OPT_SERVERNAME = 348,
    OPT_SHMPORT = 349,
    OPT_SHMQUEUENAME = 350,
    OPT_SLOWINCREMENTAL = 355,
    OPT_SUBDIR = 356,
    OPT_SYMBOLICDESTINATION = 357,
    OPT_TAPEPROMPT = 361,
    OPT_TCPBUFFSIZE = 362,
    OPT_TCPCLIENTADDRESS = 363,
    OPT_TCPCLIENTPORT = 364,
    OPT_TCPDEBUG = 365,
    OPT_TCPPORT = 367,
    OPT_TCPSERVERADDRESS = 368,
    OPT_TCPWINDOWSIZE = 369,
    OPT_TESTFLAGS = 370,
    OPT_TFLAGS = 371,
    OPT_TIMEFORMAT = 372,
    OPT_TPNAME = 373,
    OPT_TRACEFILE = 374,
    OPT_TRACEFLAGS = 375,
    OPT_TRACEMAX = 376,
    OPT_TXNBYTELIMIT = 377,
    OPT_USELARGEBUFFERS = 381,
    OPT_USERS = 382,
    OPT_USEUNCNAMES = 383,
    OPT_VERBOSE = 391,
    OPT_VIRTUALMOUNTPOINT = 393,
    OPT_VIRTUALROOTUSER = 394,
    OPT_VIRTUALNODENAME = 395,
    // Command-only keywords of the command-line client's parser.
    OPT_CMD_ALL = 401,
    OPT_CMD_ARCHMC = 402,
    OPT_CMD_DELETEFILES = 403,
    OPT_CMD_DESCRIPTION = 404,
    OPT_CMD_DETAIL = 405,
    OPT_CMD_DIRSONLY = 406,
    OPT_CMD_FILESONLY = 407,
    OPT_CMD_FROMDATE = 408,
    OPT_FROMNODE = 409,
    OPT_FROMOWNER = 410,
    OPT_CMD_FROMTIME = 411,
    OPT_CMD_IFNEWER = 412,
    OPT_CMD_INACTIVE = 413,
    OPT_CMD_INCRBYDATE = 414,
    OPT_CMD_LATEST = 415,
    OPT_CMD_NOPROMPT = 416,
    OPT_CMD_NOTRACE = 417,
    OPT_CMD_OFF = 418,
    OPT_CMD_ON = 419,
    OPT_CMD_PICK = 420,
    OPT_CMD_PRESERVEPATH = 421,
    OPT_CMD_422 = 422,
    OPT_CMD_TODATE = 423,
    OPT_CMD_TOTIME = 424,
    OPT_CMD_VOLINFORMATION = 425,
    OPT_CMD_PITDATE = 426,
    OPT_CMD_PITTIME = 427,
    OPT_MINMIGFILESIZE = 431,
    OPT_OVERLAPRECALL = 432,
    OPT_HTTPPORT = 433,
    OPT_HTTPSPORT = 434,
    OPT_REVOKEREMOTEACCESS = 435,
    OPT_FASTQUERYBACKUP = 436,
    OPT_ALLOWWILDCARDCH = 437,
    OPT_E2AOBJNAME = 439,
    OPT_END = 999,
    OPT_ID_LIMIT = 1000,
};

// Value types of a row.
enum optValueType_t : uint32_t {
    vrInt8Type = 0,
    vrUint8Type = 1,
    vrInt16Type = 2,
    vrUint16Type = 3,
    vrInt32Type = 4,
    vrUint32Type = 5,
    vrBoolType = 6,
    charType = 7,
    uCharType = 8,
    charPtrType = 9,
    OptInclExclPtrType = 10,
    FSnameEntryPtrType = 11,
    DomainEntryPtrType = 12,
    OptDirExclPtrType = 13,
    enumType = 14,
    OptionErrorNodePtrType = 15,
    pmMgmtClassPtrType = 16,
    nwPasswordEntryPtrType = 17,
    optValueTypeCount = 18
};

// Validation rules.
enum optRule_t : uint32_t {
    ruleNone = 0,
    ruleToggle = 1,
    ruleNotNull = 2,
    ruleStringLength = 3,
    ruleIsDigit = 4,
    ruleMinMax = 6,
    ruleDefMinMax = 7,
    ruleQuotedStringLength = 8,
    ruleAlphaNumeric = 9,
    ruleAbsolutePath = 10,
    ruleFunction = 11,
    ruleDialMode = 12,
    ruleCommMethod = 13,
    ruleFormat = 14,
    ruleIpxAddress = 15,
    ruleIpxSocket = 16,
    ruleHostCommand = 17,
    ruleTcpBufferSize = 18,
    rulePasswordAccess = 19,
    ruleIncludeExclude = 20,
    ruleShortOptForm = 21,
    ruleAllLocal = 23,
    ruleErrorLogName = 24,
    ruleOptFile = 25,
    ruleLast = 26
};

// Transformations applied when a value is stored.
enum optTransform_t : uint32_t {
    transformNone = 0,
    transformBaudRate = 1,
    transformDialMode = 2,
    transformFileSize = 3,
    transformKilobyteToByte = 4,
    transformModeName = 5,
    transformFullSpace = 6,
    transformTcpWindowSize = 7,
    transformReplace = 8,
    transformScheduleCmd = 9,
    transformNoUpper = 10,
    transformTraceFileLength = 11,
    transformDateFormat = 12,
    transformNumberFormat = 13,
    transformTimeFormat = 14,
    transformPhoneNumber = 15,
    transformQuietVerbose = 16,
    transformSchedCompleteAction = 17,
    transformSchedMode = 18,
    transformTestFlag = 19,
    transformTraceFlag = 20,
    transformTraceFile = 21,
    transformErrorLog = 22,
    transformNwIgnoreCompressBit = 24,
    transformLast = 25
};

// Client programs (cliType_t) and their bits in a row's client-type mask.
enum cliType_t : int32_t {
    CLIENT_BACKUP = 0,
    CLIENT_ADMIN = 1,
    CLIENT_GUIBACKUP = 2,
    CLIENT_GUIADMIN = 3,
    CLIENT_GUISCHED = 4,
    CLIENT_API = 5,
    CLIENT_SPACEMGT = 6,
    CLIENT_DICAD = 7,
    CLIENT_DIAGENT = 8
};
enum : uint16_t {
    CLI_B = 0x001,
    CLI_A = 0x002,
    CLI_G = 0x004,
    CLI_g = 0x008,
    CLI_S = 0x010,
    CLI_M = 0x020,
    CLI_P = 0x040,
    CLI_D = 0x080,
    CLI_E = 0x100,
    CLIENT_ANY = 0xFFFF
};
// The client-type bit of a cliType_t value, 0 for a value outside 0..8.
uint16_t optClientTypeBit(int32_t clientType);

// Option sources (valid modes).
enum : uint8_t {
    VALID_COMBINED = 0x01,
    VALID_SYSTEM = 0x02,
    VALID_USER = 0x04,
    VALID_INCLEXCL = 0x08,
    VALID_DFSINCLEXCL = 0x10,
    VALID_ANY = 0xFF
};

// Environment word of this platform and the bits the option code tests.
enum : uint32_t {
    ENV_PLATFORM = 0x10,
    ENV_LARGEBUFFERS = 0x04000000,
    ENV_THIS_PLATFORM = ENV_PLATFORM | ENV_LARGEBUFFERS,
    ENV_ANY = 0xFFFFFFFF,
    ENV_KEEPTEXT = 0x20000,
    ENV_CASEBLIND = 0x24c,
    ENV_DFS = 0x20000000,
    ENV_MBCS = 0x40000,
    ENV_NOLANGUAGE = 0x100000
};

// Value field of a row without a field of its own.
enum : uint32_t { OPT_NO_FIELD = 0xFFFFFFFF };

// The callback contract: (object, value text, token buffer of at least 1024 bytes holding the keyword on entry,
// line number, row, store flag, source byte) -> return code.
typedef int (*optCallBack_t)(optionObject *object, char *valueText, char *token, uint32_t lineNumber,
                             const optionTableEntry *row, uint32_t store, uint8_t source);

struct optionTableEntry {
    uint16_t id;
    uint32_t valueField;  // offset in clientOptions, or OPT_NO_FIELD
    uint32_t valueType;   // optValueType_t
    uint32_t arraySize;   // characters of a text field (zero included), elements of a pointer array, else 0
    uint32_t environment; // ENV_ANY or environment bits
    uint16_t clientType;  // CLIENT_ANY or CLI_ bits
    uint8_t validMode;    // VALID_ANY or VALID_ bits; 0 = never a statement
    uint32_t rule;        // optRule_t
    uint32_t parm1;
    uint32_t parm2;
    uint32_t transform; // optTransform_t
    optCallBack_t callBack;
};

struct optSharedOptionEntry {
    const char *keyword; // upper case
    uint16_t minLen;
    uint16_t id;
    uint16_t administered; // 1: the server may define this option
};

extern const optionTableEntry optionTable[];
extern const uint32_t optOptTableEntries; // rows, end row included
extern const optSharedOptionEntry optSharedOptionTable[];
extern const uint32_t optSharedOptionEntries; // rows, end row included

// LANGUAGE vocabulary.
struct optLangEntry {
    uint32_t id;
    char abbrev[27];
    char token[81];
};
enum : uint32_t { OPT_LANG_END = 11 };
extern const optLangEntry optLangTable[];

// COMMMETHOD vocabulary.
struct optCommMethodEntry {
    uint32_t index;
    uint32_t environment;
    char keyword[84];
    uint32_t minLen;
    uint32_t method;
    char displayName[84];
};
enum : uint32_t { OPT_COMM_END = 9, OPT_COMM_TCPIP = 1 };
extern const optCommMethodEntry optCommMethodTable[];

// The keyword table object: an index of rows by id, then its operations.
struct optSharedTable {
    const optSharedOptionEntry **index; // OPT_ID_LIMIT entries
    optSharedTable *(*new_optSharedTable)();
    void (*delete_optSharedTable)(optSharedTable *table);
    uint16_t (*optSTStringToId)(optSharedTable *table, const char *keyword);
    const optSharedOptionEntry *(*optSTGetEntry)(optSharedTable *table, uint16_t id);
    const char *(*optSTGetKeyWord)(optSharedTable *table, uint16_t id);
    uint16_t (*optSTGetMinLen)(optSharedTable *table, uint16_t id);
    uint16_t (*optSTGetAdministered)(optSharedTable *table, uint16_t id);
    int (*optSTAbbrev)(optSharedTable *table, const char *word, uint16_t id);
};

// Id of the first keyword row that the (upper-case) word abbreviates; OPT_END when none does.
uint16_t optGetOptionId(const char *keyword);

optSharedTable *new_optSharedTable();
void delete_optSharedTable(optSharedTable *table);
uint16_t optSTStringToId(optSharedTable *table, const char *keyword);
const optSharedOptionEntry *optSTGetEntry(optSharedTable *table, uint16_t id);
const char *optSTGetKeyWord(optSharedTable *table, uint16_t id);
uint16_t optSTGetMinLen(optSharedTable *table, uint16_t id);
uint16_t optSTGetAdministered(optSharedTable *table, uint16_t id);
int optSTAbbrev(optSharedTable *table, const char *word, uint16_t id);

// The option row of a keyword, or null.
const optionTableEntry *optGetOptionTableEntryP(optionObject *object, const char *keyword);
// The option row of an id (a linear search of the constant table), or null.
const optionTableEntry *optFindTableEntry(uint16_t id);

// Language token (lower-cased in place) to abbreviation (26-byte output) -> 0, 109 or 400.
int optLangToken2Abbrev(char *token, char *abbreviationOut, uint32_t acceptDefault);
// Language abbreviation (lower-cased in place) to its id -> 0, 109 or 400.
int optLangAbbrev2Radio(char *abbreviation, uint32_t *idOut, uint32_t acceptDefault);
