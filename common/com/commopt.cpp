// Option operations of every communication method: copying the method's option values into a comm info block,
// copying a block into the object's own, and reading or writing one field by index.
#include "common/com/commobj.h"
#include "common/opt/optobj.h"
#include <cstring>

namespace {

template <typename To, typename From> void copyField(To &to, const From &from)
{
    static_assert(sizeof to == sizeof from, "option field and comm info field differ in size");
    memcpy(&to, &from, sizeof to);
}

// How one field of a block is read and written by index.
enum FieldKind : uint8_t {
    F_WORD,  // 32-bit number
    F_BYTES, // raw bytes
    F_TEXT,  // zero-terminated text; at most size - 1 characters are taken
    F_CHARS, // characters that may fill the field without a terminator
};

struct Field {
    size_t offset;
    size_t size;
    FieldKind kind;
};

#define COMM_FIELD(type, member, kind)                                                                                 \
    Field { offsetof(type, member), sizeof(type::member), kind }

constexpr Field tcpFields[] = {
    COMM_FIELD(commTcpInfo_t, serverPort, F_WORD), COMM_FIELD(commTcpInfo_t, clientPort, F_WORD),
    COMM_FIELD(commTcpInfo_t, windowSize, F_WORD), COMM_FIELD(commTcpInfo_t, debug, F_WORD),
    COMM_FIELD(commTcpInfo_t, noDelay, F_WORD),    COMM_FIELD(commTcpInfo_t, buffSize, F_WORD),
    COMM_FIELD(commTcpInfo_t, reserved8, F_BYTES), COMM_FIELD(commTcpInfo_t, serverAddr, F_TEXT),
    COMM_FIELD(commTcpInfo_t, clientAddr, F_TEXT),
};
constexpr Field cpicFields[] = {
    COMM_FIELD(commCpicInfo_t, symDest, F_CHARS), COMM_FIELD(commCpicInfo_t, partnerLU, F_CHARS),
    COMM_FIELD(commCpicInfo_t, tpName, F_CHARS),  COMM_FIELD(commCpicInfo_t, modeName, F_CHARS),
    COMM_FIELD(commCpicInfo_t, bufSize, F_WORD),
};
constexpr Field ipxFields[] = {
    COMM_FIELD(commIpxInfo_t, socket, F_CHARS),      COMM_FIELD(commIpxInfo_t, serverAddr, F_CHARS),
    COMM_FIELD(commIpxInfo_t, serverNet, F_BYTES),   COMM_FIELD(commIpxInfo_t, serverNode, F_BYTES),
    COMM_FIELD(commIpxInfo_t, serverSock0, F_BYTES), COMM_FIELD(commIpxInfo_t, serverSock1, F_BYTES),
    COMM_FIELD(commIpxInfo_t, bufSize, F_WORD),
};
constexpr Field nbFields[] = {
    COMM_FIELD(commNbInfo_t, name, F_CHARS),   COMM_FIELD(commNbInfo_t, serverName, F_CHARS),
    COMM_FIELD(commNbInfo_t, bufSize, F_WORD), COMM_FIELD(commNbInfo_t, timeOut, F_WORD),
    COMM_FIELD(commNbInfo_t, adapter, F_WORD),
};
constexpr Field npFields[] = {
    COMM_FIELD(commNpInfo_t, pipeName, F_CHARS),
};
constexpr Field shmFields[] = {
    COMM_FIELD(commShmInfo_t, queueName, F_CHARS),
    COMM_FIELD(commShmInfo_t, port, F_WORD),
};

#undef COMM_FIELD

template <size_t N> int setField(commObj *object, const Field (&fields)[N], uint8_t index, const void *value)
{
    commInfo_t *info = commGetCommInfo(object);
    if (index >= N || !info || !value) return 0;
    const Field &f = fields[index];
    auto *to = reinterpret_cast<unsigned char *>(info) + f.offset;
    if (f.kind == F_TEXT || f.kind == F_CHARS) {
        // A text is read up to its terminator, never past it.
        size_t n = strnlen(static_cast<const char *>(value), f.kind == F_TEXT ? f.size - 1 : f.size);
        memcpy(to, value, n);
        memset(to + n, 0, f.size - n);
    } else {
        memcpy(to, value, f.size);
    }
    return 1;
}

template <size_t N> int getField(commObj *object, const Field (&fields)[N], uint8_t index, void *valueOut)
{
    commInfo_t *info = commGetCommInfo(object);
    if (index >= N || !info || !valueOut) return 0;
    memcpy(valueOut, reinterpret_cast<const unsigned char *>(info) + fields[index].offset, fields[index].size);
    return 1;
}

// The source may be the object's own block; a copy through a temporary serves both cases.
template <typename T> void loadObject(T commInfo_t::*member, commObj *object, const commInfo_t *source)
{
    commInfo_t *info = commGetCommInfo(object);
    if (!info || !source) return;
    T copy = source->*member;
    info->*member = copy;
}

} // namespace

