// Status calls of the file system layer and the client of the status helper vrkstat. Every stat, lstat and
// statvfs that may touch a network file system goes through vrkNFSsyscalls: with NFSTIMEOUT of 1 or more the
// call is handed to vrkstat through one System V shared-memory block and two semaphores and waited for at
// most NFSTIMEOUT seconds, so a hung mount stalls the helper and not the client. This header is the one
// definition of that block and protocol; helpers/vrkstat.cpp serves the other side of it.
#pragma once
#include <sys/stat.h>
#include <sys/sem.h>
#include <sys/types.h>
#include <cstddef>
#include <cstdint>

// Request kinds. Kind 4 is only a name in the trace: it is never sent to a helper, which would end on it.
enum : int { NFS_STATFS = 0, NFS_STATVFS = 1, NFS_STAT = 2, NFS_LSTAT = 3, NFS_FULLSTAT = 4 };

// path: the object; argument: handed on unused; result: a struct statvfs (kinds 0 and 1) or a struct stat
// (kinds 2 and 3). -> the call's result (0 or -1) with errno set as the direct call sets it. Through the
// helper, a call that takes longer than NFSTIMEOUT seconds, whose helper dies, or whose new helper does not
// report ready within NFSTIMEOUT seconds, gives -1 with errno ESTALE (the return-code mapping turns it into
// 171); the next call starts a new helper. Only a set-up that fails (no program, no block, a helper that cannot
// be run or ends at once) makes every later call direct. A path of 1024 bytes or more
// gives -1 with ENAMETOOLONG through the helper (its block holds 1023 characters).
int vrkNFSsyscalls(const char *path, uint32_t argument, void *result, int kind);
// The stat or lstat (kind 2 or 3) of the entry leaf of the directory open at dirFd, whose whole path is path:
// relative to the directory when the call would be made directly, through vrkNFSsyscalls with the path when
// the helper takes it. A directory scan uses it so that the system does not walk the whole path again for
// every entry.
int vrkNFSstatAt(int dirFd, const char *leaf, const char *path, struct stat *result, int kind);
// Whether vrkNFSstatAt makes its calls directly at present (no helper takes them).
bool vrkNFSStatsDirect();

// Ends a running helper and removes the shared block with its semaphore set. Also run at process exit
// (psCleanUpatExit).
void vrkcleanUpShared();

// The helper program's path into out (size bytes): the directory of the environment variable VRK_DIR when
// it is set and not empty (ignored in a set-user-id or set-group-id process), else "/usr/zoma/", then
// "vrkstat". -> 0 when the program file exists, -1 otherwise (also when the name does not fit).
int GetProgramPath(char *out, size_t size);

// Process id of the running helper, -1 when there is none; cleared when the helper ends.
extern volatile pid_t vrkstatPID;

// Semaphores of the set: ANSWER is 1 while a request (or the helper's start) is outstanding and 0 once the
// answer is in the block; REQUEST is 0 while a request waits for the helper and 1 while the helper is idle.
constexpr int VRKSTAT_SEM_ANSWER = 0;
constexpr int VRKSTAT_SEM_REQUEST = 1;
constexpr size_t VRKSTAT_RESULT_SIZE = 156;
constexpr size_t VRKSTAT_PATH_SIZE = 1024;

// The shared block, made by the client; native byte order, both processes run on the same machine.
struct vrkstatBlock_t {
    int32_t semId;             // semaphore set (-1 until it exists)
    int32_t kind;              // request kind 0 to 3
    uint32_t argument;         // the caller's argument, not used by the helper
    int32_t err;               // errno after the call (0 after a successful one)
    int32_t rc;                // the call's result (0 or -1); -1 also when the helper could not be started
    struct sembuf waitAnswer;  // semaphore ANSWER, operation 0: wait until it is 0
    struct sembuf waitRequest; // semaphore REQUEST, operation 0
    unsigned char result[VRKSTAT_RESULT_SIZE]; // struct statvfs or struct stat
    char path[VRKSTAT_PATH_SIZE];              // NUL-terminated
};

static_assert(sizeof(struct sembuf) == 6);
static_assert(offsetof(vrkstatBlock_t, semId) == 0 && offsetof(vrkstatBlock_t, kind) == 4 &&
              offsetof(vrkstatBlock_t, argument) == 8 && offsetof(vrkstatBlock_t, err) == 12 &&
              offsetof(vrkstatBlock_t, rc) == 16 && offsetof(vrkstatBlock_t, waitAnswer) == 20 &&
              offsetof(vrkstatBlock_t, waitRequest) == 26 && offsetof(vrkstatBlock_t, result) == 32 &&
              offsetof(vrkstatBlock_t, path) == 188);
static_assert(sizeof(vrkstatBlock_t) == 1212);

// Sets one semaphore of the set to value -> semctl's result (0, or -1 with errno).
int vrkstatSetSemaphore(int semId, int number, int value);
