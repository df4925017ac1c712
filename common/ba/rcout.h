// Restored-object output: the object data a restore or retrieve receives written into local objects through the
// object data stream (expanded first when it arrives compressed), empty files and directories made without
// data, the times of parent directories put back, the replace, access and disk-full prompts asked through the
// restore callback, and the choice of the directories a restore needs under the preserve-path rules.
#pragma once
#include "common/ba/barc.h"
#include "common/ba/restobj.h"
#include "common/fio/fioattr.h"
#include "common/fio/fiosafe.h"
#include <cstdint>
#include <sys/time.h>

struct fileSpec_t;
struct fioHandle_t;

constexpr uint32_t RC_LINK_NAME_SIZE = 1300;

// Codes the output reports beyond the shared ones: RC_EXISTS and RC_DISK_FULL (common/ut/vrkrc.h).

// The receive state of one restore or retrieve run, shared with the receive loops that fill the verb fields.
struct RestData {
    unsigned char *verbBuf;    // the session's verb buffer: data verbs with the 4-byte header
    unsigned char *extVerbBuf; // the same buffer, for verbs with the 12-byte header
    uint32_t extended;         // the current verb has the extended header
    uint32_t verbLen;          // the current verb's total length
    uint32_t hdrLen;           // its header length, 4 or 12
    struct timeval recvStart;  // taken by the receive loop around the verb
    struct timeval recvEnd;
    double elapsed;      // microseconds between the two
    uint8_t firstByte;   // 1 while the object's first data byte (the compression indicator) is due
    uint32_t compressed; // the object's data arrive as the LZW stream
    uint32_t inputDone;  // set by the receive loop at the end of a compressed object
    uint32_t expandLen;  // the expansion's last output length
    int expandState;     // and its state
    Attrib attr;         // the object's attributes, from the server's record
    fioHandle_t *handle; // null while no object is open
    Attrib parentAttr;   // the destination's parent directory before anything was made in it
    fileSpec_t *parent;
    fileSpec_t *dest;         // the destination, owned by the receive loop
    uint32_t openNeeded;      // set by the receive loop when an object begins
    uint32_t accepting;       // the object's data are written; clear: the loop drops them
    uint32_t skipped;         // the user or the rules chose to skip the object
    uint32_t errorReported;   // the object's failure has been reported through the callback
    uint32_t objectFailed;    // the object failed and that was told through the callback: the object is
                              // done with, the run goes on
    uint32_t restart;         // of the restore specification
    uint32_t callbacksOn;     // events reach the restore callback
    uint64_t written;         // bytes handed to the open destination
    int dirFd;                // the destination's directory, reached without following links; -1 when none
    uint32_t dirCached;       // dirFd is the directory cache's: not closed here
    fioDirCache_t *dirs;      // the restore's directory cache; null: every directory walked afresh
    fioTemp_t temp;           // the object is written as this temporary object there until it is complete
    uint32_t replaceOnCommit; // the complete object may take the place of an existing one
    fileSpec_t *linkSpec;     // hard-link specification and name of the receive loops
    char linkName[RC_LINK_NAME_SIZE];
};

// Prepares the state for a run: clears the per-object fields, takes the session's verb buffer and the
// specification's restart flag and replace mode, and switches the callbacks on.
void rcSetupRestData(RestoreObj *ro, restSpec_t *spec, RestData *rd);
// The overwrite state from the replace mode: replace all -> overwrite, replace all including objects whose
// access was denied -> overwrite after making them writable, anything else -> check.
void rcSetOverWrite(restSpec_t *spec);

// Where the destination dest of an object lies: its path checked against the directory the restore writes below
// (the destination the user named, else the object's file space), and its directory reached from there without
// following a link, missing directories made. -> 0 with *dirFd open (the caller closes it) and *leaf the name
// inside dest; RC_UNSAFE_NAME for a name that would leave that directory or a directory on the way that is a
// link; 128 for a path too long; or the code of the walk.
int rcOpenTargetDir(const restSpec_t *spec, fileSpec_t *dest, int *dirFd, const char **leaf);
// The name checks of rcOpenTargetDir alone, touching nothing -> 0, or RC_UNSAFE_NAME.
int rcCheckTargetName(const restSpec_t *spec, const fileSpec_t *dest);
// Opens the destination for the object's data by the overwrite state: a directory is made, any other object is
// written under a temporary name beside the destination and put in its place by rcCloseFileHandle. -> the
// open's code; 108 when the destination exists and the state is check.
int rcOpenForRestore(RestoreObj *ro, restSpec_t *spec, RestData *rd);
// Writes the data of the verb the receive loop holds (or, with inputDone, what the expander still holds),
// opening the destination first when the object has just begun -> 0, or the code that ends the object's
// restore. A destination this call or an earlier one opened is closed and deleted whenever the result is not 0,
// so that no partly written object is left behind. A destination that could not be made (its directory gone or
// unusable, say) has been reported through the callback when its code is returned, and objectFailed is set: it
// ends the object, not the run.
int rcWriteFile(RestoreObj *ro, restSpec_t *spec, RestData *rd);
// Makes an object that has no data (an empty file, a directory, a special file) with its attributes -> 140,
// or a code.
int rcCreateZeroLengthFile(RestoreObj *ro, restSpec_t *spec, RestData *rd);
// Completes the open destination: closes it (its owner, mode and times are applied then) and puts it in place
// of the target -> the code of the close or of the rename (108 when an object appeared at the target while the
// state was check); 0 when none is open. Whatever fails, the target is left as it was.
int rcCloseFileHandle(RestData *rd);
// Closes and removes a partly written destination, leaving the target as it was, and stops taking the object's
// data.
void rcDiscardOutput(RestData *rd);
// Remembers the destination's parent directory with its attributes, putting back the times of the previous
// one when the destination moved to another directory -> 0, or 102.
int rcSetupParentFileSpec(RestData *rd);

// The destination exists (code 5): 0 to write it (replace, or replace all from now on), 159 to skip it (skip,
// skip all from now on, any other answer), 101 to stop.
int rcHandleFileExistsCallBack(RestoreObj *ro, restSpec_t *spec, RestData *rd);
// Access to the destination was denied (code 7): 143 to try again after making it writable (retry, or force
// all from now on), 159 to skip it (continue, skip, skip all from now on), 101 to stop, else the answer.
int rcHandleAccessCallBack(RestoreObj *ro, restSpec_t *spec, RestData *rd);
// The disk is full (code 6): 143 to try again, 111 as answered, 159 when the partial object was deleted on a
// skip, 101 to stop, else 144.
int rcHandleDiskFullCallBack(RestoreObj *ro, restSpec_t *spec, RestData *rd);
// The re-open callback of a restore (argument: the restore object): raises codes 20 to 24 for steps 1 to 5
// with the time text kept in the callback record -> the callback's answer; 140 for any other step.
int rcHandleReopenCallBack(Sess_o *sess, int step, void *restoreObj, const char *timeText);

// Whether a restore needs the directory dir (server path hl, name ll) under the preserve-path rules.
bool rcIsDirectoryNeeded(const restSpec_t *spec, int topLevel, const fileSpec_t *dir, const char *hl, const char *ll);
