// Unsigned 64-bit counts as two 32-bit words {hi, lo}: byte counts, file sizes, object ids and capacities,
// with their arithmetic and decimal text, plus the 160-bit value of the restore-order key.
// All arithmetic wraps modulo 2^64 unless stated otherwise; values are passed and returned by value.
#pragma once
#include <cstdint>

// The programming interface's public header declares the same record under the same guard, so either may come
// first.
#ifndef VR_UINT64_DEFINED
#define VR_UINT64_DEFINED
struct vrUint64_t {
    uint32_t hi;
    uint32_t lo;
};
#endif

// Five words, the most significant first; compared as one unsigned number.
struct vrUint160_t {
    uint32_t word[5];
};

vrUint64_t pkMake64(uint32_t lo);
vrUint64_t pkSet64(uint32_t hi, uint32_t lo);
uint32_t pkGet64Hi(vrUint64_t v);
uint32_t pkGet64Lo(vrUint64_t v);

vrUint64_t Incr64(vrUint64_t v, uint32_t n);
vrUint64_t Decr64(vrUint64_t v, uint32_t n);
vrUint64_t Add64(vrUint64_t a, vrUint64_t b);
vrUint64_t Sub64(vrUint64_t a, vrUint64_t b);

// Product modulo 2^64. *overflow (when given) is set to 1 when a set multiplier bit meets a multiplicand
// shifted past 64 bits; a carry out of the 64-bit sum alone is not reported.
vrUint64_t Mul64(vrUint64_t a, vrUint64_t b, unsigned short *overflow);
// Quotient and remainder; both 0 when a or b is 0. remainder must not be null.
vrUint64_t Div64(vrUint64_t a, vrUint64_t b, vrUint64_t *remainder);
// a / d as a double; 0.0 when a or d is 0 or when the whole quotient is 2^31 or more.
double Div64byU32(vrUint64_t a, uint32_t d);
// part * 100 / whole, truncated; 100 when whole is 0.
uint32_t Percent64(vrUint64_t part, vrUint64_t whole);

// Decimal text of v into out (room for 21 characters); returns out, or null for any base but 10.
char *I64toCh(vrUint64_t v, char *out, unsigned short base);
// Value of a digit string in base; 0 for an empty text or any character that is not a digit below base.
vrUint64_t ChtoI64(const char *text, unsigned short base);

vrUint160_t Set160(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4);
vrUint160_t Make160(uint32_t v);
