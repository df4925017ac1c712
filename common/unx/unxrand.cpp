// Kernel random source through getrandom(2), retried on interruption and short reads; blocks only until the
// kernel's pool is first initialised at boot.
#include "common/unx/unxrand.h"
#include <cerrno>
#include <sys/random.h>

int unxRandomBytes(void *buf, size_t len)
{
    unsigned char *p = static_cast<unsigned char *>(buf);
    while (len > 0) {
        ssize_t n = getrandom(p, len, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return 131;
        }
        p += n;
        len -= static_cast<size_t>(n);
    }
    return 0;
}
