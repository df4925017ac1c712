// The test server's side of the challenge exchange and of passwords sent under the session key (see
// srvauth.h). Keys and nonces live only in the exchange's object and are overwritten when it is done.
#include "common/ut/strutil.h"
#include "tools/testsrv/srvauth.h"
#include "common/ut/des.h"
#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace tsrv {

namespace {

// Chaining start value of every cipher operation of the sign-on exchange and the password verbs.
constexpr unsigned char kChainStart[8] = {'Q', 'J', '7', 'R', 'X', '2', 'M', 'W'};

} // namespace

bool randomBytes(unsigned char *out, size_t n)
{
    size_t got = 0;
    while (got < n) {
        ssize_t r = getrandom(out + got, n - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

void cipherUnder(const unsigned char *key, bool encrypt, unsigned char *data, size_t length)
{
    CryptObj crypt{}; // zero-filled like a new object: no cached key schedule
    crypt.desCipherData = desCipherData;
    crypt.desUtEncKey = desUtEncKey;
    crypt.desUtRandKey = desUtRandKey;
    desCipherData(&crypt, encrypt ? 1 : 0, key, kChainStart, data, static_cast<uint32_t>(length));
    utWipe(&crypt, sizeof crypt);
}

bool sameEight(const unsigned char *a, const unsigned char *b)
{
    unsigned diff = 0;
    for (int i = 0; i < 8; ++i) diff |= static_cast<unsigned>(a[i] ^ b[i]);
    return diff == 0;
}

bool Challenge::answer(const unsigned char *passwordKey, const unsigned char *data, unsigned char *out, bool spoilEcho)
{
    wipe();
    unsigned char plain[16];
    memcpy(plain, data, 16);
    cipherUnder(passwordKey, false, plain, 16);
    memcpy(sessionKey_, plain, 8);
    // The answer: the client's nonce, then the server's, under the session key the client chose.
    memcpy(out, plain + 8, 8);
    utWipe(plain, sizeof plain);
    if (!randomBytes(serverNonce_, 8)) {
        wipe();
        utWipe(out, 16);
        return false;
    }
    if (spoilEcho) out[7] ^= 0xFF;
    memcpy(out + 8, serverNonce_, 8);
    cipherUnder(sessionKey_, true, out, 16);
    return true;
}

bool Challenge::proven(const unsigned char *data)
{
    unsigned char nonce[8];
    memcpy(nonce, data, 8);
    cipherUnder(sessionKey_, false, nonce, 8);
    established_ = sameEight(nonce, serverNonce_);
    utWipe(nonce, sizeof nonce);
    utWipe(serverNonce_, sizeof serverNonce_);
    if (!established_) utWipe(sessionKey_, sizeof sessionKey_);
    return established_;
}

void Challenge::wipe()
{
    utWipe(sessionKey_, sizeof sessionKey_);
    utWipe(serverNonce_, sizeof serverNonce_);
    established_ = false;
}

} // namespace tsrv
