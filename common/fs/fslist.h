// The list of mounted file systems, read from the system's mount table, for the callers that need the names of
// the local (or remote, special, other) file systems: the DOMAIN option's ALL-LOCAL among them.
#pragma once
#include <cstdint>

// Kinds of file system, combinable as a mask.
enum : uint32_t { FS_KIND_LOCAL = 1, FS_KIND_REMOTE = 2, FS_KIND_SPECIAL = 4, FS_KIND_OTHER = 256 };

// The mount points of the file systems whose kind matches the mask, as a heap array of heap-allocated names
// ending with a null pointer, in mount-table order; null when none matches, the table cannot be read or memory
// runs out. The caller frees every name and the array with vrkFree.
char **GetFSList(uint32_t kindMask);

// The kind of a file system by its type name and the device it was mounted from.
uint32_t fsKindOf(const char *type, const char *device);

// Reads the mount table from another file (a test fixture); null goes back to "/proc/self/mounts".
void fsSetMountTablePath(const char *path);
