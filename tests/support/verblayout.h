// Test support for verb layouts: a verb written down field by field from its wire layout (the fixed part with
// the fields at their offsets, zero elsewhere, the pairs as given and the variable area as raw bytes), so that
// tests compare what the client builds, or feed it what a server sends, without the client's own writer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace verblayout {

using Bytes = std::vector<unsigned char>;

// A verb written down from its layout: the fixed part with the fields set at their offsets (everything else
// zero), the pairs as the layout gives them, the variable area as raw bytes.
struct Layout {
    Bytes b;
    explicit Layout(unsigned type, size_t fixedLen) : b(fixedLen, 0)
    {
        b[2] = static_cast<unsigned char>(type);
        b[3] = 0xA5;
    }
    Layout &u8(size_t at, unsigned v)
    {
        b[at] = static_cast<unsigned char>(v);
        return *this;
    }
    Layout &u16(size_t at, unsigned v)
    {
        b[at] = static_cast<unsigned char>(v >> 8);
        b[at + 1] = static_cast<unsigned char>(v);
        return *this;
    }
    Layout &u32(size_t at, uint32_t v)
    {
        u16(at, v >> 16);
        return u16(at + 2, v & 0xFFFF);
    }
    Layout &pair(size_t at, unsigned offset, unsigned length) { return u16(at, offset).u16(at + 2, length); }
    Layout &raw(size_t at, const Bytes &bytes)
    {
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return *this;
    }
    Layout &var(const std::string &text)
    {
        b.insert(b.end(), text.begin(), text.end());
        return *this;
    }
    Layout &var(const Bytes &bytes)
    {
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // The verb with its total length in the header.
    Bytes done()
    {
        u16(0, static_cast<unsigned>(b.size()));
        return b;
    }
};

} // namespace verblayout
