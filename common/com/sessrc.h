// Return codes of the session layer (communication, sign-on and re-open, the verbs, the trusted agent's client),
// checked against those of the options layer and the runtime below it.
#pragma once
#include "common/opt/optrc.h"

// X(name, value): the session layer's codes.
#define VRK_RC_SESSION(X)                                                                                              \
    /* the TCP/IP driver: the connection failed or could not be made, the server's host name could not be         \
       resolved, the connection was aborted on this side */    \
    X(COMM_RC_FAILURE, -50)                                                                                            \
    X(COMM_RC_NO_HOST, -53)                                                                                            \
    X(COMM_RC_ABORTED, -58)                                                                                            \
    /* the sign-on: a refused sign-on gives 50 plus the server's result byte (result 2: expired, result 3: not    \
       registered, also when open registration is not possible; result 19 during a re-open: the session may not  \
       go on); re-opening is off, or failed for a communication reason */    \
    X(RC_PASSWORD_EXPIRED, 52)                                                                                         \
    X(RC_NODE_NOT_REGISTERED, 53)                                                                                      \
    X(RC_REOPEN_REFUSED, 69)                                                                                           \
    X(RC_REOPEN_FAILED, 500)                                                                                           \
    /* the verbs: a password empty or longer than 64 characters; the server answered Confirm with No */                \
    X(RC_PASSWORD_LENGTH, 113)                                                                                         \
    X(RC_CONFIRM_NO, 157)                                                                                              \
    X(RC_PS_NOT_FOUND, 188)                                                                                            \
    X(RC_EVENT_EMPTY, 616)                                                                                             \
    X(RC_EVENT_TOO_LONG, 623)                                                                                          \
    /* the end of a description list that the client asked the server to stop */                                       \
    X(CU_RC_LIST_STOPPED, 907)                                                                                         \
    /* the data sender: the compressor could not be started; the compressed data grew and compression is not      \
       forced */    \
    X(RC_COMPRESS_START, 154)                                                                                          \
    X(RC_COMPRESS_GREW, 155)                                                                                           \
    /* the trusted agent's client */                                                                                   \
    X(TCA_RC_VERB_TOO_LARGE, 131) /* a caller's verb does not fit the small verb buffer */                             \
    X(TCA_RC_NOT_SETUID, 138)     /* the agent is not a set-user-id program of the super-user (or unreadable) */       \
    X(TCA_RC_NOT_FOUND, 160)      /* the agent program does not exist */                                               \
    X(TCA_RC_NO_ACCESS, 161)      /* the agent program cannot be accessed or executed */                               \
    X(TCA_RC_EXEC_OTHER, 115)     /* exit status of a child whose exec failed for another reason */                    \
    X(TCA_RC_NO_CHILD, 292)       /* the child process could not be created */                                         \
    X(TCA_RC_AGENT_ENDED, 294)    /* the agent has ended */                                                            \
    X(TCA_RC_INVALID_REQUEST, 295)                                                                                     \
    X(TCA_RC_SEM_ALLOC, 297) /* the semaphores could not be allocated */                                               \
    X(TCA_RC_SEM_INIT, 298)  /* the semaphores could not be initialised */                                             \
    /* the agent cannot use its installation's system option file or message repository (its error log names     \
       the file) */     \
    X(TCA_RC_INSTALLATION, 299)

VRK_RC_SESSION(VRK_RC_CONST)

// X(a, b): numbers that the system's code list gives the trusted agent's client as well as a layer below.
#define VRK_RC_SESSION_REUSE(X)                                                                                        \
    X(TCA_RC_VERB_TOO_LARGE, RC_UNEXPECTED_ERRNO)                                                                      \
    X(TCA_RC_NO_CHILD, RC_OPT_OPTFILE)

inline constexpr vrkRcReuse_t vrkSessionReuse[] = {VRK_RC_SESSION_REUSE(VRK_RC_PAIR)};
inline constexpr vrkRc_t vrkSessionCodes[] = {VRK_RC_RUNTIME(VRK_RC_ROW) VRK_RC_OPTIONS(VRK_RC_ROW)
                                                  VRK_RC_SESSION(VRK_RC_ROW)};
static_assert(vrkRcUnique(vrkSessionCodes, vrkSessionReuse),
              "two return codes of the session layer or below share a number");
