// The progress snapshots of the window client: the running figures of one backup, archive or archive-delete
// run (DcgBackupStatus) and of one restore or retrieve run (DcgRestoreStatus), which the statistics objects
// keep and hand, by value and with a mask of the fields that changed, through the activity controller to the
// progress windows; and the record of one failed object that both collect. Times are microseconds, byte
// counts 64-bit; the elapsed clock keeps only its hour, minute and second bytes (hours wrap at 256).
#pragma once
#include "client/comgui/dcgtree.h"
#include "common/ut/nfdate.h"
#include "common/ut/vruint64.h"
#include <cstdint>

struct LinkedList_t;

// One object that failed, allocated in the failed pool of its snapshot with both texts.
struct FailedObjInfo {
    uint32_t guiMessage; // the message the return code maps to
    char *reason;        // that message's text
    char *objectName;    // the object's full name
};

constexpr unsigned DCG_STATUS_NAME_SIZE = 1024;
constexpr unsigned DCG_STATUS_FILE_SIZE = 257;

struct DcgBackupStatus {
    cliFuncState_t operation; // 2 backup, 3 archive, 4 archive delete
    uint32_t inspected;
    uint32_t expired;
    uint32_t backedUp;
    uint32_t failed;          // excluded objects are not counted
    LinkedList_t *failedList; // of FailedObjInfo; null until the first failure
    int32_t failedPool;       // -1 while there is none
    uint32_t deleted;
    uint32_t rebound;
    uint32_t updated;
    nfDate elapsedClock; // hour, minute, second of the run's time
    double elapsed;
    double transferTime;
    vrUint64_t bytesTransferred;
    vrUint64_t objectSize;
    vrUint64_t bytesAfterCompression;
    vrUint64_t bytesBeforeCompression;
    char fileSpace[DCG_STATUS_NAME_SIZE];
    char path[DCG_STATUS_NAME_SIZE];
    char fileName[DCG_STATUS_FILE_SIZE];
    char lastError[501];
    char statusText[3586];
    uint32_t objectPercent;
    int32_t compression; // 100 minus the share of the compressed bytes, in per cent
};

// The fields of a backup snapshot that a mask names.
enum : unsigned int {
    BS_INSPECTED = 0x1,
    BS_EXPIRED = 0x2,
    BS_BACKED_UP = 0x4,
    BS_FAILED = 0x8, // and whether the failed list can be opened
    BS_ELAPSED = 0x20,
    BS_FILE_SPACE = 0x40, // the small window's object line
    BS_PATH = 0x80,       // file space and path
    BS_FILE_NAME = 0x100, // a new object started
    BS_OBJECT_SIZE = 0x200,
    BS_BYTES = 0x400,
    BS_RATES = 0x800,
    BS_PERCENT_RESET = 0x1000,
    BS_PERCENT = 0x2000,
    BS_COMPRESSION = 0x4000,
    BS_LAST_ERROR = 0x8000,
    BS_STATUS_TEXT = 0x10000,
    BS_UPDATED = 0x20000,
    BS_REBOUND = 0x40000,
    BS_DELETED = 0x80000, // shown where the backed-up count stands
    // Every field: a window that has just been made shows the whole snapshot; the object's progress stays.
    BS_ALL = 0xFEFFF,
};

struct DcgRestoreStatus {
    cliFuncState_t operation; // 5 restore, 6 retrieve
    uint32_t processed;       // restored, skipped or failed
    uint32_t restored;
    uint32_t failed;
    LinkedList_t *failedList; // of FailedObjInfo; null until the first failure
    int32_t failedPool;       // -1 while there is none
    nfDate elapsedTime;
    double elapsed;
    double transferTime;
    vrUint64_t bytes;
    vrUint64_t objectSize;
    char fileSpace[DCG_STATUS_NAME_SIZE];
    char path[DCG_STATUS_NAME_SIZE];
    char name[DCG_STATUS_FILE_SIZE];
    char lastError[500];
    char statusText[3583];
    int32_t percent;
};

// The fields of a restore snapshot that a mask names.
enum : unsigned int {
    RS_PROCESSED = 0x1,
    RS_LAST_ERROR = 0x2,
    RS_RESTORED = 0x4,
    RS_FAILED = 0x8,
    RS_ELAPSED = 0x20,
    RS_FILE_SPACE = 0x40,
    RS_PATH = 0x80,
    RS_NAME = 0x100,
    RS_OBJECT_SIZE = 0x200,
    RS_BYTES = 0x400,
    RS_RATES = 0x800,
    RS_PERCENT_RESET = 0x1000,
    RS_PERCENT = 0x2000,
    RS_STATUS_TEXT = 0x4000,
    // Every field but the last error and the reset of the object's progress.
    RS_ALL = 0x6FFF,
};
