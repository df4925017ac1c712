// Operating-system services of the client runtime: the process-wide system information block, schedule
// commands run in a child process, terminal key polling, short delays and the translation of errno values of
// failed system calls into the client's return codes.
#pragma once
#include <cstdint>

struct psExtP_t;

// Size of the platform text, terminator included; the text itself holds at most 9 characters.
constexpr int PS_PLATFORM_TEXT_SIZE = 12;
constexpr int PS_PLATFORM_TEXT_MAX = 9;

struct vrSystemInfo_t {
    uint32_t initialized;                 // 1 once filled
    uint32_t dfsWord;                     // 0 here; 1 makes the directory exclusion use the DFS list for DFS objects
    uint32_t dfsSwitch;                   // likewise
    char platform[PS_PLATFORM_TEXT_SIZE]; // vendor, release and version, cut after 9 characters
    char **argv;                          // argument vector given at start-up
    psExtP_t *pswdAccess;                 // password-access record
    uint32_t reserved[5];
    char *identity; // the running program's path, then its directory
    // Together these mark a process that works under a user and group lent to it; such a process registers
    // no node. Nothing in the client core sets them.
    uint32_t borrowedUser;
    uint32_t borrowedGroup;
};

extern vrSystemInfo_t gosSystemInfo;

// The block, filled on the first call.
vrSystemInfo_t *vrGetSystemInfo();

// Start-up: records the argument vector, finds the program's path (psWhoAmI) and, when that succeeds, makes
// the password-access record from it -> psWhoAmI's code.
int psInitialization(char **argumentVector);
// Clean-up: frees the identity and the password-access record and clears both fields -> 0.
int psUnInitialization();
// Exit clean-up of a process: the clean-up a layer above installed (the status helper with its shared memory
// and semaphores, common/fs/vrkstatc.h), then psUnInitialization, whose result it returns.
int psCleanUpatExit();
// Installs the clean-up that psCleanUpatExit runs first; null removes it.
void psSetExitCleanUp(void (*cleanUp)());

// Return code when no child could be created, and the exit status of a child whose shell did not start.
constexpr int PS_CMD_NO_CHILD = 901;
constexpr int PS_CMD_NO_SHELL = 902;

// Runs command with "/bin/sh -c". wait != 0: -> the child's wait status (-1 when it could not be collected);
// wait == 0: -> 0 at once, the SIGCHLD handler collects the child. 901 when no child could be created.
int psCmdExecute(const char *command, uint32_t wait);

// SIGCHLD handler of commands run without waiting (the process-wide child reaper).
void DeadSchedChild(int signal);

// 1 when a key was read from the terminal into *keyOut, else 0 (background process, no terminal, no key).
int psKeyhit(char *keyOut);
// The next key typed on the terminal (polls once a second).
char psGetkey();

// -> sleep's result.
unsigned psSuspendCPU(uint32_t seconds);
// Waits the given microseconds with a one-shot real-time timer -> 0, or -1 when the timer cannot be set.
int psDelay(uint32_t microseconds);

// errno of the failed call callName -> client return code (131 for an errno without a code of its own).
int TransErrno(int errnoValue, const char *callName);
