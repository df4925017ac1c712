// Cryptographic random bytes from the kernel, for keys, nonces and generated passwords.
// Secrets are never drawn from the C library's seeded generator.
#pragma once
#include <cstddef>

// Fills buf with len random bytes: 0, or 131 when the random source fails (errno tells why).
int unxRandomBytes(void *buf, size_t len);
