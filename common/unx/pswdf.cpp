// Password file of the node. The file key: the host name folded into a number, its "%8d" text used as key and
// salt of the traditional crypt, and 8 characters of the result as the DES key.
#include "common/unx/pswdf.h"
#include "common/unx/pscrypt.h"
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

void psSetUpDesKey(unsigned char key[8])
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);

    int32_t value = 1;
    for (const char *p = host; *p; ++p)
        value = static_cast<int32_t>(static_cast<int64_t>(value) * static_cast<signed char>(*p) % PS_KEY_MODULUS);

    char text[16];
    snprintf(text, sizeof text, "%8d", static_cast<int>(value));
    text[8] = 0;
    char crypted[PS_CRYPT_SIZE];
    psTradCrypt(text, text, crypted);
    memcpy(key, crypted + 2, 8);
    memset(crypted, 0, sizeof crypted);
}
