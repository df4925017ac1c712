// What every verb builder and parser of the client shares: the return codes of the verb layer and the receive
// of the next verb into the session's verb buffer or a small area of the caller's, seen through a view whose
// fields are reached only through bounds-checked pairs (common/com/verb.h).
#pragma once
#include "common/com/sessrc.h"
#include "common/com/verb.h"
#include <cstdint>

struct Sess_o;

// Return codes of the verb layer besides the shared ones: RC_PASSWORD_LENGTH and RC_CONFIRM_NO of
// common/com/sessrc.h; a refused sign-on gives this base plus the server's result byte.
constexpr int RC_SIGNON_REFUSED_BASE = 50;

// The initial chaining value of every password and key encryption of the sign-on verbs.
extern const unsigned char cuCipherIv[8];

// Receives the next verb into the session's verb buffer -> 0 with the view set, or the receive's code.
int cuRecvVerb(Sess_o *sess, vbView_t *view);
// The same into the caller's area of size bytes; a verb that does not fit is refused by the session.
int cuRecvInto(Sess_o *sess, unsigned char *area, uint32_t size, vbView_t *view);
