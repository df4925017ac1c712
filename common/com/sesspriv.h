// Internals shared by the session object's two units (sessobj.cpp: object, states and framing; sessacc.cpp:
// the accessors); nothing outside this folder includes it.
#pragma once
#include "common/com/sessobj.h"
#include "common/com/sessshm.h"

// A broken precondition of a caller: reported with the rule's text and the caller's position; the operation
// then returns its failure value.
void sessAssertFailed(const char *rule, const char *file, unsigned line);
#define SESS_ASSERT(cond) ((cond) ? true : (sessAssertFailed(#cond, __FILE__, __LINE__), false))

// The private state of a session, or null (reported) for a null session.
inline sessPrivate_t *sessPriv(Sess_o *sess, const char *file, unsigned line)
{
    if (sess && sess->priv) return sess->priv;
    sessAssertFailed("sessP != NULL", file, line);
    return nullptr;
}
#define SESS_PRIV(sess) sessPriv((sess), __FILE__, __LINE__)
