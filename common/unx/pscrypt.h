// The traditional DES-based crypt of UNIX systems, built on the client's DES: it accepts every salt character
// (each mapped to 6 bits as the classic implementation did), so any text yields a result.
#pragma once

// 2 salt characters, 11 encoded characters and a terminator.
constexpr int PS_CRYPT_SIZE = 14;

// Encrypts the first 8 characters of key (7 bits each) under the first 2 characters of salt.
void psTradCrypt(const char *key, const char *salt, char out[PS_CRYPT_SIZE]);
