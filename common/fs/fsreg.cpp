// File-space registration and updates on the server: what is sent when and what is compared. Each lookup is a
// file-space query by exact name whose answer list must hold one record at most; a list that runs on is read
// to its end before the failure is returned, so that the session stays in step for its next transaction.
#include "common/fs/fsreg.h"
#include "common/com/sessobj.h"
#include "common/cu/cufs.h"
#include "common/filem/filespec.h"
#include "common/fs/fslist.h"
#include "common/nls/nlmsg.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstdarg>
#include <cstring>

namespace {

constexpr uint16_t FS_REFRESH_MASK = CU_FSUPD_DELIMITER | CU_FSUPD_CAPACITY | CU_FSUPD_OCCUPANCY; // 0xE0

// One record of a file-space query answer.
struct fsAnswer {
    uint32_t fsID = 0;
    char type[CT_FSTYPE_BUFSIZE] = {};
    unsigned char info[CT_FSINFO_LEN] = {};
    uint16_t infoLen = 0;
    uint8_t drive = 0;
    uint16_t fsWord = 0;
    nfDate start{};
    nfDate end{};
};

// Messages of the user's message range logged with their trace class: always written to the error log.
void logMessage(unsigned line, unsigned msgno, ...)
{
    va_list ap;
    va_start(ap, msgno);
    trNlsvLogPrintf(__FILE__, line, TR_FS, msgno, ap);
    va_end(ap);
}

int sendQuery(Sess_o *sess, const char *fsName)
{
    const char *node = sess->sessGetString(sess, SESS_STR_NODENAME);
    return cuFSQry(sess, node && *node ? node : nullptr, fsName);
}

int readAnswer(Sess_o *sess, fsAnswer &a)
{
    a = fsAnswer{};
    return cuGetFSQryResp(sess, {}, &a.fsID, a.type, a.info, &a.infoLen, &a.drive, &a.fsWord, &a.start, &a.end);
}

// Reads the answer after the first record -> 121 when the list ended there. When another record came, the
// rest of the list is read and dropped and 0 returned.
int readListEnd(Sess_o *sess)
{
    int rc = cuGetFSQryResp(sess, {}, nullptr, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (rc == RC_OK) {
        while (cuGetFSQryResp(sess, {}, nullptr, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr) == RC_OK) {}
    }
    return rc;
}

// Messages of a lookup's three failures: the query not sent, its first answer, a list that runs on.
struct lookUpMsgs {
    unsigned query, answer, listEnd;
};

// Looks up one file space by name: the query, its first answer and, for a record, the end of the list.
// -> 0 with *found and the record, or with *found false when no file space has the name; else the failing
// code (136 for a list that runs on), logged with msgs when they are given.
int lookUp(Sess_o *sess, const char *fsName, fsAnswer &a, bool *found, const lookUpMsgs *msgs)
{
    *found = false;
    a = fsAnswer{};
    int rc = sendQuery(sess, fsName);
    if (rc != RC_OK) {
        if (msgs) trNlsLogPrintf(__FILE__, __LINE__, TR_FS, msgs->query, fsName, rc);
        return rc;
    }
    rc = readAnswer(sess, a);
    // After "nothing matched" the server has ended the list; there is no end to read.
    if (rc == RC_NOTHING_MATCHED) return RC_OK;
    if (rc != RC_OK) {
        if (msgs) trNlsLogPrintf(__FILE__, __LINE__, TR_FS, msgs->answer, fsName, rc);
        return rc;
    }
    if (readListEnd(sess) != RC_MORE_DATA_END) {
        if (msgs) trNlsLogPrintf(__FILE__, __LINE__, TR_FS, msgs->listEnd, fsName);
        return RC_PROTOCOL;
    }
    *found = true;
    return RC_OK;
}

// Gives file space fsID the name newName, with empty type and information.
int renameFileSpace(Sess_o *sess, uint32_t fsID, const char *newName)
{
    static const unsigned char noInfo[1] = {0};
    return cuFSUpd(sess, fsID, CU_FSUPD_NAME, newName, "", noInfo, 0, nullptr, nullptr, nullptr);
}

// The update of the file space named fsName with one action, once the lookup found it; 133 when not.
int updateByName(Sess_o *sess, const char *fsName, uint16_t action, const char *type, const uint8_t *delimiter,
                 const lookUpMsgs *msgs)
{
    fsAnswer a;
    bool found;
    int rc = lookUp(sess, fsName, a, &found, msgs);
    if (rc != RC_OK) return rc;
    if (!found) return FS_RC_FS_UNKNOWN;
    return cuFSUpd(sess, a.fsID, action, nullptr, type, nullptr, 0, nullptr, nullptr, delimiter);
}

} // namespace

int fsCheckAdd(Sess_o *sess, fsQryInfo *record, fileSpec_t *spec)
{
    fsStatInfo info;
    memset(&info, 0, sizeof info);
    int rc = fioStatFS(spec, &info);
    if (rc != RC_OK) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_FS, 21600, record->fsName, rc);
        return rc;
    }
    if (spec->fsIsUncName) {
        rc = fsNameMigrate(sess, spec, &info);
        if (rc != RC_OK) return rc;
    }

    rc = sendQuery(sess, record->fsName);
    if (rc != RC_OK) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_FS, 21605, record->fsName, rc);
        return rc;
    }
    fsAnswer a;
    rc = readAnswer(sess, a);
    bool added = false;
    if (rc == RC_NOTHING_MATCHED) {
        unsigned char fsInfo[CT_FSINFO_LEN] = {};
        fsInfo[CT_FSINFO_LEN - 1] = static_cast<unsigned char>(record->driveNumber);
        rc = cuFSAdd(sess, record->fsName, info.fsType, fsInfo, CT_FSINFO_LEN, static_cast<uint8_t>(info.drive),
                     info.fsWord, info.fsCapacity.hi, info.fsCapacity.lo, info.fsOccupancy.hi, info.fsOccupancy.lo);
        // 19: the server has the name already (registered in the meantime); the query below finds it.
        if (rc != RC_OK && rc != 19) {
            trNlsLogPrintf(__FILE__, __LINE__, TR_FS, 21606, record->fsName, rc);
            return rc;
        }
        rc = sendQuery(sess, record->fsName);
        if (rc != RC_OK) {
            trNlsLogPrintf(__FILE__, __LINE__, TR_FS, 21607, record->fsName, rc);
            return rc;
        }
        rc = readAnswer(sess, a);
        if (rc == RC_OK) {
            added = true;
            record->fsID = a.fsID;
            record->drive = info.drive;
            record->fsWord = info.fsWord;
            utCopyText({record->fsType, CT_FSTYPE_BUFSIZE}, info.fsType);
            memcpy(record->fsInfo, fsInfo, CT_FSINFO_LEN);
            memset(&record->backStartDate, 0, sizeof(nfDate));
            memset(&record->backCompleteDate, 0, sizeof(nfDate));
            record->changed = 1;
        }
    } else if (rc == RC_OK) {
        record->fsID = a.fsID;
        utCopyText({record->fsType, CT_FSTYPE_BUFSIZE}, a.type);
        memcpy(record->fsInfo, a.info, CT_FSINFO_LEN);
        record->drive = static_cast<char>(a.drive);
        record->fsWord = a.fsWord;
        record->backStartDate = a.start;
        record->backCompleteDate = a.end;
    }
    if (rc != RC_OK) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_FS, 21608, record->fsName, rc);
        return rc;
    }
    if (readListEnd(sess) != RC_MORE_DATA_END) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_FS, 21609, record->fsName);
        return RC_PROTOCOL;
    }
    if (!added) {
        auto drive = static_cast<uint8_t>(info.drive);
        rc = cuFSUpd(sess, record->fsID, FS_REFRESH_MASK, nullptr, nullptr, nullptr, 0, &info.fsCapacity,
                     &info.fsOccupancy, &drive);
        if (rc != RC_OK) {
            trNlsLogPrintf(__FILE__, __LINE__, TR_FS, 21610, record->fsName, rc);
            return rc;
        }
        record->changed = 0;
    }
    fmSetfsID(spec, record->fsID);
    return RC_OK;
}

