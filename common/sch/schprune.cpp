// Schedule-log pruning. The kept lines are written to a work file beside the log and the removed ones, with the
// save flag, to the save file; only when every line has been written does the work file take the log's place,
// by a rename within the log's directory, so that the log is whole at every moment: the old one until the
// rename, the pruned one after it. A symbolic link at the log's name is never followed: such a log is left as
// it is, and so is the file the link names (the log layer refuses to write through a link as well).
// This object links into the command-line client's library (vrkclc).
#include "common/sch/schprune.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/nls/nllog.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/ut/hooks.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint16_t kNeverPrune = 10000;
constexpr long kEmptySaveFile = 8;

// Attributes of a name through the file-system layer, a final symbolic link not followed -> 0 with attr
// filled, or the layer's code.
int attributes(const char *name, Attrib *attr)
{
    fileSpec_t *spec = fmNewFileSpec("", "", name);
    if (spec == nullptr) return RC_NO_MEMORY;
    int rc = fioGetAttrib(spec, attr, 0);
    fmDeleteFileSpec(spec);
    return rc;
}

bool isRegular(const Attrib &a)
{
    return (a.kind & ATTR_TYPE_MASK) == ATTR_TYPE_FILE && (a.kind & ATTR_CLASS_MASK) == ATTR_CLASS_ORDINARY;
}

// A file opened for writing with the given flags, never through a final symbolic link; null on failure.
FILE *openForWriting(const char *name, int flags, const char *mode)
{
    int fd = open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | flags, 0600);
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, mode);
    if (f == nullptr) close(fd);
    return f;
}

// The work file, made afresh: whatever a name of it left behind is removed first, and the new file is
// created exclusively, so that nothing planted at the name is truncated or written through. It takes the
// log's permissions (and, for the super-user, its owner), which the rename hands on to the pruned log.
FILE *openWorkFile(const char *name, const struct stat &log)
{
    if (unlink(name) != 0 && errno != ENOENT) return nullptr;
    FILE *f = openForWriting(name, O_EXCL, "w");
    if (f == nullptr) return nullptr;
    (void)fchmod(fileno(f), log.st_mode & 07777);
    if (geteuid() == 0) (void)fchown(fileno(f), log.st_uid, log.st_gid);
    return f;
}

int failed()
{
    nlprintf(1485);
    return -1;
}

} // namespace

int PruneScheduleLog(void *)
{
    clientOptions *o = optionObjectP ? optionObjectP->optP : nullptr;
    if (o == nullptr) return -1;
    const uint16_t days = o->schedLogRetDays;
    trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21200);
    trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21201, static_cast<unsigned>(days));
    if (days == kNeverPrune) {
        trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21202);
        return 0;
    }
    const std::string logName = o->schedLogName;
    const bool save = o->schedLogDisposition == 'S';
    Attrib a;
    if (attributes(logName.c_str(), &a) == 0 && !isRegular(a)) {
        trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21203, logName.c_str());
        return 0;
    }
    const size_t slash = logName.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : logName.substr(0, slash + 1);
    const std::string workName = dir + SCHED_PRUNE_WORK_NAME, saveName = dir + SCHED_PRUNE_SAVE_NAME;

    nlprintf(1483);
    // The log is read only as the regular file it was found to be, not through a link put there since.
    int logFd = open(logName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat logStat;
    FILE *log = nullptr;
    if (logFd >= 0 && fstat(logFd, &logStat) == 0 && S_ISREG(logStat.st_mode)) log = fdopen(logFd, "r");
    if (log == nullptr) {
        if (logFd >= 0) close(logFd);
        trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21203, logName.c_str());
        return failed();
    }
    FILE *work = openWorkFile(workName.c_str(), logStat);
    if (work == nullptr) {
        trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21204, workName.c_str());
        fclose(log);
        return failed();
    }
    FILE *saved = nullptr;
    if (save && (saved = openForWriting(saveName.c_str(), O_APPEND, "a")) == nullptr) {
        trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21216, saveName.c_str());
        fclose(log);
        fclose(work);
        remove(workName.c_str());
        return failed();
    }
    trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21205, logName.c_str());
    trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21206, workName.c_str());

    char summary[NL_MSG_MAX] = "";
    nlsprintf(summary, 11081);
    nlPruneCounts_t counts{};
    bool written = nlPruneLines(log, work, saved, days, &counts);
    bool readFailed = ferror(log) != 0;
    fclose(log);

    // A line that did not reach the work file, or a removed line that did not reach the save file, keeps the
    // log as it is.
    written = fflush(work) == 0 && written;
    written = fsync(fileno(work)) == 0 && written;
    written = fclose(work) == 0 && written;
    if (!written || readFailed) {
        trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21233, workName.c_str());
        if (saved) fclose(saved);
        remove(workName.c_str());
        return failed();
    }
    if (saved) {
        bool savedOk = fflush(saved) == 0;
        savedOk = fclose(saved) == 0 && savedOk;
        if (!savedOk) {
            trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21233, saveName.c_str());
            remove(workName.c_str());
            return failed();
        }
        struct stat st;
        if (stat(saveName.c_str(), &st) == 0 && st.st_size < kEmptySaveFile) {
            int rc = remove(saveName.c_str());
            if (rc == 0) TRACE(TR_GENERAL, "Empty prune log deleted from directory\n");
            else TRACE(TR_GENERAL, "Couldn't remove empty pruned schedule log. rc = %d\n", rc);
        }
    }

    // The pruned log replaces the old one in one step; a link put at the name meanwhile is replaced, not
    // followed.
    if (rename(workName.c_str(), logName.c_str()) != 0) {
        trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21208, workName.c_str(), logName.c_str());
        remove(workName.c_str());
        return failed();
    }

    nlprintf(11082, summary, counts.read, counts.pruned);
    if (save) nlprintf(1488, saveName.c_str());
    trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21210, counts.read, counts.pruned);
    trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21211);
    nlprintf(1484);
    return 0;
}

int pkCopyFile(const char *source, const char *target)
{
    FILE *in = fopen(source, "r");
    if (in == nullptr) return 0;
    FILE *out = openForWriting(target, O_TRUNC, "w");
    if (out == nullptr) {
        fclose(in);
        return 0;
    }
    bool ok = true;
    char piece[512];
    while (fgets(piece, sizeof piece, in)) {
        ok = fputs(piece, out) >= 0 && ok;
        SwitchProcess(0);
    }
    ok = ferror(in) == 0 && ok;
    ok = fflush(out) == 0 && ok;
    ok = fclose(out) == 0 && ok;
    fclose(in);
    return ok ? 1 : 0;
}

int pkLocateFile(const void *, const void *, const void *) { return 0; }
