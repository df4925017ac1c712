// Fuzz target of the programming interface's object-stream reader: the input is the stream a hostile server
// sends for a get, read by the session through an in-memory peer. The first byte gives the size of the
// caller's buffer (which sits in a heap block of its own size), the second picks the objects searched for;
// each object found is read to its end. Nothing may be written outside the buffer, a reported count never
// exceeds it, and every result is one the reader gives.
#include "tests/fuzz/fuzzsession.h"
#include "api/apiget.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzzsession::Harness h;
    if (!h.sess || size < 2) return 0;
    const uint32_t bufferSize = data[0] ? data[0] : 4096;
    h.feed(data + 2, size - 2);

    apiGetRec rec{};
    rec.streamOpen = 1;
    InitGetInfo(&rec);
    for (unsigned n = 0; n < 4 && rec.streamOpen && h.link.unread() > 0; ++n) {
        // Objects 0 to 3, or the object numbered by the pick byte's bits.
        const vrUint64_t id{0, static_cast<uint32_t>((data[1] >> (2 * n)) & 3)};
        if (SearchObj(h.sess, &rec, &id) != 0) break;
        InitGetInfo(&rec);
        for (int piece = 0; piece < 100000; ++piece) {
            std::vector<char> buffer(bufferSize);
            DataBlk d{DataBlkVersion, bufferSize, 0, buffer.data()};
            int rc = apiReadObject(h.sess, &rec, &d);
            if (d.numBytes > bufferSize) abort();
            if (rc == VRK_RC_MORE_DATA && d.numBytes != bufferSize) abort();
            if (rc != VRK_RC_MORE_DATA) break;
        }
    }
    InitGetInfo(&rec);
    return 0;
}
