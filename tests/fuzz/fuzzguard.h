// Fuzz-target support: a caller's output buffer followed by guard bytes, checked after a reader ran: no byte of
// the guard may change, and a text the reader filled must be terminated inside the buffer.
#pragma once
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace fuzzguard {

constexpr unsigned char kGuard = 0xA5;
constexpr size_t kGuardLen = 16;

struct Guarded {
    std::vector<char> bytes;
    size_t size;
    explicit Guarded(size_t n) : bytes(n + kGuardLen, static_cast<char>(kGuard)), size(n) {}
    std::span<char> span() { return {bytes.data(), size}; }
    void check(bool filled) const
    {
        for (size_t i = size; i < bytes.size(); ++i)
            if (static_cast<unsigned char>(bytes[i]) != kGuard) abort();
        if (filled && size > 0 && memchr(bytes.data(), 0, size) == nullptr) abort();
    }
};

} // namespace fuzzguard
