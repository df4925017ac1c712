// Process frame of vrkc: the control block that the parser fills and every command handler reads, the run
// statistics of the current command, start-up, the command loop for batch, LOOP and macro input, the
// dispatcher from command id to handler, the scheduler's way back into the dispatcher, and the two shut-down
// paths (orderly end and interrupt), which share one flag so that the teardown runs once.
#pragma once
#include "common/ut/nfdate.h"
#include "common/ut/vruint64.h"
#include <cstdint>
#include <cstdio>

struct Sess_o;
struct corrSTable_t;
struct clEditor_t;
struct SchedObj;
struct vrTimer_t;

// Command ids of the command table; 98 is a line that begins with ESC, 0 nothing parsed.
enum : int32_t {
    CMD_NONE = 0,
    CMD_ARCHIVE = 1,
    CMD_HELP = 2,
    CMD_INCREMENTAL = 3,
    CMD_RESTORE = 4,
    CMD_RETRIEVE = 5,
    CMD_SELECTIVE = 6,
    CMD_QUERY = 7,
    CMD_LOOP = 9,
    CMD_DELETE = 10,
    CMD_SET = 11,
    CMD_SCHEDULE = 12,
    CMD_MACRO = 24,
    CMD_CANCEL = 32,
    CMD_RESTART = 33,
    CMD_ESCAPE = 98,
    CMD_QUIT = 99,
};
// Sub-command ids of QUERY, DELETE, SET, CANCEL and RESTART.
enum : int32_t {
    SUB_ACCESS = 1,
    SUB_ARCHIVE = 2,
    SUB_BACKUP = 3,
    SUB_FILESPACE = 4,
    SUB_MGMTCLASS = 5,
    SUB_OPTIONS = 6,
    SUB_PASSWORD = 7,
    SUB_RESTORE = 8,
    SUB_SCHEDULE = 9,
    SUB_TRACESTATUS = 10,
    SUB_SESSION = 11,
    SUB_INCLEXCL = 13,
    SUB_TSA = 14,
};

constexpr int CLC_MACRO_LEVELS = 10;
constexpr int CLC_LINE_SIZE = 2048;
constexpr int CLC_DESCRIPTION_SIZE = 255;
constexpr int CLC_NAME_SIZE = 65;

// The process record of vrkc, one for the whole run.
struct vrkcCB_t {
    corrSTable_t *fsTable;    // the server's file-space table
    int32_t loop;             // LOOP mode on
    int32_t noMorePaging;     // the user chose at a page prompt to go on without prompts
    int32_t verbose;          // the message level after parsing is VERBOSE
    int32_t operandSucceeded; // kept by the backup handlers and their progress output
    int32_t messagesReady;    // the message repository is open
    Sess_o *sess;
    int32_t cmd;
    int32_t subCmd;
    int32_t progressConstant; // 8
    clEditor_t *editor;
    int32_t cleanedUp;
    int32_t canPrintInCleanUp;
    uint16_t preservePath; // 0 NONE, 1 SUBTREE (start), 2 COMPLETE, 3 NOBASE
    char **operands;       // pointers into line
    char description[CLC_DESCRIPTION_SIZE];
    int32_t operandCount;
    int32_t operandCapacity;
    FILE *macroFiles[CLC_MACRO_LEVELS];
    FILE *input; // standard input or the innermost macro file
    int32_t macroNesting;
    char line[CLC_LINE_SIZE];
    nfDate fromDate; // date part from -FROMDATE, time part from -FROMTIME
    nfDate toDate;
    nfDate pitDate;
    char nodeName[CLC_NAME_SIZE];
    char ownerName[CLC_NAME_SIZE];
    int32_t inactive, dirsOnly, filesOnly, latest, pick;
    int32_t restart;
    int32_t detail;
    char traceSelector; // 'e' -ON, 'f' -OFF, 'g' -ALL and by default
    int32_t fromDateGiven, toDateGiven, pitDateGiven;
    int32_t ifNewer, deleteFiles, incrByDate, volInformation, noPrompt;
    SchedObj *scheduler;
    int (*sleepCallback)(int code, vrTimer_t *timer, void *context);
    void *sleepCallbackArg;
    int32_t stdoutRedirected;
    int32_t screenRows;
    int32_t screenColumns;
};

// Counters of the current command.
struct vrkcStat_t {
    double transferTime; // microseconds spent moving object data
    double elapsedTime;  // not filled; the display computes its own
    uint32_t inspected;
    uint32_t backedUp; // backed up or archived
    uint32_t restored; // restored or retrieved
    uint32_t updated;
    uint32_t expired; // expired or deleted
    uint32_t rebound;
    uint32_t failed;
    vrUint64_t bytes;       // object bytes sent or received
    vrUint64_t bytesBefore; // committed sizes before compression
    vrUint64_t bytesAfter;  // committed sizes as sent
    int32_t startSec, startUsec;
    int32_t endSec, endUsec;
};

extern vrkcCB_t vrkcCB;
extern vrkcStat_t vrkcStatVar;

int vrcmain(int argc, char **argv);
// Start-up -> 0; every failure ends the process with its exit code.
int vrcInit(int argc, char **argv);
// Runs the parsed command, then, in LOOP mode or while a macro is open, every further command -> the return
// code of the last one.
int vrcLoop(int argc, char **argv);
// Runs the command of cb -> the handler's code as a 16-bit value, 0 for the commands handled here.
int DoFunc(vrkcCB_t *cb);
// The scheduler's command callback: parses and runs one scheduled command line (and a macro it opens).
int schCallBack(char *command);
Sess_o *GetSessionAddress();
void ClearStats();
void DispInsertStats(vrkcStat_t stats, Sess_o *sess, int32_t cmd);
void DispRestoreStats(vrkcStat_t stats, Sess_o *sess, int32_t cmd);
void LoopCleanUp();
void VrcNormalCleanUp(vrkcCB_t *cb);
void CleanUp(int sig);
[[noreturn]] void OutOfMemory(int sourceLine);
void InitVrkcCB(vrkcCB_t *cb);
