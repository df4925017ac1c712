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
struct stat;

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

// The directory a restore writes below, held open for the whole run, so that each target's directory is reached
// from it without opening the destination's path again. What the cache promises: its base is the directory the
// destination's name led to when the run first reached it (links in that name followed, as the user named it);
// every directory it hands out was reached from that base afresh for that very call, by the names of rel alone,
// no symbolic link followed and nothing above the base, as fioOpenDirBelow reaches it, missing ones made. It
// keeps no directory below the base from one call to the next, so a directory deleted, moved or swapped for a
// link between two targets is never written into: the next call makes it again, finds it where its names now
// lead, or refuses the link. One restore owns it.
struct fioDirCache_t;
fioDirCache_t *fioNewDirCache();
void fioDeleteDirCache(fioDirCache_t *cache);
// Closes every directory it holds.
void fioClearDirCache(fioDirCache_t *cache);
// As fioOpenDirBelow, below the base the cache holds for base (opened, or made again when it went, as needed).
// -> 0 with *dirFd the cache's descriptor (valid until the next call or the clearing; the caller does not close
// it), or the code.
int fioOpenDirBelowCached(fioDirCache_t *cache, const char *base, const char *rel, char delimiter, int create,
                          int *dirFd);

// Whether leaf in dirFd may be written in the open mode: FIO_WRITE_NEW refuses an existing object (108),
// FIO_WRITE_REPLACE an existing file or special file that is not writable (106), FIO_WRITE_FORCE takes anything.
// -> 0 or the code.
int fioCheckTargetAt(int dirFd, const char *leaf, int16_t mode);
// 1 when leaf exists in dirFd (a link counts as itself), else 0.
int fioExistsAt(int dirFd, const char *leaf);

// The temporary object of a target while it is written. A file is made under the name that belongs to its
// target, so that the next restore of the target finds what a killed one left there, and its descriptor holds an
// exclusive lock (flock) on it from its making until it is put in place or removed: a file under that name that
// a live restore writes is never taken for a leftover, only one whose lock can be had. When that name is held by
// another restore, the file is made without a name in the directory (given one only when it is complete, through
// the process file system), or, where that cannot be, under a fresh name.
struct fioTemp_t {
    char name[FIO_TEMP_NAME_SIZE]; // the name it is written under; empty while it has none
    uint8_t made;                  // it exists, under name or without one
};

// Makes the object of attr as the temporary object of leaf in dirFd and opens its data stream for writing; spec
// names the object in messages. -> 0 with *out and *temp set, or a code (nothing made).
int fioCreateTempAt(int dirFd, fileSpec_t *spec, const Attrib *attr, const char *leaf, fioTemp_t *temp,
                    fioHandle_t **out);
// Closes the stream h of the temporary object (owner, mode and times applied) and puts the object in place of
// leaf; without replace, an object that appeared at leaf in the meantime stays and 108 is returned. -> the code
// of the close or of the putting in place; the temporary object is gone either way and *temp cleared.
int fioCommitTempAt(int dirFd, fioTemp_t *temp, fioHandle_t *h, const char *leaf, int replace);
// Removes the temporary object and closes its stream h (null: none open); *temp cleared.
void fioDropTempAt(int dirFd, fioTemp_t *temp, fioHandle_t *h);

// A temporary name in dirFd that nothing uses at the moment, for an object made at once (a link, a special
// file) -> 0, or a code. With leaf, the name is first the one that belongs to leaf, and what a killed restore
// left under it is removed (a file only when no live restore holds it); should that name be taken by a directory
// or by a file a live restore writes, a fresh name is made as without leaf.
int fioTempNameAt(int dirFd, char *tempName, const char *leaf = nullptr);
// Puts the object made as tempName in place of leaf. Without replace, an object that appeared at leaf in the
// meantime stays and 108 is returned. -> 0 or a code; the temporary object is gone either way.
int fioCommitAt(int dirFd, const char *tempName, const char *leaf, int replace);
// Removes the object name of dirFd; a directory is left alone.
void fioRemoveAt(int dirFd, const char *name);
// Makes directory leaf in dirFd unless a directory is there -> 0, 126 when another object is there, or a code.
int fioMakeDirAt(int dirFd, const char *leaf);
// Owner (as the super-user or the owner), mode and times of attr: through fd when it is open (not -1), else on
// leaf of dirFd without following a link. made, when given, is the status of fd's object as it was made: what
// already holds there is not set again. Failures are traced: the object is there all the same.
void fioApplyAttribAt(int dirFd, const char *leaf, int fd, const Attrib *attr, const struct stat *made = nullptr);
