// The entry points of the backup engine: the incremental backup against the server's active inventory, the
// incremental by date, and the selective backup or archive of what an operand names. Each prepares the backup
// object's transaction list, loads the inventory when the kind of backup needs it, processes the file-space
// root and the directory that holds the operand's objects, and walks the file space.
#pragma once
#include "common/ba/barc.h"
#include "common/ba/baobj.h"
#include "common/ut/nfdate.h"

struct _CorrCInfo;

// An archive description with wildcard characters: BA_RC_WILD_DESCRIPTION (barc.h).

int baIncremental(BackupObj *obj, BackupSpec *spec);
int baPartIncremental(BackupObj *obj, BackupSpec *spec, const nfDate *since);
int baSelective(BackupObj *obj, BackupSpec *spec);

// The file-space root directory -> 0 or a code; *found 1 when something was queued for it.
int ProcRoot(BackupObj *obj, fileSpec_t *fs, uint32_t *found, const nfDate *since, int mode, const char *description);
int ProcNDSSchema(BackupObj *obj, fileSpec_t *fs, const nfDate *since, int mode, const char *description);
// The directory that holds the operand's objects; *found receives the comparison's advance value.
int ProcBase(BackupObj *obj, BackupSpec *spec, const nfDate *since, int *found);
int PrepareSystemDrive(BackupSpec *spec, _CorrCInfo *corrEntry, BackupObj *obj);
