// The password-file object of a session and the calls the sign-on makes on it: where the file is, reading the
// stored password into the session, writing and mailing a new one at clean-up, deleting a password the server
// refused, and the trusted agent's session operations for a process that may not touch the file itself.
// This object links into the session library (vrksess), whose sign-on it serves.
#include "common/unx/pswdfi.h"
#include "common/com/sessobj.h"
#include "common/fio/fiopath.h"
#include "common/mem/mempool.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/unx/pswdf.h"
#include "common/tca/tcaclnt.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *yesNo(uint32_t value) { return value ? "true" : "false"; }

pswdFI_t *objectOf(Sess_o *sess) { return sess ? static_cast<pswdFI_t *>(sess->sessGetpswdFIp(sess)) : nullptr; }

char *fileNameOf(Sess_o *sess, const pswdFI_t *object)
{
    return object ? static_cast<char *>(sessRefToAddr(sess, object->fileNameRef)) : nullptr;
}

// A copy of text in pool with room more bytes behind its terminator -> its reference, 0 when it fails.
uint32_t poolText(Sess_o *sess, int pool, const char *text, size_t room)
{
    const size_t n = strlen(text);
    auto *copy = static_cast<char *>(mpAlloc(pool, static_cast<int32_t>(n + 1 + room)));
    if (!copy) return 0;
    memset(copy, 0, n + 1 + room);
    memcpy(copy, text, n);
    return sessAddrToRef(sess, copy);
}

} // namespace

pswdFI_t *pswdFIconstructor(Sess_o *sess, int pool, const char *fileName, const char *mailProgram,
                            const unsigned char key[8], uint32_t needTA, uint32_t changeOwner, uid_t fileUid,
                            gid_t fileGid)
{
    if (!sess || !fileName || !key) return nullptr;
    auto *object = static_cast<pswdFI_t *>(mpAlloc(pool, static_cast<int32_t>(sizeof(pswdFI_t))));
    if (!object) return nullptr;
    memset(object, 0, sizeof *object);
    object->fileNameRef = poolText(sess, pool, fileName, PS_PSWD_SUFFIX_ROOM);
    if (!object->fileNameRef) return nullptr;
    if (mailProgram && *mailProgram) {
        object->mailProgRef = poolText(sess, pool, mailProgram, 0);
        if (!object->mailProgRef) return nullptr;
    }
    memcpy(object->key, key, sizeof object->key);
    object->needTA = needTA;
    object->changeOwner = changeOwner;
    object->fileUid = fileUid;
    object->fileGid = fileGid;
    return object;
}

pswdFI_t *psSetUpPswdFI(Sess_o *sess, int pool)
{
    if (!sess) return nullptr;
    clientOptions *options = sess->sessGetOptions(sess);
    if (!options) return nullptr;

    char name[PS_PSWD_PATH_MAX + 1];
    uint32_t needAgent = 0;
    if (pswdFileName(options->vr_pw, options->serverName, name, sizeof name, &needAgent) != RC_OK) {
        trTracePoint(__FILE__, __LINE__, TR_TRUSTED, "Password file name too long.\n");
        return nullptr;
    }

    // A super-user running a program that is set-user-id to another owner writes the file into that owner's
    // directory; the file then goes to the owner, so that the owner's rights can read it in later runs.
    const psExtP_t *rights = gosSystemInfo.pswdAccess;
    psExtP_t none{};
    if (!rights) rights = &none;
    const uint32_t changeOwner = rights->savedruid == 0 && rights->setFileUID && rights->savedFileuid != 0;

    unsigned char key[8];
    psSetUpDesKey(key);
    pswdFI_t *object = pswdFIconstructor(sess, pool, name, options->mailprog, key, needAgent, changeOwner,
                                         rights->savedFileuid, rights->savedFilegid);
    utWipe(key, sizeof key);

    if (Trace[TR_TRUSTED]) {
        trTracePoint(__FILE__, __LINE__, TR_TRUSTED, "Using password file: %s, useTrustedAgent = %s.\n", name,
                     yesNo(needAgent));
        trTracePoint(__FILE__, __LINE__, TR_TRUSTED, "savedruid = %d, savedFileuid = %d, savedFilegid = %d\n",
                     static_cast<int>(rights->savedruid), static_cast<int>(rights->savedFileuid),
                     static_cast<int>(rights->savedFilegid));
        trTracePoint(__FILE__, __LINE__, TR_TRUSTED, "setFileUID = %s, pswdAuthorized = %s needSwitchUID = %s\n",
                     yesNo(rights->setFileUID), yesNo(rights->pswdAuthorized), yesNo(rights->needSwitchUID));
    }
    return object;
}

uint32_t pswdFIgetneedTA(const pswdFI_t *object) { return object ? object->needTA : 0; }

int pswdFISetGetVer(pswdFI_t *object, pswdFGetVer_t routine)
{
    if (!object) return RC_INVALID_ARG;
    object->getVer = routine;
    return RC_OK;
}

void pswdFIsetWritePswd(pswdFI_t *object)
{
    if (object) object->writePending = 1;
}

void pswdFIsetMailPswd(pswdFI_t *object)
{
    if (object) object->mailPending = 1;
}

void pswdFIresetMailPswd(pswdFI_t *object)
{
    if (object) object->mailPending = 0;
}

pswdFI_t *pswdFGetPswdFileName(Sess_o *sess, char **nameOut)
{
    pswdFI_t *object = objectOf(sess);
    if (nameOut) *nameOut = fileNameOf(sess, object);
    return object;
}

