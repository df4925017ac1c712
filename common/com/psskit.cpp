// Secure-sockets hook: starts a toolkit through its entry table with the keyring of the client directory, and
// wraps sockets in toolkit handles. This platform has no toolkit, so psSkitInit fails and nothing else runs.
#include "common/com/psskit.h"
#include "common/com/commobj.h"
#include "common/mem/vrkmem.h"
#include "common/opt/optobj.h"
#include "common/ut/trace.h"
#include <climits>
#include <cstring>

// The keyring password is a build setting; its default is the toolkit's customary one.
#ifndef VRK_KEYRING_PASSWORD
#define VRK_KEYRING_PASSWORD "mirage"
#endif

namespace {

SslGlobalObj sslGlobal;

constexpr int32_t kTimeOut = 100;

// Client directory, one slash, then the keyring file name; an empty directory gives the name alone.
char *keyringPath(const char *dir)
{
    size_t dirLen = dir ? strlen(dir) : 0;
    bool slash = dirLen > 0 && dir[dirLen - 1] != '/';
    size_t size = dirLen + (slash ? 1 : 0) + strlen(KEYR) + 1;
    auto *path = static_cast<char *>(VRK_MALLOC(static_cast<int32_t>(size)));
    if (!path) {
        trLogPrintf(__FILE__, __LINE__, TR_COMM, "new_SslGlobalObj(): Unable to allocate %d bytes of memory.\n",
                    static_cast<int>(size));
        return nullptr;
    }
    path[0] = '\0';
    if (dirLen) memcpy(path, dir, dirLen);
    path[dirLen] = '\0';
    if (slash) strcat(path, "/");
    strcat(path, KEYR);
    return path;
}

void logInitFailure(int rc, const char *path)
{
    struct Line {
        int rc;
        const char *text;
    };
    static constexpr Line lines[] = {
        {1, "new_SslGlobalObj(): An I/O error occurred whilereading keyring file '%s'.\n"},
        {2, "new_SslGlobalObj(): Error opening keyring file '%s'.\n"},
        {3, "new_SslGlobalObj(): The format for keyring file '%s' is invalid.\n"},
        {4, "new_SslGlobalObj(): The password for keyring file '%s' is in invalid.\n"},
        {9, "new_SslGlobalObj(): The certificate contained in keyring file '%s' has an invalid distinguished "
            "name.\n"},
        {101, "new_SslGlobalObj(): Keyring file %s not found.\n"},
        {105, "new_SslGlobalObj(): The certificate contained in keyring file '%s' has expired.\n"},
    };
    static constexpr Line plain[] = {
        {5, "new_SslGlobalObj(): Malloc was not nvalidfor skitInitData.\n"},
        {100, "new_SslGlobalObj(): Error initializing cipher specs.\n"},
        {102, "new_SslGlobalObj(): Invalid handshake type.\n"},
        {103, "new_SslGlobalObj(): Invalid V2 timeout value.\n"},
        {104, "new_SslGlobalObj(): Invalid V3 timeout value.\n"},
    };
    for (const Line &l : lines)
        if (l.rc == rc) {
            trLogPrintf(__FILE__, __LINE__, TR_COMM, l.text, path);
            return;
        }
    for (const Line &l : plain)
        if (l.rc == rc) {
            trLogPrintf(__FILE__, __LINE__, TR_COMM, "%s", l.text);
            return;
        }
    trLogPrintf(__FILE__, __LINE__, TR_COMM, "An error occurred while processing keyring file '%s'. RC = %d\n", path,
                rc);
}

void freeInit(skitInitData_t *init)
{
    if (!init) return;
    if (init->keyringFile) VRK_FREE(init->keyringFile);
    VRK_FREE(init);
}

} // namespace

int psSkitInit(skitEntries_t *entries)
{
    *entries = skitEntries_t{};
    return -1;
}

int psSkitTerm() { return 0; }

