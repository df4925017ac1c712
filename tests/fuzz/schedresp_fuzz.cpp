// Fuzz target for the readers of the scheduled client's answers: the pending-schedule answer, a record of the
// schedule list and the server's contact verb. The first input byte picks the reader and the code page; the rest
// is the verb as the server sent it. Every text a reader fills must be terminated inside its record field, and
// a refused verb must leave no half-filled record behind.
#include "common/sch/schverb.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void terminated(const char *field, size_t size)
{
    if (memchr(field, 0, size) == nullptr) abort();
}

// A record the reader refused to fill: every byte as the caller left it.
void untouched(const void *record, size_t size)
{
    const auto *p = static_cast<const unsigned char *>(record);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != 0x5A) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t pick = data[0];
    const unsigned char *verb = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    const uint8_t codePage = (pick & 0x80) ? 22 : 21;

    switch (pick % 3) {
    case 0: {
        pendingSchedule_t r;
        memset(&r, 0x5A, sizeof r);
        int rc = cuParseSchedResp(verb, length, codePage, &r);
        if (rc != 0 && rc != 136 && rc != 302) abort();
        if (rc == 136) untouched(&r, sizeof r);
        if (rc != 136) {
            terminated(r.schedName, sizeof r.schedName);
            terminated(r.action, sizeof r.action);
            terminated(r.options, sizeof r.options);
            terminated(r.objects, sizeof r.objects);
        }
        break;
    }
    case 1: {
        scheduleInfo_t r;
        memset(&r, 0x5A, sizeof r);
        int rc = cuParseSchedListResp(verb, length, codePage, &r);
        if (rc != 0 && rc != 1 && rc != 136 && rc != -1) abort();
        if (rc == 136 || rc == -1) untouched(&r, sizeof r);
        if (rc == 0) {
            terminated(r.name, sizeof r.name);
            terminated(r.description, sizeof r.description);
            terminated(r.action, sizeof r.action);
            terminated(r.options, sizeof r.options);
            terminated(r.objects, sizeof r.objects);
        }
        break;
    }
    default: {
        char node[64 + 16];
        memset(node, 0x5A, sizeof node);
        int rc = cuParseSchedPing(verb, length, codePage, node);
        if (rc != 0 && rc != 136) abort();
        for (size_t i = 64; i < sizeof node; ++i)
            if (node[i] != 0x5A) abort();
        if (rc == 0) terminated(node, 64);
        break;
    }
    }
    return 0;
}
