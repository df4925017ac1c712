// Schedule-log pruning. The kept lines are written to a work file beside the log and the removed ones, with the
// save flag, to the save file; only when every line has been written is the old log removed and the work file
// copied in its place. A log that is a symbolic link is pruned in the file the link names, and only when the
// link belongs to the user the client runs as or to the super-user: a link another user planted must not make
// the client remove or rewrite a file of its choosing.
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
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint16_t kNeverPrune = 10000;
constexpr size_t kLinkTextMax = 1280;
constexpr long kEmptySaveFile = 8;

// Attributes of a name through the file-system layer -> 0 with attr filled, or the layer's code.
int attributes(const char *name, Attrib *attr, int follow)
{
    fileSpec_t *spec = fmNewFileSpec("", "", name);
    if (spec == nullptr) return RC_NO_MEMORY;
    int rc = fioGetAttrib(spec, attr, follow);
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
    int fd = open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | flags, 0666);
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, mode);
    if (f == nullptr) close(fd);
    return f;
}

// Where the pruned log is written back: the log itself, or the file its symbolic link names, read at the
// length that reading the link returns and taken from the link's directory when it is relative. -> 0, or an
// errno value (EPERM for a link of another user).
int writeBackName(const std::string &logName, const std::string &dir, std::string &target, bool &isLink)
{
    target = logName;
    isLink = false;
    Attrib a;
    if (attributes(logName.c_str(), &a, 0) != 0 || (a.kind & ATTR_CLASS_MASK) != ATTR_CLASS_SYMLINK) return 0;
    isLink = true;
    struct stat st;
    if (lstat(logName.c_str(), &st) != 0) return errno;
    if (st.st_uid != geteuid() && st.st_uid != 0) return EPERM;
    char text[kLinkTextMax];
    ssize_t n = readlink(logName.c_str(), text, sizeof text);
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= sizeof text) return ENAMETOOLONG;
    target.assign(text, static_cast<size_t>(n));
    if (target.empty()) return ENOENT;
    if (target[0] != '/') target = dir + target;
    return 0;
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
    if (attributes(logName.c_str(), &a, 1) == 0 && !isRegular(a)) {
        trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21203, logName.c_str());
        return 0;
    }
    const size_t slash = logName.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : logName.substr(0, slash + 1);
    const std::string workName = dir + SCHED_PRUNE_WORK_NAME, saveName = dir + SCHED_PRUNE_SAVE_NAME;
    std::string target;
    bool isLink;
    int linkErr = writeBackName(logName, dir, target, isLink);
    if (linkErr == EPERM) {
        trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21217, logName.c_str());
        return failed();
    }

    nlprintf(1483);
    FILE *log = fopen(logName.c_str(), "r");
    if (log == nullptr) {
        trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21203, logName.c_str());
        return failed();
    }
    FILE *work = openForWriting(workName.c_str(), O_TRUNC, "w");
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

    // The old log goes; through a symbolic link the file it names goes and the link stays.
    int removeErr = linkErr != 0 ? linkErr : (unlink(target.c_str()) == 0 ? 0 : errno);
    if (removeErr != 0) {
        trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21207, removeErr);
        remove(workName.c_str());
        return failed();
    }
    if (!pkCopyFile(workName.c_str(), target.c_str())) {
        // The kept lines now exist only in the work file: it moves into the log's place when it can, else it
        // stays and the message names it.
        if (rename(workName.c_str(), target.c_str()) != 0) {
            trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21208, workName.c_str(), target.c_str());
            nlprintf(1486, workName.c_str());
            return failed();
        }
    } else if (remove(workName.c_str()) != 0) {
        trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 21209, errno);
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
