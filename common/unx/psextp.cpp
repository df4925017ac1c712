// Program identity and rights: finding the running program along PATH, recording the rights it started with,
// and switching the effective user to the program owner only around access to the password file.
#include "common/unx/psextp.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlsstr.h"
#include "common/unx/psos.h"
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isExecutableFile(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

psExtP_t *record() { return gosSystemInfo.pswdAccess; }

// The effective user id as psEffectiveUid gives it; -1 until it is first read or after a switch.
std::atomic<int64_t> gEffectiveUid{-1};

// Changes the effective user; the kept id is read again at its next use.
bool switchEffectiveUser(uid_t to)
{
    const bool switched = seteuid(to) == 0;
    gEffectiveUid = -1;
    return switched;
}

} // namespace

uid_t psEffectiveUid()
{
    int64_t kept = gEffectiveUid.load(std::memory_order_relaxed);
    if (kept < 0) {
        kept = static_cast<int64_t>(geteuid());
        gEffectiveUid.store(kept, std::memory_order_relaxed);
    }
    return static_cast<uid_t>(kept);
}

int psWhoAmI(const char *programName, char **pathOut)
{
    if (!programName || !*programName) return 0;
    if (!pathOut) return -1;

    std::string path;
    if (!strchr(programName, '/')) {
        const char *search = getenv("PATH");
        if (!search) return -1;
        std::string list = search;
        size_t start = 0;
        for (;;) {
            size_t colon = list.find(':', start);
            std::string dir = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (dir.empty()) dir = "."; // an empty element is the current directory
            path = dir + "/" + programName;
            // The last element is taken as it is; the check below decides.
            if (colon == std::string::npos || isExecutableFile(path)) break;
            start = colon + 1;
        }
    } else {
        path = programName;
    }

    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return -1;
        path = std::string(cwd) + "/" + path;
    }
    if (path.size() > static_cast<size_t>(PS_PATH_MAX)) return -1;
    if (path.back() != '/' && !isExecutableFile(path)) return -1;

    char *copy = nls.StrDup(path.c_str());
    if (!copy) return -1;
    *pathOut = copy;
    return 0;
}

psExtP_t *psExtPConstructor(char *programPath)
{
    psExtP_t *rec = static_cast<psExtP_t *>(VRK_CALLOC(1, sizeof(psExtP_t)));
    if (!rec) return nullptr;
    const uid_t ruid = getuid();
    const uid_t euid = geteuid();
    rec->savedruid = ruid;
    if (!programPath || !*programPath) return rec;

    struct stat st {};
    if (stat(programPath, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (euid != ruid) {
            rec->savedFileuid = euid;
            rec->savedFilegid = getegid();
            rec->setFileUID = 1;
        }
        // No program file to judge by (the programming interface names its library directory when the
        // application gives no argument vector): the process has its effective user's rights, so a super-user
        // process handles the stored password as a plain program run by the super-user does.
        rec->pswdAuthorized = euid == 0;
    } else {
        rec->savedFileuid = st.st_uid;
        rec->savedFilegid = st.st_gid;
        rec->setFileUID = (st.st_mode & S_ISUID) ? 1 : 0;
        rec->pswdAuthorized = 1;
        if (ruid != 0) {
            // Only a program set-user-id to the super-user may handle the stored password itself; any
            // set-user-id program switches to its owner just around the password file.
            if (!rec->setFileUID || st.st_uid != 0) rec->pswdAuthorized = 0;
            if (rec->setFileUID && st.st_uid != ruid) rec->needSwitchUID = 1;
        }
        if (euid != ruid) switchEffectiveUser(ruid);
    }

    char *slash = strrchr(programPath, '/');
    if (slash) slash[1] = 0;
    return rec;
}

int psGetpswdA() { return record() ? static_cast<int>(record()->pswdAuthorized) : 0; }

void psSetpswdA()
{
    if (record()) record()->pswdAuthorized = 1;
}

int psExtPEnable()
{
    psExtP_t *rec = record();
    if (!rec || !rec->needSwitchUID) return 0;
    int switched = 0;
    if (rec->nestCount == 0) {
        int saved = errno;
        switched = switchEffectiveUser(rec->savedFileuid);
        errno = saved;
    }
    ++rec->nestCount;
    return switched;
}

int psExtPDisable()
{
    psExtP_t *rec = record();
    if (!rec || !rec->needSwitchUID || rec->nestCount == 0) return 0;
    int switched = 0;
    if (rec->nestCount == 1) {
        int saved = errno;
        switched = switchEffectiveUser(rec->savedruid);
        errno = saved;
    }
    --rec->nestCount;
    return switched;
}
