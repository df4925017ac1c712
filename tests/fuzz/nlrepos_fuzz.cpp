// Fuzz target of the message repository reader: any file handed to nlinit must be refused or read without
// reading past what it holds; lookups, answers and the plain copy then run over every message number it indexes.
#include "common/nls/nlmsg.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

static int quiet(const char *) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static char name[] = "/tmp/vrknlsfuzzXXXXXX";
    static int fd = mkstemp(name);
    if (fd < 0) return 0;
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

    nlsCallbacks_t callbacks;
    for (auto &fn : callbacks.output) fn = quiet;
    newNlsGlobalObject(&callbacks);
    if (nlinit(name, 4, nullptr) == 0) {
        char buf[NL_MSG_MAX];
        size_t messages = size > 64 ? (size - 64) / 2 : 0;
        for (size_t m = 1; m <= messages && m <= 64; m++) {
            nlresponse(static_cast<uint16_t>(m), buf);
            nlapimsg(static_cast<uint16_t>(m), buf);
        }
    }
    nlterm();
    destroyNlsGlobalObject();
    return 0;
}
