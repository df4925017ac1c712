// Secure-sockets hook of the socket layer: the process-wide object that starts a secure-sockets toolkit and the
// per-socket object that routes receive and send through it. No toolkit exists on this platform: its start-up
// entry reports failure, so no secure-sockets object is ever made and sessions use plain TCP/IP.
#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// Initialisation record given to the toolkit.
struct skitInitData_t {
    const char *secTypes; // SSL_SECTYPES
    char *keyringFile;    // owned by the record
    const char *keyringPassword;
    int32_t v2TimeOut;
    int32_t v3TimeOut;
};

typedef ssize_t (*skitRecvCallback_t)(int socket, void *buffer, size_t length);
typedef ssize_t (*skitSendCallback_t)(int socket, const void *buffer, size_t length);

// Handle record of one secure socket.
struct skitHandleData_t {
    int32_t socket;
    int32_t mode;              // 1
    const char *keyLabel;      // KEYDNAME: none
    int32_t reserved0;         // 0
    const char *v2CipherSpecs; // SSL_V2CIPHER
    const char *v3CipherSpecs; // SSL_V3CIPHER
    skitRecvCallback_t recvCallback;
    skitSendCallback_t sendCallback;
    void *unset0;
    void *unset1;
    int32_t error; // set by the toolkit when the handle cannot be opened
    void *unset2;
    skitInitData_t *init;
};

// The toolkit's entry points, in this order, and the initialisation record.
struct skitEntries_t {
    int (*init)(skitInitData_t *init);
    void *(*open)(skitHandleData_t *handleData);
    int (*read)(void *handle, void *buffer, int length, int flags);
    int (*write)(void *handle, const void *buffer, int length, int flags);
    int (*close)(void *handle);
    skitInitData_t *initData;
};

struct SslGlobalObj {
    skitEntries_t entries;
};

struct SslSocketObj {
    ssize_t (*recv)(SslSocketObj *object, void *buffer, size_t length, int flags);
    ssize_t (*send)(SslSocketObj *object, const void *buffer, size_t length, int flags);
    void *words; // the two words that follow
    skitHandleData_t *handleData;
    void *handle;
};

constexpr const char *SSL_SECTYPES = "ALL";
constexpr const char *SSL_V2CIPHER = "24";
constexpr const char *SSL_V3CIPHER = "030609";
constexpr const char *KEYR = "certkey.kyr";

// Fills the entry table from the toolkit -> 0; here there is none: the table is cleared and the result is -1.
int psSkitInit(skitEntries_t *entries);
int psSkitTerm();

// The process-wide object, or null when no toolkit could be started.
SslGlobalObj *new_SslGlobalObj();
void delete_SslGlobalObj();

SslSocketObj *new_SslSocketObj(int socket, skitRecvCallback_t recvCallback, skitSendCallback_t sendCallback);
void delete_SslSocketObj(SslSocketObj *object);
ssize_t sslSocketRecv(SslSocketObj *object, void *buffer, size_t length, int flags);
ssize_t sslSocketSend(SslSocketObj *object, const void *buffer, size_t length, int flags);
