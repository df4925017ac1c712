// Return codes of the file layer (local file operations, the data stream, file-space registration), checked
// against those of the session layer and the layers below it.
#pragma once
#include "common/com/sessrc.h"

// X(name, value): the file layer's codes.
#define VRK_RC_FILES(X)                                                                                                \
    /* local file operations */                                                                                        \
    X(RC_DIR_NOT_FOUND, 105) /* a directory or path does not exist */                                                  \
    X(RC_NO_DELIMITER, 124)                                                                                            \
    X(RC_PATH_NOT_DIR, 126)                                                                                            \
    X(RC_PATH_TOO_LONG, 128) /* a path would reach 1024 characters */                                                  \
    X(RC_MKDIR_DENIED, 167)                                                                                            \
    X(RC_SUPERUSER_NO_WRITE, 907) /* the super-user facing a destination without owner-write permission */             \
    /* the data stream */                                                                                              \
    X(RC_INVALID_HANDLE, 110)                                                                                          \
    X(RC_STREAM_INVALID, 150)                                                                                          \
    X(RC_READ_DEVICE, 152)                                                                                             \
    X(RC_WRITE_DEVICE, 165)                                                                                            \
    X(RC_SOCKET, 172)                                                                                                  \
    X(RC_CONN_ABORTED, 830)                                                                                            \
    X(RC_FOREIGN_ATTRIBS, 922) /* an attribute record of another platform */                                           \
    X(RC_FS_NOT_KNOWN, 162)    /* the file-space registration ended with "no such file space" */                       \
    /* file-space registration: a date mask other than start or completion; the new name belongs to another file   \
       space; the file space to update is not known to the server */   \
    X(FS_RC_BAD_DATE_MASK, 113)                                                                                        \
    X(FS_RC_NAME_TAKEN, 124)                                                                                           \
    X(FS_RC_FS_UNKNOWN, 133)

VRK_RC_FILES(VRK_RC_CONST)

// The file layer's names of codes of the runtime: one code each.
constexpr int RC_SHORT_WRITE = RC_DISK_FULL;
constexpr int RC_TOO_LARGE = RC_TOO_BIG;

// X(a, b): numbers that the system's code list gives the file layer as well as another code of it or of a layer
// below.
#define VRK_RC_FILES_REUSE(X)                                                                                          \
    X(RC_READ_DEVICE, RC_OBJ_DISAPPEARED)                                                                              \
    X(FS_RC_BAD_DATE_MASK, RC_PASSWORD_LENGTH)                                                                         \
    X(FS_RC_NAME_TAKEN, RC_NO_DELIMITER)                                                                               \
    X(RC_SUPERUSER_NO_WRITE, CU_RC_LIST_STOPPED)

inline constexpr vrkRcReuse_t vrkFilesReuse[] = {VRK_RC_SESSION_REUSE(VRK_RC_PAIR) VRK_RC_FILES_REUSE(VRK_RC_PAIR)};
inline constexpr vrkRc_t vrkFilesCodes[] = {VRK_RC_RUNTIME(VRK_RC_ROW) VRK_RC_OPTIONS(VRK_RC_ROW)
                                                VRK_RC_SESSION(VRK_RC_ROW) VRK_RC_FILES(VRK_RC_ROW)};
static_assert(vrkRcUnique(vrkFilesCodes, vrkFilesReuse), "two return codes of the file layer or below share a number");