int fsIncrDateUpdate(Sess_o *sess, uint32_t fsID, const char *fsName, uint16_t mask, nfDate *date)
{
    int rc = cuFSUpd(sess, fsID, mask, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
    if (rc != RC_OK) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_FS, 21611, fsID, rc);
        return rc;
    }
    if (!date) return RC_OK;

    static constexpr lookUpMsgs msgs{NLMSG(21612), NLMSG(21613), NLMSG(21614)};
    fsAnswer a;
    bool found;
    rc = lookUp(sess, fsName, a, &found, &msgs);
    if (rc != RC_OK) return rc;
    if (mask == CU_FSUPD_INCRSTART) {
        *date = a.start;
    } else if (mask == CU_FSUPD_INCREND) {
        *date = a.end;
    } else {
        trNlsLogPrintf(__FILE__, __LINE__, TR_FS, 21615, static_cast<unsigned>(mask));
        return FS_RC_BAD_DATE_MASK;
    }
    return RC_OK;
}

int fsNameUpdate(Sess_o *sess, uint32_t fsID, const char *newName)
{
    static constexpr lookUpMsgs msgs{NLMSG(21616), NLMSG(21617), NLMSG(21618)};
    fsAnswer a;
    bool found;
    int rc = lookUp(sess, newName, a, &found, &msgs);
    if (rc != RC_OK) return rc;
    if (a.fsID != fsID) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_FS, 21619, newName, a.fsID, fsID);
        return FS_RC_NAME_TAKEN;
    }
    return renameFileSpace(sess, fsID, newName);
}

