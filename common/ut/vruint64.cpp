// Arithmetic on the two-word 64-bit type. The words are joined into a native 64-bit number for the work;
// results, wrapping, the multiplication's overflow flag and the division-by-zero answers are those of the
// two-word interface.
#include "common/ut/vruint64.h"
#include <cstring>

static uint64_t join(vrUint64_t v) { return (static_cast<uint64_t>(v.hi) << 32) | v.lo; }

static vrUint64_t split(uint64_t n) { return vrUint64_t{static_cast<uint32_t>(n >> 32), static_cast<uint32_t>(n)}; }

vrUint64_t pkMake64(uint32_t lo) { return vrUint64_t{0, lo}; }
vrUint64_t pkSet64(uint32_t hi, uint32_t lo) { return vrUint64_t{hi, lo}; }
uint32_t pkGet64Hi(vrUint64_t v) { return v.hi; }
uint32_t pkGet64Lo(vrUint64_t v) { return v.lo; }

vrUint64_t Incr64(vrUint64_t v, uint32_t n) { return split(join(v) + n); }
vrUint64_t Decr64(vrUint64_t v, uint32_t n) { return split(join(v) - n); }
vrUint64_t Add64(vrUint64_t a, vrUint64_t b) { return split(join(a) + join(b)); }
vrUint64_t Sub64(vrUint64_t a, vrUint64_t b) { return split(join(a) - join(b)); }

vrUint64_t Mul64(vrUint64_t a, vrUint64_t b, unsigned short *overflow)
{
    uint64_t x = join(a), y = join(b);
    if (overflow != nullptr) {
        // Shift and add meets multiplier bit i with x << i; that has lost a bit when x has one at 64 - i or
        // above. The highest multiplier bit is the one with the most shift, so it alone decides.
        *overflow = 0;
        if (y > 1) {
            int top = 63 - __builtin_clzll(y);
            if ((x >> (64 - top)) != 0) *overflow = 1;
        }
    }
    return split(x * y);
}

vrUint64_t Div64(vrUint64_t a, vrUint64_t b, vrUint64_t *remainder)
{
    uint64_t x = join(a), y = join(b);
    if (x == 0 || y == 0) {
        *remainder = vrUint64_t{0, 0};
        return vrUint64_t{0, 0};
    }
    *remainder = split(x % y);
    return split(x / y);
}

double Div64byU32(vrUint64_t a, uint32_t d)
{
    if (join(a) == 0 || d == 0) return 0.0;
    vrUint64_t rem;
    vrUint64_t q = Div64(a, pkMake64(d), &rem);
    if (q.hi != 0 || (q.lo & 0x80000000u) != 0) return 0.0;
    return static_cast<double>(q.lo) + static_cast<double>(rem.lo) / static_cast<double>(d);
}

uint32_t Percent64(vrUint64_t part, vrUint64_t whole)
{
    uint64_t p = join(part), w = join(whole);
    if (w == 0) return 100;
    if (p == 0) return 0;
    if (p > 1048576 && w > 1048576) {
        // Keeps part * 100 inside 64 bits for large counts.
        p >>= 10;
        w >>= 10;
    }
    vrUint64_t rem;
    return Div64(Mul64(split(p), pkMake64(100), nullptr), split(w), &rem).lo;
}

char *I64toCh(vrUint64_t v, char *out, unsigned short base)
{
    if (base != 10) return nullptr;
    char digits[24];
    char *p = digits + sizeof digits - 1;
    *p = '\0';
    uint64_t n = join(v);
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    memcpy(out, p, static_cast<size_t>(digits + sizeof digits - p));
    return out;
}

vrUint64_t ChtoI64(const char *text, unsigned short base)
{
    if (text == nullptr) return vrUint64_t{0, 0};
    uint64_t total = 0;
    for (const char *c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || static_cast<unsigned>(*c - '0') >= base) return vrUint64_t{0, 0};
        total = total * base + static_cast<unsigned>(*c - '0'); // same value modulo 2^64 as summing weights
    }
    return split(total);
}

vrUint160_t Set160(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4)
{
    return vrUint160_t{{w0, w1, w2, w3, w4}};
}

vrUint160_t Make160(uint32_t v) { return vrUint160_t{{0, 0, 0, 0, v}}; }
