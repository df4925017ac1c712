// Text enciphering of the programming interface, for the application's own use: a text of up to 64 characters
// enciphered with DES under the caller's 8-byte key into 64 bytes and back, and an 8-byte key derived from a
// text (or drawn from the system's random source when there is no text). No key is built into the library.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include "api/vrkapi.h"
#include "common/cu/cuverb.h"
#include "common/ut/des.h"
#include "common/ut/strutil.h"
#include "common/ut/vrktypes.h"

namespace {

constexpr size_t kTextMax = 64;
constexpr size_t kAreaSize = kTextMax + 1;
constexpr size_t kKeySize = 8;
// The modulus of the key derivation: a build setting, so that every build derives the same key from a text.
constexpr int64_t kKeyModulus = VRK_DESKEY_MODULUS;
static_assert(kKeyModulus > 0 && kKeyModulus <= INT32_MAX, "VRK_DESKEY_MODULUS must be a positive 32-bit value");

// Runs DES in CBC mode over the 64 bytes of area under key, with the chaining value the password file and the
// sign-on use -> false when the cipher object cannot be made.
bool cipher(int encipher, const char *key, unsigned char (&area)[kAreaSize])
{
    CryptObj *crypt = new_CryptObj();
    if (!crypt) return false;
    crypt->desCipherData(crypt, encipher, reinterpret_cast<const unsigned char *>(key), cuCipherIv, area,
                         static_cast<uint32_t>(kTextMax));
    delete_CryptObj(crypt);
    return true;
}

} // namespace

extern "C" void vrkEncryptEx(const char *key, const char *text, char *out)
{
    if (!key || !text || !out) return;
    const size_t length = strnlen(text, kAreaSize);
    if (length == 0 || length > kTextMax) return;
    unsigned char area[kAreaSize] = {};
    memcpy(area, text, length);
    memset(out, 0, kAreaSize);
    if (cipher(1, key, area)) memcpy(out, area, kTextMax);
    utWipe(area, sizeof area);
}

extern "C" void vrkDecryptEx(const char *key, const char *enciphered, char *out)
{
    if (!key || !enciphered || !out) return;
    unsigned char area[kAreaSize] = {};
    memcpy(area, enciphered, kTextMax);
    if (!cipher(0, key, area)) memset(area, 0, sizeof area);
    // The area's last byte stays 0, so the text ends inside it.
    strcpy(out, reinterpret_cast<const char *>(area));
    utWipe(area, sizeof area);
}

extern "C" char *vrkCreateDesKeyEx(char *key, const char *text)
{
    if (!key) return nullptr;
    if (!text || !text[0]) {
        // Without a text to derive it from, the key is a random one rather than the same one every time.
        CryptObj *crypt = new_CryptObj();
        if (!crypt) return nullptr;
        unsigned char fresh[kKeySize];
        int rc = crypt->desUtRandKey(crypt, fresh);
        delete_CryptObj(crypt);
        if (rc != RC_OK) return nullptr;
        memcpy(key, fresh, kKeySize);
        utWipe(fresh, sizeof fresh);
        return key;
    }
    int64_t value = 1;
    for (const char *p = text; *p; ++p) value = value * static_cast<signed char>(*p) % kKeyModulus;
    char digits[16];
    snprintf(digits, sizeof digits, "%8d", static_cast<int>(value));
    memcpy(key, digits, kKeySize);
    utWipe(digits, sizeof digits);
    return key;
}
