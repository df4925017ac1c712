// Return codes of the engine (backup and archive, the transaction list, the trees and queries, restore), checked
// against those of the file layer and the layers below it.
// The object sender answers with them too, so this header goes with the file layer's library (vrkfs).
#pragma once
#include "common/fs/fsrc.h"

// X(name, value): the engine's codes.
#define VRK_RC_ENGINE(X)                                                                                               \
    X(BA_RC_WILD_DESCRIPTION, 924) /* an archive description with wildcard characters */                               \
    X(BA_RC_FILTERED, 144)         /* what a filter answers to drop an object */                                       \
    X(CT_RC_FS_NOT_EXAMINED, 124)  /* a file space that cannot be examined */                                          \
    X(HL_RC_NO_DESC_QUERY, 906)    /* a server that cannot answer description queries */                               \
    /* the transaction list and the flush: the server had no storage space for the object; an object passed over  \
       after a mount request; the server voted to abort; an ordinary user may not back up another user's object; \
       no backup copy group; excluded by include/exclude; no archive copy group; space management */    \
    X(TL_RC_SPACE, 11)                                                                                                 \
    X(TL_RC_SKIP_MOUNT, 144)                                                                                           \
    X(TL_RC_SERVER_ABORT, 157)                                                                                         \
    X(TL_RC_NOT_OWNER, 175)                                                                                            \
    X(TL_RC_NO_BACKUP_CG, 184)                                                                                         \
    X(TL_RC_EXCLUDED, 185)                                                                                             \
    X(TL_RC_NO_ARCHIVE_CG, 186)                                                                                        \
    X(TL_RC_SM_NOT_ALLOWED, 191)                                                                                       \
    X(TL_RC_SM_MIGRATED, 192)                                                                                          \
    X(TL_RC_SM_EXCLUDED, 821)                                                                                          \
    /* the media-wait states: wait and ask again at the next mount, wait without asking, pass over this object,   \
       every object on the same media, every later object that needs a mount */    \
    X(BA_MEDIA_ASK, 908)                                                                                               \
    X(BA_MEDIA_WAIT, 909)                                                                                              \
    X(BA_MEDIA_SKIP_OBJECT, 910)                                                                                       \
    X(BA_MEDIA_SKIP_SAME, 911)                                                                                         \
    X(BA_MEDIA_SKIP_ALL, 912)                                                                                          \
    /* the restore executor: the server holds no data for the object, must wait for a volume, has the object's    \
       data unavailable; the restore object is running its list; a symbolic link without link text could not be \
       made; try again with the server waiting for the volume */    \
    X(RP_RC_NO_DATA, 5)                                                                                                \
    X(RP_RC_MEDIA_WAIT, 9)                                                                                             \
    X(RP_RC_UNAVAILABLE, 14)                                                                                           \
    X(RP_RC_BUSY, 113)                                                                                                 \
    X(RP_RC_NULL_SYMLINK, 180)                                                                                         \
    X(RP_RC_RETRY_MOUNT, 907)                                                                                          \
    /* the restore callback's answers beyond continue (140) and abort (101) */                                         \
    X(RC_ANS_REPLACE, 141)                                                                                             \
    X(RC_ANS_SKIP, 142)                                                                                                \
    X(RC_ANS_RETRY, 143)                                                                                               \
    X(RC_ANS_SKIP_ERROR, 144)                                                                                          \
    X(RC_ANS_ALL, 904)                                                                                                 \
    X(RC_ANS_NONE, 905)                                                                                                \
    X(RC_SKIPPED, 159)              /* the code a skipped object ends with */                                          \
    X(RC_RESTART_NO_FILESPACE, 133) /* a restart entry whose source names no file space the server knows */            \
    /* the server-driven restore: the server cannot take up the restore it was asked to restart; a resumed stream   \
       that skipped the object the restore had stopped at, so that the objects in between would be missing */  \
    X(NQR_RC_CANNOT_RESTART, 37)                                                                                       \
    X(NQR_RC_RESTART_MISSED, 936)                                                                                      \
    /* the restore output: opening the target refused, failed, or failed otherwise */                                  \
    X(RC_OPEN_DENIED, 120)                                                                                             \
    X(RC_OPEN_FAILED, 264)                                                                                             \
    X(RC_OPEN_OTHER, 119)                                                                                              \
    X(RC_CREATE_FAILED, 115)     /* another local creation failure (a link that could not be made) */                  \
    X(BA_RC_DELETE_SKIPPED, 814) /* a deletion the compare of a sparse tree passed over */

