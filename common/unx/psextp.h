// Program identity and rights: the running program's own path, the password-access record (the rights the
// program started with and whether it may handle the node's stored password itself), and the raising and
// dropping of the program owner's rights around access to the password file.
#pragma once
#include <cstdint>
#include <sys/types.h>

struct psExtP_t {
    uid_t savedruid;         // real user id at start
    uid_t savedFileuid;      // owner of the program file
    gid_t savedFilegid;      // group of the program file
    uint32_t nestCount;      // nesting count of raised rights
    uint32_t setFileUID;     // the program runs set-user-id
    uint32_t needSwitchUID;  // rights must be switched around file access
    uint32_t pswdAuthorized; // may read and store the node's password without the trusted agent
};

// Longest program path handled, terminator excluded.
constexpr int PS_PATH_MAX = 1023;

// The running program's full path as a heap copy in *pathOut -> 0, or -1 when it cannot be found. An empty
// name answers 0 and leaves *pathOut alone.
int psWhoAmI(const char *programName, char **pathOut);

// The password-access record of this process (heap; null when memory runs out). Drops the effective user to
// the real user for a set-user-id program, and cuts programPath after its last "/" so that it holds the
// program's directory.
psExtP_t *psExtPConstructor(char *programPath);

// The record's pswdAuthorized, 0 without a record; psSetpswdA sets it to 1.
int psGetpswdA();
void psSetpswdA();

// Switch the effective user to the program owner and back, nesting -> 1 when this call switched, else 0.
int psExtPEnable();
int psExtPDisable();

// The effective user id, which the file layer asks for with every object it writes: read from the system once
// and kept; the switches above, the only place the process changes it, keep it in step.
uid_t psEffectiveUid();
