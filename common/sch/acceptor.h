// The prompted-mode listener of the scheduled client: an acceptor object around a communication object opened
// for inbound connections, the communication objects made for each connection it accepts, and the scheduler's
// wait for the server's contact, after which the pending event is queried over a normal session.
#pragma once
#include <cstdint>

struct clientOptions;
struct commObj;
struct Sess_o;
union commInfo_t;

// What the acceptor hands to its session function for each connection: the inbound communication object, the
// pool that holds it, and the session argument. The record, the object and the pool then belong to the function.
struct acceptorConn_t {
    commObj *comm;
    int pool;
    void *sessionArg;
};
typedef int (*acceptorSessFunc_t)(acceptorConn_t *connection);

// Starts a session function on a connection record, in a thread of its own or however the caller runs work.
struct threadStarter_t {
    int (*start)(threadStarter_t *self, acceptorSessFunc_t function, acceptorConn_t *connection, int flags,
                 const char *name);
    void *data;
};

struct acceptorPriv_t;

// The acceptor's operations. An option block, when given, must be a TCP/IP block; without one the
// communication information comes from the options the acceptor was made with.
struct AcceptorObj {
    int (*acceptorInit)(AcceptorObj *acceptor, const commInfo_t *optionBlock);
    int (*acceptOne)(AcceptorObj *acceptor, commObj *into);
    int (*acceptor)(AcceptorObj *acceptor, threadStarter_t *starter, const commInfo_t *optionBlock);
    int (*acceptorTerm)(AcceptorObj *acceptor);
    int (*acceptorGetValue)(AcceptorObj *acceptor, int valueNumber, char *out);
    acceptorPriv_t *priv;
};

// Values of acceptorGetValue: the listener's address as dotted text (empty when TCPCLIENTADDRESS is empty), and
// the port actually bound as decimal text. out holds at least 65 bytes.
enum : int { ACCEPTOR_VALUE_ADDRESS = 1, ACCEPTOR_VALUE_PORT = 2 };

// -> the acceptor with its pool and listening communication object, or null (logged) when either cannot be made.
AcceptorObj *new_AcceptorObj(acceptorSessFunc_t function, void *sessionArg, uint16_t method, int32_t nonBlocking,
                             clientOptions *options);
// Destroys the acceptor's pool and frees it; a null acceptor is ignored. Terminate a listener before.
void delete_AcceptorObj(AcceptorObj *acceptor);

// A communication object for one inbound connection in a pool of its own -> 0, 102, the load's code or the
// communication information's code (156 for a method that is not TCP/IP with an option block).
int createInboundCommObject(acceptorPriv_t *priv, commObj **out, int *poolOut, const commInfo_t *optionBlock);

// Closes the scheduler's session: a sign-off when it is signed on, then its end.
void CloseSchedSession(Sess_o *sess);

// Waits on the listener for the server's contact through the scheduler's session, until a contact verb names
// this node -> 0 (the session closed, the query may follow), or 101 when the user ended the wait (*running then
// becomes 0). Failed accepts, other nodes' names and protocol errors start the wait again; a listener that fails
// is reopened every 5 seconds.
int WaitForServerTap(Sess_o *sess, AcceptorObj *listener, int32_t *running);