void pswdFAddserverName(Sess_o *sess)
{
    pswdFI_t *object = objectOf(sess);
    char *name = fileNameOf(sess, object);
    if (!name) return;
    const char *server = sess->sessGetString(sess, SESS_STR_SERVERNAME);
    size_t n = strlen(name);
    if (n == 0 || name[n - 1] != '/') return;
    TRACE(TR_TRUSTED, "Hashing %s to a long.\n", server ? server : "");
    pswdAddServerName(name, server);
}

int psReadPswdFile(Sess_o *sess)
{
    pswdFI_t *object = objectOf(sess);
    const char *name = fileNameOf(sess, object);
    if (!name) return PS_PSWD_NO_FILE;
    TRACE(TR_TRUSTED, "Reading password from file %s, eff uid = %d.\n", name, static_cast<int>(geteuid()));
    char password[PS_PSWD_MAX + 1];
    int rc = pswdReadFile(name, object->key, password);
    if (rc == PS_PSWD_NO_FILE) TRACE(TR_TRUSTED, "File not found.\n");
    if (rc == RC_OK) sess->sessSetPassword(sess, password);
    utWipe(password, sizeof password);
    return rc;
}

int psWritePswdFile(Sess_o *sess)
{
    pswdFI_t *object = objectOf(sess);
    const char *name = fileNameOf(sess, object);
    if (!name) return -1;

    std::string dir(name, strrchr(name, '/') ? static_cast<size_t>(strrchr(name, '/') - name) : 0);
    struct stat st {};
    if (!dir.empty() && stat(dir.c_str(), &st) != 0) {
        // A missing directory is made; any other reason the directory cannot be reached stops the write.
        if (errno != ENOENT || fioBuildPath(dir.data()) != RC_OK) {
            trNlsLogPrintf(__FILE__, __LINE__, TR_TRUSTED, 1834, dir.c_str());
            return -1;
        }
    }

    // Readers skip the header through its newline: a text without one would hide the password.
    char header[NL_MSG_MAX + 2];
    header[0] = 0;
    nlsprintf(header, 11342);
    size_t n = strnlen(header, NL_MSG_MAX);
    if (n == 0 || header[n - 1] != '\n') {
        header[n] = '\n';
        header[n + 1] = 0;
    }
    if (pswdWriteFile(name, header, sess->sessGetPasswordAddr(sess), object->key, object->changeOwner, object->fileUid,
                      object->fileGid) != 0) {
        if (errno == ENOMEM) trNlsLogPrintf(__FILE__, __LINE__, TR_TRUSTED, 1075);
        else trNlsLogPrintf(__FILE__, __LINE__, TR_TRUSTED, 1834, name);
        return -1;
    }
    return 0;
}

pid_t psMailPswd(Sess_o *sess)
{
    pswdFI_t *object = objectOf(sess);
    const char *name = fileNameOf(sess, object);
    const char *mail = object ? static_cast<const char *>(sessRefToAddr(sess, object->mailProgRef)) : nullptr;
    if (!name || !mail) return -1;
    return pswdMailPassword(mail, name, sess->sessGetPasswordAddr(sess));
}

int psDeletePasswordFile(Sess_o *sess)
{
    const char *name = fileNameOf(sess, objectOf(sess));
    return name ? unlink(name) : -1;
}

int pswdFGetPassword(Sess_o *sess)
{
    TRACE(TR_TRUSTED, "Entry\n");
    if (!sess) return RC_INVALID_ARG;
    if (sess->sessGetBool(sess, SESS_BOOL_HAVEPASSWORD)) return RC_OK;

    int rc = psReadPswdFile(sess);
    const char *password = sess->sessGetPasswordAddr(sess);
    const bool gotOne = rc == RC_OK && password && *password;
    if (gotOne) {
        sess->sessSetBool(sess, SESS_BOOL_HAVEPASSWORD, 1);
        return RC_OK;
    }
    // A file that holds no password counts as no file.
    if (rc == RC_OK) rc = PS_PSWD_NO_FILE;
    pswdFI_t *object = objectOf(sess);
    if (rc != RC_NO_MEMORY && psGetpswdA() == 1 && object && object->getVer) {
        rc = object->getVer(sess);
        if (rc == RC_OK) pswdFIsetWritePswd(object);
    }
    return rc;
}

int pswdFCleanUp(Sess_o *sess)
{
    if (!sess) return RC_OK;
    int rc = RC_OK;
    pswdFI_t *object = objectOf(sess);
    if (object && object->writePending) {
        rc = psWritePswdFile(sess);
        object->writePending = 0;
        // The server has taken the new password already: it is mailed even when it could not be stored.
        if (object->mailPending && object->mailProgRef) psMailPswd(sess);
        object->mailPending = 0;
        // A password the file could not take stays in the session: it may be the only copy left.
        if (rc != 0) return rc;
    }
    if (sess->sessGetBool(sess, SESS_BOOL_HAVEPASSWORD)) sess->sessClearPassword(sess);
    return rc;
}

int psPtrsInitTCA(Sess_o *sess)
{
    if (!sess) return RC_INVALID_ARG;
    sess->sessInit = TcaSessInit;
    sess->sessOpen = TcaSessOpen;
    sess->sessRecvVerb = TcaSessRecvVerb;
    sess->sessSendVerb = TcaSessSendVerb;
    sess->sessFlushVerb = TcaSessFlushVerb;
    sess->sessClose = TcaSessClose;
    sess->sessTerminate = TcaSessTerminate;
    sess->negotiateSession = TcaSessNegotiate;
    sess->passwordExpiredGenerate = TcaPassExpGenerate;
    sess->newTcaObj = NewTcaObj;
    return RC_OK;
}