void TcpLoadOptions(commInfo_t *info, const clientOptions *o)
{
    commTcpInfo_t &t = info->tcp;
    t.serverPort = o->tcpPortNum;
    t.clientPort = o->tcpClientPortNum;
    copyField(t.clientAddr, o->tcpClientAddr);
    t.clientAddr[COMM_ADDR_SIZE - 1] = '\0';
    copyField(t.serverAddr, o->tcpServerAddr);
    t.serverAddr[COMM_ADDR_SIZE - 1] = '\0';
    t.windowSize = o->tcpWindowSize;
    t.buffSize = o->tcpBuffSize;
    t.debug = o->tcpDebug;
    t.noDelay = o->tcpDelay;
}
void TcpLoadCommObjOptions(commObj *object, const commInfo_t *source) { loadObject(&commInfo_t::tcp, object, source); }
int TcpSetCommObjOption(commObj *object, uint8_t index, const void *value)
{
    return setField(object, tcpFields, index, value);
}
int TcpGetCommObjOption(commObj *object, uint8_t index, void *valueOut)
{
    return getField(object, tcpFields, index, valueOut);
}

void CpicLoadOptions(commInfo_t *info, const clientOptions *o)
{
    commCpicInfo_t &c = info->cpic;
    copyField(c.symDest, o->sym_dest_name);
    copyField(c.partnerLU, o->partner_LU_name);
    copyField(c.tpName, o->TP_name);
    copyField(c.modeName, o->modeName);
    c.bufSize = o->dCPICBufSize;
}
void CpicLoadCommObjOptions(commObj *object, const commInfo_t *source)
{
    loadObject(&commInfo_t::cpic, object, source);
}
int CpicSetCommObjOption(commObj *object, uint8_t index, const void *value)
{
    return setField(object, cpicFields, index, value);
}
int CpicGetCommObjOption(commObj *object, uint8_t index, void *valueOut)
{
    return getField(object, cpicFields, index, valueOut);
}

void IpxLoadOptions(commInfo_t *info, const clientOptions *o)
{
    commIpxInfo_t &x = info->ipx;
    copyField(x.socket, o->ipxSocket);
    copyField(x.serverAddr, o->ipxServerAddress);
    copyField(x.serverNet, o->ipxServerNet);
    copyField(x.serverNode, o->ipxServerNode);
    x.serverSock0 = o->ipxServerSock0;
    x.serverSock1 = o->ipxServerSock1;
    x.bufSize = o->ipxBuffSize;
}
void IpxLoadCommObjOptions(commObj *object, const commInfo_t *source) { loadObject(&commInfo_t::ipx, object, source); }
int IpxSetCommObjOption(commObj *object, uint8_t index, const void *value)
{
    return setField(object, ipxFields, index, value);
}
int IpxGetCommObjOption(commObj *object, uint8_t index, void *valueOut)
{
    return getField(object, ipxFields, index, valueOut);
}

void NbLoadOptions(commInfo_t *info, const clientOptions *o)
{
    commNbInfo_t &n = info->nb;
    copyField(n.name, o->netbiosName);
    copyField(n.serverName, o->serverbiosName);
    n.bufSize = o->netbiosBufSize;
    n.timeOut = o->netbiosTimeout;
    n.adapter = o->lanAdapter;
}
void NbLoadCommObjOptions(commObj *object, const commInfo_t *source) { loadObject(&commInfo_t::nb, object, source); }
int NbSetCommObjOption(commObj *object, uint8_t index, const void *value)
{
    return setField(object, nbFields, index, value);
}
int NbGetCommObjOption(commObj *object, uint8_t index, void *valueOut)
{
    return getField(object, nbFields, index, valueOut);
}

void NpLoadOptions(commInfo_t *info, const clientOptions *o) { copyField(info->np.pipeName, o->pipeName); }
void NpLoadCommObjOptions(commObj *object, const commInfo_t *source) { loadObject(&commInfo_t::np, object, source); }
int NpSetCommObjOption(commObj *object, uint8_t index, const void *value)
{
    return setField(object, npFields, index, value);
}
int NpGetCommObjOption(commObj *object, uint8_t index, void *valueOut)
{
    return getField(object, npFields, index, valueOut);
}

void ShmLoadOptions(commInfo_t *info, const clientOptions *o)
{
    copyField(info->shm.queueName, o->servqueueName);
    info->shm.port = o->shmPortNum;
}
void ShmLoadCommObjOptions(commObj *object, const commInfo_t *source) { loadObject(&commInfo_t::shm, object, source); }
int ShmSetCommObjOption(commObj *object, uint8_t index, const void *value)
{
    return setField(object, shmFields, index, value);
}
int ShmGetCommObjOption(commObj *object, uint8_t index, void *valueOut)
{
    return getField(object, shmFields, index, valueOut);
}