VRK_RC_ENGINE(VRK_RC_CONST)

// The engine's names of codes that a layer below defines: one code each.
constexpr int DT_RC_MISSING_DIR = RC_DIR_NOT_FOUND;   // dtFindMissingDir: a directory of the path is missing
constexpr int DT_RC_PATH_TOO_LONG = RC_PATH_TOO_LONG; // the path does not fit the lookup's working copy
constexpr int RC_OPEN_TXTBUSY = RC_BUSY;              // the restore output could not open a text file being executed
constexpr int TL_RC_WAIT_MOUNT = RP_RC_RETRY_MOUNT;   // wait for the volume
constexpr int BA_ANSWER_SKIP = RC_SKIPPED;            // the answer that skips an object

// X(a, b): numbers that the system's code list gives the engine as well as another code of it or of a layer
// below.
#define VRK_RC_ENGINE_REUSE(X)                                                                                         \
    X(RP_RC_BUSY, RC_PASSWORD_LENGTH)                                                                                  \
    X(RP_RC_BUSY, FS_RC_BAD_DATE_MASK)                                                                                 \
    X(CT_RC_FS_NOT_EXAMINED, RC_NO_DELIMITER)                                                                          \
    X(CT_RC_FS_NOT_EXAMINED, FS_RC_NAME_TAKEN)                                                                         \
    X(RC_RESTART_NO_FILESPACE, FS_RC_FS_UNKNOWN)                                                                       \
    X(TL_RC_SERVER_ABORT, RC_CONFIRM_NO)                                                                               \
    X(RP_RC_RETRY_MOUNT, CU_RC_LIST_STOPPED)                                                                           \
    X(RP_RC_RETRY_MOUNT, RC_SUPERUSER_NO_WRITE)                                                                        \
    /* 144: an object passed over, by a filter, after a mount request or by the restore callback's answer */           \
    X(BA_RC_FILTERED, RC_OPT_ENV_UNSET)                                                                                \
    X(TL_RC_SKIP_MOUNT, RC_OPT_ENV_UNSET)                                                                              \
    X(RC_ANS_SKIP_ERROR, RC_OPT_ENV_UNSET)                                                                             \
    X(TL_RC_SKIP_MOUNT, BA_RC_FILTERED)                                                                                \
    X(RC_ANS_SKIP_ERROR, BA_RC_FILTERED)                                                                               \
    X(RC_ANS_SKIP_ERROR, TL_RC_SKIP_MOUNT)                                                                             \
    X(RP_RC_NULL_SYMLINK, RC_NOT_SUPPORTED)                                                                            \
    X(RC_OPEN_OTHER, RC_NAME_TOO_LONG)                                                                                 \
    X(RC_CREATE_FAILED, TCA_RC_EXEC_OTHER)

inline constexpr vrkRcReuse_t vrkEngineReuse[] = {VRK_RC_SESSION_REUSE(VRK_RC_PAIR) VRK_RC_FILES_REUSE(VRK_RC_PAIR)
                                                      VRK_RC_ENGINE_REUSE(VRK_RC_PAIR)};
inline constexpr vrkRc_t vrkEngineCodes[] = {VRK_RC_RUNTIME(VRK_RC_ROW) VRK_RC_OPTIONS(VRK_RC_ROW) VRK_RC_SESSION(
    VRK_RC_ROW) VRK_RC_FILES(VRK_RC_ROW) VRK_RC_ENGINE(VRK_RC_ROW)};
static_assert(vrkRcUnique(vrkEngineCodes, vrkEngineReuse), "two return codes of the engine or below share a number");
