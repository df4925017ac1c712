// Receives shared by the verb parsers: through the session's receive slot, into the verb buffer or a small
// area of the caller's, always with the size of what is filled.
#include "common/cu/cuverb.h"
#include "common/com/sessobj.h"

const unsigned char cuCipherIv[8] = {'Q', 'J', '7', 'R', 'X', '2', 'M', 'W'};

int cuRecvInto(Sess_o *sess, unsigned char *area, uint32_t size, vbView_t *view)
{
    int rc = sess->sessRecvVerb(sess, area, size);
    if (rc != 0) return rc;
    view->verb = area;
    view->length = vbGetHeader(area).length;
    return 0;
}

int cuRecvVerb(Sess_o *sess, vbView_t *view)
{
    return cuRecvInto(sess, sess->sessGetBufferP(sess), sessGetBufferSize(sess), view);
}
