// Restore execution: a built restore list brought back in the server's restore order, in retrieve transactions
// of as many objects as the server and TXNBYTELIMIT allow, each object's data handed to the restored-object
// output; a batch that fails for one object's reason done again one object at a time; symbolic links recreated
// from their link text; the other names of a hard-linked file made as links of the first one restored; the
// session reopened after a communication failure. Also the deletion of listed archive copies on the server and
// the discard of a list that will not be run. Every event goes to the restore callback.
#pragma once
#include "common/ba/barc.h"
#include "common/ba/restlist.h"
#include "common/ba/restobj.h"
#include "common/ba/txnblock.h"
#include <cstdint>

struct fileSpec_t;

// Codes of the executor beyond the shared ones: RP_RC_* (barc.h).
// Objects without data after which the run ends.
constexpr int RP_UNAVAILABLE_LIMIT = 21;

// Runs the whole list -> 0, or the run's result. Raises code 1 before the first batch and code 9 at the end
// (not after an abort at code 1). The list is discarded afterwards; 113 while the object is busy.
int rpDoIt(RestoreObj *ro, restSpec_t *spec);
// Deletes the listed archive copies on the server through a transaction list whose events go to the backup
// callback -> 0 or the failure; the list is discarded afterwards; 113 while the object is busy.
int rpDoArDel(RestoreObj *ro, restSpec_t *spec, baCallback_t callback, void *callerData);
// Discards the list -> 0, or 113 while the object is busy.
int rpAbort(RestoreObj *ro, restSpec_t *spec);
// Restores one object described by the arguments, without a list -> its result.
int rpOneFile(RestoreObj *ro, restSpec_t *spec, uint32_t fsID, const char *srvPath, const char *srvName,
              const char *targetFs, const char *targetPath, const char *targetName, const Attrib *attr,
              vrUint64_t objId);

// Restores one entry in a transaction of its own, with its prompts -> 0 (restored, skipped or reported), 143 or
// 907 to try it again, or a code that ends the run.
int ProcessFile(RestoreObj *ro, restSpec_t *spec, restEntry_t *entry);
// A media wait reported with code: asked through code 8 when the media-wait mode says so -> 907 to try again
// waiting for the volume, 144 to pass over the object, 101, or the callback's answer.
int HandleMediaWaitCallBack(RestoreObj *ro, int code);
// Fills the callback record for an entry; its target is the specification's destination.
void SetupCallback(RestoreObj *ro, restSpec_t *spec, restEntry_t *entry);
// A new specification of the entry's target with the naming attributes of the destination (or the source), or
// null.
fileSpec_t *getDestFileSpec(restSpec_t *spec, restEntry_t *entry);
// The return code of a link that could not be made, from the errno of the failed call.
int rpLinkErrno(int e);
// Makes link name in dirFd with text, under the permissions mode & 0777 -> the system call's result with its
// errno kept.
int rpCreateSymlink(const char *text, int dirFd, const char *name, uint32_t mode);