int fsTypeUpdate(Sess_o *sess, const char *fsName, const char *newType)
{
    static constexpr lookUpMsgs msgs{NLMSG(21620), NLMSG(21621), NLMSG(21622)};
    return updateByName(sess, fsName, CU_FSUPD_TYPE, newType, nullptr, &msgs);
}

int fsDirDelimiterUpdate(Sess_o *sess, const char *fsName, const char *delimiter)
{
    auto byte = static_cast<uint8_t>(*delimiter);
    return updateByName(sess, fsName, CU_FSUPD_DELIMITER, nullptr, &byte, nullptr);
}

int fsDriveUpdate(Sess_o *, const char *, uint32_t)
{
    trNlsLogPrintf(__FILE__, __LINE__, TR_FS, 21626);
    return RC_UNEXPECTED_ERRNO;
}

int fsGetLabel(Sess_o *, const char *, char *) { return RC_OK; }
int fsCheckLabel(Sess_o *, const char *) { return RC_OK; }
int fsCheckDupLabel(Sess_o *, const char *) { return RC_OK; }
int fsUpdFSnameEntry(Sess_o *, const char *, const char *) { return RC_OK; }
int fsDelFSnameEntry(Sess_o *, const char *) { return RC_OK; }

int fsNameMigrate(Sess_o *sess, fileSpec_t *, fsStatInfo *info)
{
    if (info->fsAttrFlag1 != 1 || info->Remote != 0) return RC_OK;

    fsAnswer old;
    int rc = sendQuery(sess, info->oldFsName);
    if (rc != RC_OK) {
        trLogPrintf(__FILE__, __LINE__, TR_FS, "fsMigrateName(): received error from cuFSQry() RC=%d .\n", rc);
        return rc;
    }
    rc = readAnswer(sess, old);
    if (rc == RC_NOTHING_MATCHED) return RC_OK;
    if (rc == RC_OK) {
        rc = readListEnd(sess);
        if (rc == RC_OK) {
            trLogPrintf(__FILE__, __LINE__, TR_FS, "fsMigrateName(): received more than one response\n");
            return RC_PROTOCOL;
        }
        if (rc == RC_MORE_DATA_END) rc = RC_OK;
    }
    if (rc != RC_OK) {
        trLogPrintf(__FILE__, __LINE__, TR_FS, "fsMigrateName(): received error from cuFSQryResp() RC=%d .\n", rc);
        return rc;
    }

    unsigned oldDrive = old.info[CT_FSINFO_LEN - 1];
    if (static_cast<int>(oldDrive) != info->fsDriveLetter - 64) {
        logMessage(__LINE__, NLMSG(1055), info->oldFsName, info->fsName, static_cast<char>(64 + oldDrive),
                   info->fsDriveLetter);
        return RC_OK;
    }

    fsAnswer taken;
    rc = sendQuery(sess, info->fsName);
    if (rc != RC_OK) {
        trLogPrintf(__FILE__, __LINE__, TR_FS, "fsMigrateName(): received error from cuFSQry() RC=%d .\n", rc);
        return rc;
    }
    rc = readAnswer(sess, taken);
    if (rc == RC_NOTHING_MATCHED) {
        rc = renameFileSpace(sess, old.fsID, info->fsName);
        if (rc == RC_OK) logMessage(__LINE__, NLMSG(1053), info->oldFsName, info->fsName);
        else logMessage(__LINE__, NLMSG(1054), info->oldFsName, info->fsName, rc);
        return rc;
    }
    if (rc != RC_OK) {
        trLogPrintf(__FILE__, __LINE__, TR_FS, "fsMigrateName(): received error from cuFSQryResp() RC=%d .\n", rc);
        return rc;
    }
    logMessage(__LINE__, NLMSG(1057), info->oldFsName, info->fsName);
    if (readListEnd(sess) != RC_MORE_DATA_END) {
        trLogPrintf(__FILE__, __LINE__, TR_FS, "fsMigrateName(): received more than one response\n");
        return RC_PROTOCOL;
    }
    return RC_OK;
}
