// Fuzz-target support: a session on default options, initialised over an in-memory peer whose bytes are the
// fuzzer's input, made once per process and reused by every input.
#pragma once
#include "tests/support/fakelink.h"
#include "common/opt/optobj.h"
#include "common/ut/trace.h"
#include <cstring>

namespace fuzzsession {

struct Harness {
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;
    fakelink::FakeLink link;

    Harness()
    {
        memset(Trace, 0, sizeof Trace);
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        if (!options) return;
        optSetNodeNameGiven(options, true);
        sess = new_SessionObject(options->optP);
        if (!sess) return;
        sess->sessFillSCBstartUp(sess, "127.0.0.1", 1500, "node", COMM_METHOD_TCPIP, 0, "AMENG");
        if (sess->sessInit(sess) != 0) sess = nullptr;
        else fakelink::install(sess, &link);
    }

    // The next input as the peer's bytes, the session signed on with a sound link.
    void feed(const uint8_t *data, size_t size)
    {
        link.inbound.assign(data, data + size);
        link.pos = 0;
        link.sent.clear();
        link.flushedAt.clear();
        sess->sessSetUint8(sess, SESS_U8_STATE, sSignedOn);
        sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 0);
    }
};

} // namespace fuzzsession
