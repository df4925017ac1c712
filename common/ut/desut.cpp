// Key routines of the cipher object: an 8-byte key derived from arbitrary data (its CBC chaining value under
// the built-in key) and a random key. The built-in key is a build setting (VRK_FIXED_KEY), used only here.
#include "common/mem/vrkmem.h"
#include "common/unx/unxrand.h"
#include "common/ut/des.h"
#include "common/ut/vrktypes.h"
#include <cstring>

namespace {

constexpr unsigned char kFixedKey[8] = {VRK_FIXED_KEY_BYTES};
static_assert(sizeof kFixedKey == 8, "VRK_FIXED_KEY must list exactly 8 bytes");
constexpr unsigned char kChainIv[8] = {'Q', 'J', '7', 'R', 'X', '2', 'M', 'W'};

// Encrypts buf (a multiple of 8 bytes) under the built-in key and returns its last ciphertext block.
void chainValue(CryptObj *obj, unsigned char *buf, uint32_t length, unsigned char *result)
{
    obj->desCipherData(obj, 1, kFixedKey, kChainIv, buf, length);
    memcpy(result, buf + length - 8, 8);
}

} // namespace

int desUtEncKey(CryptObj *obj, const unsigned char *data, uint32_t length, unsigned char *result)
{
    if (length == 0) return RC_INVALID_ARG;
    if (length > 0x7FFFFFF0u) return RC_INVALID_ARG;
    const uint32_t padded = (length + 7) & ~7u;
    auto *work = static_cast<unsigned char *>(VRK_CALLOC(1, static_cast<int32_t>(padded)));
    if (!work) return RC_NO_MEMORY;
    memcpy(work, data, length);
    chainValue(obj, work, padded, result);
    memset(work, 0, padded);
    VRK_FREE(work);
    return RC_OK;
}

int desUtRandKey(CryptObj *obj, unsigned char *result)
{
    // 24 bytes from the kernel, chained under the built-in key; the last block is the key.
    unsigned char raw[24];
    if (unxRandomBytes(raw, sizeof raw) != 0) return RC_UNEXPECTED_ERRNO;
    obj->seeded = 1;
    chainValue(obj, raw, sizeof raw, result);
    memset(raw, 0, sizeof raw);
    return RC_OK;
}