SslGlobalObj *new_SslGlobalObj()
{
    sslGlobal = SslGlobalObj{};
    if (psSkitInit(&sslGlobal.entries) != 0 || !sslGlobal.entries.init) return nullptr;

    auto *init = static_cast<skitInitData_t *>(VRK_MALLOC(static_cast<int32_t>(sizeof(skitInitData_t))));
    if (!init) {
        trLogPrintf(__FILE__, __LINE__, TR_COMM, "new_SslGlobalObj(): Unable to allocate %d bytes of memory.\n",
                    static_cast<int>(sizeof(skitInitData_t)));
        return nullptr;
    }
    *init = skitInitData_t{};
    clientOptions *options = optGetThreadOptionP();
    init->keyringFile = keyringPath(options ? options->vr_dir : "");
    if (!init->keyringFile) {
        VRK_FREE(init);
        return nullptr;
    }
    TRACE(TR_COMM, "new_SslGlobalObj(): Using keyring file '%s'.\n", init->keyringFile);
    init->secTypes = SSL_SECTYPES;
    init->keyringPassword = VRK_KEYRING_PASSWORD;
    init->v2TimeOut = kTimeOut;
    init->v3TimeOut = kTimeOut;
    sslGlobal.entries.initData = init;

    int rc = sslGlobal.entries.init(init);
    if (rc == 0) return &sslGlobal;
    logInitFailure(rc, init->keyringFile);
    freeInit(init);
    sslGlobal.entries.initData = nullptr;
    return nullptr;
}

void delete_SslGlobalObj()
{
    psSkitTerm();
    freeInit(sslGlobal.entries.initData);
    sslGlobal.entries.initData = nullptr;
}

SslSocketObj *new_SslSocketObj(int socket, skitRecvCallback_t recvCallback, skitSendCallback_t sendCallback)
{
    if (!sslGlobal.entries.open) return nullptr;
    auto *object = static_cast<SslSocketObj *>(VRK_MALLOC(static_cast<int32_t>(sizeof(SslSocketObj))));
    auto *handleData = static_cast<skitHandleData_t *>(VRK_MALLOC(static_cast<int32_t>(sizeof(skitHandleData_t))));
    if (!object || !handleData) {
        trLogPrintf(__FILE__, __LINE__, TR_COMM, "new_SslSocketObj(): Unable to allocate %d bytes of memory.\n",
                    static_cast<int>(sizeof(skitHandleData_t)));
        if (object) VRK_FREE(object);
        if (handleData) VRK_FREE(handleData);
        return nullptr;
    }
    *handleData = skitHandleData_t{};
    handleData->socket = socket;
    handleData->mode = 1;
    handleData->v2CipherSpecs = SSL_V2CIPHER;
    handleData->v3CipherSpecs = SSL_V3CIPHER;
    handleData->recvCallback = recvCallback;
    handleData->sendCallback = sendCallback;
    handleData->init = sslGlobal.entries.initData;
    *object = SslSocketObj{sslSocketRecv, sslSocketSend, nullptr, handleData, nullptr};
    object->words = &object->handleData;
    object->handle = sslGlobal.entries.open(handleData);
    if (handleData->error != 0) {
        trLogPrintf(__FILE__, __LINE__, TR_COMM, "new_SslSocketObj(): Error %d obtaining sslhandle.\n",
                    handleData->error);
        VRK_FREE(handleData);
        VRK_FREE(object);
        return nullptr;
    }
    return object;
}

void delete_SslSocketObj(SslSocketObj *object)
{
    if (!object) return;
    if (object->handleData) {
        if (sslGlobal.entries.close) sslGlobal.entries.close(object->handle);
        VRK_FREE(object->handleData);
    }
    VRK_FREE(object);
}

ssize_t sslSocketRecv(SslSocketObj *object, void *buffer, size_t length, int flags)
{
    int n = length > INT_MAX ? INT_MAX : static_cast<int>(length);
    int rc = sslGlobal.entries.read ? sslGlobal.entries.read(object->handle, buffer, n, flags) : -1;
    if (rc < 0) {
        trLogPrintf(__FILE__, __LINE__, TR_COMM, "sslSocketRead(): Error %d reading data.\n", rc);
        return COMM_RC_FAILURE;
    }
    return rc;
}

ssize_t sslSocketSend(SslSocketObj *object, const void *buffer, size_t length, int flags)
{
    int n = length > INT_MAX ? INT_MAX : static_cast<int>(length);
    int rc = sslGlobal.entries.write ? sslGlobal.entries.write(object->handle, buffer, n, flags) : -1;
    if (rc < 0) {
        trLogPrintf(__FILE__, __LINE__, TR_COMM, "sslSocketWrite(): Error %d writing data.\n", rc);
        return COMM_RC_FAILURE;
    }
    return rc;
}
