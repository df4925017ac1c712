// Objects a restore writes, reached from a directory the user named without following any symbolic link below
// it: names that come from the server checked component by component, a walk of directory descriptors that
// makes missing directories on the way, the existence and write checks of a target beside its descriptor, new
// objects made under a temporary name in their directory and put in place of the target only once complete,
// and owner, mode and times set through the descriptor.
#pragma once
#include "common/ut/vrktypes.h"
#include <cstdint>

struct Attrib;
struct fileSpec_t;
struct fioHandle_t;

// Room for a temporary name, its terminating zero included.
constexpr uint32_t FIO_TEMP_NAME_SIZE = 24;
// The prefix of every temporary name; a name that begins with it is left by an interrupted restore.
inline constexpr char FIO_TEMP_PREFIX[] = ".vrk-";

// True when text (a leading delimiter allowed) consists of names only: no empty component, no "." or "..".
// With single set it must be one name.
bool fioIsPlainPath(const char *text, char delimiter, bool single);

// Opens the directory base (a path the user named: links in it are followed), then below it each component of
// rel (separated by delimiter; empty: base itself) without following a link, making the missing ones when create
// is set. -> 0 with *dirFd open (the caller closes it); RC_UNSAFE_NAME for a component that is a symbolic link;
// 126 for one that is no directory; 105 for a missing one without create; or the code of the failed call.
int fioOpenDirBelow(const char *base, const char *rel, char delimiter, int create, int *dirFd);

// The directories of the last path a restore walked, kept open so that the next target in the same directory
// or near it is reached without walking its whole path again. One restore owns it; a directory it holds stays
// the one it reached, whatever is renamed meanwhile.
struct fioDirCache_t;
fioDirCache_t *fioNewDirCache();
void fioDeleteDirCache(fioDirCache_t *cache);
// Closes every directory it holds.
void fioClearDirCache(fioDirCache_t *cache);
// As fioOpenDirBelow, the walk starting at the deepest directory held that rel shares. -> 0 with *dirFd the
// cache's descriptor (valid until the next call or the clearing; the caller does not close it), or the code.
int fioOpenDirBelowCached(fioDirCache_t *cache, const char *base, const char *rel, char delimiter, int create,
                          int *dirFd);

// Whether leaf in dirFd may be written in the open mode: FIO_WRITE_NEW refuses an existing object (108),
// FIO_WRITE_REPLACE an existing file or special file that is not writable (106), FIO_WRITE_FORCE takes anything.
// -> 0 or the code.
int fioCheckTargetAt(int dirFd, const char *leaf, int16_t mode);
// 1 when leaf exists in dirFd (a link counts as itself), else 0.
int fioExistsAt(int dirFd, const char *leaf);

// Makes the object of attr under a temporary name in dirFd (the name goes to tempName, FIO_TEMP_NAME_SIZE
// bytes) and opens its data stream for writing; spec names the object in messages, leaf is the name it is to
// take. -> 0 with *out, or a code.
int fioCreateTempAt(int dirFd, fileSpec_t *spec, const Attrib *attr, const char *leaf, char *tempName,
                    fioHandle_t **out);
// A temporary name in dirFd that nothing uses at the moment -> 0, or a code. With leaf, the name is first the one
// that belongs to leaf, and an object left under it by a restore that was killed is removed; should that name
// be taken by a directory, a fresh name is made as without leaf.
int fioTempNameAt(int dirFd, char *tempName, const char *leaf = nullptr);
// Puts the object written as tempName in place of leaf. Without replace, an object that appeared at leaf in the
// meantime stays and 108 is returned. -> 0 or a code; the temporary object is gone either way.
int fioCommitAt(int dirFd, const char *tempName, const char *leaf, int replace);
// Removes the object name of dirFd; a directory is left alone.
void fioRemoveAt(int dirFd, const char *name);
// Makes directory leaf in dirFd unless a directory is there -> 0, 126 when another object is there, or a code.
int fioMakeDirAt(int dirFd, const char *leaf);
// Owner (as the super-user or the owner), mode and times of attr: through fd when it is open (not -1), else on
// leaf of dirFd without following a link. Failures are traced: the object is there all the same.
void fioApplyAttribAt(int dirFd, const char *leaf, int fd, const Attrib *attr);
