// DES cipher object: standard DES in cipher-block-chaining mode over 8-byte blocks with a key-schedule cache,
// plus the two key routines built on it (an 8-byte key derived from arbitrary data, a random key).
// Used by sign-on (challenge answers, key derivation), the verifier verbs and the password file.
#pragma once
#include <cstdint>

struct CryptObj;

// Transforms buf (length bytes) in place under key and the initial value iv (8 bytes each); a nonzero
// encrypt flag encrypts, zero decrypts. Whole blocks are chained; the bytes after the last whole block are
// XORed with the encryption of the last ciphertext block (or of iv). Always 0.
typedef int (*desCipherData_t)(CryptObj *obj, int encrypt, const unsigned char *key, const unsigned char *iv,
                               unsigned char *buf, uint32_t length);
// Writes to result the 8-byte chaining value of data under the built-in key: 0, 109 (length 0), 102.
typedef int (*desUtEncKey_t)(CryptObj *obj, const unsigned char *data, uint32_t length, unsigned char *result);
// Writes a fresh random 8-byte key to result: 0, or 131 when the system's random source fails (result
// untouched).
typedef int (*desUtRandKey_t)(CryptObj *obj, unsigned char *result);

struct CryptObj {
    uint32_t keyWork[2][28];    // the two 28-bit key halves, one bit per word, while a schedule is built
    uint32_t encKeys[16][2];    // round subkeys, encryption order
    uint32_t decKeys[16][2];    // the same subkeys in reverse round order
    unsigned char cachedKey[8]; // key the schedules were built from
    uint32_t keyCached;         // cachedKey and the schedules are valid
    uint32_t seeded;            // the random source has served this object
    desCipherData_t desCipherData;
    desUtEncKey_t desUtEncKey;
    desUtRandKey_t desUtRandKey;
};

CryptObj *new_CryptObj();
void delete_CryptObj(CryptObj *obj);

int desCipherData(CryptObj *obj, int encrypt, const unsigned char *key, const unsigned char *iv, unsigned char *buf,
                  uint32_t length);
int desUtEncKey(CryptObj *obj, const unsigned char *data, uint32_t length, unsigned char *result);
int desUtRandKey(CryptObj *obj, unsigned char *result);

// The classic salted password transform of UNIX systems: 25 encryptions of a zero block under key (8 bytes),
// each with the expansion altered by the 12 salt bits (bit j exchanges expansion outputs j and j + 24).
// Writes the final 8-byte block to out.
void desSaltedZeroBlock25(const unsigned char *key, uint32_t salt, unsigned char *out);
