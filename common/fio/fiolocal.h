// Local file operations of the file system layer: the access and write checks, creation of directory paths,
// owner, mode and times of restored objects, deletion, the size estimate of a data stream, and the platform
// answers about name spaces, alternate names and cell-prefixed names; thin wrappers over the file calls.
#pragma once
#include "common/fio/fiopath.h"
#include "common/fs/fsrc.h"
#include <cstdint>
#include <cstdio>
#include "common/ut/vruint64.h"

struct fileSpec_t;
struct Attrib;

// Codes of these operations beyond the shared ones: those of common/fs/fsrc.h.

constexpr uint32_t FIO_PATH_LIMIT = 1024;

// Access modes of fioCheckFileAccess.
enum : int { FIO_ACCESS_EXISTS = 0, FIO_ACCESS_WRITE = 2, FIO_ACCESS_READ = 4 };

int fioCheckFileAccess(fileSpec_t *spec, int mode);
// Creates the directory the specification names and every missing parent below its file space. failedPath
// (FIO_PATH_LIMIT bytes, or null) receives the path that could not be made.
int fioMkDirPath(fileSpec_t *spec, char *failedPath);
int fioMkRestorePath(fileSpec_t *spec, const Attrib *attr);

// Owner, mode and times of a named object, never through a symbolic link that stands in its place -> 0.
int FIOChgAttrib(fileSpec_t *spec, const Attrib *attr);
int FIOChgUtime(fileSpec_t *spec, const Attrib *attr);

int fioDelete(fileSpec_t *spec);
// Deletes the object the specification names (never through a symbolic link at its name; a directory is left)
// only when its type, size, inode and modification and change times are still those of sent -> 0, 153 when
// the object is no longer the one that was sent (it stays), or the failing call's code.
int fioDeleteUnchanged(fileSpec_t *spec, const Attrib *sent);
vrUint64_t fioApproxSize(const Attrib *attr);
int fioFileSpaceExpand(const char *name, char *out);

// Platform answers.
int fioGetNameSpace();
int fioGetName(fileSpec_t *spec, char *out);
const char *fioGetAltName(fileSpec_t *spec);
int fioPathCase(const char *path);
int fioUnixNumToName(uint32_t id, char *out);
int getAfsMountPoint(const char *directory, const char *name, char *textOut, uint32_t *lengthOut);
int getDfsMountPoint(const char *directory, const char *name, char *textOut, uint32_t *lengthOut);
bool fioIsSymlinkToNowhere(fileSpec_t *spec);
bool fioUnxIsSymlinkToNowhere(const char *path);

// Thin wrappers over the system calls.
struct fioDir_t;
fioDir_t *fioOpenDir(const char *path);
int fioReadDir(fioDir_t *dir, char *nameOut, uint32_t size); // 0, or -1 at the end
void fioCloseDir(fioDir_t *dir);
int fioOpenG(const char *path, int flags, unsigned mode, int *fdOut);
long fioReadG(int fd, void *buffer, uint32_t length);
long fioWriteG(int fd, const void *buffer, uint32_t length);
long fioLseekG(int fd, long offset, int whence);
int fioCloseG(int fd);
int fioFopen(const char *path, const char *mode, FILE **streamOut);
size_t fioFread(FILE *stream, void *buffer, uint32_t length);
size_t fioFwrite(FILE *stream, const void *buffer, uint32_t length);
int fioFseek(FILE *stream, long offset, int whence);
int fioFputs(FILE *stream, const char *text);
char *fioFgets(FILE *stream, int size, char *buffer);
int fioFflush(FILE *stream);
int fioFclose(FILE *stream);
