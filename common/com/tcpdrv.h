// TCP/IP driver, the one communication method with a driver here: a client connection to the server with a
// gathering write buffer and reads straight into the caller's buffer, and the acceptor the scheduled client uses
// to be contacted by the server. commLoad installs these in the method vector; callers use the dispatchers.
#pragma once
#include <cstdint>

struct commObj;
union commInfo_t;

// Process-wide set-up and tear-down (commGlobalFunctionTable) -> 0, or -50 when the set-up fails.
int TcpInit(uint16_t method);
int TcpEnd(uint16_t method);

// Connects to the server of the comm info block -> 0, -50, -53, 102 or the non-blocking set-up's result.
int TcpOpen(commObj *object);
// Reads exactly length bytes into buffer -> 0, -50, -58, or the failure of the flush of pending writes.
int TcpRead(commObj *object, void *buffer, uint32_t length);
// One receive of at most length bytes -> the count, 0 when nothing came within the recovery time, or -1;
// *rcOut is 0 or the failure of the flush that went before.
int TcpReadAvailable(commObj *object, void *buffer, uint32_t length, int *rcOut);
// Gathers into the write buffer, sending whenever it is full -> 0 or -50.
int TcpWrite(commObj *object, const void *buffer, uint32_t length);
// Sends everything pending -> 0, -50 or -58.
int TcpFlush(commObj *object);
int TcpClose(commObj *object);
int TcpAbort(commObj *object);

// Acceptor: listens on the client port (or a port the system picks when that one is taken) -> 0 or -50.
int TcpInitInbound(commObj *object);
// Waits for one connection into newObj -> 0, 101 (the user stopped the wait), 102, -50, or the non-blocking
// set-up's result.
int TcpAcceptInbound(commObj *listenObj, commObj *newObj, int nonBlocking);
int TcpTerminateInbound(commObj *object);

// Code 1 the client address, 2 the object's port, 3 the connected peer's address, as text in out (at least
// COMM_VALUE_SIZE bytes) -> 1, or 0 for another code.
int TcpGetValue(commObj *object, uint8_t code, char *out);
int TcpGetLastError(commObj *object);

// Resolves a numeric address or a host name (retrying for up to 30 seconds while the resolver reports a
// temporary failure) -> 0, or -1.
int GetHostnameOrNumber(commObj *object, const char *name, uint32_t *addressOut);
