// Authentication of the test server: its side of the challenge exchange keyed by an account's password key,
// passwords that arrive under the session key (password update, administrator sign-on) and its random bytes.
// Written from the byte layouts of the exchange, apart from the client's sign-on code, so each checks the
// other.
#pragma once
#include <cstddef>

namespace tsrv {

// Fills out with n bytes from the kernel's random source (getrandom); false when it cannot.
bool randomBytes(unsigned char *out, size_t n);

// Transforms data in place under key (8 bytes) with the chaining start value of the sign-on exchange.
void cipherUnder(const unsigned char *key, bool encrypt, unsigned char *data, size_t length);


// True when the two 8-byte values are equal; takes the same time whichever bytes differ.
bool sameEight(const unsigned char *a, const unsigned char *b);

// The server's side of one challenge exchange. The client sends its session key and nonce under the password
// key; the server answers with the client's nonce and its own under the session key; the client proves that
// it read them by sending the server's nonce back under the session key. Only a client that holds the
// password key can learn the session key, so the proof checks the password without it crossing the wire.
class Challenge {
public:
    Challenge() = default;
    Challenge(const Challenge &) = delete;
    Challenge &operator=(const Challenge &) = delete;
    ~Challenge() { wipe(); }

    // Takes the client's first data (16 bytes) and writes the server's answer (16 bytes) to out; with
    // spoilEcho the client's nonce comes back altered (a test fault). False when no nonce can be drawn.
    bool answer(const unsigned char *passwordKey, const unsigned char *data, unsigned char *out, bool spoilEcho);
    // Checks the client's second data (8 bytes); the server's nonce is forgotten either way, and on failure
    // the session key too.
    bool proven(const unsigned char *data);

    bool established() const { return established_; }
    // The session key once proven; all zero before, which is what a client without one uses.
    const unsigned char *sessionKey() const { return established_ ? sessionKey_ : kNoKey; }
    void wipe();

private:
    static constexpr unsigned char kNoKey[8] = {};
    unsigned char sessionKey_[8] = {};
    unsigned char serverNonce_[8] = {};
    bool established_ = false;
};

} // namespace tsrv
