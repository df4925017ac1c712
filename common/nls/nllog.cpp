// Error log and schedule log. Every line is one open (append, never following a link, regular files only),
// one write and one close, so that several processes can share a log; a log replaced by a symbolic link is
// removed, recreated as a regular file holding the report, and the process stops.
#include "common/nls/nllog.h"
#include "common/nls/nlpriv.h"
#include "common/nls/nlsopt.h"
#include "common/ut/byteorder.h"
#include "common/ut/dates.h"
#include "common/ut/hooks.h"
#include "common/ut/trace.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

enum { CLIENT_TYPE_API = 5 };
static int (*fatalCleanUp)() = nullptr;

void nlSetFatalCleanUp(int (*cleanUp)()) { fatalCleanUp = cleanUp; }

[[noreturn]] static void fatalExit()
{
    if (fatalCleanUp) fatalCleanUp();
    else destroyNlsGlobalObject();
    exit(1);
}

static const char *baseName(const char *name)
{
    const char *slash = strrchr(name, '/');
    return slash ? slash + 1 : name;
}

// Opens a file without following a link and only when it is a regular file (O_NONBLOCK keeps a FIFO put in
// its place from stalling the open). -> descriptor or -1 (errno set).
static int openRegular(const char *name, int flags)
{
    int fd = open(name, flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Opens a log for writing, creating it when missing; the permission bits become 0666 so that every user's
// client can append. -> descriptor or -1 (errno set).
static int openLogFile(const char *name, int flags)
{
    int fd = openRegular(name, flags | O_CREAT);
    if (fd >= 0) (void)fchmod(fd, 0666); // fails harmlessly on another user's log
    return fd;
}

// Opens the named log, falling back to its base name in the current directory; *used receives the name opened.
static int openWithFallback(const char *name, int flags, const char **used)
{
    int fd = openLogFile(name, flags);
    *used = name;
    if (fd < 0 && baseName(name) != name) {
        fd = openLogFile(baseName(name), flags);
        *used = baseName(name);
    }
    return fd;
}

// Writes the whole of the pieces in one call, so that a line of one process is never split by another's.
static ssize_t writeLine(int fd, const char *head, const char *text, bool newline)
{
    struct iovec iov[3] = {{const_cast<char *>(head), strlen(head)},
                           {const_cast<char *>(text), strlen(text)},
                           {const_cast<char *>("\n"), 1}};
    return writev(fd, iov, newline ? 3 : 2);
}

// "date time " of now in the current formats.
static void stamp(char *out, size_t size)
{
    nfDate now;
    char date[16] = "", time[16] = "";
    dateLocal(&now);
    dateFmt(&now, date, time);
    snprintf(out, size, "%s %s ", date, time);
}

static bool endsWithNewline(const char *text)
{
    size_t len = strlen(text);
    return len > 0 && text[len - 1] == '\n';
}

namespace {
// Where the texts of the link policy go: standard error for the error log, the severity-6 output for the
// schedule log.
enum class Report { StdErr, Output };
}

static void report(Report where, const char *text)
{
    if (where == Report::StdErr) fputs(text, stderr);
    else nlOutput(NL_SEV_E, text);
}

// Refuses to write through a symbolic link. Returns when the name is no link (or does not exist); otherwise
// removes the link, has the report written by writeReport and ends the process.
static void checkNotLink(const char *name, const char *what, Report where, void (*writeReport)(const char *))
{
    struct stat st;
    if (lstat(name, &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return; // no such file: nothing to refuse
        char text[PATH_MAX + 64];
        snprintf(text, sizeof text, "Error doing lstat on %s", name);
        perror(text);
        fatalExit();
    }
    if (!S_ISLNK(st.st_mode)) return;
    char target[PATH_MAX];
    ssize_t n = readlink(name, target, sizeof target - 1);
    char text[3 * PATH_MAX];
    if (n < 0) {
        snprintf(text, sizeof text, "Error reading symbolic link to %s '%s'\n", what, name);
        report(where, text);
        fatalExit();
    }
    target[n] = '\0';
    snprintf(text, sizeof text, "Error writing to %s '%s' - file is a symbolic link to '%s'\n", what, name, target);
    report(where, text);
    if (unlink(name) != 0) {
        char failed[PATH_MAX + 64];
        snprintf(failed, sizeof failed, "Error deleting symbolic link '%s'\n", name);
        report(where, failed);
    } else {
        writeReport(text);
        char recreated[PATH_MAX + 64];
        snprintf(recreated, sizeof recreated, "Recreating symlink %s as regular file\n", name);
        report(where, recreated);
        writeReport(recreated);
    }
    fatalExit();
}

static void logReport(const char *text) { LogMsg(text); }

// Opens the error log for a line; reports the first failure of the process. -> descriptor or -1.
static int openErrorLog(nlsPrivData_t *pd, const char **used)
{
    int fd = openWithFallback(pd->errorLogName, O_WRONLY | O_APPEND, used);
    if (fd >= 0 || pd->openFailReported) return fd;
    int saved = errno;
    pd->openFailReported = 1;
    char text[PATH_MAX + 96];
    snprintf(text, sizeof text, "\nKVL0110E LogMsg: Unable to open error log file '%s' for output.\n",
             baseName(pd->errorLogName));
    nlOutput(NL_SEV_E, text);
    if (nlsOptGetClientType() != CLIENT_TYPE_API) {
        errno = saved;
        perror("LogMsg");
    }
    TRACE(TR_NLS, "%s", text);
    return -1;
}

int LogMsg(const char *text)
{
    nlsPrivData_t *pd = nlPrivData();
    if (!pd || !pd->loggingMode || !text) return 0;
    if (!pd->errorLogName) return NL_RC_LOG_NONAME;
    checkNotLink(pd->errorLogName, "error log", Report::StdErr, logReport);

    const char *used;
    int fd = openErrorLog(pd, &used);
    if (fd < 0) return NL_RC_LOG_OPEN;
    if (!pd->pruned) {
        if (nlsOptGetErrorLogRetDays() == 10000) {
            TRACE(TR_GENERAL, "Error log not pruned: errorlogret set to no pruning\n");
            pd->pruned = 1;
        } else {
            close(fd);
            if (ErrorLogPrune() != 0) return NL_RC_LOG_OPEN;
            fd = openWithFallback(pd->errorLogName, O_WRONLY | O_APPEND, &used);
            if (fd < 0) {
                TRACE(TR_GENERAL, "Couldn't open <%s> for logging after pruning.\n", pd->errorLogName);
                return NL_RC_LOG_OPEN;
            }
        }
    }
    char head[64];
    stamp(head, sizeof head);
    ssize_t n = writeLine(fd, head, text, !endsWithNewline(text));
    if (close(fd) != 0 && n >= 0) n = -1;
    return n < 0 ? NL_RC_LOG_WRITE : static_cast<int>(n);
}

// Writes the report of a removed link into a fresh schedule log, and into the error log.
static void schedReport(const char *text)
{
    const char *used;
    int fd = openWithFallback(nlsOptGetSchedLogName(), O_WRONLY | O_APPEND, &used);
    if (fd >= 0) {
        char head[64];
        stamp(head, sizeof head);
        (void)writeLine(fd, head, text, !endsWithNewline(text));
        close(fd);
    }
    LogMsg(text);
}

int LogSchedMsg(const char *text)
{
    nlsPrivData_t *pd = nlPrivData();
    if (!pd || !pd->loggingMode || !text) return 0;
    if (pd->cacheHead && pd->cacheHead->msgNum == 11025) return 0;
    const char *name = nlsOptGetSchedLogName();
    checkNotLink(name, "schedule log", Report::Output, schedReport);

    const char *used;
    int fd = openWithFallback(name, O_WRONLY | O_APPEND, &used);
    if (fd < 0) {
        char failed[PATH_MAX + 96];
        snprintf(failed, sizeof failed, "KVL0118E LogSchedMsg: Unable to open schedule log file '%s' for output.\n",
                 name);
        nlOutput(NL_SEV_E, failed);
        TRACE(TR_NLS, "%s", failed);
        return 1;
    }
    char head[64] = "";
    if (pd->schedAtLineStart) stamp(head, sizeof head);
    (void)writeLine(fd, head, text, false);
    close(fd);
    pd->schedAtLineStart = endsWithNewline(text) ? 1 : 0;
    return 0;
}

// Opens a side file of the pruner with the given flags (never through a link, regular files only).
static FILE *openSideFile(const char *name, int flags, const char *mode)
{
    int fd = openLogFile(name, flags);
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, mode);
    if (!f) close(fd);
    return f;
}

bool nlPruneLines(FILE *log, FILE *keep, FILE *removed, uint16_t retDays, nlPruneCounts_t *counts)
{
    nfDate today;
    dateLocal(&today);
    counts->read = counts->pruned = 0;
    bool keepUndated = false, writeFailed = false;
    char line[512];
    while (fgets(line, sizeof line, log)) {
        counts->read++;
        bool keepIt;
        nfDate dated = today;
        char head[11];
        if (strlen(line) >= 10 && (memcpy(head, line, 10), head[10] = '\0', dateParse(head, &dated) == 0)) {
            keepIt = dateSub(&today, &dated) < retDays;
            if (keepIt) keepUndated = true;
        } else {
            keepIt = keepUndated;
        }
        if (keepIt) {
            writeFailed = writeFailed || fputs(line, keep) < 0;
        } else {
            counts->pruned++;
            writeFailed = writeFailed || (removed && fputs(line, removed) < 0);
        }
        SwitchProcess(0);
    }
    return !writeFailed;
}

int ErrorLogPrune()
{
    nlsPrivData_t *pd = nlPrivData();
    if (!pd || !pd->errorLogName) return -1;
    pd->pruned = 1;
    uint16_t retDays = nlsOptGetErrorLogRetDays();
    bool save = nlsOptGetErrorLogDisposition() == 'S';
    TRACE(TR_GENERAL, "Error Log Pruner started.\n");
    TRACE(TR_GENERAL, "Error Log Retention Days = %u.\n", retDays);

    const char *logName = pd->errorLogName;
    int rfd = openRegular(logName, O_RDONLY);
    if (rfd < 0 && baseName(logName) != logName) {
        logName = baseName(logName);
        rfd = openRegular(logName, O_RDONLY);
    }
    FILE *log = rfd >= 0 ? fdopen(rfd, "r") : nullptr;
    if (!log) {
        if (rfd >= 0) close(rfd);
        TRACE(TR_GENERAL, "Couldn't open <%s> for pruning.\n", pd->errorLogName);
        return -1;
    }

    // The side files live beside the log that was opened.
    const char *slash = strrchr(logName, '/');
    size_t dirLen = slash ? static_cast<size_t>(slash - logName) + 1 : 0;
    char saveName[PATH_MAX], tempName[PATH_MAX];
    snprintf(saveName, sizeof saveName, "%.*svrkerlog.pru", static_cast<int>(dirLen), logName);
    snprintf(tempName, sizeof tempName, "%.*svrkprune.log", static_cast<int>(dirLen), logName);

    FILE *saved = nullptr;
    if (save && !(saved = openSideFile(saveName, O_WRONLY | O_APPEND, "a"))) {
        TRACE(TR_GENERAL, "Couldn't open save file <%s> to save pruned error log entries.\n", saveName);
        fclose(log);
        return 0;
    }
    FILE *temp = openSideFile(tempName, O_WRONLY | O_TRUNC, "w");
    if (!temp) {
        TRACE(TR_GENERAL, "Couldn't open temp file <%s> for pruning.\n", tempName);
        if (saved) fclose(saved);
        fclose(log);
        return 0;
    }
    TRACE(TR_GENERAL, "Error log file <%s> opened for pruning.\n", logName);
    TRACE(TR_GENERAL, "Temporary error file <%s> opened for pruning.\n", tempName);

    nlPruneCounts_t counts{};
    bool writeFailed = !nlPruneLines(log, temp, saved, retDays, &counts);
    fclose(log);
    if (fclose(temp) != 0) writeFailed = true;
    if (saved) {
        if (fclose(saved) != 0) writeFailed = true;
        struct stat st;
        if (stat(saveName, &st) == 0 && st.st_size < 8) {
            int rc = remove(saveName);
            if (rc == 0) TRACE(TR_GENERAL, "Empty prune log deleted from directory\n");
            else TRACE(TR_GENERAL, "Couldn't remove empty pruned error log. rc = %d\n", rc);
        }
    }
    // A short copy (disk full) must not replace the log, nor may lines be dropped that were not saved.
    if (writeFailed) {
        remove(tempName);
        TRACE(TR_GENERAL, "Couldn't write temp error log <%s>; %s left as it was.\n", tempName, logName);
        return 0;
    }
    // rename replaces the old log in one step, so no process ever finds the log missing.
    if (rename(tempName, logName) != 0) {
        TRACE(TR_GENERAL, "Couldn't rename temp error log to %s.  rc = %d\n", logName, errno);
        remove(tempName);
        return 0;
    }
    TRACE(TR_GENERAL, "Error Log Pruner: %lu lines processed. %lu lines pruned.\n", counts.read, counts.pruned);
    TRACE(TR_GENERAL, "Error Log Pruner finished.\n");
    return 0;
}

uint32_t NumberOfDays(const nfDate *date)
{
    static constexpr uint16_t before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    if (!date || date->mon < 1 || date->mon > 12) return 0;
    unsigned year = GetTwo(date->year);
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    unsigned day = before[date->mon - 1] + (leap && date->mon > 2 ? 1 : 0) + date->day;
    return (static_cast<uint32_t>(year) << 16) + day;
}
